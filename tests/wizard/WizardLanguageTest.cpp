// The wizard window in every language it carries, at 100, 125 and 150 % under Wine: each
// page's texts are the catalogue's with line breaks only, no line runs past its label and no
// label under another control, no caption is cut, the font has every glyph, and the
// languages written right to left get the mirrored window with the banner picture as it is.
#include "WizardTestSupport.h"
#include "tests/support/TextLines.h"
#include "base/WinSystem.h"
#include "tests/toolkit/DpiTestSupport.h"
#include "wizard/Languages.h"
#include "wizard/Layout.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace {

// The text without line breaks, spaces and zero-width spaces: what a wrap may change.
Text Letters(const Text& text) {
    Text out;
    for (const char16_t ch : text)
        if (ch != u'\r' && ch != u'\n' && ch != u' ' && ch != 0x200B)
            out += ch;
    return out;
}

RECT ScreenRect(const TWinControl* control) {
    RECT r;
    GetWindowRect(control->Handle(), &r);
    return r;
}

// Every text of the run's catalogue, joined.
Text AllTexts() {
    Text all;
    for (size_t i = 0; i < kTextCount; ++i)
        all += Tx(static_cast<TTextId>(i));
    return all;
}

// The pixels of a text drawn alone in the font, black on white.
std::vector<uint32_t> Drawn(HFONT font, const Text& text) {
    constexpr int kWidth = 64, kHeight = 40;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    HGDIOBJ oldFont = SelectObject(memory, font);
    RECT r{0, 0, kWidth, kHeight};
    FillRect(memory, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(memory, RGB(0, 0, 0));
    SetBkMode(memory, TRANSPARENT);
    r.left = 8;
    DrawTextW(memory, W(text), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_NOPREFIX);
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    std::vector<uint32_t> pixels(p, p + kWidth * kHeight);
    SelectObject(memory, oldFont);
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// The characters of the text that the font draws as the box of a missing glyph: drawn as a
// character no font has (U+0378, unassigned) is drawn, as the system draws them with the
// font and the fonts linked to it.
Text DrawnAsBoxes(HFONT font, const Text& text) {
    const std::vector<uint32_t> box = Drawn(font, u"͸");
    EXPECT_NE(box, Drawn(font, u" ")) << "the missing glyph draws nothing";
    Text boxes;
    for (const char16_t ch : text) {
        if (ch <= u' ' || (ch >= 0xD800 && ch <= 0xDFFF) || (ch >= 0x200B && ch <= 0x200F) ||
            (ch >= 0x202A && ch <= 0x202E) || boxes.find(ch) != Text::npos)
            continue;
        if (Drawn(font, Text(1, ch)) == box)
            boxes += ch;
    }
    return boxes;
}

// The texts a page shows, in the order of its three labels.
std::array<Text, 3> PageTextsOf(int page) {
    switch (page) {
    case PagePreparing:
        return {Page0Title(), Page0Text1(BrandingSettings), Page0Text2()};
    case PageWelcome:
        return {PageTexts.WelcomeTitle, PageTexts.WelcomeText1, PageTexts.WelcomeText2};
    case PageDestination:
        return {PageTexts.DestinationTitle, PageTexts.DestinationText1, PageTexts.DestinationText2};
    case PageCopy:
        return {PageTexts.CopyTitle, PageTexts.CopyText1, PageTexts.CopyText2};
    default:
        return {PageTexts.FinishedTitle, PageTexts.FinishedText1, PageTexts.FinishedText2};
    }
}

// The page's labels: their texts, their lines within the wrap width, and nothing of theirs
// under another visible control of the page area.
void ExpectPageFits(TMainForm& form, int page, const std::string& tag) {
    SCOPED_TRACE("page " + std::to_string(page));
    const std::array<Text, 3> texts = PageTextsOf(page);
    TLabel* labels[] = {form.Label_Title, form.Label_Text1, form.Label_Text2};
    for (int i = 0; i < 3; ++i) {
        TLabel* label = labels[i];
        EXPECT_EQ(ToUtf8(Letters(label->Caption())),
                  ToUtf8(Letters(texts[static_cast<size_t>(i)])));
        if (tag != "en") {
            for (const Text& line : SplitAtLineBreaks(label->Caption())) {
                EXPECT_LE(TextSize(label, DT_SINGLELINE, line).cx, label->Scale(kLabelWrapWidth))
                    << ToUtf8(line);
            }
        }
        if (label->Caption().empty())
            continue;
        const RECT r = ScreenRect(label);
        const SIZE ink = TextSize(label, 0);
        const RECT drawn{r.left, r.top, r.left + ink.cx, r.top + ink.cy};
        std::vector<TWinControl*> others{form.CLB,
                                         form.Log,
                                         form.ProgressBar1,
                                         form.CheckBox_RunMT4,
                                         form.Button_Browse,
                                         form.Button_SelectAll,
                                         form.Button_MT4_Search_Cancel};
        for (TLabel* other : labels)
            if (other != label && !other->Caption().empty())
                others.push_back(other);
        for (TWinControl* other : others) {
            if (!other->Visible())
                continue;
            RECT o = ScreenRect(other), both;
            if (dynamic_cast<TLabel*>(other)) {
                const SIZE otherInk = TextSize(other, 0);
                o = {o.left, o.top, o.left + otherInk.cx, o.top + otherInk.cy};
                // Mirrored: a label's text begins at its right edge.
                if (GetWindowLongPtrW(other->Handle(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL)
                    o = {ScreenRect(other).right - otherInk.cx, o.top, ScreenRect(other).right,
                         o.bottom};
            }
            RECT mine = drawn;
            if (GetWindowLongPtrW(label->Handle(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL)
                mine = {r.right - ink.cx, r.top, r.right, r.top + ink.cy};
            EXPECT_FALSE(IntersectRect(&both, &mine, &o))
                << ToUtf8(label->Caption()) << " runs under " << ToUtf8(other->Caption());
        }
    }
    ExpectNoTextCutOff(form);
}

class WizardLanguageAtDpi : public TAtDpiTest {
protected:
    DialogRecorder dialogs_;
};
class WizardLanguageMovedAtDpi : public WizardLanguageAtDpi {};

} // namespace

TEST(WizardLanguages, EveryLanguageFitsAtEachDpi) {
    for (const int dpi : {96, 120, 144}) {
        SCOPED_TRACE(dpi);
        EXPECT_EQ(RunTestsAtDpi(dpi, "WizardLanguageAtDpi.*"), std::optional<DWORD>(0));
    }
}

TEST_F(WizardLanguageAtDpi, EveryPageOfEveryLanguage) {
    const HMODULE module = WizardResourceModule();
    const std::vector<std::string> languages = WizardLanguages(module);
    std::printf("at %d DPI: %zu languages\n", dpi_, languages.size());
    for (const std::string& tag : languages) {
        SCOPED_TRACE(tag);
        ASSERT_TRUE(ChooseRunLanguage(module, tag));
        EXPECT_EQ(Catalogue().Tag(), tag);
        // No character of the language's texts is drawn as a box, in the window's font and
        // the title's.
        for (const TFontSpec& font : {Layout::WindowFont(), Layout::TitleFont()}) {
            EXPECT_EQ(ToUtf8(DrawnAsBoxes(FontHandle(font), AllTexts())), "")
                << ToUtf8(WizardFontFace());
        }
        if (dpi_ == 96)
            std::printf("  %-8s %s\n", tag.c_str(), ToUtf8(WizardFontFace()).c_str());
        auto form = OpenWizard();
        form->TreeScanner->Continue = false;
        EXPECT_EQ((GetWindowLongPtrW(form->Handle(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0,
                  IsRightToLeft(tag));
        EXPECT_EQ(form->Button_Next->Caption(), Tx(TTextId::ButtonNext));
        EXPECT_EQ(form->Button_Cancel->Caption(), Tx(TTextId::ButtonCancel));
        form->AddDestination(u"C:\\Program Files (x86)\\MetaTrader 4\\", TPlatform::MT4);
        form->AddDestination(u"C:\\Program Files (x86)\\Second Broker MT4\\", TPlatform::MT4);
        for (int page = PagePreparing; page <= PageFinished; ++page) {
            form->SetWizardPage(page);
            form->ShowPage(page);
            ExpectPageFits(*form, page, tag);
        }
        // The finished page with one folder: the check box that starts its terminal.
        form->CLB->SetChecked(0, true);
        form->ShowPage(PageFinished);
        EXPECT_TRUE(form->CheckBox_RunMT4->Visible());
        ExpectPageFits(*form, PageFinished, tag);
        // Two: their list under the heading.
        form->CLB->SetChecked(1, true);
        form->ShowPage(PageFinished);
        EXPECT_TRUE(form->Log->Visible());
        ExpectPageFits(*form, PageFinished, tag);
        form->Close();
    }
    ASSERT_TRUE(ChooseRunLanguage(module, "en"));
}

// Moved to a monitor of another DPI while a page shows, the window wraps the page's texts
// again for the new DPI: as the page shown there reads, and within the labels. One move,
// from 100 % to 150 %, shows it (a minute for all languages, in a process of its own).
TEST(WizardLanguages, AMoveToAnotherDpiWrapsThePageAgain) {
    EXPECT_EQ(RunTestsAtDpi(96, "WizardLanguageMovedAtDpi.*"), std::optional<DWORD>(0));
}

TEST_F(WizardLanguageMovedAtDpi, EveryPageOfEveryLanguage) {
    const HMODULE module = WizardResourceModule();
    const int other = 144;
    int rewrapped = 0;
    for (const std::string& tag : WizardLanguages(module)) {
        SCOPED_TRACE(tag);
        ASSERT_TRUE(ChooseRunLanguage(module, tag));
        auto form = OpenWizard();
        form->TreeScanner->Continue = false;
        form->AddDestination(u"C:\\Program Files (x86)\\MetaTrader 4\\", TPlatform::MT4);
        TLabel* labels[] = {form->Label_Title, form->Label_Text1, form->Label_Text2};
        for (int page = PagePreparing; page <= PageFinished; ++page) {
            SCOPED_TRACE("page " + std::to_string(page));
            form->SetWizardPage(page);
            form->ShowPage(page);
            std::array<Text, 3> before;
            for (size_t i = 0; i < 3; ++i)
                before[i] = labels[i]->Caption();
            SendMessageW(form->Handle(), WM_DPICHANGED, MAKEWPARAM(other, other), 0);
            ASSERT_EQ(form->Dpi(), other);
            std::array<Text, 3> moved;
            for (size_t i = 0; i < 3; ++i)
                moved[i] = labels[i]->Caption();
            ExpectPageFits(*form, page, tag);
            form->ShowPage(page);
            for (size_t i = 0; i < 3; ++i) {
                EXPECT_EQ(ToUtf8(moved[i]), ToUtf8(labels[i]->Caption()));
                rewrapped += moved[i] != before[i];
            }
            SendMessageW(form->Handle(), WM_DPICHANGED, MAKEWPARAM(dpi_, dpi_), 0);
        }
        form->Close();
    }
    // Some lines do break elsewhere at the other DPI, or the test would show nothing.
    std::printf("from %d to %d DPI: %d page texts wrapped otherwise\n", dpi_, other, rewrapped);
    EXPECT_GT(rewrapped, 0);
    ASSERT_TRUE(ChooseRunLanguage(module, "en"));
}

// Mirrored for the languages written right to left: the banner at the right, Cancel left of
// Next, the folder list and the log left to right, and the picture not mirrored.
TEST_F(WizardLanguageAtDpi, RightToLeftLanguagesAreMirrored) {
    const HMODULE module = WizardResourceModule();
    int mirrored = 0;
    for (const std::string& tag : WizardLanguages(module)) {
        if (!IsRightToLeft(tag))
            continue;
        SCOPED_TRACE(tag);
        ++mirrored;
        ASSERT_TRUE(ChooseRunLanguage(module, tag));
        auto form = OpenWizard();
        ASSERT_TRUE(PumpUntil([&] { return form->WizardPage() == PageWelcome; }));
        form->Button_Next->Click();
        PumpUntil([] { return false; }, 300);
        const RECT banner = ScreenRect(form->Image1), page = ScreenRect(form->Panel2);
        EXPECT_GE(banner.left, page.right - 1);
        EXPECT_LT(ScreenRect(form->Button_Cancel).left, ScreenRect(form->Button_Next).left);
        EXPECT_EQ(GetWindowLongPtrW(form->CLB->Handle(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL, 0);
        EXPECT_EQ(GetWindowLongPtrW(form->Log->Handle(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL, 0);
        // The label's text ends at its right edge, at the page's right margin.
        EXPECT_EQ(page.right - ScreenRect(form->Label_Title).right, form->Scale(17));
        if (dpi_ == 96) {
            // The picture's own pixels, left to right, above the banner labels.
            const TPicturePixels picture =
                DecodePicture(ResourceBytes(WizardResourceModule(), u"BANNER"));
            HDC screen = GetDC(nullptr);
            int differing = 0;
            for (int y = 0; y < 220; y += 7)
                for (int x = 0; x < 165; ++x) {
                    const uint8_t* p = picture.bgrx.data() + (size_t(y) * picture.width + x) * 4;
                    differing +=
                        GetPixel(screen, banner.left + x, banner.top + y) != RGB(p[2], p[1], p[0]);
                }
            ReleaseDC(nullptr, screen);
            EXPECT_EQ(differing, 0);
        }
        form->Close();
    }
    std::printf("%d languages written right to left\n", mirrored);
    ASSERT_TRUE(ChooseRunLanguage(module, "en"));
}
