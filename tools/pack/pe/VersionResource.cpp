#include "VersionResource.h"
#include "LittleEndian.h"

#include "base/Exception.h"

#include <algorithm>

namespace {

constexpr uint32_t kFixedSignature = 0xFEEF04BD;
constexpr uint32_t kFixedStructVersion = 0x00010000;
constexpr uint32_t kFileFlagsMask = 0x3F; // VS_FFI_FILEFLAGSMASK
constexpr uint32_t kOsNtWindows32 = 0x00040004;
constexpr uint32_t kTypeApplication = 1;
constexpr size_t kFixedSize = 13 * 4;
constexpr uint16_t kEnglishUs = 0x0409;
constexpr uint16_t kUnicodeCodePage = 1200;

// One block of the tree: its key, its value (UTF-16 text, or binary) and its children.
struct TBlock {
    Text key;
    bool text = true;
    std::vector<uint8_t> value;
    uint16_t valueLength = 0; // characters for text, bytes for binary
    std::vector<TBlock> children;
};

void SetWord(std::vector<uint8_t>& out, size_t at, size_t value) {
    if (value > 0xFFFF)
        throw Exception(u"the version resource is larger than 64 KB");
    out[at] = uint8_t(value);
    out[at + 1] = uint8_t(value >> 8);
}

// Blocks, keys and values start on 32-bit boundaries of the resource.
void Align(std::vector<uint8_t>& out) {
    while (out.size() % 4)
        out.push_back(0);
}

void PutText(std::vector<uint8_t>& out, TextView text) {
    for (char16_t ch : text)
        PutWord(out, ch);
    PutWord(out, 0);
}

void WriteBlock(std::vector<uint8_t>& out, const TBlock& block) {
    Align(out);
    const size_t start = out.size();
    PutWord(out, 0); // length, set below
    PutWord(out, block.valueLength);
    PutWord(out, block.text ? 1 : 0);
    PutText(out, block.key);
    if (!block.value.empty()) {
        Align(out);
        out.insert(out.end(), block.value.begin(), block.value.end());
    }
    for (const TBlock& child : block.children)
        WriteBlock(out, child);
    SetWord(out, start, out.size() - start);
}

TBlock StringBlock(const Text& name, const Text& value) {
    TBlock block{
        name, true, {}, static_cast<uint16_t>(std::min<size_t>(value.size() + 1, 0xFFFF)), {}};
    PutText(block.value, value);
    return block;
}

uint32_t High(const TVersionNumber& n) {
    return uint32_t(n[0]) << 16 | n[1];
}
uint32_t Low(const TVersionNumber& n) {
    return uint32_t(n[2]) << 16 | n[3];
}

class TReader : public TLittleEndianReader {
public:
    explicit TReader(std::span<const uint8_t> bytes)
        : TLittleEndianReader(bytes, u"not a version resource: a block lies outside the resource") {
    }
};

struct TReadBlock {
    Text key;
    size_t value = 0;       // offset of the value
    size_t valueLength = 0; // as recorded
    bool text = false;
    size_t children = 0; // offset of the first child
    size_t end = 0;      // offset after the block
};

size_t Aligned(size_t at) {
    return (at + 3) & ~size_t{3};
}

TReadBlock ReadBlock(const TReader& r, size_t at, size_t parentEnd) {
    TReadBlock block;
    const size_t length = r.Word(at);
    if (length < 6 || at + length > parentEnd)
        throw Exception(u"not a version resource: a block lies outside its parent");
    block.end = at + length;
    block.valueLength = r.Word(at + 2);
    block.text = r.Word(at + 4) == 1;
    size_t p = at + 6;
    for (;; p += 2) {
        if (p + 2 > block.end)
            throw Exception(u"not a version resource: a key without its end");
        const char16_t ch = r.Word(p);
        if (ch == 0)
            break;
        block.key.push_back(ch);
    }
    block.value = Aligned(p + 2);
    const size_t valueBytes = block.text ? block.valueLength * 2 : block.valueLength;
    block.children = std::min(Aligned(block.value + valueBytes), block.end);
    return block;
}

// Calls visit for each child block of a parent.
template <typename Visit> void EachChild(const TReader& r, const TReadBlock& parent, Visit visit) {
    for (size_t at = parent.children; at + 6 <= parent.end;) {
        const TReadBlock child = ReadBlock(r, at, parent.end);
        visit(child);
        at = Aligned(child.end);
    }
}

} // namespace

TVersionNumber VersionNumberFrom(TextView text) {
    TVersionNumber number{};
    const auto digit = [&](size_t i) {
        return i < text.size() && text[i] >= u'0' && text[i] <= u'9';
    };
    size_t i = 0;
    while (i < text.size() && !digit(i))
        ++i;
    for (size_t part = 0; part < number.size() && digit(i); ++part) {
        uint32_t value = 0;
        for (; digit(i); ++i)
            value = std::min<uint32_t>(value * 10 + (text[i] - u'0'), 0xFFFF);
        number[part] = static_cast<uint16_t>(value);
        if (i < text.size() && text[i] == u'.' && digit(i + 1))
            ++i;
        else
            break;
    }
    return number;
}

Text VersionNumberText(const TVersionNumber& number) {
    Text out;
    for (size_t i = 0; i < number.size(); ++i) {
        if (i > 0)
            out.push_back(u'.');
        for (char ch : std::to_string(number[i]))
            out.push_back(static_cast<char16_t>(ch));
    }
    return out;
}

Text TVersionInfo::String(TextView name) const {
    for (const auto& [key, value] : strings)
        if (key == name)
            return value;
    return Text();
}

TVersionInfo InstallerVersionInfo(TextView productName, TextView productVersion, TextView company,
                                  TextView copyright) {
    TVersionInfo info;
    info.fileVersion = info.productVersion = VersionNumberFrom(productVersion);
    const std::pair<TextView, Text> all[] = {
        {u"CompanyName", Text(company)},
        {u"FileDescription", productName.empty() ? Text(u"Setup") : Text(productName) + u" Setup"},
        {u"FileVersion", VersionNumberText(info.fileVersion)},
        {u"LegalCopyright", Text(copyright)},
        {u"ProductName", Text(productName)},
        {u"ProductVersion", Text(productVersion)}};
    for (const auto& [name, value] : all)
        if (!value.empty())
            info.strings.emplace_back(Text(name), value);
    return info;
}

std::vector<uint8_t> BuildVersionResource(const TVersionInfo& info) {
    TBlock root{u"VS_VERSION_INFO", false, {}, kFixedSize, {}};
    for (uint32_t value :
         {kFixedSignature, kFixedStructVersion, High(info.fileVersion), Low(info.fileVersion),
          High(info.productVersion), Low(info.productVersion), kFileFlagsMask, 0u, kOsNtWindows32,
          kTypeApplication, 0u, 0u, 0u})
        PutDword(root.value, value);

    TBlock table{u"040904B0", true, {}, 0, {}};
    for (const auto& [name, value] : info.strings)
        table.children.push_back(StringBlock(name, value));
    root.children.push_back({u"StringFileInfo", true, {}, 0, {table}});
    TBlock translation{u"Translation", false, {}, 4, {}};
    PutWord(translation.value, kEnglishUs);
    PutWord(translation.value, kUnicodeCodePage);
    root.children.push_back({u"VarFileInfo", true, {}, 0, {translation}});

    std::vector<uint8_t> out;
    WriteBlock(out, root);
    return out;
}

TVersionInfo ParseVersionResource(std::span<const uint8_t> bytes) {
    const TReader r(bytes);
    const TReadBlock root = ReadBlock(r, 0, bytes.size());
    if (root.key != u"VS_VERSION_INFO" || root.valueLength < kFixedSize ||
        r.Dword(root.value) != kFixedSignature)
        throw Exception(u"not a version resource: no VS_VERSION_INFO with fixed information");
    r.Need(root.value, kFixedSize);
    TVersionInfo info;
    const auto number = [&](size_t at) {
        const uint32_t high = r.Dword(at);
        const uint32_t low = r.Dword(at + 4);
        return TVersionNumber{uint16_t(high >> 16), uint16_t(high), uint16_t(low >> 16),
                              uint16_t(low)};
    };
    info.fileVersion = number(root.value + 8);
    info.productVersion = number(root.value + 16);
    bool tableRead = false;
    EachChild(r, root, [&](const TReadBlock& child) {
        if (child.key != u"StringFileInfo")
            return;
        EachChild(r, child, [&](const TReadBlock& table) {
            if (tableRead)
                return;
            tableRead = true;
            EachChild(r, table, [&](const TReadBlock& string) {
                // The recorded length counts characters; the text ends at its NUL or at the
                // end of the block, whichever comes first.
                Text value;
                for (size_t at = string.value, n = 0;
                     n < string.valueLength && at + 2 <= string.end; at += 2, ++n) {
                    const char16_t ch = r.Word(at);
                    if (ch == 0)
                        break;
                    value.push_back(ch);
                }
                info.strings.emplace_back(string.key, value);
            });
        });
    });
    return info;
}
