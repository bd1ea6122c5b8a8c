#include "TestFiles.h"
#include "base/DeltaBitmap.h"
#include "base/Exception.h"
#include "base/PathText.h"
#include "base/WinSystem.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

Text ExeFolder() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    Text text = FromW(path, length);
    return text.substr(0, text.find_last_of(u'\\') + 1);
}

Text DataFile(const Text& name) {
    return ExeFolder() + u"data\\" + name;
}

std::optional<std::string> ReadFileBytes(const Text& path) {
    HANDLE file = CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

void WriteFileBytes(const Text& path, std::string_view bytes) {
    HANDLE file = CreateFileW(W(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot create " + ToUtf8(path));
    DWORD written = 0;
    const bool ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok || written != bytes.size())
        throw std::runtime_error("cannot write " + ToUtf8(path));
}

Text TrimmedSystemText(DWORD error) {
    Text text = SystemErrorMessage(error);
    while (!text.empty() && (text.back() == u'.' || text.back() == u' ' || text.back() == u'\r' ||
                             text.back() == u'\n' || text.back() == u'\t'))
        text.pop_back();
    return text;
}

namespace {

// The Linux path of a Windows path (Wine only), or empty.
std::string UnixPath(const Text& path) {
    using Convert = char*(CDECL*)(const wchar_t*);
    const auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* unix = convert ? convert(W(path)) : nullptr;
    if (!unix)
        return std::string();
    std::string result(unix);
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

// Starts a Linux program (Wine cannot wait for one) and waits until done() holds.
bool RunUnix(const std::string& commandLine, const std::function<bool()>& done) {
    std::wstring command(commandLine.begin(), commandLine.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (int i = 0; i < 2000 && !done(); ++i)
        Sleep(5);
    return done();
}

bool Present(const Text& path) {
    return GetFileAttributesW(W(path)) != INVALID_FILE_ATTRIBUTES;
}

void ListInto(const Text& root, const Text& relative, std::vector<Text>& out) {
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(W(root + relative + u"*"), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const Text name = FromW(data.cFileName);
        if (name == u"." || name == u"..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out.push_back(relative + name + u"\\");
            ListInto(root, relative + name + u"\\", out);
        } else {
            out.push_back(relative + name);
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

} // namespace

bool MakeLinuxLink(const Text& link, const Text& to) {
    const std::string linkPath = UnixPath(link), toPath = UnixPath(to);
    if (linkPath.empty() || toPath.empty())
        return false;
    return RunUnix("/bin/ln -s \"" + toPath + "\" \"" + linkPath + "\"",
                   [&] { return Present(link); });
}

bool RemoveLinuxLink(const Text& link) {
    const std::string linkPath = UnixPath(link);
    if (linkPath.empty())
        return false;
    return RunUnix("/bin/rm -f \"" + linkPath + "\"", [&] { return !Present(link); });
}

void RemoveTree(const Text& folder) {
    const Text base = folder.ends_with(u'\\') ? folder : folder + u'\\';
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(W(base + u"*"), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const Text name = FromW(data.cFileName);
            if (name == u"." || name == u"..")
                continue;
            const Text path = base + name;
            // A link goes, not what it points to.
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && RemoveLinuxLink(path))
                continue;
            SetFileAttributesW(W(path), FILE_ATTRIBUTE_NORMAL);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileW(W(path));
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    SetFileAttributesW(W(base), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(W(base));
}

std::vector<Text> ListFolder(const Text& folder) {
    std::vector<Text> names;
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(W(IncludeTrailingDelimiter(folder) + u"*"), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const Text name = FromW(data.cFileName);
        if (name != u"." && name != u"..")
            names.push_back(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

std::vector<Text> ListTree(const Text& root) {
    std::vector<Text> out;
    ListInto(root, Text(), out);
    std::sort(out.begin(), out.end());
    return out;
}

TTempFolder::TTempFolder() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    static unsigned counter = 0;
    for (;;) {
        path_ = FromW(temp) + u"orv-test-" +
                FromUtf8(std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter)) +
                u"\\";
        if (CreateDirectoryW(W(path_), nullptr))
            return;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            throw std::runtime_error("cannot create " + ToUtf8(path_));
    }
}

TTempFolder::~TTempFolder() {
    RemoveTree(path_);
}

Text TTempFolder::MakeFolder(const Text& relative) const {
    Text path = path_;
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find(u'\\', start);
        if (end == Text::npos)
            end = relative.size();
        path += relative.substr(start, end - start) + u"\\";
        CreateDirectoryW(W(path), nullptr);
        start = end + 1;
    }
    return path;
}

namespace {

BOOL CALLBACK FirstLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR found) {
    *reinterpret_cast<WORD*>(found) = language;
    return FALSE;
}

} // namespace

Text CopyWithDamagedBannerBitmap(const Text& installer, const Text& copy) {
    if (!CopyFileW(W(installer), W(copy), FALSE))
        throw Exception(u"copy: " + SystemErrorMessage(GetLastError()));
    std::vector<uint8_t> damaged;
    WORD language = 0;
    {
        TResourceModule module(copy);
        const auto dib = ResourceBytes(module.Get(), u"BANNER", RT_BITMAP);
        if (dib.size() < kDeltaBitmapHeaderSize)
            throw Exception(u"no banner bitmap in " + installer);
        damaged.assign(dib.begin(), dib.begin() + kDeltaBitmapHeaderSize);
        int32_t width = 0, height = 0;
        std::memcpy(&width, damaged.data() + 4, sizeof(width));
        std::memcpy(&height, damaged.data() + 8, sizeof(height));
        damaged.insert(damaged.end(), size_t(width) * size_t(-height) * 3 / 128 + 2, uint8_t{0xFF});
        const auto dataSize = static_cast<uint32_t>(damaged.size() - kDeltaBitmapHeaderSize);
        std::memcpy(damaged.data() + 20, &dataSize, sizeof(dataSize));
        EnumResourceLanguagesW(module.Get(), RT_BITMAP, L"BANNER", FirstLanguage,
                               reinterpret_cast<LONG_PTR>(&language));
    }
    HANDLE update = BeginUpdateResourceW(W(copy), FALSE);
    if (!update ||
        !UpdateResourceW(update, RT_BITMAP, L"BANNER", language, damaged.data(),
                         static_cast<DWORD>(damaged.size())) ||
        !EndUpdateResourceW(update, FALSE))
        throw Exception(u"update: " + SystemErrorMessage(GetLastError()));
    return copy;
}
