// The product's DLL as a terminal loads it from its library folder: one function that
// answers 41, so the program that loaded it can show that its copy still works.
#include <windows.h>

extern "C" __declspec(dllexport) int Answer() {
    return 41;
}
