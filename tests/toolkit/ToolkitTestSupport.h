// Driving toolkit windows from a test: dispatching their messages until something happens,
// and reading what the screen shows of them.
#pragma once

#include "toolkit/Application.h"

#include <chrono>
#include <functional>
#include <vector>

// Dispatches messages through the application's pump until the condition holds or the time
// is up; tells whether the condition held.
inline bool PumpUntil(const std::function<bool()>& condition, int milliseconds = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        Application().ProcessMessages();
        Sleep(2);
    }
    return true;
}

// The colours of the window's client pixels in the rectangle, as the screen shows them.
inline std::vector<COLORREF> ScreenColours(HWND window, const RECT& r) {
    POINT origin{r.left, r.top};
    ClientToScreen(window, &origin);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    GdiFlush();
    std::vector<COLORREF> colours;
    const auto* p = static_cast<const uint8_t*>(bits);
    for (int i = 0; i < width * height; ++i, p += 4)
        colours.push_back(RGB(p[2], p[1], p[0]));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return colours;
}
