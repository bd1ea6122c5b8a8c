#include "IniModel.h"
#include "Platform.h"

namespace {

int HexDigit(char16_t ch) {
    if (ch >= u'0' && ch <= u'9')
        return ch - u'0';
    if (ch >= u'a' && ch <= u'f')
        return ch - u'a' + 10;
    if (ch >= u'A' && ch <= u'F')
        return ch - u'A' + 10;
    return -1;
}

} // namespace

Text TrimControl(TextView text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && text[begin] <= u' ')
        ++begin;
    while (end > begin && text[end - 1] <= u' ')
        --end;
    return Text(text.substr(begin, end - begin));
}

std::optional<int32_t> ParseInt32(TextView text) {
    size_t i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i >= text.size())
        return std::nullopt;

    bool hex = false;
    if (text[i] == u'$' || text[i] == u'x' || text[i] == u'X') {
        hex = true;
        i += 1;
    } else if (text[i] == u'0' && i + 1 < text.size() &&
               (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    if (i >= text.size())
        return std::nullopt;

    if (hex) {
        uint32_t value = 0;
        int significant = 0;
        for (; i < text.size(); ++i) {
            const int digit = HexDigit(text[i]);
            if (digit < 0)
                return std::nullopt;
            if (significant > 0 || digit != 0)
                ++significant;
            if (significant > 8)
                return std::nullopt;
            value = (value << 4) | static_cast<uint32_t>(digit);
        }
        if (negative)
            value = 0u - value;
        return static_cast<int32_t>(value);
    }

    uint64_t value = 0;
    const uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(text[i] - u'0');
        if (value > limit)
            return std::nullopt;
    }
    const uint32_t bits = static_cast<uint32_t>(value);
    return static_cast<int32_t>(negative ? 0u - bits : bits);
}

std::optional<Text> IniSectionName(TextView line) {
    if (line.empty() || line.front() != u'[' || line.back() != u']')
        return std::nullopt;
    return TrimControl(line.substr(1, line.size() - 2));
}

IniModel::IniModel(const std::vector<Text>& lines) {
    Section* current = nullptr;
    for (const Text& raw : lines) {
        const Text line = TrimControl(raw);
        if (line.empty() || line[0] == u';')
            continue;
        if (const std::optional<Text> name = IniSectionName(line)) {
            sections_.push_back({UpperCase(*name), {}});
            current = &sections_.back();
            continue;
        }
        if (current)
            current->lines.push_back(line);
    }
}

const IniModel::Section* IniModel::Find(TextView section) const {
    const Text wanted = UpperCase(section);
    for (auto it = sections_.rbegin(); it != sections_.rend(); ++it)
        if (it->upperName == wanted)
            return it->lines.empty() ? nullptr : &*it;
    return nullptr;
}

bool IniModel::SectionExists(TextView section) const {
    return Find(section) != nullptr;
}

Text IniModel::ReadString(TextView section, TextView key, TextView def) const {
    const Section* s = Find(section);
    if (!s)
        return Text(def);
    const Text wanted = UpperCase(key);
    for (auto it = s->lines.rbegin(); it != s->lines.rend(); ++it) {
        const size_t eq = it->find(u'=');
        if (eq == Text::npos)
            continue;
        if (UpperCase(TrimControl(TextView(*it).substr(0, eq))) == wanted)
            return TrimControl(TextView(*it).substr(eq + 1));
    }
    return Text(def);
}

std::vector<std::pair<Text, Text>> IniModel::ReadSection(TextView section) const {
    std::vector<std::pair<Text, Text>> keys;
    const Section* s = Find(section);
    if (!s)
        return keys;
    for (const Text& line : s->lines) {
        const size_t eq = line.find(u'=');
        if (eq == Text::npos)
            continue;
        const Text key = TrimControl(TextView(line).substr(0, eq));
        bool seen = false;
        for (const auto& entry : keys)
            seen = seen || UpperCase(entry.first) == UpperCase(key);
        if (!seen)
            keys.emplace_back(key, ReadString(section, key, u""));
    }
    return keys;
}

int32_t IniModel::ReadInteger(TextView section, TextView key, int32_t def) const {
    Text value = ReadString(section, key, u"");
    if (value.size() > 2 && value[0] == u'0' && (value[1] == u'x' || value[1] == u'X'))
        value = u"$" + value.substr(2); // (not replace(): GCC 12 -Wrestrict false positive)
    return ParseInt32(value).value_or(def);
}
