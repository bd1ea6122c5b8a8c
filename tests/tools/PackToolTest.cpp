// orvane-pack as vendors run it: the built tool packs a package of the test's own into the
// bare stub; the installer it writes is read back through the loader and installed into
// temporary terminal folders with the wizard's own installer, byte for byte, and started as
// a process. Then the checks as the tool reports them, and the tool's bad input.
#include "base/DeltaBitmap.h"
#include "base/WinSystem.h"
#include "tests/support/TestBytes.h"
#include "tests/support/TestDpi.h"
#include "tests/support/TestFiles.h"
#include "tests/tools/PackToolSupport.h"
#include "base/Catalogue.h"
#include "base/Exception.h"
#include "base/Inflate.h"
#include "install/Installer.h"
#include "install/Payload.h"
#include "tools/pack/pe/IconFile.h"
#include "tools/pack/pe/PeResources.h"
#include "tools/pack/pe/VersionResource.h"
#include "toolkit/Controls.h"
#include "wizard/BrandingSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <set>
#include <thread>
#include <windows.h>
#include <imagehlp.h>

namespace {

using Bytes = std::vector<uint8_t>;

const Text kTool = FromW(ORV_PACK_EXE);
const Text kStub = FromW(ORV_STUB_EXE);
const Text kSampleSetup = FromW(ORV_SAMPLE_SETUP_EXE);
const Text kSource = FromW(ORV_SOURCE_DIR);
const Text kFixtures = FromW(ORV_FIXTURE_DIR);

Bytes ToBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Bytes ReadBytes(const Text& path) {
    const auto bytes = ReadFileBytes(path);
    EXPECT_TRUE(bytes.has_value()) << ToUtf8(path);
    return bytes ? ToBytes(*bytes) : Bytes();
}

void WriteBytes(const Text& path, const Bytes& bytes) {
    WriteFileBytes(path,
                   std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool Exists(const Text& path) {
    return GetFileAttributesW(W(path)) != INVALID_FILE_ATTRIBUTES;
}

std::optional<Bytes> Resource(HMODULE module, LPCWSTR type, LPCWSTR name) {
    HRSRC info = FindResourceW(module, name, type);
    if (!info)
        return std::nullopt;
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(module, info)));
    return Bytes(data, data + SizeofResource(module, info));
}

// The installer's banner bitmap holds the JPEG's pixels as the platform decodes them: the
// compact form of base/DeltaBitmap.h of the picture's size (at most the banner column's),
// a fraction of the plain bitmap's bytes.
void ExpectBannerBitmapOf(HMODULE module, const Bytes& jpeg) {
    const auto dib = Resource(module, RT_BITMAP, L"BANNER");
    ASSERT_TRUE(dib);
    BITMAPINFOHEADER header;
    ASSERT_GE(dib->size(), sizeof(header));
    std::memcpy(&header, dib->data(), sizeof(header));
    const TPicturePixels picture = DecodePicture(jpeg);
    const int width = std::min(picture.width, 165), height = std::min(picture.height, 315);
    ASSERT_EQ(header.biWidth, width);
    ASSERT_EQ(header.biHeight, -height); // top-down
    ASSERT_EQ(header.biBitCount, 24);
    ASSERT_EQ(header.biCompression, kDeltaBitmapCompression);
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t{3};
    EXPECT_LT(dib->size(), sizeof(header) + stride * height / 2);
    const auto stored = DecodeDeltaBitmap(*dib);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->width, width);
    ASSERT_EQ(stored->height, height);
    size_t differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            differing +=
                std::memcmp(stored->bgr.data() + (size_t(y) * width + x) * 3,
                            picture.bgrx.data() + (size_t(y) * picture.width + x) * 4, 3) != 0;
    EXPECT_EQ(differing, 0u);
}

BOOL CALLBACK CollectId(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR ids) {
    if (IS_INTRESOURCE(name))
        reinterpret_cast<std::set<int>*>(ids)->insert(
            static_cast<int>(reinterpret_cast<ULONG_PTR>(name)));
    return TRUE;
}

std::set<int> IconIds(const Text& executable) {
    TResourceModule module(executable);
    std::set<int> ids;
    EnumResourceNamesW(module.Get(), RT_ICON, CollectId, reinterpret_cast<LONG_PTR>(&ids));
    return ids;
}

// The files below a folder with their bytes.
std::map<Text, Bytes> TreeWithBytes(const Text& root) {
    std::map<Text, Bytes> out;
    for (const Text& relative : ListTree(root))
        if (relative.back() != u'\\')
            out[relative] = ReadBytes(root + relative);
    return out;
}

// --- The test's own package -------------------------------------------------------------

const std::u16string_view kAppInfo = u"; Nordlicht branding, UTF-16 with its mark\r\n"
                                     u"[General]\r\n"
                                     u"WindowTitle=Nordlicht Trader\r\n"
                                     u"ProductName=Nordlicht\r\n"
                                     u"ProductLicense=Pro Edition\r\n"
                                     u"ProductVersion=v3.1\r\n"
                                     u"ProductURL=www.nordlicht.example\r\n"
                                     u"ProductURLColor=0x00FFFF\r\n"
                                     u"LabelName1=Nordlicht\r\n"
                                     u"LabelName2=Z\u00fcrich Pro\r\n"
                                     u"LabelName3=v3.1\r\n"
                                     u"LabelColor1=$0000FF\r\n"
                                     u"LabelColor2=x00A5FF\r\n"
                                     u"LabelColor3=16777215\r\n"
                                     u"LabelFontSize1=16\r\n"
                                     u"LabelFontSize2 =  12\r\n"
                                     u"LabelFontSize3=0X0E\r\n";

const std::vector<Text> kListLines{u"ea:ea1 Nordlicht.ex4",
                                   u"indicator:ind1 Nordlicht B\u00e4nder.ex4",
                                   u"include:inc1 Nordlicht\\Common.mqh",
                                   u"file:empty Nordlicht\\Leer.txt",
                                   u"library:dll1 Nordlicht.dll",
                                   u"other:readme Nordlicht-Liesmich.txt",
                                   u"ea:EA1 Nordlicht Kopie.ex4"};

Bytes Pattern(size_t size, uint32_t seed) {
    Bytes out(size);
    uint32_t x = seed;
    for (uint8_t& b : out) {
        x = x * 1664525u + 1013904223u;
        b = uint8_t(x >> 24);
    }
    return out;
}

// The payload folder: file name -> bytes; names in several letter cases.
std::map<Text, Bytes> PayloadFiles() {
    Bytes everyByte(1200);
    for (size_t i = 0; i < everyByte.size(); ++i)
        everyByte[i] = uint8_t(i * 37 + 11);
    return {{u"EA1", everyByte},
            {u"ind1", Pattern(4096, 1)},
            {u"Inc1", ToBytes("#property strict\r\nint Common() { return 1; }\r\n")},
            {u"empty", {}},
            {u"DLL1", Pattern(300 * 1024 + 7, 2)},
            {u"readme", ToBytes("Nordlicht\nLiesmich\n")}};
}

const Text kCompany = u"Nordlicht Handelssysteme GmbH";
const Text kCopyright = u"\u00a9 2026 Nordlicht \"Studio\"";

// A string of an executable's version resource through the Windows API (US English,
// UTF-16), and its fixed information; nullopt when either is missing.
struct TApiVersion {
    VS_FIXEDFILEINFO fixed{};
    std::map<std::wstring, std::wstring> strings;
    int languages = 0; // how many languages the resource has
};

BOOL CALLBACK CountLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD, LONG_PTR count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

std::optional<TApiVersion> VersionThroughTheApi(const Text& executable) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(W(executable), &ignored);
    if (size == 0)
        return std::nullopt;
    std::vector<uint8_t> data(size);
    if (!GetFileVersionInfoW(W(executable), 0, size, data.data()))
        return std::nullopt;
    TApiVersion out;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\", &value, &length) || length < sizeof(out.fixed))
        return std::nullopt;
    out.fixed = *static_cast<VS_FIXEDFILEINFO*>(value);
    for (const wchar_t* name :
         {L"CompanyName", L"FileDescription", L"FileVersion", L"LegalCopyright", L"ProductName",
          L"ProductVersion", L"WizardVersion"}) {
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        if (VerQueryValueW(data.data(), path.c_str(), &value, &length) && length > 0)
            out.strings[name] = static_cast<const wchar_t*>(value);
    }
    TResourceModule module(executable);
    EnumResourceLanguagesW(module.Get(), RT_VERSION, MAKEINTRESOURCEW(1), CountLanguage,
                           reinterpret_cast<LONG_PTR>(&out.languages));
    return out;
}

class PackedPackage : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TTempFolder;
        const Text& root = folder_->Path();
        WriteBytes(root + u"APPINFO", Utf16Bytes(kAppInfo, false, true));
        Text list;
        for (const Text& line : kListLines)
            list += line + u"\r\n";
        WriteBytes(root + u"LIST", Utf8Bytes(list, true));
        folder_->MakeFolder(u"payload");
        for (const auto& [name, bytes] : PayloadFiles())
            WriteBytes(root + u"payload\\" + name, bytes);
        setup_ = root + u"Nordlicht-Setup.exe";
        // No --stub: the bare stub beside the tool.
        run_ = new ToolRun(
            RunTool({u"--appinfo", root + u"APPINFO", u"--list", root + u"LIST", u"--payload",
                     root + u"payload", u"--icon", kFixtures + u"icon.ico", u"--banner",
                     kFixtures + u"banner.jpg", u"--company", kCompany, u"--copyright", kCopyright,
                     u"--out", setup_}));
    }
    static void TearDownTestSuite() {
        delete run_;
        delete folder_;
    }
    void SetUp() override { ASSERT_EQ(run_->code, 0u) << Show(*run_); }

    static TTempFolder* folder_;
    static ToolRun* run_;
    static Text setup_;
};

TTempFolder* PackedPackage::folder_ = nullptr;
ToolRun* PackedPackage::run_ = nullptr;
Text PackedPackage::setup_;

TEST_F(PackedPackage, PacksWithoutFindingsAndLeavesOnlyTheInstaller) {
    EXPECT_TRUE(run_->err.empty()) << Show(*run_);
    EXPECT_NE(run_->out.find("wrote"), std::string::npos) << Show(*run_);
    EXPECT_NE(run_->out.find("6 payloads"), std::string::npos) << Show(*run_);
    const std::vector<Text> top{u"APPINFO", u"LIST", u"Nordlicht-Setup.exe"};
    std::vector<Text> files;
    for (const Text& entry : ListTree(folder_->Path()))
        if (entry.find(u'\\') == Text::npos)
            files.push_back(entry);
    EXPECT_EQ(files, top); // no temporary file left beside the output
}

TEST_F(PackedPackage, BrandingReadsBackInEveryNotation) {
    TResourceModule module(setup_);
    ASSERT_TRUE(module.Get());
    TBrandingSettings b;
    ReadBranding(b, OpenPayloadResource(u"appinfo", module.Get()).Bytes());
    EXPECT_EQ(b.WindowTitle, u"Nordlicht Trader");
    EXPECT_EQ(b.ProductName, u"Nordlicht");
    EXPECT_EQ(b.ProductLicense, u"Pro Edition");
    EXPECT_EQ(b.ProductVersion, u"v3.1");
    EXPECT_EQ(b.ProductURL, u"www.nordlicht.example");
    EXPECT_EQ(b.LabelName1, u"Nordlicht");
    EXPECT_EQ(b.LabelName2, u"Z\u00fcrich Pro");
    EXPECT_EQ(b.LabelName3, u"v3.1");
    EXPECT_EQ(b.LabelColor1, 0x0000FF);
    EXPECT_EQ(b.LabelColor2, 0x00A5FF);
    EXPECT_EQ(b.LabelColor3, 0xFFFFFF);
    EXPECT_EQ(b.ProductURLColor, 0x00FFFF);
    EXPECT_EQ(b.LabelFontSize1, 16);
    EXPECT_EQ(b.LabelFontSize2, 12);
    EXPECT_EQ(b.LabelFontSize3, 14);
    // The resource is the file as the vendor wrote it.
    EXPECT_EQ(Resource(module.Get(), RT_RCDATA, L"APPINFO"), Utf16Bytes(kAppInfo, false, true));
}

TEST_F(PackedPackage, InstallsEveryByteIntoBothLayouts) {
    TResourceModule module(setup_);
    ASSERT_TRUE(module.Get());
    std::vector<Text> log;
    const TInstallerRun installer(module.Get(), [&](const Text& line) { log.push_back(line); });
    EXPECT_EQ(installer.manifest.Items(), kListLines);

    const std::map<Text, Bytes> payload = PayloadFiles();
    const auto expected = [&](const Text& experts, const Text& indicators, const Text& include,
                              const Text& files, const Text& libraries) {
        return std::map<Text, Bytes>{
            {experts + u"Nordlicht.ex4", payload.at(u"EA1")},
            {experts + u"Nordlicht Kopie.ex4", payload.at(u"EA1")},
            {indicators + u"Nordlicht B\u00e4nder.ex4", payload.at(u"ind1")},
            {include + u"Nordlicht\\Common.mqh", payload.at(u"Inc1")},
            {files + u"Nordlicht\\Leer.txt", payload.at(u"empty")},
            {libraries + u"Nordlicht.dll", payload.at(u"DLL1")},
            {u"Nordlicht-Liesmich.txt", payload.at(u"readme")}};
    };

    TTempFolder terminals;
    const Text fresh = terminals.MakeFolder(u"New Terminal");
    const Text old = terminals.MakeFolder(u"Old Terminal");
    EXPECT_EQ(InstallPackageInto(fresh, TFolderLayout::NewLayout, installer.run).FilesMissing, 0);
    EXPECT_EQ(InstallPackageInto(old, TFolderLayout::OldLayout, installer.run).FilesMissing, 0);
    EXPECT_EQ(log.size(), 2 * kListLines.size());

    EXPECT_EQ(TreeWithBytes(fresh),
              expected(u"MQL4\\Experts\\", u"MQL4\\Indicators\\", u"MQL4\\Include\\",
                       u"MQL4\\Files\\", u"MQL4\\Libraries\\"));
    EXPECT_EQ(TreeWithBytes(old),
              expected(u"experts\\", u"experts\\indicators\\", u"experts\\include\\",
                       u"experts\\files\\", u"experts\\libraries\\"));
}

TEST_F(PackedPackage, EmptyPayloadIsAResourceOfZeroBytes) {
    // Written with one byte and set to 0 afterwards: the loader finds it and hands out
    // nothing, so the wizard installs an empty file instead of reporting it missing.
    TResourceModule module(setup_);
    HRSRC info = FindResourceW(module.Get(), L"EMPTY", RT_RCDATA);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(SizeofResource(module.Get(), info), 0u);
    EXPECT_EQ(OpenPayloadResource(u"empty", module.Get()).size, 0u);
}

TEST_F(PackedPackage, IconAndBannerAreReplaced) {
    TResourceModule module(setup_);
    const auto group = Resource(module.Get(), RT_GROUP_ICON, L"MAINICON");
    ASSERT_TRUE(group);
    const std::vector<TIconImage> images = ParseIconFile(ReadBytes(kFixtures + u"icon.ico"));
    const std::vector<TIconGroupEntry> entries = ParseIconGroup(*group);
    ASSERT_EQ(entries.size(), images.size());
    const std::set<int> stubIds = IconIds(kStub);
    ASSERT_FALSE(stubIds.empty());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_FALSE(stubIds.contains(entries[i].id)) << entries[i].id;
        EXPECT_EQ(Resource(module.Get(), RT_ICON, MAKEINTRESOURCEW(entries[i].id)), images[i].data);
    }
    EXPECT_EQ(entries[0].width, 48);
    EXPECT_EQ(Resource(module.Get(), RT_RCDATA, L"BANNER"), ReadBytes(kFixtures + u"banner.jpg"));
    ExpectBannerBitmapOf(module.Get(), ReadBytes(kFixtures + u"banner.jpg"));
}

TEST_F(PackedPackage, ChecksumIsTheFilesOwn) {
    DWORD header = 0;
    DWORD computed = 0;
    ASSERT_EQ(MapFileAndCheckSumW(W(setup_), &header, &computed), CHECKSUM_SUCCESS);
    EXPECT_EQ(header, computed);
    const Bytes file = ReadBytes(setup_);
    EXPECT_EQ(ComputePeChecksum(file), computed);
    EXPECT_EQ(PeChecksumField(file), header);
}

// A banner bitmap the wizard would refuse is shown as such.
TEST_F(PackedPackage, ShowTellsADamagedBannerBitmap) {
    const Text damaged = CopyWithDamagedBannerBitmap(setup_, folder_->Path() + u"damaged.exe");
    const ToolRun run = RunTool({u"--show", damaged});
    ASSERT_EQ(run.code, 0u) << Show(run);
    EXPECT_NE(run.out.find("Banner bitmap: damaged"), std::string::npos) << Show(run);
    EXPECT_EQ(run.out.find("delta-coded"), std::string::npos) << Show(run);
}

TEST_F(PackedPackage, ShowPrintsBrandingAndManifest) {
    const ToolRun run = RunTool({u"--show", setup_});
    ASSERT_EQ(run.code, 0u) << Show(run);
    for (const char* part :
         {"caption          Nordlicht Trader - Orvane Wizard", "LabelColor2      = 42495 ($00A5FF)",
          "LabelFontSize3   = 14", "Manifest (LIST): 7 entries", "Nordlicht\\Leer.txt",
          "MQL4\\Indicators", "experts\\indicators", "(terminal folder)",
          "Icon MAINICON: 48x48 32-bit", "Banner: 165 x 315 JPEG",
          "Banner bitmap: 165 x 315 24-bit, delta-coded",
          "Version resource:", "file version     = 3.1.0.0", "ProductVersion   = v3.1",
          "FileDescription  = Nordlicht Setup", "CompanyName      = Nordlicht Handelssysteme GmbH",
          "WizardVersion    = " ORV_PROJECT_VERSION, "Signature: none"})
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << Show(run);
    // Rows of the manifest table, as words: line, type, resource, size, file name (which
    // may hold spaces), new-layout subfolder, old-layout subfolder.
    const auto row = [&](const std::string& resource) {
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::vector<std::string> row{std::istream_iterator<std::string>(words), {}};
            if (row.size() >= 7 && row[2] == resource)
                return row;
        }
        return std::vector<std::string>{};
    };
    EXPECT_EQ(row("EMPTY"),
              (std::vector<std::string>{"4", "file", "EMPTY", "0", "Nordlicht\\Leer.txt",
                                        "MQL4\\Files", "experts\\files"}))
        << Show(run);
    EXPECT_EQ(row("DLL1"),
              (std::vector<std::string>{"5", "library", "DLL1", "307207", "Nordlicht.dll",
                                        "MQL4\\Libraries", "experts\\libraries"}))
        << Show(run);
}

TEST_F(PackedPackage, VersionResourceFromThePackage) {
    const auto version = VersionThroughTheApi(setup_);
    ASSERT_TRUE(version);
    const std::map<std::wstring, std::wstring> expected{
        {L"CompanyName", W(kCompany)},
        {L"FileDescription", L"Nordlicht Setup"},
        {L"FileVersion", L"3.1.0.0"},
        {L"LegalCopyright", W(kCopyright)},
        {L"ProductName", L"Nordlicht"},
        {L"ProductVersion", L"v3.1"},
        {L"WizardVersion", L"" ORV_PROJECT_VERSION}};
    EXPECT_EQ(version->strings, expected);
    EXPECT_EQ(version->fixed.dwFileVersionMS, 0x00030001u);
    EXPECT_EQ(version->fixed.dwFileVersionLS, 0u);
    EXPECT_EQ(version->fixed.dwProductVersionMS, 0x00030001u);
    EXPECT_EQ(version->fixed.dwFileType, static_cast<DWORD>(VFT_APP));
    // The stub's own version resource is replaced, not kept beside the package's.
    EXPECT_EQ(version->languages, 1);
}

BOOL CALLBACK FindOwnWindow(HWND hwnd, LPARAM lp) {
    auto* found = reinterpret_cast<std::pair<DWORD, HWND>*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t className[32] = {};
    GetClassNameW(hwnd, className, 32);
    if (pid == found->first && std::wstring(className) == L"OrvForm" && IsWindowVisible(hwnd)) {
        found->second = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Starts an installer, waits for its wizard window with this caption and banner label,
// and closes it: the process ends with 0.
void ExpectStartsAsWizard(const Text& setup, const std::wstring& expectedCaption,
                          const wchar_t* label) {
    std::wstring command = L"\"" + std::wstring(W(setup)) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &si, &pi))
        << GetLastError();
    std::pair<DWORD, HWND> found{pi.dwProcessId, nullptr};
    for (int i = 0; i < 1000 && !found.second; ++i) {
        EnumWindows(FindOwnWindow, reinterpret_cast<LPARAM>(&found));
        if (!found.second)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(found.second, nullptr) << ToUtf8(setup);
    if (found.second) {
        wchar_t caption[128] = {};
        GetWindowTextW(found.second, caption, 128);
        EXPECT_EQ(std::wstring(caption), expectedCaption);
        EXPECT_NE(FindWindowExW(found.second, nullptr, L"Static", label), nullptr);
        PostMessageW(found.second, WM_CLOSE, 0, 0);
    } else {
        TerminateProcess(pi.hProcess, 99);
    }
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = 1234;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, found.second ? 0u : 99u);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

TEST_F(PackedPackage, StartsAsTheBrandedWizard) {
    ExpectStartsAsWizard(setup_, L"Nordlicht Trader - Orvane Wizard", L"Z\u00fcrich Pro");
}

// --- The checks through the tool, and bad input -----------------------------------------

// A small package folder that each case varies.
const Text kDlls = FromW(ORV_DLL_DIR);

// A package folder of LIST (none when listText is nothing), LIST5 (only when list5Text is
// given) and the payload files ea1, file1 and any copies of the test's DLLs named.
struct TPackage {
    TTempFolder folder;
    Text appinfo = folder.Path() + u"APPINFO";
    Text list = folder.Path() + u"LIST";
    Text list5 = folder.Path() + u"LIST5";
    Text payload = folder.MakeFolder(u"payload");
    Text outFolder = folder.MakeFolder(u"out");
    Text out = outFolder + u"Setup.exe";

    TPackage(std::string_view appinfoText, std::optional<std::string_view> listText,
             std::optional<std::string_view> list5Text = std::nullopt,
             const std::vector<std::pair<Text, Text>>& dlls = {}) {
        WriteFileBytes(appinfo, appinfoText);
        if (listText)
            WriteFileBytes(list, *listText);
        else
            list.clear();
        if (list5Text)
            WriteFileBytes(list5, *list5Text);
        else
            list5.clear();
        WriteFileBytes(payload + u"ea1", "expert");
        WriteFileBytes(payload + u"file1", "text");
        for (const auto& [name, dll] : dlls)
            WriteBytes(payload + name, ReadBytes(kDlls + dll));
    }
    // In the order --appinfo, --list, --payload, --out (the bad-input table replaces values
    // by their place), then --list5.
    std::vector<Text> Args(std::vector<Text> extra = {}) const {
        std::vector<Text> args{u"--appinfo", appinfo};
        if (!list.empty())
            args.insert(args.end(), {u"--list", list});
        args.insert(args.end(), {u"--payload", payload, u"--out", out});
        if (!list5.empty())
            args.insert(args.end(), {u"--list5", list5});
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
};

constexpr std::string_view kGoodAppInfo = "[General]\r\nWindowTitle=Small\r\n";
constexpr std::string_view kGoodList = "ea:ea1 Small.ex4\r\nfile:file1 Small.txt\r\n";

struct CheckRun {
    std::string name;
    std::string appinfo;
    std::optional<std::string> list; // none: no LIST
    std::vector<Text> extra;
    DWORD code;
    std::vector<std::string> parts; // in the error output
    bool written;
    std::optional<std::string> list5 = std::nullopt; // none: no LIST5
    std::vector<std::pair<Text, Text>> dlls = {};    // payload name, DLL of the test build
};

std::ostream& operator<<(std::ostream& os, const CheckRun& c) {
    return os << c.name;
}

class ToolChecks : public testing::TestWithParam<CheckRun> {};

TEST_P(ToolChecks, ReportAndExitCode) {
    const CheckRun& c = GetParam();
    TPackage package(c.appinfo, c.list, c.list5, c.dlls);
    const ToolRun run = RunTool(package.Args(c.extra));
    EXPECT_EQ(run.code, c.code) << Show(run);
    for (const std::string& part : c.parts)
        EXPECT_NE(run.err.find(part), std::string::npos) << part << "\n" << Show(run);
    EXPECT_EQ(Exists(package.out), c.written) << Show(run);
    EXPECT_EQ(ListTree(package.outFolder).size(), c.written ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ToolChecks,
    testing::Values(
        CheckRun{"clean", std::string(kGoodAppInfo), std::string(kGoodList), {}, 0, {}, true},
        CheckRun{"error stops the build",
                 std::string(kGoodAppInfo),
                 "ea:ea1 Small.ex4\r\nfile:gone ..\\Small.txt\r\n",
                 {},
                 1,
                 {"LIST:2: error: no file in the payload folder provides the resource \"gone\"",
                  "LIST:2: error: the file name \"..\\Small.txt\" climbs out",
                  "payload\\file1: warning: no manifest line names \"file1\"",
                  "    fix: ", "2 errors, 1 warning", "no installer written"},
                 false},
        CheckRun{"warnings do not",
                 "[General]\r\nLabelFontSize1=15pt\r\n",
                 "EA:ea1 Small.ex4\r\nfile:file1 Small.txt\r\n",
                 {},
                 0,
                 {"APPINFO:2: warning: LabelFontSize1 = \"15pt\"", "uses the default 13",
                  "LIST:1: warning: the type \"EA\" is not \"ea\"", "0 errors, 2 warnings"},
                 true},
        CheckRun{"warnings with --strict",
                 "[General]\r\nLabelFontSize1=15pt\r\n",
                 std::string(kGoodList),
                 {u"--strict"},
                 1,
                 {"warning: LabelFontSize1", "--strict"},
                 false},
        CheckRun{"banner of another size",
                 std::string(kGoodAppInfo),
                 std::string(kGoodList),
                 {u"--banner", kFixtures + u"banner-small.jpg"},
                 0,
                 {"warning: the banner is 120 x 80 pixels"},
                 true},
        CheckRun{"a language the wizard lacks",
                 std::string(kGoodAppInfo),
                 std::string(kGoodList),
                 {u"--languages", u"de,xx"},
                 2,
                 {"--languages: the wizard has no language \"xx\""},
                 false},
        CheckRun{"check only",
                 std::string(kGoodAppInfo),
                 std::string(kGoodList),
                 {u"--check"},
                 0,
                 {},
                 false},
        CheckRun{"check finds the error",
                 "[General]\r\nProductName=Joe's\r\n",
                 "ea:ea1\r\n",
                 {u"--check"},
                 1,
                 {"APPINFO:2: warning: ProductName holds a quote", "LIST:1: error: no space",
                  "the checks failed"},
                 false},
        // MetaTrader 5: LIST5 alone or beside LIST, checked by the same rules.
        CheckRun{"LIST5 alone",
                 std::string(kGoodAppInfo),
                 std::nullopt,
                 {},
                 0,
                 {},
                 true,
                 "ea:ea1 Small.ex5\r\nservice:file1 Small.txt\r\n"},
        CheckRun{"LIST and LIST5 share the payload",
                 std::string(kGoodAppInfo),
                 "ea:ea1 Small.ex4\r\n",
                 {},
                 0,
                 {},
                 true,
                 "ea:EA1 Small.ex5\r\nfile:file1 Small.txt\r\n"},
        CheckRun{"LIST5 findings are named by their file",
                 std::string(kGoodAppInfo),
                 std::string(kGoodList),
                 {},
                 1,
                 {"LIST5:1: error: \"Small.ex4\" is a MetaTrader 4 program (.ex4), but LIST5",
                  "LIST5:2: error: no file in the payload folder provides the resource \"gone\"",
                  "LIST5:3: warning: the type \"Ea\" is not \"ea\"", "no installer written"},
                 false,
                 "ea:ea1 Small.ex4\r\nfile:gone x.txt\r\nEa:ea1 Other.ex5\r\n"},
        CheckRun{"MetaTrader 5 program in LIST",
                 std::string(kGoodAppInfo),
                 "ea:ea1 Small.ex5\r\nfile:file1 Small.txt\r\n",
                 {u"--check"},
                 1,
                 {"LIST:1: error: \"Small.ex5\" is a MetaTrader 5 program"},
                 false},
        CheckRun{"DLLs of the right machines",
                 std::string(kGoodAppInfo),
                 "ea:ea1 Small.ex4\r\nfile:file1 Small.txt\r\nlibrary:lib32 Small.dll\r\n",
                 {},
                 0,
                 {},
                 true,
                 "library:lib64 Small.dll\r\n",
                 {{u"lib32", u"library32.dll"}, {u"lib64", u"library64.dll"}}},
        CheckRun{"DLLs of the wrong machines",
                 std::string(kGoodAppInfo),
                 "ea:ea1 Small.ex4\r\nfile:file1 Small.txt\r\nlibrary:lib64 Small.dll\r\n",
                 {},
                 1,
                 {"LIST:3: error: the library \"Small.dll\" is a DLL for x86-64, but MetaTrader 4 "
                  "loads only i386 DLLs",
                  "LIST5:1: error: the library \"Sub\\Small.dll\" is a DLL for i386, but "
                  "MetaTrader 5 loads only x86-64 DLLs",
                  "2 errors, 0 warnings"},
                 false,
                 "library:lib32 Sub\\Small.dll\r\n",
                 {{u"lib32", u"library32.dll"}, {u"lib64", u"library64.dll"}}},
        CheckRun{"empty APPINFO and LIST are stored, not lost",
                 "",
                 "",
                 {},
                 0,
                 {"warning: no [General] section", "warning: the manifest names no file"},
                 true}));

// --show of each kind of package: the manifests it has, each with its platform's layouts,
// and the one it has not named as such.
TEST(ToolShow, PrintsTheManifestsOfEachKind) {
    const std::string list5 = "ea:ea1 Small.ex5\r\nservice:file1 Feed.ex5\r\n";
    const std::string templatesAndSounds = "template:ea1 Small.tpl\r\nsound:file1 Small.wav\r\n";
    struct Case {
        std::string name;
        std::optional<std::string_view> list;
        std::optional<std::string_view> list5;
        std::vector<std::string> parts;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"MT4 only",
         kGoodList,
         std::nullopt,
         {"Manifest (LIST): 2 entries", "new layout (MQL4)", "MQL4\\Experts", "experts\\files",
          "Manifest (LIST5): none, no files for MetaTrader 5 terminals"},
         {"MQL5"}},
        {"MT5 only",
         std::nullopt,
         list5,
         {"Manifest (LIST): none, no files for MetaTrader 4 terminals",
          "Manifest (LIST5): 2 entries", "MetaTrader 5 layout (MQL5)", "MQL5\\Experts",
          "MQL5\\Services"},
         {"MQL4\\", "experts\\"}},
        {"both",
         kGoodList,
         list5,
         {"Manifest (LIST): 2 entries", "MQL4\\Experts", "Manifest (LIST5): 2 entries",
          "MQL5\\Services"},
         {"none, no files"}},
        {"templates and sounds, the sounds for terminal folders only",
         templatesAndSounds,
         templatesAndSounds,
         {"Small.tpl templates                     templates",
          "Small.tpl MQL5\\Profiles\\Templates",
          "Small.wav Sounds (terminal folder only) Sounds (terminal folder only)"},
         {"none, no files"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPackage package(kGoodAppInfo, c.list, c.list5);
        const ToolRun pack = RunTool(package.Args());
        ASSERT_EQ(pack.code, 0u) << Show(pack);
        const ToolRun run = RunTool({u"--show", package.out});
        ASSERT_EQ(run.code, 0u) << Show(run);
        for (const std::string& part : c.parts)
            EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << Show(run);
        for (const std::string& part : c.absent)
            EXPECT_EQ(run.out.find(part), std::string::npos) << part << "\n" << Show(run);
        // The resources themselves: the manifests as written, none that was not given.
        TResourceModule module(package.out);
        EXPECT_EQ(PackageKindOf(module.Get()),
                  PackageKindFor(c.list.has_value(), c.list5.has_value()));
        if (c.list5) {
            std::vector<Text> lines;
            for (size_t at = 0, end; (end = c.list5->find("\r\n", at)) != std::string::npos;
                 at = end + 2)
                lines.push_back(FromUtf8(c.list5->substr(at, end - at)));
            EXPECT_EQ(LoadManifest(TPlatform::MT5, module.Get()).Items(), lines);
        }
    }
}

TEST(ToolChecks, EmptyTextsReadBackAsEmptyResources) {
    TPackage package("", std::string());
    DeleteFileW(W(package.payload + u"ea1"));
    DeleteFileW(W(package.payload + u"file1"));
    const ToolRun run = RunTool(package.Args());
    ASSERT_EQ(run.code, 0u) << Show(run);
    TResourceModule module(package.out);
    EXPECT_TRUE(LoadManifest(module.Get()).Items().empty());
    EXPECT_EQ(OpenPayloadResource(u"appinfo", module.Get()).size, 0u);
}

struct BadInput {
    std::string name;
    std::function<std::vector<Text>(const TPackage&)> args;
    std::string part;
};

std::ostream& operator<<(std::ostream& os, const BadInput& c) {
    return os << c.name;
}

class ToolBadInput : public testing::TestWithParam<BadInput> {};

TEST_P(ToolBadInput, ExitsWithTwoAndWritesNothing) {
    TPackage package(kGoodAppInfo, kGoodList);
    const std::vector<Text> args = GetParam().args(package);
    const std::vector<Text> before = ListTree(package.folder.Path());
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.code, 2u) << Show(run);
    EXPECT_NE(run.err.find(GetParam().part), std::string::npos) << Show(run);
    EXPECT_EQ(ListTree(package.folder.Path()), before) << Show(run);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolBadInput,
    testing::Values(BadInput{"missing APPINFO",
                             [](const TPackage& p) {
                                 auto a = p.Args();
                                 a[1] = p.folder.Path() + u"NOPE";
                                 return a;
                             },
                             "Cannot read the APPINFO file"},
                    BadInput{"missing payload folder",
                             [](const TPackage& p) {
                                 auto a = p.Args();
                                 a[5] = p.folder.Path() + u"nowhere";
                                 return a;
                             },
                             "Cannot read the payload folder"},
                    BadInput{"payload folder is a file",
                             [](const TPackage& p) {
                                 auto a = p.Args();
                                 a[5] = p.appinfo;
                                 return a;
                             },
                             "is a file, not a folder"},
                    BadInput{"stub is no wizard",
                             [](const TPackage& p) {
                                 return p.Args({u"--stub", kTool});
                             },
                             "is not an Orvane wizard"},
                    BadInput{"stub is no program",
                             [](const TPackage& p) {
                                 return p.Args({u"--stub", p.appinfo});
                             },
                             "is not a Windows program"},
                    BadInput{"stub already packed",
                             [](const TPackage& p) {
                                 return p.Args({u"--stub", kSampleSetup});
                             },
                             "already carries a package"},
                    BadInput{"stub missing",
                             [](const TPackage& p) {
                                 return p.Args({u"--stub", p.folder.Path() + u"x.exe"});
                             },
                             "Cannot read the stub"},
                    BadInput{"output folder missing",
                             [](const TPackage& p) {
                                 auto a = p.Args();
                                 a[7] = p.folder.Path() + u"no\\Setup.exe";
                                 return a;
                             },
                             "does not exist"},
                    BadInput{"output replaces an input",
                             [](const TPackage& p) {
                                 auto a = p.Args();
                                 a[7] = p.list;
                                 return a;
                             },
                             "would replace an input file"},
                    BadInput{"banner is no JPEG",
                             [](const TPackage& p) {
                                 return p.Args({u"--banner", p.list});
                             },
                             "is not a JPEG picture"},
                    BadInput{"icon is no icon",
                             [](const TPackage& p) {
                                 return p.Args({u"--icon", p.list});
                             },
                             "is not usable"},
                    BadInput{"unknown option",
                             [](const TPackage& p) { return p.Args({u"--colour"}); },
                             "unknown option"},
                    BadInput{"missing --out",
                             [](const TPackage& p) {
                                 auto a = p.Args();
                                 a.resize(6);
                                 return a;
                             },
                             "--out is missing"}));

// --- The installer's languages -----------------------------------------------------------

BOOL CALLBACK FindChildText(HWND child, LPARAM data) {
    auto& [wanted, found] = *reinterpret_cast<std::pair<std::wstring, HWND>*>(data);
    wchar_t text[256] = {};
    GetWindowTextW(child, text, 256);
    if (wanted == text) {
        found = child;
        return FALSE;
    }
    return TRUE;
}

// Runs the installer with the arguments and waits for its exit code (or kills it after 60 s).
DWORD RunInstaller(const Text& setup, const std::wstring& arguments) {
    std::wstring command = L"\"" + std::wstring(W(setup)) + L"\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
        return 1000 + GetLastError();
    if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 99);
    DWORD code = 1234;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

// --languages de: the installer carries German and English only, the texts of German as
// the stub has them (in stored blocks the wizard inflates); /LANG=de opens the window in
// German, /LANG=fr is an unknown language (exit code 1).
TEST(ToolLanguages, OnlyTheChosenLanguagesAreCarried) {
    TPackage package(kGoodAppInfo, kGoodList);
    const ToolRun run = RunTool(package.Args({u"--languages", u" de "}));
    ASSERT_EQ(run.code, 0u) << Show(run);
    {
        const TResourceModule installer(package.out);
        ASSERT_TRUE(installer.Get());
        const auto list = ResourceBytes(installer.Get(), u"LANGUAGES");
        EXPECT_EQ(std::string(list.begin(), list.end()), "de\n");
        const auto texts = Gunzip(ResourceBytes(installer.Get(), u"LANGTEXTS"), 16 << 20);
        ASSERT_TRUE(texts);
        const TResourceModule stub(FromW(ORV_STUB_EXE));
        const auto all = Gunzip(ResourceBytes(stub.Get(), u"LANGTEXTS"), 16 << 20);
        ASSERT_TRUE(all);
        const auto german = FindStoredLanguage(*texts, "de");
        ASSERT_TRUE(german);
        EXPECT_EQ(german->Texts, FindStoredLanguage(*all, "de")->Texts);
        EXPECT_FALSE(FindStoredLanguage(*texts, "fr"));
        EXPECT_TRUE(FindStoredLanguage(*all, "fr"));
    }

    // The window in German: its Next button says "&Weiter".
    std::wstring command = L"\"" + std::wstring(W(package.out)) + L"\" /LANG=de";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &si, &pi));
    std::pair<DWORD, HWND> window{pi.dwProcessId, nullptr};
    std::pair<std::wstring, HWND> next{L"&Weiter", nullptr};
    for (int i = 0; i < 1500 && !next.second; ++i) {
        if (!window.second)
            EnumWindows(FindOwnWindow, reinterpret_cast<LPARAM>(&window));
        if (window.second)
            EnumChildWindows(window.second, FindChildText, reinterpret_cast<LPARAM>(&next));
        if (!next.second)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(window.second, nullptr);
    EXPECT_NE(next.second, nullptr) << "no \"&Weiter\" in the window";
    if (window.second)
        PostMessageW(window.second, WM_CLOSE, 0, 0);
    else
        TerminateProcess(pi.hProcess, 99);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    // French was left out: a bad value, told in the log.
    const Text log = package.outFolder + u"fr.log";
    EXPECT_EQ(RunInstaller(package.out, L"/VERYSILENT /SUPPRESSMSGBOXES /LANG=fr \"/LOG=" +
                                            std::wstring(W(log)) + L"\""),
              1u);
    const std::vector<uint8_t> logged = ReadBytes(log);
    EXPECT_NE(std::string(logged.begin(), logged.end()).find("Unknown language: /LANG=fr"),
              std::string::npos);
}

TEST(ToolBadInput, OutputThatCannotBeReplacedStaysAsItWas) {
    // The output is held open without sharing (as a running installer would be): the final
    // rename fails, the old file keeps its bytes and no temporary file is left.
    TPackage package(kGoodAppInfo, kGoodList);
    WriteFileBytes(package.out, "old installer");
    HANDLE held = CreateFileW(W(package.out), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const ToolRun run = RunTool(package.Args());
    CloseHandle(held);
    EXPECT_EQ(run.code, 2u) << Show(run);
    EXPECT_NE(run.err.find("Cannot write the output"), std::string::npos) << Show(run);
    EXPECT_EQ(ReadFileBytes(package.out), "old installer");
    EXPECT_EQ(ListTree(package.outFolder), std::vector<Text>{u"Setup.exe"});
}

TEST(ToolBadInput, ShowOfAFileThatIsNoProgram) {
    TPackage package(kGoodAppInfo, kGoodList);
    const ToolRun run = RunTool({u"--show", package.list});
    EXPECT_EQ(run.code, 2u) << Show(run);
    EXPECT_NE(run.err.find("is not a Windows program"), std::string::npos) << Show(run);
}

// --- Signed installers ----------------------------------------------------------------
//
// tests/tools/signing-test.sh makes a throwaway code-signing certificate, signs the bare
// stub and a packed sample installer with osslsigncode, runs these tests with the folder
// in ORV_SIGNED_DIR, then signs and verifies what they packed. Without the folder (a plain
// run of this program) they are skipped.

Text SignedDir() {
    wchar_t buffer[1024] = {};
    const DWORD length = GetEnvironmentVariableW(L"ORV_SIGNED_DIR", buffer, 1024);
    return length > 0 && length < 1024 ? FromW(buffer) + u"\\" : Text();
}

class SignedInstaller : public testing::Test {
protected:
    void SetUp() override {
        dir_ = SignedDir();
        if (dir_.empty())
            GTEST_SKIP() << "ORV_SIGNED_DIR is not set: run by tests/tools/signing-test.sh";
    }
    Text dir_;
};

TEST_F(SignedInstaller, StartsAsTheBrandedWizard) {
    const Bytes setup = ReadBytes(dir_ + u"signed-setup.exe");
    ASSERT_GT(CertificateTableOf(setup).size, 0u);
    ExpectStartsAsWizard(dir_ + u"signed-setup.exe", L"Pilot-Pack - Orvane Wizard", L"Pilot-Pack");
}

TEST_F(SignedInstaller, ShowReadsIt) {
    const ToolRun run = RunTool({u"--show", dir_ + u"signed-setup.exe"});
    ASSERT_EQ(run.code, 0u) << Show(run);
    for (const char* part : {"caption          Pilot-Pack - Orvane Wizard",
                             "Manifest (LIST): 4 entries", "ProductName      = Pilot-Pack",
                             "FileDescription  = Pilot-Pack Setup", "Signature: certificate table"})
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << Show(run);
}

TEST_F(SignedInstaller, SignedStubGivesAnOutputWithoutCertificateTable) {
    const Bytes signedStub = ReadBytes(dir_ + u"signed-stub.exe");
    const TCertificateTable table = CertificateTableOf(signedStub);
    ASSERT_GT(table.size, 0u);
    const Text sample = kSource + u"\\resources\\sample\\";
    const Text out = dir_ + u"from-signed-stub.exe";
    const ToolRun run =
        RunTool({u"--appinfo", sample + u"APPINFO", u"--list", sample + u"LIST", u"--payload",
                 sample + u"payload", u"--stub", dir_ + u"signed-stub.exe", u"--out", out});
    ASSERT_EQ(run.code, 0u) << Show(run);
    EXPECT_EQ(run.err, "") << Show(run);
    // One line says so, then the usual one.
    EXPECT_NE(run.out.find("orvane-pack: the stub's signature (certificate table of " +
                           std::to_string(table.size) +
                           " bytes) is left out: sign the installer after packing\n"
                           "orvane-pack: wrote "),
              std::string::npos)
        << Show(run);

    const Bytes written = ReadBytes(out);
    const TCertificateTable none = CertificateTableOf(written);
    EXPECT_EQ(none.offset, 0u);
    EXPECT_EQ(none.size, 0u);
    DWORD header = 0, computed = 0;
    ASSERT_EQ(MapFileAndCheckSumW(W(out), &header, &computed), CHECKSUM_SUCCESS);
    EXPECT_EQ(header, computed);
    TResourceModule module(out);
    ASSERT_TRUE(module.Get());
    EXPECT_EQ(Resource(module.Get(), RT_RCDATA, L"APPINFO"), ReadBytes(sample + u"APPINFO"));
    EXPECT_EQ(Resource(module.Get(), RT_RCDATA, L"EA1"), ReadBytes(sample + u"payload\\EA1"));
}

TEST_F(SignedInstaller, SignedInstallerIsNoStub) {
    const Text sample = kSource + u"\\resources\\sample\\";
    const Text out = dir_ + u"repacked.exe";
    const ToolRun run =
        RunTool({u"--appinfo", sample + u"APPINFO", u"--list", sample + u"LIST", u"--payload",
                 sample + u"payload", u"--stub", dir_ + u"signed-setup.exe", u"--out", out});
    EXPECT_EQ(run.code, 2u) << Show(run);
    EXPECT_NE(run.err.find("already carries a package"), std::string::npos) << Show(run);
    EXPECT_FALSE(Exists(out));
}

// --- The build's own packed sample ------------------------------------------------------

TEST(SampleSetup, CarriesTheSamplePackageByteForByte) {
    TResourceModule module(kSampleSetup);
    ASSERT_TRUE(module.Get()) << ToUtf8(kSampleSetup);
    const Text sample = kSource + u"\\resources\\sample\\";
    EXPECT_EQ(Resource(module.Get(), RT_RCDATA, L"APPINFO"), ReadBytes(sample + u"APPINFO"));
    EXPECT_EQ(Resource(module.Get(), RT_RCDATA, L"LIST"), ReadBytes(sample + u"LIST"));
    for (const wchar_t* name : {L"EA1", L"EA2", L"DLL1", L"FILE1"})
        EXPECT_EQ(Resource(module.Get(), RT_RCDATA, name),
                  ReadBytes(sample + u"payload\\" + FromW(name)));
    // The stub's own banner and icon stay.
    TResourceModule stub(kStub);
    EXPECT_EQ(Resource(module.Get(), RT_RCDATA, L"BANNER"),
              Resource(stub.Get(), RT_RCDATA, L"BANNER"));
    // The wizard draws the stub's banner from a bitmap the tool made of it.
    EXPECT_FALSE(Resource(stub.Get(), RT_BITMAP, L"BANNER"));
    ExpectBannerBitmapOf(module.Get(), *Resource(stub.Get(), RT_RCDATA, L"BANNER"));
    EXPECT_EQ(Resource(module.Get(), RT_GROUP_ICON, L"MAINICON"),
              Resource(stub.Get(), RT_GROUP_ICON, L"MAINICON"));
}

TEST(SampleSetup, BareStubCarriesNoPackage) {
    TResourceModule stub(kStub);
    ASSERT_TRUE(stub.Get());
    EXPECT_FALSE(Resource(stub.Get(), RT_RCDATA, L"APPINFO"));
    EXPECT_FALSE(Resource(stub.Get(), RT_RCDATA, L"LIST"));
    EXPECT_TRUE(Resource(stub.Get(), RT_RCDATA, L"BANNER"));
    EXPECT_TRUE(Resource(stub.Get(), RT_GROUP_ICON, L"MAINICON"));
}

TEST(PackTool, ManifestDeclaresPerMonitorDpiAwareness) {
    // Its window is drawn for the DPI of its monitor (per monitor v2), on older Windows for
    // the system's; the wizard's window of --preview then shows at its real size.
    TResourceModule module(kTool);
    const auto bytes = Resource(module.Get(), RT_MANIFEST, MAKEINTRESOURCEW(1));
    ASSERT_TRUE(bytes);
    const std::string xml(bytes->begin(), bytes->end());
    for (const char* element : kDpiAwarenessElements)
        EXPECT_NE(xml.find(element), std::string::npos) << element;
    EXPECT_NE(xml.find("level=\"asInvoker\""), std::string::npos);
}

TEST(ProjectVersion, ToolAndStubCarryIt) {
    const ToolRun run = RunTool({u"--version"});
    EXPECT_EQ(run.code, 0u) << Show(run);
    EXPECT_EQ(run.out, "orvane-pack " ORV_PROJECT_VERSION "\n");
    const auto number = VersionNumberFrom(FromUtf8(ORV_PROJECT_VERSION));
    for (const Text& executable : {kTool, kStub}) {
        const auto version = VersionThroughTheApi(executable);
        ASSERT_TRUE(version) << ToUtf8(executable);
        EXPECT_EQ(version->strings.at(L"ProductVersion"), L"" ORV_PROJECT_VERSION);
        EXPECT_EQ(version->strings.at(L"ProductName"), L"Orvane Wizard");
        EXPECT_EQ(version->fixed.dwFileVersionMS, DWORD(number[0]) << 16 | number[1]);
        EXPECT_EQ(version->fixed.dwFileVersionLS, DWORD(number[2]) << 16 | number[3]);
        // Read by the pack tool's own reader too, as --show does.
        TResourceModule module(executable);
        const auto bytes = Resource(module.Get(), RT_VERSION, MAKEINTRESOURCEW(1));
        ASSERT_TRUE(bytes);
        const TVersionInfo parsed = ParseVersionResource(*bytes);
        EXPECT_EQ(parsed.fileVersion, number);
        EXPECT_EQ(parsed.String(u"ProductVersion"), FromUtf8(ORV_PROJECT_VERSION));
    }
}

// The security entry of the data directories (PE32+): e_lfanew + signature and file
// header (24) + the optional header's fields before the directories (112) + 4 entries.
size_t SecurityEntryOffset(const Bytes& file) {
    const size_t pe = file[0x3C] | file[0x3D] << 8 | file[0x3E] << 16 | file[0x3F] << 24;
    // The data directories follow 96 bytes of a PE32 optional header (magic 0x10B, the
    // i686 stub) and 112 bytes of a PE32+ one (0x20B); the certificate entry is the fifth.
    const bool pe32plus = (file[pe + 24] | file[pe + 25] << 8) == 0x20B;
    return pe + 24 + (pe32plus ? 112 : 96) + 4 * 8;
}

void PutDword(Bytes& file, size_t at, uint32_t value) {
    for (size_t k = 0; k < 4; ++k)
        file[at + k] = uint8_t(value >> (8 * k));
}

TEST(PeBytes, CertificateTableIsCutAndItsEntryCleared) {
    const Bytes stub = ReadBytes(kStub);
    ASSERT_EQ(CertificateTableOf(stub).size, 0u);
    const size_t entry = SecurityEntryOffset(stub);
    // A table appended as a signing tool does (WIN_CERTIFICATE: length, revision, type),
    // with the checksum set as signing tools set it.
    Bytes signedStub = stub;
    const Bytes table{24, 0, 0, 0, 0, 2,  2,  0,  1,  2,  3,  4,
                      5,  6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    signedStub.insert(signedStub.end(), table.begin(), table.end());
    PutDword(signedStub, entry, static_cast<uint32_t>(stub.size()));
    PutDword(signedStub, entry + 4, static_cast<uint32_t>(table.size()));
    UpdatePeChecksum(signedStub);
    EXPECT_EQ(CertificateTableOf(signedStub).offset, stub.size());

    Bytes cut = signedStub;
    EXPECT_EQ(RemoveCertificateTable(cut), table.size());
    EXPECT_EQ(CertificateTableOf(cut).size, 0u);
    EXPECT_EQ(cut.size(), stub.size());
    EXPECT_EQ(PeChecksumField(cut), ComputePeChecksum(cut));
    Bytes expected = stub; // the stub's bytes, with the checksum the cut file now carries
    UpdatePeChecksum(expected);
    EXPECT_EQ(cut, expected);
    Bytes unsignedStub = stub;
    EXPECT_EQ(RemoveCertificateTable(unsignedStub), 0u);
    EXPECT_EQ(unsignedStub, stub);

    // Entries that do not point behind the sections are refused, the bytes untouched.
    const std::pair<uint32_t, uint32_t> wrong[] = {
        {0x400, 24},                                        // into the headers
        {static_cast<uint32_t>(stub.size()) - 4096, 24},    // into the last section
        {static_cast<uint32_t>(stub.size()), 4096},         // beyond the end
        {static_cast<uint32_t>(signedStub.size() + 8), 8}}; // behind the end
    for (const auto& [offset, size] : wrong) {
        Bytes broken = signedStub;
        PutDword(broken, entry, offset);
        PutDword(broken, entry + 4, size);
        const Bytes before = broken;
        EXPECT_THROW(RemoveCertificateTable(broken), Exception) << offset << " " << size;
        EXPECT_EQ(broken, before);
    }
}

TEST(PeBytes, ZeroSizeTouchesOnlyTheNamedResource) {
    Bytes file = ReadBytes(kSampleSetup);
    const Bytes before = file;
    EXPECT_EQ(ZeroRcDataSize(file, u"NOSUCH"), 0);
    EXPECT_EQ(file, before);
    EXPECT_EQ(ZeroRcDataSize(file, u"FILE1"), 1);
    UpdatePeChecksum(file);
    TTempFolder temp;
    const Text copy = temp.Path() + u"copy.exe";
    WriteBytes(copy, file);
    {
        TResourceModule module(copy);
        EXPECT_EQ(OpenPayloadResource(u"file1", module.Get()).size, 0u);
        EXPECT_EQ(OpenPayloadResource(u"ea1", module.Get()).size, 1200u);
    }
    DWORD header = 0, computed = 0;
    ASSERT_EQ(MapFileAndCheckSumW(W(copy), &header, &computed), CHECKSUM_SUCCESS);
    EXPECT_EQ(header, computed);
    Bytes notPe = ToBytes("MZ but nothing else follows, certainly no PE header at all");
    EXPECT_THROW(ZeroRcDataSize(notPe, u"X"), Exception);
}

} // namespace
