// Links in a target's path: a junction or symbolic link that a non-administrator put in
// place of a folder (or file) the wizard writes to must not lead the elevated copy step
// elsewhere. Wine gives every file the user as owner, so the refusing branch runs here
// through the seams of InstallerTesting.h: the rule turned on, and the owner a link reports
// chosen by the test. The links are real Linux symbolic links, which Wine reports as
// reparse points when they point at folders.
#include "tests/support/TestFiles.h"
#include "base/Exception.h"
#include "install/Installer.h"
#include "install/InstallerTesting.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

const Text kAdministrators = u"S-1-5-32-544";
const Text kSystem = u"S-1-5-18";
const Text kTrustedInstaller = u"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
const Text kWineUser = u"S-1-5-21-0-0-0-1000";
const std::string kOldContent = "the system's own file";
// ERROR_UNTRUSTED_MOUNT_POINT, missing from older headers.
constexpr DWORD kUntrustedMountPoint = 448;

bool UnderWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Every file below a folder with its bytes: equal states mean nothing was added, removed
// or written there.
std::map<Text, std::string> Contents(const Text& root) {
    std::map<Text, std::string> contents;
    for (const Text& entry : ListTree(root))
        contents[entry] = entry.back() == u'\\' ? "" : ReadFileBytes(root + entry).value_or("?");
    return contents;
}

// Puts the seams back whatever a test did.
struct TSeams {
    int ownerLookups = 0;
    explicit TSeams(std::optional<bool> check, std::optional<Text> owner = std::nullopt) {
        CheckLinksForTesting(check);
        if (owner)
            SetLinkOwnerLookupForTesting([this, sid = *owner](HANDLE) {
                ++ownerLookups;
                return sid;
            });
    }
    ~TSeams() {
        CheckLinksForTesting(std::nullopt);
        SetLinkOwnerLookupForTesting(nullptr);
    }
};

// A terminal folder "MT4" (new layout) and, beside it, "System" standing for a folder the
// user may not write to, shaped like the terminal so that a link into it would take the
// package's files. One of the levels of "MT4" is replaced by a link into "System".
class LinkGuard : public testing::Test {
protected:
    void SetUp() override {
        if (!UnderWine())
            GTEST_SKIP() << "the links are made on the Linux side";
        system_ = temp_.MakeFolder(u"System");
        temp_.MakeFolder(u"System\\MQL4\\Experts");
        temp_.MakeFolder(u"System\\MQL4\\Files\\Notes");
        WriteFileBytes(system_ + u"MQL4\\Experts\\Pilot-Pack.ex4", kOldContent);
        WriteFileBytes(system_ + u"MQL4\\Files\\Notes\\Read.txt", kOldContent);
        manifest_.Add(u"ea:ea1 Pilot-Pack.ex4");
        manifest_.Add(u"file:file1 Notes\\Read.txt");
        before_ = Contents(system_);
    }
    void TearDown() override {
        for (const Text& link : links_)
            EXPECT_TRUE(RemoveLinuxLink(link)) << ToUtf8(link);
    }

    // A terminal folder with the level at relative (empty: the terminal folder itself) made
    // a link to the same level of "System"; the levels above it are real folders.
    Text TerminalWithLinkAt(const Text& name, const Text& relative) {
        const Text target = temp_.Path() + name + u"\\";
        if (relative.empty()) {
            Link(temp_.Path() + name, system_);
            return target;
        }
        const size_t cut = relative.find_last_of(u'\\');
        temp_.MakeFolder(name + u"\\" + (cut == Text::npos ? Text() : relative.substr(0, cut)));
        Link(target + relative, system_ + relative);
        return target;
    }

    void Link(const Text& link, const Text& to) {
        ASSERT_TRUE(MakeLinuxLink(link, to)) << ToUtf8(link);
        links_.push_back(link);
        // What the rule looks at: Wine reports a link to a folder as a reparse point.
        ASSERT_EQ(GetFileAttributesW(W(link)) &
                      (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY),
                  static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY));
    }

    TInstallRun Run() {
        return TInstallRun{.ManifestList = manifest_,
                           .OriginFolderList = none_,
                           .DataFolderList = none_,
                           .Log = [this](const Text& line) { log_.push_back(line); }};
    }

    // The message of the run's failure, or empty when it ended normally.
    Text Install(const Text& target) {
        try {
            result_ = InstallPackageInto(target, TFolderLayout::NewLayout, Run());
        } catch (const Exception& error) {
            return error.Message();
        }
        return Text();
    }

    TTempFolder temp_;
    Text system_;
    std::vector<Text> links_;
    std::map<Text, std::string> before_;
    TextList manifest_, none_;
    TInstallResult result_;
    std::vector<Text> log_;
};

struct TLinkCase {
    const char* what;
    Text level;         // below the terminal folder; empty: the terminal folder itself
    Text refusedFile;   // the line that fails, below the terminal folder
    size_t linesLogged; // up to and with the refused file
};

const TLinkCase kLinkCases[] = {
    {"the terminal folder itself", u"", u"MQL4\\Experts\\Pilot-Pack.ex4", 1},
    {"the layout's MQL4 folder", u"MQL4", u"MQL4\\Experts\\Pilot-Pack.ex4", 1},
    {"the type's folder", u"MQL4\\Experts", u"MQL4\\Experts\\Pilot-Pack.ex4", 1},
    {"a folder the file name holds", u"MQL4\\Files\\Notes", u"MQL4\\Files\\Notes\\Read.txt", 2},
};

} // namespace

TEST(LinkOwnerRule, OnlyAdministratorsSystemAndTrustedInstallerAreTrusted) {
    const std::pair<Text, bool> cases[] = {
        {kAdministrators, true},
        {kSystem, true},
        {kTrustedInstaller, true},
        {kWineUser, false}, // what Wine reports for every file
        {u"S-1-5-21-1004336348-1177238915-682003330-1001", false}, // a user of a Windows PC
        {u"S-1-5-32-545", false},                                  // Users
        {u"S-1-1-0", false},                                       // Everyone
        {u"S-1-5-11", false},                                      // Authenticated Users
        {u"S-1-5-19", false},                                      // LOCAL SERVICE
        {u"S-1-5-32-5440", false},
        {u"S-1-5-32-54", false},
        {u"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478465", false},
        {u"", false}, // the owner could not be read
    };
    for (const auto& [sid, trusted] : cases)
        EXPECT_EQ(IsTrustedLinkOwner(sid), trusted) << ToUtf8(sid);
}

// A link at each level, made by a user: the line whose path goes through it fails as a
// file that cannot be created, before anything is written through the link; lines before
// it are written, nothing after it. The owner is asked for links only.
TEST_F(LinkGuard, LinkOwnedByAUserIsRefusedAtEveryLevel) {
    int n = 0;
    for (const TLinkCase& c : kLinkCases) {
        SCOPED_TRACE(c.what);
        log_.clear();
        const Text target = TerminalWithLinkAt(u"MT4-" + FromUtf8(std::to_string(++n)), c.level);
        TSeams seams(true, kWineUser);

        const Text message = Install(target);

        EXPECT_EQ(message, u"Cannot create file \"" + target + c.refusedFile + u"\". " +
                               TrimmedSystemText(kUntrustedMountPoint));
        EXPECT_EQ(seams.ownerLookups, 1);
        ASSERT_EQ(log_.size(), c.linesLogged);
        EXPECT_EQ(log_.back(), u"Extracting ... " + target + c.refusedFile);
        EXPECT_EQ(Contents(system_), before_) << "written through the link";
        if (c.linesLogged == 2) {
            EXPECT_EQ(ReadFileBytes(target + u"MQL4\\Experts\\Pilot-Pack.ex4"),
                      ReadFileBytes(DataFile(u"ea1.bin")));
        }
    }
}

// The same links made by an administrator, SYSTEM or TrustedInstaller are followed, and so
// is every link under Wine when the platform decides (no seam).
TEST_F(LinkGuard, LinkOwnedByAnAdministratorOrUnderWineIsFollowed) {
    const std::optional<Text> owners[] = {kAdministrators, kSystem, kTrustedInstaller,
                                          std::nullopt};
    int n = 0;
    for (const std::optional<Text>& owner : owners) {
        SCOPED_TRACE(owner ? ToUtf8(*owner) : "Wine, no seam");
        const Text target = TerminalWithLinkAt(u"MT4-" + FromUtf8(std::to_string(++n)), u"MQL4");
        TSeams seams(owner ? std::optional<bool>(true) : std::nullopt, owner);

        EXPECT_EQ(Install(target), u"");

        EXPECT_EQ(seams.ownerLookups, owner ? 1 : 0);
        EXPECT_EQ(ReadFileBytes(system_ + u"MQL4\\Experts\\Pilot-Pack.ex4"),
                  ReadFileBytes(DataFile(u"ea1.bin")));
        EXPECT_EQ(ReadFileBytes(system_ + u"MQL4\\Files\\Notes\\Read.txt"),
                  ReadFileBytes(DataFile(u"file1.txt")));
        EXPECT_EQ(result_.FilesMissing, 0);
        WriteFileBytes(system_ + u"MQL4\\Experts\\Pilot-Pack.ex4", kOldContent);
        WriteFileBytes(system_ + u"MQL4\\Files\\Notes\\Read.txt", kOldContent);
    }
}

// The system's own owner lookup, with the rule on: Wine reports the user for the link, so
// it is refused as a user's link is on Windows.
TEST_F(LinkGuard, SystemOwnerLookupRefusesAWineLinkWhenTheRuleIsOn) {
    const Text target = TerminalWithLinkAt(u"MT4", u"MQL4\\Experts");
    TSeams seams(true);
    EXPECT_EQ(Install(target), u"Cannot create file \"" + target +
                                   u"MQL4\\Experts\\Pilot-Pack.ex4\". " +
                                   TrimmedSystemText(kUntrustedMountPoint));
    EXPECT_EQ(Contents(system_), before_);
}

// Without links the rule changes nothing: every level is checked, no owner is asked, the
// files are written. While the package is being written, the checked folders cannot be
// renamed (to put a link in their place); afterwards they can.
TEST_F(LinkGuard, CheckedFoldersAreHeldUntilThePackageIsWritten) {
    const Text target = temp_.MakeFolder(u"Plain");
    temp_.MakeFolder(u"Plain\\MQL4\\Experts");
    TSeams seams(true, kWineUser);
    DWORD renameError = ERROR_SUCCESS;
    bool renamed = true;
    TInstallRun run = Run();
    run.Log = [&](const Text& line) {
        log_.push_back(line);
        if (log_.size() == 2) { // the first file is written, the second not yet
            renamed = MoveFileW(W(target + u"MQL4\\Experts"), W(target + u"MQL4\\Moved"));
            renameError = GetLastError();
        }
    };
    result_ = InstallPackageInto(target, TFolderLayout::NewLayout, run);

    EXPECT_FALSE(renamed);
    EXPECT_EQ(renameError, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(seams.ownerLookups, 0);
    EXPECT_EQ(ListTree(target),
              (std::vector<Text>{u"MQL4\\", u"MQL4\\Experts\\", u"MQL4\\Experts\\Pilot-Pack.ex4",
                                 u"MQL4\\Files\\", u"MQL4\\Files\\Notes\\",
                                 u"MQL4\\Files\\Notes\\Read.txt"}));
    EXPECT_TRUE(MoveFileW(W(target + u"MQL4\\Experts"), W(target + u"MQL4\\Moved")));
}
