// Opening the real wizard window in the test process and driving it.
#pragma once

#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/Application.h"
#include "toolkit/Dialogs.h"
#include "wizard/MainForm.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// Every dialog the wizard shows, answered with a chosen result: OK, `answer` to a question
// with Yes and No, and to one with Retry and Cancel what `retry` gives (Cancel when unset).
struct DialogRecorder {
    std::vector<TDialogRequest> shown;
    TModalResult answer = TModalResult::No;
    std::function<TModalResult(const TDialogRequest&)> retry;
    TDialogHandler previous;
    DialogRecorder() {
        previous = SetDialogHandler([this](const TDialogRequest& request) {
            shown.push_back(request);
            switch (request.buttons) {
            case TDialogButtons::Ok:
                return TModalResult::Ok;
            case TDialogButtons::RetryCancel:
                return retry ? retry(request) : TModalResult::Cancel;
            case TDialogButtons::YesNo:
                break;
            }
            return answer;
        });
    }
    ~DialogRecorder() { SetDialogHandler(std::move(previous)); }
};

// A fresh wizard window with the wizard state reset, created as the program does.
inline std::unique_ptr<TMainForm> OpenWizard() {
    static bool initialized = false;
    if (!initialized) {
        Application().Initialize();
        initialized = true;
    }
    WizardState.RunTerminalFolder.clear();
    WizardState.DataFolderList.reset();
    WizardState.OriginFolderList.reset();
    BrandingSettings = TBrandingSettings{};
    PageTexts = TPageTexts{};
    auto form = std::make_unique<TMainForm>(nullptr);
    form->DoCreate();
    form->Show();
    return form;
}

inline bool IsShown(const TWinControl* control) {
    return control->Visible();
}
