// Small helpers the Windows benchmarks share: a clock, the median of a series, and the
// removal of a folder tree between rounds.
#pragma once

#include "base/Text.h"

#include <algorithm>
#include <vector>
#include <windows.h>

// Seconds from an arbitrary origin, from the performance counter.
inline double Now() {
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Removes the folder (ending in "\") with everything below it; what cannot be removed stays.
inline void RemoveTree(const Text& folder) {
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(W(folder + u"*"), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const Text name = FromW(data.cFileName);
            if (name == u"." || name == u"..")
                continue;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(folder + name + u"\\");
            else
                DeleteFileW(W(folder + name));
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    RemoveDirectoryW(W(folder));
}
