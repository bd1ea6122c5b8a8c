#include "VendorSettings.h"

#include "base/Exception.h"
#include "base/WinSystem.h"

#include <windows.h>

namespace {

constexpr const wchar_t* kCompany = L"Company";
constexpr const wchar_t* kCopyright = L"Copyright";

// A text value of the settings key; empty when it is missing or not a text.
Text ReadText(const wchar_t* name) {
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kVendorSettingsKey, name, RRF_RT_REG_SZ, nullptr, nullptr,
                     &size) != ERROR_SUCCESS)
        return Text();
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, kVendorSettingsKey, name, RRF_RT_REG_SZ, nullptr,
                     text.data(), &size) != ERROR_SUCCESS)
        return Text();
    return FromW(text.c_str());
}

void WriteText(HKEY key, const wchar_t* name, const Text& value, const Text& what) {
    const std::wstring text(W(value));
    const LSTATUS status =
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS)
        throw Exception(u"Cannot remember the " + what + u" in the registry. " +
                        SystemErrorMessage(status));
}

} // namespace

TVendorSettings LoadVendorSettings() {
    return {ReadText(kCompany), ReadText(kCopyright)};
}

void SaveVendorSettings(const TVendorSettings& settings) {
    HKEY key = nullptr;
    const LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, kVendorSettingsKey, 0, nullptr, 0,
                                           KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        throw Exception(u"Cannot remember the company and the copyright in the registry. " +
                        SystemErrorMessage(status));
    struct TClose {
        HKEY key;
        ~TClose() { RegCloseKey(key); }
    } close{key};
    WriteText(key, kCompany, settings.company, u"company");
    WriteText(key, kCopyright, settings.copyright, u"copyright");
}
