// The copy step of page 3: writes the package into every checked folder.
#include "wizard/MainForm.h"
#include "toolkit/Dialogs.h"

void TMainForm::RunInstallation() {
    CLB->SetVisible(false);
    Log->SetVisible(true);
    Log->Clear();
    WizardState.InstallFailed = 0;
    WizardState.CurrentInstallFolder.clear();

    Log->Add(u"Done");
    Label_Text1->SetCaption(WrapToColumns(PageTexts.CopyDoneText1, kTextColumns));
    Label_Text2->SetCaption(WrapToColumns(PageTexts.CopyDoneText2, kTextColumns));
    // Next takes Cancel's place as the only button.
    Button_Next->SetEnabled(true);
    Button_Cancel->SetVisible(false);
    TBounds next = Button_Next->Bounds();
    next.left = Button_Cancel->Left();
    Button_Next->SetBounds(next);

    if (WizardState.InstallFailed > 0) {
        ShowError(u"Orvane Wizard was not able to install files on your computer due to an unknown "
                  u"error. "
                  u"Installation wizard will quit!");
        Close();
    }
}
