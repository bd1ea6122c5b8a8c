// Driving toolkit windows from a test: dispatching their messages until something happens.
#pragma once

#include "toolkit/Application.h"

#include <chrono>
#include <functional>

// Dispatches messages through the application's pump until the condition holds or the time
// is up; tells whether the condition held.
inline bool PumpUntil(const std::function<bool()>& condition, int milliseconds = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        Application().ProcessMessages();
        Sleep(2);
    }
    return true;
}
