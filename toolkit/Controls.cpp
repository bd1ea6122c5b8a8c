#include "Controls.h"
#include "Application.h"
#include "CheckListAccessible.h"
#include "VisualStyles.h"
#include "base/DeltaBitmap.h"
#include "base/Exception.h"
#include "base/WinSystem.h"

#include <commctrl.h>
#include <algorithm>
#include <cstring>
#include <wincodec.h>

namespace {

constexpr Text::value_type kLineBreak[] = u"\r\n";

Text Join(const std::vector<Text>& lines) {
    Text text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += kLineBreak;
        text += lines[i];
    }
    return text;
}

void ThrowLastError() {
    throw Exception(SystemErrorMessage(GetLastError()));
}

void CheckHr(HRESULT hr) {
    if (FAILED(hr))
        throw Exception(SystemErrorMessage(static_cast<DWORD>(hr)));
}

// A label in a mirrored window reads right to left.
UINT ReadingOrder(HWND control) {
    return (GetWindowLongPtrW(control, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) ? DT_RTLREADING : 0;
}

// A DIB section of 32-bit pixels (blue, green, red, unused), rows from the top; bits is set
// to its pixels.
HBITMAP CreatePixelBitmap(HDC dc, int width, int height, void*& bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        ThrowLastError();
    return bitmap;
}

// How far along its lines the text's ink reaches, in the DC's logical pixels, drawn in the
// font as DrawText draws it in the rectangle of its extent (its DT_CALCRECT size) but
// unclipped. The ink can end past the extent: a glyph may reach beyond its advance, and
// Wine places a line's glyphs a pixel or two further than the extent it measures for them.
int InkReach(HDC dc, HFONT font, const Text& text, UINT format, const RECT& extent) {
    const int height = extent.bottom - extent.top;
    const int width = extent.right - extent.left + height; // room for any overhang
    if (extent.right <= extent.left || height <= 0)
        return 0;
    void* bits = nullptr;
    HBITMAP bitmap = CreatePixelBitmap(dc, width, height, bits);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    // Mirrored as the label is, once the bitmap (whose width the mirroring takes) is in.
    const bool mirrored = GetLayout(dc) & LAYOUT_RTL;
    SetLayout(memory, GetLayout(dc));
    HGDIOBJ oldFont = SelectObject(memory, font);
    auto* pixels = static_cast<uint32_t*>(bits);
    std::fill(pixels, pixels + size_t(width) * size_t(height), 0xFFFFFFu);
    SetTextColor(memory, RGB(0, 0, 0));
    SetBkMode(memory, TRANSPARENT);
    RECT area{0, 0, extent.right - extent.left, height};
    DrawTextW(memory, W(text), static_cast<int>(text.size()), &area, format | DT_NOCLIP);
    GdiFlush();
    int reach = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFFu) != 0xFFFFFFu)
                reach = std::max(reach, mirrored ? width - x : x + 1);
    SelectObject(memory, oldFont);
    SelectObject(memory, oldBitmap);
    DeleteDC(memory);
    DeleteObject(bitmap);
    return reach;
}

} // namespace

// ---------------------------------------------------------------------------------------
// TLabel

TLabel::TLabel(TComponent* owner, TWinControl* parent, const TBounds& bounds, const Text& caption)
    : TWinControl(owner, parent) {
    CreateHandle(WC_STATICW, caption, WS_VISIBLE | SS_OWNERDRAW, 0, bounds);
}

void TLabel::SetCaption(const Text& text) {
    TWinControl::SetCaption(text);
    AdjustSize();
    InvalidateRect(handle_, nullptr, TRUE);
}

void TLabel::SetFont(const TFontSpec& font) {
    TWinControl::SetFont(font);
    AdjustSize();
    InvalidateRect(handle_, nullptr, TRUE);
}

void TLabel::AdjustSize() {
    if (!AutoSize)
        return;
    Text text = Caption();
    // An empty text still takes the height of one line.
    if (text.empty() || text == u"&")
        text += u' ';
    HDC dc = GetDC(handle_);
    HGDIOBJ old = SelectObject(dc, FontForDpi());
    const UINT format = DT_EXPANDTABS | ReadingOrder(handle_);
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, W(text), static_cast<int>(text.size()), &r, DT_CALCRECT | format);
    // The text's size in device pixels is the label's, and the ink that ends past it, which
    // the label's window would otherwise cut off: the text is drawn that much short of the
    // label's end, so that a right-justified label's ink ends at its right edge. The 96-DPI
    // bounds follow, keeping the fixed edge (the right one of a right-justified label)
    // exactly where it was.
    const int textWidth = r.right - r.left;
    inkPastEnd_ = std::max(0, InkReach(dc, FontForDpi(), text, format, r) - textWidth);
    const int width = textWidth + inkPastEnd_;
    SelectObject(dc, old);
    ReleaseDC(handle_, dc);
    const int height = r.bottom - r.top;
    const int right = design_.left + design_.width;
    design_.width = MulDiv(width, kDesignDpi, Dpi());
    design_.height = MulDiv(height, kDesignDpi, Dpi());
    TBounds device{Scale(design_.left), Scale(design_.top), width, height};
    if (Alignment == TAlignment::RightJustify) {
        design_.left = right - design_.width;
        device.left = Scale(right) - width;
    }
    PlaceDevice(device);
}

void TLabel::ApplyDpi() {
    TWinControl::ApplyDpi();
    AdjustSize();
}

bool TLabel::SubclassMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) {
    if (msg == WM_ERASEBKGND) {
        // Everything is painted in WM_DRAWITEM.
        result = 1;
        return true;
    }
    return false;
}

bool TLabel::ParentNotify(UINT msg, WPARAM, LPARAM lp, LRESULT& result) {
    if (msg != WM_DRAWITEM)
        return false;
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
    HDC dc = draw->hDC;
    RECT rect = draw->rcItem;
    if (Transparent && VisualStylesActive()) {
        // Paint what the parent shows beneath this label, then the text over it.
        const TBounds b = Bounds();
        POINT old;
        SetViewportOrgEx(dc, -b.left, -b.top, &old);
        RECT parentRect{b.left, b.top, b.left + b.width, b.top + b.height};
        parent_->PaintBackground(dc, parentRect);
        SetViewportOrgEx(dc, old.x, old.y, nullptr);
    } else {
        FillRect(dc, &rect, parent_->ColorBrush());
    }
    const Text text = Caption();
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(font_.color));
    HGDIOBJ oldFont = SelectObject(dc, FontForDpi());
    UINT format = DT_EXPANDTABS | DT_NOCLIP | ReadingOrder(handle_);
    rect.right -= inkPastEnd_;
    if (Alignment == TAlignment::RightJustify)
        format |= DT_RIGHT;
    else if (Alignment == TAlignment::Center)
        format |= DT_CENTER;
    DrawTextW(dc, W(text), static_cast<int>(text.size()), &rect, format);
    SelectObject(dc, oldFont);
    result = TRUE;
    return true;
}

// ---------------------------------------------------------------------------------------
// TButton

TButton::TButton(TComponent* owner, TWinControl* parent, const TBounds& bounds, const Text& caption)
    : TWinControl(owner, parent) {
    CreateHandle(WC_BUTTONW, caption, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, bounds);
}

void TButton::Click() {
    if (Visible() && Enabled())
        RaiseEvent(OnClick, this);
}

bool TButton::ParentNotify(UINT msg, WPARAM wp, LPARAM, LRESULT& result) {
    if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
        RaiseEvent(OnClick, this);
        result = 0;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// TEdit

TEdit::TEdit(TComponent* owner, TWinControl* parent, const TBounds& bounds)
    : TWinControl(owner, parent) {
    CreateHandle(WC_EDITW, u"", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, bounds);
    Color = clWhite;
}

void TEdit::SetNumberRange(int min, int max) {
    SetWindowLongW(handle_, GWL_STYLE, GetWindowLongW(handle_, GWL_STYLE) | ES_NUMBER);
    if (!upDown_) {
        INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_UPDOWN_CLASS};
        InitCommonControlsEx(&classes);
        upDown_ = CreateWindowExW(0, UPDOWN_CLASSW, nullptr,
                                  WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS |
                                      UDS_SETBUDDYINT | UDS_NOTHOUSANDS,
                                  0, 0, UpDownWidth(), 0, GetParent(handle_), nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        if (!upDown_)
            ThrowLastError();
        // The arrows attach to the field, which keeps its text: the buddy message would
        // otherwise write the control's own position into it.
        const Text text = Caption();
        SendMessageW(upDown_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(handle_), 0);
        SetCaption(text);
    }
    SendMessageW(upDown_, UDM_SETRANGE32, static_cast<WPARAM>(min), static_cast<LPARAM>(max));
}

int TEdit::UpDownWidth() const {
    // 0: the control's own width, as at 96 DPI; the arrows' width of a scroll bar otherwise.
    return Dpi() == kDesignDpi ? 0 : SystemMetricForDpi(SM_CXVSCROLL, Dpi());
}

void TEdit::ApplyDpi() {
    TWinControl::ApplyDpi();
    if (!upDown_)
        return;
    SetWindowPos(upDown_, nullptr, 0, 0, SystemMetricForDpi(SM_CXVSCROLL, Dpi()), 0,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The arrows take their place at the field's new right edge again; the field's text
    // is kept and its change is no change.
    const Text text = Caption();
    quiet_ = true;
    SendMessageW(upDown_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(handle_), 0);
    SetCaption(text);
    quiet_ = false;
}

bool TEdit::ParentNotify(UINT msg, WPARAM wp, LPARAM, LRESULT& result) {
    if (msg == WM_COMMAND && HIWORD(wp) == EN_CHANGE) {
        if (quiet_) {
            result = 0;
            return true;
        }
        RaiseEvent(OnChange, this);
        result = 0;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// TListBox

TListBox::TListBox(TComponent* owner, TWinControl* parent, const TBounds& bounds)
    : TWinControl(owner, parent) {
    CreateHandle(WC_LISTBOXW, u"",
                 WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY |
                     LBS_NOINTEGRALHEIGHT,
                 WS_EX_CLIENTEDGE, bounds);
    Color = clWhite;
}

int TListBox::Count() const {
    return static_cast<int>(SendMessageW(handle_, LB_GETCOUNT, 0, 0));
}

Text TListBox::Item(int index) const {
    const auto length = SendMessageW(handle_, LB_GETTEXTLEN, index, 0);
    if (length < 0)
        return Text();
    Text text(static_cast<size_t>(length) + 1, u'\0');
    SendMessageW(handle_, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

int TListBox::Add(const Text& text) {
    const auto index = SendMessageW(handle_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(text)));
    if (index < 0)
        throw Exception(u"Out of memory while adding to the list");
    WidenFor(text);
    return static_cast<int>(index);
}

void TListBox::WidenFor(const Text& text) {
    // The widest entry sets how far the list scrolls sideways.
    HDC dc = GetDC(handle_);
    HGDIOBJ old = SelectObject(dc, FontForDpi());
    SIZE extent{};
    GetTextExtentPoint32W(dc, W(text), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(handle_, dc);
    const auto width = SendMessageW(handle_, LB_GETHORIZONTALEXTENT, 0, 0);
    if (extent.cx + Scale(8) > width)
        SendMessageW(handle_, LB_SETHORIZONTALEXTENT, extent.cx + Scale(8), 0);
}

void TListBox::ApplyDpi() {
    TWinControl::ApplyDpi();
    SendMessageW(handle_, LB_SETHORIZONTALEXTENT, 0, 0);
    for (int i = 0; i < Count(); ++i)
        WidenFor(Item(i));
}

void TListBox::Clear() {
    SendMessageW(handle_, LB_RESETCONTENT, 0, 0);
    SendMessageW(handle_, LB_SETHORIZONTALEXTENT, 0, 0);
}

int TListBox::ItemIndex() const {
    return static_cast<int>(SendMessageW(handle_, LB_GETCURSEL, 0, 0));
}

void TListBox::SetItemIndex(int index) {
    SendMessageW(handle_, LB_SETCURSEL, index, 0);
}

// ---------------------------------------------------------------------------------------
// TCheckBox

TCheckBox::TCheckBox(TComponent* owner, TWinControl* parent, const TBounds& bounds,
                     const Text& caption)
    : TWinControl(owner, parent) {
    CreateHandle(WC_BUTTONW, caption, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, bounds);
}

bool TCheckBox::Checked() const {
    return SendMessageW(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TCheckBox::SetChecked(bool checked) {
    SendMessageW(handle_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// ---------------------------------------------------------------------------------------
// TRadioButton

TRadioButton::TRadioButton(TComponent* owner, TWinControl* parent, const TBounds& bounds,
                           const Text& caption, bool startsGroup)
    : TWinControl(owner, parent) {
    CreateHandle(WC_BUTTONW, caption,
                 WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON | (startsGroup ? WS_GROUP : 0), 0,
                 bounds);
}

bool TRadioButton::Checked() const {
    return SendMessageW(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TRadioButton::SetChecked(bool checked) {
    SendMessageW(handle_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TRadioButton::ParentNotify(UINT msg, WPARAM wp, LPARAM, LRESULT& result) {
    if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
        RaiseEvent(OnClick, this);
        result = 0;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// TCheckListBox

TCheckListBox::TCheckListBox(TComponent* owner, TWinControl* parent, const TBounds& bounds,
                             int itemHeight)
    : TWinControl(owner, parent) {
    CreateHandle(WC_LISTBOXW, u"",
                 WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
                     LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                 WS_EX_CLIENTEDGE, bounds);
    itemHeight_ = itemHeight;
    SizeForDpi();
    Color = clWhite;
}

void TCheckListBox::SizeForDpi() {
    SendMessageW(handle_, LB_SETITEMHEIGHT, 0, Scale(itemHeight_));
    // The check box at the system's size for the DPI, within its entry; at 96 DPI the
    // designed 13 pixels, whatever the system's check mark measures there.
    const int system = SystemMetricForDpi(SM_CXMENUCHECK, Dpi());
    const int size = Dpi() == kDesignDpi || system <= 0 ? 13 : system;
    checkWidth_ = std::min(size, Scale(itemHeight_));
}

void TCheckListBox::ApplyDpi() {
    TWinControl::ApplyDpi();
    SizeForDpi();
    InvalidateRect(handle_, nullptr, TRUE);
}

TCheckListBox::~TCheckListBox() {
    if (accessible_) {
        // Clients may hold the object longer than the list lives.
        accessible_->Disconnect();
        accessible_->Release();
    }
}

int TCheckListBox::Count() const {
    return static_cast<int>(entries_.size());
}

Text TCheckListBox::Item(int index) const {
    return Contains(index) ? entries_[static_cast<size_t>(index)].text : Text();
}

int TCheckListBox::Add(const Text& text) {
    const auto index = SendMessageW(handle_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(text)));
    if (index < 0)
        throw Exception(u"Out of memory while adding to the list");
    // The list box is not sorted: the entry goes to the end, where the control put it.
    entries_.insert(entries_.begin() + index, TEntry{text, {}});
    return static_cast<int>(index);
}

Text TCheckListBox::ItemLabel(int index) const {
    return Contains(index) ? entries_[static_cast<size_t>(index)].label : Text();
}

void TCheckListBox::SetItemLabel(int index, const Text& label) {
    if (!Contains(index) || entries_[static_cast<size_t>(index)].label == label)
        return;
    entries_[static_cast<size_t>(index)].label = label;
    InvalidateItem(index);
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, handle_, OBJID_CLIENT, index + 1);
}

void TCheckListBox::Clear() {
    SendMessageW(handle_, LB_RESETCONTENT, 0, 0);
    entries_.clear();
}

bool TCheckListBox::Checked(int index) const {
    return Contains(index) && entries_[static_cast<size_t>(index)].checked;
}

void TCheckListBox::SetChecked(int index, bool checked) {
    if (!Contains(index) || entries_[static_cast<size_t>(index)].checked == checked)
        return;
    entries_[static_cast<size_t>(index)].checked = checked;
    InvalidateItem(index);
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, handle_, OBJID_CLIENT, index + 1);
}

int TCheckListBox::ItemIndex() const {
    return static_cast<int>(SendMessageW(handle_, LB_GETCURSEL, 0, 0));
}

void TCheckListBox::SetItemIndex(int index) {
    // Selecting an entry also scrolls it into view.
    SendMessageW(handle_, LB_SETCURSEL, index, 0);
}

int TCheckListBox::IndexOfExact(const Text& text) const {
    const auto index = SendMessageW(handle_, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(W(text)));
    return index == LB_ERR ? -1 : static_cast<int>(index);
}

void TCheckListBox::InvalidateItem(int index) {
    RECT r;
    if (SendMessageW(handle_, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)) != LB_ERR)
        InvalidateRect(handle_, &r, TRUE);
}

void TCheckListBox::Toggle(int index) {
    if (!Contains(index))
        return;
    SetChecked(index, !Checked(index));
    RaiseEvent(OnClickCheck, this);
}

bool TCheckListBox::SubclassMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // Let the list box make the entry current first, then toggle when the click was
        // inside the check box area.
        result = DefSubclassProc(handle_, msg, wp, lp);
        const POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        const auto hit = SendMessageW(handle_, LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y));
        if (HIWORD(hit) == 0 && pt.x >= 0 && pt.x < CheckAreaWidth())
            Toggle(LOWORD(hit));
        return true;
    }
    case WM_CHAR:
        if (wp == L' ') {
            Toggle(ItemIndex());
            result = 0;
            return true;
        }
        return false;
    case WM_GETDLGCODE:
        return false;
    case WM_GETOBJECT:
        // Only the client area is ours; the window, its scroll bars and the rest stay the
        // system's.
        if (static_cast<LONG>(static_cast<DWORD>(lp)) != OBJID_CLIENT)
            return false;
        if (!accessible_)
            accessible_ = new TCheckListAccessible(this);
        // Handing the object out marshals it: COM on this thread.
        InitializeComApartment();
        result = LresultFromObject(__uuidof(IAccessible), wp, accessible_);
        return true;
    case kCheckListDefaultActionMessage:
        Toggle(static_cast<int>(wp));
        result = 0;
        return true;
    default:
        return false;
    }
}

bool TCheckListBox::ParentNotify(UINT msg, WPARAM, LPARAM lp, LRESULT& result) {
    if (msg != WM_DRAWITEM)
        return false;
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
    HDC dc = draw->hDC;
    RECT rect = draw->rcItem;
    const int index = static_cast<int>(draw->itemID);
    FillRect(dc, &rect, GetSysColorBrush(COLOR_WINDOW));
    if (index >= 0 && index < Count()) {
        // Check box, drawn with the current visual style when there is one.
        const int height = rect.bottom - rect.top;
        RECT box{rect.left + 1, rect.top + (height - checkWidth_) / 2, 0, 0};
        box.right = box.left + checkWidth_;
        box.bottom = box.top + checkWidth_;
        const bool checked = Checked(index);
        const bool drawn = DrawThemedCheckBox(handle_, dc, box, checked);
        if (!drawn)
            DrawFrameControl(dc, &box, DFC_BUTTON,
                             DFCS_BUTTONCHECK | DFCS_FLAT | (checked ? DFCS_CHECKED : 0));

        RECT textRect = rect;
        textRect.left += CheckAreaWidth();
        const bool selected = (draw->itemState & ODS_SELECTED) != 0;
        const Text text = Item(index);
        const Text label = ItemLabel(index);
        SIZE extent{};
        HGDIOBJ oldFont = SelectObject(dc, FontForDpi());
        GetTextExtentPoint32W(dc, W(text), static_cast<int>(text.size()), &extent);
        // A label keeps its room at the right end when the text is too long for both: the
        // text is then shortened in the middle of its path, so that the label and the end
        // of the path (the folder's own name) stay readable.
        SIZE labelExtent{};
        if (!label.empty())
            GetTextExtentPoint32W(dc, W(label), static_cast<int>(label.size()), &labelExtent);
        const LONG labelRoom = label.empty() ? 0 : labelExtent.cx + Scale(10);
        const bool shortened =
            !label.empty() && textRect.left + Scale(2) + extent.cx + labelRoom > textRect.right;
        const LONG textRight =
            shortened ? std::max<LONG>(textRect.left + Scale(40), textRect.right - labelRoom)
                      : textRect.right;
        const LONG drawnWidth = std::min<LONG>(extent.cx, textRight - textRect.left - Scale(2));
        RECT highlight = textRect;
        highlight.right = std::min<LONG>(textRight, textRect.left + drawnWidth + Scale(4));
        if (selected)
            FillRect(dc, &highlight, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        textRect.left += Scale(2);
        RECT pathRect = textRect;
        pathRect.right = textRight;
        // The system keeps the part after the last "\" whole: a trailing one is left out of
        // a shortened path, so that part is the folder's name.
        const size_t drawnLength =
            shortened && text.size() > 1 && text.back() == u'\\' ? text.size() - 1 : text.size();
        DrawTextW(dc, W(text), static_cast<int>(drawnLength), &pathRect,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | (shortened ? DT_PATH_ELLIPSIS : 0));
        if (!label.empty()) {
            // After the highlight of the text, in the list's font, greyed.
            RECT labelRect = textRect;
            labelRect.left = highlight.right + Scale(6);
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            DrawTextW(dc, W(label), static_cast<int>(label.size()), &labelRect,
                      DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        SelectObject(dc, oldFont);
        if ((draw->itemState & ODS_FOCUS) != 0)
            DrawFocusRect(dc, &highlight);
    } else if ((draw->itemState & ODS_FOCUS) != 0) {
        DrawFocusRect(dc, &rect);
    }
    result = TRUE;
    return true;
}

// ---------------------------------------------------------------------------------------
// TMemo

namespace {
DWORD ScrollStyle(TScrollStyle s) {
    switch (s) {
    case TScrollStyle::Horizontal:
        return WS_HSCROLL;
    case TScrollStyle::Vertical:
        return WS_VSCROLL;
    case TScrollStyle::Both:
        return WS_HSCROLL | WS_VSCROLL;
    default:
        return 0;
    }
}
} // namespace

// Posted to the memo itself: the line list has changed since the control was updated.
constexpr UINT kMemoUpdateMessage = WM_APP + 0x4D;

TMemo::TMemo(TComponent* owner, TWinControl* parent, const TBounds& bounds, TScrollStyle scrollBars)
    : TWinControl(owner, parent), scrollBars_(scrollBars) {
    CreateHandle(WC_EDITW, u"",
                 WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
                     ES_AUTOHSCROLL | ScrollStyle(scrollBars),
                 WS_EX_CLIENTEDGE, bounds);
    // 0: no limit of its own (a multi-line edit control otherwise takes about 30,000
    // characters). The text is set as a whole, which ignores the limit on Windows, but
    // Wine's and older systems' edit controls are not all alike.
    SendMessageW(handle_, EM_SETLIMITTEXT, 0, 0);
    Color = clWhite;
}

void TMemo::LinesChanged() {
    if (updatePending_)
        return;
    // One message however many lines follow; a full queue leaves no choice but to update now.
    if (PostMessageW(handle_, kMemoUpdateMessage, 0, 0))
        updatePending_ = true;
    else
        UpdateControl();
}

void TMemo::UpdateControl() {
    updatePending_ = false;
    // The control takes the text with its visible style cleared, as WM_SETREDRAW does on
    // Windows: Wine's edit control then skips its drawing work and takes a long text in less
    // than half the time (and ignores WM_SETREDRAW itself). One repaint follows.
    const LONG style = GetWindowLongW(handle_, GWL_STYLE);
    const bool visible = (style & WS_VISIBLE) != 0;
    if (visible)
        SetWindowLongW(handle_, GWL_STYLE, style & ~static_cast<LONG>(WS_VISIBLE));
    SetWindowTextW(handle_, W(Join(lines_)));
    // The caret behind the last character brings the newest line into view.
    const auto length = GetWindowTextLengthW(handle_);
    SendMessageW(handle_, EM_SETSEL, length, length);
    SendMessageW(handle_, EM_SCROLLCARET, 0, 0);
    if (visible) {
        SetWindowLongW(handle_, GWL_STYLE, GetWindowLongW(handle_, GWL_STYLE) | WS_VISIBLE);
        RedrawWindow(handle_, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
}

bool TMemo::SubclassMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) {
    if (msg != kMemoUpdateMessage)
        return false;
    // UpdateControl may have run since the message was posted.
    if (updatePending_)
        UpdateControl();
    result = 0;
    return true;
}

void TMemo::Add(const Text& line) {
    lines_.push_back(line);
    LinesChanged();
    RaiseEvent(OnChange, this);
}

void TMemo::Clear() {
    lines_.clear();
    LinesChanged();
    RaiseEvent(OnChange, this);
}

void TMemo::SetScrollBars(TScrollStyle scrollBars) {
    scrollBars_ = scrollBars;
    LONG style = GetWindowLongW(handle_, GWL_STYLE);
    style = (style & ~static_cast<LONG>(WS_HSCROLL | WS_VSCROLL)) |
            static_cast<LONG>(ScrollStyle(scrollBars));
    SetWindowLongW(handle_, GWL_STYLE, style);
    ShowScrollBar(handle_, SB_HORZ, (ScrollStyle(scrollBars) & WS_HSCROLL) != 0);
    ShowScrollBar(handle_, SB_VERT, (ScrollStyle(scrollBars) & WS_VSCROLL) != 0);
    SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

bool TMemo::ParentNotify(UINT msg, WPARAM wp, LPARAM, LRESULT& result) {
    if (msg == WM_CTLCOLORSTATIC) {
        // A read-only edit asks for the static colour; it keeps the window colour.
        SetBkColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_WINDOW));
        result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// TProgressBar

TProgressBar::TProgressBar(TComponent* owner, TWinControl* parent, const TBounds& bounds)
    : TWinControl(owner, parent) {
    CreateHandle(PROGRESS_CLASSW, u"", WS_VISIBLE, 0, bounds);
    TabStop = false;
    SetRange(0, 100);
}

void TProgressBar::SetRange(int min, int max) {
    SendMessageW(handle_, PBM_SETRANGE32, min, max);
}
int TProgressBar::Min() const {
    return static_cast<int>(SendMessageW(handle_, PBM_GETRANGE, TRUE, 0));
}
int TProgressBar::Max() const {
    return static_cast<int>(SendMessageW(handle_, PBM_GETRANGE, FALSE, 0));
}
int TProgressBar::Position() const {
    return static_cast<int>(SendMessageW(handle_, PBM_GETPOS, 0, 0));
}
void TProgressBar::SetPosition(int position) {
    SendMessageW(handle_, PBM_SETPOS, position, 0);
}

// ---------------------------------------------------------------------------------------
// TPanel

TPanel::TPanel(TComponent* owner, TWinControl* parent, const TBounds& bounds, TBevel bevel,
               TColor color)
    : TWinControl(owner, parent), bevel_(bevel) {
    Color = color;
    CreateHandle(kContainerClass, u"", WS_VISIBLE | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, bounds);
}

void TPanel::PaintBackground(HDC dc, const RECT& rect) {
    TWinControl::PaintBackground(dc, rect);
    if (bevel_ == TBevel::Lowered) {
        RECT client;
        GetClientRect(handle_, &client);
        DrawEdge(dc, &client, BDR_SUNKENOUTER, BF_RECT);
    }
}

TPicturePixels DecodePicture(std::span<const uint8_t> bytes) {
    InitializeComApartment();
    TComRef<IWICImagingFactory> factory;
    CheckHr(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IWICImagingFactory, factory.PutVoid()));
    TComRef<IWICStream> stream;
    CheckHr(factory->CreateStream(stream.Put()));
    CheckHr(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()),
                                         static_cast<DWORD>(bytes.size())));
    TComRef<IWICBitmapDecoder> decoder;
    CheckHr(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                             decoder.Put()));
    TComRef<IWICBitmapFrameDecode> frame;
    CheckHr(decoder->GetFrame(0, frame.Put()));
    TComRef<IWICFormatConverter> converter;
    CheckHr(factory->CreateFormatConverter(converter.Put()));
    CheckHr(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone,
                                  nullptr, 0.0, WICBitmapPaletteTypeCustom));
    UINT width = 0, height = 0;
    CheckHr(converter->GetSize(&width, &height));
    TPicturePixels picture;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.bgrx.resize(size_t{width} * height * 4);
    CheckHr(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(picture.bgrx.size()),
                                  picture.bgrx.data()));
    return picture;
}

// ---------------------------------------------------------------------------------------
// TImage

TImage::TImage(TComponent* owner, TWinControl* parent, const TBounds& bounds)
    : TWinControl(owner, parent) {
    CreateHandle(WC_STATICW, u"", WS_VISIBLE | SS_OWNERDRAW, 0, bounds);
    // In a mirrored window the picture keeps its orientation: the control stands where the
    // mirrored layout puts it, but draws left to right.
    SetWindowLongPtrW(handle_, GWL_EXSTYLE,
                      GetWindowLongPtrW(handle_, GWL_EXSTYLE) & ~WS_EX_LAYOUTRTL);
}

TImage::~TImage() {
    if (bitmap_)
        DeleteObject(bitmap_);
    if (scaled_)
        DeleteObject(scaled_);
}

SIZE TImage::ShownSize() const {
    SIZE size{DpiScaled ? Scale(width_) : width_, DpiScaled ? Scale(height_) : height_};
    if (ShrinkToFit && size.cx > 0 && size.cy > 0) {
        RECT client;
        GetClientRect(handle_, &client);
        if (size.cx > client.right || size.cy > client.bottom) {
            // The whole picture in the control, its proportions kept.
            if (int64_t{size.cx} * client.bottom > int64_t{size.cy} * client.right)
                size = {client.right, MulDiv(size.cy, client.right, size.cx)};
            else
                size = {MulDiv(size.cx, client.bottom, size.cy), client.bottom};
        }
    }
    return size;
}

HBITMAP TImage::BitmapOfSize(SIZE size) const {
    if (size.cx == width_ && size.cy == height_)
        return bitmap_;
    if (scaled_ && scaledSize_.cx == size.cx && scaledSize_.cy == size.cy)
        return scaled_;
    if (scaled_)
        DeleteObject(scaled_);
    scaled_ = nullptr;
    // Scaled once for the size and kept: smoothly (HALFTONE averages the source pixels
    // each target pixel covers), not by dropping or repeating pixels.
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), size.cx, -size.cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return bitmap_;
    HDC from = CreateCompatibleDC(nullptr);
    HDC to = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFrom = SelectObject(from, bitmap_);
    HGDIOBJ oldTo = SelectObject(to, bitmap);
    SetStretchBltMode(to, HALFTONE);
    SetBrushOrgEx(to, 0, 0, nullptr);
    StretchBlt(to, 0, 0, size.cx, size.cy, from, 0, 0, width_, height_, SRCCOPY);
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    scaled_ = bitmap;
    scaledSize_ = size;
    return scaled_;
}

void TImage::SetPicture(int width, int height, const std::function<void(uint8_t* bits)>& fill) {
    void* bits = nullptr;
    HBITMAP bitmap = CreatePixelBitmap(nullptr, width, height, bits);
    try {
        fill(static_cast<uint8_t*>(bits));
    } catch (...) {
        DeleteObject(bitmap);
        throw;
    }
    if (bitmap_)
        DeleteObject(bitmap_);
    if (scaled_)
        DeleteObject(scaled_);
    scaled_ = nullptr;
    bitmap_ = bitmap;
    width_ = width;
    height_ = height;
    InvalidateRect(handle_, nullptr, TRUE);
}

void TImage::LoadFromBytes(std::span<const uint8_t> bytes) {
    const TPicturePixels picture = DecodePicture(bytes);
    SetPicture(picture.width, picture.height,
               [&](uint8_t* bits) { std::copy(picture.bgrx.begin(), picture.bgrx.end(), bits); });
}

bool TImage::LoadFromDib(std::span<const uint8_t> dib) {
    if (IsDeltaBitmap(dib)) {
        const std::optional<TBgrPixels> picture = DecodeDeltaBitmap(dib);
        if (!picture)
            return false;
        SetPicture(picture->width, picture->height, [&](uint8_t* bits) {
            const uint8_t* from = picture->bgr.data();
            for (size_t p = 0; p < picture->bgr.size() / 3; ++p, from += 3, bits += 4) {
                bits[0] = from[0];
                bits[1] = from[1];
                bits[2] = from[2];
                bits[3] = 0;
            }
        });
        return true;
    }
    BITMAPINFOHEADER header{};
    if (dib.size() >= sizeof(header))
        std::memcpy(&header, dib.data(), sizeof(header));
    const int width = header.biWidth;
    const int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    const int bytesPerPixel = header.biBitCount / 8;
    if (dib.size() < sizeof(header) || header.biSize != sizeof(header) || header.biPlanes != 1 ||
        header.biCompression != BI_RGB || (header.biBitCount != 24 && header.biBitCount != 32) ||
        width <= 0 || height <= 0 || width > 0x4000 || height > 0x4000)
        return false;
    const size_t stride = (static_cast<size_t>(width) * bytesPerPixel + 3) & ~size_t{3};
    if (dib.size() - sizeof(header) < stride * static_cast<size_t>(height))
        return false;
    const uint8_t* rows = dib.data() + sizeof(header);
    const bool bottomUp = header.biHeight > 0;
    SetPicture(width, height, [&](uint8_t* bits) {
        for (int y = 0; y < height; ++y) {
            const uint8_t* from =
                rows + stride * static_cast<size_t>(bottomUp ? height - 1 - y : y);
            uint8_t* to = bits + static_cast<size_t>(y) * width * 4;
            for (int x = 0; x < width; ++x, from += bytesPerPixel, to += 4) {
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
                to[3] = 0;
            }
        }
    });
    return true;
}

void TImage::DrawAt(HDC dc, int x, int y, const RECT& clip) const {
    if (!bitmap_)
        return;
    // At 96 DPI (and a picture that fits) the picture itself, without any scaling work.
    const SIZE size = ShownSize();
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, BitmapOfSize(size));
    RECT picture{x, y, x + size.cx, y + size.cy};
    RECT part;
    if (IntersectRect(&part, &picture, &clip))
        BitBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, memory,
               part.left - x, part.top - y, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
}

bool TImage::ParentNotify(UINT msg, WPARAM, LPARAM lp, LRESULT& result) {
    if (msg != WM_DRAWITEM)
        return false;
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
    // Outside the picture the parent's colour shows.
    FillRect(draw->hDC, &draw->rcItem, parent_->ColorBrush());
    DrawAt(draw->hDC, 0, 0, draw->rcItem);
    result = TRUE;
    return true;
}

// ---------------------------------------------------------------------------------------
// TTimer

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

TTimer::~TTimer() {
    SetEnabled(false);
}

std::map<UINT_PTR, TTimer*>& TTimer::Timers() {
    static std::map<UINT_PTR, TTimer*> timers;
    return timers;
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (enabled_) {
        id_ = SetTimer(nullptr, 0, Interval, TimerProc);
        if (!id_) {
            enabled_ = false;
            ThrowLastError();
        }
        Timers()[id_] = this;
    } else {
        KillTimer(nullptr, id_);
        Timers().erase(id_);
        id_ = 0;
    }
}

void CALLBACK TTimer::TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
    auto it = Timers().find(id);
    if (it == Timers().end())
        return;
    TTimer* timer = it->second;
    GuardedCall([&] { RaiseEvent(timer->OnTimer, timer); });
}
