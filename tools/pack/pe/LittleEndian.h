// Little-endian fields of the Windows file formats the pack tool reads and writes
// (executables, icon files, version resources).
#pragma once

#include "base/Exception.h"

#include <cstdint>
#include <span>
#include <vector>

inline void PutWord(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

inline void PutDword(std::vector<uint8_t>& out, uint32_t value) {
    PutWord(out, uint16_t(value));
    PutWord(out, uint16_t(value >> 16));
}

// Reads fields of a byte span; a field that does not lie wholly inside it throws an
// Exception with the message given for the format at hand.
class TLittleEndianReader {
public:
    TLittleEndianReader(std::span<const uint8_t> bytes, Text outside)
        : bytes_(bytes), outside_(std::move(outside)) {}
    uint16_t Word(size_t at) const {
        Need(at, 2);
        return uint16_t(bytes_[at] | (bytes_[at + 1] << 8));
    }
    uint32_t Dword(size_t at) const { return Word(at) | uint32_t(Word(at + 2)) << 16; }
    void Need(size_t at, size_t count) const {
        if (at > bytes_.size() || count > bytes_.size() - at)
            throw Exception(outside_);
    }

private:
    std::span<const uint8_t> bytes_;
    Text outside_;
};
