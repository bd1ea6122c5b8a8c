#include "IconFile.h"
#include "LittleEndian.h"

#include "base/Exception.h"

namespace {

uint16_t Word(std::span<const uint8_t> b, size_t at) {
    return uint16_t(b[at] | (b[at + 1] << 8));
}

uint32_t Dword(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
           (uint32_t(b[at + 3]) << 24);
}

} // namespace

std::vector<TIconImage> ParseIconFile(std::span<const uint8_t> bytes) {
    // ICONDIR: reserved 0, type 1 (icon), count; then 16-byte entries.
    if (bytes.size() < 6 || Word(bytes, 0) != 0 || Word(bytes, 2) != 1)
        throw Exception(u"no icon file (the header of a .ico file is missing)");
    const size_t count = Word(bytes, 4);
    if (count == 0)
        throw Exception(u"the icon file holds no image");
    if (bytes.size() < 6 + count * 16)
        throw Exception(u"the icon file is cut short in its directory");
    std::vector<TIconImage> images;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 6 + i * 16;
        const uint32_t size = Dword(bytes, at + 8);
        const uint32_t offset = Dword(bytes, at + 12);
        if (size == 0 || offset > bytes.size() || size > bytes.size() - offset)
            throw Exception(u"an image of the icon file lies outside the file");
        TIconImage image;
        image.width = bytes[at];
        image.height = bytes[at + 1];
        image.colorCount = bytes[at + 2];
        image.planes = Word(bytes, at + 4);
        image.bitCount = Word(bytes, at + 6);
        image.data.assign(bytes.begin() + offset, bytes.begin() + offset + size);
        images.push_back(std::move(image));
    }
    return images;
}

std::vector<uint8_t> BuildIconGroup(std::span<const TIconImage> images, uint16_t firstId) {
    // GRPICONDIR: reserved 0, type 1, count; then 14-byte entries ending in the number.
    std::vector<uint8_t> out;
    PutWord(out, 0);
    PutWord(out, 1);
    PutWord(out, uint16_t(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        const TIconImage& image = images[i];
        out.push_back(image.width);
        out.push_back(image.height);
        out.push_back(image.colorCount);
        out.push_back(0);
        PutWord(out, image.planes);
        PutWord(out, image.bitCount);
        PutDword(out, uint32_t(image.data.size()));
        PutWord(out, uint16_t(firstId + i));
    }
    return out;
}

std::vector<TIconGroupEntry> ParseIconGroup(std::span<const uint8_t> bytes) {
    if (bytes.size() < 6)
        throw Exception(u"the icon group is cut short");
    const size_t count = Word(bytes, 4);
    if (bytes.size() < 6 + count * 14)
        throw Exception(u"the icon group is cut short");
    std::vector<TIconGroupEntry> entries;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 6 + i * 14;
        entries.push_back({bytes[at] ? bytes[at] : 256, bytes[at + 1] ? bytes[at + 1] : 256,
                           Word(bytes, at + 6), Dword(bytes, at + 8), Word(bytes, at + 12)});
    }
    return entries;
}
