// A compact form of a 24-bit picture, for pictures stored in an executable and drawn at
// start-up: a 40-byte header laid out as a BITMAPINFOHEADER (so a bitmap resource holds
// it and shows its size), then the pixels coded as differences with runs of zeros.
//
// Header (little-endian): size 40, width, minus the height (the rows are top-down), one
// plane, 24 bits a pixel, the compression kDeltaBitmapCompression, the size of the coded
// data (all bytes after the header), then 16 bytes the decoder does not read.
//
// Coded data: the pixels, top row first, each blue, green and red, form one stream of
// bytes; each byte is stored as its difference (modulo 256) to the same byte of the pixel
// before it in the stream (the first pixel's to zero). That stream is written as tokens:
// a byte t below 0x80 is followed by t + 1 differences as they are; a byte t from 0x80 up
// stands for t - 0x7F differences of zero. The tokens give exactly width x height x 3
// differences, and nothing follows them.
//
// Windows-free; the decoder reads only the given bytes and rejects anything else.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The header's compression value: the characters "DLTR".
inline constexpr uint32_t kDeltaBitmapCompression = 0x52544C44;
inline constexpr size_t kDeltaBitmapHeaderSize = 40;
// The largest width and height either side accepts.
inline constexpr int kDeltaBitmapMaxSide = 0x4000;

// A picture's pixels, top row first, 3 bytes each (blue, green, red), rows not padded.
struct TBgrPixels {
    int width = 0, height = 0;
    std::vector<uint8_t> bgr;
    bool operator==(const TBgrPixels&) const = default;
};

// The coded form, header included. Raises an Exception when a side is not between 1 and
// kDeltaBitmapMaxSide or the pixels are not width x height x 3 bytes.
std::vector<uint8_t> EncodeDeltaBitmap(const TBgrPixels& picture);

// True when the bytes begin with a header whose compression is kDeltaBitmapCompression,
// valid or not.
bool IsDeltaBitmap(std::span<const uint8_t> bytes);

// The picture; nothing when the bytes are not exactly a valid coded form (header fields,
// sizes, tokens running past the picture or ending before it, bytes after it).
std::optional<TBgrPixels> DecodeDeltaBitmap(std::span<const uint8_t> bytes);
