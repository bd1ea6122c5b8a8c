#include "WizardState.h"

TWizardState WizardState;
TBrandingSettings BrandingSettings;
TPageTexts PageTexts;

namespace {
HMODULE resourceModule = nullptr;
}

HMODULE WizardResourceModule() {
    return resourceModule ? resourceModule : GetModuleHandleW(nullptr);
}
void SetWizardResourceModule(HMODULE module) {
    resourceModule = module;
}
