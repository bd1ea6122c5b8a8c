// Putting one page of the wizard on the window: texts, the finished page's summary and
// which controls are shown.
#include "Languages.h"
#include "MainForm.h"
#include "SetupSteps.h"
#include "base/Catalogue.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Which controls a page shows and which of its buttons work.
struct TPageControls {
    bool progressVisible = false;
    bool clbVisible = false;
    bool logVisible = false;
    bool browseVisible = false;
    bool selectAllVisible = false;
    bool searchCancelVisible = false;
    bool nextVisible = false;
    bool nextEnabled = false;
    bool cancelEnabled = false;
    // The Next button's caption from this page on; nullptr: left as it is.
    std::optional<TTextId> nextCaption = std::nullopt;
};

// One row per page. On the finished page the summary then decides between the Log (two
// or more folders) and the "Run Metatrader" check box (one folder).
constexpr TPageControls kPageControls[] = {
    // Preparing: the search with its progress bar; Next is hidden.
    {.progressVisible = true,
     .searchCancelVisible = true,
     .nextEnabled = true,
     .cancelEnabled = true},
    // Welcome.
    {.nextVisible = true, .nextEnabled = true, .cancelEnabled = true},
    // Destination: the list with Browse and Select All; Next waits for a checked folder.
    {.clbVisible = true,
     .browseVisible = true,
     .selectAllVisible = true,
     .nextVisible = true,
     .cancelEnabled = true},
    // Copy: the log; Next waits for the copy to end.
    {.logVisible = true, .nextVisible = true, .cancelEnabled = true},
    // Finished: Finish only.
    {.nextVisible = true, .nextEnabled = true, .nextCaption = TTextId::ButtonFinish},
};

} // namespace

void TMainForm::ShowPage(int32_t page) {
    // Texts, each put on its label once, wrapped (a label measures itself for every text
    // it is given).
    Text title, text1, text2;
    if (page == PagePreparing) {
        title = Page0Title();
        text1 = Page0Text1(BrandingSettings);
        text2 = Page0Text2();
    } else {
        const Text* texts[4][3] = {
            {&PageTexts.WelcomeTitle, &PageTexts.WelcomeText1, &PageTexts.WelcomeText2},
            {&PageTexts.DestinationTitle, &PageTexts.DestinationText1, &PageTexts.DestinationText2},
            {&PageTexts.CopyTitle, &PageTexts.CopyText1, &PageTexts.CopyText2},
            {&PageTexts.FinishedTitle, &PageTexts.FinishedText1, &PageTexts.FinishedText2},
        };
        const auto& row = texts[page - 1];
        title = *row[0];
        text1 = *row[1];
        text2 = *row[2];
    }

    // The finished page's summary of the checked folders; the Log is filled before it is
    // shown or not.
    TFinishedSummary summary;
    if (page == PageFinished) {
        std::vector<TDestinationEntry> entries;
        const int n = CLB->Count();
        for (int i = 0; i < n; ++i)
            entries.push_back({CLB->Item(i), CLB->Checked(i)});
        summary = SummarizeFinishedPage(entries, BrandingSettings, WizardState.PackageKind);
        if (WizardState.RemoveMode && !summary.LogLines.empty())
            summary.LogLines.front() = RemoveFinishedHeading(BrandingSettings);
        Log->Clear();
        WizardState.RunTerminalFolder = summary.RunTerminalFolder;
        // The platform of that folder: the last checked entry's.
        for (int i = n - 1; i >= 0; --i)
            if (entries[static_cast<size_t>(i)].Checked) {
                WizardState.RunTerminalPlatform = DestinationPlatform(i);
                break;
            }
        for (const Text& line : summary.LogLines)
            Log->Add(line);
    }

    const TPageControls& c = kPageControls[page];
    ProgressBar1->SetVisible(c.progressVisible);
    CLB->SetVisible(c.clbVisible);
    Log->SetVisible(c.logVisible);
    Button_Browse->SetVisible(c.browseVisible);
    Button_SelectAll->SetVisible(c.selectAllVisible);
    Button_MT4_Search_Cancel->SetVisible(c.searchCancelVisible);
    Button_Next->SetVisible(c.nextVisible);
    Button_Next->SetEnabled(c.nextEnabled);
    Button_Cancel->SetEnabled(c.cancelEnabled);
    if (c.nextCaption)
        Button_Next->SetCaption(Tx(*c.nextCaption));

    // Page 1's choice, when the product is somewhere.
    const bool choice = page == PageWelcome && ProductFound();
    RadioButton_Install->SetVisible(choice);
    RadioButton_Remove->SetVisible(choice);

    // One checked folder: the check box that starts its terminal, unless it cannot be
    // started (a terminal of another Wine prefix whose Wine was not found); two or more:
    // their list. A removal starts no terminal: its folders are always listed.
    if (WizardState.RemoveMode && summary.CheckedCount >= 1) {
        Log->SetVisible(true);
        Log->SetScrollBars(TScrollStyle::Vertical);
        CheckBox_RunMT4->SetVisible(false);
        CheckBox_RunMT4->SetChecked(false);
    } else if (summary.CheckedCount == 1) {
        const bool canStart = CanStartTerminalOf(summary.RunTerminalFolder);
        CheckBox_RunMT4->SetVisible(canStart);
        CheckBox_RunMT4->SetChecked(canStart);
    } else if (summary.CheckedCount >= 2) {
        Log->SetVisible(true);
        Log->SetScrollBars(TScrollStyle::Vertical);
        CheckBox_RunMT4->SetVisible(false);
        CheckBox_RunMT4->SetChecked(false);
    }

    // The labels do no wrapping of their own.
    SetPageLabelText(Label_Title, title, kTitleColumns);
    SetPageLabelText(Label_Text1, text1, kTextColumns);
    SetPageLabelText(Label_Text2, text2, kTextColumns);
}

void TMainForm::SetPageLabelText(TLabel* label, const Text& text, int columns) {
    auto kept = std::find_if(pageLabelTexts_.begin(), pageLabelTexts_.end(),
                             [&](const TPageLabelText& entry) { return entry.label == label; });
    if (kept == pageLabelTexts_.end())
        kept = pageLabelTexts_.insert(pageLabelTexts_.end(), {label, {}, 0});
    kept->text = text;
    kept->columns = columns;
    label->SetCaption(WrapForLabel(*label, text, columns));
}

void TMainForm::ApplyDpi() {
    TForm::ApplyDpi();
    // Lines wrapped to pixels at the old DPI may not fit at the new one: the font's glyphs
    // do not all scale by the same factor.
    for (const TPageLabelText& entry : pageLabelTexts_)
        entry.label->SetCaption(WrapForLabel(*entry.label, entry.text, entry.columns));
}
