// Judging and removing the package in real folders under the temporary folder, with the
// real payload resources of this executable: the states of a terminal, the files removed
// and kept, the folders the file names made, and the first file that cannot go.
#include "tests/support/TestFiles.h"
#include "base/Exception.h"
#include "base/WinSystem.h"
#include "base/WinFile.h"
#include "install/Removal.h"

#include <gtest/gtest.h>

namespace {

const std::vector<Text> kSampleManifest{u"ea:ea1 Pilot-Pack.ex4", u"ea:ea2 Pilot-Pack2.ex4",
                                        u"library:dll1 Pilot-Pack.dll",
                                        u"file:file1 Pilot-Pack.txt"};
const std::initializer_list<Text> kSampleFiles = {
    u"MQL4\\Experts\\Pilot-Pack.ex4", u"MQL4\\Experts\\Pilot-Pack2.ex4",
    u"MQL4\\Libraries\\Pilot-Pack.dll", u"MQL4\\Files\\Pilot-Pack.txt"};

class RemovalTest : public testing::Test {
protected:
    void SetUp() override {
        terminal_ = temp_.MakeFolder(u"Program Files\\MetaTrader 4");
        temp_.MakeFolder(u"Program Files\\MetaTrader 4\\MQL4\\Experts");
        data_ = temp_.MakeFolder(u"Terminal\\ABC123");
        origins_.Add(terminal_);
        dataFolders_.Add(data_);
        SetManifest(kSampleManifest);
    }

    void SetManifest(const std::vector<Text>& lines) {
        manifest_.Clear();
        for (const Text& line : lines)
            manifest_.Add(line);
    }

    TInstallRun Run() {
        return TInstallRun{.ManifestList = manifest_,
                           .OriginFolderList = origins_,
                           .DataFolderList = dataFolders_,
                           .Log = [this](const Text& line) { log_.push_back(line); },
                           .EarlierReleases = &earlier_};
    }

    void Install() {
        InstallCheckedFolders(std::vector<TCheckedFolder>{{terminal_, TPlatform::MT4}}, Run());
        log_.clear();
    }

    TPackageState State() { return JudgeTerminal({terminal_, TPlatform::MT4}, Run()); }

    TRemoveResult Remove() { return RemoveCheckedFolders({{terminal_, TPlatform::MT4}}, Run()); }

    // The message of the Exception the call raises.
    template <typename F> std::string MessageOf(F&& call) {
        try {
            call();
        } catch (const Exception& error) {
            return ToUtf8(error.Message());
        }
        return "(no exception)";
    }

    TTempFolder temp_;
    Text terminal_, data_;
    TextList manifest_, origins_, dataFolders_;
    TEarlierReleases earlier_;
    std::vector<Text> log_;
    const std::string file1_ = "Just a text file for test";
};

TReleaseFile ReleaseFileOf(const std::string& bytes, const Text& name) {
    return {bytes.size(), Sha256({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}),
            name};
}

// The states, from the files in both folders of the terminal, changed one at a time.
TEST_F(RemovalTest, StatesOfATerminal) {
    EXPECT_EQ(State(), TPackageState::NotInstalled);
    Install();
    EXPECT_EQ(State(), TPackageState::Installed);

    const Text text = data_ + u"MQL4\\Files\\Pilot-Pack.txt";
    // Same size, other bytes: compared byte by byte.
    WriteFileBytes(text, "Just a text file for TEST");
    EXPECT_EQ(State(), TPackageState::OtherVersion);
    // Other size.
    WriteFileBytes(text, "an older text");
    EXPECT_EQ(State(), TPackageState::OtherVersion);
    // Known as an earlier release's file.
    earlier_ = TEarlierReleases({ReleaseFileOf("an older text", u"Pilot-Pack.txt")});
    EXPECT_EQ(State(), TPackageState::EarlierRelease);
    // A partial install: one file missing, the others this package's.
    WriteFileBytes(text, file1_);
    EXPECT_EQ(State(), TPackageState::Installed);
    ASSERT_TRUE(DeleteFileW(W(terminal_ + u"MQL4\\Experts\\Pilot-Pack2.ex4")));
    EXPECT_EQ(State(), TPackageState::OtherVersion);
    // A folder where a file should be.
    ASSERT_TRUE(CreateDirectoryW(W(terminal_ + u"MQL4\\Experts\\Pilot-Pack2.ex4"), nullptr));
    EXPECT_EQ(State(), TPackageState::OtherVersion);

    // Only the data folder's files are left: still there.
    RemoveTree(terminal_ + u"MQL4\\Experts\\Pilot-Pack2.ex4");
    for (const Text& file : kSampleFiles)
        DeleteFileW(W(terminal_ + file));
    EXPECT_EQ(State(), TPackageState::OtherVersion);
    for (const Text& file : kSampleFiles)
        DeleteFileW(W(data_ + file));
    EXPECT_EQ(State(), TPackageState::NotInstalled);
}

// A sound goes into the installation folder only: judging and removing look for it there
// alone, so the terminal is installed with its data folder holding no sound, and both
// folders are left without the package.
TEST_F(RemovalTest, ASoundIsLookedForInTheInstallationFolderOnly) {
    SetManifest({u"ea:ea1 Pilot-Pack.ex4", u"sound:file1 Pilot-Pack.wav"});
    Install();
    ASSERT_TRUE(FileExists(terminal_ + u"Sounds\\Pilot-Pack.wav"));
    ASSERT_FALSE(FileExists(data_ + u"Sounds\\Pilot-Pack.wav"));
    EXPECT_EQ(State(), TPackageState::Installed);
    EXPECT_EQ(Remove().FilesRemoved, 3);
    EXPECT_FALSE(FileExists(terminal_ + u"Sounds\\Pilot-Pack.wav"));
    EXPECT_EQ(State(), TPackageState::NotInstalled);
}

// Every file with this package's bytes goes, from the data folder first; a changed file
// and a user's file beside them stay, the changed one named in the log; the terminal's
// own folders stay, emptied or not.
TEST_F(RemovalTest, RemovesThePackagesFilesAndKeepsOthers) {
    Install();
    const Text changed = terminal_ + u"MQL4\\Experts\\Pilot-Pack2.ex4";
    WriteFileBytes(changed, "the trader's own edit");
    const Text own = data_ + u"MQL4\\Experts\\Mine.ex4";
    WriteFileBytes(own, "the trader's own expert");

    const TRemoveResult result = Remove();

    std::vector<Text> expected;
    for (const Text& file : kSampleFiles)
        expected.push_back(u"Removed ... " + data_ + file);
    expected.push_back(u"Removed ... " + terminal_ + u"MQL4\\Experts\\Pilot-Pack.ex4");
    expected.push_back(u"Kept ... " + changed + u" (not this product's file)");
    expected.push_back(u"Removed ... " + terminal_ + u"MQL4\\Libraries\\Pilot-Pack.dll");
    expected.push_back(u"Removed ... " + terminal_ + u"MQL4\\Files\\Pilot-Pack.txt");
    EXPECT_EQ(log_, expected);
    EXPECT_EQ(result.FilesRemoved, 7);
    EXPECT_EQ(result.FilesKept, 1);
    EXPECT_EQ(ListTree(data_),
              (std::vector<Text>{u"MQL4\\", u"MQL4\\Experts\\", u"MQL4\\Experts\\Mine.ex4",
                                 u"MQL4\\Files\\", u"MQL4\\Libraries\\"}));
    EXPECT_EQ(ListTree(terminal_),
              (std::vector<Text>{u"MQL4\\", u"MQL4\\Experts\\", u"MQL4\\Experts\\Pilot-Pack2.ex4",
                                 u"MQL4\\Files\\", u"MQL4\\Libraries\\"}));
    EXPECT_EQ(ReadFileBytes(own), "the trader's own expert");
    EXPECT_EQ(ReadFileBytes(changed), "the trader's own edit");
    EXPECT_EQ(State(), TPackageState::OtherVersion) << "the kept file";

    // Nothing left of the package: a second run removes nothing.
    log_.clear();
    EXPECT_EQ(Remove().FilesRemoved, 0);
    EXPECT_EQ(log_, std::vector<Text>{u"Kept ... " + changed + u" (not this product's file)"});
}

// An earlier release's file goes as this package's does.
TEST_F(RemovalTest, RemovesAnEarlierReleasesFiles) {
    Install();
    const Text text = terminal_ + u"MQL4\\Files\\Pilot-Pack.txt";
    WriteFileBytes(text, "release 1.0's text");
    earlier_ = TEarlierReleases({ReleaseFileOf("release 1.0's text", u"Pilot-Pack.txt")});
    EXPECT_EQ(Remove().FilesKept, 0);
    EXPECT_EQ(GetFileAttributesW(W(text)), INVALID_FILE_ATTRIBUTES);
}

// The folders a file name makes go when they are empty, innermost first; one that holds a
// user's file stays, and so does every folder above it.
TEST_F(RemovalTest, RemovesTheFoldersTheFileNamesMadeWhenEmpty) {
    SetManifest({u"include:file1 Pilot\\Deep\\Common.mqh", u"include:ea1 Pilot\\Other.mqh",
                 u"ea:ea1 Pilot-Pack.ex4"});
    Install();
    const Text include = terminal_ + u"MQL4\\Include\\";
    ASSERT_EQ(ReadFileBytes(include + u"Pilot\\Deep\\Common.mqh"), file1_);

    WriteFileBytes(data_ + u"MQL4\\Include\\Pilot\\Mine.mqh", "the trader's");
    Remove();

    EXPECT_EQ(ListTree(data_ + u"MQL4\\Include\\"),
              (std::vector<Text>{u"Pilot\\", u"Pilot\\Mine.mqh"}));
    EXPECT_EQ(ListTree(include), std::vector<Text>{}) << "the terminal's Include folder stays";
    EXPECT_TRUE(FolderExists(include));
    const std::vector<Text> folderLines(log_.end() - 2, log_.end());
    EXPECT_EQ(folderLines, (std::vector<Text>{u"Removed folder ... " + include + u"Pilot\\Deep",
                                              u"Removed folder ... " + include + u"Pilot"}));
    EXPECT_NE(std::find(log_.begin(), log_.end(),
                        u"Removed folder ... " + data_ + u"MQL4\\Include\\Pilot\\Deep"),
              log_.end());
}

// A file that cannot be removed ends the run with its name and the system's reason: the
// files after it are untouched. A read-only file, and one held open by this process
// without delete sharing.
TEST_F(RemovalTest, AFileThatCannotBeRemovedEndsTheRun) {
    const struct {
        const char* name;
        bool readOnly;
        DWORD error;
    } cases[] = {{"read-only", true, ERROR_ACCESS_DENIED},
                 {"held open", false, ERROR_SHARING_VIOLATION}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Install();
        const Text dll = data_ + u"MQL4\\Libraries\\Pilot-Pack.dll";
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.readOnly)
            ASSERT_TRUE(SetFileAttributesW(W(dll), FILE_ATTRIBUTE_READONLY));
        else
            held = CreateFileW(W(dll), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                               nullptr);

        const std::string message = MessageOf([&] { Remove(); });

        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        SetFileAttributesW(W(dll), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(message, "Cannot remove file \"" + ToUtf8(dll) + "\". " +
                               ToUtf8(TrimmedSystemText(c.error)));
        EXPECT_EQ(log_.back(), u"Removed ... " + dll);
        EXPECT_EQ(log_.size(), 3u);
        EXPECT_TRUE(FileExists(dll));
        EXPECT_TRUE(FileExists(data_ + u"MQL4\\Files\\Pilot-Pack.txt"));
        for (const Text& file : kSampleFiles)
            EXPECT_TRUE(FileExists(terminal_ + file)) << ToUtf8(file);
        log_.clear();
    }
}

} // namespace
