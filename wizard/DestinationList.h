// The folder picker that Browse and the pack tool's window ask.
#pragma once

#include "base/Text.h"
#include "install/Manifest.h"
#include "install/PackageState.h"

#include <windows.h>

#include <functional>
#include <optional>

// Who answers a window's folder question in place of the system's picker (a preview that
// answers with its example folder, a test); an empty one leaves the question to the system.
using TFolderPicker = std::function<std::optional<Text>(const Text& title)>;

// Shows the classic folder picker with the given title, owned by `owner`. Gives the chosen
// file-system folder, or nothing when the user cancelled or the item has no file-system path.
std::optional<Text> BrowseForFolder(const Text& title, HWND owner);

// Asks `picker` when it is set, else the system's picker owned by `owner`.
std::optional<Text> ChooseFolder(const TFolderPicker& picker, const Text& title, HWND owner);

// The label an entry of the destination list shows after its folder: the terminal's platform
// and the package's state there, "MT5 · installed", "MT4 · other version"; the platform
// alone ("MT4") where the product is not; then, for a terminal of another Wine prefix, that
// prefix's name ("MT5 · installed · ~/.mt5"). Empty `prefixName`: a terminal of this prefix.
Text DestinationLabel(TPlatform platform, TPackageState state, const Text& prefixName);
