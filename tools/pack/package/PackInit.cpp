#include "PackInit.h"

#include "PackChecks.h"
#include "base/Exception.h"
#include "base/Platform.h"
#include "install/Manifest.h"
#include "wizard/BrandingSettings.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace {

constexpr size_t kLongestStem = 48;

// The resource name a file's own name suggests, before it is made unique.
Text NameFromFile(TextView fileName) {
    Text name;
    for (char16_t ch : fileName) {
        if ((ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9') || ch == u'.' || ch == u'-')
            name += ch;
        else if (ch >= u'A' && ch <= u'Z')
            name += static_cast<char16_t>(ch - u'A' + u'a');
        else if (name.empty() || name.back() != u'_')
            name += u'_';
    }
    const size_t dot = std::min(name.find(u'.'), name.size());
    Text stem = name.substr(0, dot);
    Text extension = name.substr(dot);
    stem.erase(0, std::min(stem.find_first_not_of(u'_'), stem.size()));
    stem.erase(std::min(stem.find_last_not_of(u'_') + 1, stem.size()));
    extension.erase(std::min(extension.find_last_not_of(u"._") + 1, extension.size()));
    if (stem.size() > kLongestStem)
        stem.resize(kLongestStem);
    return (stem.empty() ? Text(u"file") : stem) + extension;
}

// The name with "-n" before its first ".", for n of 2 and more.
Text NumberedName(const Text& name, size_t n) {
    if (n < 2)
        return name;
    const size_t dot = std::min(name.find(u'.'), name.size());
    return name.substr(0, dot) + u"-" + FromUtf8(std::to_string(n)) + name.substr(dot);
}

} // namespace

TextView MqlFolderName(TPlatform platform) {
    return platform == TPlatform::MT5 ? u"MQL5" : u"MQL4";
}

bool TPackagePlan::Has(TPlatform platform) const {
    return std::ranges::any_of(
        entries, [platform](const TPackageEntry& e) { return e.platform == platform; });
}

std::optional<Text> TypeForSubfolder(TextView folder, TPlatform platform) {
    const Text wanted = UpperCase(folder);
    const Text root = Text(MqlFolderName(platform)) + u"\\";
    for (TextView type : KnownManifestTypes(platform)) {
        const Text subfolder =
            platform == TPlatform::MT5
                ? SubfolderForType(type, TPlatform::MT5, TFolderLayout::NewLayout)
                : SubfolderForType(type, TFolderLayout::NewLayout);
        if (subfolder.starts_with(root) &&
            UpperCase(TextView(subfolder).substr(root.size())) == wanted)
            return Text(type);
    }
    return std::nullopt;
}

namespace {

// A file's type and its file name below the type's folder, or the reason it has none.
struct TPlacing {
    std::optional<Text> type;
    Text fileName;
    Text reason;
};

TPlacing PlaceFile(const TVendorFile& file) {
    const TextView path = file.path;
    const size_t slash = path.find(u'\\');
    if (file.beside) {
        const Text folder = UpperCase(path.substr(0, slash));
        const Text rest(slash == TextView::npos ? TextView() : path.substr(slash + 1));
        if (folder == u"SOUNDS")
            return {Text(u"sound"), rest, {}};
        if (folder == u"TEMPLATES" && file.platform == TPlatform::MT4)
            return {Text(u"template"), rest, {}};
        if (folder == u"TEMPLATES")
            return {std::nullopt,
                    {},
                    u"a \"templates\" folder beside MQL5 only: MetaTrader 5 takes its chart "
                    u"templates from MQL5\\Profiles\\Templates"};
        return {
            std::nullopt, {}, u"beside MQL4 and MQL5 only \"templates\" and \"Sounds\" are read"};
    }
    // The deepest folder of the type table that holds the file.
    for (size_t end = path.rfind(u'\\'); end != TextView::npos && end > 0;
         end = path.rfind(u'\\', end - 1))
        if (const auto type = TypeForSubfolder(path.substr(0, end), file.platform))
            return {type, Text(path.substr(end + 1)), {}};
    const Text below(slash == TextView::npos ? path : path.substr(slash + 1));
    if (const auto kind = TypeForFileKind(path))
        return {Text(*kind), below, {}};
    if (slash == TextView::npos)
        return {std::nullopt,
                {},
                u"directly in the " + Text(MqlFolderName(file.platform)) +
                    (file.platform == TPlatform::MT5
                         ? Text(u" folder: no type places a file there")
                         : Text(u" folder: no type places a file there in both layouts"))};
    return {std::nullopt,
            {},
            u"the folder \"" + Text(path.substr(0, slash)) + u"\" is not in the type table"};
}

} // namespace

TPackagePlan PlanPackage(std::span<const TVendorFile> files) {
    std::vector<TVendorFile> sorted(files.begin(), files.end());
    std::sort(sorted.begin(), sorted.end(), [](const TVendorFile& a, const TVendorFile& b) {
        if (a.platform != b.platform)
            return a.platform < b.platform;
        if (a.beside != b.beside)
            return b.beside;
        const Text ua = UpperCase(a.path);
        const Text ub = UpperCase(b.path);
        return ua != ub ? ua < ub : a.path < b.path;
    });

    TPackagePlan plan;
    std::set<Text> taken;             // upper case
    std::map<Text, Text> besideNamed; // a file beside MQL4 and MQL5 -> its resource
    for (const TVendorFile& file : sorted) {
        const TPlacing placing = PlaceFile(file);
        if (!placing.type) {
            plan.leftOut.push_back({file.path, placing.reason, file.platform, file.beside});
            continue;
        }
        const Text& fileName = placing.fileName;
        if (const auto finding = CheckInstallFileName(fileName);
            finding && finding->severity == TSeverity::Error) {
            plan.leftOut.push_back({file.path, finding->message, file.platform, file.beside});
            continue;
        }
        Text resource;
        if (const auto named = besideNamed.find(file.path);
            file.beside && named != besideNamed.end()) {
            resource = named->second;
        } else {
            const Text wanted = NameFromFile(fileName.substr(fileName.find_last_of(u'\\') + 1));
            for (size_t n = 1;; ++n) {
                resource = NumberedName(wanted, n);
                const Text upper = UpperCase(resource);
                if (!taken.contains(upper) && !IsWizardResourceName(upper) && !IsDeviceName(upper))
                    break;
            }
            taken.insert(UpperCase(resource));
            if (file.beside)
                besideNamed.emplace(file.path, resource);
        }
        plan.entries.push_back(
            {*placing.type, resource, fileName, file.path, file.size, file.platform, file.beside});
    }
    return plan;
}

Text DescribePlan(const TPackagePlan& plan) {
    const auto line = [](TextView label, size_t files, uint64_t bytes) {
        Text out = u"  " + Text(label);
        out.append(out.size() < 14 ? 14 - out.size() : 1, u' ');
        return out + Num(static_cast<int64_t>(files)) + (files == 1 ? u" file, " : u" files, ") +
               Num(static_cast<int64_t>(bytes)) + u" bytes\n";
    };
    Text out;
    uint64_t total = 0;
    const bool named = plan.Has(TPlatform::MT5);
    for (const TPlatform platform : {TPlatform::MT4, TPlatform::MT5}) {
        if (!plan.Has(platform))
            continue;
        if (named)
            out += u"  " + Text(ManifestResourceName(platform)) + u" (" +
                   Text(PlatformName(platform)) + u"):\n";
        for (TextView type : KnownManifestTypes(platform)) {
            size_t files = 0;
            uint64_t bytes = 0;
            for (const TPackageEntry& entry : plan.entries)
                if (entry.type == type && entry.platform == platform) {
                    ++files;
                    bytes += entry.size;
                }
            if (files > 0)
                out += line(type, files, bytes);
            total += bytes;
        }
    }
    out += line(u"total", plan.entries.size(), total);
    out.pop_back(); // the last line's break: the printer adds its own
    return out;
}

Text ComposeAppInfo(TextView productName) {
    // The wizard's own defaults: those it takes for keys missing from a present section.
    TBrandingSettings defaults;
    const std::string present = "[General]\r\nWindowTitle=\r\n";
    ReadBranding(defaults, {reinterpret_cast<const uint8_t*>(present.data()), present.size()});

    const Text name(productName);
    const std::pair<TextView, Text> lines[] = {
        {u"the text in front of \" - Orvane Wizard\" in the window caption",
         u"WindowTitle=" + name},
        {u"the product's name in the page texts", u"ProductName=" + name},
        {u"the edition, written after the name in the page texts (may stay empty)",
         u"ProductLicense="},
        {u"the version in the welcome text and the installer's file properties",
         u"ProductVersion=1.0"},
        {u"the web address at the foot of the banner (text only, no link)", u"ProductURL="},
        {u"the first banner label (right-aligned, as the two below)", u"LabelName1=" + name},
        {u"the second banner label", u"LabelName2="},
        {u"the third banner label", u"LabelName3="},
        {u"the first label's font colour", u"LabelColor1=" + HexColour(defaults.LabelColor1)},
        {u"the second label's font colour", u"LabelColor2=" + HexColour(defaults.LabelColor2)},
        {u"the third label's font colour", u"LabelColor3=" + HexColour(defaults.LabelColor3)},
        {u"the web address's font colour",
         u"ProductURLColor=" + HexColour(defaults.ProductURLColor)},
        {u"the first label's font size in points",
         u"LabelFontSize1=" + Num(defaults.LabelFontSize1)},
        {u"the second label's font size in points",
         u"LabelFontSize2=" + Num(defaults.LabelFontSize2)},
        {u"the third label's font size in points",
         u"LabelFontSize3=" + Num(defaults.LabelFontSize3)}};
    Text out = u"; The installer's branding. Keep this file UTF-8 with byte-order mark (or\r\n"
               u"; UTF-16 with one), or non-ASCII letters come out garbled. Colours are\r\n"
               u"; 0x00BBGGRR numbers, blue first: $0000FF is red.\r\n"
               u"[General]\r\n";
    for (const auto& [comment, line] : lines)
        out += u"; " + Text(comment) + u"\r\n" + line + u"\r\n";
    // Comments only: the package means what it meant until the vendor takes them in.
    out += u"; Per language (optional): a section [General.xx] overrides any key above for\r\n"
           u"; the language xx (de, ja, pt-BR, zh-Hans, ...); a section [Texts.xx] overrides\r\n"
           u"; any of the wizard's texts by its name, keeping its {placeholders}. Remove the\r\n"
           u"; \"; \" in front of the lines below to use them:\r\n"
           u"; [General.de]\r\n"
           u"; ProductName=" +
           name +
           u"\r\n"
           u"; LabelName2=F\u00fcr MetaTrader 4 und 5\r\n"
           u"; [Texts.de]\r\n"
           u"; WelcomeTitle=Willkommen beim Setup-Assistenten von {Product}\r\n";
    return out;
}

Text ComposeList(std::span<const TPackageEntry> entries, TPlatform platform) {
    Text out;
    for (const TPackageEntry& entry : entries) {
        if (entry.platform != platform)
            continue;
        const auto line = JoinManifestLine({entry.type, entry.resourceName, entry.fileName});
        if (!line)
            throw Exception(
                FormatText(u"no manifest line can carry the file \"%s\"", {entry.source}));
        out += *line + u"\r\n";
    }
    return out;
}

std::vector<uint8_t> Utf8WithByteOrderMark(TextView text) {
    const std::string bytes = "\xEF\xBB\xBF" + ToUtf8(text);
    return {bytes.begin(), bytes.end()};
}
