// What --init makes of a vendor's MQL4 and MQL5 folders: which files go into the package,
// under which type, resource name and file name, and the APPINFO, LIST and LIST5 texts.
// Windows-free; the tool lists and copies the files (InitPackage.cpp).
#pragma once

#include "PackChecks.h"
#include "base/Text.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The manifest type whose subfolder is "MQL4\<folder>" (MetaTrader 4's new layout) or
// "MQL5\<folder>" (MetaTrader 5's layout): "Experts" gives "ea", MetaTrader 5's "Shared
// Projects" "project" and "Profiles\Templates" "template"; letter case ignored; nothing for
// a folder that the platform's type table does not know. Read from the type table itself,
// so the two never disagree.
std::optional<Text> TypeForSubfolder(TextView folder, TPlatform platform = TPlatform::MT4);

// "MQL4" or "MQL5": the folder of a platform's programs.
TextView MqlFolderName(TPlatform platform);

// A file of the vendor's folder: its path below the MQL4 or MQL5 folder, "\" between
// levels; or, beside them, below the folder that holds them ("templates\Aurora.tpl",
// "Sounds\alert.wav"), where a terminal's data and installation folders keep chart
// templates (MetaTrader 4) and sounds (both).
struct TVendorFile {
    Text path;
    uint64_t size = 0;
    TPlatform platform = TPlatform::MT4; // MQL5: MetaTrader 5
    bool beside = false;                 // path below the folder holding MQL4 and MQL5
};

// One file of the package: one line of LIST or LIST5 and one file of the payload folder.
struct TPackageEntry {
    Text type;         // from the file's first folder below MQL4 or MQL5
    Text resourceName; // the payload file's name
    Text fileName;     // the path below the type's folder, as the manifest writes it
    Text source;       // TVendorFile::path
    uint64_t size = 0;
    TPlatform platform = TPlatform::MT4;
    bool beside = false; // TVendorFile::beside
};

struct TLeftOut {
    Text path;   // TVendorFile::path
    Text reason; // why no manifest line can place it
    TPlatform platform = TPlatform::MT4;
    bool beside = false; // TVendorFile::beside
};

struct TPackagePlan {
    std::vector<TPackageEntry> entries; // MetaTrader 4's, then 5's; each by path
    std::vector<TLeftOut> leftOut;      // in the same order
    bool Has(TPlatform platform) const;
};

// Sorts the files by platform (MQL4 first) and path (letter case ignored, then exactly),
// so the listing order of the folders does not matter, and gives each file that a type of
// its platform places a resource name, unique across both manifests:
//  - made of the file's own name: ASCII letters and digits in lower case, "." and "-"
//    kept, every other character (spaces, "_", non-ASCII letters) one "_" for a run of
//    them; the part before the first "." without "_" at its ends and cut to 48 characters,
//    "file" when nothing is left of it; the rest without "." or "_" at its end;
//  - made unique, letter case ignored, by "-2", "-3", ... before the first "." in sorted
//    order, and the same way kept clear of the wizard's own resources (APPINFO, LIST,
//    BANNER) and of Windows device names (CON, NUL, COM1, ...), which no payload file can
//    bear.
// So a name holds no space, no ":" and no "#" in front: the manifest splits it back and the
// loader finds it.
// A file's type is that of the deepest folder of the type table it lies in ("Experts",
// MetaTrader 5's "Profiles\Templates"), its file name the path below that folder. A file
// that no such folder holds (directly in MQL4 or MQL5, or in a folder the table does not
// know) is filed by its kind (TypeForFileKind: a .tpl as template, a .wav as sound) under
// its path below its first folder; a file beside MQL4 and MQL5 under "templates" is
// MetaTrader 4's template, under "Sounds" its platform's sound, with its path below that
// folder. A file beside both platforms' folders is listed in both manifests under one
// resource. Other files, "templates" beside MQL5 alone, and file names the checks refuse
// are left out with the reason.
TPackagePlan PlanPackage(std::span<const TVendorFile> files);

// The summary --init prints: per type in the type table's order, the number of files and
// their bytes, then the totals; one line each. A plan with MetaTrader 5 files has a line
// naming the manifest above each platform's types.
Text DescribePlan(const TPackagePlan& plan);

// The APPINFO text for a product: every key of [General] under a one-line comment, the
// four name texts from the product's name, the version 1.0, the other texts empty, the
// colours and font sizes at the wizard's own defaults. CR LF after every line.
Text ComposeAppInfo(TextView productName);

// The text of the platform's manifest (LIST or LIST5): one "type:resource file name" line
// per entry of that platform, CR LF after every line.
Text ComposeList(std::span<const TPackageEntry> entries, TPlatform platform = TPlatform::MT4);

// The bytes of a text as UTF-8 with a byte-order mark: what the wizard reads as written,
// whatever the user's ANSI code page.
std::vector<uint8_t> Utf8WithByteOrderMark(TextView text);
