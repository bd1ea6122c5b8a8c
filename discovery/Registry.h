// Reading the registry values that name the Program Files and the roaming
// application-data folders.
#pragma once

#include "base/Text.h"

#include <cstdint>
#include <variant>
#include <windows.h>

// A registry value as the discovery uses it: unassigned (the key is missing or cannot be
// read), a text, or a 32-bit integer.
using TRegistryValue = std::variant<std::monostate, Text, int32_t>;

// The empty text, the text itself, or the integer's decimal digits.
Text RegistryValueText(const TRegistryValue& value);

// The registry view the wizard reads. MetaTrader 4 is a 32-bit program: on 64-bit Windows
// its installation is recorded in the 32-bit view and lives in the 32-bit Program Files
// folder, so the 64-bit build reads that view as the 32-bit build does by itself.
#ifdef _WIN64
constexpr REGSAM kRegistryView = KEY_WOW64_32KEY;
#else
constexpr REGSAM kRegistryView = 0;
#endif

// Reads the value valueName of the key keyPath (beginning with "\") below rootKey.
// A key that does not exist or cannot be read gives an unassigned value. Strings and
// expandable strings give their text as stored (not expanded, ending at the first NUL),
// 32-bit integers the integer, binary values their bytes read as UTF-16LE text up to the
// first NUL. A missing value, a value of any other type and a value whose data cannot be
// read raise an Exception with the system's message for ERROR_CANTREAD; a key that can no
// longer be opened after it was found raises one with the system's message for the reason.
TRegistryValue ReadRegistryValue(HKEY rootKey, const Text& keyPath, const Text& valueName);

// ProgramFilesDir of HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion, as
// text; empty when the key does not exist.
Text GetProgramFilesDir();
// AppData of HKEY_CURRENT_USER\...\Explorer\Shell Folders, as text; empty when the key
// does not exist.
Text GetAppDataDir();
