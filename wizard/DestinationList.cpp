// The destination list on page 2: Browse, Select All and check clicks.
#include "DestinationList.h"
#include "base/Catalogue.h"
#include "MainForm.h"
#include "SetupSteps.h"
#include "toolkit/Application.h"
#include "toolkit/Dialogs.h"

#include <shlobj.h>

std::optional<Text> BrowseForFolder(const Text& title, HWND owner) {
    wchar_t buffer[MAX_PATH + 1] = {};
    BROWSEINFOW request{};
    request.hwndOwner = owner;
    request.pidlRoot = nullptr;
    request.pszDisplayName = buffer;
    request.lpszTitle = W(title);
    request.ulFlags = BIF_RETURNONLYFSDIRS;
    InitializeComApartment();
    PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&request);
    if (!item)
        return std::nullopt;
    const BOOL converted = SHGetPathFromIDListW(item, buffer);
    CoTaskMemFree(item);
    if (!converted)
        return std::nullopt;
    buffer[MAX_PATH] = L'\0';
    return FromW(buffer);
}

std::optional<Text> ChooseFolder(const TFolderPicker& picker, const Text& title, HWND owner) {
    return picker ? picker(title) : BrowseForFolder(title, owner);
}

void TMainForm::Button_BrowseClick(TComponent*) {
    // The picker is owned by the hidden application window: the wizard stays usable.
    const std::optional<Text> folder =
        ChooseFolder(FolderPicker, Tx(TTextId::BrowseTitle), Application().Handle());
    if (!folder)
        return;
    const TPlatform platform = BrowsedPlatform(*folder);
    // A terminal the package has no files for is not listed: the copy would write nothing
    // into it and still report it done.
    if (const Text refusal = FolderRefusal(*folder, platform); !refusal.empty()) {
        ShowWarning(refusal);
        return;
    }
    const int index = AddDestination(*folder, platform);
    WizardState.DestinationStates[static_cast<size_t>(index)] =
        JudgeFolders({{*folder, platform}}).front();
    ShowDestinationState(index);
    CLB->SetItemIndex(index);
    CLB->SetChecked(index, true);
    if (CheckedCount() > 0)
        Button_Next->SetEnabled(true);
}

void TMainForm::Button_SelectAllClick(TComponent*) {
    const int n = CLB->Count();
    for (int i = 0; i < n; ++i)
        CLB->SetChecked(i, true);
    Button_Next->SetEnabled(true);
}

void TMainForm::CLBClickCheck(TComponent*) {
    Button_Next->SetEnabled(CheckedCount() > 0);
}

Text DestinationLabel(TPlatform platform, TPackageState state, const Text& prefixName) {
    // The platform and state as the text catalogue's LabelState gives them, the platform
    // alone where the product is not, then the prefix of a terminal of another Wine prefix.
    const Text name = platform == TPlatform::MT5 ? u"MT5" : u"MT4";
    const auto withState = [&](TTextId id) {
        return FillPlaceholders(Tx(TTextId::LabelState), {{u"Platform", name}, {u"State", Tx(id)}});
    };
    Text label = name;
    switch (state) {
    case TPackageState::NotInstalled:
        break;
    case TPackageState::Installed:
        label = withState(TTextId::StateInstalled);
        break;
    case TPackageState::EarlierRelease:
        label = withState(TTextId::StateEarlierRelease);
        break;
    case TPackageState::OtherVersion:
        label = withState(TTextId::StateOtherVersion);
        break;
    }
    if (!prefixName.empty())
        label += u" \u00B7 " + prefixName;
    return label;
}

void TMainForm::ShowDestinationState(int index) {
    const auto& states = WizardState.DestinationStates;
    const TPackageState state = static_cast<size_t>(index) < states.size()
                                    ? states[static_cast<size_t>(index)]
                                    : TPackageState::NotInstalled;
    const TWinePrefix* prefix = OtherPrefixOfFolder(CLB->Item(index));
    CLB->SetItemLabel(index, DestinationLabel(DestinationPlatform(index), state,
                                              prefix ? prefix->Label : Text()));
}

void TMainForm::JudgeDestinations() {
    std::vector<TCheckedFolder> folders;
    for (int i = 0; i < CLB->Count(); ++i)
        folders.push_back({CLB->Item(i), DestinationPlatform(i)});
    WizardState.DestinationStates = JudgeFolders(folders);
    for (int i = 0; i < CLB->Count(); ++i)
        ShowDestinationState(i);
}

bool TMainForm::ProductFound() const {
    for (const TPackageState state : WizardState.DestinationStates)
        if (HoldsProduct(state))
            return true;
    return false;
}

void TMainForm::KeepHoldersOnly() {
    struct TKept {
        Text folder;
        TPlatform platform;
        TPackageState state;
        bool checked;
    };
    std::vector<TKept> kept;
    for (int i = 0; i < CLB->Count(); ++i) {
        const TPackageState state = i < static_cast<int>(WizardState.DestinationStates.size())
                                        ? WizardState.DestinationStates[static_cast<size_t>(i)]
                                        : TPackageState::NotInstalled;
        if (HoldsProduct(state))
            kept.push_back({CLB->Item(i), DestinationPlatform(i), state, CLB->Checked(i)});
    }
    CLB->Clear();
    WizardState.DestinationPlatforms.clear();
    WizardState.DestinationStates.clear();
    for (const TKept& entry : kept) {
        const int index = AddDestination(entry.folder, entry.platform);
        WizardState.DestinationStates[static_cast<size_t>(index)] = entry.state;
        ShowDestinationState(index);
        CLB->SetChecked(index, entry.checked);
    }
}

void TMainForm::CheckHoldersOnly() {
    for (int i = 0; i < CLB->Count(); ++i)
        CLB->SetChecked(i, i < static_cast<int>(WizardState.DestinationStates.size()) &&
                               HoldsProduct(WizardState.DestinationStates[static_cast<size_t>(i)]));
}
