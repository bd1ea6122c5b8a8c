// What --init makes of a vendor's folder, as pure rules: the folder-to-type mapping, the
// resource names (valid, unique ignoring letter case, independent of the listing order),
// the files left out, the APPINFO and LIST texts read back by the wizard's own readers and
// by the checks; and --package and --init on the command line.
#include "base/Exception.h"
#include "base/Platform.h"
#include "install/Manifest.h"
#include "tools/pack/engine/PackArguments.h"
#include "tools/pack/package/PackChecks.h"
#include "tools/pack/package/PackInit.h"
#include "wizard/BrandingSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <set>

namespace {

std::vector<uint8_t> Bytes(TextView text) {
    return Utf8WithByteOrderMark(text);
}

TEST(PackInitTypes, EveryFolderOfTheNewLayoutGivesItsType) {
    const std::pair<TextView, std::optional<Text>> cases[] = {
        {u"Experts", u"ea"},          {u"experts", u"ea"},
        {u"Files", u"file"},          {u"Images", u"image"},
        {u"Include", u"include"},     {u"INDICATORS", u"indicator"},
        {u"Libraries", u"library"},   {u"Logs", u"log"},
        {u"Presets", u"preset"},      {u"Projects", u"project"},
        {u"Scripts", u"script"},      {u"Sounds", std::nullopt},
        {u"templates", std::nullopt}, {u"Profiles\\Templates", std::nullopt},
        {u"MQL4", std::nullopt},      {u"", std::nullopt},
        {u"Expert", std::nullopt},    {u"Experts ", std::nullopt}};
    for (const auto& [folder, type] : cases) {
        EXPECT_EQ(TypeForSubfolder(folder), type) << ToUtf8(folder);
        if (type) {
            EXPECT_EQ(UpperCase(SubfolderForType(*type, TFolderLayout::NewLayout)),
                      UpperCase(u"MQL4\\" + Text(folder)))
                << "the installer puts it back where it came from, for " << ToUtf8(folder);
        }
    }
    EXPECT_EQ(TypeForSubfolder(u"Services"), std::nullopt) << "no MetaTrader 4 folder";
}

TEST(PackInitTypes, EveryFolderOfMql5GivesItsType) {
    const std::pair<TextView, std::optional<Text>> cases[] = {{u"Experts", u"ea"},
                                                              {u"Files", u"file"},
                                                              {u"Images", u"image"},
                                                              {u"include", u"include"},
                                                              {u"Indicators", u"indicator"},
                                                              {u"Libraries", u"library"},
                                                              {u"Logs", u"log"},
                                                              {u"Presets", u"preset"},
                                                              {u"Shared Projects", u"project"},
                                                              {u"Scripts", u"script"},
                                                              {u"SERVICES", u"service"},
                                                              {u"Profiles\\Templates", u"template"},
                                                              {u"profiles\\TEMPLATES", u"template"},
                                                              {u"Sounds", std::nullopt},
                                                              {u"Projects", std::nullopt},
                                                              {u"Profiles", std::nullopt},
                                                              {u"MQL5", std::nullopt},
                                                              {u"", std::nullopt}};
    for (const auto& [folder, type] : cases) {
        EXPECT_EQ(TypeForSubfolder(folder, TPlatform::MT5), type) << ToUtf8(folder);
        if (type) {
            EXPECT_EQ(UpperCase(SubfolderForType(*type, TPlatform::MT5, TFolderLayout::NewLayout)),
                      UpperCase(u"MQL5\\" + Text(folder)))
                << ToUtf8(folder);
        }
    }
}

// One file per row: where it lies below MQL4 and the resource name it gets, in a folder
// holding all the rows (collisions are resolved in sorted path order).
struct NameCase {
    Text path;
    Text resource;
};

const std::vector<NameCase> kNameCases{
    {u"Experts\\Aurora Signals.ex4", u"aurora_signals.ex4"},
    {u"Experts\\Bands.ex4", u"bands.ex4"},
    {u"Experts\\con_.txt", u"con-2.txt"},         // a device name
    {u"Experts\\LIST", u"list-2"},                // the wizard's own resource
    {u"Experts\\Sub\\Banner.jpg", u"banner.jpg"}, // BANNER only without extension
    {u"Experts\\Sub\\banner", u"banner-2"},
    {u"Files\\.hidden", u"file.hidden"},                     // nothing before the dot
    {u"Files\\\u00c4 \u00d6.txt", u"file.txt"},              // only non-ASCII letters
    {u"Files\\__Kurse  M\u00e4rz__.csv", u"kurse_m_rz.csv"}, // runs of others: one "_"
    {u"Files\\name._", u"name"},                             // no dot at the end
    {u"Files\\" + Text(60, u'x') + u".dat", Text(48, u'x') + u".dat"},
    {u"Include\\#define.mqh", u"define.mqh"},   // no "#" in front
    {u"Indicators\\BANDS.ex4", u"bands-2.ex4"}, // the same name in other letters
    {u"Scripts\\bands.ex4", u"bands-3.ex4"},
    {u"Scripts\\bands-2.ex4", u"bands-2-2.ex4"}, // its own name is taken already
    {u"Scripts\\\u65e5\u672c\\\u30b9.ex4", u"file.ex4"},
};

std::vector<TVendorFile> Files(const std::vector<NameCase>& cases) {
    std::vector<TVendorFile> files;
    for (const NameCase& c : cases)
        files.push_back({c.path, c.path.size()});
    return files;
}

TEST(PackInitNames, EachFileGetsItsName) {
    const TPackagePlan plan = PlanPackage(Files(kNameCases));
    ASSERT_EQ(plan.entries.size(), kNameCases.size());
    EXPECT_TRUE(plan.leftOut.empty());
    std::map<Text, Text> names;
    for (const TPackageEntry& entry : plan.entries)
        names[entry.source] = entry.resourceName;
    for (const NameCase& c : kNameCases)
        EXPECT_EQ(names[c.path], c.resource) << ToUtf8(c.path);
}

TEST(PackInitNames, UniqueIgnoringCaseAndValidForManifestAndLoader) {
    const TPackagePlan plan = PlanPackage(Files(kNameCases));
    std::set<Text> upper;
    for (const TPackageEntry& entry : plan.entries) {
        const Text& name = entry.resourceName;
        EXPECT_TRUE(upper.insert(UpperCase(name)).second) << ToUtf8(name);
        EXPECT_EQ(name.find_first_of(u" :\\/"), Text::npos) << ToUtf8(name);
        EXPECT_NE(name.front(), u'#');
        EXPECT_FALSE(IsWizardResourceName(name)) << ToUtf8(name);
        EXPECT_FALSE(IsDeviceName(name)) << ToUtf8(name);
        // As a payload file's name too: the checks' rules for a file name.
        EXPECT_FALSE(CheckInstallFileName(name)) << ToUtf8(name);
    }
}

TEST(PackInitNames, TheListingOrderDoesNotMatter) {
    const std::vector<TVendorFile> files = Files(kNameCases);
    const TPackagePlan first = PlanPackage(files);
    std::mt19937 random(20261216);
    for (int round = 0; round < 20; ++round) {
        std::vector<TVendorFile> shuffled = files;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        const TPackagePlan again = PlanPackage(shuffled);
        ASSERT_EQ(again.entries.size(), first.entries.size());
        for (size_t i = 0; i < first.entries.size(); ++i) {
            EXPECT_EQ(again.entries[i].source, first.entries[i].source);
            EXPECT_EQ(again.entries[i].resourceName, first.entries[i].resourceName);
        }
        EXPECT_EQ(ComposeList(again.entries), ComposeList(first.entries));
    }
}

TEST(PackInitPlan, FilesNoTypePlacesAreLeftOutWithTheReason) {
    const std::vector<TVendorFile> files{{u"Readme.txt", 5},
                                         {u"Sounds\\alert.mp3", 7},
                                         {u"Experts\\A.ex4", 3},
                                         {u"Experts\\CON\\x.ex4", 1},
                                         {u"Experts\\B.ex4.", 1}};
    const TPackagePlan plan = PlanPackage(files);
    ASSERT_EQ(plan.entries.size(), 2u);
    EXPECT_EQ(plan.entries[0].source, u"Experts\\A.ex4");
    EXPECT_EQ(plan.entries[0].fileName, u"A.ex4");
    EXPECT_EQ(plan.entries[0].type, u"ea");
    EXPECT_EQ(plan.entries[1].source, u"Experts\\B.ex4."); // a warning only: kept
    ASSERT_EQ(plan.leftOut.size(), 3u);
    EXPECT_EQ(plan.leftOut[0].path, u"Experts\\CON\\x.ex4");
    EXPECT_NE(plan.leftOut[0].reason.find(u"device"), Text::npos);
    EXPECT_EQ(plan.leftOut[1].path, u"Readme.txt");
    EXPECT_NE(plan.leftOut[1].reason.find(u"directly in the MQL4 folder"), Text::npos);
    EXPECT_EQ(plan.leftOut[2].path, u"Sounds\\alert.mp3");
    EXPECT_NE(plan.leftOut[2].reason.find(u"\"Sounds\" is not in the type table"), Text::npos);
}

// Chart templates and sounds: from their own folders (MQL5\Profiles\Templates; "templates"
// and "Sounds" beside MQL4 and MQL5), and by their kind where no folder of the type table
// holds them; a typed folder keeps its own type, which the checks then warn about. A sound
// beside both platforms' folders is one resource named in both manifests.
TEST(PackInitPlan, TemplatesAndSoundsByFolderAndByKind) {
    const auto mt5 = TPlatform::MT5;
    const auto mt4 = TPlatform::MT4;
    const std::vector<TVendorFile> files{{u"Sounds\\alert.wav", 300, mt5, true},
                                         {u"Indicators\\Aurora.ex4", 1000},
                                         {u"Profiles\\Templates\\Aurora.tpl", 50, mt5},
                                         {u"templates\\Aurora Dark.tpl", 40, mt4, true},
                                         {u"Aurora.tpl", 30},
                                         {u"Extras\\Sub\\Ping.WAV", 200},
                                         {u"Files\\data.tpl", 20},
                                         {u"Readme.txt", 5},
                                         {u"Profiles\\Charts\\x.chr", 5, mt5},
                                         {u"Experts\\Aurora\\Aurora.tpl", 60, mt5},
                                         {u"Sounds\\alert.wav", 300, mt4, true},
                                         {u"templates\\x.tpl", 5, mt5, true}};
    const TPackagePlan plan = PlanPackage(files);
    std::vector<std::tuple<TPlatform, Text, Text, Text>> got;
    for (const TPackageEntry& e : plan.entries)
        got.emplace_back(e.platform, e.type, e.resourceName, e.fileName);
    const std::vector<std::tuple<TPlatform, Text, Text, Text>> wanted{
        {mt4, u"template", u"aurora.tpl", u"Aurora.tpl"},
        {mt4, u"sound", u"ping.wav", u"Sub\\Ping.WAV"},
        {mt4, u"file", u"data.tpl", u"data.tpl"},
        {mt4, u"indicator", u"aurora.ex4", u"Aurora.ex4"},
        {mt4, u"sound", u"alert.wav", u"alert.wav"},
        {mt4, u"template", u"aurora_dark.tpl", u"Aurora Dark.tpl"},
        {mt5, u"ea", u"aurora-2.tpl", u"Aurora\\Aurora.tpl"},
        {mt5, u"template", u"aurora-3.tpl", u"Aurora.tpl"},
        {mt5, u"sound", u"alert.wav", u"alert.wav"}};
    EXPECT_EQ(got, wanted);
    EXPECT_TRUE(plan.entries[4].beside);
    EXPECT_FALSE(plan.entries[3].beside);
    ASSERT_EQ(plan.leftOut.size(), 3u);
    EXPECT_EQ(plan.leftOut[0].path, u"Readme.txt");
    EXPECT_EQ(plan.leftOut[1].path, u"Profiles\\Charts\\x.chr");
    EXPECT_NE(plan.leftOut[1].reason.find(u"\"Profiles\" is not in the type table"), Text::npos);
    EXPECT_EQ(plan.leftOut[2].path, u"templates\\x.tpl");
    EXPECT_TRUE(plan.leftOut[2].beside);
    EXPECT_NE(plan.leftOut[2].reason.find(u"MQL5\\Profiles\\Templates"), Text::npos);
    EXPECT_EQ(DescribePlan(plan), u"  LIST (MetaTrader 4):\n"
                                  u"  file        1 file, 20 bytes\n"
                                  u"  indicator   1 file, 1000 bytes\n"
                                  u"  template    2 files, 70 bytes\n"
                                  u"  sound       2 files, 500 bytes\n"
                                  u"  LIST5 (MetaTrader 5):\n"
                                  u"  ea          1 file, 60 bytes\n"
                                  u"  template    1 file, 50 bytes\n"
                                  u"  sound       1 file, 300 bytes\n"
                                  u"  total       9 files, 2000 bytes");

    // The checks read the two manifests as the plan means them: the two templates that
    // their typed folders keep draw the warning, nothing else does; one payload per name.
    const auto list = Bytes(ComposeList(plan.entries));
    const auto list5 = Bytes(ComposeList(plan.entries, mt5));
    const TManifestFile manifests[] = {{mt4, u"LIST", list}, {mt5, u"LIST5", list5}};
    std::set<Text> payload;
    for (const TPackageEntry& entry : plan.entries)
        payload.insert(entry.resourceName);
    const std::vector<Text> names(payload.begin(), payload.end());
    const TManifestReport report = CheckManifests(manifests, u"payload", names);
    ASSERT_EQ(report.diagnostics.size(), 2u);
    EXPECT_EQ(report.diagnostics[0].file, u"LIST");
    EXPECT_EQ(report.diagnostics[0].line, 3);
    EXPECT_NE(report.diagnostics[0].message.find(u"is a chart template"), Text::npos);
    EXPECT_EQ(report.diagnostics[1].file, u"LIST5");
    EXPECT_EQ(report.diagnostics[1].line, 1);
    EXPECT_EQ(report.payloads.size(), 8u);
}

// MQL4 and MQL5 files in one plan: MetaTrader 4's first, each platform's own lines, and
// resource names unique across both manifests (one payload folder holds them all).
TEST(PackInitNames, UniqueAcrossBothManifests) {
    const std::vector<TVendorFile> files{{u"Include\\Common.mqh", 10, TPlatform::MT5},
                                         {u"Experts\\Aurora.ex5", 20, TPlatform::MT5},
                                         {u"Services\\Feed.ex5", 5, TPlatform::MT5},
                                         {u"Experts\\Aurora.ex4", 30},
                                         {u"Include\\Common.mqh", 10},
                                         {u"Shared Projects\\P\\p.mqproj", 1, TPlatform::MT5},
                                         {u"Services\\Feed.ex4", 5}};
    const TPackagePlan plan = PlanPackage(files);
    std::vector<std::tuple<TPlatform, Text, Text>> got;
    for (const TPackageEntry& e : plan.entries)
        got.emplace_back(e.platform, e.type, e.resourceName);
    const std::vector<std::tuple<TPlatform, Text, Text>> wanted{
        {TPlatform::MT4, u"ea", u"aurora.ex4"},    {TPlatform::MT4, u"include", u"common.mqh"},
        {TPlatform::MT5, u"ea", u"aurora.ex5"},    {TPlatform::MT5, u"include", u"common-2.mqh"},
        {TPlatform::MT5, u"service", u"feed.ex5"}, {TPlatform::MT5, u"project", u"p.mqproj"}};
    EXPECT_EQ(got, wanted);
    ASSERT_EQ(plan.leftOut.size(), 1u); // MetaTrader 4 has no Services folder
    EXPECT_EQ(plan.leftOut[0].path, u"Services\\Feed.ex4");
    EXPECT_EQ(plan.leftOut[0].platform, TPlatform::MT4);
    EXPECT_TRUE(plan.Has(TPlatform::MT4));
    EXPECT_TRUE(plan.Has(TPlatform::MT5));
    EXPECT_EQ(ComposeList(plan.entries), u"ea:aurora.ex4 Aurora.ex4\r\n"
                                         u"include:common.mqh Common.mqh\r\n");
    EXPECT_EQ(ComposeList(plan.entries, TPlatform::MT5), u"ea:aurora.ex5 Aurora.ex5\r\n"
                                                         u"include:common-2.mqh Common.mqh\r\n"
                                                         u"service:feed.ex5 Feed.ex5\r\n"
                                                         u"project:p.mqproj P\\p.mqproj\r\n");
    EXPECT_EQ(DescribePlan(plan), u"  LIST (MetaTrader 4):\n"
                                  u"  ea          1 file, 30 bytes\n"
                                  u"  include     1 file, 10 bytes\n"
                                  u"  LIST5 (MetaTrader 5):\n"
                                  u"  ea          1 file, 20 bytes\n"
                                  u"  include     1 file, 10 bytes\n"
                                  u"  project     1 file, 1 bytes\n"
                                  u"  service     1 file, 5 bytes\n"
                                  u"  total       6 files, 76 bytes");

    // Both texts pass the checks together, every payload named once.
    const auto list = Bytes(ComposeList(plan.entries));
    const auto list5 = Bytes(ComposeList(plan.entries, TPlatform::MT5));
    const TManifestFile manifests[] = {{TPlatform::MT4, u"LIST", list},
                                       {TPlatform::MT5, u"LIST5", list5}};
    std::vector<Text> payload;
    for (const TPackageEntry& entry : plan.entries)
        payload.push_back(entry.resourceName);
    const TManifestReport report = CheckManifests(manifests, u"payload", payload);
    for (const TDiagnostic& finding : report.diagnostics)
        ADD_FAILURE() << ToUtf8(FormatDiagnostic(finding));
    EXPECT_EQ(report.payloads.size(), plan.entries.size());
}

TEST(PackInitPlan, SummaryCountsFilesAndBytesPerType) {
    const TPackagePlan plan = PlanPackage(std::vector<TVendorFile>{
        {u"Experts\\A.ex4", 100}, {u"Scripts\\S.ex4", 1}, {u"Experts\\B.ex4", 20}});
    EXPECT_EQ(DescribePlan(plan), u"  ea          2 files, 120 bytes\n"
                                  u"  script      1 file, 1 bytes\n"
                                  u"  total       3 files, 121 bytes");
}

TEST(PackInitTexts, ListAndPayloadPassTheChecks) {
    const TPackagePlan plan = PlanPackage(Files(kNameCases));
    const Text list = ComposeList(plan.entries);
    std::vector<Text> payload;
    for (const TPackageEntry& entry : plan.entries)
        payload.push_back(entry.resourceName);
    std::sort(payload.begin(), payload.end());
    const TManifestReport report = CheckManifest(u"LIST", Bytes(list), u"payload", payload);
    for (const TDiagnostic& finding : report.diagnostics)
        ADD_FAILURE() << ToUtf8(FormatDiagnostic(finding));
    EXPECT_EQ(report.payloads.size(), plan.entries.size());

    // Each line splits back into the entry it was made from.
    size_t start = 0;
    for (const TPackageEntry& entry : plan.entries) {
        const size_t end = list.find(u"\r\n", start);
        ASSERT_NE(end, Text::npos);
        const TManifestEntry parsed = ParseManifestLine(list.substr(start, end - start));
        EXPECT_EQ(parsed, (TManifestEntry{entry.type, entry.resourceName, entry.fileName}));
        start = end + 2;
    }
    EXPECT_EQ(start, list.size());
}

TEST(PackInitTexts, AppInfoReadsBackWithTheWizardsDefaultsAndPassesTheChecks) {
    const Text name = u"Z\u00fcrich \u65e5\u672c \U0001F4C8 Signals";
    const std::vector<uint8_t> bytes = Bytes(ComposeAppInfo(name));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 3),
              (std::vector<uint8_t>{0xEF, 0xBB, 0xBF}));
    for (const TDiagnostic& finding : CheckAppInfo(u"APPINFO", bytes))
        ADD_FAILURE() << ToUtf8(FormatDiagnostic(finding));

    TBrandingSettings read;
    ReadBranding(read, bytes);
    EXPECT_EQ(read.WindowTitle, name);
    EXPECT_EQ(read.ProductName, name);
    EXPECT_EQ(read.LabelName1, name);
    EXPECT_EQ(read.ProductLicense, u"");
    EXPECT_EQ(read.ProductVersion, u"1.0");
    // The defaults the wizard takes for missing keys, written out.
    TBrandingSettings missing;
    const std::string present = "[General]\r\nWindowTitle=x\r\n";
    ReadBranding(missing, {reinterpret_cast<const uint8_t*>(present.data()), present.size()});
    EXPECT_EQ(read.LabelColor1, missing.LabelColor1);
    EXPECT_EQ(read.LabelColor3, missing.LabelColor3);
    EXPECT_EQ(read.ProductURLColor, 0xC0C0C0);
    EXPECT_EQ(read.ProductURLColor, missing.ProductURLColor);
    EXPECT_EQ(read.LabelFontSize1, 13);
    EXPECT_EQ(read.LabelFontSize3, missing.LabelFontSize3);
}

TEST(PackInitTexts, EveryKeyHasItsCommentAbove) {
    const Text text = ComposeAppInfo(u"P");
    const std::vector<Text> keys{u"WindowTitle",    u"ProductName",    u"ProductLicense",
                                 u"ProductVersion", u"ProductURL",     u"LabelName1",
                                 u"LabelName2",     u"LabelName3",     u"LabelColor1",
                                 u"LabelColor2",    u"LabelColor3",    u"ProductURLColor",
                                 u"LabelFontSize1", u"LabelFontSize2", u"LabelFontSize3"};
    size_t from = text.find(u"[General]\r\n");
    ASSERT_NE(from, Text::npos);
    for (const Text& key : keys) {
        const size_t at = text.find(u"\r\n" + key + u"=", from);
        ASSERT_NE(at, Text::npos) << ToUtf8(key);
        const size_t lineStart = text.rfind(u"\r\n", at - 1) + 2;
        EXPECT_EQ(text.substr(lineStart, 2), u"; ") << ToUtf8(key);
        from = at + 2;
    }
}

// The example of the per-language sections is comments only; taken in, it is a package the
// checks pass and the wizard reads in German.
TEST(PackInitTexts, LanguageExampleIsCommentedAndWorksWhenTakenIn) {
    const Text text = ComposeAppInfo(u"P");
    EXPECT_EQ(text.find(u"\r\n[General."), Text::npos);
    EXPECT_EQ(text.find(u"\r\n[Texts."), Text::npos);
    const size_t example = text.find(u"; [General.de]\r\n");
    ASSERT_NE(example, Text::npos);
    Text takenIn = text.substr(0, example);
    for (size_t at = example; at < text.size();) {
        const size_t end = text.find(u"\r\n", at);
        ASSERT_NE(end, Text::npos);
        Text line = text.substr(at, end - at);
        ASSERT_EQ(line.substr(0, 2), u"; ");
        takenIn += line.substr(2) + u"\r\n";
        at = end + 2;
    }
    const std::vector<uint8_t> bytes = Bytes(takenIn);
    const std::vector<std::string> languages{"en", "de", "fr"};
    EXPECT_TRUE(CheckAppInfo(u"APPINFO", bytes).empty());
    for (const TDiagnostic& finding : CheckAppInfoLanguages(u"APPINFO", bytes, languages))
        ADD_FAILURE() << ToUtf8(FormatDiagnostic(finding));
    EXPECT_NE(takenIn.find(u"\r\n[Texts.de]\r\nWelcomeTitle=Willkommen"), Text::npos);
    // As it was written, the package reads as without the example.
    TBrandingSettings german;
    ReadBranding(german, bytes, "de");
    EXPECT_EQ(german.LabelName2, u"F\u00fcr MetaTrader 4 und 5");
    // As it was written, the package reads in German as without the example.
    TBrandingSettings plain;
    ReadBranding(plain, Bytes(text), "de");
    EXPECT_EQ(plain.LabelName2, u"");
}

// --- --package and --init on the command line --------------------------------------------

TPackOptions Parse(std::vector<Text> args) {
    return ParsePackArguments(args);
}

TEST(PackageOption, FillsWhatNoLongOptionGave) {
    TPackOptions options = Parse({u"--package", u"C:\\Pkg", u"--out", u"o.exe"});
    EXPECT_EQ(options.mode, TPackMode::Pack);
    ApplyPackageFolder(options, std::vector<Text>{u"APPINFO", u"LIST", u"Aurora.ICO", u"b.jpeg"});
    EXPECT_EQ(options.appinfo, u"C:\\Pkg\\APPINFO");
    EXPECT_EQ(options.list, u"C:\\Pkg\\LIST");
    EXPECT_EQ(options.payload, u"C:\\Pkg\\payload");
    EXPECT_EQ(options.icon, u"C:\\Pkg\\Aurora.ICO");
    EXPECT_EQ(options.banner, u"C:\\Pkg\\b.jpeg");

    TPackOptions bare = Parse({u"--check", u"--package=C:\\Pkg\\"});
    EXPECT_EQ(bare.mode, TPackMode::Check);
    ApplyPackageFolder(bare, std::vector<Text>{u"APPINFO", u"notes.txt"});
    EXPECT_EQ(bare.appinfo, u"C:\\Pkg\\APPINFO");
    EXPECT_EQ(bare.icon, u"");
    EXPECT_EQ(bare.banner, u"");

    TPackOptions own = Parse({u"--package", u"P", u"--appinfo", u"Other\\APPINFO", u"--icon",
                              u"x.ico", u"--out", u"o.exe"});
    ApplyPackageFolder(own, std::vector<Text>{u"a.ico", u"b.ico", u"banner.jpg"});
    EXPECT_EQ(own.appinfo, u"Other\\APPINFO");
    EXPECT_EQ(own.icon, u"x.ico"); // given: the two in the folder do not matter
    EXPECT_EQ(own.banner, u"P\\banner.jpg");
    EXPECT_EQ(own.list, u"P\\LIST");
    EXPECT_EQ(own.list5, u""); // no LIST5 in the folder

    // The manifests the folder holds: LIST, LIST5 or both; neither names LIST, which the
    // run then reports missing.
    const std::pair<std::vector<Text>, std::pair<Text, Text>> kinds[] = {
        {{u"APPINFO", u"LIST"}, {u"K\\LIST", u""}},
        {{u"APPINFO", u"list5"}, {u"", u"K\\LIST5"}},
        {{u"LIST5", u"APPINFO", u"LIST"}, {u"K\\LIST", u"K\\LIST5"}},
        {{u"APPINFO"}, {u"K\\LIST", u""}}};
    for (const auto& [files, lists] : kinds) {
        TPackOptions kind = Parse({u"--check", u"--package", u"K"});
        ApplyPackageFolder(kind, files);
        EXPECT_EQ(kind.list, lists.first) << ToUtf8(files.back());
        EXPECT_EQ(kind.list5, lists.second) << ToUtf8(files.back());
    }
    // A manifest given on the command line wins; the folder's other one is still taken.
    TPackOptions given = Parse({u"--check", u"--package", u"K", u"--list5", u"Other\\L5"});
    ApplyPackageFolder(given, std::vector<Text>{u"APPINFO", u"LIST", u"LIST5"});
    EXPECT_EQ(given.list, u"K\\LIST");
    EXPECT_EQ(given.list5, u"Other\\L5");
}

TEST(PackageOption, TwoOfAKindAreRefusedWithTheirNames) {
    for (const auto& [files, part] :
         {std::pair{std::vector<Text>{u"a.ico", u"B.ICO"}, std::string("(a.ico, B.ICO)")},
          std::pair{std::vector<Text>{u"one.jpg", u"two.jpeg", u"i.ico"},
                    std::string("(one.jpg, two.jpeg)")}}) {
        TPackOptions options = Parse({u"--check", u"--package", u"P"});
        try {
            ApplyPackageFolder(options, files);
            ADD_FAILURE() << "accepted " << part;
        } catch (const Exception& error) {
            const std::string message = ToUtf8(error.Message());
            EXPECT_NE(message.find(part), std::string::npos) << message;
            EXPECT_NE(message.find("more than one"), std::string::npos) << message;
        }
    }
}

TEST(PackageOption, HelpLooksAtNoPackageFolder) {
    const TPackOptions help = Parse({u"--package", u"Nowhere", u"--help"});
    EXPECT_EQ(help.mode, TPackMode::Help);
    EXPECT_EQ(help.package, u"");
}

TEST(InitOption, ReadsItsOptions) {
    const TPackOptions options =
        Parse({u"--init", u"Pkg", u"--from=Vendor", u"--name", u"Aurora", u"--force"});
    EXPECT_EQ(options.mode, TPackMode::Init);
    EXPECT_EQ(options.init, u"Pkg");
    EXPECT_EQ(options.from, u"Vendor");
    EXPECT_EQ(options.name, u"Aurora");
    EXPECT_TRUE(options.force);
    EXPECT_FALSE(Parse({u"--init", u"Pkg", u"--from", u"V"}).force);
}

TEST(InitOption, RefusesWrongCommandLines) {
    const std::vector<std::vector<Text>> wrong{
        {u"--init", u"Pkg"},                                      // no --from
        {u"--from", u"V", u"--package", u"P", u"--out", u"o"},    // --from without --init
        {u"--package", u"P", u"--out", u"o", u"--force"},         // --force without --init
        {u"--package", u"P", u"--out", u"o", u"--name", u"N"},    // --name without --init
        {u"--init", u"Pkg", u"--from", u"V", u"--out", u"o.exe"}, // --init packs nothing
        {u"--init", u"Pkg", u"--from", u"V", u"--package", u"P"},
        {u"--init", u"Pkg", u"--from", u"V", u"--check"},
        {u"--show", u"x.exe", u"--package", u"P"},
        {u"--package", u"P"}, // no --out
        {u"--package", u"P", u"--package", u"Q", u"--out", u"o"}};
    for (const auto& args : wrong)
        EXPECT_THROW(Parse(args), Exception) << ToUtf8(args[0]) << " " << ToUtf8(args.back());
}

} // namespace
