#include "InitPackage.h"

#include "PackFiles.h"
#include "PackInit.h"
#include "base/Exception.h"
#include "base/PathText.h"
#include "base/Platform.h"
#include "base/WinFile.h"

#include <set>
#include <windows.h>

namespace {

// The last level of a full path: "C:\Vendor\MQL4" gives "MQL4", "C:\" nothing.
Text LastLevel(const Text& path) {
    Text trimmed = path;
    while (!trimmed.empty() && (trimmed.back() == u'\\' || trimmed.back() == u'/'))
        trimmed.pop_back();
    const size_t cut = trimmed.find_last_of(u"\\/:");
    return cut == Text::npos ? trimmed : trimmed.substr(cut + 1);
}

// Every file below root\relative, with its path below root. Links to folders are not
// followed (a link back up would never end): they are left out with the reason.
void CollectFiles(const Text& root, const Text& relative, std::vector<TVendorFile>& files,
                  std::vector<TLeftOut>& leftOut) {
    const Text folder = relative.empty() ? root : JoinPath(root, relative);
    for (const TFolderEntry& entry : ListFolder(folder, u"folder")) {
        const Text path = relative.empty() ? entry.name : relative + u"\\" + entry.name;
        if (entry.folder && entry.link)
            leftOut.push_back({path, u"a link to a folder, which is not followed"});
        else if (entry.folder)
            CollectFiles(root, path, files, leftOut);
        else
            files.push_back({path, entry.size});
    }
}

// Creates the folder and its missing parents.
void MakeFolders(const Text& path) {
    for (size_t at = path.find(u'\\', 3); at != Text::npos; at = path.find(u'\\', at + 1))
        CreateDirectoryW(W(path.substr(0, at)), nullptr);
    if (!CreateDirectoryW(W(path), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        throw Exception(FormatText(u"Cannot make the folder \"%s\". %s", {path, LastErrorText()}));
    if (!FolderExists(path))
        throw Exception(FormatText(u"Cannot make the folder \"%s\": a file is in the way", {path}));
}

} // namespace

Text PackagePartIn(const Text& folder) {
    for (const char16_t* name : {u"APPINFO", u"LIST", u"LIST5", u"payload"})
        if (const Text part = JoinPath(folder, name);
            GetFileAttributesW(W(part)) != INVALID_FILE_ATTRIBUTES)
            return part;
    return Text();
}

int RunInit(const TPackOptions& options, const TToolOutput& output) {
    // The folder that holds MQL4 and MQL5 is the product's: its name is the product's name.
    // Given an MQL4 or MQL5 folder itself, that is the folder around it; any other folder
    // is read as an MQL4 folder.
    const Text from = FullPathName(options.from);
    if (!FolderExists(from))
        ListFolder(from, u"folder"); // raises why: missing, unreadable, or a file
    std::vector<std::pair<TPlatform, Text>> roots;
    Text productFolder = from;
    for (const TPlatform platform : {TPlatform::MT4, TPlatform::MT5})
        if (const Text inside = JoinPath(from, Text(MqlFolderName(platform))); FolderExists(inside))
            roots.emplace_back(platform, inside);
    if (roots.empty()) {
        const bool mql5 = UpperCase(LastLevel(from)) == u"MQL5";
        roots.emplace_back(mql5 ? TPlatform::MT5 : TPlatform::MT4, from);
        if (mql5 || UpperCase(LastLevel(from)) == u"MQL4")
            productFolder = ExtractFileDir(from);
    }
    // Given the folder holding MQL4 and MQL5, its "templates" and "Sounds" are read too.
    const bool readBeside = FolderExists(JoinPath(from, Text(MqlFolderName(roots[0].first))));
    const auto rootOf = [&](TPlatform platform, bool beside) {
        if (beside)
            return from;
        for (const auto& [which, root] : roots)
            if (which == platform)
                return root;
        return Text();
    };
    const Text name = options.name.empty() ? LastLevel(productFolder) : options.name;
    if (name.empty())
        throw Exception(FormatText(u"The folder \"%s\" gives no product name: name it with --name",
                                   {productFolder}));

    const Text package = FullPathName(options.init);
    for (const auto& [platform, root] : roots)
        if (UpperCase(IncludeTrailingDelimiter(package))
                .starts_with(UpperCase(IncludeTrailingDelimiter(root))))
            throw Exception(FormatText(u"The package folder \"%s\" lies inside \"%s\", the "
                                       u"folder it is made from: choose a folder outside it",
                                       {options.init, root}));
    const Text appinfo = JoinPath(options.init, u"APPINFO");
    const Text payload = JoinPath(options.init, u"payload");
    if (const Text part = PackagePartIn(options.init); !options.force && !part.empty())
        throw Exception(FormatText(u"The folder \"%s\" already holds a package (\"%s\"): "
                                   u"add --force to replace it",
                                   {options.init, part}));

    // Everything is read and planned before anything is written.
    std::vector<TVendorFile> files;
    std::vector<TLeftOut> links;
    const auto collect = [&](const Text& root, const Text& relative, TPlatform platform,
                             bool beside) {
        std::vector<TVendorFile> found;
        std::vector<TLeftOut> linked;
        CollectFiles(root, relative, found, linked);
        for (TVendorFile& file : found) {
            file.platform = platform;
            file.beside = beside;
            files.push_back(std::move(file));
        }
        for (TLeftOut& link : linked) {
            link.platform = platform;
            link.beside = beside;
            links.push_back(std::move(link));
        }
    };
    for (const auto& [platform, root] : roots)
        collect(root, Text(), platform, false);
    // Chart templates beside MQL4 are MetaTrader 4's (MetaTrader 5 keeps them below MQL5);
    // sounds beside the two folders are for each platform read.
    if (readBeside && FolderExists(JoinPath(from, u"templates")))
        collect(from, u"templates", roots[0].first, true);
    if (readBeside && FolderExists(JoinPath(from, u"Sounds")))
        for (const auto& [platform, root] : roots)
            collect(from, u"Sounds", platform, true);
    TPackagePlan plan = PlanPackage(files);
    plan.leftOut.insert(plan.leftOut.end(), links.begin(), links.end());
    for (const TLeftOut& file : plan.leftOut)
        output.Err(u"orvane-pack: left out \"" +
                   JoinPath(rootOf(file.platform, file.beside), file.path) + u"\": " + file.reason);
    // The folders read, for messages: "C:\...\MQL4" and "C:\...\MQL5".
    Text read;
    for (const auto& [platform, root] : roots)
        read += (read.empty() ? u"\"" : u" and \"") + root + u"\"";
    if (plan.entries.empty()) {
        throw Exception(FormatText(u"%s hold%s no file in a folder of the type table "
                                   u"(Experts, Indicators, Scripts, ...): nothing to package",
                                   {read, roots.size() == 1 ? u"s" : u""}));
    }

    MakeFolders(FullPathName(payload));
    const auto removeOld = [](const Text& old) {
        if (GetFileAttributesW(W(old)) != INVALID_FILE_ATTRIBUTES &&
            (!SetFileAttributesW(W(old), FILE_ATTRIBUTE_NORMAL) || !DeleteFileW(W(old))))
            throw Exception(
                FormatText(u"Cannot replace the file \"%s\". %s", {old, LastErrorText()}));
    };
    if (options.force)
        for (const TFolderEntry& entry : ListFolder(payload, u"payload folder"))
            if (!entry.folder)
                removeOld(JoinPath(payload, entry.name));
    WriteWholeFile(appinfo, Utf8WithByteOrderMark(ComposeAppInfo(name)));
    // Beside each other, LIST for MetaTrader 4's files and LIST5 for MetaTrader 5's; a
    // manifest of an earlier package that this one does not have goes, or --package would
    // pack it again.
    TPackOptions check;
    for (const TPlatform platform : {TPlatform::MT4, TPlatform::MT5}) {
        const Text list = JoinPath(options.init, Text(ManifestResourceName(platform)));
        if (plan.Has(platform)) {
            WriteWholeFile(list, Utf8WithByteOrderMark(ComposeList(plan.entries, platform)));
            (platform == TPlatform::MT5 ? check.list5 : check.list) = list;
        } else if (options.force) {
            removeOld(list);
        }
    }
    std::set<Text> copied; // a file beside MQL4 and MQL5 may be named in both manifests
    for (const TPackageEntry& entry : plan.entries) {
        const Text source = JoinPath(rootOf(entry.platform, entry.beside), entry.source);
        const Text target = JoinPath(payload, entry.resourceName);
        if (!copied.insert(entry.resourceName).second)
            continue;
        if (!CopyFileW(W(source), W(target), FALSE))
            throw Exception(
                FormatText(u"Cannot copy \"%s\" to \"%s\". %s", {source, target, LastErrorText()}));
        // A read-only source must not make a payload file that --force cannot replace.
        SetFileAttributesW(W(target), FILE_ATTRIBUTE_NORMAL);
    }
    output.Out(u"orvane-pack: made the package \"" + options.init + u"\" for \"" + name +
               u"\" from " + read + u":");
    output.Out(DescribePlan(plan));

    // The checks of --check, on what was just written.
    check.mode = TPackMode::Check;
    check.appinfo = appinfo;
    check.payload = payload;
    check.strict = options.strict;
    return RunPack(check, output);
}
