// Terminal discovery under conditions that change while the wizard runs, in the real
// wizard window. The test points the registry at folders of its own (as the discovery
// tests do) and puts the values back when it ends.
#include "tests/discovery/TerminalTestSupport.h"
#include "base/WinSystem.h"
#include "tests/support/TestFiles.h"
#include "tests/wizard/WizardTestSupport.h"

#include <gtest/gtest.h>

namespace {

class DiscoveryFaults : public testing::Test {
protected:
    void SetUp() override {
        programFiles_ = temp_.Path() + u"Program Files (x86)";
        dataRoot_ = temp_.Path() + u"Roaming\\MetaQuotes\\Terminal\\";
        ASSERT_TRUE(MakeFolders(programFiles_));
        ASSERT_TRUE(MakeFolders(dataRoot_));
        ASSERT_TRUE(programFilesDir_.SetText(programFiles_));
        ASSERT_TRUE(appDataDir_.SetText(temp_.Path() + u"Roaming"));
        ASSERT_NE(package_.Get(), nullptr);
        SetWizardResourceModule(package_.Get());
    }
    void TearDown() override { SetWizardResourceModule(nullptr); }

    TTempFolder temp_;
    ScopedRegistryValue programFilesDir_{HKEY_LOCAL_MACHINE, kCurrentVersion, u"ProgramFilesDir"};
    ScopedRegistryValue appDataDir_{HKEY_CURRENT_USER, kShellFolders, u"AppData"};
    Text programFiles_;
    Text dataRoot_;
    TResourceModule package_{ExeFolder() + u"reliability_package_two.dll"};
};

} // namespace

// A terminal's data folder is paired at start-up and removed while the walk runs (the user
// removed the terminal's data meanwhile). The walk ends as usual; the pair stays, so the
// copy step writes the package into the data folder as it does for every pair, making the
// folders again, and into the terminal folder. No error is shown.
TEST_F(DiscoveryFaults, DataFolderThatVanishesDuringTheWalk) {
    const Text terminal = programFiles_ + u"\\MetaTrader 4\\";
    ASSERT_TRUE(MakeFolders(terminal + u"MQL4"));
    ASSERT_TRUE(WriteBytes(terminal + u"terminal.exe", {'M', 'Z'}));
    // More folders to walk, so that the removal happens in the middle of the walk.
    for (const Text name : {u"Alpha", u"Beta", u"Gamma", u"Zulu"})
        ASSERT_TRUE(MakeFolders(programFiles_ + u"\\" + name + u"\\bin"));
    const Text data = dataRoot_ + u"0123456789ABCDEF\\";
    ASSERT_TRUE(MakeFolders(data + u"MQL4\\Experts"));
    ASSERT_TRUE(WriteBytes(data + u"origin.txt", Utf8Bytes(programFiles_ + u"\\MetaTrader 4")));

    DialogRecorder dialogs;
    auto form = OpenWizard();
    ASSERT_EQ(WizardState.DataFolderList ? WizardState.DataFolderList->Count() : 0, 1);
    // Removed when the walk has finished its first directory.
    bool removed = false;
    const TNotifyEvent directoryDone = form->TreeScanner->OnDirectoryDone;
    form->TreeScanner->OnDirectoryDone = [&](TComponent* sender) {
        if (!removed) {
            RemoveTree(data);
            removed = true;
        }
        directoryDone(sender);
    };
    ASSERT_TRUE(PumpUntil([&] { return form->WizardPage() == PageWelcome; }, 30000));
    ASSERT_TRUE(removed);
    ASSERT_EQ(GetFileAttributesW(W(data)), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(dialogs.shown.empty());
    // The installation folder is listed once: from origin.txt and again by the walk.
    ASSERT_EQ(form->CLB->Count(), 1);
    EXPECT_EQ(form->CLB->Item(0), terminal);

    form->Button_Next->Click();
    form->CLB->SetChecked(0, true);
    form->CLBClickCheck(form->CLB);
    SendMessageW(form->Button_Next->Handle(), BM_CLICK, 0, 0);

    EXPECT_TRUE(dialogs.shown.empty());
    ASSERT_FALSE(form->Log->Lines().empty());
    EXPECT_EQ(form->Log->Lines().back(), u"Done");
    EXPECT_EQ(form->Log->Lines().size(), 5u);
    EXPECT_EQ(ListTree(data),
              (std::vector<Text>{u"MQL4\\", u"MQL4\\Experts\\", u"MQL4\\Experts\\Pilot-Pack.ex4",
                                 u"MQL4\\Files\\", u"MQL4\\Files\\Pilot-Pack.txt"}));
    EXPECT_EQ(ReadFileBytes(terminal + u"MQL4\\Files\\Pilot-Pack.txt"),
              "Just a text file for test");
}
