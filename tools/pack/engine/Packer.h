// The engine of orvane-pack: reads a package folder, runs the checks and writes the branded
// installer from the bare wizard stub with the resource-update API; and --show, which reads
// an installer back. Failures of the tool's own input (a missing file, a wrong stub, an
// output that cannot be written) are raised as Exceptions: the caller ends with exit code 2.
#pragma once

#include "PackArguments.h"
#include "PackChecks.h"
#include "base/Text.h"

#include <functional>
#include <vector>

struct TToolOutput {
    std::function<void(const Text&)> Out; // results
    std::function<void(const Text&)> Err; // findings and messages
};

// --package DIR: fills the package paths that no long option gave from the files directly
// in DIR (ApplyPackageFolder). Nothing without --package.
void ResolvePackageFolder(TPackOptions& options);

// --check and packing. Prints every finding; returns 0, or 1 when the checks stop the run
// (errors, or warnings with --strict), in which case nothing is written. Packing writes a
// temporary file beside the output and renames it at the end; on any failure the temporary
// file is removed and an existing output stays as it was.
int RunPack(const TPackOptions& options, const TToolOutput& output);

// The findings of --check over the package of the options (APPINFO, LIST and LIST5 as far
// as given, payload folder, icon and banner; a library DLL's machine read from its bytes), in the
// order RunPack prints them; nothing is printed or written. Bad input of the tool itself (a missing
// file, an unusable icon) raises an Exception, as in RunPack.
std::vector<TDiagnostic> CheckPackage(const TPackOptions& options);

// --show: the branding values, the manifests (LIST with each entry's type, resource, size
// and target subfolder in both MT4 layouts, LIST5 the same in the MT5 layout; a missing one
// named as such), the icon and the banner of an installer.
int RunShow(const Text& executable, const TToolOutput& output);

// The bare wizard stub that ships beside the tool: OrvaneWizardStub.exe in its folder.
Text DefaultStubPath();
