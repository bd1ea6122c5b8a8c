// The version resource of packed installers as pure byte work: the numbers taken from a
// free version text, the strings taken from the package, and the resource read back.
// (The Windows API reading it out of a packed installer is in PackToolTest.)
#include "tools/pack/pe/VersionResource.h"
#include "base/Exception.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

struct NumberCase {
    std::u16string_view text;
    TVersionNumber number;
};

TEST(VersionNumberTest, FromFreeText) {
    const NumberCase cases[] = {
        {u"v2.0", {2, 0, 0, 0}},
        {u"4.2.1.7", {4, 2, 1, 7}},
        {u"Version 10.3 Build 1450", {10, 3, 0, 0}},
        {u"Release 2.10 beta 3", {2, 10, 0, 0}},
        {u"1.2.3.4.5", {1, 2, 3, 4}},
        {u"2024-05", {2024, 0, 0, 0}},
        {u"3.", {3, 0, 0, 0}},
        {u"3..4", {3, 0, 0, 0}},
        {u"v1.02", {1, 2, 0, 0}},
        {u"99999.1", {65535, 1, 0, 0}},
        {u"0000000000000000000007", {7, 0, 0, 0}},
        {u"", {0, 0, 0, 0}},
        {u"beta", {0, 0, 0, 0}},
        {u"\uFF13.1", {1, 0, 0, 0}}, // a full-width digit is no ASCII digit
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(VersionNumberFrom(c.text), c.number) << ToUtf8(c.text);
}

TEST(VersionNumberTest, Text) {
    EXPECT_EQ(VersionNumberText({4, 2, 0, 0}), u"4.2.0.0");
    EXPECT_EQ(VersionNumberText({65535, 10, 3, 1}), u"65535.10.3.1");
}

struct InfoCase {
    std::string name;
    std::u16string_view productName, productVersion, company, copyright;
    std::vector<std::pair<Text, Text>> strings;
    TVersionNumber number;
};

TEST(InstallerVersionInfoTest, StringsFromThePackageAndTheOptions) {
    const InfoCase cases[] = {
        {"everything",
         u"Nordlicht",
         u"v3.1 Pro",
         u"Nordlicht GmbH",
         u"\u00a9 2026 Nordlicht",
         {{u"CompanyName", u"Nordlicht GmbH"},
          {u"FileDescription", u"Nordlicht Setup"},
          {u"FileVersion", u"3.1.0.0"},
          {u"LegalCopyright", u"\u00a9 2026 Nordlicht"},
          {u"ProductName", u"Nordlicht"},
          {u"ProductVersion", u"v3.1 Pro"}},
         {3, 1, 0, 0}},
        {"no options",
         u"Pilot-Pack",
         u"v2.0",
         u"",
         u"",
         {{u"FileDescription", u"Pilot-Pack Setup"},
          {u"FileVersion", u"2.0.0.0"},
          {u"ProductName", u"Pilot-Pack"},
          {u"ProductVersion", u"v2.0"}},
         {2, 0, 0, 0}},
        {"empty branding",
         u"",
         u"",
         u"",
         u"",
         {{u"FileDescription", u"Setup"}, {u"FileVersion", u"0.0.0.0"}},
         {0, 0, 0, 0}},
    };
    for (const InfoCase& c : cases) {
        const TVersionInfo info =
            InstallerVersionInfo(c.productName, c.productVersion, c.company, c.copyright);
        EXPECT_EQ(info.strings, c.strings) << c.name;
        EXPECT_EQ(info.fileVersion, c.number) << c.name;
        EXPECT_EQ(info.productVersion, c.number) << c.name;
    }
}

uint16_t Word(const Bytes& b, size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}

TEST(VersionResourceTest, ReadsBackWhatItWrites) {
    TVersionInfo info = InstallerVersionInfo(u"Z\u00fcrich Signals", u"Edition 2026.4 (x)", u"A",
                                             u"Copyright with an odd length!");
    info.productVersion = {1, 2, 3, 4};
    const Bytes bytes = BuildVersionResource(info);
    const TVersionInfo back = ParseVersionResource(bytes);
    EXPECT_EQ(back.fileVersion, (TVersionNumber{2026, 4, 0, 0}));
    EXPECT_EQ(back.productVersion, (TVersionNumber{1, 2, 3, 4}));
    EXPECT_EQ(back.strings, info.strings);
    EXPECT_EQ(back.String(u"ProductName"), u"Z\u00fcrich Signals");
    EXPECT_EQ(back.String(u"NoSuchString"), u"");

    // The layout Windows reads: the root's length is the resource's, its key
    // VS_VERSION_INFO, the fixed information (signature FEEF04BD) on a 32-bit boundary.
    EXPECT_EQ(Word(bytes, 0), bytes.size());
    EXPECT_EQ(Word(bytes, 2), 52u);
    EXPECT_EQ(Word(bytes, 4), 0u);
    const Text key = u"VS_VERSION_INFO";
    for (size_t i = 0; i < key.size(); ++i)
        EXPECT_EQ(Word(bytes, 6 + 2 * i), key[i]);
    EXPECT_EQ(Word(bytes, 40), 0x04BDu); // 6 + 32 key bytes, aligned to 40
    EXPECT_EQ(Word(bytes, 42), 0xFEEFu);
}

TEST(VersionResourceTest, RefusesBrokenBytes) {
    const Bytes good = BuildVersionResource(InstallerVersionInfo(u"P", u"1.0", u"", u""));
    Bytes longer = good; // the root claims more bytes than there are
    longer[0] = uint8_t(good.size() + 8);
    Bytes wrongKey = good;
    wrongKey[6] = 'X';
    Bytes wrongSignature = good;
    wrongSignature[40] = 0;
    const std::pair<std::string, Bytes> broken[] = {
        {"empty", {}},
        {"cut short", Bytes(good.begin(), good.begin() + 30)},
        {"too long a root", longer},
        {"another key", wrongKey},
        {"no fixed information", wrongSignature},
    };
    for (const auto& [name, bytes] : broken)
        EXPECT_THROW(ParseVersionResource(bytes), Exception) << name;
    // The root records the whole length: every shorter cut is refused, never read beyond.
    for (size_t size = 0; size < good.size(); ++size)
        EXPECT_THROW(ParseVersionResource(std::span(good.data(), size)), Exception) << size;
}

} // namespace
