// The discovery's rules: the folders from the registry and the environment, and the
// pairs of data folder and installation folder from the origin.txt files.
#include "Discovery.h"
#include "OriginFile.h"
#include "Registry.h"
#include "base/Exception.h"
#include "base/PathText.h"
#include "base/Platform.h"
#include "base/WinFile.h"
#include "base/WinSystem.h"

#include <vector>

namespace {

// An empty text names no folder and no file; otherwise the attribute tests shared with the
// installation decide (links followed).
bool DirectoryExists(const Text& path) {
    return !path.empty() && FolderExists(path);
}

bool FileExistsAsFile(const Text& path) {
    return !path.empty() && FileExists(path);
}

// The Program Files folder from the environment: the one for 32-bit programs, as the
// registry value read through kRegistryView.
Text ProgramFilesFromEnvironment() {
#ifdef _WIN64
    if (Text x86 = EnvironmentVariable(L"ProgramFiles(x86)"); !x86.empty())
        return x86;
#endif
    return EnvironmentVariable(L"ProgramFiles");
}

struct TDirectoryEntry {
    Text name;
    bool isDirectory;
};

// The entries of a folder, in the platform's order. As a listing that asks for
// directories, it leaves out every entry with the hidden or the system attribute; plain
// files come through. A folder that cannot be listed gives no entries.
std::vector<TDirectoryEntry> ListDirectoryEntries(const Text& folder) {
    std::vector<TDirectoryEntry> entries;
    WIN32_FIND_DATAW data;
    const TFindHandle find(FindFirstFileExW(W(folder + u"*.*"), FindExInfoBasic, &data,
                                            FindExSearchNameMatch, nullptr, 0));
    if (!find.Valid())
        return entries;
    do {
        if (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
            continue;
        entries.push_back(
            {FromW(data.cFileName), (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(find.Get(), &data));
    return entries;
}

// The origin line of an origin.txt file. A file that exists but cannot be opened or read
// raises "Cannot open file" with its full path and the system's reason.
Text ReadOriginLine(const Text& path) {
    const auto cannotOpen = [&path](DWORD error) {
        return Exception(FormatText(u"Cannot open file \"%s\". %s",
                                    {FullPathName(path), SystemErrorMessage(error)}));
    };
    // Shared for writing and deleting too: a running terminal may hold its origin.txt open.
    const TFileHandle file(CreateFileW(W(path), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        throw cannotOpen(GetLastError());
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size))
        throw cannotOpen(GetLastError());
    const bool wholeFile = static_cast<uint64_t>(size.QuadPart) <= kOriginFileReadLimit;
    const size_t wanted = wholeFile ? static_cast<size_t>(size.QuadPart) : kOriginFileReadLimit;
    std::vector<uint8_t> bytes(wanted);
    size_t filled = 0;
    while (filled < wanted) {
        DWORD got = 0;
        if (!ReadFile(file.Get(), bytes.data() + filled, static_cast<DWORD>(wanted - filled), &got,
                      nullptr))
            throw cannotOpen(GetLastError());
        if (got == 0)
            break; // the file has shrunk since its size was read
        filled += got;
    }
    bytes.resize(filled);
    return OriginLineOfBytes(bytes, wholeFile);
}

} // namespace

TDiscoverySources ReadDiscoverySources() {
    TDiscoverySources sources;
    sources.ProgramFilesDir = GetProgramFilesDir();
    sources.AppDataDir = GetAppDataDir();
    sources.ProgramFilesVariable = ProgramFilesFromEnvironment();
    sources.AppDataVariable = EnvironmentVariable(L"APPDATA");
    sources.SystemDriveVariable = EnvironmentVariable(L"SystemDrive");
    sources.WindirVariable = EnvironmentVariable(L"windir");
    sources.ProgramW6432Variable = EnvironmentVariable(L"ProgramW6432");
    return sources;
}

TDiscoveryFolders DecideDiscoveryFolders(const TDiscoverySources& sources) {
    TDiscoveryFolders folders;
    folders.ProgramFilesFolder = DirectoryExists(sources.ProgramFilesDir)
                                     ? sources.ProgramFilesDir
                                     : sources.ProgramFilesVariable;
    folders.AppDataFolder =
        DirectoryExists(sources.AppDataDir) ? sources.AppDataDir : sources.AppDataVariable;
    folders.TerminalDataRoot =
        IncludeTrailingDelimiter(folders.AppDataFolder) + u"MetaQuotes\\Terminal\\";

    // The root of the system drive. An unset SystemDrive would give "\", the root of
    // whatever drive the current folder is on, so only a set one counts.
    folders.SystemRootFolder = sources.SystemDriveVariable.empty()
                                   ? Text()
                                   : IncludeTrailingDelimiter(sources.SystemDriveVariable);
    if (!DirectoryExists(folders.SystemRootFolder))
        folders.SystemRootFolder = sources.WindirVariable.substr(0, 3);

    if (DirectoryExists(folders.ProgramFilesFolder))
        folders.StartFolder = folders.ProgramFilesFolder;
    else if (DirectoryExists(folders.SystemRootFolder))
        folders.StartFolder = folders.SystemRootFolder;
    else
        folders.StartFolder = u"C:\\";
    folders.WalkStarts = DirectoryExists(folders.StartFolder);

    const Text second = sources.ProgramW6432Variable.empty() ? Text(u"C:\\Program Files")
                                                             : sources.ProgramW6432Variable;
    const Text first = UpperCase(IncludeTrailingDelimiter(folders.StartFolder));
    if (DirectoryExists(second) && !UpperCase(IncludeTrailingDelimiter(second)).starts_with(first))
        folders.SecondStartFolder = second;
    return folders;
}

void PairDataFolders(const Text& root, TextList& dataFolders, TextList& originFolders,
                     const TOriginTranslation& translate) {
    if (!DirectoryExists(root))
        return;
    for (const TDirectoryEntry& entry : ListDirectoryEntries(root)) {
        const Text& name = entry.name;
        // A plain file holds no origin.txt; it is passed over without asking the file
        // system for a path through it.
        if (name == u"." || name == u".." || !entry.isDirectory)
            continue;
        const Text originFile = root + name + u"\\origin.txt";
        if (!FileExistsAsFile(originFile))
            continue;
        Text originLine;
        try {
            originLine = ReadOriginLine(originFile);
        } catch (const Exception&) {
            // Another prefix's data folders are not this installation's to judge: one
            // that cannot be read is passed over without a message.
            if (!translate)
                throw;
            continue;
        }
        if (originLine.empty())
            continue;
        // The first data folder, in listing order, that names an installation folder
        // keeps the pair.
        Text installFolder = IncludeTrailingDelimiter(originLine);
        if (translate) {
            std::optional<Text> translated = translate(installFolder);
            if (!translated)
                continue;
            installFolder = IncludeTrailingDelimiter(*translated);
        }
        if (originFolders.IndexOf(installFolder) >= 0)
            continue;
        dataFolders.Add(root + name + u"\\");
        originFolders.Add(std::move(installFolder));
    }
}
