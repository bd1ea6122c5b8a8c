// Holds files for the copy-step benchmark as a virus scanner would, in a process of its
// own: bench_hold_on_request <take event> <taken event> <quit event> <path file> <ms>.
// Each time the take event is set it opens the file named in the path file (UTF-16, no
// byte-order mark) for reading and writing, shared with nobody, sets the taken event, and
// closes the file after the milliseconds. Ends when the quit event is set.
#include <windows.h>

#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 6)
        return 2;
    const HANDLE take = OpenEventW(SYNCHRONIZE, FALSE, argv[1]);
    const HANDLE taken = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
    const HANDLE quit = OpenEventW(SYNCHRONIZE, FALSE, argv[3]);
    const DWORD hold = static_cast<DWORD>(std::wcstoul(argv[5], nullptr, 10));
    if (!take || !taken || !quit)
        return 1;
    const HANDLE events[] = {quit, take};
    while (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        const HANDLE list = CreateFileW(argv[4], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
        wchar_t path[1024] = {};
        DWORD read = 0;
        ReadFile(list, path, sizeof path - sizeof(wchar_t), &read, nullptr);
        CloseHandle(list);
        const HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        SetEvent(taken);
        if (file == INVALID_HANDLE_VALUE)
            return 3;
        Sleep(hold);
        CloseHandle(file);
    }
    return 0;
}
