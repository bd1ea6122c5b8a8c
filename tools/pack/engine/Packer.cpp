#include "Packer.h"
#include "wizard/Languages.h"

#include "IconFile.h"
#include "PackChecks.h"
#include "PackFiles.h"
#include "PeResources.h"
#include "VersionResource.h"
#include "base/DeltaBitmap.h"
#include "base/Inflate.h"
#include "base/Exception.h"
#include "base/PathText.h"
#include "base/Platform.h"
#include "base/WinFile.h"
#include "base/WinSystem.h"
#include "install/Manifest.h"
#include "install/Payload.h"
#include "toolkit/Controls.h"
#include "wizard/BrandingSettings.h"
#include "wizard/Layout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <windows.h>

namespace {

bool SamePath(const Text& a, const Text& b) {
    return !a.empty() && !b.empty() && CompareTextIgnoreCase(FullPathName(a), FullPathName(b)) == 0;
}

struct TStubInfo {
    WORD bannerLanguage = 0;
    WORD iconLanguage = 0;
    WORD highestIconId = 0;
    WORD versionLanguage = 0; // that of the stub's own version resource, which is replaced
    // The wizard's version, from the stub's ProductVersion (empty without one): the
    // installer's version resource keeps it as WizardVersion, which --show prints.
    Text wizardVersion;
};

constexpr WORD kVersionId = 1; // VS_VERSION_INFO

BOOL CALLBACK FirstLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR found) {
    *reinterpret_cast<std::optional<WORD>*>(found) = language;
    return FALSE;
}

BOOL CALLBACK HighestIconId(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR highest) {
    if (IS_INTRESOURCE(name)) {
        WORD& value = *reinterpret_cast<WORD*>(highest);
        value = std::max<WORD>(value, static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)));
    }
    return TRUE;
}

std::optional<WORD> LanguageOf(HMODULE module, LPCWSTR type, LPCWSTR name) {
    std::optional<WORD> language;
    EnumResourceLanguagesW(module, type, name, FirstLanguage,
                           reinterpret_cast<LONG_PTR>(&language));
    return language;
}

// A stub is a wizard without a package: it has the icon and banner the window reads, and
// no APPINFO or LIST (the resource-update API cannot remove them, under Wine at least, so
// an old package would shine through).
TStubInfo InspectStub(const Text& stub) {
    if (GetFileAttributesW(W(stub)) == INVALID_FILE_ATTRIBUTES)
        throw Exception(FormatText(u"Cannot read the stub \"%s\". %s", {stub, LastErrorText()}));
    TResourceModule module(stub);
    if (!module.Get())
        throw Exception(
            FormatText(u"The stub \"%s\" is not a Windows program. %s", {stub, LastErrorText()}));
    const auto icon = LanguageOf(module.Get(), RT_GROUP_ICON, L"MAINICON");
    const auto banner = LanguageOf(module.Get(), RT_RCDATA, L"BANNER");
    if (!icon || !banner)
        throw Exception(FormatText(u"The stub \"%s\" is not an Orvane wizard: it has no MAINICON "
                                   u"icon or no BANNER picture",
                                   {stub}));
    for (const wchar_t* name : {L"APPINFO", L"LIST", L"LIST5"})
        if (FindResourceW(module.Get(), name, RT_RCDATA))
            throw Exception(FormatText(
                u"The stub \"%s\" already carries a package (it has %s): pack from the bare "
                u"stub OrvaneWizardStub.exe",
                {stub, FromW(name)}));
    TStubInfo info{*banner, *icon, 0, *banner, {}};
    // The resource-update API replaces a resource of the same language only: the package's
    // version resource must take the language of the stub's, or both would remain.
    if (const auto version = LanguageOf(module.Get(), RT_VERSION, MAKEINTRESOURCEW(kVersionId))) {
        info.versionLanguage = *version;
        HRSRC found = FindResourceW(module.Get(), MAKEINTRESOURCEW(kVersionId), RT_VERSION);
        const auto* data =
            static_cast<const uint8_t*>(LockResource(LoadResource(module.Get(), found)));
        info.wizardVersion = ParseVersionResource({data, SizeofResource(module.Get(), found)})
                                 .String(u"ProductVersion");
    }
    EnumResourceNamesW(module.Get(), RT_ICON, HighestIconId,
                       reinterpret_cast<LONG_PTR>(&info.highestIconId));
    return info;
}

// The installer's version resource: the package's (InstallerVersionInfo) and the version of
// the wizard it was packed from.
TVersionInfo InstallerVersion(const TBrandingSettings& branding, const TPackOptions& options,
                              const Text& wizardVersion) {
    TVersionInfo info = InstallerVersionInfo(branding.ProductName, branding.ProductVersion,
                                             options.company, options.copyright);
    if (!wizardVersion.empty())
        info.strings.push_back({u"WizardVersion", wizardVersion});
    return info;
}

// The banner as the wizard's banner column shows it (the picture's top-left corner, at most
// the column's size, neither stretched nor centred), decoded here as the wizard would
// decode it, stored in the compact form of base/DeltaBitmap.h: the wizard draws it at
// start-up without COM and the system's decoder, from about a quarter of the bytes of
// the plain bitmap.
TBytes BannerBitmap(const Text& file, std::span<const uint8_t> jpeg) {
    TPicturePixels picture;
    try {
        picture = DecodePicture(jpeg);
    } catch (const Exception& error) {
        throw Exception(
            FormatText(u"The banner \"%s\" cannot be decoded: %s", {file, error.Message()}));
    }
    TBgrPixels shown;
    shown.width = std::min(picture.width, Layout::Image1.bounds.width);
    shown.height = std::min(picture.height, Layout::Image1.bounds.height);
    for (int y = 0; y < shown.height; ++y) {
        const uint8_t* from = picture.bgrx.data() + size_t(y) * picture.width * 4;
        for (int x = 0; x < shown.width; ++x, from += 4)
            shown.bgr.insert(shown.bgr.end(), from, from + 3);
    }
    return EncodeDeltaBitmap(shown);
}

// Removes the temporary output unless it was put in place.
class TTemporaryFile {
public:
    explicit TTemporaryFile(Text path) : path_(std::move(path)) {}
    ~TTemporaryFile() {
        if (!path_.empty()) {
            SetFileAttributesW(W(path_), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(W(path_));
        }
    }
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;
    const Text& Path() const { return path_; }
    void Keep() { path_.clear(); }

private:
    Text path_;
};

struct TResourceWrite {
    const wchar_t* type; // RT_RCDATA, RT_BITMAP, RT_ICON, RT_GROUP_ICON, RT_VERSION
    Text name;           // empty: numbered by id
    WORD id = 0;
    WORD language = 0;
    TBytes bytes;
    std::vector<Text> lookups; // names the wizard asks for: each must find these bytes
};

LPCWSTR NameOf(const TResourceWrite& write) {
    return write.name.empty() ? MAKEINTRESOURCEW(write.id) : W(write.name);
}

Text Describe(const TResourceWrite& write) {
    return write.name.empty() ? u"#" + Num(write.id) : write.name;
}

void UpdateResources(const Text& path, const std::vector<TResourceWrite>& writes) {
    HANDLE update = BeginUpdateResourceW(W(path), FALSE);
    if (!update)
        throw Exception(
            FormatText(u"Cannot write the resources of \"%s\". %s", {path, LastErrorText()}));
    for (const TResourceWrite& write : writes) {
        // A resource of 0 bytes would be dropped by some implementations (Wine's among them);
        // it is written with one byte and its recorded size set to 0 afterwards.
        static uint8_t placeholder = 0;
        void* data = write.bytes.empty() ? &placeholder : const_cast<uint8_t*>(write.bytes.data());
        const DWORD size = write.bytes.empty() ? 1 : static_cast<DWORD>(write.bytes.size());
        if (!UpdateResourceW(update, write.type, NameOf(write), write.language, data, size)) {
            const Text error = LastErrorText();
            EndUpdateResourceW(update, TRUE);
            throw Exception(FormatText(u"Cannot write the resource %s into \"%s\". %s",
                                       {Describe(write), path, error}));
        }
    }
    if (!EndUpdateResourceW(update, FALSE))
        throw Exception(
            FormatText(u"Cannot write the resources of \"%s\". %s", {path, LastErrorText()}));
}

// Sets the empty resources to 0 bytes and the checksum to the file's new bytes (the
// resource-update API leaves the stub's checksum in place, under Wine at least).
void FinishWrittenFile(const Text& path, const std::vector<TResourceWrite>& writes) {
    TBytes file = ReadWholeFile(path, u"written installer");
    for (const TResourceWrite& write : writes)
        if (write.bytes.empty() && ZeroRcDataSize(file, write.name) == 0)
            throw Exception(FormatText(u"The resource %s is missing from \"%s\" after writing",
                                       {write.name, path}));
    if (PeChecksumField(file) != 0)
        UpdatePeChecksum(file);
    WriteWholeFile(path, file);
}

// Reads every written resource back through the loader, as the wizard will.
void VerifyResources(const Text& path, const std::vector<TResourceWrite>& writes) {
    TResourceModule module(path);
    if (!module.Get())
        throw Exception(
            FormatText(u"The written installer \"%s\" does not load. %s", {path, LastErrorText()}));
    for (const TResourceWrite& write : writes) {
        HRSRC info = FindResourceExW(module.Get(), write.type, NameOf(write), write.language);
        const DWORD size = info ? SizeofResource(module.Get(), info) : 0;
        HGLOBAL loaded = info ? LoadResource(module.Get(), info) : nullptr;
        const auto* data = static_cast<const uint8_t*>(loaded ? LockResource(loaded) : nullptr);
        if (!info || size != write.bytes.size() || (size > 0 && !data) ||
            !std::equal(write.bytes.begin(), write.bytes.end(), data))
            throw Exception(FormatText(u"The written installer \"%s\" does not read back the "
                                       u"resource %s as it was written",
                                       {path, Describe(write)}));
        // The wizard asks by the manifest's spelling and the loader matches it without
        // regard to letter case; it must land on these bytes.
        for (const Text& name : write.lookups) {
            const TPayloadView view = OpenPayloadResource(name, module.Get());
            if (!std::equal(write.bytes.begin(), write.bytes.end(), view.data,
                            view.data + view.size))
                throw Exception(FormatText(u"In \"%s\" the resource name \"%s\", as the "
                                           u"manifest writes it, does not find the payload %s",
                                           {path, name, Describe(write)}));
        }
    }
}

} // namespace

Text DefaultStubPath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length < buffer.size()) {
            const Text self = FromW(buffer.data(), length);
            return self.substr(0, self.find_last_of(u"\\/") + 1) + u"OrvaneWizardStub.exe";
        }
        buffer.resize(buffer.size() * 2);
    }
}

void ResolvePackageFolder(TPackOptions& options) {
    if (options.package.empty())
        return;
    std::vector<Text> files;
    for (const TFolderEntry& entry : ListFolder(options.package, u"package folder"))
        if (!entry.folder)
            files.push_back(entry.name);
    ApplyPackageFolder(options, files);
}

namespace {

// The package's files as read for the checks and for packing: nothing is written yet.
struct TPackageInput {
    TBytes appinfo;
    TBytes list;  // empty when the package has no LIST
    TBytes list5; // empty when the package has no LIST5
    TManifestReport manifest;
    std::vector<TIconImage> icon;
    TBytes banner;
    std::vector<TDiagnostic> findings; // every finding of the checks, in the order printed
};

// The languages of the stub the package goes into; none when it cannot be read (the
// stub's own checks tell why).
std::vector<std::string> StubLanguages(const TPackOptions& options) {
    const Text stub = options.stub.empty() ? DefaultStubPath() : options.stub;
    if (GetFileAttributesW(W(stub)) == INVALID_FILE_ATTRIBUTES)
        return {};
    TResourceModule module(stub);
    if (!module.Get())
        return {};
    return WizardLanguages(module.Get());
}

// The languages the installer carries: the stub's, or those of --languages and English.
// Raises for a tag of --languages that the stub does not carry.
std::vector<std::string> InstallerLanguages(const TPackOptions& options) {
    std::vector<std::string> languages = StubLanguages(options);
    if (options.languages.empty())
        return languages;
    std::vector<std::string> chosen{"en"};
    for (const std::string& tag : LanguageList(options.languages)) {
        const std::string found = FindLanguage(tag, languages);
        if (found.empty() || !SameTag(found, tag))
            throw Exception(
                FormatText(u"--languages: the wizard has no language \"%s\"", {FromUtf8(tag)}));
        if (std::find(chosen.begin(), chosen.end(), found) == chosen.end())
            chosen.push_back(found);
    }
    return chosen;
}

// The stub's LANGUAGES and LANGTEXTS resources with only the chosen languages, the texts
// in stored deflate blocks (the tool has no compressor; the wizard inflates either).
void KeepLanguages(const Text& stubPath, const std::vector<std::string>& chosen,
                   std::vector<TResourceWrite>& writes) {
    TResourceModule module(stubPath);
    const auto language = LanguageOf(module.Get(), RT_RCDATA, L"LANGTEXTS");
    if (!language || !HasResource(module.Get(), u"LANGUAGES"))
        return; // the stub speaks English only: nothing to shorten
    const auto all = Gunzip(ResourceBytes(module.Get(), u"LANGTEXTS"), size_t{64} << 20);
    if (!all)
        throw Exception(
            FormatText(u"The stub \"%s\" has a damaged LANGTEXTS resource", {stubPath}));
    std::string list;
    for (const std::string& tag : chosen)
        if (!SameTag(tag, "en"))
            list += tag + "\n";
    writes.push_back({RT_RCDATA, u"LANGUAGES", 0, *language, TBytes(list.begin(), list.end()), {}});
    writes.push_back(
        {RT_RCDATA, u"LANGTEXTS", 0, *language, GzipStored(KeepStoredLanguages(*all, chosen)), {}});
}

TPackageInput ReadPackage(const TPackOptions& options) {
    TPackageInput input;
    input.appinfo = ReadWholeFile(options.appinfo, u"APPINFO file");
    std::vector<TManifestFile> manifests;
    if (!options.list.empty()) {
        input.list = ReadWholeFile(options.list, u"manifest");
        manifests.push_back({TPlatform::MT4, options.list, input.list});
    }
    if (!options.list5.empty()) {
        input.list5 = ReadWholeFile(options.list5, u"MetaTrader 5 manifest");
        manifests.push_back({TPlatform::MT5, options.list5, input.list5});
    }
    std::vector<Text> payloadFiles;
    std::vector<Text> subfolders;
    for (const TFolderEntry& entry : ListFolder(options.payload, u"payload folder"))
        (entry.folder ? subfolders : payloadFiles).push_back(entry.name);

    std::vector<TDiagnostic>& findings = input.findings;
    findings = CheckAppInfo(options.appinfo, input.appinfo);
    const auto languageFindings =
        CheckAppInfoLanguages(options.appinfo, input.appinfo, InstallerLanguages(options));
    findings.insert(findings.end(), languageFindings.begin(), languageFindings.end());
    input.manifest = CheckManifests(manifests, options.payload, payloadFiles);
    // A DLL of the wrong machine: read here, since the checks of the lines see names only.
    for (const TLibraryEntry& library : input.manifest.libraries) {
        const auto payload = std::find_if(
            input.manifest.payloads.begin(), input.manifest.payloads.end(),
            [&](const TPlannedPayload& p) { return p.resourceName == library.resourceName; });
        const TBytes bytes =
            ReadWholeFile(JoinPath(options.payload, payload->fileName), u"payload file");
        if (auto finding = CheckLibraryMachine(library, bytes))
            input.manifest.diagnostics.push_back(std::move(*finding));
    }
    findings.insert(findings.end(), input.manifest.diagnostics.begin(),
                    input.manifest.diagnostics.end());
    for (const Text& folder : subfolders)
        findings.push_back({TSeverity::Warning, JoinPath(options.payload, folder), 0,
                            u"a folder in the payload folder: only the files directly in the "
                            u"payload folder are packed",
                            u"move the file into the payload folder itself; a manifest line "
                            u"puts it into a subfolder with Sub\\Name in its file name"});

    if (!options.icon.empty()) {
        const TBytes bytes = ReadWholeFile(options.icon, u"icon");
        try {
            input.icon = ParseIconFile(bytes);
        } catch (const Exception& error) {
            throw Exception(
                FormatText(u"The icon \"%s\" is not usable: %s", {options.icon, error.Message()}));
        }
    }
    if (!options.banner.empty()) {
        input.banner = ReadWholeFile(options.banner, u"banner picture");
        const auto bannerFindings = CheckBanner(options.banner, input.banner);
        findings.insert(findings.end(), bannerFindings.begin(), bannerFindings.end());
    }
    return input;
}

} // namespace

namespace {

// The files of the earlier releases that --previous names: of an installer, every payload
// its manifests name and every file it knows of releases before it; of a package folder,
// every file of its payload folder. Each size and digest once.
std::vector<TReleaseFile> ReadEarlierReleases(const std::vector<Text>& previous) {
    std::vector<TReleaseFile> files;
    const auto addFile = [&](const TReleaseFile& file) {
        if (std::none_of(files.begin(), files.end(), [&](const TReleaseFile& known) {
                return known.Size == file.Size && known.Digest == file.Digest;
            }))
            files.push_back(file);
    };
    const auto add = [&](std::span<const uint8_t> bytes, const Text& name) {
        addFile({bytes.size(), Sha256(bytes), name});
    };
    for (const Text& old : previous) {
        const DWORD attributes = GetFileAttributesW(W(old));
        if (attributes == INVALID_FILE_ATTRIBUTES)
            throw Exception(
                FormatText(u"Cannot read the earlier release \"%s\". %s", {old, LastErrorText()}));
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            const Text payload = JoinPath(old, u"payload");
            for (const TFolderEntry& entry :
                 ListFolder(payload, u"earlier release's payload folder"))
                if (!entry.folder)
                    add(ReadWholeFile(JoinPath(payload, entry.name), u"earlier release's file"),
                        entry.name);
            continue;
        }
        TResourceModule module(old);
        if (!module.Get())
            throw Exception(FormatText(u"The earlier release \"%s\" is not a Windows program. %s",
                                       {old, LastErrorText()}));
        if (!HasResource(module.Get(), u"list") && !HasResource(module.Get(), u"list5"))
            throw Exception(FormatText(
                u"The earlier release \"%s\" holds no package (no LIST or LIST5 resource)", {old}));
        for (const TPlatform platform : {TPlatform::MT4, TPlatform::MT5}) {
            if (!HasResource(module.Get(), Text(ManifestResourceName(platform))))
                continue;
            const TextList lines = LoadManifest(platform, module.Get());
            for (int i = 0; i < lines.Count(); ++i) {
                if (lines[i].empty())
                    continue;
                const TManifestEntry entry = ParseManifestLine(lines[i]);
                add(OpenPayloadResource(entry.resourceName, module.Get()).Bytes(), entry.fileName);
            }
        }
        const TEarlierReleases before = LoadEarlierReleases(module.Get());
        for (const TReleaseFile& known : before.Files())
            addFile(known);
    }
    return files;
}

} // namespace

std::vector<TDiagnostic> CheckPackage(const TPackOptions& options) {
    return ReadPackage(options).findings;
}

int RunPack(const TPackOptions& options, const TToolOutput& output) {
    TPackageInput input = ReadPackage(options);
    const TBytes& appinfo = input.appinfo;
    const TBytes& list = input.list;
    const TManifestReport& manifest = input.manifest;
    const std::vector<TIconImage>& icon = input.icon;
    const TBytes& banner = input.banner;
    const std::vector<TDiagnostic>& findings = input.findings;

    size_t errors = 0;
    for (const TDiagnostic& finding : findings) {
        output.Err(FormatDiagnostic(finding));
        errors += finding.severity == TSeverity::Error;
    }
    if (!findings.empty())
        output.Err(Num(errors) + (errors == 1 ? u" error, " : u" errors, ") +
                   Num(findings.size() - errors) +
                   (findings.size() - errors == 1 ? u" warning" : u" warnings"));
    const int code = CheckExitCode(findings, options.strict);
    if (code != 0) {
        output.Err(options.mode == TPackMode::Check
                       ? Text(u"orvane-pack: the checks failed")
                       : u"orvane-pack: no installer written" +
                             Text(errors == 0 ? u" (--strict: warnings count as errors)" : u""));
        return code;
    }

    // The payload files the manifest names, read before anything is written.
    std::vector<TResourceWrite> writes;
    TStubInfo stub;
    Text stubPath;
    if (options.mode == TPackMode::Pack) {
        stubPath = options.stub.empty() ? DefaultStubPath() : options.stub;
        for (const Text* input : {static_cast<const Text*>(&stubPath), &options.appinfo,
                                  &options.list, &options.list5, &options.icon, &options.banner})
            if (SamePath(options.out, *input))
                throw Exception(
                    FormatText(u"The output \"%s\" would replace an input file", {options.out}));
        stub = InspectStub(stubPath);
    }
    if (options.mode == TPackMode::Pack && !options.languages.empty())
        KeepLanguages(stubPath, InstallerLanguages(options), writes);
    writes.push_back({RT_RCDATA, u"APPINFO", 0, stub.bannerLanguage, appinfo, {u"appinfo"}});
    if (!options.list.empty())
        writes.push_back({RT_RCDATA, u"LIST", 0, stub.bannerLanguage, list, {u"list"}});
    if (!options.list5.empty())
        writes.push_back({RT_RCDATA, u"LIST5", 0, stub.bannerLanguage, input.list5, {u"list5"}});
    uint64_t payloadBytes = 0;
    for (const TPlannedPayload& payload : manifest.payloads) {
        TBytes bytes = ReadWholeFile(JoinPath(options.payload, payload.fileName), u"payload file");
        payloadBytes += bytes.size();
        writes.push_back({RT_RCDATA, payload.resourceName, 0, stub.bannerLanguage, std::move(bytes),
                          payload.spellings});
    }
    if (!banner.empty())
        writes.push_back({RT_RCDATA, u"BANNER", 0, stub.bannerLanguage, banner, {}});
    const std::vector<TReleaseFile> earlier = ReadEarlierReleases(options.previous);
    if (!earlier.empty()) {
        const std::string record = FormatReleaseRecord(earlier);
        writes.push_back({RT_RCDATA,
                          kEarlierReleasesResource,
                          0,
                          stub.bannerLanguage,
                          TBytes(record.begin(), record.end()),
                          {}});
    }
    if (options.mode == TPackMode::Pack) {
        // The bitmap of the banner the installer shows: the new one, or the stub's own.
        TBytes shown = banner;
        Text shownFile = options.banner;
        if (shown.empty()) {
            TResourceModule module(stubPath);
            const auto bytes = ResourceBytes(module.Get(), u"BANNER");
            shown.assign(bytes.begin(), bytes.end());
            shownFile = stubPath;
        }
        writes.push_back(
            {RT_BITMAP, u"BANNER", 0, stub.bannerLanguage, BannerBitmap(shownFile, shown), {}});
    }
    // What Explorer, the task manager and the elevation prompt show of the installer, from
    // the branding as the wizard reads it; the wizard itself never reads this resource.
    TBrandingSettings branding;
    ReadBranding(branding, appinfo);
    writes.push_back({RT_VERSION,
                      Text(),
                      kVersionId,
                      stub.versionLanguage,
                      BuildVersionResource(InstallerVersion(branding, options, stub.wizardVersion)),
                      {}});
    if (!icon.empty()) {
        const size_t firstId = size_t{stub.highestIconId} + 1;
        if (firstId + icon.size() > 0xFFFF)
            throw Exception(FormatText(u"The icon \"%s\" has too many images", {options.icon}));
        for (size_t i = 0; i < icon.size(); ++i)
            writes.push_back({RT_ICON,
                              Text(),
                              static_cast<WORD>(firstId + i),
                              stub.iconLanguage,
                              icon[i].data,
                              {}});
        writes.push_back({RT_GROUP_ICON,
                          u"MAINICON",
                          0,
                          stub.iconLanguage,
                          BuildIconGroup(icon, static_cast<uint16_t>(firstId)),
                          {}});
    }

    Text summary = Num(manifest.payloads.size()) + u" payload" +
                   (manifest.payloads.size() == 1 ? u"" : u"s") + u" (" + Num(payloadBytes) +
                   u" bytes)";
    if (!earlier.empty())
        summary += u", " + Num(earlier.size()) + u" files of earlier releases";
    if (options.mode == TPackMode::Check) {
        output.Out(u"orvane-pack: checks passed: " + summary);
        return 0;
    }

    const Text out = FullPathName(options.out);
    const Text folder = ExtractFileDir(out);
    const DWORD folderAttributes = GetFileAttributesW(W(folder));
    if (folderAttributes == INVALID_FILE_ATTRIBUTES ||
        !(folderAttributes & FILE_ATTRIBUTE_DIRECTORY))
        throw Exception(FormatText(u"Cannot write the output \"%s\": the folder \"%s\" does not "
                                   u"exist",
                                   {options.out, folder}));
    const DWORD outAttributes = GetFileAttributesW(W(out));
    if (outAttributes != INVALID_FILE_ATTRIBUTES && (outAttributes & FILE_ATTRIBUTE_DIRECTORY))
        throw Exception(FormatText(u"Cannot write the output \"%s\": it is a folder", {out}));

    // A signature of the stub would no longer match once the package is in: Windows takes
    // such a file for a tampered one. The installer is written unsigned, ready to be signed.
    TBytes stubBytes = ReadWholeFile(stubPath, u"stub");
    size_t signatureBytes = 0;
    try {
        signatureBytes = RemoveCertificateTable(stubBytes);
    } catch (const Exception& error) {
        throw Exception(FormatText(u"The stub \"%s\" is %s", {stubPath, error.Message()}));
    }
    TTemporaryFile temporary(out + u"." + Num(GetCurrentProcessId()) + u".tmp");
    try {
        WriteWholeFile(temporary.Path(), stubBytes);
    } catch (const Exception& error) {
        throw Exception(FormatText(u"Cannot write the output \"%s\": %s", {out, error.Message()}));
    }
    UpdateResources(temporary.Path(), writes);
    FinishWrittenFile(temporary.Path(), writes);
    VerifyResources(temporary.Path(), writes);
    if (!MoveFileExW(W(temporary.Path()), W(out), MOVEFILE_REPLACE_EXISTING))
        throw Exception(FormatText(u"Cannot write the output \"%s\". %s", {out, LastErrorText()}));
    temporary.Keep();

    if (signatureBytes > 0)
        output.Out(u"orvane-pack: the stub's signature (certificate table of " +
                   Num(signatureBytes) + u" bytes) is left out: sign the installer after packing");
    Text done = u"orvane-pack: wrote " + options.out + u": " + summary;
    if (!icon.empty())
        done += u", icon of " + Num(icon.size()) + u" images";
    if (!banner.empty())
        done += u", banner";
    output.Out(done);
    return 0;
}

namespace {

Text Padded(TextView text, size_t width) {
    Text out(text);
    if (out.size() < width)
        out.append(width - out.size(), u' ');
    return out;
}

Text ColourText(int32_t value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d ($%06X)", value, static_cast<unsigned>(value));
    return FromUtf8(buffer);
}

std::optional<TPayloadView> TryOpen(const Text& name, HMODULE module) {
    try {
        return OpenPayloadResource(name, module);
    } catch (const Exception&) {
        return std::nullopt;
    }
}

} // namespace

int RunShow(const Text& executable, const TToolOutput& output) {
    if (GetFileAttributesW(W(executable)) == INVALID_FILE_ATTRIBUTES)
        throw Exception(FormatText(u"Cannot read \"%s\". %s", {executable, LastErrorText()}));
    TResourceModule module(executable);
    if (!module.Get())
        throw Exception(
            FormatText(u"\"%s\" is not a Windows program. %s", {executable, LastErrorText()}));
    const auto print = output.Out;
    print(u"Installer: " + executable);

    if (const auto appinfo = TryOpen(u"appinfo", module.Get())) {
        TBrandingSettings b;
        ReadBranding(b, appinfo->Bytes());
        print(u"Branding (APPINFO, " + Num(appinfo->size) + u" bytes):");
        print(u"  caption          " + b.WindowTitle + u" - Orvane Wizard");
        const std::pair<TextView, Text> values[] = {
            {u"WindowTitle", b.WindowTitle},
            {u"ProductName", b.ProductName},
            {u"ProductLicense", b.ProductLicense},
            {u"ProductVersion", b.ProductVersion},
            {u"ProductURL", b.ProductURL},
            {u"LabelName1", b.LabelName1},
            {u"LabelName2", b.LabelName2},
            {u"LabelName3", b.LabelName3},
            {u"LabelColor1", ColourText(b.LabelColor1)},
            {u"LabelColor2", ColourText(b.LabelColor2)},
            {u"LabelColor3", ColourText(b.LabelColor3)},
            {u"ProductURLColor", ColourText(b.ProductURLColor)},
            {u"LabelFontSize1", Num(b.LabelFontSize1)},
            {u"LabelFontSize2", Num(b.LabelFontSize2)},
            {u"LabelFontSize3", Num(b.LabelFontSize3)}};
        for (const auto& [key, value] : values)
            print(u"  " + Padded(key, 17) + u"= " + value);
    } else {
        print(u"Branding: no APPINFO resource (the wizard reports \"Resource appinfo not "
              u"found\")");
    }

    // Both manifests, each with the layouts of its platform's terminals.
    const auto list = TryOpen(u"list", module.Get());
    const auto list5 = TryOpen(u"list5", module.Get());
    if (!list && !list5)
        print(u"Manifest: no LIST or LIST5 resource (the wizard reports \"Resource list not "
              u"found\")");
    for (const TPlatform platform : {TPlatform::MT4, TPlatform::MT5}) {
        const bool mt5 = platform == TPlatform::MT5;
        const auto& resource = mt5 ? list5 : list;
        const Text name(ManifestResourceName(platform));
        if (!resource) {
            if (list || list5)
                print(u"Manifest (" + name + u"): none, no files for " +
                      Text(PlatformName(platform)) + u" terminals");
            continue;
        }
        struct TRow {
            std::vector<Text> cells;
        };
        std::vector<TRow> rows{{{u"line", u"type", u"resource", u"size", u"file name"}}};
        if (mt5)
            rows[0].cells.push_back(u"MetaTrader 5 layout (MQL5)");
        else
            rows[0].cells.insert(rows[0].cells.end(), {u"new layout (MQL4)", u"old layout"});
        // Read as the wizard reads it.
        const TextList lines = LoadManifest(platform, module.Get());
        for (int i = 0; i < lines.Count(); ++i) {
            const Text& line = lines[i];
            if (line.empty())
                continue;
            const TManifestEntry entry = ParseManifestLine(line);
            const auto payload = TryOpen(entry.resourceName, module.Get());
            // Sounds are written into terminal folders only, not into their data folders.
            const auto folder = [&entry](Text sub) {
                if (sub.empty())
                    return Text(u"(terminal folder)");
                return WrittenIntoDataFolder(entry.type) ? sub : sub + u" (terminal folder only)";
            };
            TRow row{{Num(static_cast<uint64_t>(i + 1)), entry.type, UpperCase(entry.resourceName),
                      payload ? Num(payload->size) : Text(u"MISSING"), entry.fileName}};
            if (mt5)
                row.cells.push_back(
                    folder(SubfolderForType(entry.type, TPlatform::MT5, TFolderLayout::NewLayout)));
            else
                for (const TFolderLayout layout :
                     {TFolderLayout::NewLayout, TFolderLayout::OldLayout})
                    row.cells.push_back(folder(SubfolderForType(entry.type, layout)));
            rows.push_back(std::move(row));
        }
        print(u"Manifest (" + name + u"): " + Num(rows.size() - 1) + u" entries");
        const size_t columns = rows[0].cells.size();
        std::vector<size_t> widths(columns);
        for (const TRow& row : rows)
            for (size_t c = 0; c < columns; ++c)
                widths[c] = std::max(widths[c], row.cells[c].size());
        for (const TRow& row : rows) {
            Text text = u" ";
            for (size_t c = 0; c < columns; ++c)
                text += u" " + (c + 1 == columns ? row.cells[c] : Padded(row.cells[c], widths[c]));
            print(text);
        }
    }

    // The files of earlier releases it knows.
    const TEarlierReleases earlier = LoadEarlierReleases(module.Get());
    if (earlier.Empty()) {
        print(u"Earlier releases (PREVIOUS): none");
    } else {
        print(u"Earlier releases (PREVIOUS): " + Num(earlier.Files().size()) + u" files");
        for (const TReleaseFile& file : earlier.Files())
            print(u"  " + Num(file.Size) + u" " + DigestText(file.Digest) + u" " + file.Name);
    }

    if (HRSRC group = FindResourceW(module.Get(), L"MAINICON", RT_GROUP_ICON)) {
        const auto* data =
            static_cast<const uint8_t*>(LockResource(LoadResource(module.Get(), group)));
        Text sizes;
        for (const TIconGroupEntry& entry :
             ParseIconGroup({data, SizeofResource(module.Get(), group)}))
            sizes += (sizes.empty() ? u"" : u", ") + Num(entry.width) + u"x" + Num(entry.height) +
                     u" " + Num(entry.bitCount) + u"-bit (#" + Num(entry.id) + u")";
        print(u"Icon MAINICON: " + sizes);
    } else {
        print(u"Icon MAINICON: missing");
    }
    if (const auto banner = TryOpen(u"BANNER", module.Get())) {
        const auto size = JpegPictureSize(banner->Bytes());
        print(u"Banner: " +
              (size ? Num(size->first) + u" x " + Num(size->second) + u" JPEG"
                    : Text(u"not a JPEG picture")) +
              u", " + Num(banner->size) + u" bytes");
    } else {
        print(u"Banner: missing");
    }
    if (HRSRC bitmap = FindResourceW(module.Get(), L"BANNER", RT_BITMAP)) {
        const std::span<const uint8_t> dib(
            static_cast<const uint8_t*>(LockResource(LoadResource(module.Get(), bitmap))),
            SizeofResource(module.Get(), bitmap));
        const Text size = u", " + Num(dib.size()) + u" bytes";
        if (IsDeltaBitmap(dib)) {
            if (const auto picture = DecodeDeltaBitmap(dib))
                print(u"Banner bitmap: " + Num(picture->width) + u" x " + Num(picture->height) +
                      u" 24-bit, delta-coded" + size + u" (" + Num(picture->bgr.size()) +
                      u" bytes of pixels)");
            else
                print(u"Banner bitmap: damaged" + size + u" (the wizard decodes the JPEG)");
        } else {
            BITMAPINFOHEADER header{};
            if (dib.size() >= sizeof(header))
                std::memcpy(&header, dib.data(), sizeof(header));
            print(u"Banner bitmap: " + Num(header.biWidth) + u" x " +
                  Num(std::abs(header.biHeight)) + u" " + Num(header.biBitCount) + u"-bit" + size);
        }
    } else {
        print(u"Banner bitmap: none (the wizard decodes the JPEG)");
    }

    HRSRC version = FindResourceW(module.Get(), MAKEINTRESOURCEW(kVersionId), RT_VERSION);
    const auto* versionData = static_cast<const uint8_t*>(
        version ? LockResource(LoadResource(module.Get(), version)) : nullptr);
    if (!versionData) {
        print(u"Version resource: missing");
    } else {
        try {
            const TVersionInfo info =
                ParseVersionResource({versionData, SizeofResource(module.Get(), version)});
            print(u"Version resource:");
            print(u"  " + Padded(u"file version", 17) + u"= " +
                  VersionNumberText(info.fileVersion));
            print(u"  " + Padded(u"product version", 17) + u"= " +
                  VersionNumberText(info.productVersion));
            for (const auto& [name, value] : info.strings)
                print(u"  " + Padded(name, 17) + u"= " + value);
        } catch (const Exception& error) {
            print(u"Version resource: unreadable (" + error.Message() + u")");
        }
    }
    const TCertificateTable signature = CertificateTableOf(ReadWholeFile(executable, u"file"));
    print(signature.size == 0 ? Text(u"Signature: none")
                              : u"Signature: certificate table of " + Num(signature.size) +
                                    u" bytes (check it with signtool verify or osslsigncode "
                                    u"verify)");
    return 0;
}
