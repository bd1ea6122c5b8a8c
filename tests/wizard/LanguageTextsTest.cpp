// The vendor's texts per language (APPINFO [General.xx], [Texts.xx]) and the wrapping of
// the page labels to a width in pixels.
#include "tests/support/TextLines.h"
#include "wizard/BrandingSettings.h"
#include "wizard/PageTexts.h"

#include <gtest/gtest.h>

namespace {

std::span<const uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Every character 10 pixels wide, an ideograph 20: a font of known widths.
int Measure(TextView line) {
    int width = 0;
    for (const char16_t ch : line)
        width += ch >= 0x2E80 ? 20 : 10;
    return width;
}

} // namespace

TEST(LanguageTextsTest, GeneralSectionOfTheLanguageWins) {
    const std::string appinfo = "\xEF\xBB\xBF[General]\nProductName=Pilot\nProductVersion=1.0\n"
                                "LabelFontSize1=12\n[General.ja]\nProductName=パイロット\n"
                                "LabelFontSize1=10\n[General.pt-BR]\nWindowTitle=Piloto\n";
    struct Case {
        const char* language;
        Text name, title, version;
        int size;
    } const cases[] = {
        {"", u"Pilot", u"", u"1.0", 12},
        {"en", u"Pilot", u"", u"1.0", 12},
        {"ja", u"パイロット", u"", u"1.0", 10},
        {"pt-BR", u"Pilot", u"Piloto", u"1.0", 12},
        {"pt-br", u"Pilot", u"Piloto", u"1.0", 12}, // sections are found in any letter case
        {"de", u"Pilot", u"", u"1.0", 12},
    };
    for (const Case& c : cases) {
        TBrandingSettings b;
        ReadBranding(b, Bytes(appinfo), c.language);
        EXPECT_EQ(b.ProductName, c.name) << c.language;
        EXPECT_EQ(b.WindowTitle, c.title) << c.language;
        EXPECT_EQ(b.ProductVersion, c.version) << c.language;
        EXPECT_EQ(b.LabelFontSize1, c.size) << c.language;
    }
    // Only a language's section: the branding exists for that language alone.
    TBrandingSettings b;
    b.LabelFontSize2 = 99;
    ReadBranding(b, Bytes("[General.de]\nProductName=Pilot\n"), "fr");
    EXPECT_EQ(b.LabelFontSize2, 99);
    ReadBranding(b, Bytes("[General.de]\nProductName=Pilot\n"), "de");
    EXPECT_EQ(b.ProductName, u"Pilot");
    EXPECT_EQ(b.LabelFontSize2, 13);
}

TEST(LanguageTextsTest, TextsSectionOverridesByName) {
    const std::string appinfo = "[General]\nProductName=Pilot\n"
                                "[Texts.de]\nButtonNext=&Los\nCopyTitle=Kopieren\\njetzt\n"
                                "NoSuchText=x\n[Texts.en]\nPage0Title=Getting ready...\n";
    struct Case {
        const char* language;
        TTextId id;
        Text text;
    } const cases[] = {
        {"de", TTextId::ButtonNext, u"&Los"},
        {"de", TTextId::CopyTitle, u"Kopieren\r\njetzt"},
        {"de", TTextId::ButtonCancel, u"&Cancel"}, // not overridden: the catalogue's
        {"en", TTextId::Page0Title, u"Getting ready..."},
        {"en", TTextId::ButtonNext, u"&Next"},
        {"fr", TTextId::ButtonNext, u"&Next"},
    };
    for (const Case& c : cases) {
        TCatalogue catalogue;
        ApplyTextOverrides(catalogue, Bytes(appinfo), c.language);
        EXPECT_EQ(catalogue.Get(c.id), c.text) << c.language << " " << TextName(c.id);
    }
    TCatalogue catalogue;
    EXPECT_EQ(ApplyTextOverrides(catalogue, Bytes(appinfo), "de"),
              std::vector<Text>{u"NoSuchText"});
    EXPECT_TRUE(ApplyTextOverrides(catalogue, Bytes("[General]\nProductName=P\n"), "de").empty());
}

TEST(LanguageTextsTest, WrapsToTheWidth) {
    struct Case {
        Text text;
        int width;
        TBreakRule rule;
        std::vector<Text> lines;
    } const cases[] = {
        {u"aa bb cc dd", 50, TBreakRule::Spaces, {u"aa bb", u"cc dd"}},
        {u"aa bb cc dd", 49, TBreakRule::Spaces, {u"aa", u"bb", u"cc", u"dd"}},
        {u"aa bb\r\n\r\ncc", 1000, TBreakRule::Spaces, {u"aa bb", u"", u"cc"}},
        {u"aaaaaaa bb", 40, TBreakRule::Spaces, {u"aaaa", u"aaa", u"bb"}},
        {u"well-known", 60, TBreakRule::Spaces, {u"well-", u"known"}},
        {u"ab\u200Bcd\u200Bef", 40, TBreakRule::Spaces, {u"abcd", u"ef"}},
        // Between ideographs; never before 。 or after 「.
        {u"日本語のテキスト", 60, TBreakRule::Ideographic, {u"日本語", u"のテキ", u"スト"}},
        {u"日本語。です", 60, TBreakRule::Ideographic, {u"日本", u"語。で", u"す"}},
        {u"ああ「あ」", 60, TBreakRule::Ideographic, {u"ああ", u"「あ」"}},
        {u"日本MT4です", 80, TBreakRule::Ideographic, {u"日本MT4", u"です"}},
        // No breaks known: between characters, never before a combining mark.
        {u"\u0E01\u0E34\u0E01\u0E34\u0E01",
         20,
         TBreakRule::Dictionary,
         {u"\u0E01\u0E34", u"\u0E01\u0E34", u"\u0E01"}},
    };
    for (const Case& c : cases) {
        const Text wrapped = WrapToWidth(c.text, c.width, Measure, c.rule);
        EXPECT_EQ(SplitAtLineBreaks(wrapped), c.lines) << ToUtf8(c.text) << " " << c.width;
    }
    // The platform's breaks for the dictionary rule.
    const TBreakFinder finder = [](TextView p) {
        std::vector<uint8_t> b(p.size(), 0);
        b[2] = 1;
        return b;
    };
    EXPECT_EQ(SplitAtLineBreaks(WrapToWidth(u"\u0E01\u0E01\u0E01\u0E01", 30, Measure,
                                            TBreakRule::Dictionary, finder)),
              (std::vector<Text>{u"\u0E01\u0E01", u"\u0E01\u0E01"}));
}
