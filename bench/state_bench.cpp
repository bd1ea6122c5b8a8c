// The cost that judging the product's state adds before page 1: the wizard window's
// JudgeDestinations (every entry's files read as the search's end reads them, and each
// entry's label set) over 50 MT4 terminals, each an installation folder with its paired data
// folder, with the sample package linked in. Three machines, measured in alternation: the
// product nowhere (sizes only), installed everywhere (every file compared byte by byte) and
// an other version everywhere (same sizes, the last byte changed: every file read to its
// end). Prints the median and the slowest round of each, and the load average.
// Usage: state_bench [ROUNDS]
#include "BenchSupport.h"
#include "base/WinFile.h"
#include "install/Payload.h"
#include "toolkit/Application.h"
#include "wizard/MainForm.h"
#include "wizard/SetupSteps.h"

#include <cstdio>
#include <string>

namespace {

constexpr int kTerminals = 50;

void WriteFile(const Text& path, std::span<const uint8_t> bytes) {
    const TFileHandle file(CreateFileW(W(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// One machine: kTerminals terminals under root, each with a data folder paired to it, the
// product's files in both as `state` says.
enum class TMachine { Nowhere, Installed, OtherVersion };

void MakeMachine(const Text& root, TMachine machine, TextList& origins, TextList& data) {
    const TextList manifest = LoadManifest();
    for (int t = 0; t < kTerminals; ++t) {
        const Text number = FromUtf8(std::to_string(t));
        const Text terminal = root + u"Terminal " + number + u"\\";
        const Text dataFolder = root + u"Data\\" + number + u"\\";
        for (const Text& folder : {terminal, dataFolder}) {
            for (const char16_t* sub :
                 {u"", u"MQL4\\", u"MQL4\\Experts\\", u"MQL4\\Libraries\\", u"MQL4\\Files\\"})
                CreateDirectoryW(W(folder + sub), nullptr);
            if (machine == TMachine::Nowhere)
                continue;
            for (int i = 0; i < manifest.Count(); ++i) {
                const TManifestEntry entry = ParseManifestLine(manifest[i]);
                const auto payload = OpenPayloadResource(entry.resourceName).Bytes();
                std::vector<uint8_t> bytes(payload.begin(), payload.end());
                if (machine == TMachine::OtherVersion)
                    bytes.back() ^= 1;
                WriteFile(folder + SubfolderForType(entry.type, TFolderLayout::NewLayout) + u"\\" +
                              entry.fileName,
                          bytes);
            }
        }
        origins.Add(terminal);
        data.Add(dataFolder);
    }
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 15;
    Application().Initialize();
    ReadPackageKind();
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const Text root = FromW(temp) + u"orv-state-bench\\";
    RemoveTree(root);
    CreateDirectoryW(W(root), nullptr);
    CreateDirectoryW(W(root + u"Data"), nullptr);

    const TMachine machines[] = {TMachine::Nowhere, TMachine::Installed, TMachine::OtherVersion};
    const char* names[] = {"product nowhere", "installed everywhere", "other version everywhere"};
    struct TRun {
        Text root;
        TextList origins, data;
        std::vector<double> times, engine;
        Text firstLabel;
    } runs[3];
    for (int m = 0; m < 3; ++m) {
        runs[m].root = root + FromUtf8(std::to_string(m)) + u"\\";
        CreateDirectoryW(W(runs[m].root), nullptr);
        CreateDirectoryW(W(runs[m].root + u"Data"), nullptr);
        MakeMachine(runs[m].root, machines[m], runs[m].origins, runs[m].data);
    }

    TMainForm form(nullptr);
    const std::string before = LoadAverage();
    for (int round = 0; round <= rounds; ++round)
        for (int m = 0; m < 3; ++m) {
            // The window as the search leaves it: the pairs listed, unjudged.
            WizardState.OriginFolderList = std::make_unique<TextList>(runs[m].origins);
            WizardState.DataFolderList = std::make_unique<TextList>(runs[m].data);
            form.CLB->Clear();
            WizardState.DestinationPlatforms.clear();
            for (int t = 0; t < kTerminals; ++t)
                form.AddDestination(runs[m].origins[t], TPlatform::MT4);
            const double start = Now();
            form.JudgeDestinations();
            const double seconds = Now() - start;
            if (round > 0) // the first round warms the file cache
                runs[m].times.push_back(seconds * 1000);
            runs[m].firstLabel = form.CLB->ItemLabel(0);
            // The files alone, without the window's labels.
            std::vector<TCheckedFolder> folders;
            for (int t = 0; t < kTerminals; ++t)
                folders.push_back({runs[m].origins[t], TPlatform::MT4});
            const double engineStart = Now();
            JudgeFolders(folders);
            if (round > 0)
                runs[m].engine.push_back((Now() - engineStart) * 1000);
        }
    std::printf("judging the state before page 1: %d terminals (installation and data folder, "
                "4 files each), the sample package, %d rounds\n",
                kTerminals, rounds);
    for (int m = 0; m < 3; ++m) {
        const auto& t = runs[m].times;
        std::printf("  %-26s median %7.2f ms, slowest %7.2f ms (the files alone: median %7.2f "
                    "ms), first label: %s\n",
                    names[m], Median(t), *std::max_element(t.begin(), t.end()),
                    Median(runs[m].engine), ToUtf8(runs[m].firstLabel).c_str());
    }
    std::printf("load average before: %s, after: %s\n", before.c_str(), LoadAverage().c_str());
    RemoveTree(root);
    return 0;
}
