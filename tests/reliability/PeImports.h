// The names of the DLLs a PE file imports, read from the file itself: the import directory
// (loaded before the program's first instruction) and the delay-import directory (loaded
// at the first call). No loader and no Windows headers are involved, so a missing or
// unusual table cannot hide behind what the loader happens to do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TPeImports {
    std::vector<std::string> Imported;    // in table order
    std::vector<std::string> DelayLoaded; // in table order
};

// Parses the bytes of a PE file (32- or 64-bit). Gives nothing, and the reason in error,
// when the bytes are no PE file or a table points outside them.
std::optional<TPeImports> ReadPeImports(const std::vector<uint8_t>& file, std::string& error);
