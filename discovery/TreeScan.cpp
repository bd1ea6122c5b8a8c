#include "TreeScan.h"

#include "base/Exception.h"
#include "base/PathText.h"
#include "base/WinFile.h"
#include "base/WinSystem.h"
#include "discovery/ReadAhead.h"
#include "toolkit/Application.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cwchar>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// FILE_ATTRIBUTE_VOLUME_LABEL of old; the listing still excludes it unless asked for.
constexpr DWORD kVolumeLabelAttribute = 0x00000008;

// Longest full path the ordinary (non-"\\?\") form is given to the file system. The
// platform's limit is MAX_PATH including the terminating NUL; switching a little earlier
// costs nothing.
constexpr size_t kOrdinaryPathLimit = MAX_PATH - 12;

HANDLE FindFirst(const wchar_t* pattern, WIN32_FIND_DATAW& data) {
    return FindFirstFileExW(pattern, FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                            FIND_FIRST_EX_LARGE_FETCH);
}

bool IsDotEntry(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

// How a mask is matched. Wildcards, short-name forms ("~"), DOS wildcard characters,
// folder parts and names the platform trims (a trailing dot or space) go to the platform's
// own listing; every other mask names one entry and is compared with the names of the
// directory's full listing, as the file system compares names (ordinal, ignoring case).
enum class MaskKind { MatchAll, Name, Platform };

MaskKind KindOf(const Text& mask) {
    if (mask == u"*" || mask == u"*.*")
        return MaskKind::MatchAll;
    if (mask.empty() || mask.back() == u'.' || mask.back() == u' ')
        return MaskKind::Platform;
    if (mask.find_first_of(u"*?<>\"~\\/:") != Text::npos)
        return MaskKind::Platform;
    return MaskKind::Name;
}

// A directory's identity: volume serial number and file index.
struct Identity {
    DWORD volume = 0;
    ULONGLONG index = 0;
    bool operator==(const Identity&) const = default;
};

bool QueryIdentity(const wchar_t* path, Identity& identity) {
    const HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (!ok)
        return false;
    identity.volume = info.dwVolumeSerialNumber;
    identity.index = (ULONGLONG(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

// Directory links that can lead back up the tree: entries with the reparse-point
// attribute whose tag names another place (symbolic links, junctions, mount points).
// A tag of 0 (not reported, as under Wine) counts as such a link.
bool MayBeDirectoryLink(DWORD attributes, DWORD reparseTag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           (reparseTag == 0 || IsReparseTagNameSurrogate(reparseTag));
}

Text CurrentDirectory() {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    Text directory(size, u'\0');
    const DWORD length =
        size ? GetCurrentDirectoryW(size, reinterpret_cast<wchar_t*>(directory.data())) : 0;
    if (length == 0 || length >= size)
        throw Exception(FormatText(u"The current directory cannot be read: %s",
                                   {SystemErrorMessage(GetLastError())}));
    directory.resize(length);
    return directory;
}

// A full path in the "\\?\" form, which has no length limit.
Text LongForm(const Text& full) {
    if (full.empty() || full.starts_with(u"\\\\?\\") || full.starts_with(u"\\\\.\\"))
        return full;
    if (full.starts_with(u"\\\\"))
        return u"\\\\?\\UNC\\" + full.substr(2);
    return u"\\\\?\\" + full;
}

// How the paths given to the file system are formed: the reported path while it is short
// enough, the "\\?\" form of the full path beyond. Fixed once the walk has begun, so the
// workers of the read-ahead use it too.
struct PathForm {
    size_t baseLength = 0;     // length of InitialDirectory as reported
    Text longBase;             // InitialDirectory in the "\\?\" form, or empty
    size_t fullBaseLength = 0; // length of the full path of InitialDirectory

    // The path of a directory (as reported, ending in "\") followed by tail.
    const wchar_t* Build(Text& out, TextView path, TextView tail) const {
        const size_t fullLength = fullBaseLength + (path.size() - baseLength) + tail.size();
        if (longBase.empty() || fullLength < kOrdinaryPathLimit) {
            out.assign(path);
        } else {
            out = longBase;
            out.append(path.substr(baseLength));
        }
        out += tail;
        return W(out);
    }
};

struct Subdirectory {
    Text name; // with the trailing "\"
    DWORD attributes;
    DWORD reparseTag;
};

struct ListedFile {
    Text name;
    int32_t size;
    DWORD attributes;
};

// What the file system gives for one directory, before the walk's attribute rules: every
// subdirectory but "." and "..", and the files of the masks (mask by mask, in mask order,
// as separate listings per mask would give them) whatever their hidden attribute. The
// rules that read the options are applied by the walking thread when it reaches the
// directory, so an option changed by a handler applies from that point on.
struct Listing {
    std::vector<Subdirectory> subdirectories;
    std::vector<ListedFile> files;
    // A listing made ahead of the walk: the directory's last-write time, read before the
    // listing began, or 0 when that time was too recent to tell a later change from it.
    uint64_t stamp = 0;
};

// Time a directory's last-write time must lie before the moment it is read for a later
// change of its entries to be sure to give another time (in 100 ns units: 2 s, the
// coarsest granularity of the file systems' times, FAT's; a file system's clock lags the
// system time by a tick at most).
constexpr uint64_t kSettleTime = 2 * 10'000'000ull;

uint64_t FileTimeValue(const FILETIME& time) {
    return (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The last-write time of a directory, or 0 when it cannot be read or names no directory.
uint64_t DirectoryWriteTime(const wchar_t* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data) ||
        !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    return FileTimeValue(data.ftLastWriteTime);
}

// The read-ahead's lock and condition: the system's slim reader/writer lock and condition
// variable. Under Wine they wait and wake through the kernel's futexes, while the C++
// library's (winpthreads) signal through events, a round trip to the Wine server each.
class SlimLock {
public:
    void lock() { AcquireSRWLockExclusive(&lock_); }
    void unlock() { ReleaseSRWLockExclusive(&lock_); }
    PSRWLOCK Native() { return &lock_; }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
};

class SlimCondition {
public:
    void wait(std::unique_lock<SlimLock>& lock) {
        SleepConditionVariableSRW(&condition_, lock.mutex()->Native(), INFINITE, 0);
    }
    void notify_all() { WakeAllConditionVariable(&condition_); }

private:
    CONDITION_VARIABLE condition_ = CONDITION_VARIABLE_INIT;
};

// A worker thread: the system's own, so that the C++ thread library (and winpthreads with
// it) stays out of the executable. It asks for a small stack: a worker's frames are small.
class WorkerThread {
public:
    explicit WorkerThread(std::function<void()> body)
        : body_(std::make_unique<std::function<void()>>(std::move(body))) {
        handle_ = CreateThread(nullptr, 256 * 1024, &Run, body_.get(),
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (!handle_)
            throw Exception(FormatText(u"A thread of the directory search cannot be started: %s",
                                       {SystemErrorMessage(GetLastError())}));
    }
    WorkerThread(WorkerThread&& other) noexcept
        : body_(std::move(other.body_)), handle_(std::exchange(other.handle_, nullptr)) {}
    WorkerThread& operator=(WorkerThread&&) = delete;
    ~WorkerThread() { join(); }

    void join() {
        if (!handle_)
            return;
        WaitForSingleObject(handle_, INFINITE);
        CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    static DWORD WINAPI Run(void* body) {
        (*static_cast<std::function<void()>*>(body))();
        return 0;
    }

    std::unique_ptr<std::function<void()>> body_;
    HANDLE handle_ = nullptr;
};

struct SlimSync {
    using Mutex = SlimLock;
    using Condition = SlimCondition;
    using Thread = WorkerThread;
};

// The processors this process may run on (its affinity).
unsigned ProcessorsAvailable() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0)
        return 1;
    return static_cast<unsigned>(std::popcount(static_cast<uint64_t>(process)));
}

} // namespace

// The state of one walk: the current path, the directories on it, the masks and the
// read-ahead.
class TTreeScanner::Walk {
public:
    explicit Walk(TTreeScanner& scanner);
    ~Walk();
    void Run() { ScanDirectory(); }

private:
    struct MatchedFile {
        size_t mask;
        ListedFile file;
    };
    // Buffers of one thread's listings.
    struct Scratch {
        Text apiPath;
        std::vector<MatchedFile> matched;
    };
    // A directory on the current path; its identity is looked up only when a link
    // has to be compared with it.
    struct Frame {
        explicit Frame(size_t length) : pathLength(length) {}
        size_t pathLength;
        bool identityLooked = false;
        bool identityKnown = false;
        Identity identity;
    };

    void ScanDirectory();
    void PumpMessages();
    // Not inlined: their locals (find data, lists) stay out of the frame of the recursive
    // ScanDirectory, whose depth reaches MaxDepth.
    [[gnu::noinline]] Listing Obtain();
    [[gnu::noinline]] void List(const Text& path, Listing& listing, Scratch& scratch) const;
    void ListMask(const Text& path, const Text& mask, Scratch& scratch,
                  std::vector<ListedFile>& files) const;
    Listing ListAhead(const ReadAheadItem& item, std::vector<ReadAheadItem>& expected) const;
    void Expected(const ReadAheadItem& item, const Listing& listing,
                  std::vector<ReadAheadItem>& expected) const;
    bool MayEnter(const Subdirectory& subdirectory, Frame& frame);
    const wchar_t* ApiPath(size_t pathLength, TextView tail);

    TTreeScanner& scanner_;
    Text path_; // the current directory as reported, ending in "\"
    PathForm form_;
    Text apiPath_; // scratch buffer for the paths given to the system
    Scratch scratch_;
    std::vector<Frame> frames_;
    // The current directory's place in the walk's order: its position among the
    // subdirectories entered or reported of its parent, after those above it.
    std::vector<unsigned> order_;

    const std::vector<Text> masks_; // fixed while the walk runs
    std::vector<MaskKind> kinds_;
    bool listsNames_ = false; // some mask is matched against the full listing
    // FindHiddenFolders as the walk last read it: which subdirectories the workers expect
    // the walk to enter.
    std::atomic<bool> expectHiddenFolders_{false};
    size_t relisted_ = 0; // listings made ahead found out of date
    // Declared last: destroyed first, so no worker runs while the rest goes.
    std::unique_ptr<DirectoryReadAhead<Listing, SlimSync>> readAhead_;
};

TTreeScanner::Walk::Walk(TTreeScanner& scanner)
    : scanner_(scanner), path_(scanner.FInitialDirectory), masks_(scanner.FFileMaskList.Items()) {
    // The full path is resolved once: a handler may change the current directory later.
    const Text full = SystemFullPath(path_).value_or(Text());
    form_.baseLength = path_.size();
    form_.fullBaseLength = full.size();
    form_.longBase = LongForm(full);
    if (!form_.longBase.empty() && form_.longBase.back() != u'\\')
        form_.longBase += u'\\';
    frames_.emplace_back(path_.size());
    for (const Text& mask : masks_) {
        kinds_.push_back(KindOf(mask));
        listsNames_ = listsNames_ || kinds_.back() != MaskKind::Platform;
    }
    // Workers list by the reported path, which must not depend on the current directory
    // (a handler may change that): a start directory given otherwise than as its full path
    // is walked on this thread alone, and so is a walk that does not enter subdirectories.
    if (scanner.FReadAheadThreads > 0 && scanner.FRecursive && full == path_) {
        readAhead_ = std::make_unique<DirectoryReadAhead<Listing, SlimSync>>(
            [this](const ReadAheadItem& item, std::vector<ReadAheadItem>& expected) {
                return ListAhead(item, expected);
            },
            scanner.FReadAheadThreads, ReadAheadWindow, scanner.FReadAheadStart);
    }
}

// The workers end before the walk's state goes, however the walk ends.
TTreeScanner::Walk::~Walk() {
    if (readAhead_) {
        readAhead_->Stop();
        scanner_.FReadAheadFigures = readAhead_->Figures();
        scanner_.FReadAheadFigures.relisted = relisted_;
    }
}

// One pump per directory. Under Wine a look at the queue (GetQueueStatus, PeekMessage
// without removing) costs a server round trip just as a pump that finds nothing does, so
// there is no cheaper test to put in front of it.
void TTreeScanner::Walk::PumpMessages() {
    Application().ProcessMessages();
}

// The path of the current directory, or of its part up to pathLength, followed by tail,
// in the form the file system accepts.
const wchar_t* TTreeScanner::Walk::ApiPath(size_t pathLength, TextView tail) {
    return form_.Build(apiPath_, TextView(path_).substr(0, pathLength), tail);
}

// One listing of every entry gives the subdirectories and the files of the masks that
// name one entry; each mask with wildcards gets a listing of its own. A directory that
// cannot be listed (gone, not readable) gives an empty listing. Lists the directory at path
// (as reported) into listing, which is empty when called. Runs on the walking thread or on
// a worker: it reads only what stays fixed during the walk.
void TTreeScanner::Walk::List(const Text& path, Listing& listing, Scratch& scratch) const {
    std::vector<MatchedFile>& matched = scratch.matched;
    matched.clear();
    WIN32_FIND_DATAW data;
    {
        TFindHandle find(FindFirst(form_.Build(scratch.apiPath, path, u"*"), data));
        if (find.Valid()) {
            do {
                const DWORD attributes = data.dwFileAttributes;
                if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
                    if (!IsDotEntry(data.cFileName)) {
                        const size_t length = wcslen(data.cFileName);
                        Text name;
                        name.reserve(length + 1);
                        name.append(reinterpret_cast<const char16_t*>(data.cFileName), length);
                        name += u'\\';
                        listing.subdirectories.push_back(
                            {std::move(name), attributes, data.dwReserved0});
                    }
                    continue;
                }
                if (!listsNames_ || (attributes & kVolumeLabelAttribute))
                    continue;
                const int length = static_cast<int>(wcslen(data.cFileName));
                for (size_t k = 0; k < masks_.size(); ++k) {
                    const Text& mask = masks_[k];
                    const bool match =
                        kinds_[k] == MaskKind::MatchAll ||
                        (kinds_[k] == MaskKind::Name && static_cast<int>(mask.size()) == length &&
                         CompareStringOrdinal(data.cFileName, length, W(mask),
                                              static_cast<int>(mask.size()), TRUE) == CSTR_EQUAL);
                    if (match) {
                        matched.push_back({k,
                                           {FromW(data.cFileName, static_cast<size_t>(length)),
                                            static_cast<int32_t>(data.nFileSizeLow), attributes}});
                        break;
                    }
                }
            } while (FindNextFileW(find.Get(), &data));
        }
    }

    for (size_t k = 0; k < masks_.size(); ++k) {
        if (kinds_[k] == MaskKind::Platform) {
            ListMask(path, masks_[k], scratch, listing.files);
            continue;
        }
        for (MatchedFile& entry : matched) {
            if (entry.mask == k)
                listing.files.push_back(std::move(entry.file));
        }
    }
}

void TTreeScanner::Walk::ListMask(const Text& path, const Text& mask, Scratch& scratch,
                                  std::vector<ListedFile>& files) const {
    WIN32_FIND_DATAW data;
    TFindHandle find(FindFirst(form_.Build(scratch.apiPath, path, mask), data));
    if (!find.Valid())
        return;
    do {
        if (!(data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | kVolumeLabelAttribute)))
            files.push_back({FromW(data.cFileName), static_cast<int32_t>(data.nFileSizeLow),
                             data.dwFileAttributes});
    } while (FindNextFileW(find.Get(), &data));
}

// A worker's listing: the directory's last-write time first (the walk compares it with the
// time when it reaches the directory), then the listing, with both lists put in the walk's
// order (stably, duplicates kept: the walk applies its rules to them and drops the
// duplicates, which leaves the same entries as its own listing would).
Listing TTreeScanner::Walk::ListAhead(const ReadAheadItem& item,
                                      std::vector<ReadAheadItem>& expected) const {
    Scratch scratch;
    Listing listing;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const uint64_t written = DirectoryWriteTime(form_.Build(scratch.apiPath, item.path, u""));
    if (written != 0 && written + kSettleTime <= FileTimeValue(now))
        listing.stamp = written;
    List(item.path, listing, scratch);
    std::stable_sort(listing.files.begin(), listing.files.end(),
                     [](const ListedFile& a, const ListedFile& b) {
                         return CompareTextIgnoreCase(a.name, b.name) < 0;
                     });
    std::stable_sort(listing.subdirectories.begin(), listing.subdirectories.end(),
                     [](const Subdirectory& a, const Subdirectory& b) {
                         return CompareTextIgnoreCase(a.name, b.name) < 0;
                     });
    Expected(item, listing, expected);
    return listing;
}

// The subdirectories of a listing that the walk is expected to enter, with their places in
// its order: those its rules let through with the options it last read, within the depth
// bound, numbered as the walk numbers them. Possible links are left to the walk's own
// check (it lists them itself, and reads ahead below).
void TTreeScanner::Walk::Expected(const ReadAheadItem& item, const Listing& listing,
                                  std::vector<ReadAheadItem>& expected) const {
    if (item.depth + 1 > MaxDepth)
        return;
    DWORD skipped = FILE_ATTRIBUTE_SYSTEM | kVolumeLabelAttribute;
    if (!expectHiddenFolders_.load(std::memory_order_relaxed))
        skipped |= FILE_ATTRIBUTE_HIDDEN;
    std::vector<const Subdirectory*> entered;
    for (const Subdirectory& subdirectory : listing.subdirectories) {
        if (!(subdirectory.attributes & skipped))
            entered.push_back(&subdirectory);
    }
    SortDroppingDuplicates(entered, [](const Subdirectory* d) -> TextView { return d->name; });
    for (size_t i = 0; i < entered.size(); ++i) {
        const Subdirectory& subdirectory = *entered[i];
        if (MayBeDirectoryLink(subdirectory.attributes, subdirectory.reparseTag))
            continue;
        ReadAheadItem child{item.path + subdirectory.name, item.depth + 1, item.order};
        child.order.push_back(static_cast<unsigned>(i));
        expected.push_back(std::move(child));
    }
}

// The listing of the current directory. A listing made ahead is used while the directory's
// last-write time is still the one read before it was made (the directory has not lost or
// gained entries since); otherwise, and when no worker had started the directory, it is
// listed here as the walk without read-ahead lists it. A directory listed here for want of
// a worker's listing has its subdirectories read ahead from now on.
Listing TTreeScanner::Walk::Obtain() {
    Listing listing;
    if (!readAhead_) {
        List(path_, listing, scratch_);
        return listing;
    }
    expectHiddenFolders_.store(scanner_.FFindHiddenFolders, std::memory_order_relaxed);
    if (std::optional<Listing> ahead = readAhead_->Take(path_, order_)) {
        if (ahead->stamp != 0 && DirectoryWriteTime(ApiPath(path_.size(), u"")) == ahead->stamp)
            return std::move(*ahead);
        ++relisted_;
        List(path_, listing, scratch_);
        return listing;
    }
    List(path_, listing, scratch_);
    std::vector<ReadAheadItem> expected;
    Expected({path_, static_cast<int>(frames_.size()) - 1, order_}, listing, expected);
    readAhead_->Expect(expected);
    return listing;
}

// A subdirectory is entered unless it lies too deep or is a link to a directory on the
// current path (which would repeat the walk without end).
bool TTreeScanner::Walk::MayEnter(const Subdirectory& subdirectory, Frame& frame) {
    if (frames_.size() > static_cast<size_t>(MaxDepth))
        return false;
    if (!MayBeDirectoryLink(subdirectory.attributes, subdirectory.reparseTag))
        return true;
    frame.identityLooked = true;
    frame.identityKnown = QueryIdentity(ApiPath(path_.size(), u""), frame.identity);
    if (!frame.identityKnown)
        return true;
    for (Frame& above : frames_) {
        if (!above.identityLooked) {
            above.identityLooked = true;
            above.identityKnown = QueryIdentity(ApiPath(above.pathLength, u""), above.identity);
        }
        if (above.identityKnown && above.identity == frame.identity)
            return false;
    }
    return true;
}

void TTreeScanner::Walk::ScanDirectory() {
    PumpMessages();
    if (!scanner_.Continue)
        return;

    TTreeScanner& s = scanner_;
    s.FFoundObjectSize = 0;
    s.FFoundObject = path_;
    RaiseEvent(s.OnDirectoryFound, &s);

    Listing listing = Obtain();
    {
        // Files with the hidden attribute only with FindHiddenFiles (no handler has run
        // since the listing, so this is the value at every entry).
        std::vector<ListedFile> files = std::move(listing.files);
        if (!s.FFindHiddenFiles)
            std::erase_if(files, [](const ListedFile& f) {
                return (f.attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
            });
        SortDroppingDuplicates(files, [](const ListedFile& f) -> TextView { return f.name; });
        for (const ListedFile& file : files) {
            s.FFoundObject.assign(path_).append(file.name);
            s.FFoundObjectSize = file.size;
            RaiseEvent(s.OnFileFound, &s);
        }
    }
    s.FFoundObjectSize = 0;

    // The subdirectory rules of a listing that asks for directories (and hidden entries
    // with FindHiddenFolders): it skips hidden and system entries and volume labels.
    DWORD skipped = FILE_ATTRIBUTE_SYSTEM | kVolumeLabelAttribute;
    if (!s.FFindHiddenFolders)
        skipped |= FILE_ATTRIBUTE_HIDDEN;
    std::vector<Subdirectory>& subdirectories = listing.subdirectories;
    std::erase_if(subdirectories,
                  [&](const Subdirectory& d) { return (d.attributes & skipped) != 0; });
    SortDroppingDuplicates(subdirectories,
                           [](const Subdirectory& d) -> TextView { return d.name; });

    const size_t length = path_.size();
    for (size_t i = 0; i < subdirectories.size(); ++i) {
        const Subdirectory& subdirectory = subdirectories[i];
        path_ += subdirectory.name;
        if (s.FRecursive) {
            Frame frame(path_.size());
            if (MayEnter(subdirectory, frame)) {
                frames_.push_back(frame);
                order_.push_back(static_cast<unsigned>(i));
                ScanDirectory();
                order_.pop_back();
                frames_.pop_back();
            }
        } else {
            s.FFoundObject = path_;
            s.FFoundObjectSize = 0;
            RaiseEvent(s.OnDirectoryFound, &s);
        }
        path_.resize(length);
    }
    subdirectories = {};
    RaiseEvent(s.OnDirectoryDone, &s);
}

TTreeScanner::TTreeScanner(TComponent* owner)
    : TComponent(owner), FReadAheadThreads(DefaultReadAheadThreads(ProcessorsAvailable())) {}

unsigned TTreeScanner::DefaultReadAheadThreads(unsigned processors) {
    if (processors < ReadAheadMinProcessors)
        return 0;
    return std::min(processors - 1, ReadAheadMaxDefaultThreads);
}

void TTreeScanner::SetReadAheadThreads(unsigned count) {
    if (!FSearchInProgress)
        FReadAheadThreads = std::min(count, ReadAheadMaxThreads);
}

TTreeScanner::~TTreeScanner() = default;

Text TTreeScanner::FileMask() const {
    return FFileMaskList.Empty() ? Text() : FFileMaskList[0];
}

void TTreeScanner::SetFileMask(Text mask) {
    if (FSearchInProgress)
        return;
    FFileMaskList.Clear();
    FFileMaskList.Add(std::move(mask));
}

void TTreeScanner::SetFileMaskCommaText(TextView text) {
    if (FSearchInProgress)
        return;
    FFileMaskList.SetCommaText(text);
}

void TTreeScanner::ScanTree() {
    Text start = FInitialDirectory.empty() ? CurrentDirectory() : FInitialDirectory;
    FSearchInProgress = true;
    FFoundObject.clear();
    FFoundObjectSize = 0;
    FReadAheadFigures = {};
    FInitialDirectory = IncludeTrailingDelimiter(start);
    Continue = true;
    Walk(*this).Run();
    FSearchInProgress = false;
    RaiseEvent(OnSearchDone, this);
}
