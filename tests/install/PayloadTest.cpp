// The manifest and payload resources, read from real resources: the sample package built
// into this test executable and a second package in a resource-only DLL.
#include "base/WinSystem.h"
#include "tests/support/TestFiles.h"
#include "base/Exception.h"
#include "install/Payload.h"

#include <gtest/gtest.h>

namespace {

std::string Bytes(const TPayloadView& view) {
    return std::string(reinterpret_cast<const char*>(view.data), view.size);
}

// Raises the exception of the call and gives its message.
template <typename F> std::string MessageOf(F&& call) {
    try {
        call();
    } catch (const Exception& error) {
        return ToUtf8(error.Message());
    }
    return "(no exception)";
}

// The bounds of the executable's own image in memory.
std::pair<const uint8_t*, const uint8_t*> OwnImage() {
    const auto base = reinterpret_cast<const uint8_t*>(GetModuleHandleW(nullptr));
    const auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return {base, base + nt->OptionalHeader.SizeOfImage};
}

TEST(LoadManifestTest, ReadsTheSamplePackageOfThisExecutable) {
    const TextList lines = LoadManifest();
    const std::vector<Text> expected{u"ea:ea1 Pilot-Pack.ex4", u"ea:ea2 Pilot-Pack2.ex4",
                                     u"library:dll1 Pilot-Pack.dll", u"file:file1 Pilot-Pack.txt"};
    EXPECT_EQ(lines.Items(), expected);
}

TEST(LoadManifestTest, ReadsAnotherModuleWithItsByteOrderMark) {
    TResourceModule second(ExeFolder() + u"install_second_package.dll");
    ASSERT_TRUE(second.Get());
    const TextList lines = LoadManifest(second.Get());
    // The mark is not part of the first type; the empty line stays, the final break adds none.
    const std::vector<Text> expected{u"ea:ea1 Caf\u00e9 \u20ac.ex4", u"",
                                     u"file:file1 \u00dcber\\Daten.txt"};
    EXPECT_EQ(lines.Items(), expected);
}

TEST(LoadManifestTest, ModuleWithoutListFails) {
    TResourceModule marker(ExeFolder() + u"install_marker.exe");
    ASSERT_TRUE(marker.Get());
    EXPECT_EQ(MessageOf([&] { LoadManifest(marker.Get()); }), "Resource list not found");
}

TEST(LoadManifestTest, Mt5ManifestIsReadByTheSameRules) {
    EXPECT_EQ(LoadManifest(TPlatform::MT4).Items(), LoadManifest().Items());
    const std::vector<Text> expected{u"ea:ea1 Pilot-Pack.ex5", u"library:dll1 Pilot-Pack64.dll",
                                     u"service:file1 Pilot-Watch.ex5"};
    EXPECT_EQ(LoadManifest(TPlatform::MT5).Items(), expected);

    TResourceModule second(ExeFolder() + u"install_second_package.dll");
    ASSERT_TRUE(second.Get());
    const std::vector<Text> utf8{u"ea:ea1 Caf\u00e9 \u20ac.ex5"};
    EXPECT_EQ(LoadManifest(TPlatform::MT5, second.Get()).Items(), utf8);

    TResourceModule marker(ExeFolder() + u"install_marker.exe");
    ASSERT_TRUE(marker.Get());
    EXPECT_EQ(MessageOf([&] { LoadManifest(TPlatform::MT5, marker.Get()); }),
              "Resource list5 not found");
}

TEST(PackageKindOfTest, TheManifestsOfRealModules) {
    EXPECT_EQ(PackageKindOf(), TPackageKind::Mt4AndMt5);
    TResourceModule marker(ExeFolder() + u"install_marker.exe");
    ASSERT_TRUE(marker.Get());
    EXPECT_EQ(PackageKindOf(marker.Get()), TPackageKind::Mt4Only);
}

TEST(OpenPayloadResourceTest, FindsNamesInAnyLetterCaseAsAViewOfTheImage) {
    const std::string expected = *ReadFileBytes(DataFile(u"ea1.bin"));
    ASSERT_EQ(expected.size(), 1200u);
    const TPayloadView lower = OpenPayloadResource(u"ea1");
    EXPECT_EQ(Bytes(lower), expected);
    for (const Text name : {u"EA1", u"Ea1", u"eA1"}) {
        const TPayloadView view = OpenPayloadResource(name);
        EXPECT_EQ(view.data, lower.data) << ToUtf8(name);
        EXPECT_EQ(view.size, lower.size) << ToUtf8(name);
    }
    // No copy: the bytes are where the loader mapped the executable.
    const auto [begin, end] = OwnImage();
    EXPECT_GE(lower.data, begin);
    EXPECT_LE(lower.data + lower.size, end);

    EXPECT_EQ(Bytes(OpenPayloadResource(u"file1")), "Just a text file for test");
    EXPECT_EQ(Bytes(OpenPayloadResource(u"big")), *ReadFileBytes(DataFile(u"big.bin")));
}

TEST(OpenPayloadResourceTest, EmptyResourceIsAnEmptyView) {
    EXPECT_EQ(OpenPayloadResource(u"empty").size, 0u);
}

TEST(OpenPayloadResourceTest, LooksInTheGivenModule) {
    TResourceModule second(ExeFolder() + u"install_second_package.dll");
    ASSERT_TRUE(second.Get());
    EXPECT_EQ(Bytes(OpenPayloadResource(u"ea1", second.Get())), "Just a text file for test");
    EXPECT_EQ(Bytes(OpenPayloadResource(u"FILE1", second.Get())),
              *ReadFileBytes(DataFile(u"ea1.bin")));
    EXPECT_EQ(MessageOf([&] { OpenPayloadResource(u"dll1", second.Get()); }),
              "Resource dll1 not found");
}

TEST(OpenPayloadResourceTest, MissingNamesFailWithTheNameAsWritten) {
    // The executable holds a resource numbered 5; a name never reaches it.
    ASSERT_TRUE(FindResourceW(nullptr, MAKEINTRESOURCEW(5), RT_RCDATA));
    const std::pair<Text, std::string> cases[] = {
        {u"nosuch", "Resource nosuch not found"},
        {u"NoSuch", "Resource NoSuch not found"},
        {u"", "Resource  not found"},
        {u"#5", "Resource #5 not found"},
        {u"5", "Resource 5 not found"},
        {u"ea1 ", "Resource ea1  not found"},
        {u"ea", "Resource ea not found"},
        {u"list2", "Resource list2 not found"},
    };
    for (const auto& [name, message] : cases)
        EXPECT_EQ(MessageOf([&] { OpenPayloadResource(name); }), message) << ToUtf8(name);
}

} // namespace
