// The resources really carried by the built wizard executable, read back from the file.
#include "base/DeltaBitmap.h"
#include "base/WinSystem.h"
#include "tests/support/TestDpi.h"
#include "toolkit/Controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

#pragma pack(push, 2)
struct GroupIconEntry {
    BYTE width, height, colorCount, reserved;
    WORD planes, bitCount;
    DWORD bytesInRes;
    WORD id;
};
struct GroupIconHeader {
    WORD reserved, type, count;
};
#pragma pack(pop)

class WizardExecutable : public testing::Test {
protected:
    void SetUp() override {
        module = wizard_.Get();
        ASSERT_NE(module, nullptr);
    }
    // Names may be integer identifiers (MAKEINTRESOURCE), so the resource is looked up
    // here directly.
    std::span<const uint8_t> Bytes(const wchar_t* name, const wchar_t* type) {
        HRSRC info = FindResourceW(module, name, type);
        HGLOBAL data = info ? LoadResource(module, info) : nullptr;
        const void* bytes = data ? LockResource(data) : nullptr;
        if (!bytes) {
            ADD_FAILURE() << "resource missing";
            return {};
        }
        return {static_cast<const uint8_t*>(bytes), SizeofResource(module, info)};
    }
    TResourceModule wizard_{FromW(ORV_WIZARD_EXE)};
    HMODULE module = nullptr;
};

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

TEST_F(WizardExecutable, ManifestAsksForAdministratorCommonControls6AndDpiAwareness) {
    const auto bytes = Bytes(MAKEINTRESOURCEW(1), RT_MANIFEST);
    const std::string xml(bytes.begin(), bytes.end());
    EXPECT_NE(xml.find("name=\"Microsoft.Windows.Common-Controls\""), std::string::npos);
    EXPECT_NE(xml.find("version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(xml.find("publicKeyToken=\"6595b64144ccf1df\""), std::string::npos);
    EXPECT_NE(xml.find("level=\"requireAdministrator\""), std::string::npos);
    EXPECT_NE(xml.find("uiAccess=\"false\""), std::string::npos);
    // Drawn for the DPI of its monitor (per monitor v2), on older Windows for the system's.
    for (const char* element : kDpiAwarenessElements)
        EXPECT_NE(xml.find(element), std::string::npos) << element;
}

TEST_F(WizardExecutable, ManifestListsWindows7To11AsSupported) {
    const auto bytes = Bytes(MAKEINTRESOURCEW(1), RT_MANIFEST);
    const std::string xml(bytes.begin(), bytes.end());
    EXPECT_NE(xml.find("<compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\">"),
              std::string::npos);
    for (const char* id : {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
                           "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
                           "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
                           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) // Windows 10 and 11
        EXPECT_NE(xml.find(std::string("<supportedOS Id=\"") + id + "\"/>"), std::string::npos)
            << id;
}

TEST_F(WizardExecutable, IconHasFiveSquareImagesWith32BitsAndAlpha) {
    const auto group = Bytes(L"MAINICON", RT_GROUP_ICON);
    ASSERT_GE(group.size(), sizeof(GroupIconHeader));
    const auto* header = reinterpret_cast<const GroupIconHeader*>(group.data());
    ASSERT_EQ(header->count, 5);
    const auto* entries = reinterpret_cast<const GroupIconEntry*>(header + 1);
    const int sizes[] = {64, 48, 32, 24, 16};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(sizes[i]);
        EXPECT_EQ(entries[i].width, sizes[i]);
        EXPECT_EQ(entries[i].height, sizes[i]);
        EXPECT_EQ(entries[i].bitCount, 32);
        const auto image = Bytes(MAKEINTRESOURCEW(entries[i].id), RT_ICON);
        const auto* info = reinterpret_cast<const BITMAPINFOHEADER*>(image.data());
        ASSERT_EQ(info->biBitCount, 32);
        // Some pixels transparent, some opaque: the alpha channel is used.
        const auto* pixels = reinterpret_cast<const uint8_t*>(info + 1);
        bool transparent = false, opaque = false;
        for (int p = 0; p < sizes[i] * sizes[i]; ++p) {
            transparent |= pixels[p * 4 + 3] == 0;
            opaque |= pixels[p * 4 + 3] == 255;
        }
        EXPECT_TRUE(transparent && opaque);
    }
}

TEST_F(WizardExecutable, BannerIsAJpegOf165By315) {
    const auto jpeg = Bytes(L"BANNER", MAKEINTRESOURCEW(10));
    ASSERT_GE(jpeg.size(), 2u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    TImage image(nullptr, nullptr, {0, 0, 0, 0});
    image.LoadFromBytes(jpeg);
    EXPECT_EQ(image.PictureWidth(), 165);
    EXPECT_EQ(image.PictureHeight(), 315);
}

// The bitmap the wizard draws at start-up instead of decoding the JPEG: the compact form of
// base/DeltaBitmap.h, far smaller than the plain 24-bit bitmap (156,280 bytes), holding
// exactly the JPEG's pixels as the platform decodes them.
TEST_F(WizardExecutable, BannerBitmapHoldsTheDecodedJpegPixels) {
    const auto dib = Bytes(L"BANNER", RT_BITMAP);
    ASSERT_GE(dib.size(), sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib.data(), sizeof(header));
    EXPECT_EQ(header.biSize, sizeof(header));
    EXPECT_EQ(header.biPlanes, 1);
    EXPECT_EQ(header.biBitCount, 24);
    EXPECT_EQ(header.biCompression, kDeltaBitmapCompression);
    ASSERT_EQ(header.biWidth, 165);
    ASSERT_EQ(header.biHeight, -315); // top-down
    EXPECT_EQ(header.biSizeImage, dib.size() - sizeof(header));
    const size_t stride = (165 * 3 + 3) & ~size_t{3};
    EXPECT_LT(dib.size(), (sizeof(header) + stride * 315) / 3);
    const auto stored = DecodeDeltaBitmap({dib.data(), dib.size()});
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->width, 165);
    ASSERT_EQ(stored->height, 315);

    const TPicturePixels jpeg = DecodePicture(Bytes(L"BANNER", MAKEINTRESOURCEW(10)));
    ASSERT_EQ(jpeg.width, 165);
    ASSERT_EQ(jpeg.height, 315);
    size_t differing = 0, colours = 0;
    std::vector<uint32_t> seen;
    for (int y = 0; y < 315; ++y)
        for (int x = 0; x < 165; ++x) {
            const uint8_t* pixel = stored->bgr.data() + (size_t(y) * 165 + x) * 3;
            const uint8_t* decoded = jpeg.bgrx.data() + (size_t(y) * 165 + x) * 4;
            differing += std::memcmp(pixel, decoded, 3) != 0;
            seen.push_back(pixel[0] | pixel[1] << 8 | pixel[2] << 16);
        }
    EXPECT_EQ(differing, 0u);
    std::sort(seen.begin(), seen.end());
    colours = static_cast<size_t>(std::unique(seen.begin(), seen.end()) - seen.begin());
    EXPECT_GT(colours, 100u); // a picture, not a filled area
}

TEST_F(WizardExecutable, SamplePackageIsStoredByteForByte) {
    const std::string dir = ORV_SAMPLE_DIR;
    const std::pair<const wchar_t*, std::string> files[] = {
        {L"appinfo", "APPINFO"}, {L"list", "LIST"},         {L"ea1", "payload/EA1"},
        {L"EA2", "payload/EA2"}, {L"dll1", "payload/DLL1"}, {L"File1", "payload/FILE1"},
    };
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(file);
        const auto stored = Bytes(name, MAKEINTRESOURCEW(10));
        const auto expected = ReadFile(dir + "/" + file);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.end()), expected);
    }
    EXPECT_EQ(Bytes(L"ea1", MAKEINTRESOURCEW(10)).size(), 1200u);
    EXPECT_EQ(Bytes(L"file1", MAKEINTRESOURCEW(10)).size(), 25u);
}
