// libFuzzer target: any bytes as origin.txt. The line found over the text must be the one
// found over its split lines, a line of the decoded text, and never blank.
#include "base/TextDecode.h"
#include "discovery/OriginFile.h"

#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const Text line = OriginLineOfBytes(bytes, true);
    if (line != OriginLine(DecodeLines(bytes)))
        std::abort();
    if (!line.empty() && (IsBlankLine(line) || line.find_first_of(u"\r\n") != Text::npos))
        std::abort();
    // The beginning of a longer file gives the whole file's line or nothing.
    const Text cut = OriginLineOfBytes(bytes, false);
    if (!cut.empty() && cut != line)
        std::abort();
    return 0;
}
