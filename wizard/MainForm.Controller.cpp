// The wizard's spine: start-up, the page state machine, Next, Cancel and closing.
#include "MainForm.h"
#include "base/Catalogue.h"
#include "SetupSteps.h"
#include "install/StartTerminal.h"
#include "toolkit/Dialogs.h"

void TMainForm::FormCreate(TComponent*) {
    LoadBranding();
    // The manifests the package holds decide which terminals are searched and listed and
    // how the texts name them.
    ReadPackageKind();
    WizardState.DestinationPlatforms.clear();
    WizardState.DestinationStates.clear();
    WizardState.MoreWalkFolders.clear();
    RadioButton_Install->SetCaption(ChoiceInstallCaption(BrandingSettings));
    RadioButton_Remove->SetCaption(ChoiceRemoveCaption(BrandingSettings));
    // /REMOVE starts in remove mode.
    SetRemoveMode(WizardState.RemoveMode);
    ApplyBranding();
    ProgressBar1->SetRange(0, 26); // one step for each letter A to Z
    ShowPage(WizardPage());
    PrepareDiscovery();
}

int32_t TMainForm::CheckedCount() const {
    const int n = CLB->Count();
    int32_t count = 0;
    for (int i = 0; i < n; ++i)
        if (CLB->Checked(i))
            ++count;
    return count;
}

void TMainForm::Button_NextClick(TComponent*) {
    const int32_t page = WizardPage();
    if (page == PageDestination && CheckedCount() == 0) {
        ShowWarning(Tx(TTextId::NoFolderWarning));
        return;
    }
    if (page == PageFinished) {
        if (CheckBox_RunMT4->Checked()) {
            // Joined as they stand: a discovered folder ends in "\" already, which the file
            // system reads as one delimiter. The program is that of the folder's platform.
            const Text& folder = WizardState.RunTerminalFolder;
            const Text path =
                folder + u"\\" +
                Text(TerminalProgramName(WizardState.RunTerminalPlatform, ReadFolderSigns(folder)));
            const DWORD attributes = GetFileAttributesW(W(path));
            if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                StartTerminalOf(folder, path, Handle());
        }
        Close();
        return;
    }
    // The copy page is put up and the run's results set without painting in between: the
    // run pumps no messages, and Wine would otherwise paint each change as it is made. The
    // window is drawn once when the page is complete, or before the error box of a
    // failure (RunInstallation, or this scope's end when the failure leaves as an exception).
    struct TPageUpdate {
        TMainForm& form;
        ~TPageUpdate() { form.EndUpdate(); }
    } update{*this};
    if (page + 1 == PageCopy)
        BeginUpdate();
    if (page == PageWelcome && WizardState.RemoveMode)
        KeepHoldersOnly();
    SetWizardPage(page + 1);
    ShowPage(WizardPage());
    if (WizardPage() == PageDestination)
        Button_Next->SetEnabled(CheckedCount() > 0);
    if (WizardPage() == PageCopy)
        RunInstallation();
}

void TMainForm::Button_CancelClick(TComponent*) {
    const Text question = WizardState.RemoveMode
                              ? RemoveCancelQuestion(BrandingSettings)
                              : FillPlaceholders(Tx(TTextId::CancelQuestion),
                                                 {{u"ProductName", BrandingSettings.ProductName}});
    if (AskConfirmation(question) != TModalResult::Yes)
        return;
    if (TreeScanner->SearchInProgress())
        TreeScanner->Continue = false;
    Close();
}

void TMainForm::FormClose(TComponent*) {
    if (TreeScanner->SearchInProgress())
        TreeScanner->Continue = false;
    WizardState.DataFolderList.reset();
    WizardState.OriginFolderList.reset();
}

void TMainForm::TreeScannerSearchDone(TComponent*) {
    // The end of a walk that others follow (Timer1Timer).
    if (!WizardState.MoreWalkFolders.empty() && TreeScanner->Continue)
        return;
    ProgressBar1->SetPosition(ProgressBar1->Max());
    // Where the product already is, before page 1 offers to remove it.
    JudgeDestinations();
    SetWizardPage(PageWelcome);
    ShowPage(PageWelcome);
}

void TMainForm::SetRemoveMode(bool remove) {
    WizardState.RemoveMode = remove;
    if (remove)
        ComposeRemovePageTexts(PageTexts, BrandingSettings);
    else
        ComposePageTexts(PageTexts, BrandingSettings, WizardState.PackageKind);
    RadioButton_Install->SetChecked(!remove);
    RadioButton_Remove->SetChecked(remove);
}

void TMainForm::RadioButton_InstallClick(TComponent*) {
    SetRemoveMode(false);
    ShowPage(WizardPage());
}

void TMainForm::RadioButton_RemoveClick(TComponent*) {
    SetRemoveMode(true);
    ShowPage(WizardPage());
}
