#include "Manifest.h"

#include <array>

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

namespace {

struct TSubfolderRow {
    TextView type;
    TextView newLayout;
    TextView oldLayout;
};

constexpr std::array<TSubfolderRow, 11> kSubfolders{{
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
    {u"other", u"", u""},
}};

} // namespace

Text SubfolderForType(TextView type, TFolderLayout layout) {
    const bool isNew = layout == TFolderLayout::NewLayout;
    for (const TSubfolderRow& row : kSubfolders)
        if (row.type == type)
            return Text(isNew ? row.newLayout : row.oldLayout);
    return isNew ? Text(u"MQL4") : Text();
}
