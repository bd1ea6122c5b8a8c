// The application object: main window, message loop, pending-message pump, and the
// error box that shows an exception escaping an event handler.
//
// Event handlers run only where the system calls into the toolkit: the window procedure
// of its own window classes, the subclass procedure of the standard controls it wraps, the
// timer procedure and the message loop's keyboard pre-translation (plus the form's
// creation and closing, which the program starts itself). Each of those entry points runs
// its work through GuardedCall and nothing else, so an exception of any type that leaves a
// handler ends in the error box and never unwinds through the system's frames. A nested
// pump (a handler that dispatches pending messages) is no exception: the message it
// dispatches enters through one of the same entry points, whose guard catches the error
// there, so it never reaches the handler that pumps and is shown exactly once.
#pragma once

#include "base/Text.h"
#include "base/WinSystem.h"

#include <exception>
#include <windows.h>

class TForm;

class TApplication {
public:
    TApplication();
    // Registers the window classes, loads the common controls and creates the hidden
    // application window.
    void Initialize();

    // Makes an already constructed form the main window (created and shown by Run).
    void SetMainForm(TForm* form) { mainForm_ = form; }
    TForm* MainForm() const { return mainForm_; }

    // Shows the main window and dispatches messages until Terminate has been called.
    void Run();
    // Dispatches every pending message of the thread, then returns. A WM_QUIT found here
    // marks the application as terminated.
    void ProcessMessages();
    // Lets the time pass while the windows stay alive but take no input: messages are
    // dispatched as they come (painting, timers, messages sent by other programs), the
    // user's input to any window (keys, mouse buttons and wheel, clicks on the frame) and
    // requests to close a window are removed unanswered. For a handler that must wait in
    // the middle of its work without the system taking the window for hung.
    void WaitWithoutInput(DWORD milliseconds);
    // Ends the message loop when control returns to it.
    void Terminate();

    // The hidden application window (owner of the folder picker).
    HWND Handle() const { return handle_; }
    // The executable's file name up to its first ".", letters after the first lower case
    // (known before Initialize, for a run that makes no window).
    const Text& Title() const { return title_; }

    // Shows the exception's message in the error box: error icon, one OK button, the
    // title as caption, "." appended when the last character is above ".".
    void ShowException(const std::exception& error);
    // Shows the exception being handled (inside a catch block): a std::exception with its
    // message, anything else with UnknownErrorText. Showing must not fail: an error while
    // showing ends the program rather than unwinding through the system's frames.
    void HandleException() noexcept;
    // The error box's text for an exception that is not a std::exception.
    static constexpr char16_t UnknownErrorText[] = u"An unexpected error occurred";

private:
    bool ProcessMessage(MSG& msg);
    bool PreTranslate(MSG& msg);

    HWND handle_ = nullptr;
    TForm* mainForm_ = nullptr;
    Text title_;
    bool terminated_ = false;
};

TApplication& Application();

// Runs work that the system started (a message, a timer tick) or an event the program
// raises itself; an exception of any type leaving it is shown in the application's error
// box and goes no further: the rest of that work is skipped and the caller goes on.
template <typename F> void GuardedCall(F&& handler) noexcept {
    try {
        handler();
    } catch (...) {
        Application().HandleException();
    }
}

// Makes the calling thread a single-threaded apartment (OLE1 DDE off) the first time it is
// called there; the thread stays one for the rest of its life. Called by what needs COM
// (the folder picker, decoding a picture, accessibility tools) just before it, not at
// start-up: a wizard that draws its banner from a ready-made bitmap and is never asked
// for more does not load COM at all.
void InitializeComApartment();
