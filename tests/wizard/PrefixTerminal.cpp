// A stand-in for the terminal of another Wine prefix: each time it is started it appends
// one line to "<its own path>.started": the prefix it runs in (WINECONFIGDIR) and the Unix
// path of its drive C:, so a test can see in which prefix it was started.
#include <windows.h>

#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? static_cast<size_t>(size) : 1u, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
    bytes.resize(bytes.size() - 1);
    return bytes;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    wchar_t path[MAX_PATH + 16] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 1;
    lstrcatW(path, L".started");
    wchar_t configDir[4096] = {};
    GetEnvironmentVariableW(L"WINECONFIGDIR", configDir, 4096);
    // Wine's own answer to "where is C: on the Unix side".
    using TUnixName = char*(CDECL*)(const wchar_t*);
    std::string unixC = "(no wine_get_unix_file_name)";
    if (const auto unixName = reinterpret_cast<TUnixName>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"))))
        if (char* name = unixName(L"C:\\")) {
            unixC = name;
            HeapFree(GetProcessHeap(), 0, name);
        }
    const std::string line = Utf8(configDir) + "|" + unixC + "\n";
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 2;
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
    return 0;
}
