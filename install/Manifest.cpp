#include "Manifest.h"

#include <array>
#include <span>

TManifestEntry ParseManifestLine(TextView line) {
    TManifestEntry entry;

    // Type: before the first ":". The resource name is searched in what follows that ":"
    // (the whole line when there is none).
    const size_t colon = line.find(u':');
    TextView rest = line;
    if (colon != TextView::npos) {
        entry.type = Text(line.substr(0, colon));
        rest = line.substr(colon + 1);
    }
    const size_t restSpace = rest.find(u' ');
    if (restSpace != TextView::npos)
        entry.resourceName = Text(rest.substr(0, restSpace));

    // File name: after the first space of the whole line, or the whole line.
    const size_t space = line.find(u' ');
    entry.fileName = Text(space == TextView::npos ? line : line.substr(space + 1));
    return entry;
}

std::optional<Text> JoinManifestLine(const TManifestEntry& entry) {
    const auto gives = [&entry](const Text& line) {
        return !line.empty() && ParseManifestLine(line) == entry;
    };
    constexpr TextView kSeparators = u": ";

    if (entry.resourceName.empty() && entry.fileName.find(u' ') == Text::npos &&
        gives(entry.fileName))
        return entry.fileName;

    if (!entry.type.empty() && entry.type.find_first_of(kSeparators) == Text::npos) {
        Text line = entry.type + u':' + entry.resourceName + u' ' + entry.fileName;
        if (gives(line))
            return line;
    }

    if (entry.type.empty()) {
        Text bare = entry.resourceName + u' ' + entry.fileName;
        if (gives(bare))
            return bare;
        Text withColon = u':' + bare;
        if (gives(withColon))
            return withColon;
    }

    if (const size_t space = entry.type.find(u' '); space != Text::npos) {
        Text line = entry.type.substr(0, space) + u' ' + entry.fileName;
        if (gives(line))
            return line;
    }
    return std::nullopt;
}

namespace {

struct TSubfolderRow {
    TextView type;
    TextView newLayout;
    TextView oldLayout;
};

// Chart templates and sounds live beside the terminal's programs, not below them: MT4 keeps
// templates in "templates" of its data folder (and of the installation folder, which a
// portable terminal uses as its data folder) in both layouts, MT5 in "MQL5\Profiles\Templates";
// both read sounds from "Sounds" of the installation folder (see WrittenIntoDataFolder).
constexpr std::array<TSubfolderRow, 13> kSubfolders{{
    {u"ea", u"MQL4\\Experts", u"experts"},
    {u"file", u"MQL4\\Files", u"experts\\files"},
    {u"image", u"MQL4\\Images", u"experts\\files"},
    {u"include", u"MQL4\\Include", u"experts\\include"},
    {u"indicator", u"MQL4\\Indicators", u"experts\\indicators"},
    {u"library", u"MQL4\\Libraries", u"experts\\libraries"},
    {u"log", u"MQL4\\Logs", u"experts\\logs"},
    {u"preset", u"MQL4\\Presets", u"experts\\presets"},
    {u"project", u"MQL4\\Projects", u"experts\\files"},
    {u"script", u"MQL4\\Scripts", u"experts\\scripts"},
    {u"template", u"templates", u"templates"},
    {u"sound", u"Sounds", u"Sounds"},
    {u"other", u"", u""},
}};

constexpr std::array<TSubfolderRow, 14> kMt5Subfolders{{
    {u"ea", u"MQL5\\Experts", {}},
    {u"file", u"MQL5\\Files", {}},
    {u"image", u"MQL5\\Images", {}},
    {u"include", u"MQL5\\Include", {}},
    {u"indicator", u"MQL5\\Indicators", {}},
    {u"library", u"MQL5\\Libraries", {}},
    {u"log", u"MQL5\\Logs", {}},
    {u"preset", u"MQL5\\Presets", {}},
    {u"project", u"MQL5\\Shared Projects", {}},
    {u"script", u"MQL5\\Scripts", {}},
    {u"service", u"MQL5\\Services", {}},
    {u"template", u"MQL5\\Profiles\\Templates", {}},
    {u"sound", u"Sounds", {}},
    {u"other", u"", {}},
}};

// The types of a table, in its order.
template <size_t N>
constexpr std::array<TextView, N> TypesOf(const std::array<TSubfolderRow, N>& rows) {
    std::array<TextView, N> types{};
    for (size_t i = 0; i < N; ++i)
        types[i] = rows[i].type;
    return types;
}

constexpr std::array<TextView, kSubfolders.size()> kTypes = TypesOf(kSubfolders);
constexpr std::array<TextView, kMt5Subfolders.size()> kTypes5 = TypesOf(kMt5Subfolders);

} // namespace

std::span<const TextView> ManifestTypes(TPlatform platform) {
    if (platform == TPlatform::MT5)
        return kTypes5;
    return kTypes;
}

bool WrittenIntoDataFolder(TextView type) {
    return type != u"sound";
}

TextView ManifestResourceName(TPlatform platform) {
    return platform == TPlatform::MT5 ? u"LIST5" : u"LIST";
}

TextView PlatformName(TPlatform platform) {
    return platform == TPlatform::MT5 ? u"MetaTrader 5" : u"MetaTrader 4";
}

Text SubfolderForType(TextView type, TPlatform platform, TFolderLayout layout) {
    if (platform == TPlatform::MT4)
        return SubfolderForType(type, layout);
    for (const TSubfolderRow& row : kMt5Subfolders)
        if (row.type == type)
            return Text(row.newLayout);
    return Text(u"MQL5");
}

Text SubfolderForType(TextView type, TFolderLayout layout) {
    const bool isNew = layout == TFolderLayout::NewLayout;
    for (const TSubfolderRow& row : kSubfolders)
        if (row.type == type)
            return Text(isNew ? row.newLayout : row.oldLayout);
    return isNew ? Text(u"MQL4") : Text();
}

TPackageKind PackageKindFor(bool hasList, bool hasList5) {
    if (!hasList5)
        return TPackageKind::Mt4Only;
    return hasList ? TPackageKind::Mt4AndMt5 : TPackageKind::Mt5Only;
}

bool HasFilesFor(TPackageKind kind, TPlatform platform) {
    switch (kind) {
    case TPackageKind::Mt4Only:
        return platform == TPlatform::MT4;
    case TPackageKind::Mt5Only:
        return platform == TPlatform::MT5;
    case TPackageKind::Mt4AndMt5:
        return true;
    }
    return false;
}
