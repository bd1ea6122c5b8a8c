// The files the sample packages write into a terminal, by layout, with their bytes: what
// the window tests compare a folder with after a run. The test defines ORV_SAMPLE_DIR and
// ORV_SAMPLE_BOTH_DIR (the MT4 and the MT4-and-MT5 samples' folders).
#pragma once

#include "base/Text.h"
#include "tests/support/TestFiles.h"

#include <map>
#include <string>
#include <vector>

// A payload of the samples as its bytes.
inline std::string SampleBytes(const Text& relative) {
    return ReadFileBytes(relative).value_or("(no sample file " + ToUtf8(relative) + ")");
}

// The files each platform's manifest writes, relative to a target, with their bytes, and
// every folder level they make.
struct TInstalledFiles {
    std::map<Text, std::string> files;
    std::vector<Text> folders;
};

inline TInstalledFiles Mt4NewLayout() {
    const Text s = ORV_SAMPLE_DIR u"\\payload\\";
    return {{{u"MQL4\\Experts\\Pilot-Pack.ex4", SampleBytes(s + u"EA1")},
             {u"MQL4\\Experts\\Pilot-Pack2.ex4", SampleBytes(s + u"EA2")},
             {u"MQL4\\Libraries\\Pilot-Pack.dll", SampleBytes(s + u"DLL1")},
             {u"MQL4\\Files\\Pilot-Pack.txt", SampleBytes(s + u"FILE1")}},
            {u"MQL4\\", u"MQL4\\Experts\\", u"MQL4\\Libraries\\", u"MQL4\\Files\\"}};
}

inline TInstalledFiles Mt4OldLayout() {
    const Text s = ORV_SAMPLE_DIR u"\\payload\\";
    return {{{u"experts\\Pilot-Pack.ex4", SampleBytes(s + u"EA1")},
             {u"experts\\Pilot-Pack2.ex4", SampleBytes(s + u"EA2")},
             {u"experts\\libraries\\Pilot-Pack.dll", SampleBytes(s + u"DLL1")},
             {u"experts\\files\\Pilot-Pack.txt", SampleBytes(s + u"FILE1")}},
            {u"experts\\", u"experts\\libraries\\", u"experts\\files\\"}};
}

inline TInstalledFiles Mt5Layout() {
    const Text s = ORV_SAMPLE_BOTH_DIR u"\\payload\\";
    return {
        {{u"MQL5\\Experts\\Pilot-Pack.ex5", SampleBytes(s + u"EA5")},
         {u"MQL5\\Services\\Pilot-Pack Watch.ex5", SampleBytes(s + u"SVC5")},
         {u"MQL5\\Include\\Pilot-Pack.mqh", SampleBytes(s + u"INC5")},
         {u"MQL5\\Files\\Pilot-Pack.txt", SampleBytes(s + u"FILE5")}},
        {u"MQL5\\", u"MQL5\\Experts\\", u"MQL5\\Services\\", u"MQL5\\Include\\", u"MQL5\\Files\\"}};
}
