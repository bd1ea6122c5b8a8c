// The import tables of the shipped executables, read from the files: everything the loader
// maps before the program's first instruction (and everything it would load at a first
// call) must be a Windows system DLL of the allowed list. A DLL outside it could be
// planted beside the wizard in a Downloads folder and would run before any protection of
// the program's own code. The delay-import tables must also work: every address-table slot
// starts at its delay thunk. The x86_64 build reads the i686 build's executables too, so
// their tables are checked even where 32-bit programs cannot run.
#include "PeImports.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

// Known DLLs of Windows (mapped from the system's own section, never searched for), the
// common controls, which the application manifest redirects to the side-by-side assembly,
// and the accessibility library, which is no Known DLL: it is only ever delay-loaded, at
// the first accessibility request, after the program has restricted the DLL search to the
// system folder (the planting test plants an oleacc.dll beside the wizard). The common
// dialogs (a Known DLL too) are the pack tool's window's save dialog and colour picker.
// Uniscribe (usp10) finds the word breaks of Thai and the like: delay-loaded like the
// accessibility library, at the first page in such a language, after the DLL search has
// been restricted to the system folder.
const char* const kAllowed[] = {"ADVAPI32.dll", "COMCTL32.dll", "COMDLG32.dll", "GDI32.dll",
                                "KERNEL32.dll", "msvcrt.dll",   "ole32.dll",    "OLEACC.dll",
                                "OLEAUT32.dll", "SHELL32.dll",  "USER32.dll",   "USP10.dll"};

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool Allowed(const std::string& name) {
    return std::any_of(std::begin(kAllowed), std::end(kAllowed),
                       [&](const char* allowed) { return Upper(allowed) == Upper(name); });
}

// The imported names that are not allowed, static and delay-loaded alike.
std::vector<std::string> Disallowed(const TPeImports& imports) {
    std::vector<std::string> out;
    for (const auto* list : {&imports.Imported, &imports.DelayLoaded})
        for (const std::string& name : *list)
            if (!Allowed(name))
                out.push_back(name);
    return out;
}

std::vector<uint8_t> FileBytes(const Text& path) {
    std::ifstream in(reinterpret_cast<const wchar_t*>(path.c_str()), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TPeImports Imports(const Text& path) {
    std::string error;
    const std::vector<uint8_t> bytes = FileBytes(path);
    EXPECT_FALSE(bytes.empty()) << "cannot read " << ToUtf8(path);
    const auto imports = ReadPeImports(bytes, error);
    EXPECT_TRUE(imports.has_value()) << ToUtf8(path) << ": " << error;
    return imports.value_or(TPeImports{});
}

std::vector<Text> SplitPaths(const Text& all) {
    std::vector<Text> paths;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find(u'|', start);
        if (end == Text::npos)
            end = all.size();
        paths.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

std::vector<Text> ShippedExecutables() {
    return SplitPaths(FromW(ORV_SHIPPED_EXECUTABLES));
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
    for (std::string& name : names)
        name = Upper(name);
    std::sort(names.begin(), names.end());
    return names;
}

void ExpectOnlyAllowedSystemDlls(const TPeImports& imports) {
    // A real table: the loader always needs the kernel.
    EXPECT_NE(std::find_if(imports.Imported.begin(), imports.Imported.end(),
                           [](const std::string& n) { return Upper(n) == "KERNEL32.DLL"; }),
              imports.Imported.end());
    EXPECT_EQ(Disallowed(imports), std::vector<std::string>{});
    for (const auto* list : {&imports.Imported, &imports.DelayLoaded})
        for (const std::string& name : *list)
            EXPECT_EQ(name.find_first_of("\\/:"), std::string::npos) << name;
}

// The system DLLs a shipped program is known to use, each of which must be delay-loaded:
// the window's for the wizards; for the console pack tool, which opens no window, the one
// of its text services (upper case).
std::vector<const char*> KnownSystemDlls(const Text& path) {
    if (path.ends_with(u"orvane-pack.exe"))
        return {"USER32.DLL"};
    return {"USER32.DLL", "GDI32.DLL", "OLE32.DLL"};
}

void ExpectDelayLoadOfAllButKernelAndRuntime(const Text& path, const TPeImports& imports) {
    EXPECT_EQ(Sorted(imports.Imported), Sorted({"KERNEL32.dll", "msvcrt.dll"}));
    const std::vector<std::string> delayed = Sorted(imports.DelayLoaded);
    for (const char* name : KnownSystemDlls(path))
        EXPECT_NE(std::find(delayed.begin(), delayed.end(), name), delayed.end()) << name;
}

// Before its first call, a delayed function's slot must hold the address of its delay
// thunk: code of the image that passes this very slot to the delay-load helper through the
// tail merge of the slot's own descriptor. A slot holding anything else sends the first
// call elsewhere (a slot of 0 is a jump to address 0). Where the image can be moved, a base
// relocation must cover the slot, or a moved image would jump to the old address. The
// helper stores the module handle and the function's address: both must be writable.
// Gives one line per problem; none when every slot is right.
std::vector<std::string> DelaySlotProblems(const TPeImports& imports) {
    std::vector<std::string> problems;
    if (imports.DelayTables.size() != imports.DelayLoaded.size())
        problems.push_back("not every delay-import descriptor has a table");
    for (const TDelayTable& table : imports.DelayTables) {
        if (table.Slots.empty())
            problems.push_back(table.Dll + ": no slots");
        if (!table.WritableHandle)
            problems.push_back(table.Dll + ": the module handle is not writable");
        if (!table.WritableSlots)
            problems.push_back(table.Dll + ": the address table is not writable");
        for (const TDelaySlot& slot : table.Slots) {
            const std::string where = table.Dll + " " + slot.Function + ": ";
            char initial[32];
            std::snprintf(initial, sizeof initial, "0x%llx",
                          static_cast<unsigned long long>(slot.Initial));
            if (slot.Function.empty())
                problems.push_back(where + "no name");
            if (!slot.ThunkRva)
                problems.push_back(where + "initial value " + initial +
                                   " is no address of the image's code");
            else if (slot.ThunkSlotRva != std::optional<uint32_t>(slot.SlotRva))
                problems.push_back(where + "the code at " + initial +
                                   " is no delay thunk of this slot");
            else if (slot.ThunkDescriptorRva != std::optional<uint32_t>(table.DescriptorRva))
                problems.push_back(where + "the thunk's tail merge does not pass the descriptor");
            if (imports.HasBaseRelocations && !slot.Relocated)
                problems.push_back(where + "no base relocation covers the slot");
        }
    }
    return problems;
}

void ExpectDelaySlotsStartAtTheirThunks(const TPeImports& imports) {
    EXPECT_EQ(DelaySlotProblems(imports), std::vector<std::string>{});
}

// A program delay-loading ole32 through the build's own delay library has working slots;
// one linked with a delay library straight from dlltool has them in 64-bit programs, but
// in 32-bit ones the i386 linker removed its delay thunks as dead jump stubs, and the
// check must find every slot pointing nowhere.
void ExpectDelayProbes(const Text& fixed, const Text& raw, bool pe32Plus) {
    {
        SCOPED_TRACE(ToUtf8(fixed));
        const TPeImports imports = Imports(fixed);
        EXPECT_EQ(imports.Pe32Plus, pe32Plus);
        EXPECT_EQ(Sorted(imports.DelayLoaded), Sorted({"ole32.dll"}));
        ASSERT_EQ(imports.DelayTables.size(), 1u);
        EXPECT_EQ(imports.DelayTables[0].Slots.size(), 2u);
        EXPECT_EQ(DelaySlotProblems(imports), std::vector<std::string>{});
    }
    SCOPED_TRACE(ToUtf8(raw));
    const TPeImports imports = Imports(raw);
    EXPECT_EQ(imports.Pe32Plus, pe32Plus);
    ASSERT_EQ(imports.DelayTables.size(), 1u);
    ASSERT_EQ(imports.DelayTables[0].Slots.size(), 2u);
    if (pe32Plus) {
        EXPECT_EQ(DelaySlotProblems(imports), std::vector<std::string>{});
        return;
    }
    const std::vector<std::string> problems = DelaySlotProblems(imports);
    for (const TDelaySlot& slot : imports.DelayTables[0].Slots) {
        EXPECT_EQ(slot.Initial, 0u) << slot.Function;
        EXPECT_NE(std::find(problems.begin(), problems.end(),
                            "ole32.dll " + slot.Function +
                                ": initial value 0x0 is no address of the image's code"),
                  problems.end())
            << slot.Function;
    }
}

} // namespace

TEST(ImportTables, ShippedExecutablesImportOnlyAllowedSystemDlls) {
    const std::vector<Text> executables = ShippedExecutables();
    ASSERT_GE(executables.size(), 2u);
    for (const Text& path : executables) {
        SCOPED_TRACE(ToUtf8(path));
        ExpectOnlyAllowedSystemDlls(Imports(path));
    }
}

// The shipped programs map only the kernel and the C runtime before their first
// instruction; every other system DLL (and what it loads in turn) comes after the DLL
// search is restricted.
TEST(ImportTables, ShippedExecutablesDelayLoadAllButKernelAndRuntime) {
    for (const Text& path : ShippedExecutables()) {
        SCOPED_TRACE(ToUtf8(path));
        ExpectDelayLoadOfAllButKernelAndRuntime(path, Imports(path));
    }
}

TEST(ImportTables, ShippedExecutablesDelaySlotsStartAtTheirThunks) {
    for (const Text& path : ShippedExecutables()) {
        SCOPED_TRACE(ToUtf8(path));
        const TPeImports imports = Imports(path);
        EXPECT_EQ(imports.Pe32Plus, sizeof(void*) == 8);
        ExpectDelaySlotsStartAtTheirThunks(imports);
    }
}

TEST(ImportTables, DelaySlotCheckCatchesRemovedThunks) {
    const Text folder = ExeFolder();
    ExpectDelayProbes(folder + u"reliability_delay_probe.exe",
                      folder + u"reliability_delay_probe_raw.exe", sizeof(void*) == 8);
}

// The i686 build's shipped executables, read from that build's folder: the same checks as
// for this build's own, so the 32-bit tables are checked where 32-bit programs cannot run.
TEST(ImportTables, I686BuildExecutables) {
#ifndef ORV_I686_EXECUTABLES
    GTEST_SKIP() << "the i686 build checks its own executables (the tests above)";
#else
    const std::vector<Text> executables = SplitPaths(FromW(ORV_I686_EXECUTABLES));
    ASSERT_GE(executables.size(), 2u);
    for (const Text& path : executables)
        if (!PathExists(path))
            GTEST_SKIP() << "no i686 build: " << ToUtf8(path) << " does not exist";
    for (const Text& path : executables) {
        SCOPED_TRACE(ToUtf8(path));
        const TPeImports imports = Imports(path);
        EXPECT_FALSE(imports.Pe32Plus);
        ExpectOnlyAllowedSystemDlls(imports);
        ExpectDelayLoadOfAllButKernelAndRuntime(path, imports);
        ExpectDelaySlotsStartAtTheirThunks(imports);
    }
    const std::vector<Text> probes = SplitPaths(FromW(ORV_I686_DELAY_PROBES));
    ASSERT_EQ(probes.size(), 2u);
    ExpectDelayProbes(probes[0], probes[1], false);
#endif
}

// The reader sees what the linker wrote, and the check rejects what it must: a program
// that imports version.dll, and the two small programs of the planting test, which import
// only the kernel and the C runtime.
TEST(ImportTables, ReaderAndCheckCatchAForeignImport) {
    const Text folder = ExeFolder();
    const TPeImports probe = Imports(folder + u"reliability_imports_probe.exe");
    EXPECT_EQ(Sorted(probe.Imported), Sorted({"KERNEL32.dll", "msvcrt.dll", "VERSION.dll"}));
    EXPECT_EQ(Disallowed(probe), std::vector<std::string>{"VERSION.dll"});

    for (const Text name : {u"reliability_plant_control.exe", u"reliability_planted_dll.dll"}) {
        SCOPED_TRACE(ToUtf8(name));
        const TPeImports imports = Imports(folder + name);
        EXPECT_EQ(Sorted(imports.Imported), Sorted({"KERNEL32.dll", "msvcrt.dll"}));
        EXPECT_TRUE(imports.DelayLoaded.empty());
    }

    std::string error;
    EXPECT_FALSE(ReadPeImports({'M', 'Z'}, error).has_value());
    EXPECT_FALSE(error.empty());
}
