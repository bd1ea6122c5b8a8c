// The platform services of Platform.h, from the Windows API.
#include "Platform.h"
#include "Text.h"

#include <windows.h>

int CompareTextIgnoreCase(TextView a, TextView b) {
    const int result =
        CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE,
                       reinterpret_cast<const wchar_t*>(a.data()), static_cast<int>(a.size()),
                       reinterpret_cast<const wchar_t*>(b.data()), static_cast<int>(b.size()));
    return result - CSTR_EQUAL;
}

Text UpperCase(TextView text) {
    Text out(text);
    if (!out.empty())
        CharUpperBuffW(reinterpret_cast<wchar_t*>(out.data()), static_cast<DWORD>(out.size()));
    return out;
}

Text DecodeAnsi(std::string_view bytes) {
    if (bytes.empty())
        return Text();
    const int count =
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    Text out(static_cast<size_t>(count), u'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                        reinterpret_cast<wchar_t*>(out.data()), count);
    return out;
}
