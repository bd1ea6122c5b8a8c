// Target files held by another handle for a moment: every step that touches the file
// waits the hold out, what is no hold fails at once, and nothing is left behind or
// written twice. The holds are real (a second handle without sharing, which Wine enforces
// inside one process too) where they can be timed; the fault seam makes each single step
// fail where they cannot.
#include "tests/support/TestFiles.h"
#include "base/Exception.h"
#include "install/FileLock.h"
#include "install/Installer.h"
#include "install/InstallerTesting.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

const std::string kOldContent = "the user's previous file";
constexpr LONG kStatusDeletePending = static_cast<LONG>(0xC0000056);

// Holds a file open for reading and writing, shared with nobody, from another thread; lets
// it go after the milliseconds, or at the end of its life.
class TTimedHold {
public:
    TTimedHold(const Text& path, DWORD milliseconds)
        : file_(CreateFileW(W(path), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)),
          release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        if (Holding())
            thread_ = std::thread([this, milliseconds] {
                WaitForSingleObject(release_, milliseconds);
                CloseHandle(file_);
            });
    }
    ~TTimedHold() {
        SetEvent(release_);
        if (thread_.joinable())
            thread_.join();
        CloseHandle(release_);
    }
    TTimedHold(const TTimedHold&) = delete;
    TTimedHold& operator=(const TTimedHold&) = delete;
    bool Holding() const { return file_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE file_;
    HANDLE release_;
    std::thread thread_;
};

class FileLockTest : public testing::Test {
protected:
    void SetUp() override {
        ea1_ = *ReadFileBytes(DataFile(u"ea1.bin"));
        target_ = temp_.MakeFolder(u"MT4");
        folder_ = temp_.MakeFolder(u"MT4\\MQL4\\Experts");
        file_ = folder_ + u"Pilot-Pack.ex4";
        manifest_.Add(u"ea:ea1 Pilot-Pack.ex4");
    }
    void TearDown() override {
        FailReplaceStepForTesting(TReplaceStep::None);
        SetReplaceStepHookForTesting(nullptr);
    }

    // A run whose waits are counted, and pass in real time where a real hold is to end
    // meanwhile, and whose question after the wait gives the answers in turn (then Cancel).
    TInstallRun Run() {
        return TInstallRun{.ManifestList = manifest_,
                           .OriginFolderList = none_,
                           .DataFolderList = none_,
                           .Log = {},
                           .Module = nullptr,
                           .Locks = {.Wait =
                                         [this](uint32_t milliseconds) {
                                             waited_ += milliseconds;
                                             if (realTime_)
                                                 Sleep(milliseconds);
                                         },
                                     .StillHeld =
                                         [this](const Text& path) {
                                             asked_.push_back(path);
                                             if (answers_.empty())
                                                 return false;
                                             const bool retry = answers_.front();
                                             answers_.erase(answers_.begin());
                                             return retry;
                                         }}};
    }

    // The message of the Exception the install raises, or "(no exception)".
    std::string Install() {
        try {
            InstallPackageInto(target_, TFolderLayout::NewLayout, Run());
        } catch (const Exception& error) {
            return ToUtf8(error.Message());
        }
        return "(no exception)";
    }

    std::string CannotCreate(DWORD error) const {
        return "Cannot create file \"" + ToUtf8(file_) + "\". " + ToUtf8(TrimmedSystemText(error));
    }
    std::string Content() const { return ReadFileBytes(file_).value_or("(missing)"); }

    TTempFolder temp_;
    TextList manifest_;
    const TextList none_;
    Text target_, folder_, file_;
    std::string ea1_;
    uint64_t waited_ = 0;
    std::vector<Text> asked_;
    std::vector<bool> answers_;
    bool realTime_ = true;
};

// Held for a second when the copy step first opens the file: the wait ends with the hold
// and the file is written once, no question asked.
TEST_F(FileLockTest, FileHeldAtTheFirstOpenIsWaitedFor) {
    WriteFileBytes(file_, kOldContent);
    TTimedHold hold(file_, 1000);
    ASSERT_TRUE(hold.Holding());

    EXPECT_EQ(Install(), "(no exception)");

    EXPECT_EQ(Content(), ea1_);
    EXPECT_GE(waited_, 700u);
    EXPECT_LT(waited_, kLockWaitMilliseconds);
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(ListFolder(folder_), std::vector<Text>{u"Pilot-Pack.ex4"});
}

// Held for a second from just before the rename over the old file (after the new file
// was written beside it): one temporary file, renamed in when the hold ends.
TEST_F(FileLockTest, FileHeldDuringTheRenameOverItIsWaitedFor) {
    WriteFileBytes(file_, kOldContent);
    std::unique_ptr<TTimedHold> hold;
    std::vector<Text> besideDuringTheWait;
    SetReplaceStepHookForTesting([&](TReplaceStep step, const Text& path) {
        if (step != TReplaceStep::Replace)
            return;
        if (!hold) {
            hold = std::make_unique<TTimedHold>(path, 1000);
            EXPECT_TRUE(hold->Holding());
        } else if (besideDuringTheWait.empty()) {
            besideDuringTheWait = ListFolder(folder_);
        }
    });

    EXPECT_EQ(Install(), "(no exception)");

    EXPECT_EQ(Content(), ea1_);
    EXPECT_GE(waited_, 700u);
    EXPECT_TRUE(asked_.empty());
    // The old file and one temporary file while it waited, then the file alone.
    ASSERT_EQ(besideDuringTheWait.size(), 2u);
    EXPECT_EQ(besideDuringTheWait[0], u"Pilot-Pack.ex4");
    EXPECT_TRUE(besideDuringTheWait[1].starts_with(u"~orv")) << ToUtf8(besideDuringTheWait[1]);
    EXPECT_EQ(ListFolder(folder_), std::vector<Text>{u"Pilot-Pack.ex4"});
}

// Held past the whole wait: the run asks. Retry waits afresh and writes the file once it
// is free; Cancel fails as a file that cannot be created does, the old file intact and
// nothing beside it.
TEST_F(FileLockTest, HoldPastTheWaitAsksAndRetryOrCancelDecides) {
    WriteFileBytes(file_, kOldContent);
    {
        TTimedHold hold(file_, 60000);
        ASSERT_TRUE(hold.Holding());
        realTime_ = false; // held past any wait
        EXPECT_EQ(Install(), CannotCreate(ERROR_SHARING_VIOLATION));
        realTime_ = true;
    }
    EXPECT_EQ(asked_, std::vector<Text>{file_});
    EXPECT_EQ(waited_, kLockWaitMilliseconds);
    EXPECT_EQ(Content(), kOldContent);
    EXPECT_EQ(ListFolder(folder_), std::vector<Text>{u"Pilot-Pack.ex4"});

    // Retry, and the file is let go during the second wait.
    asked_.clear();
    waited_ = 0;
    answers_ = {true};
    {
        TTimedHold hold(file_, kLockWaitMilliseconds + 1500);
        ASSERT_TRUE(hold.Holding());
        EXPECT_EQ(Install(), "(no exception)");
    }
    EXPECT_EQ(asked_, std::vector<Text>{file_});
    EXPECT_GT(waited_, kLockWaitMilliseconds);
    EXPECT_LT(waited_, 2 * kLockWaitMilliseconds);
    EXPECT_EQ(Content(), ea1_);
    EXPECT_EQ(ListFolder(folder_), std::vector<Text>{u"Pilot-Pack.ex4"});
}

// What is no hold fails at once, with no pause at all: a read-only file, a folder where
// the file goes, a name the file system refuses, a plain access denied, a full disk.
TEST_F(FileLockTest, WhatIsNoHoldFailsAtOnce) {
    const struct {
        const char* name;
        TReplaceStep step;
        DWORD error;
        LONG status;
    } faults[] = {
        {"access denied at the open", TReplaceStep::Open, ERROR_ACCESS_DENIED, 0},
        {"write protected at the open", TReplaceStep::Open, ERROR_WRITE_PROTECT, 0},
        {"disk full at the creation", TReplaceStep::CreateNew, ERROR_DISK_FULL, 0},
        {"refused name at the creation", TReplaceStep::CreateNew, ERROR_INVALID_NAME, 0},
        {"access denied at the rename over", TReplaceStep::Replace, ERROR_WRITE_PROTECT, 0},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        DeleteFileW(W(file_));
        if (fault.step != TReplaceStep::CreateNew)
            WriteFileBytes(file_, kOldContent);
        waited_ = 0;
        FailReplaceStepForTesting(fault.step, fault.error, 0, fault.status);
        EXPECT_EQ(Install(), CannotCreate(fault.error));
        FailReplaceStepForTesting(TReplaceStep::None);
        EXPECT_EQ(waited_, 0u);
        EXPECT_TRUE(asked_.empty());
        if (fault.step == TReplaceStep::CreateNew) {
            EXPECT_TRUE(ListFolder(folder_).empty());
        } else {
            EXPECT_EQ(Content(), kOldContent);
            EXPECT_EQ(ListFolder(folder_), std::vector<Text>{u"Pilot-Pack.ex4"});
        }
    }

    // Real ones: the read-only attribute, a folder in the file's place, a refused name.
    WriteFileBytes(file_, kOldContent);
    ASSERT_TRUE(SetFileAttributesW(W(file_), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(Install(), CannotCreate(ERROR_ACCESS_DENIED));
    SetFileAttributesW(W(file_), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(DeleteFileW(W(file_)));
    ASSERT_TRUE(CreateDirectoryW(W(file_), nullptr));
    EXPECT_EQ(Install(), CannotCreate(ERROR_ACCESS_DENIED));
    RemoveDirectoryW(W(file_));
    manifest_.Clear();
    manifest_.Add(u"ea:ea1 bad<name>.ex4");
    EXPECT_NE(Install(), "(no exception)");
    EXPECT_EQ(waited_, 0u);
    EXPECT_TRUE(asked_.empty());
}

// Each step that touches the target, refused as for a brief hold a few times (a sharing
// violation, a lock violation, access denied on a file being deleted), then let through:
// the file is written once and nothing is left beside it. Refused for good: Cancel fails
// with the hold's error, and the old file stands alone under its name. The rename over the
// old file is held for real (a refusal of the rename alone is taken for a file in use and
// answered by renaming the old file aside).
TEST_F(FileLockTest, EveryStepWaitsOutABriefHoldAndLeavesNothingBehind) {
    const struct {
        const char* name;
        TReplaceStep step;
        bool oldFile;
        bool inUse; // reached only when the old file is in use (the rename over refused)
    } steps[] = {
        {"first open", TReplaceStep::Open, true, false},
        {"new file", TReplaceStep::CreateNew, false, false},
        {"rename over", TReplaceStep::Replace, true, false},
        {"rename aside", TReplaceStep::RenameAside, true, true},
        {"move in", TReplaceStep::MoveIn, true, true},
    };
    const struct {
        const char* name;
        DWORD error;
        LONG status;
    } holds[] = {
        {"sharing violation", ERROR_SHARING_VIOLATION, 0},
        {"lock violation", ERROR_LOCK_VIOLATION, 0},
        {"being deleted", ERROR_ACCESS_DENIED, kStatusDeletePending},
    };
    for (const auto& step : steps)
        for (const auto& hold : holds)
            for (const bool forGood : {false, true}) {
                const bool real = step.step == TReplaceStep::Replace;
                if (real && hold.error != ERROR_SHARING_VIOLATION)
                    continue;
                SCOPED_TRACE(std::string(step.name) + ", " + hold.name +
                             (forGood ? ", for good" : ", briefly"));
                DeleteFileW(W(file_));
                if (step.oldFile)
                    WriteFileBytes(file_, kOldContent);
                waited_ = 0;
                asked_.clear();
                // Only a real hold that ends needs the time to pass.
                realTime_ = real && !forGood;
                bool replaceArmed = false, stepArmed = false;
                std::unique_ptr<TTimedHold> realHold;
                SetReplaceStepHookForTesting([&](TReplaceStep at, const Text& path) {
                    if (step.inUse && at == TReplaceStep::Replace && !replaceArmed) {
                        replaceArmed = true;
                        FailReplaceStepForTesting(TReplaceStep::Replace, ERROR_ACCESS_DENIED, 1);
                    }
                    if (at != step.step || stepArmed)
                        return;
                    stepArmed = true;
                    if (real)
                        realHold = std::make_unique<TTimedHold>(path, forGood ? 60000 : 300);
                    else
                        FailReplaceStepForTesting(step.step, hold.error, forGood ? 0 : 3,
                                                  hold.status);
                });

                const std::string message = Install();
                FailReplaceStepForTesting(TReplaceStep::None);
                SetReplaceStepHookForTesting(nullptr);
                realHold.reset();

                EXPECT_TRUE(stepArmed);
                if (forGood) {
                    // The rename aside fails as the file in use did before it was waited for.
                    const DWORD shown =
                        step.step == TReplaceStep::RenameAside ? ERROR_ACCESS_DENIED : hold.error;
                    EXPECT_EQ(message, CannotCreate(shown));
                    EXPECT_EQ(waited_, kLockWaitMilliseconds);
                    EXPECT_EQ(asked_, std::vector<Text>{file_});
                    if (step.oldFile) {
                        EXPECT_EQ(Content(), kOldContent);
                        EXPECT_EQ(GetFileAttributesW(W(file_)) & FILE_ATTRIBUTE_HIDDEN, 0u);
                        EXPECT_EQ(ListFolder(folder_), std::vector<Text>{u"Pilot-Pack.ex4"});
                    } else {
                        EXPECT_TRUE(ListFolder(folder_).empty());
                    }
                } else {
                    EXPECT_EQ(message, "(no exception)");
                    if (real) {
                        EXPECT_GE(waited_, 150u);
                        EXPECT_LT(waited_, kLockWaitMilliseconds);
                    } else {
                        EXPECT_EQ(waited_, 10u + 20u + 40u); // three pauses
                    }
                    EXPECT_TRUE(asked_.empty());
                    EXPECT_EQ(Content(), ea1_);
                    EXPECT_EQ(ListFolder(folder_), std::vector<Text>{u"Pilot-Pack.ex4"});
                }
            }
}

// The steps of one file share one wait: a file held at its first open for ten pauses and
// then at the rename over for good is asked about once the pauses of both add up to the
// wait, not after a fresh wait for the second step.
TEST_F(FileLockTest, StepsOfOneFileShareOneWait) {
    WriteFileBytes(file_, kOldContent);
    FailReplaceStepForTesting(TReplaceStep::Open, ERROR_SHARING_VIOLATION, 10);
    std::unique_ptr<TTimedHold> hold;
    SetReplaceStepHookForTesting([&](TReplaceStep at, const Text& path) {
        if (at == TReplaceStep::Replace && !hold)
            hold = std::make_unique<TTimedHold>(path, 60000);
    });
    realTime_ = false;

    EXPECT_EQ(Install(), CannotCreate(ERROR_SHARING_VIOLATION));
    hold.reset();

    EXPECT_EQ(waited_, kLockWaitMilliseconds);
    EXPECT_EQ(asked_, std::vector<Text>{file_});
    EXPECT_EQ(Content(), kOldContent);
    EXPECT_EQ(ListFolder(folder_), std::vector<Text>{u"Pilot-Pack.ex4"});
}

// The program that holds a file, as the Restart Manager names it: through the seam, since
// Wine's Restart Manager is a stub that names no program.
TEST_F(FileLockTest, HolderIsNamedAsTheRestartManagerNamesIt) {
    SetHolderLookupForTesting([](const Text& path) {
        EXPECT_TRUE(path.ends_with(u"Pilot-Pack.dll"));
        return std::vector<TFileHolder>{
            {u"terminal64.exe", u"MetaTrader 5"}, {u"", u""}, {u"terminal.exe", u"MetaTrader 4"}};
    });
    EXPECT_EQ(ToUtf8(FileHolderName(folder_ + u"Pilot-Pack.dll")),
              "terminal64.exe (MetaTrader 5), terminal.exe (MetaTrader 4)");
    SetHolderLookupForTesting([](const Text&) { return std::vector<TFileHolder>{}; });
    EXPECT_EQ(FileHolderName(folder_ + u"Pilot-Pack.dll"), u"");
    SetHolderLookupForTesting(nullptr);

    // The system's own lookup on a file held for real answers without failing; under Wine
    // it names nobody.
    WriteFileBytes(file_, kOldContent);
    TTimedHold hold(file_, 60000);
    ASSERT_TRUE(hold.Holding());
    const Text named = FileHolderName(file_);
    const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    if (wine)
        EXPECT_EQ(named, u"");
    else
        EXPECT_TRUE(named.find(u".exe") != Text::npos) << ToUtf8(named);
}

} // namespace
