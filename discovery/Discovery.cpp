// Finding the terminal folders while page 0 shows.
#include "wizard/MainForm.h"

void TMainForm::PrepareDiscovery() {
    WizardState.DataFolderList = std::make_unique<TextList>();
    WizardState.OriginFolderList = std::make_unique<TextList>();
    Timer1->SetEnabled(true);
}

void TMainForm::Timer1Timer(TComponent*) {
    Timer1->SetEnabled(false);
    TreeScannerSearchDone(TreeScanner);
}

void TMainForm::TreeScannerFileFound(TComponent*) {}

void TMainForm::TreeScannerDirectoryDone(TComponent*) {}

void TMainForm::Button_MT4_Search_CancelClick(TComponent*) {
    Button_MT4_Search_Cancel->SetEnabled(false);
    if (TreeScanner->SearchInProgress())
        TreeScanner->Continue = false;
}
