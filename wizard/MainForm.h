// The wizard window: one object holding every control and every handler of the wizard.
// Its members are defined in wizard/, one file for each concern: the controls
// (MainForm.cpp), start-up, Next, Cancel and closing (MainForm.Controller.cpp), the search
// (MainForm.Discovery.cpp), the copy step (MainForm.Install.cpp), branding, pages and the
// destination list. The rules they carry out live in the engines of discovery/ and
// install/.
#pragma once

#include "DestinationList.h"
#include "WizardState.h"
#include "discovery/TreeScan.h"
#include "toolkit/Controls.h"

class TMainForm : public TForm {
public:
    explicit TMainForm(TComponent* owner);

    TImage* Image1;
    TLabel* Label_Name1;
    TLabel* Label_Name2;
    TLabel* Label_Name3;
    TLabel* Label_URL;
    TPanel* Panel2;
    TLabel* Label_Title;
    TLabel* Label_Text1;
    TLabel* Label_Text2;
    TMemo* Log;
    TCheckListBox* CLB;
    TCheckBox* CheckBox_RunMT4;
    TRadioButton* RadioButton_Install;
    TRadioButton* RadioButton_Remove;
    TButton* Button_MT4_Search_Cancel;
    TProgressBar* ProgressBar1;
    TPanel* Panel1;
    TButton* Button_Cancel;
    TButton* Button_Next;
    TButton* Button_Browse;
    TButton* Button_SelectAll;
    TTreeScanner* TreeScanner;
    TTimer* Timer1;

    // The current page, kept in the window's Tag.
    int32_t WizardPage() const { return Tag; }
    void SetWizardPage(int32_t page) { Tag = page; }

    // Controller (MainForm.Controller.cpp).
    void FormCreate(TComponent* Sender);
    void FormClose(TComponent* Sender);
    int32_t CheckedCount() const;
    void Button_NextClick(TComponent* Sender);
    void Button_CancelClick(TComponent* Sender);
    void TreeScannerSearchDone(TComponent* Sender);

    // Branding (Branding.cpp).
    void LoadBranding();
    void ApplyBranding();

    // Pages (Pages.cpp).
    void ShowPage(int32_t page);
    // Puts a page label's text wrapped for the label (WrapForLabel), and keeps it, so that a
    // move to a monitor of another DPI wraps it again in the label's font there.
    void SetPageLabelText(TLabel* label, const Text& text, int columns);
    // Laid out again for another DPI, the page labels' texts wrapped again for it.
    void ApplyDpi() override;
    // Page 1's choice: install or update, or remove (remove mode, with its own texts).
    void RadioButton_InstallClick(TComponent* Sender);
    void RadioButton_RemoveClick(TComponent* Sender);
    void SetRemoveMode(bool remove);
    // Whether an entry of the destination list holds the product (page 1's choice shows).
    bool ProductFound() const;

    // Destination list (DestinationList.cpp).
    void Button_BrowseClick(TComponent* Sender);
    void Button_SelectAllClick(TComponent* Sender);
    void CLBClickCheck(TComponent* Sender);
    // Judges the package's state in every entry and shows it in the entry's label.
    void JudgeDestinations();
    // Puts the entry's label: its platform and state, and the prefix of a terminal of
    // another Wine prefix.
    void ShowDestinationState(int index);
    // Remove mode's page 2: only the entries that hold the product stay, checked as they
    // were.
    void KeepHoldersOnly();
    // /UPDATE: only the entries that hold the product are checked.
    void CheckHoldersOnly();
    // Answers Browse in place of the system's folder picker when set.
    TFolderPicker FolderPicker;

    // Search (MainForm.Discovery.cpp).
    void PrepareDiscovery();
    void Timer1Timer(TComponent* Sender);
    void TreeScannerFileFound(TComponent* Sender);
    void TreeScannerDirectoryDone(TComponent* Sender);
    void Button_MT4_Search_CancelClick(TComponent* Sender);
    // Appends a folder to the destination list, unchecked, with the platform decided for it;
    // gives its index. Every entry enters the list this way.
    int AddDestination(const Text& folder, TPlatform platform);
    // The platform of the entry at that index.
    TPlatform DestinationPlatform(int index) const;

    // Copy step (MainForm.Install.cpp): the installation, or in remove mode the removal.
    void RunInstallation();
    // While a target file is held for a moment: the window is drawn as it stands and stays
    // alive, painting and answering the system, but takes no input.
    void WaitForHeldFile(uint32_t milliseconds);
    // The file is still held after the wait: the question naming it and its holder. Retry
    // gives true.
    bool AskFileInUse(const Text& path);

private:
    struct TPageLabelText {
        TLabel* label;
        Text text;
        int columns;
    };
    std::vector<TPageLabelText> pageLabelTexts_;
};
