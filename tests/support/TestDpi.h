// Windows of the test process at each display scaling, under Wine. Wine takes the DPI from
// HKEY_CURRENT_USER\Control Panel\Desktop\LogPixels when a process starts, so a test sets
// that value and starts its own executable again for each DPI, which runs the tests that
// look at the windows. Those tests run in the prefix of their own that the DPI tests get
// (orv_add_test ... DPI), so that no other test sees the changed value.
#pragma once

#include <windows.h>

#include <optional>

// The elements of an application manifest that make its program per-monitor DPI-aware (v2),
// and system-aware on older Windows.
inline constexpr const char* kDpiAwarenessElements[] = {
    "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>",
    "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2, "
    "System</dpiAwareness>"};

// 100, 125, 150 and 200 %.
inline constexpr int kTestDpis[] = {96, 120, 144, 192};

// The DPI this process was started at by RunTestsAtDpi, or 0 when it was not.
int TestDpi();

// Sets the prefix's DPI, runs this executable with the GoogleTest filter (its output goes to
// this process's), and gives its exit code; nothing when it did not end in time. The DPI is
// set back to 96 afterwards.
std::optional<DWORD> RunTestsAtDpi(int dpi, const char* filter);

// A length in 96-DPI pixels at the DPI, as the toolkit scales it.
inline int AtDpi(int value, int dpi) {
    return MulDiv(value, dpi, 96);
}
