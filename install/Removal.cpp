#include "Removal.h"
#include "AsideName.h"
#include "FileSteps.h"
#include "Payload.h"
#include "base/Exception.h"
#include "base/PathText.h"
#include "base/WinFile.h"
#include "base/WinSystem.h"

#include <algorithm>
#include <memory>

namespace {

[[noreturn]] void RaiseCannotRemove(const Text& path, DWORD error) {
    throw Exception(CannotRemoveFileText(FullPathName(path)) + u" " + SystemErrorMessage(error));
}

// Bytes read at a time when a file is compared.
constexpr DWORD kReadChunk = 64u << 10;

// Reads the open file from its start through `take`, one chunk after the other; false with
// the system's error set when a read fails or the file ends early.
template <typename TTake> bool ReadFileThrough(HANDLE file, uint64_t size, TTake&& take) {
    const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(kReadChunk);
    uint64_t offset = 0;
    while (offset < size) {
        const auto want = static_cast<DWORD>(std::min<uint64_t>(size - offset, kReadChunk));
        DWORD got = 0;
        if (!ReadFile(file, buffer.get(), want, &got, nullptr))
            return false;
        if (got == 0) {
            SetLastError(ERROR_HANDLE_EOF);
            return false;
        }
        if (!take(std::span<const uint8_t>(buffer.get(), got), offset))
            return true;
        offset += got;
    }
    return true;
}

// One file of a target folder at the path its line names, with the line's payload.
struct TTargetFile {
    Text Path;
    TPayloadView Payload;
};

// The files of a manifest in one target folder.
std::vector<TTargetFile> TargetFiles(const TTargetFolder& target, const TextList& manifest,
                                     TPlatform platform, const TInstallRun& run) {
    std::vector<TTargetFile> files;
    for (int i = 0; i < manifest.Count(); ++i) {
        if (manifest[i].empty())
            continue;
        const TManifestEntry entry = ParseManifestLine(manifest[i]);
        // What the copy does not write there is not looked for there (sounds in a data
        // folder).
        if (target.DataFolder && !WrittenIntoDataFolder(entry.type))
            continue;
        const Text destination = IncludeTrailingDelimiter(
            target.Folder + SubfolderForType(entry.type, platform, target.Layout));
        files.push_back(
            {destination + entry.fileName, OpenPayloadResource(entry.resourceName, run.Module)});
    }
    return files;
}

} // namespace

TFileMatch MatchTargetFile(const Text& path, std::span<const uint8_t> bytes,
                           const TEarlierReleases* earlier, DWORD& readError) {
    readError = ERROR_SUCCESS;
    // Opened at once, its size read from the handle: one call less for each file there
    // than asking the directory entry first (under Wine every call is a round trip).
    const TFileHandle file(CreateFileW(W(path), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.Valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
            error == ERROR_INVALID_NAME)
            return TFileMatch::Missing;
        // A folder of that name opens only with backup semantics.
        const DWORD attributes = GetFileAttributesW(W(path));
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return TFileMatch::Foreign;
        readError = error;
        return TFileMatch::Foreign;
    }
    LARGE_INTEGER fileSize{};
    if (!GetFileSizeEx(file.Get(), &fileSize)) {
        readError = GetLastError();
        return TFileMatch::Foreign;
    }
    const auto size = static_cast<uint64_t>(fileSize.QuadPart);
    const bool maybeCurrent = size == bytes.size();
    const bool maybeEarlier = earlier && earlier->HasSize(size);
    if (!maybeCurrent && !maybeEarlier)
        return TFileMatch::Foreign;
    bool same = maybeCurrent;
    TSha256 hash;
    const bool read =
        ReadFileThrough(file.Get(), size, [&](std::span<const uint8_t> chunk, uint64_t offset) {
            if (same && !std::equal(chunk.begin(), chunk.end(), bytes.begin() + offset))
                same = false;
            if (maybeEarlier)
                hash.Update(chunk);
            return same || maybeEarlier;
        });
    if (!read) {
        readError = GetLastError();
        return TFileMatch::Foreign;
    }
    if (same)
        return TFileMatch::ThisPackage;
    if (maybeEarlier && earlier->Knows(size, hash.Finish()))
        return TFileMatch::EarlierRelease;
    return TFileMatch::Foreign;
}

TPackageState JudgeTerminal(const TCheckedFolder& terminal, const TInstallRun& run) {
    const TextList* manifest = ManifestFor(terminal.Platform, run);
    if (!manifest)
        return TPackageState::NotInstalled;
    std::vector<TFileMatch> matches;
    for (const TTargetFolder& target : TargetFoldersOf(terminal, run))
        for (const TTargetFile& file : TargetFiles(target, *manifest, terminal.Platform, run)) {
            DWORD readError = ERROR_SUCCESS;
            matches.push_back(
                MatchTargetFile(file.Path, file.Payload.Bytes(), run.EarlierReleases, readError));
        }
    return JudgePackageState(matches);
}

void RemoveTargetFile(const Text& path, TLockRetry& retry) {
    // Deletion access, shared with every other handle: a program that holds the file open
    // without allowing its deletion makes this fail, for a moment (waited for) or for good.
    // A link is removed itself, not followed.
    TFileHandle file(INVALID_HANDLE_VALUE);
    if (!retry.Run([&] {
            file.Reset(CreateFileW(W(path), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
            return file.Valid();
        }))
        RaiseCannotRemove(path, GetLastError());
    // A read-only file is refused as DeleteFileW refuses it, also where an administrator
    // could delete it anyway (Wine running as root).
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(file.Get(), &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
        RaiseCannotRemove(path, ERROR_ACCESS_DENIED);
    bool heldPastWait = false;
    if (retry.Run([&] {
            if (DeleteOpenFile(file.Get()))
                return true;
            heldPastWait = IsPassingLock(GetLastError());
            return false;
        })) {
        file.Close();
        // Some file systems refuse the deletion only when the last handle closes (Wine in a
        // folder that allows no deletions).
        if (GetFileAttributesW(W(path)) != INVALID_FILE_ATTRIBUTES)
            RaiseCannotRemove(path, ERROR_ACCESS_DENIED);
        return;
    }
    const DWORD refused = GetLastError();
    if (heldPastWait)
        RaiseCannotRemove(path, refused);
    // Loaded by a running program: renamed aside, which the system allows for a loaded
    // image, so that the name is free at once.
    const size_t cut = path.find_last_of(u"\\:");
    const Text folder = path.substr(0, cut + 1);
    const Text name = path.substr(cut + 1);
    Text aside;
    for (int attempt = 0; aside.empty(); ++attempt) {
        Text candidate = folder + AsideFileName(name, UniqueTag());
        if (retry.Run([&] { return RenameOpenFile(file.Get(), candidate); })) {
            aside = std::move(candidate);
            break;
        }
        const DWORD error = GetLastError();
        if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 15)
            RaiseCannotRemove(path, IsPassingLock(error) ? error : refused);
    }
    SetOpenFileAttributes(file.Get(),
                          (info.dwFileAttributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_HIDDEN);
    const bool deleted = DeleteOpenFile(file.Get());
    file.Close();
    // Still loaded: the system deletes the aside name when it restarts (a mark that cannot
    // be made, without administrator rights, leaves the hidden file for the next
    // installation into the folder, which removes such files).
    if (!deleted)
        MoveFileExW(W(aside), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

TRemoveResult RemoveCheckedFolders(const std::vector<TCheckedFolder>& terminals,
                                   const TInstallRun& run) {
    TRemoveResult result;
    for (const TCheckedFolder& terminal : terminals) {
        const TextList* manifest = ManifestFor(terminal.Platform, run);
        if (!manifest)
            continue;
        for (const TTargetFolder& target : TargetFoldersOf(terminal, run)) {
            for (const TTargetFile& file : TargetFiles(target, *manifest, terminal.Platform, run)) {
                // One wait for the file's steps: its reading, then its deletion.
                TLockRetry retry(file.Path, run.Locks);
                DWORD readError = ERROR_SUCCESS;
                TFileMatch match = TFileMatch::Missing;
                if (!retry.Run([&] {
                        match = MatchTargetFile(file.Path, file.Payload.Bytes(),
                                                run.EarlierReleases, readError);
                        SetLastError(readError);
                        return readError == ERROR_SUCCESS;
                    }))
                    RaiseCannotRemove(file.Path, readError);
                if (match == TFileMatch::Missing)
                    continue;
                if (!RemovesFile(match)) {
                    if (run.Log)
                        run.Log(KeptFileLine(file.Path));
                    ++result.FilesKept;
                    continue;
                }
                if (run.Log)
                    run.Log(RemovedFileLine(file.Path));
                RemoveTargetFile(file.Path, retry);
                ++result.FilesRemoved;
            }
            // The folders the file names made, each line's innermost first; the files are
            // gone by now, so a folder still holding anything holds someone else's (a
            // trader's file) and stays: the system removes only empty folders. A folder met
            // again through a later line is already gone or still in use.
            for (int i = 0; i < manifest->Count(); ++i) {
                if ((*manifest)[i].empty())
                    continue;
                const TManifestEntry entry = ParseManifestLine((*manifest)[i]);
                if (target.DataFolder && !WrittenIntoDataFolder(entry.type))
                    continue;
                const Text base = IncludeTrailingDelimiter(
                    target.Folder + SubfolderForType(entry.type, terminal.Platform, target.Layout));
                for (const Text& folder : CreatedFolders(entry.fileName))
                    if (RemoveDirectoryW(W(base + folder)) && run.Log)
                        run.Log(RemovedFolderLine(base + folder));
            }
        }
    }
    return result;
}
