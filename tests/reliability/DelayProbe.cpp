// Calls two ole32 functions through delay-import slots: the import-table test reads the
// built program's delay thunks. Never run.
#include <objbase.h>

int main() {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 1;
    CoUninitialize();
    return 0;
}
