// The form's own keyboard handling and the label's sizing, on a small toolkit form shown on
// the X display and driven by real key strokes (SendInput): Tab and Shift+Tab walk the
// focusable controls in tab order, panels placing their children; Alt + a button's access
// letter, Enter and the space bar press buttons; an auto-size label takes the size of its
// text in its font; Alt + a label's access letter focuses the field it names.
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/Application.h"
#include "toolkit/Controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Presses the keys in the order given and releases them in reverse (modifiers first).
void Type(std::initializer_list<WORD> keys) {
    std::vector<INPUT> inputs;
    auto add = [&](WORD key, DWORD flags) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = flags;
        inputs.push_back(input);
    };
    for (WORD key : keys)
        add(key, 0);
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
        add(*key, KEYEVENTF_KEYUP);
    const UINT count = static_cast<UINT>(inputs.size());
    ASSERT_EQ(SendInput(count, inputs.data(), sizeof(INPUT)), count);
}

std::string NameOf(HWND hwnd) {
    if (!hwnd)
        return "(no focus)";
    const TWinControl* control = TWinControl::FromHandle(hwnd);
    return control ? ToUtf8(control->Caption()) : "(a window outside the toolkit)";
}

// A test case's name from its description: the letters and digits of it.
template <typename Case> std::string CaseName(const testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
}

// A form with buttons and check boxes at the top level and in a panel, created in an order
// other than their tab order, with an access letter on every button; shown and active.
struct TKeyboardForm {
    TForm* form;
    TButton* last;
    TButton* first;
    TCheckBox* check;
    TPanel* panel;
    TCheckBox* innerCheck;
    TButton* inner;
    TButton* middle;
    TCheckBox* noStop;
    TLabel* label;
    std::vector<int> clicks = std::vector<int>(4);

    TKeyboardForm() {
        static bool initialized = false;
        if (!initialized) {
            Application().Initialize();
            initialized = true;
        }
        form = new TForm(nullptr, u"Keyboard", 400, 260);
        last = new TButton(form, form, {300, 220, 90, 25}, u"&Last");
        last->TabOrder = 6;
        first = new TButton(form, form, {10, 10, 90, 25}, u"&First");
        first->TabOrder = 0;
        check = new TCheckBox(form, form, {110, 10, 120, 20}, u"Top check");
        check->TabOrder = 1;
        panel = new TPanel(form, form, {10, 50, 380, 80}, TBevel::Lowered, clWhite);
        panel->TabOrder = 2;
        innerCheck = new TCheckBox(form, panel, {10, 40, 150, 20}, u"Inner check");
        innerCheck->TabOrder = 1;
        inner = new TButton(form, panel, {10, 10, 90, 25}, u"&Inner");
        inner->TabOrder = 0;
        middle = new TButton(form, form, {10, 150, 90, 25}, u"&Middle");
        middle->TabOrder = 3;
        noStop = new TCheckBox(form, form, {110, 150, 150, 20}, u"No stop");
        noStop->TabOrder = 4;
        label = new TLabel(form, form, {10, 190, 100, 15}, u"&Note:");
        TButton* buttons[] = {first, inner, middle, last};
        for (size_t i = 0; i < std::size(buttons); ++i)
            buttons[i]->OnClick = [this, i](TComponent*) { ++clicks[i]; };
        form->Show();
        SetForegroundWindow(form->Handle());
        PumpUntil([&] { return GetForegroundWindow() == form->Handle(); }, 5000);
    }
    ~TKeyboardForm() { delete form; }
    TKeyboardForm(const TKeyboardForm&) = delete;
    TKeyboardForm& operator=(const TKeyboardForm&) = delete;

    int& ClicksOf(const TButton* button) {
        const TButton* buttons[] = {first, inner, middle, last};
        for (size_t i = 0; i < std::size(buttons); ++i)
            if (buttons[i] == button)
                return clicks[i];
        throw std::logic_error("not a button of the form");
    }

    // Gives the focus to the control and waits until the form sees it there.
    void Focus(const TWinControl* control) {
        SetFocus(control->Handle());
        ASSERT_TRUE(PumpUntil([&] { return GetFocus() == control->Handle(); }, 3000))
            << "focus on " << NameOf(GetFocus()) << " instead of " << NameOf(control->Handle());
    }

    // Presses Alt + the letter of the "&Middle" button and waits for its click: every key
    // typed before has been handled by then.
    void Settle() {
        const int before = ClicksOf(middle);
        Type({VK_MENU, 'M'});
        ASSERT_TRUE(PumpUntil([&] { return ClicksOf(middle) == before + 1; }, 3000));
        ClicksOf(middle) = before;
    }
};

// One state of the form and the tab order that follows from it.
struct TTabCase {
    const char* name;
    std::function<void(TKeyboardForm&)> change;
    std::function<std::vector<TWinControl*>(TKeyboardForm&)> order;
};

const TTabCase kTabCases[] = {
    {"every control focusable", [](TKeyboardForm&) {},
     [](TKeyboardForm& f) {
         return std::vector<TWinControl*>{f.first,  f.check,  f.inner, f.innerCheck,
                                          f.middle, f.noStop, f.last};
     }},
    {"a disabled button is skipped", [](TKeyboardForm& f) { f.middle->SetEnabled(false); },
     [](TKeyboardForm& f) {
         return std::vector<TWinControl*>{f.first,      f.check,  f.inner,
                                          f.innerCheck, f.noStop, f.last};
     }},
    {"a hidden check box is skipped", [](TKeyboardForm& f) { f.check->SetVisible(false); },
     [](TKeyboardForm& f) {
         return std::vector<TWinControl*>{f.first,  f.inner,  f.innerCheck,
                                          f.middle, f.noStop, f.last};
     }},
    {"a control without a tab stop is skipped", [](TKeyboardForm& f) { f.noStop->TabStop = false; },
     [](TKeyboardForm& f) {
         return std::vector<TWinControl*>{f.first,      f.check,  f.inner,
                                          f.innerCheck, f.middle, f.last};
     }},
    {"a disabled panel's children are skipped",
     [](TKeyboardForm& f) { f.panel->SetEnabled(false); },
     [](TKeyboardForm& f) {
         return std::vector<TWinControl*>{f.first, f.check, f.middle, f.noStop, f.last};
     }},
    {"a hidden panel's children are skipped", [](TKeyboardForm& f) { f.panel->SetVisible(false); },
     [](TKeyboardForm& f) {
         return std::vector<TWinControl*>{f.first, f.check, f.middle, f.noStop, f.last};
     }},
    {"a panel out of the order takes its children with it",
     [](TKeyboardForm& f) { f.panel->TabOrder = -1; },
     [](TKeyboardForm& f) {
         return std::vector<TWinControl*>{f.first, f.check, f.middle, f.noStop, f.last};
     }},
    {"a disabled control inside a panel is skipped",
     [](TKeyboardForm& f) { f.inner->SetEnabled(false); },
     [](TKeyboardForm& f) {
         return std::vector<TWinControl*>{f.first,  f.check,  f.innerCheck,
                                          f.middle, f.noStop, f.last};
     }},
};

void PrintTo(const TTabCase& c, std::ostream* out) {
    *out << c.name;
}

class TabOrderTest : public testing::TestWithParam<TTabCase> {};

TEST_P(TabOrderTest, TabAndShiftTabWalkTheFocusableControlsRound) {
    TKeyboardForm f;
    GetParam().change(f);
    const std::vector<TWinControl*> order = GetParam().order(f);
    const size_t n = order.size();
    f.Focus(order[0]);
    // Forward once round, back to the first control.
    for (size_t step = 1; step <= n; ++step) {
        const TWinControl* want = order[step % n];
        Type({VK_TAB});
        const bool moved = PumpUntil([&] { return GetFocus() == want->Handle(); }, 3000);
        EXPECT_TRUE(moved) << "Tab " << step << ": focus on " << NameOf(GetFocus()) << ", expected "
                           << NameOf(want->Handle());
        if (!moved)
            break;
    }
    // Backwards once round: from the first control to the last, and so on.
    for (size_t step = 1; step <= n; ++step) {
        const TWinControl* want = order[(n - step % n) % n];
        Type({VK_SHIFT, VK_TAB});
        const bool moved = PumpUntil([&] { return GetFocus() == want->Handle(); }, 3000);
        EXPECT_TRUE(moved) << "Shift+Tab " << step << ": focus on " << NameOf(GetFocus())
                           << ", expected " << NameOf(want->Handle());
        if (!moved)
            break;
    }
    // Tab never reaches the check box's own handling: its state is unchanged.
    EXPECT_FALSE(f.check->Checked());
    EXPECT_EQ(f.clicks, std::vector<int>(4));
}

INSTANTIATE_TEST_SUITE_P(Form, TabOrderTest, testing::ValuesIn(kTabCases), CaseName<TTabCase>);

// Alt + the access letter: which button it presses (nullptr: none), with the focus on
// another control first.
struct TAccessCase {
    const char* name;
    WORD letter;
    std::function<void(TKeyboardForm&)> change;
    std::function<TButton*(TKeyboardForm&)> pressed;
};

const TAccessCase kAccessCases[] = {
    {"a top-level button", 'L', [](TKeyboardForm&) {}, [](TKeyboardForm& f) { return f.last; }},
    {"a button inside a panel", 'I', [](TKeyboardForm&) {},
     [](TKeyboardForm& f) { return f.inner; }},
    {"a letter no button carries", 'Q', [](TKeyboardForm&) {},
     [](TKeyboardForm&) -> TButton* { return nullptr; }},
    {"a label's letter", 'N', [](TKeyboardForm&) {},
     [](TKeyboardForm&) -> TButton* { return nullptr; }},
    {"a disabled button", 'L', [](TKeyboardForm& f) { f.last->SetEnabled(false); },
     [](TKeyboardForm&) -> TButton* { return nullptr; }},
    {"a hidden button", 'F', [](TKeyboardForm& f) { f.first->SetVisible(false); },
     [](TKeyboardForm&) -> TButton* { return nullptr; }},
};

void PrintTo(const TAccessCase& c, std::ostream* out) {
    *out << c.name;
}

class AccessKeyTest : public testing::TestWithParam<TAccessCase> {};

TEST_P(AccessKeyTest, AltLetterPressesTheButtonThatCarriesIt) {
    TKeyboardForm f;
    GetParam().change(f);
    TButton* pressed = GetParam().pressed(f);
    f.Focus(f.innerCheck);
    Type({VK_MENU, GetParam().letter});
    if (pressed) {
        EXPECT_TRUE(PumpUntil([&] { return f.ClicksOf(pressed) == 1; }, 3000));
        // The button takes the focus, as a click would give it.
        EXPECT_EQ(GetFocus(), pressed->Handle()) << "focus on " << NameOf(GetFocus());
        f.ClicksOf(pressed) = 0;
        f.Settle();
    } else {
        // The focus stays where it was: the space bar typed next toggles the check box.
        Type({VK_SPACE});
        EXPECT_TRUE(PumpUntil([&] { return f.innerCheck->Checked(); }, 3000))
            << "focus on " << NameOf(GetFocus());
    }
    EXPECT_EQ(f.clicks, std::vector<int>(4)) << "clicks of First, Inner, Middle, Last";
}

INSTANTIATE_TEST_SUITE_P(Form, AccessKeyTest, testing::ValuesIn(kAccessCases),
                         CaseName<TAccessCase>);

// Enter and the space bar on the focused control.
TEST(FormKeys, EnterAndSpacePressTheFocusedButtonOnce) {
    TKeyboardForm f;
    for (WORD key : {VK_RETURN, VK_SPACE}) {
        for (TButton* button : {f.first, f.inner}) {
            SCOPED_TRACE(NameOf(button->Handle()) + (key == VK_RETURN ? " Enter" : " Space"));
            f.Focus(button);
            Type({key});
            EXPECT_TRUE(PumpUntil([&] { return f.ClicksOf(button) == 1; }, 3000));
            f.Settle();
            EXPECT_EQ(f.ClicksOf(button), 1);
            f.ClicksOf(button) = 0;
            EXPECT_EQ(f.clicks, std::vector<int>(4));
        }
    }
    // On a check box, Enter presses nothing and the space bar toggles it.
    f.Focus(f.check);
    Type({VK_RETURN});
    f.Settle();
    EXPECT_EQ(f.clicks, std::vector<int>(4));
    EXPECT_FALSE(f.check->Checked());
    f.Focus(f.check);
    Type({VK_SPACE});
    EXPECT_TRUE(PumpUntil([&] { return f.check->Checked(); }, 3000));
}

// A label names the field after it: Alt + its access letter focuses that field with its
// whole text selected, so typing replaces it; a field of whole numbers steps with Up and
// Down within its range and takes digits only. Every change raises the field's OnChange.
TEST(FormKeys, LabelAccessKeyFocusesItsFieldAndNumberFieldsKeepTheirRange) {
    TKeyboardForm f;
    TLabel* nameLabel = new TLabel(f.form, f.form, {200, 190, 0, 0}, u"N&ame:");
    TEdit* name = new TEdit(f.form, f.form, {250, 186, 100, 22});
    name->TabOrder = 7;
    nameLabel->FocusControl = name;
    TLabel* sizeLabel = new TLabel(f.form, f.form, {200, 236, 0, 0}, u"&Size:");
    TEdit* size = new TEdit(f.form, f.form, {250, 232, 60, 22});
    size->TabOrder = 8;
    sizeLabel->FocusControl = size;
    name->SetCaption(u"old text");
    size->SetCaption(u"47");
    size->SetNumberRange(6, 48);
    int nameChanges = 0;
    int sizeChanges = 0;
    name->OnChange = [&](TComponent*) { ++nameChanges; };
    size->OnChange = [&](TComponent*) { ++sizeChanges; };
    EXPECT_EQ(size->Caption(), u"47");

    f.Focus(f.first);
    Type({VK_MENU, 'A'});
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == name->Handle(); }, 3000))
        << NameOf(GetFocus());
    Type({'N'});
    Type({'E'});
    Type({'W'});
    EXPECT_TRUE(PumpUntil([&] { return name->Caption() == u"new"; }, 3000))
        << ToUtf8(name->Caption());
    EXPECT_EQ(nameChanges, 3);
    EXPECT_EQ(f.clicks, std::vector<int>(4));

    Type({VK_MENU, 'S'});
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == size->Handle(); }, 3000))
        << NameOf(GetFocus());
    Type({VK_UP});
    EXPECT_TRUE(PumpUntil([&] { return size->Caption() == u"48"; }, 3000))
        << ToUtf8(size->Caption());
    Type({VK_UP});
    f.Settle();
    EXPECT_EQ(size->Caption(), u"48");
    f.Focus(size);
    Type({VK_DOWN});
    EXPECT_TRUE(PumpUntil([&] { return size->Caption() == u"47"; }, 3000))
        << ToUtf8(size->Caption());
    EXPECT_GE(sizeChanges, 2);
    // The lower end holds too, and a letter typed into the field is refused.
    size->SetCaption(u"7");
    Type({VK_DOWN});
    EXPECT_TRUE(PumpUntil([&] { return size->Caption() == u"6"; }, 3000))
        << ToUtf8(size->Caption());
    Type({VK_DOWN});
    Type({VK_END});
    Type({'X'});
    f.Settle();
    EXPECT_EQ(size->Caption(), u"6");

    // The field of a label must be able to take the focus: disabled, the key does nothing.
    name->SetEnabled(false);
    f.Focus(f.first);
    Type({VK_MENU, 'A'});
    f.Settle();
    EXPECT_NE(GetFocus(), name->Handle());
}

// A label's text: what it shows, split in lines, as the font measures them.
struct TLabelCase {
    const char16_t* caption;
    std::vector<const char16_t*> shownLines; // the text drawn: "&" marks, "&&" is one "&"
};

SIZE MeasureLines(HWND hwnd, const TFontSpec& font, const std::vector<const char16_t*>& lines) {
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, FontHandle(font));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SIZE size{0, 0};
    for (const char16_t* line : lines) {
        const Text text(line);
        SIZE extent{};
        GetTextExtentPoint32W(dc, W(text), static_cast<int>(text.size()), &extent);
        size.cx = std::max(size.cx, extent.cx);
        size.cy += metrics.tmHeight;
    }
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return size;
}

TEST(LabelSize, AutoSizeLabelTakesTheSizeOfItsTextInItsFont) {
    TKeyboardForm f;
    const TLabelCase cases[] = {
        {u"Destination folder:", {u"Destination folder:"}},
        {u"W", {u"W"}},
        {u"&Note && remarks", {u"Note & remarks"}},
        {u"First line\r\nA much longer second line\r\nThird",
         {u"First line", u"A much longer second line", u"Third"}},
        {u"", {u" "}},
    };
    for (const TFontSpec& font : {TFontSpec{}, TFontSpec{u"Tahoma", -16, true, clWindowText}}) {
        f.label->SetFont(font);
        for (const TLabelCase& c : cases) {
            SCOPED_TRACE(ToUtf8(c.caption) + (font.bold ? " (bold)" : ""));
            f.label->SetCaption(c.caption);
            wchar_t shown[256] = {};
            GetWindowTextW(f.label->Handle(), shown, static_cast<int>(std::size(shown)));
            EXPECT_EQ(FromW(shown), Text(c.caption));
            const SIZE want = MeasureLines(f.label->Handle(), font, c.shownLines);
            const TBounds b = f.label->Bounds();
            EXPECT_EQ(b.width, want.cx);
            EXPECT_EQ(b.height, want.cy);
            // It stays where it was put.
            EXPECT_EQ(b.left, 10);
            EXPECT_EQ(b.top, 190);
        }
    }
}

TEST(LabelSize, RightJustifiedLabelKeepsItsRightEdgeAndFixedLabelItsSize) {
    TKeyboardForm f;
    f.label->Alignment = TAlignment::RightJustify;
    f.label->SetCaption(u"Short");
    const TBounds shortBounds = f.label->Bounds();
    f.label->SetCaption(u"A good deal longer");
    const TBounds longBounds = f.label->Bounds();
    EXPECT_GT(longBounds.width, shortBounds.width);
    EXPECT_EQ(longBounds.left + longBounds.width, shortBounds.left + shortBounds.width);
    EXPECT_EQ(longBounds.width,
              MeasureLines(f.label->Handle(), f.label->Font(), {u"A good deal longer"}).cx);

    f.label->AutoSize = false;
    f.label->SetBounds({20, 200, 40, 30});
    f.label->SetCaption(u"A text much wider than forty pixels");
    const TBounds fixed = f.label->Bounds();
    EXPECT_EQ(fixed.left, 20);
    EXPECT_EQ(fixed.top, 200);
    EXPECT_EQ(fixed.width, 40);
    EXPECT_EQ(fixed.height, 30);
    EXPECT_EQ(f.label->Caption(), u"A text much wider than forty pixels");
}

} // namespace
