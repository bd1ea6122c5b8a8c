// The system folder picker used by Browse.
#pragma once

#include "base/Text.h"

#include <functional>
#include <optional>

// Shows the classic folder picker with the given title, owned by the application's hidden
// window. Gives the chosen file-system folder, or nothing when the user cancelled or the
// item has no file-system path.
bool BrowseForFolder(const Text& title, Text& folder);

// Tests answer the picker through this hook instead of a user; an empty hook restores the
// real picker. Returns the previous hook.
using TFolderPickerHook = std::function<std::optional<Text>(const Text& title)>;
TFolderPickerHook SetFolderPickerHook(TFolderPickerHook hook);
