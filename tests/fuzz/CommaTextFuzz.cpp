// libFuzzer target: the comma text of the scanner's file masks.
//
// Properties:
//   - any list of items written as comma text reads back as the same items, in order;
//   - a mask list filled item by item is sorted strictly ascending (ignoring letter case),
//     and writing its comma text then reading it gives the same sorted list;
//   - for any text: the list read from it, written and read again, is unchanged, and every
//     item of the text is in the list (or an item equal to it ignoring case).
#include "FuzzSupport.h"
#include "discovery/MaskList.h"

namespace {

constexpr char16_t kAlphabet[] = {u'a', u'A',  u'b',  u'*', u'.', u',',   u',',   u'"', u'"',
                                  u' ', u'\t', u'\r', 0x01, u'?', 0x00E9, 0x00C9, u'|', u'|'};

bool StrictlyAscending(const MaskList& list) {
    for (int i = 1; i < list.Count(); ++i)
        if (CompareTextIgnoreCase(list[i - 1], list[i]) >= 0)
            return false;
    return true;
}

bool Contains(const MaskList& list, TextView item) {
    for (const Text& entry : list.Items())
        if (CompareTextIgnoreCase(entry, item) == 0)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input({data, size});
    const bool raw = input.Byte() & 1;
    const Text text =
        raw ? input.RawText() : input.AlphabetText(TextView(kAlphabet, std::size(kAlphabet)));

    // Items cut at "|", in the order given.
    std::vector<Text> items(1);
    for (char16_t ch : text) {
        if (ch == u'|')
            items.emplace_back();
        else
            items.back() += ch;
    }
    const Text written = FormatCommaText(items);
    FUZZ_CHECK(ParseCommaText(written) == items, "text", text, "written", written);

    MaskList list;
    for (const Text& item : items)
        list.Add(item);
    FUZZ_CHECK(StrictlyAscending(list), "text", text);
    for (const Text& item : items)
        FUZZ_CHECK(Contains(list, item), "item", item);
    MaskList reread;
    reread.SetCommaText(list.CommaText());
    FUZZ_CHECK(reread.Items() == list.Items(), "text", text, "comma text", list.CommaText());

    // The text itself as comma text.
    MaskList parsed;
    parsed.SetCommaText(text);
    FUZZ_CHECK(StrictlyAscending(parsed), "text", text);
    for (const Text& item : ParseCommaText(text))
        FUZZ_CHECK(Contains(parsed, item), "text", text, "item", item);
    MaskList again;
    again.SetCommaText(parsed.CommaText());
    FUZZ_CHECK(again.Items() == parsed.Items(), "text", text, "comma text", parsed.CommaText());
    return 0;
}
