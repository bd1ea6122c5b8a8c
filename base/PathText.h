// Folder path rules shared by discovery and installation.
#pragma once

#include "Text.h"

// Appends "\" unless the text already ends in "\"; an empty text becomes "\".
Text IncludeTrailingDelimiter(TextView path);

// The text up to its last "\" or ":"; that "\" is dropped unless it is the first
// character or directly follows another "\" or a ":". C:\MT4\terminal.exe gives C:\MT4,
// C:\terminal.exe gives C:\.
Text ExtractFileDir(TextView path);
