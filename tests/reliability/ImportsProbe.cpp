// Imports version.dll, a DLL that is not in the allowed list (and not a known DLL of
// Windows): the import check must reject this program.
#include <windows.h>

int main() {
    return static_cast<int>(GetFileVersionInfoSizeW(L"kernel32.dll", nullptr) == 0);
}
