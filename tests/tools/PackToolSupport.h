// Running the built orvane-pack from a test, and reading an executable's resources.
#pragma once

#include "base/WinSystem.h"

#include "base/Text.h"
#include "base/TextList.h"
#include "install/Installer.h"

#include <string>
#include <vector>
#include <windows.h>

// The tool's exit code and what it printed (UTF-8, as it writes to a file).
struct ToolRun {
    DWORD code = 0;
    std::string out;
    std::string err;
};

// Runs orvane-pack (ORV_PACK_EXE) with these arguments; its output goes to files in a
// folder of its own, read afterwards.
ToolRun RunTool(const std::vector<Text>& args);

// The exit code and both outputs, for a failure message.
std::string Show(const ToolRun& run);

// Copies a folder with its files and subfolders (a test's assertion fails when one cannot be
// read or written).
void CopyTree(const Text& from, const Text& to);

// An installation of a built installer's package as the wizard runs it, with no terminal
// pairs from discovery: every line of the installer's manifest, the payload from its
// resources. Not copied: the run refers to the lists beside it.
struct TInstallerRun {
    explicit TInstallerRun(HMODULE installer, TInstallLog log = {});
    TInstallerRun(const TInstallerRun&) = delete;
    TInstallerRun& operator=(const TInstallerRun&) = delete;

    const TextList manifest;
    const TextList none;
    const TInstallRun run;
};
