// The package manifests and the folder layouts of the terminals. Pure text rules: no
// Windows headers, so they build natively and can be fuzzed.
//
// A package holds up to two manifests with one syntax: "LIST" for MetaTrader 4 terminals
// and "LIST5" for MetaTrader 5 terminals.
//
// A manifest line reads "type:resource file name", as in "ea:ea1 Pilot-Pack.ex4". The
// only separators are ":" and the space; nothing is trimmed, tabs are ordinary characters.
#pragma once

#include "base/Text.h"

#include <cstdint>
#include <optional>
#include <span>

// One line of the manifest, split into its three fields.
struct TManifestEntry {
    Text type;         // the characters before the first ":" of the line
    Text resourceName; // after the first ":" up to the first space that follows it
    Text fileName;     // everything after the first space of the whole line

    bool operator==(const TManifestEntry&) const = default;
};

// Splits one line (of length 1 or more; the installer skips empty lines) into its entry.
// Three independent searches, so a space before the first ":" makes them disagree:
//   "ea:ea1 My File.ex4" -> ea | ea1    | My File.ex4
//   "ea1 x.ex4"          ->    | ea1    | x.ex4         (no ":": empty type)
//   "ea:ea1"             -> ea |        | ea:ea1        (no space: the whole line is the name)
//   "my ea:ea1 x.ex4"    -> my ea | ea1 | ea:ea1 x.ex4
// Never fails.
TManifestEntry ParseManifestLine(TextView line);

// Joins an entry back into a line that ParseManifestLine splits into the same entry, or
// gives nothing when no line does (a resource name with a space, a type with ":", ...).
//
// Parsing loses information in a few places (a leading ":" before an empty type, a space
// or ": " before an empty resource name), so several lines can give one entry; the join
// then picks one spelling, trying in this order:
//   1. an empty resource name: the file name alone, when it holds no space;
//   2. "type:resource file" for a non-empty type without ":" and without space;
//   3. an empty type: "resource file", else ":resource file";
//   4. a type holding a space: the type up to its first space, a space, the file name.
// For every line L of length 1 or more the join exists and gives a line that splits the
// same way: ParseManifestLine(*JoinManifestLine(ParseManifestLine(L))) equals
// ParseManifestLine(L). It gives back L itself when L
//   - holds no space, or
//   - holds no ":" and does not begin with a space ("ea1 x.ex4"), or
//   - has its first space before its first ":" ("my ea:ea1 x.ex4"), or
//   - reads "type:resource file" with a non-empty type and a non-empty resource name
//     (every line a packer writes, "ea:ea1 Pilot-Pack.ex4").
// Other lines can come back in another spelling of the same entry: ":ea1 x.ex4" as
// "ea1 x.ex4", " x" as "x", "ea: ea:x" as "ea:x".
std::optional<Text> JoinManifestLine(const TManifestEntry& entry);

// The folder layout of a terminal: NewLayout (build 600 and later) keeps programs and
// files under "MQL4", OldLayout under "experts". Carried as a flag, true for NewLayout.
enum class TFolderLayout : bool { OldLayout = false, NewLayout = true };

// The subfolder of the target folder that an entry of this type is written into:
// relative, "\" between levels, no leading or trailing delimiter; empty means the target
// folder itself. The type is matched exactly (letter case and spaces count); a type not in
// the table goes to "MQL4" in NewLayout and to the target folder itself in OldLayout.
// Chart templates and sounds lie beside the programs in both layouts: "template" ->
// "templates", "sound" -> "Sounds".
Text SubfolderForType(TextView type, TFolderLayout layout);

// The platform of a terminal folder and of a package's manifest.
enum class TPlatform : uint8_t { MT4, MT5 };

// The raw-data resource that holds the manifest of a platform: "LIST" for MT4, "LIST5" for
// MT5. Resource names are found in any letter case.
TextView ManifestResourceName(TPlatform platform);

// The platform's name for messages: "MetaTrader 4" or "MetaTrader 5".
TextView PlatformName(TPlatform platform);

// The subfolder an entry of this type is written into in a folder of that platform. MT4
// folders have the two layouts above (SubfolderForType(type, layout)); MT5 has one, and
// `layout` is not asked: "ea" -> "MQL5\Experts", "file" -> "MQL5\Files", "image" ->
// "MQL5\Images", "include" -> "MQL5\Include", "indicator" -> "MQL5\Indicators", "library"
// -> "MQL5\Libraries", "log" -> "MQL5\Logs", "preset" -> "MQL5\Presets", "project" ->
// "MQL5\Shared Projects", "script" -> "MQL5\Scripts", "service" -> "MQL5\Services", "other"
// -> the target folder itself (empty), any other type -> "MQL5". Types match exactly, as
// for MT4. Chart templates: "template" -> "MQL5\Profiles\Templates"; sounds: "sound" ->
// "Sounds", as in MT4.
Text SubfolderForType(TextView type, TPlatform platform, TFolderLayout layout);

// The types of a platform's table, in its order: ea, file, image, include, indicator,
// library, log, preset, project, script, (MT5 only:) service, template, sound, other.
std::span<const TextView> ManifestTypes(TPlatform platform);

// Whether entries of this type are written into a data folder too, or only into the
// installation folder: terminals read sounds only from "Sounds" of the folder they are
// started from (the installation folder; MT5 keeps its standard sounds there too, with the
// files no user changes), so a copy in a data folder would never be played. Every other
// type, those not in the table included, goes into both. The same for both platforms.
bool WrittenIntoDataFolder(TextView type);

// Which platforms a package has files for, from the manifests it holds: "LIST" only (or no
// manifest at all, which then fails as a missing "list") is an MT4 package, "LIST5" only an
// MT5 package, both a package for both.
enum class TPackageKind : uint8_t { Mt4Only, Mt5Only, Mt4AndMt5 };

TPackageKind PackageKindFor(bool hasList, bool hasList5);

// Whether a package of that kind has files for terminals of that platform.
bool HasFilesFor(TPackageKind kind, TPlatform platform);
