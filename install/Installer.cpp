#include "Installer.h"
#include "base/Catalogue.h"
#include "AsideName.h"
#include "FileSteps.h"
#include "InstallerTesting.h"
#include "Payload.h"
#include "base/Exception.h"
#include "base/PathText.h"
#include "base/WinFile.h"
#include "base/WinSystem.h"

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <set>

namespace {

// Bytes handed to one WriteFile call, copied first into a buffer of that size: the payload
// is a view of the mapped executable, and under Wine writing straight from such a view is
// several times slower than writing from ordinary memory (new 64 MiB files: 3.5 times the
// time of CopyFileW when written from the view in 4 MiB pieces, 0.74 times when staged in
// 64 KiB pieces). A small buffer stays in the processor's cache; on Windows the copy costs
// next to nothing.
constexpr size_t kWriteChunk = 64u << 10;

std::optional<uint64_t> gWriteCapacity; // test seams, see InstallerTesting.h
std::optional<bool> gCheckLinks;
TLinkOwnerLookup gLinkOwnerLookup;
TReplaceStep gFailingStep = TReplaceStep::None;
DWORD gFailingError = ERROR_SUCCESS;
int gFailingTimes = 0; // 0: every try
LONG gFailingStatus = 0;
TReplaceStepHook gStepHook;

// Whether the test seam makes this try of the step fail; the step's error is set then.
bool StepFailsForTesting(TReplaceStep step, const Text& path) {
    if (gStepHook)
        gStepHook(step, path);
    if (gFailingStep != step)
        return false;
    if (gFailingTimes > 0 && --gFailingTimes == 0)
        gFailingStep = TReplaceStep::None;
    // The thread's last status as the system leaves it with its error (STATUS_UNSUCCESSFUL
    // unless given), so that no status of an earlier call is taken for this one's.
    using TSetStatus = ULONG(WINAPI*)(LONG);
    static const auto setStatus =
        reinterpret_cast<TSetStatus>(reinterpret_cast<void*>(GetProcAddress(
            GetModuleHandleW(L"ntdll.dll"), "RtlSetLastWin32ErrorAndNtStatusFromNtStatus")));
    if (setStatus)
        setStatus(gFailingStatus != 0 ? gFailingStatus : static_cast<LONG>(0xC0000001));
    SetLastError(gFailingError);
    return true;
}

// The system's error for a path through a link it does not trust (RedirectionGuard); older
// headers lack the name.
constexpr DWORD kUntrustedMountPoint = 448;

[[noreturn]] void RaiseCannotCreate(const Text& path, DWORD error) {
    throw Exception(
        FillPlaceholders(Tx(TTextId::CannotCreateFile), {{u"File", FullPathName(path)}}) + u" " +
        SystemErrorMessage(error));
}

[[noreturn]] void RaiseWriteError(const Text& path, DWORD error) {
    if (error == ERROR_SUCCESS)
        throw Exception(FormatText(u"Stream write error in file \"%s\"", {FullPathName(path)}));
    throw Exception(FormatText(u"Stream write error in file \"%s\". %s",
                               {FullPathName(path), SystemErrorMessage(error)}));
}

// ---------------------------------------------------------------- links in a target's path
//
// The wizard runs with administrator rights and writes below folders that the trader's own
// programs can change (the data folders under the roaming application data, terminals
// installed outside Program Files). Any program running with the trader's rights could put
// a junction or symbolic link in place of such a folder, pointing at a system folder, and
// have the elevated copy step create or replace files there. Windows' RedirectionGuard
// (enabled at start-up where the system has it) refuses to follow links that a
// non-administrator made; the copy step applies the same rule itself, so that older systems
// are protected too: before a file is written, every existing level of its path from the
// target folder down, the file included, is opened without following a link, and a link
// whose owner is not Administrators, SYSTEM or TrustedInstaller is refused. (What an
// elevated administrator creates belongs to the Administrators group, what a normal process
// creates to its user.)

bool UnderWine() {
    static const bool wine =
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}

// Wine gives every file the user's own SID as owner and lets Unix permissions decide who
// may write: there the rule would refuse every link and protect nothing, so links are
// followed.
bool CheckLinks() {
    return gCheckLinks.value_or(!UnderWine());
}

// The owner of an open file or folder as a SID in text form; empty when it cannot be read.
Text LinkOwner(HANDLE handle) {
    if (gLinkOwnerLookup)
        return gLinkOwnerLookup(handle);
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return Text();
    Text sid;
    wchar_t* text = nullptr;
    if (ConvertSidToStringSidW(owner, &text)) {
        sid = FromW(text);
        LocalFree(text);
    }
    LocalFree(descriptor);
    return sid;
}

// Whether a level of a target's path, open without following a link, is a junction or
// symbolic link made by someone other than an administrator. Raises the failure of the
// file being written when the level cannot be examined.
bool IsUntrustedLink(HANDLE level, const Text& path, const Text& filePath) {
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!GetFileInformationByHandleEx(level, FileAttributeTagInfo, &info, sizeof info))
        RaiseCannotCreate(filePath, GetLastError());
    // Wine opens the target of a Linux link even when asked for the link itself, but
    // reports a link to a folder by its name.
    DWORD attributes = info.FileAttributes;
    const DWORD byName = GetFileAttributesW(W(path));
    if (byName != INVALID_FILE_ATTRIBUTES)
        attributes |= byName;
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    // Other reparse points (deduplicated files, files of a cloud drive) lead nowhere else.
    // A reparse point whose tag is not reported (Wine) counts as a link.
    if (info.ReparseTag != 0 && !IsReparseTagNameSurrogate(info.ReparseTag))
        return false;
    return !IsTrustedLinkOwner(LinkOwner(level));
}

// The folder levels of one target checked so far, from the target folder down, each held
// open until the whole package is written into the target. The handles read the folder
// and share reading and writing but not deletion: while they are open no checked level
// can be renamed or removed to put a link in its place.
class TCheckedFolders {
public:
    explicit TCheckedFolders(const Text& target) : root_(IncludeTrailingDelimiter(target)) {}
    ~TCheckedFolders() {
        for (HANDLE handle : held_)
            CloseHandle(handle);
    }
    TCheckedFolders(const TCheckedFolders&) = delete;
    TCheckedFolders& operator=(const TCheckedFolders&) = delete;

    // Checks every existing level from the target folder down to the folder (which lies
    // below the target); raises the failure of filePath for a level that is refused or
    // cannot be examined. Levels that do not exist yet are left for the next call.
    void Check(const Text& folder, const Text& filePath) {
        std::vector<Text> levels;
        // A drive root is no link; below it every level counts.
        if (root_.size() > 1 && root_[root_.size() - 2] != u':')
            levels.push_back(root_.substr(0, root_.size() - 1));
        for (size_t cut = root_.size(); cut < folder.size(); ++cut) {
            cut = std::min(folder.find(u'\\', cut), folder.size());
            if (folder[cut - 1] != u'\\')
                levels.push_back(folder.substr(0, cut));
        }
        for (const Text& level : levels) {
            if (checked_.contains(level))
                continue;
            const HANDLE handle =
                CreateFileW(W(level), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
            if (handle == INVALID_HANDLE_VALUE) {
                const DWORD error = GetLastError();
                // Nothing below a level that is not there yet (or whose name the file
                // system refuses: its line fails when its folder cannot be made).
                if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                    error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH ||
                    error == ERROR_BAD_NET_NAME)
                    return;
                RaiseCannotCreate(filePath, error);
            }
            held_.push_back(handle);
            if (IsUntrustedLink(handle, level, filePath))
                RaiseCannotCreate(filePath, kUntrustedMountPoint);
            checked_.insert(level);
        }
    }

private:
    Text root_;
    std::set<Text> checked_;
    std::vector<HANDLE> held_;
};

// WriteFile, limited by the test seam when it is on.
bool WriteChunk(HANDLE file, const uint8_t* data, DWORD size, DWORD& written) {
    written = 0;
    if (gWriteCapacity) {
        if (*gWriteCapacity == 0) {
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        size = static_cast<DWORD>(std::min<uint64_t>(size, *gWriteCapacity));
    }
    const bool ok = WriteFile(file, data, size, &written, nullptr);
    if (ok && gWriteCapacity)
        *gWriteCapacity -= written;
    return ok;
}

// Writes all bytes, in chunks staged through one buffer; a write that stores nothing while
// bytes remain fails.
void WriteAll(HANDLE file, const Text& path, std::span<const uint8_t> bytes) {
    const auto stage =
        std::make_unique_for_overwrite<uint8_t[]>(std::min(bytes.size(), kWriteChunk));
    size_t offset = 0;
    while (offset < bytes.size()) {
        const auto size = static_cast<DWORD>(std::min(bytes.size() - offset, kWriteChunk));
        std::memcpy(stage.get(), bytes.data() + offset, size);
        DWORD written = 0;
        if (!WriteChunk(file, stage.get(), size, written))
            RaiseWriteError(path, GetLastError());
        if (written == 0)
            RaiseWriteError(path, ERROR_SUCCESS);
        offset += written;
    }
}

// A file this run created, removed again unless it was completed. A temporary file that
// cannot be removed (a folder that allows no deletions) is at least hidden again.
class TNewFile {
public:
    TNewFile(Text path, HANDLE handle, bool temporary)
        : path_(std::move(path)), file_(handle), temporary_(temporary) {}
    ~TNewFile() {
        file_.Close();
        if (kept_)
            return;
        // Looked for again after the deletion: some file systems refuse it only when the
        // last handle closes, after DeleteFileW has reported success (Wine).
        if (!DeleteFileW(W(path_)) || GetFileAttributesW(W(path_)) != INVALID_FILE_ATTRIBUTES) {
            if (temporary_)
                SetFileAttributesW(W(path_), FILE_ATTRIBUTE_HIDDEN);
        }
    }
    TNewFile(const TNewFile&) = delete;
    TNewFile& operator=(const TNewFile&) = delete;

    const Text& Path() const { return path_; }
    TFileHandle& File() { return file_; }
    void Keep() { kept_ = true; }

private:
    Text path_;
    TFileHandle file_;
    bool temporary_;
    bool kept_ = false;
};

// A name for the temporary file.
Text TemporaryName() {
    uint64_t x = UniqueTag();
    Text name = u"~orv";
    for (int i = 0; i < 12; ++i, x >>= 4)
        name += u"0123456789abcdef"[x & 15];
    return name + u".tmp";
}

// No file at the path yet: nothing of the user's can be lost, so the file is written where
// it belongs, and not flushed either (a power cut can cost only this new file, which the
// next run writes again). If the write fails, the part written is removed again. A name
// that is still being deleted (another program removing the old file) is waited for.
void WriteNewFile(const Text& path, std::span<const uint8_t> bytes, TLockRetry& retry) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (!retry.Run([&] {
            if (StepFailsForTesting(TReplaceStep::CreateNew, path))
                return false;
            handle = CreateFileW(W(path), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
            return handle != INVALID_HANDLE_VALUE;
        }))
        RaiseCannotCreate(path, GetLastError());
    TNewFile file(path, handle, false);
    WriteAll(handle, path, bytes);
    file.Keep();
}

// Opens the user's file to rename it aside, which needs deletion access, with its attributes
// readable and writable, shared with every other handle: a program that has the file open
// without delete sharing makes this fail, as it would make the rename fail. A loaded DLL
// opens this way, although it cannot be opened for writing. Where links are checked, a
// link in the file's place is opened itself, not followed.
HANDLE OpenForRenaming(const Text& path, bool checkLinks) {
    return CreateFileW(W(path),
                       DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES |
                           (checkLinks ? READ_CONTROL : 0),
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, checkLinks ? FILE_FLAG_OPEN_REPARSE_POINT : 0, nullptr);
}

// The checks of the user's open file before it is replaced: a link whose owner is not
// trusted is refused, and so is a read-only, hidden or system file, as create-always
// refuses it (failing with refusal). The read-only test is explicit, for file systems that
// let an administrator open a read-only file for writing (Wine running as root). Returns
// the file's attributes (0 when they cannot be read).
DWORD CheckExistingFile(HANDLE existing, const Text& path, bool checkLinks, DWORD refusal) {
    if (checkLinks && IsUntrustedLink(existing, path, path))
        RaiseCannotCreate(path, kUntrustedMountPoint);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(existing, &info))
        return 0;
    if (info.dwFileAttributes &
        (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
        RaiseCannotCreate(path, refusal);
    return info.dwFileAttributes;
}

// The user's file is in use by another program that allows renaming it but neither writing
// it nor renaming another file over it: a terminal that has loaded the DLL (the system
// refuses to write or supersede a loaded image, not to rename it). The old file is renamed
// aside in its folder under its aside name (install/AsideName.h), through the handle that
// was checked, and hidden; the new file, complete and flushed, is moved in under the real
// name; then the old file is deleted, which succeeds when nothing holds it any more, or
// else marked for deletion when the system restarts. The program keeps running on its
// copy and loads the new file when it starts again.
//
// Neither rename replaces anything: the aside name is new, and the real name is free once
// the old file has left it, so a link put at either name meanwhile makes the step fail
// instead of being written through; the folder itself was checked and is held (see
// TCheckedFolders), as for the temporary file. If the new file cannot be moved in, the old
// file goes back under its name with its attributes and the failure is raised with the
// system's text. If the old file cannot be renamed aside, nothing has changed and the
// failure is the one that led here (inUseError), as before there was this way.
//
// Both renames wait out a brief hold (a scanner looking at the new file, for one).
void ReplaceFileInUse(const Text& path, TNewFile& temporary, TFileHandle& old, DWORD attributes,
                      DWORD inUseError, TLockRetry& retry) {
    const size_t cut = path.find_last_of(u"\\:");
    const Text folder = path.substr(0, cut + 1);
    const Text name = path.substr(cut + 1);
    Text aside;
    for (int attempt = 0; aside.empty(); ++attempt) {
        Text candidate = folder + AsideFileName(name, UniqueTag());
        if (retry.Run([&] {
                return !StepFailsForTesting(TReplaceStep::RenameAside, path) &&
                       RenameOpenFile(old.Get(), candidate);
            })) {
            aside = std::move(candidate);
            break;
        }
        const DWORD error = GetLastError();
        if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 15)
            RaiseCannotCreate(path, inUseError);
    }
    // Back under its name with its own attributes (normal ones when they could not be
    // read), after a later step failed.
    const auto putBack = [&] {
        RenameOpenFile(old.Get(), path);
        SetOpenFileAttributes(old.Get(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
    };
    const DWORD kept = attributes & ~FILE_ATTRIBUTE_NORMAL;
    if (!SetOpenFileAttributes(old.Get(), kept | FILE_ATTRIBUTE_HIDDEN)) {
        const DWORD error = GetLastError();
        putBack();
        RaiseCannotCreate(path, error);
    }

    if (!retry.Run([&] {
            return !StepFailsForTesting(TReplaceStep::MoveIn, path) &&
                   MoveFileExW(W(temporary.Path()), W(path), MOVEFILE_WRITE_THROUGH);
        })) {
        const DWORD error = GetLastError();
        putBack();
        RaiseCannotCreate(path, error);
    }
    temporary.Keep();

    const bool deleted = DeleteOpenFile(old.Get());
    old.Close();
    if (deleted)
        return;
    // Still loaded: the system deletes the name when it restarts (the wizard runs with
    // administrator rights, which the mark needs). The mark is made only now that the new
    // file stands under the real name, and it names the aside path, unique and of a form no
    // other program uses: even if the folder were replaced by a link before the restart,
    // the system could delete nothing but a file of that name. A mark that cannot be made
    // (no administrator rights) fails nothing: the hidden file stays until the next
    // installation into this folder removes it (RemoveAsideFiles), or the user does.
    if (!StepFailsForTesting(TReplaceStep::MarkForDeletion, path))
        MoveFileExW(W(aside), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// The user's file is replaced in one step, and only by a complete copy: the bytes go to a
// hidden temporary file beside it, which is flushed to the disk (so that not even a power
// cut can leave the user with a half-written file in place of the old one) and then
// renamed over the old file. On any failure the temporary file is removed and the old
// file is untouched.
//
// The user's file stays open (without delete sharing) until its replacement is complete,
// and is closed just before the rename, which needs to delete it. The rename replaces the
// name itself: if a link were put there meanwhile, the link would be replaced, and nothing
// written where it points.
//
// A file in use (inUseError is the error that opening it for writing gave) is open for
// renaming instead and replaced by ReplaceFileInUse; so is a file whose replacing the
// system refuses as for a file in use.
void ReplaceExistingFile(const Text& path, std::span<const uint8_t> bytes, TFileHandle& existing,
                         DWORD attributes, DWORD inUseError, bool checkLinks, TLockRetry& retry) {
    const size_t cut = path.find_last_of(u"\\:");
    const Text folder = cut == Text::npos ? Text() : path.substr(0, cut + 1);
    std::optional<TNewFile> temporary;
    for (int attempt = 0; !temporary; ++attempt) {
        Text candidate = folder + TemporaryName();
        // Hidden while it is written: a file left behind by a killed process stays out of
        // the user's view.
        HANDLE handle = CreateFileW(W(candidate), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            temporary.emplace(std::move(candidate), handle, true);
            break;
        }
        const DWORD error = GetLastError();
        if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 15)
            RaiseCannotCreate(path, error);
    }
    HANDLE file = temporary->File().Get();
    WriteAll(file, path, bytes);
    if (!FlushFileBuffers(file))
        RaiseWriteError(path, GetLastError());

    // The installed file carries the attributes a newly created file gets (no longer
    // hidden).
    if (!SetOpenFileAttributes(file, FILE_ATTRIBUTE_ARCHIVE))
        RaiseCannotCreate(path, GetLastError());
    temporary->File().Close();
    if (inUseError != ERROR_SUCCESS) {
        ReplaceFileInUse(path, *temporary, existing, attributes, inUseError, retry);
        return;
    }
    existing.Close();

    // The system refuses the rename over a file that another program has open (a virus
    // scanner looking at the old file, or at the new one just closed) or has loaded. A
    // file it allows to rename aside is replaced that way at once; one held without delete
    // sharing is waited for, the rename tried again each time.
    DWORD refusal = ERROR_SUCCESS;
    TFileHandle old(INVALID_HANDLE_VALUE);
    const bool done = retry.Run([&] {
        if (!StepFailsForTesting(TReplaceStep::Replace, path) &&
            MoveFileExW(W(temporary->Path()), W(path),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)
            return false;
        refusal = error;
        old.Reset(OpenForRenaming(path, checkLinks));
        return old.Valid();
    });
    if (!done) {
        // Held past the wait: the hold's error; else the rename's own refusal.
        const DWORD last = GetLastError();
        RaiseCannotCreate(path, refusal == ERROR_SUCCESS || IsPassingLock(last) ? last : refusal);
    }
    if (!old.Valid()) {
        temporary->Keep();
        return;
    }
    // Checked again as it is opened now: it may have changed since it was first opened.
    const DWORD now = CheckExistingFile(old.Get(), path, checkLinks, refusal);
    ReplaceFileInUse(path, *temporary, old, now, refusal, retry);
}

// Writes the bytes to the path as create-always would, failing where it would fail, but
// never leaving a partly written file behind: not in place of the user's file, and not as
// a new file. A file that another program has in use without forbidding its renaming (a
// loaded DLL) is replaced too; one that another program holds for a moment is waited for.
void WritePayloadFile(const Text& path, std::span<const uint8_t> bytes, bool checkLinks,
                      const TLockWait& locks) {
    TLockRetry retry(path, locks);
    // Create-always opens the file for writing, shared with nobody: that fails on a file
    // another program holds open, a read-only file, a folder, a name the file system
    // refuses. Asked first, before anything is written, for the same error. Where links
    // are checked, a link in the file's place is opened itself, not followed. A file in
    // use that cannot be opened for writing may still allow renaming it aside (a loaded
    // DLL): then it is open for that. One that allows neither is held: waited for.
    TFileHandle existing(INVALID_HANDLE_VALUE);
    TFileHandle old(INVALID_HANDLE_VALUE);
    bool missing = false;
    DWORD inUseError = ERROR_SUCCESS;
    const bool opened = retry.Run([&] {
        inUseError = ERROR_SUCCESS;
        if (StepFailsForTesting(TReplaceStep::Open, path))
            return false;
        existing.Reset(CreateFileW(
            W(path), GENERIC_WRITE | (checkLinks ? READ_CONTROL | FILE_READ_ATTRIBUTES : 0), 0,
            nullptr, OPEN_EXISTING,
            FILE_ATTRIBUTE_NORMAL | (checkLinks ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr));
        if (existing.Valid())
            return true;
        const DWORD error = GetLastError();
        missing = error == ERROR_FILE_NOT_FOUND;
        if (missing || error != ERROR_SHARING_VIOLATION)
            return missing;
        inUseError = error;
        old.Reset(OpenForRenaming(path, checkLinks));
        return old.Valid();
    });
    if (!opened)
        RaiseCannotCreate(path, inUseError != ERROR_SUCCESS ? inUseError : GetLastError());
    if (missing) {
        WriteNewFile(path, bytes, retry);
        return;
    }
    if (old.Valid()) {
        const DWORD attributes = CheckExistingFile(old.Get(), path, checkLinks, inUseError);
        ReplaceExistingFile(path, bytes, old, attributes, inUseError, checkLinks, retry);
        return;
    }
    // Create-always with normal attributes also refuses a hidden or system file.
    const DWORD attributes =
        CheckExistingFile(existing.Get(), path, checkLinks, ERROR_ACCESS_DENIED);
    ReplaceExistingFile(path, bytes, existing, attributes, ERROR_SUCCESS, checkLinks, retry);
}

// Removes the files that earlier runs renamed aside in the folder and that nothing holds
// any more: names of the aside pattern only (install/AsideName.h), never a folder. A
// file still held stays for a later run (it is marked for deletion at the restart). The
// folder was checked before (where links are checked), and deleting a link removes the
// link, not what it points to.
void RemoveAsideFiles(const Text& fileFolder) {
    const Text folder = IncludeTrailingDelimiter(fileFolder);
    WIN32_FIND_DATAW data{};
    const TFindHandle find(FindFirstFileExW(W(folder + u"*.~orv*.old"), FindExInfoBasic, &data,
                                            FindExSearchNameMatch, nullptr, 0));
    if (!find.Valid())
        return;
    do {
        const Text name = FromW(data.cFileName);
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsAsideFileName(name))
            DeleteFileW(W(folder + name)); // still held: left for a later run
    } while (FindNextFileW(find.Get(), &data));
}

// Creates the folder and every missing parent, outermost first; a level that cannot be
// created stops the levels below it. A drive root, and any text shorter than three
// characters once one trailing delimiter is removed, counts as present.
void CreateFolders(const Text& folder) {
    std::vector<Text> missing; // innermost first
    Text level = folder;
    for (;;) {
        if (!level.empty() && level.back() == u'\\')
            level.pop_back();
        if (level.size() < 3 || level.back() == u'\\' || level.back() == u':')
            break;
        if (FolderExists(level))
            break;
        missing.push_back(level);
        const size_t cut = level.find_last_of(u"\\:");
        level = cut == Text::npos ? Text() : level.substr(0, cut + 1);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (!CreateDirectoryW(W(*it), nullptr))
            return;
}

} // namespace

void LimitInstallWritesForTesting(std::optional<uint64_t> bytes) {
    gWriteCapacity = bytes;
}

void CheckLinksForTesting(std::optional<bool> check) {
    gCheckLinks = check;
}

void SetLinkOwnerLookupForTesting(TLinkOwnerLookup lookup) {
    gLinkOwnerLookup = std::move(lookup);
}

void FailReplaceStepForTesting(TReplaceStep step, DWORD error, int times, LONG status) {
    gFailingStep = step;
    gFailingError = error;
    gFailingTimes = times;
    gFailingStatus = status;
}

void SetReplaceStepHookForTesting(TReplaceStepHook hook) {
    gStepHook = std::move(hook);
}

bool IsTrustedLinkOwner(const Text& ownerSid) {
    static const Text trusted[] = {
        u"S-1-5-32-544",                                                   // BUILTIN\Administrators
        u"S-1-5-18",                                                       // NT AUTHORITY\SYSTEM
        u"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", // TrustedInstaller
    };
    return std::find(std::begin(trusted), std::end(trusted), ownerSid) != std::end(trusted);
}

namespace {

// Which folder of a terminal a target is: a data folder gets only the types a terminal
// reads from there (WrittenIntoDataFolder).
enum class TTargetKind : bool { Installation, Data };

// Writes the lines of one manifest into the target, each into the subfolder its type has
// in that platform's layout.
TInstallResult InstallManifestInto(const Text& target, const TextList& manifest, TPlatform platform,
                                   TFolderLayout layout, TTargetKind folder,
                                   const TInstallRun& run) {
    TInstallResult result;
    const bool checkLinks = CheckLinks();
    TCheckedFolders checkedFolders(target);
    // The folders whose files renamed aside by earlier runs were looked for, once each.
    std::set<Text> asideFilesRemoved;
    const int count = manifest.Count();
    for (int i = 0; i < count; ++i) {
        const Text& line = manifest[i];
        if (line.empty())
            continue;
        const TManifestEntry entry = ParseManifestLine(line);
        if (folder == TTargetKind::Data && !WrittenIntoDataFolder(entry.type))
            continue;
        const Text destination = IncludeTrailingDelimiter(
            IncludeTrailingDelimiter(target) + SubfolderForType(entry.type, platform, layout));
        if (run.Log)
            run.Log(FillPlaceholders(Tx(TTextId::LogExtracting),
                                     {{u"File", destination + entry.fileName}}));

        // A missing resource fails here, before any folder is made.
        const TPayloadView payload = OpenPayloadResource(entry.resourceName, run.Module);

        const Text fullPath = destination + entry.fileName;
        const Text fileFolder = ExtractFileDir(fullPath);
        // The levels that exist are checked before any folder is made below them, the
        // levels just made before the file is written.
        if (checkLinks)
            checkedFolders.Check(fileFolder, fullPath);
        CreateFolders(fileFolder);
        if (!FolderExists(fileFolder)) {
            ++result.FilesMissing;
            continue;
        }
        if (checkLinks)
            checkedFolders.Check(fileFolder, fullPath);
        if (asideFilesRemoved.insert(fileFolder).second)
            RemoveAsideFiles(fileFolder);
        WritePayloadFile(fullPath, payload.Bytes(), checkLinks, run.Locks);
        if (!FileExists(fullPath))
            ++result.FilesMissing;
    }
    return result;
}

// The platform's manifest into the target; nothing for an MT5 folder of a package without
// an MT5 manifest.
TInstallResult InstallPlatformInto(const Text& target, TPlatform platform, TFolderLayout layout,
                                   TTargetKind folder, const TInstallRun& run) {
    if (platform == TPlatform::MT4)
        return InstallManifestInto(target, run.ManifestList, platform, layout, folder, run);
    if (!run.Manifest5List)
        return {};
    return InstallManifestInto(target, *run.Manifest5List, platform, layout, folder, run);
}

} // namespace

TInstallResult InstallPackageInto(const Text& target, TFolderLayout layout,
                                  const TInstallRun& run) {
    return InstallPlatformInto(target, TPlatform::MT4, layout, TTargetKind::Installation, run);
}

TInstallResult InstallPackageInto(const Text& target, TPlatform platform, TFolderLayout layout,
                                  const TInstallRun& run) {
    return InstallPlatformInto(target, platform, layout, TTargetKind::Installation, run);
}

std::vector<TTargetFolder> TargetFoldersOf(const TCheckedFolder& checked, const TInstallRun& run) {
    std::vector<TTargetFolder> targets;
    const Text target = IncludeTrailingDelimiter(checked.Folder);
    const int k = run.OriginFolderList.IndexOf(target);
    if (k >= 0 && k <= run.DataFolderList.Count() - 1)
        targets.push_back(
            {IncludeTrailingDelimiter(run.DataFolderList[k]), TFolderLayout::NewLayout, true});
    const TFolderLayout layout =
        FolderExists(target + u"MQL4\\") ? TFolderLayout::NewLayout : TFolderLayout::OldLayout;
    targets.push_back({target, layout});
    return targets;
}

const TextList* ManifestFor(TPlatform platform, const TInstallRun& run) {
    return platform == TPlatform::MT4 ? &run.ManifestList : run.Manifest5List;
}

TInstallResult InstallCheckedFolders(const std::vector<TCheckedFolder>& checkedFolders,
                                     const TInstallRun& run) {
    TInstallResult result;
    for (const TCheckedFolder& checked : checkedFolders)
        for (const TTargetFolder& target : TargetFoldersOf(checked, run))
            result.FilesMissing +=
                InstallPlatformInto(
                    target.Folder, checked.Platform, target.Layout,
                    target.DataFolder ? TTargetKind::Data : TTargetKind::Installation, run)
                    .FilesMissing;
    return result;
}

TFolderSigns ReadFolderSigns(const Text& folder) {
    const Text root = IncludeTrailingDelimiter(folder);
    return {.Terminal64Exe = FileExists(root + u"terminal64.exe"),
            .TerminalExe = FileExists(root + u"terminal.exe"),
            .Mql4Folder = FolderExists(root + u"MQL4"),
            .Mql5Folder = FolderExists(root + u"MQL5")};
}

TInstallResult InstallCheckedFolders(const std::vector<Text>& checkedFolders,
                                     const TInstallRun& run) {
    std::vector<TCheckedFolder> folders;
    for (const Text& folder : checkedFolders)
        folders.push_back({folder, TPlatform::MT4});
    return InstallCheckedFolders(folders, run);
}
