// The copy step of page 3: writes the package into every checked folder and the data
// folder paired with it, or in remove mode takes it away from them.
#include "MainForm.h"
#include "Languages.h"
#include "base/Catalogue.h"
#include "SetupSteps.h"
#include "base/WinFile.h"
#include "install/FileLock.h"
#include "toolkit/Application.h"
#include "toolkit/Dialogs.h"

void TMainForm::RunInstallation() {
    CLB->SetVisible(false);
    Log->SetVisible(true);
    Log->Clear();
    WizardState.InstallFailed = 0;
    WizardState.InstallEnded = false;

    std::vector<TCheckedFolder> checkedFolders;
    const int n = CLB->Count();
    for (int i = 0; i < n; ++i)
        if (CLB->Checked(i))
            checkedFolders.push_back({CLB->Item(i), DestinationPlatform(i)});
    const auto log = [this](const Text& line) { Log->Add(line); };
    const TLockWait locks{
        .Wait = [this](uint32_t milliseconds) { WaitForHeldFile(milliseconds); },
        .StillHeld = [this](const Text& path) { return AskFileInUse(path); },
    };
    // A removal fails only by raising, at the file that could not go.
    const int32_t filesMissing = WizardState.RemoveMode
                                     ? (RemoveFromFolders(checkedFolders, log, locks), 0)
                                     : InstallIntoFolders(checkedFolders, log, locks).FilesMissing;
    WizardState.InstallFailed = filesMissing > 0 ? 1 : 0;
    WizardState.InstallEnded = true;

    SetPageLabelText(Label_Text1, PageTexts.CopyDoneText1, kTextColumns);
    SetPageLabelText(Label_Text2, PageTexts.CopyDoneText2, kTextColumns);
    // Next takes Cancel's place as the only button.
    Button_Next->SetEnabled(true);
    Button_Cancel->SetVisible(false);
    TBounds next = Button_Next->DesignBounds();
    next.left = Button_Cancel->DesignBounds().left;
    Button_Next->SetBounds(next);

    if (filesMissing > 0) {
        EndUpdate(); // the box is owned by the window, which must count as visible
        ShowError(Tx(TTextId::InstallFailed));
        Close();
    }
}

void TMainForm::WaitForHeldFile(uint32_t milliseconds) {
    // The copy page is drawn once the run is done; a wait shows it as it stands now, the
    // log ending in the held file's line, and from then on each line as it comes.
    EndUpdate();
    // Windows takes a window that handles no messages for five seconds for hung; input is
    // not taken, since the copy step is running.
    Application().WaitWithoutInput(milliseconds);
}

bool TMainForm::AskFileInUse(const Text& path) {
    EndUpdate(); // the box is owned by the window, which must count as visible
    return AskRetryCancel(FileInUseText(FullPathName(path), FileHolderName(path))) ==
           TModalResult::Retry;
}
