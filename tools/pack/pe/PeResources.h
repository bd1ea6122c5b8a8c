// Small edits of a Windows executable's bytes (a PE file) that the resource-update API
// cannot make. Pure byte work with bounds checks, so it is tested natively on built
// executables too.
#pragma once

#include "base/Text.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The machine field of the file header (IMAGE_FILE_HEADER.Machine): 0x014C for i386,
// 0x8664 for x86-64. Nothing when the bytes are no PE file (no MZ header, no PE signature,
// headers outside the bytes): a compiled program or a text is no executable.
std::optional<uint16_t> PeMachine(std::span<const uint8_t> file);

constexpr uint16_t kMachineI386 = 0x014C;
constexpr uint16_t kMachineAmd64 = 0x8664;

// The machine's name as the tools of the platform print it: "i386", "x86-64", "ARM64",
// else the number in hexadecimal ("0x01C4").
Text MachineName(uint16_t machine);

// Sets to 0 the recorded size of every language of the raw-data (RT_RCDATA) resource with
// this name (compared exactly: resource names are stored in upper case). Its bytes stay in
// the file; the loader then hands out a resource of 0 bytes. Returns how many entries were
// changed. Raises an Exception when the bytes are no PE file or its resource directory
// points outside the file.
int ZeroRcDataSize(std::vector<uint8_t>& file, TextView name);

// The checksum field of the optional header.
uint32_t PeChecksumField(std::span<const uint8_t> file);
// The checksum of the file as the image-help library computes it: 16-bit sums with the
// carry folded back, the checksum field counted as 0, plus the file's length.
uint32_t ComputePeChecksum(std::span<const uint8_t> file);
// Writes ComputePeChecksum into the checksum field.
void UpdatePeChecksum(std::vector<uint8_t>& file);

// The certificate table (the Authenticode signature): the security entry of the data
// directories, which holds a file offset, not an address. Both 0 when the file has none.
struct TCertificateTable {
    uint32_t offset = 0;
    uint32_t size = 0;
};
TCertificateTable CertificateTableOf(std::span<const uint8_t> file);

// Removes the certificate table: cuts the file at the table's offset (the table lies
// behind every section; anything behind it goes with it), zeroes the security entry and
// updates a checksum that is set. Returns how many bytes were cut, 0 when there was no
// table. Raises an Exception when the entry points into the sections or outside the file.
size_t RemoveCertificateTable(std::vector<uint8_t>& file);
