// Program entry: the application object, the wizard window and the message loop; with
// arguments, the switches of an unattended install (wizard/Unattended.h).
#include "wizard/Unattended.h"

#include <windows.h>

namespace {

// Windows' RedirectionGuard: the system refuses to follow junctions (and other links) that
// a non-administrator created. The wizard runs with administrator rights and writes into
// folders the trader's own programs can change, so a planted link could otherwise take its
// writes into system folders. Resolved at run time: the function is missing before
// Windows 8 and the policy unknown before Windows 10 22H2 and Windows Server 2022, where
// the call simply fails and the wizard goes on (the copy step checks links itself).
void EnableRedirectionGuard() {
    using TSetPolicy = BOOL(WINAPI*)(int policy, void* buffer, SIZE_T length);
    const auto setPolicy = reinterpret_cast<TSetPolicy>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetProcessMitigationPolicy")));
    if (!setPolicy)
        return;
    constexpr int kProcessRedirectionTrustPolicy = 16;
    DWORD flags = 1; // EnforceRedirectionTrust
    setPolicy(kProcessRedirectionTrustPolicy, &flags, sizeof flags);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Before any file is touched.
    EnableRedirectionGuard();
    // The wizard is often started from a Downloads folder full of other files: load
    // system DLLs from the system folder only, never from beside the executable.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetDllDirectoryW(L"");

    // Split as Windows splits a program's command line, without loading the shell.
    const std::vector<Text> arguments = SplitCommandLine(FromW(GetCommandLineW()));
    if (!arguments.empty())
        return RunWithSwitches(ParseSetupSwitches(arguments));
    // Without arguments: the window, ended with exit code 0 (1 when it cannot be made).
    return RunWizardWindow();
}
