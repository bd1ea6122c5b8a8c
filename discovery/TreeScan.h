// TTreeScanner: walks a directory tree depth-first and reports, through notify events,
// every directory it enters and every file whose name matches one of its masks. The walk
// runs inside ScanTree on the calling (user-interface) thread and pumps the pending window
// messages at every directory, so a handler can stop it by clearing Continue.
//
// Every event is raised on the calling thread, in the walk's order. Where the machine has
// the processors for it, worker threads list the directories ahead of the walk (the
// read-ahead, discovery/ReadAhead.h): the walking thread pumps, applies the options and
// raises the events as before, using a worker's listing of a directory while the
// directory's last-write time shows no change since it was listed, and listing it itself
// otherwise. The workers start once the walk has listed ReadAheadStart directories
// itself and have ended when ScanTree returns or throws. A listing made ahead shows a
// file's size and the attributes of the entries as they were when it was made (at most
// ReadAheadWindow directories before the walk reaches them); entries added or removed in
// between are seen. Figures: docs/performance.md, "The tree scanner".
#pragma once

#include "base/Text.h"
#include "discovery/MaskList.h"
#include "discovery/ReadAhead.h"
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

    // Worker threads that list directories ahead of the walk; 0 lists every directory on
    // the calling thread when the walk reaches it. Read when ScanTree begins (a walk with
    // Recursive false at its start, or from a start directory that is not a full path,
    // lists on the calling thread alone); writing is ignored while a walk runs. The
    // default comes from the processors the process may run on (DefaultReadAheadThreads).
    unsigned ReadAheadThreads() const { return FReadAheadThreads; }
    void SetReadAheadThreads(unsigned count);
    // The default for a process that may run on the given number of processors: none on
    // one processor (the workers could only take turns with the walking thread); from
    // ReadAheadMinProcessors on, one less than the processors (the walking thread takes
    // one), at most ReadAheadMaxDefaultThreads (each thread commits 1 MiB of stack under
    // Wine). On two processors one worker made the walk about a fifth faster, warm.
    static unsigned DefaultReadAheadThreads(unsigned processors);
    static constexpr unsigned ReadAheadMinProcessors = 2;
    static constexpr unsigned ReadAheadMaxDefaultThreads = 7;
    static constexpr unsigned ReadAheadMaxThreads = 16;
    // Directories listed or being listed ahead of the walk at most.
    static constexpr size_t ReadAheadWindow = 64;
    // The workers start once the walk has listed this many directories itself (default
    // ReadAheadDefaultStart): starting and ending a thread costs about 0.4 ms under Wine,
    // more than a small walk (a fresh Wine prefix's Program Files, say) can gain. Read when
    // ScanTree begins.
    size_t ReadAheadStart() const { return FReadAheadStart; }
    void SetReadAheadStart(size_t directories) { FReadAheadStart = directories; }
    static constexpr size_t ReadAheadDefaultStart = 32;
    // What the read-ahead of the last walk did (all 0 after a walk without it).
    ReadAheadFigures LastReadAheadFigures() const { return FReadAheadFigures; }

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
    unsigned FReadAheadThreads = 0;
    size_t FReadAheadStart = ReadAheadDefaultStart;
    ReadAheadFigures FReadAheadFigures;
};
