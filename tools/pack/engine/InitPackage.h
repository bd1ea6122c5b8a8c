// --init: makes a package folder (APPINFO, LIST and/or LIST5, payload) from a vendor's MQL4
// and MQL5 folders, then runs the checks of --check on it.
#pragma once

#include "Packer.h"

// Reads options.from (a folder holding MQL4, MQL5 or both, or such a folder itself) before
// writing anything; writes LIST and LIST5 each only when its platform has a file;
// refuses a folder that already holds a package unless options.force is set, and a package
// folder inside the folder it reads. Prints the files left out, a summary and the checks'
// findings. Returns the exit code of the checks (RunPack); bad input raises an Exception.
int RunInit(const TPackOptions& options, const TToolOutput& output);

// The part of a package (APPINFO, LIST, LIST5 or payload) that the folder already holds, the
// first found; empty when it holds none.
Text PackagePartIn(const Text& folder);
