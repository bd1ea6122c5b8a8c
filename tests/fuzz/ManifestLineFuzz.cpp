// libFuzzer target: the manifest line parser, its inverse and the folder layouts.
//
// Properties, for any line L of length 1 or more:
//   - the type is the part of L before its first ":" (no ":" in it), the resource name
//     holds no space, the file name is everything after L's first space (all of L
//     without one);
//   - JoinManifestLine(ParseManifestLine(L)) exists and splits into the same entry;
//   - the join gives L itself when L holds no space, when L holds no ":" and does not begin
//     with a space, when L's first space comes before its first ":", and when L reads
//     "type:resource file" with a non-empty type and resource name;
// and for any three texts taken as an entry: a line that the join gives splits into that
// entry. The subfolder of any type is relative, without a delimiter at either end, and
// lies under "MQL4" (new layout) or "experts" (old layout) unless it is empty, or beside
// them for templates ("templates") and sounds ("Sounds"); under "MQL5" for MT5 but for
// "other" and "sound"; only sounds stay out of data folders.
#include "FuzzSupport.h"
#include "install/Manifest.h"

namespace {

constexpr char16_t kAlphabet[] = {u'a',  u'b', u'e', u':', u':', u' ', u' ',   u'\t',
                                  u'\\', u'.', u'x', u'1', u'|', u'|', 0xD800, 0x00FC};

bool StartsWith(TextView text, TextView prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

void CheckLine(const Text& line) {
    const TManifestEntry entry = ParseManifestLine(line);
    const size_t colon = line.find(u':');
    const size_t space = line.find(u' ');
    FUZZ_CHECK(entry.type == (colon == Text::npos ? Text() : line.substr(0, colon)), "line", line,
               "type", entry.type);
    FUZZ_CHECK(entry.resourceName.find(u' ') == Text::npos, "line", line);
    FUZZ_CHECK(entry.fileName == (space == Text::npos ? line : line.substr(space + 1)), "line",
               line, "file", entry.fileName);
    if (!entry.resourceName.empty()) {
        const Text after = colon == Text::npos ? line : line.substr(colon + 1);
        FUZZ_CHECK(StartsWith(after, entry.resourceName + u' '), "line", line);
    }

    const std::optional<Text> joined = JoinManifestLine(entry);
    FUZZ_CHECK(joined.has_value(), "line", line);
    FUZZ_CHECK(!joined->empty() && ParseManifestLine(*joined) == entry, "line", line, "joined",
               *joined);

    const bool packerForm = colon != Text::npos && colon > 0 && !entry.resourceName.empty() &&
                            space == colon + 1 + entry.resourceName.size();
    const bool givesItself = space == Text::npos || (colon == Text::npos && line[0] != u' ') ||
                             (colon != Text::npos && space < colon) || packerForm;
    if (givesItself)
        FUZZ_CHECK(*joined == line, "line", line, "joined", *joined);
}

void CheckEntry(const TManifestEntry& entry) {
    if (const std::optional<Text> joined = JoinManifestLine(entry))
        FUZZ_CHECK(!joined->empty() && ParseManifestLine(*joined) == entry, "type", entry.type,
                   "resource", entry.resourceName, "file", entry.fileName, "joined", *joined);
}

void CheckSubfolder(const Text& type) {
    // Templates and sounds lie beside the programs, the same folder in both MT4 layouts.
    const bool beside = type == u"template" || type == u"sound";
    const Text besideFolder = type == u"template" ? u"templates" : u"Sounds";
    for (const TFolderLayout layout : {TFolderLayout::NewLayout, TFolderLayout::OldLayout}) {
        const Text folder = SubfolderForType(type, layout);
        if (folder.empty())
            continue;
        FUZZ_CHECK(folder.front() != u'\\' && folder.back() != u'\\', "type", type);
        if (beside)
            FUZZ_CHECK(folder == besideFolder, "type", type, "folder", folder);
        else
            FUZZ_CHECK(
                StartsWith(folder, layout == TFolderLayout::NewLayout ? u"MQL4" : u"experts"),
                "type", type, "folder", folder);
    }
    if (type != u"other")
        FUZZ_CHECK(!SubfolderForType(type, TFolderLayout::NewLayout).empty(), "type", type);

    // Sounds only into installation folders; every other text into data folders too.
    FUZZ_CHECK(WrittenIntoDataFolder(type) == (type != u"sound"), "type", type);

    // MT5: one layout whatever the folder layout, always under "MQL5" but for "other" and
    // "sound"; MT4 is the two-layout table.
    const Text mt5 = SubfolderForType(type, TPlatform::MT5, TFolderLayout::NewLayout);
    FUZZ_CHECK(mt5 == SubfolderForType(type, TPlatform::MT5, TFolderLayout::OldLayout), "type",
               type);
    FUZZ_CHECK(type == u"other"   ? mt5.empty()
               : type == u"sound" ? mt5 == u"Sounds"
                                  : StartsWith(mt5, u"MQL5"),
               "type", type, "folder", mt5);
    FUZZ_CHECK(mt5.empty() || mt5.back() != u'\\', "type", type);
    for (const TFolderLayout layout : {TFolderLayout::NewLayout, TFolderLayout::OldLayout})
        FUZZ_CHECK(SubfolderForType(type, TPlatform::MT4, layout) == SubfolderForType(type, layout),
                   "type", type);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input({data, size});
    const bool raw = input.Byte() & 1;
    const Text text =
        raw ? input.RawText() : input.AlphabetText(TextView(kAlphabet, std::size(kAlphabet)));
    if (!text.empty())
        CheckLine(text);

    // The same text cut at "|" into type, resource name and file name.
    TManifestEntry entry;
    Text* fields[] = {&entry.type, &entry.resourceName, &entry.fileName};
    size_t field = 0;
    for (char16_t ch : text) {
        if (ch == u'|' && field < 2)
            ++field;
        else
            *fields[field] += ch;
    }
    CheckEntry(entry);
    CheckSubfolder(entry.type);
    // Every row of both tables, and the type with each row's type in front of it.
    for (const TPlatform platform : {TPlatform::MT4, TPlatform::MT5})
        for (TextView type : ManifestTypes(platform)) {
            CheckSubfolder(Text(type));
            CheckSubfolder(Text(type) + entry.type);
        }
    return 0;
}
