// The process-wide state of the wizard, shared by the window's handlers.
#pragma once

#include "BrandingSettings.h"
#include "PageTexts.h"
#include "base/TextList.h"

#include <memory>

class TMainForm;

struct TWizardState {
    TMainForm* MainForm = nullptr;
    // The folder whose terminal.exe Finish may start (the last checked entry).
    Text RunTerminalFolder;
    // The checked folder the installation run is writing into, with a trailing "\".
    Text CurrentInstallFolder;
    Text ProgramFilesFolder;
    Text AppDataFolder;
    Text SystemRootFolder;
    Text TerminalDataRoot;
    // 1 once a package file could not be written during the installation run.
    int32_t InstallFailed = 0;
    // Lines of the package manifest, only during the installation run.
    std::unique_ptr<TextList> ManifestList;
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
