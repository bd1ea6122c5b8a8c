// The copy step through the real wizard window against the installation engine alone, for
// a trading server's folders: 50 terminal folders, 40 of them paired with a data folder,
// the sample package (four files). The window's run is timed from the Next click on page 2
// until its Log control shows "Done" (the click, the run and the control's update when the
// window handles its messages again); the engine's run is InstallCheckedFolders with the
// same folders and pairs and no log, once as it runs here and once with the check of links
// in the target's path turned on, as it runs on Windows. Taking turns, medians, for fresh
// folders and for folders whose files are replaced. For comparison it also times appending the same
// number of lines one by one to an edit control, which is how the log was written before.
// Beside the medians it prints the median of each round's own ratio, the machine's load
// average before and after, and where the window's time goes (the Log's change event marks
// the run's first line and "Done"; the messages after the click are timed one by one).
//
// Usage: copy_step_bench [rounds]   (default 5)
#include "bench/BenchSupport.h"
#include "install/Installer.h"
#include "install/InstallerTesting.h"
#include "install/Payload.h"
#include "toolkit/Application.h"
#include "toolkit/Dialogs.h"
#include "wizard/MainForm.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <windows.h>

namespace {

constexpr int kTerminals = 50;
constexpr int kPaired = 40;

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

// The folders of one server: terminal folders as the search lists them, data folders
// under a roaming application-data folder, both with a trailing delimiter.
struct TServer {
    std::vector<Text> terminals;
    TextList origins, data;
};

TServer MakeServer(const Text& root) {
    TServer server;
    CreateDirectoryW(W(root), nullptr);
    for (const Text sub : {u"Program Files (x86)", u"Roaming", u"Roaming\\MetaQuotes",
                           u"Roaming\\MetaQuotes\\Terminal"})
        CreateDirectoryW(W(root + sub), nullptr);
    for (int i = 0; i < kTerminals; ++i) {
        const Text number = FromUtf8(std::to_string(100 + i));
        const Text terminal = root + u"Program Files (x86)\\Broker " + number + u" MetaTrader 4\\";
        server.terminals.push_back(terminal);
        if (i < kPaired) {
            char id[40];
            std::snprintf(id, sizeof id, "%032X", 0x5A17u * (i + 1));
            server.origins.Add(terminal);
            server.data.Add(root + u"Roaming\\MetaQuotes\\Terminal\\" + FromUtf8(id) + u"\\");
        }
    }
    return server;
}

// Terminal folders with their "MQL4" folder (build 600 and later); data folders are made
// by the run.
void PrepareFolders(const TServer& server) {
    for (const Text& terminal : server.terminals) {
        CreateDirectoryW(W(terminal), nullptr);
        CreateDirectoryW(W(terminal + u"MQL4"), nullptr);
    }
}

void RemoveFolders(const TServer& server) {
    for (const Text& terminal : server.terminals)
        RemoveTree(terminal);
    for (const Text& data : server.data.Items())
        RemoveTree(data);
}

// Where one window run's time goes, in seconds: from the click to the first log line (the
// page change up to the run's start), from the first line to "Done" (the run), from "Done"
// until the click returns (the page's results, the window's drawing turned back on), the
// log put into the control (the memo's update message) and the rest of the messages (the
// paint).
struct TWindowParts {
    double toRun = 0, run = 0, afterRun = 0, logIntoControl = 0, paint = 0;
};

// One run through a fresh wizard window: page 2 with the folders checked, Next, then the
// message loop until the Log control shows "Done". Returns the seconds from the click.
double RunWindow(const TServer& server, size_t& logCharacters, double& updateSeconds,
                 TWindowParts& parts) {
    auto form = std::make_unique<TMainForm>(nullptr);
    form->DoCreate();
    form->Timer1->SetEnabled(false); // no search: the folders are given
    form->Show();
    WizardState.OriginFolderList = std::make_unique<TextList>(server.origins);
    WizardState.DataFolderList = std::make_unique<TextList>(server.data);
    form->SetWizardPage(PageDestination);
    form->ShowPage(PageDestination);
    form->CLB->Clear();
    for (const Text& terminal : server.terminals)
        form->CLB->SetChecked(form->CLB->Add(terminal), true);
    form->CLBClickCheck(form->CLB);
    Application().ProcessMessages();

    // The first line and "Done" are added within the click; the Log announces each line.
    double firstLine = 0, done = 0;
    form->Log->OnChange = [&](TComponent*) {
        const std::vector<Text>& lines = form->Log->Lines();
        if (lines.size() == 1)
            firstLine = Now();
        if (!lines.empty() && lines.back() == u"Done")
            done = Now();
    };
    const double start = Now();
    SendMessageW(form->Button_Next->Handle(), BM_CLICK, 0, 0);
    const double clicked = Now();
    // The message loop of ProcessMessages (no key is pressed, so nothing is pre-translated),
    // each message's time counted by the window it was for.
    parts = {};
    MSG msg;
    double before = clicked;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        const double after = Now();
        const bool memo = msg.hwnd == form->Log->Handle() && msg.message >= WM_APP;
        (memo ? parts.logIntoControl : parts.paint) += after - before;
        before = after;
    }
    const double seconds = Now() - start;
    updateSeconds = Now() - clicked;
    form->Log->OnChange = nullptr;
    if (firstLine == 0 || done == 0)
        Fail("the window's run logged no line or no Done");
    parts.toRun = firstLine - start;
    parts.run = done - firstLine;
    parts.afterRun = clicked - done;

    if (!form->Log->ControlUpToDate())
        Fail("the window's run did not end as it should");
    const int length = GetWindowTextLengthW(form->Log->Handle());
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(form->Log->Handle(), text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    if (!text.ends_with(L"\r\nDone"))
        Fail("the Log control does not end in Done");
    logCharacters = text.size();
    form->Close();
    return seconds;
}

double RunEngine(const TServer& server, const TextList& manifest) {
    const TInstallRun run{.ManifestList = manifest,
                          .OriginFolderList = server.origins,
                          .DataFolderList = server.data,
                          .Log = [](const Text&) {},
                          .Module = WizardResourceModule()};
    const double start = Now();
    const TInstallResult result = InstallCheckedFolders(server.terminals, run);
    const double seconds = Now() - start;
    if (result.FilesMissing > 0)
        Fail("the engine's run failed");
    return seconds;
}

// Appending lines one at a time to a multi-line edit control (EM_SETSEL + EM_REPLACESEL).
double AppendLineByLine(int lines, size_t lineLength) {
    const HWND edit = CreateWindowExW(
        WS_EX_CLIENTEDGE, L"EDIT", L"",
        WS_POPUP | WS_VISIBLE | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL, 0, 0, 400,
        200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
    const std::wstring line(lineLength, L'x');
    const double start = Now();
    for (int i = 0; i < lines; ++i) {
        const std::wstring piece = (i ? L"\r\n" : L"") + line;
        const LRESULT length = GetWindowTextLengthW(edit);
        SendMessageW(edit, EM_SETSEL, length, length);
        SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(piece.c_str()));
    }
    const double seconds = Now() - start;
    DestroyWindow(edit);
    return seconds;
}

void Measure(const TServer& server, const TextList& manifest, int rounds, bool fresh) {
    if (fresh)
        RemoveFolders(server);
    PrepareFolders(server);
    size_t characters = 0;
    double update = 0;
    std::vector<double> updates;
    TWindowParts partsOfRun;
    std::vector<TWindowParts> parts;
    const std::string loadBefore = LoadAverage();
    // One unmeasured round of each: caches warm, and in replace mode the files exist.
    RunWindow(server, characters, update, partsOfRun);
    RunEngine(server, manifest);

    std::vector<double> window, engine, checked;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 3; ++turn) {
            if (fresh) {
                RemoveFolders(server);
                PrepareFolders(server);
            }
            const int method = (round + turn) % 3;
            if (method == 0) {
                window.push_back(RunWindow(server, characters, update, partsOfRun));
                updates.push_back(update);
                parts.push_back(partsOfRun);
            } else if (method == 1) {
                engine.push_back(RunEngine(server, manifest));
            } else {
                // The engine with the check of links in the target's path on, as on Windows.
                CheckLinksForTesting(true);
                checked.push_back(RunEngine(server, manifest));
                CheckLinksForTesting(std::nullopt);
            }
        }
    }
    const double w = Median(window), e = Median(engine), c = Median(checked);
    std::vector<double> clicks(window.size());
    for (size_t i = 0; i < window.size(); ++i)
        clicks[i] = window[i] - updates[i];
    std::printf("  %-8s window %8.1f ms   InstallCheckedFolders %8.1f ms   ratio %.2f   (the "
                "click %.1f ms, then %.1f ms for putting the log of %zu characters into the "
                "control and repainting)\n",
                fresh ? "fresh" : "replace", w * 1000, e * 1000, w / e, Median(clicks) * 1000,
                Median(updates) * 1000, characters);
    std::printf("  %-8s engine with the links in the path checked (as on Windows) %8.1f ms   ratio "
                "to the engine %.2f\n",
                fresh ? "fresh" : "replace", c * 1000, c / e);

    // Each round's window run against the engine run of the same round (they follow each
    // other, so a change of the machine's load between rounds touches both alike).
    std::vector<double> ratios, runRatios;
    for (size_t i = 0; i < window.size() && i < engine.size(); ++i) {
        ratios.push_back(window[i] / engine[i]);
        runRatios.push_back(parts[i].run / engine[i]);
    }
    const auto part = [&](double TWindowParts::*member) {
        std::vector<double> values;
        for (const TWindowParts& p : parts)
            values.push_back(p.*member * 1000);
        return Median(values);
    };
    std::printf("  %-8s median of the rounds' own ratios (window / engine of the same round) %.2f, "
                "from %.2f to %.2f; load average (1, 5, 15 min) before %s, after %s\n",
                fresh ? "fresh" : "replace", Median(ratios),
                *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()), loadBefore.c_str(),
                LoadAverage().c_str());
    std::printf(
        "  %-8s window's parts (medians): click to the first log line %.1f ms, the run (first "
        "line to Done) %.1f ms, Done to the click's return %.1f ms, the log into the "
        "control %.1f ms, paint and other messages %.1f ms; the run against the engine of the "
        "same round %.2f\n",
        fresh ? "fresh" : "replace", part(&TWindowParts::toRun), part(&TWindowParts::run),
        part(&TWindowParts::afterRun), part(&TWindowParts::logIntoControl),
        part(&TWindowParts::paint), Median(runRatios));
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 5;
    Application().Initialize();
    // The dialogs of a failure would wait for a user: the benchmark stops instead.
    SetDialogHandler([](const TDialogRequest& request) -> TModalResult {
        std::fprintf(stderr, "dialog: %s\n", ToUtf8(request.message).c_str());
        std::exit(1);
    });

    wchar_t tempPath[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, tempPath);
    const Text root = FromW(tempPath) + u"orv-copy-step-bench-" +
                      FromUtf8(std::to_string(GetCurrentProcessId())) + u"\\";
    const TServer server = MakeServer(root);
    const TextList manifest = LoadManifest(WizardResourceModule());
    int entries = 0;
    for (const Text& line : manifest.Items())
        entries += line.empty() ? 0 : 1;
    const int lines = (kTerminals + kPaired) * entries;

    std::printf("Copy step: %d terminal folders, %d with a data folder, %d package files: %d "
                "files, %d log lines; medians of %d alternating rounds\n",
                kTerminals, kPaired, entries, lines, lines + 1, rounds);
    try {
        Measure(server, manifest, rounds, true);
        Measure(server, manifest, rounds, false);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        RemoveTree(root);
        return 1;
    }
    RemoveTree(root);

    // 100 lines are enough to see the cost of one.
    const double appended = AppendLineByLine(100, 100) / 100;
    std::printf("  for comparison: lines of 100 characters appended one by one to an edit "
                "control: %.1f ms a line, %.1f s for the %d lines of this log\n",
                appended * 1000, appended * (lines + 1), lines + 1);
    return 0;
}
