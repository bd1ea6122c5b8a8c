// libFuzzer target: the compact picture form the wizard draws its banner from.
//
// Properties:
//   - decoding any bytes reads and writes only inside its buffers (AddressSanitizer) and
//     gives either nothing or a picture of the header's size; such a picture, coded again,
//     decodes to itself;
//   - coded data behind a valid header (the fuzzer's tokens) decodes the same way;
//   - any picture (width from the first byte, the pixels from the rest, whole rows) codes
//     to a form that decodes to exactly that picture and is at most one byte in 128
//     larger than its pixels, header aside.
#include "FuzzSupport.h"
#include "base/DeltaBitmap.h"

namespace {

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetU32(std::span<const uint8_t> bytes, size_t at) {
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
}

void CheckDecoded(std::span<const uint8_t> bytes) {
    const auto picture = DecodeDeltaBitmap(bytes);
    if (!picture)
        return;
    FUZZ_CHECK(IsDeltaBitmap(bytes));
    FUZZ_CHECK(picture->width == static_cast<int32_t>(GetU32(bytes, 4)));
    FUZZ_CHECK(picture->height == -static_cast<int32_t>(GetU32(bytes, 8)));
    FUZZ_CHECK(picture->bgr.size() == size_t(picture->width) * size_t(picture->height) * 3);
    FUZZ_CHECK(DecodeDeltaBitmap(EncodeDeltaBitmap(*picture)) == picture);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input({data, size});
    const uint8_t mode = input.Byte() % 3;
    if (mode == 0) {
        CheckDecoded(input.Rest());
    } else if (mode == 1) {
        // A valid header of a small picture, then the fuzzer's tokens.
        const int width = input.Byte() % 40 + 1;
        const int height = input.Byte() % 40 + 1;
        std::vector<uint8_t> bytes =
            EncodeDeltaBitmap({width, height, std::vector<uint8_t>(size_t(width) * height * 3)});
        bytes.resize(kDeltaBitmapHeaderSize);
        const auto tokens = input.Rest();
        bytes.insert(bytes.end(), tokens.begin(), tokens.end());
        PutU32(bytes, 20, static_cast<uint32_t>(tokens.size()));
        CheckDecoded(bytes);
    } else {
        const int width = input.Byte() % 64 + 1;
        const auto rest = input.Rest();
        const int height = static_cast<int>(rest.size() / (size_t(width) * 3));
        if (height == 0)
            return 0;
        const TBgrPixels picture{
            width, height,
            std::vector<uint8_t>(rest.begin(), rest.begin() + size_t(width) * height * 3)};
        const std::vector<uint8_t> coded = EncodeDeltaBitmap(picture);
        FUZZ_CHECK(coded.size() <=
                   kDeltaBitmapHeaderSize + picture.bgr.size() + picture.bgr.size() / 128 + 1);
        FUZZ_CHECK(DecodeDeltaBitmap(coded) == picture);
    }
    return 0;
}
