// The checks of orvane-pack as pure rules: each finding on a small fixture, in tables, and
// the agreement of the checks with the wizard's own readers.
#include "install/Manifest.h"
#include "tools/pack/pe/IconFile.h"
#include "tools/pack/pe/PeResources.h"
#include "tools/pack/engine/PackArguments.h"
#include "tools/pack/package/PackChecks.h"
#include "wizard/BrandingSettings.h"
#include "base/Exception.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes B(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Bytes ReadSource(const std::string& relative) {
    std::ifstream in(std::string(ORV_SOURCE_DIR) + "/" + relative, std::ios::binary);
    EXPECT_TRUE(in) << relative;
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes Utf16Le(std::u16string_view text, bool mark) {
    Bytes out;
    if (mark)
        out = {0xFF, 0xFE};
    for (char16_t ch : text) {
        out.push_back(uint8_t(ch));
        out.push_back(uint8_t(ch >> 8));
    }
    return out;
}

// A finding reduced to what the tables compare: severity, line and a part of the message.
struct Expect {
    TSeverity severity;
    int line;
    std::string part;
};

std::string Describe(const std::vector<TDiagnostic>& found) {
    std::string out;
    for (const TDiagnostic& d : found)
        out += ToUtf8(FormatDiagnostic(d)) + "\n";
    return out.empty() ? "(no findings)" : out;
}

void ExpectFindings(const std::vector<TDiagnostic>& found, const std::vector<Expect>& expected) {
    ASSERT_EQ(found.size(), expected.size()) << Describe(found);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(found[i].severity, expected[i].severity) << Describe(found);
        EXPECT_EQ(found[i].line, expected[i].line) << Describe(found);
        EXPECT_NE(ToUtf8(found[i].message).find(expected[i].part), std::string::npos)
            << "wanted \"" << expected[i].part << "\" in\n"
            << Describe(found);
        EXPECT_FALSE(found[i].fix.empty()) << Describe(found);
    }
}

constexpr auto E = TSeverity::Error;
constexpr auto Wn = TSeverity::Warning;

// --- Manifest lines ----------------------------------------------------------------------

struct ManifestCase {
    std::string name;
    std::string list;
    std::vector<Expect> expected;
    TPlatform platform = TPlatform::MT4; // MT5: the lines are LIST5's
};

std::ostream& operator<<(std::ostream& os, const ManifestCase& c) {
    return os << c.name;
}

class ManifestCheckTest : public testing::TestWithParam<ManifestCase> {};

// The payload folder of every case: each file is named by the first line of the case's
// list, so only the findings of the lines under test remain.
const std::vector<Text> kPayload{u"ea1", u"EA2", u"Inc1"};
const std::string kBase = "ea:ea1 a.ex4\r\nea:ea2 b.ex4\r\ninclude:inc1 c.mqh\r\n";
const std::string kBase5 = "ea:ea1 a.ex5\r\nea:ea2 b.ex5\r\ninclude:inc1 c.mqh\r\n";

TEST_P(ManifestCheckTest, FindsWhatTheWizardWouldStumbleOver) {
    const ManifestCase& c = GetParam();
    const bool mt5 = c.platform == TPlatform::MT5;
    const Bytes list = B((mt5 ? kBase5 : kBase) + c.list);
    const Text file(ManifestResourceName(c.platform));
    const TManifestFile manifest{c.platform, file, list};
    const TManifestReport report = CheckManifests({&manifest, 1}, u"payload", kPayload);
    std::vector<Expect> expected = c.expected;
    for (Expect& e : expected)
        e.line += e.line > 0 ? 3 : 0; // below the three lines of the base
    ExpectFindings(report.diagnostics, expected);
    for (const TDiagnostic& d : report.diagnostics)
        EXPECT_EQ(d.file, file);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ManifestCheckTest,
    testing::Values(
        ManifestCase{"sound lines", "ea:ea1 x.ex4\r\nother:EA2 Sub\\My File.txt\r\n\r\n", {}},
        // Errors.
        ManifestCase{"missing resource",
                     "ea:ea9 x.ex4\r\n",
                     {{E, 1, "no file in the payload folder provides the resource \"ea9\""}}},
        ManifestCase{"empty resource name", "ea: x.ex4\r\n", {{E, 1, "an empty resource name"}}},
        ManifestCase{"no space", "ea:ea1\r\n", {{E, 1, "no space in the line"}}},
        ManifestCase{"spaces only", "   \r\n", {{E, 1, "a line of spaces only"}}},
        ManifestCase{"one space", " \r\n", {{E, 1, "a line of spaces only"}}},
        ManifestCase{"absolute", "ea:ea1 \\Windows\\x.ex4\r\n", {{E, 1, "is absolute"}}},
        ManifestCase{"drive letter", "ea:ea1 C:\\x.ex4\r\n", {{E, 1, "holds a drive letter"}}},
        ManifestCase{"network path", "ea:ea1 \\\\server\\x.ex4\r\n", {{E, 1, "network path"}}},
        ManifestCase{"climbs out", "ea:ea1 ..\\..\\x.ex4\r\n", {{E, 1, "climbs out"}}},
        ManifestCase{"climbs out deeper", "ea:ea1 Sub\\..\\..\\x.ex4\r\n", {{E, 1, "climbs out"}}},
        ManifestCase{"refused character", "ea:ea1 a?b.ex4\r\n", {{E, 1, "Windows refuses"}}},
        ManifestCase{"slash", "ea:ea1 Sub/x.ex4\r\n", {{E, 1, "holds \"/\""}}},
        ManifestCase{"device name", "ea:ea1 Sub\\nul.ex4\r\n", {{E, 1, "Windows device"}}},
        ManifestCase{"folder only", "ea:ea1 Sub\\\r\n", {{E, 1, "names a folder"}}},
        ManifestCase{"no file name", "ea:ea1 \r\n", {{E, 1, "no file name"}}},
        ManifestCase{"number name", "ea:#5 x.ex4\r\n", {{E, 1, "begins with \"#\""}}},
        ManifestCase{"space before colon",
                     "my ea:ea1 x.ex4\r\n",
                     {{Wn, 1, "is not in the type table"}, {E, 1, "file name \"ea:ea1 x.ex4\""}}},
        ManifestCase{"type with a space around it",
                     " ea:ea1 x.ex4\r\n",
                     {{Wn, 1, "the type \" ea\" is not \"ea\""}, {E, 1, "a space before"}}},
        // Warnings.
        ManifestCase{"type in other letter case",
                     "Ea:ea1 x.ex4\r\n",
                     {{Wn, 1, "the type \"Ea\" is not \"ea\": letter case and spaces count"}}},
        ManifestCase{
            "type with a tab", "\tinclude:inc1 x.mqh\r\n", {{Wn, 1, "is not \"include\""}}},
        ManifestCase{"unknown type", "expert:ea1 x.ex4\r\n", {{Wn, 1, "not in the type table"}}},
        ManifestCase{"empty type", ":ea1 x.ex4\r\n", {{Wn, 1, "the type \"\" is not in"}}},
        ManifestCase{"no colon", "ea1 x.ex4\r\n", {{Wn, 1, "no \":\" in the line"}}},
        ManifestCase{"two spaces", "ea:ea1  x.ex4\r\n", {{Wn, 1, "begins with a space"}}},
        ManifestCase{"trailing dot", "ea:ea1 x.ex4.\r\n", {{Wn, 1, "which Windows drops"}}},
        ManifestCase{"same file twice",
                     "ea:ea1 q.ex4\r\nea:EA2 Q.EX4\r\n",
                     {{Wn, 2, "writes the same file as line 4"}}},
        ManifestCase{"same file in the old layout only",
                     "image:ea1 x.png\r\nproject:ea2 x.png\r\n",
                     {{Wn, 2, "in the old layout"}}},
        // The other platform's programs, and the two type tables.
        ManifestCase{"MetaTrader 5 program in LIST",
                     "ea:ea1 x.ex5\r\n",
                     {{E, 1,
                       "\"x.ex5\" is a MetaTrader 5 program (.ex5), but LIST lists the "
                       "files of MetaTrader 4 terminals"}}},
        // Templates and sounds: the terminal reads them from their own folders only.
        ManifestCase{"template and sound lines",
                     "template:ea1 Aurora.tpl\r\nsound:EA2 Aurora\\Alert.WAV\r\n",
                     {}},
        ManifestCase{"template listed as a file",
                     "file:ea1 Aurora.tpl\r\n",
                     {{Wn, 1,
                       "\"Aurora.tpl\" is a chart template (.tpl), but the type \"file\" puts "
                       "it into \"MQL4\\Files\" (new layout) and \"experts\\files\" (old "
                       "layout): the terminal offers templates only from \"templates\" (both "
                       "layouts)"}}},
        ManifestCase{"sound listed as other",
                     "other:ea1 ALERT.Wav\r\n",
                     {{Wn, 1,
                       "\"ALERT.Wav\" is a sound (.wav), but the type \"other\" puts it into "
                       "the terminal folder itself (both layouts): the terminal plays sounds "
                       "only from \"Sounds\" (both layouts)"}}},
        ManifestCase{"sound listed as template",
                     "template:ea1 alert.wav\r\n",
                     {{Wn, 1, "is a sound (.wav), but the type \"template\" puts it into"}}},
        ManifestCase{"template under a type not in the table: only that finding",
                     "Template:ea1 Aurora.tpl\r\n",
                     {{Wn, 1,
                       "the type \"Template\" is not \"template\": letter case and spaces "
                       "count, so the file goes where an unknown type goes (\"MQL4\", or the "
                       "terminal folder itself in the old layout) instead of \"templates\" "
                       "(both layouts)"}}},
        ManifestCase{"service is no MetaTrader 4 type",
                     "service:ea1 x.ex4\r\n",
                     {{Wn, 1, "\"service\" is not in the type table: the file goes to \"MQL4\""}}},
        // LIST5: the same rules, MetaTrader 5's table and its one layout.
        ManifestCase{"MT5 sound lines",
                     "service:ea1 s.ex5\r\nproject:EA2 P\\p.mqproj\r\n",
                     {},
                     TPlatform::MT5},
        ManifestCase{"MetaTrader 4 program in LIST5",
                     "indicator:ea1 Sub\\x.EX4\r\n",
                     {{E, 1,
                       "is a MetaTrader 4 program (.ex4), but LIST5 lists the files of "
                       "MetaTrader 5 terminals"}},
                     TPlatform::MT5},
        ManifestCase{"MT5 missing resource",
                     "ea:ea9 x.ex5\r\n",
                     {{E, 1, "no file in the payload folder provides the resource \"ea9\""}},
                     TPlatform::MT5},
        ManifestCase{
            "MT5 name climbs out", "ea:ea1 ..\\x.ex5\r\n", {{E, 1, "climbs out"}}, TPlatform::MT5},
        ManifestCase{"MT5 unknown type",
                     "expert:ea1 x.ex5\r\n",
                     {{Wn, 1, "not in the type table: the file goes to \"MQL5\""}},
                     TPlatform::MT5},
        ManifestCase{"MT5 type in other letter case",
                     "Ea:ea1 x.ex5\r\n",
                     {{Wn, 1,
                       "goes where an unknown type goes (\"MQL5\") instead of "
                       "\"MQL5\\Experts\""}},
                     TPlatform::MT5},
        ManifestCase{"MT5 same file twice",
                     "script:ea1 q.ex5\r\nscript:EA2 Q.EX5\r\n",
                     {{Wn, 2,
                       "writes the same file as line 4 (\"MQL5\\Scripts\\Q.EX5\" in the "
                       "MetaTrader 5 layout)"}},
                     TPlatform::MT5},
        ManifestCase{"MT5 template and sound lines",
                     "template:ea1 Aurora.tpl\r\nsound:EA2 alert.wav\r\n",
                     {},
                     TPlatform::MT5},
        ManifestCase{"MT5 template beside its expert",
                     "ea:ea1 Aurora\\Aurora.TPL\r\n",
                     {{Wn, 1,
                       "is a chart template (.tpl), but the type \"ea\" puts it into "
                       "\"MQL5\\Experts\": the terminal offers templates only from "
                       "\"MQL5\\Profiles\\Templates\""}},
                     TPlatform::MT5},
        ManifestCase{"MT5 sound listed as a file",
                     "file:ea1 alert.wav\r\n",
                     {{Wn, 1, "the terminal plays sounds only from \"Sounds\""}},
                     TPlatform::MT5},
        ManifestCase{"MT5 has no old layout",
                     "image:ea1 x.png\r\nproject:ea2 x.png\r\n",
                     {},
                     TPlatform::MT5}));

// Both manifests over one payload folder: a file named by either is packed, once; the
// findings come file by file, LIST's first.
TEST(ManifestCheckTest, BothManifestsShareThePayloadFolder) {
    const Bytes list = B("ea:ea1 a.ex4\r\nfile:shared Manual.pdf\r\nea:gone x.ex4\r\n");
    const Bytes list5 = B("ea:EA5 a.ex5\r\nfile:Shared Manual.pdf\r\nea:gone x.ex5\r\n");
    const std::vector<Text> payload{u"ea1", u"ea5", u"shared", u"spare"};
    const TManifestFile manifests[] = {{TPlatform::MT4, u"pkg\\LIST", list},
                                       {TPlatform::MT5, u"pkg\\LIST5", list5}};
    const TManifestReport report = CheckManifests(manifests, u"pkg\\payload", payload);
    ExpectFindings(report.diagnostics, {{E, 3, "provides the resource \"gone\""},
                                        {E, 3, "provides the resource \"gone\""},
                                        {Wn, 0, "no manifest line names \"spare\""}});
    EXPECT_EQ(FormatDiagnostic(report.diagnostics[0]).substr(0, 16), u"pkg\\LIST:3: erro");
    EXPECT_EQ(FormatDiagnostic(report.diagnostics[1]).substr(0, 17), u"pkg\\LIST5:3: erro");
    ASSERT_EQ(report.payloads.size(), 3u);
    EXPECT_EQ(report.payloads[0].resourceName, u"EA1");
    EXPECT_EQ(report.payloads[1].resourceName, u"SHARED");
    EXPECT_EQ(report.payloads[1].spellings, (std::vector<Text>{u"shared", u"Shared"}));
    EXPECT_EQ(report.payloads[2].resourceName, u"EA5");
    // A payload named LIST5 would replace the MetaTrader 5 manifest.
    EXPECT_TRUE(IsWizardResourceName(u"list5"));
}

// --- Libraries: the DLL's machine against its platform ------------------------------------

Bytes ReadDll(const std::string& name) {
    std::ifstream in(std::string(ORV_DLL_DIR) + name, std::ios::binary);
    EXPECT_TRUE(in) << ORV_DLL_DIR << name;
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(LibraryCheckTest, MachineOfRealDlls) {
    EXPECT_EQ(PeMachine(ReadDll("library32.dll")), kMachineI386);
    EXPECT_EQ(PeMachine(ReadDll("library64.dll")), kMachineAmd64);
    // No executable: a compiled MQL library, a text, a header cut short.
    EXPECT_EQ(PeMachine(B("EX-5 library")), std::nullopt);
    EXPECT_EQ(PeMachine({}), std::nullopt);
    const Bytes dll = ReadDll("library64.dll");
    EXPECT_EQ(PeMachine(Bytes(dll.begin(), dll.begin() + 0x40)), std::nullopt);
    EXPECT_EQ(MachineName(kMachineI386), u"i386");
    EXPECT_EQ(MachineName(kMachineAmd64), u"x86-64");
    EXPECT_EQ(MachineName(0x01C4), u"0x01C4");
}

TEST(LibraryCheckTest, ADllOfTheOtherMachineIsAnErrorNamingBoth) {
    struct Case {
        TPlatform platform;
        std::string file;               // in the DLL folder; empty: a compiled library
        std::vector<std::string> parts; // of the error; none: no finding
    };
    const Case cases[] = {
        {TPlatform::MT4, "library32.dll", {}},
        {TPlatform::MT5, "library64.dll", {}},
        {TPlatform::MT4,
         "library64.dll",
         {"is a DLL for x86-64, but MetaTrader 4 loads only i386 DLLs", "LIST5"}},
        {TPlatform::MT5,
         "library32.dll",
         {"is a DLL for i386, but MetaTrader 5 loads only x86-64 DLLs", "LIST for"}},
        {TPlatform::MT5, "", {}}};
    for (const Case& c : cases) {
        const Text list(ManifestResourceName(c.platform));
        const TLibraryEntry library{c.platform, list, 2, u"Lib.dll", u"LIB1"};
        const auto finding =
            CheckLibraryMachine(library, c.file.empty() ? B("EX-5 library") : ReadDll(c.file));
        SCOPED_TRACE(c.file + (c.platform == TPlatform::MT5 ? " in LIST5" : " in LIST"));
        ASSERT_EQ(finding.has_value(), !c.parts.empty());
        if (!finding)
            continue;
        EXPECT_EQ(finding->severity, E);
        EXPECT_EQ(finding->file, list);
        EXPECT_EQ(finding->line, 2);
        const std::string text = ToUtf8(FormatDiagnostic(*finding));
        for (const std::string& part : c.parts)
            EXPECT_NE(text.find(part), std::string::npos) << text;
    }
}

TEST(LibraryCheckTest, LibraryLinesAreCollectedForTheMachineCheck) {
    const Bytes list5 = B("library:lib1 A.dll\r\nlibrary:gone B.dll\r\nea:ea1 c.ex5\r\n");
    const TManifestFile manifest{TPlatform::MT5, u"LIST5", list5};
    const std::vector<Text> payload{u"Lib1", u"ea1"};
    const TManifestReport report = CheckManifests({&manifest, 1}, u"p", payload);
    ASSERT_EQ(report.libraries.size(), 1u); // the missing one is an error of its own
    EXPECT_EQ(report.libraries[0].platform, TPlatform::MT5);
    EXPECT_EQ(report.libraries[0].line, 1);
    EXPECT_EQ(report.libraries[0].fileName, u"A.dll");
    EXPECT_EQ(report.libraries[0].resourceName, u"LIB1");
}

TEST(ManifestCheckTest, PayloadFolderFindings) {
    // Unnamed files are warnings; two files of one resource name and a file that would
    // replace the wizard's own resource are errors.
    const Bytes list = B("ea:ea1 a.ex4\r\n");
    const std::vector<Text> payload{u"ea1", u"extra.bin", u"List", u"x", u"X"};
    const TManifestReport report = CheckManifest(u"LIST", list, u"/pkg/payload", payload);
    ExpectFindings(report.diagnostics,
                   {{E, 0, "would replace the wizard's own resource LIST"},
                    {E, 0, "the payload files \"x\" and \"X\" give the same resource name"},
                    {Wn, 0, "no manifest line names \"extra.bin\""},
                    {Wn, 0, "no manifest line names \"List\""},
                    {Wn, 0, "no manifest line names \"x\""},
                    {Wn, 0, "no manifest line names \"X\""}});
    EXPECT_EQ(report.diagnostics[0].file, u"/pkg/payload/List");
    EXPECT_EQ(report.diagnostics[2].file, u"/pkg/payload/extra.bin");
}

TEST(ManifestCheckTest, PlansOneResourcePerNamedFileInUpperCase) {
    const Bytes list =
        B("ea:EA2 a.ex4\r\nea:ea1 b.ex4\r\nfile:ea2 c.txt\r\nea:gone d.ex4\r\nea:ea2 e.ex4\r\n");
    const TManifestReport report = CheckManifest(u"LIST", list, u"p", kPayload);
    ASSERT_EQ(report.payloads.size(), 2u);
    EXPECT_EQ(report.payloads[0].resourceName, u"EA2");
    EXPECT_EQ(report.payloads[0].fileName, u"EA2");
    EXPECT_EQ(report.payloads[1].resourceName, u"EA1");
    EXPECT_EQ(report.payloads[1].fileName, u"ea1");
    // Each spelling the wizard will ask for, once.
    EXPECT_EQ(report.payloads[0].spellings, (std::vector<Text>{u"EA2", u"ea2"}));
    EXPECT_EQ(report.payloads[1].spellings, (std::vector<Text>{u"ea1"}));
}

TEST(ManifestCheckTest, EmptyManifestInstallsNothing) {
    const TManifestReport report = CheckManifest(u"LIST", B("\r\n\r\n"), u"p", {});
    ExpectFindings(report.diagnostics, {{Wn, 0, "names no file"}});
}

TEST(ManifestCheckTest, TypeTableAgreesWithTheInstaller) {
    for (TextView type : KnownManifestTypes()) {
        const bool placed = SubfolderForType(type, TFolderLayout::NewLayout) != u"MQL4" ||
                            !SubfolderForType(type, TFolderLayout::OldLayout).empty();
        EXPECT_TRUE(placed) << ToUtf8(type);
        const std::vector<Text> payload{u"ea1"};
        EXPECT_TRUE(
            CheckManifest(u"L", B(ToUtf8(type) + ":ea1 x\r\n"), u"p", payload).diagnostics.empty())
            << ToUtf8(type);
    }
    EXPECT_EQ(KnownManifestTypes().size(), 13u);
    // MetaTrader 5's table: every type lands in its own MQL5 subfolder, sounds in "Sounds",
    // "other" in the folder itself.
    for (TextView type : KnownManifestTypes(TPlatform::MT5)) {
        const Text sub = SubfolderForType(type, TPlatform::MT5, TFolderLayout::NewLayout);
        EXPECT_TRUE(type == u"other"   ? sub.empty()
                    : type == u"sound" ? sub == u"Sounds"
                                       : sub.starts_with(u"MQL5\\"))
            << ToUtf8(type);
        const std::vector<Text> payload{u"ea1"};
        const Bytes line = B(ToUtf8(type) + ":ea1 x\r\n");
        const TManifestFile manifest{TPlatform::MT5, u"L5", line};
        EXPECT_TRUE(CheckManifests({&manifest, 1}, u"p", payload).diagnostics.empty())
            << ToUtf8(type);
    }
    EXPECT_EQ(KnownManifestTypes(TPlatform::MT5).size(), 14u);
}

TEST(ManifestCheckTest, FileKindsByExtension) {
    const std::pair<TextView, std::optional<TextView>> cases[] = {
        {u"Aurora.tpl", u"template"}, {u"Sub\\A.TPL", u"template"}, {u"alert.wav", u"sound"},
        {u"Alert.Wav", u"sound"},     {u"tpl", std::nullopt},       {u"a.tpl.txt", std::nullopt},
        {u"a.wave", std::nullopt},    {u"", std::nullopt}};
    for (const auto& [name, type] : cases)
        EXPECT_EQ(TypeForFileKind(name), type) << ToUtf8(name);
}

// --- File names -------------------------------------------------------------------------

struct NameCase {
    Text name;
    std::optional<TSeverity> severity;
};

std::ostream& operator<<(std::ostream& os, const NameCase& c) {
    return os << ToUtf8(c.name);
}

class FileNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(FileNameTest, Classifies) {
    const auto finding = CheckInstallFileName(GetParam().name);
    ASSERT_EQ(finding.has_value(), GetParam().severity.has_value())
        << ToUtf8(GetParam().name) << ": " << (finding ? ToUtf8(finding->message) : "sound");
    if (finding) {
        EXPECT_EQ(finding->severity, *GetParam().severity) << ToUtf8(finding->message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileNameTest,
    testing::Values(NameCase{u"x.ex4", {}}, NameCase{u"My Expert v2.ex4", {}},
                    NameCase{u"Sub\\Deeper\\x.mqh", {}}, NameCase{u"Caf\u00e9.txt", {}},
                    NameCase{u"..x.ex4", {}}, NameCase{u"x..ex4", {}}, NameCase{u"CONSOLE.txt", {}},
                    NameCase{u"COM0.txt", {}}, NameCase{u"", E}, NameCase{u"\\x", E},
                    NameCase{u"/x", E}, NameCase{u"\\\\srv\\share\\x", E}, NameCase{u"c:x", E},
                    NameCase{u"Z:\\x", E}, NameCase{u"..", E}, NameCase{u"a\\..", E},
                    NameCase{u".\\x", E}, NameCase{u"a\\\\b", E}, NameCase{u"a\\", E},
                    NameCase{u"a<b", E}, NameCase{u"a>b", E}, NameCase{u"a:b", E},
                    NameCase{u"a\"b", E}, NameCase{u"a|b", E}, NameCase{u"a?b", E},
                    NameCase{u"a*b", E}, NameCase{u"a\tb", E}, NameCase{u"a/b", E},
                    NameCase{u"CON", E}, NameCase{u"con.txt", E}, NameCase{u"Sub\\LPT1.ex4", E},
                    NameCase{u"AUX .txt", E}, NameCase{u" x.ex4", Wn}, NameCase{u"x.", Wn},
                    NameCase{u"Sub \\x", Wn}, NameCase{u"x ", Wn}));

// --- Encoding ---------------------------------------------------------------------------

TEST(EncodingTest, Findings) {
    struct Case {
        Bytes bytes;
        std::vector<Expect> expected;
    };
    const Case cases[] = {
        {B("ea:ea1 x\r\n"), {}},
        {B("a\r\nea:ea1 Caf\xc3\xa9.ex4\r\n"),
         {{Wn, 2, "\"\xc3\xa9\" becomes \"\xc3\x83\xc2\xa9\""}}},
        {B("\xef\xbb\xbf"
           "ea:ea1 Caf\xc3\xa9.ex4\r\n"),
         {}},                              // with its mark
        {B("ea:ea1 Caf\xe9.ex4\r\n"), {}}, // ANSI, as meant
        {B("a\rb\nc\r\nd\xe2\x82\xac"), {{Wn, 4, "UTF-8 without a byte-order mark"}}},
        {Utf16Le(u"[General]\r\nA=1\r\n", false), {{Wn, 1, "UTF-16 without a byte-order mark"}}},
        {Utf16Le(u"[General]\r\nA=1\r\n", true), {}},
        {Utf16Le(std::u16string_view(u"a\r\nb\0c", 6), true),
         {{Wn, 2, "a zero character ends the text"}}},
        {B(std::string("a\nb\nc\0d", 7)), {{Wn, 3, "a zero byte ends the text"}}},
        {B(std::string("a\r\n\0\0\0", 6)), {}}, // zeros at the end only lose nothing
    };
    for (const Case& c : cases)
        ExpectFindings(CheckTextEncoding(u"F", c.bytes), c.expected);
}

TEST(EncodingTest, Utf8WithoutMarkNeedsWellMadeSequences) {
    EXPECT_TRUE(LooksLikeUtf8WithoutMark(B("\xc3\xa9")));
    EXPECT_TRUE(LooksLikeUtf8WithoutMark(B("x \xf0\x9f\x98\x80")));
    EXPECT_FALSE(LooksLikeUtf8WithoutMark(B("plain ASCII")));
    EXPECT_FALSE(LooksLikeUtf8WithoutMark(B("\xe9t\xe9")));            // ANSI
    EXPECT_FALSE(LooksLikeUtf8WithoutMark(B("\xc0\xaf")));             // overlong "/"
    EXPECT_FALSE(LooksLikeUtf8WithoutMark(B("\xed\xa0\x80")));         // a surrogate
    EXPECT_FALSE(LooksLikeUtf8WithoutMark(B("\xf4\x90\x80\x80")));     // above U+10FFFF
    EXPECT_FALSE(LooksLikeUtf8WithoutMark(B("\xc3")));                 // cut short
    EXPECT_FALSE(LooksLikeUtf8WithoutMark(B("\xef\xbb\xbf\xc3\xa9"))); // has its mark
}

// --- APPINFO ----------------------------------------------------------------------------

struct AppInfoCase {
    std::string name;
    Bytes bytes;
    std::vector<Expect> expected;
};

std::ostream& operator<<(std::ostream& os, const AppInfoCase& c) {
    return os << c.name;
}

class AppInfoCheckTest : public testing::TestWithParam<AppInfoCase> {};

TEST_P(AppInfoCheckTest, FindsWhatTheWizardWouldReadOtherwise) {
    ExpectFindings(CheckAppInfo(u"APPINFO", GetParam().bytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AppInfoCheckTest,
    testing::Values(
        AppInfoCase{"sample", ReadSource("resources/sample/APPINFO"), {}},
        AppInfoCase{"colours in every notation",
                    B("[general]\r\nlabelcolor1 = $0000FF\r\nLabelColor2=0x0000ff\r\n"
                      "LabelColor3=x0000FF\r\nProductURLColor=255\r\nLabelFontSize1=-2147483648"
                      "\r\n; LabelFontSize2=oops\r\n"),
                    {}},
        AppInfoCase{"no General", B("[Other]\r\nA=1\r\n"), {{Wn, 0, "no [General] section"}}},
        AppInfoCase{"empty General",
                    B("[General]\r\n; nothing but a comment\r\n"),
                    {{Wn, 1, "holds no keys, so it counts as missing"}}},
        AppInfoCase{"two General sections",
                    B("[General]\r\nWindowTitle=A\r\n[GENERAL]\r\nWindowTitle=B\r\n"),
                    {{Wn, 1, "another [General] section follows on line 3"}}},
        AppInfoCase{"second General empty",
                    B("[General]\r\nWindowTitle=A\r\n[General]\r\n"),
                    {{Wn, 1, "another [General]"}, {Wn, 3, "holds no keys"}}},
        AppInfoCase{"unknown key",
                    B("[General]\r\nLabelColour1=$FF\r\n"),
                    {{Wn, 2, "unknown key \"LabelColour1\""}}},
        AppInfoCase{"key twice",
                    B("[General]\r\nProductName=A\r\nproductname=B\r\n"),
                    {{Wn, 2, "ProductName is given again on line 3"}}},
        AppInfoCase{"no equals", B("[General]\r\nWindowTitle\r\n"), {{Wn, 2, "no \"=\""}}},
        AppInfoCase{"before any section",
                    B("WindowTitle=A\r\n[General]\r\nProductName=B\r\n"),
                    {{Wn, 1, "before any [section]"}}},
        AppInfoCase{
            "unit after a size",
            B("[General]\r\nLabelFontSize1=15pt\r\n"),
            {{Wn, 2, "\"15pt\" is no integer the wizard can read: it uses the default 13"}}},
        AppInfoCase{"colour by name",
                    B("[General]\r\nProductURLColor=silver\r\n"),
                    {{Wn, 2, "the default 12632256 ($C0C0C0)"}}},
        AppInfoCase{"empty colour",
                    B("[General]\r\nLabelColor2=\r\n"),
                    {{Wn, 2,
                      "LabelColor2 = \"\" is no integer the wizard can read: it uses the "
                      "default 0"}}},
        AppInfoCase{"nine hex digits",
                    B("[General]\r\nLabelColor1=$1FFFFFFFF\r\n"),
                    {{Wn, 2, "the default 0"}}},
        AppInfoCase{"too large",
                    B("[General]\r\nLabelFontSize3=2147483648\r\n"),
                    {{Wn, 2, "the default 13"}}},
        AppInfoCase{"the last of two counts",
                    B("[General]\r\nLabelFontSize1=x\r\nLabelFontSize1=14\r\n"),
                    {{Wn, 2, "given again on line 3"}}},
        AppInfoCase{"apostrophe",
                    B("[General]\r\nProductName=Joe's EA\r\nLabelName1=Joe's\r\n"),
                    {{Wn, 2, "ProductName holds a quote"}}},
        AppInfoCase{"double quote",
                    B("[General]\r\nProductLicense=\"Pro\"\r\n"),
                    {{Wn, 2, "ProductLicense holds a quote"}}},
        AppInfoCase{"UTF-8 without mark",
                    B("[General]\r\nProductName=Z\xc3\xbcrich\r\n"),
                    {{Wn, 2, "UTF-8 without a byte-order mark"}}},
        AppInfoCase{"UTF-16 without mark",
                    Utf16Le(u"[General]\r\nWindowTitle=A\r\n", false),
                    {{Wn, 1, "UTF-16 without a byte-order mark"},
                     {Wn, 1, "before any [section]"},
                     {Wn, 0, "no [General]"}}},
        AppInfoCase{"UTF-16 with mark",
                    Utf16Le(u"[General]\r\nProductName=Z\u00fcrich\r\nLabelColor1=$FF\r\n", true),
                    {}}));

TEST(AppInfoCheckTest, NamedDefaultsAreWhatTheWizardReads) {
    const Bytes text = B("[General]\r\nLabelFontSize1=15pt\r\nProductURLColor=silver\r\n"
                         "LabelColor3=12 px\r\n");
    TBrandingSettings settings;
    ReadBranding(settings, text);
    EXPECT_EQ(settings.LabelFontSize1, 13);
    EXPECT_EQ(settings.ProductURLColor, 12632256);
    EXPECT_EQ(settings.LabelColor3, 0);
    const auto found = CheckAppInfo(u"APPINFO", text);
    ASSERT_EQ(found.size(), 3u) << Describe(found);
    EXPECT_NE(found[0].message.find(u"default 13"), Text::npos);
    EXPECT_NE(found[1].message.find(u"default 12632256"), Text::npos);
    EXPECT_NE(found[2].message.find(u"default 0"), Text::npos);
}

// --- Report format and exit code --------------------------------------------------------

TEST(ReportTest, FormatsOneLineAndItsFix) {
    EXPECT_EQ(FormatDiagnostic({E, u"pkg\\LIST", 3, u"bad", u"do this"}),
              u"pkg\\LIST:3: error: bad\n    fix: do this");
    EXPECT_EQ(FormatDiagnostic({Wn, u"pkg\\payload\\x", 0, u"odd", u"that"}),
              u"pkg\\payload\\x: warning: odd\n    fix: that");
}

TEST(ReportTest, ExitCodes) {
    const std::vector<TDiagnostic> none;
    const std::vector<TDiagnostic> warning{{Wn, u"f", 1, u"w", u"x"}};
    const std::vector<TDiagnostic> both{{Wn, u"f", 1, u"w", u"x"}, {E, u"f", 2, u"e", u"x"}};
    EXPECT_EQ(CheckExitCode(none, false), 0);
    EXPECT_EQ(CheckExitCode(none, true), 0);
    EXPECT_EQ(CheckExitCode(warning, false), 0);
    EXPECT_EQ(CheckExitCode(warning, true), 1);
    EXPECT_EQ(CheckExitCode(both, false), 1);
}

TEST(ReportTest, InstallerFileNameHoldsOnlyWhatAFileNameCan) {
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"Pilot-Pack", u"Pilot-Pack Setup.exe"},
        {u"Aurora Signals", u"Aurora Signals Setup.exe"},
        {u"A/B\\C:D*E?F\"G<H>I|J", u"A-B-C-D-E-F-G-H-I-J Setup.exe"},
        {u"Tab\there", u"Tab-here Setup.exe"},
        {u"  Spaced v2.  ", u"Spaced v2 Setup.exe"},
        {u"Größe €", u"Größe € Setup.exe"},
        {u"", u"Setup.exe"},
        {u" ... ", u"Setup.exe"},
    };
    for (const auto& [product, file] : cases)
        EXPECT_EQ(InstallerFileName(product), file) << ToUtf8(Text(product));
    for (char16_t ch : std::u16string_view(u"<>:\"|?*\x01\x1F"))
        EXPECT_TRUE(RefusedInFileName(ch)) << int(ch);
    for (char16_t ch : std::u16string_view(u"aZ09 .-_()$\u00E9"))
        EXPECT_FALSE(RefusedInFileName(ch)) << int(ch);
}

// --- Pictures ---------------------------------------------------------------------------

TEST(PictureTest, BannerSizeFromTheJpegFrame) {
    const Bytes banner = ReadSource("resources/banner.jpg");
    EXPECT_EQ(JpegPictureSize(banner), (std::pair{165, 315}));
    EXPECT_TRUE(CheckBanner(u"banner.jpg", banner).empty());
    EXPECT_FALSE(JpegPictureSize(Bytes(banner.begin(), banner.begin() + 20)).has_value());
    EXPECT_FALSE(JpegPictureSize(B("\x89PNG\r\n\x1a\n")).has_value());
    EXPECT_THROW(CheckBanner(u"x.png", B("\x89PNG\r\n\x1a\n")), Exception);
}

TEST(PictureTest, IconFileRoundTripsThroughTheGroup) {
    const Bytes ico = ReadSource("resources/wizard.ico");
    const std::vector<TIconImage> images = ParseIconFile(ico);
    ASSERT_EQ(images.size(), 5u);
    const std::vector<TIconGroupEntry> group = ParseIconGroup(BuildIconGroup(images, 40));
    ASSERT_EQ(group.size(), 5u);
    const int sizes[] = {64, 48, 32, 24, 16};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(group[i].width, sizes[i]);
        EXPECT_EQ(group[i].height, sizes[i]);
        EXPECT_EQ(group[i].bitCount, 32);
        EXPECT_EQ(group[i].bytes, images[i].data.size());
        EXPECT_EQ(group[i].id, 40 + i);
    }
    EXPECT_THROW(ParseIconFile(B("not an icon")), Exception);
    // The directory (6 + 5 x 16 bytes) intact, the images outside the file; then less.
    EXPECT_THROW(ParseIconFile(Bytes(ico.begin(), ico.begin() + 86)), Exception);
    EXPECT_THROW(ParseIconFile(Bytes(ico.begin(), ico.begin() + 40)), Exception);
    EXPECT_THROW(ParseIconFile(B(std::string("\0\0\1\0\0\0", 6))), Exception); // no image
}

// --- Command line -----------------------------------------------------------------------

TEST(ArgumentsTest, ReadsTheThreeModes) {
    const std::vector<Text> pack{u"--appinfo",
                                 u"a",
                                 u"--list=l",
                                 u"--payload",
                                 u"p",
                                 u"--icon",
                                 u"i.ico",
                                 u"--banner",
                                 u"b.jpg",
                                 u"--stub",
                                 u"s",
                                 u"--out",
                                 u"o.exe",
                                 u"--strict",
                                 u"--company",
                                 u"Nordlicht GmbH",
                                 u"--copyright=(c) 2026 Nordlicht"};
    const TPackOptions options = ParsePackArguments(pack);
    EXPECT_EQ(options.mode, TPackMode::Pack);
    EXPECT_EQ(options.appinfo, u"a");
    EXPECT_EQ(options.list, u"l");
    EXPECT_EQ(options.icon, u"i.ico");
    EXPECT_EQ(options.out, u"o.exe");
    EXPECT_TRUE(options.strict);
    EXPECT_EQ(options.company, u"Nordlicht GmbH");
    EXPECT_EQ(options.copyright, u"(c) 2026 Nordlicht");

    const std::vector<Text> check{u"--check", u"--appinfo", u"a", u"--list",
                                  u"l",       u"--payload", u"p"};
    EXPECT_EQ(ParsePackArguments(check).mode, TPackMode::Check);
    const std::vector<Text> show{u"--show", u"x.exe"};
    EXPECT_EQ(ParsePackArguments(show).show, u"x.exe");
    const std::vector<Text> help{u"--out", u"x", u"--help"};
    EXPECT_EQ(ParsePackArguments(help).mode, TPackMode::Help);
    const std::vector<Text> version{u"--version"};
    EXPECT_EQ(ParsePackArguments(version).mode, TPackMode::Version);
    // --preview takes the package options of packing, without --out.
    const std::vector<Text> preview{
        u"--preview=pages", u"--appinfo", u"a", u"--list", u"l", u"--payload", u"p",
        u"--banner=b.jpg"};
    const TPackOptions previewOptions = ParsePackArguments(preview);
    EXPECT_EQ(previewOptions.mode, TPackMode::Preview);
    EXPECT_EQ(previewOptions.preview, u"pages");
    EXPECT_EQ(previewOptions.banner, u"b.jpg");
    EXPECT_TRUE(previewOptions.out.empty());
    // The MetaTrader 5 manifest, alone or beside LIST.
    const std::vector<Text> mt5{u"--appinfo", u"a", u"--list5", u"l5",
                                u"--payload", u"p", u"--out",   u"o.exe"};
    EXPECT_EQ(ParsePackArguments(mt5).list5, u"l5");
    EXPECT_EQ(ParsePackArguments(mt5).list, u"");
    const std::vector<Text> both{u"--check", u"--appinfo",  u"a",         u"--list",
                                 u"l",       u"--list5=l5", u"--payload", u"p"};
    EXPECT_EQ(ParsePackArguments(both).list, u"l");
    EXPECT_EQ(ParsePackArguments(both).list5, u"l5");
}

TEST(ArgumentsTest, RefusesWrongCommandLines) {
    const std::vector<std::vector<Text>> wrong{
        {},
        {u"--appinfo", u"a", u"--list", u"l", u"--payload", u"p"}, // no --out
        {u"--appinfo", u"a", u"--list", u"l", u"--out", u"o"},     // no --payload
        {u"--appinfo", u"a", u"--payload", u"p", u"--out", u"o"},  // no manifest
        {u"--appinfo", u"a", u"--list5", u"l", u"--list5", u"m", u"--payload", u"p", u"--out",
         u"o"},
        {u"--show", u"x.exe", u"--list5", u"l"},
        {u"--appinfo", u"a", u"--appinfo", u"b", u"--list", u"l", u"--payload", u"p", u"--out",
         u"o"},
        {u"--appinfo"},
        {u"--appinfo="},
        {u"--colour", u"red"},
        {u"--show", u"x.exe", u"--out", u"y.exe"},
        {u"--check", u"--show", u"x.exe"},
        {u"--show", u"x.exe", u"--company", u"c"},
        {u"--show", u"x.exe", u"--preview", u"d"},
        {u"--preview", u"d", u"--appinfo", u"a", u"--list", u"l"}, // no --payload
        {u"--preview", u"d", u"--appinfo", u"a", u"--list", u"l", u"--payload", u"p", u"--out",
         u"o"},
        {u"--preview", u"d", u"--check", u"--appinfo", u"a", u"--list", u"l", u"--payload", u"p"},
        {u"--appinfo", u"a", u"--list", u"l", u"--payload", u"p", u"--out", u"o", u"--company",
         u"c", u"--company", u"d"}};
    for (const auto& args : wrong)
        EXPECT_THROW(ParsePackArguments(args), Exception)
            << (args.empty() ? std::string("(none)") : ToUtf8(args[0]));
}

} // namespace
