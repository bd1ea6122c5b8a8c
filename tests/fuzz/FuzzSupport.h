// Shared pieces of the fuzz targets: a property check that reports what failed, and ways
// of turning the fuzzer's bytes into texts.
#pragma once

#include "base/Text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

// A property that does not hold: print it with the texts involved and stop, so libFuzzer
// saves the input as a crash.
#define FUZZ_CHECK(condition, ...)                                                                 \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            FuzzShow(__VA_ARGS__);                                                                 \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

// A text with every code unit that is not printable ASCII written as \uXXXX.
inline std::string FuzzEscape(TextView text) {
    std::string out;
    for (char16_t ch : text) {
        if (ch >= 0x20 && ch < 0x7F && ch != u'\\') {
            out += static_cast<char>(ch);
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(ch));
            out += buffer;
        }
    }
    return out;
}

inline void FuzzShow() {}
template <typename... Rest> void FuzzShow(const char* name, TextView text, Rest&&... rest) {
    std::fprintf(stderr, "  %s = \"%s\"\n", name, FuzzEscape(text).c_str());
    FuzzShow(std::forward<Rest>(rest)...);
}

// Reads the fuzzer's bytes front to back.
class FuzzInput {
public:
    explicit FuzzInput(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool Empty() const { return pos_ >= bytes_.size(); }
    size_t Remaining() const { return bytes_.size() - pos_; }
    uint8_t Byte() { return Empty() ? 0 : bytes_[pos_++]; }
    std::span<const uint8_t> Rest() {
        auto rest = bytes_.subspan(pos_);
        pos_ = bytes_.size();
        return rest;
    }

    // The remaining bytes as UTF-16 code units, little-endian pairs (an odd last byte is
    // dropped): every code unit value can occur.
    Text RawText() {
        Text text;
        for (; pos_ + 1 < bytes_.size(); pos_ += 2)
            text += static_cast<char16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ = bytes_.size();
        return text;
    }

    // The remaining bytes, each picking a character of the alphabet: small alphabets make
    // the interesting characters (separators, quotes, surrogates) frequent.
    Text AlphabetText(TextView alphabet) {
        Text text;
        while (!Empty())
            text += alphabet[Byte() % alphabet.size()];
        return text;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

inline bool IsHighSurrogate(char16_t ch) {
    return ch >= 0xD800 && ch <= 0xDBFF;
}
inline bool IsLowSurrogate(char16_t ch) {
    return ch >= 0xDC00 && ch <= 0xDFFF;
}

// Lone surrogates replaced by U+FFFD: a text that UTF-8 can carry.
inline Text WellFormed(Text text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
            ++i;
        else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i]))
            text[i] = u'\xFFFD';
    }
    return text;
}

// The text up to its first NUL.
inline Text UpToNul(TextView text) {
    return Text(text.substr(0, text.find(u'\0')));
}
