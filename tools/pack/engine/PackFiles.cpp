#include "PackFiles.h"

#include "base/Exception.h"
#include "base/WinFile.h"
#include "base/WinSystem.h"

#include <algorithm>
#include <windows.h>

Text LastErrorText() {
    return SystemErrorMessage(GetLastError());
}

TBytes ReadWholeFile(const Text& path, TextView what) {
    TFileHandle file(CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        throw Exception(
            FormatText(u"Cannot read the %s \"%s\". %s", {what, path, LastErrorText()}));
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size))
        throw Exception(
            FormatText(u"Cannot read the %s \"%s\". %s", {what, path, LastErrorText()}));
    if (size.QuadPart > 0x7FFFFFFF)
        throw Exception(FormatText(u"The %s \"%s\" is larger than 2 GB", {what, path}));
    TBytes bytes(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD read = 0;
        if (!ReadFile(file.Get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done),
                      &read, nullptr))
            throw Exception(
                FormatText(u"Cannot read the %s \"%s\". %s", {what, path, LastErrorText()}));
        if (read == 0)
            break;
        done += read;
    }
    bytes.resize(done);
    return bytes;
}

void WriteWholeFile(const Text& path, std::span<const uint8_t> bytes) {
    TFileHandle file(CreateFileW(W(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file.Valid() ||
        !WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size())
        throw Exception(FormatText(u"Cannot write \"%s\". %s", {path, LastErrorText()}));
}

Text JoinPath(const Text& folder, const Text& name) {
    if (!folder.empty() && (folder.back() == u'\\' || folder.back() == u'/'))
        return folder + name;
    return folder + u"\\" + name;
}

std::vector<TFolderEntry> ListFolder(const Text& folder, TextView what) {
    const DWORD attributes = GetFileAttributesW(W(folder));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        throw Exception(
            FormatText(u"Cannot read the %s \"%s\". %s", {what, folder, LastErrorText()}));
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw Exception(FormatText(u"The %s \"%s\" is a file, not a folder", {what, folder}));
    std::vector<TFolderEntry> entries;
    WIN32_FIND_DATAW data{};
    TFindHandle find(FindFirstFileW(W(JoinPath(folder, u"*")), &data));
    if (!find.Valid()) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            return entries;
        throw Exception(
            FormatText(u"Cannot read the %s \"%s\". %s", {what, folder, LastErrorText()}));
    }
    do {
        const Text name = FromW(data.cFileName);
        if (name == u"." || name == u"..")
            continue;
        entries.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                           (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0,
                           (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow});
    } while (FindNextFileW(find.Get(), &data));
    std::sort(entries.begin(), entries.end(),
              [](const TFolderEntry& a, const TFolderEntry& b) { return a.name < b.name; });
    return entries;
}
