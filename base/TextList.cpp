#include "TextList.h"
#include "Platform.h"

int TextList::IndexOf(TextView text) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (CompareTextIgnoreCase(items_[i], text) == 0)
            return static_cast<int>(i);
    return -1;
}
