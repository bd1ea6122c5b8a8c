#include "FileLock.h"

#include <restartmanager.h>

#include <iterator>
#include <type_traits>

namespace {

THolderLookup gHolderLookup; // test seam

constexpr LONG kStatusDeletePending = static_cast<LONG>(0xC0000056);

// The status of the system's last failure on this thread. Access denied stands for many
// statuses; only the status tells a file that is being deleted (its name goes away when
// the last handle closes) from a file that may not be written.
LONG LastStatus() {
    using TRtlGetLastNtStatus = LONG(WINAPI*)();
    static const auto get = reinterpret_cast<TRtlGetLastNtStatus>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetLastNtStatus")));
    return get ? get() : 0;
}

// The Restart Manager's functions, loaded from the system folder when first asked for: it is
// needed only when a file stays held.
struct TRestartManager {
    decltype(&RmStartSession) Start = nullptr;
    decltype(&RmRegisterResources) Register = nullptr;
    decltype(&RmGetList) List = nullptr;
    decltype(&RmEndSession) End = nullptr;

    static const TRestartManager& Get() {
        static const TRestartManager rm = [] {
            TRestartManager loaded;
            if (const HMODULE dll =
                    LoadLibraryExW(L"rstrtmgr.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
                const auto get = [dll](auto& f, const char* name) {
                    f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(
                        reinterpret_cast<void*>(GetProcAddress(dll, name)));
                };
                get(loaded.Start, "RmStartSession");
                get(loaded.Register, "RmRegisterResources");
                get(loaded.List, "RmGetList");
                get(loaded.End, "RmEndSession");
            }
            return loaded;
        }();
        return rm;
    }
    bool Usable() const { return Start && Register && List && End; }
};

// The file name of a running process's program; empty when it cannot be read.
Text ProgramFileOf(DWORD processId, const FILETIME& started) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return Text();
    Text file;
    // The same process only: an identifier is reused after its process ends.
    FILETIME created{}, exited{}, kernel{}, user{};
    wchar_t path[MAX_PATH * 2];
    DWORD size = static_cast<DWORD>(std::size(path));
    if (GetProcessTimes(process, &created, &exited, &kernel, &user) &&
        CompareFileTime(&created, &started) == 0 &&
        QueryFullProcessImageNameW(process, 0, path, &size)) {
        const Text full = FromW(path);
        file = full.substr(full.find_last_of(u"\\/") + 1);
    }
    CloseHandle(process);
    return file;
}

std::vector<TFileHolder> AskRestartManager(const Text& path) {
    const TRestartManager& rm = TRestartManager::Get();
    if (!rm.Usable())
        return {};
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (rm.Start(&session, 0, key) != ERROR_SUCCESS)
        return {};
    std::vector<TFileHolder> holders;
    LPCWSTR files[] = {W(path)};
    if (rm.Register(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS) {
        std::vector<RM_PROCESS_INFO> info(4);
        for (int attempt = 0; attempt < 3; ++attempt) {
            UINT needed = 0;
            UINT count = static_cast<UINT>(info.size());
            DWORD reasons = 0;
            const DWORD result = rm.List(session, &needed, &count, info.data(), &reasons);
            if (result == ERROR_MORE_DATA) {
                info.resize(needed);
                continue;
            }
            if (result == ERROR_SUCCESS)
                for (UINT i = 0; i < count; ++i)
                    holders.push_back({ProgramFileOf(info[i].Process.dwProcessId,
                                                     info[i].Process.ProcessStartTime),
                                       FromW(info[i].strAppName)});
            break;
        }
    }
    rm.End(session);
    return holders;
}

} // namespace

bool IsPassingLock(DWORD error) {
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        return true;
    return error == ERROR_ACCESS_DENIED && LastStatus() == kStatusDeletePending;
}

bool TLockRetry::Run(const std::function<bool()>& step) {
    static const std::vector<uint32_t> pauses = LockPauses();
    for (;;) {
        if (step())
            return true;
        const DWORD error = GetLastError();
        if (!IsPassingLock(error)) {
            SetLastError(error);
            return false;
        }
        if (next_ < pauses.size()) {
            const uint32_t pause = pauses[next_++];
            ++pauses_;
            if (wait_.Wait)
                wait_.Wait(pause);
            else
                Sleep(pause);
            continue;
        }
        // Held past the whole wait: the caller decides, and a retry waits afresh.
        if (wait_.StillHeld && wait_.StillHeld(path_)) {
            next_ = 0;
            continue;
        }
        SetLastError(error);
        return false;
    }
}

Text FileHolderName(const Text& path) {
    const std::vector<TFileHolder> holders =
        gHolderLookup ? gHolderLookup(path) : AskRestartManager(path);
    Text names;
    for (const TFileHolder& holder : holders) {
        const Text name = HolderDisplayName(holder.ProgramFile, holder.AppName);
        if (name.empty())
            continue;
        if (!names.empty())
            names += u", ";
        names += name;
    }
    return names;
}

void SetHolderLookupForTesting(THolderLookup lookup) {
    gHolderLookup = std::move(lookup);
}
