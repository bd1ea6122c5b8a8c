// TTreeScanner: walks a directory tree depth-first and reports, through notify events,
// every directory it enters and every file whose name matches one of its masks. The walk
// runs inside ScanTree on the calling (user-interface) thread and pumps the pending window
// messages at every directory, so a handler can stop it by clearing Continue.
//
// With ReadAhead (the default) worker threads list directories ahead of the walk, in the
// order it will visit them, while the calling thread reports what it has; everything else
// (the pump, the attribute rules, mask matching, sorting, the events and their order,
// Continue, the depth bound and the link check) stays on the calling thread, and every
// event is raised there. The events of a tree are the same with and without it. The one
// difference: a directory may be listed a little before the walk reaches it, so an entry
// that a handler creates or removes in a directory not yet visited may or may not be
// seen (without ReadAhead it always is). A directory that cannot be listed (gone,
// unreadable, too long a path) gives the same events either way. ScanTree returns, or
// passes on a handler's exception, only after every worker has ended; no listing starts
// after the walk. On by default: a client whose handlers change the tree being walked
// turns it off; the wizard's handlers only read it, and its walk is what the user waits
// for on the first page.
#pragma once

#include "base/Text.h"
#include "discovery/MaskList.h"
#include "toolkit/Component.h"

#include <cstddef>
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

    // List directories ahead of the walk on worker threads (see above). Read when
    // ScanTree begins; a walk with Recursive false at its start lists on the calling
    // thread alone.
    bool ReadAhead() const { return FReadAhead; }
    void SetReadAhead(bool value) { FReadAhead = value; }
    // Worker threads of a read-ahead walk: the number of processors, at least 2 (the
    // workers wait on the file system more than they compute), at most 8 (more do not
    // make one disk or the file server answer faster).
    static unsigned ReadAheadThreads();
    // Directories listed or being listed ahead of the walk at most.
    static constexpr size_t ReadAheadWindow = 32;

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
    bool FReadAhead = true;
};
