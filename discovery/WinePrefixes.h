// The terminals of other Wine prefixes, as this process sees them under Wine: whether it
// runs under Wine at all, the prefixes below the Unix home folder other than its own, the
// origin.txt pairs of each (their installation folders translated through that prefix's
// own drive letters) and the folders whose walks find its terminals. On Windows none of
// this reads a single folder.
#pragma once

#include "base/TextList.h"
#include "discovery/WinePrefix.h"

#include <optional>
#include <vector>

// What this process knows of the Wine it runs under.
struct TWineHost {
    bool UnderWine = false;
    // The Unix home folder ("Z:\home\name\"), from WINEHOMEDIR; empty when not known.
    Text HomeFolder;
    // This process's own prefix as WINECONFIGDIR names it ("Z:\...\"); may be empty.
    Text OwnPrefix;
    // WINEDATADIR as it stands: tells where the running Wine is installed.
    Text DataDir;
};

// Under Wine when ntdll exports wine_get_version (Windows' ntdll does not), unless a test
// has said otherwise with SetWineHostForTesting.
bool RunsUnderWine();
TWineHost ReadWineHost();

// Makes RunsUnderWine answer `underWine` (a test of the wizard "on Windows" while it runs
// under Wine); nothing gives the real answer again.
void SetWineHostForTesting(std::optional<bool> underWine);

// Another prefix and what the wizard needs of it.
struct TWinePrefix {
    // Its folder, with a trailing delimiter ("Z:\home\name\.mt5\").
    Text Folder;
    // The label of its terminals in the list ("~/.mt5").
    Text Label;
    // Its Wine (a path of this process), or empty when none is found: then its terminals
    // cannot be started at Finish.
    Text Wine;
    // Its drive letters: what each of its dosdevices links reaches.
    std::vector<TDriveMapping> Drives;
};

// The prefixes where the common tools keep them (PrefixLocations), in that order, without
// the prefix this process runs in and without repeats. Only the listed locations are read:
// the home folder is listed for its ".wine*" names, never walked. A location that cannot
// be read, and a folder that is not a prefix, give nothing.
std::vector<TWinePrefix> FindOtherPrefixes(const TWineHost& host);

// Appends the pairs of the prefix's terminal data folders (every user's, both spellings),
// as PairDataFolders does for this process's own, each installation folder translated to
// a path of this process; a pair whose folder does not translate is left out. A data folder
// whose origin.txt cannot be read is passed over: a broken prefix gives what it can, and no
// message.
void PairPrefixDataFolders(const TWinePrefix& prefix, TextList& dataFolders,
                           TextList& originFolders);

// The folders walked for the prefix's terminals, by the rules for this process's own: its
// 32-bit Program Files folder ("Program Files (x86)", else "Program Files"), then, when the
// package has MT5 files, "Program Files" when that is another folder. Only folders that
// exist.
std::vector<Text> PrefixWalkFolders(const TWinePrefix& prefix, bool mt5);
