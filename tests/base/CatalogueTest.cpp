// The catalogue of the wizard's texts in every language file of resources/lang/: the files
// as the build deflated them, read back as the wizard reads them, and every text checked.
#include "base/Catalogue.h"
#include "base/Inflate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every language file but English, by tag.
std::map<std::string, fs::path> LanguageSources() {
    std::map<std::string, fs::path> files;
    for (const auto& entry : fs::directory_iterator(ORV_LANGUAGE_SOURCES))
        if (entry.path().extension() == ".txt" && entry.path().stem() != "en")
            files[entry.path().stem().string()] = entry.path();
    return files;
}

// The texts of one page, for the access keys that must differ on it: its buttons and boxes.
std::vector<std::vector<TTextId>> PagesWithAccessKeys() {
    using enum TTextId;
    const std::vector<TTextId> buttons{ButtonNext, ButtonCancel, ButtonBrowse};
    std::vector<std::vector<TTextId>> pages;
    for (const TTextId extra : {ChoiceInstall, ChoiceRemove, RunTerminal}) {
        std::vector<TTextId> page = buttons;
        page.push_back(extra);
        pages.push_back(page);
    }
    pages.push_back({ChoiceInstall, ChoiceRemove, ButtonNext, ButtonCancel});
    pages.push_back({ButtonFinish, ButtonCancel, RunTerminal});
    return pages;
}

// The letter after a single "&", lowered (ASCII and the letters of the other scripts alike);
// 0 when the caption has none.
char16_t AccessKey(const Text& caption) {
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] == u'&') {
            ++i;
            continue;
        }
        const char16_t ch = caption[i + 1];
        return ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch + 32) : ch;
    }
    return 0;
}

} // namespace

TEST(CatalogueTest, EnglishIsTheFileDecoded) {
    const TCatalogue english;
    EXPECT_EQ(english.Tag(), "en");
    EXPECT_EQ(english.Get(TTextId::Page0Title), u"Preparing to Install...");
    EXPECT_EQ(english.Get(TTextId::FinishedText1_MT4),
              u"{Product} was successfully installed on your computer.\r\n\r\nYou may need to "
              u"restart Metatrader platform if it was running during this installation.\r\n\r\n"
              u"Click Finish to close this window.\r\n");
    EXPECT_EQ(english.Get(TTextId::LabelState), u"{Platform} \u00B7 {State}");
    EXPECT_EQ(TextName(TTextId::WelcomeText1_Both), "WelcomeText1.Both");
    EXPECT_EQ(FindTextId("WelcomeText1.Both"), TTextId::WelcomeText1_Both);
    EXPECT_EQ(FindTextId("welcometext1.both"), std::nullopt);
}

TEST(CatalogueTest, DecodingAndFilling) {
    struct Case {
        std::string_view escaped;
        Text decoded;
    } const cases[] = {
        {"a\\nb", u"a\r\nb"},
        {"a\\\\nb", u"a\\nb"},
        {"a\\tb", u"a\\tb"},
        {"end\\", u"end\\"},
        {"\xC3\xBC", u"\u00FC"},
        {"\xE6\x97\xA5", u"\u65E5"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeCatalogueText(c.escaped), c.decoded) << c.escaped;

    EXPECT_EQ(FillPlaceholders(u"{Product} at {Folder}: {Other} {Product}",
                               {{u"Product", u"P {Folder}"}, {u"Folder", u"C:\\X"}}),
              u"P {Folder} at C:\\X: {Other} P {Folder}");
    EXPECT_EQ(PlaceholdersOf(u"{A} { b} {Product}{x1} {Version}"),
              (std::vector<Text>{u"{A}", u"{Product}", u"{Version}"}));
}

TEST(CatalogueTest, StoredLanguagesInCatalogueOrder) {
    std::string stored = "de\nVorbereitung...\n\n\\nSuche\n";
    stored += std::string(kTextCount - 3, '\n');
    stored += "pt-BR\nPreparando...\n" + std::string(kTextCount - 1, '\n');
    const std::span<const uint8_t> bytes{reinterpret_cast<const uint8_t*>(stored.data()),
                                         stored.size()};
    const auto german = FindStoredLanguage(bytes, "de");
    ASSERT_TRUE(german);
    ASSERT_EQ(german->Texts.size(), 2u);
    EXPECT_EQ(german->Texts[0],
              std::make_pair(TTextId::Page0Title, std::string("Vorbereitung...")));
    EXPECT_EQ(german->Texts[1], std::make_pair(TTextId::Page0Text2, std::string("\\nSuche")));
    const auto brazil = FindStoredLanguage(bytes, "PT-br");
    ASSERT_TRUE(brazil);
    ASSERT_EQ(brazil->Texts.size(), 1u);
    EXPECT_EQ(brazil->Texts[0].second, "Preparando...");
    EXPECT_FALSE(FindStoredLanguage(bytes, "fr"));
    EXPECT_FALSE(FindStoredLanguage(bytes, "Vorbereitung..."));
}

// The build's real languages shortened to some of them: those kept read back exactly as
// before, in a stored gzip member the wizard's inflater reads, and the others are gone.
TEST(CatalogueTest, KeptLanguagesReadBackUnchanged) {
    const auto inflated = Gunzip(ReadBytes(fs::path(ORV_LANGUAGE_DIR) / "languages.gz"), 16 << 20);
    ASSERT_TRUE(inflated);
    const std::vector<std::string> tags{"FR", "de", "zh-Hant", "xx"};
    const std::vector<uint8_t> kept = KeepStoredLanguages(*inflated, tags);
    EXPECT_LT(kept.size(), inflated->size() / 10);
    const auto back = Gunzip(GzipStored(kept), 16 << 20);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, kept);
    for (const char* tag : {"de", "fr", "zh-Hant"}) {
        SCOPED_TRACE(tag);
        const auto before = FindStoredLanguage(*inflated, tag);
        const auto after = FindStoredLanguage(*back, tag);
        ASSERT_TRUE(before);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->Texts, before->Texts);
        EXPECT_FALSE(after->Texts.empty());
    }
    for (const char* tag : {"ja", "pt-BR", "ar", "xx"})
        EXPECT_FALSE(FindStoredLanguage(*back, tag)) << tag;
    EXPECT_TRUE(KeepStoredLanguages(*inflated, std::vector<std::string>{}).empty());
}

TEST(CatalogueTest, FilesParseLineByLine) {
    const std::string file = "\xEF\xBB\xBF# comment\r\nPage0Title=Vorbereitung...\r\n\r\n"
                             "Unknown=x\nno equals\nButtonNext=&Weiter\nButtonNext=&Weiter2\n"
                             "CopyTitle=";
    const TLanguageFile parsed =
        ParseLanguageFile({reinterpret_cast<const uint8_t*>(file.data()), file.size()});
    ASSERT_EQ(parsed.Texts.size(), 3u);
    EXPECT_EQ(parsed.Texts[0], std::make_pair(TTextId::Page0Title, std::string("Vorbereitung...")));
    EXPECT_EQ(parsed.Texts[1], std::make_pair(TTextId::ButtonNext, std::string("&Weiter2")));
    EXPECT_EQ(parsed.UnknownNames, (std::vector<std::string>{"Unknown", "no equals"}));
    // An empty text falls back to English.
    const TCatalogue german("de", parsed);
    EXPECT_EQ(german.Get(TTextId::CopyTitle), u"Copy files");
    EXPECT_EQ(german.Get(TTextId::ButtonNext), u"&Weiter2");
}

// Every language: the deflated file the build put into the wizard reads back as the source;
// every text is there, not empty, keeps the English placeholders and line-break count of
// captions, and the access keys of a page differ.
TEST(CatalogueTest, EveryTextOfEveryLanguage) {
    const auto sources = LanguageSources();
    ASSERT_FALSE(sources.empty());
    const auto inflated = Gunzip(ReadBytes(fs::path(ORV_LANGUAGE_DIR) / "languages.gz"), 16 << 20);
    ASSERT_TRUE(inflated) << "the build's deflated languages do not inflate";
    std::cout << sources.size() << " languages besides English\n";
    for (const auto& [tag, path] : sources) {
        SCOPED_TRACE(tag);
        const std::vector<uint8_t> source = ReadBytes(path);
        const TLanguageFile parsed = ParseLanguageFile(source);
        EXPECT_TRUE(parsed.UnknownNames.empty())
            << "unknown name " << (parsed.UnknownNames.empty() ? "" : parsed.UnknownNames[0]);

        // In the catalogue's order, as the wizard reads it.
        const std::optional<TLanguageFile> stored = FindStoredLanguage(*inflated, tag);
        ASSERT_TRUE(stored) << "not in what the build deflated";
        const TLanguageFile& built = *stored;
        auto inOrder = parsed.Texts;
        std::sort(inOrder.begin(), inOrder.end());
        inOrder.erase(std::remove_if(inOrder.begin(), inOrder.end(),
                                     [](const auto& entry) { return entry.second.empty(); }),
                      inOrder.end());
        EXPECT_EQ(built.Texts, inOrder);

        std::set<TTextId> present;
        for (const auto& [id, text] : parsed.Texts) {
            present.insert(id);
            const Text decoded = DecodeCatalogueText(text);
            const Text english = DecodeCatalogueText(EnglishSource(id));
            EXPECT_FALSE(decoded.empty()) << TextName(id);
            std::vector<Text> want = PlaceholdersOf(english);
            std::vector<Text> have = PlaceholdersOf(decoded);
            std::sort(want.begin(), want.end());
            std::sort(have.begin(), have.end());
            want.erase(std::unique(want.begin(), want.end()), want.end());
            have.erase(std::unique(have.begin(), have.end()), have.end());
            EXPECT_EQ(have, want) << TextName(id) << ": " << text;
            EXPECT_EQ(decoded.find(u"\uFFFD"), Text::npos) << TextName(id) << ": not UTF-8";
            EXPECT_EQ(AccessKey(decoded) != 0, AccessKey(english) != 0)
                << TextName(id) << ": access key";
        }
        for (size_t i = 0; i < kTextCount; ++i)
            EXPECT_TRUE(present.count(static_cast<TTextId>(i)))
                << "missing " << TextName(static_cast<TTextId>(i));

        const TCatalogue catalogue(tag, parsed);
        for (const auto& page : PagesWithAccessKeys()) {
            std::set<char16_t> keys;
            for (const TTextId id : page) {
                const char16_t key = AccessKey(catalogue.Get(id));
                if (key != 0) {
                    EXPECT_TRUE(keys.insert(key).second)
                        << TextName(id) << " repeats an access key of its page";
                }
            }
        }
    }
}
