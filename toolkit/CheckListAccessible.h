// The accessibility object (MSAA IAccessible) of a check list box's client area.
//
// The check list is an owner-drawn list box whose check states the list object keeps, so
// the system's own list-box object (where there is one) reads each entry's text but not
// whether it is checked. This object answers for the list instead: one simple child per
// entry, named with its text, role list item, checked when checked, selected and focused
// as the list box has them, and a default action ("Check" / "Uncheck") that toggles the
// entry as the space bar does.
#pragma once

#include <oleacc.h>
#include <windows.h>

class TCheckListBox;

// The message the default action posts to the list box: wParam is the entry's index. It
// toggles the entry when the list's own message loop dispatches it, like a key press.
constexpr UINT kCheckListDefaultActionMessage = WM_APP + 0x31;

class TCheckListAccessible final : public IAccessible {
public:
    // Created with one reference, held by the list.
    explicit TCheckListAccessible(TCheckListBox* list) : list_(list) {}
    TCheckListAccessible(const TCheckListAccessible&) = delete;
    TCheckListAccessible& operator=(const TCheckListAccessible&) = delete;

    // The list is going away; clients that still hold the object get RPC_E_DISCONNECTED.
    void Disconnect() { list_ = nullptr; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IDispatch: no type information; clients use the IAccessible methods.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override;

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override;
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override;
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override;
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override;
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override;
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override;
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override;
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override;
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override;
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override;
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override;
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override;
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override;
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override;
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override;

private:
    ~TCheckListAccessible() = default;
    // The entry index a child id names (0 for the first child), -1 for the list itself,
    // -2 for an id that names nothing.
    int EntryOf(const VARIANT& child) const;

    TCheckListBox* list_;
    LONG references_ = 1;
};
