// Starting the terminal at Finish.
#pragma once

#include "base/Text.h"

#include <windows.h>

// Opens the program (verb "open", no parameters, no working folder, normal show state)
// with the signed-in user's own rights. The wizard runs elevated, and a program it started
// directly would inherit the administrator token; so the start is handed to the desktop
// shell, which runs with the user's normal token. Only where no desktop shell answers
// (none running, or one without that automation) is the program started
// with ShellExecuteW from here, owned by `owner`.
//
// The caller checks that the file exists. The outcome is neither checked nor reported.
void StartTerminal(const Text& path, HWND owner);

// The two ways StartTerminal takes, for tests and diagnostics.
// Through the desktop shell: true when it took the start (its own outcome is not known
// here), false when no desktop shell could be reached, in which case nothing was started.
bool StartThroughDesktopShell(const Text& path);
// From this process, with its rights: ShellExecuteW, verb "open", normal show state.
void StartDirectly(const Text& path, HWND owner);

// Starts a Unix program under Wine (`program` is its path through drive Z:, `commandLine`
// the whole command line, the program quoted first) in `folder`. Wine gives no handle of
// such a process, so its end and outcome are not known here; a start that Wine refuses
// raises an Exception with the system's reason.
void StartUnixProgram(const Text& program, const Text& commandLine, const Text& folder);
