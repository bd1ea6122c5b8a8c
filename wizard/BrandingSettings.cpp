#include "BrandingSettings.h"

#include "base/IniModel.h"
#include "base/TextDecode.h"

#include <climits>

namespace {

constexpr char16_t kSection[] = u"General";

} // namespace

void ReadBranding(TBrandingSettings& settings, std::span<const uint8_t> appinfoBytes) {
    settings.WindowTitle.clear();
    settings.ProductName.clear();
    settings.ProductLicense.clear();
    settings.ProductVersion.clear();
    settings.ProductURL.clear();
    settings.LabelName1.clear();
    settings.LabelName2.clear();
    settings.LabelName3.clear();

    const IniModel ini(DecodeLines(appinfoBytes));
    if (!ini.SectionExists(kSection))
        return; // integers keep what they held (0 at start-up), not their defaults

    settings.WindowTitle = ini.ReadString(kSection, u"WindowTitle", u"");
    settings.ProductName = ini.ReadString(kSection, u"ProductName", u"");
    settings.ProductLicense = ini.ReadString(kSection, u"ProductLicense", u"");
    settings.ProductVersion = ini.ReadString(kSection, u"ProductVersion", u"");
    settings.ProductURL = ini.ReadString(kSection, u"ProductURL", u"");
    settings.LabelName1 = ini.ReadString(kSection, u"LabelName1", u"");
    settings.LabelName2 = ini.ReadString(kSection, u"LabelName2", u"");
    settings.LabelName3 = ini.ReadString(kSection, u"LabelName3", u"");
    settings.LabelColor1 = ini.ReadInteger(kSection, u"LabelColor1", 0);
    settings.LabelColor2 = ini.ReadInteger(kSection, u"LabelColor2", 0);
    settings.LabelColor3 = ini.ReadInteger(kSection, u"LabelColor3", 0);
    settings.ProductURLColor = ini.ReadInteger(kSection, u"ProductURLColor", 0xC0C0C0); // silver
    settings.LabelFontSize1 = ini.ReadInteger(kSection, u"LabelFontSize1", 13);
    settings.LabelFontSize2 = ini.ReadInteger(kSection, u"LabelFontSize2", 13);
    settings.LabelFontSize3 = ini.ReadInteger(kSection, u"LabelFontSize3", 13);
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
