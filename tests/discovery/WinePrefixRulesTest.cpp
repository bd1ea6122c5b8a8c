// The rules for other Wine prefixes, as tables: telling a prefix, the home folder from
// Wine's variable, the data folders of a prefix in both spellings, the translation of a
// path through the prefix's drive letters, the labels, the Unix paths and the command
// that starts a terminal in its prefix.
#include "base/Text.h"
#include "discovery/WinePrefix.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

std::string U8(const std::optional<Text>& text) {
    if (!text)
        return "(nothing)";
    std::string quoted = "\"";
    quoted += ToUtf8(*text);
    quoted += '"';
    return quoted;
}

struct TellCase {
    const char* name;
    std::vector<TPrefixFolderEntry> entries;
    bool prefix;
};

TEST(WinePrefixRules, TellsAPrefixByDriveCAndSystemReg) {
    const TellCase cases[] = {
        {"FreshPrefix",
         {{u"dosdevices", true},
          {u"drive_c", true},
          {u"system.reg", false},
          {u"user.reg", false},
          {u"userdef.reg", false}},
         true},
        {"CaseAsAListingMayGiveIt", {{u"DRIVE_C", true}, {u"System.reg", false}}, true},
        {"NoRegistry", {{u"drive_c", true}, {u"user.reg", false}}, false},
        {"NoDriveC", {{u"system.reg", false}, {u"dosdevices", true}}, false},
        {"DriveCIsAFile", {{u"drive_c", false}, {u"system.reg", false}}, false},
        {"SystemRegIsAFolder", {{u"drive_c", true}, {u"system.reg", true}}, false},
        {"Empty", {}, false},
        {"OtherNames", {{u"drive_c_old", true}, {u"system.reg.bak", false}}, false},
    };
    for (const TellCase& c : cases)
        EXPECT_EQ(IsPrefixListing(c.entries), c.prefix) << c.name;
}

TEST(WinePrefixRules, HomeFolderFromWinesVariable) {
    const std::pair<Text, Text> cases[] = {
        {u"\\??\\Z:\\home\\trader", u"Z:\\home\\trader\\"},
        {u"\\??\\Z:\\root", u"Z:\\root\\"},
        {u"\\??\\Z:\\Users\\trader\\", u"Z:\\Users\\trader\\"},
        {u"Z:\\home\\trader", u"Z:\\home\\trader\\"},
        {u"\\??\\Z:\\", u"Z:\\"},
        {u"", u""},
        {u"\\??\\", u""},
        {u"/home/trader", u""},
        {u"\\??\\UNC\\server\\home", u""},
        {u"\\??\\Z:home", u""},
    };
    for (const auto& [value, home] : cases)
        EXPECT_EQ(HomeFolderOfWineDir(value), home) << ToUtf8(value);
}

TEST(WinePrefixRules, DataFoldersOfEveryUserInBothSpellings) {
    const std::vector<Text> users = {u"trader", u"Public", u".", u""};
    const std::vector<Text> expected = {
        u"Z:\\h\\.mt5\\drive_c\\users\\trader\\AppData\\Roaming\\MetaQuotes\\Terminal\\",
        u"Z:\\h\\.mt5\\drive_c\\users\\trader\\Application Data\\MetaQuotes\\Terminal\\",
        u"Z:\\h\\.mt5\\drive_c\\users\\Public\\AppData\\Roaming\\MetaQuotes\\Terminal\\",
        u"Z:\\h\\.mt5\\drive_c\\users\\Public\\Application Data\\MetaQuotes\\Terminal\\",
    };
    EXPECT_EQ(PrefixTerminalDataRoots(u"Z:\\h\\.mt5", users), expected);
    EXPECT_EQ(PrefixTerminalDataRoots(u"Z:\\h\\.mt5\\", users), expected);
}

struct TranslateCase {
    const char* name;
    Text path;
    std::optional<Text> expected;
};

TEST(WinePrefixRules, TranslatesThroughThePrefixsOwnDriveLetters) {
    // c: is the prefix's drive_c, z: the Unix root, d: a link that leads out of the
    // prefix (not followed), and the prefix has no e:.
    const std::vector<TDriveMapping> drives = {
        {u'c', u"Z:\\home\\trader\\.mt5\\drive_c\\"},
        {u'z', u"Z:\\"},
        {u'd', u""},
    };
    const TranslateCase cases[] = {
        {"ProgramFiles", u"C:\\Program Files\\MetaTrader 5",
         u"Z:\\home\\trader\\.mt5\\drive_c\\Program Files\\MetaTrader 5"},
        {"TrailingDelimiterKept", u"C:\\Program Files\\MetaTrader 5\\",
         u"Z:\\home\\trader\\.mt5\\drive_c\\Program Files\\MetaTrader 5\\"},
        {"SmallLetter", u"c:\\MT4", u"Z:\\home\\trader\\.mt5\\drive_c\\MT4"},
        {"DoubledDelimiters", u"C:\\\\Program Files\\\\MT4",
         u"Z:\\home\\trader\\.mt5\\drive_c\\Program Files\\MT4"},
        {"DriveRoot", u"C:\\", u"Z:\\home\\trader\\.mt5\\drive_c\\"},
        {"UnixRootIsItself", u"Z:\\opt\\mt4", u"Z:\\opt\\mt4"},
        {"LinkOutOfThePrefix", u"D:\\MT4", std::nullopt},
        {"NoSuchDrive", u"E:\\MT4", std::nullopt},
        {"DotDotLeavesTheDrive", u"C:\\..\\..\\.ssh", std::nullopt},
        {"DotStep", u"C:\\.\\MT4", std::nullopt},
        {"DriveRelative", u"C:Program Files\\MT4", std::nullopt},
        {"Unc", u"\\\\server\\share\\MT4", std::nullopt},
        {"Relative", u"Program Files\\MT4", std::nullopt},
        {"Empty", u"", std::nullopt},
        {"NoLetter", u"1:\\MT4", std::nullopt},
        {"DotsInANameAreNotSteps", u"C:\\MT..4\\..x",
         u"Z:\\home\\trader\\.mt5\\drive_c\\MT..4\\..x"},
    };
    for (const TranslateCase& c : cases)
        EXPECT_EQ(U8(TranslatePrefixPath(c.path, drives)), U8(c.expected)) << c.name;
    // A drive table given in capitals answers alike.
    const std::vector<TDriveMapping> capitals = {{u'C', u"Z:\\p\\drive_c"}};
    EXPECT_EQ(U8(TranslatePrefixPath(u"c:\\x", capitals)), U8(Text(u"Z:\\p\\drive_c\\x")));
}

TEST(WinePrefixRules, LabelsNameThePrefixBelowHome) {
    const Text home = u"Z:\\home\\trader\\";
    const std::pair<Text, Text> cases[] = {
        {u"Z:\\home\\trader\\.mt5\\", u"~/.mt5"},
        {u"Z:\\home\\trader\\.mt5", u"~/.mt5"},
        {u"Z:\\home\\trader\\.local\\share\\bottles\\bottles\\Trading\\",
         u"~/.local/share/bottles/bottles/Trading"},
        {u"Z:\\home\\trader\\Library\\Application Support\\net.metaquotes.wine.metatrader5\\",
         u"~/Library/Application Support/net.metaquotes.wine.metatrader5"},
        {u"Z:\\opt\\prefixes\\mt4\\", u"/opt/prefixes/mt4"},
        {u"Z:\\home\\trader2\\.mt5\\", u"/home/trader2/.mt5"},
        {u"D:\\prefix\\", u"D:\\prefix\\"},
    };
    for (const auto& [prefix, label] : cases)
        EXPECT_EQ(ToUtf8(PrefixLabel(home, prefix)), ToUtf8(label)) << ToUtf8(prefix);
}

TEST(WinePrefixRules, UnixPathsOfDriveZ) {
    const std::pair<Text, std::optional<Text>> cases[] = {
        {u"Z:\\home\\trader\\.mt5\\", u"/home/trader/.mt5"},
        {u"z:\\home\\trader\\.mt5", u"/home/trader/.mt5"},
        {u"Z:\\", u"/"},
        {u"Z:\\Program Files\\x y\\terminal64.exe", u"/Program Files/x y/terminal64.exe"},
        {u"C:\\windows", std::nullopt},
        {u"Z:relative", std::nullopt},
        {u"", std::nullopt},
    };
    for (const auto& [path, unix] : cases)
        EXPECT_EQ(U8(UnixPathOf(path)), U8(unix)) << ToUtf8(path);
}

TEST(WinePrefixRules, TheFolderOfAPrefix) {
    const std::vector<Text> prefixes = {u"Z:\\h\\.mt5\\", u"Z:\\h\\.mt4\\", u"Z:\\h\\Games\\mt\\"};
    EXPECT_EQ(PrefixIndexOfFolder(u"Z:\\h\\.mt5\\drive_c\\Program Files\\MetaTrader 5\\", prefixes),
              0);
    EXPECT_EQ(PrefixIndexOfFolder(u"z:\\H\\.MT4\\drive_c\\MT4", prefixes), 1);
    EXPECT_EQ(PrefixIndexOfFolder(u"Z:\\h\\.mt5", prefixes), 0);
    EXPECT_EQ(PrefixIndexOfFolder(u"Z:\\h\\.mt55\\drive_c", prefixes), -1);
    EXPECT_EQ(PrefixIndexOfFolder(u"C:\\Program Files\\MetaTrader 5\\", prefixes), -1);
    EXPECT_EQ(PrefixIndexOfFolder(u"Z:\\h\\Games\\", prefixes), -1);
}

TEST(WinePrefixRules, WheresTheWineOfAPrefix) {
    const std::vector<Text> plain =
        WineProgramCandidates(u"Z:\\home\\t\\.mt5\\", u"\\??\\Z:\\usr\\share\\wine");
    const std::vector<Text> expectedPlain = {u"Z:\\usr\\local\\bin\\wine", u"Z:\\usr\\bin\\wine",
                                             u"Z:\\bin\\wine", u"Z:\\opt\\homebrew\\bin\\wine",
                                             u"Z:\\opt\\local\\bin\\wine"};
    EXPECT_EQ(plain, expectedPlain);
    // A Wine installed elsewhere: its own bin folder comes last.
    const std::vector<Text> opt = WineProgramCandidates(
        u"Z:\\home\\t\\.mt5\\", u"\\??\\Z:\\opt\\wine-staging\\share\\wine\\");
    ASSERT_EQ(opt.size(), 6u);
    EXPECT_EQ(ToUtf8(opt.back()), "Z:\\opt\\wine-staging\\bin\\wine");
    // The macOS app's prefix: the app's own Wine first.
    const std::vector<Text> app = WineProgramCandidates(
        u"Z:\\Users\\t\\Library\\Application Support\\net.metaquotes.wine.metatrader5\\", u"");
    ASSERT_EQ(app.size(), 6u);
    EXPECT_EQ(ToUtf8(app.front()),
              "Z:\\Applications\\MetaTrader 5.app\\Contents\\SharedSupport\\wine\\bin\\wine64");
    const std::vector<Text> app4 = WineProgramCandidates(
        u"Z:\\Users\\t\\Library\\Application Support\\net.metaquotes.wine.metatrader4", u"");
    EXPECT_EQ(ToUtf8(app4.front()),
              "Z:\\Applications\\MetaTrader 4.app\\Contents\\SharedSupport\\wine\\bin\\wine64");
}

TEST(WinePrefixRules, TheCommandThatStartsATerminalInItsPrefix) {
    EXPECT_EQ(U8(PrefixStartCommandLine(
                  u"Z:\\usr\\bin\\env", u"Z:\\home\\t\\.mt5\\", u"Z:\\usr\\bin\\wine",
                  u"Z:\\home\\t\\.mt5\\drive_c\\Program Files\\MetaTrader 5\\terminal64.exe")),
              U8(Text(u"\"Z:\\usr\\bin\\env\" \"WINEPREFIX=/home/t/.mt5\" \"/usr/bin/wine\" "
                      u"\"/home/t/.mt5/drive_c/Program Files/MetaTrader 5/terminal64.exe\"")));
    EXPECT_EQ(U8(PrefixStartCommandLine(u"Z:\\usr\\bin\\env", u"D:\\p\\", u"Z:\\usr\\bin\\wine",
                                        u"D:\\p\\drive_c\\terminal.exe")),
              U8(std::nullopt));
}

} // namespace
