// The standard controls of the toolkit.
#pragma once

#include "Form.h"

#include <functional>
#include <map>
#include <span>
#include <vector>

enum class TAlignment { LeftJustify, RightJustify, Center };

// A static text. Auto-size labels take the size of their text; a right-justified one keeps
// its right edge. "&" marks an access key ("&&" draws one "&"). Line breaks come only from
// the text. Transparent labels show what lies beneath them when visual styles are in use;
// otherwise they fill their rectangle with the parent's colour.
class TLabel : public TWinControl {
public:
    TLabel(TComponent* owner, TWinControl* parent, const TBounds& bounds, const Text& caption);
    void SetCaption(const Text& text) override;
    void SetFont(const TFontSpec& font) override;
    bool AutoSize = true;
    TAlignment Alignment = TAlignment::LeftJustify;
    bool Transparent = true;
    // Sizes an auto-size label to its text in its font at its DPI.
    void AdjustSize();
    void ApplyDpi() override;
    // The control that Alt + the label's access key focuses (the field the label names).
    TWinControl* FocusControl = nullptr;
    bool ParentNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

protected:
    bool SubclassMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    // Device pixels of ink past the text's end that the label's width takes in.
    int inkPastEnd_ = 0;
};

class TButton : public TWinControl {
public:
    TButton(TComponent* owner, TWinControl* parent, const TBounds& bounds, const Text& caption);
    TNotifyEvent OnClick;
    // Presses the button as a click would (nothing when hidden or disabled).
    void Click();
    bool ParentNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
};

// A single-line text field. OnChange follows every change of its text, typed or set.
class TEdit : public TWinControl {
public:
    TEdit(TComponent* owner, TWinControl* parent, const TBounds& bounds);
    TNotifyEvent OnChange;
    // Offers whole numbers from min to max: digits only, and arrows beside the field (and
    // the Up and Down keys) that step within the range.
    void SetNumberRange(int min, int max);
    bool ParentNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    void ApplyDpi() override;

private:
    int UpDownWidth() const;
    HWND upDown_ = nullptr;
    bool quiet_ = false; // the text is put back as it was: no change to raise
};

// A list of texts of which one may be selected, on the standard list box.
class TListBox : public TWinControl {
public:
    TListBox(TComponent* owner, TWinControl* parent, const TBounds& bounds);
    int Count() const;
    Text Item(int index) const;
    int Add(const Text& text);
    void Clear();
    int ItemIndex() const;
    void SetItemIndex(int index);
    void ApplyDpi() override;

private:
    void WidenFor(const Text& text);
};

class TCheckBox : public TWinControl {
public:
    TCheckBox(TComponent* owner, TWinControl* parent, const TBounds& bounds, const Text& caption);
    bool Checked() const;
    void SetChecked(bool checked);
};

// One of a group of choices. The first button of a group starts it (WS_GROUP); the arrow
// keys move between the group's buttons, and a click or an arrow key checks one and
// unchecks the others. OnClick follows each check by the user.
class TRadioButton : public TWinControl {
public:
    TRadioButton(TComponent* owner, TWinControl* parent, const TBounds& bounds, const Text& caption,
                 bool startsGroup);
    bool Checked() const;
    void SetChecked(bool checked);
    TNotifyEvent OnClick;
    bool ParentNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
};

class TCheckListAccessible;

// A list of texts, each with a two-state check box, on the standard list box (owner drawn,
// with strings). The object keeps the texts and check states in a list of its own beside
// the control's, so reading them sends no message: under Wine every message to a control
// costs about a tenth of a millisecond, and a run over the checked entries of a long list
// would otherwise send three for each entry. A click inside an entry's check box or
// the space bar toggles it and raises OnClickCheck; setting a flag from code does not.
// Accessibility tools get the list's own object (CheckListAccessible.h) for its client
// area, which also reads the check states, and a state-change event for every entry whose
// flag changes.
class TCheckListBox : public TWinControl {
public:
    TCheckListBox(TComponent* owner, TWinControl* parent, const TBounds& bounds, int itemHeight);
    ~TCheckListBox() override;
    int Count() const;
    Text Item(int index) const;
    int Add(const Text& text);
    // A second text of the entry (what the entry is, beside its path), drawn after its text
    // in the list's font, in grey, and joined to its accessible name. Where both do not fit,
    // the label stays whole at the right end and the path is shortened in its middle,
    // keeping the folder's own name. It is no part of the entry's text: Item, IndexOfExact
    // and the control's strings ignore it. Empty: none.
    Text ItemLabel(int index) const;
    void SetItemLabel(int index, const Text& label);
    void Clear();
    bool Checked(int index) const;
    void SetChecked(int index, bool checked);
    int ItemIndex() const;
    void SetItemIndex(int index);
    // The list box's own exact search ignoring letter case over the whole list, or -1.
    int IndexOfExact(const Text& text) const;
    // Width of the check box area at the start of each entry.
    int CheckAreaWidth() const { return checkWidth_ + Scale(2); }
    int CheckBoxWidth() const { return checkWidth_; }
    TNotifyEvent OnClickCheck;
    bool ParentNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    void ApplyDpi() override;

protected:
    bool SubclassMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    struct TEntry {
        Text text;
        Text label;
        bool checked = false;
    };
    bool Contains(int index) const { return index >= 0 && index < Count(); }
    void Toggle(int index);
    void InvalidateItem(int index);
    void SizeForDpi();
    std::vector<TEntry> entries_;
    int itemHeight_ = 13; // 96-DPI pixels
    int checkWidth_ = 13; // device pixels
    TCheckListAccessible* accessible_ = nullptr;
};

enum class TScrollStyle { None, Horizontal, Vertical, Both };

// A read-only multi-line text box whose lines are set from code. It holds text of any
// length (an edit control stops taking text at about 30,000 characters unless told
// otherwise).
//
// Changes go to the line list at once and reach the control later, in one piece: when the
// thread next dispatches messages, or when UpdateControl is called. A caller that adds
// many lines without pumping messages (a copy run) cannot show them before it returns or
// opens a modal box anyway, and both dispatch messages. Under Wine each appended line
// costs tens of milliseconds, while the whole text of a long log goes into the control at
// once in about the time of a handful of them. After an update the control shows the last
// line, with the caret behind it.
class TMemo : public TWinControl {
public:
    TMemo(TComponent* owner, TWinControl* parent, const TBounds& bounds, TScrollStyle scrollBars);
    const std::vector<Text>& Lines() const { return lines_; }
    void Add(const Text& line);
    void Clear();
    // Brings the control up to the line list now.
    void UpdateControl();
    // False while changes of the line list wait for the control.
    bool ControlUpToDate() const { return !updatePending_; }
    // Raised after each change of the line list (Add, Clear), before the control shows it.
    TNotifyEvent OnChange;
    void SetScrollBars(TScrollStyle scrollBars);
    TScrollStyle ScrollBars() const { return scrollBars_; }
    bool ParentNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

protected:
    bool SubclassMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void LinesChanged();
    std::vector<Text> lines_;
    TScrollStyle scrollBars_;
    bool updatePending_ = false;
};

class TProgressBar : public TWinControl {
public:
    TProgressBar(TComponent* owner, TWinControl* parent, const TBounds& bounds);
    void SetRange(int min, int max);
    int Min() const;
    int Max() const;
    int Position() const;
    void SetPosition(int position);
};

enum class TBevel { None, Lowered };

// A plain container: fills itself with its colour, optionally framed by a lowered bevel.
class TPanel : public TWinControl {
public:
    TPanel(TComponent* owner, TWinControl* parent, const TBounds& bounds, TBevel bevel,
           TColor color);
    void PaintBackground(HDC dc, const RECT& rect) override;
    bool IsContainer() const override { return true; }

private:
    TBevel bevel_;
};

// A picture's pixels, top row first, 4 bytes each: blue, green, red and one unused.
struct TPicturePixels {
    int width = 0, height = 0;
    std::vector<uint8_t> bgrx;
};

// Decodes an image (JPEG, PNG, BMP) with the platform's imaging component (COM, which it
// initialises on the calling thread).
TPicturePixels DecodePicture(std::span<const uint8_t> bytes);

// A picture drawn from its top-left corner at its natural size, which is in 96-DPI pixels
// unless told otherwise: at another DPI it is drawn scaled smoothly.
class TImage : public TWinControl {
public:
    TImage(TComponent* owner, TWinControl* parent, const TBounds& bounds);
    ~TImage() override;
    // Decodes an image (JPEG, PNG, BMP) with DecodePicture.
    void LoadFromBytes(std::span<const uint8_t> bytes);
    // Takes a packed device-independent bitmap as a bitmap resource holds it (a
    // BITMAPINFOHEADER, then the rows; 24 or 32 bits a pixel, uncompressed, bottom-up or
    // top-down), or the compact form of base/DeltaBitmap.h: no COM, no system decoder.
    // Returns false and keeps the picture it had for anything else, damaged data
    // included, so that the caller can take the picture from elsewhere.
    bool LoadFromDib(std::span<const uint8_t> dib);
    bool HasPicture() const { return bitmap_ != nullptr; }
    int PictureWidth() const { return width_; }
    int PictureHeight() const { return height_; }
    // Draws the part of the picture that falls into clip (both in the dc's coordinates),
    // with the picture's top-left corner at x, y.
    void DrawAt(HDC dc, int x, int y, const RECT& clip) const;
    bool ParentNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    // The picture's pixels are 96-DPI pixels (a banner) and scaled with the DPI; false:
    // device pixels (a screenshot), drawn as they are.
    bool DpiScaled = true;
    // A picture larger than the control is drawn scaled down to fit, its proportions kept.
    bool ShrinkToFit = false;
    // The size the picture is drawn at, in device pixels.
    SIZE ShownSize() const;

private:
    HBITMAP BitmapOfSize(SIZE size) const;
    // A 32-bit top-down DIB section of that size, into which fill writes the rows.
    void SetPicture(int width, int height, const std::function<void(uint8_t* bits)>& fill);
    HBITMAP bitmap_ = nullptr;
    int width_ = 0, height_ = 0;
    // The picture scaled for the size it was last drawn at.
    mutable HBITMAP scaled_ = nullptr;
    mutable SIZE scaledSize_{0, 0};
};

// A timer of the thread's message loop; OnTimer runs every Interval milliseconds while
// Enabled.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    unsigned Interval = 1000;
    TNotifyEvent OnTimer;

private:
    static void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD);
    static std::map<UINT_PTR, TTimer*>& Timers();
    bool enabled_ = false;
    UINT_PTR id_ = 0;
};
