// The built wizard as a user starts it: its own process under Wine, closed on each page
// it can reach without installing; the process must end with exit code 0.
#include "tests/support/TestProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <windows.h>

namespace {

HWND ChildButton(HWND form, const wchar_t* caption) {
    return FindWindowExW(form, nullptr, L"Button", caption);
}

std::wstring WindowText(HWND hwnd) {
    wchar_t text[256] = {};
    GetWindowTextW(hwnd, text, 256);
    return text;
}

class WizardProcess : public testing::TestWithParam<int> {};

} // namespace

TEST_P(WizardProcess, ClosingOnAnyPageEndsWithExitCodeZero) {
    const int page = GetParam();
    std::wstring command = L"\"" ORV_WIZARD_EXE L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &si, &pi))
        << GetLastError();

    HWND form = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (form = FindProcessWindow(pi.dwProcessId, L"OrvForm")); }));
    EXPECT_EQ(WindowText(form), L"Pilot-Pack - Orvane Wizard");
    HWND next = ChildButton(form, L"&Next");
    ASSERT_NE(next, nullptr);
    if (page >= 1) { // the search ends and page 1 shows Next
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(next) != FALSE; }));
    }
    if (page >= 2) {
        PostMessageW(next, BM_CLICK, 0, 0);
        HWND browse = ChildButton(form, L"&Browse...");
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(browse) && !IsWindowEnabled(next); }));
    }

    PostMessageW(form, WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = 1234;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

INSTANTIATE_TEST_SUITE_P(Pages, WizardProcess, testing::Values(0, 1, 2));
