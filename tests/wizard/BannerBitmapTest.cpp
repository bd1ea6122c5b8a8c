// The banner as the real wizard window shows it under Xvfb: drawn from the compact bitmap
// that the pack tool stores in the installer, with no COM on the window's thread, and from
// the JPEG in an executable without that bitmap (the bare stub) or with a damaged one.
#include "WizardTestSupport.h"
#include "base/DeltaBitmap.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <thread>

namespace {

// The rows of the banner column above the banner labels: there the screen shows the
// picture alone.
constexpr int kWidth = 165;
constexpr int kRows = 225;

// Blue, green, red of each pixel of the area as the screen shows it, top row first.
std::vector<uint8_t> ScreenArea(HWND window, int width, int height) {
    std::vector<uint8_t> out;
    for (COLORREF c : ScreenColours(window, {0, 0, width, height}))
        out.insert(out.end(), {GetBValue(c), GetGValue(c), GetRValue(c)});
    return out;
}

// The same area of the module's JPEG banner, decoded.
std::vector<uint8_t> DecodedBannerArea(HMODULE module, int width, int height) {
    const TPicturePixels picture = DecodePicture(ResourceBytes(module, u"BANNER"));
    std::vector<uint8_t> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = picture.bgrx.data() + (size_t(y) * picture.width + x) * 4;
            out.insert(out.end(), p, p + 3);
        }
    return out;
}

struct BannerCase {
    const char* name;
    const wchar_t* executable;
    bool bitmap;      // the executable carries the banner bitmap
    bool comExpected; // the window's thread is in a COM apartment after showing the banner
};

} // namespace

TEST(BannerBitmap, TheWindowShowsTheBannerFromTheBitmapWithoutComOrFromTheJpeg) {
    DialogRecorder dialogs;
    Application().Initialize();
    const TTempFolder folder;
    const Text damaged =
        CopyWithDamagedBannerBitmap(FromW(ORV_WIZARD_EXE), folder.Path() + u"damaged.exe");
    const BannerCase cases[] = {
        {"installer packed by the tool", ORV_WIZARD_EXE, true, false},
        {"bare stub", ORV_STUB_EXE, false, true},
        {"installer with a damaged bitmap", W(damaged), true, true},
    };
    for (const BannerCase& c : cases) {
        SCOPED_TRACE(c.name);
        HMODULE module = LoadLibraryExW(c.executable, nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr) << GetLastError();
        EXPECT_EQ(HasResource(module, u"BANNER", RT_BITMAP), c.bitmap);
        if (c.bitmap) { // the installer's decodes; the damaged one's does not
            EXPECT_EQ(DecodeDeltaBitmap(ResourceBytes(module, u"BANNER", RT_BITMAP)).has_value(),
                      !c.comExpected);
        }
        SetWizardResourceModule(module);
        // Decoded on this thread: the window's thread must not get COM from the test.
        const std::vector<uint8_t> expected = DecodedBannerArea(module, kWidth, kRows);
        std::vector<uint8_t> shown;
        HRESULT comState = S_OK;
        // A thread of its own for each window: the COM state is the window's thread's.
        std::thread([&] {
            auto form = std::make_unique<TMainForm>(nullptr);
            form->DoCreate();
            form->Show();
            SetWindowPos(form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            // Until the screen shows the picture (a loaded machine paints late).
            PumpUntil(
                [&] {
                    shown = ScreenArea(form->Handle(), kWidth, kRows);
                    return shown == expected;
                },
                15000);
            // Entering the multithreaded apartment fails on a thread already in the
            // single-threaded one.
            comState = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            if (SUCCEEDED(comState))
                CoUninitialize();
            form.reset();
        }).join();
        SetWizardResourceModule(nullptr);
        EXPECT_EQ(comState == RPC_E_CHANGED_MODE, c.comExpected) << std::hex << comState;
        ASSERT_EQ(shown.size(), expected.size());
        size_t differing = 0;
        for (size_t i = 0; i < shown.size(); ++i)
            differing += shown[i] != expected[i];
        EXPECT_EQ(differing, 0u);
        FreeLibrary(module);
    }
}
