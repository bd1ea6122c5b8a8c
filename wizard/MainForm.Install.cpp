// The copy step of page 3: writes the package into every checked folder and the data
// folder paired with it.
#include "MainForm.h"
#include "install/Installer.h"
#include "install/Payload.h"
#include "toolkit/Dialogs.h"

void TMainForm::RunInstallation() {
    CLB->SetVisible(false);
    Log->SetVisible(true);
    Log->Clear();
    // The manifest's lines, for this run only.
    const TextList manifest = LoadManifest(WizardResourceModule());

    std::vector<Text> checkedFolders;
    const int n = CLB->Count();
    for (int i = 0; i < n; ++i)
        if (CLB->Checked(i))
            checkedFolders.push_back(CLB->Item(i));

    // Before the discovery has run no folder has a pair.
    const TextList noPairs;
    const TInstallRun run{
        .ManifestList = manifest,
        .OriginFolderList = WizardState.OriginFolderList ? *WizardState.OriginFolderList : noPairs,
        .DataFolderList = WizardState.DataFolderList ? *WizardState.DataFolderList : noPairs,
        .Log = [this](const Text& line) { Log->Add(line); },
        .Module = WizardResourceModule(),
    };
    const TInstallResult result = InstallCheckedFolders(checkedFolders, run);

    Log->Add(u"Done");
    Label_Text1->SetCaption(WrapToColumns(PageTexts.CopyDoneText1, kTextColumns));
    Label_Text2->SetCaption(WrapToColumns(PageTexts.CopyDoneText2, kTextColumns));
    // Next takes Cancel's place as the only button.
    Button_Next->SetEnabled(true);
    Button_Cancel->SetVisible(false);
    TBounds next = Button_Next->DesignBounds();
    next.left = Button_Cancel->DesignBounds().left;
    Button_Next->SetBounds(next);

    if (result.FilesMissing > 0) {
        EndUpdate(); // the box is owned by the window, which must count as visible
        ShowError(u"Orvane Wizard was not able to install files on your computer due to an "
                  u"unknown error. Installation wizard will quit!");
        Close();
    }
}
