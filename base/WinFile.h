// File-system helpers of the Windows build, shared by discovery, installation and the
// packer: handle guards, full paths and the existence tests.
#pragma once

#include "Text.h"

#include <optional>
#include <windows.h>

// Closes a file handle (CreateFileW) when it goes out of scope.
class TFileHandle {
public:
    explicit TFileHandle(HANDLE handle) : handle_(handle) {}
    ~TFileHandle() { Close(); }
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;

    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE Get() const { return handle_; }
    void Close() {
        if (Valid())
            CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }
    // Closes the handle held and holds this one.
    void Reset(HANDLE handle) {
        Close();
        handle_ = handle;
    }

private:
    HANDLE handle_;
};

// Closes a directory listing (FindFirstFileW) when it goes out of scope.
class TFindHandle {
public:
    explicit TFindHandle(HANDLE handle) : handle_(handle) {}
    ~TFindHandle() {
        if (Valid())
            FindClose(handle_);
    }
    TFindHandle(const TFindHandle&) = delete;
    TFindHandle& operator=(const TFindHandle&) = delete;
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

// The path made absolute by the system (GetFullPathNameW); nothing when that fails.
std::optional<Text> SystemFullPath(const Text& path);
// The same for messages naming a path: the path itself when the system cannot make it
// absolute.
Text FullPathName(const Text& path);

// Existence tests by the path's attributes. When the attributes cannot be read for a
// reason other than the path not being found, being invalid or naming an unreachable
// network path (access denied, a sharing violation), the path counts as existing.
// A folder link counts when its target opens and is a folder.
bool FolderExists(const Text& path);
// True when the path names something that is not a folder.
bool FileExists(const Text& path);
