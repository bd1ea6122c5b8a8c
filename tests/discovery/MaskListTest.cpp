// The scanner's mask list: sorted insertion without duplicates, and the comma text both ways.
#include "discovery/MaskList.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Items = std::vector<Text>;

TEST(MaskListTest, InsertionKeepsOrderAndDropsDuplicatesIgnoringCase) {
    MaskList list;
    EXPECT_TRUE(list.Add(u"b.exe"));
    EXPECT_TRUE(list.Add(u"A.exe"));
    EXPECT_FALSE(list.Add(u"a.exe")); // equal to A.exe ignoring case: the first one stays
    EXPECT_TRUE(list.Add(u"terminal.exe"));
    EXPECT_TRUE(list.Add(u""));
    EXPECT_FALSE(list.Add(u""));
    EXPECT_FALSE(list.Add(u"TERMINAL.EXE"));
    EXPECT_EQ(list.Items(), (Items{u"", u"A.exe", u"b.exe", u"terminal.exe"}));
}

TEST(MaskListTest, CommaTextOfTheDocumentedExample) {
    MaskList list;
    list.SetCommaText(u"b.exe,A.exe,a.exe");
    EXPECT_EQ(list.Items(), (Items{u"A.exe", u"b.exe"}));
    EXPECT_EQ(list.CommaText(), u"A.exe,b.exe");
    list.SetCommaText(u"terminal.exe");
    EXPECT_EQ(list.Items(), (Items{u"terminal.exe"}));
}

struct ParseCase {
    const char* name;
    Text text;
    Items items;
};

TEST(MaskListTest, ParseCommaText) {
    const ParseCase cases[] = {
        {"empty", u"", {}},
        {"only blanks", u" \t\r\n ", {}},
        {"one item", u"a.exe", {u"a.exe"}},
        {"order kept, duplicates kept", u"b,a,b", {u"b", u"a", u"b"}},
        {"blanks around items", u"  a , b\t,\nc  ", {u"a", u"b", u"c"}},
        {"blank ends an unquoted item", u"a b,c", {u"a", u"b", u"c"}},
        {"control character ends an item",
         u"a\x01"
         u"b",
         {u"a", u"b"}},
        {"NUL is a blank", Text(u"a\0b", 3), {u"a", u"b"}},
        {"trailing comma adds an empty item", u"a,", {u"a", u""}},
        {"comma and blank at the end add nothing", u"a, ", {u"a"}},
        {"lone comma", u",", {u"", u""}},
        {"empty items between commas", u"a,,b", {u"a", u"", u"b"}},
        {"leading comma", u",a", {u"", u"a"}},
        {"quoted item keeps blanks and commas",
         u"\"Program Files, x\",b",
         {u"Program Files, x", u"b"}},
        {"doubled quote inside quotes", u"\"say \"\"hi\"\"\"", {u"say \"hi\""}},
        {"two quotes give an empty item", u"\"\"", {u""}},
        {"missing closing quote runs to the end", u"\"a,b c", {u"a,b c"}},
        {"quote in the middle of an unquoted item", u"a\"b,c", {u"a\"b", u"c"}},
        {"text right after a closing quote starts a new item", u"\"a\"b,c", {u"a", u"b", u"c"}},
        {"quoted control characters kept", u"\"\t\x01\"", {u"\t\x01"}},
        {"non-ASCII", u"\xC4rger.exe,\x65E5\x672C.txt", {u"\xC4rger.exe", u"\x65E5\x672C.txt"}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseCommaText(c.text), c.items);
    }
}

struct FormatCase {
    const char* name;
    Items items;
    Text text;
};

TEST(MaskListTest, FormatCommaText) {
    const FormatCase cases[] = {
        {"no items", {}, u""},
        {"one empty item", {u""}, u"\"\""},
        {"plain items", {u"A.exe", u"b.exe"}, u"A.exe,b.exe"},
        {"empty item among others stays bare", {u"", u"a"}, u",a"},
        {"space is quoted", {u"my file.exe"}, u"\"my file.exe\""},
        {"comma is quoted", {u"a,b"}, u"\"a,b\""},
        {"quote is quoted and doubled", {u"a\"b"}, u"\"a\"\"b\""},
        {"control character is quoted", {u"a\tb"}, u"\"a\tb\""},
        {"NUL is quoted", {Text(u"a\0b", 3)}, Text(u"\"a\0b\"", 5)},
        {"character 127 is not", {u"a\x7F"}, u"a\x7F"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatCommaText(c.items), c.text);
    }
}

// Any list of masks written as comma text and read back gives the same list.
TEST(MaskListTest, CommaTextRoundTrips) {
    const char16_t alphabet[] = {u'a',  u'B',  u'.',    u'*',    u'?', u' ',    u',',      u'"',
                                 u'\t', u'\0', u'\x01', u'\x1F', u'!', u'\xE4', u'\x20AC', u'~'};
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        MaskList list;
        const int count = static_cast<int>(random() % 5);
        for (int i = 0; i < count; ++i) {
            Text item;
            const int length = static_cast<int>(random() % 6);
            for (int k = 0; k < length; ++k)
                item += alphabet[random() % std::size(alphabet)];
            list.Add(item);
        }
        const Text text = list.CommaText();
        MaskList back;
        back.SetCommaText(text);
        ASSERT_EQ(back.Items(), list.Items()) << "comma text: " << ToUtf8(text);
        EXPECT_EQ(ParseCommaText(text), list.Items()) << "comma text: " << ToUtf8(text);
    }
}

TEST(MaskListTest, SortDroppingDuplicatesKeepsTheFirstOfEqualEntries) {
    struct Entry {
        Text name;
        int value;
    };
    std::vector<Entry> entries{{u"b.txt", 1}, {u"A.txt", 2}, {u"B.TXT", 3},
                               {u"c.txt", 4}, {u"a.txt", 5}, {u"b.txt", 6}};
    SortDroppingDuplicates(entries, [](const Entry& e) -> TextView { return e.name; });
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, u"A.txt");
    EXPECT_EQ(entries[0].value, 2);
    EXPECT_EQ(entries[1].name, u"b.txt");
    EXPECT_EQ(entries[1].value, 1);
    EXPECT_EQ(entries[2].name, u"c.txt");
    EXPECT_EQ(entries[2].value, 4);

    // Already in order (the common case of a listing): left as it is.
    std::vector<Entry> ordered{{u"a", 1}, {u"B", 2}, {u"c", 3}};
    SortDroppingDuplicates(ordered, [](const Entry& e) -> TextView { return e.name; });
    ASSERT_EQ(ordered.size(), 3u);
    EXPECT_EQ(ordered[1].name, u"B");

    // Equal neighbours in otherwise ascending order are still reduced to the first.
    std::vector<Entry> neighbours{{u"a", 1}, {u"A", 2}, {u"b", 3}};
    SortDroppingDuplicates(neighbours, [](const Entry& e) -> TextView { return e.name; });
    ASSERT_EQ(neighbours.size(), 2u);
    EXPECT_EQ(neighbours[0].value, 1);
}

} // namespace
