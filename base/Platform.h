// The few platform services the Windows-free code needs. On Windows they are the
// system's own (CompareStringW, CharUpperBuffW, MultiByteToWideChar with CP_ACP);
// the native build supplies plain stand-ins so the rules can be tested and fuzzed.
#pragma once

#include "Text.h"

// Locale-aware comparison ignoring letter case, user's default locale:
// negative, zero or positive.
int CompareTextIgnoreCase(TextView a, TextView b);

// The platform's upper-case mapping.
Text UpperCase(TextView text);

// Bytes in the system's active ANSI code page.
Text DecodeAnsi(std::string_view bytes);
