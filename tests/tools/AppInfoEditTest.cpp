// The branding editor's model: what it reads is what the wizard reads, what it writes the
// wizard reads back, and every line it was not asked to change stays as it was.
#include "tools/pack/package/AppInfoEdit.h"
#include "tools/pack/package/PackChecks.h"
#include "wizard/BrandingSettings.h"
#include "base/Exception.h"
#include "base/IniModel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes B(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Bytes Utf8WithMark(std::string_view text) {
    Bytes out{0xEF, 0xBB, 0xBF};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

TBrandingSettings WizardReads(const Bytes& bytes) {
    TBrandingSettings settings;
    ReadBranding(settings, bytes);
    return settings;
}

const char kSample[] = "; the product's branding\r\n"
                       "[General]\r\n"
                       "WindowTitle=Pilot-Pack\r\n"
                       "ProductName=Pilot-Pack\r\n"
                       "; colours are $BBGGRR\r\n"
                       "LabelColor1=$808080\r\n"
                       "Unknown=kept\r\n"
                       "\r\n"
                       "[Other]\r\n"
                       "ProductName=not read\r\n";

TEST(AppInfoKeysTest, TheTableIsTheWizardsKeysWithTheirDefaults) {
    // An empty [General] section with one unrelated line: every key falls back to its
    // default, which must be the table's.
    const TBrandingSettings defaults = WizardReads(B("[General]\nx=1\n"));
    const int32_t expected[] = {defaults.LabelColor1,    defaults.LabelColor2,
                                defaults.LabelColor3,    defaults.ProductURLColor,
                                defaults.LabelFontSize1, defaults.LabelFontSize2,
                                defaults.LabelFontSize3};
    std::vector<int32_t> table;
    std::vector<std::u16string_view> names;
    for (const TAppInfoKey& key : AppInfoKeys()) {
        names.push_back(key.name);
        EXPECT_FALSE(key.label.empty());
        EXPECT_EQ(key.integerDefault.has_value(), key.kind != TAppInfoKind::Text);
        if (key.integerDefault)
            table.push_back(*key.integerDefault);
    }
    EXPECT_EQ(table, std::vector<int32_t>(std::begin(expected), std::end(expected)));
    const std::vector<std::u16string_view> wizardOrder = {
        u"WindowTitle",    u"ProductName",    u"ProductLicense", u"ProductVersion",
        u"ProductURL",     u"LabelName1",     u"LabelName2",     u"LabelName3",
        u"LabelColor1",    u"LabelColor2",    u"LabelColor3",    u"ProductURLColor",
        u"LabelFontSize1", u"LabelFontSize2", u"LabelFontSize3"};
    EXPECT_EQ(names, wizardOrder);
    EXPECT_LT(kMinLabelFontSize, kMaxLabelFontSize);
}

TEST(AppInfoTextTest, ReadsAsTheWizardReads) {
    const TAppInfoText text(B(kSample));
    EXPECT_EQ(text.Value(u"productname"), u"Pilot-Pack");
    EXPECT_EQ(text.Value(u"ProductLicense"), u"");
    EXPECT_EQ(text.IntegerValue(u"LabelColor1"), 0x808080);
    EXPECT_EQ(text.IntegerValue(u"LabelColor2"), std::nullopt); // absent: the default
    const TAppInfoText unreadable(B("[General]\nLabelFontSize1=15pt\nLabelColor3=0x10\n"));
    EXPECT_EQ(unreadable.IntegerValue(u"LabelFontSize1"), std::nullopt);
    EXPECT_EQ(unreadable.IntegerValue(u"LabelColor3"), 16);
}

// Each case edits one key of a file and states the whole file afterwards.
struct EditCase {
    const char* name;
    std::string before;
    std::u16string key;
    std::u16string value;
    std::string after; // without the byte-order mark
};

TEST(AppInfoTextTest, WritesIntoTheLineTheWizardReadsAndKeepsTheRest) {
    const EditCase cases[] = {
        {"changes the value, keeps comments, unknown keys and other sections", kSample,
         u"ProductName", u"Orbit Tools",
         "; the product's branding\r\n[General]\r\nWindowTitle=Pilot-Pack\r\n"
         "ProductName=Orbit Tools\r\n; colours are $BBGGRR\r\nLabelColor1=$808080\r\n"
         "Unknown=kept\r\n\r\n[Other]\r\nProductName=not read\r\n"},
        {"adds a missing key after the section's last line, before the blank line", kSample,
         u"ProductVersion", u"v3.1",
         "; the product's branding\r\n[General]\r\nWindowTitle=Pilot-Pack\r\n"
         "ProductName=Pilot-Pack\r\n; colours are $BBGGRR\r\nLabelColor1=$808080\r\n"
         "Unknown=kept\r\nProductVersion=v3.1\r\n\r\n[Other]\r\nProductName=not read\r\n"},
        {"keeps the key's spelling and spaces before the equals sign",
         "[general]\n  productname  = old \n", u"ProductName", u"new",
         "[general]\n  productname  =new\n"},
        {"a key given twice: the later line is the one read and changed",
         "[General]\nProductName=first\nProductName=second\n", u"ProductName", u"third",
         "[General]\nProductName=first\nProductName=third\n"},
        {"two General sections: the later one is written",
         "[General]\nProductName=a\n[General]\nWindowTitle=b\n", u"ProductName", u"c",
         "[General]\nProductName=a\n[General]\nWindowTitle=b\nProductName=c\n"},
        {"an empty later General section is the one the wizard looks at",
         "[General]\nProductName=a\n[General]\n", u"ProductName", u"c",
         "[General]\nProductName=a\n[General]\nProductName=c\n"},
        {"no section: one is added at the end", "; nothing yet\n", u"LabelColor1", u"$FF0000",
         "; nothing yet\n[General]\nLabelColor1=$FF0000\n"},
        {"an empty file gets CR LF", "", u"ProductName", u"P", "[General]\r\nProductName=P\r\n"},
        {"a last line without a break stays without one", "[General]\rWindowTitle=T",
         u"ProductName", u"P", "[General]\rWindowTitle=T\rProductName=P"},
        {"the value is trimmed as the wizard trims it", "[General]\nProductURL=x\n", u"ProductURL",
         u"  www.example.com \t", "[General]\nProductURL=www.example.com\n"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        TAppInfoText text(B(c.before));
        text.SetValue(c.key, c.value);
        EXPECT_EQ(text.Bytes(), Utf8WithMark(c.after));
        EXPECT_EQ(TAppInfoText(text.Bytes()).Value(c.key), TrimControl(c.value));
    }
}

TEST(AppInfoTextTest, EveryKeyWrittenIsReadBackByTheWizard) {
    TAppInfoText text(B(kSample));
    for (const TAppInfoKey& key : AppInfoKeys())
        text.SetValue(key.name, key.kind == TAppInfoKind::Text ? Text(key.name) + u" ü€😀"
                                                               : HexColour(0x123456));
    const TBrandingSettings read = WizardReads(text.Bytes());
    EXPECT_EQ(read.WindowTitle, u"WindowTitle ü€😀");
    EXPECT_EQ(read.ProductName, u"ProductName ü€😀");
    EXPECT_EQ(read.LabelName3, u"LabelName3 ü€😀");
    EXPECT_EQ(read.LabelColor2, 0x123456);
    EXPECT_EQ(read.ProductURLColor, 0x123456);
    EXPECT_EQ(read.LabelFontSize3, 0x123456);
    // The checks find nothing wrong with the result but the sample's own unknown key: no
    // key given twice, none added outside the section.
    const std::vector<TDiagnostic> findings = CheckAppInfo(u"APPINFO", text.Bytes());
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_NE(findings[0].message.find(u"unknown key \"Unknown\""), Text::npos)
        << ToUtf8(FormatDiagnostic(findings[0]));
}

TEST(AppInfoTextTest, CharactersOfOtherEncodingsSurviveAsUtf8) {
    // UTF-16 with its mark in; UTF-8 with its mark out, every character kept.
    const std::u16string source = u"[General]\r\nProductName=Größe ✓\r\n; 注释\r\n";
    Bytes utf16{0xFF, 0xFE};
    for (char16_t ch : source) {
        utf16.push_back(uint8_t(ch));
        utf16.push_back(uint8_t(ch >> 8));
    }
    TAppInfoText text(utf16);
    text.SetValue(u"WindowTitle", u"Fenster");
    EXPECT_EQ(text.Bytes(), Utf8WithMark("[General]\r\nProductName=Größe ✓\r\n; 注释\r\n"
                                         "WindowTitle=Fenster\r\n"));
}

TEST(AppInfoTextTest, AValueThatWouldEndTheLineIsRefused) {
    for (const std::u16string& value :
         {std::u16string(u"a\rb"), std::u16string(u"a\nProductName=x"),
          std::u16string(u"a\0b", 3)}) {
        TAppInfoText text(B(kSample));
        EXPECT_THROW(text.SetValue(u"WindowTitle", value), Exception);
        EXPECT_EQ(text.Bytes(), Utf8WithMark(kSample)); // unchanged
    }
}

} // namespace
