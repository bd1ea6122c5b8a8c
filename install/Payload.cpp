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

namespace {

// The resource name as the messages spell it: in small letters ("Resource list not found").
Text ManifestName(TPlatform platform) {
    return platform == TPlatform::MT5 ? u"list5" : u"list";
}

} // namespace

TextList LoadManifest(HMODULE module) {
    return LoadManifest(TPlatform::MT4, module);
}

TPackageKind PackageKindOf(HMODULE module) {
    return PackageKindFor(HasResource(module, ManifestName(TPlatform::MT4)),
                          HasResource(module, ManifestName(TPlatform::MT5)));
}

TextList LoadManifest(TPlatform platform, HMODULE module) {
    const TPayloadView view = OpenPayloadResource(ManifestName(platform), module);
    TextList lines;
    for (Text& line : DecodeLines(view.Bytes()))
        lines.Add(std::move(line));
    return lines;
}

TEarlierReleases LoadEarlierReleases(HMODULE module) {
    if (!HasResource(module, kEarlierReleasesResource))
        return {};
    const TPayloadView view = OpenPayloadResource(kEarlierReleasesResource, module);
    return TEarlierReleases(
        ParseReleaseRecord(std::string_view(reinterpret_cast<const char*>(view.data), view.size)));
}
