// Writing packages into real folders under the temporary folder, from the real payload
// resources of this executable.
#include "tests/support/TestFiles.h"
#include "base/Exception.h"
#include "install/Installer.h"
#include "install/InstallerTesting.h"

#include <gtest/gtest.h>

namespace {

const std::vector<Text> kSampleManifest{u"ea:ea1 Pilot-Pack.ex4", u"ea:ea2 Pilot-Pack2.ex4",
                                        u"library:dll1 Pilot-Pack.dll",
                                        u"file:file1 Pilot-Pack.txt"};
const std::string kOldContent = "the user's previous file";

std::vector<Text> Extracting(const Text& folder, std::initializer_list<Text> files) {
    std::vector<Text> lines;
    for (const Text& file : files)
        lines.push_back(u"Extracting ... " + folder + file);
    return lines;
}

std::vector<Text> Concat(std::vector<Text> a, const std::vector<Text>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Prefixes every relative path with a folder (also relative to the root).
std::vector<Text> Under(const Text& folder, std::initializer_list<Text> paths) {
    std::vector<Text> out{folder};
    for (const Text& path : paths)
        out.push_back(folder + path);
    return out;
}

std::vector<Text> Sorted(std::vector<Text> paths) {
    std::sort(paths.begin(), paths.end());
    return paths;
}

// A whole expected tree from its parts, sorted as ListTree gives it.
std::vector<Text> Tree(std::initializer_list<std::vector<Text>> parts) {
    std::vector<Text> all;
    for (const std::vector<Text>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return Sorted(std::move(all));
}

// The folder with an unused drive letter, or empty.
Text FolderOnMissingDrive() {
    const DWORD drives = GetLogicalDrives();
    for (int letter = 'Q'; letter <= 'Y'; ++letter)
        if (!(drives & (1u << (letter - 'A'))))
            return Text(1, static_cast<char16_t>(letter)) + u":\\MetaTrader 4";
    return Text();
}

class InstallerTest : public testing::Test {
protected:
    void SetUp() override {
        ea1_ = *ReadFileBytes(DataFile(u"ea1.bin"));
        ASSERT_EQ(ea1_.size(), 1200u);
    }
    void TearDown() override { LimitInstallWritesForTesting(std::nullopt); }

    void SetManifest(const std::vector<Text>& lines) {
        manifest_.Clear();
        for (const Text& line : lines)
            manifest_.Add(line);
    }

    TInstallRun Run() {
        return TInstallRun{.ManifestList = manifest_,
                           .Manifest5List = hasManifest5_ ? &manifest5_ : nullptr,
                           .OriginFolderList = origins_,
                           .DataFolderList = dataFolders_,
                           .Log = [this](const Text& line) { log_.push_back(line); }};
    }

    // The message of the Exception the call raises.
    template <typename F> std::string MessageOf(F&& call) {
        try {
            call();
        } catch (const Exception& error) {
            return ToUtf8(error.Message());
        }
        return "(no exception)";
    }

    std::string Content(const Text& path) { return ReadFileBytes(path).value_or("(missing)"); }

    TTempFolder temp_;
    TextList manifest_;
    TextList manifest5_;
    bool hasManifest5_ = false;
    TextList origins_;
    TextList dataFolders_;
    TInstallResult result_;
    std::vector<Text> log_;
    std::string ea1_;
    const std::string file1_ = "Just a text file for test";
};

TEST_F(InstallerTest, PairedFolderGetsItsDataFolderFirstThenItself) {
    const Text terminal = temp_.MakeFolder(u"Program Files\\MetaTrader 4");
    temp_.MakeFolder(u"Program Files\\MetaTrader 4\\MQL4");
    const Text data = temp_.MakeFolder(u"Terminal\\ABC123");
    const Text otherData = temp_.MakeFolder(u"Terminal\\OTHER");
    WriteFileBytes(temp_.Path() + u"Terminal\\OTHER\\origin.txt", "C:\\Elsewhere");
    // The lookup ignores letter case; the data folder stands at the same index.
    origins_.Add(u"C:\\Elsewhere\\");
    origins_.Add(temp_.Path() + u"PROGRAM FILES\\metatrader 4\\");
    dataFolders_.Add(otherData);
    dataFolders_.Add(data);
    SetManifest(kSampleManifest);

    result_ = InstallCheckedFolders({terminal}, Run());

    const std::initializer_list<Text> files = {
        u"MQL4\\Experts\\Pilot-Pack.ex4", u"MQL4\\Experts\\Pilot-Pack2.ex4",
        u"MQL4\\Libraries\\Pilot-Pack.dll", u"MQL4\\Files\\Pilot-Pack.txt"};
    EXPECT_EQ(log_, Concat(Extracting(data, files), Extracting(terminal, files)));
    EXPECT_EQ(result_.FilesMissing, 0);
    for (const Text& folder : {data, terminal}) {
        EXPECT_EQ(Content(folder + u"MQL4\\Experts\\Pilot-Pack.ex4"), ea1_);
        EXPECT_EQ(Content(folder + u"MQL4\\Experts\\Pilot-Pack2.ex4"), ea1_);
        EXPECT_EQ(Content(folder + u"MQL4\\Libraries\\Pilot-Pack.dll"), ea1_);
        EXPECT_EQ(Content(folder + u"MQL4\\Files\\Pilot-Pack.txt"), file1_);
    }
    // Nothing else anywhere: no temporary files, nothing in the other data folder.
    const std::initializer_list<Text> tree = {u"MQL4\\",
                                              u"MQL4\\Experts\\",
                                              u"MQL4\\Experts\\Pilot-Pack.ex4",
                                              u"MQL4\\Experts\\Pilot-Pack2.ex4",
                                              u"MQL4\\Files\\",
                                              u"MQL4\\Files\\Pilot-Pack.txt",
                                              u"MQL4\\Libraries\\",
                                              u"MQL4\\Libraries\\Pilot-Pack.dll"};
    EXPECT_EQ(ListTree(temp_.Path()),
              Tree({Under(u"Program Files\\", {}), Under(u"Program Files\\MetaTrader 4\\", tree),
                    Under(u"Terminal\\", {u"OTHER\\", u"OTHER\\origin.txt"}),
                    Under(u"Terminal\\ABC123\\", tree)}));
}

// Each checked folder gets its own platform's manifest, its paired data folder first, both
// in the platform's layout; nothing of the other platform lands anywhere.
TEST_F(InstallerTest, EachCheckedFolderGetsItsPlatformsManifestWithItsDataFolderFirst) {
    const Text mt4 = temp_.MakeFolder(u"MT4");
    temp_.MakeFolder(u"MT4\\MQL4");
    const Text mt5 = temp_.MakeFolder(u"MT5");
    const Text mt4Data = temp_.MakeFolder(u"Terminal\\A4");
    const Text mt5Data = temp_.MakeFolder(u"Terminal\\B5");
    origins_.Add(mt4);
    dataFolders_.Add(mt4Data);
    origins_.Add(mt5);
    dataFolders_.Add(mt5Data);
    SetManifest({u"ea:ea1 Pilot-Pack.ex4"});
    for (const Text line : {u"ea:ea1 Pilot-Pack.ex5", u"service:file1 Pilot-Watch.ex5",
                            u"project:file1 Pilot\\readme.txt", u"other:file1 readme.txt"})
        manifest5_.Add(line);
    hasManifest5_ = true;

    result_ = InstallCheckedFolders(
        std::vector<TCheckedFolder>{{mt5, TPlatform::MT5}, {mt4, TPlatform::MT4}}, Run());

    const std::initializer_list<Text> mt5Files = {
        u"MQL5\\Experts\\Pilot-Pack.ex5", u"MQL5\\Services\\Pilot-Watch.ex5",
        u"MQL5\\Shared Projects\\Pilot\\readme.txt", u"readme.txt"};
    const std::initializer_list<Text> mt4Files = {u"MQL4\\Experts\\Pilot-Pack.ex4"};
    EXPECT_EQ(log_, Concat(Concat(Extracting(mt5Data, mt5Files), Extracting(mt5, mt5Files)),
                           Concat(Extracting(mt4Data, mt4Files), Extracting(mt4, mt4Files))));
    EXPECT_EQ(result_.FilesMissing, 0);
    EXPECT_EQ(Content(mt5 + u"MQL5\\Experts\\Pilot-Pack.ex5"), ea1_);
    EXPECT_EQ(Content(mt5Data + u"MQL5\\Services\\Pilot-Watch.ex5"), file1_);
    const std::initializer_list<Text> mt5Tree = {u"MQL5\\",
                                                 u"MQL5\\Experts\\",
                                                 u"MQL5\\Experts\\Pilot-Pack.ex5",
                                                 u"MQL5\\Services\\",
                                                 u"MQL5\\Services\\Pilot-Watch.ex5",
                                                 u"MQL5\\Shared Projects\\",
                                                 u"MQL5\\Shared Projects\\Pilot\\",
                                                 u"MQL5\\Shared Projects\\Pilot\\readme.txt",
                                                 u"readme.txt"};
    const std::initializer_list<Text> mt4Tree = {u"MQL4\\", u"MQL4\\Experts\\",
                                                 u"MQL4\\Experts\\Pilot-Pack.ex4"};
    EXPECT_EQ(ListTree(temp_.Path()), Tree({Under(u"MT4\\", mt4Tree),
                                            Under(u"MT5\\", mt5Tree),
                                            {u"Terminal\\"},
                                            Under(u"Terminal\\A4\\", mt4Tree),
                                            Under(u"Terminal\\B5\\", mt5Tree)}));
}

// Chart templates go into every folder, each platform's own place; sounds only into the
// installation folders, which terminals play them from: the data folders get no line of
// them, not even in the log.
TEST_F(InstallerTest, TemplatesGoEverywhereSoundsOnlyIntoInstallationFolders) {
    const Text mt4 = temp_.MakeFolder(u"MT4");
    temp_.MakeFolder(u"MT4\\MQL4");
    const Text old = temp_.MakeFolder(u"MT4 Old");
    const Text mt5 = temp_.MakeFolder(u"MT5");
    const Text mt4Data = temp_.MakeFolder(u"Terminal\\A4");
    const Text mt5Data = temp_.MakeFolder(u"Terminal\\B5");
    origins_.Add(mt4);
    dataFolders_.Add(mt4Data);
    origins_.Add(mt5);
    dataFolders_.Add(mt5Data);
    SetManifest(
        {u"template:ea1 Aurora.tpl", u"sound:file1 Aurora\\Alert.wav", u"ea:ea2 Aurora.ex4"});
    for (const Text line : {u"sound:file1 Aurora\\Alert.wav", u"template:ea1 Aurora.tpl"})
        manifest5_.Add(line);
    hasManifest5_ = true;

    result_ = InstallCheckedFolders(std::vector<TCheckedFolder>{{mt4, TPlatform::MT4},
                                                                {old, TPlatform::MT4},
                                                                {mt5, TPlatform::MT5}},
                                    Run());

    EXPECT_EQ(log_,
              Concat(Concat(Concat(Extracting(mt4Data, {u"templates\\Aurora.tpl",
                                                        u"MQL4\\Experts\\Aurora.ex4"}),
                                   Extracting(mt4, {u"templates\\Aurora.tpl",
                                                    u"Sounds\\Aurora\\Alert.wav",
                                                    u"MQL4\\Experts\\Aurora.ex4"})),
                            Extracting(old, {u"templates\\Aurora.tpl", u"Sounds\\Aurora\\Alert.wav",
                                             u"experts\\Aurora.ex4"})),
                     Concat(Extracting(mt5Data, {u"MQL5\\Profiles\\Templates\\Aurora.tpl"}),
                            Extracting(mt5, {u"Sounds\\Aurora\\Alert.wav",
                                             u"MQL5\\Profiles\\Templates\\Aurora.tpl"}))));
    EXPECT_EQ(result_.FilesMissing, 0);
    for (const Text& folder : {mt4Data, mt4, old})
        EXPECT_EQ(Content(folder + u"templates\\Aurora.tpl"), ea1_);
    for (const Text& folder : {mt4, old, mt5})
        EXPECT_EQ(Content(folder + u"Sounds\\Aurora\\Alert.wav"), file1_);
    for (const Text& folder : {mt5Data, mt5})
        EXPECT_EQ(Content(folder + u"MQL5\\Profiles\\Templates\\Aurora.tpl"), ea1_);
    const std::vector<Text> sound = {u"Sounds\\", u"Sounds\\Aurora\\",
                                     u"Sounds\\Aurora\\Alert.wav"};
    const std::vector<Text> template5 = {u"MQL5\\", u"MQL5\\Profiles\\",
                                         u"MQL5\\Profiles\\Templates\\",
                                         u"MQL5\\Profiles\\Templates\\Aurora.tpl"};
    const std::initializer_list<Text> mt4Tree = {u"MQL4\\", u"MQL4\\Experts\\",
                                                 u"MQL4\\Experts\\Aurora.ex4", u"templates\\",
                                                 u"templates\\Aurora.tpl"};
    const auto under = [](const Text& folder, const std::vector<Text>& paths) {
        std::vector<Text> out;
        for (const Text& path : paths)
            out.push_back(folder + path);
        return out;
    };
    EXPECT_EQ(ListTree(temp_.Path()),
              Tree({Under(u"MT4\\", mt4Tree),
                    under(u"MT4\\", sound),
                    Under(u"MT4 Old\\", {u"experts\\", u"experts\\Aurora.ex4", u"templates\\",
                                         u"templates\\Aurora.tpl"}),
                    under(u"MT4 Old\\", sound),
                    Under(u"MT5\\", {}),
                    under(u"MT5\\", sound),
                    under(u"MT5\\", template5),
                    {u"Terminal\\"},
                    Under(u"Terminal\\A4\\", mt4Tree),
                    Under(u"Terminal\\B5\\", {}),
                    under(u"Terminal\\B5\\", template5)}));
}

TEST_F(InstallerTest, Mt5FolderOfAPackageWithoutMt5ManifestGetsNothing) {
    const Text mt5 = temp_.MakeFolder(u"MT5");
    SetManifest(kSampleManifest);

    result_ = InstallCheckedFolders(std::vector<TCheckedFolder>{{mt5, TPlatform::MT5}}, Run());

    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(result_.FilesMissing, 0);
    EXPECT_EQ(ListTree(temp_.Path()), Sorted({u"MT5\\"}));
}

TEST_F(InstallerTest, ReadFolderSignsSeesProgramsAsFilesAndSubfoldersAsFolders) {
    const Text folder = temp_.MakeFolder(u"T");
    EXPECT_EQ(ReadFolderSigns(folder), TFolderSigns{});
    WriteFileBytes(folder + u"terminal64.exe", "x");
    temp_.MakeFolder(u"T\\MQL5");
    // A folder named like the program and a file named like the subfolder do not count.
    temp_.MakeFolder(u"T\\terminal.exe");
    WriteFileBytes(folder + u"MQL4", "x");
    const TFolderSigns signs = ReadFolderSigns(folder.substr(0, folder.size() - 1));
    EXPECT_EQ(signs, (TFolderSigns{.Terminal64Exe = true, .Mql5Folder = true}));
}

TEST_F(InstallerTest, UnpairedFolderWithoutMql4GetsTheOldLayout) {
    const Text terminal = temp_.MakeFolder(u"Old Terminal");
    origins_.Add(temp_.Path() + u"Other\\");
    dataFolders_.Add(temp_.MakeFolder(u"Other Data"));
    SetManifest(kSampleManifest);

    result_ = InstallCheckedFolders({terminal}, Run());

    EXPECT_EQ(log_, Extracting(terminal, {u"experts\\Pilot-Pack.ex4", u"experts\\Pilot-Pack2.ex4",
                                          u"experts\\libraries\\Pilot-Pack.dll",
                                          u"experts\\files\\Pilot-Pack.txt"}));
    EXPECT_EQ(result_.FilesMissing, 0);
    EXPECT_EQ(Content(terminal + u"experts\\libraries\\Pilot-Pack.dll"), ea1_);
    EXPECT_EQ(ListTree(temp_.Path()),
              Tree({Under(u"Old Terminal\\",
                          {u"experts\\", u"experts\\Pilot-Pack.ex4", u"experts\\Pilot-Pack2.ex4",
                           u"experts\\libraries\\", u"experts\\libraries\\Pilot-Pack.dll",
                           u"experts\\files\\", u"experts\\files\\Pilot-Pack.txt"}),
                    {u"Other Data\\"}}));
}

TEST_F(InstallerTest, FolderCheckedTwiceOnceBrowsedWithoutDelimiterIsWrittenTwice) {
    const Text terminal = temp_.MakeFolder(u"MT4");
    temp_.MakeFolder(u"MT4\\MQL4");
    const Text data = temp_.MakeFolder(u"Data");
    origins_.Add(terminal);
    dataFolders_.Add(data);
    SetManifest({u"ea:ea1 Pilot-Pack.ex4"});
    // As the picker returns it: other letter case, no trailing delimiter.
    const Text browsed = temp_.Path() + u"mt4";

    result_ = InstallCheckedFolders({terminal, browsed}, Run());

    // The delimiter is added before the pairing and before "MQL4\" is looked for.
    const std::vector<Text> once = Extracting(data, {u"MQL4\\Experts\\Pilot-Pack.ex4"});
    EXPECT_EQ(log_, Concat(Concat(once, Extracting(terminal, {u"MQL4\\Experts\\Pilot-Pack.ex4"})),
                           Concat(once, Extracting(browsed + u"\\",
                                                   {u"MQL4\\Experts\\Pilot-Pack.ex4"}))));
    EXPECT_EQ(result_.FilesMissing, 0);
    EXPECT_EQ(Content(terminal + u"MQL4\\Experts\\Pilot-Pack.ex4"), ea1_);
    EXPECT_EQ(
        ListTree(temp_.Path()),
        Tree({Under(u"Data\\", {u"MQL4\\", u"MQL4\\Experts\\", u"MQL4\\Experts\\Pilot-Pack.ex4"}),
              Under(u"MT4\\", {u"MQL4\\", u"MQL4\\Experts\\", u"MQL4\\Experts\\Pilot-Pack.ex4"})}));
}

TEST_F(InstallerTest, PairBeyondTheDataFolderListIsIgnored) {
    const Text terminal = temp_.MakeFolder(u"MT4");
    origins_.Add(temp_.Path() + u"First\\");
    origins_.Add(terminal);
    dataFolders_.Add(temp_.MakeFolder(u"FirstData"));
    SetManifest({u"other:file1 readme.txt"});

    result_ = InstallCheckedFolders({terminal}, Run());

    EXPECT_EQ(log_, Extracting(terminal, {u"readme.txt"}));
    EXPECT_EQ(ListTree(temp_.Path()), Sorted({u"FirstData\\", u"MT4\\", u"MT4\\readme.txt"}));
}

TEST_F(InstallerTest, EntriesGoWhereTheirTypeSaysInBothLayouts) {
    // Unknown and upper-case types, no type, a second space, subfolders in the file name,
    // an empty line and an empty payload.
    SetManifest({u"EA:ea1 upper.ex4", u"other:file1 other.txt", u"ea1 notype.ex4",
                 u"ea:ea1  two spaces.ex4", u"include:file1 Sub\\Deep\\Common.mqh", u"",
                 u"image:empty empty.bmp", u"project:ea1 p.mqproj"});

    const Text fresh = temp_.MakeFolder(u"New");
    result_ =
        InstallPackageInto(fresh.substr(0, fresh.size() - 1), TFolderLayout::NewLayout, Run());
    EXPECT_EQ(log_, Extracting(fresh, {u"MQL4\\upper.ex4", u"other.txt", u"MQL4\\notype.ex4",
                                       u"MQL4\\Experts\\ two spaces.ex4",
                                       u"MQL4\\Include\\Sub\\Deep\\Common.mqh",
                                       u"MQL4\\Images\\empty.bmp", u"MQL4\\Projects\\p.mqproj"}));
    EXPECT_EQ(Content(fresh + u"MQL4\\Include\\Sub\\Deep\\Common.mqh"), file1_);
    EXPECT_EQ(Content(fresh + u"MQL4\\Images\\empty.bmp"), "");
    EXPECT_EQ(
        ListTree(fresh),
        Sorted({u"MQL4\\", u"MQL4\\upper.ex4", u"other.txt", u"MQL4\\notype.ex4",
                u"MQL4\\Experts\\", u"MQL4\\Experts\\ two spaces.ex4", u"MQL4\\Include\\",
                u"MQL4\\Include\\Sub\\", u"MQL4\\Include\\Sub\\Deep\\",
                u"MQL4\\Include\\Sub\\Deep\\Common.mqh", u"MQL4\\Images\\",
                u"MQL4\\Images\\empty.bmp", u"MQL4\\Projects\\", u"MQL4\\Projects\\p.mqproj"}));

    log_.clear();
    const Text old = temp_.MakeFolder(u"Old");
    result_ = InstallPackageInto(old, TFolderLayout::OldLayout, Run());
    EXPECT_EQ(log_, Extracting(old, {u"upper.ex4", u"other.txt", u"notype.ex4",
                                     u"experts\\ two spaces.ex4",
                                     u"experts\\include\\Sub\\Deep\\Common.mqh",
                                     u"experts\\files\\empty.bmp", u"experts\\files\\p.mqproj"}));
    EXPECT_EQ(
        ListTree(old),
        Sorted({u"upper.ex4", u"other.txt", u"notype.ex4", u"experts\\",
                u"experts\\ two spaces.ex4", u"experts\\include\\", u"experts\\include\\Sub\\",
                u"experts\\include\\Sub\\Deep\\", u"experts\\include\\Sub\\Deep\\Common.mqh",
                u"experts\\files\\", u"experts\\files\\empty.bmp", u"experts\\files\\p.mqproj"}));
    EXPECT_EQ(result_.FilesMissing, 0);
}

TEST_F(InstallerTest, ExistingFilesAreReplaced) {
    const Text target = temp_.MakeFolder(u"MT4");
    temp_.MakeFolder(u"MT4\\MQL4\\Experts");
    const std::string longer(5000, 'x');
    WriteFileBytes(target + u"MQL4\\Experts\\Pilot-Pack.ex4", longer);
    WriteFileBytes(target + u"MQL4\\Experts\\Empty.ex4", longer);
    SetManifest({u"ea:ea1 Pilot-Pack.ex4", u"ea:empty Empty.ex4"});

    result_ = InstallPackageInto(target, TFolderLayout::NewLayout, Run());

    EXPECT_EQ(Content(target + u"MQL4\\Experts\\Pilot-Pack.ex4"), ea1_);
    EXPECT_EQ(Content(target + u"MQL4\\Experts\\Empty.ex4"), "");
    EXPECT_EQ(GetFileAttributesW(W(target + u"MQL4\\Experts\\Pilot-Pack.ex4")) &
                  (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY),
              0u);
    EXPECT_EQ(ListTree(target),
              Sorted({u"MQL4\\", u"MQL4\\Experts\\", u"MQL4\\Experts\\Pilot-Pack.ex4",
                      u"MQL4\\Experts\\Empty.ex4"}));
}

TEST_F(InstallerTest, EmptyManifestWritesNothing) {
    const Text target = temp_.MakeFolder(u"MT4");
    for (const std::vector<Text>& lines : {std::vector<Text>{}, std::vector<Text>{u"", u""}}) {
        SetManifest(lines);
        result_ = InstallCheckedFolders({target}, Run());
        EXPECT_TRUE(log_.empty());
        EXPECT_EQ(result_.FilesMissing, 0);
        EXPECT_EQ(ListTree(temp_.Path()), std::vector<Text>{u"MT4\\"});
    }
}

TEST_F(InstallerTest, MissingResourceOnLineThreeStopsBeforeMakingItsFolder) {
    const Text target = temp_.MakeFolder(u"MT4");
    temp_.MakeFolder(u"MT4\\MQL4");
    SetManifest({u"ea:ea1 a.ex4", u"file:file1 b.txt", u"script:NoSuch c.ex4", u"ea:ea1 d.ex4"});

    EXPECT_EQ(MessageOf([&] { InstallCheckedFolders({target}, Run()); }),
              "Resource NoSuch not found");

    EXPECT_EQ(log_, Extracting(target, {u"MQL4\\Experts\\a.ex4", u"MQL4\\Files\\b.txt",
                                        u"MQL4\\Scripts\\c.ex4"}));
    EXPECT_EQ(ListTree(target), Sorted({u"MQL4\\", u"MQL4\\Experts\\", u"MQL4\\Experts\\a.ex4",
                                        u"MQL4\\Files\\", u"MQL4\\Files\\b.txt"}));
}

TEST_F(InstallerTest, LinesWithoutResourceNameFailWithEmptyName) {
    const Text target = temp_.MakeFolder(u"MT4");
    for (const Text line : {u"ea:ea1", u"   "}) {
        log_.clear();
        SetManifest({line});
        EXPECT_EQ(MessageOf([&] { InstallPackageInto(target, TFolderLayout::OldLayout, Run()); }),
                  "Resource  not found");
        ASSERT_EQ(log_.size(), 1u);
    }
    EXPECT_EQ(log_[0], u"Extracting ... " + target + u"  ");
    EXPECT_TRUE(ListTree(target).empty());
}

// A target that create-always could not open: the old file stays as it was and no
// temporary file is left beside it.
struct BlockedCase {
    const char* name;
    DWORD attributes;    // set on the old file, 0: none
    bool lockedByReader; // held open by another handle without sharing
    bool folderAtPath;   // a folder stands where the file goes
    DWORD expectedError;
};

std::ostream& operator<<(std::ostream& os, const BlockedCase& c) {
    return os << c.name;
}

class BlockedTargetTest : public InstallerTest, public testing::WithParamInterface<BlockedCase> {};

TEST_P(BlockedTargetTest, FailsWithCannotCreateAndKeepsTheOldFile) {
    const BlockedCase& c = GetParam();
    const Text target = temp_.MakeFolder(u"MT4");
    temp_.MakeFolder(u"MT4\\MQL4\\Experts");
    const Text file = target + u"MQL4\\Experts\\Pilot-Pack.ex4";
    if (c.folderAtPath) {
        CreateDirectoryW(W(file), nullptr);
    } else {
        WriteFileBytes(file, kOldContent);
    }
    if (c.attributes) {
        ASSERT_TRUE(SetFileAttributesW(W(file), c.attributes));
    }
    HANDLE lock = INVALID_HANDLE_VALUE;
    if (c.lockedByReader) {
        lock = CreateFileW(W(file), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    }
    const std::vector<Text> before = ListTree(target);
    SetManifest({u"ea:ea1 Pilot-Pack.ex4", u"ea:ea1 never.ex4"});

    // A path with ".." shows that the message names the file by its absolute path.
    const std::string message = MessageOf(
        [&] { InstallPackageInto(target + u"MQL4\\..", TFolderLayout::NewLayout, Run()); });

    if (lock != INVALID_HANDLE_VALUE)
        CloseHandle(lock);
    EXPECT_EQ(message, "Cannot create file \"" + ToUtf8(file) + "\". " +
                           ToUtf8(TrimmedSystemText(c.expectedError)));
    EXPECT_EQ(log_, Extracting(target + u"MQL4\\..\\", {u"MQL4\\Experts\\Pilot-Pack.ex4"}));
    EXPECT_EQ(ListTree(target), before);
    if (!c.folderAtPath) {
        SetFileAttributesW(W(file), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(Content(file), kOldContent);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, BlockedTargetTest,
    testing::Values(BlockedCase{"ReadOnly", FILE_ATTRIBUTE_READONLY, false, false,
                                ERROR_ACCESS_DENIED},
                    BlockedCase{"Hidden", FILE_ATTRIBUTE_HIDDEN, false, false, ERROR_ACCESS_DENIED},
                    BlockedCase{"System", FILE_ATTRIBUTE_SYSTEM, false, false, ERROR_ACCESS_DENIED},
                    BlockedCase{"HeldOpenWithoutSharing", 0, true, false, ERROR_SHARING_VIOLATION},
                    BlockedCase{"FolderInTheWay", 0, false, true, ERROR_ACCESS_DENIED}),
    [](const testing::TestParamInfo<BlockedCase>& info) { return std::string(info.param.name); });

TEST_F(InstallerTest, NameTheFileSystemRefusesCannotBeCreated) {
    const Text target = temp_.MakeFolder(u"MT4");
    SetManifest({u"other:ea1 bad<name>.ex4", u"other:ea1 never.ex4"});

    EXPECT_EQ(MessageOf([&] { InstallPackageInto(target, TFolderLayout::OldLayout, Run()); }),
              "Cannot create file \"" + ToUtf8(target) + "bad<name>.ex4\". " +
                  ToUtf8(TrimmedSystemText(ERROR_INVALID_NAME)));
    EXPECT_EQ(log_.size(), 1u);
    EXPECT_TRUE(ListTree(target).empty());
}

TEST_F(InstallerTest, DiskFullPartWayKeepsTheOldFileAndLeavesNoTemporaryFile) {
    const std::string big = *ReadFileBytes(DataFile(u"big.bin"));
    const Text target = temp_.MakeFolder(u"MT4");
    temp_.MakeFolder(u"MT4\\MQL4\\Experts");
    const Text file = target + u"MQL4\\Experts\\Big.ex4";
    WriteFileBytes(file, kOldContent);
    const std::string diskFull = "Stream write error in file \"" + ToUtf8(file) + "\". " +
                                 ToUtf8(TrimmedSystemText(ERROR_DISK_FULL));

    // Part of the file fits; the write after it stores nothing.
    SetManifest({u"ea:big Big.ex4", u"ea:ea1 Later.ex4"});
    LimitInstallWritesForTesting(5u << 20);
    EXPECT_EQ(MessageOf([&] { InstallPackageInto(target, TFolderLayout::NewLayout, Run()); }),
              diskFull);
    EXPECT_EQ(Content(file), kOldContent);
    EXPECT_EQ(log_.size(), 1u);

    // A new file that does not fit is not left behind half written.
    SetManifest({u"ea:big New.ex4"});
    LimitInstallWritesForTesting(big.size() - 1);
    EXPECT_NE(MessageOf([&] { InstallPackageInto(target, TFolderLayout::NewLayout, Run()); }),
              "(no exception)");
    EXPECT_EQ(ListTree(target), Sorted({u"MQL4\\", u"MQL4\\Experts\\", u"MQL4\\Experts\\Big.ex4"}));

    // Exactly enough room: the file is complete.
    SetManifest({u"ea:big Big.ex4"});
    LimitInstallWritesForTesting(big.size());
    result_ = InstallPackageInto(target, TFolderLayout::NewLayout, Run());
    EXPECT_EQ(Content(file), big);
    EXPECT_EQ(result_.FilesMissing, 0);
}

// The system refuses to rename the new file over the old one as it refuses it for a file in
// use (a program may have loaded it after it was opened): the old file is renamed aside and
// the new one moved in, and with nothing holding the old file it is deleted at once. Any
// other refusal fails as before, the old file intact.
TEST_F(InstallerTest, ReplaceRefusedAsForAFileInUseRenamesTheOldFileAside) {
    const Text target = temp_.MakeFolder(u"MT4");
    const Text folder = temp_.MakeFolder(u"MT4\\MQL4\\Libraries");
    const Text file = folder + u"Pilot-Pack.dll";
    SetManifest({u"library:dll1 Pilot-Pack.dll"});
    const struct {
        DWORD refusal;
        bool replaced;
    } cases[] = {
        {ERROR_ACCESS_DENIED, true}, {ERROR_SHARING_VIOLATION, true}, {ERROR_WRITE_PROTECT, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        WriteFileBytes(file, kOldContent);
        FailReplaceStepForTesting(TReplaceStep::Replace, c.refusal);
        const std::string message =
            MessageOf([&] { InstallPackageInto(target, TFolderLayout::NewLayout, Run()); });
        FailReplaceStepForTesting(TReplaceStep::None);
        if (c.replaced) {
            EXPECT_EQ(message, "(no exception)");
            EXPECT_EQ(Content(file), ea1_);
        } else {
            EXPECT_EQ(message, "Cannot create file \"" + ToUtf8(file) + "\". " +
                                   ToUtf8(TrimmedSystemText(c.refusal)));
            EXPECT_EQ(Content(file), kOldContent);
        }
        EXPECT_EQ(ListFolder(folder), std::vector<Text>{u"Pilot-Pack.dll"});
    }
}

// Old files that earlier runs renamed aside are removed from the folders a run writes into,
// by their name pattern alone; names that only look alike, folders, and the folders the
// run does not write into are left alone.
TEST_F(InstallerTest, FilesRenamedAsideByEarlierRunsAreRemovedByTheirNameOnly) {
    const Text target = temp_.MakeFolder(u"MT4");
    const Text libraries = temp_.MakeFolder(u"MT4\\MQL4\\Libraries");
    const Text files = temp_.MakeFolder(u"MT4\\MQL4\\Files");
    const std::vector<Text> ours = {u"Pilot-Pack.dll.~orv0123456789ab.old",
                                    u"Older.dll.~orvfedcba987654.old"};
    const std::vector<Text> others = {u"Pilot-Pack.dll.~orvABCDEF012345.old",
                                      u"Pilot-Pack.dll.~orv0123456789a.old",
                                      u"Notes.~orv0123456789ab.old.txt"};
    for (const Text& name : ours)
        WriteFileBytes(libraries + name, kOldContent);
    ASSERT_TRUE(SetFileAttributesW(W(libraries + ours[0]), FILE_ATTRIBUTE_HIDDEN));
    for (const Text& name : others)
        WriteFileBytes(libraries + name, kOldContent);
    temp_.MakeFolder(u"MT4\\MQL4\\Libraries\\Folder.~orv0123456789ab.old");
    WriteFileBytes(files + ours[0], kOldContent);
    SetManifest({u"library:dll1 Pilot-Pack.dll"});

    result_ = InstallPackageInto(target, TFolderLayout::NewLayout, Run());

    EXPECT_EQ(Content(libraries + u"Pilot-Pack.dll"), ea1_);
    std::vector<Text> expected = {u"MQL4\\",
                                  u"MQL4\\Files\\",
                                  u"MQL4\\Files\\" + ours[0],
                                  u"MQL4\\Libraries\\",
                                  u"MQL4\\Libraries\\Pilot-Pack.dll",
                                  u"MQL4\\Libraries\\Folder.~orv0123456789ab.old\\"};
    for (const Text& name : others)
        expected.push_back(u"MQL4\\Libraries\\" + name);
    EXPECT_EQ(ListTree(target), Sorted(expected));
}

TEST_F(InstallerTest, MissingDriveFailsEveryLineButTheRunGoesOn) {
    const Text missing = FolderOnMissingDrive();
    ASSERT_FALSE(missing.empty());
    const Text good = temp_.MakeFolder(u"MT4");
    SetManifest(kSampleManifest);

    result_ = InstallCheckedFolders({missing, good}, Run());

    const std::initializer_list<Text> files = {
        u"experts\\Pilot-Pack.ex4", u"experts\\Pilot-Pack2.ex4",
        u"experts\\libraries\\Pilot-Pack.dll", u"experts\\files\\Pilot-Pack.txt"};
    EXPECT_EQ(log_, Concat(Extracting(missing + u"\\", files), Extracting(good, files)));
    // Every line of the missing drive counts; the folder that worked adds none.
    EXPECT_EQ(result_.FilesMissing, 4);
    EXPECT_EQ(Content(good + u"experts\\files\\Pilot-Pack.txt"), file1_);
}

TEST_F(InstallerTest, FolderThatCannotBeMadeFailsOnlyItsLines) {
    const Text target = temp_.MakeFolder(u"MT4");
    temp_.MakeFolder(u"MT4\\MQL4");
    WriteFileBytes(target + u"MQL4\\Experts", "a file where a folder should be");
    SetManifest(kSampleManifest);

    result_ = InstallPackageInto(target, TFolderLayout::NewLayout, Run());

    // The two experts; the library and the file are written.
    EXPECT_EQ(result_.FilesMissing, 2);
    EXPECT_EQ(log_.size(), 4u);
    EXPECT_EQ(Content(target + u"MQL4\\Experts"), "a file where a folder should be");
    EXPECT_EQ(ListTree(target), Sorted({u"MQL4\\", u"MQL4\\Experts", u"MQL4\\Libraries\\",
                                        u"MQL4\\Libraries\\Pilot-Pack.dll", u"MQL4\\Files\\",
                                        u"MQL4\\Files\\Pilot-Pack.txt"}));
}

TEST(FolderExistsTest, FollowsTheAttributeRules) {
    TTempFolder temp;
    const Text folder = temp.MakeFolder(u"Folder");
    WriteFileBytes(temp.Path() + u"file.txt", "x");
    EXPECT_TRUE(FolderExists(folder));
    EXPECT_TRUE(FolderExists(folder.substr(0, folder.size() - 1)));
    EXPECT_FALSE(FolderExists(temp.Path() + u"file.txt"));
    EXPECT_FALSE(FolderExists(temp.Path() + u"none"));
    EXPECT_FALSE(FolderExists(temp.Path() + u"none\\deeper"));
    EXPECT_FALSE(FolderExists(temp.Path() + u"bad<name>"));
    EXPECT_TRUE(FileExists(temp.Path() + u"file.txt"));
    EXPECT_FALSE(FileExists(folder));
    EXPECT_FALSE(FileExists(temp.Path() + u"none"));
    const Text missing = FolderOnMissingDrive();
    ASSERT_FALSE(missing.empty());
    EXPECT_FALSE(FolderExists(missing));
    EXPECT_FALSE(FileExists(missing + u"\\terminal.exe"));
}

} // namespace

// Folders and files that the Linux side has made immutable or append-only (chattr), which
// nothing on the Windows side can override, not even as root: the script
// chattr-tests.sh prepares them and names their root in ORV_CHATTR_ROOT.
class LinuxAttributeTest : public InstallerTest {
protected:
    void SetUp() override {
        InstallerTest::SetUp();
        wchar_t root[MAX_PATH] = {};
        if (!GetEnvironmentVariableW(L"ORV_CHATTR_ROOT", root, MAX_PATH))
            GTEST_SKIP() << "needs chattr-tests.sh";
        root_ = IncludeDelimiter(FromW(root));
    }
    static Text IncludeDelimiter(Text path) { return path.back() == u'\\' ? path : path + u'\\'; }

    // Installs one file into <root><name>\MQL4\Experts, which holds the user's old file.
    void ExpectRefused(const Text& name) {
        const Text target = root_ + name + u"\\";
        const Text file = target + u"MQL4\\Experts\\Pilot-Pack.ex4";
        ASSERT_EQ(Content(file), kOldContent);
        const std::vector<Text> before = ListTree(target);
        SetManifest({u"ea:ea1 Pilot-Pack.ex4"});

        EXPECT_EQ(MessageOf([&] { InstallPackageInto(target, TFolderLayout::NewLayout, Run()); }),
                  "Cannot create file \"" + ToUtf8(file) + "\". " +
                      ToUtf8(TrimmedSystemText(ERROR_ACCESS_DENIED)));
        EXPECT_EQ(Content(file), kOldContent);
        EXPECT_EQ(ListTree(target), before);
    }

    Text root_;
};

TEST_F(LinuxAttributeTest, ImmutableFileIsRefused) {
    ExpectRefused(u"immutable-file");
}

// The old file itself could be rewritten, but no file can be created beside it.
TEST_F(LinuxAttributeTest, FolderWithoutNewEntriesIsRefused) {
    ExpectRefused(u"immutable-folder");
}

// The new file can be written beside the old one but not renamed over it, and not removed
// again either: the old file stays, and what is left of the attempt is hidden.
TEST_F(LinuxAttributeTest, FolderWithoutRenamesKeepsTheOldFile) {
    const Text target = root_ + u"append-only-folder\\";
    const Text folder = target + u"MQL4\\Experts\\";
    const Text file = folder + u"Pilot-Pack.ex4";
    SetManifest({u"ea:ea1 Pilot-Pack.ex4"});

    EXPECT_EQ(MessageOf([&] { InstallPackageInto(target, TFolderLayout::NewLayout, Run()); }),
              "Cannot create file \"" + ToUtf8(file) + "\". " +
                  ToUtf8(TrimmedSystemText(ERROR_ACCESS_DENIED)));
    EXPECT_EQ(Content(file), kOldContent);
    for (const Text& name : ListTree(folder)) {
        if (name == u"Pilot-Pack.ex4")
            continue;
        EXPECT_TRUE(GetFileAttributesW(W(folder + name)) & FILE_ATTRIBUTE_HIDDEN) << ToUtf8(name);
    }
}
