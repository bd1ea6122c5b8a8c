// Reading the branding values from APPINFO bytes, and the font height of a size.
#include "tests/support/TestBytes.h"
#include "wizard/BrandingSettings.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The sample APPINFO that ships with the wizard: plain ASCII, CR LF line ends.
constexpr char kSample[] = "[General]\r\n"
                           "WindowTitle=Pilot-Pack\r\n"
                           "ProductName=Pilot-Pack\r\n"
                           "ProductLicense=\r\n"
                           "ProductVersion=v2.0\r\n"
                           "ProductURL=www.example.com\r\n"
                           "ProductURLColor=$C0C0C0\r\n"
                           "LabelName1=Pilot-Pack\r\n"
                           "LabelName2=v2.0\r\n"
                           "LabelName3=\r\n"
                           "LabelColor1=$808080\r\n"
                           "LabelColor2=$808080\r\n"
                           "LabelColor3=$808080\r\n"
                           "LabelFontSize1=15\r\n"
                           "LabelFontSize2=15\r\n"
                           "LabelFontSize3=15\r\n";

Bytes Ansi(std::string_view text) {
    return {text.begin(), text.end()};
}

// All bytes of a literal that holds NUL characters, without its terminator.
template <size_t N> Bytes Raw(const char (&text)[N]) {
    return Bytes(text, text + N - 1);
}

TBrandingSettings Read(const Bytes& bytes) {
    TBrandingSettings settings;
    ReadBranding(settings, bytes);
    return settings;
}

void ExpectSample(const TBrandingSettings& s) {
    EXPECT_EQ(s.WindowTitle, u"Pilot-Pack");
    EXPECT_EQ(s.ProductName, u"Pilot-Pack");
    EXPECT_EQ(s.ProductLicense, u"");
    EXPECT_EQ(s.ProductVersion, u"v2.0");
    EXPECT_EQ(s.ProductURL, u"www.example.com");
    EXPECT_EQ(s.LabelName1, u"Pilot-Pack");
    EXPECT_EQ(s.LabelName2, u"v2.0");
    EXPECT_EQ(s.LabelName3, u"");
    EXPECT_EQ(s.LabelColor1, 8421504);
    EXPECT_EQ(s.LabelColor2, 0x808080);
    EXPECT_EQ(s.LabelColor3, 0x808080);
    EXPECT_EQ(s.ProductURLColor, 12632256);
    EXPECT_EQ(s.LabelFontSize1, 15);
    EXPECT_EQ(s.LabelFontSize2, 15);
    EXPECT_EQ(s.LabelFontSize3, 15);
}

// Settings with every field set, to see what reading changes and what it keeps.
TBrandingSettings Filled() {
    TBrandingSettings s;
    s.WindowTitle = s.ProductName = s.ProductLicense = s.ProductVersion = u"old";
    s.ProductURL = s.LabelName1 = s.LabelName2 = s.LabelName3 = u"old";
    s.LabelColor1 = 1;
    s.LabelColor2 = 2;
    s.LabelColor3 = 3;
    s.ProductURLColor = 4;
    s.LabelFontSize1 = 5;
    s.LabelFontSize2 = 6;
    s.LabelFontSize3 = 7;
    return s;
}

void ExpectTextsEmpty(const TBrandingSettings& s) {
    EXPECT_EQ(s.WindowTitle, u"");
    EXPECT_EQ(s.ProductName, u"");
    EXPECT_EQ(s.ProductLicense, u"");
    EXPECT_EQ(s.ProductVersion, u"");
    EXPECT_EQ(s.ProductURL, u"");
    EXPECT_EQ(s.LabelName1, u"");
    EXPECT_EQ(s.LabelName2, u"");
    EXPECT_EQ(s.LabelName3, u"");
}

// LabelColor1..3, ProductURLColor, LabelFontSize1..3.
using Integers = std::array<int32_t, 7>;

Integers IntegersOf(const TBrandingSettings& s) {
    return {s.LabelColor1,    s.LabelColor2,    s.LabelColor3,   s.ProductURLColor,
            s.LabelFontSize1, s.LabelFontSize2, s.LabelFontSize3};
}

TEST(ReadBrandingTest, SampleGivesItsValues) {
    ExpectSample(Read(Ansi(kSample)));
}

TEST(ReadBrandingTest, SampleOverwritesEveryField) {
    TBrandingSettings s = Filled();
    ReadBranding(s, Ansi(kSample));
    ExpectSample(s);
}

TEST(ReadBrandingTest, EncodingsWithByteOrderMarkReadLikeTheSample) {
    ExpectSample(Read(Utf8Bytes(FromUtf8(kSample), true)));
    ExpectSample(Read(Utf16Bytes(FromUtf8(kSample), false, true)));
    ExpectSample(Read(Utf16Bytes(FromUtf8(kSample), true, true)));
}

TEST(ReadBrandingTest, NonAsciiTextsInEachEncoding) {
    const std::string utf8 = "[General]\nProductName=Caf\xC3\xA9 \xE2\x82\xAC\n";
    const Text expected = u"Caf\xE9 \x20AC";
    EXPECT_EQ(Read(Utf8Bytes(FromUtf8(utf8), true)).ProductName, expected);
    EXPECT_EQ(Read(Utf16Bytes(FromUtf8(utf8), false, true)).ProductName, expected);
    EXPECT_EQ(Read(Utf16Bytes(FromUtf8(utf8), true, true)).ProductName, expected);
    // Without a mark: the ANSI code page (Windows-1252).
    EXPECT_EQ(Read(Ansi("[General]\rProductName=Caf\xE9 \x80")).ProductName, expected);
}

struct AbsentCase {
    const char* name;
    Bytes bytes;
};

std::ostream& operator<<(std::ostream& os, const AbsentCase& c) {
    return os << c.name;
}

const AbsentCase kAbsentCases[] = {
    {"Empty", {}},
    {"NoGeneralSection", Ansi("[Other]\r\nProductName=Pilot\r\nLabelColor1=$FF\r\n")},
    {"KeysBeforeAnySection", Ansi("ProductName=Pilot\r\nLabelColor1=$FF\r\n[General]\r\n")},
    {"OnlyComments", Ansi("[General]\r\n;ProductName=Pilot\r\n\r\n  ;LabelColor1=$FF\r\n")},
    {"SecondGeneralEmpty", Ansi("[General]\r\nProductName=Pilot\r\n[General]\r\n; none\r\n")},
    {"Utf16WithoutMark", Utf16Bytes(FromUtf8(kSample), false, false)},
    {"Utf16BigEndianWithoutMark", Utf16Bytes(FromUtf8(kSample), true, false)},
    {"NulBeforeSection", Raw("\0[General]\r\nProductName=Pilot\r\n")},
};

class ReadBrandingAbsentTest : public testing::TestWithParam<AbsentCase> {};

TEST_P(ReadBrandingAbsentTest, TextsEmptyIntegersUntouched) {
    // At start-up the integers are 0, and they stay 0 rather than taking defaults.
    TBrandingSettings fresh;
    ReadBranding(fresh, GetParam().bytes);
    ExpectTextsEmpty(fresh);
    EXPECT_EQ(IntegersOf(fresh), (Integers{0, 0, 0, 0, 0, 0, 0}));

    TBrandingSettings filled = Filled();
    ReadBranding(filled, GetParam().bytes);
    ExpectTextsEmpty(filled);
    EXPECT_EQ(IntegersOf(filled), (Integers{1, 2, 3, 4, 5, 6, 7}));
}

INSTANTIATE_TEST_SUITE_P(Table, ReadBrandingAbsentTest, testing::ValuesIn(kAbsentCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadBrandingTest, MissingKeysTakeTheirDefaults) {
    const TBrandingSettings s = Read(Ansi("[General]\r\nProductName=Pilot\r\n"));
    EXPECT_EQ(s.ProductName, u"Pilot");
    EXPECT_EQ(s.WindowTitle, u"");
    EXPECT_EQ(s.LabelColor1, 0);
    EXPECT_EQ(s.LabelColor2, 0);
    EXPECT_EQ(s.LabelColor3, 0);
    EXPECT_EQ(s.ProductURLColor, 0xC0C0C0);
    EXPECT_EQ(s.LabelFontSize1, 13);
    EXPECT_EQ(s.LabelFontSize2, 13);
    EXPECT_EQ(s.LabelFontSize3, 13);
}

TEST(ReadBrandingTest, PresentSectionResetsIntegersToDefaults) {
    // A line without "=" makes the section present; every key is then missing.
    TBrandingSettings s = Filled();
    ReadBranding(s, Ansi("[General]\r\njunk\r\n"));
    EXPECT_EQ(s.ProductName, u"");
    EXPECT_EQ(s.LabelColor1, 0);
    EXPECT_EQ(s.ProductURLColor, 0xC0C0C0);
    EXPECT_EQ(s.LabelFontSize3, 13);
}

struct IntegerCase {
    const char* value;
    int32_t colour;    // LabelColor1 (default 0)
    int32_t urlColour; // ProductURLColor (default silver)
    int32_t size;      // LabelFontSize1 (default 13)
};

std::ostream& operator<<(std::ostream& os, const IntegerCase& c) {
    return os << c.value;
}

const IntegerCase kIntegerCases[] = {
    // red in every notation
    {"$0000FF", 255, 255, 255},
    {"0x0000FF", 255, 255, 255},
    {"0X0000FF", 255, 255, 255},
    {"x0000FF", 255, 255, 255},
    {"X0000FF", 255, 255, 255},
    {"255", 255, 255, 255},
    // hexadecimal width
    {"$FFFFFFFF", -1, -1, -1},
    {"$1FFFFFFFF", 0, 0xC0C0C0, 13},
    {"$0FFFFFFFF", -1, -1, -1},
    {"$80000005", INT32_MIN + 5, INT32_MIN + 5, INT32_MIN + 5}, // a system colour
    // unreadable values
    {"15pt", 0, 0xC0C0C0, 13},
    {"fifteen", 0, 0xC0C0C0, 13},
    {"1 5", 0, 0xC0C0C0, 13},
    {"", 0, 0xC0C0C0, 13},
    {"2147483648", 0, 0xC0C0C0, 13},
    {"0x", 0, 0xC0C0C0, 13},
    {"+", 0, 0xC0C0C0, 13},
    {"--1", 0, 0xC0C0C0, 13},
    // accepted edge values
    {"-2147483648", INT32_MIN, INT32_MIN, INT32_MIN},
    {"2147483647", INT32_MAX, INT32_MAX, INT32_MAX},
    {"+15", 15, 15, 15},
    {"-15", -15, -15, -15},
};

class ReadBrandingIntegerTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(ReadBrandingIntegerTest, ReadsValueOrKeyDefault) {
    const std::string value = GetParam().value;
    const std::string appinfo = "[General]\r\nLabelColor1=" + value +
                                "\r\nProductURLColor=" + value + "\r\nLabelFontSize1=" + value +
                                "\r\n";
    const TBrandingSettings s = Read(Ansi(appinfo));
    EXPECT_EQ(s.LabelColor1, GetParam().colour);
    EXPECT_EQ(s.ProductURLColor, GetParam().urlColour);
    EXPECT_EQ(s.LabelFontSize1, GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadBrandingIntegerTest, testing::ValuesIn(kIntegerCases));

TEST(ReadBrandingTest, IniRulesApply) {
    const TBrandingSettings s = Read(Ansi("ProductName=ignored\r\n"
                                          "[general]\r\n"
                                          "  productname  =  First \t\r\n"
                                          "PRODUCTURL = www.example.com/?a=b;c\r\n"
                                          ";LabelName1=comment\r\n"
                                          "LabelName2 = x ; y\r\n"
                                          "ProductName=Second\r\n"
                                          "[Other]\r\n"
                                          "ProductVersion=other\r\n"));
    EXPECT_EQ(s.ProductName, u"Second");
    EXPECT_EQ(s.ProductURL, u"www.example.com/?a=b;c");
    EXPECT_EQ(s.LabelName1, u"");
    EXPECT_EQ(s.LabelName2, u"x ; y");
    EXPECT_EQ(s.ProductVersion, u"");
}

TEST(ReadBrandingTest, OnlyLastGeneralSectionCounts) {
    const TBrandingSettings s = Read(Ansi("[General]\nProductName=A\nLabelFontSize1=20\n"
                                          "[General]\nProductVersion=B\n"));
    EXPECT_EQ(s.ProductName, u"");
    EXPECT_EQ(s.ProductVersion, u"B");
    EXPECT_EQ(s.LabelFontSize1, 13);
}

TEST(ReadBrandingTest, NulEndsTheText) {
    const TBrandingSettings s =
        Read(Raw("[General]\r\nProductName=Pilot\r\n\0LabelColor1=$FF\r\n"));
    EXPECT_EQ(s.ProductName, u"Pilot");
    EXPECT_EQ(s.LabelColor1, 0);
}

struct HeightCase {
    int points;
    int ppi;
    int height;
};

std::ostream& operator<<(std::ostream& os, const HeightCase& c) {
    return os << c.points << "pt at " << c.ppi << " ppi";
}

const HeightCase kHeightCases[] = {
    {13, 96, -17}, // the banner labels of the window description
    {15, 96, -20}, // the sample's size
    {8, 96, -11},  // 10.67
    {9, 96, -12},
    {13, 120, -22}, // 21.67
    {13, 144, -26},
    {0, 96, 0},
    {0, 0, 0},
    {1, 36, -1},   // 0.5 rounds away from zero
    {-1, 36, 1},   // -0.5 too
    {1, 35, 0},    // 0.49
    {3, 12, -1},   // 0.5
    {1, 108, -2},  // 1.5
    {-13, 96, 17}, // a negative size is passed through
    {INT_MAX, 96, INT_MIN},
    {INT_MIN, 96, INT_MAX},
    {INT_MIN, 72, INT_MAX},
    {INT_MAX, 72, -INT_MAX},
};

class FontHeightTest : public testing::TestWithParam<HeightCase> {};

TEST_P(FontHeightTest, RoundsLikeMulDiv) {
    EXPECT_EQ(FontHeightFromPoints(GetParam().points, GetParam().ppi), GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Table, FontHeightTest, testing::ValuesIn(kHeightCases));

} // namespace
