// The copy step of page 3: writes the package into every checked folder and the data
// folder paired with it.
#include "MainForm.h"
#include "Languages.h"
#include "base/Catalogue.h"
#include "SetupSteps.h"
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
    const TInstallResult result =
        InstallIntoFolders(checkedFolders, [this](const Text& line) { Log->Add(line); });
    WizardState.InstallFailed = result.FilesMissing > 0 ? 1 : 0;
    WizardState.InstallEnded = true;

    Label_Text1->SetCaption(WrapForLabel(*Label_Text1, PageTexts.CopyDoneText1, kTextColumns));
    Label_Text2->SetCaption(WrapForLabel(*Label_Text2, PageTexts.CopyDoneText2, kTextColumns));
    // Next takes Cancel's place as the only button.
    Button_Next->SetEnabled(true);
    Button_Cancel->SetVisible(false);
    TBounds next = Button_Next->DesignBounds();
    next.left = Button_Cancel->DesignBounds().left;
    Button_Next->SetBounds(next);

    if (result.FilesMissing > 0) {
        EndUpdate(); // the box is owned by the window, which must count as visible
        ShowError(Tx(TTextId::InstallFailed));
        Close();
    }
}
