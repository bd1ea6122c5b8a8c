// The import tables of the shipped executables, read from the files: everything the loader
// maps before the program's first instruction (and everything it would load at a first
// call) must be a Windows system DLL of the allowed list. A DLL outside it could be
// planted beside the wizard in a Downloads folder and would run before any protection of
// the program's own code.
#include "PeImports.h"
#include "ProcessSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace {

// Known DLLs of Windows (mapped from the system's own section, never searched for), the
// common controls, which the application manifest redirects to the side-by-side assembly,
// and the accessibility library, which is no Known DLL: it is only ever delay-loaded, at
// the first accessibility request, after the program has restricted the DLL search to the
// system folder (the planting test plants an oleacc.dll beside the wizard).
const char* const kAllowed[] = {"ADVAPI32.dll", "COMCTL32.dll", "GDI32.dll",  "KERNEL32.dll",
                                "msvcrt.dll",   "ole32.dll",    "OLEACC.dll", "OLEAUT32.dll",
                                "SHELL32.dll",  "USER32.dll"};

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

std::vector<Text> ShippedExecutables() {
    std::vector<Text> paths;
    const Text all = FromW(ORV_SHIPPED_EXECUTABLES);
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

std::vector<std::string> Sorted(std::vector<std::string> names) {
    for (std::string& name : names)
        name = Upper(name);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(ImportTables, ShippedExecutablesImportOnlyAllowedSystemDlls) {
    const std::vector<Text> executables = ShippedExecutables();
    ASSERT_GE(executables.size(), 2u);
    for (const Text& path : executables) {
        SCOPED_TRACE(ToUtf8(path));
        const TPeImports imports = Imports(path);
        // A real table: the loader always needs the kernel.
        EXPECT_NE(std::find_if(imports.Imported.begin(), imports.Imported.end(),
                               [](const std::string& n) { return Upper(n) == "KERNEL32.DLL"; }),
                  imports.Imported.end());
        EXPECT_EQ(Disallowed(imports), std::vector<std::string>{});
        for (const auto* list : {&imports.Imported, &imports.DelayLoaded})
            for (const std::string& name : *list)
                EXPECT_EQ(name.find_first_of("\\/:"), std::string::npos) << name;
    }
}

// The shipped programs map only the kernel and the C runtime before their first
// instruction; every other system DLL (and what it loads in turn) comes after the DLL
// search is restricted.
TEST(ImportTables, ShippedExecutablesDelayLoadAllButKernelAndRuntime) {
    for (const Text& path : ShippedExecutables()) {
        SCOPED_TRACE(ToUtf8(path));
        const TPeImports imports = Imports(path);
        EXPECT_EQ(Sorted(imports.Imported), Sorted({"KERNEL32.dll", "msvcrt.dll"}));
        const std::vector<std::string> delayed = Sorted(imports.DelayLoaded);
        for (const char* name : {"USER32.DLL", "GDI32.DLL", "OLE32.DLL"})
            EXPECT_NE(std::find(delayed.begin(), delayed.end(), name), delayed.end()) << name;
    }
}

// The reader sees what the linker wrote, and the check rejects what it must: a program
// that imports version.dll, and the two small programs of the planting test, which import
// only the kernel and the C runtime.
TEST(ImportTables, ReaderAndCheckCatchAForeignImport) {
    const Text folder = TestExeFolder();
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
