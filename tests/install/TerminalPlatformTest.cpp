// Which terminal is which: the rules for installation folders, data folders, folders added
// with Browse and the program Finish starts, as tables over every combination of signs.
#include "install/TerminalPlatform.h"

#include <gtest/gtest.h>

namespace {

// Signs spelled as letters: 6 terminal64.exe, t terminal.exe, 4 MQL4, 5 MQL5.
TFolderSigns Signs(std::string_view letters) {
    return {.Terminal64Exe = letters.find('6') != std::string_view::npos,
            .TerminalExe = letters.find('t') != std::string_view::npos,
            .Mql4Folder = letters.find('4') != std::string_view::npos,
            .Mql5Folder = letters.find('5') != std::string_view::npos};
}

// Every combination of the four signs, with its letters.
std::vector<std::string> AllSigns() {
    std::vector<std::string> all;
    for (int bits = 0; bits < 16; ++bits) {
        std::string letters;
        if (bits & 1)
            letters += '6';
        if (bits & 2)
            letters += 't';
        if (bits & 4)
            letters += '4';
        if (bits & 8)
            letters += '5';
        all.push_back(letters);
    }
    return all;
}

constexpr auto MT4 = TPlatform::MT4;
constexpr auto MT5 = TPlatform::MT5;

TEST(InstallationFolderPlatformTest, Table) {
    const struct {
        std::string_view signs;
        std::optional<TPlatform> platform;
    } cases[] = {
        {"", std::nullopt}, {"4", std::nullopt}, {"5", std::nullopt}, {"45", std::nullopt},
        {"t", MT4},         {"t4", MT4},         {"t45", MT4},        {"t5", MT5},
        {"6", MT5},         {"64", MT5},         {"65", MT5},         {"6t", MT5},
        {"6t4", MT5},       {"6t45", MT5},       {"645", MT5},        {"6t5", MT5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InstallationFolderPlatform(Signs(c.signs)), c.platform) << c.signs;
}

TEST(DataFolderPlatformTest, ItsOwnSubfoldersFirstThenTheInstallationFolder) {
    for (const std::string& installation : AllSigns()) {
        SCOPED_TRACE("installation " + installation);
        const TFolderSigns origin = Signs(installation);
        EXPECT_EQ(DataFolderPlatform(Signs("4"), origin), MT4);
        EXPECT_EQ(DataFolderPlatform(Signs("45"), origin), MT4);
        EXPECT_EQ(DataFolderPlatform(Signs("5"), origin), MT5);
        // Neither subfolder: the installation folder's kind, MT4 when it holds no terminal.
        EXPECT_EQ(DataFolderPlatform(Signs(""), origin),
                  InstallationFolderPlatform(origin).value_or(MT4));
    }
    EXPECT_EQ(DataFolderPlatform(Signs(""), Signs("6")), MT5);
    EXPECT_EQ(DataFolderPlatform(Signs(""), Signs("t5")), MT5);
    EXPECT_EQ(DataFolderPlatform(Signs(""), Signs("t")), MT4);
    EXPECT_EQ(DataFolderPlatform(Signs(""), Signs("")), MT4);
    // Programs in a data folder do not count.
    EXPECT_EQ(DataFolderPlatform(Signs("6"), Signs("t")), MT4);
}

TEST(BrowsedFolderPlatformTest, Table) {
    const TPackageKind kinds[] = {TPackageKind::Mt4Only, TPackageKind::Mt5Only,
                                  TPackageKind::Mt4AndMt5};
    for (const std::string& letters : AllSigns()) {
        const TFolderSigns f = Signs(letters);
        for (const TPackageKind kind : kinds) {
            SCOPED_TRACE(letters + " kind " + std::to_string(static_cast<int>(kind)));
            TPlatform expected = kind == TPackageKind::Mt5Only ? MT5 : MT4;
            if (f.Mql4Folder || f.TerminalExe)
                expected = MT4;
            if (f.Mql5Folder || f.Terminal64Exe)
                expected = MT5;
            EXPECT_EQ(BrowsedFolderPlatform(f, kind), expected);
        }
    }
    // Spelled out: MT5 signs win over MT4 ones; an empty folder follows a one-platform
    // package, else MT4.
    EXPECT_EQ(BrowsedFolderPlatform(Signs("t45"), TPackageKind::Mt4Only), MT5);
    EXPECT_EQ(BrowsedFolderPlatform(Signs("t"), TPackageKind::Mt5Only), MT4);
    EXPECT_EQ(BrowsedFolderPlatform(Signs(""), TPackageKind::Mt5Only), MT5);
    EXPECT_EQ(BrowsedFolderPlatform(Signs(""), TPackageKind::Mt4Only), MT4);
    EXPECT_EQ(BrowsedFolderPlatform(Signs(""), TPackageKind::Mt4AndMt5), MT4);
}

TEST(TerminalProgramNameTest, Table) {
    EXPECT_EQ(TerminalProgramName(MT4, Signs("t4")), u"terminal.exe");
    EXPECT_EQ(TerminalProgramName(MT4, Signs("6t")), u"terminal.exe");
    EXPECT_EQ(TerminalProgramName(MT5, Signs("6")), u"terminal64.exe");
    EXPECT_EQ(TerminalProgramName(MT5, Signs("6t5")), u"terminal64.exe");
    EXPECT_EQ(TerminalProgramName(MT5, Signs("t5")), u"terminal.exe");
    EXPECT_EQ(TerminalProgramName(MT5, Signs("")), u"terminal.exe");
}

} // namespace
