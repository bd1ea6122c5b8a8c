// Windowed controls and the top-level form. Each control is a real child window with
// its text, so accessibility tools can read it; the toolkit routes the messages a
// parent receives for a child (commands, drawing, colours) back to the child's object.
#pragma once

#include "Component.h"
#include "base/Text.h"

#include <functional>
#include <vector>
#include <windows.h>

// A colour as 0x00BBGGRR; a negative value names a system colour by its lowest byte.
using TColor = int32_t;
constexpr TColor clWindowText = static_cast<TColor>(0xFF000008);
constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clGray = 0x808080;
COLORREF ColorToRGB(TColor color);

struct TFontSpec {
    Text name = u"Tahoma";
    int height = -11; // pixels; negative: character height, 0: the platform's default
    bool bold = false;
    TColor color = clWindowText;
};

// A font handle shared by every control that uses the same face, height and weight.
HFONT FontHandle(const TFontSpec& font);

struct TBounds {
    int left, top, width, height;
};

// Places, sizes and font heights given to the toolkit are pixels at 96 pixels per inch.
// Each form lays out for the DPI of the monitor it is on and scales them by DPI / 96, as
// the system rounds (MulDiv); at 96 nothing is scaled.
constexpr int kDesignDpi = 96;
inline int ScaleForDpi(int value, int dpi) {
    return dpi == kDesignDpi ? value : MulDiv(value, dpi, kDesignDpi);
}
// The DPI the system lays out for when no window tells otherwise.
int SystemDpi();
// The DPI of the monitor a window is on (GetDpiForWindow where the system has it).
int WindowDpi(HWND hwnd);
// A system metric (SM_CXICON, SM_CXMENUCHECK, ...) at a DPI: GetSystemMetricsForDpi where
// the system has it; older systems (and Wine 8) give the metric at the system's DPI.
int SystemMetricForDpi(int index, int dpi);

class TWinControl : public TComponent {
public:
    TWinControl(TComponent* owner, TWinControl* parent);
    ~TWinControl() override;

    static void RegisterClasses();
    static TWinControl* FromHandle(HWND hwnd);

    HWND Handle() const { return handle_; }
    TWinControl* Parent() const { return parent_; }

    // Where the control is, in device pixels relative to its parent, as the system has it.
    TBounds Bounds() const;
    // Places the control at bounds in 96-DPI pixels; the control keeps them and is put at
    // them scaled for its form's DPI, now and whenever the DPI changes.
    void SetBounds(const TBounds& bounds);
    const TBounds& DesignBounds() const { return design_; }
    int Left() const { return Bounds().left; }

    // The DPI the control is laid out for: its form's.
    int Dpi() const;
    // A length in 96-DPI pixels in device pixels at the control's DPI.
    int Scale(int value) const { return ScaleForDpi(value, Dpi()); }
    // Lays the control and its children out again for the form's DPI: bounds and fonts.
    virtual void ApplyDpi();

    bool Visible() const;
    void SetVisible(bool visible);
    // Stops drawing the control and its children (WM_SETREDRAW) until EndUpdate, which
    // repaints them once: changes in between (controls shown and hidden, captions) cost no
    // painting. Meanwhile the window counts as hidden (its visible style is cleared), so
    // nothing that asks for that, such as a dialog looking for its owner, may run between.
    void BeginUpdate();
    // Ends BeginUpdate; nothing when none is in effect.
    void EndUpdate();
    bool Enabled() const;
    void SetEnabled(bool enabled);

    Text Caption() const;
    virtual void SetCaption(const Text& text);

    // The font in 96-DPI pixels, as set.
    const TFontSpec& Font() const { return font_; }
    virtual void SetFont(const TFontSpec& font);
    // The font's handle at the control's DPI.
    HFONT FontForDpi() const;

    // Position in the keyboard focus order among its siblings; -1 takes no focus. A
    // container never takes the focus itself: its children take its place in the order.
    int TabOrder = -1;
    virtual bool IsContainer() const { return false; }
    // False for controls that keep their place in the order but never take the focus.
    bool TabStop = true;
    bool CanFocus() const;

    // Fills the rectangle (in this control's client coordinates) with what this control
    // shows beneath its transparent children.
    virtual void PaintBackground(HDC dc, const RECT& rect);
    TColor Color = clBtnFace;
    // Changes Color and repaints the control.
    void SetColor(TColor color);

    // Handles a message sent to the parent about this control. Returns true when handled.
    virtual bool ParentNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

protected:
    // Creates the window; a child's bounds are in 96-DPI pixels, a form's in device pixels.
    void CreateHandle(const wchar_t* className, const Text& text, DWORD style, DWORD exStyle,
                      const TBounds& bounds);
    // Puts the window at bounds in device pixels, relative to its parent.
    void PlaceDevice(const TBounds& bounds);
    // The toolkit's own window class of containers (panels), registered with the form's.
    static constexpr wchar_t kContainerClass[] = L"OrvContainer";
    // Messages of this control's own window class (containers).
    virtual bool HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
    static LRESULT CALLBACK ContainerWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    static LRESULT CALLBACK ChildSubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
                                              UINT_PTR id, DWORD_PTR data);
    // Messages of a standard control, seen before its own window procedure.
    virtual bool SubclassMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

    HWND handle_ = nullptr;
    TWinControl* parent_;
    TBounds design_{0, 0, 0, 0};
    int dpi_ = kDesignDpi; // a form's; its controls ask their form
    TFontSpec font_;
    std::vector<TWinControl*> children_;
    HBRUSH brush_ = nullptr;
    bool updating_ = false;

public:
    const std::vector<TWinControl*>& Children() const { return children_; }
    // A brush of this control's colour, for the backgrounds of its children.
    HBRUSH ColorBrush();
};

class TForm : public TWinControl {
public:
    // Creates the top-level window with the given client size (96-DPI pixels, scaled for
    // the DPI of the monitor the system places it on), single fixed border, system menu,
    // minimise and maximise buttons.
    TForm(TComponent* owner, const Text& caption, int clientWidth, int clientHeight);

    static TForm* FromHandle(HWND hwnd);

    // Shows the window (first time: where the system places it).
    void Show();
    // Runs OnClose, hides the window and, for the main window, ends the application.
    void Close();

    TNotifyEvent OnCreate;
    std::function<void(TComponent* Sender)> OnClose;

    // Integer value kept with the window for the program's use.
    int32_t Tag = 0;

    // Runs OnCreate; an exception leaving it is shown in the application's error box.
    void DoCreate();

    // Keyboard navigation: Tab / Shift+Tab in TabOrder, Alt+letter access keys of buttons.
    bool PreTranslateKey(MSG& msg);
    // The focusable controls in keyboard order (containers place their children).
    std::vector<TWinControl*> TabList() const;
    // The window's icons from the named icon group of the module (nullptr: the executable),
    // at the system's icon sizes for the window's DPI.
    void SetIcon(const wchar_t* resourceName, HINSTANCE module = nullptr);
    // Mirrors the window for a language written right to left, as the system mirrors a
    // dialog: x runs from the right edge, and every control created afterwards is mirrored
    // with it (so it is called before the controls are made). Pictures keep their
    // orientation (TImage draws left to right); labels read right to left.
    void SetRightToLeftLayout();
    // Lays the window out for another DPI, as when it moves to a monitor of that DPI
    // (WM_DPICHANGED): the window at the rectangle given (device pixels, the frame included;
    // nullptr: where it is), its client area and every control scaled for the DPI.
    void ChangeDpi(int dpi, const RECT* suggested);
    void ApplyDpi() override;

protected:
    bool HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void FocusNext(bool backwards);
    void LoadIcons();
    void FitClientArea();
    bool closing_ = false;
    int clientWidth_, clientHeight_;
    std::wstring iconName_;
    HINSTANCE iconModule_ = nullptr;
    HICON icons_[2] = {};
};
