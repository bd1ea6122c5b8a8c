// orvane-pack --init as vendors run it, under Wine: a generated vendor folder made into a
// package, checked, packed with --package and installed by the wizard's own installer from
// the packed executable's resources into a new-layout and an old-layout terminal; then the
// edge rules of --init and --package, each through the real tool.
#include "tests/support/TestFiles.h"
#include "tests/tools/PackToolSupport.h"
#include "base/WinFile.h"
#include "install/Installer.h"
#include "install/Payload.h"
#include "wizard/BrandingSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <windows.h>

namespace {

const Text kFixtures = FromW(ORV_FIXTURE_DIR);

std::string Pattern(size_t size, uint32_t seed) {
    std::string out(size, '\0');
    uint32_t x = seed;
    for (char& b : out) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<char>(x >> 24);
    }
    return out;
}

using TTree = std::map<Text, std::string>; // path below a folder -> bytes

// Writes the files below root, making their folders; in reverse order when asked, so two
// trees of the same files are made in different orders.
void WriteTree(const Text& root, const TTree& tree, bool reverse = false) {
    const auto write = [&root](const std::pair<const Text, std::string>& file) {
        const Text path = root + file.first;
        for (size_t at = path.find(u'\\', root.size() - 1); at != Text::npos;
             at = path.find(u'\\', at + 1))
            CreateDirectoryW(W(path.substr(0, at)), nullptr);
        WriteFileBytes(path, file.second);
    };
    if (reverse)
        std::for_each(tree.rbegin(), tree.rend(), write);
    else
        std::for_each(tree.begin(), tree.end(), write);
}

// The files below root with their bytes (folders left out).
TTree ReadTree(const Text& root) {
    TTree out;
    for (const Text& relative : ListTree(root))
        if (relative.back() != u'\\')
            out[relative] = ReadFileBytes(root + relative).value_or("(unreadable)");
    return out;
}

// Where a file below MQL4 lands in an old-layout terminal, as the type table says.
const std::map<Text, Text> kOldLayoutFolders{{u"Experts", u"experts"},
                                             {u"Files", u"experts\\files"},
                                             {u"Images", u"experts\\files"},
                                             {u"Include", u"experts\\include"},
                                             {u"Indicators", u"experts\\indicators"},
                                             {u"Libraries", u"experts\\libraries"},
                                             {u"Logs", u"experts\\logs"},
                                             {u"Presets", u"experts\\presets"},
                                             {u"Projects", u"experts\\files"},
                                             {u"Scripts", u"experts\\scripts"}};

constexpr size_t kLargeFile = 50u * 1024 * 1024;

// A vendor's MQL4 folder: every folder of the type table, nested folders, spaces, letters
// beyond ASCII (Latin, Greek, Cyrillic, Japanese, one beyond the BMP), an empty file, names
// that meet when letter case is ignored, and a file of 50 MB.
TTree VendorTree() {
    return {{u"Experts\\Aurora Signals.ex4", Pattern(1200, 1)},
            {u"Experts\\Aurora\\Grid Trader v2.ex4", Pattern(3000, 2)},
            {u"Experts\\Bands.ex4", Pattern(10, 3)},
            {u"Files\\Leer.txt", ""},
            {u"Files\\Aurora\\Daten\\Kurse M\u00e4rz 2026.csv", "Datum;Kurs\r\n1;2\r\n"},
            {u"Images\\Aurora Logo \U0001F4C8.bmp", Pattern(2048, 4)},
            {u"Include\\Aurora\\Common.mqh", "#property strict\r\n"},
            {u"Indicators\\BANDS.ex4", Pattern(500, 5)},
            {u"Indicators\\\u03a9mega \u0422\u0440\u0435\u043d\u0434.ex4", Pattern(700, 6)},
            {u"Libraries\\Aurora Big Data.dll", Pattern(kLargeFile, 7)},
            {u"Logs\\Aurora.log", "started\r\n"},
            {u"Presets\\Aurora Signals.set", "Lots=0.1\r\n"},
            {u"Projects\\Aurora\\Aurora.mqproj", "{}"},
            {u"Scripts\\Aurora Close All.ex4", Pattern(800, 8)},
            {u"Scripts\\\u65e5\u672c\u8a9e\\\u30b9\u30af\u30ea\u30d7\u30c8.ex4", Pattern(900, 9)}};
}

const Text kProduct = u"Aurora Stra\u00dfe \u03a9";

// Generated once for the suite: the vendor folder, --init, --check, packing, and the
// installation into two terminals.
class InitPackInstall : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TTempFolder;
        const Text& root = folder_->Path();
        tree_ = new TTree(VendorTree());
        vendor_ = folder_->MakeFolder(kProduct + u"\\MQL4");
        WriteTree(vendor_, *tree_);
        package_ = root + u"Aurora Package";
        setup_ = root + u"Aurora Setup.exe";
        init_ = new ToolRun(RunTool({u"--init", package_, u"--from", root + kProduct}));
        check_ = new ToolRun(RunTool({u"--check", u"--package", package_}));
        pack_ = new ToolRun(RunTool({u"--package", package_, u"--out", setup_}));

        newTerminal_ = folder_->MakeFolder(u"Terminals\\New Terminal\\MQL4");
        newTerminal_.resize(newTerminal_.size() - 5); // the terminal holds an empty MQL4
        oldTerminal_ = folder_->MakeFolder(u"Terminals\\Old Terminal");
        TResourceModule module(setup_);
        if (!module.Get())
            return;
        const TInstallerRun installer(module.Get());
        failed_ = InstallCheckedFolders({newTerminal_, oldTerminal_}, installer.run).FilesMissing;
        installed_ = true;
    }
    static void TearDownTestSuite() {
        delete init_;
        delete check_;
        delete pack_;
        delete tree_;
        delete folder_;
    }

    static TTempFolder* folder_;
    static TTree* tree_;
    static Text vendor_, package_, setup_, newTerminal_, oldTerminal_;
    static ToolRun *init_, *check_, *pack_;
    static int32_t failed_;
    static bool installed_;
};

TTempFolder* InitPackInstall::folder_ = nullptr;
TTree* InitPackInstall::tree_ = nullptr;
Text InitPackInstall::vendor_, InitPackInstall::package_, InitPackInstall::setup_,
    InitPackInstall::newTerminal_, InitPackInstall::oldTerminal_;
ToolRun *InitPackInstall::init_ = nullptr, *InitPackInstall::check_ = nullptr,
        *InitPackInstall::pack_ = nullptr;
int32_t InitPackInstall::failed_ = 0;
bool InitPackInstall::installed_ = false;

TEST_F(InitPackInstall, InitPrintsTheSummaryAndTheChecksFindNothing) {
    EXPECT_EQ(init_->code, 0u) << Show(*init_);
    EXPECT_EQ(init_->err, "") << Show(*init_); // nothing left out, no finding
    size_t total = 0;
    for (const auto& [path, bytes] : *tree_)
        total += bytes.size();
    for (const std::string& part : {std::string("  ea          3 files, 4210 bytes"),
                                    std::string("  log         1 file, 9 bytes"),
                                    std::string("  library     1 file, 52428800 bytes"),
                                    std::string("  script      2 files, 1700 bytes"),
                                    "  total       15 files, " + std::to_string(total) + " bytes",
                                    std::string("checks passed: 15 payloads")})
        EXPECT_NE(init_->out.find(part), std::string::npos) << part << "\n" << Show(*init_);
    EXPECT_EQ(check_->code, 0u) << Show(*check_);
    EXPECT_EQ(check_->err, "") << Show(*check_);
    EXPECT_EQ(pack_->code, 0u) << Show(*pack_);
    EXPECT_EQ(pack_->err, "") << Show(*pack_);
}

TEST_F(InitPackInstall, NewLayoutTerminalGetsExactlyTheInputTree) {
    ASSERT_TRUE(installed_) << Show(*pack_);
    EXPECT_EQ(failed_, 0);
    const Text installed = newTerminal_ + u"MQL4\\";
    EXPECT_EQ(ListTree(installed), ListTree(vendor_)); // the folders too
    const TTree files = ReadTree(installed);
    ASSERT_EQ(files.size(), tree_->size());
    for (const auto& [path, bytes] : *tree_) {
        const auto found = files.find(path);
        ASSERT_NE(found, files.end()) << ToUtf8(path);
        EXPECT_TRUE(found->second == bytes)
            << ToUtf8(path) << ": " << found->second.size() << " bytes instead of " << bytes.size();
    }
    EXPECT_EQ(ListTree(newTerminal_).size(), ListTree(installed).size() + 1); // only MQL4
}

TEST_F(InitPackInstall, OldLayoutTerminalGetsEachFileWhereTheTypeTableSays) {
    ASSERT_TRUE(installed_) << Show(*pack_);
    TTree expected;
    for (const auto& [path, bytes] : *tree_) {
        const size_t slash = path.find(u'\\');
        expected[kOldLayoutFolders.at(path.substr(0, slash)) + path.substr(slash)] = bytes;
    }
    const TTree files = ReadTree(oldTerminal_);
    ASSERT_EQ(files.size(), expected.size());
    for (const auto& [path, bytes] : expected) {
        const auto found = files.find(path);
        ASSERT_NE(found, files.end()) << ToUtf8(path);
        EXPECT_TRUE(found->second == bytes) << ToUtf8(path);
    }
}

TEST_F(InitPackInstall, BrandingCarriesTheFoldersNameWithItsLetters) {
    const std::string appinfo = ReadFileBytes(package_ + u"\\APPINFO").value_or("");
    EXPECT_EQ(appinfo.substr(0, 3), "\xEF\xBB\xBF");
    TResourceModule module(setup_);
    ASSERT_TRUE(module.Get()) << Show(*pack_);
    TBrandingSettings branding;
    ReadBranding(branding, OpenPayloadResource(u"appinfo", module.Get()).Bytes());
    EXPECT_EQ(branding.ProductName, kProduct);
    EXPECT_EQ(branding.WindowTitle, kProduct);
    EXPECT_EQ(branding.LabelName1, kProduct);
    EXPECT_EQ(branding.LabelColor1, 0);
    EXPECT_EQ(branding.ProductURLColor, 0xC0C0C0);
    EXPECT_EQ(branding.LabelFontSize2, 13);
}

const std::string kBom = "\xEF\xBB\xBF";

// --- Chart templates and sounds ----------------------------------------------------------

// The files below root equal the expected ones, byte for byte (folders left out).
void ExpectFiles(const Text& root, const TTree& expected) {
    const TTree files = ReadTree(root);
    std::vector<Text> got, wanted;
    for (const auto& [path, bytes] : files)
        got.push_back(path);
    for (const auto& [path, bytes] : expected)
        wanted.push_back(path);
    ASSERT_EQ(got, wanted) << ToUtf8(root);
    for (const auto& [path, bytes] : expected)
        EXPECT_TRUE(files.at(path) == bytes) << ToUtf8(root + path) << ": " << files.at(path).size()
                                             << " bytes instead of " << bytes.size();
}

// A vendor folder with an indicator for each platform, MetaTrader 4's chart template and
// the sound beside MQL4 and MQL5, MetaTrader 5's template in MQL5\Profiles\Templates, made
// into a package by --init, packed, and installed from the packed executable into an MT4
// terminal of the new layout and an MT5 terminal, each paired with its data folder, and an
// MT4 terminal of the old layout: templates land in every folder, sounds only in the
// installation folders, which terminals play them from.
TEST(InitTemplatesAndSounds, EachTerminalGetsThemWhereItReadsThem) {
    TTempFolder folder;
    const std::string tpl4 = "<chart>\r\nsymbol=EURUSD\r\n" + Pattern(3000, 11);
    const std::string tpl5 = "\xFF\xFE" + Pattern(4000, 12);
    const std::string wav = "RIFF" + Pattern(20000, 13);
    const std::string ex4 = Pattern(1500, 14);
    const std::string ex5 = Pattern(1600, 15);
    const Text vendor = folder.MakeFolder(u"Aurora");
    WriteTree(vendor, {{u"MQL4\\Indicators\\Aurora.ex4", ex4},
                       {u"MQL5\\Indicators\\Aurora.ex5", ex5},
                       {u"MQL5\\Profiles\\Templates\\Aurora.tpl", tpl5},
                       {u"templates\\Aurora.tpl", tpl4},
                       {u"Sounds\\Aurora Alert.wav", wav}});
    const Text package = folder.Path() + u"Package";
    const Text setup = folder.Path() + u"Aurora Setup.exe";

    const ToolRun init = RunTool({u"--init", package, u"--from", vendor});
    ASSERT_EQ(init.code, 0u) << Show(init);
    EXPECT_EQ(init.err, "") << Show(init); // nothing left out, no finding
    for (const std::string part :
         {"  LIST (MetaTrader 4):\n  indicator   1 file, 1500 bytes\n"
          "  template    1 file, 3024 bytes\n  sound       1 file, 20004 bytes\n"
          "  LIST5 (MetaTrader 5):\n  indicator   1 file, 1600 bytes\n"
          "  template    1 file, 4002 bytes\n  sound       1 file, 20004 bytes\n"
          "  total       6 files, 50134 bytes",
          "checks passed: 5 payloads"})
        EXPECT_NE(init.out.find(part), std::string::npos) << part << "\n" << Show(init);
    EXPECT_EQ(ReadFileBytes(package + u"\\LIST"), kBom +
                                                      "indicator:aurora.ex4 Aurora.ex4\r\n"
                                                      "sound:aurora_alert.wav Aurora Alert.wav\r\n"
                                                      "template:aurora.tpl Aurora.tpl\r\n");
    EXPECT_EQ(ReadFileBytes(package + u"\\LIST5"),
              kBom + "indicator:aurora.ex5 Aurora.ex5\r\n"
                     "template:aurora-2.tpl Aurora.tpl\r\n"
                     "sound:aurora_alert.wav Aurora Alert.wav\r\n");
    const ToolRun pack = RunTool({u"--package", package, u"--out", setup});
    ASSERT_EQ(pack.code, 0u) << Show(pack);
    EXPECT_EQ(pack.err, "") << Show(pack);

    const Text mt4 = folder.MakeFolder(u"Program Files\\MT4 New");
    folder.MakeFolder(u"Program Files\\MT4 New\\MQL4");
    const Text mt4Old = folder.MakeFolder(u"Program Files\\MT4 Old");
    const Text mt5 = folder.MakeFolder(u"Program Files\\MT5");
    const Text mt4Data = folder.MakeFolder(u"Roaming\\A4");
    const Text mt5Data = folder.MakeFolder(u"Roaming\\B5");
    TextList origins, dataFolders;
    origins.Add(mt4);
    dataFolders.Add(mt4Data);
    origins.Add(mt5);
    dataFolders.Add(mt5Data);
    TResourceModule module(setup);
    ASSERT_TRUE(module.Get());
    const TextList manifest = LoadManifest(module.Get());
    const TextList manifest5 = LoadManifest(TPlatform::MT5, module.Get());
    const TInstallRun run{.ManifestList = manifest,
                          .Manifest5List = &manifest5,
                          .OriginFolderList = origins,
                          .DataFolderList = dataFolders,
                          .Log = {},
                          .Module = module.Get()};
    const TInstallResult result = InstallCheckedFolders(
        std::vector<TCheckedFolder>{
            {mt4, TPlatform::MT4}, {mt4Old, TPlatform::MT4}, {mt5, TPlatform::MT5}},
        run);
    EXPECT_EQ(result.FilesMissing, 0);

    ExpectFiles(mt4Data,
                {{u"MQL4\\Indicators\\Aurora.ex4", ex4}, {u"templates\\Aurora.tpl", tpl4}});
    ExpectFiles(mt4, {{u"MQL4\\Indicators\\Aurora.ex4", ex4},
                      {u"Sounds\\Aurora Alert.wav", wav},
                      {u"templates\\Aurora.tpl", tpl4}});
    ExpectFiles(mt4Old, {{u"experts\\indicators\\Aurora.ex4", ex4},
                         {u"Sounds\\Aurora Alert.wav", wav},
                         {u"templates\\Aurora.tpl", tpl4}});
    ExpectFiles(mt5Data, {{u"MQL5\\Indicators\\Aurora.ex5", ex5},
                          {u"MQL5\\Profiles\\Templates\\Aurora.tpl", tpl5}});
    ExpectFiles(mt5, {{u"MQL5\\Indicators\\Aurora.ex5", ex5},
                      {u"MQL5\\Profiles\\Templates\\Aurora.tpl", tpl5},
                      {u"Sounds\\Aurora Alert.wav", wav}});
}

// --- The edge rules --------------------------------------------------------------------

// A vendor folder "Vendor Ltd" holding MQL4 with these files (none: no MQL4 folder), MQL5
// with those (none: no MQL5 folder) and beside them the files of `beside`, and a package
// folder beside it, empty or holding an older package.
struct TInitFolders {
    TTempFolder folder;
    Text vendor; // the folder holding MQL4 and MQL5
    Text package;

    explicit TInitFolders(const TTree& files, bool olderPackage = false, const TTree& mql5 = {},
                          const TTree& beside = {}) {
        vendor = folder.MakeFolder(u"Vendor Ltd");
        WriteTree(vendor, beside);
        if (!files.empty())
            WriteTree(folder.MakeFolder(u"Vendor Ltd\\MQL4"), files);
        if (!mql5.empty())
            WriteTree(folder.MakeFolder(u"Vendor Ltd\\MQL5"), mql5);
        package = folder.Path() + u"Package";
        if (olderPackage)
            WriteTree(package + u"\\", {{u"APPINFO", "[General]\r\nProductName=Old\r\n"},
                                        {u"LIST", "ea:stale Old.ex4\r\n"},
                                        {u"payload\\stale", "old bytes"}});
    }
};

const TTree kSmallVendor{
    {u"Experts\\A.ex4", "expert"}, {u"Sounds\\alert.mp3", "sound"}, {u"Readme.txt", "read me"}};

struct InitCase {
    std::string name;
    bool olderPackage;
    std::function<std::vector<Text>(const TInitFolders&)> args;
    DWORD code;
    std::vector<std::string> errParts;
    TTree package;             // the package folder afterwards
    TTree mql4 = kSmallVendor; // the vendor's MQL4 folder; empty: none
    TTree mql5 = {};           // the vendor's MQL5 folder; empty: none
    TTree beside = {};         // files beside MQL4 and MQL5
};

const TTree kMql5Vendor{{u"Experts\\A.ex5", "expert 5"},
                        {u"Services\\Feed.ex5", "service"},
                        {u"Profiles\\Templates\\t.tpl", "template"}};

std::ostream& operator<<(std::ostream& os, const InitCase& c) {
    return os << c.name;
}

class InitEdges : public testing::TestWithParam<InitCase> {};

TEST_P(InitEdges, ExitCodeMessagesAndPackage) {
    const InitCase& c = GetParam();
    const TInitFolders folders(c.mql4, c.olderPackage, c.mql5, c.beside);
    const ToolRun run = RunTool(c.args(folders));
    EXPECT_EQ(run.code, c.code) << Show(run);
    for (const std::string& part : c.errParts)
        EXPECT_NE(run.err.find(part), std::string::npos) << part << "\n" << Show(run);
    TTree package = ReadTree(folders.package + u"\\");
    if (package.contains(u"APPINFO")) {
        TBrandingSettings branding;
        const std::string& bytes = package[u"APPINFO"];
        ReadBranding(branding, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
        package[u"APPINFO"] = "ProductName=" + ToUtf8(branding.ProductName);
    }
    EXPECT_EQ(package, c.package) << Show(run);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, InitEdges,
    testing::Values(
        InitCase{"unknown folder and loose files are listed and left out",
                 false,
                 [](const TInitFolders& f) {
                     return std::vector<Text>{u"--init", f.package, u"--from", f.vendor};
                 },
                 0,
                 {"left out \"", "MQL4\\Sounds\\alert.mp3\": the folder \"Sounds\" is not in",
                  "MQL4\\Readme.txt\": directly in the MQL4 folder"},
                 {{u"APPINFO", "ProductName=Vendor Ltd"},
                  {u"LIST", kBom + "ea:a.ex4 A.ex4\r\n"},
                  {u"payload\\a.ex4", "expert"}}},
        InitCase{"the MQL4 folder itself, named by the folder around it",
                 false,
                 [](const TInitFolders& f) {
                     return std::vector<Text>{u"--init", f.package, u"--from", f.vendor + u"MQL4"};
                 },
                 0,
                 {},
                 {{u"APPINFO", "ProductName=Vendor Ltd"},
                  {u"LIST", kBom + "ea:a.ex4 A.ex4\r\n"},
                  {u"payload\\a.ex4", "expert"}}},
        InitCase{"--name names the product",
                 false,
                 [](const TInitFolders& f) {
                     return std::vector<Text>{u"--init", f.package, u"--from",
                                              f.vendor,  u"--name", u"Nordlicht \u00c5"};
                 },
                 0,
                 {},
                 {{u"APPINFO", "ProductName=Nordlicht \xC3\x85"},
                  {u"LIST", kBom + "ea:a.ex4 A.ex4\r\n"},
                  {u"payload\\a.ex4", "expert"}}},
        InitCase{"an existing package is refused",
                 true,
                 [](const TInitFolders& f) {
                     return std::vector<Text>{u"--init", f.package, u"--from", f.vendor};
                 },
                 2,
                 {"already holds a package", "add --force to replace it"},
                 {{u"APPINFO", "ProductName=Old"},
                  {u"LIST", "ea:stale Old.ex4\r\n"},
                  {u"payload\\stale", "old bytes"}}},
        InitCase{
            "--force replaces it, old payload files included",
            true,
            [](const TInitFolders& f) {
                return std::vector<Text>{u"--init", f.package, u"--from", f.vendor, u"--force"};
            },
            0,
            {},
            {{u"APPINFO", "ProductName=Vendor Ltd"},
             {u"LIST", kBom + "ea:a.ex4 A.ex4\r\n"},
             {u"payload\\a.ex4", "expert"}}},
        InitCase{"a package folder inside the folder read is refused",
                 false,
                 [](const TInitFolders& f) {
                     return std::vector<Text>{u"--init", f.vendor + u"MQL4\\Files\\Package",
                                              u"--from", f.vendor};
                 },
                 2,
                 {"lies inside"},
                 {}},
        InitCase{"a missing folder is refused",
                 false,
                 [](const TInitFolders& f) {
                     return std::vector<Text>{u"--init", f.package, u"--from",
                                              f.folder.Path() + u"Nowhere"};
                 },
                 2,
                 {"Cannot read the folder"},
                 {}},
        // MetaTrader 5: LIST5 beside LIST, each only when its platform has files.
        InitCase{"an MQL5 folder only gives LIST5 and no LIST",
                 false,
                 [](const TInitFolders& f) {
                     return std::vector<Text>{u"--init", f.package, u"--from", f.vendor};
                 },
                 0,
                 {},
                 {{u"APPINFO", "ProductName=Vendor Ltd"},
                  {u"LIST5", kBom + "ea:a.ex5 A.ex5\r\ntemplate:t.tpl t.tpl\r\n"
                                    "service:feed.ex5 Feed.ex5\r\n"},
                  {u"payload\\a.ex5", "expert 5"},
                  {u"payload\\feed.ex5", "service"},
                  {u"payload\\t.tpl", "template"}},
                 {},
                 kMql5Vendor},
        InitCase{"MQL4 and MQL5 give both manifests, names unique across them",
                 false,
                 [](const TInitFolders& f) {
                     return std::vector<Text>{u"--init", f.package, u"--from", f.vendor};
                 },
                 0,
                 {},
                 {{u"APPINFO", "ProductName=Vendor Ltd"},
                  {u"LIST", kBom + "ea:a.ex4 A.ex4\r\ninclude:common.mqh Common.mqh\r\n"},
                  {u"LIST5", kBom + "ea:a.ex5 A.ex5\r\ninclude:common-2.mqh Common.mqh\r\n"},
                  {u"payload\\a.ex4", "expert"},
                  {u"payload\\a.ex5", "expert 5"},
                  {u"payload\\common.mqh", "4"},
                  {u"payload\\common-2.mqh", "5"}},
                 {{u"Experts\\A.ex4", "expert"}, {u"Include\\Common.mqh", "4"}},
                 {{u"Experts\\A.ex5", "expert 5"}, {u"Include\\Common.mqh", "5"}}},
        InitCase{"the MQL5 folder itself, beside an MQL4 one that is not read",
                 false,
                 [](const TInitFolders& f) {
                     return std::vector<Text>{u"--init", f.package, u"--from", f.vendor + u"MQL5"};
                 },
                 0,
                 {},
                 {{u"APPINFO", "ProductName=Vendor Ltd"},
                  {u"LIST5", kBom + "ea:a.ex5 A.ex5\r\ntemplate:t.tpl t.tpl\r\n"
                                    "service:feed.ex5 Feed.ex5\r\n"},
                  {u"payload\\a.ex5", "expert 5"},
                  {u"payload\\feed.ex5", "service"},
                  {u"payload\\t.tpl", "template"}},
                 kSmallVendor,
                 kMql5Vendor,
                 {{u"Sounds\\ping.wav", "not read"}}},
        // Templates and sounds beside MQL4 and MQL5.
        InitCase{"templates beside MQL5 alone are left out, sounds are taken",
                 false,
                 [](const TInitFolders& f) {
                     return std::vector<Text>{u"--init", f.package, u"--from", f.vendor};
                 },
                 0,
                 {"Vendor Ltd\\templates\\x.tpl\": a \"templates\" folder beside MQL5 only"},
                 {{u"APPINFO", "ProductName=Vendor Ltd"},
                  {u"LIST5", kBom + "ea:a.ex5 A.ex5\r\nsound:ping.wav Ping.wav\r\n"},
                  {u"payload\\a.ex5", "expert 5"},
                  {u"payload\\ping.wav", "wav"}},
                 {},
                 {{u"Experts\\A.ex5", "expert 5"}},
                 {{u"templates\\x.tpl", "tpl"}, {u"Sounds\\Ping.wav", "wav"}}},
        InitCase{"templates and sounds loose in MQL4, MetaTrader 4's templates beside it",
                 false,
                 [](const TInitFolders& f) {
                     return std::vector<Text>{u"--init", f.package, u"--from", f.vendor};
                 },
                 0,
                 {},
                 {{u"APPINFO", "ProductName=Vendor Ltd"},
                  {u"LIST", kBom + "template:a.tpl A.tpl\r\nsound:b.wav Media\\B.WAV\r\n"
                                   "template:c.tpl Sub\\C.tpl\r\n"},
                  {u"payload\\a.tpl", "a"},
                  {u"payload\\b.wav", "b"},
                  {u"payload\\c.tpl", "c"}},
                 {{u"A.tpl", "a"}, {u"Extras\\Media\\B.WAV", "b"}},
                 {},
                 {{u"Templates\\Sub\\C.tpl", "c"}}},
        InitCase{"an MQL4 folder without a typed file gives no LIST",
                 false,
                 [](const TInitFolders& f) {
                     return std::vector<Text>{u"--init", f.package, u"--from", f.vendor};
                 },
                 0,
                 {"MQL4\\Readme.txt\": directly in the MQL4 folder"},
                 {{u"APPINFO", "ProductName=Vendor Ltd"},
                  {u"LIST5", kBom + "ea:a.ex5 A.ex5\r\n"},
                  {u"payload\\a.ex5", "expert 5"}},
                 {{u"Readme.txt", "read me"}},
                 {{u"Experts\\A.ex5", "expert 5"}}},
        InitCase{
            "--force with an MT5 package removes the older package's LIST",
            true,
            [](const TInitFolders& f) {
                return std::vector<Text>{u"--init", f.package, u"--from", f.vendor, u"--force"};
            },
            0,
            {},
            {{u"APPINFO", "ProductName=Vendor Ltd"},
             {u"LIST5", kBom + "ea:a.ex5 A.ex5\r\n"},
             {u"payload\\a.ex5", "expert 5"}},
            {},
            {{u"Experts\\A.ex5", "expert 5"}}},
        InitCase{"a folder with nothing to package is refused",
                 false,
                 [](const TInitFolders& f) {
                     return std::vector<Text>{u"--init", f.package, u"--from",
                                              f.vendor + u"MQL4\\Sounds"};
                 },
                 2,
                 {"nothing to package"},
                 {}}));

TEST(InitNames, SameFilesInAnotherOrderGiveTheSamePackage) {
    const TTree files{{u"Experts\\Bands.ex4", "1"},
                      {u"Indicators\\BANDS.ex4", "2"},
                      {u"Scripts\\bands.ex4", "3"},
                      {u"Scripts\\bands-2.ex4", "4"},
                      {u"Experts\\LIST", "5"},
                      {u"Experts\\con_.txt", "6"},
                      {u"Files\\\u00c4 \u00d6.txt", "7"},
                      {u"Files\\Sub\\a b.txt", "8"}};
    TTempFolder folder;
    WriteTree(folder.MakeFolder(u"One\\MQL4"), files);
    WriteTree(folder.MakeFolder(u"Two\\MQL4"), files, true);
    const ToolRun one =
        RunTool({u"--init", folder.Path() + u"P1", u"--from", folder.Path() + u"One"});
    const ToolRun two =
        RunTool({u"--init", folder.Path() + u"P2", u"--from", folder.Path() + u"Two"});
    ASSERT_EQ(one.code, 0u) << Show(one);
    ASSERT_EQ(two.code, 0u) << Show(two);
    const TTree first = ReadTree(folder.Path() + u"P1\\");
    TTree second = ReadTree(folder.Path() + u"P2\\");
    second[u"APPINFO"] = first.at(u"APPINFO"); // named after One and Two
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.at(u"LIST"), kBom + "ea:bands.ex4 Bands.ex4\r\n"
                                        "ea:con-2.txt con_.txt\r\n"
                                        "ea:list-2 LIST\r\n"
                                        "file:a_b.txt Sub\\a b.txt\r\n"
                                        "file:file.txt \xC3\x84 \xC3\x96.txt\r\n"
                                        "indicator:bands-2.ex4 BANDS.ex4\r\n"
                                        "script:bands-2-2.ex4 bands-2.ex4\r\n"
                                        "script:bands-3.ex4 bands.ex4\r\n");
}

// --- --package ------------------------------------------------------------------------

// A package made by --init, with pictures beside it as the case wants.
struct TPackageFolder {
    TInitFolders folders{kSmallVendor};
    Text out;
    ToolRun init;

    TPackageFolder() {
        init = RunTool({u"--init", folders.package, u"--from", folders.vendor});
        out = folders.folder.Path() + u"Setup.exe";
    }
    void Add(const Text& name, const Text& from) const {
        CopyFileW(W(from), W(folders.package + u"\\" + name), FALSE);
    }
};

TEST(PackageOption, OneIconAndOneBannerAreTaken) {
    const TPackageFolder p;
    ASSERT_EQ(p.init.code, 0u) << Show(p.init);
    p.Add(u"aurora.ico", kFixtures + u"icon.ico");
    p.Add(u"banner.JPG", kFixtures + u"banner.jpg");
    const ToolRun run = RunTool({u"--package", p.folders.package, u"--out", p.out});
    ASSERT_EQ(run.code, 0u) << Show(run);
    EXPECT_NE(run.out.find("icon of 3 images, banner"), std::string::npos) << Show(run);
    TResourceModule module(p.out);
    const TPayloadView banner = OpenPayloadResource(u"banner", module.Get());
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(banner.data), banner.size) ==
                ReadFileBytes(kFixtures + u"banner.jpg"));
}

TEST(PackageOption, TwoIconsAreRefusedUnlessOneIsNamed) {
    const TPackageFolder p;
    ASSERT_EQ(p.init.code, 0u) << Show(p.init);
    p.Add(u"a.ico", kFixtures + u"icon.ico");
    p.Add(u"b.ico", kFixtures + u"icon.ico");
    const ToolRun refused = RunTool({u"--package", p.folders.package, u"--out", p.out});
    EXPECT_EQ(refused.code, 2u) << Show(refused);
    EXPECT_NE(refused.err.find("holds more than one icon (.ico) (a.ico, b.ico): keep one there, "
                               "or name it with --icon"),
              std::string::npos)
        << Show(refused);
    EXPECT_FALSE(FileExists(p.out));
    const ToolRun named = RunTool({u"--package", p.folders.package, u"--icon",
                                   p.folders.package + u"\\b.ico", u"--out", p.out});
    EXPECT_EQ(named.code, 0u) << Show(named);
    EXPECT_NE(named.out.find("icon of 3 images"), std::string::npos) << Show(named);
}

TEST(PackageOption, LongOptionsWinOverThePackageFolder) {
    const TPackageFolder p;
    ASSERT_EQ(p.init.code, 0u) << Show(p.init);
    const Text other = p.folders.folder.Path() + u"Other APPINFO";
    const std::string otherBytes = "[General]\r\nProductName=Other Product\r\n";
    WriteFileBytes(other, otherBytes);
    const ToolRun run =
        RunTool({u"--package", p.folders.package, u"--appinfo", other, u"--out", p.out});
    ASSERT_EQ(run.code, 0u) << Show(run);
    TResourceModule module(p.out);
    const TPayloadView appinfo = OpenPayloadResource(u"appinfo", module.Get());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(appinfo.data), appinfo.size), otherBytes);
    // The rest still comes from the package folder.
    EXPECT_EQ(OpenPayloadResource(u"a.ex4", module.Get()).size, 6u);
}

TEST(PackageOption, MissingPackageFolderIsBadInput) {
    TTempFolder folder;
    const ToolRun run = RunTool({u"--check", u"--package", folder.Path() + u"Nowhere"});
    EXPECT_EQ(run.code, 2u) << Show(run);
    EXPECT_NE(run.err.find("Cannot read the package folder"), std::string::npos) << Show(run);
}

} // namespace
