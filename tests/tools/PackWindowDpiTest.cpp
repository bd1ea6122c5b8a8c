// The pack tool's window at 100, 125, 150 and 200 % under Wine: it fits a laptop's screen at
// any scaling, its controls and fonts are scaled, no text is cut off, each colour field
// shows its colour, and the preview shows the wizard at its real size. Each DPI runs in a
// process of its own (tests/support/TestDpi.h).
#include "PackForm.h"
#include "PackToolSupport.h"
#include "VendorSettings.h"
#include "tests/support/TestFiles.h"
#include "tests/toolkit/DpiTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// A 1920 x 1080 screen at 150 % is a 1280 x 720 work area at 96 DPI (less the task bar).
constexpr int kWorkWidth = 1280;
constexpr int kWorkHeight = 720;

class PackWindowAtDpi : public TAtDpiTest {
protected:
    void SetUp() override {
        TAtDpiTest::SetUp();
        if (IsSkipped())
            return;
        Application().Initialize();
        RegDeleteTreeW(HKEY_CURRENT_USER, kVendorSettingsKey);
        form_ = std::make_unique<TPackForm>(nullptr);
        form_->StubPath = FromW(ORV_STUB_EXE);
        form_->Show();
        PumpUntil([] { return false; }, 200);
    }
    void TearDown() override {
        if (form_)
            form_->Close();
        form_.reset();
        Application().ProcessMessages();
    }
    std::unique_ptr<TPackForm> form_;
};

} // namespace

TEST(PackWindowDpi, FitsAndIsScaledAtEachDpi) {
    ExpectPassingAtEachDpi("PackWindowAtDpi.*");
}

TEST_F(PackWindowAtDpi, FitsTheWorkAreaEveryControlAndFontScaled) {
    EXPECT_EQ(form_->Dpi(), dpi_);
    RECT window, client;
    GetWindowRect(form_->Handle(), &window);
    GetClientRect(form_->Handle(), &client);
    std::printf("pack window at %d DPI: window %ld x %ld, client %ld x %ld\n", dpi_,
                window.right - window.left, window.bottom - window.top, client.right,
                client.bottom);
    // The system makes a window smaller than the screen; the display must have room for the
    // window of a 1080p screen's scaling.
    ASSERT_GE(GetSystemMetrics(SM_CXSCREEN), AtDpi(kWorkWidth, dpi_)) << "display too small";
    ASSERT_GE(GetSystemMetrics(SM_CYSCREEN), AtDpi(kWorkHeight, dpi_)) << "display too small";
    EXPECT_LE(window.right - window.left, AtDpi(kWorkWidth, dpi_));
    EXPECT_LE(window.bottom - window.top, AtDpi(kWorkHeight, dpi_));
    // Every control where its 96-DPI bounds put it at this DPI, inside the client area.
    ForEachControl(form_.get(), [&](TWinControl* control) {
        const std::string name = ToUtf8(control->Caption());
        const TBounds b = control->Bounds();
        const TBounds& design = control->DesignBounds();
        EXPECT_EQ(b.left, AtDpi(design.left, dpi_)) << name;
        EXPECT_EQ(b.top, AtDpi(design.top, dpi_)) << name;
        EXPECT_EQ(b.height, AtDpi(design.height, dpi_)) << name;
        // A number field gives part of its width to its arrows.
        if (GetWindowLongW(control->Handle(), GWL_STYLE) & ES_NUMBER &&
            dynamic_cast<TEdit*>(control))
            EXPECT_LT(b.width, AtDpi(design.width, dpi_)) << name;
        else
            EXPECT_EQ(b.width, AtDpi(design.width, dpi_)) << name;
        EXPECT_LE(b.left + b.width, client.right) << name;
        EXPECT_LE(b.top + b.height, client.bottom) << name;
    });
    ExpectFontsAtDpi(*form_, dpi_);
    ExpectNoTextCutOff(*form_);
}

TEST_F(PackWindowAtDpi, EachColourFieldShowsASwatchOfItsColour) {
    // APPINFO writes blue, green, red: $0000FF is red.
    const std::pair<const char16_t*, COLORREF> values[] = {
        {u"$0000FF", RGB(255, 0, 0)}, {u"$FF8000", RGB(0, 128, 255)}, {u"$00C000", RGB(0, 192, 0)}};
    int colourFields = 0;
    for (TPackForm::TBrandingField& field : form_->Fields) {
        if (!field.swatch)
            continue;
        ++colourFields;
        const std::string key = ToUtf8(field.key->name);
        EXPECT_FALSE(field.swatch->Visible()) << key; // no package open: no colour
        // Beside the value, before the picker's button, and square.
        const TBounds edit = field.edit->Bounds();
        const TBounds swatch = field.swatch->Bounds();
        EXPECT_GT(swatch.left, edit.left + edit.width) << key;
        EXPECT_LT(swatch.left + swatch.width, field.colour->Bounds().left) << key;
        EXPECT_EQ(swatch.width, swatch.height) << key;
        for (const auto& [value, rgb] : values) {
            field.edit->SetCaption(value);
            ASSERT_TRUE(field.swatch->Visible()) << key;
            UpdateWindow(form_->Handle());
            PumpUntil([] { return false; }, 50);
            // The middle of the swatch, inside its bevel.
            const std::vector<COLORREF> middle = ScreenColours(
                field.swatch->Handle(), {swatch.width / 2 - 2, swatch.height / 2 - 2,
                                         swatch.width / 2 + 2, swatch.height / 2 + 2});
            for (COLORREF shown : middle)
                EXPECT_EQ(shown, rgb) << key << " " << ToUtf8(value);
        }
        field.edit->SetCaption(u"zz"); // names no colour
        EXPECT_FALSE(field.swatch->Visible()) << key;
    }
    EXPECT_EQ(colourFields, 4);
}

TEST_F(PackWindowAtDpi, ThePreviewShowsTheWizardAtItsRealSize) {
    TTempFolder folder;
    const Text package = folder.Path() + u"Pilot";
    CopyTree(FromW(ORV_SOURCE_DIR) + u"\\resources\\sample", package);
    form_->OpenPackage(package);
    ASSERT_TRUE(PumpUntil([&] { return form_->PreviewsDrawn() > 0; }, 60000))
        << ToUtf8(form_->PreviewStatus->Caption());
    // The picture is the wizard's window at this DPI: its client area alone is 534 x 370
    // scaled.
    const int width = form_->Preview->PictureWidth();
    const int height = form_->Preview->PictureHeight();
    std::printf("preview at %d DPI: picture %d x %d, preview area %d x %d\n", dpi_, width, height,
                form_->Preview->Bounds().width, form_->Preview->Bounds().height);
    EXPECT_GE(width, AtDpi(534, dpi_));
    EXPECT_GE(height, AtDpi(370, dpi_));
    // It has room: shown as it is, pixel for pixel.
    const SIZE shown = form_->Preview->ShownSize();
    EXPECT_EQ(shown.cx, width);
    EXPECT_EQ(shown.cy, height);
    // scripts/shoot-dpi takes its screenshot of the window meanwhile.
    if (const char* hold = std::getenv("ORV_HOLD_WINDOW_MS")) {
        std::printf("window shown\n");
        std::fflush(stdout);
        PumpUntil([] { return false; }, std::atoi(hold));
    }
}

TEST_F(PackWindowAtDpi, APreviewWithoutRoomIsShownSmallerInProportion) {
    // A picture half as wide again as the preview's area and as high as it.
    const TBounds area = form_->Preview->Bounds();
    const int width = area.width * 3 / 2;
    const int height = area.height;
    std::vector<uint8_t> dib(sizeof(BITMAPINFOHEADER) + size_t(width) * height * 4, 0x80);
    const BITMAPINFOHEADER header{sizeof header, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(dib.data(), &header, sizeof header);
    ASSERT_TRUE(form_->Preview->LoadFromDib(dib));
    const SIZE shown = form_->Preview->ShownSize();
    EXPECT_EQ(shown.cx, area.width);
    EXPECT_EQ(shown.cy, MulDiv(height, area.width, width));
}
