// The inverse of ParseManifestLine, for the manifest tests and the manifest fuzz target:
// the product only parses lines, the tests join entries back to check the parse loses
// nothing it should keep.
#pragma once

#include "install/Manifest.h"

#include <optional>

// Joins an entry back into a line that ParseManifestLine splits into the same entry, or
// gives nothing when no line does (a resource name with a space, a type with ":", ...).
//
// Parsing loses information in a few places (a leading ":" before an empty type, a space
// or ": " before an empty resource name), so several lines can give one entry; the join
// then picks one spelling, trying in this order:
//   1. an empty resource name: the file name alone, when it holds no space;
//   2. "type:resource file" for a non-empty type without ":" and without space;
//   3. an empty type: "resource file", else ":resource file";
//   4. a type holding a space: the type up to its first space, a space, the file name.
// For every line L of length 1 or more the join exists and gives a line that splits the
// same way: ParseManifestLine(*JoinManifestLine(ParseManifestLine(L))) equals
// ParseManifestLine(L). It gives back L itself when L
//   - holds no space, or
//   - holds no ":" and does not begin with a space ("ea1 x.ex4"), or
//   - has its first space before its first ":" ("my ea:ea1 x.ex4"), or
//   - reads "type:resource file" with a non-empty type and a non-empty resource name
//     (every line a packer writes, "ea:ea1 Pilot-Pack.ex4").
// Other lines can come back in another spelling of the same entry: ":ea1 x.ex4" as
// "ea1 x.ex4", " x" as "x", "ea: ea:x" as "ea:x".
inline std::optional<Text> JoinManifestLine(const TManifestEntry& entry) {
    const auto gives = [&entry](const Text& line) {
        return !line.empty() && ParseManifestLine(line) == entry;
    };
    constexpr TextView kSeparators = u": ";

    if (entry.resourceName.empty() && entry.fileName.find(u' ') == Text::npos &&
        gives(entry.fileName))
        return entry.fileName;

    if (!entry.type.empty() && entry.type.find_first_of(kSeparators) == Text::npos) {
        Text line = entry.type + u':' + entry.resourceName + u' ' + entry.fileName;
        if (gives(line))
            return line;
    }

    if (entry.type.empty()) {
        Text bare = entry.resourceName + u' ' + entry.fileName;
        if (gives(bare))
            return bare;
        Text withColon = u':' + bare;
        if (gives(withColon))
            return withColon;
    }

    if (const size_t space = entry.type.find(u' '); space != Text::npos) {
        Text line = entry.type.substr(0, space) + u' ' + entry.fileName;
        if (gives(line))
            return line;
    }
    return std::nullopt;
}
