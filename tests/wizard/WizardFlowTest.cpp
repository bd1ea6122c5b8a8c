// The wizard window in-process under Wine: start-up, pages, Next, Cancel and closing.
#include "WizardTestSupport.h"
#include "base/Exception.h"

#include <gtest/gtest.h>

namespace {

std::u16string Page0Text1Wrapped() {
    return u"Pilot-Pack setup is preparing the Orvane Wizard, which will guide you \r\n"
           u"through the program setup process. Please wait.";
}

struct PageState {
    bool progress, clb, log, browse, nextVisible, nextEnabled, cancelEnabled, searchCancel,
        selectAll;
};

PageState StateOf(const TMainForm& f) {
    return {f.ProgressBar1->Visible(),
            f.CLB->Visible(),
            f.Log->Visible(),
            f.Button_Browse->Visible(),
            f.Button_Next->Visible(),
            f.Button_Next->Enabled(),
            f.Button_Cancel->Enabled(),
            f.Button_MT4_Search_Cancel->Visible(),
            f.Button_SelectAll->Visible()};
}

void ExpectState(const PageState& actual, const PageState& expected, int page) {
    SCOPED_TRACE(testing::Message() << "page " << page);
    EXPECT_EQ(actual.progress, expected.progress);
    EXPECT_EQ(actual.clb, expected.clb);
    EXPECT_EQ(actual.log, expected.log);
    EXPECT_EQ(actual.browse, expected.browse);
    EXPECT_EQ(actual.nextVisible, expected.nextVisible);
    EXPECT_EQ(actual.nextEnabled, expected.nextEnabled);
    EXPECT_EQ(actual.cancelEnabled, expected.cancelEnabled);
    EXPECT_EQ(actual.searchCancel, expected.searchCancel);
    EXPECT_EQ(actual.selectAll, expected.selectAll);
}

bool ReachPage1(TMainForm& form) {
    return PumpUntil([&] { return form.WizardPage() == PageWelcome; });
}

} // namespace

TEST(WizardStartUp, BrandingCaptionAndPage0) {
    DialogRecorder dialogs;
    auto form = OpenWizard();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(form->Caption(), u"Pilot-Pack - Orvane Wizard");
    EXPECT_EQ(form->Label_Name1->Caption(), u"Pilot-Pack");
    EXPECT_EQ(form->Label_Name2->Caption(), u"v2.0");
    EXPECT_EQ(form->Label_Name3->Caption(), u"");
    for (TLabel* label : {form->Label_Name1, form->Label_Name2, form->Label_Name3}) {
        EXPECT_EQ(label->Font().color, 0x808080);
        EXPECT_EQ(label->Font().height, -20); // 15 points at 96 pixels per inch
        EXPECT_TRUE(label->Font().bold);
        // Right-aligned at x = 160 whatever the text.
        EXPECT_EQ(label->Bounds().left + label->Bounds().width, 160);
    }
    EXPECT_EQ(form->Label_URL->Caption(), u"www.example.com");
    EXPECT_EQ(form->Label_URL->Font().color, 0xC0C0C0);
    EXPECT_EQ(form->Label_URL->Font().height, -11);

    EXPECT_EQ(form->WizardPage(), PagePreparing);
    EXPECT_EQ(form->Label_Title->Caption(), u"Preparing to Install...");
    EXPECT_EQ(form->Label_Text1->Caption(), Page0Text1Wrapped());
    EXPECT_EQ(form->Label_Text2->Caption(), u"Searching for Metatrader folders");
    EXPECT_EQ(form->ProgressBar1->Min(), 0);
    EXPECT_EQ(form->ProgressBar1->Max(), 26);
    ExpectState(StateOf(*form), {true, false, false, false, false, true, true, true, false}, 0);
    EXPECT_NE(WizardState.DataFolderList, nullptr);
    EXPECT_NE(WizardState.OriginFolderList, nullptr);
}

TEST(WizardFlow, SearchDoneThenNextLeadsToDestinationWithNextDisabled) {
    DialogRecorder dialogs;
    auto form = OpenWizard();
    ASSERT_TRUE(ReachPage1(*form));
    EXPECT_EQ(form->ProgressBar1->Position(), 26);
    EXPECT_EQ(form->Label_Title->Caption(), u"Welcome to the Pilot-Pack  setup wizard");
    ExpectState(StateOf(*form), {false, false, false, false, true, true, true, false, false}, 1);

    form->Button_Next->Click();
    EXPECT_EQ(form->WizardPage(), PageDestination);
    EXPECT_EQ(form->Label_Title->Caption(), u"Choose Destination Folder");
    ExpectState(StateOf(*form), {false, true, false, true, true, false, true, false, true}, 2);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST(WizardFlow, NextOnPage2WithoutCheckedEntryWarnsAndStays) {
    DialogRecorder dialogs;
    auto form = OpenWizard();
    ASSERT_TRUE(ReachPage1(*form));
    form->Button_Next->Click();
    form->CLB->Add(u"C:\\Terminal A\\");

    // Select All on a list whose entry is then unchecked by hand: Next is enabled by the
    // command, but no entry is checked.
    form->Button_SelectAllClick(form->Button_SelectAll);
    form->CLB->SetChecked(0, false);
    ASSERT_TRUE(form->Button_Next->Enabled());
    form->Button_Next->Click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, TDialogKind::Warning);
    EXPECT_EQ(dialogs.shown[0].message, u"Please choose at least one installation folder!");
    EXPECT_EQ(form->WizardPage(), PageDestination);
}

TEST(WizardFlow, SelectAllOnEmptyListEnablesNextWhichThenWarns) {
    DialogRecorder dialogs;
    auto form = OpenWizard();
    ASSERT_TRUE(ReachPage1(*form));
    form->Button_Next->Click();
    ASSERT_EQ(form->CLB->Count(), 0);
    form->Button_SelectAll->Click();
    EXPECT_TRUE(form->Button_Next->Enabled());
    form->Button_Next->Click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].message, u"Please choose at least one installation folder!");
    EXPECT_EQ(form->WizardPage(), PageDestination);
}

TEST(WizardFlow, CopyPageThenFinishedPage) {
    DialogRecorder dialogs;
    auto form = OpenWizard();
    ASSERT_TRUE(ReachPage1(*form));
    form->Button_Next->Click();
    // A folder without terminal.exe: Finish must start nothing.
    const int index = form->CLB->Add(u"Z:\\nonexistent-orvane-folder");
    form->CLB->SetChecked(index, true);
    form->CLBClickCheck(form->CLB);
    ASSERT_TRUE(form->Button_Next->Enabled());

    const TBounds cancelPlace = form->Button_Cancel->Bounds();
    form->Button_Next->Click();
    EXPECT_EQ(form->WizardPage(), PageCopy);
    EXPECT_EQ(form->Label_Title->Caption(), u"Copy files");
    ASSERT_FALSE(form->Log->Lines().empty());
    EXPECT_EQ(form->Log->Lines().back(), u"Done");
    EXPECT_EQ(form->Label_Text1->Caption(), u"Pilot-Pack  files were copied to the destination "
                                            u"folder(s).\r\n\r\nClick Next to continue.");
    // Next stands where Cancel stood, and is the only button.
    EXPECT_FALSE(form->Button_Cancel->Visible());
    EXPECT_TRUE(form->Button_Next->Enabled());
    EXPECT_EQ(form->Button_Next->Bounds().left, cancelPlace.left);
    EXPECT_EQ(form->Button_Next->Caption(), u"&Next");

    form->Button_Next->Click();
    EXPECT_EQ(form->WizardPage(), PageFinished);
    EXPECT_EQ(form->Button_Next->Caption(), u"Finish");
    EXPECT_FALSE(form->Button_Cancel->Enabled());
    EXPECT_TRUE(form->CheckBox_RunMT4->Visible());
    EXPECT_TRUE(form->CheckBox_RunMT4->Checked());
    EXPECT_EQ(WizardState.RunTerminalFolder, u"Z:\\nonexistent-orvane-folder");

    form->Button_Next->Click(); // Finish: nothing to start, the window closes
    EXPECT_FALSE(form->Visible());
    EXPECT_EQ(WizardState.DataFolderList, nullptr);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST(WizardPages, ControlStatesOfEveryPage) {
    const PageState expected[] = {
        {true, false, false, false, false, true, true, true, false},
        {false, false, false, false, true, true, true, false, false},
        {false, true, false, true, true, false, true, false, true},
        {false, false, true, false, true, false, true, false, false},
    };
    DialogRecorder dialogs;
    auto form = OpenWizard();
    for (int page = 0; page < 4; ++page) {
        form->ShowPage(page);
        ExpectState(StateOf(*form), expected[page], page);
        EXPECT_FALSE(form->CheckBox_RunMT4->Visible());
    }
}

struct SummaryCase {
    std::vector<bool> checked;
    std::vector<std::u16string> log;
    bool logVisible;
    bool runVisible;
    bool runChecked;
    std::u16string runFolder;
};

TEST(WizardPages, FinishedPageSummary) {
    const std::u16string heading = u"Pilot-Pack  files were installed to your chosen MT4 folders:";
    const SummaryCase cases[] = {
        {{true, false, true}, {heading, u"=> A", u"=> C"}, true, false, false, u"C"},
        {{false, true, false}, {heading, u"=> B"}, false, true, true, u"B"},
        {{false, false, false}, {}, false, false, true, u""},
    };
    DialogRecorder dialogs;
    for (const SummaryCase& c : cases) {
        auto form = OpenWizard();
        const char16_t* names[] = {u"A", u"B", u"C"};
        for (size_t i = 0; i < c.checked.size(); ++i) {
            form->CLB->Add(names[i]);
            form->CLB->SetChecked(static_cast<int>(i), c.checked[i]);
        }
        form->ShowPage(PageFinished);
        EXPECT_EQ(form->Log->Lines(), c.log);
        EXPECT_EQ(form->Log->Visible(), c.logVisible);
        EXPECT_EQ(form->CheckBox_RunMT4->Visible(), c.runVisible);
        EXPECT_EQ(form->CheckBox_RunMT4->Checked(), c.runChecked);
        EXPECT_EQ(WizardState.RunTerminalFolder, c.runFolder);
        if (c.logVisible) {
            EXPECT_EQ(form->Log->ScrollBars(), TScrollStyle::Vertical);
        }
        EXPECT_EQ(form->Label_Title->Caption(), u"Installation finished");
        EXPECT_FALSE(form->Button_Cancel->Enabled());
        EXPECT_TRUE(form->Button_Next->Enabled());
    }
}

TEST(WizardCancel, NoKeepsRunningAndYesClosesWithTheProductNameInTheQuestion) {
    DialogRecorder dialogs;
    auto form = OpenWizard();
    ASSERT_TRUE(ReachPage1(*form));

    dialogs.answer = TModalResult::No;
    form->Button_Cancel->Click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, TDialogKind::Confirmation);
    EXPECT_EQ(dialogs.shown[0].buttons, TDialogButtons::YesNo);
    EXPECT_EQ(dialogs.shown[0].message,
              u"Are you sure you want to cancel Pilot-Pack installation?");
    EXPECT_TRUE(form->Visible());
    EXPECT_NE(WizardState.OriginFolderList, nullptr);

    dialogs.answer = TModalResult::Yes;
    form->Button_Cancel->Click();
    EXPECT_EQ(dialogs.shown.size(), 2u);
    EXPECT_FALSE(form->Visible());
    EXPECT_EQ(WizardState.DataFolderList, nullptr);
    EXPECT_EQ(WizardState.OriginFolderList, nullptr);
}

TEST(WizardCancel, CancelWithinTheFirstSecondStillClosesCleanly) {
    DialogRecorder dialogs;
    dialogs.answer = TModalResult::Yes;
    auto form = OpenWizard();
    form->Button_Cancel->Click();
    EXPECT_FALSE(form->Visible());
    // The timer may still fire; nothing may use the released lists.
    PumpUntil([] { return false; }, 1500);
    EXPECT_EQ(WizardState.OriginFolderList, nullptr);
}

TEST(WizardErrors, ErrorBoxCaptionAndFullStop) {
    DialogRecorder dialogs;
    OpenWizard();
    Application().ShowException(Exception(u"Resource appinfo not found"));
    Application().ShowException(Exception(u"Ends with a full stop."));
    Application().ShowException(Exception(u"Ends with a comma,"));
    ASSERT_EQ(dialogs.shown.size(), 3u);
    EXPECT_EQ(dialogs.shown[0].kind, TDialogKind::ErrorBox);
    EXPECT_EQ(dialogs.shown[0].message, u"Resource appinfo not found.");
    EXPECT_EQ(dialogs.shown[1].message, u"Ends with a full stop.");
    // "," has a code below ".": no full stop is added.
    EXPECT_EQ(dialogs.shown[2].message, u"Ends with a comma,");
    // The executable's name up to its first ".", letters after the first in lower case.
    EXPECT_EQ(dialogs.shown[0].caption, u"wizard_flow_test");
}
