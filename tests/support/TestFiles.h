// Real files in real temporary folders, for the tests that run under Wine.
#pragma once

#include "base/Text.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <windows.h>

// The folder of the test executable, with a trailing "\"; the generated payload files
// lie in its "data" subfolder.
Text ExeFolder();
Text DataFile(const Text& name);

std::optional<std::string> ReadFileBytes(const Text& path);
void WriteFileBytes(const Text& path, std::string_view bytes);

// The system's text for an error without trailing white space and full stops, as the
// installer's messages carry it.
Text TrimmedSystemText(DWORD error);

// The names of the files and folders directly in the folder, in the order the platform lists
// them.
std::vector<Text> ListFolder(const Text& folder);

// Every file and folder below root, as paths relative to it (folders end in "\"), sorted.
std::vector<Text> ListTree(const Text& root);

// Deletes a folder (with or without a trailing "\") and everything in it, whatever the
// attributes; a link goes, not what it points to.
void RemoveTree(const Text& folder);

// A Linux symbolic link at link (a Windows path) to the folder or file to, made from the
// Linux side as a Wine user's links are (Wine only). False when it did not appear.
bool MakeLinuxLink(const Text& link, const Text& to);
// Removes such a link, not what it points to. True when it is gone.
bool RemoveLinuxLink(const Text& link);

// Copies an installer to copy and damages the copy's banner bitmap (the compact form of
// base/DeltaBitmap.h): the header stays, the coded runs of zeros go past the picture's end
// and the header's data size counts them, so the resource is well formed and the decoder
// must refuse it. Returns copy. Raises an Exception when the copy or the update fails.
Text CopyWithDamagedBannerBitmap(const Text& installer, const Text& copy);

// A fresh folder under the temporary folder, removed with everything in it (links, not
// what they point to) at the end.
class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    // With a trailing "\".
    const Text& Path() const { return path_; }
    // Creates the folder below Path() and returns its path with a trailing "\".
    Text MakeFolder(const Text& relative) const;

private:
    Text path_;
};
