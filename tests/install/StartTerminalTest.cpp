// Starting a program at Finish: a stand-in terminal appends its command line to a marker
// file each time it runs.
#include "tests/support/TestFiles.h"
#include "tests/support/TestProcess.h"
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

} // namespace
