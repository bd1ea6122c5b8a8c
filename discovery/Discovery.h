// The rules that decide where the terminals are looked for: which Program Files and
// application-data folders count (the registry, else the environment), the pairs of data
// folder and installation folder from the origin.txt files, and the folder the walk for
// terminal.exe starts from.
#pragma once

#include "base/Text.h"
#include "base/TextList.h"

#include <functional>
#include <optional>

// What the discovery reads from the registry and the environment.
struct TDiscoverySources {
    // ProgramFilesDir and AppData as the registry holds them (empty: the key is missing).
    Text ProgramFilesDir;
    Text AppDataDir;
    // The environment variables ProgramFiles (ProgramFiles(x86) first in the 64-bit
    // build), APPDATA, SystemDrive and windir; a variable that is not set is empty.
    Text ProgramFilesVariable;
    Text AppDataVariable;
    Text SystemDriveVariable;
    Text WindirVariable;
    // ProgramW6432: the Program Files folder for 64-bit programs, set in the 32-bit and the
    // 64-bit processes of 64-bit Windows.
    Text ProgramW6432Variable;
};

// The registry values and the environment of this process. A missing ProgramFilesDir or
// AppData value raises an Exception (see GetProgramFilesDir), the Program Files one first.
TDiscoverySources ReadDiscoverySources();

// The folders the discovery decided on.
struct TDiscoveryFolders {
    // The registry's folder when it exists, else the environment's (as they stand, no
    // trailing "\" added).
    Text ProgramFilesFolder;
    Text AppDataFolder;
    // The terminals' data folders: AppDataFolder + "\MetaQuotes\Terminal\".
    Text TerminalDataRoot;
    // The root of the system drive ("C:\"), else the first three characters of windir.
    Text SystemRootFolder;
    // Where the walk for terminal.exe starts: the Program Files folder, else the system
    // root, else "C:\"; the walk runs only when that folder exists.
    Text StartFolder;
    bool WalkStarts = false;
    // Where a second walk starts when the package has MT5 files: the 64-bit Program Files
    // folder (ProgramW6432, else "C:\Program Files"). Empty when it does not exist, or
    // is the start folder of the first walk or lies inside it (that walk finds its
    // terminals already).
    Text SecondStartFolder;
};

// Decides the folders; asks the file system only whether folders exist.
TDiscoveryFolders DecideDiscoveryFolders(const TDiscoverySources& sources);

// Appends to the parallel lists one pair for each subfolder of terminalDataRoot whose
// origin.txt names an installation folder: entry k of dataFolders is the data folder,
// entry k of originFolders the installation folder it names, both with a trailing "\".
// The first data folder in listing order that names an installation folder keeps the
// pair. An origin.txt that exists but cannot be read raises "Cannot open file" with its
// full path and the system's reason; the pairs appended before it stay.
// With `translate` set (the data folders of another prefix), each installation folder is
// given as translate makes it (that prefix's path as a path of this process) before it is
// compared and kept; a folder it gives nothing for makes no pair, and an origin.txt that
// cannot be read is passed over instead of raising.
using TOriginTranslation = std::function<std::optional<Text>(const Text& originFolder)>;
void PairDataFolders(const Text& terminalDataRoot, TextList& dataFolders, TextList& originFolders,
                     const TOriginTranslation& translate = {});
