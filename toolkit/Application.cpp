#include "Application.h"
#include "Dialogs.h"
#include "Form.h"
#include "base/Exception.h"

#include <commctrl.h>
#include <objbase.h>

namespace {

constexpr wchar_t kApplicationClass[] = L"OrvApplication";

LRESULT CALLBACK ApplicationWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(hwnd, msg, wp, lp);
}

Text TitleFromModule() {
    wchar_t path[MAX_PATH * 4] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    Text name = FromW(path, length);
    if (const size_t slash = name.find_last_of(u"\\/"); slash != Text::npos)
        name.erase(0, slash + 1);
    if (const size_t dot = name.find(u'.'); dot != Text::npos)
        name.resize(dot);
    if (!name.empty())
        CharLowerBuffW(reinterpret_cast<wchar_t*>(name.data()) + 1,
                       static_cast<DWORD>(name.size() - 1));
    return name;
}

} // namespace

TApplication::TApplication() : title_(TitleFromModule()) {}

TApplication& Application() {
    static TApplication application;
    return application;
}

void InitializeComApartment() {
    thread_local bool initialised = false;
    if (initialised)
        return;
    initialised = true;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
}

void TApplication::Initialize() {
    // COM is left to what needs it (InitializeComApartment).
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ApplicationWndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kApplicationClass;
    RegisterClassExW(&wc);
    // A hidden top-level window, never shown: owner of system dialogs such as the
    // folder picker, which then do not disable the wizard window.
    handle_ = CreateWindowExW(0, kApplicationClass, W(title_), WS_POPUP, 0, 0, 0, 0, nullptr,
                              nullptr, wc.hInstance, nullptr);
    TWinControl::RegisterClasses();
}

void TApplication::Run() {
    if (mainForm_)
        mainForm_->Show();
    MSG msg;
    while (!terminated_) {
        if (!ProcessMessage(msg) && !terminated_)
            WaitMessage();
    }
}

bool TApplication::ProcessMessage(MSG& msg) {
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        return false;
    if (msg.message == WM_QUIT) {
        terminated_ = true;
        return true;
    }
    // Keyboard navigation may press a button and so run a handler: it is guarded like a
    // window procedure. A key whose handler failed counts as used.
    bool used = true;
    GuardedCall([&] { used = PreTranslate(msg); });
    if (!used) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

void TApplication::ProcessMessages() {
    MSG msg;
    while (ProcessMessage(msg)) {
    }
}

namespace {

// Input of the user, and closing a window, which a waiting handler must not see run.
bool IsInputOrClose(const MSG& msg) {
    const UINT m = msg.message;
    if ((m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ||
        (m >= WM_NCMOUSEMOVE && m <= WM_NCXBUTTONDBLCLK) || m == WM_CLOSE)
        return true;
    return m == WM_SYSCOMMAND && (msg.wParam & 0xFFF0) == SC_CLOSE;
}

} // namespace

void TApplication::WaitWithoutInput(DWORD milliseconds) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                terminated_ = true; // the message loop ends when control returns to it
                return;
            }
            if (IsInputOrClose(msg))
                continue;
            DispatchMessageW(&msg);
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= end)
            return;
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(end - now), QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
    }
}

bool TApplication::PreTranslate(MSG& msg) {
    // Keyboard navigation (Tab, access keys) of the form that holds the focus.
    if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST)
        return false;
    HWND top = GetAncestor(msg.hwnd, GA_ROOT);
    if (TForm* form = TForm::FromHandle(top))
        return form->PreTranslateKey(msg);
    return false;
}

void TApplication::Terminate() {
    if (!terminated_)
        PostQuitMessage(0);
}

void TApplication::ShowException(const std::exception& error) {
    const auto* own = dynamic_cast<const Exception*>(&error);
    Text message = own ? own->Message() : FromUtf8(error.what());
    if (!message.empty() && message.back() > u'.')
        message += u'.';
    ShowErrorBox(title_, message);
}

void TApplication::HandleException() noexcept {
    try {
        throw;
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowErrorBox(title_, Text(UnknownErrorText) + u'.');
    }
}
