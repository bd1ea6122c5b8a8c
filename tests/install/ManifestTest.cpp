// Manifest lines, the type-to-subfolder tables of both platforms and the package kinds.
#include "install/Manifest.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

struct LineCase {
    Text line;
    TManifestEntry expected;
};

std::ostream& operator<<(std::ostream& os, const LineCase& c) {
    return os << ToUtf8(c.line);
}

class ParseManifestLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(ParseManifestLineTest, SplitsIntoThreeFields) {
    const LineCase& c = GetParam();
    const TManifestEntry entry = ParseManifestLine(c.line);
    EXPECT_EQ(ToUtf8(entry.type), ToUtf8(c.expected.type));
    EXPECT_EQ(ToUtf8(entry.resourceName), ToUtf8(c.expected.resourceName));
    EXPECT_EQ(ToUtf8(entry.fileName), ToUtf8(c.expected.fileName));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ParseManifestLineTest,
    testing::Values(
        // The sample package.
        LineCase{u"ea:ea1 Pilot-Pack.ex4", {u"ea", u"ea1", u"Pilot-Pack.ex4"}},
        LineCase{u"library:dll1 Pilot-Pack.dll", {u"library", u"dll1", u"Pilot-Pack.dll"}},
        // Spaces stay in the file name.
        LineCase{u"ea:ea1 My File.ex4", {u"ea", u"ea1", u"My File.ex4"}},
        LineCase{u"include:inc1 Sub\\Common.mqh", {u"include", u"inc1", u"Sub\\Common.mqh"}},
        LineCase{u"EA:ea1 x.ex4", {u"EA", u"ea1", u"x.ex4"}},
        LineCase{u"other:ea1 x.ex4", {u"other", u"ea1", u"x.ex4"}},
        // No ":": empty type, resource before the first space.
        LineCase{u"ea1 x.ex4", {u"", u"ea1", u"x.ex4"}},
        // No space: empty resource, the whole line is the file name.
        LineCase{u"ea:ea1", {u"ea", u"", u"ea:ea1"}},
        // A space before the first ":": the two searches start from different places.
        LineCase{u"my ea:ea1 x.ex4", {u"my ea", u"ea1", u"ea:ea1 x.ex4"}},
        // Two spaces: the file name keeps the second.
        LineCase{u"ea:ea1  x.ex4", {u"ea", u"ea1", u" x.ex4"}},
        // Spaces only: an entry with empty type and resource.
        LineCase{u"   ", {u"", u"", u"  "}}, LineCase{u" ", {u"", u"", u""}},
        // Only ":" and space separate; tabs and other white space are ordinary.
        LineCase{u"ea:\tea1\t x.ex4 ", {u"ea", u"\tea1\t", u"x.ex4 "}},
        LineCase{u" ea:ea1 x", {u" ea", u"ea1", u"ea:ea1 x"}},
        // Only the first ":" counts; the resource name may hold later ones.
        LineCase{u"ea:a:b c:d", {u"ea", u"a:b", u"c:d"}},
        LineCase{u":ea1 x.ex4", {u"", u"ea1", u"x.ex4"}},
        LineCase{u"ea: x.ex4", {u"ea", u"", u"x.ex4"}}, LineCase{u"ea:", {u"ea", u"", u"ea:"}},
        LineCase{u":", {u"", u"", u":"}}, LineCase{u"x", {u"", u"", u"x"}},
        LineCase{u"ea:ea1 ", {u"ea", u"ea1", u""}}));

struct SubfolderCase {
    Text type;
    Text newLayout;
    Text oldLayout;
};

std::ostream& operator<<(std::ostream& os, const SubfolderCase& c) {
    return os << ToUtf8(c.type);
}

class SubfolderForTypeTest : public testing::TestWithParam<SubfolderCase> {};

TEST_P(SubfolderForTypeTest, MapsTypeInBothLayouts) {
    const SubfolderCase& c = GetParam();
    EXPECT_EQ(ToUtf8(SubfolderForType(c.type, TFolderLayout::NewLayout)), ToUtf8(c.newLayout));
    EXPECT_EQ(ToUtf8(SubfolderForType(c.type, TFolderLayout::OldLayout)), ToUtf8(c.oldLayout));
}

INSTANTIATE_TEST_SUITE_P(
    Types, SubfolderForTypeTest,
    testing::Values(SubfolderCase{u"ea", u"MQL4\\Experts", u"experts"},
                    SubfolderCase{u"file", u"MQL4\\Files", u"experts\\files"},
                    SubfolderCase{u"image", u"MQL4\\Images", u"experts\\files"},
                    SubfolderCase{u"include", u"MQL4\\Include", u"experts\\include"},
                    SubfolderCase{u"indicator", u"MQL4\\Indicators", u"experts\\indicators"},
                    SubfolderCase{u"library", u"MQL4\\Libraries", u"experts\\libraries"},
                    SubfolderCase{u"log", u"MQL4\\Logs", u"experts\\logs"},
                    SubfolderCase{u"preset", u"MQL4\\Presets", u"experts\\presets"},
                    SubfolderCase{u"project", u"MQL4\\Projects", u"experts\\files"},
                    SubfolderCase{u"script", u"MQL4\\Scripts", u"experts\\scripts"},
                    // Beside the programs in both layouts.
                    SubfolderCase{u"template", u"templates", u"templates"},
                    SubfolderCase{u"sound", u"Sounds", u"Sounds"},
                    SubfolderCase{u"other", u"", u""},
                    // Anything else, matched exactly: case, spaces, prefixes count.
                    SubfolderCase{u"", u"MQL4", u""}, SubfolderCase{u"EA", u"MQL4", u""},
                    SubfolderCase{u"Other", u"MQL4", u""}, SubfolderCase{u" ea", u"MQL4", u""},
                    SubfolderCase{u"ea ", u"MQL4", u""}, SubfolderCase{u"e", u"MQL4", u""},
                    SubfolderCase{u"eas", u"MQL4", u""}, SubfolderCase{u"scripts", u"MQL4", u""},
                    SubfolderCase{u"templates", u"MQL4", u""},
                    SubfolderCase{u"Template", u"MQL4", u""},
                    SubfolderCase{u"sounds", u"MQL4", u""}, SubfolderCase{u"wav", u"MQL4", u""},
                    SubfolderCase{u"ea\0"s, u"MQL4", u""}));

struct Mt5SubfolderCase {
    Text type;
    Text folder;
};

std::ostream& operator<<(std::ostream& os, const Mt5SubfolderCase& c) {
    return os << ToUtf8(c.type);
}

class Mt5SubfolderForTypeTest : public testing::TestWithParam<Mt5SubfolderCase> {};

TEST_P(Mt5SubfolderForTypeTest, MapsTypeInTheOneLayoutWhateverTheFolderLayout) {
    const Mt5SubfolderCase& c = GetParam();
    for (const TFolderLayout layout : {TFolderLayout::NewLayout, TFolderLayout::OldLayout})
        EXPECT_EQ(ToUtf8(SubfolderForType(c.type, TPlatform::MT5, layout)), ToUtf8(c.folder));
}

INSTANTIATE_TEST_SUITE_P(
    Types, Mt5SubfolderForTypeTest,
    testing::Values(
        Mt5SubfolderCase{u"ea", u"MQL5\\Experts"}, Mt5SubfolderCase{u"file", u"MQL5\\Files"},
        Mt5SubfolderCase{u"image", u"MQL5\\Images"}, Mt5SubfolderCase{u"include", u"MQL5\\Include"},
        Mt5SubfolderCase{u"indicator", u"MQL5\\Indicators"},
        Mt5SubfolderCase{u"library", u"MQL5\\Libraries"}, Mt5SubfolderCase{u"log", u"MQL5\\Logs"},
        Mt5SubfolderCase{u"preset", u"MQL5\\Presets"},
        Mt5SubfolderCase{u"project", u"MQL5\\Shared Projects"},
        Mt5SubfolderCase{u"script", u"MQL5\\Scripts"},
        Mt5SubfolderCase{u"service", u"MQL5\\Services"},
        Mt5SubfolderCase{u"template", u"MQL5\\Profiles\\Templates"},
        Mt5SubfolderCase{u"sound", u"Sounds"}, Mt5SubfolderCase{u"other", u""},
        // Anything else, matched exactly as for MT4.
        Mt5SubfolderCase{u"", u"MQL5"}, Mt5SubfolderCase{u"EA", u"MQL5"},
        Mt5SubfolderCase{u"Service", u"MQL5"}, Mt5SubfolderCase{u" ea", u"MQL5"},
        Mt5SubfolderCase{u"services", u"MQL5"}, Mt5SubfolderCase{u"Sound", u"MQL5"},
        Mt5SubfolderCase{u"templates", u"MQL5"}, Mt5SubfolderCase{u"ea\0"s, u"MQL5"}));

TEST(SubfolderForPlatformTest, Mt4IsTheTwoLayoutTable) {
    for (const TextView type : {u"ea", u"service", u"project", u"other", u"x"})
        for (const TFolderLayout layout : {TFolderLayout::NewLayout, TFolderLayout::OldLayout})
            EXPECT_EQ(ToUtf8(SubfolderForType(type, TPlatform::MT4, layout)),
                      ToUtf8(SubfolderForType(type, layout)));
    // MT4 has no services: they go where any unknown type goes.
    EXPECT_EQ(ToUtf8(SubfolderForType(u"service", TFolderLayout::NewLayout)), "MQL4");
}

TEST(ManifestTypesTest, ListEveryRowOfEachTableInItsOrder) {
    const auto names = [](std::span<const TextView> types) {
        std::string out;
        for (TextView type : types)
            out += (out.empty() ? "" : " ") + ToUtf8(type);
        return out;
    };
    EXPECT_EQ(names(ManifestTypes(TPlatform::MT4)),
              "ea file image include indicator library log preset project script template sound "
              "other");
    EXPECT_EQ(names(ManifestTypes(TPlatform::MT5)),
              "ea file image include indicator library log preset project script service "
              "template sound other");
    // Each listed type has its own row: none falls to the default of the table.
    for (TextView type : ManifestTypes(TPlatform::MT4))
        EXPECT_TRUE(type == u"other" || SubfolderForType(type, TFolderLayout::NewLayout) != u"MQL4")
            << ToUtf8(type);
    for (TextView type : ManifestTypes(TPlatform::MT5))
        EXPECT_TRUE(type == u"other" ||
                    SubfolderForType(type, TPlatform::MT5, TFolderLayout::NewLayout) != u"MQL5")
            << ToUtf8(type);
}

// Sounds only into installation folders (terminals play them from there), everything else
// into data folders too; the type matched exactly, as everywhere.
TEST(WrittenIntoDataFolderTest, AllButSounds) {
    for (TextView type : ManifestTypes(TPlatform::MT5))
        EXPECT_EQ(WrittenIntoDataFolder(type), type != u"sound") << ToUtf8(type);
    for (TextView type : {u"", u"Sound", u"sounds", u" sound", u"x"})
        EXPECT_TRUE(WrittenIntoDataFolder(type)) << ToUtf8(type);
}

TEST(ManifestResourceNameTest, ListForMt4AndList5ForMt5) {
    EXPECT_EQ(ToUtf8(Text(ManifestResourceName(TPlatform::MT4))), "LIST");
    EXPECT_EQ(ToUtf8(Text(ManifestResourceName(TPlatform::MT5))), "LIST5");
}

TEST(PackageKindTest, TheManifestsHeldDecideWhichTerminalsGetFiles) {
    struct Case {
        bool hasList, hasList5;
        TPackageKind kind;
        bool mt4, mt5;
    };
    const Case cases[] = {
        {true, false, TPackageKind::Mt4Only, true, false},
        {false, true, TPackageKind::Mt5Only, false, true},
        {true, true, TPackageKind::Mt4AndMt5, true, true},
        // No manifest at all stays an MT4 installer, whose run reports "list" missing.
        {false, false, TPackageKind::Mt4Only, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hasList << c.hasList5);
        const TPackageKind kind = PackageKindFor(c.hasList, c.hasList5);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(HasFilesFor(kind, TPlatform::MT4), c.mt4);
        EXPECT_EQ(HasFilesFor(kind, TPlatform::MT5), c.mt5);
    }
}

TEST(FolderLayoutTest, IsAFlagTrueForNewLayout) {
    EXPECT_TRUE(static_cast<bool>(TFolderLayout::NewLayout));
    EXPECT_FALSE(static_cast<bool>(TFolderLayout::OldLayout));
}

// Every line over a small alphabet of the characters that matter.
std::vector<Text> AllLines(size_t maxLength) {
    const Text alphabet = u"a: \t";
    std::vector<Text> lines;
    std::vector<Text> level{Text()};
    for (size_t length = 1; length <= maxLength; ++length) {
        std::vector<Text> next;
        for (const Text& prefix : level)
            for (char16_t ch : alphabet)
                next.push_back(prefix + ch);
        lines.insert(lines.end(), next.begin(), next.end());
        level = std::move(next);
    }
    return lines;
}

TEST(JoinManifestLineTest, EveryParsedLineJoinsToALineOfTheSameEntry) {
    for (const Text& line : AllLines(8)) {
        const TManifestEntry entry = ParseManifestLine(line);
        const std::optional<Text> joined = JoinManifestLine(entry);
        ASSERT_TRUE(joined) << '[' << ToUtf8(line) << ']';
        ASSERT_EQ(ParseManifestLine(*joined), entry) << '[' << ToUtf8(line) << ']';

        // The lines that must come back unchanged.
        const size_t colon = line.find(u':');
        const size_t space = line.find(u' ');
        const bool noSpace = space == Text::npos;
        const bool bareResource = colon == Text::npos && space != 0;
        const bool spaceInType = colon != Text::npos && space < colon;
        const bool packerForm = colon != Text::npos && colon > 0 && !entry.resourceName.empty() &&
                                space == colon + 1 + entry.resourceName.size();
        if (noSpace || bareResource || spaceInType || packerForm) {
            ASSERT_EQ(ToUtf8(*joined), ToUtf8(line));
        }
    }
}

TEST(JoinManifestLineTest, OtherSpellingsOfOneEntry) {
    EXPECT_EQ(JoinManifestLine(ParseManifestLine(u":ea1 x.ex4")), Text(u"ea1 x.ex4"));
    EXPECT_EQ(JoinManifestLine(ParseManifestLine(u" x")), Text(u"x"));
    EXPECT_EQ(JoinManifestLine(ParseManifestLine(u": x")), Text(u"x"));
    EXPECT_EQ(JoinManifestLine(ParseManifestLine(u"ea: ea:x")), Text(u"ea:x"));
    // A file name with ":" needs the leading ":" to keep the type empty.
    EXPECT_EQ(JoinManifestLine(ParseManifestLine(u":ea1 a:b")), Text(u":ea1 a:b"));
}

TEST(JoinManifestLineTest, EntriesNoLineGives) {
    EXPECT_FALSE(JoinManifestLine({u"ea", u"ea 1", u"x.ex4"}));
    EXPECT_FALSE(JoinManifestLine({u"e:a", u"ea1", u"x.ex4"}));
    // A type with a space ends inside the file name, which must therefore hold the ":".
    EXPECT_FALSE(JoinManifestLine({u"a b", u"", u"c"}));
    EXPECT_EQ(JoinManifestLine({u"a b", u"", u"b:"}), Text(u"a b:"));
    EXPECT_EQ(JoinManifestLine({u"ea", u"", u"x"}), Text(u"ea: x"));
    EXPECT_EQ(JoinManifestLine({u"", u"", u""}), Text(u" "));
}

} // namespace
