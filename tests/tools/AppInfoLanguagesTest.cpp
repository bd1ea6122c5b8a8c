// The pack tool's checks of the APPINFO sections of the wizard's languages.
#include "PackChecks.h"

#include <gtest/gtest.h>

namespace {

std::vector<TDiagnostic> Check(std::string_view text, std::vector<std::string> languages) {
    return CheckAppInfoLanguages(
        u"APPINFO", {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, languages);
}

} // namespace

TEST(AppInfoLanguagesTest, SectionsNamesAndPlaceholders) {
    const std::vector<std::string> languages{"en", "de", "pt-BR", "ja"};
    struct Case {
        const char* text;
        std::vector<std::pair<TSeverity, int>> findings; // severity, line
    } const cases[] = {
        {"[General]\nProductName=P\n", {}},
        {"[General.de]\nProductName=P\n[Texts.pt-br]\nButtonNext=&Seguinte\n", {}},
        {"[General.xx]\nProductName=P\n", {{TSeverity::Warning, 1}}},
        {"[Texts.zz]\nButtonNext=x\n", {{TSeverity::Warning, 1}}},
        {"[Texts.de]\nNoSuchText=x\n", {{TSeverity::Warning, 2}}},
        // The product's name dropped from the title: an error; kept: none.
        {"[Texts.ja]\nWelcomeTitle=ようこそ\n", {{TSeverity::Error, 2}}},
        {"[Texts.ja]\nWelcomeTitle={Product} へようこそ\n", {}},
        // Both placeholders of the refusal: one missing is one error.
        {"[Texts.de]\nBrowseRefused=\"{Folder}\" geht nicht\n", {{TSeverity::Error, 2}}},
        // Keys of [General.<tag>] are not text names.
        {"[General.de]\nWindowTitle=x\n", {}},
    };
    for (const Case& c : cases) {
        const auto found = Check(c.text, languages);
        std::vector<std::pair<TSeverity, int>> got;
        for (const TDiagnostic& d : found)
            got.emplace_back(d.severity, d.line);
        EXPECT_EQ(got, c.findings) << c.text;
    }
    // Without the stub's languages the tags are not judged.
    EXPECT_TRUE(Check("[General.xx]\nProductName=P\n", {}).empty());
    // A finding says what to do.
    const auto found = Check("[Texts.de]\nCancelQuestion=Abbrechen?\n", languages);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].message.find(u"{ProductName}"), Text::npos);
}
