#include "Installer.h"
#include "InstallerTesting.h"
#include "Payload.h"
#include "base/Exception.h"
#include "base/PathText.h"
#include "base/WinFile.h"
#include "toolkit/Application.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace {

// Bytes handed to one WriteFile call, copied first into a buffer of that size: the payload
// is a view of the mapped executable, and under Wine writing straight from such a view is
// several times slower than writing from ordinary memory (new 64 MiB files: 3.5 times the
// time of CopyFileW when written from the view in 4 MiB pieces, 0.74 times when staged in
// 64 KiB pieces). A small buffer stays in the processor's cache; on Windows the copy costs
// next to nothing.
constexpr size_t kWriteChunk = 64u << 10;

std::optional<uint64_t> gWriteCapacity; // test seam, see InstallerTesting.h

// The system's text for an error, without the trailing white space and full stop.
Text ErrorText(DWORD error) {
    Text text = SystemErrorMessage(error);
    while (!text.empty() && (text.back() == u'.' || text.back() == u' ' || text.back() == u'\t' ||
                             text.back() == u'\r' || text.back() == u'\n'))
        text.pop_back();
    return text;
}

[[noreturn]] void RaiseCannotCreate(const Text& path, DWORD error) {
    throw Exception(
        FormatText(u"Cannot create file \"%s\". %s", {FullPathName(path), ErrorText(error)}));
}

[[noreturn]] void RaiseWriteError(const Text& path, DWORD error) {
    if (error == ERROR_SUCCESS)
        throw Exception(FormatText(u"Stream write error in file \"%s\"", {FullPathName(path)}));
    throw Exception(FormatText(u"Stream write error in file \"%s\". %s",
                               {FullPathName(path), ErrorText(error)}));
}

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

// A name for the temporary file that no earlier run or other process is likely to use.
Text TemporaryName() {
    static uint64_t counter = 0;
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    uint64_t x = static_cast<uint64_t>(now.QuadPart) ^ (uint64_t{GetCurrentProcessId()} << 32) ^
                 (++counter * 0x9E3779B97F4A7C15ull);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull; // splitmix64 finaliser
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    Text name = u"~orv";
    for (int i = 0; i < 12; ++i, x >>= 4)
        name += u"0123456789abcdef"[x & 15];
    return name + u".tmp";
}

// No file at the path yet: nothing of the user's can be lost, so the file is written where
// it belongs, and not flushed either (a power cut can cost only this new file, which the
// next run writes again). If the write fails, the part written is removed again.
void WriteNewFile(const Text& path, std::span<const uint8_t> bytes) {
    HANDLE handle = CreateFileW(W(path), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        RaiseCannotCreate(path, GetLastError());
    TNewFile file(path, handle, false);
    WriteAll(handle, path, bytes);
    file.Keep();
}

// The user's file is replaced in one step, and only by a complete copy: the bytes go to a
// hidden temporary file beside it, which is flushed to the disk (so that not even a power
// cut can leave the user with a half-written file in place of the old one) and then
// renamed over the old file. On any failure the temporary file is removed and the old
// file is untouched.
void ReplaceExistingFile(const Text& path, std::span<const uint8_t> bytes) {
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
    // hidden). Times left at 0 stay unchanged.
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = FILE_ATTRIBUTE_ARCHIVE;
    if (!SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic))
        RaiseCannotCreate(path, GetLastError());
    temporary->File().Close();

    // A virus scanner may still look at the file just closed, or at the old one, for a
    // moment; the rename is tried again a few times before that counts as a failure.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(W(temporary->Path()), W(path),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            break;
        const DWORD error = GetLastError();
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || attempt == 4)
            RaiseCannotCreate(path, error);
        Sleep(50);
    }
    temporary->Keep();
}

// Writes the bytes to the path as create-always would, failing where it would fail, but
// never leaving a partly written file behind: not in place of the user's file, and not as
// a new file.
void WritePayloadFile(const Text& path, std::span<const uint8_t> bytes) {
    // Create-always opens the file for writing, shared with nobody: that fails on a file
    // another program holds open, a read-only file, a folder, a name the file system
    // refuses. Asked first, before anything is written, for the same error.
    TFileHandle existing(CreateFileW(W(path), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!existing.Valid()) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            RaiseCannotCreate(path, error);
        WriteNewFile(path, bytes);
        return;
    }
    // Create-always with normal attributes also refuses a hidden or system file. The
    // read-only test is explicit too, for file systems that let an administrator open a
    // read-only file for writing (Wine running as root).
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(existing.Get(), &info) &&
        (info.dwFileAttributes &
         (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
        RaiseCannotCreate(path, ERROR_ACCESS_DENIED);
    existing.Close();
    ReplaceExistingFile(path, bytes);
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

void InstallPackageInto(const Text& target, TFolderLayout layout, const TInstallRun& run) {
    const int count = run.ManifestList.Count();
    for (int i = 0; i < count; ++i) {
        const Text& line = run.ManifestList[i];
        if (line.empty())
            continue;
        const TManifestEntry entry = ParseManifestLine(line);
        const Text destination = IncludeTrailingDelimiter(IncludeTrailingDelimiter(target) +
                                                          SubfolderForType(entry.type, layout));
        if (run.Log)
            run.Log(u"Extracting ... " + destination + entry.fileName);

        // A missing resource fails here, before any folder is made.
        const TPayloadView payload = OpenPayloadResource(entry.resourceName, run.Module);

        const Text fullPath = destination + entry.fileName;
        const Text fileFolder = ExtractFileDir(fullPath);
        CreateFolders(fileFolder);
        if (!FolderExists(fileFolder)) {
            run.InstallFailed = 1;
            continue;
        }
        WritePayloadFile(fullPath, payload.Bytes());
        if (!FileExists(fullPath))
            run.InstallFailed = 1;
    }
}

void InstallCheckedFolders(const std::vector<Text>& checkedFolders, const TInstallRun& run) {
    for (const Text& folder : checkedFolders) {
        run.CurrentInstallFolder = IncludeTrailingDelimiter(folder);
        const int k = run.OriginFolderList.IndexOf(run.CurrentInstallFolder);
        if (k >= 0 && k <= run.DataFolderList.Count() - 1)
            InstallPackageInto(run.DataFolderList[k], TFolderLayout::NewLayout, run);
        const TFolderLayout layout = FolderExists(IncludeTrailingDelimiter(folder) + u"MQL4\\")
                                         ? TFolderLayout::NewLayout
                                         : TFolderLayout::OldLayout;
        InstallPackageInto(run.CurrentInstallFolder, layout, run);
    }
}
