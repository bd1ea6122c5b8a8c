// libFuzzer target: the INI model, its integer parser and the branding values read
// through them.
//
// Properties:
//   - ParseInt32 agrees with a straightforward reference (grammar checked on an ASCII copy,
//     value taken by the C library on the digits without leading zeros) on every text: the
//     whole input, each of its lines and each value of the INI text;
//   - the model agrees with a one-pass reference reader on every section and key named in
//     the text, in its own letter case and upper-cased: present or not, the value of the
//     last key of the last section of that name, trimmed;
//   - ReadInteger is ParseInt32 of the value with a leading "0x" read as "$", or the default;
//   - ReadBranding gives exactly what the reference reads from the same bytes, and keeps the
//     integers as they were when "General" is absent.
#include "FuzzSupport.h"
#include "base/IniModel.h"
#include "base/Platform.h"
#include "base/TextDecode.h"
#include "wizard/BrandingSettings.h"

#include <cctype>
#include <climits>
#include <optional>

namespace {

std::optional<int32_t> ReferenceParseInt32(TextView text) {
    std::string s;
    for (char16_t ch : text) {
        if (ch == 0 || ch > 0x7F)
            return std::nullopt; // only ASCII can be part of a number
        s += static_cast<char>(ch);
    }
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::nullopt;
    s.erase(0, first);
    bool negative = false;
    if (s[0] == '-' || s[0] == '+') {
        negative = s[0] == '-';
        s.erase(0, 1);
    }
    bool hex = false;
    if (!s.empty() && (s[0] == '$' || s[0] == 'x' || s[0] == 'X')) {
        hex = true;
        s.erase(0, 1);
    } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        hex = true;
        s.erase(0, 2);
    }
    if (s.empty())
        return std::nullopt;
    for (char c : s)
        if (hex ? !std::isxdigit(static_cast<unsigned char>(c))
                : !std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    s.erase(0, std::min(s.find_first_not_of('0'), s.size()));
    if (s.empty())
        s.push_back('0');
    if (hex) {
        if (s.size() > 8)
            return std::nullopt;
        uint32_t value = static_cast<uint32_t>(std::stoul(s, nullptr, 16));
        if (negative)
            value = ~value + 1;
        return static_cast<int32_t>(value);
    }
    if (s.size() > 10)
        return std::nullopt;
    const long long value = std::stoll(s);
    if (value > (negative ? 2147483648LL : 2147483647LL))
        return std::nullopt;
    return static_cast<int32_t>(negative ? -value : value);
}

void CheckParse(TextView text) {
    const std::optional<int32_t> actual = ParseInt32(text);
    const std::optional<int32_t> expected = ReferenceParseInt32(text);
    FUZZ_CHECK(actual == expected, "text", text);
}

Text Trim(TextView text) {
    size_t b = 0;
    size_t e = text.size();
    while (b < e && text[b] <= u' ')
        ++b;
    while (e > b && text[e - 1] <= u' ')
        --e;
    return Text(text.substr(b, e - b));
}

bool IsHeader(TextView line) {
    return line.size() >= 2 && line.front() == u'[' && line.back() == u']';
}

// The lines as the reference sees them, prepared once per input.
struct RefLine {
    enum { Skipped, Header, Entry } kind = Skipped;
    Text upperName; // a header's name or an entry's key, upper-cased
    bool hasValue = false;
    Text value;
};
std::vector<RefLine> ReferenceLines(const std::vector<Text>& lines) {
    std::vector<RefLine> out;
    for (const Text& raw : lines) {
        const Text line = Trim(raw);
        RefLine ref;
        if (line.empty() || line[0] == u';') {
            ref.kind = RefLine::Skipped;
        } else if (IsHeader(line)) {
            ref.kind = RefLine::Header;
            ref.upperName = UpperCase(Trim(TextView(line).substr(1, line.size() - 2)));
        } else {
            ref.kind = RefLine::Entry;
            if (const size_t eq = line.find(u'='); eq != Text::npos) {
                ref.hasValue = true;
                ref.upperName = UpperCase(Trim(TextView(line).substr(0, eq)));
                ref.value = Trim(TextView(line).substr(eq + 1));
            }
        }
        out.push_back(std::move(ref));
    }
    return out;
}

// One pass over the lines: every section of the name restarts the search, so the last one
// decides.
struct RefResult {
    bool present = false;
    std::optional<Text> value;
};
RefResult ReferenceRead(const std::vector<RefLine>& lines, TextView section, TextView key) {
    const Text wantedSection = UpperCase(section);
    const Text wantedKey = UpperCase(key);
    bool seen = false;
    bool inside = false;
    size_t count = 0;
    std::optional<Text> value;
    for (const RefLine& line : lines) {
        if (line.kind == RefLine::Skipped)
            continue;
        if (line.kind == RefLine::Header) {
            inside = line.upperName == wantedSection;
            if (inside) {
                seen = true;
                count = 0;
                value.reset();
            }
            continue;
        }
        if (!inside)
            continue;
        ++count;
        if (line.hasValue && line.upperName == wantedKey)
            value = line.value;
    }
    RefResult result;
    result.present = seen && count > 0;
    if (result.present)
        result.value = value;
    return result;
}

int32_t ReferenceInteger(const RefResult& read, int32_t def) {
    if (!read.present || !read.value)
        return def;
    Text value = *read.value;
    if (value.size() > 2 && value[0] == u'0' && (value[1] == u'x' || value[1] == u'X'))
        value = u"$" + value.substr(2);
    return ReferenceParseInt32(value).value_or(def);
}

void CheckModel(const std::vector<Text>& lines) {
    const IniModel ini(lines);
    const std::vector<RefLine> refLines = ReferenceLines(lines);
    std::vector<Text> sections{u"General"};
    std::vector<Text> keys{u"WindowTitle", u"LabelColor1"};
    for (const Text& raw : lines) {
        const Text line = Trim(raw);
        if (IsHeader(line) && sections.size() < 6)
            sections.push_back(Trim(TextView(line).substr(1, line.size() - 2)));
        else if (const size_t eq = line.find(u'='); eq != Text::npos && keys.size() < 10)
            keys.push_back(Trim(TextView(line).substr(0, eq)));
    }
    for (const Text& section : sections) {
        for (const Text& sectionName : {section, UpperCase(section)}) {
            const RefResult any = ReferenceRead(refLines, sectionName, u"");
            FUZZ_CHECK(ini.SectionExists(sectionName) == any.present, "section", sectionName);
            for (const Text& key : keys) {
                const RefResult read = ReferenceRead(refLines, sectionName, key);
                const Text value = ini.ReadString(sectionName, key, u"\x1F default");
                FUZZ_CHECK(value == read.value.value_or(u"\x1F default"), "section", sectionName,
                           "key", key, "value", value);
                FUZZ_CHECK(value == u"\x1F default" || value == Trim(value), "value", value);
                FUZZ_CHECK(ini.ReadInteger(sectionName, key, -77) == ReferenceInteger(read, -77),
                           "section", sectionName, "key", key);
                CheckParse(value);
            }
        }
    }
}

void CheckBranding(std::span<const uint8_t> bytes) {
    TBrandingSettings settings;
    settings.WindowTitle = u"old";
    settings.LabelColor1 = settings.LabelColor2 = settings.LabelColor3 = 4711;
    settings.ProductURLColor = settings.LabelFontSize1 = 4711;
    settings.LabelFontSize2 = settings.LabelFontSize3 = 4711;
    ReadBranding(settings, bytes);

    const std::vector<RefLine> lines = ReferenceLines(DecodeLines(bytes));
    const auto text = [&](TextView key) {
        return ReferenceRead(lines, u"General", key).value.value_or(Text());
    };
    const auto integer = [&](TextView key, int32_t def) {
        return ReferenceInteger(ReferenceRead(lines, u"General", key), def);
    };
    const bool present = ReferenceRead(lines, u"General", u"").present;
    FUZZ_CHECK(settings.WindowTitle == text(u"WindowTitle"), "title", settings.WindowTitle);
    FUZZ_CHECK(settings.ProductName == text(u"ProductName"), "name", settings.ProductName);
    FUZZ_CHECK(settings.ProductLicense == text(u"ProductLicense"));
    FUZZ_CHECK(settings.ProductVersion == text(u"ProductVersion"));
    FUZZ_CHECK(settings.ProductURL == text(u"ProductURL"));
    FUZZ_CHECK(settings.LabelName1 == text(u"LabelName1"));
    FUZZ_CHECK(settings.LabelName2 == text(u"LabelName2"));
    FUZZ_CHECK(settings.LabelName3 == text(u"LabelName3"));
    const int32_t keep = 4711;
    FUZZ_CHECK(settings.LabelColor1 == (present ? integer(u"LabelColor1", 0) : keep));
    FUZZ_CHECK(settings.LabelColor2 == (present ? integer(u"LabelColor2", 0) : keep));
    FUZZ_CHECK(settings.LabelColor3 == (present ? integer(u"LabelColor3", 0) : keep));
    FUZZ_CHECK(settings.ProductURLColor ==
               (present ? integer(u"ProductURLColor", 0xC0C0C0) : keep));
    FUZZ_CHECK(settings.LabelFontSize1 == (present ? integer(u"LabelFontSize1", 13) : keep));
    FUZZ_CHECK(settings.LabelFontSize2 == (present ? integer(u"LabelFontSize2", 13) : keep));
    FUZZ_CHECK(settings.LabelFontSize3 == (present ? integer(u"LabelFontSize3", 13) : keep));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);

    // The bytes as one character each: numbers as they are typed.
    Text latin(size, u'\0');
    for (size_t i = 0; i < size; ++i)
        latin[i] = data[i];
    CheckParse(latin);
    for (const Text& line : SplitLines(latin))
        CheckParse(line);

    // The bytes as an INI text, decoded as the wizard decodes APPINFO.
    CheckModel(DecodeLines(bytes));
    CheckBranding(bytes);
    return 0;
}
