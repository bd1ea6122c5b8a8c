#include "PathText.h"

Text IncludeTrailingDelimiter(TextView path) {
    Text out(path);
    if (out.empty() || out.back() != u'\\')
        out += u'\\';
    return out;
}

Text ExtractFileDir(TextView path) {
    const size_t last = path.find_last_of(u"\\:");
    if (last == TextView::npos)
        return Text();
    size_t length = last + 1;
    if (last > 0 && path[last] == u'\\' && path[last - 1] != u'\\' && path[last - 1] != u':')
        length = last;
    return Text(path.substr(0, length));
}
