// Every way the toolkit raises an event, each with a handler that throws: the application's
// error box shows the failure (its caption and text), the program lives on, and the next
// event raised the same way is handled normally. The input arrives as the system delivers
// it: posted to the thread's queue and taken through the application's own pump
// (pre-translation, translation, dispatch), or sent by another program (BM_CLICK).
#include "base/Exception.h"
#include "discovery/TreeScan.h"
#include "tests/support/TestFiles.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/Application.h"
#include "toolkit/Controls.h"
#include "toolkit/Dialogs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <oleacc.h>
#include <stdexcept>

namespace {

// The application's title: the test executable's name.
const Text kCaption = u"toolkit_event_guard_test";

// Every dialog shown, answered with OK.
struct TBoxes {
    std::vector<TDialogRequest> shown;
    TDialogHandler previous;
    TBoxes() {
        previous = SetDialogHandler([this](const TDialogRequest& request) {
            shown.push_back(request);
            return TModalResult::Ok;
        });
    }
    ~TBoxes() { SetDialogHandler(std::move(previous)); }
};

// Lets whatever else is queued (a second timer tick, a repeated message) arrive.
void PumpFor(int milliseconds) {
    PumpUntil([] { return false; }, milliseconds);
}

LPARAM Point(int x, int y) {
    return MAKELPARAM(x, y);
}

// A window with one control of each kind that raises events, shown.
struct TTestWindow {
    TForm* form;
    TButton* button;
    TCheckListBox* list;
    TTimer* timer;
    TTempFolder folder; // for the walk: one matching file
    TNotifyEvent fileFound;

    TTestWindow() {
        static bool initialized = false;
        if (!initialized) {
            Application().Initialize();
            initialized = true;
        }
        form = new TForm(nullptr, u"Events", 320, 200);
        button = new TButton(form, form, {10, 10, 80, 25}, u"&Go");
        button->TabOrder = 0;
        list = new TCheckListBox(form, form, {10, 50, 240, 80}, 13);
        list->TabOrder = 1;
        list->Add(u"C:\\Terminal One\\");
        list->Add(u"D:\\Terminal Two\\");
        list->SetItemIndex(0);
        timer = new TTimer(form);
        timer->Interval = 10;
        WriteFileBytes(folder.Path() + u"found.txt", "x");
        form->Show();
    }
    ~TTestWindow() { delete form; }
    TTestWindow(const TTestWindow&) = delete;
    TTestWindow& operator=(const TTestWindow&) = delete;
};

// One way an event is raised: which event it raises and what the user (or the system)
// does to raise it.
struct TEventPath {
    const char* name;
    void (*assign)(TTestWindow&, TNotifyEvent);
    void (*raise)(TTestWindow&);
};

void ClickCheckArea(TTestWindow& w) {
    RECT item{};
    SendMessageW(w.list->Handle(), LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    const LPARAM at = Point(3, (item.top + item.bottom) / 2);
    PostMessageW(w.list->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(w.list->Handle(), WM_LBUTTONUP, 0, at);
}

void DefaultActionOfFirstEntry(TTestWindow& w) {
    const LRESULT answer = SendMessageW(w.list->Handle(), WM_GETOBJECT, 0, OBJID_CLIENT);
    IAccessible* accessible = nullptr;
    ASSERT_EQ(
        ObjectFromLresult(answer, __uuidof(IAccessible), 0, reinterpret_cast<void**>(&accessible)),
        S_OK);
    VARIANT child;
    child.vt = VT_I4;
    child.lVal = 1;
    EXPECT_EQ(accessible->accDoDefaultAction(child), S_OK);
    accessible->Release();
}

const TEventPath kPaths[] = {
    {"mouse click on a button",
     [](TTestWindow& w, TNotifyEvent h) { w.button->OnClick = std::move(h); },
     [](TTestWindow& w) {
         PostMessageW(w.button->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, Point(20, 10));
         PostMessageW(w.button->Handle(), WM_LBUTTONUP, 0, Point(20, 10));
     }},
    {"BM_CLICK sent to a button",
     [](TTestWindow& w, TNotifyEvent h) { w.button->OnClick = std::move(h); },
     [](TTestWindow& w) { SendMessageW(w.button->Handle(), BM_CLICK, 0, 0); }},
    {"Enter on the focused button",
     [](TTestWindow& w, TNotifyEvent h) { w.button->OnClick = std::move(h); },
     [](TTestWindow& w) {
         SetFocus(w.button->Handle());
         PostMessageW(w.button->Handle(), WM_KEYDOWN, VK_RETURN, 1);
     }},
    {"Alt + the button's access letter",
     [](TTestWindow& w, TNotifyEvent h) { w.button->OnClick = std::move(h); },
     [](TTestWindow& w) {
         SetFocus(w.list->Handle());
         PostMessageW(w.list->Handle(), WM_SYSCHAR, L'g', 1 | (1 << 29));
     }},
    {"space bar on the check list",
     [](TTestWindow& w, TNotifyEvent h) { w.list->OnClickCheck = std::move(h); },
     [](TTestWindow& w) {
         SetFocus(w.list->Handle());
         PostMessageW(w.list->Handle(), WM_CHAR, L' ', 1);
     }},
    {"mouse click on a check box of the check list",
     [](TTestWindow& w, TNotifyEvent h) { w.list->OnClickCheck = std::move(h); }, ClickCheckArea},
    {"default action of a check list entry (accessibility)",
     [](TTestWindow& w, TNotifyEvent h) { w.list->OnClickCheck = std::move(h); },
     DefaultActionOfFirstEntry},
    {"timer",
     [](TTestWindow& w, TNotifyEvent h) {
         // A one-shot timer, as programs use it: the handler disables it first.
         w.timer->OnTimer = [&w, h](TComponent* sender) {
             w.timer->SetEnabled(false);
             h(sender);
         };
     },
     [](TTestWindow& w) { w.timer->SetEnabled(true); }},
    {"scanner event during a walk run by the timer",
     [](TTestWindow& w, TNotifyEvent h) { w.fileFound = std::move(h); },
     [](TTestWindow& w) {
         w.timer->OnTimer = [&w](TComponent*) {
             w.timer->SetEnabled(false);
             TTreeScanner scanner(nullptr);
             scanner.SetFileMask(u"*.txt");
             scanner.SetInitialDirectory(w.folder.Path());
             scanner.OnFileFound = w.fileFound;
             scanner.ScanTree();
         };
         w.timer->SetEnabled(true);
     }},
    {"the form's OnCreate", [](TTestWindow& w, TNotifyEvent h) { w.form->OnCreate = std::move(h); },
     [](TTestWindow& w) { w.form->DoCreate(); }},
    {"the form's OnClose (window closed)",
     [](TTestWindow& w, TNotifyEvent h) { w.form->OnClose = std::move(h); },
     [](TTestWindow& w) { PostMessageW(w.form->Handle(), WM_CLOSE, 0, 0); }},
};

// What a handler throws, and the error box's text for it.
struct TFailure {
    const char* name;
    void (*fail)();
    const char16_t* boxText;
};

const TFailure kFailures[] = {
    {"the program's own exception", [] { throw Exception(u"Cannot open the door"); },
     u"Cannot open the door."},
    {"a standard exception", [] { throw std::runtime_error("Standard failure!"); },
     u"Standard failure!"},
    {"a value that is no std::exception", [] { throw 42; }, u"An unexpected error occurred."},
};

} // namespace

TEST(EventGuard, EveryWayAnEventIsRaisedEndsInTheErrorBoxAndTheProgramGoesOn) {
    for (const TEventPath& path : kPaths) {
        for (const TFailure& failure : kFailures) {
            SCOPED_TRACE(std::string(path.name) + ", " + failure.name);
            TTestWindow window;
            TBoxes boxes;
            int raised = 0;
            bool restRan = false;
            path.assign(window, [&](TComponent*) {
                ++raised;
                failure.fail();
                restRan = true;
            });
            path.raise(window);
            ASSERT_TRUE(PumpUntil([&] { return raised > 0; })) << "the event was not raised";
            PumpFor(30);

            EXPECT_EQ(raised, 1);
            EXPECT_FALSE(restRan);
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].kind, TDialogKind::ErrorBox);
            EXPECT_EQ(boxes.shown[0].buttons, TDialogButtons::Ok);
            EXPECT_EQ(boxes.shown[0].caption, kCaption);
            EXPECT_EQ(boxes.shown[0].message, Text(failure.boxText));
            EXPECT_TRUE(IsWindow(window.form->Handle()));

            // The same way once more, with a handler that does its work.
            if (!window.form->Visible())
                window.form->Show();
            int handled = 0;
            path.assign(window, [&](TComponent*) { ++handled; });
            path.raise(window);
            EXPECT_TRUE(PumpUntil([&] { return handled > 0; })) << "the next event was lost";
            PumpFor(30);
            EXPECT_EQ(handled, 1);
            EXPECT_EQ(boxes.shown.size(), 1u);
        }
    }
}

// A handler that pumps the pending messages (as the tree walk does at every directory):
// the failure of a handler run inside that pump is shown once, inside the pump, and does
// not reach the pumping handler, which goes on to its end.
TEST(EventGuard, FailureInsideANestedPumpIsShownOnceAndThePumpingHandlerGoesOn) {
    TTestWindow window;
    TBoxes boxes;
    bool pumpingHandlerEnded = false;
    window.list->OnClickCheck = [](TComponent*) { throw Exception(u"Inner failure"); };
    window.button->OnClick = [&](TComponent*) {
        PostMessageW(window.list->Handle(), WM_CHAR, L' ', 1);
        PumpFor(50);
        pumpingHandlerEnded = true;
    };
    PostMessageW(window.button->Handle(), WM_KEYDOWN, VK_RETURN, 1);
    SetFocus(window.button->Handle());
    ASSERT_TRUE(PumpUntil([&] { return pumpingHandlerEnded; }));
    PumpFor(30);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].message, u"Inner failure.");
    EXPECT_TRUE(window.list->Checked(0)); // the toggle happened before the handler failed
}

// The same inside the tree walk: a click dispatched by the walk's own pump fails; the walk
// is not disturbed, visits every folder and ends with its OnSearchDone.
TEST(EventGuard, FailureOfAClickDuringTheWalkIsShownOnceAndTheWalkGoesOn) {
    TTestWindow window;
    TBoxes boxes;
    for (const Text name : {u"a", u"b", u"c"})
        window.folder.MakeFolder(name);
    window.button->OnClick = [](TComponent*) { throw Exception(u"Clicked during the walk"); };
    int directories = 0;
    bool searchDone = false;
    bool stillWalking = false;
    window.timer->OnTimer = [&](TComponent*) {
        window.timer->SetEnabled(false);
        TTreeScanner scanner(nullptr);
        scanner.SetInitialDirectory(window.folder.Path());
        scanner.OnDirectoryDone = [&](TComponent*) {
            if (++directories == 1)
                PostMessageW(window.button->Handle(), BM_CLICK, 0, 0);
        };
        scanner.OnSearchDone = [&](TComponent*) { searchDone = true; };
        scanner.ScanTree();
        stillWalking = scanner.SearchInProgress();
    };
    window.timer->SetEnabled(true);
    ASSERT_TRUE(PumpUntil([&] { return searchDone; }));
    PumpFor(30);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].message, u"Clicked during the walk.");
    EXPECT_EQ(directories, 4); // the three folders and the start folder
    EXPECT_FALSE(stillWalking);
}
