// Names of old files that the copy step renamed aside because another program had them
// loaded (a terminal keeps the DLLs of its experts loaded). Pure text rules: no Windows
// headers, so they build natively.
//
// "Pilot-Pack.dll" is renamed aside as "Pilot-Pack.dll.~orv3f9a0c12be47.old": the file's
// own name, then ".~orv", twelve lower-case hexadecimal digits that make the name unique,
// and ".old". The terminal never loads it under that name, and the next installation into
// the folder knows it as a leftover of its own by that pattern alone.
#pragma once

#include "base/Text.h"

#include <cstdint>

// The aside name of a file name (no folder), made unique by the low 48 bits of tag.
Text AsideFileName(TextView fileName, uint64_t tag);

// Whether a name (no folder) is an aside name that AsideFileName gives for some non-empty
// file name: exactly the pattern, digits in lower case.
bool IsAsideFileName(TextView name);
