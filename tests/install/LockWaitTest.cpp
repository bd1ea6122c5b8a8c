// The pauses of the wait for a held file, and how a holder is named.
#include "install/LockWait.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

TEST(LockWaitTest, PausesGrowToTheLongestAndAddUpToTheWait) {
    const std::vector<uint32_t> pauses = LockPauses();
    ASSERT_GE(pauses.size(), 6u);
    const std::vector<uint32_t> first(pauses.begin(), pauses.begin() + 6);
    EXPECT_EQ(first, (std::vector<uint32_t>{10, 20, 40, 80, 160, 250}));
    EXPECT_EQ(std::accumulate(pauses.begin(), pauses.end(), uint64_t{0}), kLockWaitMilliseconds);
    for (size_t i = 0; i < pauses.size(); ++i) {
        EXPECT_GT(pauses[i], 0u) << i;
        EXPECT_LE(pauses[i], kLongestLockPauseMilliseconds) << i;
        if (i > 0 && i + 1 < pauses.size()) {
            EXPECT_GE(pauses[i], pauses[i - 1]) << i;
        }
    }
    // 10 + 20 + 40 + 80 + 160 = 310 ms, then 18 pauses of 250 ms and one of 190 ms.
    EXPECT_EQ(pauses.size(), 24u);
    EXPECT_EQ(pauses.back(), 190u);
}

TEST(LockWaitTest, HolderIsNamedByItsFileAndItsOwnName) {
    const struct {
        const char16_t* file;
        const char16_t* app;
        const char* shown;
    } cases[] = {
        {u"terminal64.exe", u"MetaTrader 5", "terminal64.exe (MetaTrader 5)"},
        {u"terminal.exe", u"", "terminal.exe"},
        {u"", u"Windows Explorer", "Windows Explorer"},
        {u"notepad.exe", u"notepad.exe", "notepad.exe"},
        {u"", u"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToUtf8(HolderDisplayName(c.file, c.app)), c.shown) << c.shown;
}

} // namespace
