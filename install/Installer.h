// Writing the package into terminal folders: the engine of the Copy page.
//
// The window keeps its own part of the run (hiding the destination list, clearing the log,
// loading the manifest, "Done", the after-copy texts, the buttons and the failure
// message); in between it hands the checked folders to InstallCheckedFolders:
//
//     const TextList manifest = LoadManifest();                  // "list": MT4 folders
//     const TextList manifest5 = LoadManifest(TPlatform::MT5);   // "list5": MT5 folders
//     TInstallRun run{.ManifestList = manifest, .Manifest5List = &manifest5,
//                     .OriginFolderList = OriginFolderList, .DataFolderList = DataFolderList,
//                     .Log = [&](const Text& line) { /* append line to Log */ }};
//     // Each checked folder with its platform (TerminalPlatform.h).
//     const TInstallResult result = InstallCheckedFolders(checkedFolders, run);
//
// Failures of a line that are not reported at once (a folder that cannot be made, a file
// missing after it was written) are counted in the result and the run goes on. A missing
// payload resource, a file that cannot be created and a write that stores nothing raise
// an Exception and end the run at once; the lines logged so far stay, the last naming the
// file that failed.
#pragma once

#include "Manifest.h"
#include "TerminalPlatform.h"
#include "base/TextList.h"
#include "base/WinFile.h"

#include <cstdint>
#include <functional>
#include <vector>
#include <windows.h>

// Appends one line to the copy log.
using TInstallLog = std::function<void(const Text& line)>;

// What an installation run works on; the caller owns all of it.
struct TInstallRun {
    // The MT4 manifest's lines ("list"); empty lines are skipped. Pass an empty list for a
    // package without one.
    const TextList& ManifestList;
    // The MT5 manifest's lines ("list5"), read the same way; nullptr: the package has none,
    // and MT5 folders get nothing.
    const TextList* Manifest5List = nullptr;
    // Parallel lists from discovery: entry k of OriginFolderList is an installation folder,
    // entry k of DataFolderList its data folder, both with a trailing delimiter. Pass empty
    // lists when discovery made none: no folder then has a pair.
    const TextList& OriginFolderList;
    const TextList& DataFolderList;
    // Receives "Extracting ... <folder><file>" before each file; may be empty.
    TInstallLog Log;
    // The module holding the payload resources; nullptr: this executable.
    HMODULE Module = nullptr;
};

// What a run reports back besides its log lines.
struct TInstallResult {
    // Files of the package that could not be written: a folder that could not be made, or
    // a file missing after it was written. The run went on after each.
    int32_t FilesMissing = 0;
};

// Writes every manifest entry into the target folder (with or without a trailing
// delimiter), each into the subfolder its type has in this layout, creating folders as
// needed. A file that exists already is replaced in one step by a complete copy, written
// and flushed beside it under a hidden temporary name; a new file is written in place and
// removed again if its writing fails. So a failure leaves the user's old file as it was
// and no partly written file anywhere. The messages are those of a plain create-always
// write: "Cannot create file "<path>". <reason>" where that would fail (read-only, hidden
// or system file, file held open by another program, folder in the way, refused name),
// and "Stream write error in file "<path>". <reason>" for a write that stores nothing.
//
// A file that another program has in use but allows to rename (a DLL a running terminal
// has loaded) is replaced too: the old file is renamed aside in its folder, hidden, under a
// name of install/AsideName.h, the new one moved in under the real name, and the old one
// deleted when nothing holds it, else marked for deletion at the next restart. If the new
// file cannot be moved in, the old one goes back under its name. Files renamed aside by
// earlier runs are removed from each folder the run writes into, when nothing holds them.
//
// Links are not followed blindly: on Windows every existing level of a file's path from
// the target folder down, the file included, is examined before the file is written, and
// a junction or symbolic link whose owner IsTrustedLinkOwner does not accept fails as a
// file that cannot be created, with the system's text for ERROR_UNTRUSTED_MOUNT_POINT.
// The folder levels stay open, without delete sharing, until the package is written into
// the target. Under Wine, where every file reports the user as owner, links are followed.
TInstallResult InstallPackageInto(const Text& target, TFolderLayout layout, const TInstallRun& run);

// The same for a folder of that platform, with that platform's manifest: an MT4 folder
// exactly as above with ManifestList; an MT5 folder with Manifest5List in the MT5 layout
// (`layout` not asked; nothing is written when the run has no MT5 manifest).
TInstallResult InstallPackageInto(const Text& target, TPlatform platform, TFolderLayout layout,
                                  const TInstallRun& run);

// A folder checked in the destination list and the platform decided for it.
struct TCheckedFolder {
    Text Folder;
    TPlatform Platform = TPlatform::MT4;
};

// For each checked folder, in list order, with its platform's manifest: its paired data
// folder first, then the folder itself. An MT4 pair: the data folder in NewLayout, the
// folder in NewLayout when it holds a "MQL4" folder, else in OldLayout. An MT5 pair: both
// in the MT5 layout. The data folder gets only the entries whose type
// WrittenIntoDataFolder accepts (no sounds: terminals play them only from the installation
// folder); the folder itself gets every entry. InstallPackageInto writes every entry.
TInstallResult InstallCheckedFolders(const std::vector<TCheckedFolder>& checkedFolders,
                                     const TInstallRun& run);
// Every folder as an MT4 folder.
TInstallResult InstallCheckedFolders(const std::vector<Text>& checkedFolders,
                                     const TInstallRun& run);

// What the folder (with or without a trailing delimiter) holds: "terminal64.exe" and
// "terminal.exe" as files, "MQL4" and "MQL5" as folders (links followed).
TFolderSigns ReadFolderSigns(const Text& folder);

// Whether a junction or symbolic link may be followed by the copy step: its owner (a SID in
// text form) is Administrators, SYSTEM or TrustedInstaller, as RedirectionGuard demands.
bool IsTrustedLinkOwner(const Text& ownerSid);

// FolderExists and FileExists (base/WinFile.h) are the existence tests of the run.
