// The scanner's file masks: a sorted text list without duplicates, and its comma text.
// Windows-free: the order comes from CompareTextIgnoreCase (the platform's locale-aware
// comparison ignoring letter case), which the native build supplies as a stand-in.
#pragma once

#include "base/Platform.h"
#include "base/Text.h"

#include <algorithm>
#include <vector>

// Items of a comma text, in the order they appear (not yet sorted or deduplicated).
// Characters with a code of 32 or below are skipped before and after an item. An item
// that begins with a double quote runs to the closing double quote, two double quotes
// inside standing for one; without a closing quote it runs to the end of the text. Any
// other item runs up to the next "," or the next character with a code of 32 or below.
// A "," ends an item; a "," that is the last character of the text adds one empty item.
std::vector<Text> ParseCommaText(TextView text);

// The comma text of a list of items: the items joined by ",", an item that holds a
// space, a character below the space, a "," or a double quote enclosed in double quotes
// with every double quote inside doubled. One empty item gives two double quotes; no
// items give an empty text.
Text FormatCommaText(const std::vector<Text>& items);

// A text list kept in ascending order of CompareTextIgnoreCase. Inserting a text equal
// (ignoring letter case) to an entry already present does nothing: the first one stays.
class MaskList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    const Text& operator[](int index) const { return items_[static_cast<size_t>(index)]; }
    const std::vector<Text>& Items() const { return items_; }

    // Inserts text in order; false when an equal entry was already there.
    bool Add(Text text);
    void Clear() { items_.clear(); }

    Text CommaText() const { return FormatCommaText(items_); }
    // Empties the list and inserts every item of the comma text.
    void SetCommaText(TextView text);

private:
    std::vector<Text> items_;
};

// Brings entries into the order of a sorted text list built by inserting them one after
// the other: ascending by CompareTextIgnoreCase of key(entry), and of entries whose keys
// compare equal only the one that came first is kept.
template <typename Entry, typename KeyOf>
void SortDroppingDuplicates(std::vector<Entry>& entries, KeyOf key) {
    if (entries.size() < 2)
        return;
    // Listings usually arrive in order already; checking costs n-1 comparisons.
    bool ordered = true;
    for (size_t i = 1; i < entries.size() && ordered; ++i)
        ordered = CompareTextIgnoreCase(key(entries[i - 1]), key(entries[i])) < 0;
    if (ordered)
        return;
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        return CompareTextIgnoreCase(key(a), key(b)) < 0;
    });
    auto last = std::unique(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        return CompareTextIgnoreCase(key(a), key(b)) == 0;
    });
    entries.erase(last, entries.end());
}
