// The installation folder that a terminal data folder's origin.txt names. Windows-free, so
// the rule can be tested and fuzzed natively.
#pragma once

#include "base/Text.h"

#include <cstddef>
#include <cstdint>
#include <span>

// True when the line holds nothing but characters with a code of 32 or below.
bool IsBlankLine(TextView line);

// The origin line of a whole text whose lines end at CR LF, a lone CR or a lone LF: going
// from the last line to the first, every blank line is deleted; the first remaining line
// is given unchanged, spaces around it included, or the empty text when no line remains.
// Deleting the blank lines and taking the first that remains is taking the first line that
// is not blank, so the text is read once without building the list of lines: a file of
// millions of blank lines costs no more than its text.
Text OriginLine(TextView text);

// origin.txt is read whole up to this size. A larger file is read only this far; its last
// line may then be cut, so it is ignored.
constexpr size_t kOriginFileReadLimit = 16 * 1024 * 1024;

// The origin line of origin.txt's bytes: a UTF-8, UTF-16LE or UTF-16BE byte-order mark
// decides the encoding, else the active ANSI code page; a NUL ends the text. With
// wholeFile false the bytes are only the beginning of the file, and the text after the
// last line break, which may be a cut line, does not count.
Text OriginLineOfBytes(std::span<const uint8_t> bytes, bool wholeFile);
