// Thin helpers over the Windows API that every rung above uses: the system's text for an
// error code, a guard for COM interface pointers, a module opened for its resources and a
// view of a module's resource bytes.
#pragma once

#include "Text.h"

#include <cstdint>
#include <span>
#include <windows.h>

// Message text of a Win32 error code (FormatMessageW), without trailing white space and
// full stops.
Text SystemErrorMessage(DWORD code);

// An environment variable of the process; one that is not set reads as the empty text.
Text EnvironmentVariable(const wchar_t* name);

// Sets function to the module's export of that name, or to nullptr when it has none: for
// functions that older systems or Wine lack, looked up at run time.
template <typename F> void ResolveFunction(HMODULE module, const char* name, F& function) {
    function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Holds one reference to a COM interface and releases it when it goes out of scope.
template <typename T> class TComRef {
public:
    TComRef() = default;
    ~TComRef() { Reset(); }
    TComRef(const TComRef&) = delete;
    TComRef& operator=(const TComRef&) = delete;

    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // The slot a creating call writes the new reference into; the old one is released.
    T** Put() {
        Reset();
        return &p_;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }

private:
    void Reset() {
        if (p_)
            p_->Release();
        p_ = nullptr;
    }
    T* p_ = nullptr;
};

// A read-only view of a resource of a loaded module (RT_RCDATA by default) where the module
// maps it: nothing is copied, and the view stays valid while the module stays loaded. The
// name is found whatever its letter case (resource names are stored in upper case and the
// loader upper-cases the name asked for). A missing resource raises "Resource <name> not
// found" with the name as given.
std::span<const uint8_t> ResourceBytes(HMODULE module, const Text& name,
                                       const wchar_t* type = RT_RCDATA);
// Whether the module has that resource.
bool HasResource(HMODULE module, const Text& name, const wchar_t* type = RT_RCDATA);

// An executable or DLL opened for its resources only (never run), released with the object.
class TResourceModule {
public:
    explicit TResourceModule(const Text& path)
        : module_(LoadLibraryExW(W(path), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~TResourceModule() {
        if (module_)
            FreeLibrary(module_);
    }
    TResourceModule(const TResourceModule&) = delete;
    TResourceModule& operator=(const TResourceModule&) = delete;

    // Null when the module could not be loaded.
    HMODULE Get() const { return module_; }

private:
    HMODULE module_;
};
