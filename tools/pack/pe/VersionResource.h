// The version resource (RT_VERSION, a VS_VERSIONINFO tree) that Explorer's properties, the
// task manager and the elevation prompt read: built for a packed installer from its
// package, and read back for --show. Pure byte work, tested natively too.
#pragma once

#include "base/Text.h"

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

// The four numbers of a fixed version: major, minor, build, revision.
using TVersionNumber = std::array<uint16_t, 4>;

// The numbers of a free version text: from its first ASCII digit on, up to four decimal
// numbers separated by single dots; the first other character ends them. Missing numbers
// are 0 and a number above 65535 counts as 65535. "v4.2" gives 4.2.0.0, "Release 2.10
// beta 3" 2.10.0.0, "2024-05" 2024.0.0.0, a text without digits 0.0.0.0.
TVersionNumber VersionNumberFrom(TextView text);
// "4.2.0.0".
Text VersionNumberText(const TVersionNumber& number);

struct TVersionInfo {
    TVersionNumber fileVersion{};
    TVersionNumber productVersion{};
    // The string table, in its order: name and value.
    std::vector<std::pair<Text, Text>> strings;

    // The value of a string, empty when there is none.
    Text String(TextView name) const;
};

// What a packed installer says of itself. ProductName, FileDescription ("<ProductName>
// Setup") and ProductVersion (as written) come from the package's APPINFO; the fixed
// versions and the FileVersion text are the numbers of ProductVersion; CompanyName and
// LegalCopyright come from the pack tool's options. Empty values are left out.
TVersionInfo InstallerVersionInfo(TextView productName, TextView productVersion, TextView company,
                                  TextView copyright);

// The RT_VERSION bytes: fixed information for a Windows application, one string table
// for US English in UTF-16 (040904B0) and the matching translation.
std::vector<uint8_t> BuildVersionResource(const TVersionInfo& info);

// Reads RT_VERSION bytes: the fixed versions and the strings of the first string table.
// Raises an Exception when the bytes are no version resource or a block lies outside its
// parent.
TVersionInfo ParseVersionResource(std::span<const uint8_t> bytes);
