#include "FileSteps.h"

#include <cstddef>
#include <cstring>
#include <vector>

// Bits for a name that no earlier run or other process is likely to use.
uint64_t UniqueTag() {
    static uint64_t counter = 0;
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    uint64_t x = static_cast<uint64_t>(now.QuadPart) ^ (uint64_t{GetCurrentProcessId()} << 32) ^
                 (++counter * 0x9E3779B97F4A7C15ull);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull; // splitmix64 finaliser
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Renames the open file (opened with deletion access) to a full path in the same folder
// that must not exist yet: the rename never replaces anything, a link put there included.
bool RenameOpenFile(HANDLE file, const Text& newPath) {
    const size_t nameBytes = newPath.size() * sizeof(wchar_t);
    const size_t size = offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t);
    std::vector<uint64_t> buffer((size + 7) / 8, 0); // aligned, zeroed: no replacing
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(rename->FileName, W(newPath), nameBytes);
    return SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(size));
}

bool SetOpenFileAttributes(HANDLE file, DWORD attributes) {
    FILE_BASIC_INFO basic{}; // times left at 0 stay unchanged
    basic.FileAttributes = attributes;
    return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
}

bool DeleteOpenFile(HANDLE file) {
    FILE_DISPOSITION_INFO deletion{TRUE};
    return SetFileInformationByHandle(file, FileDispositionInfo, &deletion, sizeof deletion);
}
