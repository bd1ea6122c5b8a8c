#include "OriginFile.h"
#include "base/TextDecode.h"

#include <algorithm>

bool IsBlankLine(TextView line) {
    return std::all_of(line.begin(), line.end(), [](char16_t ch) { return ch <= u' '; });
}

Text OriginLine(TextView text) {
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of(u"\r\n", start);
        const TextView line =
            text.substr(start, end == TextView::npos ? TextView::npos : end - start);
        if (!IsBlankLine(line))
            return Text(line);
        if (end == TextView::npos)
            break;
        start =
            end + ((text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ? 2 : 1);
    }
    return Text();
}

Text OriginLineOfBytes(std::span<const uint8_t> bytes, bool wholeFile) {
    Text text = DecodeText(bytes);
    if (!wholeFile) {
        const size_t lastBreak = text.find_last_of(u"\r\n");
        text.resize(lastBreak == Text::npos ? 0 : lastBreak);
    }
    return OriginLine(text);
}
