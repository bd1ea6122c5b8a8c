// The discovery's rules on real folders under Wine: the Program Files and application-data
// folders from the registry and the environment, the start folder of the walk, and the
// pairs from the origin.txt files. Each test points the registry values and the
// environment at folders of its own in a temporary folder and puts them back when it ends.
#include "TerminalTestSupport.h"
#include "base/Exception.h"
#include "base/Platform.h"
#include "base/WinFile.h"
#include "discovery/Discovery.h"
#include "discovery/OriginFile.h"
#include "toolkit/Application.h"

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

// The pairs PairDataFolders finds below a terminal data root, in list order.
std::vector<Pair> PairsIn(const Text& root) {
    TextList data, origin;
    PairDataFolders(root, data, origin);
    std::vector<Pair> pairs;
    EXPECT_EQ(data.Count(), origin.Count());
    for (int i = 0; i < std::min(data.Count(), origin.Count()); ++i)
        pairs.emplace_back(data[i], origin[i]);
    return pairs;
}

// A drive letter that names no drive of this system.
Text MissingDrive() {
    const DWORD drives = GetLogicalDrives();
    for (char16_t letter = u'Q'; letter <= u'Y'; ++letter)
        if (!(drives & (1u << (letter - u'A'))))
            return Text(1, letter) + u":";
    return u"Q:";
}

class DiscoveryRules : public TerminalFolders {
protected:
    std::vector<Pair> Pairs() { return PairsIn(dataRoot); }
    std::set<Pair> PairSet() {
        const std::vector<Pair> pairs = Pairs();
        return {pairs.begin(), pairs.end()};
    }
};

// ------------------------------------------------------------------ origin.txt pairs

enum class EntryKind {
    DataFolder,
    HiddenDataFolder,
    SystemDataFolder,
    PlainFile,
    OriginIsFolder,
    NoOrigin
};

struct DataEntry {
    Text name;
    EntryKind kind;
    std::vector<uint8_t> origin;
};

struct PairingCase {
    const char* name;
    std::vector<DataEntry> entries;
    std::set<std::pair<Text, Text>> expected; // data folder name, installation folder
};

TEST_F(DiscoveryRules, PairsFromOriginFiles) {
    const Text cyrillic = u"C:\\Program Files\\\x0422\x0435\x0440\x043C\x0438\x043D\x0430\x043B";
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
                ASSERT_TRUE(MakeFolders(path + u"\\origin.txt"));
                break;
            default:
                DataFolder(entry.name, entry.origin);
                if (entry.kind != EntryKind::DataFolder) {
                    ASSERT_TRUE(
                        SetFileAttributesW(W(path), entry.kind == EntryKind::HiddenDataFolder
                                                        ? FILE_ATTRIBUTE_HIDDEN
                                                        : FILE_ATTRIBUTE_SYSTEM));
                }
            }
        }
        std::set<std::pair<Text, Text>> expected;
        for (const auto& [name, folder] : c.expected)
            expected.emplace(dataRoot + name + u"\\", folder);
        EXPECT_EQ(PairSet(), expected);
    }
}

TEST_F(DiscoveryRules, FirstDataFolderInListingOrderKeepsThePair) {
    const std::vector<std::pair<Text, Text>> named = {{u"One", u"C:\\Shared\\MT4"},
                                                      {u"Two", u"c:\\shared\\mt4\\"},
                                                      {u"Three", u"C:\\SHARED\\MT4"}};
    for (const auto& [name, line] : named)
        DataFolder(name, Utf8Bytes(line));
    // The platform's listing order decides (Wine's differs from Windows').
    const Text first = ListFolder(dataRoot).front();
    const auto line = std::find_if(named.begin(), named.end(),
                                   [&](const auto& entry) { return entry.first == first; });
    ASSERT_NE(line, named.end());

    const Text folder = line->second.ends_with(u'\\') ? line->second : line->second + u"\\";
    EXPECT_EQ(Pairs(), (std::vector<Pair>{{dataRoot + first + u"\\", folder}}));
}

TEST_F(DiscoveryRules, LargeOriginFiles) {
    // 10 MB of blank lines before the path: read whole.
    std::string blanks;
    while (blanks.size() < 10'000'000)
        blanks += " \t\r\n";
    DataFolder(u"TenMegabytes", Raw(blanks + "C:\\Late\r\n"));
    // Larger than the read limit: the path on the first line is found...
    std::string first = "C:\\Early\r\n";
    first.resize(kOriginFileReadLimit + 1024 * 1024, 'x');
    DataFolder(u"HugeFirstLine", Raw(first));
    // ...but a path beyond the limit is not read.
    std::string late(kOriginFileReadLimit + 1024 * 1024, '\n');
    late.replace(kOriginFileReadLimit + 10, 9, "C:\\Beyond");
    DataFolder(u"HugeLateLine", Raw(late));

    const auto start = std::chrono::steady_clock::now();
    const std::set<Pair> pairs = PairSet();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    std::printf("pairing with 10 MB and two 17 MiB origin.txt files: %lld ms\n",
                static_cast<long long>(elapsed.count()));
    EXPECT_EQ(pairs, (std::set<Pair>{{dataRoot + u"TenMegabytes\\", u"C:\\Late\\"},
                                     {dataRoot + u"HugeFirstLine\\", u"C:\\Early\\"}}));
}

TEST_F(DiscoveryRules, OriginFileThatCannotBeOpenedRaisesKeepingPairsSoFar) {
    const auto [order, locked, holder] = ThreeDataFoldersWithTheSecondLocked();
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    TextList data, origin;
    Text message;
    try {
        PairDataFolders(dataRoot, data, origin);
    } catch (const Exception& error) {
        message = error.Message();
    }
    CloseHandle(holder);
    EXPECT_EQ(message, u"Cannot open file \"" + locked + u"\". " +
                           SystemErrorMessage(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(data.Items(), std::vector<Text>{dataRoot + order[0] + u"\\"});
    EXPECT_EQ(origin.Items(), std::vector<Text>{u"C:\\Terminal " + order[0] + u"\\"});
}

TEST_F(DiscoveryRules, WithoutTerminalDataRootNoPairs) {
    RemoveTree(appData + u"\\MetaQuotes");
    EXPECT_TRUE(Pairs().empty());
    const TDiscoveryFolders folders = DecideDiscoveryFolders(ReadDiscoverySources());
    EXPECT_EQ(folders.TerminalDataRoot, dataRoot);
    EXPECT_EQ(folders.StartFolder, programFiles);
}

TEST_F(DiscoveryRules, MissingRegistryValueRaisesCantRead) {
    for (ScopedRegistryValue* value : {&programFilesDir, &appDataDir}) {
        SCOPED_TRACE(value == &programFilesDir ? "ProgramFilesDir" : "AppData");
        ASSERT_TRUE(programFilesDir.SetText(programFiles));
        ASSERT_TRUE(appDataDir.SetText(appData));
        value->Delete();
        Text message;
        try {
            ReadDiscoverySources();
        } catch (const Exception& error) {
            message = error.Message();
        }
        EXPECT_EQ(message, SystemErrorMessage(ERROR_CANTREAD));
    }
}

// ------------------------------------------------------------------ registry and environment

TEST_F(DiscoveryRules, StartFolderFallsBackFromRegistryToEnvironmentToSystemDriveToWindirToC) {
    const Text missing = temp.Path() + u"missing";
    const Text envX86 = temp.Path() + u"Env x86";
    const Text envNative = temp.Path() + u"Env";
    const Text systemDrive = temp.Path() + u"SystemDrive";
    for (const Text& folder : {envX86, envNative, systemDrive})
        ASSERT_TRUE(MakeFolders(folder));
    const Text noDrive = MissingDrive();
#ifdef _WIN64
    const Text programFilesEnv = envX86; // the 32-bit programs' folder
#else
    const Text programFilesEnv = envNative;
#endif
    std::vector<uint8_t> binary = Utf16Bytes(programFiles + u'\0' + u"junk");

    struct Case {
        const char* name;
        std::function<void()> arrange;
        Text programFilesFolder, systemRootFolder, start;
    };
    const Case cases[] = {
        {"RegistryFolder", [] {}, programFiles, u"C:\\", programFiles},
        {"RegistryBinaryValue", [&] { programFilesDir.Set(REG_BINARY, binary); }, programFiles,
         u"C:\\", programFiles},
        {"RegistryExpandStringNotExpanded",
         [&] {
             ScopedEnvironment::Set(L"ORV_TEST_FOLDER", programFiles);
             programFilesDir.Set(REG_EXPAND_SZ, Utf16Bytes(u"%ORV_TEST_FOLDER%\0"s));
         },
         programFilesEnv, u"C:\\", programFilesEnv},
        {"RegistryDword",
         [&] {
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
        ScopedEnvironment restore{
            {L"ProgramFiles", L"ProgramFiles(x86)", L"SystemDrive", L"windir", L"ORV_TEST_FOLDER"}};
        ScopedEnvironment::Set(L"ProgramFiles(x86)", envX86);
        ScopedEnvironment::Set(L"ProgramFiles", envNative);
        ASSERT_TRUE(programFilesDir.SetText(programFiles));
        c.arrange();

        const TDiscoveryFolders folders = DecideDiscoveryFolders(ReadDiscoverySources());
        EXPECT_EQ(folders.ProgramFilesFolder, c.programFilesFolder);
        EXPECT_EQ(folders.SystemRootFolder, c.systemRootFolder);
        EXPECT_EQ(folders.StartFolder, c.start);
        EXPECT_TRUE(folders.WalkStarts);
    }
}

TEST_F(DiscoveryRules, AppDataFallsBackToTheEnvironment) {
    const Text envAppData = temp.Path() + u"Env Roaming";
    ScopedEnvironment::Set(L"APPDATA", envAppData);
    appDataDir.SetText(temp.Path() + u"missing");
    const Text envRoot = envAppData + u"\\MetaQuotes\\Terminal\\";
    ASSERT_TRUE(MakeFolders(envRoot + u"D"));
    ASSERT_TRUE(WriteBytes(envRoot + u"D\\origin.txt", Raw("C:\\From Env")));
    DataFolder(u"R", Raw("C:\\From Registry"));

    const TDiscoveryFolders folders = DecideDiscoveryFolders(ReadDiscoverySources());
    EXPECT_EQ(folders.AppDataFolder, envAppData);
    EXPECT_EQ(folders.TerminalDataRoot, envRoot);
    EXPECT_EQ(PairsIn(folders.TerminalDataRoot),
              (std::vector<Pair>{{envRoot + u"D\\", u"C:\\From Env\\"}}));
}

// The second walk, for packages with MT5 files: the 64-bit Program Files folder, unless the
// first walk covers it or it does not exist.
TEST_F(DiscoveryRules, SecondWalkIsThe64BitProgramFilesFolderUnlessTheFirstCoversIt) {
    const Text inside = programFiles + u"\\Sub";
    ASSERT_TRUE(MakeFolders(inside));
    const struct {
        const char* name;
        Text programW6432; // empty: unset
        Text expected;
    } cases[] = {
        {"ProgramW6432", programFiles64, programFiles64},
        {"ProgramW6432 missing", temp.Path() + u"missing", u""},
        {"the first walk's folder", programFiles, u""},
        {"the first walk's folder in other case with a delimiter", UpperCase(programFiles) + u"\\",
         u""},
        {"inside the first walk's folder", inside, u""},
        // A folder that merely begins with the first one's name is walked.
        {"beside the first walk's folder", programFiles + u" Extra", programFiles + u" Extra"},
    };
    ASSERT_TRUE(MakeFolders(programFiles + u" Extra"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment::Set(L"ProgramW6432", c.programW6432);
        const TDiscoveryFolders folders = DecideDiscoveryFolders(ReadDiscoverySources());
        EXPECT_EQ(folders.StartFolder, programFiles);
        EXPECT_EQ(ToUtf8(folders.SecondStartFolder), ToUtf8(c.expected));
    }
    // Unset: "C:\Program Files" where it exists.
    ScopedEnvironment::Unset(L"ProgramW6432");
    const TDiscoveryFolders folders = DecideDiscoveryFolders(ReadDiscoverySources());
    EXPECT_EQ(folders.SecondStartFolder,
              FolderExists(u"C:\\Program Files") ? Text(u"C:\\Program Files") : Text());
}

} // namespace
