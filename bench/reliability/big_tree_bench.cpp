// The directory tree scanner on one large tree: walks it as the wizard does (mask
// "terminal.exe", messages pumped at every directory) and prints how many directories it
// entered, how deep it went, how long it took and how much memory the walk needed: the peak
// of the heap in use (every allocation counted here) and the process's peak private bytes.
//
// The walk keeps the subdirectory lists of the directories on the current path and the
// file list of one directory at a time, so its heap peak grows with the depth of the tree
// and the width of its widest directories, not with the number of directories.
//
// Usage: big_tree_bench <tree folder> [label]
#include "discovery/TreeScan.h"
#include "toolkit/Application.h"

#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

// ---------------------------------------------------------------- counted heap

namespace {

std::atomic<size_t> gHeapInUse{0};
std::atomic<size_t> gHeapPeak{0};

// Each block carries its size in front of it.
constexpr size_t kHeader = 16;

void* CountedAlloc(size_t size) {
    void* block = std::malloc(size + kHeader);
    if (!block)
        throw std::bad_alloc();
    *static_cast<size_t*>(block) = size;
    const size_t inUse = gHeapInUse += size;
    size_t peak = gHeapPeak.load();
    while (inUse > peak && !gHeapPeak.compare_exchange_weak(peak, inUse)) {
    }
    return static_cast<char*>(block) + kHeader;
}

void CountedFree(void* pointer) {
    if (!pointer)
        return;
    void* block = static_cast<char*>(pointer) - kHeader;
    gHeapInUse -= *static_cast<size_t*>(block);
    std::free(block);
}

} // namespace

void* operator new(size_t size) {
    return CountedAlloc(size);
}
void* operator new[](size_t size) {
    return CountedAlloc(size);
}
void operator delete(void* pointer) noexcept {
    CountedFree(pointer);
}
void operator delete[](void* pointer) noexcept {
    CountedFree(pointer);
}
void operator delete(void* pointer, size_t) noexcept {
    CountedFree(pointer);
}
void operator delete[](void* pointer, size_t) noexcept {
    CountedFree(pointer);
}

// ---------------------------------------------------------------- the walk

namespace {

double Now() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

PROCESS_MEMORY_COUNTERS Memory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: big_tree_bench <tree folder> [label]\n");
        return 2;
    }
    const char* label = "tree";
    char labelBuffer[64] = {};
    if (argc > 2) {
        WideCharToMultiByte(CP_UTF8, 0, argv[2], -1, labelBuffer, sizeof labelBuffer, nullptr,
                            nullptr);
        label = labelBuffer;
    }
    Application().Initialize();

    TTreeScanner scanner(nullptr);
    scanner.SetFileMask(u"terminal.exe");
    scanner.SetFileMaskCommaText(u"terminal.exe");
    scanner.SetInitialDirectory(FromW(argv[1]));

    long long directories = 0;
    long long terminals = 0;
    size_t deepest = 0;
    size_t depth = 0;
    scanner.OnDirectoryFound = [&](TComponent*) {
        ++directories;
        ++depth;
        if (depth > deepest)
            deepest = depth;
    };
    scanner.OnDirectoryDone = [&](TComponent*) { --depth; };
    scanner.OnFileFound = [&](TComponent*) { ++terminals; };

    const size_t heapBefore = gHeapInUse.load();
    gHeapPeak = heapBefore;
    const SIZE_T privateBefore = Memory().PagefileUsage;
    const double start = Now();
    scanner.ScanTree();
    const double seconds = Now() - start;
    const PROCESS_MEMORY_COUNTERS after = Memory();

    std::printf(
        "%-10s %9lld directories  depth %3zu  %5lld terminal.exe  %7.1f s  "
        "%8.0f dirs/s  heap peak %8.1f KiB  private peak %8.1f MiB (%+.1f MiB)\n",
        label, directories, deepest - 1, terminals, seconds,
        static_cast<double>(directories) / seconds,
        static_cast<double>(gHeapPeak.load() - heapBefore) / 1024.0,
        static_cast<double>(after.PeakPagefileUsage) / 1048576.0,
        (static_cast<double>(after.PeakPagefileUsage) - static_cast<double>(privateBefore)) /
            1048576.0);
    return 0;
}
