#include "PackageState.h"
#include "base/Catalogue.h"

#include <algorithm>
#include <charconv>
#include <tuple>

TPackageState JudgePackageState(std::span<const TFileMatch> files) {
    size_t present = 0, current = 0, foreign = 0;
    for (const TFileMatch match : files) {
        present += match != TFileMatch::Missing;
        current += match == TFileMatch::ThisPackage;
        foreign += match == TFileMatch::Foreign;
    }
    if (present == 0)
        return TPackageState::NotInstalled;
    if (current == files.size())
        return TPackageState::Installed;
    // Files of an earlier release and no file of unknown bytes.
    if (foreign == 0 && present > current)
        return TPackageState::EarlierRelease;
    return TPackageState::OtherVersion;
}

bool HoldsProduct(TPackageState state) {
    return state != TPackageState::NotInstalled;
}

bool RemovesFile(TFileMatch match) {
    return match == TFileMatch::ThisPackage || match == TFileMatch::EarlierRelease;
}

std::string FormatReleaseRecord(std::span<const TReleaseFile> files) {
    std::string record;
    for (const TReleaseFile& file : files)
        record += std::to_string(file.Size) + " " + ToUtf8(DigestText(file.Digest)) + " " +
                  ToUtf8(file.Name) + "\n";
    return record;
}

std::vector<TReleaseFile> ParseReleaseRecord(std::string_view record) {
    std::vector<TReleaseFile> files;
    while (!record.empty()) {
        const size_t end = std::min(record.find('\n'), record.size());
        std::string_view line = record.substr(0, end);
        record.remove_prefix(std::min(end + 1, record.size()));
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const size_t space = line.find(' ');
        if (space == std::string_view::npos || line.size() < space + 1 + 64 + 1 ||
            line[space + 1 + 64] != ' ')
            continue;
        TReleaseFile file;
        const auto [end1, error] = std::from_chars(line.data(), line.data() + space, file.Size);
        if (error != std::errc() || end1 != line.data() + space)
            continue;
        if (!ParseDigestText(FromUtf8(line.substr(space + 1, 64)), file.Digest))
            continue;
        file.Name = FromUtf8(line.substr(space + 1 + 64 + 1));
        files.push_back(std::move(file));
    }
    return files;
}

namespace {

// Orders the files by size alone, for the searches by size.
struct TBySize {
    bool operator()(const TReleaseFile& a, uint64_t size) const { return a.Size < size; }
    bool operator()(uint64_t size, const TReleaseFile& a) const { return size < a.Size; }
};

} // namespace

TEarlierReleases::TEarlierReleases(std::vector<TReleaseFile> files) : files_(std::move(files)) {
    std::sort(files_.begin(), files_.end(), [](const TReleaseFile& a, const TReleaseFile& b) {
        return std::tie(a.Size, a.Digest) < std::tie(b.Size, b.Digest);
    });
}

bool TEarlierReleases::HasSize(uint64_t size) const {
    return std::binary_search(files_.begin(), files_.end(), size, TBySize());
}

bool TEarlierReleases::Knows(uint64_t size, const TSha256Digest& digest) const {
    const auto range = std::equal_range(files_.begin(), files_.end(), size, TBySize());
    return std::any_of(range.first, range.second,
                       [&](const TReleaseFile& f) { return f.Digest == digest; });
}

std::vector<Text> CreatedFolders(TextView fileName) {
    std::vector<Text> folders;
    size_t cut = fileName.find_last_of(u'\\');
    while (cut != TextView::npos && cut > 0) {
        if (fileName[cut - 1] != u'\\')
            folders.emplace_back(fileName.substr(0, cut));
        cut = fileName.find_last_of(u'\\', cut - 1);
    }
    return folders;
}

Text RemovedFileLine(const Text& path) {
    return FillPlaceholders(Tx(TTextId::LogRemoved), {{u"File", path}});
}

Text KeptFileLine(const Text& path) {
    return FillPlaceholders(Tx(TTextId::LogKept), {{u"File", path}});
}

Text RemovedFolderLine(const Text& folder) {
    return FillPlaceholders(Tx(TTextId::LogRemovedFolder), {{u"Folder", folder}});
}

Text CannotRemoveFileText(const Text& path) {
    return FillPlaceholders(Tx(TTextId::CannotRemoveFile), {{u"File", path}});
}
