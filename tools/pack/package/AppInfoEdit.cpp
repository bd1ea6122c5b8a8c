/*
 * Holds the table of branding keys and edits a branding text in place, line by line. The
 * constructor decodes the bytes and cuts them into lines that keep their own breaks. Value and
 * IntegerValue hand the current lines to a fresh IniModel, so a read after SetValue sees the edit
 * at once. SetValue finds the section and the key with its own scan of the same lines and rewrites
 * or adds a line there. Bytes joins texts and breaks back into one UTF-8 file.
 */
#include "AppInfoEdit.h"

#include "base/Exception.h"
#include "base/IniModel.h"
#include "base/Platform.h"
#include "base/TextDecode.h"

namespace {

constexpr TextView kGeneral = u"General";

// The last column is empty for text keys. AppInfoFindings in PackChecks.cpp tells integer keys
// from text keys by it, so a new colour or size key needs a default here.
constexpr TAppInfoKey kKeys[] = {
    {u"WindowTitle", u"Window title", TAppInfoKind::Text, {}},
    {u"ProductName", u"Product name", TAppInfoKind::Text, {}},
    {u"ProductLicense", u"Licence or edition", TAppInfoKind::Text, {}},
    {u"ProductVersion", u"Product version", TAppInfoKind::Text, {}},
    {u"ProductURL", u"Web address", TAppInfoKind::Text, {}},
    {u"LabelName1", u"Banner line 1", TAppInfoKind::Text, {}},
    {u"LabelName2", u"Banner line 2", TAppInfoKind::Text, {}},
    {u"LabelName3", u"Banner line 3", TAppInfoKind::Text, {}},
    {u"LabelColor1", u"Colour of banner line 1", TAppInfoKind::Colour, 0},
    {u"LabelColor2", u"Colour of banner line 2", TAppInfoKind::Colour, 0},
    {u"LabelColor3", u"Colour of banner line 3", TAppInfoKind::Colour, 0},
    {u"ProductURLColor", u"Colour of the web address", TAppInfoKind::Colour, 0xC0C0C0},
    {u"LabelFontSize1", u"Font size of banner line 1", TAppInfoKind::FontSize, 13},
    {u"LabelFontSize2", u"Font size of banner line 2", TAppInfoKind::FontSize, 13},
    {u"LabelFontSize3", u"Font size of banner line 3", TAppInfoKind::FontSize, 13},
};

// The section name of a header line ("[ General ]" -> "GENERAL"), or nothing for any
// other line; the same reading as the INI model's.
std::optional<Text> HeaderName(TextView line) {
    const Text trimmed = TrimControl(line);
    // A lone "[" fails here because its last character is not "]", so what passes has at least two
    // characters and size() - 2 cannot wrap. "[]" passes with an empty name and still ends the
    // section before it.
    if (trimmed.empty() || trimmed[0] != u'[' || trimmed.back() != u']')
        return std::nullopt;
    return UpperCase(TrimControl(TextView(trimmed).substr(1, trimmed.size() - 2)));
}

bool IsComment(TextView trimmed) {
    return trimmed.empty() || trimmed[0] == u';';
}

} // namespace

std::span<const TAppInfoKey> AppInfoKeys() {
    return kKeys;
}

TAppInfoText::TAppInfoText() = default;

TAppInfoText::TAppInfoText(std::span<const uint8_t> bytes) {
    // Split as the wizard splits (CR LF, a lone CR, a lone LF), keeping each line's break.
    const Text text = DecodeText(bytes);
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        // For "a", CR, LF, "b" the break at index 1 has length 2: line "a" is stored, i moves to 2
        // and start to 3, so the LF does not make a second, empty line.
        const size_t breakLength =
            text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
        lines_.push_back({text.substr(start, i - start), text.substr(i, breakLength)});
        i += breakLength - 1;
        start = i + 1;
    }
    // Text left after the last break becomes a line without one. No other line gets an empty end,
    // and SetValue keeps it so by completing the old last line before it appends.
    if (start < text.size())
        lines_.push_back({text.substr(start), u""});
}

Text TAppInfoText::Value(TextView key) const {
    std::vector<Text> texts;
    for (const TLine& line : lines_)
        texts.push_back(line.text);
    return IniModel(texts).ReadString(kGeneral, key, u"");
}

std::optional<int32_t> TAppInfoText::IntegerValue(TextView key) const {
    std::vector<Text> texts;
    for (const TLine& line : lines_)
        texts.push_back(line.text);
    // The wizard's own reader, asked with two defaults: they differ only where it falls
    // back to the default.
    const IniModel ini(texts);
    const int32_t value = ini.ReadInteger(kGeneral, key, 0);
    if (value != ini.ReadInteger(kGeneral, key, 1))
        return std::nullopt;
    return value;
}

std::optional<size_t> TAppInfoText::GeneralSection() const {
    const Text general = UpperCase(kGeneral);
    for (size_t i = lines_.size(); i-- > 0;)
        if (HeaderName(lines_[i].text) == general)
            return i;
    return std::nullopt;
}

std::optional<size_t> TAppInfoText::KeyLine(size_t section, TextView key) const {
    const Text wanted = UpperCase(key);
    // Overwritten at each match, so the last line of a repeated key wins.
    std::optional<size_t> found;
    for (size_t i = section + 1; i < lines_.size() && !HeaderName(lines_[i].text); ++i) {
        const Text trimmed = TrimControl(lines_[i].text);
        if (IsComment(trimmed))
            continue;
        const size_t eq = trimmed.find(u'=');
        if (eq != Text::npos && UpperCase(TrimControl(TextView(trimmed).substr(0, eq))) == wanted)
            found = i;
    }
    return found;
}

Text TAppInfoText::LineEnd() const {
    for (const TLine& line : lines_)
        if (!line.end.empty())
            return line.end;
    return u"\r\n";
}

void TAppInfoText::SetValue(TextView key, TextView value) {
    // Checked before the first change to lines_, so a refused value leaves the text as it was.
    for (char16_t ch : value)
        if (ch == u'\r' || ch == u'\n' || ch == u'\0')
            throw Exception(FormatText(u"The value of %s must stay on one line", {key}));
    const Text trimmed = TrimControl(value);
    const Text end = LineEnd();

    std::optional<size_t> section = GeneralSection();
    if (!section) {
        // Taken before the last line gets its break: a file "a=1" without a final break becomes
        // "a=1", CR LF, "[General]", still without one.
        const Text addedEnd = lines_.empty() ? end : lines_.back().end;
        if (!lines_.empty() && lines_.back().end.empty())
            lines_.back().end = end;
        lines_.push_back({Text(u"[") + Text(kGeneral) + u"]", addedEnd});
        section = lines_.size() - 1;
    }
    if (const std::optional<size_t> at = KeyLine(*section, key)) {
        Text& line = lines_[*at].text;
        // KeyLine returns only lines that hold "=", so find succeeds. The first "=" is the
        // separator: "Key = a=b" set to "c" becomes "Key =c".
        line = line.substr(0, line.find(u'=') + 1) + trimmed;
        return;
    }
    // After the section's last line that is not blank, so that blank lines parting it from
    // the next section stay where they are.
    size_t after = *section;
    for (size_t i = *section + 1; i < lines_.size() && !HeaderName(lines_[i].text); ++i)
        if (!TrimControl(lines_[i].text).empty())
            after = i;
    // A line added at the very end takes the break (or its absence) of the former last line.
    const Text addedEnd = after + 1 < lines_.size() ? end : lines_[after].end;
    if (lines_[after].end.empty())
        lines_[after].end = end;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after) + 1,
                  TLine{Text(key) + u"=" + trimmed, addedEnd});
}

std::vector<uint8_t> TAppInfoText::Bytes() const {
    Text text;
    for (const TLine& line : lines_)
        text += line.text + line.end;
    const std::string utf8 = ToUtf8(text);
    std::vector<uint8_t> out{0xEF, 0xBB, 0xBF};
    out.insert(out.end(), utf8.begin(), utf8.end());
    return out;
}
