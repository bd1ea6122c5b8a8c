// orvane-pack: builds a branded Orvane installer from a package folder.
// Exit codes: 0 done, 1 the checks stopped the run, 2 bad input to the tool itself.
#include "InitPackage.h"
#include "PackArguments.h"
#include "PackForm.h"
#include "Packer.h"
#include "Preview.h"
#include "base/Exception.h"

#include <string>
#include <vector>
#include <windows.h>

namespace {

// UTF-16 to a console, UTF-8 to a file or pipe.
void Write(DWORD which, const Text& text) {
    const Text line = text + u"\n";
    HANDLE handle = GetStdHandle(which);
    if (!handle || handle == INVALID_HANDLE_VALUE)
        return;
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(handle, &mode)) {
        WriteConsoleW(handle, W(line), static_cast<DWORD>(line.size()), &written, nullptr);
        return;
    }
    const std::string bytes = ToUtf8(line);
    WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// True when nobody reads what the tool would print: started by a double-click, it has a
// console of its own that no other process shares, and its output goes there. Started from
// a console window the shell shares that console; a script that reads the output gives it
// a file or a pipe.
bool StartedAlone() {
    DWORD processes[2] = {};
    DWORD mode = 0;
    return GetConsoleProcessList(processes, 2) == 1 &&
           GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // Downloaded tools run from folders full of other files: system DLLs come from the
    // system folder only, never from beside the executable or the current folder.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetDllDirectoryW(L"");
    // Double-clicked without arguments: the window instead of a console that flashes the usage
    // text and closes.
    if (argc == 1 && StartedAlone()) {
        if (HWND console = GetConsoleWindow())
            ShowWindow(console, SW_HIDE);
        FreeConsole();
        return RunPackWindow();
    }
    const TToolOutput output{[](const Text& text) { Write(STD_OUTPUT_HANDLE, text); },
                             [](const Text& text) { Write(STD_ERROR_HANDLE, text); }};
    std::vector<Text> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(FromW(argv[i]));

    TPackOptions options;
    try {
        options = ParsePackArguments(args);
    } catch (const Exception& error) {
        output.Err(u"orvane-pack: " + error.Message() + u"\n\n" + PackUsage());
        return 2;
    }
    try {
        ResolvePackageFolder(options);
        switch (options.mode) {
        case TPackMode::Help:
            output.Out(PackUsage());
            return 0;
        case TPackMode::Version:
            output.Out(Text(u"orvane-pack ") + ORV_VERSION);
            return 0;
        case TPackMode::Show:
            return RunShow(options.show, output);
        case TPackMode::Init:
            return RunInit(options, output);
        case TPackMode::Preview:
            return RunPreview(options, output);
        case TPackMode::Pack:
        case TPackMode::Check:
            return RunPack(options, output);
        }
    } catch (const Exception& error) {
        output.Err(u"orvane-pack: error: " + error.Message());
    } catch (const std::exception& error) {
        output.Err(u"orvane-pack: error: " + FromUtf8(error.what()));
    }
    return 2;
}
