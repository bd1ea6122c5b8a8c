// The terminal discovery in the real wizard window under Wine: the destination list, the
// walk, the progress bar, the error box and page 0. The rules themselves are tested on the
// engine (DiscoveryRulesTest.cpp). Each test points the registry values and the
// environment at folders of its own in a temporary folder and puts them back when it ends.
#include "tests/wizard/WizardTestSupport.h"
#include "TerminalTestSupport.h"
#include "base/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using Pair = std::pair<Text, Text>; // data folder, installation folder

std::string U8(TextView text) {
    return ToUtf8(text);
}

std::vector<Text> Entries(const TMainForm& form) {
    std::vector<Text> entries;
    for (int i = 0; i < form.CLB->Count(); ++i)
        entries.push_back(form.CLB->Item(i));
    return entries;
}

std::vector<Pair> Pairs() {
    std::vector<Pair> pairs;
    const TextList* data = WizardState.DataFolderList.get();
    const TextList* origin = WizardState.OriginFolderList.get();
    if (!data || !origin)
        return pairs;
    EXPECT_EQ(data->Count(), origin->Count());
    for (int i = 0; i < std::min(data->Count(), origin->Count()); ++i)
        pairs.emplace_back((*data)[i], (*origin)[i]);
    return pairs;
}

std::set<Pair> PairSet() {
    const std::vector<Pair> pairs = Pairs();
    return {pairs.begin(), pairs.end()};
}

Text Lower(Text text) {
    for (char16_t& ch : text)
        if (ch >= u'A' && ch <= u'Z')
            ch = static_cast<char16_t>(ch + 32);
    return text;
}

class Discovery : public TerminalFolders {
protected:
    DialogRecorder dialogs;

    void SetUp() override {
        TerminalFolders::SetUp();
        WizardState.ProgramFilesFolder.clear();
    }

    // Opens the wizard and waits until the search has ended (page 1).
    std::unique_ptr<TMainForm> OpenAndSearch() {
        auto form = OpenWizard();
        EXPECT_TRUE(form->Timer1->Enabled());
        EXPECT_TRUE(PumpUntil([&] { return form->WizardPage() == PageWelcome; }, 30000))
            << "the search did not end";
        return form;
    }
};

// ------------------------------------------------------------------ both sources merged

TEST_F(Discovery, OriginFoldersFirstThenWalkedFoldersOnceEachAllUnchecked) {
    const Text mt4 = Terminal(u"MetaTrader 4");
    const Text broker = Terminal(u"Broker MT4");
    const Text zeta = Terminal(u"Zeta Markets\\Zeta Terminal");
    Terminal(u"Zeta Markets\\Zeta Terminal\\Sub"); // a terminal.exe below another one
    // origin.txt names the walked folder in other letter case and without a delimiter.
    const Text mt4Line = Lower(mt4.substr(0, mt4.size() - 1));
    const Text dataMt4 = DataFolder(u"7E6C4A6F", Utf8Bytes(u"\r\n" + mt4Line + u"\r\n"));
    // A terminal that was removed: its data folder still names it.
    const Text dataGone = DataFolder(u"0D5A4D8B", Utf8Bytes(u"C:\\Gone\\MT4"));

    auto form = OpenAndSearch();
    EXPECT_EQ(PairSet(),
              (std::set<Pair>{{dataMt4, mt4Line + u"\\"}, {dataGone, u"C:\\Gone\\MT4\\"}}));
    std::vector<Text> expected = WizardState.OriginFolderList->Items();
    for (const Text& walked : {broker, zeta, zeta + u"Sub\\"})
        expected.push_back(walked);
    EXPECT_EQ(Entries(*form), expected);
    for (int i = 0; i < form->CLB->Count(); ++i)
        EXPECT_FALSE(form->CLB->Checked(i)) << U8(form->CLB->Item(i));
    EXPECT_EQ(form->ProgressBar1->Position(), 26);
    EXPECT_FALSE(WizardState.ProgramFilesFolder.ends_with(u'\\'));
    EXPECT_EQ(WizardState.ProgramFilesFolder, programFiles);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(Discovery, WithoutTerminalDataRootNoPairsAndTheWalkStillRuns) {
    RemoveTree(appData + u"\\MetaQuotes");
    const Text mt4 = Terminal(u"MT4");
    auto form = OpenAndSearch();
    EXPECT_TRUE(Pairs().empty());
    EXPECT_EQ(Entries(*form), std::vector<Text>{mt4});
}

TEST_F(Discovery, OriginFileThatCannotBeOpenedStopsTheStartUpKeepingPairsSoFar) {
    const auto [order, locked, holder] = ThreeDataFoldersWithTheSecondLocked();
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    auto form = OpenWizard();
    CloseHandle(holder);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, TDialogKind::ErrorBox);
    EXPECT_EQ(dialogs.shown[0].caption, Application().Title());
    EXPECT_EQ(dialogs.shown[0].message, u"Cannot open file \"" + locked + u"\". " +
                                            SystemErrorMessage(ERROR_SHARING_VIOLATION) + u".");
    EXPECT_EQ(Pairs(), (std::vector<Pair>{
                           {dataRoot + order[0] + u"\\", u"C:\\Terminal " + order[0] + u"\\"}}));
    // The later steps did not run: no start folder, no timer, page 0 stays.
    EXPECT_EQ(form->TreeScanner->InitialDirectory(), u"");
    EXPECT_FALSE(form->Timer1->Enabled());
    PumpUntil([] { return false; }, 1500);
    EXPECT_EQ(form->WizardPage(), PagePreparing);
}

// ------------------------------------------------------------------ registry and environment

TEST_F(Discovery, MissingRegistryValueShowsCantReadAndStaysOnPage0) {
    for (ScopedRegistryValue* value : {&programFilesDir, &appDataDir}) {
        SCOPED_TRACE(value == &programFilesDir ? "ProgramFilesDir" : "AppData");
        ASSERT_TRUE(programFilesDir.SetText(programFiles));
        ASSERT_TRUE(appDataDir.SetText(appData));
        DataFolder(u"D", Raw("C:\\MT4"));
        value->Delete();
        dialogs.shown.clear();

        auto form = OpenWizard();
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, TDialogKind::ErrorBox);
        EXPECT_EQ(dialogs.shown[0].message, SystemErrorMessage(ERROR_CANTREAD) + u".");
        EXPECT_NE(WizardState.DataFolderList, nullptr);
        EXPECT_TRUE(Pairs().empty()); // read after both folders
        EXPECT_FALSE(form->Timer1->Enabled());
        PumpUntil([] { return false; }, 1500);
        EXPECT_EQ(form->WizardPage(), PagePreparing);
        EXPECT_EQ(form->CLB->Count(), 0);
    }
}

// ------------------------------------------------------------------ the walk

TEST_F(Discovery, ProgressMovesByCapitalFirstLetterOfTopLevelFolders) {
    const Text names[] = {u"9lives", u"Alpha", u"\x00C4rger", u"beta", u"MetaTrader 4", u"zeta"};
    for (const Text& name : names)
        ASSERT_TRUE(MakeFolders(programFiles + u"\\" + name + u"\\Sub"));
    Terminal(u"MetaTrader 4");

    auto form = OpenWizard();
    // The bar as each top-level folder is entered, that is after the previous one's walk.
    std::vector<std::pair<Text, int>> entered;
    form->TreeScanner->OnDirectoryFound = [&](TComponent*) {
        const Text& found = form->TreeScanner->FileFound();
        const Text top = programFiles + u"\\";
        if (found.size() > top.size() && found.starts_with(top) &&
            found.find(u'\\', top.size()) == found.size() - 1)
            entered.emplace_back(found.substr(top.size(), found.size() - top.size() - 1),
                                 form->ProgressBar1->Position());
    };
    int beforeSearchDone = -1;
    form->TreeScanner->OnSearchDone = [&](TComponent* sender) {
        beforeSearchDone = form->ProgressBar1->Position();
        form->TreeScannerSearchDone(sender);
    };
    ASSERT_TRUE(PumpUntil([&] { return form->WizardPage() == PageWelcome; }, 30000));
    const std::vector<std::pair<Text, int>> expected = {
        {u"9lives", 0}, {u"Alpha", 0},        {u"\x00C4rger", 1},
        {u"beta", 1},   {u"MetaTrader 4", 1}, {u"zeta", 13}, // "M" moved it to 13
    };
    EXPECT_EQ(entered, expected);
    EXPECT_EQ(beforeSearchDone, 13); // "zeta" left it there
    EXPECT_EQ(form->ProgressBar1->Position(), 26);
}

// Terminals in Alpha, Bravo and Charlie; the hook acts once the walk of Alpha has ended.
class DiscoveryWalk : public Discovery {
protected:
    Text alpha;
    void SetUp() override {
        Discovery::SetUp();
        alpha = Terminal(u"Alpha");
        Terminal(u"Bravo");
        Terminal(u"Charlie");
    }
    bool InsideAlpha(const TMainForm& form) const {
        return form.TreeScanner->FileFound().starts_with(alpha);
    }
};

TEST_F(DiscoveryWalk, SearchCancelStopsTheWalkAndKeepsEntriesSoFar) {
    auto form = OpenWizard();
    bool posted = false;
    bool enabledDuringWalk = false;
    form->TreeScanner->OnDirectoryDone = [&](TComponent* sender) {
        form->TreeScannerDirectoryDone(sender);
        if (!posted && InsideAlpha(*form)) {
            enabledDuringWalk = form->Button_MT4_Search_Cancel->Enabled();
            PostMessageW(form->Button_MT4_Search_Cancel->Handle(), BM_CLICK, 0, 0);
            posted = true;
        }
    };
    bool enabledAtSearchDone = true;
    form->TreeScanner->OnSearchDone = [&](TComponent* sender) {
        enabledAtSearchDone = form->Button_MT4_Search_Cancel->Enabled();
        form->TreeScannerSearchDone(sender);
    };
    ASSERT_TRUE(PumpUntil([&] { return form->WizardPage() == PageWelcome; }, 30000));
    EXPECT_TRUE(enabledDuringWalk);
    EXPECT_FALSE(enabledAtSearchDone);
    EXPECT_EQ(Entries(*form), std::vector<Text>{alpha});
    EXPECT_EQ(form->ProgressBar1->Position(), 26);
    EXPECT_TRUE(form->Visible());
}

TEST_F(DiscoveryWalk, ClosingTheWindowDuringTheWalkReleasesTheListsAndEndsTheWalk) {
    DataFolder(u"D", Raw("C:\\Paired"));
    auto form = OpenWizard();
    bool posted = false;
    form->TreeScanner->OnDirectoryDone = [&](TComponent* sender) {
        form->TreeScannerDirectoryDone(sender);
        if (!posted && InsideAlpha(*form)) {
            PostMessageW(form->Handle(), WM_CLOSE, 0, 0);
            posted = true;
        }
    };
    bool listsReleasedAtSearchDone = false;
    form->TreeScanner->OnSearchDone = [&](TComponent* sender) {
        listsReleasedAtSearchDone = !WizardState.DataFolderList && !WizardState.OriginFolderList;
        form->TreeScannerSearchDone(sender);
    };
    ASSERT_TRUE(PumpUntil([&] { return form->WizardPage() == PageWelcome; }, 30000));
    EXPECT_TRUE(listsReleasedAtSearchDone);
    EXPECT_FALSE(form->Visible());
    // The paired folder entered the list before the walk, Alpha during it; no more.
    EXPECT_EQ(Entries(*form), (std::vector<Text>{u"C:\\Paired\\", alpha}));
}

TEST_F(DiscoveryWalk, WindowClosedBeforeTheTimerFiresStartsNoWalk) {
    auto form = OpenWizard();
    ASSERT_TRUE(form->Timer1->Enabled());
    form->Close();
    EXPECT_EQ(WizardState.OriginFolderList, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return !form->Timer1->Enabled(); }, 5000));
    PumpUntil([] { return false; }, 300);
    // Nothing of the search started (a fault inside a timer callback would be swallowed
    // by the system, so its traces are what shows it).
    EXPECT_FALSE(form->Button_MT4_Search_Cancel->Enabled());
    EXPECT_EQ(form->CLB->Count(), 0);
    EXPECT_EQ(form->WizardPage(), PagePreparing);
}

} // namespace
