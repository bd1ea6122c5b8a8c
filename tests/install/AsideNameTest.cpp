// Names of old files renamed aside, and the pattern by which later runs know them.
#include "install/AsideName.h"

#include <gtest/gtest.h>

namespace {

TEST(AsideNameTest, NameSaysWhatItIs) {
    EXPECT_EQ(ToUtf8(AsideFileName(u"Pilot-Pack.dll", 0x123456789abcdef0ull)),
              "Pilot-Pack.dll.~orv56789abcdef0.old");
    EXPECT_EQ(ToUtf8(AsideFileName(u"a", 0)), "a.~orv000000000000.old");
    for (const uint64_t tag : {0ull, 1ull, 0xffffffffffffffffull, 0x9e3779b97f4a7c15ull})
        EXPECT_TRUE(IsAsideFileName(AsideFileName(u"Pilot-Pack.dll", tag))) << tag;
}

TEST(AsideNameTest, OnlyTheExactPatternIsOurs) {
    for (const Text name : {u"x.~orv0123456789ab.old", u"Pilot Pack.ex4.~orvabcdefabcdef.old",
                            u"~orv0123456789ab.tmp.~orv0123456789ab.old"})
        EXPECT_TRUE(IsAsideFileName(name)) << ToUtf8(name);
    for (const Text name :
         {u".~orv0123456789ab.old", u"x.~orv0123456789AB.old", u"x.~orv0123456789a.old",
          u"x.~orv0123456789abc.old", u"x.~orv0123456789ag.old", u"x.~orv0123456789ab.old.txt",
          u"x.~orv0123456789ab.OLD", u"x~orv0123456789ab.old", u"x.orv0123456789ab.old",
          u"~orv0123456789ab.tmp", u"Pilot-Pack.dll", u""})
        EXPECT_FALSE(IsAsideFileName(name)) << ToUtf8(name);
}

} // namespace
