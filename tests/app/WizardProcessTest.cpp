// The built wizard as a user starts it: its own process under Wine, closed on each page
// it can reach without installing; the process must end with exit code 0.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <windows.h>

namespace {

template <typename F> bool WaitFor(F condition, int milliseconds = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

struct FoundWindow {
    DWORD processId;
    HWND hwnd;
};

BOOL CALLBACK FindProcessWindow(HWND hwnd, LPARAM lp) {
    auto* found = reinterpret_cast<FoundWindow*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t className[64] = {};
    GetClassNameW(hwnd, className, 64);
    if (pid == found->processId && std::wstring(className) == L"OrvForm" && IsWindowVisible(hwnd)) {
        found->hwnd = hwnd;
        return FALSE;
    }
    return TRUE;
}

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

    FoundWindow found{pi.dwProcessId, nullptr};
    ASSERT_TRUE(WaitFor([&] {
        EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&found));
        return found.hwnd != nullptr;
    }));
    EXPECT_EQ(WindowText(found.hwnd), L"Pilot-Pack - Orvane Wizard");
    HWND next = ChildButton(found.hwnd, L"&Next");
    ASSERT_NE(next, nullptr);
    if (page >= 1) { // the search ends and page 1 shows Next
        ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(next) != FALSE; }));
    }
    if (page >= 2) {
        PostMessageW(next, BM_CLICK, 0, 0);
        HWND browse = ChildButton(found.hwnd, L"&Browse...");
        ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(browse) && !IsWindowEnabled(next); }));
    }

    PostMessageW(found.hwnd, WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = 1234;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

INSTANTIATE_TEST_SUITE_P(Pages, WizardProcess, testing::Values(0, 1, 2));
