// libFuzzer target: WrapToColumns, the word wrap of the page labels.
//
// Properties, for any text and any limit from 1 up:
//   - the result is the text with CR LF pairs inserted, nothing else: removing the inserted
//     pairs gives the text back;
//   - a pair is inserted only right after a tab, space or hyphen, or after the LF of an
//     existing CR LF; never twice at one place, never at the very end, and never between
//     a quote character and its partner (nor anywhere after an unmatched one);
//   - a surrogate pair is never split;
//   - a text without CR no longer than the limit comes back unchanged.
// The inserted pairs cannot be told from CR LF pairs of the text by looking, so the check
// searches for an alignment of text and result that satisfies the rules.
#include "FuzzSupport.h"
#include "wizard/PageTexts.h"

namespace {

bool IsBreak(char16_t ch) {
    return ch == u'\t' || ch == u' ' || ch == u'-';
}

bool IsQuote(char16_t ch) {
    return ch == u'"' || ch == u'\'';
}

// quoteOpen[i]: after the first i characters a quote is open.
std::vector<bool> QuoteStates(TextView text) {
    std::vector<bool> open(text.size() + 1, false);
    char16_t quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsQuote(text[i])) {
            if (quote == 0)
                quote = text[i];
            else if (text[i] == quote)
                quote = 0;
        }
        open[i + 1] = quote != 0;
    }
    return open;
}

// Whether result is text with CR LF pairs inserted at allowed places only: a search over
// the alignments (characters of text consumed, whether the last step was an insertion),
// result position by result position.
bool InsertsOnlyAllowedBreaks(TextView text, TextView result) {
    const size_t n = text.size();
    const size_t m = result.size();
    if (m < n || (m - n) % 2 != 0)
        return false;
    const std::vector<bool> quoteOpen = QuoteStates(text);
    const auto mayInsertAt = [&](size_t i) { // between text[i - 1] and text[i]
        return i > 0 && i < n && !quoteOpen[i] &&
               (IsBreak(text[i - 1]) || (i >= 2 && text[i - 2] == u'\r' && text[i - 1] == u'\n'));
    };
    using State = std::pair<size_t, bool>;
    std::vector<std::vector<State>> at(m + 1);
    at[0].emplace_back(0, false);
    for (size_t j = 0; j < m; ++j) {
        std::vector<State>& states = at[j];
        std::sort(states.begin(), states.end());
        states.erase(std::unique(states.begin(), states.end()), states.end());
        for (const auto& [i, inserted] : states) {
            if (i < n && text[i] == result[j])
                at[j + 1].emplace_back(i + 1, false);
            if (!inserted && mayInsertAt(i) && j + 1 < m && result[j] == u'\r' &&
                result[j + 1] == u'\n')
                at[j + 2].emplace_back(i, true);
        }
        states.clear();
        states.shrink_to_fit();
    }
    for (const auto& [i, inserted] : at[m])
        if (i == n)
            return true;
    return false;
}

size_t SurrogatePairs(TextView text) {
    size_t pairs = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (IsHighSurrogate(text[i]) && IsLowSurrogate(text[i + 1]))
            ++pairs;
    return pairs;
}

// Characters that steer the wrapping, and a few ordinary ones.
constexpr char16_t kAlphabet[] = {u'a',   u'b',  u'c',   u'd', u'W',  u' ',   u' ',   u'\t',
                                  u'-',   u'\r', u'\n',  u'"', u'\'', 0xD83D, 0xDE00, 0xDBFF,
                                  0xDC00, u'&',  0x00E9, u'x', u'y',  u'z',   u'.',   u','};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input({data, size});
    const uint8_t limitByte = input.Byte();
    // Mostly the limits the wizard uses and small ones; sometimes large.
    const int limit = limitByte < 200 ? 1 + limitByte % 80 : 1 + (limitByte - 200) * 1000;
    const bool raw = input.Byte() & 1;
    const Text text =
        raw ? input.RawText() : input.AlphabetText(TextView(kAlphabet, std::size(kAlphabet)));

    const Text result = WrapToColumns(text, limit);
    FUZZ_CHECK(InsertsOnlyAllowedBreaks(text, result), "text", text, "result", result);
    FUZZ_CHECK(SurrogatePairs(result) == SurrogatePairs(text), "text", text, "result", result);
    if (text.find(u'\r') == Text::npos && text.size() <= static_cast<size_t>(limit))
        FUZZ_CHECK(result == text, "text", text, "result", result);
    return 0;
}
