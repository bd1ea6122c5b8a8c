// An ordered list of texts whose lookup ignores letter case (locale-aware).
#pragma once

#include "Text.h"

#include <vector>

class TextList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    const Text& operator[](int index) const { return items_[static_cast<size_t>(index)]; }
    void Add(Text text) { items_.push_back(std::move(text)); }
    void Clear() { items_.clear(); }
    // Index of the first entry equal to text ignoring letter case, or -1.
    int IndexOf(TextView text) const;
    const std::vector<Text>& Items() const { return items_; }

private:
    std::vector<Text> items_;
};
