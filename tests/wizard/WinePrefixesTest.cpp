// The terminals of other Wine prefixes through the real wizard window under Wine. The test
// runs with a private home folder (HOME, from which Wine sets WINEHOMEDIR) that the fixture
// step make-prefix-home.sh fills: ~/.mt5 made by wineboot with an MT5 terminal and its data
// folder, a Bottles-style prefix with an MT4 terminal and its data folder, a prefix whose
// drive_c cannot be read, a link to the tests' own prefix, and terminals outside every
// prefix behind links out of ~/.mt5. This prefix's own registry points at empty folders,
// so every listed terminal comes from another prefix.
#include "tests/discovery/TerminalTestSupport.h"
#include "tests/support/TestProcess.h"
#include "tests/wizard/SampleLayouts.h"
#include "tests/wizard/WizardTestSupport.h"
#include "discovery/WinePrefixes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

Text BackSlashed(Text path) {
    std::replace(path.begin(), path.end(), u'/', u'\\');
    return path;
}

Text Variable(const wchar_t* name) {
    wchar_t buffer[4096] = {};
    const DWORD length = GetEnvironmentVariableW(name, buffer, 4096);
    return FromW(buffer, length < 4096 ? length : 0);
}

const Text kHome = BackSlashed(ORV_PREFIX_HOME) + u"\\";

class WinePrefixes : public TerminalFolders {
protected:
    DialogRecorder dialogs;
    std::unique_ptr<TResourceModule> packageModule;
    const Text user = Variable(L"WINEUSERNAME");
    const Text mt5Prefix = kHome + u".mt5\\";
    const Text bottle = kHome + u".local\\share\\bottles\\bottles\\Trading\\";
    const Text mt5 = mt5Prefix + u"drive_c\\Program Files\\MetaTrader 5\\";
    const Text mt5Data = DataRootOf(mt5Prefix) + u"D0E8209F77C8CF37AD8BF550E51FF075\\";
    const Text mt4 = bottle + u"drive_c\\Program Files (x86)\\MetaTrader 4\\";
    const Text mt4Data = DataRootOf(bottle) + u"9A7C1E3B5D4F60218B3A2C1D0E9F8A7B\\";

    Text DataRootOf(const Text& prefix) const {
        return prefix + u"drive_c\\users\\" + user + u"\\AppData\\Roaming\\MetaQuotes\\Terminal\\";
    }

    void SetUp() override {
        TerminalFolders::SetUp();
        // The fixture made the home folder, and Wine took it from HOME.
        ASSERT_EQ(HomeFolderOfWineDir(Variable(L"WINEHOMEDIR")), kHome);
        ASSERT_TRUE(PathExists(mt5 + u"terminal64.exe"));
        ASSERT_TRUE(PathExists(mt4 + u"terminal.exe"));
        // Nothing of an earlier test's run stays in the four folders (their MQL4 and MQL5
        // folders, which tell the layout, stay).
        for (const Text& folder : {mt5, mt5Data, mt4, mt4Data})
            for (const TextView sub :
                 {u"MQL5\\Experts", u"MQL5\\Services", u"MQL5\\Include", u"MQL5\\Files",
                  u"MQL4\\Experts", u"MQL4\\Libraries", u"MQL4\\Files"})
                RemoveTree(folder + Text(sub));
        DeleteFileW(W(mt5 + u"terminal64.exe.started"));
    }

    void TearDown() override {
        SetWizardResourceModule(nullptr);
        SetWineHostForTesting(std::nullopt);
    }

    // Opens the wizard on the MT4-and-MT5 package and waits until the search has ended.
    std::unique_ptr<TMainForm> OpenAndSearch() {
        packageModule = std::make_unique<TResourceModule>(ExeFolder() + u"wizard_package_both.dll");
        EXPECT_TRUE(packageModule->Get());
        SetWizardResourceModule(packageModule->Get());
        auto form = OpenWizard();
        EXPECT_TRUE(PumpUntil([&] { return form->WizardPage() == PageWelcome; }, 120000))
            << "the search did not end";
        return form;
    }

    // The folder holds every file of the layout with the sample's bytes.
    void ExpectFiles(const Text& folder, const TInstalledFiles& files) {
        for (const auto& [path, bytes] : files.files)
            EXPECT_EQ(ReadFileBytes(folder + path).value_or("(missing)"), bytes)
                << ToUtf8(folder + path);
    }

    void ExpectNoFiles(const Text& folder, const TInstalledFiles& files) {
        for (const auto& [path, bytes] : files.files)
            EXPECT_FALSE(PathExists(folder + path)) << ToUtf8(folder + path);
    }
};

// Each entry of the list: its folder and its label.
std::map<Text, Text> EntriesWithLabels(const TMainForm& form) {
    std::map<Text, Text> entries;
    for (int i = 0; i < form.CLB->Count(); ++i)
        entries[form.CLB->Item(i)] = form.CLB->ItemLabel(i);
    return entries;
}

TEST_F(WinePrefixes, BothPrefixesAreListedWithTheirLabelsAndNothingElse) {
    // A data folder of the Bottles prefix whose origin.txt cannot be read (held open
    // without sharing), listed before the readable one: passed over without a message, the
    // pair after it kept.
    const Text locked = DataRootOf(bottle) + u"0LOCKED\\";
    ASSERT_TRUE(MakeFolders(locked + u"MQL4"));
    ASSERT_TRUE(WriteBytes(locked + u"origin.txt", Raw("C:\\Program Files (x86)\\Locked MT4")));
    const HANDLE holder = CreateFileW(W(locked + u"origin.txt"), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    struct TRelease {
        HANDLE handle;
        Text folder;
        ~TRelease() {
            CloseHandle(handle);
            RemoveTree(folder);
        }
    } release{holder, locked};
    auto form = OpenAndSearch();
    // The two prefixes, in the order of the locations; not the broken one, not this
    // process's own prefix under the name ~/.wine.
    std::vector<Text> found;
    for (const TWinePrefix& prefix : WizardState.WinePrefixes)
        found.push_back(prefix.Folder);
    EXPECT_EQ(found, (std::vector<Text>{mt5Prefix, bottle}));
    EXPECT_EQ(form->ProgressBar1->Position(), 26);
    form->Button_Next->Click();
    ASSERT_EQ(form->WizardPage(), PageDestination);
    // The terminals behind the links out of ~/.mt5 (its Desktop, its drive D:) are not
    // listed, nor the one of the broken prefix.
    const std::map<Text, Text> expected = {
        {mt5, u"~/.mt5"},
        {mt4, u"~/.local/share/bottles/bottles/Trading"},
    };
    EXPECT_EQ(EntriesWithLabels(*form), expected);
    for (int i = 0; i < form->CLB->Count(); ++i)
        EXPECT_FALSE(form->CLB->Checked(i));
    // Each installation folder is paired with its data folder, as a local one is.
    ASSERT_TRUE(WizardState.OriginFolderList);
    const int mt5Pair = WizardState.OriginFolderList->IndexOf(mt5);
    const int mt4Pair = WizardState.OriginFolderList->IndexOf(mt4);
    ASSERT_GE(mt5Pair, 0);
    ASSERT_GE(mt4Pair, 0);
    EXPECT_EQ((*WizardState.DataFolderList)[mt5Pair], mt5Data);
    EXPECT_EQ((*WizardState.DataFolderList)[mt4Pair], mt4Data);
    EXPECT_EQ(WizardState.OriginFolderList->Count(), 2);
    // The broken prefix is skipped without a message.
    EXPECT_TRUE(dialogs.shown.empty());
    form->Close();
}

TEST_F(WinePrefixes, SelectAllWritesEveryFileIntoBothFoldersOfEach) {
    auto form = OpenAndSearch();
    form->Button_Next->Click();
    form->Button_SelectAll->Click();
    form->Button_Next->Click();
    ASSERT_EQ(form->WizardPage(), PageCopy);
    ASSERT_FALSE(form->Log->Lines().empty());
    EXPECT_EQ(form->Log->Lines().back(), u"Done");
    ExpectFiles(mt5, Mt5Layout());
    ExpectFiles(mt5Data, Mt5Layout());
    ExpectFiles(mt4, Mt4NewLayout());
    ExpectFiles(mt4Data, Mt4NewLayout());
    // Nothing of the other platform.
    ExpectNoFiles(mt5, Mt4NewLayout());
    ExpectNoFiles(mt4, Mt5Layout());
    // Page 4 lists both folders.
    form->Button_Next->Click();
    ASSERT_EQ(form->WizardPage(), PageFinished);
    const std::vector<Text> lines = form->Log->Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), u"=> " + mt5), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), u"=> " + mt4), lines.end());
    EXPECT_TRUE(dialogs.shown.empty());
    form->Close();
}

// A folder of another prefix added with Browse is named with its prefix too.
TEST_F(WinePrefixes, BrowseIntoAnotherPrefixLabelsTheFolderWithItsPrefix) {
    const Text portable = bottle + u"drive_c\\Portable MT4\\";
    ASSERT_TRUE(MakeFolders(portable + u"MQL4"));
    ASSERT_TRUE(WriteBytes(portable + u"terminal.exe", {'M', 'Z'}));
    struct TRemove {
        Text folder;
        ~TRemove() { RemoveTree(folder); }
    } remove{portable};
    auto form = OpenAndSearch();
    form->Button_Next->Click();
    form->FolderPicker = [&](const Text&) { return std::optional<Text>(portable); };
    form->Button_Browse->Click();
    const int index = form->CLB->IndexOfExact(portable);
    ASSERT_GE(index, 0);
    EXPECT_TRUE(form->CLB->Checked(index));
    EXPECT_EQ(form->CLB->ItemLabel(index), u"~/.local/share/bottles/bottles/Trading");
    EXPECT_TRUE(dialogs.shown.empty());
    form->Close();
}

// Checks only the folder's entry and runs the copy up to page 4.
void InstallInto(TMainForm& form, const Text& folder) {
    form.Button_Next->Click();
    const int index = form.CLB->IndexOfExact(folder);
    ASSERT_GE(index, 0) << ToUtf8(folder);
    form.CLB->SetChecked(index, true);
    form.CLBClickCheck(form.CLB);
    form.Button_Next->Click();
    ASSERT_EQ(form.WizardPage(), PageCopy);
    form.Button_Next->Click();
    ASSERT_EQ(form.WizardPage(), PageFinished);
}

TEST_F(WinePrefixes, FinishStartsTheTerminalInsideItsOwnPrefix) {
    auto form = OpenAndSearch();
    InstallInto(*form, mt5);
    ASSERT_TRUE(form->CheckBox_RunMT4->Visible());
    ASSERT_TRUE(form->CheckBox_RunMT4->Checked());
    form->Button_Next->Click(); // Finish
    EXPECT_FALSE(form->Visible());
    // The stand-in reports the prefix it runs in and where its C: is on the Unix side: the
    // other prefix, not this one. A first start of a prefix takes a few seconds.
    const Text started = mt5 + u"terminal64.exe.started";
    ASSERT_TRUE(WaitUntil([&] { return ReadFileBytes(started).has_value(); }, 60000))
        << "the terminal was not started";
    Sleep(1000);
    const std::string report = ReadFileBytes(started).value_or("");
    const size_t bar = report.find('|');
    ASSERT_NE(bar, std::string::npos) << report;
    // Its C: is the other prefix's; its WINECONFIGDIR names that prefix (through whichever
    // of its drives reaches it first).
    EXPECT_EQ(report.substr(bar + 1), ToUtf8(*UnixPathOf(mt5Prefix)) + "/dosdevices/c:/\n");
    EXPECT_TRUE(report.substr(0, bar).ends_with("\\.mt5")) << report;
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << "started once";
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(WinePrefixes, WithoutAWineForThePrefixFinishOffersNoStart) {
    auto form = OpenAndSearch();
    for (TWinePrefix& prefix : WizardState.WinePrefixes)
        prefix.Wine.clear();
    InstallInto(*form, mt5);
    EXPECT_FALSE(form->CheckBox_RunMT4->Visible());
    EXPECT_FALSE(form->CheckBox_RunMT4->Checked());
    form->Button_Next->Click(); // Finish
    Sleep(3000);
    EXPECT_FALSE(PathExists(mt5 + u"terminal64.exe.started"));
}

TEST_F(WinePrefixes, VerySilentInstallsIntoThemToo) {
    TChildProcess wizard(u"\"" + Text(ORV_WIZARD_BOTH_EXE) + u"\" /VERYSILENT");
    ASSERT_TRUE(wizard.Started());
    EXPECT_EQ(wizard.WaitForExit(120000), std::optional<DWORD>(0));
    ExpectFiles(mt5, Mt5Layout());
    ExpectFiles(mt5Data, Mt5Layout());
    ExpectFiles(mt4, Mt4NewLayout());
    ExpectFiles(mt4Data, Mt4NewLayout());
}

// On Windows (told through the seam) no prefix is searched: the list holds only what this
// prefix's own folders hold, here nothing.
TEST_F(WinePrefixes, OnWindowsNoPrefixIsSearched) {
    SetWineHostForTesting(false);
    EXPECT_FALSE(RunsUnderWine());
    EXPECT_TRUE(FindOtherPrefixes(ReadWineHost()).empty());
    const Text own = Terminal(u"MetaTrader 4");
    ASSERT_TRUE(MakeFolders(own + u"MQL4"));
    auto form = OpenAndSearch();
    EXPECT_TRUE(WizardState.WinePrefixes.empty());
    form->Button_Next->Click();
    const std::map<Text, Text> expected = {{own, u""}};
    EXPECT_EQ(EntriesWithLabels(*form), expected);
    EXPECT_EQ(WizardState.OriginFolderList->Count(), 0);
    form->Close();
}

} // namespace
