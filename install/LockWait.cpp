#include "LockWait.h"

#include <algorithm>

std::vector<uint32_t> LockPauses() {
    std::vector<uint32_t> pauses;
    uint32_t total = 0;
    uint32_t pause = kFirstLockPauseMilliseconds;
    while (total < kLockWaitMilliseconds) {
        const uint32_t next = std::min(pause, kLockWaitMilliseconds - total);
        pauses.push_back(next);
        total += next;
        pause = std::min(pause * 2, kLongestLockPauseMilliseconds);
    }
    return pauses;
}

Text HolderDisplayName(TextView programFile, TextView appName) {
    if (programFile.empty())
        return Text(appName);
    if (appName.empty() || appName == programFile)
        return Text(programFile);
    return Text(programFile) + u" (" + Text(appName) + u")";
}
