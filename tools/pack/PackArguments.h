// The command line of orvane-pack. Windows-free.
#pragma once

#include "base/Text.h"

#include <span>

enum class TPackMode { Pack, Check, Show, Preview, Help, Version };

struct TPackOptions {
    TPackMode mode = TPackMode::Pack;
    Text appinfo;
    Text list;
    Text payload;
    Text icon;   // empty: the stub's icon stays
    Text banner; // empty: the stub's banner stays
    Text stub;   // empty: the bare stub beside the tool
    Text out;
    Text show;      // the executable of --show
    Text preview;   // the folder --preview writes the page pictures into
    Text company;   // CompanyName of the installer's version resource; empty: none
    Text copyright; // LegalCopyright of the installer's version resource; empty: none
    bool strict = false;
};

// Reads the arguments (without the program's name). Options take their value as the next
// argument or after "=": --out x.exe, --out=x.exe. Raises an Exception with a one-line
// message for an unknown or repeated option, a missing value or a missing required option.
TPackOptions ParsePackArguments(std::span<const Text> args);

// The usage text printed by --help and after a wrong command line.
Text PackUsage();
