// Decoding of every text resource and file the wizard reads.
#pragma once

#include "Text.h"

#include <span>
#include <vector>

// A UTF-8, UTF-16LE or UTF-16BE byte-order mark decides, checked in that order; without
// one the bytes are in the active ANSI code page. The mark is not part of the text and
// a NUL character ends the text.
Text DecodeText(std::span<const uint8_t> bytes);

// UTF-16 code units, little-endian unless bigEndian, up to the first NUL; an odd last byte
// is dropped.
Text DecodeUtf16(std::span<const uint8_t> bytes, bool bigEndian = false);

// Lines end at CR LF, a lone CR or a lone LF; a break at the very end adds no empty line.
std::vector<Text> SplitLines(TextView text);

// DecodeText then SplitLines.
std::vector<Text> DecodeLines(std::span<const uint8_t> bytes);
