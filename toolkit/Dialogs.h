// Modal message dialogs. Every dialog goes through one replaceable entry point, so that
// in-process tests can read and answer them; by default it is a standard message box.
#pragma once

#include "base/Text.h"

#include <functional>

enum class TDialogKind { Warning, Error, Confirmation, ErrorBox, Information };
enum class TDialogButtons { Ok, YesNo, RetryCancel };
enum class TModalResult { Ok = 1, Cancel = 2, Retry = 4, Yes = 6, No = 7 };

struct TDialogRequest {
    TDialogKind kind;
    TDialogButtons buttons;
    Text caption;
    Text message;
};

using TDialogHandler = std::function<TModalResult(const TDialogRequest&)>;

// Installs a handler that answers every dialog instead of the user; returns the previous
// one. An empty handler restores the real message boxes.
TDialogHandler SetDialogHandler(TDialogHandler handler);
// The standard message box for the request, whatever handler is installed (a handler that
// passes some dialogs on to the user calls it).
TModalResult ShowMessageBox(const TDialogRequest& request);

// The captions of the boxes below, "Warning", "Confirm", "Error" and "Information" until
// the application gives its own (in its language).
struct TDialogCaptions {
    Text warning = u"Warning";
    Text confirm = u"Confirm";
    Text error = u"Error";
    Text information = u"Information";
};
void SetDialogCaptions(TDialogCaptions captions);

// Warning with one OK button, caption "Warning".
void ShowWarning(const Text& message);
// Question with Yes and No, Yes the default button, caption "Confirm".
TModalResult AskConfirmation(const Text& message);
// Error with one OK button, caption "Error".
void ShowError(const Text& message);
// The application's error box: error icon, one OK button, the given caption.
void ShowErrorBox(const Text& caption, const Text& message);
// Information with one OK button, caption "Information".
void ShowInformation(const Text& message);
// Warning with Retry and Cancel, Retry the default button, caption "Warning".
TModalResult AskRetryCancel(const Text& message);
