#include "StartTerminal.h"
#include "base/Catalogue.h"
#include "base/Exception.h"
#include "base/WinSystem.h"

#include <vector>

#include <exdisp.h>
#include <objbase.h>
#include <oleauto.h>
#include <servprov.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace {

// Apartment for the calls below; nested initialisation is balanced, a thread already in
// the multithreaded apartment keeps it.
class TComScope {
public:
    TComScope()
        : initialised_(SUCCEEDED(
              CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~TComScope() {
        if (initialised_)
            CoUninitialize();
    }
    TComScope(const TComScope&) = delete;
    TComScope& operator=(const TComScope&) = delete;

private:
    bool initialised_;
};

class TVariant {
public:
    TVariant() { VariantInit(&v_); }
    explicit TVariant(long value) : TVariant() {
        v_.vt = VT_I4;
        v_.lVal = value;
    }
    explicit TVariant(const wchar_t* text) : TVariant() {
        v_.vt = VT_BSTR;
        v_.bstrVal = SysAllocString(text);
    }
    ~TVariant() { VariantClear(&v_); }
    TVariant(const TVariant&) = delete;
    TVariant& operator=(const TVariant&) = delete;

    VARIANT* Get() { return &v_; }
    const VARIANT& Value() const { return v_; }

private:
    VARIANT v_;
};

// The automation object of the desktop's folder view, which belongs to the shell process
// of the signed-in user: desktop window -> its browser -> active view -> background object.
bool FindDesktopShellDispatch(TComRef<IShellDispatch2>& shell) {
    TComRef<IShellWindows> windows;
    if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_ALL, IID_IShellWindows,
                                windows.PutVoid())))
        return false;
    TVariant location(static_cast<long>(CSIDL_DESKTOP));
    TVariant root;
    long window = 0;
    TComRef<IDispatch> desktop;
    if (windows->FindWindowSW(location.Get(), root.Get(), SWC_DESKTOP, &window, SWFO_NEEDDISPATCH,
                              desktop.Put()) != S_OK ||
        !desktop)
        return false;

    TComRef<IServiceProvider> provider;
    TComRef<IShellBrowser> browser;
    TComRef<IShellView> view;
    TComRef<IDispatch> background;
    TComRef<IShellFolderViewDual> folderView;
    TComRef<IDispatch> application;
    return SUCCEEDED(desktop->QueryInterface(IID_IServiceProvider, provider.PutVoid())) &&
           SUCCEEDED(provider->QueryService(SID_STopLevelBrowser, IID_IShellBrowser,
                                            browser.PutVoid())) &&
           SUCCEEDED(browser->QueryActiveShellView(view.Put())) && view &&
           SUCCEEDED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.PutVoid())) &&
           background &&
           SUCCEEDED(background->QueryInterface(IID_IShellFolderViewDual, folderView.PutVoid())) &&
           SUCCEEDED(folderView->get_Application(application.Put())) && application &&
           SUCCEEDED(application->QueryInterface(IID_IShellDispatch2, shell.PutVoid())) && shell;
}

} // namespace

bool StartThroughDesktopShell(const Text& path) {
    TComScope com;
    TComRef<IShellDispatch2> shell;
    if (!FindDesktopShellDispatch(shell))
        return false;
    BSTR file = SysAllocString(W(path));
    TVariant arguments(L"");
    TVariant folder(L"");
    TVariant verb(L"open");
    TVariant show(static_cast<long>(SW_SHOWNORMAL));
    // The shell starts the program asynchronously; whether it succeeds is not reported.
    shell->ShellExecute(file, arguments.Value(), folder.Value(), verb.Value(), show.Value());
    SysFreeString(file);
    return true;
}

void StartDirectly(const Text& path, HWND owner) {
    TComScope com;
    ShellExecuteW(owner, L"open", W(path), nullptr, nullptr, SW_SHOWNORMAL);
}

void StartTerminal(const Text& path, HWND owner) {
    if (!StartThroughDesktopShell(path))
        StartDirectly(path, owner);
}

void StartUnixProgram(const Text& program, const Text& commandLine, const Text& folder) {
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(W(program), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : W(folder), &startup, &process)) {
        const DWORD error = GetLastError();
        throw Exception(
            FillPlaceholders(Tx(TTextId::CannotStartProgram), {{u"Program", commandLine}}) + u" " +
            SystemErrorMessage(error));
    }
    // Wine answers a Unix program with null handles; a Windows one gives real ones.
    if (process.hThread)
        CloseHandle(process.hThread);
    if (process.hProcess)
        CloseHandle(process.hProcess);
}
