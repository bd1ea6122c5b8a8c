// A DLL planted beside the wizard under the name of a system DLL. Whoever loads it leaves
// a marker file next to it: "<its file name>.loaded", holding the loading program's path.
// It exports nothing; a program that really needed the system DLL would fail right after.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    wchar_t path[MAX_PATH + 16] = {};
    const DWORD length = GetModuleFileNameW(instance, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return TRUE;
    lstrcatW(path, L".loaded");
    const HANDLE marker = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (marker != INVALID_HANDLE_VALUE) {
        char program[MAX_PATH] = {};
        const DWORD size = GetModuleFileNameA(nullptr, program, MAX_PATH);
        DWORD written = 0;
        WriteFile(marker, program, size, &written, nullptr);
        CloseHandle(marker);
    }
    return TRUE;
}
