#include "TestProcess.h"
#include "TestFiles.h"
#include "base/Platform.h"

#include <tlhelp32.h>

#include <thread>

bool WaitUntil(const std::function<bool()>& condition, int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TChildProcess::TChildProcess(const Text& commandLine, const Text& folder) {
    std::wstring command(W(commandLine));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : W(folder), &startup, &info_))
        info_ = {};
}

TChildProcess::~TChildProcess() {
    if (!info_.hProcess)
        return;
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(info_.hProcess, 99);
        WaitForSingleObject(info_.hProcess, 10000);
    }
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
}

std::optional<DWORD> TChildProcess::WaitForExit(int milliseconds) {
    if (!info_.hProcess ||
        WaitForSingleObject(info_.hProcess, static_cast<DWORD>(milliseconds)) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
}

namespace {

struct TWindowSearch {
    DWORD processId;
    const wchar_t* className;
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND hwnd, LPARAM lp) {
    auto* search = reinterpret_cast<TWindowSearch*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    if (pid == search->processId && lstrcmpW(name, search->className) == 0 &&
        IsWindowVisible(hwnd)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

} // namespace

HWND FindProcessWindow(DWORD processId, const wchar_t* className) {
    TWindowSearch search{processId, className, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindChild(HWND parent, const wchar_t* className, const wchar_t* text) {
    return FindWindowExW(parent, nullptr, className, text);
}

std::vector<Text> LoadedModules(DWORD processId) {
    std::vector<Text> modules;
    const HANDLE snapshot =
        CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, processId);
    if (snapshot == INVALID_HANDLE_VALUE)
        return modules;
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32FirstW(snapshot, &entry); more; more = Module32NextW(snapshot, &entry))
        modules.push_back(UpperCase(FromW(entry.szExePath)));
    CloseHandle(snapshot);
    return modules;
}

bool CopyTo(const Text& from, const Text& to) {
    return CopyFileW(W(from), W(to), FALSE) != FALSE;
}

bool PathExists(const Text& path) {
    return GetFileAttributesW(W(path)) != INVALID_FILE_ATTRIBUTES;
}

std::vector<Text> StartsRecorded(const Text& program, DWORD milliseconds, DWORD settle) {
    const Text marker = program + u".started";
    const ULONGLONG end = GetTickCount64() + milliseconds;
    while (GetFileAttributesW(W(marker)) == INVALID_FILE_ATTRIBUTES && GetTickCount64() < end)
        Sleep(50);
    Sleep(settle);
    const std::string bytes = ReadFileBytes(marker).value_or("");
    const Text text(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
    std::vector<Text> lines;
    for (size_t start = 0, stop; (stop = text.find(u"\r\n", start)) != Text::npos; start = stop + 2)
        lines.push_back(text.substr(start, stop - start));
    return lines;
}
