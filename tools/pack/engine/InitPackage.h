// --init: makes a package folder (APPINFO, LIST, payload) from a vendor's MQL4 folder, then
// runs the checks of --check on it.
#pragma once

#include "Packer.h"

// Reads options.from (an MQL4 folder, or a folder holding one) before writing anything;
// refuses a folder that already holds a package unless options.force is set, and a package
// folder inside the folder it reads. Prints the files left out, a summary and the checks'
// findings. Returns the exit code of the checks (RunPack); bad input raises an Exception.
int RunInit(const TPackOptions& options, const TToolOutput& output);

// The part of a package (APPINFO, LIST or payload) that the folder already holds, the
// first found; empty when it holds none.
Text PackagePartIn(const Text& folder);
