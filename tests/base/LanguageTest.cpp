// The choice of the wizard's language from the display language's locale name.
#include "base/Language.h"

#include <gtest/gtest.h>

TEST(LanguageTest, WholeNameThenLanguageThenEnglish) {
    const std::vector<std::string> available{"en",      "de",      "pt-BR", "pt-PT",  "zh-Hans",
                                             "zh-Hant", "sr-Latn", "ar",    "es-419", "es"};
    struct Case {
        const char* locale; // as LCIDToLocaleName gives it for the language ID
        const char* chosen;
    } const cases[] = {
        {"de-DE", "de"},      // 0x0407: the language
        {"de-AT", "de"},      // 0x0C07
        {"pt-BR", "pt-BR"},   // 0x0416: the whole name
        {"pt-PT", "pt-PT"},   // 0x0816
        {"PT-br", "pt-BR"},   // letter case does not matter
        {"es-MX", "es"},      // 0x080A: the language without region before es-419
        {"es-419", "es-419"}, // 0x580A
        {"zh-CN", "zh-Hans"}, // 0x0804
        {"zh-SG", "zh-Hans"}, // 0x1004
        {"zh-TW", "zh-Hant"}, // 0x0404
        {"zh-HK", "zh-Hant"}, // 0x0C04
        {"zh-MO", "zh-Hant"}, // 0x1404
        {"zh-Hant-TW", "zh-Hant"},
        {"sr-Latn-RS", "sr-Latn"}, // 0x241A
        {"sr-Cyrl-RS", "en"},      // 0x281A: Latin never stands in for Cyrillic
        {"ar-SA", "ar"},           // 0x0401
        {"ar-EG", "ar"},           // 0x0C01
        {"ja-JP", "en"},           // 0x0411 without Japanese: English
        {"en-GB", "en"},           // 0x0809
        {"", "en"},
        {"x-unknown", "en"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseLanguage(c.locale, available), c.chosen) << c.locale;

    // The Chinese pair never stands in for each other.
    const std::vector<std::string> simplifiedOnly{"en", "zh-Hans"};
    EXPECT_EQ(ChooseLanguage("zh-TW", simplifiedOnly), "en");
    EXPECT_EQ(ChooseLanguage("zh-CN", simplifiedOnly), "zh-Hans");
    const std::vector<std::string> traditionalOnly{"en", "zh-Hant"};
    EXPECT_EQ(ChooseLanguage("zh-CN", traditionalOnly), "en");
    EXPECT_EQ(ChooseLanguage("zh-HK", traditionalOnly), "zh-Hant");
    // Portuguese of Portugal takes Brazil's when there is no other.
    const std::vector<std::string> brazilOnly{"en", "pt-BR"};
    EXPECT_EQ(ChooseLanguage("pt-PT", brazilOnly), "pt-BR");
    const std::vector<std::string> cyrillic{"en", "sr"};
    EXPECT_EQ(ChooseLanguage("sr-Cyrl-RS", cyrillic), "sr");
    EXPECT_EQ(ChooseLanguage("sr-Latn-RS", cyrillic), "en");
}

TEST(LanguageTest, DirectionAndBreaks) {
    for (const char* tag : {"ar", "fa", "he", "ur", "ar-SA"})
        EXPECT_TRUE(IsRightToLeft(tag)) << tag;
    for (const char* tag : {"en", "de", "ru", "zh-Hans", "hi", "tr"})
        EXPECT_FALSE(IsRightToLeft(tag)) << tag;
    EXPECT_EQ(BreakRuleOf("ja"), TBreakRule::Ideographic);
    EXPECT_EQ(BreakRuleOf("zh-Hant"), TBreakRule::Ideographic);
    EXPECT_EQ(BreakRuleOf("ko"), TBreakRule::Spaces);
    EXPECT_EQ(BreakRuleOf("th"), TBreakRule::Dictionary);
    EXPECT_EQ(BreakRuleOf("de"), TBreakRule::Spaces);
    EXPECT_EQ(FontFacesFor("ja").back(), u"Noto Sans CJK JP");
    EXPECT_EQ(FontFacesFor("zh-TW").back(), u"Noto Sans CJK TC");
    EXPECT_EQ(FontFacesFor("zh-Hans").back(), u"Noto Sans CJK SC");
}
