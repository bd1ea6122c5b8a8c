// The destination list on page 2: Browse, Select All and check clicks.
#include "DestinationList.h"
#include "MainForm.h"
#include "toolkit/Application.h"

#include <shlobj.h>

namespace {

TFolderPickerHook& PickerHook() {
    static TFolderPickerHook hook;
    return hook;
}

} // namespace

TFolderPickerHook SetFolderPickerHook(TFolderPickerHook hook) {
    TFolderPickerHook previous = std::move(PickerHook());
    PickerHook() = std::move(hook);
    return previous;
}

bool BrowseForFolder(const Text& title, Text& folder) {
    if (PickerHook()) {
        const std::optional<Text> chosen = PickerHook()(title);
        if (!chosen)
            return false;
        folder = *chosen;
        return true;
    }
    wchar_t buffer[MAX_PATH + 1] = {};
    BROWSEINFOW request{};
    request.hwndOwner = Application().Handle();
    request.pidlRoot = nullptr;
    request.pszDisplayName = buffer;
    request.lpszTitle = W(title);
    request.ulFlags = BIF_RETURNONLYFSDIRS;
    InitializeComApartment();
    PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&request);
    if (!item)
        return false;
    const BOOL converted = SHGetPathFromIDListW(item, buffer);
    CoTaskMemFree(item);
    if (!converted)
        return false;
    buffer[MAX_PATH] = L'\0';
    folder = FromW(buffer);
    return true;
}

void TMainForm::Button_BrowseClick(TComponent*) {
    Text folder;
    if (!BrowseForFolder(u"Select a folder", folder))
        return;
    const int index = CLB->Add(folder);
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
