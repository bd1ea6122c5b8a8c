// Decompression of the deflate format (RFC 1951) and of a gzip member (RFC 1952) around it,
// as "gzip -9n" writes it: what the build compresses the wizard's language files with.
// Windows-free; every read is bounds-checked, so damaged input gives nothing, never a read
// outside it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The bytes of a raw deflate stream; nothing when the stream is damaged, ends early or
// would give more than maxSize bytes.
std::optional<std::vector<uint8_t>> Inflate(std::span<const uint8_t> stream, size_t maxSize);

// The bytes of one gzip member: its header (with the optional name, comment, extra field and
// header check skipped), the deflate stream, and the trailer's length and CRC-32, which must
// match. Nothing when any part is missing or wrong.
std::optional<std::vector<uint8_t>> Gunzip(std::span<const uint8_t> member, size_t maxSize);

// One gzip member holding the bytes in stored (uncompressed) deflate blocks: what Gunzip
// reads back, for a writer that has no compressor of its own (the pack tool, which shortens
// the wizard's languages).
std::vector<uint8_t> GzipStored(std::span<const uint8_t> bytes);

// CRC-32 as gzip computes it (polynomial 0xEDB88320).
uint32_t Crc32(std::span<const uint8_t> bytes);
