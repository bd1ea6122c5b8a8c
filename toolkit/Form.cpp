#include "Form.h"
#include "Application.h"
#include "Controls.h"
#include "base/Exception.h"
#include "base/WinSystem.h"

#include <algorithm>
#include <commctrl.h>
#include <string>

namespace {

constexpr wchar_t kFormClass[] = L"OrvForm";
constexpr wchar_t kControlProp[] = L"OrvControl";

struct FontKey {
    Text name;
    int height;
    bool bold;
    HFONT font;
};

wchar_t UpperChar(wchar_t ch) {
    CharUpperBuffW(&ch, 1);
    return ch;
}

// The DPI functions of Windows 10 (1607 and later), looked up once: older systems and
// Wine 8 lack some of them, and the toolkit then uses what they have.
struct DpiApi {
    UINT(WINAPI* dpiForWindow)(HWND) = nullptr;
    UINT(WINAPI* dpiForSystem)() = nullptr;
    int(WINAPI* systemMetricsForDpi)(int, UINT) = nullptr;
    BOOL(WINAPI* adjustWindowRectExForDpi)(RECT*, DWORD, BOOL, DWORD, UINT) = nullptr;
};

const DpiApi& DpiFunctions() {
    static const DpiApi api = [] {
        DpiApi a;
        if (HMODULE user32 = GetModuleHandleW(L"user32.dll")) {
            ResolveFunction(user32, "GetDpiForWindow", a.dpiForWindow);
            ResolveFunction(user32, "GetDpiForSystem", a.dpiForSystem);
            ResolveFunction(user32, "GetSystemMetricsForDpi", a.systemMetricsForDpi);
            ResolveFunction(user32, "AdjustWindowRectExForDpi", a.adjustWindowRectExForDpi);
        }
        return a;
    }();
    return api;
}

void AdjustForDpi(RECT& r, DWORD style, DWORD exStyle, int dpi) {
    if (DpiFunctions().adjustWindowRectExForDpi)
        DpiFunctions().adjustWindowRectExForDpi(&r, style, FALSE, exStyle, static_cast<UINT>(dpi));
    else
        AdjustWindowRectEx(&r, style, FALSE, exStyle);
}

} // namespace

int SystemDpi() {
    if (DpiFunctions().dpiForSystem)
        return static_cast<int>(DpiFunctions().dpiForSystem());
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kDesignDpi;
}

int WindowDpi(HWND hwnd) {
    if (DpiFunctions().dpiForWindow)
        if (const UINT dpi = DpiFunctions().dpiForWindow(hwnd))
            return static_cast<int>(dpi);
    return SystemDpi();
}

int SystemMetricForDpi(int index, int dpi) {
    if (DpiFunctions().systemMetricsForDpi)
        return DpiFunctions().systemMetricsForDpi(index, static_cast<UINT>(dpi));
    return GetSystemMetrics(index);
}

COLORREF ColorToRGB(TColor color) {
    if (color < 0)
        return GetSysColor(color & 0xFF);
    return static_cast<COLORREF>(color);
}

HFONT FontHandle(const TFontSpec& font) {
    static std::vector<FontKey> cache;
    for (const auto& entry : cache)
        if (entry.name == font.name && entry.height == font.height && entry.bold == font.bold)
            return entry.font;
    LOGFONTW lf{};
    lf.lfHeight = font.height;
    lf.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = DEFAULT_QUALITY;
    wcsncpy(lf.lfFaceName, W(font.name), LF_FACESIZE - 1);
    HFONT handle = CreateFontIndirectW(&lf);
    if (!handle)
        throw Exception(SystemErrorMessage(GetLastError()));
    cache.push_back({font.name, font.height, font.bold, handle});
    return handle;
}

// ---------------------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* owner, TWinControl* parent)
    : TComponent(owner), parent_(parent) {
    if (parent_) {
        parent_->children_.push_back(this);
        font_ = parent_->font_;
    }
}

TWinControl::~TWinControl() {
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    for (TWinControl* child : children_)
        child->parent_ = nullptr;
    if (handle_) {
        RemovePropW(handle_, kControlProp);
        DestroyWindow(handle_);
    }
    if (brush_)
        DeleteObject(brush_);
}

void TWinControl::RegisterClasses() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ContainerWndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kContainerClass;
    RegisterClassExW(&wc);
    wc.lpszClassName = kFormClass;
    wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    RegisterClassExW(&wc);
}

TWinControl* TWinControl::FromHandle(HWND hwnd) {
    return hwnd ? static_cast<TWinControl*>(GetPropW(hwnd, kControlProp)) : nullptr;
}

void TWinControl::CreateHandle(const wchar_t* className, const Text& text, DWORD style,
                               DWORD exStyle, const TBounds& bounds) {
    HWND parentHandle = parent_ ? parent_->handle_ : nullptr;
    TBounds b = bounds;
    if (parent_) {
        style |= WS_CHILD | WS_CLIPSIBLINGS;
        design_ = bounds;
        b = {Scale(bounds.left), Scale(bounds.top), Scale(bounds.width), Scale(bounds.height)};
    }
    const bool own = wcscmp(className, kContainerClass) == 0 || wcscmp(className, kFormClass) == 0;
    handle_ =
        CreateWindowExW(exStyle, className, W(text), style, b.left, b.top, b.width, b.height,
                        parentHandle, nullptr, GetModuleHandleW(nullptr), own ? this : nullptr);
    if (!handle_)
        throw Exception(SystemErrorMessage(GetLastError()));
    SetPropW(handle_, kControlProp, this);
    if (!own)
        SetWindowSubclass(handle_, ChildSubclassProc, 0, reinterpret_cast<DWORD_PTR>(this));
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(FontForDpi()), FALSE);
}

int TWinControl::Dpi() const {
    const TWinControl* control = this;
    while (control->parent_)
        control = control->parent_;
    return control->dpi_;
}

HFONT TWinControl::FontForDpi() const {
    TFontSpec font = font_;
    font.height = Scale(font.height);
    return FontHandle(font);
}

void TWinControl::ApplyDpi() {
    if (parent_)
        PlaceDevice(
            {Scale(design_.left), Scale(design_.top), Scale(design_.width), Scale(design_.height)});
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(FontForDpi()), TRUE);
    for (TWinControl* child : children_)
        child->ApplyDpi();
}

LRESULT CALLBACK TWinControl::ContainerWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
        auto* self = static_cast<TWinControl*>(create->lpCreateParams);
        self->handle_ = hwnd;
        SetPropW(hwnd, kControlProp, self);
    }
    if (TWinControl* self = FromHandle(hwnd)) {
        // A message whose handler failed counts as handled: the default processing does
        // not act on it a second time.
        LRESULT result = 0;
        bool handled = true;
        GuardedCall([&] { handled = self->HandleMessage(msg, wp, lp, result); });
        if (handled)
            return result;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK TWinControl::ChildSubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                                DWORD_PTR data) {
    auto* self = reinterpret_cast<TWinControl*>(data);
    if (msg == WM_NCDESTROY) {
        RemoveWindowSubclass(hwnd, ChildSubclassProc, 0);
        return DefSubclassProc(hwnd, msg, wp, lp);
    }
    // As in ContainerWndProc: a failed handler's message gets no default processing.
    LRESULT result = 0;
    bool handled = true;
    GuardedCall([&] { handled = self->SubclassMessage(msg, wp, lp, result); });
    if (handled)
        return result;
    return DefSubclassProc(hwnd, msg, wp, lp);
}

bool TWinControl::SubclassMessage(UINT, WPARAM, LPARAM, LRESULT&) {
    return false;
}

bool TWinControl::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    HWND child = nullptr;
    switch (msg) {
    case WM_COMMAND:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        child = reinterpret_cast<HWND>(lp);
        break;
    case WM_NOTIFY:
        child = reinterpret_cast<NMHDR*>(lp)->hwndFrom;
        break;
    case WM_DRAWITEM:
        child = reinterpret_cast<DRAWITEMSTRUCT*>(lp)->hwndItem;
        break;
    case WM_ERASEBKGND: {
        RECT rect;
        GetClientRect(handle_, &rect);
        PaintBackground(reinterpret_cast<HDC>(wp), rect);
        result = 1;
        return true;
    }
    default:
        return false;
    }
    if (TWinControl* control = FromHandle(child); control && control->parent_ == this)
        if (control->ParentNotify(msg, wp, lp, result))
            return true;
    if (msg == WM_CTLCOLORSTATIC || msg == WM_CTLCOLORBTN) {
        // Check boxes and read-only texts take this container's colour.
        SetBkColor(reinterpret_cast<HDC>(wp), ColorToRGB(Color));
        result = reinterpret_cast<LRESULT>(ColorBrush());
        return true;
    }
    return false;
}

bool TWinControl::ParentNotify(UINT, WPARAM, LPARAM, LRESULT&) {
    return false;
}

void TWinControl::SetColor(TColor color) {
    Color = color;
    if (brush_)
        DeleteObject(brush_);
    brush_ = nullptr;
    InvalidateRect(handle_, nullptr, TRUE);
}

HBRUSH TWinControl::ColorBrush() {
    if (!brush_)
        brush_ = CreateSolidBrush(ColorToRGB(Color));
    return brush_;
}

void TWinControl::PaintBackground(HDC dc, const RECT& rect) {
    FillRect(dc, &rect, ColorBrush());
    // Pictures among the children show through transparent controls above them.
    for (TWinControl* child : children_) {
        auto* image = dynamic_cast<TImage*>(child);
        if (!image || !child->Visible())
            continue;
        const TBounds b = child->Bounds();
        RECT area{b.left, b.top, b.left + b.width, b.top + b.height};
        RECT clip;
        if (IntersectRect(&clip, &area, &rect))
            image->DrawAt(dc, b.left, b.top, clip);
    }
}

TBounds TWinControl::Bounds() const {
    RECT r;
    GetWindowRect(handle_, &r);
    if (parent_)
        MapWindowPoints(nullptr, parent_->handle_, reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void TWinControl::SetBounds(const TBounds& b) {
    design_ = b;
    PlaceDevice({Scale(b.left), Scale(b.top), Scale(b.width), Scale(b.height)});
}

void TWinControl::PlaceDevice(const TBounds& b) {
    SetWindowPos(handle_, nullptr, b.left, b.top, b.width, b.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool TWinControl::Visible() const {
    return (GetWindowLongW(handle_, GWL_STYLE) & WS_VISIBLE) != 0;
}

void TWinControl::BeginUpdate() {
    if (updating_ || !Visible())
        return;
    updating_ = true;
    SendMessageW(handle_, WM_SETREDRAW, FALSE, 0);
}

void TWinControl::EndUpdate() {
    if (!updating_)
        return;
    updating_ = false;
    SendMessageW(handle_, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(handle_, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void TWinControl::SetVisible(bool visible) {
    if (visible != Visible()) {
        if (!visible && GetFocus() == handle_) {
            if (auto* form = TForm::FromHandle(GetAncestor(handle_, GA_ROOT)))
                SetFocus(form->Handle());
        }
        ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
    }
}

bool TWinControl::Enabled() const {
    return IsWindowEnabled(handle_) != FALSE;
}

void TWinControl::SetEnabled(bool enabled) {
    EnableWindow(handle_, enabled ? TRUE : FALSE);
}

Text TWinControl::Caption() const {
    const int length = GetWindowTextLengthW(handle_);
    Text text(static_cast<size_t>(length) + 1, u'\0');
    const int copied = GetWindowTextW(handle_, reinterpret_cast<wchar_t*>(text.data()), length + 1);
    text.resize(static_cast<size_t>(copied));
    return text;
}

void TWinControl::SetCaption(const Text& text) {
    SetWindowTextW(handle_, W(text));
}

void TWinControl::SetFont(const TFontSpec& font) {
    font_ = font;
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(FontForDpi()), TRUE);
}

bool TWinControl::CanFocus() const {
    if (TabOrder < 0)
        return false;
    for (HWND h = handle_; h; h = GetParent(h)) {
        if (!IsWindowVisible(h) || !IsWindowEnabled(h))
            return false;
        if (!(GetWindowLongW(h, GWL_STYLE) & WS_CHILD))
            break;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// TForm

TForm::TForm(TComponent* owner, const Text& caption, int clientWidth, int clientHeight)
    : TWinControl(owner, nullptr), clientWidth_(clientWidth), clientHeight_(clientHeight) {
    const DWORD style =
        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_APPWINDOW;
    // Made for the system's DPI; where the system placed it, its monitor may have another.
    dpi_ = SystemDpi();
    RECT r{0, 0, Scale(clientWidth), Scale(clientHeight)};
    AdjustForDpi(r, style, exStyle, dpi_);
    CreateHandle(kFormClass, caption, style, exStyle,
                 {CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left, r.bottom - r.top});
    dpi_ = WindowDpi(handle_);
    FitClientArea();
}

void TForm::SetRightToLeftLayout() {
    SetWindowLongPtrW(handle_, GWL_EXSTYLE,
                      GetWindowLongPtrW(handle_, GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
}

void TForm::FitClientArea() {
    // The frame's size comes from the system; the client area is made exactly the size
    // asked, whatever the frame of this DPI measures.
    RECT client, window;
    GetClientRect(handle_, &client);
    GetWindowRect(handle_, &window);
    const int dx = Scale(clientWidth_) - client.right;
    const int dy = Scale(clientHeight_) - client.bottom;
    if (dx || dy)
        SetWindowPos(handle_, nullptr, 0, 0, window.right - window.left + dx,
                     window.bottom - window.top + dy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::ApplyDpi() {
    FitClientArea();
    for (TWinControl* child : children_)
        child->ApplyDpi();
    LoadIcons();
}

void TForm::ChangeDpi(int dpi, const RECT* suggested) {
    dpi_ = dpi;
    if (suggested)
        SetWindowPos(handle_, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    ApplyDpi();
    RedrawWindow(handle_, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

TForm* TForm::FromHandle(HWND hwnd) {
    return dynamic_cast<TForm*>(TWinControl::FromHandle(hwnd));
}

void TForm::DoCreate() {
    GuardedCall([&] { RaiseEvent(OnCreate, this); });
}

void TForm::SetIcon(const wchar_t* resourceName, HINSTANCE module) {
    iconName_ = resourceName;
    iconModule_ = module ? module : GetModuleHandleW(nullptr);
    LoadIcons();
}

void TForm::LoadIcons() {
    if (iconName_.empty())
        return;
    const int sizes[2] = {SystemMetricForDpi(SM_CXICON, dpi_),
                          SystemMetricForDpi(SM_CXSMICON, dpi_)};
    for (int which : {ICON_BIG, ICON_SMALL}) {
        const int size = sizes[which == ICON_BIG ? 0 : 1];
        HICON& kept = icons_[which == ICON_BIG ? 0 : 1];
        HICON icon = static_cast<HICON>(
            LoadImageW(iconModule_, iconName_.c_str(), IMAGE_ICON, size, size, 0));
        if (!icon)
            continue;
        SendMessageW(handle_, WM_SETICON, static_cast<WPARAM>(which),
                     reinterpret_cast<LPARAM>(icon));
        if (kept)
            DestroyIcon(kept);
        kept = icon;
    }
}

void TForm::Show() {
    ShowWindow(handle_, SW_SHOWNORMAL);
    UpdateWindow(handle_);
    if (!GetFocus() || GetAncestor(GetFocus(), GA_ROOT) != handle_)
        FocusNext(false);
}

void TForm::Close() {
    if (closing_)
        return;
    closing_ = true;
    GuardedCall([&] {
        if (OnClose)
            OnClose(this);
    });
    ShowWindow(handle_, SW_HIDE);
    if (Application().MainForm() == this)
        Application().Terminate();
    closing_ = false;
}

bool TForm::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
    case WM_CLOSE:
        Close();
        result = 0;
        return true;
    case WM_DPICHANGED:
        // Moved to a monitor of another DPI: laid out again there, at the rectangle the
        // system suggests.
        ChangeDpi(LOWORD(wp), reinterpret_cast<const RECT*>(lp));
        result = 0;
        return true;
    case WM_ACTIVATE:
        if (LOWORD(wp) != WA_INACTIVE) {
            HWND focus = GetFocus();
            if (!focus || GetAncestor(focus, GA_ROOT) != handle_ || focus == handle_)
                FocusNext(false);
            result = 0;
            return true;
        }
        break;
    default:
        break;
    }
    return TWinControl::HandleMessage(msg, wp, lp, result);
}

std::vector<TWinControl*> TForm::TabList() const {
    // Depth-first over the containers: a container's own tab order places its children.
    std::vector<TWinControl*> list;
    std::function<void(const TWinControl*)> collect = [&](const TWinControl* container) {
        std::vector<TWinControl*> kids = container->Children();
        std::stable_sort(kids.begin(), kids.end(), [](const TWinControl* a, const TWinControl* b) {
            return a->TabOrder < b->TabOrder;
        });
        for (TWinControl* kid : kids) {
            if (kid->TabOrder < 0)
                continue;
            if (kid->IsContainer())
                collect(kid);
            else if (kid->TabStop)
                list.push_back(kid);
        }
    };
    collect(this);
    return list;
}

void TForm::FocusNext(bool backwards) {
    const auto list = TabList();
    if (list.empty())
        return;
    const HWND focus = GetFocus();
    int current = -1;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->Handle() == focus)
            current = static_cast<int>(i);
    const int n = static_cast<int>(list.size());
    for (int step = 1; step <= n; ++step) {
        int index = current < 0 ? (backwards ? n - step : step - 1)
                                : ((current + (backwards ? -step : step)) % n + n) % n;
        if (list[static_cast<size_t>(index)]->CanFocus()) {
            SetFocus(list[static_cast<size_t>(index)]->Handle());
            return;
        }
    }
}

bool TForm::PreTranslateKey(MSG& msg) {
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && !(GetKeyState(VK_CONTROL) & 0x8000) &&
        !(GetKeyState(VK_MENU) & 0x8000)) {
        FocusNext((GetKeyState(VK_SHIFT) & 0x8000) != 0);
        return true;
    }
    if (msg.message == WM_CHAR && msg.wParam == L'\t')
        return true;
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) {
        // Enter presses the focused button; the form has no default button.
        if (auto* button = dynamic_cast<TButton*>(TWinControl::FromHandle(msg.hwnd))) {
            button->Click();
            return true;
        }
    }
    if (msg.message == WM_SYSCHAR) {
        // Alt + the letter after "&" presses the visible, enabled button that carries it,
        // or focuses the field of the label that carries it.
        const wchar_t key = UpperChar(static_cast<wchar_t>(msg.wParam));
        const auto carries = [key](const Text& caption) {
            const size_t amp = caption.find(u'&');
            return amp != Text::npos && amp + 1 < caption.size() &&
                   UpperChar(static_cast<wchar_t>(caption[amp + 1])) == key;
        };
        std::vector<const TWinControl*> level{this};
        while (!level.empty()) {
            const TWinControl* control = level.back();
            level.pop_back();
            for (const TWinControl* child : control->Children())
                level.push_back(child);
            const auto* label = dynamic_cast<const TLabel*>(control);
            if (label && label->FocusControl && label->FocusControl->CanFocus() &&
                label->Visible() && carries(label->Caption())) {
                SetFocus(label->FocusControl->Handle());
                // A field's whole text is selected, as when Tab brings the focus to it.
                if (dynamic_cast<TEdit*>(label->FocusControl))
                    SendMessageW(label->FocusControl->Handle(), EM_SETSEL, 0, -1);
                return true;
            }
        }
        for (TWinControl* control : TabList()) {
            auto* button = dynamic_cast<TButton*>(control);
            if (!button || !control->CanFocus())
                continue;
            if (carries(control->Caption())) {
                SetFocus(control->Handle());
                button->Click();
                return true;
            }
        }
    }
    return false;
}
