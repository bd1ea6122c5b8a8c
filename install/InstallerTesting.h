// Test seam of the installer: a disk that fills up part-way through a file cannot be made
// for real in a test, so the tests can limit how many more bytes the installer's writes
// may store. Off by default; only test code calls it.
#pragma once

#include "base/Text.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <windows.h>

// From now on the installer's writes store at most `bytes` bytes in all: a write that
// crosses the limit stores what fits, the next one stores nothing and fails with
// ERROR_DISK_FULL. std::nullopt switches the limit off.
void LimitInstallWritesForTesting(std::optional<uint64_t> bytes);

// The copy step refuses links planted in a target's path where owners mean something
// (Windows), and follows links under Wine. true or false applies the rule or not whatever
// the platform; std::nullopt: by the platform again.
void CheckLinksForTesting(std::optional<bool> check);

// The owner of a link as a SID in text form ("S-1-5-32-544"), given the link's open handle.
using TLinkOwnerLookup = std::function<Text(HANDLE link)>;
// Answers the owner lookup of the link rule in place of the system; empty: the system again.
void SetLinkOwnerLookupForTesting(TLinkOwnerLookup lookup);

// The steps of writing a user's file that the system can refuse for a file in use or held
// for a moment; the tests make each fail on purpose, since a real refusal cannot be timed
// to fall on one step.
enum class TReplaceStep {
    None,
    Open,            // the first open of the target file (for writing, else for renaming)
    CreateNew,       // the creation of a file that is not there yet
    Replace,         // the rename of the new file over the old one
    RenameAside,     // the rename of the old file aside, when it is in use
    MoveIn,          // the move of the new file under the real name after that
    MarkForDeletion, // marking the old file for deletion at the next restart
};
// From now on that step fails with the error, as if the system had refused it: every try,
// or the next `times` tries when it is above 0; None: off. A status other than 0 is left
// as the thread's last status too (0xC0000056 with ERROR_ACCESS_DENIED: a file that is
// being deleted, which Wine does not report so).
void FailReplaceStepForTesting(TReplaceStep step, DWORD error = ERROR_ACCESS_DENIED, int times = 0,
                               LONG status = 0);
// Called with the step and the target file before every try of a step above (a test
// starts a real holder of the file there); empty: nothing.
using TReplaceStepHook = std::function<void(TReplaceStep step, const Text& path)>;
void SetReplaceStepHookForTesting(TReplaceStepHook hook);
