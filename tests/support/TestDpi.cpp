#include "TestDpi.h"

#include <cstdlib>
#include <string>

namespace {

bool SetPrefixDpi(int dpi) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_SET_VALUE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const DWORD value = static_cast<DWORD>(dpi);
    const bool set =
        RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value) == ERROR_SUCCESS;
    RegCloseKey(key);
    return set;
}

} // namespace

int TestDpi() {
    const char* value = std::getenv("ORV_TEST_DPI");
    return value ? std::atoi(value) : 0;
}

std::optional<DWORD> RunTestsAtDpi(int dpi, const char* filter) {
    if (!SetPrefixDpi(dpi))
        return std::nullopt;
    wchar_t exe[MAX_PATH * 2] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH * 2);
    std::wstring command = L"\"" + std::wstring(exe) + L"\" --gtest_filter=";
    for (const char* c = filter; *c; ++c)
        command += static_cast<wchar_t>(*c);
    SetEnvironmentVariableW(L"ORV_TEST_DPI", std::to_wstring(dpi).c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    const bool started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &info) != FALSE;
    SetEnvironmentVariableW(L"ORV_TEST_DPI", nullptr);
    std::optional<DWORD> code;
    if (started) {
        if (WaitForSingleObject(info.hProcess, 120000) == WAIT_OBJECT_0) {
            DWORD exit = 0;
            GetExitCodeProcess(info.hProcess, &exit);
            code = exit;
        } else {
            TerminateProcess(info.hProcess, 99);
            WaitForSingleObject(info.hProcess, 10000);
        }
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    SetPrefixDpi(96);
    return code;
}
