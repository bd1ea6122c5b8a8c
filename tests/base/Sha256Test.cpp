#include "base/Sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The test vectors of FIPS 180-4's examples and NIST's byte-oriented set, around the
// padding's edges (55, 56 and 64 bytes) too.
TEST(Sha256, KnownDigests) {
    const struct {
        std::string input;
        const char16_t* digest;
    } cases[] = {
        {"", u"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         u"248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), u"9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), u"b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), u"ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1000000, 'a'),
         u"cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DigestText(Sha256(Bytes(c.input))), c.digest) << c.input.size() << " bytes";
}

// Fed in uneven parts, the digest is that of the whole.
TEST(Sha256, PartsGiveTheDigestOfTheWhole) {
    std::string input;
    for (int i = 0; i < 1000; ++i)
        input += static_cast<char>(i * 7);
    const TSha256Digest whole = Sha256(Bytes(input));
    for (const size_t part : {1u, 3u, 63u, 64u, 65u, 200u}) {
        TSha256 hash;
        for (size_t at = 0; at < input.size(); at += part)
            hash.Update(Bytes(input).subspan(at, std::min(part, input.size() - at)));
        EXPECT_EQ(hash.Finish(), whole) << "parts of " << part;
    }
}

TEST(Sha256, DigestTextRoundTripsAndRefusesOtherText) {
    const TSha256Digest digest = Sha256(Bytes("abc"));
    TSha256Digest back{};
    ASSERT_TRUE(ParseDigestText(DigestText(digest), back));
    EXPECT_EQ(back, digest);
    Text upper = DigestText(digest);
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'f')
            c = static_cast<char16_t>(c - u'a' + u'A');
    ASSERT_TRUE(ParseDigestText(upper, back));
    EXPECT_EQ(back, digest);
    const Text good = DigestText(digest);
    Text badDigit = good;
    badDigit[0] = u'g';
    const std::vector<Text> bad = {Text(), good.substr(1), good + u"0", badDigit};
    for (const Text& text : bad)
        EXPECT_FALSE(ParseDigestText(text, back)) << ToUtf8(text);
}

} // namespace
