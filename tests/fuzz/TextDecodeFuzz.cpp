// libFuzzer target: the text decoder and the line splitter.
//
// Properties, for any bytes B:
//   - the decoded text holds no NUL; without a byte-order mark each byte gives one code
//     unit up to the first zero byte (ANSI); with a mark the mark is not part of the text;
//   - B read as UTF-16 code units T: "FF FE" + T little-endian decodes to T up to its first
//     NUL, whatever follows the NUL, and so does "FE FF" + T big-endian; UTF-8 with its mark
//     gives T too (lone surrogates replaced first, since UTF-8 cannot carry them);
//   - decoding UTF-8 never yields a lone surrogate;
//   - split lines hold no CR or LF, and joining them with LF gives the text with every
//     CR LF and lone CR turned into LF, less one final break.
#include "FuzzSupport.h"
#include "base/TextDecode.h"

namespace {

std::vector<uint8_t> Utf16Bytes(TextView text, bool bigEndian) {
    std::vector<uint8_t> bytes;
    bytes.push_back(bigEndian ? 0xFE : 0xFF);
    bytes.push_back(bigEndian ? 0xFF : 0xFE);
    for (char16_t ch : text) {
        const auto lo = static_cast<uint8_t>(ch & 0xFF);
        const auto hi = static_cast<uint8_t>(ch >> 8);
        bytes.push_back(bigEndian ? hi : lo);
        bytes.push_back(bigEndian ? lo : hi);
    }
    return bytes;
}

bool HasLoneSurrogate(TextView text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
            ++i;
        else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i]))
            return true;
    }
    return false;
}

// CR LF and lone CR become LF.
Text NormalizeBreaks(TextView text) {
    Text out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            out += u'\n';
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

void CheckLines(TextView text) {
    const std::vector<Text> lines = SplitLines(text);
    Text joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        FUZZ_CHECK(lines[i].find_first_of(u"\r\n") == Text::npos, "line", lines[i]);
        if (i > 0)
            joined += u'\n';
        joined += lines[i];
    }
    const Text normalized = NormalizeBreaks(text);
    if (!normalized.empty() && normalized.back() == u'\n')
        joined += u'\n';
    FUZZ_CHECK(joined == normalized, "text", text, "joined", joined);
}

bool StartsWith(std::span<const uint8_t> bytes, std::initializer_list<uint8_t> mark) {
    return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);

    // Any bytes.
    const Text decoded = DecodeText(bytes);
    FUZZ_CHECK(decoded.find(u'\0') == Text::npos, "decoded", decoded);
    const bool utf8 = StartsWith(bytes, {0xEF, 0xBB, 0xBF});
    const bool utf16 = StartsWith(bytes, {0xFF, 0xFE}) || StartsWith(bytes, {0xFE, 0xFF});
    if (!utf8 && !utf16) {
        size_t nul = 0;
        while (nul < size && data[nul] != 0)
            ++nul;
        FUZZ_CHECK(decoded.size() == nul, "decoded", decoded);
    }
    if (utf8)
        FUZZ_CHECK(!HasLoneSurrogate(decoded), "decoded", decoded);
    FUZZ_CHECK(DecodeLines(bytes) == SplitLines(decoded), "decoded", decoded);
    CheckLines(decoded);

    // The bytes as a text, written with each byte-order mark.
    FuzzInput input(bytes);
    const Text text = input.RawText();
    const Text expected = UpToNul(text);
    for (const bool bigEndian : {false, true}) {
        std::vector<uint8_t> encoded = Utf16Bytes(text, bigEndian);
        FUZZ_CHECK(DecodeText(encoded) == expected, "text", text, "decoded", DecodeText(encoded));
        // A NUL ends the text: what follows it does not count.
        encoded.insert(encoded.end(), {0, 0, 'x', 0, '\r', 0});
        FUZZ_CHECK(DecodeText(encoded) == expected, "text", text);
        // An odd byte at the end is no code unit.
        encoded.resize(2 + 2 * text.size() + 1);
        FUZZ_CHECK(DecodeText(encoded) == expected, "text", text);
    }
    const Text wellFormed = WellFormed(text);
    const std::string utf8Text = "\xEF\xBB\xBF" + ToUtf8(wellFormed);
    const Text fromUtf8 =
        DecodeText({reinterpret_cast<const uint8_t*>(utf8Text.data()), utf8Text.size()});
    FUZZ_CHECK(fromUtf8 == UpToNul(wellFormed), "text", wellFormed, "decoded", fromUtf8);
    CheckLines(text);
    return 0;
}
