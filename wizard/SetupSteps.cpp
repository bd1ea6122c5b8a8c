#include "SetupSteps.h"
#include "WizardState.h"
#include "base/Catalogue.h"
#include "base/Exception.h"
#include "base/PathText.h"
#include "base/WinSystem.h"
#include "install/Payload.h"
#include "install/StartTerminal.h"

#include <algorithm>
#include <exception>

void ReadPackageKind() {
    WizardState.PackageKind = PackageKindOf(WizardResourceModule());
    WizardState.EarlierReleases = LoadEarlierReleases(WizardResourceModule());
}

TDiscoveryFolders PrepareDiscoveryLists() {
    WizardState.DataFolderList = std::make_unique<TextList>();
    WizardState.OriginFolderList = std::make_unique<TextList>();
    const TDiscoveryFolders folders = DecideDiscoveryFolders(ReadDiscoverySources());
    WizardState.ProgramFilesFolder = folders.ProgramFilesFolder;
    WizardState.WalkFolder = folders.ProgramFilesFolder;
    // An MT4 package walks as it always did: one tree, one mask.
    const bool mt5 = HasFilesFor(WizardState.PackageKind, TPlatform::MT5);
    WizardState.MoreWalkFolders.clear();
    if (mt5 && !folders.SecondStartFolder.empty())
        WizardState.MoreWalkFolders.push_back(folders.SecondStartFolder);
    PairDataFolders(folders.TerminalDataRoot, *WizardState.DataFolderList,
                    *WizardState.OriginFolderList);
    // The terminals of the other Wine prefixes: their pairs after this prefix's, their
    // walks after this prefix's walks. On Windows nothing is read.
    WizardState.WinePrefixes = FindOtherPrefixes(ReadWineHost());
    for (const TWinePrefix& prefix : WizardState.WinePrefixes) {
        PairPrefixDataFolders(prefix, *WizardState.DataFolderList, *WizardState.OriginFolderList);
        for (Text& folder : PrefixWalkFolders(prefix, mt5))
            WizardState.MoreWalkFolders.push_back(std::move(folder));
    }
    return folders;
}

void SetTerminalMasks(TTreeScanner& scanner, TPackageKind kind) {
    scanner.SetFileMask(u"terminal.exe");
    scanner.SetFileMaskCommaText(HasFilesFor(kind, TPlatform::MT5) ? u"terminal.exe,terminal64.exe"
                                                                   : u"terminal.exe");
}

std::vector<TCheckedFolder> ListedPairs() {
    std::vector<TCheckedFolder> listed;
    const TextList& origins = *WizardState.OriginFolderList;
    const TextList& dataFolders = *WizardState.DataFolderList;
    for (int k = 0; k < origins.Count(); ++k) {
        const TPlatform platform =
            DataFolderPlatform(ReadFolderSigns(dataFolders[k]), ReadFolderSigns(origins[k]));
        if (HasFilesFor(WizardState.PackageKind, platform))
            listed.push_back({origins[k], platform});
    }
    return listed;
}

const TWinePrefix* OtherPrefixOfFolder(const Text& folder) {
    std::vector<Text> folders;
    for (const TWinePrefix& prefix : WizardState.WinePrefixes)
        folders.push_back(prefix.Folder);
    const int index = PrefixIndexOfFolder(folder, folders);
    return index >= 0 ? &WizardState.WinePrefixes[static_cast<size_t>(index)] : nullptr;
}

bool CanStartTerminalOf(const Text& folder) {
    const TWinePrefix* prefix = OtherPrefixOfFolder(folder);
    return !prefix || !prefix->Wine.empty();
}

void StartTerminalOf(const Text& folder, const Text& program, HWND owner) {
    const TWinePrefix* prefix = OtherPrefixOfFolder(folder);
    if (!prefix) {
        StartTerminal(program, owner);
        return;
    }
    // A Unix process: env sets the prefix for the Wine it starts. Wine runs a Unix program
    // given by its Z: path.
    const Text env = u"Z:\\usr\\bin\\env";
    if (const std::optional<Text> command =
            PrefixStartCommandLine(env, prefix->Folder, prefix->Wine, program))
        StartUnixProgram(env, *command, ExtractFileDir(program));
}

Text FoundTerminalFolder(const Text& fileFound) {
    return IncludeTrailingDelimiter(ExtractFileDir(fileFound));
}

std::optional<TPlatform> FoundTerminalPlatform(const Text& folder) {
    const std::optional<TPlatform> platform = InstallationFolderPlatform(ReadFolderSigns(folder));
    if (platform && HasFilesFor(WizardState.PackageKind, *platform))
        return platform;
    return std::nullopt;
}

TPlatform BrowsedPlatform(const Text& folder) {
    return BrowsedFolderPlatform(ReadFolderSigns(folder), WizardState.PackageKind);
}

Text FolderRefusal(const Text& folder, TPlatform platform) {
    if (HasFilesFor(WizardState.PackageKind, platform))
        return {};
    const TextView name = PlatformName(platform);
    return FillPlaceholders(Tx(TTextId::BrowseRefused), {{u"Folder", folder}, {u"Platform", name}});
}

TPackageManifests LoadPackageManifests() {
    const HMODULE module = WizardResourceModule();
    const TPackageKind kind = WizardState.PackageKind;
    TPackageManifests manifests;
    if (HasFilesFor(kind, TPlatform::MT4))
        manifests.Mt4 = LoadManifest(TPlatform::MT4, module);
    if (HasFilesFor(kind, TPlatform::MT5))
        manifests.Mt5 = LoadManifest(TPlatform::MT5, module);
    return manifests;
}

namespace {

// Threads that judge the terminals' states together (JudgeFolders).
constexpr size_t kJudgeThreads = 4;

// Runs `work` with the run of this package: its manifests (read for this run only), the
// discovery's pairs, the earlier releases, the module; each log line goes to `log` and the
// /LOG file; a held target file is waited for as `locks` says.
template <typename TWork>
auto WithPackageRun(const TInstallLog& log, const TLockWait& locks, TWork&& work) {
    const auto line = [&](const Text& text) {
        if (log)
            log(text);
        if (WizardState.SetupLog)
            WizardState.SetupLog(text);
    };
    const TPackageManifests manifests = LoadPackageManifests();
    // Before the discovery has run no folder has a pair.
    const TextList noPairs;
    const TInstallRun run{
        .ManifestList = manifests.Mt4,
        .Manifest5List = manifests.Mt5 ? &*manifests.Mt5 : nullptr,
        .OriginFolderList = WizardState.OriginFolderList ? *WizardState.OriginFolderList : noPairs,
        .DataFolderList = WizardState.DataFolderList ? *WizardState.DataFolderList : noPairs,
        .Log = line,
        .Module = WizardResourceModule(),
        .EarlierReleases = &WizardState.EarlierReleases,
        .Locks = locks,
    };
    return work(run, line);
}

} // namespace

TInstallResult InstallIntoFolders(const std::vector<TCheckedFolder>& folders,
                                  const TInstallLog& log, const TLockWait& locks) {
    return WithPackageRun(log, locks, [&](const TInstallRun& run, const TInstallLog& line) {
        const TInstallResult result = InstallCheckedFolders(folders, run);
        line(Tx(TTextId::LogDone));
        return result;
    });
}

namespace {

// The terminals judged by one thread: it takes the next index until none is left.
struct TJudgeWork {
    const std::vector<TCheckedFolder>& folders;
    const TInstallRun& run;
    std::vector<TPackageState>& states;
    volatile LONG next = -1;
    // The first failure (a missing payload resource), raised again on the calling thread.
    std::exception_ptr failure;
    CRITICAL_SECTION failureLock;

    void Judge() {
        for (;;) {
            const auto i = static_cast<size_t>(InterlockedIncrement(&next));
            if (i >= folders.size())
                return;
            try {
                states[i] = JudgeTerminal(folders[i], run);
            } catch (...) {
                EnterCriticalSection(&failureLock);
                if (!failure)
                    failure = std::current_exception();
                LeaveCriticalSection(&failureLock);
            }
        }
    }
    static DWORD WINAPI ThreadMain(void* work) {
        static_cast<TJudgeWork*>(work)->Judge();
        return 0;
    }
};

} // namespace

std::vector<TPackageState> JudgeFolders(const std::vector<TCheckedFolder>& folders) {
    // A package without its manifest has its product nowhere; its failure is the copy's
    // ("Resource list not found"), as it always was, not the search's.
    for (const TPlatform platform : {TPlatform::MT4, TPlatform::MT5})
        if (HasFilesFor(WizardState.PackageKind, platform) &&
            !HasResource(WizardResourceModule(), Text(ManifestResourceName(platform))))
            return std::vector<TPackageState>(folders.size(), TPackageState::NotInstalled);
    return WithPackageRun({}, {}, [&](const TInstallRun& run, const TInstallLog&) {
        // The terminals are judged on a few threads at once: the time goes into opening
        // and reading small files, each a round trip to the system (under Wine several
        // tens of microseconds), which the threads overlap. Judging only reads; the run is
        // shared as it stands. Plain system threads: the C++ thread library would add
        // tens of kilobytes to the executable.
        std::vector<TPackageState> states(folders.size(), TPackageState::NotInstalled);
        TJudgeWork work{folders, run, states, -1, nullptr, {}};
        InitializeCriticalSection(&work.failureLock);
        std::vector<HANDLE> threads;
        for (size_t t = 1; t < std::min(kJudgeThreads, folders.size()); ++t)
            if (HANDLE thread = CreateThread(nullptr, 0, TJudgeWork::ThreadMain, &work, 0, nullptr))
                threads.push_back(thread);
        work.Judge();
        if (!threads.empty())
            WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE,
                                   INFINITE);
        for (HANDLE thread : threads)
            CloseHandle(thread);
        DeleteCriticalSection(&work.failureLock);
        if (work.failure)
            std::rethrow_exception(work.failure);
        return states;
    });
}

TRemoveResult RemoveFromFolders(const std::vector<TCheckedFolder>& folders, const TInstallLog& log,
                                const TLockWait& locks) {
    return WithPackageRun(log, locks, [&](const TInstallRun& run, const TInstallLog& line) {
        const TRemoveResult result = RemoveCheckedFolders(folders, run);
        line(Tx(TTextId::LogDone));
        return result;
    });
}
