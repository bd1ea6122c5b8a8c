// UTF-16 text, the one string type of the program. On Windows it is passed to the
// wide-character API through W(); the Windows-free code uses it as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

using Text = std::u16string;
using TextView = std::u16string_view;

#ifdef _WIN32
static_assert(sizeof(wchar_t) == sizeof(char16_t));
inline const wchar_t* W(const Text& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}
inline Text FromW(const wchar_t* text) {
    return text ? Text(reinterpret_cast<const char16_t*>(text)) : Text();
}
inline Text FromW(const wchar_t* text, size_t length) {
    return Text(reinterpret_cast<const char16_t*>(text), length);
}
#endif

// UTF-8 <-> UTF-16 for messages, tools and tests. Unpaired surrogates and invalid
// bytes become U+FFFD.
std::string ToUtf8(TextView text);
Text FromUtf8(std::string_view bytes);
