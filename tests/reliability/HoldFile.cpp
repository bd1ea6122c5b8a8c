// Holds a file open for reading and writing, shared with nobody, as another program that
// has the file open would: reliability_hold_file <path> <ready event> <release event>
// [milliseconds]. Sets the ready event once the file is open and keeps it open until the
// release event is set, or for the milliseconds when given (at most a minute). Exit code 0
// when it held the file, 1 when it could not open it.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 4 && argc != 5)
        return 2;
    const DWORD hold = argc == 5 ? static_cast<DWORD>(std::wcstoul(argv[4], nullptr, 10)) : 60000;
    const HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
    const HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, argv[3]);
    if (file == INVALID_HANDLE_VALUE || !ready || !release)
        return 1;
    SetEvent(ready);
    WaitForSingleObject(release, hold);
    CloseHandle(file);
    return 0;
}
