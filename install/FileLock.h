// Waiting out another program's brief hold on a target file, around any step that touches
// it (opening, writing a new file, renaming, deleting), and naming the program when the
// hold lasts. The copy step's writes use it; so can any other step on the user's files.
//
//     TLockRetry retry(path, locks);           // one per file: its steps share one wait
//     if (!retry.Run([&] { return DeleteFileW(W(path)) != FALSE; }))
//         RaiseCannotRemove(path, GetLastError());   // no lock, or the user gave up
//
// How long and how often: install/LockWait.h.
#pragma once

#include "LockWait.h"
#include "base/Text.h"

#include <cstdint>
#include <functional>
#include <vector>
#include <windows.h>

// Whether a step on a file failed because another program holds it for the moment: a
// sharing violation, a lock violation, or access denied on a file that is being deleted
// (the last failure's status, read at once: call it right after the failed call). A
// read-only file, a folder in the file's place, a name the file system refuses or a full
// disk are no hold: they fail at once.
bool IsPassingLock(DWORD error);

// What the caller does while a file is held.
struct TLockWait {
    // Lets the milliseconds pass; empty: Sleep. A window's caller keeps it painting.
    std::function<void(uint32_t milliseconds)> Wait;
    // The file is still held after the whole wait: true tries again with a fresh wait;
    // false (or empty) lets the step fail with the hold's error.
    std::function<bool(const Text& path)> StillHeld;
};

// The wait for one file. Its steps share it: a step that waited two seconds leaves the
// next step of the same file three.
class TLockRetry {
public:
    TLockRetry(Text path, const TLockWait& wait) : path_(std::move(path)), wait_(wait) {}

    // Runs the step (false: failed, the system's error set) until it succeeds, fails for a
    // reason that is no passing hold, or stays held past the wait and StillHeld gives up.
    // Returns whether it succeeded; when not, the last error is the step's last error.
    bool Run(const std::function<bool()>& step);

    // The pauses waited so far for this file (all its waits).
    int Pauses() const { return pauses_; }

private:
    Text path_;
    const TLockWait& wait_;
    size_t next_ = 0; // index into LockPauses() of the next pause
    int pauses_ = 0;
};

// The programs that hold the file as the Restart Manager names them, each by
// HolderDisplayName, joined by ", "; empty when it names none (or is not there: Wine's is
// a stub that names none).
Text FileHolderName(const Text& path);

// A program the Restart Manager names as holding a file: the program's file name and the
// name the program gives itself.
struct TFileHolder {
    Text ProgramFile;
    Text AppName;
};
// Answers the Restart Manager's question in place of the system; empty: the system again.
using THolderLookup = std::function<std::vector<TFileHolder>(const Text& path)>;
void SetHolderLookupForTesting(THolderLookup lookup);
