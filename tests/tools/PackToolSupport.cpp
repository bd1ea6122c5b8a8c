#include "PackToolSupport.h"

#include "install/Payload.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace {

// One argument quoted for the command line as the C runtime splits it: backslashes count
// only in front of a quote, where they are doubled.
Text Quote(const Text& arg) {
    Text out = u"\"";
    size_t slashes = 0;
    const auto backslashes = [&out](size_t count) {
        for (size_t i = 0; i < count; ++i)
            out.push_back(u'\\');
    };
    for (char16_t ch : arg) {
        if (ch == u'\\') {
            ++slashes;
            continue;
        }
        backslashes(ch == u'"' ? slashes * 2 + 1 : slashes);
        slashes = 0;
        out.push_back(ch);
    }
    backslashes(slashes * 2);
    out.push_back(u'"');
    return out;
}

} // namespace

ToolRun RunTool(const std::vector<Text>& args) {
    const TTempFolder scratchFolder;
    const Text& scratch = scratchFolder.Path();
    const Text tool = FromW(ORV_PACK_EXE);
    Text command = Quote(tool);
    for (const Text& arg : args) {
        command.push_back(u' ');
        command.append(Quote(arg));
    }
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    const Text outPath = scratch + u"tool-out.txt";
    const Text errPath = scratch + u"tool-err.txt";
    HANDLE out = CreateFileW(W(outPath), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0,
                             nullptr);
    HANDLE err = CreateFileW(W(errPath), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0,
                             nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = out;
    si.hStdError = err;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    std::wstring line(W(command));
    ToolRun run;
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &si, &pi)) {
        ADD_FAILURE() << "cannot start " << ToUtf8(tool) << ": " << GetLastError();
        run.code = 9999;
    } else {
        EXPECT_EQ(WaitForSingleObject(pi.hProcess, 120000), WAIT_OBJECT_0);
        GetExitCodeProcess(pi.hProcess, &run.code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(out);
    CloseHandle(err);
    run.out = ReadFileBytes(outPath).value_or("");
    run.err = ReadFileBytes(errPath).value_or("");
    return run;
}

std::string Show(const ToolRun& run) {
    return "exit " + std::to_string(run.code) + "\n--- out:\n" + run.out + "--- err:\n" + run.err;
}

TInstallerRun::TInstallerRun(HMODULE installer, TInstallLog log)
    : manifest(LoadManifest(installer)), run{.ManifestList = manifest,
                                             .OriginFolderList = none,
                                             .DataFolderList = none,
                                             .Log = std::move(log),
                                             .Module = installer} {}

// Copies a folder with its files and subfolders.
void CopyTree(const Text& from, const Text& to) {
    CreateDirectoryW(W(to), nullptr);
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(W(from + u"\\*"), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE) << ToUtf8(from);
    do {
        const Text name = FromW(data.cFileName);
        if (name == u"." || name == u"..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            CopyTree(from + u"\\" + name, to + u"\\" + name);
        else
            ASSERT_TRUE(CopyFileW(W(from + u"\\" + name), W(to + u"\\" + name), FALSE));
    } while (FindNextFileW(find, &data));
    FindClose(find);
}
