#include "VisualStyles.h"
#include "base/WinSystem.h"

#include <uxtheme.h>
#include <vssym32.h>

namespace {

struct ThemeApi {
    BOOL(WINAPI* isAppThemed)() = nullptr;
    HTHEME(WINAPI* openThemeData)(HWND, LPCWSTR) = nullptr;
    HRESULT(WINAPI* drawThemeBackground)(HTHEME, HDC, int, int, LPCRECT, LPCRECT) = nullptr;
    HRESULT(WINAPI* closeThemeData)(HTHEME) = nullptr;
};

const ThemeApi& Api() {
    static const ThemeApi api = [] {
        ThemeApi a;
        if (HMODULE module =
                LoadLibraryExW(L"uxtheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
            ResolveFunction(module, "IsAppThemed", a.isAppThemed);
            ResolveFunction(module, "OpenThemeData", a.openThemeData);
            ResolveFunction(module, "DrawThemeBackground", a.drawThemeBackground);
            ResolveFunction(module, "CloseThemeData", a.closeThemeData);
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
