#include "AsideName.h"

namespace {

constexpr TextView kMark = u".~orv";
constexpr TextView kEnd = u".old";
constexpr size_t kDigits = 12;

} // namespace

Text AsideFileName(TextView fileName, uint64_t tag) {
    Text digits(kDigits, u'0');
    for (size_t i = kDigits; i-- > 0; tag >>= 4)
        digits[i] = u"0123456789abcdef"[tag & 15];
    return Text(fileName) + Text(kMark) + digits + Text(kEnd);
}

bool IsAsideFileName(TextView name) {
    const size_t tail = kMark.size() + kDigits + kEnd.size();
    if (name.size() <= tail || !name.ends_with(kEnd))
        return false;
    const TextView rest = name.substr(name.size() - tail);
    if (!rest.starts_with(kMark))
        return false;
    for (const char16_t c : rest.substr(kMark.size(), kDigits))
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}
