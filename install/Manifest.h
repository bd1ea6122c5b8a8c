// The package manifest and the two folder layouts of a terminal. Pure text rules: no
// Windows headers, so they build natively and can be fuzzed.
//
// A manifest line reads "type:resource file name", as in "ea:ea1 Pilot-Pack.ex4". The
// only separators are ":" and the space; nothing is trimmed, tabs are ordinary characters.
#pragma once

#include "base/Text.h"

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

// The folder layout of a terminal: NewLayout (build 600 and later) keeps programs and
// files under "MQL4", OldLayout under "experts". Carried as a flag, true for NewLayout.
enum class TFolderLayout : bool { OldLayout = false, NewLayout = true };

// The subfolder of the target folder that an entry of this type is written into:
// relative, "\" between levels, no leading or trailing delimiter; empty means the target
// folder itself. The type is matched exactly (letter case and spaces count); a type not in
// the table goes to "MQL4" in NewLayout and to the target folder itself in OldLayout.
Text SubfolderForType(TextView type, TFolderLayout layout);
