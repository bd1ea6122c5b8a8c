// The control program of the planting test: loads the DLLs named on its command line by
// name alone, as a program does that has not restricted its DLL search, or with
// "--protected" first after the same two calls the wizard makes at its start. What it got
// shows in the marker files the planted copies leave.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    int first = 1;
    if (argc > 1 && std::wcscmp(argv[1], L"--protected") == 0) {
        SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
        SetDllDirectoryW(L"");
        first = 2;
    }
    for (int i = first; i < argc; ++i)
        LoadLibraryW(argv[i]);
    return 0;
}
