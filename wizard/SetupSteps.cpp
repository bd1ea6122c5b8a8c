#include "SetupSteps.h"
#include "MainForm.h"
#include "base/PathText.h"
#include "install/Payload.h"

TDiscoveryFolders PrepareDiscoveryLists() {
    WizardState.DataFolderList = std::make_unique<TextList>();
    WizardState.OriginFolderList = std::make_unique<TextList>();
    const TDiscoveryFolders folders = DecideDiscoveryFolders(ReadDiscoverySources());
    WizardState.ProgramFilesFolder = folders.ProgramFilesFolder;
    PairDataFolders(folders.TerminalDataRoot, *WizardState.DataFolderList,
                    *WizardState.OriginFolderList);
    return folders;
}

void SetTerminalMasks(TTreeScanner& scanner) {
    scanner.SetFileMask(u"terminal.exe");
    scanner.SetFileMaskCommaText(u"terminal.exe");
}

Text FoundTerminalFolder(const Text& fileFound) {
    return IncludeTrailingDelimiter(ExtractFileDir(fileFound));
}

TInstallResult InstallIntoFolders(const std::vector<Text>& folders, const TInstallLog& log) {
    const auto line = [&](const Text& text) {
        if (log)
            log(text);
        if (WizardState.SetupLog)
            WizardState.SetupLog(text);
    };
    // The manifest's lines, for this run only.
    const TextList manifest = LoadManifest(WizardResourceModule());
    // Before the discovery has run no folder has a pair.
    const TextList noPairs;
    const TInstallRun run{
        .ManifestList = manifest,
        .OriginFolderList = WizardState.OriginFolderList ? *WizardState.OriginFolderList : noPairs,
        .DataFolderList = WizardState.DataFolderList ? *WizardState.DataFolderList : noPairs,
        .Log = line,
        .Module = WizardResourceModule(),
    };
    const TInstallResult result = InstallCheckedFolders(folders, run);
    line(u"Done");
    return result;
}
