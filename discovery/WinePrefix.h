// The rules for the terminals of other Wine prefixes, Windows-free so that they are tested
// natively: where the common tools keep their prefixes below the Unix home folder, what
// makes a folder a prefix, which folders of a prefix are read, how a path of that prefix's
// own drives becomes a path this process can write (through drive Z:, the Unix root), the
// label naming a prefix in the list, and the Unix command that starts a terminal in it.
//
// Paths here are this process's Windows paths ("Z:\home\name\.mt5\"); Unix paths
// ("/home/name/.mt5") appear only where a Unix program is given one.
#pragma once

#include "base/Text.h"

#include <optional>
#include <span>
#include <vector>

// Where prefixes are looked for, relative to the home folder with "\" between names.
struct TPrefixLocations {
    // Folders that are prefixes themselves when they are one ("\.mt5").
    std::vector<Text> Folders;
    // Folders of the home folder whose names begin so (".wine" for "~/.wine*").
    std::vector<Text> HomeNamePrefixes;
    // Folders each of whose subfolders may be a prefix (Bottles' "bottles" folder).
    std::vector<Text> Parents;
};
const TPrefixLocations& PrefixLocations();

// The home folder from Wine's WINEHOMEDIR ("\??\Z:\home\name"): "Z:\home\name\", with a
// trailing delimiter; the empty text for a value that names no folder of a drive.
Text HomeFolderOfWineDir(TextView wineDir);

// An entry of a folder listing.
struct TPrefixFolderEntry {
    Text Name;
    bool IsDirectory = false;
};

// A folder is a prefix when it holds the folder drive_c and the file system.reg (Wine
// writes both names in small letters; a listing through Wine may give either case).
bool IsPrefixListing(std::span<const TPrefixFolderEntry> entries);

// The folders of a prefix whose subfolders are terminal data folders: for each user
// folder name under drive_c\users, the roaming data folder in both spellings
// ("AppData\Roaming" and the older "Application Data"), each + "MetaQuotes\Terminal\".
std::vector<Text> PrefixTerminalDataRoots(const Text& prefix, std::span<const Text> userNames);

// What one drive letter of a prefix reaches, as its dosdevices link was judged: a folder
// of this process ("Z:\home\name\.mt5\drive_c\") or nothing (the link leads out of the
// prefix, to a place other than the Unix root, and is not followed).
struct TDriveMapping {
    char16_t Letter = u'c'; // either case
    Text Root;              // with a trailing delimiter; empty: not followed
};

// A path of the prefix's own drives ("C:\Program Files\MetaTrader 5") as a path this
// process can write ("Z:\home\name\.mt5\drive_c\Program Files\MetaTrader 5"). Nothing
// when the path is not an absolute path on a drive letter, names a drive the prefix does
// not have or does not follow, or holds a "." or ".." step (which could lead out of the
// folder the drive reaches).
std::optional<Text> TranslatePrefixPath(TextView path, std::span<const TDriveMapping> drives);

// The label of a prefix in the destination list: its path below the home folder with "~/"
// and "/" ("~/.mt5", "~/.local/share/bottles/bottles/Trading"); a prefix outside the home
// folder is named by its Unix path, or its own path when it has none.
Text PrefixLabel(const Text& home, const Text& prefix);

// The Unix path of a path on drive Z: ("Z:\home\name\.mt5\" -> "/home/name/.mt5"; "Z:\"
// -> "/"). Nothing for a path on another drive.
std::optional<Text> UnixPathOf(TextView path);

// The prefix (of `prefixes`, each with a trailing delimiter) that holds the folder, or -1.
int PrefixIndexOfFolder(TextView folder, std::span<const Text> prefixes);

// Where the Wine of a prefix may be, in the order it is looked for: for the prefixes of the
// MetaTrader app for macOS, the app's own Wine first; then "wine" in the Unix folders that
// hold programs (a Windows program under Wine sees no Unix PATH: Wine replaces it), and
// beside the data folder of the Wine that runs this process (`wineDataDir` as WINEDATADIR
// gives it, "\??\Z:\usr\share\wine"; may be empty).
std::vector<Text> WineProgramCandidates(const Text& prefix, TextView wineDataDir);

// The command line that starts `program` (a path of this process) in the prefix through
// `env` (`envProgram`, "Z:\usr\bin\env"): "env" WINEPREFIX=<prefix> <wine> <program>, each
// argument quoted. Nothing when one of the paths has no Unix path.
std::optional<Text> PrefixStartCommandLine(const Text& envProgram, const Text& prefix,
                                           const Text& wine, const Text& program);
