// How long the copy step waits out a file that another program holds for a moment, and in
// which steps. Pure rules: no Windows headers, so they build natively.
//
// Virus scanners, indexers and backup tools open a file just written or replaced (and
// sometimes the old files beside it) for a moment; meanwhile opening, renaming or deleting
// it fails. The step is tried again after pauses that start short, for the many holds that
// end within milliseconds, and grow to a quarter of a second, so that a hold that ends is
// noticed soon after. The pauses of one file add up to five seconds: above the longest
// brief hold reported (a scanner holding freshly extracted files for about two seconds,
// which ten tries half a second apart, five seconds in all, waited out), above the four
// seconds a widely used setup tool gives (four tries a second apart), and half of the ten
// seconds of another. A hold that lasts longer is no scanner's glance: the user is asked.
#pragma once

#include "base/Text.h"

#include <cstdint>
#include <vector>

// The total wait for one file before the user is asked (or an unattended run fails).
constexpr uint32_t kLockWaitMilliseconds = 5000;
// The first pause, doubled after each try up to the longest pause.
constexpr uint32_t kFirstLockPauseMilliseconds = 10;
constexpr uint32_t kLongestLockPauseMilliseconds = 250;

// The pauses of one wait, in order: 10, 20, 40, 80, 160, then 250 ms each, the last one
// shortened so that they add up to exactly kLockWaitMilliseconds.
std::vector<uint32_t> LockPauses();

// The name of a program that holds a file, as the box shows it: the program's file name,
// then the name it gives itself in parentheses when it has one that differs
// ("terminal64.exe (MetaTrader 5)"); either alone when the other is empty.
Text HolderDisplayName(TextView programFile, TextView appName);
