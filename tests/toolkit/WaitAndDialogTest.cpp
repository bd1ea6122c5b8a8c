// The toolkit's wait that keeps windows alive without taking input, and the message box
// with Retry and Cancel, on real windows under Wine.
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/Dialogs.h"

#include <gtest/gtest.h>

#include <thread>
#include <windows.h>

namespace {

std::vector<UINT>& Received() {
    static std::vector<UINT> received;
    return received;
}

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
    Received().push_back(message);
    return DefWindowProcW(hwnd, message, wp, lp);
}

HWND RecordingWindow() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"OrvRecordingWindow";
        RegisterClassW(&wc);
        registered = true;
    }
    return CreateWindowExW(0, L"OrvRecordingWindow", L"recording", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                           10, 10, 200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

bool Got(UINT message) {
    return std::find(Received().begin(), Received().end(), message) != Received().end();
}

// Messages are dispatched while the time passes (a posted message, a timer, painting); the
// user's input and requests to close are removed unanswered, and do not come back later.
TEST(WaitWithoutInput, DispatchesMessagesAndDropsInputAndClosing) {
    Application().Initialize();
    const HWND window = RecordingWindow();
    ASSERT_NE(window, nullptr);
    PumpUntil([] { return false; }, 100);
    Received().clear();

    const UINT dropped[] = {WM_KEYDOWN,   WM_CHAR,       WM_SYSKEYDOWN,    WM_LBUTTONDOWN,
                            WM_LBUTTONUP, WM_MOUSEWHEEL, WM_NCLBUTTONDOWN, WM_CLOSE};
    for (const UINT message : dropped)
        PostMessageW(window, message, 0, 0);
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    PostMessageW(window, WM_APP + 7, 0, 0);
    SetTimer(window, 1, 20, nullptr);
    InvalidateRect(window, nullptr, TRUE);

    const ULONGLONG start = GetTickCount64();
    Application().WaitWithoutInput(300);
    const ULONGLONG took = GetTickCount64() - start;
    KillTimer(window, 1);

    EXPECT_GE(took, 300u);
    EXPECT_TRUE(Got(WM_APP + 7));
    EXPECT_TRUE(Got(WM_TIMER));
    EXPECT_TRUE(Got(WM_PAINT));
    // Afterwards the ordinary pump finds none of the input either.
    PumpUntil([] { return false; }, 100);
    for (const UINT message : dropped)
        EXPECT_FALSE(Got(message)) << std::hex << message;
    EXPECT_FALSE(Got(WM_SYSCOMMAND));
    EXPECT_TRUE(IsWindow(window));
    DestroyWindow(window);
}

// The box of this thread's process with the caption, once it shows; its button with the id.
HWND FindBox(const wchar_t* caption) {
    for (int i = 0; i < 500; ++i) {
        if (HWND box = FindWindowW(L"#32770", caption))
            return box;
        Sleep(10);
    }
    return nullptr;
}

// The standard message box with Retry (the default button) and Cancel; each button's
// answer. The wrapper asks it as a warning with the caption "Warning".
TEST(RetryCancelBox, ShowsRetryAndCancelAndAnswersWithThePressedOne) {
    Application().Initialize();
    for (const int pressed : {IDRETRY, IDCANCEL}) {
        Text retryText, cancelText;
        bool retryDefault = false;
        std::thread user([&] {
            const HWND box = FindBox(L"Warning");
            if (!box)
                return;
            wchar_t text[64] = {};
            GetWindowTextW(GetDlgItem(box, IDRETRY), text, 64);
            retryText = FromW(text);
            GetWindowTextW(GetDlgItem(box, IDCANCEL), text, 64);
            cancelText = FromW(text);
            retryDefault = (GetWindowLongW(GetDlgItem(box, IDRETRY), GWL_STYLE) & BS_TYPEMASK) ==
                           BS_DEFPUSHBUTTON;
            PostMessageW(GetDlgItem(box, pressed), BM_CLICK, 0, 0);
        });
        const TModalResult answer = AskRetryCancel(u"The file is in use.");
        user.join();
        EXPECT_EQ(answer, pressed == IDRETRY ? TModalResult::Retry : TModalResult::Cancel);
        EXPECT_EQ(retryText, u"&Retry");
        EXPECT_EQ(cancelText, u"Cancel");
        EXPECT_TRUE(retryDefault);
    }

    std::vector<TDialogRequest> asked;
    const TDialogHandler previous = SetDialogHandler([&](const TDialogRequest& request) {
        asked.push_back(request);
        return TModalResult::Cancel;
    });
    EXPECT_EQ(AskRetryCancel(u"x"), TModalResult::Cancel);
    SetDialogHandler(previous);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, TDialogKind::Warning);
    EXPECT_EQ(asked[0].buttons, TDialogButtons::RetryCancel);
    EXPECT_EQ(asked[0].caption, u"Warning");
    EXPECT_EQ(asked[0].message, u"x");
}

} // namespace
