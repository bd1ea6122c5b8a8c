// Folder path helpers: trailing delimiter and folder part.
#include "base/PathText.h"

#include <gtest/gtest.h>

namespace {

struct PathCase {
    const char16_t* path;
    const char16_t* expected;
};

std::ostream& operator<<(std::ostream& os, const PathCase& c) {
    return os << ToUtf8(c.path);
}

const PathCase kTrailingCases[] = {
    {u"C:\\MT4", u"C:\\MT4\\"},
    {u"C:\\MT4\\", u"C:\\MT4\\"},
    {u"C:", u"C:\\"},
    {u"C:\\", u"C:\\"},
    {u"\\\\server\\share", u"\\\\server\\share\\"},
    {u"", u"\\"},
    {u"C:\\MT4/", u"C:\\MT4/\\"},
};

class IncludeTrailingDelimiterTest : public testing::TestWithParam<PathCase> {};

TEST_P(IncludeTrailingDelimiterTest, Appends) {
    EXPECT_EQ(IncludeTrailingDelimiter(GetParam().path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, IncludeTrailingDelimiterTest, testing::ValuesIn(kTrailingCases));

const PathCase kFileDirCases[] = {
    {u"C:\\MT4\\terminal.exe", u"C:\\MT4"},
    {u"C:\\terminal.exe", u"C:\\"},
    {u"C:\\Program Files (x86)\\MetaTrader 4\\", u"C:\\Program Files (x86)\\MetaTrader 4"},
    {u"C:\\", u"C:\\"},
    {u"C:", u"C:"},
    {u"C:terminal.exe", u"C:"},
    {u"\\\\server\\share\\terminal.exe", u"\\\\server\\share"},
    {u"\\\\server\\x", u"\\\\server"},
    {u"\\\\server", u"\\\\"},
    {u"\\\\", u"\\\\"},
    {u"\\terminal.exe", u"\\"},
    {u"C:\\MT4\\\\terminal.exe", u"C:\\MT4\\\\"},
    {u"terminal.exe", u""},
    {u"", u""},
};

class ExtractFileDirTest : public testing::TestWithParam<PathCase> {};

TEST_P(ExtractFileDirTest, GivesFolderPart) {
    EXPECT_EQ(ExtractFileDir(GetParam().path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ExtractFileDirTest, testing::ValuesIn(kFileDirCases));

} // namespace
