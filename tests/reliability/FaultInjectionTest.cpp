// Write faults during the copy step, made for real where the system can make them, driven
// through the real wizard window as a user drives it. For every fault: the message the
// user is shown, the user's old file intact, no temporary file left, nothing written
// outside the target folder.
//
// Faults that need a small full disk or a read-only volume run only under
// mounted-faults.sh, which mounts them and names them in ORV_SMALL_DISK and
// ORV_READONLY_ROOT; elsewhere those tests are skipped.
#include "tests/support/TestProcess.h"
#include "install/AsideName.h"
#include "install/InstallerTesting.h"
#include "install/Payload.h"
#include "base/WinFile.h"
#include "base/WinSystem.h"
#include "tests/support/TestFiles.h"
#include "tests/wizard/WizardTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>
#include <tuple>

namespace {

const std::string kOldContent = "the user's previous file";
// ERROR_UNTRUSTED_MOUNT_POINT, missing from older headers.
constexpr DWORD kUntrustedMountPoint = 448;
const Text kFailureMessage = u"Orvane Wizard was not able to install files on your computer due "
                             u"to an unknown error. Installation wizard will quit!";

// One of the test packages, put in place of the wizard's own resources for one test.
class TPackage {
public:
    explicit TPackage(const Text& name) : module_(ExeFolder() + u"reliability_" + name + u".dll") {
        SetWizardResourceModule(module_.Get());
    }
    ~TPackage() { SetWizardResourceModule(nullptr); }
    TPackage(const TPackage&) = delete;
    TPackage& operator=(const TPackage&) = delete;
    bool Loaded() const { return module_.Get() != nullptr; }

private:
    TResourceModule module_;
};

// Every entry below a folder with its size and last write time: two states are equal only
// when nothing below the folder was added, removed or written.
using TTreeState = std::vector<std::tuple<Text, uint64_t, uint64_t>>;

void CollectState(const Text& root, const Text& relative, const Text& skip, TTreeState& out) {
    WIN32_FIND_DATAW data{};
    const HANDLE find = FindFirstFileW(W(root + relative + u"*"), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const Text name = FromW(data.cFileName);
        if (name == u"." || name == u"..")
            continue;
        const bool folder = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        const Text path = relative + name + (folder ? u"\\" : u"");
        if (path == skip)
            continue;
        const uint64_t size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
        const uint64_t written = (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                                 data.ftLastWriteTime.dwLowDateTime;
        out.emplace_back(path, folder ? 0 : size, folder ? 0 : written);
        if (folder)
            CollectState(root, path, skip, out);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

// The state of everything below root except the subtree skip (relative, with "\").
TTreeState TreeState(const Text& root, const Text& skip = Text()) {
    TTreeState state;
    CollectState(root, Text(), skip, state);
    std::sort(state.begin(), state.end());
    return state;
}

struct TRunOutcome {
    std::vector<TDialogRequest> dialogs;
    std::vector<Text> log;
    int32_t page = -1;
    bool windowVisible = false;
    bool nextVisible = false;
    bool nextEnabled = false;
    bool cancelEnabled = false;
    bool closedAfterwards = false;
};

// How the user presses Next on page 2.
enum class TPress { Click, EnterKey, AccessKey };
const std::pair<TPress, const char*> kPresses[] = {{TPress::Click, "clicked (BM_CLICK)"},
                                                   {TPress::EnterKey, "Enter on the focused Next"},
                                                   {TPress::AccessKey, "Alt+N"}};

// Presses Next as the user does and returns when the command has run.
void PressNext(TMainForm& form, TPress press, const DialogRecorder& dialogs) {
    const HWND next = form.Button_Next->Handle();
    if (press == TPress::Click) {
        SendMessageW(next, BM_CLICK, 0, 0);
        return;
    }
    // Keys go through the thread's queue and the application's pump, as typed keys do.
    const int32_t page = form.WizardPage();
    if (press == TPress::EnterKey) {
        SetFocus(next);
        PostMessageW(next, WM_KEYDOWN, VK_RETURN, 1);
    } else {
        SetFocus(form.CLB->Handle());
        PostMessageW(form.CLB->Handle(), WM_SYSCHAR, L'n', 1 | (1 << 29));
    }
    EXPECT_TRUE(PumpUntil([&] { return form.WizardPage() != page && !dialogs.shown.empty(); }))
        << "Next did not run";
}

// The wizard as a user drives it: the search to page 1, Next, the target folder added
// and checked on page 2 (as the folder picker adds it), Next: the copy runs within that
// command, and a failure of the platform reaches the application's error box. Then the
// user closes the window.
// `retry` answers the question about a file still held after the wait (Cancel when unset).
// With `remove`, the wizard is in remove mode from the start, as /REMOVE starts it, and the
// run takes the package away from the target folder.
TRunOutcome
InstallWithTheWizard(const Text& target, TPress press = TPress::Click,
                     const std::function<TModalResult(const TDialogRequest&)>& retry = {},
                     bool remove = false) {
    TRunOutcome outcome;
    DialogRecorder dialogs;
    dialogs.retry = retry;
    WizardState.RemoveMode = remove;
    struct TModeReset {
        ~TModeReset() { WizardState.RemoveMode = false; }
    } modeReset;
    auto form = OpenWizard();
    if (!PumpUntil([&] { return form->WizardPage() == PageWelcome; }, 60000)) {
        ADD_FAILURE() << "the search did not end";
        return outcome;
    }
    SendMessageW(form->Button_Next->Handle(), BM_CLICK, 0, 0);
    const int index = form->CLB->Add(target);
    form->CLB->SetChecked(index, true);
    form->CLBClickCheck(form->CLB);
    PressNext(*form, press, dialogs);

    outcome.dialogs = dialogs.shown;
    outcome.log = form->Log->Lines();
    outcome.page = form->WizardPage();
    outcome.windowVisible = form->Visible();
    outcome.nextVisible = form->Button_Next->Visible();
    outcome.nextEnabled = form->Button_Next->Enabled();
    outcome.cancelEnabled = form->Button_Cancel->Enabled();
    if (form->Visible()) {
        const size_t shown = dialogs.shown.size();
        PostMessageW(form->Handle(), WM_CLOSE, 0, 0);
        outcome.closedAfterwards = PumpUntil([&] { return !form->Visible(); }) &&
                                   !WizardState.OriginFolderList && dialogs.shown.size() == shown;
    }
    return outcome;
}

std::vector<Text> Extracting(const Text& folder, std::initializer_list<Text> files) {
    std::vector<Text> lines;
    for (const Text& file : files)
        lines.push_back(u"Extracting ... " + folder + file);
    return lines;
}

// The text of the application's error box for a failure message: a full stop is added
// when the last character's code is above that of ".".
Text ErrorBoxText(Text message) {
    if (!message.empty() && message.back() > u'.')
        message += u'.';
    return message;
}

Text CannotCreate(const Text& path, DWORD error) {
    return ErrorBoxText(u"Cannot create file \"" + path + u"\". " + TrimmedSystemText(error));
}

Text CannotRemove(const Text& path, DWORD error) {
    return ErrorBoxText(u"Cannot remove file \"" + path + u"\". " + TrimmedSystemText(error));
}

// The run stopped by a failure of the platform: one error box with the application's title,
// the wizard left on page 3 with Next disabled and Cancel the only way out.
void ExpectStoppedOnPage3(const TRunOutcome& outcome, const Text& message) {
    ASSERT_EQ(outcome.dialogs.size(), 1u);
    EXPECT_EQ(outcome.dialogs[0].kind, TDialogKind::ErrorBox);
    EXPECT_EQ(outcome.dialogs[0].caption, u"reliability_faults_test");
    EXPECT_EQ(outcome.dialogs[0].message, message);
    EXPECT_EQ(outcome.page, PageCopy);
    EXPECT_TRUE(outcome.windowVisible);
    EXPECT_TRUE(outcome.nextVisible);
    EXPECT_FALSE(outcome.nextEnabled);
    EXPECT_TRUE(outcome.cancelEnabled);
    EXPECT_TRUE(outcome.closedAfterwards);
    ASSERT_FALSE(outcome.log.empty());
    EXPECT_NE(outcome.log.back(), u"Done");
}

// The run that went on past lines it could not write: "Done", then the failure message,
// then the window closes.
void ExpectFailedAndClosed(const TRunOutcome& outcome) {
    ASSERT_EQ(outcome.dialogs.size(), 1u);
    EXPECT_EQ(outcome.dialogs[0].kind, TDialogKind::Error);
    EXPECT_EQ(outcome.dialogs[0].caption, u"Error");
    EXPECT_EQ(outcome.dialogs[0].message, kFailureMessage);
    ASSERT_FALSE(outcome.log.empty());
    EXPECT_EQ(outcome.log.back(), u"Done");
    EXPECT_FALSE(outcome.windowVisible);
}

// Another program, a process of its own, holding a file until it is released:
// reliability_hold_file (open without sharing) or reliability_load_library (loaded as a
// DLL). Both take the file and the names of a ready and a release event.
class THoldingProgram {
public:
    // A hold of that many milliseconds when given (reliability_hold_file), else until
    // released.
    THoldingProgram(const Text& program, const Text& file, std::optional<DWORD> milliseconds = {}) {
        const Text suffix = FromUtf8(std::to_string(GetCurrentProcessId()));
        const Text readyName = u"orv-hold-ready-" + suffix;
        const Text releaseName = u"orv-hold-release-" + suffix;
        ready_ = CreateEventW(nullptr, TRUE, FALSE, W(readyName));
        release_ = CreateEventW(nullptr, TRUE, FALSE, W(releaseName));
        if (ready_ && release_)
            process_.emplace(u"\"" + ExeFolder() + program + u".exe\" \"" + file + u"\" " +
                             readyName + u" " + releaseName +
                             (milliseconds ? u" " + FromUtf8(std::to_string(*milliseconds)) : u""));
    }
    ~THoldingProgram() {
        Release();
        if (ready_)
            CloseHandle(ready_);
        if (release_)
            CloseHandle(release_);
    }
    THoldingProgram(const THoldingProgram&) = delete;
    THoldingProgram& operator=(const THoldingProgram&) = delete;

    // Whether the program holds the file.
    bool Holding() {
        return process_ && process_->Started() &&
               WaitForSingleObject(ready_, 20000) == WAIT_OBJECT_0;
    }
    bool Running() const {
        return process_ && WaitForSingleObject(process_->Handle(), 0) == WAIT_TIMEOUT;
    }
    // Lets the program end; its exit code.
    std::optional<DWORD> Release() {
        if (!process_)
            return std::nullopt;
        SetEvent(release_);
        return process_->WaitForExit();
    }

private:
    HANDLE ready_ = nullptr;
    HANDLE release_ = nullptr;
    std::optional<TChildProcess> process_;
};

class WriteFaults : public testing::Test {
protected:
    void SetUp() override {
        // Something beside the target that must stay as it is.
        temp_.MakeFolder(u"Outside");
        WriteFileBytes(temp_.Path() + u"Outside\\keep.txt", "not the wizard's");
        WriteFileBytes(temp_.Path() + u"beside-target.ex4", "not the wizard's either");
        target_ = temp_.MakeFolder(u"MT4");
        temp_.MakeFolder(u"MT4\\MQL4\\Experts");
        outside_ = TreeState(temp_.Path(), u"MT4\\");
    }
    void TearDown() override {
        EXPECT_EQ(TreeState(temp_.Path(), u"MT4\\"), outside_) << "written outside the target";
    }

    std::string Content(const Text& path) { return ReadFileBytes(path).value_or("(missing)"); }

    TTempFolder temp_;
    Text target_;
    TTreeState outside_;
};

} // namespace

// ---------------------------------------------------------------- targets that cannot be replaced

// The user's file has the read-only attribute; Next pressed each way a user presses it
// (the keyboard's ways run the command from the pump's key handling, not from a window
// procedure: the failure must reach the same error box there).
TEST_F(WriteFaults, ReadOnlyFileStopsTheRunAndStays) {
    TPackage package(u"package_two");
    ASSERT_TRUE(package.Loaded());
    const Text file = target_ + u"MQL4\\Experts\\Pilot-Pack.ex4";
    WriteFileBytes(file, kOldContent);
    ASSERT_TRUE(SetFileAttributesW(W(file), FILE_ATTRIBUTE_READONLY));
    const TTreeState before = TreeState(target_);

    for (const auto& [press, name] : kPresses) {
        SCOPED_TRACE(name);
        const TRunOutcome outcome = InstallWithTheWizard(target_, press);

        ExpectStoppedOnPage3(outcome, CannotCreate(file, ERROR_ACCESS_DENIED));
        EXPECT_EQ(outcome.log, Extracting(target_, {u"MQL4\\Experts\\Pilot-Pack.ex4"}));
        EXPECT_EQ(TreeState(target_), before); // no temporary file, nothing else written
    }
    SetFileAttributesW(W(file), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(Content(file), kOldContent);
}

// ---------------------------------------------------------------- files held by another program

namespace {

// The question after the wait, as the wizard asks it: the file by its full path, and the
// holder as the Restart Manager names it (nobody under Wine).
void ExpectFileInUseQuestion(const TDialogRequest& request, const Text& file) {
    EXPECT_EQ(request.kind, TDialogKind::Warning);
    EXPECT_EQ(request.buttons, TDialogButtons::RetryCancel);
    EXPECT_EQ(request.caption, u"Warning");
    EXPECT_EQ(request.message, u"The file \"" + file +
                                   u"\" is in use by another program.\r\n\r\nClose the program "
                                   u"and click Retry, or click Cancel to stop.");
}

// Finds the visible wizard window among a thread's windows (EnumThreadWindows).
BOOL CALLBACK FindWizardWindow(HWND hwnd, LPARAM lp) {
    if (!IsWindowVisible(hwnd) || !dynamic_cast<TMainForm*>(TForm::FromHandle(hwnd)))
        return TRUE;
    *reinterpret_cast<HWND*>(lp) = hwnd;
    return FALSE;
}

} // namespace

// Another program (a process of its own) holds the user's file open without sharing, past
// the whole wait: the wizard asks, naming the file; Cancel ends the run as a file that
// cannot be created does, the old file intact and nothing left beside it.
TEST_F(WriteFaults, FileHeldPastTheWaitIsNamedAndCancelStopsTheRun) {
    TPackage package(u"package_two");
    ASSERT_TRUE(package.Loaded());
    const Text file = target_ + u"MQL4\\Experts\\Pilot-Pack.ex4";
    WriteFileBytes(file, kOldContent);
    THoldingProgram holder(u"reliability_hold_file", file);
    ASSERT_TRUE(holder.Holding()) << "the file was not held";
    const TTreeState before = TreeState(target_);

    TRunOutcome outcome = InstallWithTheWizard(target_);

    EXPECT_EQ(holder.Release(), 0u);
    ASSERT_GE(outcome.dialogs.size(), 1u);
    ExpectFileInUseQuestion(outcome.dialogs[0], file);
    outcome.dialogs.erase(outcome.dialogs.begin());
    ExpectStoppedOnPage3(outcome, CannotCreate(file, ERROR_SHARING_VIOLATION));
    EXPECT_EQ(outcome.log, Extracting(target_, {u"MQL4\\Experts\\Pilot-Pack.ex4"}));
    EXPECT_EQ(TreeState(target_), before);
    EXPECT_EQ(Content(file), kOldContent);
}

// The same hold; the user closes the program that holds the file and presses Retry: the
// run goes on and ends with "Done", the new bytes in place.
TEST_F(WriteFaults, FileHeldPastTheWaitIsWrittenAfterRetry) {
    TPackage package(u"package_two");
    ASSERT_TRUE(package.Loaded());
    const Text file = target_ + u"MQL4\\Experts\\Pilot-Pack.ex4";
    WriteFileBytes(file, kOldContent);
    THoldingProgram holder(u"reliability_hold_file", file);
    ASSERT_TRUE(holder.Holding()) << "the file was not held";

    const TRunOutcome outcome =
        InstallWithTheWizard(target_, TPress::Click, [&](const TDialogRequest&) {
            EXPECT_EQ(holder.Release(), 0u);
            return TModalResult::Retry;
        });

    ASSERT_EQ(outcome.dialogs.size(), 1u);
    ExpectFileInUseQuestion(outcome.dialogs[0], file);
    ASSERT_FALSE(outcome.log.empty());
    EXPECT_EQ(outcome.log.back(), u"Done");
    EXPECT_TRUE(outcome.nextEnabled);
    const auto payload = OpenPayloadResource(u"ea1", WizardResourceModule()).Bytes();
    EXPECT_EQ(Content(file), std::string(payload.begin(), payload.end()));
    EXPECT_EQ(ListFolder(target_ + u"MQL4\\Experts"), std::vector<Text>{u"Pilot-Pack.ex4"});
}

// Held for a second by another program, when the copy step first opens the file, or from
// just before the new file is renamed over it, or while a new file's name is still taken:
// the wait ends with the hold, no box, "Done", the new bytes, nothing else beside them.
TEST_F(WriteFaults, FileHeldForASecondIsWaitedFor) {
    TPackage package(u"package_two");
    ASSERT_TRUE(package.Loaded());
    const Text file = target_ + u"MQL4\\Experts\\Pilot-Pack.ex4";
    const auto payload = OpenPayloadResource(u"ea1", WizardResourceModule()).Bytes();
    for (const TReplaceStep at : {TReplaceStep::Open, TReplaceStep::Replace}) {
        SCOPED_TRACE(at == TReplaceStep::Open ? "at the first open" : "at the rename over");
        WriteFileBytes(file, kOldContent);
        std::optional<THoldingProgram> holder;
        const auto hold = [&] {
            holder.emplace(u"reliability_hold_file", file, 1000);
            EXPECT_TRUE(holder->Holding()) << "the file was not held";
        };
        if (at == TReplaceStep::Open)
            hold();
        else
            SetReplaceStepHookForTesting([&](TReplaceStep step, const Text& path) {
                if (step == at && path == file && !holder)
                    hold();
            });

        const TRunOutcome outcome = InstallWithTheWizard(target_);
        SetReplaceStepHookForTesting(nullptr);

        ASSERT_TRUE(holder);
        EXPECT_EQ(holder->Release(), 0u);
        EXPECT_TRUE(outcome.dialogs.empty());
        ASSERT_FALSE(outcome.log.empty());
        EXPECT_EQ(outcome.log.back(), u"Done");
        EXPECT_EQ(Content(file), std::string(payload.begin(), payload.end()));
        EXPECT_EQ(ListFolder(target_ + u"MQL4\\Experts"), std::vector<Text>{u"Pilot-Pack.ex4"});
    }
}

// A removal in the window: the package's files are in place (an installation put them
// there); another program holds the second of them without sharing for a second, from before
// the removal reads it: the wait ends with the hold, no box, "Done", both files gone. Held
// past the wait: the question names the file, and Cancel ends the run as a failed removal
// with the error box, the file before it gone, the held file still there as it was.
TEST_F(WriteFaults, RemovalWaitsOutAShortHoldAndAsksAfterALongOne) {
    TPackage package(u"package_two");
    ASSERT_TRUE(package.Loaded());
    const Text expert = target_ + u"MQL4\\Experts\\Pilot-Pack.ex4";
    const Text text = target_ + u"MQL4\\Files\\Pilot-Pack.txt";
    for (const bool forGood : {false, true}) {
        SCOPED_TRACE(forGood ? "held past the wait" : "held for a second");
        const TRunOutcome installed = InstallWithTheWizard(target_);
        ASSERT_FALSE(installed.log.empty());
        ASSERT_EQ(installed.log.back(), u"Done");
        ASSERT_TRUE(PathExists(expert));
        ASSERT_TRUE(PathExists(text));
        const std::string textBytes = Content(text);
        std::optional<THoldingProgram> holder;
        if (forGood)
            holder.emplace(u"reliability_hold_file", text);
        else
            holder.emplace(u"reliability_hold_file", text, 1000);
        ASSERT_TRUE(holder->Holding()) << "the file was not held";

        TRunOutcome outcome = InstallWithTheWizard(target_, TPress::Click, {}, true);

        EXPECT_EQ(holder->Release(), 0u);
        if (!forGood) {
            EXPECT_TRUE(outcome.dialogs.empty());
            ASSERT_FALSE(outcome.log.empty());
            EXPECT_EQ(outcome.log.back(), u"Done");
            EXPECT_FALSE(PathExists(expert));
            EXPECT_FALSE(PathExists(text));
            EXPECT_EQ(ListFolder(target_ + u"MQL4\\Experts"), std::vector<Text>{});
            continue;
        }
        ASSERT_GE(outcome.dialogs.size(), 1u);
        ExpectFileInUseQuestion(outcome.dialogs[0], text);
        outcome.dialogs.erase(outcome.dialogs.begin());
        ExpectStoppedOnPage3(outcome, CannotRemove(text, ERROR_SHARING_VIOLATION));
        // The file before it is gone, the held one stays as it was, its folder with it.
        EXPECT_EQ(outcome.log, std::vector<Text>{u"Removed ... " + expert});
        EXPECT_FALSE(PathExists(expert));
        EXPECT_EQ(Content(text), textBytes);
        EXPECT_EQ(ListFolder(target_ + u"MQL4\\Files"), std::vector<Text>{u"Pilot-Pack.txt"});
    }
}

// While it waits the window stays alive: it answers the system (a message sent with the
// timeout that tells a hung window), repaints what is uncovered, and shows the log up to
// the held file; input is not taken: a click on Cancel and a request to close the window
// come to nothing. Asked from another thread while the copy step waits on the first.
TEST_F(WriteFaults, WindowStaysAliveAndTakesNoInputWhileItWaits) {
    TPackage package(u"package_two");
    ASSERT_TRUE(package.Loaded());
    const Text file = target_ + u"MQL4\\Experts\\Pilot-Pack.ex4";
    WriteFileBytes(file, kOldContent);
    THoldingProgram holder(u"reliability_hold_file", file, 3000);
    ASSERT_TRUE(holder.Holding()) << "the file was not held";

    struct {
        HWND form = nullptr, log = nullptr, cancel = nullptr;
        bool answered = false, hung = true, painted = false;
        Text logText;
    } seen;
    const HANDLE formReady = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread observer([&] {
        if (WaitForSingleObject(formReady, 60000) != WAIT_OBJECT_0)
            return;
        Sleep(1200); // well inside the three seconds' wait
        DWORD_PTR result = 0;
        seen.answered = SendMessageTimeoutW(seen.form, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                                            1000, &result) != 0;
        seen.hung = IsHungAppWindow(seen.form);
        wchar_t text[4096] = {};
        SendMessageTimeoutW(seen.log, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_BLOCK,
                            1000, &result);
        seen.logText = FromW(text);
        InvalidateRect(seen.log, nullptr, TRUE);
        // The user clicks Cancel, then closes the window.
        PostMessageW(seen.cancel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageW(seen.cancel, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        PostMessageW(seen.form, WM_CLOSE, 0, 0);
        Sleep(500);
        RECT update{};
        seen.painted = !GetUpdateRect(seen.log, &update, FALSE);
    });
    SetReplaceStepHookForTesting([&](TReplaceStep step, const Text&) {
        if (step != TReplaceStep::Open || seen.form)
            return;
        // The wizard's window: this thread's visible form.
        HWND found = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), FindWizardWindow, reinterpret_cast<LPARAM>(&found));
        const auto* main = found ? dynamic_cast<TMainForm*>(TForm::FromHandle(found)) : nullptr;
        if (!main)
            return;
        seen.form = main->Handle();
        seen.log = main->Log->Handle();
        seen.cancel = main->Button_Cancel->Handle();
        SetEvent(formReady);
    });

    const TRunOutcome outcome = InstallWithTheWizard(target_);
    SetReplaceStepHookForTesting(nullptr);
    SetEvent(formReady);
    observer.join();
    CloseHandle(formReady);
    EXPECT_EQ(holder.Release(), 0u);

    EXPECT_TRUE(seen.answered) << "the window did not answer while it waited";
    EXPECT_FALSE(seen.hung);
    EXPECT_TRUE(seen.painted) << "the log was not repainted while it waited";
    EXPECT_NE(seen.logText.find(u"Extracting ... " + file), Text::npos) << ToUtf8(seen.logText);
    // No question of Cancel, no closing: the run went on to its end.
    EXPECT_TRUE(outcome.dialogs.empty());
    EXPECT_TRUE(outcome.windowVisible);
    ASSERT_FALSE(outcome.log.empty());
    EXPECT_EQ(outcome.log.back(), u"Done");
}

// ---------------------------------------------------------------- a link planted in the target

// A program running with the user's rights replaced the terminal's "MQL4\Experts" with a link
// into a folder the user may not write to ("System", beside the terminal, standing for the
// system folder), holding a file of the same name. Where owners count (Windows; here the
// rule is turned on and the link's owner is the user, as Wine reports it), the elevated
// copy step refuses the link as a file that cannot be created and the run stops on page 3;
// nothing is written through the link. Under Wine by its own rule the link is followed.
TEST_F(WriteFaults, LinkPlantedByTheUserIsRefusedWhereOwnersCount) {
    TPackage package(u"package_two");
    ASSERT_TRUE(package.Loaded());
    const Text system = temp_.MakeFolder(u"System");
    WriteFileBytes(system + u"Pilot-Pack.ex4", kOldContent);
    const Text experts = target_ + u"MQL4\\Experts";
    ASSERT_TRUE(RemoveDirectoryW(W(experts)));
    ASSERT_TRUE(MakeLinuxLink(experts, system));
    const auto systemState = TreeState(system);

    for (const bool ownersCount : {true, false}) {
        SCOPED_TRACE(ownersCount ? "the user's link refused" : "Wine: links followed");
        if (ownersCount) {
            CheckLinksForTesting(true);
            SetLinkOwnerLookupForTesting([](HANDLE) { return Text(u"S-1-5-21-0-0-0-1000"); });
        }
        const TRunOutcome outcome = InstallWithTheWizard(target_);
        CheckLinksForTesting(std::nullopt);
        SetLinkOwnerLookupForTesting(nullptr);

        const Text file = experts + u"\\Pilot-Pack.ex4";
        if (ownersCount) {
            ExpectStoppedOnPage3(outcome, CannotCreate(file, kUntrustedMountPoint));
            EXPECT_EQ(outcome.log, Extracting(target_, {u"MQL4\\Experts\\Pilot-Pack.ex4"}));
            EXPECT_EQ(TreeState(system), systemState) << "written through the link";
            EXPECT_EQ(Content(system + u"Pilot-Pack.ex4"), kOldContent);
        } else {
            EXPECT_TRUE(outcome.dialogs.empty());
            ASSERT_FALSE(outcome.log.empty());
            EXPECT_EQ(outcome.log.back(), u"Done");
            const auto payload = OpenPayloadResource(u"ea1", WizardResourceModule()).Bytes();
            EXPECT_EQ(Content(system + u"Pilot-Pack.ex4"),
                      std::string(payload.begin(), payload.end()));
        }
    }
    EXPECT_TRUE(RemoveLinuxLink(experts));
    ASSERT_TRUE(CreateDirectoryW(W(experts), nullptr));
    // Beside the target only what the fixture made may remain.
    DeleteFileW(W(system + u"Pilot-Pack.ex4"));
    RemoveDirectoryW(W(system));
}

// ---------------------------------------------------------------- a library the terminal has
// loaded

namespace {

// A folder from which a terminal loads the DLLs of its experts, one row per layout: the
// folder made in the target to choose the layout (none: the old layout), the library
// folder and the expert below the target, and the test package with that expert and its
// DLL for that terminal.
struct TLibraryFolder {
    const char* name;
    const char16_t* layoutFolder;
    const char16_t* libraries;
    const char16_t* expert;
    const char16_t* package;
};
void PrintTo(const TLibraryFolder& row, std::ostream* out) {
    *out << row.name;
}

const TLibraryFolder kLibraryFolders[] = {
    {"MT4", u"MQL4", u"MQL4\\Libraries\\", u"MQL4\\Experts\\Pilot-Pack.ex4", u"package_library"},
    {"MT4OldLayout", nullptr, u"experts\\libraries\\", u"experts\\Pilot-Pack.ex4",
     u"package_library"},
    {"MT5", u"MQL5", u"MQL5\\Libraries\\", u"MQL5\\Experts\\Pilot-Pack.ex5", u"package_library5"},
};

const wchar_t* const kSessionManager = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const wchar_t* const kPendingOperations = L"PendingFileRenameOperations";

// The entries of the system's list of renames and deletions at the next restart.
std::vector<Text> PendingOperations() {
    DWORD size = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPendingOperations, RRF_RT_REG_MULTI_SZ,
                     nullptr, nullptr, &size) != ERROR_SUCCESS)
        return {};
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 1);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPendingOperations, RRF_RT_REG_MULTI_SZ,
                     nullptr, data.data(), &size) != ERROR_SUCCESS)
        return {};
    // Pairs of a path and its new path, empty for a deletion; an empty path ends the list.
    std::vector<Text> entries;
    const size_t count = size / sizeof(wchar_t);
    for (size_t i = 0; i < count && data[i];) {
        for (int k = 0; k < 2; ++k) {
            entries.push_back(i < count ? FromW(data.data() + i) : Text());
            i += entries.back().size() + 1;
        }
    }
    return entries;
}

// Takes the pairs whose first entry lies below the folder out of that list again, so that
// no later restart of the test prefix acts on them.
void ForgetPendingOperationsBelow(const Text& folder) {
    const std::vector<Text> entries = PendingOperations();
    std::vector<wchar_t> kept;
    for (size_t i = 0; i + 1 < entries.size(); i += 2) {
        if (entries[i].starts_with(u"\\??\\" + folder))
            continue;
        for (size_t k = i; k < i + 2; ++k) {
            kept.insert(kept.end(), W(entries[k]), W(entries[k]) + entries[k].size());
            kept.push_back(0);
        }
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key),
              ERROR_SUCCESS);
    if (kept.empty()) {
        RegDeleteValueW(key, kPendingOperations);
    } else {
        kept.push_back(0);
        RegSetValueExW(key, kPendingOperations, 0, REG_MULTI_SZ,
                       reinterpret_cast<const BYTE*>(kept.data()),
                       static_cast<DWORD>(kept.size() * sizeof(wchar_t)));
    }
    RegCloseKey(key);
}

// The names in a folder, split into those the user sees and the hidden ones.
std::pair<std::vector<Text>, std::vector<Text>> VisibleAndHidden(const Text& folder) {
    std::pair<std::vector<Text>, std::vector<Text>> names;
    for (const Text& name : ListFolder(folder)) {
        const DWORD attributes = GetFileAttributesW(W(folder + name));
        (attributes & FILE_ATTRIBUTE_HIDDEN ? names.second : names.first).push_back(name);
    }
    return names;
}

// The run that ended normally: "Done" after the package's lines, no box, Next enabled on
// page 3 for page 4.
void ExpectDone(const TRunOutcome& outcome, std::vector<Text> lines) {
    lines.push_back(u"Done");
    EXPECT_TRUE(outcome.dialogs.empty());
    EXPECT_EQ(outcome.log, lines);
    EXPECT_EQ(outcome.page, PageCopy);
    EXPECT_TRUE(outcome.nextEnabled);
}

class LibraryInUse : public WriteFaults, public testing::WithParamInterface<TLibraryFolder> {
protected:
    void SetUp() override {
        WriteFaults::SetUp();
        const TLibraryFolder& row = GetParam();
        RemoveTree(target_ + u"MQL4");
        if (row.layoutFolder)
            temp_.MakeFolder(Text(u"MT4\\") + row.layoutFolder);
        libraries_ = temp_.MakeFolder(Text(u"MT4\\") + row.libraries);
        dll_ = libraries_ + u"Pilot-Pack.dll";
        expert_ = target_ + row.expert;
        ASSERT_TRUE(CopyTo(ExeFolder() + u"reliability_answering_dll.dll", dll_));
        oldDll_ = Content(dll_);
        lines_ = Extracting(target_, {Text(row.expert), Text(row.libraries) + u"Pilot-Pack.dll"});
    }
    void TearDown() override {
        FailReplaceStepForTesting(TReplaceStep::None);
        CheckLinksForTesting(std::nullopt);
        SetLinkOwnerLookupForTesting(nullptr);
        ForgetPendingOperationsBelow(temp_.Path());
        WriteFaults::TearDown();
    }

    // The package's files, and nothing else, in the target.
    std::vector<Text> PackageTree() const {
        const Text expert = GetParam().expert;
        std::vector<Text> tree{expert.substr(0, expert.rfind(u'\\') + 1), expert,
                               Text(GetParam().libraries),
                               Text(GetParam().libraries) + u"Pilot-Pack.dll"};
        if (GetParam().layoutFolder)
            tree.push_back(Text(GetParam().layoutFolder) + u"\\");
        std::sort(tree.begin(), tree.end());
        return tree;
    }

    std::string Payload(const Text& resource) {
        const auto bytes = OpenPayloadResource(resource, WizardResourceModule()).Bytes();
        return std::string(bytes.begin(), bytes.end());
    }

    Text libraries_;
    Text dll_;
    Text expert_;
    std::string oldDll_;
    std::vector<Text> lines_;
};

} // namespace

// The terminal runs with the product's DLL loaded (a real program that loaded the real DLL
// from the library folder): the update completes as usual, the new bytes stand under the
// DLL's name, the program still runs on its copy, which still answers, and the old file
// lies hidden beside it, marked for deletion at the next restart. After the program ended
// the next installation leaves the package's files and nothing else. Once the mark is
// made, once the system refuses it (the install completes all the same); once with the
// link rule applied, every link level owned by Administrators, as on Windows.
TEST_P(LibraryInUse, UpdateCompletesAndTheNextInstallRemovesTheOldFile) {
    TPackage package(GetParam().package);
    ASSERT_TRUE(package.Loaded());
    for (const bool marked : {true, false}) {
        SCOPED_TRACE(marked ? "marked for deletion, links by the platform"
                            : "mark refused, links checked");
        if (!marked) {
            FailReplaceStepForTesting(TReplaceStep::MarkForDeletion, ERROR_ACCESS_DENIED);
            CheckLinksForTesting(true);
            SetLinkOwnerLookupForTesting([](HANDLE) { return Text(u"S-1-5-32-544"); });
        }
        THoldingProgram terminal(u"reliability_load_library", dll_);
        ASSERT_TRUE(terminal.Holding()) << "the DLL was not loaded";

        const TRunOutcome update = InstallWithTheWizard(target_);

        ExpectDone(update, lines_);
        EXPECT_EQ(Content(dll_), Payload(u"file1"));
        EXPECT_EQ(Content(expert_), Payload(u"ea1"));
        EXPECT_TRUE(terminal.Running());
        const auto [visible, hidden] = VisibleAndHidden(libraries_);
        EXPECT_EQ(visible, std::vector<Text>{u"Pilot-Pack.dll"});
        ASSERT_EQ(hidden.size(), 1u);
        EXPECT_TRUE(IsAsideFileName(hidden[0])) << ToUtf8(hidden[0]);
        EXPECT_TRUE(hidden[0].starts_with(u"Pilot-Pack.dll.")) << ToUtf8(hidden[0]);
        EXPECT_EQ(Content(libraries_ + hidden[0]), oldDll_);
        const std::vector<Text> pending = PendingOperations();
        const auto mark = std::find(pending.begin(), pending.end(),
                                    u"\\??\\" + FullPathName(libraries_ + hidden[0]));
        EXPECT_EQ(mark != pending.end(), marked);
        if (mark != pending.end()) {
            ASSERT_NE(mark + 1, pending.end());
            EXPECT_EQ(mark[1], u"") << "not a deletion";
        }
        EXPECT_EQ(terminal.Release(), 41u) << "the program's copy did not answer";

        const TRunOutcome next = InstallWithTheWizard(target_);
        ExpectDone(next, lines_);
        EXPECT_EQ(ListTree(target_), PackageTree());
        EXPECT_EQ(Content(dll_), Payload(u"file1"));

        FailReplaceStepForTesting(TReplaceStep::None);
        CheckLinksForTesting(std::nullopt);
        SetLinkOwnerLookupForTesting(nullptr);
        ASSERT_TRUE(CopyTo(ExeFolder() + u"reliability_answering_dll.dll", dll_));
    }
}

// The steps after the DLL was found in use fail: the old DLL is renamed aside but the new
// file cannot be moved in (the old one goes back under its name, with its attributes, and
// the move's failure is shown with the system's text), or the old DLL cannot be renamed
// aside (the box says what it said before the file in use could be replaced). Either way
// the library folder is as it was, and the program's copy still answers.
TEST_P(LibraryInUse, FailureAfterTheDllWasFoundInUseLeavesTheOldDll) {
    TPackage package(GetParam().package);
    ASSERT_TRUE(package.Loaded());
    const struct {
        const char* name;
        TReplaceStep step;
        DWORD injected;
        DWORD shown;
    } faults[] = {
        {"move-in refused", TReplaceStep::MoveIn, ERROR_WRITE_PROTECT, ERROR_WRITE_PROTECT},
        {"rename aside refused", TReplaceStep::RenameAside, ERROR_ACCESS_DENIED,
         ERROR_SHARING_VIOLATION},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        THoldingProgram terminal(u"reliability_load_library", dll_);
        ASSERT_TRUE(terminal.Holding()) << "the DLL was not loaded";
        const TTreeState before = TreeState(libraries_);
        FailReplaceStepForTesting(fault.step, fault.injected);

        const TRunOutcome outcome = InstallWithTheWizard(target_);
        FailReplaceStepForTesting(TReplaceStep::None);

        ExpectStoppedOnPage3(outcome, CannotCreate(dll_, fault.shown));
        EXPECT_EQ(outcome.log, lines_);
        EXPECT_EQ(TreeState(libraries_), before);
        EXPECT_EQ(Content(dll_), oldDll_);
        EXPECT_EQ(GetFileAttributesW(W(dll_)) & FILE_ATTRIBUTE_HIDDEN, 0u);
        EXPECT_TRUE(terminal.Running());
        EXPECT_EQ(terminal.Release(), 41u);
    }
}

INSTANTIATE_TEST_SUITE_P(LibraryFolders, LibraryInUse, testing::ValuesIn(kLibraryFolders),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a payload missing mid-run

// The third of four lines names a resource the package does not hold: the two files
// before it are written, nothing is made for it, the fourth line's old file is untouched.
TEST_F(WriteFaults, PayloadMissingInTheMiddleStopsBeforeItsLine) {
    TPackage package(u"package_missing");
    ASSERT_TRUE(package.Loaded());
    const Text fourth = target_ + u"MQL4\\Experts\\Fourth.ex4";
    WriteFileBytes(fourth, kOldContent);

    const TRunOutcome outcome = InstallWithTheWizard(target_);

    ExpectStoppedOnPage3(outcome, ErrorBoxText(u"Resource NoSuch not found"));
    EXPECT_EQ(outcome.log,
              Extracting(target_, {u"MQL4\\Experts\\First.ex4", u"MQL4\\Files\\Second.txt",
                                   u"MQL4\\Scripts\\Third.ex4"}));
    EXPECT_EQ(ListTree(target_),
              (std::vector<Text>{u"MQL4\\", u"MQL4\\Experts\\", u"MQL4\\Experts\\First.ex4",
                                 u"MQL4\\Experts\\Fourth.ex4", u"MQL4\\Files\\",
                                 u"MQL4\\Files\\Second.txt"}));
    EXPECT_EQ(Content(target_ + u"MQL4\\Files\\Second.txt"), "Just a text file for test");
    EXPECT_EQ(Content(fourth), kOldContent);
}

// ---------------------------------------------------------------- folders that cannot be made

// The second line's folder has a name the file system refuses: that line fails, the others
// are written, and the run ends with the failure message and closes the wizard.
TEST_F(WriteFaults, FolderThatCannotBeMadeFailsItsLineAndTheRunGoesOn) {
    TPackage package(u"package_badname");
    ASSERT_TRUE(package.Loaded());

    const TRunOutcome outcome = InstallWithTheWizard(target_);

    ExpectFailedAndClosed(outcome);
    std::vector<Text> expectedLog =
        Extracting(target_, {u"MQL4\\Experts\\Good.ex4", u"MQL4\\Files\\bad<name>\\Inner.txt",
                             u"MQL4\\Experts\\Later.ex4"});
    expectedLog.push_back(u"Done");
    EXPECT_EQ(outcome.log, expectedLog);
    EXPECT_EQ(ListTree(target_),
              (std::vector<Text>{u"MQL4\\", u"MQL4\\Experts\\", u"MQL4\\Experts\\Good.ex4",
                                 u"MQL4\\Experts\\Later.ex4", u"MQL4\\Files\\"}));
}

// ---------------------------------------------------------------- mounted by mounted-faults.sh

namespace {

Text EnvironmentFolder(const wchar_t* name) {
    wchar_t value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return Text();
    Text folder = FromW(value, length);
    return folder.back() == u'\\' ? folder : folder + u'\\';
}

uint64_t FreeBytes(const Text& folder) {
    ULARGE_INTEGER available{};
    GetDiskFreeSpaceExW(W(folder), &available, nullptr, nullptr);
    return available.QuadPart;
}

void RemoveFolderTree(const Text& folder) {
    std::vector<Text> entries = ListTree(folder);
    std::reverse(entries.begin(), entries.end()); // files and inner folders first
    for (const Text& entry : entries) {
        const Text path = folder + entry;
        SetFileAttributesW(W(path), FILE_ATTRIBUTE_NORMAL);
        if (entry.back() == u'\\')
            RemoveDirectoryW(W(path));
        else
            DeleteFileW(W(path));
    }
    RemoveDirectoryW(W(folder));
}

class MountedFaults : public testing::Test {
protected:
    std::string Content(const Text& path) { return ReadFileBytes(path).value_or("(missing)"); }
};

} // namespace

// A disk that fills up part-way through a large file (3,000,000 bytes on a 2 MiB disk):
// once in place of the user's old file, once as a new file. The small file before it
// stays; the old file stays as it was; nothing is left of the large one, not even space
// taken by a hidden or still open file.
TEST_F(MountedFaults, DiskFullPartWayThroughALargeFile) {
    const Text disk = EnvironmentFolder(L"ORV_SMALL_DISK");
    if (disk.empty())
        GTEST_SKIP() << "needs mounted-faults.sh";
    TPackage package(u"package_big");
    ASSERT_TRUE(package.Loaded());
    for (const bool oldFileThere : {true, false}) {
        SCOPED_TRACE(oldFileThere ? "replacing the user's file" : "a new file");
        const uint64_t emptyDisk = FreeBytes(disk);
        const Text target = disk + u"MT4\\";
        ASSERT_TRUE(CreateDirectoryW(W(target), nullptr));
        CreateDirectoryW(W(target + u"MQL4"), nullptr);
        CreateDirectoryW(W(target + u"MQL4\\Experts"), nullptr);
        const Text big = target + u"MQL4\\Experts\\Big.ex4";
        if (oldFileThere)
            WriteFileBytes(big, kOldContent);
        const std::vector<Text> before = ListTree(target);

        const TRunOutcome outcome = InstallWithTheWizard(target);

        ExpectStoppedOnPage3(outcome, ErrorBoxText(u"Stream write error in file \"" + big +
                                                   u"\". " + TrimmedSystemText(ERROR_DISK_FULL)));
        EXPECT_EQ(outcome.log,
                  Extracting(target, {u"MQL4\\Files\\Small.txt", u"MQL4\\Experts\\Big.ex4"}));
        std::vector<Text> expected = before;
        expected.push_back(u"MQL4\\Files\\");
        expected.push_back(u"MQL4\\Files\\Small.txt");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ListTree(target), expected);
        EXPECT_EQ(Content(target + u"MQL4\\Files\\Small.txt"), "Just a text file for test");
        if (oldFileThere) {
            EXPECT_EQ(Content(big), kOldContent);
        }

        // With the files of this test gone, the whole disk is free again.
        RemoveFolderTree(target);
        EXPECT_EQ(FreeBytes(disk), emptyDisk);
    }
}

// A read-only volume: the user's file there cannot be replaced (the run stops), and the
// folders of a layout cannot be made there (each line fails, the run goes on and ends with
// the failure message). Nothing changes on the volume.
TEST_F(MountedFaults, ReadOnlyVolume) {
    const Text root = EnvironmentFolder(L"ORV_READONLY_ROOT");
    if (root.empty())
        GTEST_SKIP() << "needs mounted-faults.sh";
    TPackage package(u"package_two");
    ASSERT_TRUE(package.Loaded());
    const TTreeState volume = TreeState(root);

    // mounted-faults.sh put the user's file here.
    const Text target = root + u"MT4\\";
    const Text file = target + u"MQL4\\Experts\\Pilot-Pack.ex4";
    ASSERT_EQ(Content(file), kOldContent);
    // The error the system gives for opening it to write, as the copy step does first.
    const HANDLE probe = CreateFileW(W(file), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = GetLastError();
    ASSERT_EQ(probe, INVALID_HANDLE_VALUE) << "the volume is writable";
    std::printf("a file on a read-only volume: error %lu, %s\n", error,
                ToUtf8(TrimmedSystemText(error)).c_str());
    const TRunOutcome replaced = InstallWithTheWizard(target);
    ExpectStoppedOnPage3(replaced, CannotCreate(file, error));
    EXPECT_EQ(replaced.log, Extracting(target, {u"MQL4\\Experts\\Pilot-Pack.ex4"}));

    // A terminal folder with an empty MQL4 folder: Experts and Files cannot be made.
    const Text empty = root + u"Empty\\";
    const TRunOutcome folders = InstallWithTheWizard(empty);
    ExpectFailedAndClosed(folders);
    std::vector<Text> expectedLog =
        Extracting(empty, {u"MQL4\\Experts\\Pilot-Pack.ex4", u"MQL4\\Files\\Pilot-Pack.txt"});
    expectedLog.push_back(u"Done");
    EXPECT_EQ(folders.log, expectedLog);

    EXPECT_EQ(TreeState(root), volume);
    EXPECT_EQ(Content(file), kOldContent);
}
