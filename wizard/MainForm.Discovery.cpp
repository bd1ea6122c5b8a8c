// The search while page 0 shows: the discovery's folders and pairs are decided at
// start-up, then the timer starts the walk of the Program Files tree for terminal.exe (and
// terminal64.exe, then a walk of the 64-bit Program Files folder, when the package has MT5
// files), whose events fill the destination list and move the progress bar.
#include "MainForm.h"
#include "base/PathText.h"
#include "discovery/Discovery.h"
#include "install/Installer.h"

void TMainForm::PrepareDiscovery() {
    WizardState.DataFolderList = std::make_unique<TextList>();
    WizardState.OriginFolderList = std::make_unique<TextList>();
    const TDiscoveryFolders folders = DecideDiscoveryFolders(ReadDiscoverySources());
    WizardState.ProgramFilesFolder = folders.ProgramFilesFolder;
    WizardState.WalkFolder = folders.ProgramFilesFolder;
    // An MT4 package walks as it always did: one tree, one mask.
    const bool mt5 = HasFilesFor(WizardState.PackageKind, TPlatform::MT5);
    WizardState.SecondWalkFolder = mt5 ? folders.SecondStartFolder : Text();
    if (mt5)
        TreeScanner->SetFileMaskCommaText(u"terminal.exe,terminal64.exe");
    PairDataFolders(folders.TerminalDataRoot, *WizardState.DataFolderList,
                    *WizardState.OriginFolderList);
    TreeScanner->SetInitialDirectory(folders.StartFolder);
    if (folders.WalkStarts)
        Timer1->SetEnabled(true);
}

int TMainForm::AddDestination(const Text& folder, TPlatform platform) {
    const int index = CLB->Add(folder);
    auto& platforms = WizardState.DestinationPlatforms;
    if (platforms.size() < static_cast<size_t>(index) + 1)
        platforms.resize(static_cast<size_t>(index) + 1, TPlatform::MT4);
    platforms[static_cast<size_t>(index)] = platform;
    return index;
}

TPlatform TMainForm::DestinationPlatform(int index) const {
    const auto& platforms = WizardState.DestinationPlatforms;
    if (index >= 0 && static_cast<size_t>(index) < platforms.size())
        return platforms[static_cast<size_t>(index)];
    // An entry put on the list by other means is judged as a folder added with Browse.
    return BrowsedFolderPlatform(ReadFolderSigns(CLB->Item(index)), WizardState.PackageKind);
}

void TMainForm::Timer1Timer(TComponent*) {
    Timer1->SetEnabled(false);
    // The window has been closed before the search could start: the program is ending.
    if (!WizardState.OriginFolderList)
        return;
    CLB->Clear();
    WizardState.DestinationPlatforms.clear();
    Log->Clear();
    ProgressBar1->SetPosition(0);
    Button_MT4_Search_Cancel->SetEnabled(true);
    // The walk may close the window, which releases the lists: copy them into the
    // destination list first, and touch them no more. A pair is listed only when the
    // package has files for its platform.
    const TextList& origins = *WizardState.OriginFolderList;
    const TextList& dataFolders = *WizardState.DataFolderList;
    for (int k = 0; k < origins.Count(); ++k) {
        const TPlatform platform =
            DataFolderPlatform(ReadFolderSigns(dataFolders[k]), ReadFolderSigns(origins[k]));
        if (HasFilesFor(WizardState.PackageKind, platform))
            AddDestination(origins[k], platform);
    }
    TreeScanner->ScanTree();

    // The second walk, of the 64-bit Program Files folder, unless the first was stopped
    // (its Cancel, the main Cancel or the window's closing cleared Continue).
    if (WizardState.SecondWalkFolder.empty() || !TreeScanner->Continue)
        return;
    WizardState.WalkFolder = WizardState.SecondWalkFolder;
    WizardState.SecondWalkFolder.clear(); // its end is the end of the search
    TreeScanner->SetInitialDirectory(WizardState.WalkFolder);
    ProgressBar1->SetPosition(0);
    TreeScanner->ScanTree();
}

void TMainForm::TreeScannerFileFound(TComponent*) {
    const Text folder = IncludeTrailingDelimiter(ExtractFileDir(TreeScanner->FileFound()));
    if (CLB->IndexOfExact(folder) >= 0)
        return;
    // Only terminals the package has files for; a folder holding both programs is judged
    // once, at the first one found.
    const std::optional<TPlatform> platform = InstallationFolderPlatform(ReadFolderSigns(folder));
    if (platform && HasFilesFor(WizardState.PackageKind, *platform))
        AddDestination(folder, *platform);
}

void TMainForm::TreeScannerDirectoryDone(TComponent*) {
    // The first letter of the top-level folder below the folder the walk started from
    // moves the bar through the alphabet; small letters, digits and other characters
    // leave it.
    static constexpr TextView kLetters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const Text folder = ExtractFileDir(TreeScanner->FileFound());
    const size_t skip = WizardState.WalkFolder.size() + 1;
    if (folder.size() <= skip)
        return;
    const size_t letter = kLetters.find(folder[skip]);
    if (letter != TextView::npos)
        ProgressBar1->SetPosition(static_cast<int>(letter) + 1);
}

void TMainForm::Button_MT4_Search_CancelClick(TComponent*) {
    Button_MT4_Search_Cancel->SetEnabled(false);
    if (TreeScanner->SearchInProgress())
        TreeScanner->Continue = false;
}
