// Starting a program at Finish: a stand-in terminal writes a marker file when it runs.
#include "InstallTestSupport.h"
#include "install/StartTerminal.h"

#include <gtest/gtest.h>

namespace {

// Copies the stand-in into a folder whose name holds a space, as "terminal.exe".
Text PlaceTerminal(const TTempFolder& temp, const Text& folderName)
{
    const Text folder = temp.MakeFolder(folderName);
    const Text path = folder + u"terminal.exe";
    EXPECT_TRUE(CopyFileW(W(ExeFolder() + u"install_marker.exe"), W(path), TRUE));
    return path;
}

bool WaitForFile(const Text& path, DWORD milliseconds)
{
    const ULONGLONG end = GetTickCount64() + milliseconds;
    do {
        if (GetFileAttributesW(W(path)) != INVALID_FILE_ATTRIBUTES)
            return true;
        Sleep(50);
    } while (GetTickCount64() < end);
    return false;
}

TEST(StartTerminalTest, StartsTheProgramWithoutArguments)
{
    TTempFolder temp;
    const Text terminal = PlaceTerminal(temp, u"Meta Trader 4");

    StartTerminal(terminal, nullptr);

    ASSERT_TRUE(WaitForFile(terminal + u".started", 20000));
    // The stand-in records its command line: the program's own path and nothing after it.
    Sleep(200);
    const std::string recorded = ReadFileBytes(terminal + u".started").value_or("");
    const Text commandLine(reinterpret_cast<const char16_t*>(recorded.data()),
                           recorded.size() / 2);
    EXPECT_NE(commandLine.find(u"terminal.exe"), Text::npos) << ToUtf8(commandLine);
    const size_t end = commandLine.find(u"terminal.exe") + 12;
    const Text after = commandLine.substr(end);
    EXPECT_TRUE(after.find_first_not_of(u"\" ") == Text::npos) << ToUtf8(commandLine);
}

TEST(StartTerminalTest, DesktopShellEitherStartsTheProgramOrNothing)
{
    TTempFolder temp;
    const Text terminal = PlaceTerminal(temp, u"Desktop Shell");

    if (StartThroughDesktopShell(terminal)) {
        EXPECT_TRUE(WaitForFile(terminal + u".started", 20000));
    } else {
        // No desktop shell here (Wine has none with this automation): then nothing ran,
        // so the fallback cannot start the program a second time.
        EXPECT_FALSE(WaitForFile(terminal + u".started", 2000));
    }
}

} // namespace
