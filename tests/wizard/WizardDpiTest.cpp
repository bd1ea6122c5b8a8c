// The wizard window at 100, 125, 150 and 200 % under Wine: every control at its bounds of
// the layout scaled by DPI / 96, fonts at the scaled height, the banner filling its scaled
// area, no text cut off, and a move to a monitor of another DPI laid out again. Each DPI
// runs in a process of its own (tests/support/TestDpi.h).
#include "WizardTestSupport.h"
#include "tests/toolkit/DpiTestSupport.h"
#include "wizard/BrandingSettings.h"
#include "wizard/Layout.h"

#include <array>
#include <cstdio>
#include <set>
#include <gtest/gtest.h>

namespace {

struct TRowPlace {
    const char* name;
    std::function<TWinControl*(TMainForm&)> control;
    const TControlRow& row;
    bool autoSize;
};

#define PLACE(member, autoSize)                                                                    \
    {                                                                                              \
#member, [](TMainForm & f) -> TWinControl* { return f.member; }, Layout::member, autoSize  \
    }

const TRowPlace kPlaces[] = {
    PLACE(Image1, false),
    PLACE(Label_URL, false),
    PLACE(Panel2, false),
    PLACE(Panel1, false),
    PLACE(Button_Cancel, false),
    PLACE(Button_Next, false),
    PLACE(Button_Browse, false),
    PLACE(Button_SelectAll, false),
    PLACE(Log, false),
    PLACE(CLB, false),
    PLACE(CheckBox_RunMT4, false),
    PLACE(Button_MT4_Search_Cancel, false),
    PLACE(ProgressBar1, false),
    PLACE(Label_Title, true),
    PLACE(Label_Text1, true),
    PLACE(Label_Text2, true),
};

// Every place, size and font of the layout at the DPI.
void ExpectLaidOutAt(TMainForm& form, int dpi) {
    EXPECT_EQ(form.Dpi(), dpi);
    RECT client;
    GetClientRect(form.Handle(), &client);
    EXPECT_EQ(client.right, AtDpi(Layout::ClientWidth, dpi));
    EXPECT_EQ(client.bottom, AtDpi(Layout::ClientHeight, dpi));
    for (const TRowPlace& place : kPlaces) {
        SCOPED_TRACE(place.name);
        const TBounds b = place.control(form)->Bounds(); // relative to its parent
        const TBounds& row = place.row.bounds;
        EXPECT_EQ(b.left, AtDpi(row.left, dpi));
        EXPECT_EQ(b.top, AtDpi(row.top, dpi));
        if (!place.autoSize) {
            EXPECT_EQ(b.width, AtDpi(row.width, dpi));
            EXPECT_EQ(b.height, AtDpi(row.height, dpi));
        }
    }
    // Right-justified banner labels keep their right edge at x = 160.
    const std::pair<TLabel*, const TControlRow*> banners[] = {
        {form.Label_Name1, &Layout::Label_Name1},
        {form.Label_Name2, &Layout::Label_Name2},
        {form.Label_Name3, &Layout::Label_Name3}};
    for (const auto& [label, row] : banners) {
        const TBounds b = label->Bounds();
        EXPECT_EQ(b.left + b.width, AtDpi(160, dpi));
        EXPECT_EQ(b.top, AtDpi(row->bounds.top, dpi));
    }
    EXPECT_EQ(SendMessageW(form.CLB->Handle(), LB_GETITEMHEIGHT, 0, 0),
              AtDpi(Layout::CLBItemHeight, dpi));
    EXPECT_GT(form.CLB->CheckBoxWidth(), 0);
    EXPECT_LE(form.CLB->CheckBoxWidth(), AtDpi(Layout::CLBItemHeight, dpi));
    // Fonts: the layout's heights (96-DPI pixels) drawn scaled.
    EXPECT_EQ(form.Label_Title->Font().height, Layout::TitleFont().height);
    EXPECT_EQ(form.Label_URL->Font().height, Layout::URLFont().height);
    EXPECT_EQ(form.Button_Next->Font().height, Layout::WindowFont().height);
    ExpectFontsAtDpi(form, dpi);
}

// Mean red, green and blue.
std::array<double, 3> Mean(const std::vector<COLORREF>& colours) {
    std::array<double, 3> sum{};
    for (COLORREF c : colours) {
        sum[0] += GetRValue(c);
        sum[1] += GetGValue(c);
        sum[2] += GetBValue(c);
    }
    for (double& s : sum)
        s /= static_cast<double>(colours.size());
    return sum;
}

class WizardAtDpi : public TAtDpiTest {
protected:
    DialogRecorder dialogs_;
};

} // namespace

TEST(WizardDpi, LaysOutAtEachDpi) {
    ExpectPassingAtEachDpi("WizardAtDpi.*");
}

TEST_F(WizardAtDpi, EveryControlFontAndTextAtTheScaledLayout) {
    // The manifest of the wizard (linked into this test) makes the process DPI-aware.
    EXPECT_TRUE(IsProcessDPIAware());
    using TContextAwareness = int(WINAPI*)(HANDLE);
    using TThreadContext = HANDLE(WINAPI*)();
    TContextAwareness awareness = nullptr;
    TThreadContext context = nullptr;
    ResolveFunction(GetModuleHandleW(L"user32.dll"), "GetAwarenessFromDpiAwarenessContext",
                    awareness);
    ResolveFunction(GetModuleHandleW(L"user32.dll"), "GetThreadDpiAwarenessContext", context);
    if (awareness && context) {
        EXPECT_EQ(awareness(context()), 2); // DPI_AWARENESS_PER_MONITOR_AWARE
    }
    auto form = OpenWizard();
    EXPECT_EQ(WindowDpi(form->Handle()), dpi_);
    ExpectLaidOutAt(*form, dpi_);
    RECT window, client;
    GetWindowRect(form->Handle(), &window);
    GetClientRect(form->Handle(), &client);
    std::printf("at %d DPI: window %ld x %ld, client %ld x %ld, title font %d, check box %d\n",
                dpi_, window.right - window.left, window.bottom - window.top, client.right,
                client.bottom, DrawnFontHeight(form->Label_Title), form->CLB->CheckBoxWidth());
    // The branding's sizes are points, as at 96 pixels per inch, drawn scaled.
    EXPECT_EQ(form->Label_Name1->Font().height,
              FontHeightFromPoints(BrandingSettings.LabelFontSize1, 96));
    ExpectNoTextCutOff(*form);
    ASSERT_TRUE(PumpUntil([&] { return form->WizardPage() == PageWelcome; }));
    ExpectNoTextCutOff(*form);
    form->Button_Next->Click();
    ExpectNoTextCutOff(*form);
}

TEST_F(WizardAtDpi, TheBannerFillsItsScaledArea) {
    auto form = OpenWizard();
    const SIZE shown = form->Image1->ShownSize();
    EXPECT_EQ(shown.cx, AtDpi(165, dpi_));
    EXPECT_EQ(shown.cy, AtDpi(315, dpi_));
    ASSERT_TRUE(PumpUntil([&] { return form->WizardPage() == PageWelcome; }));
    PumpUntil([] { return false; }, 300);
    // Above the banner labels the picture alone shows: scaled smoothly, its colours on the
    // whole are the picture's.
    const int rows = 225;
    const std::vector<COLORREF> screen =
        ScreenColours(form->Handle(), {0, 0, AtDpi(165, dpi_), AtDpi(rows, dpi_)});
    const TPicturePixels picture = DecodePicture(ResourceBytes(WizardResourceModule(), u"BANNER"));
    std::vector<COLORREF> source;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < 165; ++x) {
            const uint8_t* p = picture.bgrx.data() + (size_t(y) * picture.width + x) * 4;
            source.push_back(RGB(p[2], p[1], p[0]));
        }
    const auto shownMean = Mean(screen);
    const auto sourceMean = Mean(source);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(shownMean[static_cast<size_t>(c)], sourceMean[static_cast<size_t>(c)], 3.0);
    // At 96 DPI the picture itself; scaled, smoothly: many of its colours are blends of the
    // picture's, which dropping or repeating pixels would never give.
    const std::set<COLORREF> sourceColours(source.begin(), source.end());
    size_t blended = 0;
    for (COLORREF c : screen)
        blended += sourceColours.count(c) == 0;
    if (dpi_ == 96)
        EXPECT_EQ(blended, 0u);
    else
        EXPECT_GT(blended, screen.size() / 10);
    // Its last column and row are the picture's, not the window's colour.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const int width = AtDpi(165, dpi_);
    int faceInLastColumn = 0, faceInLastRow = 0;
    for (int y = 0; y < AtDpi(rows, dpi_); ++y)
        faceInLastColumn += screen[size_t(y) * width + width - 1] == face;
    for (int x = 0; x < width; ++x)
        faceInLastRow += screen[size_t(AtDpi(rows, dpi_) - 1) * width + x] == face;
    EXPECT_EQ(faceInLastColumn, 0);
    EXPECT_EQ(faceInLastRow, 0);
    // Right of the picture the page area begins.
    const std::vector<COLORREF> beside = ScreenColours(
        form->Handle(), {AtDpi(166, dpi_) + 2, 10, AtDpi(166, dpi_) + 3, AtDpi(rows, dpi_)});
    for (COLORREF c : beside)
        EXPECT_EQ(c, RGB(255, 255, 255));
}

TEST_F(WizardAtDpi, AMoveToAMonitorOfAnotherDpiLaysOutAgain) {
    auto form = OpenWizard();
    ASSERT_TRUE(PumpUntil([&] { return form->WizardPage() == PageWelcome; }));
    const int other = dpi_ == 192 ? 120 : 192;
    RECT window;
    GetWindowRect(form->Handle(), &window);
    // The rectangle the system suggests: the window scaled about its top-left corner.
    const RECT suggested{40, 30, 40 + MulDiv(window.right - window.left, other, dpi_),
                         30 + MulDiv(window.bottom - window.top, other, dpi_)};
    SendMessageW(form->Handle(), WM_DPICHANGED, MAKEWPARAM(other, other),
                 reinterpret_cast<LPARAM>(&suggested));
    GetWindowRect(form->Handle(), &window);
    EXPECT_EQ(window.left, 40);
    EXPECT_EQ(window.top, 30);
    ExpectLaidOutAt(*form, other);
    ExpectNoTextCutOff(*form);
    EXPECT_EQ(form->Image1->ShownSize().cx, AtDpi(165, other));
    // And back.
    SendMessageW(form->Handle(), WM_DPICHANGED, MAKEWPARAM(dpi_, dpi_),
                 reinterpret_cast<LPARAM>(&window));
    ExpectLaidOutAt(*form, dpi_);
}
