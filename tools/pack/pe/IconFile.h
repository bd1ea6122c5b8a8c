// Icon files (.ico) and the icon-group resource built from them. Pure byte work: a .ico
// holds a directory and the images; in an executable each image becomes an RT_ICON
// resource of its own number and an RT_GROUP_ICON resource lists them by number.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct TIconImage {
    uint8_t width = 0;  // 0 means 256
    uint8_t height = 0; // 0 means 256
    uint8_t colorCount = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    std::vector<uint8_t> data; // the image as stored: a DIB without file header, or a PNG
};

// The images of a .ico file, in its order. Raises an Exception naming what is wrong when
// the bytes are no icon file (wrong header, no image, an image outside the file).
std::vector<TIconImage> ParseIconFile(std::span<const uint8_t> bytes);

// The RT_GROUP_ICON bytes for these images, numbered firstId, firstId + 1, ...
std::vector<uint8_t> BuildIconGroup(std::span<const TIconImage> images, uint16_t firstId);

// One entry of an RT_GROUP_ICON resource.
struct TIconGroupEntry {
    int width = 0; // pixels, 256 for a stored 0
    int height = 0;
    int bitCount = 0;
    uint32_t bytes = 0;
    uint16_t id = 0;
};

// The entries of an RT_GROUP_ICON resource; an Exception when the bytes are too short.
std::vector<TIconGroupEntry> ParseIconGroup(std::span<const uint8_t> bytes);
