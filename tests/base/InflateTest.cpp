// The inflater against what gzip writes, and against damaged input.
#include "base/Inflate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes compressed by the system's gzip at the level.
std::vector<uint8_t> Gzip(const std::vector<uint8_t>& bytes, const char* level) {
    const fs::path dir = fs::temp_directory_path();
    const fs::path in = dir / ("orv-inflate-" + std::to_string(::getpid()) + ".bin");
    {
        std::ofstream out(in, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    const std::string command =
        "gzip " + std::string(level) + " -n -c '" + in.string() + "' > '" + in.string() + ".gz'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::vector<uint8_t> gz = ReadBytes(in.string() + ".gz");
    fs::remove(in);
    fs::remove(in.string() + ".gz");
    return gz;
}

} // namespace

// Texts, random bytes (stored blocks), long runs (long distances and lengths), nothing.
TEST(InflateTest, GivesBackWhatGzipCompressed) {
    std::mt19937 random(7);
    std::vector<std::vector<uint8_t>> inputs;
    inputs.push_back({});
    inputs.push_back(ReadBytes(ORV_ENGLISH_TEXTS));
    std::vector<uint8_t> noise(70000);
    for (uint8_t& b : noise)
        b = static_cast<uint8_t>(random());
    inputs.push_back(noise);
    std::vector<uint8_t> runs;
    for (int i = 0; i < 200000; ++i)
        runs.push_back(static_cast<uint8_t>("abcabcabd"[i % 9] + (i / 40000)));
    inputs.push_back(runs);
    for (const char* level : {"-1", "-6", "-9"})
        for (const auto& input : inputs) {
            const auto out = Gunzip(Gzip(input, level), 1 << 20);
            ASSERT_TRUE(out) << level << " " << input.size();
            EXPECT_EQ(*out, input);
        }
}

// Stored blocks as the pack tool writes them: nothing, one block, several (65535 bytes
// each), read back by the inflater and by the system's gzip.
TEST(InflateTest, StoredMembersReadBack) {
    std::mt19937 random(7);
    for (const size_t size : {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{200001}}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> input(size);
        for (uint8_t& byte : input)
            byte = static_cast<uint8_t>(random());
        const std::vector<uint8_t> gz = GzipStored(input);
        EXPECT_EQ(gz.size(), 18 + input.size() + 5 * std::max<size_t>(1, (size + 65534) / 65535));
        const auto out = Gunzip(gz, 1 << 20);
        ASSERT_TRUE(out);
        EXPECT_EQ(*out, input);
        const fs::path file =
            fs::temp_directory_path() / ("orv-stored-" + std::to_string(::getpid()) + ".gz");
        {
            std::ofstream write(file, std::ios::binary);
            write.write(reinterpret_cast<const char*>(gz.data()),
                        static_cast<std::streamsize>(gz.size()));
        }
        EXPECT_EQ(std::system(("gzip -t '" + file.string() + "'").c_str()), 0);
        fs::remove(file);
    }
}

TEST(InflateTest, RefusesDamagedInput) {
    const std::vector<uint8_t> text = ReadBytes(ORV_ENGLISH_TEXTS);
    const std::vector<uint8_t> gz = Gzip(text, "-9");
    // Too large for the limit.
    EXPECT_FALSE(Gunzip(gz, text.size() - 1));
    EXPECT_TRUE(Gunzip(gz, text.size()));
    // Cut anywhere.
    for (size_t n = 0; n < gz.size(); n += 7)
        EXPECT_FALSE(Gunzip({gz.data(), n}, 1 << 20)) << n;
    // Any bit flipped: the stream or the CRC notices (never a crash, never the wrong text).
    for (size_t i = 0; i < gz.size(); ++i) {
        std::vector<uint8_t> bad = gz;
        bad[i] ^= static_cast<uint8_t>(1u << (i % 8));
        const auto out = Gunzip(bad, 1 << 20);
        if (out) {
            EXPECT_EQ(*out, text) << i; // only the header's time and flags may change
        }
    }
    EXPECT_EQ(Crc32({reinterpret_cast<const uint8_t*>("123456789"), 9}), 0xCBF43926u);
}
