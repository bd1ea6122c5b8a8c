// Checking toolkit windows laid out at a DPI: fonts and texts that fit.
#pragma once

#include "ToolkitTestSupport.h"
#include "tests/support/TestDpi.h"
#include "toolkit/Controls.h"

#include <algorithm>
#include <functional>
#include <ostream>
#include <gtest/gtest.h>
#include <vector>

// The height of the font a control draws with, as the system has it.
inline int DrawnFontHeight(const TWinControl* control) {
    const auto font = reinterpret_cast<HFONT>(SendMessageW(control->Handle(), WM_GETFONT, 0, 0));
    LOGFONTW lf{};
    GetObjectW(font, sizeof lf, &lf);
    return lf.lfHeight;
}

inline void ForEachControl(const TWinControl* parent,
                           const std::function<void(TWinControl*)>& visit) {
    for (TWinControl* child : parent->Children()) {
        visit(child);
        ForEachControl(child, visit);
    }
}

// Every control that draws text draws it in its font (96-DPI pixels) scaled for the DPI.
inline void ExpectFontsAtDpi(const TWinControl& root, int dpi) {
    ForEachControl(&root, [&](TWinControl* control) {
        if (control->IsContainer()) // panels draw no text
            return;
        EXPECT_EQ(DrawnFontHeight(control), AtDpi(control->Font().height, dpi))
            << ToUtf8(control->Caption());
    });
}

// The text's size in the control's font at its DPI, "&" marking an access key.
inline SIZE TextSize(const TWinControl* control, UINT format, Text text) {
    if (text.empty())
        text = u" ";
    HDC dc = GetDC(control->Handle());
    HGDIOBJ old = SelectObject(dc, control->FontForDpi());
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, W(text), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_EXPANDTABS | format);
    SelectObject(dc, old);
    ReleaseDC(control->Handle(), dc);
    return {r.right - r.left, r.bottom - r.top};
}

inline SIZE TextSize(const TWinControl* control, UINT format) {
    return TextSize(control, format, control->Caption());
}

// The text without the spaces that end its lines, which draw nothing.
inline Text WithoutTrailingSpaces(const Text& text) {
    Text out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u"\r\n", start);
        Text line = text.substr(start, end == Text::npos ? Text::npos : end - start);
        while (!line.empty() && line.back() == u' ')
            line.pop_back();
        out += line;
        if (end == Text::npos)
            break;
        out += u"\r\n";
        start = end + 2;
    }
    return out;
}

// The columns of ink that a label's own painting, made unclipped into a bitmap with room
// on both sides of the label's place, puts before its start and past its end along its
// lines (a mirrored label's run right to left): ink that the label's window cuts off. The
// label paints opaquely over its parent's colour for it, so that ink is whatever differs.
struct TInkBeside {
    int before = 0, after = 0;
    bool operator==(const TInkBeside&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const TInkBeside& ink) {
    return out << ink.before << " columns before, " << ink.after << " after";
}
inline TInkBeside InkColumnsBeside(TLabel* label) {
    const TBounds b = label->Bounds();
    const int width = b.width, height = b.height;
    HDC dc = GetDC(label->Handle());
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 3 * width, height);
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    // Mirrored like the label once the bitmap, whose width the mirroring takes, is in.
    SetLayout(memory, GetLayout(dc));
    ReleaseDC(label->Handle(), dc);
    const COLORREF ground = ColorToRGB(label->Parent()->Color);
    HBRUSH brush = CreateSolidBrush(ground);
    RECT all{0, 0, 3 * width, height};
    FillRect(memory, &all, brush);
    DeleteObject(brush);
    // The label's place in the middle third.
    SetViewportOrgEx(memory, width, 0, nullptr);
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_STATIC;
    draw.hwndItem = label->Handle();
    draw.hDC = memory;
    draw.rcItem = {0, 0, width, height};
    const bool transparent = label->Transparent;
    label->Transparent = false;
    LRESULT result = 0;
    label->ParentNotify(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw), result);
    label->Transparent = transparent;
    TInkBeside ink;
    for (int x = -width; x < 2 * width; ++x) {
        if (x == 0)
            x = width;
        for (int y = 0; y < height; ++y)
            if (GetPixel(memory, x, y) != ground) {
                ++(x < 0 ? ink.before : ink.after);
                break;
            }
    }
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return ink;
}

// Every label's text fits its label, and the label lies inside its parent; button and
// check box captions fit their controls.
inline void ExpectNoTextCutOff(const TWinControl& root) {
    ForEachControl(&root, [&](TWinControl* control) {
        if (!control->Visible())
            return;
        const std::string name = ToUtf8(control->Caption());
        const TBounds b = control->Bounds();
        RECT parent;
        GetClientRect(control->Parent()->Handle(), &parent);
        if (auto* label = dynamic_cast<TLabel*>(control)) {
            const SIZE text = TextSize(control, 0);
            EXPECT_LE(text.cx, b.width) << name;
            EXPECT_LE(text.cy, b.height) << name;
            // Nor does any of its ink end past the label. (Ink a pixel before a line's start,
            // as some of Wine's fonts draw a glyph, is left: taking it in would move every
            // line of the label by that pixel.)
            const TInkBeside beside = InkColumnsBeside(label);
            EXPECT_EQ(beside.after, 0) << beside << ": " << name;
            // What the text draws lies inside the label's parent, which clips it.
            const SIZE ink = TextSize(control, 0, WithoutTrailingSpaces(control->Caption()));
            EXPECT_GE(b.left, 0) << name;
            EXPECT_LE(b.left + ink.cx, parent.right) << name;
            EXPECT_LE(b.top + b.height, parent.bottom) << name;
        } else if (dynamic_cast<TButton*>(control)) {
            const SIZE text = TextSize(control, DT_SINGLELINE);
            EXPECT_LE(text.cx + control->Scale(6), b.width) << name;
            EXPECT_LE(text.cy + control->Scale(4), b.height) << name;
        } else if (dynamic_cast<TCheckBox*>(control)) {
            const SIZE text = TextSize(control, DT_SINGLELINE);
            const int box = SystemMetricForDpi(SM_CXMENUCHECK, control->Dpi());
            EXPECT_LE(box + control->Scale(4) + text.cx, b.width) << name;
            EXPECT_LE(text.cy, b.height) << name;
        }
    });
}

// Runs the tests of the filter in a process of their own at each DPI of kTestDpis; each run
// must pass.
inline void ExpectPassingAtEachDpi(const char* filter) {
    for (int dpi : kTestDpis) {
        SCOPED_TRACE(dpi);
        EXPECT_EQ(RunTestsAtDpi(dpi, filter), std::optional<DWORD>(0));
    }
}

// Tests that look at windows at the DPI their process was started at by RunTestsAtDpi; in a
// process started otherwise they are skipped.
class TAtDpiTest : public testing::Test {
protected:
    void SetUp() override {
        dpi_ = TestDpi();
        if (!dpi_)
            GTEST_SKIP() << "run at each DPI, in processes of their own, by ExpectPassingAtEachDpi";
    }
    int dpi_ = 0;
};
