// The catalogue of the wizard's texts: every text the wizard shows, by name, in the
// language chosen for the run. The names and the English texts come from
// resources/lang/en.txt, compiled in by the build (Catalogue.inc); every other language is
// a file of the same form, read with ParseLanguageFile. Texts keep their placeholders
// ("{Product}", ...) until FillPlaceholders puts the values in. Windows-free.
#pragma once

#include "Text.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One id for each text of the English catalogue, in its order: the name with "." made "_"
// (WelcomeText1.MT4 is TTextId::WelcomeText1_MT4).
enum class TTextId : uint16_t {
#define ORV_TEXT(id, name, text) id,
#include "Catalogue.inc"
#undef ORV_TEXT
};

constexpr size_t kTextCount = 0
#define ORV_TEXT(id, name, text) +1
#include "Catalogue.inc"
#undef ORV_TEXT
    ;

// The name as the files write it ("WelcomeText1.MT4").
std::string_view TextName(TTextId id);
// The id of a name (exact letter case); nothing for a name the catalogue does not have.
std::optional<TTextId> FindTextId(std::string_view name);
// The English text as en.txt writes it (escaped, UTF-8).
std::string_view EnglishSource(TTextId id);

// A text as the files write it, decoded: UTF-8 to UTF-16, "\n" to CR LF, "\\" to "\". A
// backslash before anything else stays as it is.
Text DecodeCatalogueText(std::string_view escaped);

// The first line of rest, up to its LF (a CR before the LF dropped), taken off rest with
// its LF.
std::string_view TakeLine(std::string_view& rest);

// One language file read: its texts by id (as written, still escaped) and the names it
// holds that the catalogue does not know, in file order.
struct TLanguageFile {
    std::vector<std::pair<TTextId, std::string>> Texts;
    std::vector<std::string> UnknownNames;
};
// Reads the bytes of a language file: UTF-8 (a byte order mark is skipped), one Name=text a
// line, lines ending in LF or CR LF, "#" lines and empty lines skipped. A line without "="
// counts as an unknown name.
TLanguageFile ParseLanguageFile(std::span<const uint8_t> bytes);

// Reads a language out of the languages as the build stores them in the wizard: for each
// language its tag on a line, then exactly one line (LF) for each text of the catalogue, in
// its order, still escaped; an empty line is a text the language lacks. Nothing when the
// tag (any letter case) is not there.
std::optional<TLanguageFile> FindStoredLanguage(std::span<const uint8_t> bytes,
                                                std::string_view tag);
// The stored languages (the same form) with only the languages of the tags (any letter
// case), each with its lines as they stand, in the order they are stored. A tag that is
// not stored is left out.
std::vector<uint8_t> KeepStoredLanguages(std::span<const uint8_t> bytes,
                                         std::span<const std::string> tags);

// The texts of one language, each decoded, with English wherever the language has none.
class TCatalogue {
public:
    // English.
    TCatalogue();
    // The language of the file over English.
    TCatalogue(std::string_view tag, const TLanguageFile& file);

    const Text& Get(TTextId id) const { return texts_[static_cast<size_t>(id)]; }
    void Set(TTextId id, Text text) { texts_[static_cast<size_t>(id)] = std::move(text); }
    const std::string& Tag() const { return tag_; }

private:
    std::string tag_;
    std::array<Text, kTextCount> texts_;
};

// The catalogue of the run; English until SetCatalogue gives another.
const TCatalogue& Catalogue();
void SetCatalogue(TCatalogue catalogue);
// The text of the run's catalogue.
inline const Text& Tx(TTextId id) {
    return Catalogue().Get(id);
}

// A text with its placeholders filled: each "{Name}" of the list is replaced by its value,
// in one pass (a value is never searched again). Other braces stay as they are.
struct TPlaceholder {
    TextView name; // without the braces: u"Product"
    TextView value;
};
Text FillPlaceholders(TextView text, std::initializer_list<TPlaceholder> values);
// The placeholders a text holds, in order, with their braces ("{Product}"): every "{"
// followed by letters and "}".
std::vector<Text> PlaceholdersOf(TextView text);
