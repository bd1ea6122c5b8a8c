// The smallest Win32 window, built like the wizard: the baseline for start-up time.
#include <windows.h>

// Opens one visible top-level window whose class brush fills the client area, then pumps messages
// until closing it destroys the window and posts the quit message.
static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"HelloWindow";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, L"HelloWindow", L"Hello", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                CW_USEDEFAULT, CW_USEDEFAULT, 540, 400, nullptr, nullptr, instance,
                                nullptr);
    UpdateWindow(hwnd);
    MSG msg;
    // GetMessageW returns 0 for WM_QUIT and -1 on an error; testing for greater than 0 ends the
    // loop on both.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
