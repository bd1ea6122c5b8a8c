// The tree-scan benchmark's prefix variant: the wizard's whole search (its discovery
// steps, the origin.txt pairs and the walks for the terminal programs, as /VERYSILENT runs
// them) on a machine with the standard demo terminals, with and without the other Wine
// prefixes of the home folder. The two variants alternate; the medians, their ratio and
// what each search found are printed, with the load average before and after.
//
// Run by scripts/bench-treescan-prefixes, which prepares the prefix (scripts/demo-prefix)
// and a home folder with five fresh prefixes of one terminal each.
// Usage: tree_scan_prefixes_bench [runs]   (default 9)

#include "bench/BenchSupport.h"
#include "discovery/WinePrefixes.h"
#include "toolkit/Application.h"
#include "wizard/SetupSteps.h"
#include "wizard/WizardState.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct TSearchFigures {
    double seconds = 0;
    // The part before the walks: the folders, the pairs, finding the other prefixes.
    double discoverySeconds = 0;
    unsigned directories = 0;
    size_t listed = 0;
    size_t prefixes = 0;
};

// One search as an unattended run makes it, for a package of both platforms.
TSearchFigures Search() {
    TSearchFigures figures;
    const double start = Now();
    WizardState.PackageKind = TPackageKind::Mt4AndMt5;
    const TDiscoveryFolders found = PrepareDiscoveryLists();
    figures.discoverySeconds = Now() - start;
    TextList listed;
    for (const TCheckedFolder& pair : ListedPairs())
        listed.Add(pair.Folder);
    TTreeScanner scanner(nullptr);
    SetTerminalMasks(scanner, WizardState.PackageKind);
    scanner.OnDirectoryFound = [&](TComponent*) { ++figures.directories; };
    scanner.OnFileFound = [&](TComponent*) {
        const Text folder = FoundTerminalFolder(scanner.FileFound());
        if (listed.IndexOf(folder) < 0 && FoundTerminalPlatform(folder))
            listed.Add(folder);
    };
    std::vector<Text> starts = {found.StartFolder};
    starts.insert(starts.end(), WizardState.MoreWalkFolders.begin(),
                  WizardState.MoreWalkFolders.end());
    for (const Text& folder : starts) {
        scanner.SetInitialDirectory(folder);
        scanner.ScanTree();
    }
    figures.seconds = Now() - start;
    figures.listed = static_cast<size_t>(listed.Count());
    figures.prefixes = WizardState.WinePrefixes.size();
    return figures;
}

// The search as on Windows (no other prefix searched), or with the other prefixes.
TSearchFigures SearchVariant(bool withPrefixes) {
    SetWineHostForTesting(withPrefixes ? std::nullopt : std::optional<bool>(false));
    return Search();
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const unsigned runs = argc > 1 ? std::max(3, _wtoi(argv[1])) : 9;
    Application().Initialize();
    const std::string loadBefore = LoadAverage();
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    // One search of each to warm the caches.
    const TSearchFigures local = SearchVariant(false);
    const TSearchFigures all = SearchVariant(true);
    wprintf(L"this prefix only:   %u directories walked, %zu terminals listed\n", local.directories,
            local.listed);
    wprintf(L"with other prefixes: %zu prefixes, %u directories walked, %zu terminals listed\n",
            all.prefixes, all.directories, all.listed);
    std::vector<double> localTimes, allTimes, localDiscovery, allDiscovery;
    const auto record = [](bool withPrefixes, std::vector<double>& times,
                           std::vector<double>& discovery) {
        const TSearchFigures figures = SearchVariant(withPrefixes);
        times.push_back(figures.seconds);
        discovery.push_back(figures.discoverySeconds);
    };
    for (unsigned run = 0; run < runs; ++run) {
        // Alternating which variant goes first.
        if (run % 2 == 0) {
            record(false, localTimes, localDiscovery);
            record(true, allTimes, allDiscovery);
        } else {
            record(true, allTimes, allDiscovery);
            record(false, localTimes, localDiscovery);
        }
    }
    // The share of finding the prefixes (the listings of the locations, telling the
    // prefixes, their drive letters and their Wine) in the part before the walks.
    SetWineHostForTesting(std::nullopt);
    std::vector<double> findTimes;
    for (unsigned run = 0; run < runs; ++run) {
        const double start = Now();
        const size_t found = FindOtherPrefixes(ReadWineHost()).size();
        findTimes.push_back(Now() - start);
        if (found != all.prefixes)
            wprintf(L"WARNING: %zu prefixes found, not %zu\n", found, all.prefixes);
    }
    const double localMedian = Median(localTimes);
    const double allMedian = Median(allTimes);
    wprintf(L"search, this prefix only:    median %.2f ms of %u runs (before the walks %.2f ms)\n",
            localMedian * 1000, runs, Median(localDiscovery) * 1000);
    wprintf(L"search, with %zu prefixes:    median %.2f ms of %u runs (before the walks %.2f ms)\n",
            all.prefixes, allMedian * 1000, runs, Median(allDiscovery) * 1000);
    wprintf(L"finding the %zu prefixes:     median %.2f ms\n", all.prefixes,
            Median(findTimes) * 1000);
    wprintf(L"added by the other prefixes: %.1f %% (%.2f ms)\n",
            (allMedian / localMedian - 1) * 100, (allMedian - localMedian) * 1000);
    wprintf(L"processors: %lu; load average before: %hs, after: %hs\n", system.dwNumberOfProcessors,
            loadBefore.c_str(), LoadAverage().c_str());
    return 0;
}
