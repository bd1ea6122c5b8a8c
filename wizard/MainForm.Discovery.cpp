// Finding the terminal folders while page 0 shows: the pairs of data folder and
// installation folder from the origin.txt files, then a walk of the Program Files tree for
// terminal.exe.
#include "OriginFile.h"
#include "Registry.h"
#include "base/Exception.h"
#include "base/PathText.h"
#include "base/WinFile.h"
#include "toolkit/Application.h"
#include "wizard/MainForm.h"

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

// An environment variable that is not set reads as the empty text.
Text EnvironmentVariable(const wchar_t* name) {
    std::vector<wchar_t> buffer(256);
    for (;;) {
        const DWORD length =
            GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return Text();
        if (length < buffer.size())
            return FromW(buffer.data(), length);
        buffer.resize(length);
    }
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

void TMainForm::PrepareDiscovery() {
    WizardState.DataFolderList = std::make_unique<TextList>();
    WizardState.OriginFolderList = std::make_unique<TextList>();
    TextList& dataFolders = *WizardState.DataFolderList;
    TextList& originFolders = *WizardState.OriginFolderList;

    WizardState.ProgramFilesFolder = GetProgramFilesDir();
    if (!DirectoryExists(WizardState.ProgramFilesFolder))
        WizardState.ProgramFilesFolder = ProgramFilesFromEnvironment();

    WizardState.AppDataFolder = GetAppDataDir();
    if (!DirectoryExists(WizardState.AppDataFolder))
        WizardState.AppDataFolder = EnvironmentVariable(L"APPDATA");

    WizardState.TerminalDataRoot =
        IncludeTrailingDelimiter(WizardState.AppDataFolder) + u"MetaQuotes\\Terminal\\";
    const Text& root = WizardState.TerminalDataRoot;
    if (DirectoryExists(root)) {
        for (const TDirectoryEntry& entry : ListDirectoryEntries(root)) {
            const Text& name = entry.name;
            // A plain file holds no origin.txt; it is passed over without asking the file
            // system for a path through it.
            if (name == u"." || name == u".." || !entry.isDirectory)
                continue;
            const Text originFile = root + name + u"\\origin.txt";
            if (!FileExistsAsFile(originFile))
                continue;
            const Text originLine = ReadOriginLine(originFile);
            if (originLine.empty())
                continue;
            // The first data folder, in listing order, that names an installation folder
            // keeps the pair.
            Text installFolder = IncludeTrailingDelimiter(originLine);
            if (originFolders.IndexOf(installFolder) >= 0)
                continue;
            dataFolders.Add(root + name + u"\\");
            originFolders.Add(std::move(installFolder));
        }
    }

    // The root of the system drive. An unset SystemDrive would give "\", the root of
    // whatever drive the current folder is on, so only a set one counts.
    const Text systemDrive = EnvironmentVariable(L"SystemDrive");
    WizardState.SystemRootFolder =
        systemDrive.empty() ? Text() : IncludeTrailingDelimiter(systemDrive);
    if (!DirectoryExists(WizardState.SystemRootFolder))
        WizardState.SystemRootFolder = EnvironmentVariable(L"windir").substr(0, 3);

    if (DirectoryExists(WizardState.ProgramFilesFolder))
        TreeScanner->SetInitialDirectory(WizardState.ProgramFilesFolder);
    else if (DirectoryExists(WizardState.SystemRootFolder))
        TreeScanner->SetInitialDirectory(WizardState.SystemRootFolder);
    else
        TreeScanner->SetInitialDirectory(u"C:\\");

    if (DirectoryExists(TreeScanner->InitialDirectory()))
        Timer1->SetEnabled(true);
}

void TMainForm::Timer1Timer(TComponent*) {
    Timer1->SetEnabled(false);
    // The window has been closed before the search could start: the program is ending.
    if (!WizardState.OriginFolderList)
        return;
    CLB->Clear();
    Log->Clear();
    ProgressBar1->SetPosition(0);
    Button_MT4_Search_Cancel->SetEnabled(true);
    // The walk may close the window, which releases the lists: copy them into the
    // destination list first, and touch them no more.
    for (const Text& folder : WizardState.OriginFolderList->Items())
        CLB->Add(folder);
    TreeScanner->ScanTree();
}

void TMainForm::TreeScannerFileFound(TComponent*) {
    const Text folder = IncludeTrailingDelimiter(ExtractFileDir(TreeScanner->FileFound()));
    if (CLB->IndexOfExact(folder) < 0)
        CLB->Add(folder);
}

void TMainForm::TreeScannerDirectoryDone(TComponent*) {
    // The first letter of the top-level folder below the Program Files folder moves the
    // bar through the alphabet; small letters, digits and other characters leave it.
    static constexpr TextView kLetters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const Text folder = ExtractFileDir(TreeScanner->FileFound());
    const size_t skip = WizardState.ProgramFilesFolder.size() + 1;
    if (folder.size() <= skip)
        return;
    const size_t letter = kLetters.find(folder[skip]);
    if (letter != TextView::npos)
        ProgressBar1->SetPosition(static_cast<int>(letter) + 1);
}

void TMainForm::Button_MT4_Search_CancelClick(TComponent*) {
    Button_MT4_Search_Cancel->SetEnabled(false);
    if (TreeScanner->SearchInProgress())
        TreeScanner->Continue = false;
}
