// An executable opened for its resources only (never run), released with the object.
#pragma once

#include "base/Text.h"

#include <windows.h>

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
    // Null when the file could not be opened (GetLastError tells why).
    HMODULE Get() const { return module_; }

private:
    HMODULE module_;
};
