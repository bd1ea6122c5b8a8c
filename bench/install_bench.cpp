// Installs two packages with InstallPackageInto and copies the same bytes with CopyFileW
// from plain files into the same paths, taking turns, and prints the medians and their
// ratio, for a fresh folder and for a folder whose files are replaced. A third contender,
// CopyFileW followed by FlushFileBuffers on each copy, shows what the installer's flush
// before replacing a file costs by itself. Also prints the process's memory counters: the
// payload is a view of the mapped module, so private memory must not grow with its size.
//
// Usage: install_bench [rounds]   (default 5; the packages lie beside the executable)
#include "base/PathText.h"
#include "bench/BenchSupport.h"
#include "install/Installer.h"
#include "install/Payload.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>
#include <windows.h>
#include <psapi.h>

namespace {

struct TCopyItem {
    Text source;
    Text relative; // below the destination root
};

struct TPackage {
    const char* title;
    Text module;       // the resource-only DLL
    Text sourceFolder; // the payload files it was built from
    HMODULE handle = nullptr;
    TextList manifest;
    std::vector<TCopyItem> copies;
    uint64_t bytes = 0;
};

Text ExeFolder() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    Text text = FromW(path, length);
    return text.substr(0, text.find_last_of(u'\\') + 1);
}

// The same files as the installer writes, copied from the payload files; folders are
// made as they are met, as the installer does.
void CopyPackage(const TPackage& package, const Text& root, bool flush) {
    CreateDirectoryW(W(root), nullptr);
    std::set<Text> made;
    for (const TCopyItem& item : package.copies) {
        const Text folder = ExtractFileDir(root + item.relative);
        if (made.insert(folder).second) {
            // Parents first; existing ones fail harmlessly.
            for (size_t cut = root.size(); cut != Text::npos; cut = folder.find(u'\\', cut + 1))
                CreateDirectoryW(W(folder.substr(0, cut)), nullptr);
            CreateDirectoryW(W(folder), nullptr);
        }
        if (!CopyFileW(W(item.source), W(root + item.relative), FALSE)) {
            std::fprintf(stderr, "CopyFileW failed (%lu): %s\n", GetLastError(),
                         ToUtf8(item.source).c_str());
            std::exit(1);
        }
        if (flush) {
            HANDLE file = CreateFileW(W(root + item.relative), GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
            FlushFileBuffers(file);
            CloseHandle(file);
        }
    }
}

void InstallPackage(const TPackage& package, const Text& root) {
    const TextList none;
    const TInstallRun run{.ManifestList = package.manifest,
                          .OriginFolderList = none,
                          .DataFolderList = none,
                          .Log = [](const Text&) {},
                          .Module = package.handle};
    if (InstallPackageInto(root, TFolderLayout::NewLayout, run).FilesMissing > 0) {
        std::fprintf(stderr, "installation failed into %s\n", ToUtf8(root).c_str());
        std::exit(1);
    }
}

void Load(TPackage& package) {
    package.handle = LoadLibraryExW(W(package.module), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!package.handle) {
        std::fprintf(stderr, "cannot load %s (%lu)\n", ToUtf8(package.module).c_str(),
                     GetLastError());
        std::exit(1);
    }
    package.manifest = LoadManifest(package.handle);
    for (const Text& line : package.manifest.Items()) {
        if (line.empty())
            continue;
        const TManifestEntry entry = ParseManifestLine(line);
        const Text subfolder = SubfolderForType(entry.type, TFolderLayout::NewLayout);
        package.copies.push_back({package.sourceFolder + entry.resourceName,
                                  IncludeTrailingDelimiter(subfolder) + entry.fileName});
        package.bytes += OpenPayloadResource(entry.resourceName, package.handle).size;
    }
}

// Committed private memory (what the payload would cost if it were copied) and the
// working set (which also counts the pages of the mapped module that were read: shared,
// clean and given back to the system under pressure).
void PrintMemory(const char* when) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    const double mib = 1024.0 * 1024.0;
    std::printf("  memory %-16s committed %7.1f MiB (peak %7.1f)   working set %7.1f MiB (peak "
                "%7.1f)\n",
                when, counters.PagefileUsage / mib, counters.PeakPagefileUsage / mib,
                counters.WorkingSetSize / mib, counters.PeakWorkingSetSize / mib);
}

// Flushes every file below the folder, so that the next timed run does not pay for the
// write-back of the one before it (only worth it for large packages).
void Settle(const Text& folder) {
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(W(folder + u"*"), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const Text name = FromW(data.cFileName);
        if (name == u"." || name == u"..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            Settle(folder + name + u"\\");
        } else {
            HANDLE file = CreateFileW(W(folder + name), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                FlushFileBuffers(file);
                CloseHandle(file);
            }
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

void Measure(const TPackage& package, const Text& temp, int rounds, bool fresh) {
    const bool settle = package.bytes >= (64u << 20);
    const Text roots[3] = {temp + u"install\\", temp + u"copy\\", temp + u"copy-flush\\"};
    const auto run = [&](int method) {
        if (method == 0)
            InstallPackage(package, roots[0]);
        else
            CopyPackage(package, roots[method], method == 2);
    };
    for (const Text& root : roots)
        RemoveTree(root);
    // One unmeasured round: caches warm, and in replace mode the files exist.
    for (int method = 0; method < 3; ++method) {
        run(method);
        if (settle)
            Settle(roots[method]);
    }

    std::vector<double> times[3];
    for (int round = 0; round < rounds; ++round) {
        if (fresh)
            for (const Text& root : roots)
                RemoveTree(root);
        // Each method goes first in turn.
        for (int turn = 0; turn < 3; ++turn) {
            const int method = (round + turn) % 3;
            const double start = Now();
            run(method);
            times[method].push_back(Now() - start);
            if (settle)
                Settle(roots[method]);
        }
    }
    const double install = Median(times[0]), copy = Median(times[1]), flushed = Median(times[2]);
    const double mib = static_cast<double>(package.bytes) / (1024.0 * 1024.0);
    std::printf("  %-8s InstallPackageInto %8.1f ms (%7.1f MiB/s)   CopyFileW %8.1f ms (%7.1f "
                "MiB/s)   ratio %.2f   CopyFileW+flush %8.1f ms   ratio %.2f\n",
                fresh ? "fresh" : "replace", install * 1000, mib / install, copy * 1000, mib / copy,
                install / copy, flushed * 1000, install / flushed);
    for (const Text& root : roots)
        RemoveTree(root);
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 5;
    const Text folder = ExeFolder();
    std::vector<TPackage> packages(2);
    packages[0].title = "2000 files of 1200 bytes";
    packages[0].module = folder + u"bench_small_package.dll";
    packages[0].sourceFolder = folder + u"data\\small\\";
    packages[1].title = "5 files of 64 MiB";
    packages[1].module = folder + u"bench_large_package.dll";
    packages[1].sourceFolder = folder + u"data\\large\\";

    wchar_t tempPath[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, tempPath);
    const Text temp = FromW(tempPath) + u"orv-install-bench-" +
                      FromUtf8(std::to_string(GetCurrentProcessId())) + u"\\";
    CreateDirectoryW(W(temp), nullptr);

    std::printf("Installing into %s, medians of %d alternating rounds\n", ToUtf8(temp).c_str(),
                rounds);
    PrintMemory("at start");
    try {
        for (TPackage& package : packages) {
            Load(package);
            std::printf("%s (%.1f MiB)\n", package.title,
                        static_cast<double>(package.bytes) / (1024.0 * 1024.0));
            PrintMemory("module loaded");
            Measure(package, temp, rounds, true);
            Measure(package, temp, rounds, false);
            PrintMemory("after the runs");
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        RemoveTree(temp);
        return 1;
    }
    RemoveTree(temp);
    return 0;
}
