// TTreeScanner on real folders in a temporary directory (under Wine: hidden and system
// attributes persist, Linux symbolic links stand in for directory links). Every test runs
// without read-ahead and with 1, 2 and 8 worker threads listing ahead of the walk: the
// expected events are those of the walk without read-ahead. The folders a test makes get a
// last-write time an hour back, as an installed tree's have, so that the walk uses the
// listings made ahead (a folder changed within the last seconds is listed again).
#include "base/Exception.h"
#include "base/Platform.h"
#include "discovery/TreeScan.h"

#include <windows.h>
#include <winioctl.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- platform helpers

bool UnderWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

std::string U8(TextView text) {
    return ToUtf8(text);
}

// The Linux path of a Windows path (Wine only).
std::string UnixPath(const Text& path) {
    using Convert = char*(CDECL*)(const wchar_t*);
    const auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert)
        return std::string();
    char* unix = convert(W(path));
    if (!unix)
        return std::string();
    std::string result(unix);
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

// Runs a Linux program (Wine starts ELF executables too, but does not let a Windows
// program wait for them) and waits until done() says its work is visible.
void RunUnix(const std::string& commandLine, const std::function<bool()>& done) {
    std::wstring command(commandLine.begin(), commandLine.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process))
        << commandLine << ": error " << GetLastError();
    if (process.hThread)
        CloseHandle(process.hThread);
    if (process.hProcess)
        CloseHandle(process.hProcess);
    for (int i = 0; i < 2000 && !done(); ++i)
        Sleep(5);
    ASSERT_TRUE(done()) << commandLine << " had no effect";
}

bool Exists(const Text& path) {
    return GetFileAttributesW(W(path)) != INVALID_FILE_ATTRIBUTES;
}

// A relative Windows path as a Linux link stores it.
std::string UnixRelative(const Text& path) {
    std::string text = U8(path);
    for (char& ch : text) {
        if (ch == '\\')
            ch = '/';
    }
    return text;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

Text LongForm(const Text& path) {
    return path.starts_with(u"\\\\") ? u"\\\\?\\UNC\\" + path.substr(2) : u"\\\\?\\" + path;
}

// Deletes a tree without following directory links.
void RemoveTree(const Text& directory) {
    if (UnderWine()) {
        // Wine resolves a Linux link before deleting, so links go from the Linux side.
        const std::string unix = UnixPath(directory);
        if (!unix.empty() && unix != "/")
            RunUnix("/bin/rm -rf " + Quoted(unix), [&] { return !Exists(directory); });
        return;
    }
    Text base = directory;
    if (base.back() != u'\\')
        base += u'\\';
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(W(LongForm(base + u"*")), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const Text name = FromW(data.cFileName);
            if (name == u"." || name == u"..")
                continue;
            const Text path = LongForm(base + name);
            SetFileAttributesW(W(path), FILE_ATTRIBUTE_NORMAL);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                RemoveDirectoryW(W(path)) || DeleteFileW(W(path));
            else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(base + name);
            else
                DeleteFileW(W(path));
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    SetFileAttributesW(W(LongForm(base)), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(W(LongForm(base)));
}

Text CurrentDirectory() {
    wchar_t buffer[4096];
    const DWORD length = GetCurrentDirectoryW(4096, buffer);
    return FromW(buffer, length);
}

// ---------------------------------------------------------------- events

enum class Kind { DirectoryFound, FileFound, DirectoryDone, SearchDone, Message };

struct Event {
    Kind kind;
    Text path;
    int32_t size = 0;
    bool operator==(const Event&) const = default;
};

void PrintTo(const Event& event, std::ostream* os) {
    static const char* const names[] = {"DirectoryFound", "FileFound", "DirectoryDone",
                                        "SearchDone", "Message"};
    *os << names[static_cast<int>(event.kind)] << "(" << U8(event.path) << ", " << event.size
        << ")";
}

using Events = std::vector<Event>;

constexpr Kind kFound = Kind::DirectoryFound;
constexpr Kind kFile = Kind::FileFound;
constexpr Kind kDone = Kind::DirectoryDone;
constexpr Kind kEnd = Kind::SearchDone;

// The read-ahead threads of the running test (its parameter).
unsigned g_readAheadThreads = 0;

// Records every event of a scanner, with FileFound, FileSize and SearchInProgress as they
// are at the event. Hooks run after the recording, for handlers that act. The scanner gets
// the read-ahead threads of the running test, started at once even on the tests' small
// trees.
struct Recorder {
    explicit Recorder(TTreeScanner& scanner) : scanner(scanner) {
        scanner.SetReadAheadThreads(g_readAheadThreads);
        scanner.SetReadAheadStart(0);
        scanner.OnDirectoryFound = [this](TComponent* sender) { Record(sender, kFound); };
        scanner.OnFileFound = [this](TComponent* sender) { Record(sender, kFile); };
        scanner.OnDirectoryDone = [this](TComponent* sender) { Record(sender, kDone); };
        scanner.OnSearchDone = [this](TComponent* sender) { Record(sender, kEnd); };
    }
    void Record(TComponent* sender, Kind kind) {
        EXPECT_EQ(sender, &scanner);
        events.push_back({kind, scanner.FileFound(), scanner.FileSize()});
        inProgress.push_back(scanner.SearchInProgress());
        if (hook)
            hook(events.back());
    }
    // Paths of the events of one kind, in order.
    std::vector<Text> Paths(Kind kind) const {
        std::vector<Text> paths;
        for (const Event& event : events) {
            if (event.kind == kind)
                paths.push_back(event.path);
        }
        return paths;
    }

    TTreeScanner& scanner;
    Events events;
    std::vector<bool> inProgress;
    std::function<void(const Event&)> hook;
};

// ---------------------------------------------------------------- fixture

// Sets a folder's last-write time an hour back.
void Age(Text folder) {
    if (folder.size() > 3 && folder.back() == u'\\')
        folder.pop_back();
    const HANDLE handle = CreateFileW(W(LongForm(folder)), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << U8(folder) << ": " << GetLastError();
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER time;
    time.LowPart = now.dwLowDateTime;
    time.HighPart = now.dwHighDateTime;
    time.QuadPart -= 3600ull * 10'000'000ull;
    const FILETIME back{time.LowPart, time.HighPart};
    const bool set = SetFileTime(handle, nullptr, nullptr, &back) != 0;
    CloseHandle(handle);
    ASSERT_TRUE(set) << U8(folder);
}

class TreeScanTest : public testing::TestWithParam<unsigned> {
protected:
    void SetUp() override {
        g_readAheadThreads = GetParam();
        static int counter = 0;
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        root_ = FromW(temp) + u"orv-treescan-" + FromUtf8(std::to_string(GetCurrentProcessId())) +
                u"-" + FromUtf8(std::to_string(++counter)) + u"\\";
        ASSERT_TRUE(CreateDirectoryW(W(root_), nullptr)) << U8(root_);
        Age(root_);
    }
    void TearDown() override { RemoveTree(root_); }

    Text Path(TextView relative) const { return root_ + Text(relative); }

    // The folder that holds relative.
    Text Parent(TextView relative) const {
        const size_t slash = relative.find_last_of(u'\\');
        return slash == TextView::npos ? root_ : Path(relative.substr(0, slash));
    }

    void Dir(TextView relative, DWORD attributes = 0) {
        const Text path = LongForm(Path(relative));
        ASSERT_TRUE(CreateDirectoryW(W(path), nullptr)) << U8(path) << ": " << GetLastError();
        if (attributes) {
            ASSERT_TRUE(SetFileAttributesW(W(path), attributes)) << U8(path);
        }
        Age(Path(relative));
        Age(Parent(relative));
    }

    void File(TextView relative, DWORD size = 0, DWORD attributes = 0) {
        const Text path = LongForm(Path(relative));
        const HANDLE file = CreateFileW(W(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        attributes ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << U8(path) << ": " << GetLastError();
        const std::string bytes(size, 'x');
        DWORD written = 0;
        WriteFile(file, bytes.data(), size, &written, nullptr);
        CloseHandle(file);
        ASSERT_EQ(written, size);
        Age(Parent(relative));
    }

    // A directory link at relative to target (a path as the link stores it).
    void DirectoryLink(TextView relative, const Text& target) {
        const Text link = Path(relative);
        CreateSymbolicLinkW(W(link), W(target),
                            SYMBOLIC_LINK_FLAG_DIRECTORY | 0x2 /* unprivileged create */);
        if (GetFileAttributesW(W(link)) == INVALID_FILE_ATTRIBUTES && UnderWine()) {
            // Wine's CreateSymbolicLinkW does nothing; a Linux link is what Wine users meet.
            const Text parent = link.substr(0, link.find_last_of(u'\\'));
            const std::string name = U8(link.substr(parent.size() + 1));
            const bool absolute = target.size() > 1 && target[1] == u':';
            RunUnix("/bin/ln -s " + Quoted(absolute ? UnixPath(target) : UnixRelative(target)) +
                        " " + Quoted(UnixPath(parent) + "/" + name),
                    [&] { return Exists(link); });
        }
        const DWORD attributes = GetFileAttributesW(W(link));
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << "no link made at " << U8(link);
        ASSERT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
        Age(Parent(relative));
    }

    Text root_; // ends in "\"
};

// ---------------------------------------------------------------- walk order

// The start directory holds b.txt and A.txt and the directories zz (empty) and Mm (with
// x.txt). Every mask set below matches exactly the .txt files, through the platform's
// own listing or by name.
TEST_P(TreeScanTest, EventsComeInWalkOrderWithFileFoundAndFileSize) {
    File(u"b.txt", 3);
    File(u"A.txt", 5);
    Dir(u"zz");
    Dir(u"Mm");
    File(u"Mm\\x.txt", 7);
    const Text t = root_;
    const Events expected = {
        {kFound, t, 0},           {kFile, t + u"A.txt", 5},     {kFile, t + u"b.txt", 3},
        {kFound, t + u"Mm\\", 0}, {kFile, t + u"Mm\\x.txt", 7}, {kDone, t + u"Mm\\x.txt", 0},
        {kFound, t + u"zz\\", 0}, {kDone, t + u"zz\\", 0},      {kDone, t + u"zz\\", 0},
        {kEnd, t + u"zz\\", 0},
    };
    for (const char16_t* masks :
         {u"*.txt", u"a.txt,B.TXT,x.txt", u"?.txt", u"x.txt,*.txt", u"*", u"*.*,a.txt"}) {
        SCOPED_TRACE(U8(masks));
        TTreeScanner scanner(nullptr);
        scanner.SetFileMaskCommaText(masks);
        scanner.SetInitialDirectory(t.substr(0, t.size() - 1)); // without the "\"
        Recorder recorder(scanner);
        scanner.ScanTree();
        EXPECT_EQ(recorder.events, expected);
        EXPECT_EQ(recorder.inProgress,
                  std::vector<bool>({true, true, true, true, true, true, true, true, true, false}));
        EXPECT_EQ(scanner.InitialDirectory(), t);
        EXPECT_EQ(scanner.FileFound(), t + u"zz\\");
        EXPECT_EQ(scanner.FileSize(), 0);
        EXPECT_FALSE(scanner.SearchInProgress());
        EXPECT_TRUE(scanner.Continue);
    }
}

// Entries come in the platform's locale order ignoring case, which differs from the order
// in which Wine or NTFS list them.
TEST_P(TreeScanTest, FilesAndDirectoriesInLocaleOrderIgnoringCase) {
    for (const char16_t* name : {u"B.txt", u"_c.txt", u"a.txt", u"10.txt", u"9.txt", u"ab.txt"})
        File(name);
    for (const char16_t* name : {u"Zed", u"_under", u"alpha", u"Beta"})
        Dir(name);
    TTreeScanner scanner(nullptr);
    scanner.SetFileMask(u"*.txt");
    scanner.SetInitialDirectory(root_);
    Recorder recorder(scanner);
    scanner.ScanTree();
    const Text t = root_;
    EXPECT_EQ(recorder.Paths(kFile),
              (std::vector<Text>{t + u"_c.txt", t + u"10.txt", t + u"9.txt", t + u"a.txt",
                                 t + u"ab.txt", t + u"B.txt"}));
    EXPECT_EQ(recorder.Paths(kFound),
              (std::vector<Text>{t, t + u"_under\\", t + u"alpha\\", t + u"Beta\\", t + u"Zed\\"}));
}

// ---------------------------------------------------------------- masks

TEST_P(TreeScanTest, FileMatchingSeveralMasksIsReportedOnce) {
    File(u"terminal.exe", 1);
    File(u"other.exe", 2);
    File(u"readme.txt", 3);
    Dir(u"sub.exe"); // a directory is never reported as a file
    Dir(u"Deep");
    File(u"Deep\\Terminal.EXE", 4);
    const Text t = root_;
    struct Case {
        const char16_t* masks;
        std::vector<Text> files;
    };
    const Case cases[] = {
        {u"*.exe,terminal.exe", {t + u"other.exe", t + u"terminal.exe", t + u"Deep\\Terminal.EXE"}},
        {u"terminal.exe,t*.exe,*.exe",
         {t + u"other.exe", t + u"terminal.exe", t + u"Deep\\Terminal.EXE"}},
        {u"TERMINAL.EXE,*.EXE", {t + u"other.exe", t + u"terminal.exe", t + u"Deep\\Terminal.EXE"}},
        {u"sub.exe,TERMINAL.exe", {t + u"terminal.exe", t + u"Deep\\Terminal.EXE"}},
        {u"terminal.exe,readme.txt",
         {t + u"readme.txt", t + u"terminal.exe", t + u"Deep\\Terminal.EXE"}},
        {u"nothing.exe", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.masks));
        TTreeScanner scanner(nullptr);
        scanner.SetFileMaskCommaText(c.masks);
        scanner.SetInitialDirectory(root_);
        Recorder recorder(scanner);
        scanner.ScanTree();
        EXPECT_EQ(recorder.Paths(kFile), c.files);
        EXPECT_EQ(recorder.Paths(kFound), (std::vector<Text>{t, t + u"Deep\\", t + u"sub.exe\\"}));
    }
}

TEST_P(TreeScanTest, MaskPropertiesAndTheirCommaText) {
    TTreeScanner scanner(nullptr);
    EXPECT_EQ(scanner.FileMask(), u"");
    EXPECT_EQ(scanner.FileMaskCommaText(), u"");

    scanner.SetFileMaskCommaText(u"b.exe,A.exe,a.exe");
    EXPECT_EQ(scanner.FileMask(), u"A.exe");
    EXPECT_EQ(scanner.FileMaskCommaText(), u"A.exe,b.exe");

    scanner.SetFileMask(u"terminal.exe");
    EXPECT_EQ(scanner.FileMaskCommaText(), u"terminal.exe");
    scanner.SetFileMask(u"");
    EXPECT_EQ(scanner.FileMaskCommaText(), u"\"\"");
    EXPECT_EQ(scanner.FileMask(), u"");

    // As the window description configures it.
    scanner.SetFileMask(u"terminal.exe");
    scanner.SetFileMaskCommaText(u"terminal.exe");
    EXPECT_EQ(scanner.FileMaskCommaText(), u"terminal.exe");
    scanner.SetFileMaskCommaText(u"\"my file.exe\", x.dll,");
    EXPECT_EQ(scanner.FileMaskCommaText(), u",\"my file.exe\",x.dll");
}

TEST_P(TreeScanTest, NoMasksOrAnEmptyMaskReportOnlyDirectories) {
    File(u"a.txt");
    Dir(u"d");
    File(u"d\\b.txt");
    for (bool emptyMask : {false, true}) {
        TTreeScanner scanner(nullptr);
        if (emptyMask)
            scanner.SetFileMask(u"");
        scanner.SetInitialDirectory(root_);
        Recorder recorder(scanner);
        scanner.ScanTree();
        const Text t = root_;
        EXPECT_EQ(recorder.events, (Events{{kFound, t},
                                           {kFound, t + u"d\\"},
                                           {kDone, t + u"d\\"},
                                           {kDone, t + u"d\\"},
                                           {kEnd, t + u"d\\"}}));
    }
}

TEST_P(TreeScanTest, MasksWrittenDuringTheWalkAreIgnored) {
    File(u"a.txt");
    File(u"b.dat");
    Dir(u"d");
    File(u"d\\c.txt");
    File(u"d\\e.dat");
    TTreeScanner scanner(nullptr);
    scanner.SetFileMask(u"*.txt");
    scanner.SetInitialDirectory(root_);
    Recorder recorder(scanner);
    recorder.hook = [&](const Event& event) {
        if (event.kind == kFound) {
            scanner.SetFileMask(u"*.dat");
            scanner.SetFileMaskCommaText(u"*.dat,*.bin");
        }
    };
    scanner.ScanTree();
    EXPECT_EQ(recorder.Paths(kFile), (std::vector<Text>{root_ + u"a.txt", root_ + u"d\\c.txt"}));
    EXPECT_EQ(scanner.FileMaskCommaText(), u"*.txt");
    // Idle again: writes take effect.
    scanner.SetFileMask(u"*.dat");
    EXPECT_EQ(scanner.FileMaskCommaText(), u"*.dat");
}

// ---------------------------------------------------------------- attributes and options

TEST_P(TreeScanTest, HiddenAndSystemEntries) {
    File(u"plain.txt");
    File(u"hidden.txt", 0, FILE_ATTRIBUTE_HIDDEN);
    File(u"system.txt", 0, FILE_ATTRIBUTE_SYSTEM);
    File(u"hs.txt", 0, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    const struct {
        const char16_t* name;
        DWORD attributes;
    } directories[] = {{u"Plain", 0},
                       {u"Hidden", FILE_ATTRIBUTE_HIDDEN},
                       {u"System", FILE_ATTRIBUTE_SYSTEM},
                       {u"HidSys", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
                       {u"ReadOnly", FILE_ATTRIBUTE_READONLY}};
    for (const auto& d : directories) {
        Dir(d.name);
        File(Text(d.name) + u"\\in.txt");
        if (d.attributes) {
            ASSERT_TRUE(SetFileAttributesW(W(Path(d.name)), d.attributes));
        }
    }
    ASSERT_TRUE(GetFileAttributesW(W(Path(u"Hidden"))) & FILE_ATTRIBUTE_HIDDEN)
        << "the file system keeps no hidden attribute";

    const Text t = root_;
    struct Case {
        bool hiddenFiles, hiddenFolders;
        std::vector<Text> directories, files;
    };
    const Case cases[] = {
        {false,
         false,
         {t, t + u"Plain\\", t + u"ReadOnly\\"},
         {t + u"plain.txt", t + u"system.txt", t + u"Plain\\in.txt", t + u"ReadOnly\\in.txt"}},
        {true,
         false,
         {t, t + u"Plain\\", t + u"ReadOnly\\"},
         {t + u"hidden.txt", t + u"hs.txt", t + u"plain.txt", t + u"system.txt",
          t + u"Plain\\in.txt", t + u"ReadOnly\\in.txt"}},
        {false,
         true,
         {t, t + u"Hidden\\", t + u"Plain\\", t + u"ReadOnly\\"},
         {t + u"plain.txt", t + u"system.txt", t + u"Hidden\\in.txt", t + u"Plain\\in.txt",
          t + u"ReadOnly\\in.txt"}},
        {true,
         true,
         {t, t + u"Hidden\\", t + u"Plain\\", t + u"ReadOnly\\"},
         {t + u"hidden.txt", t + u"hs.txt", t + u"plain.txt", t + u"system.txt",
          t + u"Hidden\\in.txt", t + u"Plain\\in.txt", t + u"ReadOnly\\in.txt"}},
    };
    for (const Case& c : cases) {
        for (const char16_t* masks :
             {u"*.txt", u"in.txt,plain.txt,hidden.txt,system.txt,hs.txt", u"*"}) {
            SCOPED_TRACE(testing::Message()
                         << "hidden files " << c.hiddenFiles << ", hidden folders "
                         << c.hiddenFolders << ", masks " << U8(masks));
            TTreeScanner scanner(nullptr);
            scanner.SetFileMaskCommaText(masks);
            scanner.SetFindHiddenFiles(c.hiddenFiles);
            scanner.SetFindHiddenFolders(c.hiddenFolders);
            scanner.SetInitialDirectory(root_);
            Recorder recorder(scanner);
            scanner.ScanTree();
            EXPECT_EQ(recorder.Paths(kFound), c.directories);
            EXPECT_EQ(recorder.Paths(kFile), c.files);
        }
    }
}

TEST_P(TreeScanTest, NotRecursiveReportsSubdirectoriesAfterTheFiles) {
    File(u"a.txt", 4);
    Dir(u"sub1");
    File(u"sub1\\x.txt");
    Dir(u"Sub2");
    Dir(u"Sub2\\deeper");
    Dir(u"hid", FILE_ATTRIBUTE_HIDDEN);
    TTreeScanner scanner(nullptr);
    scanner.SetFileMask(u"*.txt");
    scanner.SetRecursive(false);
    scanner.SetInitialDirectory(root_);
    Recorder recorder(scanner);
    scanner.ScanTree();
    const Text t = root_;
    EXPECT_EQ(recorder.events, (Events{{kFound, t},
                                       {kFile, t + u"a.txt", 4},
                                       {kFound, t + u"sub1\\", 0},
                                       {kFound, t + u"Sub2\\", 0},
                                       {kDone, t + u"Sub2\\", 0},
                                       {kEnd, t + u"Sub2\\", 0}}));
    // Hidden folders are reported too when asked for.
    scanner.SetFindHiddenFolders(true);
    recorder.events.clear();
    scanner.ScanTree();
    EXPECT_EQ(recorder.Paths(kFound),
              (std::vector<Text>{t, t + u"hid\\", t + u"sub1\\", t + u"Sub2\\"}));
}

// Recursive is read for every subdirectory: clearing it inside the walk lets the
// remaining subdirectories only be reported.
TEST_P(TreeScanTest, RecursiveIsReadAnewForEverySubdirectory) {
    for (const char16_t* name : {u"a", u"b", u"c"}) {
        Dir(name);
        File(Text(name) + u"\\f.txt");
    }
    TTreeScanner scanner(nullptr);
    scanner.SetFileMask(u"f.txt");
    scanner.SetInitialDirectory(root_);
    Recorder recorder(scanner);
    recorder.hook = [&](const Event& event) {
        if (event.kind == kFound && event.path == root_ + u"a\\")
            scanner.SetRecursive(false);
    };
    scanner.ScanTree();
    const Text t = root_;
    EXPECT_EQ(recorder.events, (Events{{kFound, t},
                                       {kFound, t + u"a\\"},
                                       {kFile, t + u"a\\f.txt"},
                                       {kDone, t + u"a\\f.txt"},
                                       {kFound, t + u"b\\"},
                                       {kFound, t + u"c\\"},
                                       {kDone, t + u"c\\"},
                                       {kEnd, t + u"c\\"}}));
}

TEST_P(TreeScanTest, DefaultsAndOwnership) {
    TComponent owner(nullptr);
    auto* scanner = new TTreeScanner(&owner); // the owner destroys it
    EXPECT_EQ(scanner->Owner(), &owner);
    EXPECT_TRUE(scanner->Recursive());
    EXPECT_FALSE(scanner->FindHiddenFiles());
    EXPECT_FALSE(scanner->FindHiddenFolders());
    EXPECT_FALSE(scanner->SearchInProgress());
    EXPECT_FALSE(scanner->Continue);
    EXPECT_EQ(scanner->FileFound(), u"");
    EXPECT_EQ(scanner->FileSize(), 0);
    EXPECT_EQ(scanner->InitialDirectory(), u"");
    EXPECT_EQ(scanner->FileMaskCommaText(), u"");
    EXPECT_FALSE(scanner->OnDirectoryFound || scanner->OnDirectoryDone || scanner->OnSearchDone ||
                 scanner->OnFileFound);
    // The read-ahead follows the processors this process may run on.
    DWORD_PTR process = 0, system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
    const unsigned processors = static_cast<unsigned>(std::popcount(uint64_t(process)));
    EXPECT_EQ(scanner->ReadAheadThreads(), TTreeScanner::DefaultReadAheadThreads(processors));
}

// No read-ahead on one processor; from two on, one worker less than the processors (the
// walking thread takes one), at most seven.
TEST(TreeScanReadAheadThreadsTest, DefaultFollowsTheProcessors) {
    const struct {
        unsigned processors, threads;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {8, 7}, {15, 7}, {64, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(TTreeScanner::DefaultReadAheadThreads(c.processors), c.threads) << c.processors;
    TTreeScanner scanner(nullptr);
    scanner.SetReadAheadThreads(8);
    EXPECT_EQ(scanner.ReadAheadThreads(), 8u);
    scanner.SetReadAheadThreads(1000);
    EXPECT_EQ(scanner.ReadAheadThreads(), TTreeScanner::ReadAheadMaxThreads);
}

// ---------------------------------------------------------------- start directory

TEST_P(TreeScanTest, EmptyInitialDirectoryWalksTheCurrentDirectory) {
    File(u"a.txt", 2);
    const Text saved = CurrentDirectory();
    ASSERT_TRUE(SetCurrentDirectoryW(W(root_)));
    const Text current = CurrentDirectory();
    TTreeScanner scanner(nullptr);
    scanner.SetFileMask(u"a.txt");
    Recorder recorder(scanner);
    scanner.ScanTree();
    SetCurrentDirectoryW(W(saved));
    const Text expected = current.back() == u'\\' ? current : current + u'\\';
    EXPECT_EQ(scanner.InitialDirectory(), expected);
    EXPECT_EQ(recorder.events, (Events{{kFound, expected},
                                       {kFile, expected + u"a.txt", 2},
                                       {kDone, expected + u"a.txt"},
                                       {kEnd, expected + u"a.txt"}}));
}

// A drive is walked from its root; a root keeps its one "\". The walk is stopped at once.
TEST_P(TreeScanTest, DriveAndRootStartDirectories) {
    for (const char16_t* start : {u"C:", u"C:\\"}) {
        TTreeScanner scanner(nullptr);
        scanner.SetInitialDirectory(start);
        Recorder recorder(scanner);
        recorder.hook = [&](const Event&) { scanner.Continue = false; };
        scanner.ScanTree();
        EXPECT_EQ(scanner.InitialDirectory(), u"C:\\");
        ASSERT_EQ(recorder.events.size(), 3u);
        EXPECT_EQ(recorder.events[0], (Event{kFound, u"C:\\"}));
        EXPECT_EQ(recorder.events[1].kind, kDone);
        EXPECT_EQ(recorder.events[2].kind, kEnd);
    }
}

TEST_P(TreeScanTest, ARelativeStartDirectoryIsReportedAsGiven) {
    Dir(u"rel");
    Dir(u"rel\\in");
    File(u"rel\\in\\f.txt");
    const Text saved = CurrentDirectory();
    ASSERT_TRUE(SetCurrentDirectoryW(W(root_)));
    TTreeScanner scanner(nullptr);
    scanner.SetFileMask(u"f.txt");
    scanner.SetInitialDirectory(u"rel");
    Recorder recorder(scanner);
    scanner.ScanTree();
    SetCurrentDirectoryW(W(saved));
    EXPECT_EQ(recorder.Paths(kFile), std::vector<Text>{u"rel\\in\\f.txt"});
}

// ---------------------------------------------------------------- cancellation

TEST_P(TreeScanTest, ClearingContinueAtTheFirstFileFinishesOnlyTheStartDirectory) {
    for (const char16_t* name : {u"f1.txt", u"f2.txt", u"f3.txt"})
        File(name);
    Dir(u"d1");
    File(u"d1\\x.txt");
    Dir(u"d2");
    TTreeScanner scanner(nullptr);
    scanner.SetFileMask(u"*.txt");
    scanner.SetInitialDirectory(root_);
    scanner.Continue = false; // no effect: ScanTree sets it
    Recorder recorder(scanner);
    recorder.hook = [&](const Event& event) {
        if (event.kind == kFile)
            scanner.Continue = false;
    };
    scanner.ScanTree();
    const Text t = root_;
    EXPECT_EQ(recorder.events, (Events{{kFound, t},
                                       {kFile, t + u"f1.txt"},
                                       {kFile, t + u"f2.txt"},
                                       {kFile, t + u"f3.txt"},
                                       {kDone, t + u"f3.txt"},
                                       {kEnd, t + u"f3.txt"}}));
    EXPECT_FALSE(scanner.Continue);
    EXPECT_FALSE(scanner.SearchInProgress());
}

TEST_P(TreeScanTest, ClearingContinueDeepInsideFinishesEveryDirectoryOnThePath) {
    File(u"r.txt");
    Dir(u"d1");
    File(u"d1\\x.txt");
    File(u"d1\\y.txt");
    Dir(u"d1\\sub");
    File(u"d1\\sub\\s.txt");
    Dir(u"d2");
    File(u"d2\\z.txt");
    for (bool recursive : {true, false}) {
        TTreeScanner scanner(nullptr);
        scanner.SetFileMask(u"*.txt");
        scanner.SetInitialDirectory(root_);
        Recorder recorder(scanner);
        recorder.hook = [&](const Event& event) {
            if (event.path == root_ + u"d1\\x.txt" || event.path == root_ + u"d1\\")
                scanner.Continue = false;
        };
        const Text t = root_;
        if (recursive) {
            scanner.ScanTree();
            EXPECT_EQ(recorder.events, (Events{{kFound, t},
                                               {kFile, t + u"r.txt"},
                                               {kFound, t + u"d1\\"},
                                               {kFile, t + u"d1\\x.txt"},
                                               {kFile, t + u"d1\\y.txt"},
                                               {kDone, t + u"d1\\y.txt"},
                                               {kDone, t + u"d1\\y.txt"},
                                               {kEnd, t + u"d1\\y.txt"}}));
        } else {
            // Not recursive: the remaining subdirectories are still reported.
            scanner.SetRecursive(false);
            scanner.ScanTree();
            EXPECT_EQ(recorder.events, (Events{{kFound, t},
                                               {kFile, t + u"r.txt"},
                                               {kFound, t + u"d1\\"},
                                               {kFound, t + u"d2\\"},
                                               {kDone, t + u"d2\\"},
                                               {kEnd, t + u"d2\\"}}));
        }
    }
}

// ---------------------------------------------------------------- failures

TEST_P(TreeScanTest, DirectoryThatVanishesRaisesOnlyItsTwoEvents) {
    File(u"a.txt");
    Dir(u"gone");
    File(u"gone\\inner.txt");
    Dir(u"gone\\deeper");
    Dir(u"kept");
    File(u"kept\\k.txt");
    TTreeScanner scanner(nullptr);
    scanner.SetFileMask(u"*.txt");
    scanner.SetInitialDirectory(root_);
    Recorder recorder(scanner);
    recorder.hook = [&](const Event& event) {
        if (event.path == root_ + u"a.txt") {
            RemoveTree(root_ + u"gone");
            ASSERT_EQ(GetFileAttributesW(W(root_ + u"gone")), INVALID_FILE_ATTRIBUTES);
        }
    };
    scanner.ScanTree();
    const Text t = root_;
    EXPECT_EQ(recorder.events, (Events{{kFound, t},
                                       {kFile, t + u"a.txt"},
                                       {kFound, t + u"gone\\"},
                                       {kDone, t + u"gone\\"},
                                       {kFound, t + u"kept\\"},
                                       {kFile, t + u"kept\\k.txt"},
                                       {kDone, t + u"kept\\k.txt"},
                                       {kDone, t + u"kept\\k.txt"},
                                       {kEnd, t + u"kept\\k.txt"}}));
}

TEST_P(TreeScanTest, MissingStartDirectoryRaisesOnlyItsTwoEvents) {
    TTreeScanner scanner(nullptr);
    scanner.SetFileMask(u"*");
    scanner.SetInitialDirectory(root_ + u"missing");
    Recorder recorder(scanner);
    scanner.ScanTree();
    const Text m = root_ + u"missing\\";
    EXPECT_EQ(recorder.events, (Events{{kFound, m}, {kDone, m}, {kEnd, m}}));
}

TEST_P(TreeScanTest, ExceptionFromAHandlerLeavesTheWalkAtOnce) {
    File(u"a.txt");
    File(u"b.txt");
    Dir(u"d");
    File(u"d\\c.txt");
    TTreeScanner scanner(nullptr);
    scanner.SetFileMask(u"*.txt");
    scanner.SetInitialDirectory(root_);
    Recorder recorder(scanner);
    recorder.hook = [&](const Event& event) {
        if (event.kind == kFile)
            throw Exception(u"handler failed");
    };
    try {
        scanner.ScanTree();
        ADD_FAILURE() << "the handler's exception did not arrive";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), u"handler failed");
    }
    EXPECT_EQ(recorder.events, (Events{{kFound, root_}, {kFile, root_ + u"a.txt"}}));
    EXPECT_TRUE(scanner.SearchInProgress());
    // Still "walking": the masks stay as they are.
    scanner.SetFileMask(u"*.dat");
    EXPECT_EQ(scanner.FileMaskCommaText(), u"*.txt");
}

// ---------------------------------------------------------------- file sizes

TEST_P(TreeScanTest, FileSizeIsTheLow32BitsAsASignedNumber) {
    ULARGE_INTEGER freeBefore{};
    GetDiskFreeSpaceExW(W(root_), &freeBefore, nullptr, nullptr);
    const struct {
        const char16_t* name;
        LONGLONG size;
    } files[] = {
        {u"five.bin", 5LL << 30}, {u"three.bin", 3LL << 30}, {u"four.bin", (4LL << 30) + 5}};
    for (const auto& f : files) {
        const HANDLE file = CreateFileW(W(Path(f.name)), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD returned = 0;
        DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
        LARGE_INTEGER end;
        end.QuadPart = f.size;
        const bool sized = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
        CloseHandle(file);
        ASSERT_TRUE(sized) << U8(f.name);
    }
    ULARGE_INTEGER freeAfter{};
    GetDiskFreeSpaceExW(W(root_), &freeAfter, nullptr, nullptr);
    EXPECT_LT(static_cast<LONGLONG>(freeBefore.QuadPart - freeAfter.QuadPart), 1LL << 30)
        << "the large files took real disk space";

    TTreeScanner scanner(nullptr);
    scanner.SetFileMask(u"*.bin");
    scanner.SetInitialDirectory(root_);
    Recorder recorder(scanner);
    scanner.ScanTree();
    const Text t = root_;
    EXPECT_EQ(recorder.events, (Events{{kFound, t},
                                       {kFile, t + u"five.bin", 1073741824},
                                       {kFile, t + u"four.bin", 5},
                                       {kFile, t + u"three.bin", -1073741824},
                                       {kDone, t + u"three.bin"},
                                       {kEnd, t + u"three.bin"}}));
}

// ---------------------------------------------------------------- links and depth

// Links back to a directory on the current path are not entered; a link elsewhere is
// walked like a directory. Each walk ends.
TEST_P(TreeScanTest, DirectoryLinkCyclesEnd) {
    Dir(u"a");
    Dir(u"a\\b");
    File(u"a\\b\\f.txt");
    Dir(u"c");
    DirectoryLink(u"a\\b\\up", u"..\\..");                       // the start directory
    DirectoryLink(u"a\\self", u".");                             // a itself
    DirectoryLink(u"c\\abs", root_.substr(0, root_.size() - 1)); // the start, absolute
    DirectoryLink(u"c\\toA", u"..\\a");                          // not on the path: walked
    ASSERT_TRUE(GetFileAttributesW(W(Path(u"c\\toA"))) & FILE_ATTRIBUTE_REPARSE_POINT)
        << "links look like plain directories here";

    TTreeScanner scanner(nullptr);
    scanner.SetFileMask(u"f.txt");
    scanner.SetInitialDirectory(root_);
    Recorder recorder(scanner);
    scanner.ScanTree();
    const Text t = root_;
    EXPECT_EQ(recorder.Paths(kFound), (std::vector<Text>{t, t + u"a\\", t + u"a\\b\\", t + u"c\\",
                                                         t + u"c\\toA\\", t + u"c\\toA\\b\\"}));
    EXPECT_EQ(recorder.Paths(kFile),
              (std::vector<Text>{t + u"a\\b\\f.txt", t + u"c\\toA\\b\\f.txt"}));
    EXPECT_EQ(recorder.Paths(kDone).size(), 6u);

    // Not recursive: links are subdirectories like any other.
    scanner.SetRecursive(false);
    scanner.SetInitialDirectory(root_ + u"a");
    recorder.events.clear();
    scanner.ScanTree();
    EXPECT_EQ(recorder.Paths(kFound),
              (std::vector<Text>{t + u"a\\", t + u"a\\b\\", t + u"a\\self\\"}));
}

// A chain deeper than the depth bound: the walk stops at the bound. The paths pass the
// platform's MAX_PATH on the way and are reported in their ordinary form.
TEST_P(TreeScanTest, DepthBoundStopsAnEndlessDescent) {
    const int depth = TTreeScanner::MaxDepth + 20;
    Text relative;
    for (int level = 1; level <= depth; ++level) {
        relative += u"d";
        Dir(relative);
        File(relative + u"\\f.txt");
        relative += u"\\";
    }
    TTreeScanner scanner(nullptr);
    scanner.SetFileMask(u"f.txt");
    scanner.SetInitialDirectory(root_);
    Recorder recorder(scanner);
    scanner.ScanTree();
    const std::vector<Text> directories = recorder.Paths(kFound);
    const std::vector<Text> files = recorder.Paths(kFile);
    ASSERT_EQ(directories.size(), static_cast<size_t>(TTreeScanner::MaxDepth) + 1);
    ASSERT_EQ(files.size(), static_cast<size_t>(TTreeScanner::MaxDepth));
    Text deepest = root_;
    for (int level = 1; level <= TTreeScanner::MaxDepth; ++level)
        deepest += u"d\\";
    EXPECT_EQ(directories.back(), deepest);
    EXPECT_EQ(files.back(), deepest + u"f.txt");
    EXPECT_GT(deepest.size(), static_cast<size_t>(MAX_PATH));
    EXPECT_EQ(recorder.Paths(kDone).size(), directories.size());
}

TEST_P(TreeScanTest, TreeDeeperThanMaxPathIsWalked) {
    const Text segment = u"segment-with-a-long-name-0123456789";
    Text relative;
    std::vector<Text> expectedFiles;
    for (int level = 1; level <= 14; ++level) {
        relative += segment;
        Dir(relative);
        File(relative + u"\\terminal.exe", static_cast<DWORD>(level));
        File(relative + u"\\other.txt");
        expectedFiles.push_back(root_ + relative + u"\\terminal.exe");
        relative += u"\\";
    }
    ASSERT_GT(expectedFiles.back().size(), static_cast<size_t>(MAX_PATH) + 100);
    for (const char16_t* masks : {u"terminal.exe", u"termina?.exe"}) {
        SCOPED_TRACE(U8(masks));
        TTreeScanner scanner(nullptr);
        scanner.SetFileMaskCommaText(masks);
        scanner.SetInitialDirectory(root_);
        Recorder recorder(scanner);
        scanner.ScanTree();
        EXPECT_EQ(recorder.Paths(kFile), expectedFiles);
        EXPECT_EQ(recorder.Paths(kFound).size(), 15u);
        std::vector<int32_t> sizes;
        for (const Event& event : recorder.events) {
            if (event.kind == kFile)
                sizes.push_back(event.size);
        }
        EXPECT_EQ(sizes, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    }
}

// Two names that differ only in letter case (possible on a Linux folder under Wine):
// the sorted lists keep the first and ignore the other.
TEST_P(TreeScanTest, NamesEqualIgnoringCaseAreReportedOnce) {
    if (!UnderWine())
        GTEST_SKIP() << "needs a case-sensitive folder";
    const std::string unix = UnixPath(root_);
    // Wine finds either name ignoring case, so each step waits for a count of entries.
    const auto count = [&](const Text& pattern) {
        int n = 0;
        WIN32_FIND_DATAW data;
        const HANDLE find = FindFirstFileW(W(root_ + pattern), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                ++n;
            } while (FindNextFileW(find, &data));
            FindClose(find);
        }
        return n;
    };
    RunUnix("/bin/mkdir " + Quoted(unix + "Sub") + " " + Quoted(unix + "sub"),
            [&] { return count(u"su?") == 2; });
    RunUnix("/bin/touch " + Quoted(unix + "Dup.txt") + " " + Quoted(unix + "dup.txt") + " " +
                Quoted(unix + "Sub/in.txt") + " " + Quoted(unix + "sub/in.txt"),
            [&] { return count(u"du?.txt") == 2 && Exists(root_ + u"sub\\in.txt"); });
    TTreeScanner scanner(nullptr);
    scanner.SetFileMaskCommaText(u"dup.txt,in.txt");
    scanner.SetInitialDirectory(root_);
    Recorder recorder(scanner);
    scanner.ScanTree();
    const std::vector<Text> files = recorder.Paths(kFile);
    const std::vector<Text> directories = recorder.Paths(kFound);
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(directories.size(), 2u);
    EXPECT_EQ(UpperCase(files[0]), UpperCase(root_ + u"dup.txt"));
    EXPECT_EQ(UpperCase(directories[1]), UpperCase(root_ + u"sub\\"));
    EXPECT_EQ(files[1], directories[1] + u"in.txt");
}

// ---------------------------------------------------------------- message pump

// A message-only window whose handler runs a test's action.
class MessageWindow {
public:
    MessageWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"OrvTreeScanTestWindow";
        RegisterClassW(&wc);
        handle_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  wc.hInstance, nullptr);
        SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~MessageWindow() { DestroyWindow(handle_); }
    HWND Handle() const { return handle_; }
    void Post() { PostMessageW(handle_, WM_APP, 0, 0); }
    std::function<void()> onMessage;

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<MessageWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (msg == WM_APP && self && self->onMessage) {
            self->onMessage();
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
    HWND handle_;
};

// A message posted during the events of one directory is dispatched by the pump at the
// start of the next directory's step, before its OnDirectoryFound.
TEST_P(TreeScanTest, PostedMessageIsDispatchedAtTheNextDirectory) {
    File(u"a.txt");
    File(u"b.txt");
    Dir(u"s1");
    File(u"s1\\c.txt");
    Dir(u"s2");
    MessageWindow window;
    ASSERT_NE(window.Handle(), nullptr);
    TTreeScanner scanner(nullptr);
    scanner.SetFileMask(u"*.txt");
    scanner.SetInitialDirectory(root_);
    Recorder recorder(scanner);
    window.onMessage = [&] { recorder.events.push_back({Kind::Message, scanner.FileFound()}); };
    recorder.hook = [&](const Event& event) {
        if (event.kind == kFile)
            window.Post();
    };
    scanner.ScanTree();
    const Text t = root_;
    EXPECT_EQ(recorder.events, (Events{{kFound, t},
                                       {kFile, t + u"a.txt"},
                                       {kFile, t + u"b.txt"},
                                       {Kind::Message, t + u"b.txt"},
                                       {Kind::Message, t + u"b.txt"},
                                       {kFound, t + u"s1\\"},
                                       {kFile, t + u"s1\\c.txt"},
                                       {kDone, t + u"s1\\c.txt"},
                                       {Kind::Message, t + u"s1\\c.txt"},
                                       {kFound, t + u"s2\\"},
                                       {kDone, t + u"s2\\"},
                                       {kDone, t + u"s2\\"},
                                       {kEnd, t + u"s2\\"}}));
}

// A handler running inside the pump (a button's click, say) clears Continue: the
// directory whose step was about to begin raises nothing, and the walk winds up.
TEST_P(TreeScanTest, HandlerInThePumpStopsTheWalk) {
    File(u"a.txt");
    Dir(u"s1");
    File(u"s1\\c.txt");
    Dir(u"s1\\inner");
    Dir(u"s2");
    MessageWindow window;
    TTreeScanner scanner(nullptr);
    scanner.SetFileMask(u"*.txt");
    scanner.SetInitialDirectory(root_);
    Recorder recorder(scanner);
    window.onMessage = [&] {
        recorder.events.push_back({Kind::Message, scanner.FileFound()});
        scanner.Continue = false;
    };
    recorder.hook = [&](const Event& event) {
        if (event.kind == kFile && event.path == root_ + u"s1\\c.txt")
            window.Post();
    };
    scanner.ScanTree();
    const Text t = root_;
    EXPECT_EQ(recorder.events, (Events{{kFound, t},
                                       {kFile, t + u"a.txt"},
                                       {kFound, t + u"s1\\"},
                                       {kFile, t + u"s1\\c.txt"},
                                       {Kind::Message, t + u"s1\\c.txt"},
                                       {kDone, t + u"s1\\c.txt"},
                                       {kDone, t + u"s1\\c.txt"},
                                       {kEnd, t + u"s1\\c.txt"}}));
}

// ---------------------------------------------------------------- endings of a walk

// Threads of this process now.
int ThreadCount() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            ++count;
    }
    CloseHandle(snapshot);
    return count;
}

// Tests on a generated tree.
class TreeScanGeneratedTest : public TreeScanTest {
protected:
    // A deterministic tree: about 150 directories up to 5 levels, names in mixed case,
    // .txt and .dat files of different sizes, a few hidden files, hidden and system
    // directories.
    void Generate(const Text& relative, int depth, uint64_t& seed, int& directories) {
        const auto next = [&](unsigned n) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<unsigned>((seed >> 33) % n);
        };
        ++directories;
        const char16_t* const stems[] = {u"a", u"B", u"c", u"Data", u"readme", u"x"};
        const unsigned files = next(4);
        for (unsigned i = 0; i < files; ++i) {
            const Text name =
                Text(stems[next(6)]) + FromUtf8(std::to_string(i)) + (next(2) ? u".txt" : u".dat");
            File(relative + name, next(50), next(8) == 0 ? FILE_ATTRIBUTE_HIDDEN : 0);
        }
        if (depth == 0)
            File(relative + u"a.txt", 7);
        if (depth == 5)
            return;
        const unsigned children = depth == 0 ? 5 : next(4);
        for (unsigned i = 0; i < children; ++i) {
            const Text name = Text(i % 2 ? u"Sub" : u"dir") + FromUtf8(std::to_string(next(9)));
            const Text child = relative + name + u"\\";
            if (Exists(Path(child)))
                continue;
            const unsigned kind = next(12);
            Dir(child.substr(0, child.size() - 1), kind == 0   ? FILE_ATTRIBUTE_HIDDEN
                                                   : kind == 1 ? FILE_ATTRIBUTE_SYSTEM
                                                               : 0);
            Generate(child, depth + 1, seed, directories);
        }
    }

    int GenerateTree() {
        uint64_t seed = 20240601;
        int directories = 0;
        Generate(u"", 0, seed, directories);
        return directories;
    }
};

// A top-level window that clears Continue when it is asked to close, as the wizard's
// window does, and goes away.
class ClosingWindow {
public:
    explicit ClosingWindow(TTreeScanner& scanner) : scanner_(scanner) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"OrvTreeScanClosingWindow";
        RegisterClassW(&wc);
        handle_ = CreateWindowExW(0, wc.lpszClassName, L"walk", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                  nullptr, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~ClosingWindow() {
        if (handle_)
            DestroyWindow(handle_);
    }
    HWND Handle() const { return handle_; }

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<ClosingWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (msg == WM_CLOSE && self) {
            self->scanner_.Continue = false;
            DestroyWindow(hwnd);
            self->handle_ = nullptr;
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
    TTreeScanner& scanner_;
    HWND handle_;
};

// However a walk ends (at its end, cancelled, by a handler's exception, by the window
// closing in the pump), every event comes on the calling thread, the read-ahead's workers
// (none without read-ahead) run during the walk, and no thread is left when ScanTree
// returns or throws.
TEST_P(TreeScanGeneratedTest, EveryEndingLeavesNoThread) {
    GenerateTree();
    enum class Ending { Complete, Cancel, Exception, WindowClosing };
    for (const Ending ending :
         {Ending::Complete, Ending::Cancel, Ending::Exception, Ending::WindowClosing}) {
        SCOPED_TRACE(testing::Message() << "ending " << static_cast<int>(ending));
        TTreeScanner scanner(nullptr);
        scanner.SetFileMask(u"*.txt");
        scanner.SetInitialDirectory(root_);
        ClosingWindow window(scanner);
        ASSERT_NE(window.Handle(), nullptr);
        Recorder recorder(scanner);
        const int before = ThreadCount();
        int during = 0;
        int found = 0;
        bool otherThread = false;
        const DWORD caller = GetCurrentThreadId();
        recorder.hook = [&](const Event& event) {
            otherThread = otherThread || GetCurrentThreadId() != caller;
            if (event.kind != kFound || ++found != 20)
                return;
            during = ThreadCount();
            if (ending == Ending::Cancel)
                scanner.Continue = false;
            else if (ending == Ending::Exception)
                throw Exception(u"handler failed");
            else if (ending == Ending::WindowClosing)
                PostMessageW(window.Handle(), WM_CLOSE, 0, 0);
        };
        try {
            scanner.ScanTree();
            EXPECT_NE(ending, Ending::Exception);
        } catch (const Exception& error) {
            EXPECT_EQ(ending, Ending::Exception);
            EXPECT_EQ(error.Message(), u"handler failed");
        }
        EXPECT_EQ(ThreadCount(), before);
        EXPECT_EQ(during, before + static_cast<int>(GetParam()))
            << "the workers did not run during the walk, or other threads did";
        EXPECT_FALSE(otherThread) << "an event came on another thread";
        if (ending == Ending::WindowClosing) {
            EXPECT_EQ(window.Handle(), nullptr);
        }
        if (ending != Ending::Complete && ending != Ending::Exception) {
            // The walk wound up: the last events are the directory done events and the end.
            ASSERT_FALSE(recorder.events.empty());
            EXPECT_EQ(recorder.events.back().kind, kEnd);
            EXPECT_LT(recorder.Paths(kFound).size(), 30u);
        }
    }
}

// The whole event sequence of a generated tree, with FileFound and FileSize at every event,
// is the same with the read-ahead's workers as without them: for masks matched by name and
// by the platform, the hidden options, handlers that change the options or stop the walk in
// the middle, and folders removed, added to and created during the walk (after the
// workers listed them). The workers' listings were used.
TEST_P(TreeScanGeneratedTest, GeneratedTreeGivesTheEventsOfTheWalkWithoutReadAhead) {
    if (GetParam() == 0)
        GTEST_SKIP() << "the walk without read-ahead is the reference";
    const int directories = GenerateTree();
    ASSERT_GT(directories, 60);
    struct Case {
        const char16_t* masks;
        bool hiddenFiles, hiddenFolders;
        int toggleEvery; // a handler flips both hidden options at every n-th directory
        int flatFrom;    // Recursive is cleared at this directory (0: never)
        int stopAt;      // Continue is cleared at this directory (0: never)
        int changeAt;    // folders are removed, added to and created here (0: never)
    };
    const Case cases[] = {
        {u"*.txt", false, false, 0, 0, 0, 0},
        {u"a0.txt,B1.dat,readme2.txt", true, false, 0, 0, 0, 0},
        {u"*", false, true, 0, 0, 0, 0},
        {u"", true, true, 0, 0, 0, 0},
        {u"*.dat,c0.txt", false, false, 3, 0, 0, 0},
        {u"*.txt", true, true, 5, 0, 40, 0},
        {u"x?.*,Data1.txt", false, false, 0, 30, 0, 0},
        {u"*.txt,new.txt", false, false, 0, 0, 0, 10},
    };
    // The directories of the walk, in its order, for the changes: at the tenth, after a
    // pause that lets the workers list the next ones, the twelfth goes, a file is added
    // to the next one not below it and folders are made in the one after that.
    std::vector<Text> order;
    {
        TTreeScanner scanner(nullptr);
        scanner.SetInitialDirectory(root_);
        Recorder recorder(scanner);
        scanner.SetReadAheadThreads(0);
        scanner.ScanTree();
        order = recorder.Paths(kFound);
    }
    ASSERT_GT(order.size(), 30u);
    const Text removed = order[11];
    std::vector<Text> changed;
    for (size_t i = 12; i < order.size() && changed.size() < 2; ++i) {
        if (!order[i].starts_with(removed))
            changed.push_back(order[i]);
    }
    ASSERT_EQ(changed.size(), 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "masks " << U8(c.masks) << ", hidden " << c.hiddenFiles << c.hiddenFolders
                     << ", toggle " << c.toggleEvery << ", flat " << c.flatFrom << ", stop "
                     << c.stopAt << ", change " << c.changeAt);
        Events walks[2];
        ReadAheadFigures figures;
        for (const unsigned threads : {0u, GetParam()}) {
            if (c.changeAt) {
                // A fresh tree for each walk: the walks change it.
                RemoveTree(root_);
                ASSERT_TRUE(CreateDirectoryW(W(root_), nullptr));
                Age(root_);
                ASSERT_EQ(GenerateTree(), directories);
            }
            TTreeScanner scanner(nullptr);
            scanner.SetFileMaskCommaText(c.masks);
            scanner.SetFindHiddenFiles(c.hiddenFiles);
            scanner.SetFindHiddenFolders(c.hiddenFolders);
            scanner.SetInitialDirectory(root_);
            Recorder recorder(scanner);
            scanner.SetReadAheadThreads(threads);
            int found = 0;
            recorder.hook = [&](const Event& event) {
                if (event.kind != kFound)
                    return;
                ++found;
                if (c.toggleEvery && found % c.toggleEvery == 0) {
                    scanner.SetFindHiddenFiles(!scanner.FindHiddenFiles());
                    scanner.SetFindHiddenFolders(!scanner.FindHiddenFolders());
                }
                if (found == c.flatFrom)
                    scanner.SetRecursive(false);
                if (found == c.stopAt)
                    scanner.Continue = false;
                if (found == c.changeAt) {
                    // Without aging: changed folders keep the time of the change.
                    Sleep(200);
                    RemoveTree(removed);
                    ASSERT_FALSE(Exists(removed));
                    const HANDLE file =
                        CreateFileW(W(changed[0] + u"new.txt"), GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
                    ASSERT_NE(file, INVALID_HANDLE_VALUE);
                    CloseHandle(file);
                    ASSERT_TRUE(CreateDirectoryW(W(changed[1] + u"made"), nullptr));
                    ASSERT_TRUE(CreateDirectoryW(W(changed[1] + u"made\\inner"), nullptr));
                }
            };
            scanner.ScanTree();
            walks[threads != 0] = recorder.events;
            if (threads != 0)
                figures = scanner.LastReadAheadFigures();
        }
        EXPECT_GT(walks[0].size(), 20u);
        EXPECT_EQ(walks[1], walks[0]);
        EXPECT_GT(figures.hits, 0u) << "no listing made ahead was used";
        EXPECT_LE(figures.mostAhead, TTreeScanner::ReadAheadWindow);
        if (c.changeAt) {
            // The changes show in the walk, and the workers had listed the changed folders
            // before they changed.
            const auto has = [&](Kind kind, const Text& path) {
                return std::find(walks[0].begin(), walks[0].end(), Event{kind, path, 0}) !=
                       walks[0].end();
            };
            EXPECT_TRUE(has(kFile, changed[0] + u"new.txt"));
            EXPECT_TRUE(has(kFound, changed[1] + u"made\\inner\\"));
            EXPECT_TRUE(std::none_of(walks[0].begin(), walks[0].end(), [&](const Event& e) {
                return e.path.size() > removed.size() && e.path.starts_with(removed);
            })) << "something below the removed folder was reported";
            EXPECT_GE(figures.relisted, 2u);
        }
    }
}

// With the default start, the workers start only once the walk has listed
// ReadAheadDefaultStart directories itself: a walk of fewer directories starts no thread,
// a larger one starts its workers then and uses their listings.
TEST_P(TreeScanGeneratedTest, WorkersStartOnceTheWalkHasListedEnough) {
    if (GetParam() == 0)
        GTEST_SKIP() << "no read-ahead";
    const int directories = GenerateTree();
    ASSERT_GT(directories, static_cast<int>(TTreeScanner::ReadAheadDefaultStart) + 30);
    for (const bool small : {true, false}) {
        SCOPED_TRACE(small ? "small walk" : "large walk");
        TTreeScanner scanner(nullptr);
        scanner.SetFileMask(u"*.txt");
        scanner.SetInitialDirectory(root_);
        Recorder recorder(scanner);
        scanner.SetReadAheadStart(TTreeScanner::ReadAheadDefaultStart);
        const int before = ThreadCount();
        int most = before;
        int atStart = 0;
        int found = 0;
        recorder.hook = [&](const Event& event) {
            if (event.kind != kFound)
                return;
            ++found;
            most = std::max(most, ThreadCount());
            if (found == static_cast<int>(TTreeScanner::ReadAheadDefaultStart) - 2)
                atStart = ThreadCount();
            if (small && found == static_cast<int>(TTreeScanner::ReadAheadDefaultStart) - 2)
                scanner.Continue = false;
        };
        scanner.ScanTree();
        EXPECT_EQ(atStart, before) << "workers ran before the walk had listed enough";
        EXPECT_EQ(ThreadCount(), before);
        const ReadAheadFigures figures = scanner.LastReadAheadFigures();
        if (small) {
            EXPECT_EQ(most, before);
            EXPECT_EQ(figures.hits, 0u);
        } else {
            EXPECT_EQ(most, before + static_cast<int>(GetParam()));
            EXPECT_GT(figures.hits, 0u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ReadAhead, TreeScanTest, testing::Values(0u, 1u, 2u, 8u),
                         [](const testing::TestParamInfo<unsigned>& info) {
                             return info.param ? std::to_string(info.param) + "Threads"
                                               : std::string("Sequential");
                         });
INSTANTIATE_TEST_SUITE_P(ReadAhead, TreeScanGeneratedTest, testing::Values(0u, 1u, 2u, 8u),
                         [](const testing::TestParamInfo<unsigned>& info) {
                             return info.param ? std::to_string(info.param) + "Threads"
                                               : std::string("Sequential");
                         });

} // namespace
