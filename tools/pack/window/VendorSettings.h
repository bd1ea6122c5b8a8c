// What the pack window remembers for the vendor between sessions: the company and the
// copyright of the installers' version resource, which are the same for all of a vendor's
// packages and are not part of a package folder.
#pragma once

#include "base/Text.h"

// Below HKEY_CURRENT_USER.
constexpr const wchar_t* kVendorSettingsKey = L"Software\\Orvane\\Pack";

struct TVendorSettings {
    Text company;
    Text copyright;
};

// The stored settings; empty texts for what is not stored yet.
TVendorSettings LoadVendorSettings();
// Stores the settings; a failure raises an Exception with the system's message.
void SaveVendorSettings(const TVendorSettings& settings);
