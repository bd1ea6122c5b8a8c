// The command line of orvane-pack. Windows-free.
#pragma once

#include "base/Text.h"

#include <span>
#include <string>
#include <vector>

enum class TPackMode { Pack, Check, Show, Init, Preview, Help, Version };

struct TPackOptions {
    TPackMode mode = TPackMode::Pack;
    Text package; // --package DIR: the shorthand for the package paths below
    Text appinfo;
    Text list;  // the MetaTrader 4 manifest (LIST); empty: none
    Text list5; // the MetaTrader 5 manifest (LIST5); empty: none
    Text payload;
    Text icon;   // empty: the stub's icon stays
    Text banner; // empty: the stub's banner stays
    Text stub;   // empty: the bare stub beside the tool
    Text out;
    Text show;    // the executable of --show
    Text preview; // the folder --preview writes the page pictures into
    Text lang;    // --preview --lang: the language the pages are drawn in; empty: English
    // --languages: the tags, comma-separated, of the languages the installer carries besides
    // English; empty: all the stub's.
    Text languages;
    Text company;   // CompanyName of the installer's version resource; empty: none
    Text copyright; // LegalCopyright of the installer's version resource; empty: none
    Text init;      // --init: the package folder to make
    Text from;      // --init: a folder holding MQL4, MQL5 or both, or one of them
    Text name;      // --init: the product's name; empty: taken from the folder
    // --previous OLD (may repeat): earlier installers or package folders whose files the
    // installer records, so that it knows them as an earlier release of its product.
    std::vector<Text> previous;
    bool force = false; // --init: replace a package already in the folder
    bool strict = false;
};

// Reads the arguments (without the program's name). Options take their value as the next
// argument or after "=": --out x.exe, --out=x.exe. Raises an Exception with a one-line
// message for an unknown or repeated option, a missing value or a missing required option.
// --package DIR stands in for --appinfo, --list, --list5 and --payload; ApplyPackageFolder
// fills them in once the folder's files are known. A package needs --list, --list5 or both.
TPackOptions ParsePackArguments(std::span<const Text> args);

// Fills the package paths that no long option gave from --package DIR: DIR\APPINFO,
// DIR\payload, DIR\LIST5 when DIR holds it, DIR\LIST when DIR holds it or there is no
// LIST5 (so a folder without either is told its LIST is missing), and the icon and banner
// when DIR holds exactly one file ending in
// ".ico", and one ending in ".jpg" or ".jpeg" (letter case ignored). fileNames are the
// names of the files directly in DIR. Two or more of a kind that no long option replaces
// raise an Exception naming them. Without --package nothing changes.
void ApplyPackageFolder(TPackOptions& options, std::span<const Text> fileNames);

// The tags of --languages: trimmed, empty ones dropped; none for an empty value.
std::vector<std::string> LanguageList(const Text& languages);

// The usage text printed by --help and after a wrong command line.
Text PackUsage();
