/* A DLL of one function, built for i386 and for x86-64 by the packing tests: real libraries
   of the two MetaTrader platforms for the checks of the machine type. */
__declspec(dllexport) int __stdcall Answer(void) {
    return 42;
}
