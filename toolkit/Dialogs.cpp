#include "Dialogs.h"
#include "Application.h"
#include "Form.h"

#include <windows.h>

namespace {

TDialogHandler& Handler() {
    static TDialogHandler handler;
    return handler;
}

TDialogCaptions& Captions() {
    static TDialogCaptions captions;
    return captions;
}

TModalResult Show(TDialogRequest request) {
    if (Handler())
        return Handler()(request);
    return ShowMessageBox(request);
}

} // namespace

TModalResult ShowMessageBox(const TDialogRequest& request) {
    UINT style = MB_TASKMODAL;
    switch (request.kind) {
    case TDialogKind::Warning:
        style |= MB_ICONWARNING;
        break;
    case TDialogKind::Confirmation:
        style |= MB_ICONQUESTION;
        break;
    case TDialogKind::Error:
    case TDialogKind::ErrorBox:
        style |= MB_ICONERROR;
        break;
    case TDialogKind::Information:
        style |= MB_ICONINFORMATION;
        break;
    }
    switch (request.buttons) {
    case TDialogButtons::Ok:
        style |= MB_OK;
        break;
    case TDialogButtons::YesNo:
        style |= MB_YESNO | MB_DEFBUTTON1;
        break;
    case TDialogButtons::RetryCancel:
        style |= MB_RETRYCANCEL | MB_DEFBUTTON1;
        break;
    }
    // Owned by the main window, so that it is disabled while the box is open.
    HWND owner = nullptr;
    if (TForm* form = Application().MainForm(); form && IsWindowVisible(form->Handle()))
        owner = form->Handle();
    // The box of a mirrored window reads right to left too.
    if (TForm* form = Application().MainForm();
        form && (GetWindowLongPtrW(form->Handle(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL))
        style |= MB_RTLREADING | MB_RIGHT;
    const int answer = MessageBoxW(owner, W(request.message), W(request.caption), style);
    return static_cast<TModalResult>(answer);
}

void SetDialogCaptions(TDialogCaptions captions) {
    Captions() = std::move(captions);
}

TDialogHandler SetDialogHandler(TDialogHandler handler) {
    TDialogHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

void ShowWarning(const Text& message) {
    Show({TDialogKind::Warning, TDialogButtons::Ok, Captions().warning, message});
}

TModalResult AskConfirmation(const Text& message) {
    return Show({TDialogKind::Confirmation, TDialogButtons::YesNo, Captions().confirm, message});
}

void ShowError(const Text& message) {
    Show({TDialogKind::Error, TDialogButtons::Ok, Captions().error, message});
}

void ShowErrorBox(const Text& caption, const Text& message) {
    Show({TDialogKind::ErrorBox, TDialogButtons::Ok, caption, message});
}

void ShowInformation(const Text& message) {
    Show({TDialogKind::Information, TDialogButtons::Ok, Captions().information, message});
}

TModalResult AskRetryCancel(const Text& message) {
    return Show({TDialogKind::Warning, TDialogButtons::RetryCancel, u"Warning", message});
}
