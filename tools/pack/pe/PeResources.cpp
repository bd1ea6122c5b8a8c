#include "PeResources.h"
#include "LittleEndian.h"

#include "base/Exception.h"

#include <algorithm>

namespace {

constexpr uint32_t kRcData = 10;
constexpr uint32_t kHighBit = 0x80000000u;

[[noreturn]] void Broken(TextView what) {
    throw Exception(u"not a usable Windows executable: " + Text(what));
}

// Fields of the executable; one outside the file means it is no usable executable.
class TReader : public TLittleEndianReader {
public:
    explicit TReader(std::span<const uint8_t> bytes)
        : TLittleEndianReader(
              bytes,
              u"not a usable Windows executable: a header or directory lies outside the file") {}
};

struct TPeLayout {
    size_t optionalHeader = 0;
    size_t checksum = 0; // file offset of the checksum field
    uint32_t resourceRva = 0;
    uint32_t resourceSize = 0;
    size_t security = 0; // file offset of the security entry, 0 when there is none
    size_t sections = 0; // file offset of the section table
    size_t sectionCount = 0;
};

TPeLayout ReadLayout(std::span<const uint8_t> file) {
    const TReader r(file);
    if (file.size() < 0x40 || r.Word(0) != 0x5A4D) // "MZ"
        Broken(u"no MZ header");
    const size_t pe = r.Dword(0x3C);
    if (r.Dword(pe) != 0x00004550) // "PE\0\0"
        Broken(u"no PE header");
    TPeLayout layout;
    layout.sectionCount = r.Word(pe + 6);
    const size_t optionalSize = r.Word(pe + 20);
    layout.optionalHeader = pe + 24;
    layout.sections = layout.optionalHeader + optionalSize;
    const uint16_t magic = r.Word(layout.optionalHeader);
    size_t directories = 0;
    size_t directoryCount = 0;
    if (magic == 0x10B) { // PE32
        directoryCount = r.Dword(layout.optionalHeader + 92);
        directories = layout.optionalHeader + 96;
    } else if (magic == 0x20B) { // PE32+
        directoryCount = r.Dword(layout.optionalHeader + 108);
        directories = layout.optionalHeader + 112;
    } else {
        Broken(u"unknown optional header");
    }
    layout.checksum = layout.optionalHeader + 64;
    r.Need(layout.checksum, 4);
    if (directoryCount > 2) {
        layout.resourceRva = r.Dword(directories + 2 * 8);
        layout.resourceSize = r.Dword(directories + 2 * 8 + 4);
    }
    if (directoryCount > 4) {
        layout.security = directories + 4 * 8;
        r.Need(layout.security, 8);
    }
    r.Need(layout.sections, layout.sectionCount * 40);
    return layout;
}

// The file offset of a relative virtual address, by the section that holds it.
size_t FileOffset(std::span<const uint8_t> file, const TPeLayout& layout, uint32_t rva) {
    const TReader r(file);
    for (size_t i = 0; i < layout.sectionCount; ++i) {
        const size_t at = layout.sections + i * 40;
        const uint32_t virtualSize = r.Dword(at + 8);
        const uint32_t address = r.Dword(at + 12);
        const uint32_t rawSize = r.Dword(at + 16);
        const uint32_t rawPointer = r.Dword(at + 20);
        const uint32_t extent = virtualSize > rawSize ? virtualSize : rawSize;
        if (rva >= address && rva - address < extent) {
            if (rva - address >= rawSize)
                Broken(u"resource data beyond the section's bytes");
            return size_t{rawPointer} + (rva - address);
        }
    }
    Broken(u"an address outside every section");
}

} // namespace

std::optional<uint16_t> PeMachine(std::span<const uint8_t> file) {
    const TReader r(file);
    if (file.size() < 0x40 || r.Word(0) != 0x5A4D) // "MZ"
        return std::nullopt;
    const size_t pe = r.Dword(0x3C);
    if (pe > file.size() || file.size() - pe < 6 || r.Dword(pe) != 0x00004550) // "PE\0\0"
        return std::nullopt;
    return r.Word(pe + 4);
}

Text MachineName(uint16_t machine) {
    switch (machine) {
    case kMachineI386:
        return u"i386";
    case kMachineAmd64:
        return u"x86-64";
    case 0xAA64:
        return u"ARM64";
    default: {
        static const char hex[] = "0123456789ABCDEF";
        Text out = u"0x";
        for (int shift = 12; shift >= 0; shift -= 4)
            out += static_cast<char16_t>(hex[(machine >> shift) & 15]);
        return out;
    }
    }
}

int ZeroRcDataSize(std::vector<uint8_t>& file, TextView name) {
    const TPeLayout layout = ReadLayout(file);
    if (layout.resourceRva == 0)
        return 0;
    const TReader r(file);
    const size_t root = FileOffset(file, layout, layout.resourceRva);

    // A directory: 16-byte header (named entries, then numbered ones), 8-byte entries.
    const auto entries = [&](size_t directory) {
        const size_t count = size_t{r.Word(directory + 12)} + r.Word(directory + 14);
        r.Need(directory + 16, count * 8);
        return count;
    };
    const auto subdirectory = [&](uint32_t offset) {
        if (!(offset & kHighBit))
            Broken(u"a resource directory entry without its subdirectory");
        return root + (offset & ~kHighBit);
    };
    const auto nameAt = [&](uint32_t offset) {
        const size_t at = root + (offset & ~kHighBit);
        const size_t length = r.Word(at);
        r.Need(at + 2, length * 2);
        Text text;
        for (size_t i = 0; i < length; ++i)
            text += static_cast<char16_t>(r.Word(at + 2 + i * 2));
        return text;
    };

    int changed = 0;
    for (size_t t = 0, types = entries(root); t < types; ++t) {
        const size_t typeEntry = root + 16 + t * 8;
        if (r.Dword(typeEntry) != kRcData)
            continue;
        const size_t names = subdirectory(r.Dword(typeEntry + 4));
        for (size_t n = 0, count = entries(names); n < count; ++n) {
            const size_t nameEntry = names + 16 + n * 8;
            const uint32_t id = r.Dword(nameEntry);
            if (!(id & kHighBit) || nameAt(id) != name)
                continue;
            const size_t languages = subdirectory(r.Dword(nameEntry + 4));
            for (size_t l = 0, langs = entries(languages); l < langs; ++l) {
                const uint32_t data = r.Dword(languages + 16 + l * 8 + 4);
                if (data & kHighBit)
                    Broken(u"a resource language entry that is a directory");
                const size_t sizeField = root + data + 4;
                r.Need(sizeField, 4);
                for (size_t k = 0; k < 4; ++k)
                    file[sizeField + k] = 0;
                ++changed;
            }
        }
    }
    return changed;
}

uint32_t PeChecksumField(std::span<const uint8_t> file) {
    return TReader(file).Dword(ReadLayout(file).checksum);
}

uint32_t ComputePeChecksum(std::span<const uint8_t> file) {
    const size_t field = ReadLayout(file).checksum;
    uint64_t sum = 0;
    const auto byte = [&](size_t i) -> uint32_t {
        return i >= file.size() || (i >= field && i < field + 4) ? 0 : file[i];
    };
    for (size_t i = 0; i < file.size(); i += 2) {
        sum += byte(i) | (byte(i + 1) << 8);
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint32_t>(sum + file.size());
}

void UpdatePeChecksum(std::vector<uint8_t>& file) {
    const size_t field = ReadLayout(file).checksum;
    const uint32_t sum = ComputePeChecksum(file);
    for (size_t k = 0; k < 4; ++k)
        file[field + k] = uint8_t(sum >> (8 * k));
}

TCertificateTable CertificateTableOf(std::span<const uint8_t> file) {
    const TPeLayout layout = ReadLayout(file);
    if (layout.security == 0)
        return {};
    const TReader r(file);
    return {r.Dword(layout.security), r.Dword(layout.security + 4)};
}

size_t RemoveCertificateTable(std::vector<uint8_t>& file) {
    const TPeLayout layout = ReadLayout(file);
    const TCertificateTable table = CertificateTableOf(file);
    if (table.offset == 0 && table.size == 0)
        return 0;
    const TReader r(file);
    r.Need(table.offset, table.size);
    size_t sectionsEnd = layout.sections + layout.sectionCount * 40;
    for (size_t i = 0; i < layout.sectionCount; ++i) {
        const size_t at = layout.sections + i * 40;
        const uint32_t rawSize = r.Dword(at + 16);
        if (rawSize > 0)
            sectionsEnd = std::max(sectionsEnd, size_t{r.Dword(at + 20)} + rawSize);
    }
    if (table.offset < sectionsEnd)
        Broken(u"a certificate table inside the program's sections");
    const size_t cut = file.size() - table.offset;
    file.resize(table.offset);
    std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(layout.security), 8, uint8_t{0});
    if (PeChecksumField(file) != 0)
        UpdatePeChecksum(file);
    return cut;
}
