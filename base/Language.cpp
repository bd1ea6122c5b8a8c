#include "Language.h"

#include <algorithm>

namespace {

char Lower(char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

std::string LowerTag(std::string_view tag) {
    std::string out(tag);
    for (char& ch : out)
        ch = ch == '_' ? '-' : Lower(ch);
    return out;
}

// A tag's parts: the language, the script (four letters) and the region (two letters or
// three digits), all in lower case; a script the tag does not write is the one its
// language and region imply, for the languages written in two scripts.
struct TTagParts {
    std::string language, script, region;
};

TTagParts PartsOf(std::string_view tag) {
    const std::string lower = LowerTag(tag);
    TTagParts parts;
    size_t start = 0;
    for (int index = 0; start <= lower.size(); ++index) {
        const size_t end = std::min(lower.find('-', start), lower.size());
        const std::string part = lower.substr(start, end - start);
        if (index == 0)
            parts.language = part;
        else if (part.size() == 4 && parts.script.empty() && parts.region.empty())
            parts.script = part;
        else if ((part.size() == 2 || part.size() == 3) && parts.region.empty())
            parts.region = part;
        start = end + 1;
    }
    if (parts.script.empty()) {
        if (parts.language == "zh")
            parts.script = parts.region == "tw" || parts.region == "hk" || parts.region == "mo"
                               ? "hant"
                               : "hans";
        else if (parts.language == "sr")
            parts.script = "cyrl";
    }
    return parts;
}

} // namespace

bool SameTag(std::string_view a, std::string_view b) {
    return LowerTag(a) == LowerTag(b);
}

std::string FindLanguage(std::string_view tag, std::span<const std::string> available) {
    for (const std::string& candidate : available)
        if (SameTag(candidate, tag))
            return candidate;
    return {};
}

std::string ChooseLanguage(std::string_view localeName, std::span<const std::string> available) {
    if (std::string whole = FindLanguage(localeName, available); !whole.empty())
        return whole;
    const TTagParts wanted = PartsOf(localeName);
    const std::string* best = nullptr;
    for (const std::string& candidate : available) {
        const TTagParts parts = PartsOf(candidate);
        if (parts.language != wanted.language || parts.script != wanted.script)
            continue;
        // A tag without region stands for its whole language: it goes before the others.
        if (!best || (parts.region.empty() && !PartsOf(*best).region.empty()))
            best = &candidate;
    }
    return best ? *best : std::string("en");
}

bool IsRightToLeft(std::string_view tag) {
    static constexpr std::string_view kRightToLeft[] = {"ar", "fa", "he", "ur", "ps",
                                                        "sd", "ug", "yi", "dv", "ckb"};
    const std::string language = PartsOf(tag).language;
    return std::find(std::begin(kRightToLeft), std::end(kRightToLeft), language) !=
           std::end(kRightToLeft);
}

TBreakRule BreakRuleOf(std::string_view tag) {
    const std::string language = PartsOf(tag).language;
    if (language == "ja" || language == "zh")
        return TBreakRule::Ideographic;
    if (language == "th" || language == "lo" || language == "km" || language == "my")
        return TBreakRule::Dictionary;
    return TBreakRule::Spaces;
}

std::vector<std::u16string_view> FontFacesFor(std::string_view tag) {
    const TTagParts parts = PartsOf(tag);
    const std::string& l = parts.language;
    // The Chinese, Japanese and Korean faces draw the shared ideographs as each writes them.
    if (l == "ja")
        return {u"Yu Gothic UI", u"Meiryo UI", u"MS UI Gothic", u"Noto Sans CJK JP"};
    if (l == "zh" && parts.script == "hant")
        return {u"Microsoft JhengHei UI", u"PMingLiU", u"Noto Sans CJK TC"};
    if (l == "zh")
        return {u"Microsoft YaHei UI", u"SimSun", u"Noto Sans CJK SC"};
    if (l == "ko")
        return {u"Malgun Gothic", u"Gulim", u"Noto Sans CJK KR"};
    // The faces of Windows first; then free fonts of Linux that hold the script and the Latin
    // letters the texts show too, for Wine (the script fonts of Noto lack Latin letters).
    if (l == "th")
        return {u"Leelawadee UI", u"FreeSerif"};
    if (l == "hi" || l == "mr" || l == "ne")
        return {u"Nirmala UI", u"Mangal", u"FreeSans", u"FreeSerif"};
    if (l == "bn")
        return {u"Nirmala UI", u"Vrinda", u"FreeSerif", u"FreeSans"};
    if (l == "ta")
        return {u"Nirmala UI", u"Latha", u"FreeSerif"};
    if (l == "ar" || l == "fa" || l == "ur" || l == "ps")
        return {u"Segoe UI", u"DejaVu Sans", u"FreeSerif"};
    if (l == "he" || l == "yi")
        return {u"Segoe UI", u"DejaVu Sans", u"FreeSans"};
    if (l == "ka")
        return {u"Segoe UI", u"Sylfaen", u"DejaVu Sans"};
    if (l == "hy")
        return {u"Segoe UI", u"Sylfaen", u"DejaVu Sans"};
    // Latin, Greek, Cyrillic and Vietnamese: where Tahoma lacks a letter.
    return {u"Segoe UI", u"Noto Sans"};
}
