#include "WinFile.h"

#include <vector>

namespace {

// Errors that mean "there is nothing at this path" for the existence tests.
bool IsNotFoundError(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<Text> SystemFullPath(const Text& path) {
    // Asked twice: first for the length, so a path of any length (long paths too) fits.
    const DWORD length = GetFullPathNameW(W(path), 0, nullptr, nullptr);
    if (length == 0)
        return std::nullopt;
    std::vector<wchar_t> buffer(length);
    const DWORD written = GetFullPathNameW(W(path), length, buffer.data(), nullptr);
    if (written == 0 || written >= length)
        return std::nullopt;
    return FromW(buffer.data(), written);
}

Text FullPathName(const Text& path) {
    return SystemFullPath(path).value_or(path);
}

bool FolderExists(const Text& path) {
    const DWORD attributes = GetFileAttributesW(W(path));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return !IsNotFoundError(GetLastError());
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        TFileHandle target(
            CreateFileW(W(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!target.Valid())
            return false;
        BY_HANDLE_FILE_INFORMATION info{};
        if (GetFileInformationByHandle(target.Get(), &info))
            return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileExists(const Text& path) {
    const DWORD attributes = GetFileAttributesW(W(path));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return !IsNotFoundError(GetLastError());
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}
