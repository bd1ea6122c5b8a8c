#include "MaskList.h"

namespace {

constexpr char16_t kQuote = u'"';
constexpr char16_t kDelimiter = u',';

bool IsBlank(char16_t ch) {
    return ch <= u' ';
}

bool NeedsQuotes(TextView item) {
    for (char16_t ch : item) {
        if (IsBlank(ch) || ch == kQuote || ch == kDelimiter)
            return true;
    }
    return false;
}

} // namespace

std::vector<Text> ParseCommaText(TextView text) {
    std::vector<Text> items;
    const size_t n = text.size();
    size_t i = 0;
    while (i < n && IsBlank(text[i]))
        ++i;
    while (i < n) {
        Text item;
        if (text[i] == kQuote) {
            ++i;
            while (i < n) {
                if (text[i] == kQuote) {
                    if (i + 1 < n && text[i + 1] == kQuote) {
                        item += kQuote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            const size_t start = i;
            while (i < n && !IsBlank(text[i]) && text[i] != kDelimiter)
                ++i;
            item.assign(text.substr(start, i - start));
        }
        items.push_back(std::move(item));
        while (i < n && IsBlank(text[i]))
            ++i;
        if (i < n && text[i] == kDelimiter) {
            if (i + 1 == n)
                items.emplace_back();
            ++i;
            while (i < n && IsBlank(text[i]))
                ++i;
        }
    }
    return items;
}

Text FormatCommaText(const std::vector<Text>& items) {
    if (items.size() == 1 && items[0].empty())
        return Text(2, kQuote);
    Text out;
    for (size_t k = 0; k < items.size(); ++k) {
        if (k > 0)
            out += kDelimiter;
        const Text& item = items[k];
        if (!NeedsQuotes(item)) {
            out += item;
            continue;
        }
        out += kQuote;
        for (char16_t ch : item) {
            if (ch == kQuote)
                out += kQuote;
            out += ch;
        }
        out += kQuote;
    }
    return out;
}

bool MaskList::Add(Text text) {
    // Binary search for the first entry not below text.
    size_t low = 0;
    size_t high = items_.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        const int order = CompareTextIgnoreCase(items_[mid], text);
        if (order == 0)
            return false;
        if (order < 0)
            low = mid + 1;
        else
            high = mid;
    }
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(low), std::move(text));
    return true;
}

void MaskList::SetCommaText(TextView text) {
    items_.clear();
    for (Text& item : ParseCommaText(text))
        Add(std::move(item));
}
