#include "Payload.h"
#include "base/Exception.h"
#include "base/TextDecode.h"

namespace {

[[noreturn]] void RaiseNotFound(const Text& name) {
    throw Exception(FormatText(u"Resource %s not found", {name}));
}

} // namespace

TPayloadView OpenPayloadResource(const Text& name, HMODULE module) {
    // FindResourceW would take "#5" for the numbered resource 5, and an empty text is no
    // name at all.
    if (name.empty() || name.front() == u'#')
        RaiseNotFound(name);

    HRSRC info = FindResourceW(module, W(name), RT_RCDATA);
    if (!info)
        RaiseNotFound(name);
    const DWORD size = SizeofResource(module, info);
    HGLOBAL loaded = LoadResource(module, info);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data && size > 0)
        RaiseNotFound(name);
    return {static_cast<const uint8_t*>(data), data ? size_t{size} : 0};
}

TextList LoadManifest(HMODULE module) {
    const TPayloadView view = OpenPayloadResource(u"list", module);
    TextList lines;
    for (Text& line : DecodeLines(view.Bytes()))
        lines.Add(std::move(line));
    return lines;
}
