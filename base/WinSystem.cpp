#include "WinSystem.h"
#include "Exception.h"

#include <string>
#include <vector>

namespace {

[[noreturn]] void RaiseResourceNotFound(const Text& name) {
    throw Exception(FormatText(u"Resource %s not found", {name}));
}

} // namespace

Text SystemErrorMessage(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    Text text = length ? FromW(buffer, length) : Text();
    if (buffer)
        LocalFree(buffer);
    // Trailing white space and full stops go; the error box adds its own full stop.
    while (!text.empty() && (text.back() <= u' ' || text.back() == u'.'))
        text.pop_back();
    if (text.empty())
        text = u"System Error.  Code: " + FromUtf8(std::to_string(code));
    return text;
}

std::span<const uint8_t> ResourceBytes(HMODULE module, const Text& name, const wchar_t* type) {
    HRSRC info = FindResourceW(module, W(name), type);
    if (!info)
        RaiseResourceNotFound(name);
    const DWORD size = SizeofResource(module, info);
    HGLOBAL loaded = LoadResource(module, info);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    // A resource of 0 bytes may have no address: it is an empty view.
    if (!data && size > 0)
        RaiseResourceNotFound(name);
    return {static_cast<const uint8_t*>(data), data ? size_t{size} : 0};
}

bool HasResource(HMODULE module, const Text& name, const wchar_t* type) {
    return FindResourceW(module, W(name), type) != nullptr;
}

Text EnvironmentVariable(const wchar_t* name) {
    std::vector<wchar_t> buffer(256);
    for (;;) {
        const DWORD length =
            GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return Text();
        if (length < buffer.size())
            return FromW(buffer.data(), length);
        buffer.resize(length);
    }
}
