#include "TreeScan.h"

#include "base/Exception.h"
#include "base/PathText.h"
#include "base/WinFile.h"
#include "base/WinSystem.h"
#include "toolkit/Application.h"

#include <windows.h>

#include <cwchar>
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
// enough, the "\\?\" form of the full path beyond. Fixed once the walk has begun.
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
// as separate listings per mask would give them) whatever their hidden attribute.
struct Listing {
    std::vector<Subdirectory> subdirectories;
    std::vector<ListedFile> files;
};

} // namespace

// The state of one walk: the current path, the directories on it, and the masks.
class TTreeScanner::Walk {
public:
    explicit Walk(TTreeScanner& scanner);
    void Run() { ScanDirectory(); }

private:
    struct MatchedFile {
        size_t mask;
        ListedFile file;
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
    // Not inlined: its locals (find data) stay out of the frame of the recursive
    // ScanDirectory, whose depth reaches MaxDepth.
    [[gnu::noinline]] void List(Listing& listing);
    void ListMask(const Text& mask, std::vector<ListedFile>& files);
    bool MayEnter(const Subdirectory& subdirectory, Frame& frame);
    const wchar_t* ApiPath(size_t pathLength, TextView tail);

    TTreeScanner& scanner_;
    Text path_; // the current directory as reported, ending in "\"
    PathForm form_;
    Text apiPath_; // scratch buffer for the paths given to the system
    std::vector<Frame> frames_;
    std::vector<MatchedFile> matched_; // scratch list of List

    const std::vector<Text> masks_; // fixed while the walk runs
    std::vector<MaskKind> kinds_;
    bool listsNames_ = false; // some mask is matched against the full listing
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
// cannot be listed (gone, not readable) gives an empty listing. Lists the current
// directory into listing, which is empty when called.
void TTreeScanner::Walk::List(Listing& listing) {
    matched_.clear();
    WIN32_FIND_DATAW data;
    {
        TFindHandle find(FindFirst(ApiPath(path_.size(), u"*"), data));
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
                        matched_.push_back({k,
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
            ListMask(masks_[k], listing.files);
            continue;
        }
        for (MatchedFile& entry : matched_) {
            if (entry.mask == k)
                listing.files.push_back(std::move(entry.file));
        }
    }
}

void TTreeScanner::Walk::ListMask(const Text& mask, std::vector<ListedFile>& files) {
    WIN32_FIND_DATAW data;
    TFindHandle find(FindFirst(ApiPath(path_.size(), mask), data));
    if (!find.Valid())
        return;
    do {
        if (!(data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | kVolumeLabelAttribute)))
            files.push_back({FromW(data.cFileName), static_cast<int32_t>(data.nFileSizeLow),
                             data.dwFileAttributes});
    } while (FindNextFileW(find.Get(), &data));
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

    Listing listing;
    List(listing);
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
    for (const Subdirectory& subdirectory : subdirectories) {
        path_ += subdirectory.name;
        if (s.FRecursive) {
            Frame frame(path_.size());
            if (MayEnter(subdirectory, frame)) {
                frames_.push_back(frame);
                ScanDirectory();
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

TTreeScanner::TTreeScanner(TComponent* owner) : TComponent(owner) {}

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
    FInitialDirectory = IncludeTrailingDelimiter(start);
    Continue = true;
    Walk(*this).Run();
    FSearchInProgress = false;
    RaiseEvent(OnSearchDone, this);
}
