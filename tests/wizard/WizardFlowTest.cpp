// The wizard window in-process under Wine: start-up, pages, Next, Cancel and closing.
#include "WizardTestSupport.h"
#include "base/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::u16string Page0Text1Wrapped() {
    return u"Pilot-Pack setup is preparing the Orvane Wizard, which will guide you \r\n"
           u"through the program setup process. Please wait.";
}

// What the user sees of the controls that change from page to page, from the top of the
// window to the bottom: each shown control by its name (buttons by their caption without
// the access key), "(disabled)" after a button that is greyed out.
std::vector<std::string> WhatTheUserSees(const TMainForm& f) {
    const std::pair<std::u16string, const TWinControl*> controls[] = {
        {u"progress bar", f.ProgressBar1},
        {u"search Cancel", f.Button_MT4_Search_Cancel},
        {u"folder list", f.CLB},
        {u"log", f.Log},
        {f.CheckBox_RunMT4->Caption(), f.CheckBox_RunMT4},
        {f.Button_SelectAll->Caption(), f.Button_SelectAll},
        {f.Button_Browse->Caption(), f.Button_Browse},
        {f.Button_Next->Caption(), f.Button_Next},
        {f.Button_Cancel->Caption(), f.Button_Cancel},
    };
    std::vector<std::string> seen;
    for (const auto& [name, control] : controls) {
        if (!control->Visible())
            continue;
        std::u16string shown = name;
        std::erase(shown, u'&');
        const bool button = control != f.ProgressBar1 && control != f.CLB && control != f.Log &&
                            control != f.CheckBox_RunMT4;
        if (button && !control->Enabled())
            shown += u" (disabled)";
        seen.push_back(ToUtf8(shown));
    }
    return seen;
}

using Seen = std::vector<std::string>;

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
    // The search runs: its progress bar and its Cancel (usable once the walk starts), and
    // Cancel for the whole wizard; no Next yet.
    EXPECT_EQ(WhatTheUserSees(*form), (Seen{"progress bar", "search Cancel (disabled)", "Cancel"}));
    EXPECT_NE(WizardState.DataFolderList, nullptr);
    EXPECT_NE(WizardState.OriginFolderList, nullptr);
}

TEST(WizardFlow, SearchDoneThenNextLeadsToDestinationWithNextDisabled) {
    DialogRecorder dialogs;
    auto form = OpenWizard();
    ASSERT_TRUE(ReachPage1(*form));
    EXPECT_EQ(form->ProgressBar1->Position(), 26);
    EXPECT_EQ(form->Label_Title->Caption(), u"Welcome to the Pilot-Pack  setup wizard");
    EXPECT_EQ(WhatTheUserSees(*form), (Seen{"Next", "Cancel"}));

    form->Button_Next->Click();
    EXPECT_EQ(form->WizardPage(), PageDestination);
    EXPECT_EQ(form->Label_Title->Caption(), u"Choose Destination Folder");
    // The folder list with Select All and Browse; Next waits for a checked folder.
    EXPECT_EQ(WhatTheUserSees(*form),
              (Seen{"folder list", "Select All", "Browse...", "Next (disabled)", "Cancel"}));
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
    const Seen expected[] = {
        // Preparing: the search's progress bar and its Cancel.
        {"progress bar", "search Cancel (disabled)", "Cancel"},
        // Welcome: Next and Cancel only.
        {"Next", "Cancel"},
        // Destination: the folder list, Select All and Browse; Next waits for a checked folder.
        {"folder list", "Select All", "Browse...", "Next (disabled)", "Cancel"},
        // Copy: the log; Next waits for the copy to end.
        {"log", "Next (disabled)", "Cancel"},
        // Finished, no folder checked: Finish only; Cancel is greyed out.
        {"Finish", "Cancel (disabled)"},
    };
    DialogRecorder dialogs;
    auto form = OpenWizard();
    for (int page = PagePreparing; page <= PageFinished; ++page) {
        SCOPED_TRACE(testing::Message() << "page " << page);
        form->ShowPage(page);
        EXPECT_EQ(WhatTheUserSees(*form), expected[page]);
    }
}

struct SummaryCase {
    std::vector<bool> checked;
    std::vector<std::u16string> log;
    Seen seen;
    bool runChecked;
    std::u16string runFolder;
};

TEST(WizardPages, FinishedPageSummary) {
    const std::u16string heading = u"Pilot-Pack  files were installed to your chosen MT4 folders:";
    const SummaryCase cases[] = {
        // Two folders: their list in the log.
        {{true, false, true},
         {heading, u"=> A", u"=> C"},
         {"log", "Finish", "Cancel (disabled)"},
         false,
         u"C"},
        // One folder: the check box that starts its terminal, ticked.
        {{false, true, false},
         {heading, u"=> B"},
         {"Run Metatrader", "Finish", "Cancel (disabled)"},
         true,
         u"B"},
        // None: Finish only.
        {{false, false, false}, {}, {"Finish", "Cancel (disabled)"}, true, u""},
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
        EXPECT_EQ(WhatTheUserSees(*form), c.seen);
        EXPECT_EQ(form->Log->Lines(), c.log);
        EXPECT_EQ(form->CheckBox_RunMT4->Checked(), c.runChecked);
        EXPECT_EQ(WizardState.RunTerminalFolder, c.runFolder);
        if (form->Log->Visible()) {
            EXPECT_EQ(form->Log->ScrollBars(), TScrollStyle::Vertical);
        }
        EXPECT_EQ(form->Label_Title->Caption(), u"Installation finished");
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
