// Putting one page of the wizard on the window: texts, the finished page's summary and
// which controls are shown.
#include "MainForm.h"

#include <vector>

namespace {

struct TPageControls {
    bool progressVisible;
    bool clbVisible;
    bool logVisible;
    bool browseVisible;
    bool nextVisible;
    bool nextEnabled;
    bool cancelEnabled;
    bool searchCancelVisible;
    bool selectAllVisible;
};

// Pages 0 to 3; page 4 has its own order below.
constexpr TPageControls kPageControls[] = {
    {true, false, false, false, false, true, true, true, false},
    {false, false, false, false, true, true, true, false, false},
    {false, true, false, true, true, false, true, false, true},
    {false, false, true, false, true, false, true, false, false},
};

} // namespace

void TMainForm::ShowPage(int32_t page) {
    // Texts.
    if (page == PagePreparing) {
        Label_Title->SetCaption(Page0Title());
        Label_Text1->SetCaption(Page0Text1(BrandingSettings));
        Label_Text2->SetCaption(Page0Text2());
    } else {
        const Text* texts[4][3] = {
            {&PageTexts.WelcomeTitle, &PageTexts.WelcomeText1, &PageTexts.WelcomeText2},
            {&PageTexts.DestinationTitle, &PageTexts.DestinationText1, &PageTexts.DestinationText2},
            {&PageTexts.CopyTitle, &PageTexts.CopyText1, &PageTexts.CopyText2},
            {&PageTexts.FinishedTitle, &PageTexts.FinishedText1, &PageTexts.FinishedText2},
        };
        const auto& row = texts[page - 1];
        Label_Title->SetCaption(*row[0]);
        Label_Text1->SetCaption(*row[1]);
        Label_Text2->SetCaption(*row[2]);
    }

    if (page == PageFinished) {
        // Summary of the checked folders; the Log is built before it is shown or not.
        std::vector<TDestinationEntry> entries;
        const int n = CLB->Count();
        for (int i = 0; i < n; ++i)
            entries.push_back({CLB->Item(i), CLB->Checked(i)});
        const TFinishedSummary summary = SummarizeFinishedPage(entries, BrandingSettings);
        Log->Clear();
        WizardState.RunTerminalFolder = summary.RunTerminalFolder;
        for (const Text& line : summary.LogLines)
            Log->Add(line);

        ProgressBar1->SetVisible(false);
        Log->SetVisible(false);
        CLB->SetVisible(false);
        if (summary.CheckedCount == 1) {
            CheckBox_RunMT4->SetVisible(true);
            CheckBox_RunMT4->SetChecked(true);
        } else if (summary.CheckedCount >= 2) {
            Log->SetVisible(true);
            Log->SetScrollBars(TScrollStyle::Vertical);
            CheckBox_RunMT4->SetVisible(false);
            CheckBox_RunMT4->SetChecked(false);
        }
        Button_Browse->SetVisible(false);
        Button_Next->SetVisible(true);
        Button_Next->SetEnabled(true);
        Button_Next->SetCaption(u"Finish");
        Button_Cancel->SetEnabled(false);
        Button_MT4_Search_Cancel->SetVisible(false);
        Button_SelectAll->SetVisible(false);
    } else {
        const TPageControls& c = kPageControls[page];
        ProgressBar1->SetVisible(c.progressVisible);
        CLB->SetVisible(c.clbVisible);
        Log->SetVisible(c.logVisible);
        Button_Browse->SetVisible(c.browseVisible);
        Button_Next->SetVisible(c.nextVisible);
        Button_Next->SetEnabled(c.nextEnabled);
        Button_Cancel->SetEnabled(c.cancelEnabled);
        Button_MT4_Search_Cancel->SetVisible(c.searchCancelVisible);
        Button_SelectAll->SetVisible(c.selectAllVisible);
    }

    // The labels do no wrapping of their own.
    Label_Title->SetCaption(WrapToColumns(Label_Title->Caption(), kTitleColumns));
    Label_Text1->SetCaption(WrapToColumns(Label_Text1->Caption(), kTextColumns));
    Label_Text2->SetCaption(WrapToColumns(Label_Text2->Caption(), kTextColumns));
}
