// SHA-256 (FIPS 180-4) of bytes, in one piece or fed in parts. Windows-free.
#pragma once

#include "base/Text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

using TSha256Digest = std::array<uint8_t, 32>;

class TSha256 {
public:
    TSha256();
    void Update(std::span<const uint8_t> bytes);
    // The digest of everything fed in; the object is spent afterwards.
    TSha256Digest Finish();

private:
    void Block(const uint8_t* block);
    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> buffer_{};
    size_t buffered_ = 0;
    uint64_t length_ = 0;
};

TSha256Digest Sha256(std::span<const uint8_t> bytes);

// The digest as 64 lower-case hexadecimal digits, and back (either letter case; anything
// else than 64 digits gives false).
Text DigestText(const TSha256Digest& digest);
bool ParseDigestText(TextView text, TSha256Digest& digest);
