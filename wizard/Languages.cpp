#include "Languages.h"
#include "BrandingSettings.h"
#include "PageTexts.h"
#include "base/Exception.h"
#include "base/Inflate.h"
#include "base/WinSystem.h"
#include "toolkit/Dialogs.h"

#include <usp10.h>

namespace {

// All languages take a few hundred kilobytes; anything far larger is damage.
constexpr size_t kMaxLanguageTexts = 16 << 20;

bool chosen = false;
Text fontFace = u"Tahoma";
bool fontBold = true;

// Format characters that draw nothing: no glyph is asked for them.
bool DrawsNothing(char16_t ch) {
    return ch < 0x20 || (ch >= 0x200B && ch <= 0x200F) || (ch >= 0x202A && ch <= 0x202E) ||
           (ch >= 0x2066 && ch <= 0x2069) || ch == 0xFEFF;
}

} // namespace

std::vector<std::string> WizardLanguages(HMODULE module) {
    std::vector<std::string> tags{"en"};
    if (!HasResource(module, u"LANGUAGES"))
        return tags;
    const std::span<const uint8_t> bytes = ResourceBytes(module, u"LANGUAGES");
    std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    while (!all.empty()) {
        const std::string_view line = TakeLine(all);
        if (!line.empty() && !SameTag(line, "en"))
            tags.emplace_back(line);
    }
    return tags;
}

std::string LocaleNameOfLanguageId(LANGID id) {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (LCIDToLocaleName(MAKELCID(id, SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0) <= 0)
        return {};
    return ToUtf8(FromW(name));
}

std::string DisplayLanguageName() {
    return LocaleNameOfLanguageId(GetUserDefaultUILanguage());
}

TCatalogue LoadLanguageCatalogue(HMODULE module, const std::string& tag,
                                 std::span<const uint8_t> appinfo) {
    TCatalogue catalogue;
    if (!SameTag(tag, "en")) {
        const auto bytes = Gunzip(ResourceBytes(module, u"LANGTEXTS"), kMaxLanguageTexts);
        if (!bytes)
            throw Exception(u"The resource LANGTEXTS is damaged");
        const std::optional<TLanguageFile> file = FindStoredLanguage(*bytes, tag);
        if (!file)
            throw Exception(u"The resource LANGTEXTS has no texts for " + FromUtf8(tag));
        catalogue = TCatalogue(tag, *file);
    }
    ApplyTextOverrides(catalogue, appinfo, catalogue.Tag());
    return catalogue;
}

bool RunLanguageChosen() {
    return chosen;
}

bool ChooseRunLanguage(HMODULE module, const std::string& forced) {
    const std::vector<std::string> languages = WizardLanguages(module);
    std::string tag = forced.empty() ? ChooseLanguage(DisplayLanguageName(), languages)
                                     : FindLanguage(forced, languages);
    if (tag.empty())
        return false;
    const std::span<const uint8_t> appinfo = HasResource(module, u"appinfo")
                                                 ? ResourceBytes(module, u"appinfo")
                                                 : std::span<const uint8_t>();
    SetCatalogue(LoadLanguageCatalogue(module, tag, appinfo));
    chosen = true;
    SetDialogCaptions({Tx(TTextId::CaptionWarning), Tx(TTextId::CaptionConfirm),
                       Tx(TTextId::CaptionError), Tx(TTextId::CaptionInformation)});
    fontFace = u"Tahoma";
    fontBold = true;
    if (!SameTag(tag, "en")) {
        std::vector<Text> texts;
        Text all;
        for (size_t i = 0; i < kTextCount; ++i) {
            texts.push_back(Tx(static_cast<TTextId>(i)));
            all += texts.back();
        }
        fontFace = ChooseFontFace(tag, texts);
        fontBold = MissingGlyphs(fontFace, all, true).empty();
    }
    return true;
}

const Text& WizardFontFace() {
    return fontFace;
}

bool WizardFontBold() {
    return fontBold;
}

int WizardFontHeight(int tahomaHeight) {
    if (Catalogue().Tag() == "en" || tahomaHeight >= 0)
        return tahomaHeight;
    // The cell height of Tahoma's lines, asked for; smaller where the font the system gives
    // has taller lines than asked (Wine gives other fonts under other locales).
    static std::vector<std::pair<std::pair<Text, int>, int>> known;
    for (const auto& [key, height] : known)
        if (key.first == fontFace && key.second == tahomaHeight)
            return height;
    const int cell = MulDiv(-tahomaHeight, 2472, 2048);
    int height = cell;
    HDC dc = GetDC(nullptr);
    for (; height > 1; --height) {
        LOGFONTW lf{};
        lf.lfHeight = height;
        lf.lfCharSet = DEFAULT_CHARSET;
        wcsncpy(lf.lfFaceName, W(fontFace), LF_FACESIZE - 1);
        HFONT font = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        DeleteObject(font);
        if (metrics.tmHeight <= cell)
            break;
    }
    ReleaseDC(nullptr, dc);
    known.push_back({{fontFace, tahomaHeight}, height});
    return height;
}

namespace {

// The characters of the text that the face's own font has no glyph for.
Text MissingInFace(const Text& face, const Text& text, bool bold) {
    LOGFONTW lf{};
    lf.lfHeight = -11;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(lf.lfFaceName, W(face), LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectW(&lf);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    std::vector<WORD> glyphs(text.size() + 1);
    Text missing;
    if (GetGlyphIndicesW(dc, W(text), static_cast<int>(text.size()), glyphs.data(),
                         GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR)
        missing = text;
    else
        for (size_t i = 0; i < text.size(); ++i)
            if (glyphs[i] == 0xFFFF)
                missing += text[i];
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    return missing;
}

} // namespace

Text MissingGlyphs(const Text& face, const Text& text, bool bold) {
    // The font the system gives for the face: the face itself, or the one it stands for
    // (under Wine, Tahoma is drawn by a font of the system that stands in for it).
    Text asked;
    for (const char16_t ch : text)
        if (!DrawsNothing(ch) && asked.find(ch) == Text::npos)
            asked += ch;
    return MissingInFace(face, asked, bold);
}

Text ChooseFontFace(const std::string& tag, const std::vector<Text>& texts) {
    Text all;
    for (const Text& text : texts)
        all += text;
    std::vector<Text> faces{u"Tahoma"};
    for (const std::u16string_view face : FontFacesFor(tag))
        faces.emplace_back(face);
    for (const Text& face : faces)
        if (MissingGlyphs(face, all).empty())
            return face;
    return u"Tahoma";
}

namespace {

// Uniscribe's soft breaks of a paragraph (the word breaks of Thai and the like); empty when
// it gives none.
std::vector<uint8_t> ScriptBreaks(TextView paragraph) {
    std::vector<uint8_t> breaks;
    const int length = static_cast<int>(paragraph.size());
    if (length == 0)
        return breaks;
    std::vector<SCRIPT_ITEM> items(static_cast<size_t>(length) + 1);
    int count = 0;
    const auto* chars = reinterpret_cast<const wchar_t*>(paragraph.data());
    if (FAILED(ScriptItemize(chars, length, length, nullptr, nullptr, items.data(), &count)))
        return breaks;
    breaks.assign(paragraph.size(), 0);
    for (int i = 0; i < count; ++i) {
        const int from = items[static_cast<size_t>(i)].iCharPos;
        const int to = items[static_cast<size_t>(i) + 1].iCharPos;
        std::vector<SCRIPT_LOGATTR> attributes(static_cast<size_t>(to - from));
        if (FAILED(ScriptBreak(chars + from, to - from, &items[static_cast<size_t>(i)].a,
                               attributes.data())))
            continue;
        for (int k = 0; k < to - from; ++k)
            if (attributes[static_cast<size_t>(k)].fSoftBreak)
                breaks[static_cast<size_t>(from + k)] = 1;
    }
    return breaks;
}

} // namespace

Text WrapForLabel(const TLabel& label, const Text& text, int columns) {
    if (Catalogue().Tag() == "en")
        return WrapToColumns(text, columns);
    HDC dc = GetDC(label.Handle());
    HGDIOBJ old = SelectObject(dc, label.FontForDpi());
    const UINT reading =
        (GetWindowLongPtrW(label.Handle(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL) ? DT_RTLREADING : 0;
    // Measured as the label draws its lines.
    const TMeasure measure = [&](TextView line) {
        RECT r{0, 0, 0, 0};
        DrawTextW(dc, reinterpret_cast<const wchar_t*>(line.data()), static_cast<int>(line.size()),
                  &r, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS | reading);
        return static_cast<int>(r.right - r.left);
    };
    Text wrapped = WrapToWidth(text, label.Scale(kLabelWrapWidth), measure,
                               BreakRuleOf(Catalogue().Tag()), ScriptBreaks);
    SelectObject(dc, old);
    ReleaseDC(label.Handle(), dc);
    return wrapped;
}
