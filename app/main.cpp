// Program entry: the application object, the wizard window and the message loop.
#include "toolkit/Application.h"
#include "wizard/MainForm.h"

#include <memory>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // The wizard is often started from a Downloads folder full of other files: load
    // system DLLs from the system folder only, never from beside the executable.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetDllDirectoryW(L"");

    Application().Initialize();
    Application().MainFormOnTaskBar = true;
    std::unique_ptr<TMainForm> form;
    try {
        form = std::make_unique<TMainForm>(nullptr);
    } catch (const std::exception& error) {
        // Without its window the wizard cannot go on.
        Application().ShowException(error);
        return 1;
    }
    Application().SetMainForm(form.get());
    form->DoCreate();
    Application().Run();
    return 0;
}
