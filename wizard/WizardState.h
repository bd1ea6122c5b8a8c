// The process-wide state of the wizard: what the window's handlers and an unattended run
// share (defined in WizardState.cpp). The shared steps (SetupSteps.cpp) and the unattended
// run read and write it here, never through the window's own files.
#pragma once

#include "BrandingSettings.h"
#include "PageTexts.h"
#include "base/TextList.h"
#include "discovery/WinePrefixes.h"
#include "install/Manifest.h"

#include <functional>
#include <memory>
#include <vector>

#include <windows.h>

struct TWizardState {
    // The platforms the package has files for: its manifests, read at start-up.
    TPackageKind PackageKind = TPackageKind::Mt4Only;
    // The folder whose terminal Finish may start (the last checked entry), and its platform.
    Text RunTerminalFolder;
    TPlatform RunTerminalPlatform = TPlatform::MT4;
    // The Program Files folder the discovery decided on: the progress bar follows the
    // first letters of its subfolders during the walk.
    Text ProgramFilesFolder;
    // The folders walked after the first one, in order: the 64-bit Program Files folder when
    // the package has MT5 files (unless the first walk covers it), then the Program Files
    // folders of the other Wine prefixes. Each walk takes its folder off the front.
    std::vector<Text> MoreWalkFolders;
    // The other Wine prefixes found at start-up (none on Windows).
    std::vector<TWinePrefix> WinePrefixes;
    // The folder the running walk started from, whose subfolders move the progress bar.
    Text WalkFolder;
    // The platform of each entry of the destination list, by index (AddDestination).
    std::vector<TPlatform> DestinationPlatforms;
    // Terminal data folders and the installation folders their origin.txt names: one index
    // is one pair. From the discovery at start-up until the window closes.
    std::unique_ptr<TextList> DataFolderList;
    std::unique_ptr<TextList> OriginFolderList;
    // The copy step: 1 when a file of the package could not be written (a folder that could
    // not be made, a file missing after it was written); InstallEnded when the run reached
    // "Done". A run that a failure stopped has begun but not ended.
    int32_t InstallFailed = 0;
    bool InstallEnded = false;
    // The /LOG file of an unattended run: receives each line of the copy log, then the
    // outcome and the messages; empty without one.
    std::function<void(const Text& line)> SetupLog;
};

extern TWizardState WizardState;
extern TBrandingSettings BrandingSettings;
extern TPageTexts PageTexts;

// The module whose resources (APPINFO, LIST, payloads, banner) the wizard reads: the
// executable itself unless a test points it elsewhere.
HMODULE WizardResourceModule();
void SetWizardResourceModule(HMODULE module);

// Pages of the wizard, kept in the window's Tag.
enum : int32_t {
    PagePreparing = 0,
    PageWelcome = 1,
    PageDestination = 2,
    PageCopy = 3,
    PageFinished = 4
};
