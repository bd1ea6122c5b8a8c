// The names of the DLLs a PE file imports, read from the file itself: the import directory
// (loaded before the program's first instruction) and the delay-import directory (loaded
// at the first call). No loader and no Windows headers are involved, so a missing or
// unusual table cannot hide behind what the loader happens to do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One slot of a delay-import address table as the linker wrote it, before any call. Until
// its function is first called the slot must point at the function's delay thunk: code in
// the image that hands the slot's address to the delay-load helper (through the tail merge
// of the slot's own descriptor), which loads the DLL, writes the function's address into
// the slot and jumps there.
struct TDelaySlot {
    std::string Function; // from the name table at the same index; "#n" for an ordinal
    uint32_t SlotRva = 0;
    uint64_t Initial = 0;   // the slot's initial value (an address, not relative)
    bool Relocated = false; // a base relocation of the slot's width covers it
    // Set when Initial lies in an executable section of the image.
    std::optional<uint32_t> ThunkRva;
    // Set when the code at ThunkRva has the shape of a delay thunk: the slot it loads, and
    // the descriptor that the tail merge it jumps to passes to the helper.
    std::optional<uint32_t> ThunkSlotRva;
    std::optional<uint32_t> ThunkDescriptorRva;
};

struct TDelayTable {
    std::string Dll;
    uint32_t DescriptorRva = 0;
    std::vector<TDelaySlot> Slots;
    // The helper stores the module handle and each function's address: both must lie in
    // writable sections.
    bool WritableHandle = false;
    bool WritableSlots = false;
};

struct TPeImports {
    std::vector<std::string> Imported;    // in table order
    std::vector<std::string> DelayLoaded; // in table order
    std::vector<TDelayTable> DelayTables; // one per name of DelayLoaded
    bool Pe32Plus = false;                // 64-bit image
    bool HasBaseRelocations = false;      // the image can be loaded at another address
};

// Parses the bytes of a PE file (32- or 64-bit). Gives nothing, and the reason in error,
// when the bytes are no PE file or a table points outside them.
std::optional<TPeImports> ReadPeImports(const std::vector<uint8_t>& file, std::string& error);
