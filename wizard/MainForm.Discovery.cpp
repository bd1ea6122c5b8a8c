// The search while page 0 shows: the discovery's folders and pairs are decided at
// start-up, then the timer starts the walk of the Program Files tree for terminal.exe, whose
// events fill the destination list and move the progress bar.
#include "MainForm.h"
#include "SetupSteps.h"
#include "base/PathText.h"

void TMainForm::PrepareDiscovery() {
    const TDiscoveryFolders folders = PrepareDiscoveryLists();
    TreeScanner->SetInitialDirectory(folders.StartFolder);
    if (folders.WalkStarts)
        Timer1->SetEnabled(true);
}

void TMainForm::Timer1Timer(TComponent*) {
    Timer1->SetEnabled(false);
    // The window has been closed before the search could start: the program is ending.
    if (!WizardState.OriginFolderList)
        return;
    CLB->Clear();
    Log->Clear();
    ProgressBar1->SetPosition(0);
    Button_MT4_Search_Cancel->SetEnabled(true);
    // The walk may close the window, which releases the lists: copy them into the
    // destination list first, and touch them no more.
    for (const Text& folder : WizardState.OriginFolderList->Items())
        CLB->Add(folder);
    TreeScanner->ScanTree();
}

void TMainForm::TreeScannerFileFound(TComponent*) {
    const Text folder = FoundTerminalFolder(TreeScanner->FileFound());
    if (CLB->IndexOfExact(folder) < 0)
        CLB->Add(folder);
}

void TMainForm::TreeScannerDirectoryDone(TComponent*) {
    // The first letter of the top-level folder below the Program Files folder moves the
    // bar through the alphabet; small letters, digits and other characters leave it.
    static constexpr TextView kLetters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const Text folder = ExtractFileDir(TreeScanner->FileFound());
    const size_t skip = WizardState.ProgramFilesFolder.size() + 1;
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
