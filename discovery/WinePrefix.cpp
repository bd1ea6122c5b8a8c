#include "WinePrefix.h"
#include "base/PathText.h"

#include <algorithm>

namespace {

char16_t LowerAscii(char16_t ch) {
    return ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch - u'A' + u'a') : ch;
}

bool EqualIgnoringAsciiCase(TextView a, TextView b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto x, auto y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

bool IsDriveLetter(char16_t ch) {
    return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z');
}

// The steps of a path between its "\" (empty steps of doubled delimiters left out).
std::vector<TextView> Steps(TextView path) {
    std::vector<TextView> steps;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find(u'\\', start), path.size());
        if (end > start)
            steps.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return steps;
}

Text Quoted(TextView argument) {
    Text quoted;
    quoted.reserve(argument.size() + 2);
    quoted += u'"';
    quoted += argument;
    quoted += u'"';
    return quoted;
}

} // namespace

const TPrefixLocations& PrefixLocations() {
    static const TPrefixLocations locations{
        .Folders =
            {
                // MetaQuotes' own scripts for Linux.
                u".mt4",
                u".mt5",
                // The MetaTrader apps for macOS.
                u"Library\\Application Support\\net.metaquotes.wine.metatrader4",
                u"Library\\Application Support\\net.metaquotes.wine.metatrader5",
            },
        // Wine's default prefix and the ones people name after it (".wine64", ".wine-mt4").
        .HomeNamePrefixes = {u".wine"},
        .Parents =
            {
                // Bottles, and Bottles from Flathub.
                u".local\\share\\bottles\\bottles",
                u".var\\app\\com.usebottles.bottles\\data\\bottles\\bottles",
                // PlayOnLinux, and PlayOnMac.
                u".PlayOnLinux\\wineprefix",
                u"Library\\PlayOnMac\\wineprefix",
                // Lutris' default folder for games, each with its own prefix.
                u"Games",
                // CrossOver on Linux, and on macOS.
                u".cxoffice",
                u"Library\\Application Support\\CrossOver\\Bottles",
                // winetricks' prefixes made with "prefix=NAME".
                u".local\\share\\wineprefixes",
            },
    };
    return locations;
}

Text HomeFolderOfWineDir(TextView wineDir) {
    TextView path = wineDir;
    if (path.starts_with(u"\\??\\"))
        path.remove_prefix(4);
    if (path.size() < 3 || !IsDriveLetter(path[0]) || path[1] != u':' || path[2] != u'\\')
        return {};
    return IncludeTrailingDelimiter(path);
}

bool IsPrefixListing(std::span<const TPrefixFolderEntry> entries) {
    const auto has = [&](TextView name, bool directory) {
        return std::any_of(entries.begin(), entries.end(), [&](const TPrefixFolderEntry& entry) {
            return entry.IsDirectory == directory && EqualIgnoringAsciiCase(entry.Name, name);
        });
    };
    return has(u"drive_c", true) && has(u"system.reg", false);
}

std::vector<Text> PrefixTerminalDataRoots(const Text& prefix, std::span<const Text> userNames) {
    std::vector<Text> roots;
    const Text users = IncludeTrailingDelimiter(prefix) + u"drive_c\\users\\";
    for (const Text& name : userNames) {
        if (name.empty() || name == u"." || name == u"..")
            continue;
        for (const TextView roaming : {u"AppData\\Roaming", u"Application Data"})
            roots.push_back(users + name + u"\\" + Text(roaming) + u"\\MetaQuotes\\Terminal\\");
    }
    return roots;
}

std::optional<Text> TranslatePrefixPath(TextView path, std::span<const TDriveMapping> drives) {
    if (path.size() < 3 || !IsDriveLetter(path[0]) || path[1] != u':' || path[2] != u'\\')
        return std::nullopt;
    const auto drive = std::find_if(drives.begin(), drives.end(), [&](const TDriveMapping& d) {
        return LowerAscii(d.Letter) == LowerAscii(path[0]);
    });
    if (drive == drives.end() || drive->Root.empty())
        return std::nullopt;
    Text result = IncludeTrailingDelimiter(drive->Root);
    const std::vector<TextView> steps = Steps(path.substr(3));
    for (size_t k = 0; k < steps.size(); ++k) {
        if (steps[k] == u"." || steps[k] == u"..")
            return std::nullopt;
        result += steps[k];
        if (k + 1 < steps.size() || path.ends_with(u'\\'))
            result += u'\\';
    }
    return result;
}

Text PrefixLabel(const Text& home, const Text& prefix) {
    const Text folder = IncludeTrailingDelimiter(prefix);
    const Text root = IncludeTrailingDelimiter(home);
    if (!home.empty() && folder.size() > root.size() && folder.starts_with(root)) {
        Text label = u"~/" + folder.substr(root.size(), folder.size() - root.size() - 1);
        std::replace(label.begin(), label.end(), u'\\', u'/');
        return label;
    }
    if (std::optional<Text> unix = UnixPathOf(prefix))
        return *unix;
    return prefix;
}

std::optional<Text> UnixPathOf(TextView path) {
    if (path.size() < 3 || LowerAscii(path[0]) != u'z' || path[1] != u':' || path[2] != u'\\')
        return std::nullopt;
    Text unix;
    for (const TextView step : Steps(path.substr(3))) {
        unix += u'/';
        unix += step;
    }
    return unix.empty() ? Text(u"/") : unix;
}

int PrefixIndexOfFolder(TextView folder, std::span<const Text> prefixes) {
    const Text path = IncludeTrailingDelimiter(folder);
    for (size_t k = 0; k < prefixes.size(); ++k) {
        const Text prefix = IncludeTrailingDelimiter(prefixes[k]);
        if (path.size() >= prefix.size() &&
            EqualIgnoringAsciiCase(TextView(path).substr(0, prefix.size()), prefix))
            return static_cast<int>(k);
    }
    return -1;
}

std::vector<Text> WineProgramCandidates(const Text& prefix, TextView wineDataDir) {
    std::vector<Text> candidates;
    // The app keeps its prefix under the name of its bundle: "...metatrader5" belongs to
    // "MetaTrader 5.app", which carries its own Wine.
    const Text folder = IncludeTrailingDelimiter(prefix);
    for (const auto& [name, app] :
         {std::pair<TextView, TextView>{u"\\net.metaquotes.wine.metatrader5\\", u"MetaTrader 5"},
          {u"\\net.metaquotes.wine.metatrader4\\", u"MetaTrader 4"}})
        if (folder.ends_with(name))
            candidates.push_back(u"Z:\\Applications\\" + Text(app) +
                                 u".app\\Contents\\SharedSupport\\wine\\bin\\wine64");
    for (const TextView bin : {u"Z:\\usr\\local\\bin\\", u"Z:\\usr\\bin\\", u"Z:\\bin\\",
                               u"Z:\\opt\\homebrew\\bin\\", u"Z:\\opt\\local\\bin\\"})
        candidates.push_back(Text(bin) + u"wine");
    // WINEDATADIR is <install>\share\wine: its programs are in <install>\bin.
    Text dataDir = HomeFolderOfWineDir(wineDataDir);
    constexpr TextView kShareWine = u"\\share\\wine\\";
    if (dataDir.size() > kShareWine.size() &&
        EqualIgnoringAsciiCase(TextView(dataDir).substr(dataDir.size() - kShareWine.size()),
                               kShareWine)) {
        dataDir.resize(dataDir.size() - kShareWine.size());
        const Text candidate = dataDir + u"\\bin\\wine";
        if (std::find(candidates.begin(), candidates.end(), candidate) == candidates.end())
            candidates.push_back(candidate);
    }
    return candidates;
}

std::optional<Text> PrefixStartCommandLine(const Text& envProgram, const Text& prefix,
                                           const Text& wine, const Text& program) {
    const std::optional<Text> unixPrefix = UnixPathOf(prefix);
    const std::optional<Text> unixWine = UnixPathOf(wine);
    const std::optional<Text> unixProgram = UnixPathOf(program);
    if (!unixPrefix || !unixWine || !unixProgram)
        return std::nullopt;
    return Quoted(envProgram) + u" " + Quoted(u"WINEPREFIX=" + *unixPrefix) + u" " +
           Quoted(*unixWine) + u" " + Quoted(*unixProgram);
}
