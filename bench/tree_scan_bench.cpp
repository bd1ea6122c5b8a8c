// Benchmark of TTreeScanner against a minimal directory walker.
//
// Builds (once) a deterministic tree shaped like a Program Files folder: about 20,000
// directories and 150,000 files, mixed-case vendor folders, a few terminal.exe, hidden and
// system folders, depth up to 8. Then walks it, alternating, with the scanner (mask
// "terminal.exe", messages pumped, events counted, its read-ahead as the processors of the
// process decide), a raw walker (one FindFirstFileExW listing per directory, explicit
// stack, no sorting, no pumping), the raw walker with the scanner's message pump per
// directory, the raw walker on several threads, a walker that reads directories through
// handles, and the scanner without read-ahead, and prints the medians, their ratios, the
// longest time between two message pumps, what the read-ahead did, how soon a cancelled
// walk ends and the memory figures.
//
// Usage: tree_scan_bench [tree folder] [runs]
//   The tree folder defaults to %TEMP%\orv-treescan-bench; runs defaults to 7.
// Usage: tree_scan_bench tree-folder --one raw|pumped|parallel|scanner|sequential|ahead
//   One timed walk of one variant (scripts/bench-treescan's cold runs).
// Usage: tree_scan_bench tree-folder --ratios runs
//   One untimed raw walk, then the given number of rounds of the raw walker, the scanner,
//   the parallel raw walker and the scanner without read-ahead (and, where the processors
//   give the scanner no read-ahead, the scanner with one worker: "ahead"), each round
//   beginning with the next variant; prints "<variant> <seconds> <directories>" per walk
//   (scripts/bench-treescan runs it pinned to 2, 4 and 8 processors and unpinned).

#include "base/Text.h"
#include "discovery/TreeScan.h"
#include "toolkit/Application.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Times several ways of walking one generated folder tree and prints medians, ratios and memory
// figures. The tree comes from a fixed seed, and a marker file written after it is complete lets
// later runs reuse it. A first walk with the raw, parallel and scanner variants warms the caches
// and cross-checks their counts; the timed rounds then run the variants in turn. Folder paths
// passed between the functions end in a backslash, because names are appended to them directly.
// The timer walk and the single-call measurements come after the timed rounds, so they don't
// disturb them.
constexpr wchar_t kMarkerName[] = L"tree-complete.marker";
// Changing the shape of the tree changes this text, so an old tree is not reused.
constexpr char kMarkerText[] = "orv tree v2\n";

// ---------------------------------------------------------------- timing and memory

double Now() {
    // The counter frequency is fixed while the system runs, so it is queried once, on the first
    // call. Dividing by it makes the result seconds; callers scale it to milliseconds or
    // microseconds when printing.
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / frequency;
}

// Takes a copy because sorting would reorder the caller's list. An even count averages the two
// middle values: 1, 2, 3, 4 gives 2.5, while 1, 2, 3 gives 2. The list must not be empty; wmain
// does at least five runs.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

PROCESS_MEMORY_COUNTERS Memory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters;
}

double KiB(SIZE_T bytes) {
    return static_cast<double>(bytes) / 1024.0;
}

// The error code is read first, since printing could replace it. Callers must therefore come here
// straight after the failing call. Leaving during a build means no marker is written, so the next
// run goes through the generation again.
[[noreturn]] void Fail(const wchar_t* what, const std::wstring& path) {
    const DWORD code = GetLastError();
    fwprintf(stderr, L"%ls failed (error %lu): %ls\n", what, code, path.c_str());
    ExitProcess(2);
}

// ---------------------------------------------------------------- tree generation

// splitmix64: every directory gets its own generator from its parent's seed and its
// index, so the tree is the same whatever order it is built in.
struct Random {
    // The whole generator is this one number, so equal seeds give equal sequences. The unsigned
    // arithmetic in Next wraps modulo 2^64 by design.
    uint64_t state;
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The remainder gives 0 to n - 1, so n must not be zero. The bias of the modulo is negligible
    // for the small ranges used here.
    unsigned Below(unsigned n) { return static_cast<unsigned>(Next() % n); }
    // The chance is in thousandths: 600 is true for draws 0 to 599, that is 60 % of the time. A
    // draw is consumed whatever the answer.
    bool Chance(unsigned perMille) { return Below(1000) < perMille; }
    // Taking the array by reference lets the compiler deduce N, so a table can grow without a
    // separate length to keep in step.
    template <size_t N> const wchar_t* Pick(const wchar_t* const (&items)[N]) {
        return items[Below(N)];
    }
};

// The length and order of these tables are part of the tree's shape: Pick reduces a draw modulo
// the length, so adding one word changes names throughout the tree. Such a change needs a new
// kMarkerText.
const wchar_t* const kVendorWords[] = {
    L"Micro",  L"Soft",   L"Adobe",  L"Common", L"Meta",    L"Trader",  L"Quotes", L"Mozilla",
    L"Google", L"Java",   L"Nvidia", L"Intel",  L"Real",    L"Tek",     L"Open",   L"Office",
    L"Sys",    L"Works",  L"Data",   L"Vision", L"Studio",  L"Cloud",   L"Net",    L"Forex",
    L"Broker", L"Global", L"Alpha",  L"Prime",  L"Capital", L"Markets", L"Zen",    L"Orbit"};
const wchar_t* const kVendorSuffixes[] = {L"",     L" Inc",  L" Software", L" Corporation",
                                          L" Ltd", L" Labs", L" Files",    L" Systems"};
const wchar_t* const kFolderNames[] = {
    L"bin",        L"lib",     L"Resources", L"plugins", L"x64",    L"x86",    L"en-US",
    L"de-DE",      L"Data",    L"Templates", L"Help",    L"Shared", L"Config", L"Themes",
    L"Modules",    L"Locale",  L"Fonts",     L"Icons",   L"Tools",  L"SDK",    L"Include",
    L"Docs",       L"Samples", L"Drivers",   L"Update",  L"Cache",  L"Logs",   L"Profiles",
    L"Extensions", L"Runtime", L"Assets",    L"Skins"};
const wchar_t* const kFileStems[] = {
    L"setup", L"uninstall", L"readme", L"license", L"core",  L"common",   L"helper",  L"update",
    L"main",  L"resource",  L"config", L"engine",  L"proxy", L"Launcher", L"Service", L"UI"};
const wchar_t* const kExtensions[] = {L".dll", L".exe", L".txt", L".dat", L".png", L".xml",
                                      L".ini", L".ico", L".pak", L".cab", L".mui", L".bin"};

// Expected number of subdirectories of a directory at each depth (the root's vendors at
// depth 1); the product gives about 20,000 directories.
const double kBranching[] = {180, 3.0, 3.0, 2.3, 1.7, 1.1, 0.6, 0.3};
// Must not exceed the number of entries in kBranching. Generate returns at this depth before it
// reads the table, so the last index used is 7.
constexpr unsigned kMaxDepth = 8;
// Below(16) yields 0 to 15 files, 7.5 on average.
constexpr unsigned kMeanFiles = 8; // files per directory: 0 .. 2 * mean - 1

// Totals of what Generate made, the root included. Hidden and system folders are also counted as
// directories, and so is everything beneath them, so this total can be higher than the walkers'
// count, which leaves those subtrees out.
struct GenerationCounts {
    unsigned directories = 0;
    unsigned files = 0;
    unsigned terminals = 0;
    unsigned hiddenFolders = 0;
    unsigned systemFolders = 0;
};

// A folder that already exists is accepted, so an interrupted build can be run again over its own
// remains. The attributes need a second call because CreateDirectoryW has no parameter for them.
void MakeDirectory(const std::wstring& path, DWORD attributes) {
    if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        Fail(L"CreateDirectoryW", path);
    if (attributes && !SetFileAttributesW(path.c_str(), attributes))
        Fail(L"SetFileAttributesW", path);
}

void MakeFile(const std::wstring& path, DWORD attributes) {
    // OPEN_ALWAYS: a tree left half-built by an interrupted run is completed, not failed.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                    attributes ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        Fail(L"CreateFileW", path);
    CloseHandle(file);
}

// Works on its own copy and keeps the length. UniqueName uses the result as its key for comparing
// names without regard to case.
std::wstring UpperCopy(std::wstring text) {
    CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// Unique child names ignoring letter case: the file system would merge the others.
std::wstring UniqueName(std::wstring name, std::vector<std::wstring>& taken) {
    std::wstring candidate = name;
    // The number is added to the original name, not to the last candidate: a third "bin" becomes
    // "bin 3", not "bin 2 3". The loop also covers clashes with names that got a number elsewhere:
    // if "Data 2" is taken, another "Data 2" becomes "Data 2 2".
    for (int n = 2; std::find(taken.begin(), taken.end(), UpperCopy(candidate)) != taken.end(); ++n)
        candidate = name + L" " + std::to_wstring(n);
    // Stored in upper case, the form the search above compares with; the caller gets the name with
    // its original letter case.
    taken.push_back(UpperCopy(candidate));
    return candidate;
}

// Fills one directory with files, perhaps a terminal, and then its subdirectories, depth first.
// The draws come from one sequence, so adding, removing or reordering any of them changes what
// follows and calls for a new kMarkerText. The directory itself must already exist.
void Generate(const std::wstring& dir, unsigned depth, uint64_t seed, GenerationCounts& counts) {
    Random random{seed};
    std::vector<std::wstring> taken;
    ++counts.directories;

    const unsigned fileCount = random.Below(2 * kMeanFiles);
    for (unsigned i = 0; i < fileCount; ++i) {
        std::wstring name = random.Pick(kFileStems);
        if (random.Chance(600))
            name += std::to_wstring(random.Below(100));
        name = UniqueName(name + random.Pick(kExtensions), taken);
        const DWORD attributes = random.Chance(10) ? FILE_ATTRIBUTE_HIDDEN : 0;
        MakeFile(dir + name, attributes);
        ++counts.files;
    }
    // A terminal in about one directory of 250 at depths 1 to 3.
    if (depth >= 1 && depth <= 3 && random.Chance(4)) {
        // Registered without a check, as none of the stems can produce this name. The entry keeps
        // later folder names in this directory from clashing with the file.
        taken.push_back(UpperCopy(L"terminal.exe"));
        // Three in ten are spelled in the other letter case, so a walker finds all of them only if
        // it compares without regard to case. They get no hidden attribute, because the raw
        // walkers don't count hidden files.
        MakeFile(dir + (random.Chance(300) ? L"Terminal.EXE" : L"terminal.exe"), 0);
        ++counts.files;
        ++counts.terminals;
    }

    // Directories at the greatest depth still get files but no children. The check also keeps the
    // index into kBranching below within its eight entries.
    if (depth >= kMaxDepth)
        return;
    // The root holds the vendors; below, 0 .. 2 * mean children, rounded at random so
    // that the expectation is the mean.
    const double mean = kBranching[depth];
    // This value stands for the root only, which gets exactly 180 vendors.
    unsigned children = static_cast<unsigned>(mean);
    if (depth > 0) {
        // Evenly spread from 0 up to, but not including, twice the mean. With a mean of 2.3 and a
        // draw of 524288, half of 1 << 20, the spread is 2.3.
        const double spread = 2 * mean * random.Below(1 << 20) / double(1 << 20);
        // Adding a fraction below 1 before truncating rounds up as often as the fractional part
        // demands. A spread of 2.3 plus 0.75 gives 3.05 and so 3 children; plus 0.25 it gives 2.55
        // and so 2. On average 2.3 is kept, where plain truncation would lose the 0.3.
        children = static_cast<unsigned>(spread + random.Below(1 << 20) / double(1 << 20));
    }
    for (unsigned i = 0; i < children; ++i) {
        std::wstring name;
        if (depth == 0) {
            name = std::wstring(random.Pick(kVendorWords)) + random.Pick(kVendorWords);
            if (random.Chance(300))
                name = UpperCopy(name);
            name += random.Pick(kVendorSuffixes);
        } else {
            name = random.Pick(kFolderNames);
            if (random.Chance(200))
                name += L" " + std::to_wstring(random.Below(20));
        }
        // Files and folders share one list because they share one namespace within a directory.
        name = UniqueName(name, taken);
        DWORD attributes = 0;
        // Vendor folders are created at depth 0 and so stay visible; hiding one would remove a
        // whole large subtree from the walks. The depth test comes first, so no draw is consumed
        // for them.
        if (depth >= 1 && random.Chance(10)) {
            attributes = FILE_ATTRIBUTE_HIDDEN;
            ++counts.hiddenFolders;
        } else if (depth >= 1 && random.Chance(5)) {
            attributes = FILE_ATTRIBUTE_SYSTEM;
            ++counts.systemFolders;
        }
        const std::wstring child = dir + name + L"\\";
        // The path is kept with its trailing backslash for the recursion, and the backslash is cut
        // off for creating the folder.
        MakeDirectory(child.substr(0, child.size() - 1), attributes);
        // The child gets one number from this sequence as its seed. However many draws its subtree
        // uses, the parent's sequence continues from the same place.
        Generate(child, depth + 1, random.Next(), counts);
    }
}

// True only if the file holds exactly the current marker text. A missing file, a failed read,
// which leaves the length at 0, or the text of another tree shape all lead to a build.
bool MarkerPresent(const std::wstring& root) {
    const HANDLE file = CreateFileW((root + kMarkerName).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // Longer than the marker text, so a file with extra text after it is read past that point and
    // doesn't compare equal.
    char buffer[64] = {};
    DWORD read = 0;
    ReadFile(file, buffer, sizeof(buffer) - 1, &read, nullptr);
    CloseHandle(file);
    return std::string(buffer, read) == kMarkerText;
}

// Call this only after Generate has returned: the marker is what declares the tree complete.
void WriteMarker(const std::wstring& root) {
    const std::wstring path = root + kMarkerName;
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        Fail(L"CreateFileW", path);
    DWORD written = 0;
    // The terminating zero is left out, because MarkerPresent compares the bytes read, by length,
    // with the text alone.
    WriteFile(file, kMarkerText, sizeof(kMarkerText) - 1, &written, nullptr);
    CloseHandle(file);
}

// ---------------------------------------------------------------- the walkers

struct WalkCounts {
    unsigned directories = 0;
    // Includes the "." and ".." entries where the listing returns them. ScannerWalk leaves this at
    // 0, so its result can't be compared with a raw walk by the operator below.
    unsigned entries = 0;
    unsigned terminals = 0;
    bool operator==(const WalkCounts&) const = default;
};

// The tests stop at the first mismatch, so nothing is read beyond the terminating zero. Names such
// as ".git" or "..." are not matched.
bool IsDot(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

// Lists one directory as the raw walkers do: counts it, its entries and the terminal.exe
// files in it, and appends the subdirectories a walk enters (not hidden, not system) to
// `subdirectories`.
void RawList(const std::wstring& dir, WalkCounts& counts,
             std::vector<std::wstring>& subdirectories) {
    // Counted before the listing is opened, so a directory that can't be read still counts as
    // visited.
    ++counts.directories;
    WIN32_FIND_DATAW data;
    // The basic information level leaves out the short 8.3 names, and the large fetch asks for
    // bigger batches per request, so the baseline doesn't pay for data it ignores.
    const HANDLE find = FindFirstFileExW((dir + L"*").c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        ++counts.entries;
        const DWORD attributes = data.dwFileAttributes;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Following "." or ".." would lead back to directories already visited, and the walk
            // would not end.
            if (!IsDot(data.cFileName) &&
                !(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
                subdirectories.push_back(dir + data.cFileName + L"\\");
        } else if (!(attributes & FILE_ATTRIBUTE_HIDDEN) &&
                   CompareStringOrdinal(data.cFileName, -1, L"terminal.exe", -1, TRUE) ==
                       CSTR_EQUAL) {
            ++counts.terminals;
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

// The least a walk can do: one listing per directory, an explicit stack, no sorting, no
// message pump. Hidden and system directories are skipped, as the scanner skips them.
// With pump, the scanner's message pump runs before each directory's listing: the
// difference to the raw walker is the pump's share, the difference to the scanner what the
// scanner does beyond it.
WalkCounts RawWalk(const std::wstring& root, bool pump = false) {
    WalkCounts counts;
    std::vector<std::wstring> stack{root};
    while (!stack.empty()) {
        const std::wstring dir = std::move(stack.back());
        stack.pop_back();
        if (pump)
            Application().ProcessMessages();
        RawList(dir, counts, stack);
    }
    return counts;
}

WalkCounts PumpedRawWalk(const std::wstring& root) {
    return RawWalk(root, true);
}

// The processors this process may run on (its affinity).
unsigned Processors() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &process, &system);
    unsigned count = 0;
    for (; process; process &= process - 1)
        ++count;
    return count;
}

// Threads of the parallel raw walker: the number of processors, at least 2, at most 8 (the
// choice the scanner's read-ahead made, before it went).
unsigned ParallelThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
}

// The raw walker on several threads that take directories from one shared stack: what
// listing in parallel can give at best.
WalkCounts ParallelRawWalk(const std::wstring& root, unsigned threads) {
    // Guards the stack, the busy count and the total. Each thread counts into its own WalkCounts
    // while listing, so the lock isn't needed during the file system calls.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::wstring> stack{root};
    unsigned busy = 0;
    WalkCounts total;
    auto work = [&] {
        WalkCounts counts;
        std::vector<std::wstring> found;
        std::unique_lock lock(mutex);
        for (;;) {
            // An empty stack alone doesn't mean the end, since a busy thread may still add
            // directories. At the start one thread takes the root and busy is 1, so the others
            // wait; once the vendors are on the stack, they are woken. The walk is over when the
            // stack is empty and busy is 0.
            changed.wait(lock, [&] { return !stack.empty() || busy == 0; });
            if (stack.empty())
                break;
            std::wstring dir = std::move(stack.back());
            stack.pop_back();
            ++busy;
            lock.unlock();
            found.clear();
            RawList(dir, counts, found);
            lock.lock();
            // Lowering the count and adding the found directories happen under one lock. Otherwise
            // a waiting thread could see an empty stack with nobody busy and leave too early.
            --busy;
            for (std::wstring& path : found)
                stack.push_back(std::move(path));
            changed.notify_all();
        }
        // The loop is left with the lock still held, so adding to the shared total needs no
        // further locking.
        total.directories += counts.directories;
        total.entries += counts.entries;
        total.terminals += counts.terminals;
        changed.notify_all();
    };
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < threads; ++i)
        pool.emplace_back(work);
    // All threads must have ended before the total is read and before the mutex, stack and counts
    // they refer to go out of scope.
    for (std::thread& thread : pool)
        thread.join();
    return total;
}

// The same walk reading each directory through an open handle and
// GetFileInformationByHandleEx(FileIdBothDirectoryInfo), which also gives file ids.
WalkCounts HandleWalk(const std::wstring& root) {
    WalkCounts counts;
    std::vector<std::wstring> stack{root};
    std::vector<char> buffer(64 * 1024);
    while (!stack.empty()) {
        std::wstring dir = std::move(stack.back());
        stack.pop_back();
        ++counts.directories;
        // CreateFileW opens a directory only with the backup semantics flag. Sharing for read,
        // write and delete avoids blocking other users of the folder.
        const HANDLE handle =
            CreateFileW(dir.c_str(), FILE_LIST_DIRECTORY,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            continue;
        // Each call continues the listing where the last one stopped and fills the buffer with as
        // many entries as fit. It returns false at the end of the listing and also on an error,
        // and either moves the walk on to the next directory.
        while (GetFileInformationByHandleEx(handle, FileIdBothDirectoryInfo, buffer.data(),
                                            static_cast<DWORD>(buffer.size()))) {
            auto* entry = reinterpret_cast<FILE_ID_BOTH_DIR_INFO*>(buffer.data());
            for (;;) {
                ++counts.entries;
                // The name in the record has no terminating zero and its length is given in bytes,
                // hence the division. The copy also supplies the zero that CompareStringOrdinal
                // needs with length -1.
                const std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
                const DWORD attributes = entry->FileAttributes;
                if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
                    if (name != L"." && name != L".." &&
                        !(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
                        stack.push_back(dir + name + L"\\");
                } else if (!(attributes & FILE_ATTRIBUTE_HIDDEN) &&
                           CompareStringOrdinal(name.c_str(), -1, L"terminal.exe", -1, TRUE) ==
                               CSTR_EQUAL) {
                    ++counts.terminals;
                }
                if (entry->NextEntryOffset == 0)
                    break;
                // The offset counts bytes from the start of the current record, not from the
                // buffer, and records vary in length, so plain pointer increments would not work.
                entry = reinterpret_cast<FILE_ID_BOTH_DIR_INFO*>(reinterpret_cast<char*>(entry) +
                                                                 entry->NextEntryOffset);
            }
        }
        CloseHandle(handle);
    }
    return counts;
}

struct ScanFigures {
    WalkCounts counts;
    double longestPumpGap = 0; // seconds between two directory steps (each begins with a pump)
    // Bytes of private memory, sampled on every 512th directory only; it stays 0 in a walk of
    // fewer than 512 directories.
    SIZE_T peakPrivateDuringWalk = 0;
};

// Runs one scan and collects its figures through the scanner's events. The handlers refer to local
// variables of this call, so they must not fire after it returns; the next call installs new ones
// before scanning.
ScanFigures ScannerWalk(TTreeScanner& scanner, const std::wstring& root) {
    ScanFigures figures;
    // Starts before the scan, so the first gap includes the time until the first directory is
    // reported.
    double last = Now();
    auto step = [&] {
        const double now = Now();
        figures.longestPumpGap = std::max(figures.longestPumpGap, now - last);
        last = now;
    };
    scanner.SetInitialDirectory(FromW(root.c_str()));
    scanner.OnDirectoryFound = [&](TComponent*) {
        step();
        if (++figures.counts.directories % 512 == 0)
            figures.peakPrivateDuringWalk =
                std::max(figures.peakPrivateDuringWalk, Memory().PagefileUsage);
    };
    scanner.OnFileFound = [&](TComponent*) { ++figures.counts.terminals; };
    scanner.OnDirectoryDone = [&](TComponent*) {};
    // Closes the last interval, from the last directory found to the end of the search, which
    // would otherwise be missing from the longest gap.
    scanner.OnSearchDone = [&](TComponent*) { step(); };
    scanner.ScanTree();
    return figures;
}

// ---------------------------------------------------------------- primitives

template <typename F> double PerCall(unsigned count, F&& action) {
    const double start = Now();
    for (unsigned i = 0; i < count; ++i)
        action();
    // The average includes the loop and the call of the action. The count must not be zero.
    return (Now() - start) / count;
}

void MeasurePrimitives(const std::wstring& root, const std::vector<std::wstring>& sample) {
    MSG msg;
    const double peek = PerCall(20000, [&] { PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE); });
    const double status = PerCall(20000, [] { GetQueueStatus(QS_ALLINPUT); });
    const double pump = PerCall(20000, [] { Application().ProcessMessages(); });
    const double ticks = PerCall(200000, [] { GetTickCount64(); });
    // The benchmark's scanner handlers read the clock once per directory.
    const double clock = PerCall(200000, [] { Now(); });
    wprintf(L"per call, empty queue: PeekMessage %.2f us, GetQueueStatus %.2f us, "
            L"ProcessMessages %.2f us, GetTickCount64 %.3f us, QueryPerformanceCounter %.3f "
            L"us\n",
            peek * 1e6, status * 1e6, pump * 1e6, ticks * 1e6, clock * 1e6);

    WIN32_FIND_DATAW data;
    auto listing = [&](const wchar_t* tail) {
        return PerCall(static_cast<unsigned>(sample.size()), [&, i = size_t(0)]() mutable {
            const std::wstring pattern = sample[i++ % sample.size()] + tail;
            const HANDLE find =
                FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                 nullptr, FIND_FIRST_EX_LARGE_FETCH);
            if (find != INVALID_HANDLE_VALUE) {
                while (FindNextFileW(find, &data)) {
                }
                FindClose(find);
            }
        });
    };
    const double all = listing(L"*");
    const double named = listing(L"terminal.exe");
    const double wild = listing(L"*.exe");
    std::vector<char> buffer(64 * 1024);
    auto handleListing = [&](FILE_INFO_BY_HANDLE_CLASS infoClass) {
        return PerCall(static_cast<unsigned>(sample.size()), [&, i = size_t(0)]() mutable {
            const HANDLE h =
                CreateFileW(sample[i++ % sample.size()].c_str(), FILE_LIST_DIRECTORY,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                while (GetFileInformationByHandleEx(h, infoClass, buffer.data(),
                                                    static_cast<DWORD>(buffer.size()))) {
                }
                CloseHandle(h);
            }
        });
    };
    const double handle = handleListing(FileIdBothDirectoryInfo);
    const double full = handleListing(FileFullDirectoryInfo);
    const double attributes =
        PerCall(static_cast<unsigned>(sample.size()), [&, i = size_t(0)]() mutable {
            WIN32_FILE_ATTRIBUTE_DATA info;
            GetFileAttributesExW(sample[i++ % sample.size()].c_str(), GetFileExInfoStandard, &info);
        });
    const double identity =
        PerCall(static_cast<unsigned>(sample.size()), [&, i = size_t(0)]() mutable {
            const HANDLE h =
                CreateFileW(sample[i++ % sample.size()].c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            BY_HANDLE_FILE_INFORMATION info;
            if (h != INVALID_HANDLE_VALUE) {
                GetFileInformationByHandle(h, &info);
                CloseHandle(h);
            }
        });
    const double compare = PerCall(200000, [] {
        CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, L"Resources\\", -1, L"resources 2\\",
                       -1);
    });
    wprintf(L"per directory (%zu sampled): listing \"*\" %.1f us, \"terminal.exe\" %.1f us, "
            L"\"*.exe\" %.1f us; handle + FileIdBothDirectoryInfo %.1f us; handle + "
            L"FileFullDirectoryInfo %.1f us; identity (open + GetFileInformationByHandle) %.1f "
            L"us; CompareStringW %.2f us\n",
            sample.size(), all * 1e6, named * 1e6, wild * 1e6, handle * 1e6, full * 1e6,
            identity * 1e6, compare * 1e6);
    wprintf(L"per directory: GetFileAttributesExW (the read-ahead's check of a listing made "
            L"ahead) %.1f us\n",
            attributes * 1e6);
    (void)root;
}

// Walks depth first until ten times the wanted number is collected, then keeps every tenth, so the
// sample isn't a run of neighbours. For 400 that is up to 4,000 folders, of which numbers 0, 10
// and so on to 3990 are kept. A smaller tree gives fewer: 25 folders give 3. The root is always
// first, so the sample isn't empty for a nonzero count.
std::vector<std::wstring> SampleDirectories(const std::wstring& root, size_t count) {
    std::vector<std::wstring> all;
    std::vector<std::wstring> stack{root};
    WIN32_FIND_DATAW data;
    while (!stack.empty() && all.size() < count * 10) {
        std::wstring dir = std::move(stack.back());
        stack.pop_back();
        all.push_back(dir);
        const HANDLE find = FindFirstFileW((dir + L"*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            continue;
        do {
            // Unlike the walkers, this enters hidden and system folders too.
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !IsDot(data.cFileName))
                stack.push_back(dir + data.cFileName + L"\\");
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    std::vector<std::wstring> sample;
    for (size_t i = 0; i < all.size() && sample.size() < count; i += 10)
        sample.push_back(all[i]);
    return sample;
}

// A thread timer of 10 ms runs while the scanner walks; its callbacks come through the
// walk's message pump, so the longest gap between two of them shows how long a message
// waits for the pump (the 10 ms period included).
double g_lastTick = 0;
// Global because a timer callback has no parameter for a caller's own data. The callback runs on
// the thread that dispatches the messages, so no lock is needed.
double g_longestGap = 0;

void CALLBACK TimerTick(HWND, UINT, UINT_PTR, DWORD) {
    const double now = Now();
    g_longestGap = std::max(g_longestGap, now - g_lastTick);
    g_lastTick = now;
}

// Both globals are reset before the timer starts, so the first gap is measured from here. Only a
// callback updates the result: if none arrives, it is 0, and the time after the last one isn't
// counted.
double TimerGap(TTreeScanner& scanner, const std::wstring& root) {
    g_lastTick = Now();
    g_longestGap = 0;
    // Without a window the id passed in is ignored; the returned one is needed to stop the timer.
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, TimerTick);
    ScannerWalk(scanner, root);
    KillTimer(nullptr, timer);
    return g_longestGap;
}

// One timed walk of one variant in a fresh process, for the cold runs: the script drops the
// page cache before each. Prints "<variant> <seconds> <directories>".
int OneWalk(const std::wstring& root, const std::wstring& variant) {
    TTreeScanner scanner(nullptr);
    scanner.SetFileMask(u"terminal.exe");
    if (variant == L"sequential")
        scanner.SetReadAheadThreads(0);
    else if (variant == L"ahead")
        scanner.SetReadAheadThreads(std::max(1u, Processors() - 1));
    const double start = Now();
    unsigned directories = 0;
    if (variant == L"raw") {
        directories = RawWalk(root).directories;
    } else if (variant == L"pumped") {
        directories = PumpedRawWalk(root).directories;
    } else if (variant == L"parallel") {
        directories = ParallelRawWalk(root, ParallelThreads()).directories;
    } else if (variant == L"scanner" || variant == L"sequential" || variant == L"ahead") {
        directories = ScannerWalk(scanner, root).counts.directories;
    } else {
        fwprintf(stderr, L"unknown variant: %ls\n", variant.c_str());
        return 2;
    }
    wprintf(L"%ls %.6f %u\n", variant.c_str(), Now() - start, directories);
    return 0;
}

// The quick series of scripts/bench-treescan: see the usage above.
int Ratios(const std::wstring& root, unsigned runs) {
    std::vector<std::wstring> variants{L"raw", L"scanner", L"parallel", L"sequential"};
    if (TTreeScanner::DefaultReadAheadThreads(Processors()) == 0)
        variants.push_back(L"ahead");
    RawWalk(root);
    for (unsigned run = 0; run < runs; ++run) {
        for (size_t k = 0; k < variants.size(); ++k) {
            if (const int failed = OneWalk(root, variants[(run + k) % variants.size()]))
                return failed;
        }
    }
    fflush(stdout);
    return 0;
}

// A walk cancelled when the walk reaches its 5,000th directory: how long ScanTree takes to
// return after Continue was cleared, its workers ended (they are joined before it returns).
void MeasureCancellation(const std::wstring& root) {
    TTreeScanner scanner(nullptr);
    scanner.SetFileMask(u"terminal.exe");
    scanner.SetInitialDirectory(FromW(root.c_str()));
    unsigned directories = 0;
    double cleared = 0;
    scanner.OnDirectoryFound = [&](TComponent*) {
        if (++directories == 5000) {
            scanner.Continue = false;
            cleared = Now();
        }
    };
    scanner.ScanTree();
    const double returned = Now();
    const ReadAheadFigures figures = scanner.LastReadAheadFigures();
    wprintf(L"  cancelled walk (Continue cleared at directory 5000): ScanTree returned %.2f ms "
            L"later, its %u read-ahead threads ended; %zu listings made ahead for nothing\n",
            (returned - cleared) * 1e3, scanner.ReadAheadThreads(), figures.dropped);
}

// What one walk adds to the process, without read-ahead and with the default read-ahead:
// private bytes (committed memory; under Wine a thread's whole stack, 1 MiB, is committed)
// and the working set, sampled every 64 directories, against the moment before the walk.
void MeasureWalkMemory(const std::wstring& root) {
    double added[2][2] = {};
    unsigned threads = 0;
    for (const bool ahead : {false, true}) {
        TTreeScanner scanner(nullptr);
        scanner.SetFileMask(u"terminal.exe");
        if (!ahead)
            scanner.SetReadAheadThreads(0);
        threads = ahead ? scanner.ReadAheadThreads() : threads;
        scanner.SetInitialDirectory(FromW(root.c_str()));
        const PROCESS_MEMORY_COUNTERS before = Memory();
        SIZE_T privateBytes = before.PagefileUsage;
        SIZE_T workingSet = before.WorkingSetSize;
        unsigned directories = 0;
        scanner.OnDirectoryFound = [&](TComponent*) {
            if (++directories % 64 == 0) {
                const PROCESS_MEMORY_COUNTERS now = Memory();
                privateBytes = std::max(privateBytes, now.PagefileUsage);
                workingSet = std::max(workingSet, now.WorkingSetSize);
            }
        };
        scanner.ScanTree();
        added[ahead][0] = KiB(privateBytes - before.PagefileUsage);
        added[ahead][1] =
            KiB(workingSet > before.WorkingSetSize ? workingSet - before.WorkingSetSize : 0);
    }
    wprintf(L"        one walk adds, at most: without read-ahead %.0f KiB private bytes, %.0f KiB "
            L"working set; with %u read-ahead threads %.0f KiB private bytes, %.0f KiB working "
            L"set\n",
            added[0][0], added[0][1], threads, added[1][0], added[1][1]);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring tree;
    if (argc > 1) {
        tree = argv[1];
    } else {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        tree = std::wstring(temp) + L"orv-treescan-bench";
    }
    if (tree.back() != L'\\')
        tree += L'\\';
    Application().Initialize();
    const std::wstring root = tree + L"ProgramFiles\\";

    if (argc > 3 && std::wstring(argv[2]) == L"--one") {
        if (!MarkerPresent(tree)) {
            fwprintf(stderr, L"no complete tree in %ls: run the benchmark warm first\n",
                     tree.c_str());
            return 2;
        }
        return OneWalk(root, argv[3]);
    }
    if (argc > 3 && std::wstring(argv[2]) == L"--ratios") {
        if (!MarkerPresent(tree)) {
            fwprintf(stderr, L"no complete tree in %ls: run the benchmark warm first\n",
                     tree.c_str());
            return 2;
        }
        return Ratios(root, static_cast<unsigned>(std::max(1, _wtoi(argv[3]))));
    }
    const unsigned runs = argc > 2 ? std::max(5, _wtoi(argv[2])) : 7;

    if (!MarkerPresent(tree)) {
        wprintf(L"building the tree in %ls ...\n", tree.c_str());
        fflush(stdout);
        const double start = Now();
        MakeDirectory(tree.substr(0, tree.size() - 1), 0);
        MakeDirectory(root.substr(0, root.size() - 1), 0);
        GenerationCounts counts;
        Generate(root, 0, 20240601, counts);
        WriteMarker(tree);
        wprintf(L"built in %.1f s: %u directories (%u hidden, %u system), %u files, %u "
                L"terminal.exe\n",
                Now() - start, counts.directories, counts.hiddenFolders, counts.systemFolders,
                counts.files, counts.terminals);
    } else {
        wprintf(L"reusing the tree in %ls\n", tree.c_str());
    }

    const auto baseline = Memory();
    TTreeScanner scanner(nullptr);
    scanner.SetFileMask(u"terminal.exe");

    // One walk of each to warm the caches, then alternating timed runs.
    const unsigned threads = ParallelThreads();
    const WalkCounts raw = RawWalk(root);
    const WalkCounts pumped = PumpedRawWalk(root);
    const WalkCounts parallel = ParallelRawWalk(root, threads);
    const ScanFigures scanned = ScannerWalk(scanner, root);
    wprintf(L"raw walker: %u directories, %u entries, %u terminal.exe\n", raw.directories,
            raw.entries, raw.terminals);
    wprintf(L"scanner:    %u directories, %u terminal.exe reported\n", scanned.counts.directories,
            scanned.counts.terminals);
    if (raw.directories != scanned.counts.directories ||
        raw.terminals != scanned.counts.terminals || !(parallel == raw) || !(pumped == raw))
        wprintf(L"WARNING: the two walks disagree\n");

    std::vector<double> rawTimes, scanTimes, handleTimes, parallelTimes, sequentialTimes,
        pumpedTimes;
    // The second scanner series: the scanner without read-ahead.
    TTreeScanner sequential(nullptr);
    sequential.SetFileMask(u"terminal.exe");
    sequential.SetReadAheadThreads(0);
    double longestGap = 0;
    SIZE_T peakDuringWalk = 0;
    for (unsigned run = 0; run < runs; ++run) {
        double start = Now();
        RawWalk(root);
        rawTimes.push_back(Now() - start);

        start = Now();
        const ScanFigures figures = ScannerWalk(scanner, root);
        scanTimes.push_back(Now() - start);
        longestGap = std::max(longestGap, figures.longestPumpGap);
        peakDuringWalk = std::max(peakDuringWalk, figures.peakPrivateDuringWalk);

        start = Now();
        HandleWalk(root);
        handleTimes.push_back(Now() - start);

        start = Now();
        PumpedRawWalk(root);
        pumpedTimes.push_back(Now() - start);

        start = Now();
        ParallelRawWalk(root, threads);
        parallelTimes.push_back(Now() - start);

        start = Now();
        ScannerWalk(sequential, root);
        sequentialTimes.push_back(Now() - start);
    }
    const double rawMedian = Median(rawTimes);
    const double scanMedian = Median(scanTimes);
    const double handleMedian = Median(handleTimes);
    const double pumpedMedian = Median(pumpedTimes);
    const double parallelMedian = Median(parallelTimes);
    const double sequentialMedian = Median(sequentialTimes);
    const double perDirectory = 1e6 / raw.directories;
    wprintf(L"\n%u runs each, alternating; medians:\n", runs);
    wprintf(L"  raw walker (FindFirstFileExW)          %8.3f s  (%.1f us per directory)\n",
            rawMedian, rawMedian * perDirectory);
    wprintf(L"  TTreeScanner (\"terminal.exe\", pumped)  %8.3f s  (%.1f us per directory)\n",
            scanMedian, scanMedian * perDirectory);
    wprintf(L"  handle walker (FileIdBothDirectoryInfo) %7.3f s  (%.1f us per directory)\n",
            handleMedian, handleMedian * perDirectory);
    wprintf(L"  raw walker with the pump                %7.3f s  (%.1f us per directory)\n",
            pumpedMedian, pumpedMedian * perDirectory);
    wprintf(L"  parallel raw walker (%u threads)        %7.3f s  (%.1f us per directory)\n",
            threads, parallelMedian, parallelMedian * perDirectory);
    wprintf(L"  TTreeScanner, second series (without read-ahead) %7.3f s  (%.1f us per "
            L"directory)\n",
            sequentialMedian, sequentialMedian * perDirectory);
    wprintf(L"  scanner / raw walker: %.3f\n", scanMedian / rawMedian);
    wprintf(L"  scanner / parallel raw walker: %.3f\n", scanMedian / parallelMedian);
    wprintf(L"  scanner without read-ahead / raw walker: %.3f\n", sequentialMedian / rawMedian);
    wprintf(L"  raw walker with the pump / raw walker: %.3f\n", pumpedMedian / rawMedian);
    wprintf(L"  scanner without read-ahead / raw walker with the pump: %.3f\n",
            sequentialMedian / pumpedMedian);
    wprintf(L"  scanner / raw walker (%u processors): %.3f\n", Processors(),
            scanMedian / rawMedian);
    const ReadAheadFigures ahead = scanner.LastReadAheadFigures();
    wprintf(L"  read-ahead of the default scanner: %u threads (of %u processors); last walk: "
            L"%zu listings handed over, %zu directories listed by the walk itself, %zu found "
            L"changed, %zu made for nothing, at most %zu ahead\n",
            scanner.ReadAheadThreads(), Processors(), ahead.hits, ahead.misses, ahead.relisted,
            ahead.dropped, ahead.mostAhead);
    wprintf(L"  per directory over the raw walker: the pump %.1f us, the scanner's own work "
            L"%.1f us\n",
            (pumpedMedian - rawMedian) * perDirectory,
            (sequentialMedian - pumpedMedian) * perDirectory);
    wprintf(L"  longest time between two pumps: %.2f ms\n", longestGap * 1e3);
    wprintf(L"  10 ms thread timer during a walk: longest gap between two callbacks %.2f ms\n",
            TimerGap(scanner, root) * 1e3);
    MeasureCancellation(root);

    const auto after = Memory();
    wprintf(
        L"\nmemory: private bytes before the walks %.0f KiB, highest sampled during "
        L"scanner walks %.0f KiB (+%.0f KiB)\n",
        KiB(baseline.PagefileUsage), KiB(peakDuringWalk),
        KiB(peakDuringWalk > baseline.PagefileUsage ? peakDuringWalk - baseline.PagefileUsage : 0));
    wprintf(L"        peak working set %.0f KiB (before the walks %.0f KiB), peak private "
            L"bytes %.0f KiB (before %.0f KiB)\n",
            KiB(after.PeakWorkingSetSize), KiB(baseline.PeakWorkingSetSize),
            KiB(after.PeakPagefileUsage), KiB(baseline.PeakPagefileUsage));
    MeasureWalkMemory(root);

    wprintf(L"\nprimitives under this system:\n");
    MeasurePrimitives(root, SampleDirectories(root, 400));
    return 0;
}
