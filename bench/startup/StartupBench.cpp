// Start-up time of the wizard under the platform (Wine here): from process creation to its
// first window shown, against the smallest Win32 window built the same way. Alternates the
// two programs and prints medians and the ratio. Usage: startup_bench WIZARD HELLO [RUNS]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Search {
    DWORD pid;
    bool found;
};

BOOL CALLBACK FindVisible(HWND hwnd, LPARAM lp)
{
    auto* s = reinterpret_cast<Search*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == s->pid && IsWindowVisible(hwnd)) {
        s->found = true;
        return FALSE;
    }
    return TRUE;
}

double Now()
{
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

// Milliseconds until the program's first top-level window is visible; the program is
// then ended.
double TimeToWindow(const std::wstring& program)
{
    std::wstring command = L"\"" + program + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    const double start = Now();
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::fprintf(stderr, "cannot start %ls: error %lu\n", program.c_str(), GetLastError());
        std::exit(2);
    }
    Search search{pi.dwProcessId, false};
    double elapsed = -1;
    while (Now() - start < 30000) {
        EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            elapsed = Now() - start;
            break;
        }
        Sleep(1);
    }
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return elapsed;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_bench WIZARD.exe HELLO.exe [RUNS]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::max(1, _wtoi(argv[3])) : 9;
    TimeToWindow(argv[1]); // warm the file cache and the platform
    TimeToWindow(argv[2]);
    std::vector<double> wizard, hello;
    for (int i = 0; i < runs; ++i) {
        wizard.push_back(TimeToWindow(argv[1]));
        hello.push_back(TimeToWindow(argv[2]));
    }
    const double w = Median(wizard), h = Median(hello);
    std::printf("start-up to first window, median of %d runs\n", runs);
    std::printf("  wizard: %8.1f ms\n", w);
    std::printf("  hello:  %8.1f ms\n", h);
    std::printf("  ratio:  %8.2f\n", w / h);
    return 0;
}
