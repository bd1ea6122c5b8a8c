// The search while page 0 shows: the discovery's folders and pairs are decided at
// start-up, then the timer starts the walk of the Program Files tree for terminal.exe (and
// terminal64.exe, then a walk of the 64-bit Program Files folder, when the package has MT5
// files), then of the other Wine prefixes' Program Files folders, whose events fill the
// destination list and move the progress bar.
#include "MainForm.h"
#include "SetupSteps.h"
#include "base/PathText.h"

void TMainForm::PrepareDiscovery() {
    const TDiscoveryFolders folders = PrepareDiscoveryLists();
    SetTerminalMasks(*TreeScanner, WizardState.PackageKind);
    TreeScanner->SetInitialDirectory(folders.StartFolder);
    if (folders.WalkStarts)
        Timer1->SetEnabled(true);
}

int TMainForm::AddDestination(const Text& folder, TPlatform platform) {
    const int index = CLB->Add(folder);
    CLB->SetItemLabel(index, DestinationLabel(folder));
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
    return BrowsedPlatform(CLB->Item(index));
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
    for (const TCheckedFolder& pair : ListedPairs())
        AddDestination(pair.Folder, pair.Platform);
    TreeScanner->ScanTree();

    // The further walks (the 64-bit Program Files folder, the other prefixes' Program
    // Files folders), each with the bar from its start, unless a walk was stopped (its
    // Cancel, the main Cancel or the window's closing cleared Continue).
    while (!WizardState.MoreWalkFolders.empty() && TreeScanner->Continue) {
        // Taken off the list before the walk: an empty list at the end of a walk is the
        // end of the search.
        WizardState.WalkFolder = WizardState.MoreWalkFolders.front();
        WizardState.MoreWalkFolders.erase(WizardState.MoreWalkFolders.begin());
        TreeScanner->SetInitialDirectory(WizardState.WalkFolder);
        ProgressBar1->SetPosition(0);
        TreeScanner->ScanTree();
    }
}

void TMainForm::TreeScannerFileFound(TComponent*) {
    const Text folder = FoundTerminalFolder(TreeScanner->FileFound());
    if (CLB->IndexOfExact(folder) >= 0)
        return;
    if (const std::optional<TPlatform> platform = FoundTerminalPlatform(folder))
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
