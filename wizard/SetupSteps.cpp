#include "SetupSteps.h"
#include "WizardState.h"
#include "base/Catalogue.h"
#include "base/Exception.h"
#include "base/PathText.h"
#include "install/Payload.h"
#include "install/StartTerminal.h"

void ReadPackageKind() {
    WizardState.PackageKind = PackageKindOf(WizardResourceModule());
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

TInstallResult InstallIntoFolders(const std::vector<TCheckedFolder>& folders,
                                  const TInstallLog& log) {
    const auto line = [&](const Text& text) {
        if (log)
            log(text);
        if (WizardState.SetupLog)
            WizardState.SetupLog(text);
    };
    // The manifests' lines, for this run only.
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
    };
    const TInstallResult result = InstallCheckedFolders(folders, run);
    line(Tx(TTextId::LogDone));
    return result;
}
