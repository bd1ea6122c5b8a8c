// Small helpers the Windows benchmarks share: a clock, the median of a series, the
// removal of a folder tree between rounds and the load average.
#pragma once

#include "base/Text.h"

#include <algorithm>
#include <string>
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

// The load average of the machine, "1 min, 5 min, 15 min", when the system shows it (Linux
// under Wine, whose drive Z: is the root folder).
inline std::string LoadAverage() {
    const HANDLE file = CreateFileW(L"Z:\\proc\\loadavg", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "unknown";
    char buffer[128] = {};
    DWORD read = 0;
    ReadFile(file, buffer, sizeof buffer - 1, &read, nullptr);
    CloseHandle(file);
    std::string text(buffer, read);
    // The first three fields.
    size_t end = 0;
    for (int field = 0; field < 3 && end != std::string::npos; ++field)
        end = text.find(' ', end + (field ? 1 : 0));
    return end == std::string::npos ? "unknown" : text.substr(0, end);
}
