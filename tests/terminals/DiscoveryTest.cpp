// The terminal discovery in the real wizard window under Wine. Each test points the
// registry values and the environment at folders of its own in a temporary folder and
// puts them back when it ends.
#include "../app/WizardTestSupport.h"
#include "TerminalTestSupport.h"
#include "base/Exception.h"
#include "discovery/OriginFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using Pair = std::pair<Text, Text>; // data folder, installation folder

const Text kCurrentVersion = u"Software\\Microsoft\\Windows\\CurrentVersion";
// Built from the constant above, so it must stay below it: such constants are initialised in the
// order of their definition.
const Text kShellFolders = kCurrentVersion + u"\\Explorer\\Shell Folders";

std::string U8(TextView text) {
    return ToUtf8(text);
}

std::vector<Text> Entries(const TMainForm& form) {
    std::vector<Text> entries;
    for (int i = 0; i < form.CLB->Count(); ++i)
        entries.push_back(form.CLB->Item(i));
    return entries;
}

// Joins the two parallel lists by index. Lists that do not exist, as after the window was closed,
// give no pairs. Unequal counts fail the test, and the shorter count then keeps the loop within
// both lists.
std::vector<Pair> Pairs() {
    std::vector<Pair> pairs;
    const TextList* data = WizardState.DataFolderList.get();
    const TextList* origin = WizardState.OriginFolderList.get();
    if (!data || !origin)
        return pairs;
    EXPECT_EQ(data->Count(), origin->Count());
    for (int i = 0; i < std::min(data->Count(), origin->Count()); ++i)
        pairs.emplace_back((*data)[i], (*origin)[i]);
    return pairs;
}

// For tests that must not depend on the platform's listing order. A set also merges equal pairs,
// so a test that cares about repeats or order compares Pairs() itself.
std::set<Pair> PairSet() {
    const std::vector<Pair> pairs = Pairs();
    return {pairs.begin(), pairs.end()};
}

// Changes only A to Z, for example "M" (0x4D) to "m" (0x6D); other letters stay as they are.
Text Lower(Text text) {
    for (char16_t& ch : text)
        if (ch >= u'A' && ch <= u'Z')
            ch = static_cast<char16_t>(ch + 32);
    return text;
}

// A drive letter that names no drive of this system.
Text MissingDrive() {
    // Bit 0 of the mask stands for A:, so Q: is bit 16 and Y: bit 24. Z: is left out of the search
    // because the start folder cases use it as a drive that exists.
    const DWORD drives = GetLogicalDrives();
    for (char16_t letter = u'Q'; letter <= u'Y'; ++letter)
        if (!(drives & (1u << (letter - u'A'))))
            return Text(1, letter) + u":";
    return u"Q:";
}

// Gives each test its own folders and points the registry values at them. The order of the members
// matters: they are destroyed from the last to the first, so the environment and the registry are
// put back before the temporary folder they point to is removed.
class Discovery : public testing::Test {
protected:
    TTempFolder temp;
    ScopedRegistryValue programFilesDir{HKEY_LOCAL_MACHINE, kCurrentVersion, u"ProgramFilesDir"};
    ScopedRegistryValue appDataDir{HKEY_CURRENT_USER, kShellFolders, u"AppData"};
    ScopedEnvironment environment{{L"ProgramFiles", L"ProgramFiles(x86)", L"APPDATA",
                                   L"SystemDrive", L"windir", L"ORV_TEST_FOLDER"}};
    DialogRecorder dialogs;
    // The Program Files folder the registry names (no trailing "\"), the roaming
    // application-data folder, and the terminal data root below it.
    Text programFiles;
    Text appData;
    Text dataRoot;

    void SetUp() override {
        programFiles = temp.Path() + u"Program Files (x86)";
        appData = temp.Path() + u"Roaming";
        dataRoot = appData + u"\\MetaQuotes\\Terminal\\";
        ASSERT_TRUE(MakeFolders(programFiles));
        ASSERT_TRUE(MakeFolders(dataRoot));
        ASSERT_TRUE(programFilesDir.SetText(programFiles));
        ASSERT_TRUE(appDataDir.SetText(appData));
        // The wizard's state is global and outlives a form. Cleared here, a value that a test
        // finds afterwards was written by its own wizard, and an empty one shows that the step did
        // not run.
        WizardState.ProgramFilesFolder.clear();
        WizardState.AppDataFolder.clear();
        WizardState.SystemRootFolder.clear();
        WizardState.TerminalDataRoot.clear();
    }

    // A terminal folder below the Program Files folder; gives it with a trailing "\".
    Text Terminal(const Text& relative) {
        const Text folder = programFiles + u"\\" + relative;
        EXPECT_TRUE(MakeFolders(folder));
        // Two bytes are enough, as the program is only looked for and not started.
        EXPECT_TRUE(WriteBytes(folder + u"\\terminal.exe", {'M', 'Z'}));
        return folder + u"\\";
    }

    // A data folder whose origin.txt holds the bytes; gives it with a trailing "\".
    Text DataFolder(const Text& name, const std::vector<uint8_t>& origin) {
        const Text folder = dataRoot + name + u"\\";
        EXPECT_TRUE(MakeFolders(dataRoot + name));
        EXPECT_TRUE(WriteBytes(folder + u"origin.txt", origin));
        return folder;
    }

    // Opens the wizard and waits until the search has ended (page 1).
    std::unique_ptr<TMainForm> OpenAndSearch() {
        // The pairs are already read when OpenWizard returns, and the timer is left running. The
        // walk begins only when PumpUntil handles messages, so tests that need just the pairs or
        // the start folder call OpenWizard alone. After a timeout the form is still returned, with
        // the failure recorded.
        auto form = OpenWizard();
        EXPECT_TRUE(form->Timer1->Enabled());
        EXPECT_TRUE(PumpUntil([&] { return form->WizardPage() == PageWelcome; }, 30000))
            << "the search did not end";
        return form;
    }
};

// ------------------------------------------------------------------ both sources merged

TEST_F(Discovery, OriginFoldersFirstThenWalkedFoldersOnceEachAllUnchecked) {
    const Text mt4 = Terminal(u"MetaTrader 4");
    const Text broker = Terminal(u"Broker MT4");
    const Text zeta = Terminal(u"Zeta Markets\\Zeta Terminal");
    Terminal(u"Zeta Markets\\Zeta Terminal\\Sub"); // a terminal.exe below another one
    // origin.txt names the walked folder in other letter case and without a delimiter.
    const Text mt4Line = Lower(mt4.substr(0, mt4.size() - 1));
    const Text dataMt4 = DataFolder(u"7E6C4A6F", Utf8Bytes(u"\r\n" + mt4Line + u"\r\n"));
    // A terminal that was removed: its data folder still names it.
    const Text dataGone = DataFolder(u"0D5A4D8B", Utf8Bytes(u"C:\\Gone\\MT4"));

    auto form = OpenAndSearch();
    EXPECT_EQ(PairSet(),
              (std::set<Pair>{{dataMt4, mt4Line + u"\\"}, {dataGone, u"C:\\Gone\\MT4\\"}}));
    // The origin folders are taken in the order the wizard holds them, because that follows the
    // platform's listing. The walked folders come after them. "MetaTrader 4" is not added again,
    // since its pair has already put it in the list; "Sub" is, although its parent holds a
    // terminal too.
    std::vector<Text> expected = WizardState.OriginFolderList->Items();
    for (const Text& walked : {broker, zeta, zeta + u"Sub\\"})
        expected.push_back(walked);
    EXPECT_EQ(Entries(*form), expected);
    for (int i = 0; i < form->CLB->Count(); ++i)
        EXPECT_FALSE(form->CLB->Checked(i)) << U8(form->CLB->Item(i));
    // 26 is the end position, one step for each letter from A to Z.
    EXPECT_EQ(form->ProgressBar1->Position(), 26);
    EXPECT_FALSE(WizardState.ProgramFilesFolder.ends_with(u'\\'));
    EXPECT_EQ(WizardState.ProgramFilesFolder, programFiles);
    EXPECT_EQ(WizardState.TerminalDataRoot, dataRoot);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(Discovery, WithoutTerminalDataRootNoPairsAndTheWalkStillRuns) {
    // SetUp created this root, so it has to go again before the wizard opens.
    RemoveTree(appData + u"\\MetaQuotes");
    const Text mt4 = Terminal(u"MT4");
    auto form = OpenAndSearch();
    EXPECT_TRUE(Pairs().empty());
    EXPECT_EQ(Entries(*form), std::vector<Text>{mt4});
}

// ------------------------------------------------------------------ origin.txt pairs

enum class EntryKind {
    DataFolder,
    HiddenDataFolder,
    SystemDataFolder,
    PlainFile,
    OriginIsFolder,
    NoOrigin
};

// The bytes become origin.txt for the three kinds of data folder and the content of the file
// itself for PlainFile. NoOrigin and OriginIsFolder do not use them.
struct DataEntry {
    Text name;
    EntryKind kind;
    std::vector<uint8_t> origin;
};

// The expected data folders are bare names; the test puts the data root before them and "\" after
// them.
struct PairingCase {
    const char* name;
    std::vector<DataEntry> entries;
    std::set<std::pair<Text, Text>> expected; // data folder name, installation folder
};

// Takes the bytes unchanged, in any encoding. Text with a NUL inside must come as a string literal
// with the suffix s, because a plain literal would end at the first NUL.
std::vector<uint8_t> Raw(const std::string& bytes) {
    return {bytes.begin(), bytes.end()};
}

TEST_F(Discovery, PairsFromOriginFiles) {
    // Cyrillic letters show whether the byte order mark was obeyed: read in a wrong encoding, they
    // would come out as other characters.
    const Text cyrillic = u"C:\\Program Files\\\x0422\x0435\x0440\x043C\x0438\x043D\x0430\x043B";
    // The first line that is not blank counts, with its spaces. In the first case "", " \t" and ""
    // are skipped, "  C:\MT4 A  " is taken and "C:\Other" ignored. A "\" is added only where none
    // ends the line, so "D:" gives "D:\". In InvalidUtf8 the byte C3 lacks its second byte and
    // becomes U+FFFD, 28 is "(", and FF becomes U+FFFD again. In Utf16OddLastByte the single 58 at
    // the end is dropped, which leaves "C:". Some literals are split after a hex escape because a
    // following "C" would be read as one more hex digit.
    const PairingCase cases[] = {
        {"BlankLinesFirstSpacesKept",
         {{u"D", EntryKind::DataFolder, Raw("\r\n \t\r\n\n  C:\\MT4 A  \r\nC:\\Other\r\n\r\n")}},
         {{u"D", u"  C:\\MT4 A  \\"}}},
        {"TrailingDelimiterNotDoubled",
         {{u"D", EntryKind::DataFolder, Raw("C:\\MT4\\")}},
         {{u"D", u"C:\\MT4\\"}}},
        {"DriveLetter", {{u"D", EntryKind::DataFolder, Raw("D:")}}, {{u"D", u"D:\\"}}},
        {"Utf16LeBom",
         {{u"D", EntryKind::DataFolder, Utf16Bytes(u"\r\n" + cyrillic + u"\r\n", false, true)}},
         {{u"D", cyrillic + u"\\"}}},
        {"Utf16BeBom",
         {{u"D", EntryKind::DataFolder, Raw("\xFE\xFF\0C\0:\0\\\0M\0\r\0\n"s)}},
         {{u"D", u"C:\\M\\"}}},
        {"Utf8Bom",
         {{u"D", EntryKind::DataFolder, Utf8Bytes(cyrillic, true)}},
         {{u"D", cyrillic + u"\\"}}},
        {"AnsiWithoutBom",
         {{u"D", EntryKind::DataFolder, Raw("C:\\Caf\xE9")}},
         {{u"D", u"C:\\Caf\xE9\\"}}},
        {"InvalidUtf8",
         {{u"D", EntryKind::DataFolder,
           Raw("\xEF\xBB\xBF"
               "C:\\\xC3\x28\xFF")}},
         {{u"D", u"C:\\\xFFFD(\xFFFD\\"}}},
        {"Utf16OddLastByte",
         {{u"D", EntryKind::DataFolder,
           Raw("\xFF\xFE"
               "C\0:\0X"s)}},
         {{u"D", u"C:\\"}}},
        {"NulEndsTheText",
         {{u"D", EntryKind::DataFolder, Raw("C:\\A\0C:\\B"s)}},
         {{u"D", u"C:\\A\\"}}},
        {"EmptyFile", {{u"D", EntryKind::DataFolder, {}}}, {}},
        {"BlankFile", {{u"D", EntryKind::DataFolder, Raw(" \r\n\t\r\n\r\n")}}, {}},
        {"NulFirst", {{u"D", EntryKind::DataFolder, Raw("\0C:\\A"s)}}, {}},
        {"HiddenAndSystemDataFoldersNotExamined",
         {{u"Hidden", EntryKind::HiddenDataFolder, Raw("C:\\Hidden")},
          {u"System", EntryKind::SystemDataFolder, Raw("C:\\System")},
          {u"Shown", EntryKind::DataFolder, Raw("C:\\Shown")}},
         {{u"Shown", u"C:\\Shown\\"}}},
        {"PlainFilesNoOriginAndOriginFolderHaveNoEffect",
         {{u"origin.txt", EntryKind::PlainFile, Raw("C:\\File")},
          {u"Plain", EntryKind::PlainFile, Raw("C:\\Plain")},
          {u"Empty", EntryKind::NoOrigin, {}},
          {u"Odd", EntryKind::OriginIsFolder, {}},
          {u"Kept", EntryKind::DataFolder, Raw("C:\\Kept")}},
         {{u"Kept", u"C:\\Kept\\"}}},
        {"DistinctFoldersEachPaired",
         {{u"A", EntryKind::DataFolder, Raw("C:\\One")},
          {u"B", EntryKind::DataFolder, Raw("C:\\Two")},
          {u"C", EntryKind::DataFolder, Raw("C:\\One Two")}},
         {{u"A", u"C:\\One\\"}, {u"B", u"C:\\Two\\"}, {u"C", u"C:\\One Two\\"}}},
    };
    for (const PairingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one data root and reuse the folder name "D", so each starts with an
        // empty root; otherwise the pairs of an earlier case would show up in the next.
        RemoveTree(dataRoot);
        ASSERT_TRUE(MakeFolders(dataRoot.substr(0, dataRoot.size() - 1)));
        for (const DataEntry& entry : c.entries) {
            const Text path = dataRoot + entry.name;
            switch (entry.kind) {
            case EntryKind::PlainFile:
                ASSERT_TRUE(WriteBytes(path, entry.origin));
                break;
            case EntryKind::NoOrigin:
                ASSERT_TRUE(MakeFolders(path));
                break;
            case EntryKind::OriginIsFolder:
                // The folder takes the name the file should have, so the name is found but there
                // is nothing to read.
                ASSERT_TRUE(MakeFolders(path + u"\\origin.txt"));
                break;
            default:
                DataFolder(entry.name, entry.origin);
                // The attribute goes on the data folder, not on origin.txt, and only after the
                // file has been written. RemoveTree clears such folders away before the next case.
                if (entry.kind != EntryKind::DataFolder) {
                    ASSERT_TRUE(
                        SetFileAttributesW(W(path), entry.kind == EntryKind::HiddenDataFolder
                                                        ? FILE_ATTRIBUTE_HIDDEN
                                                        : FILE_ATTRIBUTE_SYSTEM));
                }
            }
        }
        // No messages are pumped here, so the walk does not start and the form is gone again
        // before the next case changes the folders.
        auto form = OpenWizard();
        std::set<std::pair<Text, Text>> expected;
        for (const auto& [name, folder] : c.expected)
            expected.emplace(dataRoot + name + u"\\", folder);
        EXPECT_EQ(PairSet(), expected);
        EXPECT_TRUE(form->Timer1->Enabled());
        EXPECT_TRUE(dialogs.shown.empty());
    }
}

TEST_F(Discovery, FirstDataFolderInListingOrderKeepsThePair) {
    // The three lines name one folder and differ only in letter case and the last "\", so just one
    // pair may result.
    const std::vector<std::pair<Text, Text>> named = {{u"One", u"C:\\Shared\\MT4"},
                                                      {u"Two", u"c:\\shared\\mt4\\"},
                                                      {u"Three", u"C:\\SHARED\\MT4"}};
    for (const auto& [name, line] : named)
        DataFolder(name, Utf8Bytes(line));
    // The platform's listing order decides (Wine's differs from Windows').
    const Text first = ListingOrder(dataRoot).front();
    // Finds which line the first listed folder holds, as the kept pair must have that folder's own
    // spelling.
    const auto line = std::find_if(named.begin(), named.end(),
                                   [&](const auto& entry) { return entry.first == first; });
    ASSERT_NE(line, named.end());

    auto form = OpenWizard();
    const Text folder = line->second.ends_with(u'\\') ? line->second : line->second + u"\\";
    // Compared as a list and not as a set, so that a second pair would be noticed.
    EXPECT_EQ(Pairs(), (std::vector<Pair>{{dataRoot + first + u"\\", folder}}));
}

TEST_F(Discovery, LargeOriginFiles) {
    // 10 MB of blank lines before the path: read whole.
    std::string blanks;
    // Each piece has 4 bytes, so 2,500,000 of them give exactly 10,000,000 bytes before the path.
    while (blanks.size() < 10'000'000)
        blanks += " \t\r\n";
    DataFolder(u"TenMegabytes", Raw(blanks + "C:\\Late\r\n"));
    // Larger than the read limit: the path on the first line is found...
    std::string first = "C:\\Early\r\n";
    // The filler turns the rest of the file into one long second line, and the file ends 1 MiB
    // past the limit.
    first.resize(kOriginFileReadLimit + 1024 * 1024, 'x');
    DataFolder(u"HugeFirstLine", Raw(first));
    // ...but a path beyond the limit is not read.
    std::string late(kOriginFileReadLimit + 1024 * 1024, '\n');
    // Nine line feeds give way to the nine characters of the path, so the size stays the same. The
    // path starts 10 bytes after the limit and everything before it is blank, so the part that is
    // read holds no path and the folder gets no pair.
    late.replace(kOriginFileReadLimit + 10, 9, "C:\\Beyond");
    DataFolder(u"HugeLateLine", Raw(late));

    const auto start = std::chrono::steady_clock::now();
    auto form = OpenWizard();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    // The time is only printed; no check depends on it, as it varies with the machine.
    std::printf("start-up with 10 MB and two 17 MiB origin.txt files: %lld ms\n",
                static_cast<long long>(elapsed.count()));
    EXPECT_EQ(PairSet(), (std::set<Pair>{{dataRoot + u"TenMegabytes\\", u"C:\\Late\\"},
                                         {dataRoot + u"HugeFirstLine\\", u"C:\\Early\\"}}));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(Discovery, OriginFileThatCannotBeOpenedStopsTheStartUpKeepingPairsSoFar) {
    // All three folders are set up alike, because which of them is listed second is known only
    // afterwards.
    for (const Text name : {u"K1", u"K2", u"K3"})
        DataFolder(name, Utf8Bytes(u"C:\\Terminal " + name));
    const std::vector<Text> order = ListingOrder(dataRoot);
    ASSERT_EQ(order.size(), 3u);
    // The second data folder in listing order is held open without sharing.
    const Text locked = dataRoot + order[1] + u"\\origin.txt";
    // The share mode 0 makes every other attempt to open the file fail with
    // ERROR_SHARING_VIOLATION as long as this handle is open.
    const HANDLE holder = CreateFileW(W(locked), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    auto form = OpenWizard();
    // Closed before the checks, since a failing ASSERT leaves the test at once and an open handle
    // would keep the temporary folder from being removed.
    CloseHandle(holder);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, TDialogKind::ErrorBox);
    EXPECT_EQ(dialogs.shown[0].caption, Application().Title());
    EXPECT_EQ(dialogs.shown[0].message, u"Cannot open file \"" + locked + u"\". " +
                                            SystemErrorMessage(ERROR_SHARING_VIOLATION) + u".");
    // The first folder was paired before the error. The third could be read but is missing too,
    // because the error ends the whole step and does not just skip one folder.
    EXPECT_EQ(Pairs(), (std::vector<Pair>{
                           {dataRoot + order[0] + u"\\", u"C:\\Terminal " + order[0] + u"\\"}}));
    // The later steps did not run: no start folder, no timer, page 0 stays.
    EXPECT_EQ(WizardState.SystemRootFolder, u"");
    EXPECT_EQ(form->TreeScanner->InitialDirectory(), u"");
    EXPECT_FALSE(form->Timer1->Enabled());
    // The condition never holds, so messages are handled for the full 1.5 seconds. A timer that
    // was running after all would get the time to fire and change the page.
    PumpUntil([] { return false; }, 1500);
    EXPECT_EQ(form->WizardPage(), PagePreparing);
}

// ------------------------------------------------------------------ registry and environment

TEST_F(Discovery, MissingRegistryValueShowsCantReadAndStaysOnPage0) {
    for (ScopedRegistryValue* value : {&programFilesDir, &appDataDir}) {
        SCOPED_TRACE(value == &programFilesDir ? "ProgramFilesDir" : "AppData");
        // Both values are written again in each round, because the round before deleted one of
        // them. Exactly one is then missing when the wizard opens.
        ASSERT_TRUE(programFilesDir.SetText(programFiles));
        ASSERT_TRUE(appDataDir.SetText(appData));
        DataFolder(u"D", Raw("C:\\MT4"));
        value->Delete();
        // The recorder lives as long as the test, so the message of the first round would
        // otherwise be counted in the second.
        dialogs.shown.clear();

        auto form = OpenWizard();
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, TDialogKind::ErrorBox);
        EXPECT_EQ(dialogs.shown[0].message, SystemErrorMessage(ERROR_CANTREAD) + u".");
        // The lists exist but are empty: they are created before the registry is read and filled
        // after it. The data folder "D" would have given a pair if the start-up had gone on.
        EXPECT_NE(WizardState.DataFolderList, nullptr);
        EXPECT_TRUE(Pairs().empty()); // read after both folders
        EXPECT_FALSE(form->Timer1->Enabled());
        PumpUntil([] { return false; }, 1500);
        EXPECT_EQ(form->WizardPage(), PagePreparing);
        EXPECT_EQ(form->CLB->Count(), 0);
    }
}

TEST_F(Discovery, StartFolderFallsBackFromRegistryToEnvironmentToSystemDriveToWindirToC) {
    // This folder is not created. A value naming it is present and readable, which tests the check
    // for the folder and not the one for the value.
    const Text missing = temp.Path() + u"missing";
    const Text envX86 = temp.Path() + u"Env x86";
    const Text envNative = temp.Path() + u"Env";
    const Text systemDrive = temp.Path() + u"SystemDrive";
    for (const Text& folder : {envX86, envNative, systemDrive})
        ASSERT_TRUE(MakeFolders(folder));
    const Text noDrive = MissingDrive();
#ifdef _WIN64
    // Which variable comes first depends on the build: the 64-bit one takes ProgramFiles(x86), the
    // 32-bit one ProgramFiles. The two name different folders here, so the result shows which was
    // used.
    const Text programFilesEnv = envX86; // the 32-bit programs' folder
#else
    const Text programFilesEnv = envNative;
#endif
    // Text, a NUL and more text: a binary value is accepted as text, but only up to the NUL.
    std::vector<uint8_t> binary = Utf16Bytes(programFiles + u'\0' + u"junk");

    // One start-up. The function changes what differs from the usual setting; the three texts are
    // the Program Files folder, the system's root folder and the folder where the walk would
    // start.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        Text programFilesFolder, systemRootFolder, start;
    };
    // The cases go down the chain one step at a time. A folder from the registry is used only if
    // it exists, while one from the environment is stored as it is and checked only when the start
    // folder is chosen. The stored folder and the start folder can therefore differ.
    const Case cases[] = {
        {"RegistryFolder", [] {}, programFiles, u"C:\\", programFiles},
        {"RegistryBinaryValue", [&] { programFilesDir.Set(REG_BINARY, binary); }, programFiles,
         u"C:\\", programFiles},
        {"RegistryExpandStringNotExpanded",
         [&] {
             // The variable names an existing folder, so expanding the value would give
             // programFiles. The expected fall back to the environment shows that the text is
             // taken literally.
             ScopedEnvironment::Set(L"ORV_TEST_FOLDER", programFiles);
             programFilesDir.Set(REG_EXPAND_SZ, Utf16Bytes(u"%ORV_TEST_FOLDER%\0"s));
         },
         programFilesEnv, u"C:\\", programFilesEnv},
        {"RegistryDword",
         [&] {
             // These bytes are the number 1234, lowest byte first. A number is no path, so the
             // environment is used as if the value were absent.
             programFilesDir.Set(REG_DWORD, {0xD2, 0x04, 0, 0});
         },
         programFilesEnv, u"C:\\", programFilesEnv},
        {"EnvironmentProgramFiles", [&] { programFilesDir.SetText(missing); }, programFilesEnv,
         u"C:\\", programFilesEnv},
        {"EnvironmentWithoutX86",
         [&] {
             programFilesDir.SetText(missing);
             ScopedEnvironment::Unset(L"ProgramFiles(x86)");
         },
         envNative, u"C:\\", envNative},
        {"EnvironmentTakenUncheckedThenSystemDrive",
         [&] {
             programFilesDir.SetText(missing);
             ScopedEnvironment::Set(L"ProgramFiles(x86)", missing);
             ScopedEnvironment::Set(L"ProgramFiles", missing);
             ScopedEnvironment::Set(L"SystemDrive", systemDrive);
         },
         missing, systemDrive + u"\\", systemDrive + u"\\"},
        {"SystemDriveMissingThenWindir",
         [&] {
             programFilesDir.SetText(missing);
             ScopedEnvironment::Unset(L"ProgramFiles(x86)");
             ScopedEnvironment::Unset(L"ProgramFiles");
             ScopedEnvironment::Set(L"SystemDrive", noDrive);
             // Only the drive of this path matters: "Z:\windows" gives "Z:\" as the root folder.
             ScopedEnvironment::Set(L"windir", u"Z:\\windows");
         },
         u"", u"Z:\\", u"Z:\\"},
        {"SystemDriveUnsetThenWindir",
         [&] {
             programFilesDir.SetText(missing);
             ScopedEnvironment::Unset(L"ProgramFiles(x86)");
             ScopedEnvironment::Unset(L"ProgramFiles");
             ScopedEnvironment::Unset(L"SystemDrive");
             ScopedEnvironment::Set(L"windir", u"Z:\\windows");
         },
         u"", u"Z:\\", u"Z:\\"},
        {"WindirMissingThenC",
         [&] {
             programFilesDir.SetText(missing);
             ScopedEnvironment::Unset(L"ProgramFiles(x86)");
             ScopedEnvironment::Unset(L"ProgramFiles");
             ScopedEnvironment::Set(L"SystemDrive", noDrive);
             // The root folder is still recorded from windir although its drive does not exist;
             // only the start folder falls back to "C:\". With Q: as the missing drive, that is
             // "Q:\" and "C:\".
             ScopedEnvironment::Set(L"windir", noDrive + u"\\windows");
         },
         u"", noDrive + u"\\", u"C:\\"},
        {"WindirUnsetThenC",
         [&] {
             programFilesDir.SetText(missing);
             ScopedEnvironment::Unset(L"ProgramFiles(x86)");
             ScopedEnvironment::Unset(L"ProgramFiles");
             ScopedEnvironment::Unset(L"SystemDrive");
             ScopedEnvironment::Unset(L"windir");
         },
         u"", u"", u"C:\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the variables back at the end of each round, so that what one case unsets does not
        // carry over into the next.
        ScopedEnvironment restore{
            {L"ProgramFiles", L"ProgramFiles(x86)", L"SystemDrive", L"windir", L"ORV_TEST_FOLDER"}};
        // The usual setting is made before the case changes it, so each case lists only its own
        // differences. The other way round these lines would undo them.
        ScopedEnvironment::Set(L"ProgramFiles(x86)", envX86);
        ScopedEnvironment::Set(L"ProgramFiles", envNative);
        ASSERT_TRUE(programFilesDir.SetText(programFiles));
        c.arrange();

        auto form = OpenWizard(); // not pumped: the walk does not start
        EXPECT_TRUE(dialogs.shown.empty());
        EXPECT_EQ(WizardState.ProgramFilesFolder, c.programFilesFolder);
        EXPECT_EQ(WizardState.SystemRootFolder, c.systemRootFolder);
        EXPECT_EQ(form->TreeScanner->InitialDirectory(), c.start);
        EXPECT_TRUE(form->Timer1->Enabled());
    }
}

TEST_F(Discovery, AppDataFallsBackToTheEnvironment) {
    const Text envAppData = temp.Path() + u"Env Roaming";
    ScopedEnvironment::Set(L"APPDATA", envAppData);
    appDataDir.SetText(temp.Path() + u"missing");
    const Text envRoot = envAppData + u"\\MetaQuotes\\Terminal\\";
    ASSERT_TRUE(MakeFolders(envRoot + u"D"));
    ASSERT_TRUE(WriteBytes(envRoot + u"D\\origin.txt", Raw("C:\\From Env")));
    // This folder lies in the real roaming folder, which the registry no longer names. Its pair
    // would appear if the wizard still looked there.
    DataFolder(u"R", Raw("C:\\From Registry"));

    auto form = OpenWizard();
    EXPECT_EQ(WizardState.AppDataFolder, envAppData);
    EXPECT_EQ(WizardState.TerminalDataRoot, envRoot);
    EXPECT_EQ(Pairs(), (std::vector<Pair>{{envRoot + u"D\\", u"C:\\From Env\\"}}));
}

// ------------------------------------------------------------------ the walk

TEST_F(Discovery, ProgressMovesByCapitalFirstLetterOfTopLevelFolders) {
    const Text names[] = {u"9lives", u"Alpha", u"\x00C4rger", u"beta", u"MetaTrader 4", u"zeta"};
    // Each folder gets a subfolder but only one gets a terminal, so the bar is shown to follow the
    // names of the top-level folders and not what is found in them.
    for (const Text& name : names)
        ASSERT_TRUE(MakeFolders(programFiles + u"\\" + name + u"\\Sub"));
    Terminal(u"MetaTrader 4");

    auto form = OpenWizard();
    // The bar as each top-level folder is entered, that is after the previous one's walk.
    std::vector<std::pair<Text, int>> entered;
    form->TreeScanner->OnDirectoryFound = [&](TComponent*) {
        const Text& found = form->TreeScanner->FileFound();
        const Text top = programFiles + u"\\";
        // Lets through only folders directly below Program Files. The path found ends in "\", so
        // for "beta\" the first "\" after the top folder is the last character, while for
        // "beta\Sub\" it comes earlier.
        if (found.size() > top.size() && found.starts_with(top) &&
            found.find(u'\\', top.size()) == found.size() - 1)
            entered.emplace_back(found.substr(top.size(), found.size() - top.size() - 1),
                                 form->ProgressBar1->Position());
    };
    int beforeSearchDone = -1;
    // Reads the position first and then calls the form's own handler, after which the bar stands
    // at 26 and the value left by the walk is lost.
    form->TreeScanner->OnSearchDone = [&](TComponent* sender) {
        beforeSearchDone = form->ProgressBar1->Position();
        form->TreeScannerSearchDone(sender);
    };
    ASSERT_TRUE(PumpUntil([&] { return form->WizardPage() == PageWelcome; }, 30000));
    // Each number is the position on entry, so it shows the effect of the folders before. "9lives"
    // leaves 0 and "Alpha" sets 1, the place of A in the alphabet. The capital A with dots and the
    // small "beta" change nothing, "MetaTrader 4" sets 13 for M, and the small "zeta" leaves that.
    const std::vector<std::pair<Text, int>> expected = {
        {u"9lives", 0}, {u"Alpha", 0},        {u"\x00C4rger", 1},
        {u"beta", 1},   {u"MetaTrader 4", 1}, {u"zeta", 13}, // "M" moved it to 13
    };
    EXPECT_EQ(entered, expected);
    EXPECT_EQ(beforeSearchDone, 13); // "zeta" left it there
    EXPECT_EQ(form->ProgressBar1->Position(), 26);
}

// Terminals in Alpha, Bravo and Charlie; the hook acts once the walk of Alpha has ended.
class DiscoveryWalk : public Discovery {
protected:
    Text alpha;
    void SetUp() override {
        // Must come first, because Terminal() builds on the Program Files folder that the base
        // class sets.
        Discovery::SetUp();
        alpha = Terminal(u"Alpha");
        Terminal(u"Bravo");
        Terminal(u"Charlie");
    }
    bool InsideAlpha(const TMainForm& form) const {
        // The "\" at the end of alpha keeps a folder whose name merely begins with "Alpha" from
        // matching.
        return form.TreeScanner->FileFound().starts_with(alpha);
    }
};

TEST_F(DiscoveryWalk, SearchCancelStopsTheWalkAndKeepsEntriesSoFar) {
    auto form = OpenWizard();
    bool posted = false;
    bool enabledDuringWalk = false;
    form->TreeScanner->OnDirectoryDone = [&](TComponent* sender) {
        // Setting the hook replaces the form's handler, so it is called from here; otherwise the
        // form would miss the event.
        form->TreeScannerDirectoryDone(sender);
        if (!posted && InsideAlpha(*form)) {
            enabledDuringWalk = form->Button_MT4_Search_Cancel->Enabled();
            // The click is posted, not sent, so it waits in the queue and is handled as a user's
            // would be, by the walk's own message handling and not inside this callback. The flag
            // keeps it to one click.
            PostMessageW(form->Button_MT4_Search_Cancel->Handle(), BM_CLICK, 0, 0);
            posted = true;
        }
    };
    // Starts with the value that fails the check, so the test cannot pass if the handler is not
    // reached.
    bool enabledAtSearchDone = true;
    form->TreeScanner->OnSearchDone = [&](TComponent* sender) {
        enabledAtSearchDone = form->Button_MT4_Search_Cancel->Enabled();
        form->TreeScannerSearchDone(sender);
    };
    ASSERT_TRUE(PumpUntil([&] { return form->WizardPage() == PageWelcome; }, 30000));
    EXPECT_TRUE(enabledDuringWalk);
    EXPECT_FALSE(enabledAtSearchDone);
    // No data folder was made here, so the list holds only what the walk found before it stopped;
    // Bravo and Charlie must be absent.
    EXPECT_EQ(Entries(*form), std::vector<Text>{alpha});
    EXPECT_EQ(form->ProgressBar1->Position(), 26);
    EXPECT_TRUE(form->Visible());
}

TEST_F(DiscoveryWalk, ClosingTheWindowDuringTheWalkReleasesTheListsAndEndsTheWalk) {
    // Without a pair the lists would be empty from the start. With one, the test also shows that
    // an entry copied into the visible list stays after the lists are released.
    DataFolder(u"D", Raw("C:\\Paired"));
    auto form = OpenWizard();
    bool posted = false;
    form->TreeScanner->OnDirectoryDone = [&](TComponent* sender) {
        form->TreeScannerDirectoryDone(sender);
        if (!posted && InsideAlpha(*form)) {
            PostMessageW(form->Handle(), WM_CLOSE, 0, 0);
            posted = true;
        }
    };
    bool listsReleasedAtSearchDone = false;
    form->TreeScanner->OnSearchDone = [&](TComponent* sender) {
        // Looked at before the form's own handler runs, so the release is shown to come from
        // closing the window and not from the end of the search.
        listsReleasedAtSearchDone = !WizardState.DataFolderList && !WizardState.OriginFolderList;
        form->TreeScannerSearchDone(sender);
    };
    // Closing hides the window but does not destroy the form, which the test still owns. The
    // search therefore ends in the usual way and even reaches the welcome page, unseen.
    ASSERT_TRUE(PumpUntil([&] { return form->WizardPage() == PageWelcome; }, 30000));
    EXPECT_TRUE(listsReleasedAtSearchDone);
    EXPECT_FALSE(form->Visible());
    // The paired folder entered the list before the walk, Alpha during it; no more.
    EXPECT_EQ(Entries(*form), (std::vector<Text>{u"C:\\Paired\\", alpha}));
}

TEST_F(DiscoveryWalk, WindowClosedBeforeTheTimerFiresStartsNoWalk) {
    auto form = OpenWizard();
    ASSERT_TRUE(form->Timer1->Enabled());
    // No message has been handled since the wizard opened, so the timer cannot have fired yet.
    form->Close();
    EXPECT_EQ(WizardState.OriginFolderList, nullptr);
    // The timer goes on after the window is closed and is switched off when it fires. The short
    // wait that follows gives a walk started by mistake the time to leave traces.
    EXPECT_TRUE(PumpUntil([&] { return !form->Timer1->Enabled(); }, 5000));
    PumpUntil([] { return false; }, 300);
    // Nothing of the search started (a fault inside a timer callback would be swallowed
    // by the system, so its traces are what shows it).
    EXPECT_FALSE(form->Button_MT4_Search_Cancel->Enabled());
    EXPECT_EQ(form->CLB->Count(), 0);
    EXPECT_EQ(form->WizardPage(), PagePreparing);
}

} // namespace
