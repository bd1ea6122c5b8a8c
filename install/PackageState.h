// Where the product already is: what one file at a path of the manifest holds, the state of
// a terminal judged from all of its files, the record of earlier releases an installer
// carries, the folders a manifest's file names create, and the copy log's lines of a
// removal. Pure rules: no Windows headers, so they build natively.
#pragma once

#include "base/Sha256.h"
#include "base/Text.h"

#include <cstdint>
#include <span>
#include <vector>

// What a file at a path the manifest names holds.
enum class TFileMatch : uint8_t {
    Missing,        // nothing there
    ThisPackage,    // exactly this package's bytes for that line
    EarlierRelease, // the bytes of a file of an earlier release the installer knows
    Foreign,        // other bytes (another product's file of the same name, a changed file),
                    // or something that is not a file
};

// The state of this package in one terminal (its installation folder and its paired data
// folder), from every file its platform's manifest names there.
enum class TPackageState : uint8_t {
    NotInstalled,   // none of the files is there
    Installed,      // every file is there with this package's bytes
    EarlierRelease, // some are there, not all with these bytes, and every file that is not
                    // this package's is one of an earlier release
    OtherVersion,   // some are there, not all with these bytes (a partial install, a changed
                    // file, an unknown release)
};

// The state from the files' matches (an empty list: not installed).
TPackageState JudgePackageState(std::span<const TFileMatch> files);

// Whether the product is in a terminal of that state: everything but NotInstalled.
bool HoldsProduct(TPackageState state);

// Whether a removal takes a file away: this package's bytes or an earlier release's. Any
// other file at the path is kept.
bool RemovesFile(TFileMatch match);

// One file of an earlier release: its size, its SHA-256 and the name it had there (shown
// only; files are known by size and digest wherever they stand).
struct TReleaseFile {
    uint64_t Size = 0;
    TSha256Digest Digest{};
    Text Name;

    bool operator==(const TReleaseFile&) const = default;
};

// The record of earlier releases as an installer carries it: UTF-8, one file a line,
// "<size> <64 hexadecimal digits> <name>", lines ended by LF (a CR before it is dropped).
std::string FormatReleaseRecord(std::span<const TReleaseFile> files);
// Reads a record back; a line that does not have that form is skipped.
std::vector<TReleaseFile> ParseReleaseRecord(std::string_view record);

// The earlier releases' files, asked by size first (cheap, from the directory entry) and by
// digest only where a size matches.
class TEarlierReleases {
public:
    TEarlierReleases() = default;
    explicit TEarlierReleases(std::vector<TReleaseFile> files);
    bool Empty() const { return files_.empty(); }
    bool HasSize(uint64_t size) const;
    bool Knows(uint64_t size, const TSha256Digest& digest) const;
    const std::vector<TReleaseFile>& Files() const { return files_; }

private:
    std::vector<TReleaseFile> files_; // sorted by size, then digest
};

// The folders that a manifest line's file name creates below its type's subfolder,
// innermost first: "Sub\Deep\Common.mqh" -> "Sub\Deep", "Sub"; "Pilot-Pack.ex4" -> none.
// Empty levels ("Sub\\x") are skipped.
std::vector<Text> CreatedFolders(TextView fileName);

// The copy log's lines of a removal, and the failure of a file that cannot be removed.
Text RemovedFileLine(const Text& path);
Text KeptFileLine(const Text& path);
Text RemovedFolderLine(const Text& folder);
Text CannotRemoveFileText(const Text& path);
