// The check list as an accessibility client (a screen reader) sees it: the object the list
// answers WM_GETOBJECT with, unpacked as a client unpacks it, read and used through its
// IAccessible interface, compared with what the list box itself holds.
#include "tests/support/TestFiles.h"
#include "tests/support/TestProcess.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/Application.h"
#include "toolkit/Controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <oleacc.h>
#include <string>
#include <vector>

namespace {

VARIANT Child(long id) {
    VARIANT child;
    VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = id;
    return child;
}

// State-change events raised for the list's client object, by child id.
std::vector<LONG>* stateChanges = nullptr;
HWND watchedList = nullptr;

void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD,
                         DWORD) {
    if (stateChanges && event == EVENT_OBJECT_STATECHANGE && hwnd == watchedList &&
        object == OBJID_CLIENT)
        stateChanges->push_back(child);
}

class CheckListAccessible : public testing::Test {
protected:
    void SetUp() override {
        static bool initialized = false;
        if (!initialized) {
            Application().Initialize();
            initialized = true;
        }
        form_ = new TForm(nullptr, u"Destinations", 320, 200);
        list_ = new TCheckListBox(form_, form_, {10, 10, 260, 60}, 13);
        list_->TabOrder = 0;
        for (const Text& entry : entries_)
            list_->Add(entry);
        list_->SetChecked(1, true);
        list_->OnClickCheck = [this](TComponent*) { ++clickChecks_; };
        form_->Show();
        watchedList = list_->Handle();
        stateChanges = &changes_;
        hook_ = SetWinEventHook(EVENT_OBJECT_STATECHANGE, EVENT_OBJECT_STATECHANGE, nullptr,
                                OnWinEvent, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
        ASSERT_NE(hook_, nullptr);

        // As a client gets it: the window's answer to WM_GETOBJECT for its client area.
        const LRESULT answer = SendMessageW(list_->Handle(), WM_GETOBJECT, 0, OBJID_CLIENT);
        ASSERT_GT(answer, 0) << "the list gave no object of its own";
        ASSERT_EQ(ObjectFromLresult(answer, __uuidof(IAccessible), 0,
                                    reinterpret_cast<void**>(&accessible_)),
                  S_OK);
    }
    void TearDown() override {
        if (accessible_)
            accessible_->Release();
        if (hook_)
            UnhookWinEvent(hook_);
        stateChanges = nullptr;
        delete form_;
    }

    Text Name(long id) {
        BSTR name = nullptr;
        EXPECT_EQ(accessible_->get_accName(Child(id), &name), S_OK);
        const Text text = name ? FromW(name, SysStringLen(name)) : Text();
        SysFreeString(name);
        return text;
    }
    long State(long id) {
        VARIANT state;
        EXPECT_EQ(accessible_->get_accState(Child(id), &state), S_OK);
        EXPECT_EQ(state.vt, VT_I4);
        return state.lVal;
    }
    Text DefaultAction(long id) {
        BSTR action = nullptr;
        EXPECT_EQ(accessible_->get_accDefaultAction(Child(id), &action), S_OK);
        const Text text = action ? FromW(action, SysStringLen(action)) : Text();
        SysFreeString(action);
        return text;
    }
    // Lets the posted default action and the queued win events arrive.
    void Settle() {
        PumpUntil([] { return false; }, 60);
    }

    const std::vector<Text> entries_{u"C:\\Program Files (x86)\\MetaTrader 4\\",
                                     u"D:\\Trading\\Second Terminal\\", u"E:\\Portable MT4",
                                     u"F:\\"};
    TForm* form_ = nullptr;
    TCheckListBox* list_ = nullptr;
    IAccessible* accessible_ = nullptr;
    HWINEVENTHOOK hook_ = nullptr;
    std::vector<LONG> changes_;
    int clickChecks_ = 0;
};

} // namespace

TEST_F(CheckListAccessible, OneChildPerEntryNamedWithItsTextAsAListItem) {
    long count = 0;
    ASSERT_EQ(accessible_->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, static_cast<long>(entries_.size()));
    VARIANT role;
    ASSERT_EQ(accessible_->get_accRole(Child(CHILDID_SELF), &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_LIST);
    for (size_t i = 0; i < entries_.size(); ++i) {
        const long id = static_cast<long>(i) + 1;
        SCOPED_TRACE(id);
        EXPECT_EQ(Name(id), entries_[i]);
        EXPECT_EQ(Name(id), list_->Item(static_cast<int>(i)));
        ASSERT_EQ(accessible_->get_accRole(Child(id), &role), S_OK);
        EXPECT_EQ(role.vt, VT_I4);
        EXPECT_EQ(role.lVal, ROLE_SYSTEM_LISTITEM);
        // Simple elements: no object of their own.
        IDispatch* object = reinterpret_cast<IDispatch*>(1);
        EXPECT_EQ(accessible_->get_accChild(Child(id), &object), S_FALSE);
        EXPECT_EQ(object, nullptr);
    }
    // Ids that name no entry.
    BSTR name = nullptr;
    EXPECT_EQ(accessible_->get_accName(Child(0 + count + 1), &name), E_INVALIDARG);
    EXPECT_EQ(accessible_->get_accName(Child(-3), &name), E_INVALIDARG);
    // A new entry is a new child at once.
    list_->Add(u"G:\\Added\\");
    ASSERT_EQ(accessible_->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, static_cast<long>(entries_.size()) + 1);
    EXPECT_EQ(Name(count), u"G:\\Added\\");
}

TEST_F(CheckListAccessible, StatesFollowTheListsCheckSelectionAndFocus) {
    SetFocus(list_->Handle());
    list_->SetItemIndex(2);
    Settle();
    for (long id = 1; id <= static_cast<long>(entries_.size()); ++id) {
        SCOPED_TRACE(id);
        const int index = static_cast<int>(id) - 1;
        const long state = State(id);
        EXPECT_EQ((state & STATE_SYSTEM_CHECKED) != 0, list_->Checked(index));
        EXPECT_EQ((state & STATE_SYSTEM_SELECTED) != 0, index == 2);
        EXPECT_EQ((state & STATE_SYSTEM_FOCUSED) != 0, index == 2);
        EXPECT_NE(state & STATE_SYSTEM_SELECTABLE, 0);
        EXPECT_NE(state & STATE_SYSTEM_FOCUSABLE, 0);
        EXPECT_EQ(state & STATE_SYSTEM_UNAVAILABLE, 0);
        EXPECT_EQ(DefaultAction(id), list_->Checked(index) ? u"Uncheck" : u"Check");
    }
    EXPECT_TRUE(list_->Checked(1));
    EXPECT_NE(State(CHILDID_SELF) & STATE_SYSTEM_FOCUSED, 0);
    VARIANT focus, selection;
    ASSERT_EQ(accessible_->get_accFocus(&focus), S_OK);
    EXPECT_EQ(focus.vt, VT_I4);
    EXPECT_EQ(focus.lVal, 3);
    ASSERT_EQ(accessible_->get_accSelection(&selection), S_OK);
    EXPECT_EQ(selection.lVal, 3);

    // The user moves on with the arrow key; the focus leaves the list.
    SendMessageW(list_->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(list_->ItemIndex(), 3);
    EXPECT_EQ(State(3) & STATE_SYSTEM_SELECTED, 0);
    EXPECT_NE(State(4) & STATE_SYSTEM_SELECTED, 0);
    SetFocus(form_->Handle());
    EXPECT_EQ(State(4) & STATE_SYSTEM_FOCUSED, 0);
    EXPECT_EQ(State(CHILDID_SELF) & STATE_SYSTEM_FOCUSED, 0);
    EXPECT_EQ(accessible_->get_accFocus(&focus), S_FALSE);
    list_->SetEnabled(false);
    EXPECT_NE(State(1) & STATE_SYSTEM_UNAVAILABLE, 0);
}

// The default action toggles the entry as the space bar does: the real list changes, the
// list's OnClickCheck runs once per toggle, and the state-change event names the entry.
TEST_F(CheckListAccessible, DefaultActionTogglesTheEntryAsTheSpaceBarDoes) {
    Settle();
    changes_.clear();
    ASSERT_FALSE(list_->Checked(0));
    ASSERT_EQ(accessible_->accDoDefaultAction(Child(1)), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return clickChecks_ == 1; }));
    EXPECT_TRUE(list_->Checked(0));
    EXPECT_NE(State(1) & STATE_SYSTEM_CHECKED, 0);
    EXPECT_EQ(DefaultAction(1), u"Uncheck");

    ASSERT_EQ(accessible_->accDoDefaultAction(Child(2)), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return clickChecks_ == 2; }));
    EXPECT_FALSE(list_->Checked(1));
    EXPECT_EQ(State(2) & STATE_SYSTEM_CHECKED, 0);
    EXPECT_EQ(DefaultAction(2), u"Check");
    ASSERT_TRUE(PumpUntil([&] { return changes_.size() >= 2; }));
    EXPECT_EQ(changes_, (std::vector<LONG>{1, 2}));

    // The space bar on the current entry: the same toggle, event and state change.
    list_->SetItemIndex(3);
    SetFocus(list_->Handle());
    PostMessageW(list_->Handle(), WM_CHAR, L' ', 1);
    ASSERT_TRUE(PumpUntil([&] { return clickChecks_ == 3; }));
    EXPECT_TRUE(list_->Checked(3));
    EXPECT_NE(State(4) & STATE_SYSTEM_CHECKED, 0);

    // Set from code: the state-change event, but no OnClickCheck; setting the flag it
    // already has changes nothing.
    list_->SetChecked(2, true);
    list_->SetChecked(2, true);
    ASSERT_TRUE(PumpUntil([&] { return changes_.size() >= 4; }));
    Settle();
    EXPECT_EQ(changes_, (std::vector<LONG>{1, 2, 4, 3}));
    EXPECT_EQ(clickChecks_, 3);

    // The list itself has no default action; ids beyond the list are refused.
    EXPECT_EQ(accessible_->accDoDefaultAction(Child(CHILDID_SELF)), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(accessible_->accDoDefaultAction(Child(9)), E_INVALIDARG);
}

// Where each entry lies on the screen, what lies at a point, and moving between entries.
TEST_F(CheckListAccessible, LocationHitTestAndNavigationAgreeWithTheList) {
    for (long id = 1; id <= 3; ++id) {
        SCOPED_TRACE(id);
        long left = 0, top = 0, width = 0, height = 0;
        ASSERT_EQ(accessible_->accLocation(&left, &top, &width, &height, Child(id)), S_OK);
        RECT item{};
        SendMessageW(list_->Handle(), LB_GETITEMRECT, id - 1, reinterpret_cast<LPARAM>(&item));
        MapWindowPoints(list_->Handle(), nullptr, reinterpret_cast<POINT*>(&item), 2);
        EXPECT_EQ(left, item.left);
        EXPECT_EQ(top, item.top);
        EXPECT_EQ(height, 13);
        VARIANT hit;
        ASSERT_EQ(accessible_->accHitTest(left + 5, top + height / 2, &hit), S_OK);
        EXPECT_EQ(hit.vt, VT_I4);
        EXPECT_EQ(hit.lVal, id);
    }
    VARIANT end;
    ASSERT_EQ(accessible_->accNavigate(NAVDIR_FIRSTCHILD, Child(CHILDID_SELF), &end), S_OK);
    EXPECT_EQ(end.lVal, 1);
    ASSERT_EQ(accessible_->accNavigate(NAVDIR_LASTCHILD, Child(CHILDID_SELF), &end), S_OK);
    EXPECT_EQ(end.lVal, static_cast<long>(entries_.size()));
    ASSERT_EQ(accessible_->accNavigate(NAVDIR_NEXT, Child(2), &end), S_OK);
    EXPECT_EQ(end.lVal, 3);
    ASSERT_EQ(accessible_->accNavigate(NAVDIR_PREVIOUS, Child(2), &end), S_OK);
    EXPECT_EQ(end.lVal, 1);
    EXPECT_EQ(accessible_->accNavigate(NAVDIR_PREVIOUS, Child(1), &end), S_FALSE);
    EXPECT_EQ(end.vt, VT_EMPTY);

    // Taking the selection through the object moves the list's current entry.
    ASSERT_EQ(accessible_->accSelect(SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION, Child(2)), S_OK);
    EXPECT_EQ(list_->ItemIndex(), 1);
    EXPECT_EQ(GetFocus(), list_->Handle());
}

// A client may keep the object after the list is gone: it then answers that it is
// disconnected instead of reading a destroyed list.
TEST_F(CheckListAccessible, ObjectOutlivingTheListAnswersDisconnected) {
    delete form_;
    form_ = nullptr;
    long count = 0;
    EXPECT_EQ(accessible_->get_accChildCount(&count), RPC_E_DISCONNECTED);
    BSTR name = nullptr;
    EXPECT_EQ(accessible_->get_accName(Child(1), &name), RPC_E_DISCONNECTED);
    EXPECT_EQ(accessible_->accDoDefaultAction(Child(1)), RPC_E_DISCONNECTED);
}

// From another program, as a screen reader asks: the system finds the list's object through
// WM_GETOBJECT and gives the client a proxy; the client's calls arrive through this thread's
// message loop. It reads what this process reads and its default action checks the entry.
TEST_F(CheckListAccessible, AnotherProgramReadsTheSameAndChecksAnEntry) {
    Settle();
    std::vector<std::string> expected{"object 00000000", "children 4"};
    for (long id = 1; id <= static_cast<long>(entries_.size()); ++id) {
        char state[16];
        std::snprintf(state, sizeof state, "%lx", static_cast<unsigned long>(State(id)));
        expected.push_back(std::to_string(id) + "|" + ToUtf8(Name(id)) + "|" +
                           std::to_string(ROLE_SYSTEM_LISTITEM) + "|" + state + "|" +
                           ToUtf8(DefaultAction(id)));
    }
    expected.push_back("action 00000000");

    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const Text output = FromW(temp) + u"orv-accessible-" +
                        FromUtf8(std::to_string(GetCurrentProcessId())) + u".txt";
    const Text handle = FromUtf8(std::to_string(reinterpret_cast<uintptr_t>(list_->Handle())));
    TChildProcess client(u"\"" + ExeFolder() + u"toolkit_accessible_client.exe\" " + handle +
                         u" \"" + output + u"\" 1");
    ASSERT_TRUE(client.Started());
    ASSERT_TRUE(
        PumpUntil([&] { return WaitForSingleObject(client.Handle(), 0) == WAIT_OBJECT_0; }, 60000));
    EXPECT_EQ(client.WaitForExit(), 0u);
    EXPECT_TRUE(PumpUntil([&] { return clickChecks_ == 1; }));
    EXPECT_TRUE(list_->Checked(0));

    std::vector<std::string> lines;
    {
        std::ifstream in(reinterpret_cast<const wchar_t*>(output.c_str()));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    DeleteFileW(W(output));
    EXPECT_EQ(lines, expected);
}

namespace {

// The entries as the list box control itself holds them.
std::vector<Text> ControlEntries(HWND list) {
    std::vector<Text> entries;
    const auto count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (WPARAM i = 0; i < static_cast<WPARAM>(count); ++i) {
        const auto length = SendMessageW(list, LB_GETTEXTLEN, i, 0);
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
        entries.push_back(FromW(text.c_str()));
    }
    return entries;
}

// Pixels that are not the window colour inside an entry's check box, its frame left out,
// as the screen shows them: a check mark draws some, an empty box none.
int MarkedPixels(HWND list, int index, int checkWidth) {
    RECT item{};
    SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
    const int top = item.top + (item.bottom - item.top - checkWidth) / 2;
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    HDC dc = GetDC(list);
    int marked = 0;
    for (int y = top + 3; y < top + checkWidth - 3; ++y)
        for (int x = item.left + 4; x < item.left + 1 + checkWidth - 3; ++x)
            marked += GetPixel(dc, x, y) != window ? 1 : 0;
    ReleaseDC(list, dc);
    return marked;
}

} // namespace

// What the list answers from its own list of entries is what the control holds and shows,
// through adding, checking, clearing and adding again: the same texts in the same order,
// and a check mark drawn exactly for the checked entries. Indexes outside the list read as
// an empty unchecked entry and checking one changes nothing.
TEST_F(CheckListAccessible, EntriesAndChecksAreWhatTheControlHoldsAndShows) {
    const HWND list = list_->Handle();
    const auto expectShown = [&](const std::vector<Text>& texts, const std::vector<bool>& checks) {
        ASSERT_EQ(list_->Count(), static_cast<int>(texts.size()));
        EXPECT_EQ(ControlEntries(list), texts);
        UpdateWindow(list);
        for (int i = 0; i < list_->Count(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(list_->Item(i), texts[static_cast<size_t>(i)]);
            EXPECT_EQ(list_->Checked(i), checks[static_cast<size_t>(i)]);
            EXPECT_EQ(MarkedPixels(list, i, list_->CheckAreaWidth() - 2) > 0,
                      checks[static_cast<size_t>(i)]);
        }
    };
    Settle();
    expectShown(entries_, {false, true, false, false});

    list_->SetChecked(3, true);
    list_->SetChecked(1, false);
    Settle();
    expectShown(entries_, {false, false, false, true});

    changes_.clear();
    list_->SetChecked(-1, true);
    list_->SetChecked(4, true);
    Settle();
    EXPECT_TRUE(changes_.empty());
    EXPECT_EQ(list_->Item(4), u"");
    EXPECT_FALSE(list_->Checked(-1));
    expectShown(entries_, {false, false, false, true});

    list_->Clear();
    EXPECT_EQ(list_->Count(), 0);
    EXPECT_TRUE(ControlEntries(list).empty());
    EXPECT_EQ(list_->Add(u"G:\\New Terminal\\"), 0);
    EXPECT_EQ(list_->Add(u"H:\\"), 1);
    list_->SetChecked(1, true);
    Settle();
    expectShown({u"G:\\New Terminal\\", u"H:\\"}, {false, true});
}

namespace {

// Pixels of the grey text colour in an entry's row from x = `from` to its right end, as
// the screen shows them.
int GreyPixels(HWND list, int index, int from) {
    RECT item{};
    SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
    const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    HDC dc = GetDC(list);
    int count = 0;
    for (int y = item.top; y < item.bottom; ++y)
        for (int x = std::max<int>(from, item.left); x < item.right; ++x)
            count += GetPixel(dc, x, y) == grey ? 1 : 0;
    ReleaseDC(list, dc);
    return count;
}

} // namespace

// A label is drawn after its entry's text in grey and said after it, while the entry's
// text stays what Item gives; a text too long for both keeps the label at the right end.
TEST_F(CheckListAccessible, LabelsAreDrawnAndSaidAfterTheTextWhichStaysAsItIs) {
    const HWND list = list_->Handle();
    // Tall enough for a fifth entry.
    SetWindowPos(list, nullptr, 0, 0, 260, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    GetClientRect(list, &client);
    const Text longText = u"Z:\\home\\trader\\.local\\share\\bottles\\bottles\\Trading\\drive_c\\"
                          u"Program Files (x86)\\MetaTrader 4\\";
    EXPECT_EQ(list_->Add(longText), 4);
    list_->SetItemLabel(3, u"~/.mt5");
    list_->SetItemLabel(4, u"~/Trading");
    list_->SetItemLabel(9, u"nothing"); // no such entry: nothing changes
    Settle();
    UpdateWindow(list);
    EXPECT_EQ(list_->Item(3), u"F:\\");
    EXPECT_EQ(list_->ItemLabel(3), u"~/.mt5");
    EXPECT_EQ(list_->Item(4), longText);
    EXPECT_EQ(list_->ItemLabel(9), u"");
    EXPECT_EQ(ControlEntries(list)[3], u"F:\\");
    EXPECT_EQ(Name(4), u"F:\\ ~/.mt5");
    EXPECT_EQ(Name(5), longText + u" ~/Trading");
    EXPECT_EQ(Name(3), entries_[2]);
    // Grey only where a label is: after "F:\" and at the right end of the long entry
    // (whose row the list shows).
    RECT last{};
    SendMessageW(list, LB_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&last));
    ASSERT_LE(last.bottom, client.bottom);
    EXPECT_GT(GreyPixels(list, 3, list_->CheckAreaWidth() + 20), 0);
    EXPECT_GT(GreyPixels(list, 4, client.right - 50), 0);
    EXPECT_EQ(GreyPixels(list, 2, 0), 0);
    EXPECT_EQ(GreyPixels(list, 0, 0), 0);
    // Taken away again.
    list_->SetItemLabel(3, u"");
    Settle();
    UpdateWindow(list);
    EXPECT_EQ(GreyPixels(list, 3, 0), 0);
    EXPECT_EQ(Name(4), u"F:\\");
}
