// Which of the wizard's languages a run speaks, from the name Windows gives the display
// language ("de-AT", "zh-TW", "sr-Latn-RS"), and what a language needs to be drawn: its
// direction and its fonts. Windows-free; the window code asks Windows for the name.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// Tags compared without regard to letter case ("pt-br" is "pt-BR").
bool SameTag(std::string_view a, std::string_view b);

// The language of the available ones (tags such as "de", "pt-BR", "zh-Hans") for a locale
// name: the one whose tag is the whole name, else one of the same language and script
// (Chinese and Serbian take their script from the name, or from the region where the name
// has none: zh-CN, zh-SG -> zh-Hans; zh-TW, zh-HK, zh-MO -> zh-Hant; sr -> Cyrillic), a tag
// without region before one with, else "en". Chinese Simplified and Traditional, and
// Serbian Latin and Cyrillic, never stand in for each other.
std::string ChooseLanguage(std::string_view localeName, std::span<const std::string> available);

// The tag as the available list writes it when it names one of them (any letter case);
// empty when none.
std::string FindLanguage(std::string_view tag, std::span<const std::string> available);

// Arabic, Persian, Hebrew, Urdu (and the other scripts written right to left): the window
// is mirrored.
bool IsRightToLeft(std::string_view tag);

// Whether lines may break between any two characters of this text where no space is
// (Chinese, Japanese, Korean) or only where the language's word rules say (Thai, Lao,
// Khmer, Burmese): the wrapping asks the platform or breaks between characters.
enum class TBreakRule { Spaces, Ideographic, Dictionary };
TBreakRule BreakRuleOf(std::string_view tag);

// The font faces to draw a language in when Tahoma lacks some of its letters, best first:
// those of Windows 10 and 11, then fonts of Linux for Wine (Debian's Noto, DejaVu and
// FreeFont packages). The window takes the first that has every letter of the language's
// texts (wizard/Languages.cpp).
std::vector<std::u16string_view> FontFacesFor(std::string_view tag);
