#include "PeImports.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

namespace {

struct TSection {
    uint32_t virtualAddress;
    uint32_t virtualSize;
    uint32_t rawOffset;
    uint32_t rawSize;
    uint32_t characteristics;
};

constexpr uint32_t kSectionCode = 0x00000020;
constexpr uint32_t kSectionExecute = 0x20000000;
constexpr uint32_t kSectionWrite = 0x80000000;

struct TDescriptorAt {
    uint32_t rva;
    std::string name;
};

class TPeReader {
public:
    explicit TPeReader(const std::vector<uint8_t>& file) : file_(file) {}

    template <typename T> bool Read(uint64_t offset, T& value) const {
        if (offset > file_.size() || file_.size() - offset < sizeof(T))
            return false;
        std::memcpy(&value, file_.data() + offset, sizeof(T));
        return true;
    }

    // The file offset of a relative virtual address, through the section table.
    std::optional<uint64_t> OffsetOf(uint32_t rva) const {
        for (const TSection& s : sections_) {
            const uint32_t size = s.virtualSize ? s.virtualSize : s.rawSize;
            if (rva >= s.virtualAddress && rva - s.virtualAddress < size &&
                rva - s.virtualAddress < s.rawSize)
                return uint64_t{s.rawOffset} + (rva - s.virtualAddress);
        }
        return std::nullopt;
    }

    std::optional<std::string> NameAt(uint32_t rva) const {
        const auto offset = OffsetOf(rva);
        if (!offset)
            return std::nullopt;
        std::string name;
        for (uint64_t i = *offset; i < file_.size(); ++i) {
            if (file_[i] == 0)
                return name;
            if (name.size() > 260)
                break;
            name += static_cast<char>(file_[i]);
        }
        return std::nullopt;
    }

    // Every 32-byte record in the file that has the shape of a delay-import descriptor:
    // attributes 1 (relative addresses), the name of a DLL, the module handle, address
    // table and name table inside the image, no time stamp. Each name once.
    std::vector<TDescriptorAt> DelayDescriptors() const {
        std::vector<TDescriptorAt> found;
        for (const TSection& s : sections_) {
            for (uint64_t at = s.rawOffset; at + 32 <= uint64_t{s.rawOffset} + s.rawSize; at += 4) {
                uint32_t fields[8] = {};
                if (!Read(at, fields) || fields[0] != 1 || fields[7] != 0 || !InImage(fields[2]) ||
                    !InImage(fields[3]) || !InImage(fields[4]))
                    continue;
                const auto name = NameAt(fields[1]);
                if (!name || !LooksLikeDllName(*name))
                    continue;
                if (std::none_of(found.begin(), found.end(),
                                 [&](const TDescriptorAt& d) { return d.name == *name; }))
                    found.push_back(
                        {static_cast<uint32_t>(s.virtualAddress + (at - s.rawOffset)), *name});
            }
        }
        return found;
    }

    // Whether the section holding the address has any of the characteristics.
    bool SectionHas(uint32_t rva, uint32_t characteristics) const {
        for (const TSection& s : sections_)
            if (rva >= s.virtualAddress &&
                rva - s.virtualAddress < std::max(s.virtualSize, s.rawSize))
                return (s.characteristics & characteristics) != 0;
        return false;
    }

    bool Executable(uint32_t rva) const { return SectionHas(rva, kSectionCode | kSectionExecute); }

    // A value of the image's pointer width at a relative virtual address.
    std::optional<uint64_t> PointerAt(uint32_t rva) const {
        const auto offset = OffsetOf(rva);
        if (!offset)
            return std::nullopt;
        if (pe32Plus_) {
            uint64_t value = 0;
            return Read(*offset, value) ? std::optional<uint64_t>(value) : std::nullopt;
        }
        uint32_t value = 0;
        return Read(*offset, value) ? std::optional<uint64_t>(value) : std::nullopt;
    }

    // The relative address of an absolute one, when it lies in the image.
    std::optional<uint32_t> RvaOf(uint64_t address) const {
        if (address < imageBase_ || address - imageBase_ > 0xFFFFFFFFu)
            return std::nullopt;
        const auto rva = static_cast<uint32_t>(address - imageBase_);
        return InImage(rva) ? std::optional<uint32_t>(rva) : std::nullopt;
    }

    // Reads the code at a delay thunk the way the CPU runs it. i386 (dlltool's layout):
    //   thunk:      B8 <slot address>      mov eax, slot
    //               E9 <rel32>             jmp tail merge
    //   tail merge: 51 52 50               push ecx; push edx; push eax
    //               68 <descriptor>        push descriptor
    //               E8 <rel32>             call __delayLoadHelper2@8
    // x86_64:
    //   thunk:      48 8D 05 <rel32>       lea rax, [rip + slot]
    //               E9 <rel32>             jmp tail merge
    //   tail merge: (saves the argument registers) ... 48 8D 0D <rel32>  lea rcx,
    //               [rip + descriptor] ... call __delayLoadHelper2
    void ReadThunk(TDelaySlot& slot) const {
        const uint32_t thunk = *slot.ThunkRva;
        uint8_t code[12] = {};
        const auto at = OffsetOf(thunk);
        if (!at || !Read(*at, code))
            return;
        uint32_t tail = 0;
        if (!pe32Plus_ && code[0] == 0xB8 && code[5] == 0xE9) {
            uint32_t address = 0;
            int32_t jump = 0;
            std::memcpy(&address, code + 1, 4);
            std::memcpy(&jump, code + 6, 4);
            slot.ThunkSlotRva = RvaOf(address);
            tail = thunk + 10 + static_cast<uint32_t>(jump);
        } else if (pe32Plus_ && code[0] == 0x48 && code[1] == 0x8D && code[2] == 0x05 &&
                   code[7] == 0xE9) {
            int32_t displacement = 0;
            int32_t jump = 0;
            std::memcpy(&displacement, code + 3, 4);
            std::memcpy(&jump, code + 8, 4);
            slot.ThunkSlotRva = thunk + 7 + static_cast<uint32_t>(displacement);
            tail = thunk + 12 + static_cast<uint32_t>(jump);
        } else {
            return;
        }
        if (!Executable(tail))
            return;
        uint8_t merge[64] = {};
        const auto mergeAt = OffsetOf(tail);
        if (!mergeAt || !Read(*mergeAt, merge))
            return;
        for (size_t i = 0; i + 7 <= sizeof merge; ++i) {
            if (!pe32Plus_ && merge[i] == 0x68) {
                uint32_t address = 0;
                std::memcpy(&address, merge + i + 1, 4);
                slot.ThunkDescriptorRva = RvaOf(address);
                return;
            }
            if (pe32Plus_ && merge[i] == 0x48 && merge[i + 1] == 0x8D && merge[i + 2] == 0x0D) {
                int32_t displacement = 0;
                std::memcpy(&displacement, merge + i + 3, 4);
                slot.ThunkDescriptorRva =
                    tail + static_cast<uint32_t>(i) + 7 + static_cast<uint32_t>(displacement);
                return;
            }
        }
    }

    // The address table of one descriptor, slot by slot, up to the name table's zero entry.
    std::optional<TDelayTable> DelayTable(const TDescriptorAt& descriptor,
                                          std::string& error) const {
        uint32_t fields[8] = {};
        const auto at = OffsetOf(descriptor.rva);
        if (!at || !Read(*at, fields)) {
            error = "delay-import descriptor outside the file";
            return std::nullopt;
        }
        TDelayTable table{descriptor.name, descriptor.rva, {}};
        table.WritableHandle = SectionHas(fields[2], kSectionWrite);
        table.WritableSlots = SectionHas(fields[3], kSectionWrite);
        const uint32_t width = pe32Plus_ ? 8 : 4;
        const uint64_t ordinalFlag = pe32Plus_ ? (uint64_t{1} << 63) : (uint64_t{1} << 31);
        for (uint32_t index = 0;; ++index) {
            if (index > 65535) {
                error = "unterminated delay-import name table of " + descriptor.name;
                return std::nullopt;
            }
            const auto entry = PointerAt(fields[4] + index * width);
            const auto initial = PointerAt(fields[3] + index * width);
            if (!entry || !initial) {
                error = "delay-import tables of " + descriptor.name + " outside the file";
                return std::nullopt;
            }
            if (*entry == 0)
                break;
            TDelaySlot slot;
            slot.SlotRva = fields[3] + index * width;
            slot.Initial = *initial;
            slot.Relocated = relocations_.count(slot.SlotRva) != 0;
            if (*entry & ordinalFlag) {
                slot.Function = "#" + std::to_string(*entry & 0xFFFF);
            } else {
                const auto name = NameAt(static_cast<uint32_t>(*entry) + 2); // after the hint
                if (!name) {
                    error = "delay-import function name outside the file";
                    return std::nullopt;
                }
                slot.Function = *name;
            }
            if (const auto thunk = RvaOf(*initial); thunk && Executable(*thunk)) {
                slot.ThunkRva = thunk;
                ReadThunk(slot);
            }
            table.Slots.push_back(slot);
        }
        return table;
    }

    // The relative addresses the base relocations of the image's pointer width patch
    // (HIGHLOW for 32-bit images, DIR64 for 64-bit ones).
    bool ReadBaseRelocations(uint32_t rva, uint32_t size) {
        const auto start = OffsetOf(rva);
        if (!start)
            return false;
        const uint16_t wanted = pe32Plus_ ? 10 : 3;
        for (uint64_t block = *start; block + 8 <= *start + size;) {
            uint32_t page = 0;
            uint32_t blockSize = 0;
            if (!Read(block, page) || !Read(block + 4, blockSize))
                return false;
            if (blockSize < 8)
                break;
            for (uint64_t entry = block + 8; entry + 2 <= block + blockSize; entry += 2) {
                uint16_t value = 0;
                if (!Read(entry, value))
                    return false;
                if (value >> 12 == wanted)
                    relocations_.insert(page + (value & 0x0FFF));
            }
            block += blockSize;
        }
        return true;
    }

    std::vector<TSection> sections_;
    bool pe32Plus_ = false;
    uint64_t imageBase_ = 0;

private:
    bool InImage(uint32_t rva) const {
        for (const TSection& s : sections_)
            if (rva >= s.virtualAddress &&
                rva - s.virtualAddress < std::max(s.virtualSize, s.rawSize))
                return true;
        return false;
    }

    static bool LooksLikeDllName(const std::string& name) {
        if (name.size() < 5 || name.size() > 64)
            return false;
        for (char c : name)
            if (c <= ' ' || c > '~' || c == '\\' || c == '/')
                return false;
        std::string tail = name.substr(name.size() - 4);
        for (char& c : tail)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return tail == ".dll";
    }

    const std::vector<uint8_t>& file_;
    std::set<uint32_t> relocations_;
};

constexpr int kImportDirectory = 1;
constexpr int kBaseRelocationDirectory = 5;
constexpr int kDelayImportDirectory = 13;

} // namespace

std::optional<TPeImports> ReadPeImports(const std::vector<uint8_t>& file, std::string& error) {
    TPeReader pe(file);
    uint16_t mz = 0;
    uint32_t peOffset = 0;
    if (!pe.Read(0, mz) || mz != 0x5A4D || !pe.Read(0x3C, peOffset)) {
        error = "no MZ header";
        return std::nullopt;
    }
    uint32_t signature = 0;
    if (!pe.Read(peOffset, signature) || signature != 0x00004550) {
        error = "no PE signature";
        return std::nullopt;
    }
    // File header: machine, section count, ..., optional header size.
    const uint64_t fileHeader = uint64_t{peOffset} + 4;
    uint16_t sectionCount = 0;
    uint16_t optionalSize = 0;
    if (!pe.Read(fileHeader + 2, sectionCount) || !pe.Read(fileHeader + 16, optionalSize)) {
        error = "truncated file header";
        return std::nullopt;
    }
    const uint64_t optional = fileHeader + 20;
    uint16_t magic = 0;
    if (!pe.Read(optional, magic) || (magic != 0x10B && magic != 0x20B)) {
        error = "unknown optional header";
        return std::nullopt;
    }
    const bool pe32Plus = magic == 0x20B;
    pe.pe32Plus_ = pe32Plus;
    if (pe32Plus) {
        if (!pe.Read(optional + 24, pe.imageBase_)) {
            error = "truncated optional header";
            return std::nullopt;
        }
    } else {
        uint32_t base = 0;
        if (!pe.Read(optional + 28, base)) {
            error = "truncated optional header";
            return std::nullopt;
        }
        pe.imageBase_ = base;
    }
    const uint64_t directoryCountAt = optional + (pe32Plus ? 108 : 92);
    const uint64_t directories = directoryCountAt + 4;
    uint32_t directoryCount = 0;
    if (!pe.Read(directoryCountAt, directoryCount)) {
        error = "truncated optional header";
        return std::nullopt;
    }
    const auto directory = [&](int index, uint32_t& rva, uint32_t& size) {
        rva = size = 0;
        if (static_cast<uint32_t>(index) >= directoryCount)
            return true;
        return pe.Read(directories + 8u * index, rva) &&
               pe.Read(directories + 8u * index + 4, size);
    };

    const uint64_t sectionTable = optional + optionalSize;
    for (uint16_t i = 0; i < sectionCount; ++i) {
        const uint64_t at = sectionTable + 40u * i;
        TSection s{};
        if (!pe.Read(at + 8, s.virtualSize) || !pe.Read(at + 12, s.virtualAddress) ||
            !pe.Read(at + 16, s.rawSize) || !pe.Read(at + 20, s.rawOffset) ||
            !pe.Read(at + 36, s.characteristics)) {
            error = "truncated section table";
            return std::nullopt;
        }
        pe.sections_.push_back(s);
    }

    TPeImports imports;
    imports.Pe32Plus = pe32Plus;
    uint32_t rva = 0;
    uint32_t size = 0;
    if (!directory(kBaseRelocationDirectory, rva, size)) {
        error = "truncated data directories";
        return std::nullopt;
    }
    if (rva != 0 && size != 0) {
        if (!pe.ReadBaseRelocations(rva, size)) {
            error = "base relocations outside the file";
            return std::nullopt;
        }
        imports.HasBaseRelocations = true;
    }
    // Import descriptors: 20 bytes each, the name's address at offset 12, ended by zeros.
    if (!directory(kImportDirectory, rva, size)) {
        error = "truncated data directories";
        return std::nullopt;
    }
    if (rva != 0) {
        const auto start = pe.OffsetOf(rva);
        if (!start) {
            error = "import directory outside the file";
            return std::nullopt;
        }
        for (uint64_t at = *start;; at += 20) {
            uint32_t fields[5] = {};
            if (!pe.Read(at, fields)) {
                error = "unterminated import directory";
                return std::nullopt;
            }
            if (fields[0] == 0 && fields[3] == 0 && fields[4] == 0)
                break;
            const auto name = pe.NameAt(fields[3]);
            if (!name) {
                error = "import name outside the file";
                return std::nullopt;
            }
            imports.Imported.push_back(*name);
        }
    }
    // Delay-import descriptors: 32 bytes each, the name's address at offset 4 (an address
    // relative to the image when bit 0 of the attributes is set, which every current
    // linker does).
    if (!directory(kDelayImportDirectory, rva, size)) {
        error = "truncated data directories";
        return std::nullopt;
    }
    std::vector<TDescriptorAt> descriptors;
    if (rva != 0) {
        const auto start = pe.OffsetOf(rva);
        if (!start) {
            error = "delay-import directory outside the file";
            return std::nullopt;
        }
        for (uint64_t at = *start;; at += 32) {
            uint32_t fields[8] = {};
            if (!pe.Read(at, fields)) {
                error = "unterminated delay-import directory";
                return std::nullopt;
            }
            if (fields[1] == 0)
                break;
            if ((fields[0] & 1) == 0) {
                error = "delay-import descriptor with absolute addresses";
                return std::nullopt;
            }
            const auto name = pe.NameAt(fields[1]);
            if (!name) {
                error = "delay-import name outside the file";
                return std::nullopt;
            }
            descriptors.push_back({static_cast<uint32_t>(rva + (at - *start)), *name});
        }
    } else {
        // GNU ld leaves the directory entry empty for delay-import libraries made by
        // dlltool; the descriptors are still in the image, found here by their shape.
        descriptors = pe.DelayDescriptors();
    }
    for (const TDescriptorAt& descriptor : descriptors) {
        imports.DelayLoaded.push_back(descriptor.name);
        auto table = pe.DelayTable(descriptor, error);
        if (!table)
            return std::nullopt;
        imports.DelayTables.push_back(std::move(*table));
    }
    return imports;
}
