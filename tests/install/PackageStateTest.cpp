// The rules of where the product already is: the three states (and the earlier release),
// what a removal takes away, the record of earlier releases, the folders a file name makes.
#include "install/PackageState.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using enum TFileMatch;

TEST(PackageState, StatesFromTheFilesMatches) {
    const struct {
        std::vector<TFileMatch> files;
        TPackageState state;
    } cases[] = {
        {{}, TPackageState::NotInstalled},
        {{Missing}, TPackageState::NotInstalled},
        {{Missing, Missing, Missing}, TPackageState::NotInstalled},
        {{ThisPackage}, TPackageState::Installed},
        {{ThisPackage, ThisPackage, ThisPackage}, TPackageState::Installed},
        // A partial install.
        {{ThisPackage, Missing}, TPackageState::OtherVersion},
        {{Missing, Missing, ThisPackage}, TPackageState::OtherVersion},
        // A changed file, another product's file of the same name, an unknown release.
        {{ThisPackage, Foreign}, TPackageState::OtherVersion},
        {{Foreign}, TPackageState::OtherVersion},
        {{Foreign, Missing}, TPackageState::OtherVersion},
        // An earlier release: every present file that is not this package's is known.
        {{EarlierRelease}, TPackageState::EarlierRelease},
        {{EarlierRelease, ThisPackage}, TPackageState::EarlierRelease},
        {{EarlierRelease, Missing}, TPackageState::EarlierRelease},
        {{EarlierRelease, Foreign}, TPackageState::OtherVersion},
        {{EarlierRelease, ThisPackage, Foreign}, TPackageState::OtherVersion},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const TFileMatch m : c.files)
            shown += std::to_string(static_cast<int>(m)) + " ";
        EXPECT_EQ(JudgePackageState(c.files), c.state) << shown;
        EXPECT_EQ(HoldsProduct(JudgePackageState(c.files)), c.state != TPackageState::NotInstalled);
    }
}

TEST(PackageState, ARemovalTakesThisPackagesAndEarlierReleasesFilesOnly) {
    EXPECT_TRUE(RemovesFile(ThisPackage));
    EXPECT_TRUE(RemovesFile(EarlierRelease));
    EXPECT_FALSE(RemovesFile(Foreign));
    EXPECT_FALSE(RemovesFile(Missing));
}

TReleaseFile File(uint64_t size, const char* text, const Text& name) {
    const std::string bytes(text);
    return {size, Sha256({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}), name};
}

TEST(PackageState, ReleaseRecordRoundTripsAndSkipsBadLines) {
    const std::vector<TReleaseFile> files = {File(1200, "ea", u"Pilot-Pack.ex4"),
                                             File(0, "", u"Sub\\Empty file.txt"),
                                             File(25, "x", u"Pilot \u00e9.txt")};
    const std::string record = FormatReleaseRecord(files);
    EXPECT_EQ(ParseReleaseRecord(record), files);
    EXPECT_EQ(record.substr(0, 5), "1200 ");

    const std::string good = FormatReleaseRecord(std::vector{files[0]});
    const std::string crlf = good.substr(0, good.size() - 1) + "\r\n";
    EXPECT_EQ(ParseReleaseRecord(crlf), std::vector{files[0]});
    for (const std::string& bad :
         {std::string("x ") + good.substr(good.find(' ') + 1), good.substr(0, 60) + "\n",
          std::string("12 ") + std::string(64, 'g') + " name\n", std::string("\n\n"),
          std::string("-1 ") + good.substr(good.find(' ') + 1)})
        EXPECT_TRUE(ParseReleaseRecord(bad).empty()) << bad;
    // A bad line among good ones costs only itself.
    EXPECT_EQ(ParseReleaseRecord("junk\n" + good + "junk"), std::vector{files[0]});
}

TEST(PackageState, EarlierReleasesAreAskedBySizeThenDigest) {
    const TEarlierReleases earlier(
        {File(25, "b", u"b"), File(1200, "a", u"a"), File(25, "c", u"c")});
    EXPECT_TRUE(earlier.HasSize(25));
    EXPECT_TRUE(earlier.HasSize(1200));
    EXPECT_FALSE(earlier.HasSize(24));
    EXPECT_TRUE(earlier.Knows(25, File(25, "c", u"").Digest));
    EXPECT_TRUE(earlier.Knows(25, File(25, "b", u"").Digest));
    EXPECT_FALSE(earlier.Knows(1200, File(0, "b", u"").Digest)) << "digest of another size";
    EXPECT_FALSE(earlier.Knows(25, File(0, "d", u"").Digest));
    EXPECT_TRUE(TEarlierReleases().Empty());
    EXPECT_FALSE(TEarlierReleases().HasSize(0));
}

TEST(PackageState, FoldersAFileNameCreates) {
    const struct {
        Text name;
        std::vector<Text> folders;
    } cases[] = {
        {u"Pilot-Pack.ex4", {}},
        {u"Sub\\Common.mqh", {u"Sub"}},
        {u"Sub\\Deep\\Common.mqh", {u"Sub\\Deep", u"Sub"}},
        {u"Sub\\\\x.mqh", {u"Sub"}},
        {u"\\x.mqh", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CreatedFolders(c.name), c.folders) << ToUtf8(c.name);
}

TEST(PackageState, RemovalLogLines) {
    EXPECT_EQ(RemovedFileLine(u"C:\\T\\a.ex4"), u"Removed ... C:\\T\\a.ex4");
    EXPECT_EQ(KeptFileLine(u"C:\\T\\a.ex4"), u"Kept ... C:\\T\\a.ex4 (not this product's file)");
    EXPECT_EQ(RemovedFolderLine(u"C:\\T\\Sub"), u"Removed folder ... C:\\T\\Sub");
    EXPECT_EQ(CannotRemoveFileText(u"C:\\T\\a.ex4"), u"Cannot remove file \"C:\\T\\a.ex4\".");
}

} // namespace
