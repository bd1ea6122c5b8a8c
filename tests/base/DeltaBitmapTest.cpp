// The compact picture form: pictures read back exactly, the coding is compact where the
// pixels repeat, and damaged or foreign bytes are refused (the native build runs this
// under AddressSanitizer, so a read or write out of bounds fails it too).
#include "base/DeltaBitmap.h"
#include "base/Exception.h"

#include <gtest/gtest.h>

namespace {

// A small deterministic generator, so every run sees the same pictures.
class Noise {
public:
    uint8_t Next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint8_t>(state_ >> 56);
    }

private:
    uint64_t state_ = 42;
};

TBgrPixels Picture(int width, int height, uint8_t (*pixel)(int x, int y, int channel, Noise&)) {
    Noise noise;
    TBgrPixels picture{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                picture.bgr.push_back(pixel(x, y, c, noise));
    return picture;
}

struct PictureCase {
    const char* name;
    TBgrPixels picture;
};

std::vector<PictureCase> Pictures() {
    return {
        {"one pixel", Picture(1, 1, [](int, int, int c, Noise&) { return uint8_t(200 + c); })},
        {"one black pixel", Picture(1, 1, [](int, int, int, Noise&) { return uint8_t(0); })},
        // Runs of zeros longer than one token.
        {"flat", Picture(300, 3, [](int, int, int c, Noise&) { return uint8_t(40 * c + 1); })},
        // Literals longer than one token.
        {"noise", Picture(61, 7, [](int, int, int, Noise& n) { return n.Next(); })},
        {"gradient",
         Picture(165, 315, [](int x, int y, int c, Noise&) { return uint8_t(x + 2 * y + c); })},
        // Single zeros inside literals, pairs that end them, stripes and noise mixed.
        {"mixed", Picture(97, 41,
                          [](int x, int y, int c, Noise& n) {
                              if (y % 3 == 0)
                                  return uint8_t(n.Next() & 3);
                              if (x % 7 < 3)
                                  return uint8_t(c * 50);
                              return n.Next();
                          })},
        {"column", Picture(1, 513, [](int, int y, int c, Noise&) { return uint8_t(y / 9 + c); })},
    };
}

TEST(DeltaBitmapTest, PicturesReadBackExactly) {
    for (const PictureCase& c : Pictures()) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> coded = EncodeDeltaBitmap(c.picture);
        EXPECT_TRUE(IsDeltaBitmap(coded));
        const auto decoded = DecodeDeltaBitmap(coded);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->width, c.picture.width);
        EXPECT_EQ(decoded->height, c.picture.height);
        EXPECT_TRUE(*decoded == c.picture);
    }
}

TEST(DeltaBitmapTest, HeaderIsABitmapHeaderOfTheCodedForm) {
    const TBgrPixels picture = Pictures()[4].picture; // gradient, 165 x 315
    const std::vector<uint8_t> coded = EncodeDeltaBitmap(picture);
    auto u32 = [&](size_t at) {
        return uint32_t(coded[at] | coded[at + 1] << 8 | coded[at + 2] << 16 | coded[at + 3] << 24);
    };
    EXPECT_EQ(u32(0), 40u);
    EXPECT_EQ(static_cast<int32_t>(u32(4)), 165);
    EXPECT_EQ(static_cast<int32_t>(u32(8)), -315);
    EXPECT_EQ(coded[12] | coded[13] << 8, 1);
    EXPECT_EQ(coded[14] | coded[15] << 8, 24);
    EXPECT_EQ(u32(16), kDeltaBitmapCompression);
    EXPECT_EQ(u32(20), coded.size() - 40);
    // Bands of one colour, as a banner's background: a small fraction of its pixels.
    const TBgrPixels bands = Picture(
        165, 315, [](int, int y, int c, Noise&) { return uint8_t((y / 10) * 30 + 7 * c + 1); });
    EXPECT_LT(EncodeDeltaBitmap(bands).size(), bands.bgr.size() / 20);
    // A flat picture is about one byte for every 128.
    const TBgrPixels flat = Pictures()[2].picture;
    EXPECT_LE(EncodeDeltaBitmap(flat).size(), 40 + 1 + 3 + flat.bgr.size() / 128 + 1);
}

TEST(DeltaBitmapTest, EncoderRefusesPixelsThatDoNotMatchTheSize) {
    const TBgrPixels wrong[] = {
        {2, 2, std::vector<uint8_t>(11)},
        {0, 1, {}},
        {1, 0, {}},
        {kDeltaBitmapMaxSide + 1, 1, std::vector<uint8_t>((kDeltaBitmapMaxSide + 1) * 3)},
    };
    for (const TBgrPixels& picture : wrong)
        EXPECT_THROW(EncodeDeltaBitmap(picture), Exception);
}

TEST(DeltaBitmapTest, EveryShortenedOrLengthenedFormIsRefused) {
    for (const PictureCase& c : Pictures()) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> coded = EncodeDeltaBitmap(c.picture);
        for (size_t size = 0; size < coded.size(); ++size)
            ASSERT_FALSE(DecodeDeltaBitmap({coded.data(), size})) << size;
        // A byte more, with the header's data size still that of the picture, and with
        // the header's data size counting it.
        for (bool counted : {false, true}) {
            std::vector<uint8_t> longer = coded;
            longer.push_back(0x80);
            if (counted)
                ++longer[20];
            EXPECT_FALSE(DecodeDeltaBitmap(longer)) << counted;
        }
    }
}

TEST(DeltaBitmapTest, DamagedHeadersAreRefused) {
    const std::vector<uint8_t> coded = EncodeDeltaBitmap(Pictures()[5].picture);
    struct Damage {
        const char* name;
        size_t at;
        uint32_t value;
    };
    const Damage damages[] = {
        {"header size", 0, 41},
        {"width zero", 4, 0},
        {"width negative", 4, 0xFFFFFF9F},
        {"width too large", 4, kDeltaBitmapMaxSide + 1},
        {"width one more", 4, 98},
        {"height bottom-up", 8, 41},
        {"height zero", 8, 0},
        {"height too large", 8, uint32_t(-(kDeltaBitmapMaxSide + 1))},
        {"height one less", 8, uint32_t(-40)},
        {"planes and bits", 12, 0x00200001},
        {"compression", 16, 0},
        {"data size", 20, 3},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        std::vector<uint8_t> damaged = coded;
        for (int i = 0; i < 4; ++i)
            damaged[d.at + i] = static_cast<uint8_t>(d.value >> (8 * i));
        EXPECT_FALSE(DecodeDeltaBitmap(damaged));
    }
}

TEST(DeltaBitmapTest, LargestSizeWithLittleDataIsRefusedWithoutAllocating) {
    TBgrPixels small{1, 1, {1, 2, 3}};
    std::vector<uint8_t> coded = EncodeDeltaBitmap(small);
    const uint32_t side = kDeltaBitmapMaxSide;
    for (int i = 0; i < 4; ++i) {
        coded[4 + i] = static_cast<uint8_t>(side >> (8 * i));
        coded[8 + i] = static_cast<uint8_t>(uint32_t(-int32_t(side)) >> (8 * i));
    }
    EXPECT_FALSE(DecodeDeltaBitmap(coded));
}

// Any change of a coded byte gives a picture of the header's size or nothing; a token
// that runs past the picture or a literal past the data is refused.
TEST(DeltaBitmapTest, DamagedDataGivesThePicturesSizeOrNothing) {
    const std::vector<uint8_t> coded = EncodeDeltaBitmap(Pictures()[5].picture);
    size_t refused = 0;
    for (size_t at = 40; at < coded.size(); ++at)
        for (uint8_t value : {uint8_t(0x00), uint8_t(0x7F), uint8_t(0x80), uint8_t(0xFF)}) {
            std::vector<uint8_t> damaged = coded;
            damaged[at] = value;
            const auto decoded = DecodeDeltaBitmap(damaged);
            if (!decoded) {
                ++refused;
                continue;
            }
            ASSERT_EQ(decoded->width, 97);
            ASSERT_EQ(decoded->height, 41);
            ASSERT_EQ(decoded->bgr.size(), 97u * 41u * 3u);
        }
    EXPECT_GT(refused, 0u);

    // One pixel: a run of 4 zeros where 3 are due, and a literal of 4 with 3 given.
    auto onePixel = [&](std::vector<uint8_t> data) {
        std::vector<uint8_t> bytes = EncodeDeltaBitmap({1, 1, {0, 0, 0}});
        bytes.resize(40);
        bytes.insert(bytes.end(), data.begin(), data.end());
        bytes[20] = static_cast<uint8_t>(data.size());
        return DecodeDeltaBitmap(bytes);
    };
    EXPECT_TRUE(onePixel({0x82}));
    EXPECT_FALSE(onePixel({0x83}));
    EXPECT_TRUE(onePixel({0x02, 1, 2, 3}));
    EXPECT_FALSE(onePixel({0x03, 1, 2, 3}));
    EXPECT_FALSE(onePixel({0x02, 1, 2}));
    const auto nine = onePixel({0x00, 9, 0x81});
    ASSERT_TRUE(nine);
    EXPECT_EQ(nine->bgr, (std::vector<uint8_t>{9, 0, 0}));
}

} // namespace
