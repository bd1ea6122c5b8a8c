// Where the package already is, and taking it away again, with no state kept: the installer
// carries its own file list and its own bytes (and those of the earlier releases it knows),
// so every file at a path its manifest names can be judged by what it holds.
//
// The window and an unattended run share one TInstallRun (Installer.h) for judging,
// removing and installing.
#pragma once

#include "Installer.h"
#include "PackageState.h"

#include <span>
#include <vector>

// What the file at the path holds, compared with the package's bytes for its line: the
// size first (of the file opened for reading), the bytes only where the size matches (and
// the SHA-256 against the earlier releases only where one of their sizes matches). A folder
// of that name is Foreign; a file that cannot be opened or read is Foreign too, with the
// system's error in readError (else ERROR_SUCCESS).
TFileMatch MatchTargetFile(const Text& path, std::span<const uint8_t> bytes,
                           const TEarlierReleases* earlier, DWORD& readError);

// The state of the package in the checked terminal: every file its platform's manifest
// names, in each of its target folders (TargetFoldersOf).
TPackageState JudgeTerminal(const TCheckedFolder& terminal, const TInstallRun& run);

// Removes one file of a target folder: the only way a removal deletes or renames a file.
// The file is deleted; one that a running program has loaded (a terminal keeps its experts'
// DLLs loaded) is renamed aside in its folder (install/AsideName.h), hidden, and deleted
// when nothing holds it any more, else at the next restart. A file that cannot go (access
// denied, a read-only file, a file held open by another program, a name the file system
// refuses) raises "Cannot remove file "<path>". <reason>". Another program's hold on the
// file (install/FileLock.h) is waited for at each step, the open, the deletion and the
// rename aside, with the wait of `retry`; a hold past the wait that the caller gives up on
// raises the same way, the file left where it is.
void RemoveTargetFile(const Text& path, TLockRetry& retry);

// What a removal reports besides its log lines.
struct TRemoveResult {
    int32_t FilesRemoved = 0;
    // Files at the package's paths with other bytes: left where they are, each named in the
    // log.
    int32_t FilesKept = 0;
};

// For each checked terminal in order, each of its target folders in order (the data folder
// first): every file at a path of its platform's manifest that holds this package's bytes
// or an earlier release's is removed ("Removed ... <path>" before it goes); one with other
// bytes stays ("Kept ... <path> (not this product's file)"). Then the folders that the
// manifest's file names create below their types' subfolders are removed where they are
// empty, innermost first ("Removed folder ... <folder>"); the terminal's own folders never.
// The first file that cannot be removed or read raises and ends the run: nothing after it
// is touched. A file another program holds is waited for as run.Locks says, its reading
// and its deletion sharing one wait.
TRemoveResult RemoveCheckedFolders(const std::vector<TCheckedFolder>& terminals,
                                   const TInstallRun& run);
