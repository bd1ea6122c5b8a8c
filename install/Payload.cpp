#include "Payload.h"
#include "base/Exception.h"
#include "base/TextDecode.h"
#include "base/WinSystem.h"

TPayloadView OpenPayloadResource(const Text& name, HMODULE module) {
    // FindResourceW would take "#5" for the numbered resource 5, and an empty text is no
    // name at all.
    if (name.empty() || name.front() == u'#')
        throw Exception(FormatText(u"Resource %s not found", {name}));
    const std::span<const uint8_t> bytes = ResourceBytes(module, name);
    return {bytes.data(), bytes.size()};
}

TextList LoadManifest(HMODULE module) {
    const TPayloadView view = OpenPayloadResource(u"list", module);
    TextList lines;
    for (Text& line : DecodeLines(view.Bytes()))
        lines.Add(std::move(line));
    return lines;
}
