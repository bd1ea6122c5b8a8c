// The lines of a text the wizard composed, split at each CR LF; a break at the end leaves an
// empty last line, so that a test sees every break. Windows-free.
#pragma once

#include "base/Text.h"

#include <vector>

inline std::vector<Text> SplitAtLineBreaks(const Text& text) {
    std::vector<Text> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(u"\r\n", start);
        lines.push_back(text.substr(start, end == Text::npos ? Text::npos : end - start));
        if (end == Text::npos)
            return lines;
        start = end + 2;
    }
}
