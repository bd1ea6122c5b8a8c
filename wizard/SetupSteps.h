// The steps of an install that the window's handlers and an unattended run without a
// window share: the discovery's lists, what the walk looks for and keeps, and the copy of
// the package into a list of folders. The window adds its controls around them
// (MainForm.Discovery.cpp, MainForm.Install.cpp); /VERYSILENT calls them alone.
#pragma once

#include "discovery/Discovery.h"
#include "discovery/TreeScan.h"
#include "install/Installer.h"

#include <vector>

// Creates the wizard state's DataFolderList and OriginFolderList, fills them with the
// origin.txt pairs and sets ProgramFilesFolder; gives the folders decided on (where the
// walk starts, whether it runs). Raises what the discovery raises.
TDiscoveryFolders PrepareDiscoveryLists();

// Makes the scanner look for the terminal programs.
void SetTerminalMasks(TTreeScanner& scanner);

// The folder of a terminal program the walk found, with a trailing delimiter: the entry
// the destination list gets unless an equal one (ignoring letter case) is there.
Text FoundTerminalFolder(const Text& fileFound);

// Writes the package (the manifest loaded now) into each folder in order, each paired and
// laid out as InstallCheckedFolders says, then appends "Done". Each line goes to `log`
// and, when a /LOG file is open, into it. Failures as InstallCheckedFolders raises them.
TInstallResult InstallIntoFolders(const std::vector<Text>& folders, const TInstallLog& log);
