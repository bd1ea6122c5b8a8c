// Other programs started by the tests under Wine: their processes, windows and modules.
#pragma once

#include "base/Text.h"

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Waits until the condition holds; false when the time ran out first.
bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 20000);

// A started process, ended (and waited for) when it goes out of scope.
class TChildProcess {
public:
    // Starts the command line in the folder (empty: the test's own).
    TChildProcess(const Text& commandLine, const Text& folder = Text());
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    bool Started() const { return info_.hProcess != nullptr; }
    DWORD Id() const { return info_.dwProcessId; }
    HANDLE Handle() const { return info_.hProcess; }
    // The exit code once the process has ended within the time, else nothing.
    std::optional<DWORD> WaitForExit(int milliseconds = 20000);

private:
    PROCESS_INFORMATION info_{};
};

// The starts that the stand-in terminal (tests/install/Marker.cpp) at that path recorded, as
// their command lines: waits up to `milliseconds` for the first one, then `settle`
// milliseconds longer, so that a second start would be seen too.
std::vector<Text> StartsRecorded(const Text& program, DWORD milliseconds, DWORD settle = 1500);

// The first visible top-level window of the process with that class name.
HWND FindProcessWindow(DWORD processId, const wchar_t* className);
// A child window of that class and text.
HWND FindChild(HWND parent, const wchar_t* className, const wchar_t* text);

// Paths of the modules loaded in the process (a snapshot), upper-cased.
std::vector<Text> LoadedModules(DWORD processId);

// Copies a file; false when that failed.
bool CopyTo(const Text& from, const Text& to);
// Whether a file or folder exists at the path.
bool PathExists(const Text& path);
