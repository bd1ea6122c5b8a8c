// libFuzzer target: any bytes as origin.txt.
//
// Properties:
//   - the line found over the text is the one that deleting the blank lines from the last
//     to the first and taking the first remaining line gives, over the decoded lines;
//   - it is a whole line of the decoded text, never blank, and holds no CR or LF;
//   - the same text saved as UTF-16LE or UTF-8 with a byte-order mark gives the same line;
//   - the beginning of a longer file gives the whole file's line or nothing.
#include "FuzzSupport.h"
#include "base/TextDecode.h"
#include "discovery/OriginFile.h"
#include "tests/discovery/OriginLineOracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const Text decoded = DecodeText(bytes);
    const std::vector<Text> lines = SplitLines(decoded);

    const Text line = OriginLineOfBytes(bytes, true);
    FUZZ_CHECK(line == LiteralOriginLine(lines), "line", line);
    if (!line.empty()) {
        FUZZ_CHECK(!OracleBlankLine(line) && line.find_first_of(u"\r\n") == Text::npos, "line",
                   line);
        FUZZ_CHECK(std::find(lines.begin(), lines.end(), line) != lines.end(), "line", line);
    }

    // Another encoding of the same text.
    std::vector<uint8_t> utf16{0xFF, 0xFE};
    for (char16_t ch : decoded) {
        utf16.push_back(static_cast<uint8_t>(ch & 0xFF));
        utf16.push_back(static_cast<uint8_t>(ch >> 8));
    }
    FUZZ_CHECK(OriginLineOfBytes(utf16, true) == line, "line", line);
    const std::string utf8 = "\xEF\xBB\xBF" + ToUtf8(decoded);
    const Text fromUtf8 =
        OriginLineOfBytes({reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size()}, true);
    FUZZ_CHECK(fromUtf8 == WellFormed(line), "line", line, "from UTF-8", fromUtf8);

    const Text cut = OriginLineOfBytes(bytes, false);
    FUZZ_CHECK(cut.empty() || cut == line, "line", line, "cut", cut);
    return 0;
}
