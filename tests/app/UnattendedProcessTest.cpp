// The built wizard started with the switches of an unattended install, as a script or a
// package manager starts it: its own process under Wine, the terminals of a test Program
// Files folder and data folders, its exit code, its log file and the windows it shows.
#include "tests/discovery/TerminalTestSupport.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestProcess.h"
#include "install/LockWait.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace {

const Text kWizard = FromW(ORV_WIZARD_EXE);
const Text kStub = FromW(ORV_STUB_EXE);
const Text kBoth = FromW(ORV_BOTH_EXE);

// Every top-level window of the process, shown or hidden.
BOOL CALLBACK CountWindow(HWND hwnd, LPARAM lp) {
    auto* search = reinterpret_cast<std::pair<DWORD, int>*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == search->first)
        ++search->second;
    return TRUE;
}

int TopLevelWindows(DWORD processId) {
    std::pair<DWORD, int> search{processId, 0};
    EnumWindows(CountWindow, reinterpret_cast<LPARAM>(&search));
    return search.second;
}

// The texts of every visible child window, at any depth, asked of the window itself
// (GetWindowTextW gives only the caption of another process's window, not an edit
// control's text).
BOOL CALLBACK CollectText(HWND hwnd, LPARAM lp) {
    if (IsWindowVisible(hwnd)) {
        wchar_t text[8192] = {};
        DWORD_PTR length = 0;
        SendMessageTimeoutW(hwnd, WM_GETTEXT, 8192, reinterpret_cast<LPARAM>(text),
                            SMTO_ABORTIFHUNG, 2000, &length);
        reinterpret_cast<std::vector<Text>*>(lp)->push_back(FromW(text));
    }
    return TRUE;
}

std::vector<Text> ChildTexts(HWND form) {
    std::vector<Text> texts;
    EnumChildWindows(form, CollectText, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

// What a run gave.
struct TRun {
    std::optional<DWORD> exitCode;
    // Top-level windows of the process seen while it ran (sampled every few milliseconds),
    // and how many samples were taken.
    int windowsSeen = 0;
    int samples = 0;
};

// The log file's lines after its byte-order mark; nothing when it was not made, and a
// failure when it has no mark.
std::optional<std::vector<Text>> LogLines(const Text& path) {
    const auto bytes = ReadFileBytes(path);
    if (!bytes)
        return std::nullopt;
    EXPECT_EQ(bytes->substr(0, 3), "\xEF\xBB\xBF") << "the log begins with UTF-8's mark";
    std::vector<Text> lines;
    const Text text = FromUtf8(bytes->substr(std::min<size_t>(3, bytes->size())));
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(u"\r\n", start);
        if (end == Text::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

bool HasLineStartingWith(const std::vector<Text>& lines, const Text& start) {
    for (const Text& line : lines)
        if (line.compare(0, start.size(), start) == 0)
            return true;
    return false;
}

class UnattendedProcess : public TerminalFolders {
protected:
    Text log;
    Text plain;
    void SetUp() override {
        TerminalFolders::SetUp();
        log = temp.Path() + u"setup log.txt";
        plain = temp.Path() + u"plain folder";
    }

    // Starts the executable with the arguments; `whileRunning` is called on every sample.
    TRun Start(const Text& exe, const Text& arguments,
               const std::function<void(DWORD)>& whileRunning = {}) {
        TChildProcess child(u"\"" + exe + u"\" " + arguments);
        TRun run;
        EXPECT_TRUE(child.Started());
        if (!child.Started())
            return run;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            ++run.samples;
            run.windowsSeen += TopLevelWindows(child.Id());
            if (whileRunning)
                whileRunning(child.Id());
            if ((run.exitCode = child.WaitForExit(5)))
                break;
        }
        return run;
    }
};

// /VERYSILENT into every terminal the search finds, as Select All checks them: the paired
// data folder first in the new layout, a terminal without "MQL4" in the old one; no window.
TEST_F(UnattendedProcess, VerySilentInstallsIntoTheFoundTerminalsWithoutAWindow) {
    const Text newTerminal = Terminal(u"MetaTrader 4");
    ASSERT_TRUE(MakeFolders(newTerminal + u"MQL4"));
    const Text oldTerminal = Terminal(u"Broker\\Old Terminal");
    const Text data =
        DataFolder(u"0123ABCD", Utf8Bytes(newTerminal.substr(0, newTerminal.size() - 1)));

    const TRun run = Start(kWizard, u"/VERYSILENT /LOG=\"" + log + u"\"");
    ASSERT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.windowsSeen, 0) << "in " << run.samples << " samples";
    EXPECT_GT(run.samples, 0);

    for (const Text& file :
         {data + u"MQL4\\Experts\\Pilot-Pack.ex4", data + u"MQL4\\Libraries\\Pilot-Pack.dll",
          newTerminal + u"MQL4\\Experts\\Pilot-Pack2.ex4", oldTerminal + u"experts\\Pilot-Pack.ex4",
          oldTerminal + u"experts\\libraries\\Pilot-Pack.dll"})
        EXPECT_TRUE(PathExists(file)) << ToUtf8(file);

    const auto lines = LogLines(log);
    ASSERT_TRUE(lines);
    // Four lines for each of the three folders, "Done", the outcome.
    ASSERT_EQ(lines->size(), 14u);
    EXPECT_EQ((*lines)[0], u"Extracting ... " + data + u"MQL4\\Experts\\Pilot-Pack.ex4");
    EXPECT_EQ((*lines)[4], u"Extracting ... " + newTerminal + u"MQL4\\Experts\\Pilot-Pack.ex4");
    EXPECT_EQ((*lines)[8], u"Extracting ... " + oldTerminal + u"experts\\Pilot-Pack.ex4");
    EXPECT_EQ((*lines)[12], u"Done");
    EXPECT_EQ((*lines)[13], u"Exit code 0: installed");
}

// /DIR into a plain folder (quoted: its name holds a space), laid out as a browsed folder
// without "MQL4"; the found terminal is left alone.
TEST_F(UnattendedProcess, VerySilentInstallsIntoTheDirFolderOnly) {
    const Text terminal = Terminal(u"MetaTrader 4");
    const TRun run = Start(kWizard, u"-verysilent /dir=\"" + plain + u"\" /Log=\"" + log + u"\"");
    ASSERT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.windowsSeen, 0);
    EXPECT_TRUE(PathExists(plain + u"\\experts\\Pilot-Pack.ex4"));
    EXPECT_TRUE(PathExists(plain + u"\\experts\\files\\Pilot-Pack.txt"));
    EXPECT_EQ(ListFolder(terminal), std::vector<Text>{u"terminal.exe"});
    const auto lines = LogLines(log);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 6u);
    EXPECT_EQ((*lines)[0], u"Extracting ... " + plain + u"\\experts\\Pilot-Pack.ex4");
    EXPECT_EQ((*lines)[5], u"Exit code 0: installed");
}

// Each exit code with its log file; /SUPPRESSMSGBOXES puts every box into the log instead.
enum class TSetup { None, Terminal, HeldFile, Mt5Folder };
struct ExitCase {
    const char* name;
    bool stub;
    const char16_t* arguments; // {log} and {plain} are put in
    TSetup setup;
    DWORD code;
    std::vector<Text> logStarts;   // lines the log holds, by their beginnings; empty: no log
    bool closeAtOnce = false;      // the window is closed as soon as it shows
    std::vector<Text> absent = {}; // lines the log must not hold, by their beginnings
};

const ExitCase kExitCases[] = {
    {"unknown switch",
     false,
     u"/VERYSILENT /SUPPRESSMSGBOXES /NOPE /LOG=\"{log}\"",
     TSetup::Terminal,
     1,
     {u"Error: Unknown switch: /NOPE", u"Exit code 1: the wizard could not start"}},
    {"bad value",
     false,
     u"/SILENT /SUPPRESSMSGBOXES /SILENT=yes /LOG=\"{log}\"",
     TSetup::Terminal,
     1,
     {u"Error: The switch /SILENT takes no value: /SILENT=yes", u"Exit code 1: "}},
    {"log file that cannot be made",
     false,
     u"/VERYSILENT /SUPPRESSMSGBOXES /LOG=\"{plain}\\no such folder\\x.log\"",
     TSetup::Terminal,
     1,
     {}},
    {"no manifest",
     true,
     u"/VERYSILENT /SUPPRESSMSGBOXES /LOG=\"{log}\"",
     TSetup::Terminal,
     1,
     {u"Error: Resource list not found.", u"Exit code 1: "}},
    {"a /DIR folder of a terminal the package has no files for",
     false,
     u"/VERYSILENT /SUPPRESSMSGBOXES /DIR=\"{plain}\" /LOG=\"{log}\"",
     TSetup::Mt5Folder,
     1,
     {u"Error: The folder \"{plain}\" holds a MetaTrader 5 terminal, and this package has no "
      u"files for MetaTrader 5.",
      u"Exit code 1: "}},
    {"closed during the search",
     false,
     u"/SILENT /SUPPRESSMSGBOXES /LOG=\"{log}\"",
     TSetup::Terminal,
     2,
     {u"Exit code 2: cancelled before the copy"},
     true},
    // Held past the wait: no question without a window, the failure after the wait.
    {"a file that cannot be written",
     false,
     u"/VERYSILENT /SUPPRESSMSGBOXES /DIR=\"{plain}\" /LOG=\"{log}\"",
     TSetup::HeldFile,
     4,
     {u"Extracting ... {plain}\\experts\\Pilot-Pack.ex4",
      u"Error: Cannot create file \"{plain}\\experts\\Pilot-Pack.ex4\". ",
      u"Exit code 4: the copy failed"},
     false,
     {u"Warning: The file "}},
    // In the window the question goes to the log, answered Cancel.
    {"a file that cannot be written, in the window",
     false,
     u"/SILENT /SUPPRESSMSGBOXES /DIR=\"{plain}\" /LOG=\"{log}\"",
     TSetup::HeldFile,
     4,
     {u"Extracting ... {plain}\\experts\\Pilot-Pack.ex4",
      u"Warning: The file \"{plain}\\experts\\Pilot-Pack.ex4\" is in use by another "
      u"program.",
      u"Close the program and click Retry, or click Cancel to stop.",
      u"Error: Cannot create file \"{plain}\\experts\\Pilot-Pack.ex4\". ",
      u"Exit code 4: the copy failed"}},
    {"files not installed",
     false,
     u"/VERYSILENT /SUPPRESSMSGBOXES /DIR=Q:\\Nowhere /LOG=\"{log}\"",
     TSetup::None,
     4,
     {u"Extracting ... Q:\\Nowhere\\experts\\Pilot-Pack.ex4", u"Done",
      u"Error: Orvane Wizard was not able to install files on your computer",
      u"Exit code 4: the copy failed"}},
    {"nothing to install into",
     false,
     u"/VERYSILENT /SUPPRESSMSGBOXES /LOG=\"{log}\"",
     TSetup::None,
     7,
     {u"Warning: Please choose at least one installation folder!", u"Exit code 7: "}},
    {"nothing to install into, in the window",
     false,
     u"/SILENT /SUPPRESSMSGBOXES /LOG=\"{log}\"",
     TSetup::None,
     7,
     {u"Warning: Please choose at least one installation folder!", u"Exit code 7: "}},
    {"help",
     false,
     u"/VERYSILENT /SUPPRESSMSGBOXES /? /LOG=\"{log}\"",
     TSetup::Terminal,
     0,
     {u"Information: Switches", u"/VERYSILENT\t", u"Exit code 0: "}},
};

Text Filled(Text text, const Text& log, const Text& plain) {
    for (const auto& [key, value] : {std::pair<Text, Text>{u"{log}", log}, {u"{plain}", plain}})
        for (size_t at = text.find(key); at != Text::npos; at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    return text;
}

TEST_F(UnattendedProcess, EachExitCodeWithItsLog) {
    for (const ExitCase& c : kExitCases) {
        SCOPED_TRACE(c.name);
        DeleteFileW(W(log));
        RemoveTree(plain);
        RemoveTree(programFiles + u"\\MetaTrader 4");
        Text terminal;
        if (c.setup == TSetup::Terminal) {
            terminal = Terminal(u"MetaTrader 4");
            ASSERT_TRUE(MakeFolders(terminal + u"MQL4"));
        }
        if (c.setup == TSetup::Mt5Folder) {
            ASSERT_TRUE(MakeFolders(plain + u"\\MQL5"));
        }
        HANDLE held = INVALID_HANDLE_VALUE;
        const Text heldFile = plain + u"\\experts\\Pilot-Pack.ex4";
        if (c.setup == TSetup::HeldFile) {
            ASSERT_TRUE(MakeFolders(plain + u"\\experts"));
            ASSERT_TRUE(WriteBytes(heldFile, {'o', 'l', 'd'}));
            held = CreateFileW(W(heldFile), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        }
        const ULONGLONG started = GetTickCount64();
        const TRun run =
            Start(c.stub ? kStub : kWizard, Filled(c.arguments, log, plain), [&](DWORD id) {
                if (!c.closeAtOnce)
                    return;
                if (HWND form = FindProcessWindow(id, L"OrvForm"))
                    PostMessageW(form, WM_CLOSE, 0, 0);
            });
        const ULONGLONG took = GetTickCount64() - started;
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        EXPECT_EQ(run.exitCode, c.code);
        // A held file fails only after the whole wait for it.
        if (c.setup == TSetup::HeldFile) {
            EXPECT_GE(took, kLockWaitMilliseconds);
        }
        // /VERYSILENT with /SUPPRESSMSGBOXES: no window, and no box either.
        if (Text(c.arguments).find(u"/VERYSILENT") != Text::npos) {
            EXPECT_EQ(run.windowsSeen, 0);
        }

        const auto lines = LogLines(log);
        if (c.logStarts.empty()) {
            EXPECT_FALSE(lines) << "no log file";
        } else {
            ASSERT_TRUE(lines);
            for (const Text& start : c.logStarts)
                EXPECT_TRUE(HasLineStartingWith(*lines, Filled(start, log, plain)))
                    << ToUtf8(Filled(start, log, plain));
            for (const Text& start : c.absent)
                EXPECT_FALSE(HasLineStartingWith(*lines, Filled(start, log, plain)))
                    << ToUtf8(start);
            EXPECT_TRUE(HasLineStartingWith({lines->back()},
                                            u"Exit code " + FromUtf8(std::to_string(c.code))))
                << "the outcome comes last";
        }
        // Codes 1 and 2 write nothing; 4 leaves the held file as it was.
        if (!terminal.empty()) {
            EXPECT_EQ(ListFolder(terminal + u"MQL4"), std::vector<Text>{});
        }
        if (c.setup == TSetup::HeldFile) {
            EXPECT_EQ(ReadFileBytes(heldFile), std::string("old"));
        }
        if (c.setup == TSetup::Mt5Folder) {
            EXPECT_EQ(ListFolder(plain), std::vector<Text>{u"MQL5"});
        }
    }
}

// Without /SUPPRESSMSGBOXES an unknown switch is named in a box; OK ends the start.
TEST_F(UnattendedProcess, AnUnknownSwitchIsNamedInABox) {
    HWND box = nullptr;
    Text shown;
    const TRun run = Start(kWizard, u"/VERYSILENT /Bogus=1", [&](DWORD id) {
        if (!box && (box = FindProcessWindow(id, L"#32770"))) {
            for (const Text& text : ChildTexts(box))
                shown += text + u"\n";
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
    });
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_NE(shown.find(u"Unknown switch: /Bogus=1"), Text::npos) << ToUtf8(shown);
}

// /SILENT shows the real window, which goes through its five pages by itself, asks
// nothing, does not start the terminal and ends on its own.
TEST_F(UnattendedProcess, SilentShowsItsPagesAndEndsByItself) {
    const Text terminal = Terminal(u"MetaTrader 4");
    ASSERT_TRUE(MakeFolders(terminal + u"MQL4"));
    // A terminal that notes each start beside itself.
    ASSERT_TRUE(CopyTo(FromW(ORV_MARKER_EXE), terminal + u"terminal.exe"));

    // The page titles, by their beginnings.
    const Text titles[] = {u"Preparing to Install...", u"Welcome to the ",
                           u"Choose Destination Folder", u"Copy files", u"Installation finished"};
    std::vector<Text> seen;
    bool logShown = false;
    const TRun run = Start(kWizard, u"/SILENT /LOG=\"" + log + u"\"", [&](DWORD id) {
        HWND form = FindProcessWindow(id, L"OrvForm");
        if (!form)
            return;
        for (const Text& text : ChildTexts(form)) {
            for (const Text& title : titles)
                if (text.compare(0, title.size(), title) == 0 &&
                    (seen.empty() || seen.back() != title))
                    seen.push_back(title);
            if (text.find(u"Extracting ... ") != Text::npos && text.find(u"Done") != Text::npos)
                logShown = true;
        }
    });
    ASSERT_EQ(run.exitCode, 0u);
    EXPECT_GT(run.windowsSeen, 0) << "the sampling sees the window";
    EXPECT_EQ(seen, std::vector<Text>(std::begin(titles), std::end(titles)));
    EXPECT_TRUE(logShown) << "the copy page shows its log";
    EXPECT_TRUE(PathExists(terminal + u"MQL4\\Experts\\Pilot-Pack.ex4"));
    EXPECT_FALSE(PathExists(terminal + u"terminal.exe.started")) << "the terminal was started";
    const auto lines = LogLines(log);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->front(), u"Extracting ... " + terminal + u"MQL4\\Experts\\Pilot-Pack.ex4");
    EXPECT_EQ(lines->back(), u"Exit code 0: installed");
}

// Without /SILENT or /VERYSILENT the trader drives the window; the /DIR folder is on the
// list already, checked, and the log and the exit code tell the outcome: 0 after the copy,
// 2 when the window is closed before it.
TEST_F(UnattendedProcess, TheTraderDrivesTheWindowWithDirAndLog) {
    Terminal(u"MetaTrader 4");
    for (const bool install : {true, false}) {
        SCOPED_TRACE(install ? "installing" : "closing on page 2");
        DeleteFileW(W(log));
        RemoveTree(plain);
        HWND form = nullptr;
        int stage = 0;
        const auto button = [&](const wchar_t* caption) {
            return FindWindowExW(form, nullptr, L"Button", caption);
        };
        const auto ready = [&](HWND b) { return b && IsWindowVisible(b) && IsWindowEnabled(b); };
        const TRun run =
            Start(kWizard, u"/DIR=\"" + plain + u"\" /LOG=\"" + log + u"\"", [&](DWORD id) {
                if (!form && !(form = FindProcessWindow(id, L"OrvForm")))
                    return;
                HWND next = button(L"&Next");
                // Page 1, then page 2 with the folder checked (Next enabled), then the end
                // of the copy, then Finish.
                if (stage == 0 && ready(next) && !IsWindowVisible(button(L"&Browse..."))) {
                    PostMessageW(next, BM_CLICK, 0, 0);
                    stage = 1;
                } else if (stage == 1 && ready(next) && IsWindowVisible(button(L"&Browse..."))) {
                    PostMessageW(install ? next : form, install ? BM_CLICK : WM_CLOSE, 0, 0);
                    stage = 2;
                } else if (stage == 2 && ready(next) && !IsWindowVisible(button(L"&Browse..."))) {
                    PostMessageW(next, BM_CLICK, 0, 0);
                    stage = 3;
                } else if (stage == 3 && ready(button(L"Finish"))) {
                    PostMessageW(button(L"Finish"), BM_CLICK, 0, 0);
                    stage = 4;
                }
            });
        EXPECT_EQ(run.exitCode, install ? 0u : 2u);
        EXPECT_EQ(PathExists(plain + u"\\experts\\Pilot-Pack.ex4"), install);
        const auto lines = LogLines(log);
        ASSERT_TRUE(lines);
        EXPECT_EQ(lines->back(), install ? Text(u"Exit code 0: installed")
                                         : Text(u"Exit code 2: cancelled before the copy; "
                                                u"nothing was installed"));
        if (install) {
            EXPECT_EQ(lines->front(), u"Extracting ... " + plain + u"\\experts\\Pilot-Pack.ex4");
        }
    }
}

// A package for MT4 and MT5: both ways follow each folder's platform as the window does,
// the second walk of the 64-bit Program Files folder included: MT4's files into the MT4
// terminal, MT5's into the MT5 terminal and its data folder.
TEST_F(UnattendedProcess, BothWaysFollowEachFolderPlatform) {
    const Text mt4 = Terminal(u"MetaTrader 4");
    ASSERT_TRUE(MakeFolders(mt4 + u"MQL4"));
    const Text mt5 = programFiles64 + u"\\MetaTrader 5\\";
    ASSERT_TRUE(MakeFolders(mt5 + u"MQL5"));
    ASSERT_TRUE(WriteBytes(mt5 + u"terminal64.exe", {'M', 'Z'}));
    const Text data5 = DataFolder(u"5555", Utf8Bytes(mt5.substr(0, mt5.size() - 1)));
    ASSERT_TRUE(MakeFolders(data5 + u"MQL5"));
    for (const char16_t* mode : {u"/VERYSILENT", u"/SILENT"}) {
        SCOPED_TRACE(ToUtf8(mode));
        for (const Text& folder :
             {mt4 + u"MQL4\\Experts", mt5 + u"MQL5\\Experts", data5 + u"MQL5\\Experts"})
            RemoveTree(folder);
        const TRun run = Start(kBoth, Text(mode) + u" /SUPPRESSMSGBOXES /LOG=\"" + log + u"\"");
        ASSERT_EQ(run.exitCode, 0u);
        EXPECT_TRUE(PathExists(mt4 + u"MQL4\\Experts\\Pilot-Pack.ex4"));
        EXPECT_FALSE(PathExists(mt4 + u"MQL4\\Experts\\Pilot-Pack.ex5"));
        EXPECT_TRUE(PathExists(mt5 + u"MQL5\\Experts\\Pilot-Pack.ex5"));
        EXPECT_FALSE(PathExists(mt5 + u"MQL5\\Experts\\Pilot-Pack.ex4"));
        EXPECT_TRUE(PathExists(data5 + u"MQL5\\Services\\Pilot-Pack Watch.ex5"));
        const auto lines = LogLines(log);
        ASSERT_TRUE(lines);
        EXPECT_TRUE(HasLineStartingWith(*lines, u"Extracting ... " + data5 + u"MQL5\\Experts\\"));
        EXPECT_EQ(lines->back(), u"Exit code 0: installed");
    }
}

// Cancel during a /SILENT search asks its question; while it is open the run goes no
// further (nothing is written however long it stays open), and Yes ends it with code 2.
TEST_F(UnattendedProcess, CancelDuringASilentSearchAsksAndEndsWithTwo) {
    HWND form = nullptr;
    HWND box = nullptr;
    std::chrono::steady_clock::time_point asked;
    bool answered = false;
    const TRun run =
        Start(kWizard, u"/SILENT /DIR=\"" + plain + u"\" /LOG=\"" + log + u"\"", [&](DWORD id) {
            if (!form && (form = FindProcessWindow(id, L"OrvForm")))
                PostMessageW(FindWindowExW(form, nullptr, L"Button", L"&Cancel"), BM_CLICK, 0, 0);
            if (form && !box && (box = FindProcessWindow(id, L"#32770")))
                asked = std::chrono::steady_clock::now();
            // Three seconds: the search and every page would be over.
            if (box && !answered &&
                std::chrono::steady_clock::now() - asked > std::chrono::seconds(3)) {
                EXPECT_FALSE(PathExists(plain)) << "written while asking";
                PostMessageW(box, WM_COMMAND, IDYES, 0);
                answered = true;
            }
        });
    EXPECT_TRUE(answered);
    EXPECT_EQ(run.exitCode, 2u);
    EXPECT_FALSE(PathExists(plain));
    const auto lines = LogLines(log);
    ASSERT_TRUE(lines);
    EXPECT_TRUE(HasLineStartingWith(*lines, u"Question: Are you sure you want to cancel "));
    EXPECT_EQ(lines->back(), u"Exit code 2: cancelled before the copy; nothing was installed");
}

// The sample's files in a terminal folder of the new layout.
const Text kSampleFiles[] = {u"MQL4\\Experts\\Pilot-Pack.ex4", u"MQL4\\Experts\\Pilot-Pack2.ex4",
                             u"MQL4\\Libraries\\Pilot-Pack.dll", u"MQL4\\Files\\Pilot-Pack.txt"};

// Installed with /VERYSILENT, one file changed in one terminal and a trader's own file put
// beside the package's, then /REMOVE: every file of this package is gone from both folders
// of each terminal, the changed file is kept and named in the log, the trader's file is
// untouched and the terminals' own folders stay. With /VERYSILENT and with /SILENT.
TEST_F(UnattendedProcess, RemoveTakesAwayEveryFileOfThePackage) {
    const Text terminal = Terminal(u"MetaTrader 4");
    ASSERT_TRUE(MakeFolders(terminal + u"MQL4\\Experts"));
    const Text data = DataFolder(u"0123ABCD", Utf8Bytes(terminal.substr(0, terminal.size() - 1)));
    const Text second = Terminal(u"Broker\\MT4");
    ASSERT_TRUE(MakeFolders(second + u"MQL4"));
    for (const char16_t* mode : {u"/VERYSILENT", u"/SILENT"}) {
        SCOPED_TRACE(ToUtf8(mode));
        ASSERT_EQ(Start(kWizard, u"/VERYSILENT").exitCode, 0u);
        const Text changed = second + u"MQL4\\Experts\\Pilot-Pack2.ex4";
        ASSERT_TRUE(WriteBytes(changed, {'e', 'd', 'i', 't'}));
        const Text own = data + u"MQL4\\Experts\\Mine.ex4";
        ASSERT_TRUE(WriteBytes(own, {'m', 'i', 'n', 'e'}));

        // With /SILENT the window shows remove mode's pages from the start.
        std::vector<Text> titles;
        const TRun run =
            Start(kWizard, Text(mode) + u" /REMOVE /SUPPRESSMSGBOXES /LOG=\"" + log + u"\"",
                  [&](DWORD id) {
                      if (HWND form = FindProcessWindow(id, L"OrvForm"))
                          for (const Text& text : ChildTexts(form))
                              for (const Text title : {u"Choose Folders", u"Remove files",
                                                       u"Removal finished", u"Copy files"})
                                  if (text == title && (titles.empty() || titles.back() != title))
                                      titles.push_back(title);
                  });

        ASSERT_EQ(run.exitCode, 0u);
        if (Text(mode) == u"/SILENT") {
            EXPECT_EQ(titles,
                      (std::vector<Text>{u"Choose Folders", u"Remove files", u"Removal finished"}));
        }
        for (const Text& folder : {data, terminal, second})
            for (const Text& file : kSampleFiles)
                EXPECT_EQ(PathExists(folder + file), folder + file == changed)
                    << ToUtf8(folder + file);
        EXPECT_EQ(ReadFileBytes(own), std::string("mine"));
        EXPECT_EQ(ReadFileBytes(changed), std::string("edit"));
        for (const Text& folder : {data, terminal, second})
            EXPECT_TRUE(PathExists(folder + u"MQL4\\Experts")) << ToUtf8(folder);
        const auto lines = LogLines(log);
        ASSERT_TRUE(lines);
        EXPECT_EQ(lines->front(), u"Removed ... " + data + kSampleFiles[0]);
        EXPECT_TRUE(
            HasLineStartingWith(*lines, u"Kept ... " + changed + u" (not this product's file)"));
        EXPECT_TRUE(HasLineStartingWith(*lines, u"Removed ... " + second + kSampleFiles[3]));
        // Four files in each of the two folders of the first terminal, three in the second.
        ASSERT_EQ(lines->size(), 4u + 4u + 3u + 1u + 1u + 1u);
        EXPECT_EQ((*lines)[lines->size() - 2], u"Done");
        EXPECT_EQ(lines->back(), u"Exit code 0: removed");
        RemoveTree(changed);
        DeleteFileW(W(own));
    }
}

// The switch /DIR="folder" for a folder given with its trailing "\\", which would escape the
// closing quote.
Text DirSwitch(const Text& folder) {
    return u"/DIR=\"" + folder.substr(0, folder.size() - 1) + u"\"";
}

// /UPDATE installs only into the terminals that hold the product, in any state; /REMOVE
// with /DIR removes only from that folder.
TEST_F(UnattendedProcess, UpdateGoesOnlyWhereTheProductIs) {
    const Text holder = Terminal(u"MetaTrader 4");
    ASSERT_TRUE(MakeFolders(holder + u"MQL4"));
    const Text other = Terminal(u"Other MT4");
    ASSERT_TRUE(MakeFolders(other + u"MQL4"));
    ASSERT_EQ(Start(kWizard, u"/VERYSILENT " + DirSwitch(holder)).exitCode, 0u);
    // An older state of one file: "other version".
    ASSERT_TRUE(WriteBytes(holder + kSampleFiles[3], {'o', 'l', 'd'}));
    ASSERT_FALSE(PathExists(other + kSampleFiles[0]));

    const TRun run = Start(kWizard, u"/VERYSILENT /UPDATE /LOG=\"" + log + u"\"");
    ASSERT_EQ(run.exitCode, 0u);
    EXPECT_EQ(ReadFileBytes(holder + kSampleFiles[3]), std::string("Just a text file for test"));
    EXPECT_EQ(ListFolder(other + u"MQL4"), std::vector<Text>{}) << "no product there";
    auto lines = LogLines(log);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 6u);
    EXPECT_EQ(lines->front(), u"Extracting ... " + holder + kSampleFiles[0]);
    EXPECT_EQ(lines->back(), u"Exit code 0: installed");

    // Now in both: /REMOVE /DIR leaves the other one as it is.
    ASSERT_EQ(Start(kWizard, u"/VERYSILENT " + DirSwitch(other)).exitCode, 0u);
    ASSERT_EQ(Start(kWizard, u"/VERYSILENT /REMOVE " + DirSwitch(holder)).exitCode, 0u);
    for (const Text& file : kSampleFiles) {
        EXPECT_FALSE(PathExists(holder + file)) << ToUtf8(file);
        EXPECT_TRUE(PathExists(other + file)) << ToUtf8(file);
    }
}

// The exit codes of /REMOVE and /UPDATE: 7 when the product is found nowhere (terminals
// without it), 4 when a file cannot be removed (read-only, or held by another program past
// the wait), the file named with the system's reason and nothing after it touched.
TEST_F(UnattendedProcess, RemoveAndUpdateExitCodes) {
    const Text terminal = Terminal(u"MetaTrader 4");
    ASSERT_TRUE(MakeFolders(terminal + u"MQL4"));
    for (const char16_t* arguments :
         {u"/VERYSILENT /REMOVE", u"/VERYSILENT /UPDATE", u"/SILENT /REMOVE", u"/SILENT /UPDATE"}) {
        SCOPED_TRACE(ToUtf8(arguments));
        const TRun run =
            Start(kWizard, Text(arguments) + u" /SUPPRESSMSGBOXES /LOG=\"" + log + u"\"");
        EXPECT_EQ(run.exitCode, 7u);
        const auto lines = LogLines(log);
        ASSERT_TRUE(lines);
        EXPECT_EQ(lines->back(), Text(arguments).ends_with(u"REMOVE")
                                     ? u"Exit code 7: the product was found in no terminal; "
                                       u"nothing was removed"
                                     : u"Exit code 7: the product was found in no terminal; "
                                       u"nothing was installed");
        EXPECT_EQ(ListFolder(terminal + u"MQL4"), std::vector<Text>{});
    }
    for (const char16_t* mode : {u"/VERYSILENT", u"/SILENT"}) {
        SCOPED_TRACE(ToUtf8(mode));
        ASSERT_EQ(Start(kWizard, u"/VERYSILENT").exitCode, 0u);
        const Text locked = terminal + kSampleFiles[1];
        ASSERT_TRUE(SetFileAttributesW(W(locked), FILE_ATTRIBUTE_READONLY));
        const TRun run =
            Start(kWizard, Text(mode) + u" /REMOVE /SUPPRESSMSGBOXES /LOG=\"" + log + u"\"");
        SetFileAttributesW(W(locked), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(run.exitCode, 4u);
        EXPECT_FALSE(PathExists(terminal + kSampleFiles[0]));
        for (const Text& file : {kSampleFiles[1], kSampleFiles[2], kSampleFiles[3]})
            EXPECT_TRUE(PathExists(terminal + file)) << ToUtf8(file);
        const auto lines = LogLines(log);
        ASSERT_TRUE(lines);
        EXPECT_TRUE(
            HasLineStartingWith(*lines, u"Error: Cannot remove file \"" + locked + u"\". "));
        EXPECT_EQ(lines->back(), u"Exit code 4: the removal failed");
    }
    // Held by another program past the wait: no question without a window, exit code 4
    // after the wait, the log naming the file, the file and those after it still there.
    ASSERT_EQ(Start(kWizard, u"/VERYSILENT").exitCode, 0u);
    const Text held = terminal + kSampleFiles[1];
    const HANDLE holder = CreateFileW(W(held), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const ULONGLONG started = GetTickCount64();
    const TRun run = Start(kWizard, u"/VERYSILENT /REMOVE /SUPPRESSMSGBOXES /LOG=\"" + log + u"\"");
    const ULONGLONG elapsed = GetTickCount64() - started;
    CloseHandle(holder);
    EXPECT_EQ(run.exitCode, 4u);
    EXPECT_GE(elapsed, kLockWaitMilliseconds);
    EXPECT_FALSE(PathExists(terminal + kSampleFiles[0]));
    for (const Text& file : {kSampleFiles[1], kSampleFiles[2], kSampleFiles[3]})
        EXPECT_TRUE(PathExists(terminal + file)) << ToUtf8(file);
    const auto lines = LogLines(log);
    ASSERT_TRUE(lines);
    EXPECT_TRUE(HasLineStartingWith(*lines, u"Error: Cannot remove file \"" + held + u"\". " +
                                                TrimmedSystemText(ERROR_SHARING_VIOLATION)));
    EXPECT_FALSE(HasLineStartingWith(*lines, u"Warning: The file "));
    EXPECT_EQ(lines->back(), u"Exit code 4: the removal failed");
}

} // namespace
