#include "BrandingSettings.h"

#include "base/IniModel.h"
#include "base/TextDecode.h"

#include <climits>

namespace {

constexpr char16_t kSection[] = u"General";

} // namespace

void ReadBranding(TBrandingSettings& settings, std::span<const uint8_t> appinfoBytes,
                  std::string_view language) {
    settings.WindowTitle.clear();
    settings.ProductName.clear();
    settings.ProductLicense.clear();
    settings.ProductVersion.clear();
    settings.ProductURL.clear();
    settings.LabelName1.clear();
    settings.LabelName2.clear();
    settings.LabelName3.clear();

    const IniModel ini(DecodeLines(appinfoBytes));
    const Text own = language.empty() ? Text() : Text(kSection) + u"." + FromUtf8(language);
    const bool hasOwn = !own.empty() && ini.SectionExists(own);
    if (!ini.SectionExists(kSection) && !hasOwn)
        return; // integers keep what they held (0 at start-up), not their defaults
    const auto readString = [&](TextView key, TextView def) {
        const Text general = ini.ReadString(kSection, key, def);
        return hasOwn ? ini.ReadString(own, key, general) : general;
    };
    const auto readInteger = [&](TextView key, int32_t def) {
        const int32_t general = ini.ReadInteger(kSection, key, def);
        return hasOwn ? ini.ReadInteger(own, key, general) : general;
    };

    settings.WindowTitle = readString(u"WindowTitle", u"");
    settings.ProductName = readString(u"ProductName", u"");
    settings.ProductLicense = readString(u"ProductLicense", u"");
    settings.ProductVersion = readString(u"ProductVersion", u"");
    settings.ProductURL = readString(u"ProductURL", u"");
    settings.LabelName1 = readString(u"LabelName1", u"");
    settings.LabelName2 = readString(u"LabelName2", u"");
    settings.LabelName3 = readString(u"LabelName3", u"");
    settings.LabelColor1 = readInteger(u"LabelColor1", 0);
    settings.LabelColor2 = readInteger(u"LabelColor2", 0);
    settings.LabelColor3 = readInteger(u"LabelColor3", 0);
    settings.ProductURLColor = readInteger(u"ProductURLColor", 0xC0C0C0); // silver
    settings.LabelFontSize1 = readInteger(u"LabelFontSize1", 13);
    settings.LabelFontSize2 = readInteger(u"LabelFontSize2", 13);
    settings.LabelFontSize3 = readInteger(u"LabelFontSize3", 13);
}

int FontHeightFromPoints(int points, int pixelsPerInch) {
    // 64-bit product, then division rounding halves away from zero (as MulDiv does).
    const int64_t product = static_cast<int64_t>(points) * pixelsPerInch;
    const int64_t half = product < 0 ? -36 : 36;
    int64_t height = -((product + half) / 72);
    if (height > INT_MAX)
        height = INT_MAX;
    if (height < INT_MIN)
        height = INT_MIN;
    return static_cast<int>(height);
}

std::vector<Text> ApplyTextOverrides(TCatalogue& catalogue, std::span<const uint8_t> appinfoBytes,
                                     std::string_view language) {
    std::vector<Text> unknown;
    const IniModel ini(DecodeLines(appinfoBytes));
    for (const auto& [key, value] : ini.ReadSection(u"Texts." + FromUtf8(language))) {
        const std::optional<TTextId> id = FindTextId(ToUtf8(key));
        if (!id) {
            unknown.push_back(key);
            continue;
        }
        catalogue.Set(*id, DecodeCatalogueText(ToUtf8(value)));
    }
    return unknown;
}
