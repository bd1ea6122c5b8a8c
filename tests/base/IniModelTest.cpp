// The integer parser and the INI model of the branding text.
#include "base/IniModel.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

namespace {

struct IntCase {
    const char16_t* text;
    std::optional<int32_t> expected;
};

std::ostream& operator<<(std::ostream& os, const IntCase& c) {
    return os << '"' << ToUtf8(c.text) << '"';
}

const IntCase kParseCases[] = {
    // prefixes of hexadecimal numbers
    {u"$0000FF", 255},
    {u"$ff", 255},
    {u"0x0000FF", 255},
    {u"0X0000FF", 255},
    {u"x0000FF", 255},
    {u"X0000FF", 255},
    {u"255", 255},
    {u"$C0C0C0", 12632256},
    {u"$808080", 8421504},
    // 32 bits, eight significant digits at most
    {u"$FFFFFFFF", -1},
    {u"$7FFFFFFF", INT32_MAX},
    {u"$80000000", INT32_MIN},
    {u"$100000000", std::nullopt},
    {u"$0FFFFFFFF", -1},
    {u"0x00000000FF", 255},
    {u"-$FF", -255},
    {u"-0x10", -16},
    {u"+x10", 16},
    {u"$", std::nullopt},
    {u"0x", std::nullopt},
    {u"x", std::nullopt},
    {u"X", std::nullopt},
    {u"$FG", std::nullopt},
    {u"$ FF", std::nullopt},
    {u"0x-1", std::nullopt},
    {u"$$FF", std::nullopt},
    // decimal numbers within the signed 32-bit range
    {u"0", 0},
    {u"-0", 0},
    {u"007", 7},
    {u"2147483647", INT32_MAX},
    {u"2147483648", std::nullopt},
    {u"-2147483648", INT32_MIN},
    {u"-2147483649", std::nullopt},
    {u"99999999999999999999999", std::nullopt},
    {u"15pt", std::nullopt},
    {u"abc", std::nullopt},
    {u"1 5", std::nullopt},
    {u"1.5", std::nullopt},
    {u"", std::nullopt},
    // signs and spaces
    {u"+15", 15},
    {u"-15", -15},
    {u"+", std::nullopt},
    {u"-", std::nullopt},
    {u"--15", std::nullopt},
    {u"+-15", std::nullopt},
    {u"-+15", std::nullopt},
    {u"   15", 15},
    {u"  -15", -15},
    {u"- 15", std::nullopt},
    {u"15 ", std::nullopt},
    {u"\t15", std::nullopt},
    {u" ", std::nullopt},
};

class ParseInt32Test : public testing::TestWithParam<IntCase> {};

TEST_P(ParseInt32Test, ParsesOrFails) {
    EXPECT_EQ(ParseInt32(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ParseInt32Test, testing::ValuesIn(kParseCases));

// ReadInteger sees the trimmed value of the INI line; 13 stands for the key's default.
const IntCase kReadIntegerCases[] = {
    {u"$0000FF", 255},
    {u"0x0000FF", 255},
    {u"0X0000FF", 255},
    {u"x0000FF", 255},
    {u"X0000FF", 255},
    {u"255", 255},
    {u"0x1", 1},
    {u"0x", 13},
    {u"0X", 13},
    {u"$", 13},
    {u"0xFFFFFFFF", -1},
    {u"$FFFFFFFF", -1},
    {u"0x1FFFFFFFF", 13},
    {u"$100000000", 13},
    {u"0x0FFFFFFFF", -1},
    {u"15pt", 13},
    {u"abc", 13},
    {u"1 5", 13},
    {u"", 13},
    {u"2147483648", 13},
    {u"-2147483648", INT32_MIN},
    {u"+", 13},
    {u"+15", 15},
    {u"--15", 13},
    {u"   15   ", 15}, // the INI rules trim the value
    {u"15\t", 15},
};

class ReadIntegerTest : public testing::TestWithParam<IntCase> {};

TEST_P(ReadIntegerTest, ReadsValueOrDefault) {
    const IniModel ini({u"[General]", u"Size=" + Text(GetParam().text)});
    EXPECT_EQ(ini.ReadInteger(u"General", u"Size", 13), GetParam().expected.value());
}

INSTANTIATE_TEST_SUITE_P(Table, ReadIntegerTest, testing::ValuesIn(kReadIntegerCases));

TEST(IniModelTest, MissingKeyOrSectionGivesDefault) {
    const IniModel ini({u"[General]", u"Size=15"});
    EXPECT_EQ(ini.ReadInteger(u"General", u"Other", 13), 13);
    EXPECT_EQ(ini.ReadInteger(u"Other", u"Size", 13), 13);
    EXPECT_EQ(ini.ReadString(u"General", u"Other", u"def"), u"def");
    EXPECT_EQ(ini.ReadString(u"Other", u"Size", u"def"), u"def");
}

TEST(IniModelTest, TrimsLinesNamesAndValues) {
    const IniModel ini(
        {u"  \t[ General ]\t ", u"  Name  =  Pilot Pack \t", u"\tTab\t=\tx\x01", u"Empty =   "});
    ASSERT_TRUE(ini.SectionExists(u"General"));
    EXPECT_EQ(ini.ReadString(u"General", u"Name", u"-"), u"Pilot Pack");
    EXPECT_EQ(ini.ReadString(u"General", u"Tab", u"-"), u"x");
    EXPECT_EQ(ini.ReadString(u"General", u"Empty", u"-"), u"");
}

TEST(IniModelTest, CommentsOnlyAtLineStart) {
    const IniModel ini({u"[General]", u";Name=commented", u"   ; Size=3", u"Url=a;b ;c",
                        u"Other=x ; not a comment"});
    EXPECT_EQ(ini.ReadString(u"General", u"Name", u"-"), u"-");
    EXPECT_EQ(ini.ReadString(u"General", u"Size", u"-"), u"-");
    EXPECT_EQ(ini.ReadString(u"General", u"Url", u"-"), u"a;b ;c");
    EXPECT_EQ(ini.ReadString(u"General", u"Other", u"-"), u"x ; not a comment");
}

TEST(IniModelTest, NamesIgnoreLetterCase) {
    const IniModel ini({u"[gEnErAl]", u"PRODUCTNAME=Pilot"});
    EXPECT_TRUE(ini.SectionExists(u"General"));
    EXPECT_TRUE(ini.SectionExists(u"GENERAL"));
    EXPECT_EQ(ini.ReadString(u"General", u"ProductName", u"-"), u"Pilot");
    EXPECT_EQ(ini.ReadString(u"general", u"productname", u"-"), u"Pilot");
}

TEST(IniModelTest, LastSectionOfANameWins) {
    const IniModel ini({u"[General]", u"A=1", u"B=1", u"[Other]", u"A=2", u"[GENERAL]", u"B=3"});
    EXPECT_EQ(ini.ReadString(u"General", u"A", u"-"), u"-");
    EXPECT_EQ(ini.ReadString(u"General", u"B", u"-"), u"3");
    EXPECT_EQ(ini.ReadString(u"Other", u"A", u"-"), u"2");
}

TEST(IniModelTest, EmptyLastSectionCountsAsAbsent) {
    const IniModel ini({u"[General]", u"A=1", u"[Other]", u"X=1", u"[General]", u"", u"; note"});
    EXPECT_FALSE(ini.SectionExists(u"General"));
    EXPECT_EQ(ini.ReadString(u"General", u"A", u"-"), u"-");
    EXPECT_EQ(ini.ReadInteger(u"General", u"A", 13), 13);
    EXPECT_TRUE(ini.SectionExists(u"Other"));
}

TEST(IniModelTest, SectionOfOnlyCommentsIsAbsent) {
    EXPECT_FALSE(IniModel({u"[General]", u";A=1", u"  ", u";"}).SectionExists(u"General"));
    EXPECT_FALSE(IniModel({u"[General]"}).SectionExists(u"General"));
    EXPECT_FALSE(IniModel({}).SectionExists(u"General"));
}

TEST(IniModelTest, LastKeyWins) {
    const IniModel ini({u"[General]", u"Size=1", u"size=2", u"Name=a", u"SIZE = 3", u"Name=b"});
    EXPECT_EQ(ini.ReadInteger(u"General", u"Size", 13), 3);
    EXPECT_EQ(ini.ReadString(u"General", u"Name", u"-"), u"b");
}

TEST(IniModelTest, ValueKeepsEverythingAfterFirstEquals) {
    const IniModel ini({u"[General]", u"Url=a=b = c", u"Eq==", u"=nokey"});
    EXPECT_EQ(ini.ReadString(u"General", u"Url", u"-"), u"a=b = c");
    EXPECT_EQ(ini.ReadString(u"General", u"Eq", u"-"), u"=");
}

TEST(IniModelTest, LinesBeforeFirstSectionAreDropped) {
    const IniModel ini({u"A=1", u"B=1", u"[General]", u"B=2"});
    EXPECT_EQ(ini.ReadString(u"General", u"A", u"-"), u"-");
    EXPECT_EQ(ini.ReadString(u"General", u"B", u"-"), u"2");
    EXPECT_FALSE(IniModel({u"A=1", u"[General]"}).SectionExists(u"General"));
}

TEST(IniModelTest, LineWithoutEqualsKeepsSectionButMatchesNoKey) {
    const IniModel ini({u"[General]", u"Size"});
    EXPECT_TRUE(ini.SectionExists(u"General"));
    EXPECT_EQ(ini.ReadString(u"General", u"Size", u"-"), u"-");
    EXPECT_EQ(ini.ReadInteger(u"General", u"Size", 13), 13);
}

TEST(IniModelTest, HeaderNeedsBothBrackets) {
    // "[Other" is no header: it is a line without "=" of the open section.
    const IniModel ini({u"[General]", u"A=1", u"[Other", u"B=2", u"Other]"});
    EXPECT_FALSE(ini.SectionExists(u"Other"));
    EXPECT_EQ(ini.ReadString(u"General", u"B", u"-"), u"2");
}

TEST(TrimControlTest, RemovesControlCharactersAndSpacesAtBothEnds) {
    EXPECT_EQ(TrimControl(u"\x01\t a b \r\n\x1F"), u"a b");
    EXPECT_EQ(TrimControl(u" \t "), u"");
    EXPECT_EQ(TrimControl(u""), u"");
    EXPECT_EQ(TrimControl(u"\xA0x\xA0"), u"\xA0x\xA0"); // no-break space is above U+0020
}

} // namespace
