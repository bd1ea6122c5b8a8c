// The branding text (APPINFO) as an editor sees it: the fifteen keys with plain labels, and
// a file being edited key by key. Windows-free, so it builds and is tested natively too.
#pragma once

#include "base/Text.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

enum class TAppInfoKind { Text, Colour, FontSize };

// One key of the branding text.
struct TAppInfoKey {
    TextView name;  // "LabelColor1", as APPINFO writes it
    TextView label; // plain words for a form, no access key: "Colour of banner line 1"
    TAppInfoKind kind;
    std::optional<int32_t> integerDefault; // the wizard's default for the integer keys
};

// The fifteen keys, in the order the wizard reads them.
std::span<const TAppInfoKey> AppInfoKeys();

// The font sizes an editor offers for LabelFontSize1..3, in points: the banner column is
// 165 pixels wide, and below 6 points a line is no longer readable.
inline constexpr int kMinLabelFontSize = 6;
inline constexpr int kMaxLabelFontSize = 48;

// An APPINFO file being edited. Values are read as the wizard reads them (the last
// non-empty [General] section, the last line of a key, letter case ignored, spaces and
// control characters trimmed). SetValue writes into that very line, keeping what stands
// before its "="; a key the section lacks is added after the section's last line, and a
// missing section at the end of the file. Every other line (comments, unknown keys, other
// sections, lines the wizard ignores) stays as it was, and so do the line ends.
class TAppInfoText {
public:
    TAppInfoText(); // an empty file
    explicit TAppInfoText(std::span<const uint8_t> bytes);

    Text Value(TextView key) const; // "" when absent
    // nullopt when the wizard would fall back to the key's default.
    std::optional<int32_t> IntegerValue(TextView key) const;
    // The value is trimmed as the wizard trims it; a line break in it raises an Exception,
    // since it would end the line and start another.
    void SetValue(TextView key, TextView value);

    // UTF-8 with a byte-order mark, which the wizard decodes whatever the code page: every
    // character survives, also of a file that was read in the ANSI code page.
    std::vector<uint8_t> Bytes() const;

private:
    struct TLine {
        Text text;
        Text end; // "\r\n", "\r", "\n", or "" for a last line without a break
    };
    // The index of the header line of the section the wizard reads, or nullopt.
    std::optional<size_t> GeneralSection() const;
    std::optional<size_t> KeyLine(size_t section, TextView key) const;
    Text LineEnd() const;

    std::vector<TLine> lines_;
};
