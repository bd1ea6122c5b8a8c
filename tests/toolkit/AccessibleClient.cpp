// A screen reader's first steps, from a process of its own: the accessibility object of a
// window's client area, its children with name, state and default action, and optionally
// one default action performed. Writes what it read to a file, one line per child.
//
//   toolkit_accessible_client <window handle> <output file> [child id to act on]
#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Utf8(BSTR text) {
    if (!text)
        return "(none)";
    const int length = static_cast<int>(SysStringLen(text));
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    return out;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3)
        return 2;
    const HWND window =
        reinterpret_cast<HWND>(static_cast<uintptr_t>(std::wcstoull(argv[1], nullptr, 10)));
    FILE* out = _wfopen(argv[2], L"w");
    if (!out)
        return 2;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IAccessible* accessible = nullptr;
    const HRESULT found =
        AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                   reinterpret_cast<void**>(&accessible));
    std::fprintf(out, "object %08lx\n", static_cast<unsigned long>(found));
    if (FAILED(found) || !accessible) {
        std::fclose(out);
        return 1;
    }
    long count = -1;
    accessible->get_accChildCount(&count);
    std::fprintf(out, "children %ld\n", count);
    for (long id = 1; id <= count; ++id) {
        VARIANT child;
        VariantInit(&child);
        child.vt = VT_I4;
        child.lVal = id;
        BSTR name = nullptr, action = nullptr;
        VARIANT role, state;
        VariantInit(&role);
        VariantInit(&state);
        accessible->get_accName(child, &name);
        accessible->get_accRole(child, &role);
        accessible->get_accState(child, &state);
        accessible->get_accDefaultAction(child, &action);
        std::fprintf(out, "%ld|%s|%ld|%lx|%s\n", id, Utf8(name).c_str(), role.lVal,
                     static_cast<unsigned long>(state.lVal), Utf8(action).c_str());
        SysFreeString(name);
        SysFreeString(action);
    }
    if (argc > 3) {
        VARIANT child;
        VariantInit(&child);
        child.vt = VT_I4;
        child.lVal = std::wcstol(argv[3], nullptr, 10);
        std::fprintf(out, "action %08lx\n",
                     static_cast<unsigned long>(accessible->accDoDefaultAction(child)));
    }
    accessible->Release();
    CoUninitialize();
    std::fclose(out);
    return 0;
}
