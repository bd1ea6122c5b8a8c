#include "VisualStyles.h"

#include <uxtheme.h>
#include <vssym32.h>

namespace {

struct ThemeApi {
    BOOL(WINAPI* isAppThemed)() = nullptr;
    HTHEME(WINAPI* openThemeData)(HWND, LPCWSTR) = nullptr;
    HRESULT(WINAPI* drawThemeBackground)(HTHEME, HDC, int, int, LPCRECT, LPCRECT) = nullptr;
    HRESULT(WINAPI* closeThemeData)(HTHEME) = nullptr;
};

template <typename F> void Resolve(HMODULE module, const char* name, F& function) {
    function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

const ThemeApi& Api() {
    static const ThemeApi api = [] {
        ThemeApi a;
        if (HMODULE module =
                LoadLibraryExW(L"uxtheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
            Resolve(module, "IsAppThemed", a.isAppThemed);
            Resolve(module, "OpenThemeData", a.openThemeData);
            Resolve(module, "DrawThemeBackground", a.drawThemeBackground);
            Resolve(module, "CloseThemeData", a.closeThemeData);
        }
        return a;
    }();
    return api;
}

} // namespace

bool VisualStylesActive() {
    return Api().isAppThemed && Api().isAppThemed();
}

bool DrawThemedCheckBox(HWND hwnd, HDC dc, const RECT& box, bool checked) {
    const ThemeApi& api = Api();
    if (!VisualStylesActive() || !api.openThemeData || !api.drawThemeBackground ||
        !api.closeThemeData)
        return false;
    HTHEME theme = api.openThemeData(hwnd, L"BUTTON");
    if (!theme)
        return false;
    api.drawThemeBackground(theme, dc, BP_CHECKBOX,
                            checked ? CBS_CHECKEDNORMAL : CBS_UNCHECKEDNORMAL, &box, nullptr);
    api.closeThemeData(theme);
    return true;
}
