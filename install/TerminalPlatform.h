// Which terminal is which: the rules that tell an MT4 folder from an MT5 one by what the
// folder holds, and which program Finish starts in it. Pure rules: no Windows headers;
// ReadFolderSigns (Installer.h) asks the file system.
#pragma once

#include "Manifest.h"

#include <optional>

// What a folder holds that tells the platforms apart.
struct TFolderSigns {
    bool Terminal64Exe = false; // a file "terminal64.exe"
    bool TerminalExe = false;   // a file "terminal.exe"
    bool Mql4Folder = false;    // a folder "MQL4"
    bool Mql5Folder = false;    // a folder "MQL5"

    bool operator==(const TFolderSigns&) const = default;
};

// An installation folder: "terminal64.exe", or "terminal.exe" beside "MQL5" and no "MQL4"
// (an old 32-bit MT5 build), is MT5; "terminal.exe" otherwise is MT4; a folder without
// either program is no terminal (nothing).
std::optional<TPlatform> InstallationFolderPlatform(const TFolderSigns& folder);

// A data folder: "MQL5" and no "MQL4" is MT5; "MQL4" is MT4; neither takes the platform of
// the installation folder its origin.txt names, MT4 when that folder holds no terminal.
TPlatform DataFolderPlatform(const TFolderSigns& dataFolder, const TFolderSigns& installation);

// A folder added with Browse: "MQL5" or "terminal64.exe" is MT5; else "MQL4" or
// "terminal.exe" is MT4; neither is the package's platform when it has only one, else MT4.
TPlatform BrowsedFolderPlatform(const TFolderSigns& folder, TPackageKind package);

// The program Finish starts in a folder of that platform: "terminal.exe" in MT4;
// "terminal64.exe" in MT5, or "terminal.exe" in an MT5 folder without "terminal64.exe"
// (the old 32-bit builds).
TextView TerminalProgramName(TPlatform platform, const TFolderSigns& folder);
