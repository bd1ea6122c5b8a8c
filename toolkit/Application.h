// The application object: main window, message loop, pending-message pump, and the
// error box that shows an exception escaping an event handler.
#pragma once

#include "base/Text.h"

#include <exception>
#include <windows.h>

class TForm;

class TApplication {
public:
    // Registers the window classes, loads the common controls and creates the hidden
    // application window.
    void Initialize();
    // When true the main window carries its own task-bar button.
    bool MainFormOnTaskBar = false;

    // Makes an already constructed form the main window (created and shown by Run).
    void SetMainForm(TForm* form) { mainForm_ = form; }
    TForm* MainForm() const { return mainForm_; }

    // Shows the main window and dispatches messages until Terminate has been called.
    void Run();
    // Dispatches every pending message of the thread, then returns. A WM_QUIT found here
    // marks the application as terminated.
    void ProcessMessages();
    // Ends the message loop when control returns to it.
    void Terminate();
    bool Terminated() const { return terminated_; }

    // The hidden application window (owner of the folder picker).
    HWND Handle() const { return handle_; }
    // The executable's file name up to its first ".", letters after the first lower case.
    const Text& Title() const { return title_; }

    // Shows the exception's message in the error box: error icon, one OK button, the
    // title as caption, "." appended when the last character is above ".".
    void ShowException(const std::exception& error);

private:
    bool ProcessMessage(MSG& msg);
    bool PreTranslate(MSG& msg);

    HWND handle_ = nullptr;
    TForm* mainForm_ = nullptr;
    Text title_;
    bool terminated_ = false;
};

TApplication& Application();

// Runs a handler; an exception leaving it is shown in the application's error box.
template <typename F> void GuardedCall(F&& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        Application().ShowException(error);
    }
}

// Message text of a Win32 error code (FormatMessageW), without trailing white space and
// full stops.
Text SystemErrorMessage(DWORD code);
