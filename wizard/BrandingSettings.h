// The product's branding: the values of the "General" section of the APPINFO text that
// the executable carries, and the rules that read them. Windows-free; finding the
// resource is the window code's job.
#pragma once

#include "base/Catalogue.h"
#include "base/Text.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

struct TBrandingSettings {
    Text WindowTitle;
    Text ProductName;
    Text ProductLicense;
    Text ProductVersion;
    Text ProductURL;
    Text LabelName1;
    Text LabelName2;
    Text LabelName3;
    int32_t LabelColor1 = 0; // 0x00BBGGRR; negative values name system colours
    int32_t LabelColor2 = 0;
    int32_t LabelColor3 = 0;
    int32_t ProductURLColor = 0;
    int32_t LabelFontSize1 = 0; // points
    int32_t LabelFontSize2 = 0;
    int32_t LabelFontSize3 = 0;
};

// Fills the settings from the bytes of the APPINFO text. The eight texts are emptied
// first; when no (non-empty) "General" section exists the integers keep their values,
// otherwise every key is read, missing or unreadable ones giving their defaults.
// With a language tag, each key of the section "General.<tag>" ("General.ja") wins over the
// same key of "General"; either section existing counts as the branding existing.
void ReadBranding(TBrandingSettings& settings, std::span<const uint8_t> appinfoBytes,
                  std::string_view language = {});

// The vendor's own texts for a language: every key of the APPINFO section "Texts.<tag>" that
// names a catalogue text replaces it, written as the language files write texts ("\n" a
// line break). Gives the keys that name no text, in their order.
std::vector<Text> ApplyTextOverrides(TCatalogue& catalogue, std::span<const uint8_t> appinfoBytes,
                                     std::string_view language);

// The font height in pixels for a size in points: -(points * pixelsPerInch / 72),
// rounded to the nearest integer with halves away from zero. 0 points give 0, which
// leaves the height to the platform's default. Results beyond the int range are clamped.
int FontHeightFromPoints(int points, int pixelsPerInch);
