// Lookups of the text lists: first match, letter case ignored.
#include "base/TextList.h"

#include <gtest/gtest.h>

namespace {

TEST(TextListTest, IndexOfIgnoresCaseAndGivesFirstMatch) {
    TextList list;
    list.Add(u"C:\\Program Files (x86)\\MetaTrader 4\\");
    list.Add(u"D:\\MT4\\");
    list.Add(u"c:\\program files (x86)\\metatrader 4\\");
    list.Add(u"C:\\\xC4rger\\");

    EXPECT_EQ(list.IndexOf(u"C:\\Program Files (x86)\\MetaTrader 4\\"), 0);
    EXPECT_EQ(list.IndexOf(u"C:\\PROGRAM FILES (X86)\\METATRADER 4\\"), 0);
    EXPECT_EQ(list.IndexOf(u"d:\\mt4\\"), 1);
    EXPECT_EQ(list.IndexOf(u"c:\\\xE4rger\\"), 3);
    EXPECT_EQ(list.IndexOf(u"D:\\MT4"), -1);
    EXPECT_EQ(list.IndexOf(u"D:\\MT4\\\\"), -1);
    EXPECT_EQ(list.IndexOf(u"E:\\MT4\\"), -1);
    EXPECT_EQ(list.IndexOf(u""), -1);
}

TEST(TextListTest, EmptyListFindsNothing) {
    TextList list;
    EXPECT_EQ(list.IndexOf(u"C:\\"), -1);
    EXPECT_EQ(list.IndexOf(u""), -1);
    list.Add(u"");
    EXPECT_EQ(list.IndexOf(u""), 0);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.IndexOf(u""), -1);
}

} // namespace
