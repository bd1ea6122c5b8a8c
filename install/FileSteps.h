// Steps on an open target file that the copy step and the removal share: a unique tag for
// the names of temporary and aside files, renaming a file through its handle, setting its
// attributes and deleting it through its handle. Internal to install/.
#pragma once

#include "base/Text.h"

#include <cstdint>
#include <windows.h>

// Bits for a name that no earlier run or other process is likely to use.
uint64_t UniqueTag();

// Renames the open file (opened with deletion access) to a full path in the same folder
// that must not exist yet: the rename never replaces anything, a link put there included.
bool RenameOpenFile(HANDLE file, const Text& newPath);

bool SetOpenFileAttributes(HANDLE file, DWORD attributes);

// Marks the open file (opened with deletion access) for deletion when its last handle
// closes; fails while the system refuses it (an image a running program has loaded).
bool DeleteOpenFile(HANDLE file);
