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

Text TMainForm::DestinationLabel(const Text& folder) const {
    // A terminal of another Wine prefix is named with its prefix ("~/.mt5").
    if (const TWinePrefix* prefix = OtherPrefixOfFolder(folder))
        return prefix->Label;
    return {};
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
