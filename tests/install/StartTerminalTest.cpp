// Starting a program at Finish: a stand-in terminal appends its command line to a marker
// file each time it runs.
#include "tests/support/TestFiles.h"
#include "tests/support/TestProcess.h"
#include "base/Catalogue.h"
#include "base/Exception.h"
#include "base/WinSystem.h"
#include "install/StartTerminal.h"

#include <gtest/gtest.h>

namespace {

// Copies the stand-in into a folder whose name holds a space, as "terminal.exe".
Text PlaceTerminal(const TTempFolder& temp) {
    const Text folder = temp.MakeFolder(u"Meta Trader 4");
    const Text path = folder + u"terminal.exe";
    EXPECT_TRUE(CopyFileW(W(ExeFolder() + u"install_marker.exe"), W(path), TRUE));
    return path;
}

// The program's own path, quoted or not, and no arguments after it.
void ExpectPlainStart(const Text& commandLine) {
    const size_t name = commandLine.find(u"terminal.exe");
    ASSERT_NE(name, Text::npos) << ToUtf8(commandLine);
    const Text after = commandLine.substr(name + 12);
    EXPECT_EQ(after.find_first_not_of(u"\" "), Text::npos) << ToUtf8(commandLine);
}

TEST(StartTerminalTest, StartsTheProgramOnceWithoutArguments) {
    TTempFolder temp;
    const Text terminal = PlaceTerminal(temp);

    StartTerminal(terminal, nullptr);

    const std::vector<Text> starts = StartsRecorded(terminal, 20000);
    ASSERT_EQ(starts.size(), 1u);
    ExpectPlainStart(starts[0]);
}

TEST(StartTerminalTest, DesktopShellStartsTheProgramOrNothing) {
    TTempFolder temp;
    const Text terminal = PlaceTerminal(temp);

    if (StartThroughDesktopShell(terminal)) {
        const std::vector<Text> starts = StartsRecorded(terminal, 20000);
        ASSERT_EQ(starts.size(), 1u);
        ExpectPlainStart(starts[0]);
    } else {
        // Then nothing ran, and the direct start that follows cannot make it twice.
        EXPECT_TRUE(StartsRecorded(terminal, 1000).empty());
    }
}

TEST(StartTerminalTest, DirectStartRunsTheProgram) {
    TTempFolder temp;
    const Text terminal = PlaceTerminal(temp);

    StartDirectly(terminal, nullptr);

    const std::vector<Text> starts = StartsRecorded(terminal, 20000);
    ASSERT_EQ(starts.size(), 1u);
    ExpectPlainStart(starts[0]);
}

// A start that Wine refuses says so in the run's language, naming the command line, with the
// system's reason after it.
TEST(StartTerminalTest, ARefusedStartIsNamedInTheRunsLanguage) {
    TTempFolder temp;
    const Text program = temp.Path() + u"no-such-program";
    const Text commandLine = u"\"" + program + u"\" --flag";
    struct TCase {
        const char* tag;
        const char* file; // the language's line, as its file has it
        Text said;        // the text before the system's reason
    };
    const TCase cases[] = {
        {"en", "", u"Cannot start \"" + commandLine + u"\"."},
        {"de", "CannotStartProgram=\u201E{Program}\u201C kann nicht gestartet werden.",
         u"\u201E" + commandLine + u"\u201C kann nicht gestartet werden."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.tag);
        const std::string_view line(c.file);
        SetCatalogue(line.empty()
                         ? TCatalogue()
                         : TCatalogue(c.tag, ParseLanguageFile(std::span(
                                                 reinterpret_cast<const uint8_t*>(line.data()),
                                                 line.size()))));
        try {
            StartUnixProgram(program, commandLine, temp.Path());
            ADD_FAILURE() << "started";
        } catch (const Exception& e) {
            const Text& message = e.Message();
            ASSERT_GT(message.size(), c.said.size() + 1) << ToUtf8(message);
            EXPECT_EQ(ToUtf8(message.substr(0, c.said.size() + 1)), ToUtf8(c.said + u" "));
            EXPECT_EQ(ToUtf8(message.substr(c.said.size() + 1)),
                      ToUtf8(SystemErrorMessage(ERROR_FILE_NOT_FOUND)));
        }
    }
    SetCatalogue(TCatalogue());
}

} // namespace
