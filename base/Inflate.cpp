#include "Inflate.h"

#include <algorithm>
#include <array>

namespace {

constexpr int kMaxBits = 15;

// Reading the stream bit by bit, least significant bit first; running past the end sets
// failed and gives zeros.
struct TBitReader {
    std::span<const uint8_t> in;
    size_t pos = 0;
    uint32_t bits = 0;
    int count = 0;
    bool failed = false;

    uint32_t Take(int need) {
        while (count < need) {
            if (pos >= in.size()) {
                failed = true;
                return 0;
            }
            bits |= static_cast<uint32_t>(in[pos++]) << count;
            count += 8;
        }
        const uint32_t value = bits & ((1u << need) - 1);
        bits >>= need;
        count -= need;
        return value;
    }
    void DropToByte() {
        bits = 0;
        count = 0;
    }
};

// A canonical Huffman code: how many codes of each length, and the symbols in code order.
struct THuffman {
    std::array<uint16_t, kMaxBits + 1> counts{};
    std::array<uint16_t, 288> symbols{};

    // False when the lengths are over-subscribed. An incomplete code is allowed (a single
    // distance code is); a code it lacks fails when read.
    bool Build(const uint8_t* lengths, int n) {
        counts.fill(0);
        for (int i = 0; i < n; ++i)
            ++counts[lengths[i]];
        if (counts[0] == n)
            return true;
        int left = 1;
        for (int len = 1; len <= kMaxBits; ++len) {
            left <<= 1;
            left -= counts[len];
            if (left < 0)
                return false;
        }
        std::array<uint16_t, kMaxBits + 1> offsets{};
        for (int len = 1; len < kMaxBits; ++len)
            offsets[len + 1] = static_cast<uint16_t>(offsets[len] + counts[len]);
        for (int i = 0; i < n; ++i)
            if (lengths[i] != 0)
                symbols[offsets[lengths[i]]++] = static_cast<uint16_t>(i);
        return true;
    }

    // The next symbol, or -1 when the bits form no code.
    int Decode(TBitReader& r) const {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            code |= static_cast<int>(r.Take(1));
            if (r.failed)
                return -1;
            const int count = counts[len];
            if (code - count < first)
                return symbols[static_cast<size_t>(index + (code - first))];
            index += count;
            first += count;
            first <<= 1;
            code <<= 1;
        }
        return -1;
    }
};

constexpr uint16_t kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                  33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                  1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                  6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// One compressed block's symbols into out.
bool InflateCodes(TBitReader& r, const THuffman& lengths, const THuffman& distances,
                  std::vector<uint8_t>& out, size_t maxSize) {
    for (;;) {
        const int symbol = lengths.Decode(r);
        if (symbol < 0)
            return false;
        if (symbol < 256) {
            if (out.size() >= maxSize)
                return false;
            out.push_back(static_cast<uint8_t>(symbol));
            continue;
        }
        if (symbol == 256)
            return true;
        const int l = symbol - 257;
        if (l >= 29)
            return false;
        const size_t length = kLengthBase[l] + r.Take(kLengthExtra[l]);
        const int d = distances.Decode(r);
        if (d < 0 || d >= 30)
            return false;
        const size_t distance = kDistBase[d] + r.Take(kDistExtra[d]);
        if (r.failed || distance > out.size() || out.size() + length > maxSize)
            return false;
        const size_t from = out.size() - distance;
        for (size_t i = 0; i < length; ++i)
            out.push_back(out[from + i]);
    }
}

bool FixedCodes(THuffman& lengths, THuffman& distances) {
    uint8_t l[288];
    for (int i = 0; i < 288; ++i)
        l[i] = static_cast<uint8_t>(i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8);
    uint8_t d[30];
    for (uint8_t& x : d)
        x = 5;
    return lengths.Build(l, 288) && distances.Build(d, 30);
}

bool DynamicCodes(TBitReader& r, THuffman& lengths, THuffman& distances) {
    static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                           11, 4,  12, 3, 13, 2, 14, 1, 15};
    const int nlen = static_cast<int>(r.Take(5)) + 257;
    const int ndist = static_cast<int>(r.Take(5)) + 1;
    const int ncode = static_cast<int>(r.Take(4)) + 4;
    if (r.failed || nlen > 286 || ndist > 30)
        return false;
    uint8_t codeLengths[19] = {};
    for (int i = 0; i < ncode; ++i)
        codeLengths[kOrder[i]] = static_cast<uint8_t>(r.Take(3));
    THuffman code;
    if (r.failed || !code.Build(codeLengths, 19))
        return false;
    uint8_t all[286 + 30] = {};
    int i = 0;
    while (i < nlen + ndist) {
        const int symbol = code.Decode(r);
        if (symbol < 0)
            return false;
        if (symbol < 16) {
            all[i++] = static_cast<uint8_t>(symbol);
            continue;
        }
        uint8_t value = 0;
        int repeat;
        if (symbol == 16) {
            if (i == 0)
                return false;
            value = all[i - 1];
            repeat = 3 + static_cast<int>(r.Take(2));
        } else if (symbol == 17) {
            repeat = 3 + static_cast<int>(r.Take(3));
        } else {
            repeat = 11 + static_cast<int>(r.Take(7));
        }
        if (r.failed || i + repeat > nlen + ndist)
            return false;
        while (repeat-- > 0)
            all[i++] = value;
    }
    if (all[256] == 0) // no end-of-block code
        return false;
    return lengths.Build(all, nlen) && distances.Build(all + nlen, ndist);
}

uint32_t ReadLe32(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

} // namespace

std::optional<std::vector<uint8_t>> Inflate(std::span<const uint8_t> stream, size_t maxSize) {
    TBitReader r{stream};
    std::vector<uint8_t> out;
    bool last = false;
    while (!last) {
        last = r.Take(1) != 0;
        const uint32_t type = r.Take(2);
        if (r.failed)
            return std::nullopt;
        if (type == 0) {
            r.DropToByte();
            if (r.pos + 4 > stream.size())
                return std::nullopt;
            const uint32_t len = stream[r.pos] | stream[r.pos + 1] << 8;
            const uint32_t nlen = stream[r.pos + 2] | stream[r.pos + 3] << 8;
            r.pos += 4;
            if ((len ^ 0xFFFFu) != nlen || r.pos + len > stream.size() ||
                out.size() + len > maxSize)
                return std::nullopt;
            out.insert(out.end(), stream.begin() + static_cast<std::ptrdiff_t>(r.pos),
                       stream.begin() + static_cast<std::ptrdiff_t>(r.pos + len));
            r.pos += len;
            continue;
        }
        THuffman lengths, distances;
        if (type == 3 ||
            !(type == 1 ? FixedCodes(lengths, distances) : DynamicCodes(r, lengths, distances)))
            return std::nullopt;
        if (!InflateCodes(r, lengths, distances, out, maxSize))
            return std::nullopt;
    }
    return out;
}

std::optional<std::vector<uint8_t>> Gunzip(std::span<const uint8_t> member, size_t maxSize) {
    // ID1 ID2 CM FLG MTIME(4) XFL OS
    if (member.size() < 18 || member[0] != 0x1F || member[1] != 0x8B || member[2] != 8)
        return std::nullopt;
    const uint8_t flags = member[3];
    if (flags & 0xE0)
        return std::nullopt;
    size_t pos = 10;
    const size_t end = member.size() - 8; // the trailer
    if (flags & 0x04) {                   // FEXTRA
        if (pos + 2 > end)
            return std::nullopt;
        pos += 2 + (member[pos] | member[pos + 1] << 8);
    }
    for (const uint8_t flag : {uint8_t{0x08}, uint8_t{0x10}}) { // FNAME, FCOMMENT
        if (!(flags & flag))
            continue;
        while (pos < end && member[pos] != 0)
            ++pos;
        ++pos;
    }
    if (flags & 0x02) // FHCRC
        pos += 2;
    if (pos > end)
        return std::nullopt;
    auto out = Inflate(member.subspan(pos, end - pos), maxSize);
    if (!out || ReadLe32(member, end) != Crc32(*out) ||
        ReadLe32(member, end + 4) != static_cast<uint32_t>(out->size()))
        return std::nullopt;
    return out;
}

std::vector<uint8_t> GzipStored(std::span<const uint8_t> bytes) {
    // ID1 ID2 CM=8 FLG=0 MTIME=0 XFL=0 OS=255 (unknown)
    std::vector<uint8_t> out{0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 0xFF};
    const auto le = [&](uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    // Blocks of at most 65535 bytes, each on a byte boundary: BFINAL, BTYPE 00, then LEN
    // and its complement NLEN. Nothing to store is one empty final block.
    size_t pos = 0;
    do {
        const size_t len = std::min<size_t>(bytes.size() - pos, 0xFFFF);
        out.push_back(pos + len == bytes.size() ? 1 : 0);
        le(static_cast<uint32_t>(len), 2);
        le(static_cast<uint32_t>(len) ^ 0xFFFFu, 2);
        out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                   bytes.begin() + static_cast<std::ptrdiff_t>(pos + len));
        pos += len;
    } while (pos < bytes.size());
    le(Crc32(bytes), 4);
    le(static_cast<uint32_t>(bytes.size()), 4);
    return out;
}

uint32_t Crc32(std::span<const uint8_t> bytes) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (const uint8_t b : bytes)
        crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}
