// The origin line rule as it reads, over a file's lines, for the origin.txt tests and the
// origin line fuzz target: the product reads the text in one pass instead.
#pragma once

#include "base/Text.h"

#include <vector>

// True when the line holds nothing but characters with a code of 32 or below.
inline bool OracleBlankLine(TextView line) {
    for (char16_t ch : line)
        if (ch > u' ')
            return false;
    return true;
}

// Going from the last line to the first, every blank line is deleted; the first remaining
// line is the origin line, or the empty text when no line remains.
inline Text LiteralOriginLine(std::vector<Text> lines) {
    for (size_t i = lines.size(); i-- > 0;)
        if (OracleBlankLine(lines[i]))
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
    return lines.empty() ? Text() : lines.front();
}
