// Loads a DLL as a terminal loads an expert's DLL and keeps it loaded, from a process of its
// own: reliability_load_library <dll path> <ready event> <release event>. Sets the ready
// event once the DLL is loaded and its Answer function answered, keeps it loaded until the
// release event is set (at most a minute), then asks Answer again and exits with that
// answer. Exit code 1 when it could not load the DLL or find the function, 2 for a wrong
// command line.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 4)
        return 2;
    const HMODULE library = LoadLibraryW(argv[1]);
    const auto answer = library ? reinterpret_cast<int (*)()>(
                                      reinterpret_cast<void*>(GetProcAddress(library, "Answer")))
                                : nullptr;
    const HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
    const HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, argv[3]);
    if (!answer || answer() != 41 || !ready || !release)
        return 1;
    SetEvent(ready);
    WaitForSingleObject(release, 60000);
    return answer();
}
