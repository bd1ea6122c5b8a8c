#include "InitPackage.h"

#include "PackFiles.h"
#include "PackInit.h"
#include "base/Exception.h"
#include "base/PathText.h"
#include "base/Platform.h"
#include "base/WinFile.h"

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
    for (const char16_t* name : {u"APPINFO", u"LIST", u"payload"})
        if (const Text part = JoinPath(folder, name);
            GetFileAttributesW(W(part)) != INVALID_FILE_ATTRIBUTES)
            return part;
    return Text();
}

int RunInit(const TPackOptions& options, const TToolOutput& output) {
    // The folder that holds MQL4 is the product's: its name is the product's name. Given
    // the MQL4 folder itself, that is the folder around it.
    const Text from = FullPathName(options.from);
    if (!FolderExists(from))
        ListFolder(from, u"folder"); // raises why: missing, unreadable, or a file
    Text root = from;
    Text productFolder = from;
    if (FolderExists(JoinPath(from, u"MQL4")))
        root = JoinPath(from, u"MQL4");
    else if (UpperCase(LastLevel(from)) == u"MQL4")
        productFolder = ExtractFileDir(from);
    const Text name = options.name.empty() ? LastLevel(productFolder) : options.name;
    if (name.empty())
        throw Exception(FormatText(u"The folder \"%s\" gives no product name: name it with --name",
                                   {productFolder}));

    const Text package = FullPathName(options.init);
    if (UpperCase(IncludeTrailingDelimiter(package))
            .starts_with(UpperCase(IncludeTrailingDelimiter(root))))
        throw Exception(FormatText(u"The package folder \"%s\" lies inside \"%s\", the folder it "
                                   u"is made from: choose a folder outside it",
                                   {options.init, root}));
    const Text appinfo = JoinPath(options.init, u"APPINFO");
    const Text list = JoinPath(options.init, u"LIST");
    const Text payload = JoinPath(options.init, u"payload");
    if (const Text part = PackagePartIn(options.init); !options.force && !part.empty())
        throw Exception(FormatText(u"The folder \"%s\" already holds a package (\"%s\"): "
                                   u"add --force to replace it",
                                   {options.init, part}));

    // Everything is read and planned before anything is written.
    std::vector<TVendorFile> files;
    std::vector<TLeftOut> links;
    CollectFiles(root, Text(), files, links);
    TPackagePlan plan = PlanPackage(files);
    plan.leftOut.insert(plan.leftOut.end(), links.begin(), links.end());
    for (const TLeftOut& file : plan.leftOut)
        output.Err(u"orvane-pack: left out \"" + JoinPath(root, file.path) + u"\": " + file.reason);
    if (plan.entries.empty())
        throw Exception(FormatText(u"\"%s\" holds no file in a folder of the type table "
                                   u"(Experts, Indicators, Scripts, ...): nothing to package",
                                   {root}));

    MakeFolders(FullPathName(payload));
    if (options.force)
        for (const TFolderEntry& entry : ListFolder(payload, u"payload folder")) {
            const Text old = JoinPath(payload, entry.name);
            if (!entry.folder &&
                (!SetFileAttributesW(W(old), FILE_ATTRIBUTE_NORMAL) || !DeleteFileW(W(old))))
                throw Exception(FormatText(u"Cannot replace the payload file \"%s\". %s",
                                           {old, LastErrorText()}));
        }
    WriteWholeFile(appinfo, Utf8WithByteOrderMark(ComposeAppInfo(name)));
    WriteWholeFile(list, Utf8WithByteOrderMark(ComposeList(plan.entries)));
    for (const TPackageEntry& entry : plan.entries) {
        const Text source = JoinPath(root, entry.source);
        const Text target = JoinPath(payload, entry.resourceName);
        if (!CopyFileW(W(source), W(target), FALSE))
            throw Exception(
                FormatText(u"Cannot copy \"%s\" to \"%s\". %s", {source, target, LastErrorText()}));
        // A read-only source must not make a payload file that --force cannot replace.
        SetFileAttributesW(W(target), FILE_ATTRIBUTE_NORMAL);
    }
    output.Out(u"orvane-pack: made the package \"" + options.init + u"\" for \"" + name +
               u"\" from \"" + root + u"\":");
    output.Out(DescribePlan(plan));

    // The checks of --check, on what was just written.
    TPackOptions check;
    check.mode = TPackMode::Check;
    check.appinfo = appinfo;
    check.list = list;
    check.payload = payload;
    check.strict = options.strict;
    return RunPack(check, output);
}
