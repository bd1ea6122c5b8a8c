#include "CheckListAccessible.h"
#include "Controls.h"

#include <new>

namespace {

constexpr int kSelf = -1;
constexpr int kNone = -2;

// Runs the body of an interface method: no exception may leave it into the caller (a
// screen reader, or the system's marshalling code); a failure becomes the method's result.
template <typename F> HRESULT Answer(F&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::exception&) {
        return E_FAIL;
    }
}

HRESULT TextResult(const Text& text, BSTR* out) {
    *out = SysAllocStringLen(W(text), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

void SetChildId(VARIANT* out, int entry) {
    out->vt = VT_I4;
    out->lVal = entry < 0 ? CHILDID_SELF : entry + 1;
}

// Out parameters emptied before a method can fail: COM hands them back to the caller
// whatever the result. A count is written only on success.
void Empty(BSTR* out) {
    *out = nullptr;
}
void Empty(IDispatch** out) {
    *out = nullptr;
}
void Empty(VARIANT* out) {
    VariantInit(out);
}
void Empty(long*) {}

// The start every method with one out parameter shares: the parameter must be given and
// is emptied, and the list must still be there. S_OK when the method goes on.
template <typename T> HRESULT CheckCall(T* out, const TCheckListBox* list) {
    if (!out)
        return E_POINTER;
    Empty(out);
    return list ? S_OK : RPC_E_DISCONNECTED;
}

} // namespace

int TCheckListAccessible::EntryOf(const VARIANT& child) const {
    if (child.vt != VT_I4)
        return kNone;
    if (child.lVal == CHILDID_SELF)
        return kSelf;
    if (child.lVal < 1 || child.lVal > list_->Count())
        return kNone;
    return static_cast<int>(child.lVal) - 1;
}

// ------------------------------------------------------------------------------ IUnknown

HRESULT TCheckListAccessible::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (IsEqualIID(riid, __uuidof(IUnknown)) || IsEqualIID(riid, __uuidof(IDispatch)) ||
        IsEqualIID(riid, __uuidof(IAccessible))) {
        *object = static_cast<IAccessible*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG TCheckListAccessible::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG TCheckListAccessible::Release() {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

// ------------------------------------------------------------------------------ IDispatch

HRESULT TCheckListAccessible::GetTypeInfoCount(UINT* count) {
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT TCheckListAccessible::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

HRESULT TCheckListAccessible::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    return E_NOTIMPL;
}

HRESULT TCheckListAccessible::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) {
    return E_NOTIMPL;
}

// ------------------------------------------------------------------------------ IAccessible

HRESULT TCheckListAccessible::get_accParent(IDispatch** parent) {
    if (const HRESULT hr = CheckCall(parent, list_); hr != S_OK)
        return hr;
    // The list box window's own object, as the system gives it.
    return AccessibleObjectFromWindow(list_->Handle(), static_cast<DWORD>(OBJID_WINDOW),
                                      __uuidof(IDispatch), reinterpret_cast<void**>(parent));
}

HRESULT TCheckListAccessible::get_accChildCount(long* count) {
    if (const HRESULT hr = CheckCall(count, list_); hr != S_OK)
        return hr;
    *count = list_->Count();
    return S_OK;
}

HRESULT TCheckListAccessible::get_accChild(VARIANT child, IDispatch** object) {
    if (const HRESULT hr = CheckCall(object, list_); hr != S_OK)
        return hr;
    // The entries are simple elements, reached through this object with their ids.
    return EntryOf(child) >= 0 ? S_FALSE : E_INVALIDARG;
}

HRESULT TCheckListAccessible::get_accName(VARIANT child, BSTR* name) {
    if (const HRESULT hr = CheckCall(name, list_); hr != S_OK)
        return hr;
    return Answer([&]() -> HRESULT {
        const int entry = EntryOf(child);
        if (entry == kNone)
            return E_INVALIDARG;
        Text text = entry == kSelf ? list_->Caption() : list_->Item(entry);
        // A screen reader says the entry's label after its folder, as the list shows it.
        if (entry != kSelf && !list_->ItemLabel(entry).empty())
            text += u" " + list_->ItemLabel(entry);
        if (entry == kSelf && text.empty())
            return S_FALSE;
        return TextResult(text, name);
    });
}

HRESULT TCheckListAccessible::get_accValue(VARIANT child, BSTR* value) {
    if (const HRESULT hr = CheckCall(value, list_); hr != S_OK)
        return hr;
    return EntryOf(child) == kNone ? E_INVALIDARG : DISP_E_MEMBERNOTFOUND;
}

HRESULT TCheckListAccessible::get_accDescription(VARIANT child, BSTR* description) {
    if (const HRESULT hr = CheckCall(description, list_); hr != S_OK)
        return hr;
    return EntryOf(child) == kNone ? E_INVALIDARG : S_FALSE;
}

HRESULT TCheckListAccessible::get_accRole(VARIANT child, VARIANT* role) {
    if (const HRESULT hr = CheckCall(role, list_); hr != S_OK)
        return hr;
    const int entry = EntryOf(child);
    if (entry == kNone)
        return E_INVALIDARG;
    role->vt = VT_I4;
    role->lVal = entry == kSelf ? ROLE_SYSTEM_LIST : ROLE_SYSTEM_LISTITEM;
    return S_OK;
}

HRESULT TCheckListAccessible::get_accState(VARIANT child, VARIANT* state) {
    if (const HRESULT hr = CheckCall(state, list_); hr != S_OK)
        return hr;
    const int entry = EntryOf(child);
    if (entry == kNone)
        return E_INVALIDARG;
    const HWND list = list_->Handle();
    const bool focused = GetFocus() == list;
    long bits = 0;
    if (!IsWindowVisible(list))
        bits |= STATE_SYSTEM_INVISIBLE;
    if (!IsWindowEnabled(list))
        bits |= STATE_SYSTEM_UNAVAILABLE;
    if (entry == kSelf) {
        bits |= STATE_SYSTEM_FOCUSABLE;
        if (focused)
            bits |= STATE_SYSTEM_FOCUSED;
    } else {
        bits |= STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE;
        if (list_->Checked(entry))
            bits |= STATE_SYSTEM_CHECKED;
        if (list_->ItemIndex() == entry)
            bits |= STATE_SYSTEM_SELECTED;
        if (focused && SendMessageW(list, LB_GETCARETINDEX, 0, 0) == entry)
            bits |= STATE_SYSTEM_FOCUSED;
        // Scrolled out of the list's view.
        RECT item, client, both;
        GetClientRect(list, &client);
        if (SendMessageW(list, LB_GETITEMRECT, entry, reinterpret_cast<LPARAM>(&item)) == LB_ERR ||
            !IntersectRect(&both, &item, &client))
            bits |= STATE_SYSTEM_OFFSCREEN;
    }
    state->vt = VT_I4;
    state->lVal = bits;
    return S_OK;
}

HRESULT TCheckListAccessible::get_accHelp(VARIANT child, BSTR* help) {
    if (const HRESULT hr = CheckCall(help, list_); hr != S_OK)
        return hr;
    return EntryOf(child) == kNone ? E_INVALIDARG : DISP_E_MEMBERNOTFOUND;
}

HRESULT TCheckListAccessible::get_accHelpTopic(BSTR* file, VARIANT, long* topic) {
    if (file)
        *file = nullptr;
    if (topic)
        *topic = -1;
    return list_ ? DISP_E_MEMBERNOTFOUND : RPC_E_DISCONNECTED;
}

HRESULT TCheckListAccessible::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) {
    if (const HRESULT hr = CheckCall(shortcut, list_); hr != S_OK)
        return hr;
    return EntryOf(child) == kNone ? E_INVALIDARG : DISP_E_MEMBERNOTFOUND;
}

HRESULT TCheckListAccessible::get_accFocus(VARIANT* child) {
    if (const HRESULT hr = CheckCall(child, list_); hr != S_OK)
        return hr;
    const HWND list = list_->Handle();
    if (GetFocus() != list)
        return S_FALSE;
    const auto caret = SendMessageW(list, LB_GETCARETINDEX, 0, 0);
    SetChildId(child, caret >= 0 && caret < list_->Count() ? static_cast<int>(caret) : kSelf);
    return S_OK;
}

HRESULT TCheckListAccessible::get_accSelection(VARIANT* children) {
    if (const HRESULT hr = CheckCall(children, list_); hr != S_OK)
        return hr;
    const int selected = list_->ItemIndex();
    if (selected < 0)
        return S_FALSE;
    SetChildId(children, selected);
    return S_OK;
}

HRESULT TCheckListAccessible::get_accDefaultAction(VARIANT child, BSTR* action) {
    if (const HRESULT hr = CheckCall(action, list_); hr != S_OK)
        return hr;
    return Answer([&]() -> HRESULT {
        const int entry = EntryOf(child);
        if (entry == kNone)
            return E_INVALIDARG;
        if (entry == kSelf)
            return DISP_E_MEMBERNOTFOUND;
        return TextResult(list_->Checked(entry) ? u"Uncheck" : u"Check", action);
    });
}

HRESULT TCheckListAccessible::accSelect(long flags, VARIANT child) {
    if (!list_)
        return RPC_E_DISCONNECTED;
    const int entry = EntryOf(child);
    if (entry == kNone)
        return E_INVALIDARG;
    // A single-selection list: taking the selection is the one operation it knows.
    if (flags & ~(SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION))
        return E_INVALIDARG;
    if (flags & SELFLAG_TAKEFOCUS)
        SetFocus(list_->Handle());
    if (entry >= 0 && (flags & SELFLAG_TAKESELECTION))
        list_->SetItemIndex(entry);
    return S_OK;
}

HRESULT TCheckListAccessible::accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) {
    if (!left || !top || !width || !height)
        return E_POINTER;
    *left = *top = *width = *height = 0;
    if (!list_)
        return RPC_E_DISCONNECTED;
    const int entry = EntryOf(child);
    if (entry == kNone)
        return E_INVALIDARG;
    const HWND list = list_->Handle();
    RECT rect;
    if (entry == kSelf)
        GetClientRect(list, &rect);
    else if (SendMessageW(list, LB_GETITEMRECT, entry, reinterpret_cast<LPARAM>(&rect)) == LB_ERR)
        return E_FAIL;
    MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    *left = rect.left;
    *top = rect.top;
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
    return S_OK;
}

HRESULT TCheckListAccessible::accNavigate(long direction, VARIANT start, VARIANT* end) {
    if (const HRESULT hr = CheckCall(end, list_); hr != S_OK)
        return hr;
    const int entry = EntryOf(start);
    if (entry == kNone)
        return E_INVALIDARG;
    const int count = list_->Count();
    int target = kNone;
    switch (direction) {
    case NAVDIR_FIRSTCHILD:
    case NAVDIR_LASTCHILD:
        if (entry != kSelf)
            return E_INVALIDARG;
        if (count > 0)
            target = direction == NAVDIR_FIRSTCHILD ? 0 : count - 1;
        break;
    case NAVDIR_NEXT:
    case NAVDIR_DOWN:
        if (entry == kSelf)
            return DISP_E_MEMBERNOTFOUND; // the list's siblings are its window's business
        if (entry + 1 < count)
            target = entry + 1;
        break;
    case NAVDIR_PREVIOUS:
    case NAVDIR_UP:
        if (entry == kSelf)
            return DISP_E_MEMBERNOTFOUND;
        if (entry > 0)
            target = entry - 1;
        break;
    case NAVDIR_LEFT:
    case NAVDIR_RIGHT:
        if (entry == kSelf)
            return DISP_E_MEMBERNOTFOUND;
        break; // one column: nothing beside an entry
    default:
        return E_INVALIDARG;
    }
    if (target < 0)
        return S_FALSE;
    SetChildId(end, target);
    return S_OK;
}

HRESULT TCheckListAccessible::accHitTest(long x, long y, VARIANT* child) {
    if (const HRESULT hr = CheckCall(child, list_); hr != S_OK)
        return hr;
    const HWND list = list_->Handle();
    POINT point{x, y};
    ScreenToClient(list, &point);
    RECT client;
    GetClientRect(list, &client);
    if (!PtInRect(&client, point))
        return S_FALSE;
    const auto hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
    SetChildId(child, HIWORD(hit) == 0 ? static_cast<int>(LOWORD(hit)) : kSelf);
    return S_OK;
}

HRESULT TCheckListAccessible::accDoDefaultAction(VARIANT child) {
    if (!list_)
        return RPC_E_DISCONNECTED;
    const int entry = EntryOf(child);
    if (entry == kNone)
        return E_INVALIDARG;
    if (entry == kSelf)
        return DISP_E_MEMBERNOTFOUND;
    // Posted, not run here: the toggle raises the list's event, whose handler may open a
    // modal box, and a screen reader's call should return at once. The list's message loop
    // then toggles the entry as it does for the space bar.
    if (!PostMessageW(list_->Handle(), kCheckListDefaultActionMessage, static_cast<WPARAM>(entry),
                      0))
        return HRESULT_FROM_WIN32(GetLastError());
    return S_OK;
}

HRESULT TCheckListAccessible::put_accName(VARIANT, BSTR) {
    return list_ ? E_NOTIMPL : RPC_E_DISCONNECTED;
}

HRESULT TCheckListAccessible::put_accValue(VARIANT, BSTR) {
    return list_ ? E_NOTIMPL : RPC_E_DISCONNECTED;
}
