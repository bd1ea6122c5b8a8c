// The wizard's command line for unattended installs: splitting it as Windows splits a
// program's command line, and reading the switches setup tools share (/SILENT,
// /VERYSILENT, /SUPPRESSMSGBOXES, /DIR=, /LOG=, /LANG=, /HELP) and those of an update and a
// removal (/UPDATE, /REMOVE). Pure text rules: no Windows
// headers, so they build natively.
#pragma once

#include "base/Text.h"

#include <cstdint>
#include <vector>

// The arguments of a command line after the program's own name, split by the rules of
// CommandLineToArgvW: the name is taken up to its closing quote (when it begins with one)
// or up to the first space or tab, with no escapes; then arguments are separated by spaces
// and tabs outside quotes, 2n backslashes before a quote give n backslashes and the quote
// opens or closes quoting, 2n+1 give n backslashes and a literal quote, backslashes before
// anything else stay as they are, and inside quotes a doubled quote gives one literal quote.
//   prog /DIR="C:\Program Files\X" -> /DIR=C:\Program Files\X
//   "C:\a b\prog.exe" /LOG=x.log   -> /LOG=x.log
std::vector<Text> SplitCommandLine(TextView commandLine);

// How the wizard runs.
enum class TSetupMode {
    Interactive, // the window as the trader drives it
    Silent,      // the window goes through its pages by itself and asks nothing
    VerySilent,  // the same work with no window at all
};

// Exit codes of a run given switches (those of Inno Setup where they fit). Without
// arguments the wizard always ends with 0.
enum TSetupExitCode : int32_t {
    SetupInstalled = 0,
    SetupCouldNotStart = 1, // unknown switch, bad value, log file, no manifest: nothing written
    SetupCancelled = 2,     // cancelled (or the window closed) before the copy began
    SetupCopyFailed = 4,    // a file could not be written (or, removing, removed)
    SetupNothingToDo = 7,   // no terminal found and no /DIR; with /UPDATE or /REMOVE: the
                            // product is found nowhere
};

// The switches of one command line.
struct TSetupSwitches {
    TSetupMode Mode = TSetupMode::Interactive;
    bool SuppressMsgBoxes = false;
    bool Help = false;
    // /REMOVE: the wizard takes the product away again (remove mode). /UPDATE: it installs
    // only into the terminals that hold the product already, in any state.
    bool Remove = false;
    bool Update = false;
    // /DIR values in the order given (quotes removed by the splitting).
    std::vector<Text> Folders;
    // /LOG value; empty: no log file.
    Text LogFile;
    // /LANG value, a language tag ("de", "pt-BR"); empty: the display language decides.
    Text Language;
    // The first problem found ("Unknown switch: /X", ...); empty when the line is good. The
    // switches before and after it are still read, so that /LOG and /SUPPRESSMSGBOXES
    // decide where the problem is reported.
    Text Error;

    bool Unattended() const { return Mode != TSetupMode::Interactive; }
};

// Reads the arguments (as SplitCommandLine gives them). A switch begins with "/" or "-";
// names are matched without regard to letter case; /DIR, /LOG and /LANG take a value after
// "=", the others none. /DIR may repeat; /VERYSILENT wins over /SILENT; /REMOVE and /UPDATE
// exclude each other. A value that is empty or holds a quote (a path cannot: a quote left in
// a value comes from a folder written with a trailing backslash before its closing quote,
// "C:\X\"), a second /LOG or /LANG, a value given to
// a switch that takes none, and any argument that is no known switch are errors.
TSetupSwitches ParseSetupSwitches(const std::vector<Text>& arguments);

// The text of /HELP: one line per switch, then the exit codes; the language tags, when
// given, after the /LANG line.
Text SetupSwitchesHelp(TextView languages = {});
