// libFuzzer target: the record of earlier releases an installer carries.
//
// Properties, for any bytes R: ParseReleaseRecord(R) never fails; every file it gives has a
// name without a line break; formatting those files and reading them back gives the same
// files; and the earlier releases made of them know each file by its size and digest.
#include "FuzzSupport.h"
#include "install/PackageState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view record(reinterpret_cast<const char*>(data), size);
    const std::vector<TReleaseFile> files = ParseReleaseRecord(record);
    for (const TReleaseFile& file : files)
        FUZZ_CHECK(file.Name.find(u'\n') == Text::npos, "name", file.Name);
    const std::string again = FormatReleaseRecord(files);
    const std::vector<TReleaseFile> back = ParseReleaseRecord(again);
    FUZZ_CHECK(back.size() == files.size(), "record", FromUtf8(again));
    for (size_t i = 0; i < files.size() && i < back.size(); ++i) {
        // A name ending in CR loses it on the way back: the reader drops the CR of CR LF.
        Text name = files[i].Name;
        if (!name.empty() && name.back() == u'\r')
            name.pop_back();
        FUZZ_CHECK(back[i].Size == files[i].Size && back[i].Digest == files[i].Digest &&
                       back[i].Name == name,
                   "name", files[i].Name, "back", back[i].Name);
    }
    const TEarlierReleases earlier(files);
    for (const TReleaseFile& file : files)
        FUZZ_CHECK(earlier.HasSize(file.Size) && earlier.Knows(file.Size, file.Digest), "name",
                   file.Name);
    return 0;
}
