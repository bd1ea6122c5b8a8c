#include "WinePrefixes.h"
#include "Discovery.h"
#include "base/PathText.h"
#include "base/Platform.h"
#include "base/WinFile.h"
#include "base/WinSystem.h"

#include <windows.h>

#include <algorithm>

namespace {

std::optional<bool> gUnderWineForTesting;

// The entries of a folder, hidden ones included: Wine marks Unix names that begin with a
// dot hidden, and most prefixes have such names. A folder that cannot be listed gives none.
std::vector<TPrefixFolderEntry> ListFolder(const Text& folder, TextView pattern = u"*") {
    std::vector<TPrefixFolderEntry> entries;
    WIN32_FIND_DATAW data;
    const TFindHandle find(FindFirstFileExW(W(IncludeTrailingDelimiter(folder) + Text(pattern)),
                                            FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                            0));
    if (!find.Valid())
        return entries;
    do {
        const Text name = FromW(data.cFileName);
        if (name == u"." || name == u"..")
            continue;
        entries.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(find.Get(), &data));
    return entries;
}

// The identity of a folder (its file index: the inode under Wine), or nothing when it
// cannot be opened. Folders are compared by it, not by their names: a link and its
// target have one identity. Asked of the file alone (FileInternalInformation):
// GetFileInformationByHandle also asks the volume for its serial number, which under Wine
// costs far more than the rest (it tries the block device behind the folder).
std::optional<uint64_t> FolderIdentity(const Text& folder) {
    const TFileHandle handle(
        CreateFileW(W(folder), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.Valid())
        return std::nullopt;
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(handle.Get(), FileBasicInfo, &basic, sizeof basic) ||
        !(basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    struct TStatusBlock {
        LONG_PTR Status;
        ULONG_PTR Information;
    };
    using TQuery = LONG(NTAPI*)(HANDLE, TStatusBlock*, void*, ULONG, int);
    static const auto query = reinterpret_cast<TQuery>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
    constexpr int kFileInternalInformation = 6;
    TStatusBlock status{};
    LARGE_INTEGER index{};
    if (!query || query(handle.Get(), &status, &index, sizeof index, kFileInternalInformation) < 0)
        return std::nullopt;
    return static_cast<uint64_t>(index.QuadPart);
}

bool SamePath(const Text& a, const Text& b) {
    return !a.empty() && !b.empty() &&
           UpperCase(IncludeTrailingDelimiter(a)) == UpperCase(IncludeTrailingDelimiter(b));
}

// The drive letters of a prefix: each link of its dosdevices folder that reaches the
// prefix's own drive_c, or the Unix root (whose paths are this process's Z: paths as they
// stand). A link to anywhere else leads out of the prefix and is not followed.
std::vector<TDriveMapping> ReadDrives(const Text& prefix, std::optional<uint64_t> driveC,
                                      std::optional<uint64_t> root) {
    std::vector<TDriveMapping> drives;
    const Text devices = prefix + u"dosdevices\\";
    for (const TPrefixFolderEntry& entry : ListFolder(devices)) {
        const Text& name = entry.Name;
        if (!entry.IsDirectory || name.size() != 2 || name[1] != u':')
            continue;
        const std::optional<uint64_t> target = FolderIdentity(devices + name + u"\\");
        Text reached;
        if (target && target == driveC)
            reached = prefix + u"drive_c\\";
        else if (target && target == root)
            reached = u"Z:\\";
        drives.push_back({name[0], reached});
    }
    return drives;
}

Text FindWine(const Text& prefix, const Text& dataDir) {
    for (const Text& candidate : WineProgramCandidates(prefix, dataDir))
        if (FileExists(candidate))
            return candidate;
    return {};
}

} // namespace

bool RunsUnderWine() {
    if (gUnderWineForTesting)
        return *gUnderWineForTesting;
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void SetWineHostForTesting(std::optional<bool> underWine) {
    gUnderWineForTesting = underWine;
}

TWineHost ReadWineHost() {
    TWineHost host;
    host.UnderWine = RunsUnderWine();
    if (!host.UnderWine)
        return host;
    host.HomeFolder = HomeFolderOfWineDir(EnvironmentVariable(L"WINEHOMEDIR"));
    host.OwnPrefix = HomeFolderOfWineDir(EnvironmentVariable(L"WINECONFIGDIR"));
    host.DataDir = EnvironmentVariable(L"WINEDATADIR");
    return host;
}

std::vector<TWinePrefix> FindOtherPrefixes(const TWineHost& host) {
    std::vector<TWinePrefix> prefixes;
    if (!host.UnderWine || host.HomeFolder.empty())
        return prefixes;
    const Text& home = host.HomeFolder;
    // The candidates, in the order of the locations.
    std::vector<Text> candidates;
    const TPrefixLocations& locations = PrefixLocations();
    for (const Text& start : locations.HomeNamePrefixes)
        for (const TPrefixFolderEntry& entry : ListFolder(home, start + u"*"))
            if (entry.IsDirectory)
                candidates.push_back(home + entry.Name + u"\\");
    for (const Text& folder : locations.Folders)
        candidates.push_back(home + folder + u"\\");
    for (const Text& parent : locations.Parents)
        for (const TPrefixFolderEntry& entry : ListFolder(home + parent))
            if (entry.IsDirectory)
                candidates.push_back(home + parent + u"\\" + entry.Name + u"\\");

    // This process's own C: tells its prefix even where WINECONFIGDIR names it by a link.
    const std::optional<uint64_t> ownDriveC = FolderIdentity(u"C:\\");
    const std::optional<uint64_t> root = FolderIdentity(u"Z:\\");
    std::vector<uint64_t> seen;
    for (const Text& folder : candidates) {
        if (SamePath(folder, host.OwnPrefix))
            continue;
        if (!IsPrefixListing(ListFolder(folder)))
            continue;
        const std::optional<uint64_t> driveC = FolderIdentity(folder + u"drive_c");
        if (!driveC || driveC == ownDriveC ||
            std::find(seen.begin(), seen.end(), *driveC) != seen.end())
            continue; // unreadable, this process's own, or met already under another name
        seen.push_back(*driveC);
        prefixes.push_back({.Folder = folder,
                            .Label = PrefixLabel(home, folder),
                            .Wine = FindWine(folder, host.DataDir),
                            .Drives = ReadDrives(folder, driveC, root)});
    }
    return prefixes;
}

void PairPrefixDataFolders(const TWinePrefix& prefix, TextList& dataFolders,
                           TextList& originFolders) {
    std::vector<Text> users;
    for (const TPrefixFolderEntry& entry : ListFolder(prefix.Folder + u"drive_c\\users"))
        if (entry.IsDirectory)
            users.push_back(entry.Name);
    const auto translate = [&prefix](const Text& origin) {
        return TranslatePrefixPath(origin, prefix.Drives);
    };
    for (const Text& root : PrefixTerminalDataRoots(prefix.Folder, users))
        PairDataFolders(root, dataFolders, originFolders, translate);
}

std::vector<Text> PrefixWalkFolders(const TWinePrefix& prefix, bool mt5) {
    std::vector<Text> folders;
    const Text x86 = prefix.Folder + u"drive_c\\Program Files (x86)";
    const Text native = prefix.Folder + u"drive_c\\Program Files";
    const bool hasX86 = FolderExists(x86);
    const bool hasNative = FolderExists(native);
    if (hasX86)
        folders.push_back(x86);
    else if (hasNative)
        folders.push_back(native);
    if (mt5 && hasX86 && hasNative)
        folders.push_back(native);
    return folders;
}
