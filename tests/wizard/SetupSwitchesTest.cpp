// The unattended command line: splitting as Windows splits it, and reading the switches.
#include "wizard/SetupSwitches.h"

#include <gtest/gtest.h>

#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#endif

#include <string>
#include <vector>

namespace {

struct SplitCase {
    const char16_t* line;
    std::vector<Text> arguments;
};

const SplitCase kSplitCases[] = {
    {u"wizard.exe", {}},
    {u"wizard.exe   ", {}},
    {u"", {}},
    {u"wizard.exe /SILENT", {u"/SILENT"}},
    {u"wizard.exe\t/silent \t -VerySilent", {u"/silent", u"-VerySilent"}},
    {u"\"C:\\Program Files\\Setup.exe\" /LOG=x.log", {u"/LOG=x.log"}},
    // The name has no escapes: its backslash before the quote ends nothing.
    {u"\"C:\\a b\\\" /X", {u"/X"}},
    {u"wizard.exe /DIR=\"C:\\Program Files\\X\"", {u"/DIR=C:\\Program Files\\X"}},
    {u"wizard.exe \"/DIR=C:\\Program Files\\X\" /SILENT",
     {u"/DIR=C:\\Program Files\\X", u"/SILENT"}},
    // A backslash before the closing quote escapes it: the rest stays in the value.
    {u"wizard.exe /DIR=\"C:\\X\\\" /SILENT", {u"/DIR=C:\\X\" /SILENT"}},
    // Doubled backslashes before a quote halve; a lone one stays.
    {u"wizard.exe /DIR=\"C:\\X\\\\\" /SILENT", {u"/DIR=C:\\X\\", u"/SILENT"}},
    {u"wizard.exe a\\b\\\\c", {u"a\\b\\\\c"}},
    {u"wizard.exe a\\\\\\\"b", {u"a\\\"b"}},
    {u"wizard.exe \"\"", {u""}},
    {u"wizard.exe \"a\"\"b\" c", {u"a\"b c"}},
    {u"wizard.exe \"a\"\"\"b\"", {u"a\"b"}},
    {u"wizard.exe a\"b c\"d", {u"ab cd"}},
    {u"wizard.exe \"unclosed arg", {u"unclosed arg"}},
};

TEST(SplitCommandLine, FollowsTheWindowsRules) {
    for (const SplitCase& c : kSplitCases)
        EXPECT_EQ(SplitCommandLine(c.line), c.arguments) << ToUtf8(c.line);
}

#ifdef _WIN32
// The system's own splitting agrees on every case (its first element is the name).
TEST(SplitCommandLine, AgreesWithCommandLineToArgvW) {
    for (const SplitCase& c : kSplitCases) {
        if (!*c.line)
            continue; // an empty line gives the program's own path there
        int count = 0;
        wchar_t** argv = CommandLineToArgvW(reinterpret_cast<const wchar_t*>(c.line), &count);
        ASSERT_NE(argv, nullptr);
        std::vector<Text> system;
        for (int i = 1; i < count; ++i)
            system.push_back(FromW(argv[i]));
        LocalFree(argv);
        EXPECT_EQ(system, c.arguments) << ToUtf8(c.line);
    }
}
#endif

struct SwitchCase {
    std::vector<Text> arguments;
    TSetupMode mode;
    bool suppress;
    bool help;
    std::vector<Text> folders;
    Text log;
    Text error;
};

const SwitchCase kSwitchCases[] = {
    {{}, TSetupMode::Interactive, false, false, {}, u"", u""},
    {{u"/SILENT"}, TSetupMode::Silent, false, false, {}, u"", u""},
    {{u"-silent"}, TSetupMode::Silent, false, false, {}, u"", u""},
    {{u"/VerySilent"}, TSetupMode::VerySilent, false, false, {}, u"", u""},
    {{u"/SILENT", u"/VERYSILENT"}, TSetupMode::VerySilent, false, false, {}, u"", u""},
    {{u"/VERYSILENT", u"-silent"}, TSetupMode::VerySilent, false, false, {}, u"", u""},
    {{u"/verysilent", u"/suppressmsgboxes"}, TSetupMode::VerySilent, true, false, {}, u"", u""},
    {{u"/HELP"}, TSetupMode::Interactive, false, true, {}, u"", u""},
    {{u"/?"}, TSetupMode::Interactive, false, true, {}, u"", u""},
    {{u"-?"}, TSetupMode::Interactive, false, true, {}, u"", u""},
    {{u"/DIR=C:\\Program Files\\X", u"/dir=D:\\T", u"-Dir=E:\\"},
     TSetupMode::Interactive,
     false,
     false,
     {u"C:\\Program Files\\X", u"D:\\T", u"E:\\"},
     u"",
     u""},
    {{u"/LOG=C:\\logs\\setup log.txt", u"/SILENT"},
     TSetupMode::Silent,
     false,
     false,
     {},
     u"C:\\logs\\setup log.txt",
     u""},
    // A value may hold "=".
    {{u"/DIR=C:\\a=b"}, TSetupMode::Interactive, false, false, {u"C:\\a=b"}, u"", u""},
    // Errors: the first one is kept, the other switches are still read.
    {{u"/NOPE", u"/LOG=x.log", u"/SUPPRESSMSGBOXES"},
     TSetupMode::Interactive,
     true,
     false,
     {},
     u"x.log",
     u"Unknown switch: /NOPE"},
    {{u"setup", u"/SILENT"}, TSetupMode::Silent, false, false, {}, u"", u"Unknown switch: setup"},
    {{u"/"}, TSetupMode::Interactive, false, false, {}, u"", u"Unknown switch: /"},
    {{u"/SILENTLY"}, TSetupMode::Interactive, false, false, {}, u"", u"Unknown switch: /SILENTLY"},
    {{u"/SILENT=1"},
     TSetupMode::Interactive,
     false,
     false,
     {},
     u"",
     u"The switch /SILENT takes no value: /SILENT=1"},
    {{u"/DIR"},
     TSetupMode::Interactive,
     false,
     false,
     {},
     u"",
     u"The switch /DIR needs a value: /DIR=\"...\""},
    {{u"-log="},
     TSetupMode::Interactive,
     false,
     false,
     {},
     u"",
     u"The switch -log= needs a value: -log=\"...\""},
    {{u"/DIR=C:\\X\" /SILENT"},
     TSetupMode::Interactive,
     false,
     false,
     {},
     u"",
     u"Bad value: /DIR=C:\\X\" /SILENT (a quote is left in it: write a folder without a "
     u"backslash before its closing quote)"},
    {{u"/LOG=a.log", u"/LOG=b.log"},
     TSetupMode::Interactive,
     false,
     false,
     {},
     u"a.log",
     u"The switch /LOG is given twice: /LOG=b.log"},
};

TEST(ParseSetupSwitches, ReadsEverySwitch) {
    for (const SwitchCase& c : kSwitchCases) {
        std::string name;
        for (const Text& argument : c.arguments)
            name += ToUtf8(argument) + " ";
        const TSetupSwitches s = ParseSetupSwitches(c.arguments);
        EXPECT_EQ(s.Mode, c.mode) << name;
        EXPECT_EQ(s.SuppressMsgBoxes, c.suppress) << name;
        EXPECT_EQ(s.Help, c.help) << name;
        EXPECT_EQ(s.Folders, c.folders) << name;
        EXPECT_EQ(s.LogFile, c.log) << name;
        EXPECT_EQ(s.Error, c.error) << name;
        EXPECT_EQ(s.Unattended(), c.mode != TSetupMode::Interactive) << name;
    }
}

// The command line of a package manager, split and read in one go.
TEST(ParseSetupSwitches, ReadsALineAsWingetWritesIt) {
    const TSetupSwitches s = ParseSetupSwitches(
        SplitCommandLine(u"\"C:\\Users\\me\\Downloads\\Aurora Setup.exe\" /VERYSILENT "
                         u"/SUPPRESSMSGBOXES /LOG=\"C:\\Temp\\aurora install.log\" "
                         u"/DIR=\"C:\\Program Files (x86)\\MetaTrader 4\""));
    EXPECT_EQ(s.Error, u"");
    EXPECT_EQ(s.Mode, TSetupMode::VerySilent);
    EXPECT_TRUE(s.SuppressMsgBoxes);
    EXPECT_EQ(s.LogFile, u"C:\\Temp\\aurora install.log");
    EXPECT_EQ(s.Folders, std::vector<Text>{u"C:\\Program Files (x86)\\MetaTrader 4"});
}

// /REMOVE and /UPDATE take no value, go with every other switch, and not together.
TEST(ParseSetupSwitches, ReadsRemoveAndUpdate) {
    const struct {
        std::vector<Text> arguments;
        bool remove, update;
        Text error;
    } cases[] = {
        {{u"/REMOVE"}, true, false, u""},
        {{u"-remove", u"/VERYSILENT", u"/DIR=C:\\T", u"/LOG=x.log"}, true, false, u""},
        {{u"/Update", u"/SILENT", u"/SUPPRESSMSGBOXES"}, false, true, u""},
        {{u"/SILENT"}, false, false, u""},
        {{u"/REMOVE", u"/UPDATE"},
         true,
         true,
         u"The switches /REMOVE and /UPDATE exclude each other"},
        {{u"/REMOVE=1"}, false, false, u"The switch /REMOVE takes no value: /REMOVE=1"},
        {{u"/REMOVED"}, false, false, u"Unknown switch: /REMOVED"},
    };
    for (const auto& c : cases) {
        const TSetupSwitches s = ParseSetupSwitches(c.arguments);
        EXPECT_EQ(s.Remove, c.remove) << ToUtf8(c.arguments[0]);
        EXPECT_EQ(s.Update, c.update) << ToUtf8(c.arguments[0]);
        EXPECT_EQ(s.Error, c.error) << ToUtf8(c.arguments[0]);
    }
}

TEST(SetupSwitchesHelp, NamesEverySwitchAndExitCode) {
    const Text help = SetupSwitchesHelp();
    for (const char16_t* name :
         {u"/SILENT", u"/VERYSILENT", u"/SUPPRESSMSGBOXES", u"/DIR=", u"/LOG=", u"/HELP", u"/?",
          u"0 installed", u"1 could not start", u"2 cancelled", u"4 the copy failed",
          u"7 no terminal", u"/UPDATE", u"/REMOVE", u"product found nowhere"})
        EXPECT_NE(help.find(name), Text::npos) << ToUtf8(name);
}

} // namespace
