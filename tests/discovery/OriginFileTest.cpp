// The origin line of origin.txt: its first line that is not blank, from decoded bytes.
#include "base/TextDecode.h"
#include "discovery/OriginFile.h"
#include "tests/discovery/OriginLineOracle.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

std::vector<uint8_t> Bytes(const std::string& bytes) {
    return {bytes.begin(), bytes.end()};
}

struct LineCase {
    const char* name;
    std::string bytes;
    Text expected;
};

std::ostream& operator<<(std::ostream& os, const LineCase& c) {
    return os << c.name;
}

const LineCase kLineCases[] = {
    {"FirstLine", "C:\\MT4\r\nC:\\Other\r\n", u"C:\\MT4"},
    {"NoLineBreak", "C:\\MT4", u"C:\\MT4"},
    {"LeadingBlankLinesSkippedSpacesKept", "\r\n   \r\n\t\r\n  C:\\MT4 \t\r\nC:\\B\r\n",
     u"  C:\\MT4 \t"},
    {"TrailingBlankLines", "C:\\MT4\r\n\r\n \r\n", u"C:\\MT4"},
    {"LoneCrAndLoneLf", "\r\r\n\n \rC:\\MT4\nx", u"C:\\MT4"},
    {"ControlCharactersAreBlank", "\x01\x1F \r\n\x7F\r\nC:\\B", u"\x7F"},
    {"EmptyFile", "", u""},
    {"OnlyBlankLines", " \r\n\t\r\n\r\n", u""},
    {"Utf8Bom", "\xEF\xBB\xBF\r\nC:\\Program Files\\\xD0\xA2\xD0\xB5\xD1\x80\r\n",
     u"C:\\Program Files\\\x0422\x0435\x0440"},
    {"Utf16LeBom", "\xFF\xFE\r\0\n\0C\0:\0\\\0\x22\x04\r\0\n\0"s, u"C:\\\x0422"},
    {"Utf16BeBom", "\xFE\xFF\0C\0:\0\\\0M\0\n"s, u"C:\\M"},
    {"Utf16OddLastByteDropped",
     "\xFF\xFE"
     "C\0:\0\\\0M\0X"s,
     u"C:\\M"},
    {"AnsiWithoutBom", "C:\\Caf\xE9 \x80", u"C:\\Caf\xE9 \x20AC"},
    {"InvalidUtf8AfterBom",
     "\xEF\xBB\xBF"
     "C:\\\xC3\x28\xFF",
     u"C:\\\xFFFD(\xFFFD"},
    {"NulEndsTheText", "\r\nC:\\A\0C:\\B\r\n"s, u"C:\\A"},
    {"NulBeforeAnyLine", "\0C:\\A"s, u""},
};

class OriginLineOfWholeFile : public testing::TestWithParam<LineCase> {};

TEST_P(OriginLineOfWholeFile, GivesFirstNonBlankLineUnchanged) {
    const LineCase& c = GetParam();
    EXPECT_EQ(OriginLineOfBytes(Bytes(c.bytes), true), c.expected);
    // The rule over the list of lines gives the same.
    EXPECT_EQ(LiteralOriginLine(DecodeLines(Bytes(c.bytes))), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, OriginLineOfWholeFile, testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OriginLineOfBytes, BeginningOfALargerFileIgnoresItsCutLastLine) {
    const struct {
        std::string bytes;
        Text expected;
    } cases[] = {
        {"C:\\MT4\r\nC:\\Cut", u"C:\\MT4"},
        // The only complete line is blank: what follows may be a cut path.
        {"\r\nC:\\Cut", u""},
        {"C:\\Cut", u""},
        {"\r\n\r\nC:\\Whole\r\n", u"C:\\Whole"},
        // A lone CR at the cut ends its line even if an LF followed it in the file.
        {"C:\\Whole\r", u"C:\\Whole"},
        // UTF-16 cut in the middle of a code unit.
        {"\xFF\xFE"
         "A\0\n\0B\0:"s,
         u"A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(OriginLineOfBytes(Bytes(c.bytes), false), c.expected);
    }
}

TEST(OriginLine, TextRuleAgreesWithRuleOverSplitLines) {
    // Random texts over the characters that matter: breaks, blanks, controls, letters.
    const char16_t alphabet[] = {u'\r', u'\n', u' ',  u'\t', u'\x01', u'\x20', u'\x21',
                                 u'a',  u'B',  u'\\', u':',  u'\x7F', u'\xA0', u'\x0422'};
    std::mt19937 random(20240611);
    for (int round = 0; round < 20000; ++round) {
        Text text(random() % 24, u' ');
        for (char16_t& ch : text)
            ch = alphabet[random() % std::size(alphabet)];
        ASSERT_EQ(OriginLine(TextView(text)), LiteralOriginLine(SplitLines(text)))
            << "round " << round;
    }
}

TEST(OriginLine, MillionsOfBlankLinesThenThePath) {
    Text text;
    for (int i = 0; i < 2'000'000; ++i)
        text += u" \r\n";
    text += u"C:\\Late\r\n";
    EXPECT_EQ(OriginLine(TextView(text)), u"C:\\Late");
}

} // namespace
