// The in-memory INI model of the branding text and its integer parser.
#pragma once

#include "Text.h"

#include <optional>
#include <utility>
#include <vector>

// Parses a 32-bit integer: optional leading spaces, one optional sign, then either a
// hexadecimal number ("$", "x", "X" or "0x"/"0X" prefix, at most eight significant
// digits taken as 32 bits) or decimal digits within the signed 32-bit range. Anything
// else, a trailing space included, fails.
std::optional<int32_t> ParseInt32(TextView text);

class IniModel {
public:
    // Builds the model from decoded lines: trimmed, ";" comments, [sections], key=value.
    explicit IniModel(const std::vector<Text>& lines);

    // A section counts only when it holds at least one line; the last section of a
    // name is the one seen.
    bool SectionExists(TextView section) const;
    // The value of the last occurrence of the key in that section, or def.
    Text ReadString(TextView section, TextView key, TextView def) const;
    // "0x"/"0X" in front of a value of more than two characters reads as "$".
    int32_t ReadInteger(TextView section, TextView key, int32_t def) const;
    // The keys of the section with their values (both trimmed), in the order of the file:
    // each key once, with the value ReadString gives it, where it first stands.
    std::vector<std::pair<Text, Text>> ReadSection(TextView section) const;

private:
    struct Section {
        Text upperName;
        std::vector<Text> lines; // trimmed, comments and blanks dropped
    };
    const Section* Find(TextView section) const;
    std::vector<Section> sections_;
};

// The name of a "[section]" line (a trimmed line, as the model reads it), trimmed within its
// brackets; nothing for any other line.
std::optional<Text> IniSectionName(TextView line);

// Removes every character up to U+0020 from both ends.
Text TrimControl(TextView text);
