// The window of orvane-pack: the vendor's whole path without a command line. A package
// folder of any kind (LIST, LIST5 or both) is opened, or made from an MQL4 or MQL5 folder
// or one holding both by the code of --init, its branding edited and saved into APPINFO as
// it changes, the findings of --check and a page of --preview shown beside it, and Build
// writes the installer through the writer of the command line.
#pragma once

#include "AppInfoEdit.h"
#include "PackArguments.h"
#include "Preview.h"
#include "toolkit/Controls.h"
#include "wizard/DestinationList.h"

#include <functional>
#include <vector>

class TPackForm : public TForm {
public:
    explicit TPackForm(TComponent* owner);

    // One field of the branding: an APPINFO key with its label and control.
    struct TBrandingField {
        const TAppInfoKey* key;
        TLabel* label;
        TEdit* edit;
        TButton* colour;          // the colour picker's button of a colour key, else nullptr
        TPanel* swatch = nullptr; // beside a colour key's value: the colour it names
    };

    TLabel* FolderLabel;
    TEdit* FolderEdit; // read-only: the open package folder
    TButton* OpenButton;
    TButton* InitButton;
    std::vector<TBrandingField> Fields; // in the order of AppInfoKeys()
    TLabel* CompanyLabel;
    TEdit* CompanyEdit; // company and copyright: remembered for the vendor between sessions
    TLabel* CopyrightLabel;
    TEdit* CopyrightEdit;
    TLabel* PreviewLabel;
    TImage* Preview;
    TButton* PageButtons[5];
    TLabel* PreviewStatus;
    TLabel* FindingsLabel;
    TListBox* Findings;
    TButton* BuildButton;
    TTimer* PreviewTimer;

    // The bare wizard the installers are made from; empty: the one beside the tool.
    Text StubPath;
    // Answers the folder questions of Open and New from MQL4/5 in place of the system's
    // picker when set.
    TFolderPicker FolderPicker;

    // Opens a package folder: its APPINFO into the fields, the checks and the preview.
    // Failures are shown in an error box and leave the window as it was.
    void OpenPackage(const Text& folder);
    // The page the preview shows (0 to 4).
    int PreviewPage() const { return page_; }
    // Preview pictures drawn so far (for a test to wait for the next one).
    int PreviewsDrawn() const { return previewsDrawn_; }
    // The options the checks, the preview and Build run with: the open package's paths, the
    // company and the copyright.
    TPackOptions Options() const;

private:
    void OpenClick(TComponent*);
    void InitClick(TComponent*);
    void BuildClick(TComponent*);
    void FieldChange(TBrandingField& field);
    void VendorChange(TComponent*);
    void ColourClick(TBrandingField& field);
    void PageClick(int page);
    void PreviewTimerTick(TComponent*);
    void DrawPreview();
    bool Postponed(std::function<void()> action);
    void RunChecks();
    void SchedulePreview(unsigned milliseconds);
    void SetPackageControlsEnabled(bool enabled);

    TPackOptions package_; // the open package's paths; empty package: none open
    TAppInfoText appinfo_; // its APPINFO as edited
    bool loading_ = false; // fields are being filled from the file: no change to save
    bool previewing_ = false;
    std::function<void()> postponed_; // a click that came while a preview was drawn
    int page_ = 1;
    int previewsDrawn_ = 0;
    COLORREF customColours_[16] = {};
};

// Runs the window as the program's main window until it closes; returns the exit code.
int RunPackWindow();
