// An update and a removal across releases, through real processes: orvane-pack packs a
// first release and a second one that records the first with --previous, --show lists what
// is recorded, and the built installers install, judge and remove under Wine: the earlier
// release's files go, the folders the file names made go when empty, and a DLL that another
// program has loaded is renamed aside.
#include "tests/support/TestFiles.h"
#include "tests/support/TestProcess.h"
#include "tests/tools/PackToolSupport.h"
#include "base/Sha256.h"
#include "install/AsideName.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const Text kSource = FromW(ORV_SOURCE_DIR);
const Text kAnsweringDll = FromW(ORV_ANSWERING_DLL);
const Text kLoadLibrary = FromW(ORV_LOAD_LIBRARY_EXE);

// The platform whose terminals load the DLL this build makes: MetaTrader 5 loads only x86-64
// DLLs and MetaTrader 4 only i386 ones, and the program that holds the DLL loaded is of this
// build too.
struct TTestPlatform {
    const char16_t* terminalFolder;
    const char16_t* mql;
    const char16_t* program;
    const char16_t* manifest;
    const char* expert;
};
constexpr TTestPlatform kPlatform =
    sizeof(void*) == 8
        ? TTestPlatform{u"MetaTrader 5", u"MQL5", u"terminal64.exe", u"LIST5", "Pilot-Pack.ex5"}
        : TTestPlatform{u"MetaTrader 4", u"MQL4", u"terminal.exe", u"LIST", "Pilot-Pack.ex4"};
const Text kMql = Text(kPlatform.mql) + u"\\";

std::string Bytes(const Text& path) {
    return ReadFileBytes(path).value_or("(missing)");
}

// The log file's text after its byte-order mark.
Text LogText(const Text& path) {
    const std::string bytes = ReadFileBytes(path).value_or("");
    return FromUtf8(bytes.size() >= 3 ? bytes.substr(3) : bytes);
}

class EarlierRelease : public testing::Test {
protected:
    void SetUp() override {
        dll_ = Bytes(kAnsweringDll);
        ASSERT_GT(dll_.size(), 1000u);
        first_ = Pack(u"v1", "the first release's expert");
        ASSERT_FALSE(first_.empty());
        terminal_ = temp_.MakeFolder(kPlatform.terminalFolder);
        temp_.MakeFolder(Text(kPlatform.terminalFolder) + u"\\" + kMql + u"Experts");
        WriteFileBytes(terminal_ + kPlatform.program, "MZ");
    }

    // A package for the terminals of the build's platform: an expert, an include file in a
    // subfolder of its own and a DLL; packed into an installer; gives its path (empty when packing
    // failed).
    Text Pack(const Text& name, const std::string& expert, std::vector<Text> previous = {}) {
        const Text folder = temp_.MakeFolder(u"package " + name);
        const Text payload = temp_.MakeFolder(u"package " + name + u"\\payload");
        WriteFileBytes(folder + u"APPINFO",
                       *ReadFileBytes(kSource + u"\\resources\\sample\\APPINFO"));
        WriteFileBytes(folder + kPlatform.manifest,
                       std::string("ea:ea1 ") + kPlatform.expert +
                           "\r\ninclude:inc1 Pilot\\Common.mqh\r\nlibrary:dll1 Pilot-Pack.dll\r\n");
        WriteFileBytes(payload + u"EA1", expert);
        WriteFileBytes(payload + u"INC1", "// the common include file");
        WriteFileBytes(payload + u"DLL1", dll_);
        const Text out = temp_.Path() + u"setup " + name + u".exe";
        std::vector<Text> args = {u"--package", folder, u"--out", out};
        for (const Text& old : previous)
            args.insert(args.end(), {u"--previous", old});
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.code, 0u) << Show(run);
        return run.code == 0 ? out : Text();
    }

    // Runs an installer with the switches and the /LOG file; its exit code.
    DWORD Setup(const Text& installer, const Text& switches) {
        TChildProcess child(u"\"" + installer + u"\" " + switches + u" /LOG=\"" + log_ + u"\"");
        EXPECT_TRUE(child.Started());
        return child.WaitForExit(60000).value_or(9999);
    }

    Text Expert() const { return terminal_ + kMql + u"Experts\\" + FromUtf8(kPlatform.expert); }
    Text Include() const { return terminal_ + kMql + u"Include\\Pilot\\Common.mqh"; }
    Text Library() const { return terminal_ + kMql + u"Libraries\\Pilot-Pack.dll"; }
    Text Dir() const { return u"/DIR=\"" + terminal_.substr(0, terminal_.size() - 1) + u"\""; }

    TTempFolder temp_;
    std::string dll_;
    Text first_;
    Text terminal_;
    const Text log_ = temp_.Path() + u"setup.log";
};

// --show lists the sizes and digests recorded, one line a file of the first release.
TEST_F(EarlierRelease, ShowListsWhatIsRecorded) {
    const Text second = Pack(u"v2", "the second release's expert", {first_});
    ASSERT_FALSE(second.empty());
    const ToolRun shown = RunTool({u"--show", second});
    ASSERT_EQ(shown.code, 0u) << Show(shown);
    const std::string expert = "the first release's expert";
    const std::string digest = ToUtf8(
        DigestText(Sha256({reinterpret_cast<const uint8_t*>(expert.data()), expert.size()})));
    EXPECT_NE(shown.out.find("Earlier releases (PREVIOUS): 3 files"), std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find(std::to_string(expert.size()) + " " + digest + " " + kPlatform.expert),
              std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find("Pilot\\Common.mqh"), std::string::npos) << shown.out;

    // Without --previous nothing is recorded; a package folder as OLD records its payload.
    const ToolRun plain = RunTool({u"--show", first_});
    EXPECT_NE(plain.out.find("Earlier releases (PREVIOUS): none"), std::string::npos) << plain.out;
    const Text third = Pack(u"v3", "the third", {temp_.Path() + u"package v1"});
    const ToolRun fromFolder = RunTool({u"--show", third});
    EXPECT_NE(fromFolder.out.find(std::to_string(expert.size()) + " " + digest + " EA1"),
              std::string::npos)
        << fromFolder.out;
    // Not a release at all.
    const ToolRun bad =
        RunTool({u"--package", temp_.Path() + u"package v1", u"--out", temp_.Path() + u"x.exe",
                 u"--previous", temp_.Path() + u"nothing"});
    EXPECT_EQ(bad.code, 2u) << Show(bad);
    EXPECT_FALSE(FileExists(temp_.Path() + u"x.exe"));
}

// The first release installed; the second release knows it: its removal takes the first
// release's expert too, and the subfolder its include file made. Without --previous the
// first release's expert is kept and named.
TEST_F(EarlierRelease, RemovalTakesAnEarlierReleaseKnownByPrevious) {
    const Text knowing = Pack(u"v2", "the second release's expert", {first_});
    const Text unknowing = Pack(u"v2b", "the second release's expert");
    ASSERT_FALSE(knowing.empty());
    ASSERT_FALSE(unknowing.empty());
    for (const bool known : {false, true}) {
        SCOPED_TRACE(known ? "with --previous" : "without --previous");
        ASSERT_EQ(Setup(first_, u"/VERYSILENT " + Dir()), 0u);
        ASSERT_EQ(Bytes(Expert()), "the first release's expert");

        ASSERT_EQ(Setup(known ? knowing : unknowing, u"/VERYSILENT /REMOVE " + Dir()), 0u);

        const Text log = LogText(log_);
        EXPECT_FALSE(FileExists(Include()));
        EXPECT_FALSE(FileExists(Library()));
        EXPECT_EQ(FileExists(Expert()), !known);
        EXPECT_EQ(log.find(u"Kept ... " + Expert() + u" (not this product's file)") != Text::npos,
                  !known)
            << ToUtf8(log);
        EXPECT_FALSE(FolderExists(terminal_ + kMql + u"Include\\Pilot"));
        EXPECT_TRUE(FolderExists(terminal_ + kMql + u"Include"));
        EXPECT_TRUE(FolderExists(terminal_ + kMql + u"Experts"));
        EXPECT_NE(log.find(u"Removed folder ... " + terminal_ + kMql + u"Include\\Pilot"),
                  Text::npos)
            << ToUtf8(log);
        DeleteFileW(W(Expert()));
    }
}

// A subfolder the file names made stays while it holds a trader's file.
TEST_F(EarlierRelease, TheSubfolderStaysWhenItHoldsATradersFile) {
    ASSERT_EQ(Setup(first_, u"/VERYSILENT " + Dir()), 0u);
    WriteFileBytes(terminal_ + kMql + u"Include\\Pilot\\Mine.mqh", "the trader's own");
    ASSERT_EQ(Setup(first_, u"/VERYSILENT /REMOVE " + Dir()), 0u);
    EXPECT_EQ(ListFolder(terminal_ + kMql + u"Include\\Pilot"), std::vector<Text>{u"Mine.mqh"});
    EXPECT_FALSE(FileExists(Include()));
}

// /UPDATE from the first release to the second, which then judges the terminal installed.
TEST_F(EarlierRelease, UpdateReplacesTheEarlierRelease) {
    const Text second = Pack(u"v2", "the second release's expert", {first_});
    ASSERT_EQ(Setup(first_, u"/VERYSILENT " + Dir()), 0u);
    ASSERT_EQ(Setup(second, u"/VERYSILENT /UPDATE " + Dir()), 0u);
    EXPECT_EQ(Bytes(Expert()), "the second release's expert");
    // Installed now: a removal by the first release keeps the second's expert.
    ASSERT_EQ(Setup(first_, u"/VERYSILENT /REMOVE " + Dir()), 0u);
    EXPECT_TRUE(FileExists(Expert()));
    EXPECT_FALSE(FileExists(Library()));
}

// A DLL that another program has loaded, as a running terminal keeps its experts' DLLs:
// the removal renames it aside (hidden, deleted now or at the next restart), the real name
// is free at once, the run ends with 0 and the program's copy still works.
TEST_F(EarlierRelease, RemovalRenamesALoadedDllAside) {
    ASSERT_EQ(Setup(first_, u"/VERYSILENT " + Dir()), 0u);
    ASSERT_EQ(Bytes(Library()), dll_);
    const Text suffix = FromUtf8(std::to_string(GetCurrentProcessId()));
    const Text readyName = u"orv-remove-ready-" + suffix;
    const Text releaseName = u"orv-remove-release-" + suffix;
    const HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, W(readyName));
    const HANDLE release = CreateEventW(nullptr, TRUE, FALSE, W(releaseName));
    TChildProcess terminal(u"\"" + kLoadLibrary + u"\" \"" + Library() + u"\" " + readyName + u" " +
                           releaseName);
    ASSERT_EQ(WaitForSingleObject(ready, 20000), WAIT_OBJECT_0) << "the DLL was not loaded";

    const DWORD code = Setup(first_, u"/VERYSILENT /REMOVE " + Dir());

    EXPECT_EQ(code, 0u) << ToUtf8(LogText(log_));
    EXPECT_FALSE(FileExists(Library()));
    for (const Text& name : ListFolder(terminal_ + kMql + u"Libraries")) {
        EXPECT_TRUE(IsAsideFileName(name)) << ToUtf8(name);
        EXPECT_TRUE(GetFileAttributesW(W(terminal_ + kMql + u"Libraries\\" + name)) &
                    FILE_ATTRIBUTE_HIDDEN);
    }
    EXPECT_EQ(WaitForSingleObject(terminal.Handle(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(release);
    EXPECT_EQ(terminal.WaitForExit(), 41u) << "the program's copy did not answer";
    CloseHandle(ready);
    CloseHandle(release);
}

} // namespace
