// Start-up time of the wizard under the platform (Wine here): from process creation to its
// first fully painted page (the banner picture on the screen), against the smallest Win32
// window built the same way (its client area painted). The time to the first window shown
// is printed as well. Alternates the two programs and prints medians and the ratio of the
// painted times. Usage: startup_bench WIZARD HELLO [RUNS]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Search {
    DWORD pid;
    bool found;
    HWND window;
};

BOOL CALLBACK FindVisible(HWND hwnd, LPARAM lp) {
    auto* s = reinterpret_cast<Search*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == s->pid && IsWindowVisible(hwnd)) {
        s->found = true;
        s->window = hwnd;
        return FALSE;
    }
    return TRUE;
}

double Now() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

// What the screen shows of the window: its pixels at points of the client area, read back
// from the screen.
std::vector<COLORREF> ScreenPixels(HWND hwnd, int left, int top, int right, int bottom) {
    std::vector<COLORREF> pixels;
    POINT origin{0, 0};
    if (!ClientToScreen(hwnd, &origin))
        return pixels;
    HDC screen = GetDC(nullptr);
    for (int y = top + 5; y < bottom; y += (bottom - top) / 8)
        for (int x = left + 5; x < right; x += (right - left) / 6)
            pixels.push_back(GetPixel(screen, origin.x + x, origin.y + y));
    ReleaseDC(nullptr, screen);
    return pixels;
}

// The wizard's page is painted when its banner column (a picture, 165 x 315 pixels at the
// top left) shows many colours: before its paint the area is one colour.
bool BannerPainted(HWND hwnd) {
    std::vector<COLORREF> pixels = ScreenPixels(hwnd, 0, 0, 165, 315);
    std::sort(pixels.begin(), pixels.end());
    return std::unique(pixels.begin(), pixels.end()) - pixels.begin() >= 6;
}

// The minimal window is painted when its client area shows its background colour.
bool BackgroundPainted(HWND hwnd) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const std::vector<COLORREF> pixels = ScreenPixels(hwnd, 0, 0, 200, 200);
    return !pixels.empty() &&
           std::all_of(pixels.begin(), pixels.end(), [&](COLORREF c) { return c == face; });
}

struct Times {
    double window = -1;  // first top-level window visible
    double painted = -1; // its first paint on the screen
};

// Milliseconds until the program's first top-level window is visible and until painted()
// sees it painted on the screen; the program is then ended.
Times TimeToPaint(const std::wstring& program, bool (*painted)(HWND)) {
    std::wstring command = L"\"" + program + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    const double start = Now();
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
        std::fprintf(stderr, "cannot start %ls: error %lu\n", program.c_str(), GetLastError());
        std::exit(2);
    }
    Search search{pi.dwProcessId, false, nullptr};
    Times times;
    while (Now() - start < 30000) {
        if (!search.found) {
            EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&search));
            if (search.found)
                times.window = Now() - start;
        }
        if (search.found && painted(search.window)) {
            times.painted = Now() - start;
            break;
        }
        Sleep(1);
    }
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return times;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_bench WIZARD.exe HELLO.exe [RUNS]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::max(1, _wtoi(argv[3])) : 9;
    TimeToPaint(argv[1], BannerPainted); // warm the file cache and the platform
    TimeToPaint(argv[2], BackgroundPainted);
    std::vector<double> wizardWindow, helloWindow, wizard, hello;
    for (int i = 0; i < runs; ++i) {
        const Times w = TimeToPaint(argv[1], BannerPainted);
        const Times h = TimeToPaint(argv[2], BackgroundPainted);
        wizardWindow.push_back(w.window);
        wizard.push_back(w.painted);
        helloWindow.push_back(h.window);
        hello.push_back(h.painted);
    }
    const double w = Median(wizard), h = Median(hello);
    std::printf("start-up to first window shown, median of %d runs\n", runs);
    std::printf("  wizard: %8.1f ms\n", Median(wizardWindow));
    std::printf("  hello:  %8.1f ms\n", Median(helloWindow));
    std::printf("  window ratio: %8.2f\n", Median(wizardWindow) / Median(helloWindow));
    std::printf("start-up to the first painted page (wizard: banner on the screen), median of "
                "%d runs\n",
                runs);
    std::printf("  wizard: %8.1f ms\n", w);
    std::printf("  hello:  %8.1f ms\n", h);
    std::printf("  ratio:  %8.2f\n", w / h);
    return 0;
}
