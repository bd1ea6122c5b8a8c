// The steps of an install that the window's handlers and an unattended run without a
// window share: which platforms the package serves, the discovery's lists, what the walks
// look for and which terminals they list, the platform of a folder added by hand, and the
// copy of the package into a list of folders. The window adds its controls around them
// (MainForm.Discovery.cpp, MainForm.Install.cpp, DestinationList.cpp); /VERYSILENT calls
// them alone.
#pragma once

#include "discovery/Discovery.h"
#include "discovery/TreeScan.h"
#include "discovery/WinePrefixes.h"
#include "install/Installer.h"

#include <optional>
#include <vector>

// Reads which manifests the package holds into the wizard state's PackageKind.
void ReadPackageKind();

// Creates the wizard state's DataFolderList and OriginFolderList, fills them with the
// origin.txt pairs, sets ProgramFilesFolder and the walks' folders (WalkFolder; a second
// walk of the 64-bit Program Files folder when the package has MT5 files); gives the folders
// decided on (where the first walk starts, whether it runs). Raises what the discovery
// raises.
TDiscoveryFolders PrepareDiscoveryLists();

// Makes the scanner look for the programs of the package's terminals: "terminal.exe", and
// "terminal64.exe" too when it has MT5 files.
void SetTerminalMasks(TTreeScanner& scanner, TPackageKind kind);

// The discovery's pairs listed when the search starts, in pair order, each installation
// folder with the platform of its pair: those the package has files for.
std::vector<TCheckedFolder> ListedPairs();

// The other Wine prefix that holds the folder, or nullptr (a folder of this prefix, or any
// folder on Windows).
const TWinePrefix* OtherPrefixOfFolder(const Text& folder);
// Whether Finish can start the terminal of the folder: always in this prefix; in another
// prefix when its Wine was found.
bool CanStartTerminalOf(const Text& folder);
// Starts the terminal program of the folder: as StartTerminal does in this prefix; in
// another prefix as the Unix process "env WINEPREFIX=<prefix> <its wine> <program>".
void StartTerminalOf(const Text& folder, const Text& program, HWND owner);

// The folder of a terminal program the walk found, with a trailing delimiter: the entry
// the destination list gets unless an equal one (ignoring letter case) is there, and then
// only when FoundTerminalPlatform gives a platform.
Text FoundTerminalFolder(const Text& fileFound);
// The platform of a found terminal's folder when the package has files for it; a folder
// holding both programs is judged once, at the first one found.
std::optional<TPlatform> FoundTerminalPlatform(const Text& folder);

// The platform of a folder added with Browse (or /DIR).
TPlatform BrowsedPlatform(const Text& folder);
// Why a folder added by hand cannot take the package: it holds a terminal of a platform
// the package has no files for, so a copy into it would write nothing. Empty when it can.
Text FolderRefusal(const Text& folder, TPlatform platform);

// The manifests of the platforms the package has files for, read for one run ("list" of
// an MT4 package as it always was). Raises "Resource list not found" (or list5).
struct TPackageManifests {
    TextList Mt4;
    std::optional<TextList> Mt5;
};
TPackageManifests LoadPackageManifests();

// Writes the package into each folder in order, each with its platform's manifest, paired
// and laid out as InstallCheckedFolders says, then appends "Done". Each line goes to `log`
// and, when a /LOG file is open, into it. Failures as InstallCheckedFolders raises them.
TInstallResult InstallIntoFolders(const std::vector<TCheckedFolder>& folders,
                                  const TInstallLog& log);
