// The word wrap of the page labels.
#include "wizard/PageTexts.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

Text Join(const std::vector<Text>& lines) {
    Text out;
    for (size_t i = 0; i < lines.size(); ++i)
        out += (i ? u"\r\n" : u"") + lines[i];
    return out;
}

std::vector<Text> Lines(TextView text) {
    std::vector<Text> lines{Text()};
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            lines.emplace_back();
            ++i;
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

// True when out is in with nothing but CR LF pairs inserted.
bool IsInputWithCrLfsInserted(TextView in, TextView out) {
    std::map<std::pair<size_t, size_t>, bool> memo;
    auto match = [&](auto& self, size_t i, size_t j) -> bool {
        if (j == out.size())
            return i == in.size();
        const auto key = std::make_pair(i, j);
        if (auto it = memo.find(key); it != memo.end())
            return it->second;
        bool ok = (i < in.size() && in[i] == out[j] && self(self, i + 1, j + 1)) ||
                  (out.substr(j, 2) == u"\r\n" && self(self, i, j + 2));
        memo[key] = ok;
        return ok;
    };
    return match(match, 0, 0);
}

TBrandingSettings SampleBranding() {
    TBrandingSettings b;
    b.ProductName = u"Pilot-Pack";
    b.ProductVersion = u"v2.0";
    return b;
}

// The three page texts the sample branding breaks, line by line, with their lengths.
struct WrappedCase {
    const char* name;
    Text text;
    std::vector<std::pair<Text, size_t>> lines;
};

std::ostream& operator<<(std::ostream& os, const WrappedCase& c) {
    return os << c.name;
}

std::vector<WrappedCase> SampleWrappedCases() {
    TPageTexts t;
    ComposePageTexts(t, SampleBranding());
    return {
        {"Page0Text1",
         Page0Text1(SampleBranding()),
         {{u"Pilot-Pack setup is preparing the Orvane Wizard, which will guide you ", 70},
          {u"through the program setup process. Please wait.", 47}}},
        {"DestinationText1",
         t.DestinationText1,
         {{u"Below you see the list of Metatrader platforms installed on your ", 65},
          {u"computer including the MT4 Build 600.", 37},
          {u"Please choose folder where to install Pilot-Pack  and click Next.", 65},
          {u"", 0},
          {u"You can also click Browse button and choose installation folder that ", 69},
          {u"is not on this list.", 20}}},
        {"FinishedText1",
         t.FinishedText1,
         {{u"Pilot-Pack  was successfully installed on your computer.", 56},
          {u"", 0},
          {u"You may need to restart Metatrader platform if it was running during ", 69},
          {u"this installation.", 18},
          {u"", 0},
          {u"Click Finish to close this window.", 34},
          {u"", 0}}},
    };
}

class SampleWrapTest : public testing::TestWithParam<WrappedCase> {};

TEST_P(SampleWrapTest, BreaksIntoTheExpectedLines) {
    std::vector<Text> expected;
    for (const auto& [line, length] : GetParam().lines) {
        ASSERT_EQ(line.size(), length) << ToUtf8(line);
        expected.push_back(line);
    }
    const Text wrapped = WrapToColumns(GetParam().text, kTextColumns);
    EXPECT_EQ(Lines(wrapped), expected);
    EXPECT_EQ(wrapped, Join(expected));
}

INSTANTIATE_TEST_SUITE_P(Table, SampleWrapTest, testing::ValuesIn(SampleWrappedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WrapToColumnsTest, SampleTextsThatStayUnchanged) {
    TPageTexts t;
    ComposePageTexts(t, SampleBranding());
    for (const Text& title :
         {Page0Title(), t.WelcomeTitle, t.DestinationTitle, t.CopyTitle, t.FinishedTitle})
        EXPECT_EQ(WrapToColumns(title, kTitleColumns), title) << ToUtf8(title);
    for (const Text& text :
         {Page0Text2(), t.WelcomeText1, t.WelcomeText2, t.DestinationText2, t.CopyText1,
          t.CopyText2, t.CopyDoneText1, t.CopyDoneText2, t.FinishedText2})
        EXPECT_EQ(WrapToColumns(text, kTextColumns), text) << ToUtf8(text);
}

const Text k80(80, u'a');
const Text k69(69, u'a');

struct WrapCase {
    const char* name;
    Text text;
    int limit;
    Text expected;
};

std::ostream& operator<<(std::ostream& os, const WrapCase& c) {
    return os << c.name;
}

const WrapCase kWrapCases[] = {
    {"LongWordRunsOnToNextSpace", k80 + u" word", 70, k80 + u" \r\nword"},
    {"SecondSpaceStartsNextLine", k69 + u"  b", 70, k69 + u" \r\n b"},
    {"ExistingBreakThenSpaceGivesEmptyLine", u"Hello\r\n world", 70, u"Hello\r\n\r\n world"},
    {"ExistingBreakThenWordUnchanged", u"Hello\r\nworld", 70, u"Hello\r\nworld"},
    {"ExistingBreakRestartsColumns", Text(60, u'a') + u"\r\n" + Text(60, u'b') + u" c", 70,
     Text(60, u'a') + u"\r\n" + Text(60, u'b') + u" c"},
    {"BreakAfterHyphen", Text(65, u'a') + u"-bcdefghij", 70, Text(65, u'a') + u"-\r\nbcdefghij"},
    {"BreakAfterTab", Text(65, u'a') + u"\tbcdefghij", 70, Text(65, u'a') + u"\t\r\nbcdefghij"},
    {"LastBreakWithinLimitCounts", u"aa bb cc dd", 6, u"aa bb \r\ncc dd"},
    {"BreakAtLimitColumn", Text(69, u'a') + u" b", 70, Text(69, u'a') + u" \r\nb"},
    {"BreakBeyondLimitColumnWaits", Text(70, u'a') + u" b", 70, Text(70, u'a') + u" \r\nb"},
    {"FitsExactly", Text(70, u'a'), 70, Text(70, u'a')},
    {"BreakInFirstColumnDoesNotCount", u" " + Text(75, u'a') + u" b", 70,
     u" " + Text(75, u'a') + u" \r\nb"},
    {"OnlyBreaksToEndInsertNothing", k69 + u"     ", 70, k69 + u"     "},
    {"RunEndingInExistingBreakInsertsNothing", k69 + u"  \r\nxyz", 70, k69 + u"  \r\nxyz"},
    {"RunEndingInBreakCharInserts", k69 + u" \r\n xyz", 70, k69 + u" \r\n\r\n\r\n xyz"},
    {"QuotedPartIsNotBroken", Text(60, u'a') + u" \"b c d e f g h\" tail", 70,
     Text(60, u'a') + u" \r\n\"b c d e f g h\" tail"},
    {"UnquotedPartIsBroken", Text(60, u'a') + u" b c d e f g h tail", 70,
     Text(60, u'a') + u" b c d e \r\nf g h tail"},
    {"UnmatchedApostropheStopsWrapping", u"It's " + k80 + u" " + k80, 70,
     u"It's " + k80 + u" " + k80},
    {"CrLfInsideQuotesIsNoBreak", u"\"a\r\n b\"", 70, u"\"a\r\n b\""},
    {"SurrogatePairCountsTwoColumns", u"x " + Text(66, u'a') + u"\xD83D\xDE00 y", 70,
     u"x \r\n" + Text(66, u'a') + u"\xD83D\xDE00 y"},
    {"BmpCharacterCountsOneColumn", u"x " + Text(66, u'a') + u"\x00E9 y", 70,
     u"x " + Text(66, u'a') + u"\x00E9 \r\ny"},
    {"SurrogatePairNeverSplit", Text(69, u'a') + u"\xD83D\xDE00\xD83D\xDE00 b", 70,
     Text(69, u'a') + u"\xD83D\xDE00\xD83D\xDE00 \r\nb"},
    {"Empty", u"", 70, u""},
    {"TitleLimit", u"Welcome to the Pilot-Pack Professional Edition setup wizard", 49,
     u"Welcome to the Pilot-Pack Professional Edition \r\nsetup wizard"},
};

class WrapCaseTest : public testing::TestWithParam<WrapCase> {};

TEST_P(WrapCaseTest, Wraps) {
    EXPECT_EQ(WrapToColumns(GetParam().text, GetParam().limit), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, WrapCaseTest, testing::ValuesIn(kWrapCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WrapToColumnsTest, HyphenatedProductNameMayBreakAfterHyphen) {
    TBrandingSettings b;
    b.ProductName = u"An-Extraordinarily-Long-Hyphenated-Product-Name-That-Goes-On-And-On-Forever";
    const auto lines = Lines(WrapToColumns(Page0Text1(b), kTextColumns));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], u"An-Extraordinarily-Long-Hyphenated-Product-Name-That-Goes-On-And-On-");
    EXPECT_EQ(lines[1].substr(0, 14), u"Forever setup ");
}

TEST(WrapToColumnsTest, ApostropheInProductNameLeavesRestUnwrapped) {
    TBrandingSettings b;
    b.ProductName = u"Trader's Kit";
    const Text page0 = Page0Text1(b);
    ASSERT_GT(page0.size(), 70u);
    EXPECT_EQ(WrapToColumns(page0, kTextColumns), page0);

    TPageTexts t;
    ComposePageTexts(t, b);
    // The first line of the destination text comes before the apostrophe and is broken;
    // everything after the apostrophe stays as it is.
    const Text wrapped = WrapToColumns(t.DestinationText1, kTextColumns);
    const size_t apostrophe = t.DestinationText1.find(u'\'');
    EXPECT_EQ(Lines(wrapped).front(),
              u"Below you see the list of Metatrader platforms installed on your ");
    EXPECT_EQ(wrapped.substr(wrapped.find(u'\'')), t.DestinationText1.substr(apostrophe));
}

// Texts of every kind, for the rule that only CR LF pairs are inserted.
std::vector<Text> RoundTripTexts() {
    std::vector<Text> texts;
    for (const auto& c : SampleWrappedCases())
        texts.push_back(c.text);
    for (const auto& c : kWrapCases)
        texts.push_back(c.text);
    TBrandingSettings b;
    b.ProductName = u"\"Quoted\" & Co-Op";
    b.ProductLicense = u"\xD83D\xDE00 Edition\t";
    b.ProductVersion = u"'v1";
    TPageTexts t;
    ComposePageTexts(t, b);
    for (const Text* text : {&t.WelcomeTitle, &t.WelcomeText1, &t.DestinationText1, &t.CopyText2,
                             &t.CopyDoneText1, &t.FinishedText1})
        texts.push_back(*text);
    texts.push_back(Page0Text1(b));
    texts.push_back(u"\xD800\xD800 lone \xDC00 surrogates \xDBFF");
    texts.push_back(u"\r\r\n\n\r -- -\t\t  \r\n\r\n");
    texts.push_back(Text(200, u' '));
    texts.push_back(Text(200, u'-'));

    // Random texts over the characters the rules treat specially, from a fixed seed.
    const char16_t alphabet[] = {u'a',  u'b', u' ',  u'-',   u'\t',  u'\r',
                                 u'\n', u'"', u'\'', 0xD83D, 0xDE00, 0xE9};
    std::mt19937 random(12345);
    std::uniform_int_distribution<size_t> pick(0, std::size(alphabet) - 1);
    std::uniform_int_distribution<size_t> length(0, 300);
    for (int i = 0; i < 300; ++i) {
        Text text;
        for (size_t n = length(random); n > 0; --n)
            text += alphabet[pick(random)];
        texts.push_back(text);
    }
    return texts;
}

TEST(WrapToColumnsTest, OnlyInsertsCrLfPairs) {
    const auto texts = RoundTripTexts();
    for (const int limit : {0, 1, 2, 5, 10, 49, 70, 1000}) {
        for (const Text& text : texts) {
            const Text wrapped = WrapToColumns(text, limit);
            EXPECT_TRUE(IsInputWithCrLfsInserted(text, wrapped))
                << "limit " << limit << ": " << ToUtf8(text);
        }
    }
}

TEST(WrapToColumnsTest, LinesFitTheLimitWhenBreaksAllowIt) {
    // Words of at most 9 letters separated by single spaces: every wrapped line
    // holds at most limit characters, its trailing space included.
    std::mt19937 random(777);
    std::uniform_int_distribution<size_t> word(1, 9);
    for (int i = 0; i < 100; ++i) {
        Text text;
        for (int w = 0; w < 40; ++w)
            text += Text(word(random), static_cast<char16_t>(u'a' + w % 26)) + u" ";
        text += u"end";
        for (const int limit : {10, 49, 70}) {
            const Text wrapped = WrapToColumns(text, limit);
            const auto lines = Lines(wrapped);
            ASSERT_GT(lines.size(), 1u);
            for (const Text& line : lines)
                EXPECT_LE(line.size(), static_cast<size_t>(limit)) << ToUtf8(wrapped);
            // A line is only broken when the next word would not have fitted.
            for (size_t l = 0; l + 1 < lines.size(); ++l) {
                const size_t next = lines[l + 1].find(u' ');
                const size_t nextWord = next == Text::npos ? lines[l + 1].size() : next + 1;
                EXPECT_GT(lines[l].size() + nextWord, static_cast<size_t>(limit))
                    << ToUtf8(wrapped);
            }
        }
    }
}

} // namespace
