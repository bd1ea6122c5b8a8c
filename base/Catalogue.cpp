#include "Catalogue.h"
#include "Language.h"

#include <algorithm>

namespace {

struct TEntry {
    std::string_view name;
    std::string_view english;
};

constexpr TEntry kEntries[] = {
#define ORV_TEXT(id, name, text) {name, text},
#include "Catalogue.inc"
#undef ORV_TEXT
};
static_assert(std::size(kEntries) == kTextCount);

TCatalogue& Current() {
    static TCatalogue catalogue;
    return catalogue;
}

bool IsNameChar(char16_t ch) {
    return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z');
}

} // namespace

std::string_view TextName(TTextId id) {
    return kEntries[static_cast<size_t>(id)].name;
}

std::optional<TTextId> FindTextId(std::string_view name) {
    for (size_t i = 0; i < kTextCount; ++i)
        if (kEntries[i].name == name)
            return static_cast<TTextId>(i);
    return std::nullopt;
}

std::string_view EnglishSource(TTextId id) {
    return kEntries[static_cast<size_t>(id)].english;
}

Text DecodeCatalogueText(std::string_view escaped) {
    const Text text = FromUtf8(escaped);
    Text out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            if (text[i + 1] == u'n') {
                out += u"\r\n";
                ++i;
                continue;
            }
            if (text[i + 1] == u'\\') {
                out += u'\\';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string_view TakeLine(std::string_view& rest) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

TLanguageFile ParseLanguageFile(std::span<const uint8_t> bytes) {
    std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (all.starts_with("\xEF\xBB\xBF"))
        all.remove_prefix(3);
    TLanguageFile file;
    while (!all.empty()) {
        const std::string_view line = TakeLine(all);
        if (line.empty() || line.front() == '#')
            continue;
        const size_t equals = line.find('=');
        const std::string_view name = line.substr(0, equals);
        const std::optional<TTextId> id =
            equals == std::string_view::npos ? std::nullopt : FindTextId(name);
        if (!id) {
            file.UnknownNames.emplace_back(name);
            continue;
        }
        // A name given twice: the last one holds, as in the wizard's other files.
        const auto same = std::find_if(file.Texts.begin(), file.Texts.end(),
                                       [&](const auto& entry) { return entry.first == *id; });
        if (same != file.Texts.end())
            same->second = line.substr(equals + 1);
        else
            file.Texts.emplace_back(*id, line.substr(equals + 1));
    }
    return file;
}

std::optional<TLanguageFile> FindStoredLanguage(std::span<const uint8_t> bytes,
                                                std::string_view tag) {
    std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    while (!all.empty()) {
        const bool wanted = SameTag(TakeLine(all), tag);
        TLanguageFile file;
        for (size_t i = 0; i < kTextCount && !all.empty(); ++i) {
            const std::string_view line = TakeLine(all);
            if (wanted && !line.empty())
                file.Texts.emplace_back(static_cast<TTextId>(i), line);
        }
        if (wanted)
            return file;
    }
    return std::nullopt;
}

std::vector<uint8_t> KeepStoredLanguages(std::span<const uint8_t> bytes,
                                         std::span<const std::string> tags) {
    std::vector<uint8_t> kept;
    size_t pos = 0;
    // The end of the line at pos, past its LF.
    const auto lineEnd = [&](size_t from) {
        while (from < bytes.size() && bytes[from] != '\n')
            ++from;
        return std::min(from + 1, bytes.size());
    };
    while (pos < bytes.size()) {
        const size_t tagEnd = lineEnd(pos);
        std::string_view tag(reinterpret_cast<const char*>(bytes.data()) + pos, tagEnd - pos);
        if (tag.ends_with('\n'))
            tag.remove_suffix(1);
        size_t end = tagEnd;
        for (size_t i = 0; i < kTextCount && end < bytes.size(); ++i)
            end = lineEnd(end);
        if (std::ranges::any_of(tags, [&](const std::string& t) { return SameTag(t, tag); }))
            kept.insert(kept.end(), bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                        bytes.begin() + static_cast<std::ptrdiff_t>(end));
        pos = end;
    }
    return kept;
}

TCatalogue::TCatalogue() : tag_("en") {
    for (size_t i = 0; i < kTextCount; ++i)
        texts_[i] = DecodeCatalogueText(kEntries[i].english);
}

TCatalogue::TCatalogue(std::string_view tag, const TLanguageFile& file) : TCatalogue() {
    tag_ = tag;
    for (const auto& [id, text] : file.Texts)
        if (!text.empty())
            Set(id, DecodeCatalogueText(text));
}

const TCatalogue& Catalogue() {
    return Current();
}

void SetCatalogue(TCatalogue catalogue) {
    Current() = std::move(catalogue);
}

Text FillPlaceholders(TextView text, std::initializer_list<TPlaceholder> values) {
    Text out;
    out.reserve(text.size() + 32);
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == u'{') {
            const size_t close = text.find(u'}', i + 1);
            if (close != TextView::npos) {
                const TextView name = text.substr(i + 1, close - i - 1);
                const auto found =
                    std::find_if(values.begin(), values.end(),
                                 [&](const TPlaceholder& p) { return p.name == name; });
                if (found != values.end()) {
                    out += found->value;
                    i = close + 1;
                    continue;
                }
            }
        }
        out += text[i++];
    }
    return out;
}

std::vector<Text> PlaceholdersOf(TextView text) {
    std::vector<Text> found;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'{')
            continue;
        size_t j = i + 1;
        while (j < text.size() && IsNameChar(text[j]))
            ++j;
        if (j > i + 1 && j < text.size() && text[j] == u'}') {
            found.emplace_back(text.substr(i, j - i + 1));
            i = j;
        }
    }
    return found;
}
