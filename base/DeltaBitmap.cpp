#include "DeltaBitmap.h"

#include "Exception.h"

namespace {

constexpr uint8_t kFirstRunToken = 0x80;
constexpr size_t kLongestToken = 128; // differences one token gives at most
constexpr size_t kPixelBytes = 3;

uint32_t ReadU32(std::span<const uint8_t> bytes, size_t at) {
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
}

uint16_t ReadU16(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

void WriteU32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

bool ValidSide(int64_t side) {
    return side >= 1 && side <= kDeltaBitmapMaxSide;
}

} // namespace

std::vector<uint8_t> EncodeDeltaBitmap(const TBgrPixels& picture) {
    if (!ValidSide(picture.width) || !ValidSide(picture.height) ||
        picture.bgr.size() != size_t(picture.width) * size_t(picture.height) * kPixelBytes)
        throw Exception(u"The picture's size does not match its pixels");
    const std::vector<uint8_t>& p = picture.bgr;
    std::vector<uint8_t> diff(p.size());
    for (size_t i = 0; i < p.size(); ++i)
        diff[i] = static_cast<uint8_t>(p[i] - (i >= kPixelBytes ? p[i - kPixelBytes] : 0));

    std::vector<uint8_t> out(kDeltaBitmapHeaderSize);
    for (size_t i = 0; i < diff.size();) {
        size_t run = 0;
        while (i + run < diff.size() && diff[i + run] == 0 && run < kLongestToken)
            ++run;
        if (run > 0) {
            out.push_back(static_cast<uint8_t>(kFirstRunToken - 1 + run));
            i += run;
            continue;
        }
        // Differences as they are, up to the next two zeros (one zero costs as much
        // inside the literal as a token of its own).
        size_t literal = 0;
        while (i + literal < diff.size() && literal < kLongestToken &&
               !(diff[i + literal] == 0 && i + literal + 1 < diff.size() &&
                 diff[i + literal + 1] == 0))
            ++literal;
        out.push_back(static_cast<uint8_t>(literal - 1));
        out.insert(out.end(), diff.begin() + i, diff.begin() + i + literal);
        i += literal;
    }

    WriteU32(out, 0, kDeltaBitmapHeaderSize);
    WriteU32(out, 4, static_cast<uint32_t>(picture.width));
    WriteU32(out, 8, static_cast<uint32_t>(-picture.height));
    out[12] = 1;  // planes
    out[14] = 24; // bits a pixel
    WriteU32(out, 16, kDeltaBitmapCompression);
    WriteU32(out, 20, static_cast<uint32_t>(out.size() - kDeltaBitmapHeaderSize));
    return out;
}

bool IsDeltaBitmap(std::span<const uint8_t> bytes) {
    return bytes.size() >= kDeltaBitmapHeaderSize && ReadU32(bytes, 16) == kDeltaBitmapCompression;
}

std::optional<TBgrPixels> DecodeDeltaBitmap(std::span<const uint8_t> bytes) {
    if (!IsDeltaBitmap(bytes) || ReadU32(bytes, 0) != kDeltaBitmapHeaderSize ||
        ReadU16(bytes, 12) != 1 || ReadU16(bytes, 14) != 24 ||
        ReadU32(bytes, 20) != bytes.size() - kDeltaBitmapHeaderSize)
        return std::nullopt;
    const int64_t width = static_cast<int32_t>(ReadU32(bytes, 4));
    const int64_t height = -int64_t{static_cast<int32_t>(ReadU32(bytes, 8))};
    if (!ValidSide(width) || !ValidSide(height))
        return std::nullopt;
    const std::span<const uint8_t> coded = bytes.subspan(kDeltaBitmapHeaderSize);
    const size_t total = size_t(width) * size_t(height) * kPixelBytes;
    // Each token gives at most kLongestToken differences: a header promising more than
    // the data can give is refused before anything is allocated for it.
    if (total / kLongestToken > coded.size())
        return std::nullopt;

    TBgrPixels picture{static_cast<int>(width), static_cast<int>(height), {}};
    picture.bgr.resize(total);
    uint8_t* out = picture.bgr.data();
    size_t done = 0;
    for (size_t at = 0; at < coded.size();) {
        const uint8_t token = coded[at++];
        if (token >= kFirstRunToken) {
            const size_t run = size_t{token} - (kFirstRunToken - 1);
            if (run > total - done)
                return std::nullopt;
            for (size_t end = done + run; done < end; ++done)
                out[done] = done >= kPixelBytes ? out[done - kPixelBytes] : 0;
        } else {
            const size_t literal = size_t{token} + 1;
            if (literal > total - done || literal > coded.size() - at)
                return std::nullopt;
            for (size_t end = done + literal; done < end; ++done, ++at)
                out[done] = static_cast<uint8_t>(
                    coded[at] + (done >= kPixelBytes ? out[done - kPixelBytes] : 0));
        }
    }
    if (done != total)
        return std::nullopt;
    return picture;
}
