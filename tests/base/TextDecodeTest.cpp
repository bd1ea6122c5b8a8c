// Decoding of text resources and files: byte-order marks, ANSI, NUL, line breaks.
#include "base/TextDecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(std::string_view bytes) {
    return {bytes.begin(), bytes.end()};
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    Text expected;
};

std::ostream& operator<<(std::ostream& os, const DecodeCase& c) {
    return os << c.name;
}

using namespace std::string_literals;

const DecodeCase kDecodeCases[] = {
    {"Utf8Bom",
     "\xEF\xBB\xBF"
     "caf\xC3\xA9 \xE2\x82\xAC"s,
     u"caf\xE9 \x20AC"},
    {"Utf8BomOnly", "\xEF\xBB\xBF"s, u""},
    {"Utf8BomSurrogatePair", "\xEF\xBB\xBF\xF0\x9F\x98\x80"s, u"\xD83D\xDE00"},
    {"Utf16LeBom",
     "\xFF\xFE"
     "c\0a\0f\0\xE9\0\xAC\x20"s,
     u"caf\xE9\x20AC"},
    {"Utf16BeBom",
     "\xFE\xFF"
     "\0c\0a\0f\0\xE9\x20\xAC"s,
     u"caf\xE9\x20AC"},
    {"Utf16LeSurrogatePair", "\xFF\xFE\x3D\xD8\x00\xDE"s, u"\xD83D\xDE00"},
    {"Utf16OddTrailingByteDropped",
     "\xFF\xFE"
     "a\0b"s,
     u"a"},
    // Without a mark: the active ANSI code page (Windows-1252 here and under Wine).
    {"Ansi", "caf\xE9 \x80"s, u"caf\xE9 \x20AC"},
    {"AnsiUtf8WithoutBomIsNotUtf8", "\xC3\xA9"s, u"\xC3\xA9"},
    {"Utf16LeWithoutBomIsAnsiEndingAtFirstZero", "[\0G\0e\0n\0]\0"s, u"["},
    {"Utf16BeWithoutBomIsAnsiEndingAtFirstZero", "\0[\0G"s, u""},
    {"NulEndsAnsiText", "ab\0cd"s, u"ab"},
    {"NulEndsUtf8Text",
     "\xEF\xBB\xBF"
     "ab\0cd"s,
     u"ab"},
    {"NulEndsUtf16Text",
     "\xFF\xFE"
     "a\0\0\0b\0"s,
     u"a"},
    {"Empty", ""s, u""},
    {"MarkIsNotPartOfText", "\xFF\xFE\xFF\xFE"s, u"\xFEFF"},
};

class DecodeTextTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTextTest, Decodes) {
    const auto bytes = Bytes(GetParam().bytes);
    EXPECT_EQ(DecodeText(bytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, DecodeTextTest, testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct SplitCase {
    const char16_t* text;
    std::vector<Text> lines;
};

std::ostream& operator<<(std::ostream& os, const SplitCase& c) {
    std::string shown;
    for (char ch : ToUtf8(c.text))
        shown += ch == '\r' ? "\\r" : ch == '\n' ? "\\n" : std::string(1, ch);
    return os << '"' << shown << '"';
}

const SplitCase kSplitCases[] = {
    {u"a\r\nb\rc\nd", {u"a", u"b", u"c", u"d"}},
    {u"a\r\n", {u"a"}},
    {u"a\r", {u"a"}},
    {u"a\n", {u"a"}},
    {u"a\r\n\r\nb", {u"a", u"", u"b"}},
    {u"a\n\nb", {u"a", u"", u"b"}},
    {u"a\n\rb", {u"a", u"", u"b"}}, // LF then CR are two breaks
    {u"a\r\r\nb", {u"a", u"", u"b"}},
    {u"a\r\n\r\n", {u"a", u""}},
    {u"\r\n", {u""}},
    {u"\r\nb", {u"", u"b"}},
    {u"", {}},
    {u"  x  ", {u"  x  "}}, // no trimming here
};

class SplitLinesTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitLinesTest, Splits) {
    EXPECT_EQ(SplitLines(GetParam().text), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Table, SplitLinesTest, testing::ValuesIn(kSplitCases));

TEST(DecodeLinesTest, DecodesThenSplitsAndStopsAtNul) {
    const auto utf16 = Bytes("\xFF\xFE"
                             "a\0\r\0\n\0b\0\r\0\0\0c\0"s);
    EXPECT_EQ(DecodeLines(utf16), (std::vector<Text>{u"a", u"b"}));
    const auto ansi = Bytes("[General]\r\nName=x\r\n"s);
    EXPECT_EQ(DecodeLines(ansi), (std::vector<Text>{u"[General]", u"Name=x"}));
}

} // namespace
