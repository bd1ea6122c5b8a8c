// TTreeScanner: walks a directory tree depth-first and reports, through notify events,
// every directory it enters and every file whose name matches one of its masks. The walk
// runs inside ScanTree on the calling (user-interface) thread and pumps the pending window
// messages at every directory, so a handler can stop it by clearing Continue.
//
// Everything runs on the calling thread: each directory is listed when the walk reaches
// it, after the pump. Listing ahead of the walk on worker threads was measured and taken
// out: under Wine it made the walk slower, warm and cold (see docs/performance.md, "The
// tree scanner").
#pragma once

#include "base/Text.h"
#include "discovery/MaskList.h"
#include "toolkit/Component.h"

#include <cstdint>

class TTreeScanner : public TComponent {
public:
    explicit TTreeScanner(TComponent* owner);
    ~TTreeScanner() override;

    // Raised when the step for a directory begins; with Recursive false also once for
    // every subdirectory of the start directory.
    TNotifyEvent OnDirectoryFound;
    // Raised when the step for a directory ends.
    TNotifyEvent OnDirectoryDone;
    // Raised once when a walk has ended, after SearchInProgress has become false.
    TNotifyEvent OnSearchDone;
    // Raised once for every file reported.
    TNotifyEvent OnFileFound;

    // Set true by ScanTree; a client clears it to stop the walk.
    bool Continue = false;

    // One complete walk from InitialDirectory. Every event is raised from inside this
    // call. An exception thrown by a handler leaves at once and reaches the caller, with
    // SearchInProgress still true and OnSearchDone not raised.
    void ScanTree();

    // The directory or file being reported.
    const Text& FileFound() const { return FFoundObject; }
    // Size of the file being reported: its low 32 bits, read as a signed number; 0 at
    // directory events.
    int32_t FileSize() const { return FFoundObjectSize; }
    bool SearchInProgress() const { return FSearchInProgress; }

    // Where the walk starts; empty means the current directory. ScanTree stores it back
    // with a trailing "\".
    const Text& InitialDirectory() const { return FInitialDirectory; }
    void SetInitialDirectory(Text directory) { FInitialDirectory = std::move(directory); }

    // The first mask, or an empty text when there is none. Writing replaces all masks by
    // the one text given (an empty text too); ignored while a walk runs.
    Text FileMask() const;
    void SetFileMask(Text mask);
    // All masks as comma text. Writing replaces the masks by the items of the text;
    // ignored while a walk runs.
    Text FileMaskCommaText() const { return FFileMaskList.CommaText(); }
    void SetFileMaskCommaText(TextView text);

    // Enter subdirectories (true) or only report them (false).
    bool Recursive() const { return FRecursive; }
    void SetRecursive(bool value) { FRecursive = value; }
    // Also report files that carry the hidden attribute.
    bool FindHiddenFiles() const { return FFindHiddenFiles; }
    void SetFindHiddenFiles(bool value) { FFindHiddenFiles = value; }
    // Also enter (or report) directories that carry the hidden attribute. Directories
    // with the system attribute are never entered.
    bool FindHiddenFolders() const { return FFindHiddenFolders; }
    void SetFindHiddenFolders(bool value) { FFindHiddenFolders = value; }

    // The walk enters no directory more than this many levels below the start. It
    // stops cycles of directory links that cannot be told from plain directories; links
    // that the file system marks are recognised before that (a link to a directory on
    // the current path is not entered).
    static constexpr int MaxDepth = 256;

private:
    class Walk;
    friend class Walk;

    Text FFoundObject;
    int32_t FFoundObjectSize = 0;
    Text FInitialDirectory;
    MaskList FFileMaskList;
    bool FSearchInProgress = false;
    bool FRecursive = true;
    bool FFindHiddenFiles = false;
    bool FFindHiddenFolders = false;
};
