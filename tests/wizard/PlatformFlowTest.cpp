// MT4 and MT5 through the real wizard window under Wine: one machine with terminals of both
// platforms (MT4 in both layouts, MT5, an old 32-bit MT5, a data folder with neither
// subfolder) and the three kinds of package (MT4 only: the linked-in sample; MT5 only and
// both: resource-only DLLs the window reads its package from). Tables of cases: which
// folders the destination list offers, which bytes land where (and that nothing of the
// other platform does), Browse into each kind of folder, and the program Finish starts.
#include "tests/discovery/TerminalTestSupport.h"
#include "tests/wizard/SampleLayouts.h"
#include "tests/wizard/WizardTestSupport.h"
#include "tests/support/TestProcess.h"
#include "base/WinSystem.h"
#include "install/TerminalPlatform.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

enum class Package { Mt4, Mt5, Both };

const char* PackageName(Package package) {
    return package == Package::Mt4 ? "MT4 only" : package == Package::Mt5 ? "MT5 only" : "both";
}

bool HasMt5(Package package) {
    return package != Package::Mt4;
}

// What a folder should hold after the run: what it held before, and the files of one
// layout (or none).
enum class Gets { Nothing, Mt4New, Mt4Old, Mt5 };

const char* GetsName(Gets gets) {
    const char* names[] = {"nothing", "MT4 new layout", "MT4 old layout", "MT5 layout"};
    return names[static_cast<int>(gets)];
}

class PlatformFlow : public TerminalFolders {
protected:
    DialogRecorder dialogs;
    std::unique_ptr<TResourceModule> packageModule;

    // The machine, each folder with a trailing "\".
    Text mt4, oldMt4, oldMt5, mt5, fresh5;    // installation folders
    Text mt4Data, mt5Data, fresh5Data;        // their data folders
    Text portable4, portable5, emptyFolder;   // outside Program Files, for Browse
    std::map<Text, std::vector<Text>> before; // every folder's tree before the run

    void SetUp() override {
        TerminalFolders::SetUp();
        WizardState.ProgramFilesFolder.clear();
        // MT4, new layout, with its data folder.
        mt4 = Program(programFiles + u"\\MetaTrader 4\\", u"terminal.exe");
        ASSERT_TRUE(MakeFolders(mt4 + u"MQL4"));
        mt4Data = DataFolder(u"A4", Utf8Bytes(mt4.substr(0, mt4.size() - 1)));
        ASSERT_TRUE(MakeFolders(mt4Data + u"MQL4"));
        // MT4, old layout, found by the walk alone.
        oldMt4 = Program(programFiles + u"\\Old MT4\\", u"terminal.exe");
        ASSERT_TRUE(MakeFolders(oldMt4 + u"experts"));
        // An old 32-bit MT5: terminal.exe beside MQL5, in the 32-bit Program Files folder.
        oldMt5 = Program(programFiles + u"\\Old MT5\\", u"terminal.exe");
        ASSERT_TRUE(MakeFolders(oldMt5 + u"MQL5"));
        // MT5 in the 64-bit Program Files folder, with its data folder.
        mt5 = Program(programFiles64 + u"\\MetaTrader 5\\", u"terminal64.exe");
        mt5Data = DataFolder(u"B5", Utf8Bytes(mt5));
        ASSERT_TRUE(MakeFolders(mt5Data + u"MQL5"));
        // An MT5 whose data folder holds neither MQL4 nor MQL5 yet: it takes the kind of
        // the installation folder its origin.txt names.
        fresh5 = Program(programFiles64 + u"\\Fresh MT5\\", u"terminal64.exe");
        fresh5Data = DataFolder(u"C0", Utf8Bytes(fresh5.substr(0, fresh5.size() - 1)));
        // Folders for Browse: an MT4, an MT5 and an empty one.
        portable4 = Program(temp.Path() + u"Portable MT4\\", u"terminal.exe");
        ASSERT_TRUE(MakeFolders(portable4 + u"MQL4"));
        portable5 = Program(temp.Path() + u"Portable MT5\\", u"terminal64.exe");
        emptyFolder = temp.MakeFolder(u"Empty");
        for (const Text& folder : AllFolders())
            before[folder] = ListTree(folder);
    }

    void TearDown() override { SetWizardResourceModule(nullptr); }

    // Removes everything the run wrote: the machine is as SetUp made it.
    void PutBack() {
        for (const Text& folder : AllFolders()) {
            const std::vector<Text>& kept = before[folder];
            const auto wasThere = [&](const Text& path) {
                return std::find(kept.begin(), kept.end(), path) != kept.end();
            };
            for (const Text& path : ListTree(folder)) {
                if (wasThere(path))
                    continue;
                // Only the outermost new level goes; what is below it goes with it.
                const Text inner = path.ends_with(u'\\') ? path.substr(0, path.size() - 1) : path;
                const size_t cut = inner.find_last_of(u'\\');
                if (cut != Text::npos && !wasThere(inner.substr(0, cut + 1)))
                    continue;
                if (path.ends_with(u'\\'))
                    RemoveTree(folder + path);
                else
                    DeleteFileW(W(folder + path));
            }
            ASSERT_EQ(ListTree(folder), kept) << ToUtf8(folder);
        }
    }

    std::vector<Text> AllFolders() const {
        return {mt4,     oldMt4,     oldMt5,    mt5,       fresh5,     mt4Data,
                mt5Data, fresh5Data, portable4, portable5, emptyFolder};
    }

    // The stand-in terminal (it records each start) copied into the folder under that name.
    Text Program(const Text& folder, const Text& name) {
        EXPECT_TRUE(MakeFolders(folder.substr(0, folder.size() - 1)));
        EXPECT_TRUE(CopyFileW(ORV_MARKER_EXE, W(folder + name), FALSE)) << ToUtf8(folder + name);
        return folder;
    }

    // Opens the wizard on the package (page 0, the search not yet started).
    std::unique_ptr<TMainForm> OpenOn(Package package) {
        if (package != Package::Mt4) {
            const Text dll =
                package == Package::Mt5 ? u"wizard_package_mt5.dll" : u"wizard_package_both.dll";
            packageModule = std::make_unique<TResourceModule>(ExeFolder() + dll);
            EXPECT_TRUE(packageModule->Get()) << ToUtf8(dll);
            SetWizardResourceModule(packageModule->Get());
        }
        return OpenWizard();
    }

    // Opens the wizard on the package and waits until the search has ended (page 1).
    std::unique_ptr<TMainForm> OpenAndSearch(Package package) {
        auto form = OpenOn(package);
        EXPECT_TRUE(PumpUntil([&] { return form->WizardPage() == PageWelcome; }, 60000))
            << "the search did not end";
        return form;
    }

    // Next on pages 1 and 2 (the checked folders as they are) until the copy has ended.
    void Install(TMainForm& form) {
        ASSERT_EQ(form.WizardPage(), PageDestination);
        form.Button_Next->Click();
        ASSERT_EQ(form.WizardPage(), PageCopy);
        ASSERT_FALSE(form.Log->Lines().empty());
        EXPECT_EQ(form.Log->Lines().back(), u"Done");
    }

    // Each folder holds what it held before and exactly the files of what it gets, each
    // with the sample's bytes.
    void ExpectTrees(const std::map<Text, Gets>& gets) {
        for (const Text& folder : AllFolders()) {
            const auto it = gets.find(folder);
            const Gets what = it == gets.end() ? Gets::Nothing : it->second;
            SCOPED_TRACE(ToUtf8(folder) + " gets " + GetsName(what));
            std::set<Text> expected(before[folder].begin(), before[folder].end());
            TInstalledFiles files;
            if (what == Gets::Mt4New)
                files = Mt4NewLayout();
            else if (what == Gets::Mt4Old)
                files = Mt4OldLayout();
            else if (what == Gets::Mt5)
                files = Mt5Layout();
            expected.insert(files.folders.begin(), files.folders.end());
            for (const auto& [path, bytes] : files.files) {
                expected.insert(path);
                EXPECT_EQ(ReadFileBytes(folder + path).value_or("(missing)"), bytes)
                    << ToUtf8(path);
            }
            const std::vector<Text> tree = ListTree(folder);
            EXPECT_EQ(std::set<Text>(tree.begin(), tree.end()), expected);
        }
    }
};

std::set<Text> Entries(const TMainForm& form) {
    std::set<Text> entries;
    for (int i = 0; i < form.CLB->Count(); ++i)
        entries.insert(form.CLB->Item(i));
    return entries;
}

// ------------------------------------------------------------------ listing and the run

TEST_F(PlatformFlow, EachPackageListsItsTerminalsAndSelectAllWritesEachItsOwnFiles) {
    struct Case {
        Package package;
        std::set<Text> listed;
        std::map<Text, Gets> gets;
    };
    const Case cases[] = {
        // MT4 only: no MT5 terminal, not even the old 32-bit one the walk for terminal.exe
        // finds.
        {Package::Mt4,
         {mt4, oldMt4},
         {{mt4, Gets::Mt4New}, {mt4Data, Gets::Mt4New}, {oldMt4, Gets::Mt4Old}}},
        // MT5 only: the MT5 pairs, the old MT5 found by the first walk, the 64-bit ones
        // also by the second walk (listed once).
        {Package::Mt5,
         {mt5, fresh5, oldMt5},
         {{mt5, Gets::Mt5},
          {mt5Data, Gets::Mt5},
          {fresh5, Gets::Mt5},
          {fresh5Data, Gets::Mt5},
          {oldMt5, Gets::Mt5}}},
        // Both: every terminal, each with its own platform's files.
        {Package::Both,
         {mt4, oldMt4, mt5, fresh5, oldMt5},
         {{mt4, Gets::Mt4New},
          {mt4Data, Gets::Mt4New},
          {oldMt4, Gets::Mt4Old},
          {mt5, Gets::Mt5},
          {mt5Data, Gets::Mt5},
          {fresh5, Gets::Mt5},
          {fresh5Data, Gets::Mt5},
          {oldMt5, Gets::Mt5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(PackageName(c.package));
        auto form = OpenAndSearch(c.package);
        EXPECT_EQ(form->TreeScanner->FileMaskCommaText(),
                  HasMt5(c.package) ? u"terminal.exe,terminal64.exe" : u"terminal.exe");
        EXPECT_EQ(form->ProgressBar1->Position(), 26);
        form->Button_Next->Click();
        EXPECT_EQ(Entries(*form), c.listed);
        for (int i = 0; i < form->CLB->Count(); ++i)
            EXPECT_FALSE(form->CLB->Checked(i));
        form->Button_SelectAll->Click();
        Install(*form);
        ExpectTrees(c.gets);
        EXPECT_TRUE(dialogs.shown.empty());
        form->Close();
        PutBack();
    }
}

// ------------------------------------------------------------------ the two walks

// The walk of the 64-bit Program Files folder follows the first one: the bar starts again
// at 0 and moves by the first letters of that folder's subfolders; the page changes once,
// after the second walk.
TEST_F(PlatformFlow, SecondWalkMovesTheBarThroughItsOwnFoldersAndEndsTheSearch) {
    const Text zulu = Program(programFiles64 + u"\\Zulu MT5\\", u"terminal64.exe");
    auto form = OpenOn(Package::Both);
    std::vector<std::pair<Text, int>> entered; // top-level folders of the second walk
    form->TreeScanner->OnDirectoryFound = [&](TComponent*) {
        const Text& found = form->TreeScanner->FileFound();
        const Text top = programFiles64 + u"\\";
        if (found.size() > top.size() && found.starts_with(top) &&
            found.find(u'\\', top.size()) == found.size() - 1)
            entered.emplace_back(found.substr(top.size(), found.size() - top.size() - 1),
                                 form->ProgressBar1->Position());
    };
    std::vector<std::pair<Text, int>> searchDone; // start folder and page at each end
    form->TreeScanner->OnSearchDone = [&](TComponent* sender) {
        form->TreeScannerSearchDone(sender);
        searchDone.emplace_back(form->TreeScanner->InitialDirectory(), form->WizardPage());
    };
    ASSERT_TRUE(PumpUntil([&] { return form->WizardPage() == PageWelcome; }, 60000));
    const std::vector<std::pair<Text, int>> expected = {
        {u"Fresh MT5", 0}, {u"MetaTrader 5", 6}, {u"Zulu MT5", 13}};
    EXPECT_EQ(entered, expected);
    const std::vector<std::pair<Text, int>> ends = {{programFiles + u"\\", PagePreparing},
                                                    {programFiles64 + u"\\", PageWelcome}};
    EXPECT_EQ(searchDone, ends);
    EXPECT_EQ(form->ProgressBar1->Position(), 26);
    EXPECT_TRUE(Entries(*form).contains(zulu));
}

// A search stopped during the first walk (its Cancel) ends there: no second walk.
TEST_F(PlatformFlow, SearchCancelDuringTheFirstWalkStartsNoSecondWalk) {
    const Text zulu = Program(programFiles64 + u"\\Zulu MT5\\", u"terminal64.exe");
    auto form = OpenOn(Package::Both);
    bool posted = false;
    form->TreeScanner->OnDirectoryDone = [&](TComponent* sender) {
        form->TreeScannerDirectoryDone(sender);
        if (!posted && form->TreeScanner->FileFound().starts_with(programFiles + u"\\")) {
            PostMessageW(form->Button_MT4_Search_Cancel->Handle(), BM_CLICK, 0, 0);
            posted = true;
        }
    };
    int searchesDone = 0;
    form->TreeScanner->OnSearchDone = [&](TComponent* sender) {
        ++searchesDone;
        form->TreeScannerSearchDone(sender);
    };
    ASSERT_TRUE(PumpUntil([&] { return form->WizardPage() == PageWelcome; }, 60000));
    EXPECT_EQ(searchesDone, 1);
    EXPECT_EQ(form->TreeScanner->InitialDirectory(), programFiles + u"\\");
    // The pairs were listed before the walk; the unpaired MT5 of the second walk is not.
    EXPECT_TRUE(Entries(*form).contains(mt5));
    EXPECT_FALSE(Entries(*form).contains(zulu));
    EXPECT_EQ(form->ProgressBar1->Position(), 26);
}

// ------------------------------------------------------------------ Browse

TEST_F(PlatformFlow, BrowseJudgesEachFolderByWhatItHolds) {
    struct Case {
        Package package;
        // What the three browsed folders (MT4, MT5, empty) get; Refused: a warning names the
        // folder and it is not listed, since the package has no files for its terminal.
        Gets portable4, portable5, empty;
        TPlatform emptyPlatform;
    };
    constexpr Gets Refused = Gets::Nothing;
    const Case cases[] = {
        {Package::Mt4, Gets::Mt4New, Refused, Gets::Mt4Old, TPlatform::MT4},
        {Package::Mt5, Refused, Gets::Mt5, Gets::Mt5, TPlatform::MT5},
        {Package::Both, Gets::Mt4New, Gets::Mt5, Gets::Mt4Old, TPlatform::MT4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(PackageName(c.package));
        auto form = OpenAndSearch(c.package);
        form->Button_Next->Click();
        const int discovered = form->CLB->Count();
        std::vector<Text> refused;
        std::vector<std::pair<Text, TPlatform>> listed;
        for (const auto& [folder, gets, platform] :
             {std::tuple{portable4, c.portable4, TPlatform::MT4},
              std::tuple{portable5, c.portable5, TPlatform::MT5},
              std::tuple{emptyFolder, c.empty, c.emptyPlatform}}) {
            // As the picker gives it: no trailing delimiter.
            const Text picked = folder.substr(0, folder.size() - 1);
            form->FolderPicker = [picked](const Text&) { return std::optional<Text>(picked); };
            form->Button_Browse->Click();
            if (gets == Refused)
                refused.push_back(picked);
            else
                listed.emplace_back(picked, platform);
        }
        ASSERT_EQ(form->CLB->Count(), discovered + static_cast<int>(listed.size()));
        for (size_t k = 0; k < listed.size(); ++k) {
            const int index = discovered + static_cast<int>(k);
            EXPECT_EQ(form->CLB->Item(index), listed[k].first);
            EXPECT_EQ(form->DestinationPlatform(index), listed[k].second);
        }
        for (int i = 0; i < form->CLB->Count(); ++i)
            EXPECT_EQ(form->CLB->Checked(i), i >= discovered);
        ASSERT_EQ(dialogs.shown.size(), refused.size());
        for (size_t k = 0; k < refused.size(); ++k) {
            EXPECT_EQ(dialogs.shown[k].kind, TDialogKind::Warning);
            EXPECT_NE(dialogs.shown[k].message.find(u"\"" + refused[k] + u"\" holds a MetaTrader"),
                      Text::npos)
                << ToUtf8(dialogs.shown[k].message);
            EXPECT_NE(dialogs.shown[k].message.find(u"this package has no files for"), Text::npos);
        }
        dialogs.shown.clear();
        Install(*form);
        ExpectTrees({{portable4, c.portable4}, {portable5, c.portable5}, {emptyFolder, c.empty}});
        EXPECT_TRUE(dialogs.shown.empty());
        form->Close();
        PutBack();
    }
}

// ------------------------------------------------------------------ Finish

TEST_F(PlatformFlow, FinishStartsThePlatformsProgramOfTheCheckedFolder) {
    // An MT5 folder holding both programs starts terminal64.exe; the old 32-bit MT5 and the
    // MT4 folder start terminal.exe.
    Program(mt5, u"terminal.exe");
    const struct {
        Text folder;
        Text started;
        Text notStarted;
    } cases[] = {
        {mt5, u"terminal64.exe", u"terminal.exe"},
        {oldMt5, u"terminal.exe", u"terminal64.exe"},
        {mt4, u"terminal.exe", u"terminal64.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.folder));
        auto form = OpenAndSearch(Package::Both);
        form->Button_Next->Click();
        const int index = form->CLB->IndexOfExact(c.folder);
        ASSERT_GE(index, 0);
        form->CLB->SetChecked(index, true);
        form->CLBClickCheck(form->CLB);
        Install(*form);
        form->Button_Next->Click();
        ASSERT_EQ(form->WizardPage(), PageFinished);
        ASSERT_TRUE(form->CheckBox_RunMT4->Visible());
        ASSERT_TRUE(form->CheckBox_RunMT4->Checked());
        form->Button_Next->Click(); // Finish
        EXPECT_FALSE(form->Visible());
        EXPECT_EQ(StartsRecorded(c.folder + c.started, 20000, 1000).size(), 1u);
        EXPECT_FALSE(ReadFileBytes(c.folder + c.notStarted + u".started"));
        DeleteFileW(W(c.folder + c.started + u".started"));
        EXPECT_TRUE(dialogs.shown.empty());
    }
}

// ------------------------------------------------------------------ texts

TEST_F(PlatformFlow, TextsNameThePackagesPlatforms) {
    struct Case {
        Package package;
        std::u16string compatible; // a line of the welcome page
        std::u16string listed;     // the destination page's first line
        std::u16string heading;    // the finished page's log heading
    };
    const Case cases[] = {
        {Package::Mt4, u"*** Compatible with MT4 Build 600 ***",
         u"Below you see the list of Metatrader platforms installed on your ",
         u"Pilot-Pack  files were installed to your chosen MT4 folders:"},
        {Package::Mt5, u"*** Compatible with MT5 ***",
         u"Below you see the list of Metatrader 5 platforms installed on your ",
         u"Pilot-Pack  files were installed to your chosen MT5 folders:"},
        {Package::Both, u"*** Compatible with MT4 Build 600 and MT5 ***",
         u"Below you see the list of Metatrader 4 and 5 platforms installed on ",
         u"Pilot-Pack  files were installed to your chosen MT4 and MT5 folders:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(PackageName(c.package));
        auto form = OpenAndSearch(c.package);
        EXPECT_NE(form->Label_Text1->Caption().find(u"\r\n" + c.compatible + u"\r\n"),
                  std::u16string::npos)
            << ToUtf8(form->Label_Text1->Caption());
        form->Button_Next->Click();
        EXPECT_TRUE(form->Label_Text1->Caption().starts_with(c.listed + u"\r\n"))
            << ToUtf8(form->Label_Text1->Caption());
        // Two folders checked: the finished page lists them under its heading.
        form->CLB->SetChecked(0, true);
        form->CLB->SetChecked(1, true);
        form->CLBClickCheck(form->CLB);
        Install(*form);
        form->Button_Next->Click();
        ASSERT_FALSE(form->Log->Lines().empty());
        EXPECT_EQ(form->Log->Lines().front(), c.heading);
        form->Close();
    }
}

} // namespace
