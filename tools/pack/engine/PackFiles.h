// The pack tool's file access: whole files read and written, folder listings. Failures
// are raised as Exceptions naming the file and the system's reason.
#pragma once

#include "base/Text.h"

#include <cstdint>
#include <span>
#include <vector>

using TBytes = std::vector<uint8_t>;

// The system's text for the calling thread's last error.
Text LastErrorText();

// what names the file in messages: "Cannot read the <what> "<path>". <reason>". Files
// larger than 2 GB are refused.
TBytes ReadWholeFile(const Text& path, TextView what);
// Created anew, or emptied and rewritten.
void WriteWholeFile(const Text& path, std::span<const uint8_t> bytes);

// folder + "\" + name, without a second delimiter when folder ends in one.
Text JoinPath(const Text& folder, const Text& name);

struct TFolderEntry {
    Text name;
    bool folder = false;
    bool link = false; // a junction or symbolic link (a reparse point)
    uint64_t size = 0;
};

// The entries directly in a folder, "." and ".." left out, sorted by name: the listing
// order differs between Windows and Wine, what the tool makes of it should not. what names
// the folder in messages: "Cannot read the <what> "<path>". <reason>", "The <what> "<path>"
// is a file, not a folder".
std::vector<TFolderEntry> ListFolder(const Text& folder, TextView what);
