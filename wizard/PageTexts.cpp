#include "PageTexts.h"
#include "base/Catalogue.h"

namespace {

constexpr TextView kCrLf = u"\r\n";

// "Name License": both pieces with the space between them, even when one is empty.
Text NameAndLicense(const TBrandingSettings& b) {
    return b.ProductName + u" " + b.ProductLicense;
}

// The variant of a text for the package's platforms: .MT4, .MT5 or .Both.
TTextId ForKind(TPackageKind kind, TTextId mt4, TTextId mt5, TTextId both) {
    switch (kind) {
    case TPackageKind::Mt5Only:
        return mt5;
    case TPackageKind::Mt4AndMt5:
        return both;
    case TPackageKind::Mt4Only:
        break;
    }
    return mt4;
}

// A catalogue text with the product's values in its placeholders.
Text ProductText(TTextId id, const TBrandingSettings& b) {
    return FillPlaceholders(Tx(id), {{u"Product", NameAndLicense(b)},
                                     {u"ProductName", b.ProductName},
                                     {u"Version", b.ProductVersion}});
}

} // namespace

void ComposePageTexts(TPageTexts& t, const TBrandingSettings& b, TPackageKind kind) {
    using enum TTextId;
    t.WelcomeTitle = ProductText(WelcomeTitle, b);
    t.WelcomeText1 =
        ProductText(ForKind(kind, WelcomeText1_MT4, WelcomeText1_MT5, WelcomeText1_Both), b);
    t.WelcomeText2.clear();
    t.DestinationTitle = ProductText(DestinationTitle, b);
    t.DestinationText1 = ProductText(
        ForKind(kind, DestinationText1_MT4, DestinationText1_MT5, DestinationText1_Both), b);
    t.DestinationText2.clear();
    t.CopyTitle = ProductText(CopyTitle, b);
    t.CopyText1.clear();
    t.CopyText2 = ProductText(CopyText2, b);
    t.CopyDoneText1 = ProductText(CopyDoneText1, b);
    t.CopyDoneText2.clear();
    t.FinishedTitle = ProductText(FinishedTitle, b);
    t.FinishedText1 =
        ProductText(ForKind(kind, FinishedText1_MT4, FinishedText1_MT5, FinishedText1_Both), b);
    t.FinishedText2.clear();
}

void ComposeRemovePageTexts(TPageTexts& t, const TBrandingSettings& b) {
    using enum TTextId;
    ComposePageTexts(t, b);
    t.WelcomeText1 = ProductText(RemoveWelcomeText1, b);
    t.DestinationTitle = ProductText(RemoveDestinationTitle, b);
    t.DestinationText1 = ProductText(RemoveDestinationText1, b);
    t.CopyTitle = ProductText(RemoveCopyTitle, b);
    t.CopyText2 = ProductText(RemoveCopyText2, b);
    t.CopyDoneText1 = ProductText(RemoveCopyDoneText1, b);
    t.FinishedTitle = ProductText(RemoveFinishedTitle, b);
    t.FinishedText1 = ProductText(RemoveFinishedText1, b);
}

Text ChoiceInstallCaption(const TBrandingSettings& b) {
    return ProductText(TTextId::ChoiceInstall, b);
}

Text ChoiceRemoveCaption(const TBrandingSettings& b) {
    return ProductText(TTextId::ChoiceRemove, b);
}

Text RemoveCancelQuestion(const TBrandingSettings& b) {
    return ProductText(TTextId::RemoveCancelQuestion, b);
}

Text RemoveFailedText() {
    return Tx(TTextId::RemoveFailed);
}

Text RemoveFinishedHeading(const TBrandingSettings& b) {
    return ProductText(TTextId::RemoveFinishedHeading, b);
}

Text FileInUseText(const Text& file, const Text& program) {
    if (program.empty())
        return FillPlaceholders(Tx(TTextId::FileInUse), {{u"File", file}});
    return FillPlaceholders(Tx(TTextId::FileInUseBy), {{u"File", file}, {u"Program", program}});
}

Text Page0Title() {
    return Tx(TTextId::Page0Title);
}

Text Page0Text1(const TBrandingSettings& b) {
    return ProductText(TTextId::Page0Text1, b);
}

Text Page0Text2() {
    return Tx(TTextId::Page0Text2);
}

namespace {

bool IsBreakChar(char16_t ch) {
    return ch == u'\t' || ch == u' ' || ch == u'-';
}
bool IsQuote(char16_t ch) {
    return ch == u'"' || ch == u'\'';
}
bool IsHighSurrogate(char16_t ch) {
    return ch >= 0xD800 && ch <= 0xDBFF;
}
bool IsLowSurrogate(char16_t ch) {
    return ch >= 0xDC00 && ch <= 0xDFFF;
}
bool IsSurrogate(char16_t ch) {
    return ch >= 0xD800 && ch <= 0xDFFF;
}

} // namespace

Text WrapToColumns(TextView text, int limit) {
    // Positions and columns are 1-based counts of UTF-16 code units.
    using Pos = std::ptrdiff_t;
    const Pos length = static_cast<Pos>(text.size());
    const auto at = [&](Pos pos) { return text[static_cast<size_t>(pos - 1)]; };
    const auto isCrLf = [&](Pos pos) {
        return pos + 1 <= length && at(pos) == u'\r' && at(pos + 1) == u'\n';
    };
    const auto append = [&](Text& out, Pos from, Pos to) { // both ends included
        if (to >= from)
            out.append(
                text.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1)));
    };

    Text result;
    result.reserve(text.size() + text.size() / 16 + 2);
    Pos p = 1;
    Pos c = 1;
    Pos s = 1;
    Pos b = 0;
    char16_t q = 0; // the open quote character, 0 when none is open
    bool e = false; // the current line ends at an existing CR LF

    while (p <= length) {
        const char16_t ch = at(p);
        if (IsSurrogate(ch)) {
            // A pair takes two positions and two columns and is never a break.
            if (IsHighSurrogate(ch) && p + 1 <= length && IsLowSurrogate(at(p + 1))) {
                ++p;
                ++c;
            }
        } else {
            if (IsQuote(ch)) {
                if (q == 0)
                    q = ch;
                else if (ch == q)
                    q = 0;
            }
            if (q == 0) {
                if (isCrLf(p)) {
                    e = true;
                    ++p; // onto the LF: the existing break stays with its line
                    b = p;
                }
                if (!e && IsBreakChar(ch))
                    b = p;
            }
        }
        ++p;
        ++c;

        if (q != 0)
            continue; // nothing inside quotes ends a line
        if (e || (c > limit && b > s)) {
            c = 1;
            append(result, s, b);
            if (!IsQuote(ch)) {
                // Look past the break: only break characters to the end, or a run
                // that ends in an existing CR LF, needs no inserted break.
                while (p <= length) {
                    if (IsBreakChar(at(p))) {
                        ++p;
                        e = false;
                    } else if (isCrLf(p)) {
                        p += 2;
                        e = true;
                    } else {
                        break;
                    }
                }
            }
            if (p <= length && !e)
                result += kCrLf;
            s = b + 1;
            p = s;
            b = s;
            e = false;
        }
    }
    append(result, s, length);
    return result;
}

TFinishedSummary SummarizeFinishedPage(std::span<const TDestinationEntry> entries,
                                       const TBrandingSettings& branding, TPackageKind kind) {
    TFinishedSummary summary;
    // Walking from the last entry up and inserting each line at the top leaves the
    // lines in list order; the first folder met is the last checked one.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (!it->Checked)
            continue;
        summary.LogLines.insert(summary.LogLines.begin(), u"=> " + it->Folder);
        if (summary.RunTerminalFolder.empty())
            summary.RunTerminalFolder = it->Folder;
        ++summary.CheckedCount;
    }
    if (!summary.LogLines.empty())
        summary.LogLines.insert(
            summary.LogLines.begin(),
            ProductText(ForKind(kind, TTextId::FinishedHeading_MT4, TTextId::FinishedHeading_MT5,
                                TTextId::FinishedHeading_Both),
                        branding));
    return summary;
}

namespace {

constexpr char16_t kZeroWidthSpace = 0x200B;

// Ideographs, kana, Hangul, the CJK symbols and the full-width forms: a line may break on
// either side of one.
bool IsIdeographic(char16_t ch) {
    return (ch >= 0x2E80 && ch <= 0x9FFF) || (ch >= 0xAC00 && ch <= 0xD7AF) ||
           (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFE30 && ch <= 0xFE4F) ||
           (ch >= 0xFF00 && ch <= 0xFFEF);
}

// Closing punctuation, small kana and the prolonged sound mark never begin a line.
bool NoBreakBefore(char16_t ch) {
    static constexpr TextView kClosing = u"、。，．・：；？！ー）」』】〕〉》〗〙〛｝］｠”’ゝゞヽヾ"
                                         u"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶ々〻"
                                         u"｡｣､･ｰｧｨｩｪｫｬｭｮｯ)]}.,:;!?%";
    return kClosing.find(ch) != TextView::npos;
}

// Opening brackets never end a line.
bool NoBreakAfter(char16_t ch) {
    static constexpr TextView kOpening = u"（「『【〔〈《〖〘〚｛［｟“‘｢([{";
    return kOpening.find(ch) != TextView::npos;
}

// Marks that belong to the character before them: a line never begins with one.
bool IsCombining(char16_t ch) {
    return (ch >= 0x0300 && ch <= 0x036F) || (ch >= 0x0483 && ch <= 0x0489) ||
           (ch >= 0x0591 && ch <= 0x05C7) || (ch >= 0x064B && ch <= 0x065F) || ch == 0x0670 ||
           (ch >= 0x06D6 && ch <= 0x06ED) || (ch >= 0x0900 && ch <= 0x0903) ||
           (ch >= 0x093A && ch <= 0x094F) || (ch >= 0x0951 && ch <= 0x0957) ||
           (ch >= 0x0962 && ch <= 0x0963) || (ch >= 0x0981 && ch <= 0x0983) ||
           (ch >= 0x09BC && ch <= 0x09D7) || ch == 0x0B82 || (ch >= 0x0BBE && ch <= 0x0BCD) ||
           ch == 0x0E31 || (ch >= 0x0E34 && ch <= 0x0E3A) || (ch >= 0x0E47 && ch <= 0x0E4E) ||
           ch == 0x0EB1 || (ch >= 0x0EB4 && ch <= 0x0EBC) || (ch >= 0x0EC8 && ch <= 0x0ECD) ||
           (ch >= 0x1AB0 && ch <= 0x1AFF) || (ch >= 0x1DC0 && ch <= 0x1DFF) || ch == 0x200C ||
           ch == 0x200D || (ch >= 0x20D0 && ch <= 0x20FF) || (ch >= 0x3099 && ch <= 0x309A) ||
           (ch >= 0xFE00 && ch <= 0xFE0F) || (ch >= 0xFE20 && ch <= 0xFE2F) || IsLowSurrogate(ch);
}

bool IsSpace(char16_t ch) {
    return ch == u' ' || ch == u'\t';
}

// One paragraph wrapped, appended to out.
void WrapParagraph(TextView p, int width, const TMeasure& measure, TBreakRule rule,
                   const TBreakFinder& dictionaryBreaks, Text& out) {
    const std::vector<uint8_t> breaks = LineBreaksOf(p, rule, dictionaryBreaks);
    // The text of a line from..to without the zero-width spaces and trailing spaces.
    const auto lineText = [&](size_t from, size_t to) {
        Text line;
        for (size_t i = from; i < to; ++i)
            if (p[i] != kZeroWidthSpace)
                line += p[i];
        while (!line.empty() && IsSpace(line.back()))
            line.pop_back();
        return line;
    };
    size_t start = 0;
    bool first = true;
    while (start < p.size()) {
        // Spaces at the beginning of a continued line are dropped with the break.
        if (!first)
            while (start < p.size() && (IsSpace(p[start]) || p[start] == kZeroWidthSpace))
                ++start;
        if (start >= p.size())
            break;
        size_t end = p.size();
        if (measure(lineText(start, end)) > width) {
            // The last allowed break that fits.
            size_t fit = 0;
            for (size_t i = start + 1; i < p.size(); ++i)
                if (breaks[i] && measure(lineText(start, i)) <= width)
                    fit = i;
                else if (breaks[i])
                    break;
            if (fit == 0) {
                // Nothing fits: as many characters as fit, at least one.
                fit = start + 1;
                for (size_t i = start + 1; i < p.size(); ++i) {
                    if (IsCombining(p[i]))
                        continue;
                    if (measure(lineText(start, i)) > width)
                        break;
                    fit = i;
                }
                while (fit < p.size() && IsCombining(p[fit]))
                    ++fit;
            }
            end = fit;
        }
        if (!first)
            out += u"\r\n";
        out += lineText(start, end);
        if (end == p.size()) {
            // Keep spaces the text ends with, as the text has them.
            for (size_t i = end; i > start && IsSpace(p[i - 1]); --i)
                out += p[i - 1];
        }
        first = false;
        start = end;
    }
}

} // namespace

std::vector<uint8_t> LineBreaksOf(TextView p, TBreakRule rule,
                                  const TBreakFinder& dictionaryBreaks) {
    std::vector<uint8_t> breaks(p.size(), 0);
    if (rule == TBreakRule::Dictionary && dictionaryBreaks) {
        std::vector<uint8_t> found = dictionaryBreaks(p);
        if (found.size() == p.size())
            breaks = std::move(found);
    }
    for (size_t i = 1; i < p.size(); ++i) {
        const char16_t before = p[i - 1];
        const char16_t ch = p[i];
        if (IsCombining(ch) || IsSpace(ch))
            continue;
        if (IsSpace(before) || before == kZeroWidthSpace || before == u'-')
            breaks[i] = 1;
        else if (rule == TBreakRule::Ideographic && (IsIdeographic(before) || IsIdeographic(ch)) &&
                 !NoBreakBefore(ch) && !NoBreakAfter(before))
            breaks[i] = 1;
    }
    if (!p.empty())
        breaks[0] = 0;
    return breaks;
}

Text WrapToWidth(TextView text, int width, const TMeasure& measure, TBreakRule rule,
                 const TBreakFinder& dictionaryBreaks) {
    Text out;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(kCrLf, start);
        WrapParagraph(text.substr(start, end == TextView::npos ? TextView::npos : end - start),
                      width, measure, rule, dictionaryBreaks, out);
        if (end == TextView::npos)
            break;
        out += kCrLf;
        start = end + 2;
    }
    return out;
}
