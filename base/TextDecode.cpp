#include "TextDecode.h"
#include "Platform.h"

namespace {

bool StartsWith(std::span<const uint8_t> bytes, std::initializer_list<uint8_t> mark) {
    if (bytes.size() < mark.size())
        return false;
    size_t i = 0;
    for (uint8_t b : mark)
        if (bytes[i++] != b)
            return false;
    return true;
}

} // namespace

Text DecodeUtf16(std::span<const uint8_t> bytes, bool bigEndian) {
    Text out;
    out.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const uint16_t lo = bigEndian ? bytes[i + 1] : bytes[i];
        const uint16_t hi = bigEndian ? bytes[i] : bytes[i + 1];
        const auto unit = static_cast<char16_t>(lo | (hi << 8));
        if (unit == u'\0')
            break;
        out += unit;
    }
    return out;
}

Text DecodeText(std::span<const uint8_t> bytes) {
    Text text;
    if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) {
        const auto body = bytes.subspan(3);
        text = FromUtf8({reinterpret_cast<const char*>(body.data()), body.size()});
    } else if (StartsWith(bytes, {0xFF, 0xFE})) {
        text = DecodeUtf16(bytes.subspan(2), false);
    } else if (StartsWith(bytes, {0xFE, 0xFF})) {
        text = DecodeUtf16(bytes.subspan(2), true);
    } else {
        text = DecodeAnsi({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    }
    if (const auto nul = text.find(u'\0'); nul != Text::npos)
        text.resize(nul);
    return text;
}

std::vector<Text> SplitLines(TextView text) {
    std::vector<Text> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char16_t ch = text[i];
        if (ch == u'\r' || ch == u'\n') {
            lines.emplace_back(text.substr(start, i - start));
            i += (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

std::vector<Text> DecodeLines(std::span<const uint8_t> bytes) {
    return SplitLines(DecodeText(bytes));
}
