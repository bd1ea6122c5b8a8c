// The process-wide state of the wizard, shared by the window's handlers.
#pragma once

#include "BrandingSettings.h"
#include "PageTexts.h"
#include "base/TextList.h"

#include <memory>

struct TWizardState {
    // The folder whose terminal.exe Finish may start (the last checked entry).
    Text RunTerminalFolder;
    // The Program Files folder the discovery decided on: the progress bar follows the
    // first letters of its subfolders during the walk.
    Text ProgramFilesFolder;
    // Terminal data folders and the installation folders their origin.txt names: one index
    // is one pair. From the discovery at start-up until the window closes.
    std::unique_ptr<TextList> DataFolderList;
    std::unique_ptr<TextList> OriginFolderList;
};

extern TWizardState WizardState;
extern TBrandingSettings BrandingSettings;
extern TPageTexts PageTexts;

// Pages of the wizard, kept in the window's Tag.
enum : int32_t {
    PagePreparing = 0,
    PageWelcome = 1,
    PageDestination = 2,
    PageCopy = 3,
    PageFinished = 4
};
