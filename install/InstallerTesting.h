// Test seam of the installer: a disk that fills up part-way through a file cannot be made
// for real in a test, so the tests can limit how many more bytes the installer's writes
// may store. Off by default; only test code calls it.
#pragma once

#include <cstdint>
#include <optional>

// From now on the installer's writes store at most `bytes` bytes in all: a write that
// crosses the limit stores what fits, the next one stores nothing and fails with
// ERROR_DISK_FULL. std::nullopt switches the limit off.
void LimitInstallWritesForTesting(std::optional<uint64_t> bytes);
