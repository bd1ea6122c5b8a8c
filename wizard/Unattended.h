// Starting the wizard: as the trader starts it (the window, exit code 0), or with the
// switches of an unattended install (SetupSwitches.h), which decide whether the window
// drives itself (/SILENT), whether there is a window at all (/VERYSILENT), where the log
// goes and which exit code tells the outcome.
#pragma once

#include "SetupSwitches.h"

#include <functional>

class TMainForm;

// What a caller adds to the window's run: BeforeCreate attaches to the window before its
// start-up runs; AfterCreate, after it, decides whether the message loop runs at all.
struct TWindowRun {
    std::function<void(TMainForm& form)> BeforeCreate;
    std::function<bool(TMainForm& form)> AfterCreate;
};

// Creates the wizard window as the application's main window, runs its start-up and the
// message loop until the window closes. Gives 1 when the window could not be made (the
// error box has been shown), else 0.
int RunWizardWindow(const TWindowRun& hooks = {});

// A start with switches (the arguments of the command line were not empty); gives the
// exit code of TSetupExitCode.
int RunWithSwitches(const TSetupSwitches& switches);
