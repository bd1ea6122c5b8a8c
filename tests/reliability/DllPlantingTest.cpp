// DLL planting: the wizard is usually started from a Downloads folder full of other files,
// some of which may carry the names of system DLLs. A DLL planted beside the wizard must
// never be loaded, at start-up or later (the folder picker loads much of the shell).
//
// Wine takes some DLLs from the program's own folder before its built-in ones (the control
// test proves it for the names below), so the planting is real here: each planted copy
// leaves a marker file when anything loads it.
#include "tests/support/TestFiles.h"
#include "tests/support/TestProcess.h"
#include "base/Platform.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Names Wine loads from beside a program that does not restrict its DLL search.
const Text kPlantableUnderWine[] = {u"dwmapi.dll",  u"cryptbase.dll", u"profapi.dll",
                                    u"userenv.dll", u"propsys.dll",   u"ntmarta.dll",
                                    u"linkinfo.dll"};
// Further names that Windows and Wine load on demand and that classic planting attacks use.
const Text kAlsoPlanted[] = {u"shcore.dll",  u"textshaping.dll", u"devobj.dll",   u"dhcpcsvc.dll",
                             u"version.dll", u"uxtheme.dll",     u"winmm.dll",    u"dbghelp.dll",
                             u"wininet.dll", u"cryptsp.dll",     u"secur32.dll",  u"iphlpapi.dll",
                             u"msimg32.dll", u"riched20.dll",    u"setupapi.dll", u"oleacc.dll",
                             u"apphelp.dll", u"mpr.dll",         u"sspicli.dll",  u"wtsapi32.dll",
                             u"netapi32.dll"};

class DllPlanting : public testing::Test {
protected:
    void SetUp() override {
        const Text planted = ExeFolder() + u"reliability_planted_dll.dll";
        for (const Text& name : kPlantableUnderWine)
            ASSERT_TRUE(CopyTo(planted, downloads_ + name)) << ToUtf8(name);
        for (const Text& name : kAlsoPlanted)
            ASSERT_TRUE(CopyTo(planted, downloads_ + name)) << ToUtf8(name);
    }

    // The planted names whose marker exists, each with the program that loaded it.
    std::vector<std::string> Markers() const {
        std::vector<std::string> loaded;
        WIN32_FIND_DATAW data{};
        const HANDLE find = FindFirstFileW(W(downloads_ + u"*.loaded"), &data);
        if (find == INVALID_HANDLE_VALUE)
            return loaded;
        do {
            loaded.push_back(ToUtf8(FromW(data.cFileName)));
        } while (FindNextFileW(find, &data));
        FindClose(find);
        std::sort(loaded.begin(), loaded.end());
        return loaded;
    }

    void RemoveMarkers() const {
        for (const std::string& marker : Markers())
            DeleteFileW(W(downloads_ + FromUtf8(marker)));
    }

    // Runs the control program, unprotected or protected, on every planted name; gives the
    // names whose planted copy it loaded (and removes their markers again).
    std::vector<std::string> LoadedByControl(bool protectedSearch) const {
        const Text control = downloads_ + u"control.exe";
        if (!PathExists(control) &&
            !CopyTo(ExeFolder() + u"reliability_plant_control.exe", control)) {
            ADD_FAILURE() << "cannot copy the control program";
            return {};
        }
        TChildProcess run(u"\"" + control + u"\"" + (protectedSearch ? u" --protected" : u"") +
                              AllNames(),
                          downloads_);
        EXPECT_TRUE(run.Started());
        EXPECT_EQ(run.WaitForExit(), 0u);
        std::vector<std::string> names;
        for (const std::string& marker : Markers())
            names.push_back(marker.substr(0, marker.size() - std::string(".loaded").size()));
        RemoveMarkers();
        return names;
    }

    Text AllNames() const {
        Text names;
        for (const Text& name : kPlantableUnderWine)
            names += u" " + name;
        for (const Text& name : kAlsoPlanted)
            names += u" " + name;
        return names;
    }

    TTempFolder folder_;
    const Text downloads_ = folder_.Path(); // where the user's browser saved the download
};

} // namespace

// The plant works: a program without the wizard's protection that loads these names gets
// the planted copies; with the two calls the wizard makes first, it gets none of them.
TEST_F(DllPlanting, ControlProgramGetsThePlantedCopiesUnlessProtected) {
    const std::vector<std::string> unprotected = LoadedByControl(false);
    for (const Text& name : kPlantableUnderWine)
        EXPECT_NE(std::find(unprotected.begin(), unprotected.end(), ToUtf8(name)),
                  unprotected.end())
            << ToUtf8(name) << " was not taken from beside the program";
    std::printf("planted copies a program without protection loads here: %s\n",
                testing::PrintToString(unprotected).c_str());
    EXPECT_EQ(LoadedByControl(true), std::vector<std::string>{});
}

// The wizard, copied into the folder and started there as a user starts a download: through
// the search to page 1, on to page 2, the folder picker opened and cancelled, the window
// closed. No planted DLL runs at any point, and the loader takes none of the names whose
// planted copy would run from the wizard's folder.
TEST_F(DllPlanting, WizardStartedFromDownloadsLoadsNoPlantedDll) {
    // The names whose planted copy really runs here when a program does not protect itself.
    const std::vector<std::string> plantable = LoadedByControl(false);
    ASSERT_FALSE(plantable.empty());
    const Text exe = downloads_ + u"Pilot-Pack-Setup.exe";
    ASSERT_TRUE(CopyTo(FromW(ORV_WIZARD_EXE), exe));
    TChildProcess wizard(u"\"" + exe + u"\"", downloads_);
    ASSERT_TRUE(wizard.Started());

    HWND form = nullptr;
    // The first window of a fresh Wine prefix can take long to appear.
    ASSERT_TRUE(WaitUntil(
        [&] { return (form = FindProcessWindow(wizard.Id(), L"OrvForm")) != nullptr; }, 60000))
        << "no wizard window; planted DLLs loaded: " << testing::PrintToString(Markers());
    const HWND next = FindChild(form, L"Button", L"&Next");
    const HWND browse = FindChild(form, L"Button", L"&Browse...");
    ASSERT_TRUE(next && browse);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(next) != FALSE; })) << "page 1 not reached";
    PostMessageW(next, BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(browse) != FALSE; })) << "no page 2";

    // Modules of the wizard that the loader took from its folder. Wine also reports some of
    // its own built-in DLLs under the path of a same-named file it found there (their code
    // is Wine's, no marker appears); only the names whose planted copy really runs count.
    const auto fromDownloads = [&](bool report = false) {
        std::vector<Text> found;
        for (const Text& path : LoadedModules(wizard.Id())) {
            if (!path.starts_with(UpperCase(downloads_)) || path == UpperCase(exe))
                continue;
            const std::string name = ToUtf8(path.substr(downloads_.size()));
            for (const std::string& candidate : plantable)
                if (UpperCase(FromUtf8(candidate)) == FromUtf8(name))
                    found.push_back(path);
            if ((found.empty() || found.back() != path) && report)
                std::printf("Wine's own %s, reported under the planted file's path\n",
                            name.c_str());
        }
        return found;
    };
    const std::vector<Text> modules = LoadedModules(wizard.Id());
    EXPECT_FALSE(modules.empty()) << "the module list of the wizard could not be read";
    EXPECT_EQ(fromDownloads(), std::vector<Text>{});

    // The folder picker: much of the shell is loaded now.
    PostMessageW(browse, BM_CLICK, 0, 0);
    HWND picker = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return (picker = FindProcessWindow(wizard.Id(), L"#32770")); }))
        << "the folder picker did not open";
    EXPECT_EQ(fromDownloads(), std::vector<Text>{});
    if (picker) {
        PostMessageW(picker, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(picker); }));
    }

    // Names that could have been planted and that the wizard does load: the test covers
    // DLLs the wizard really uses.
    std::vector<Text> relevant;
    for (const Text& path : LoadedModules(wizard.Id())) {
        const Text name = path.substr(path.find_last_of(u'\\') + 1);
        for (const Text& planted : kAlsoPlanted)
            if (name == UpperCase(planted))
                relevant.push_back(path);
    }
    EXPECT_FALSE(relevant.empty());
    for (const Text& path : relevant)
        std::printf("the wizard loaded %s\n", ToUtf8(path).c_str());

    fromDownloads(true);

    PostMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_EQ(wizard.WaitForExit(), 0u);
    EXPECT_EQ(Markers(), std::vector<std::string>{}) << "planted DLLs were loaded by the wizard";
}

#ifdef ORV_PACK_EXE
// The vendors' pack tool, downloaded into the same kind of folder and run there on the
// sample package: it loads no planted DLL either.
TEST_F(DllPlanting, PackToolRunFromDownloadsLoadsNoPlantedDll) {
    const Text exe = downloads_ + u"orvane-pack.exe";
    ASSERT_TRUE(CopyTo(FromW(ORV_PACK_EXE), exe));
    const Text sample = FromW(ORV_SAMPLE_DIR);
    TChildProcess pack(u"\"" + exe + u"\" --appinfo \"" + sample + u"/APPINFO\" --list \"" +
                           sample + u"/LIST\" --payload \"" + sample + u"/payload\" --stub \"" +
                           FromW(ORV_STUB_EXE) + u"\" --out \"" + downloads_ + u"packed.exe\"",
                       downloads_);
    ASSERT_TRUE(pack.Started());
    EXPECT_EQ(pack.WaitForExit(60000), 0u);
    EXPECT_TRUE(PathExists(downloads_ + u"packed.exe"));
    EXPECT_EQ(Markers(), std::vector<std::string>{}) << "planted DLLs were loaded by the pack tool";
}
#endif
