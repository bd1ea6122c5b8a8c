#include "TestBytes.h"

std::vector<uint8_t> Utf16Bytes(TextView text, bool bigEndian, bool withMark) {
    std::vector<uint8_t> bytes;
    auto put = [&](char16_t ch) {
        const auto low = static_cast<uint8_t>(ch & 0xFF);
        const auto high = static_cast<uint8_t>(ch >> 8);
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    };
    if (withMark)
        put(u'\xFEFF');
    for (char16_t ch : text)
        put(ch);
    return bytes;
}

std::vector<uint8_t> Utf8Bytes(TextView text, bool withMark) {
    const std::string utf8 = (withMark ? "\xEF\xBB\xBF" : "") + ToUtf8(text);
    return {utf8.begin(), utf8.end()};
}
