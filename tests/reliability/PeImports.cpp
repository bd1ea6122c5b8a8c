#include "PeImports.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

struct TSection {
    uint32_t virtualAddress;
    uint32_t virtualSize;
    uint32_t rawOffset;
    uint32_t rawSize;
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
    std::vector<std::string> DelayDescriptorNames() const {
        std::vector<std::string> names;
        for (const TSection& s : sections_) {
            for (uint64_t at = s.rawOffset; at + 32 <= uint64_t{s.rawOffset} + s.rawSize; at += 4) {
                uint32_t fields[8] = {};
                if (!Read(at, fields) || fields[0] != 1 || fields[7] != 0 || !InImage(fields[2]) ||
                    !InImage(fields[3]) || !InImage(fields[4]))
                    continue;
                const auto name = NameAt(fields[1]);
                if (!name || !LooksLikeDllName(*name))
                    continue;
                if (std::find(names.begin(), names.end(), *name) == names.end())
                    names.push_back(*name);
            }
        }
        return names;
    }

    std::vector<TSection> sections_;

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
};

constexpr int kImportDirectory = 1;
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
            !pe.Read(at + 16, s.rawSize) || !pe.Read(at + 20, s.rawOffset)) {
            error = "truncated section table";
            return std::nullopt;
        }
        pe.sections_.push_back(s);
    }

    TPeImports imports;
    // Import descriptors: 20 bytes each, the name's address at offset 12, ended by zeros.
    uint32_t rva = 0;
    uint32_t size = 0;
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
            imports.DelayLoaded.push_back(*name);
        }
    } else {
        // GNU ld leaves the directory entry empty for delay-import libraries made by
        // dlltool; the descriptors are still in the image, found here by their shape.
        imports.DelayLoaded = pe.DelayDescriptorNames();
    }
    return imports;
}
