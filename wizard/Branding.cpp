// Reading the product's branding from the executable and putting it on the window.
#include "Languages.h"
#include "Layout.h"
#include "MainForm.h"
#include "base/Catalogue.h"
#include "base/WinSystem.h"

void TMainForm::LoadBranding() {
    // The texts are emptied before the resource is looked for, so a missing APPINFO
    // leaves empty texts and the integers as they were.
    ReadBranding(BrandingSettings, {});
    ReadBranding(BrandingSettings, ResourceBytes(WizardResourceModule(), u"appinfo"),
                 Catalogue().Tag());
}

void TMainForm::ApplyBranding() {
    SetCaption(BrandingSettings.WindowTitle + u" - " + u"Orvane Wizard");

    // Font heights are given in pixels at 96 pixels per inch, as every size of the window;
    // the window scales them for its DPI.
    const int pixelsPerInch = kDesignDpi;

    struct Banner {
        TLabel* label;
        const Text& text;
        TColor color;
        int32_t size;
    };
    const Banner banners[] = {
        {Label_Name1, BrandingSettings.LabelName1, BrandingSettings.LabelColor1,
         BrandingSettings.LabelFontSize1},
        {Label_Name2, BrandingSettings.LabelName2, BrandingSettings.LabelColor2,
         BrandingSettings.LabelFontSize2},
        {Label_Name3, BrandingSettings.LabelName3, BrandingSettings.LabelColor3,
         BrandingSettings.LabelFontSize3},
    };
    for (const Banner& banner : banners) {
        banner.label->SetCaption(banner.text);
        TFontSpec font = banner.label->Font();
        font.color = banner.color;
        font.height = WizardFontHeight(FontHeightFromPoints(banner.size, pixelsPerInch));
        banner.label->SetFont(font);
    }

    Label_URL->SetCaption(BrandingSettings.ProductURL);
    TFontSpec font = Label_URL->Font();
    font.color = BrandingSettings.ProductURLColor;
    Label_URL->SetFont(font);
}
