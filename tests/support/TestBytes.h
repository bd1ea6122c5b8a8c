// Byte strings of texts as files and registry values hold them (Windows-free).
#pragma once

#include "base/Text.h"

#include <cstdint>
#include <vector>

// The UTF-16 bytes of a text, little-endian unless bigEndian, after the byte-order mark
// (FF FE, or FE FF big-endian) when withMark.
std::vector<uint8_t> Utf16Bytes(TextView text, bool bigEndian = false, bool withMark = false);
// The UTF-8 bytes of a text, after the byte-order mark (EF BB BF) when withMark.
std::vector<uint8_t> Utf8Bytes(TextView text, bool withMark = false);
