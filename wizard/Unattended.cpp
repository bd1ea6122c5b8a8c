// The wizard started with switches: the log file, the message boxes that go to it, and the
// two unattended ways of installing, both through the steps the window's handlers use
// (SetupSteps.h): /SILENT drives the real window page by page, /VERYSILENT runs the same
// steps without creating any window.
#include "Unattended.h"
#include "base/Catalogue.h"
#include "Languages.h"
#include "MainForm.h"
#include "SetupSteps.h"
#include "WizardState.h"
#include "base/Exception.h"
#include "base/WinFile.h"
#include "install/Payload.h"
#include "toolkit/Application.h"
#include "toolkit/Dialogs.h"

#include <memory>
#include <optional>

int RunWizardWindow(const TWindowRun& hooks) {
    Application().Initialize();
    std::unique_ptr<TMainForm> form;
    try {
        // Without /LANG the display language decides, before the window is made: it decides
        // the window's fonts and direction.
        if (!RunLanguageChosen())
            ChooseRunLanguage(WizardResourceModule(), {});
        form = std::make_unique<TMainForm>(nullptr);
    } catch (...) {
        // Without its window the wizard cannot go on.
        Application().HandleException();
        return SetupCouldNotStart;
    }
    Application().SetMainForm(form.get());
    if (hooks.BeforeCreate)
        hooks.BeforeCreate(*form);
    form->DoCreate();
    if (hooks.AfterCreate && !hooks.AfterCreate(*form))
        return 0;
    Application().Run();
    return 0;
}

namespace {

// The /LOG file: UTF-8 with a byte-order mark, one line of the run after the other, each
// written as it comes (so a run that is killed leaves what it did). Other programs may read
// it meanwhile.
class TSetupLogFile {
public:
    explicit TSetupLogFile(const Text& path)
        : path_(FullPathName(path)),
          file_(CreateFileW(W(path_), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {
        if (!file_.Valid())
            throw Exception(FormatText(u"Cannot create the log file \"%s\". %s",
                                       {path_, SystemErrorMessage(GetLastError())}));
        Write("\xEF\xBB\xBF");
    }

    void Line(const Text& line) { Write(ToUtf8(line) + "\r\n"); }

    // The system's reason when a line could not be written, else empty.
    const Text& WriteError() const { return writeError_; }
    const Text& Path() const { return path_; }

private:
    void Write(const std::string& bytes) {
        if (!writeError_.empty())
            return;
        DWORD written = 0;
        if (!WriteFile(file_.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                       nullptr) ||
            written != bytes.size())
            writeError_ = SystemErrorMessage(GetLastError());
    }

    Text path_;
    TFileHandle file_;
    Text writeError_;
};

// The language tags for a message: "en, de, pt-BR".
Text JoinedTags(const std::vector<std::string>& tags) {
    Text joined;
    for (const std::string& tag : tags)
        joined += (joined.empty() ? u"" : u", ") + FromUtf8(tag);
    return joined;
}

Text OutcomeText(int code, const TSetupSwitches& s) {
    const bool remove = s.Remove;
    switch (code) {
    case SetupInstalled:
        return remove ? u"Exit code 0: removed" : u"Exit code 0: installed";
    case SetupCouldNotStart:
        return u"Exit code 1: the wizard could not start; nothing was installed";
    case SetupCancelled:
        return u"Exit code 2: cancelled before the copy; nothing was installed";
    case SetupCopyFailed:
        return remove ? u"Exit code 4: the removal failed" : u"Exit code 4: the copy failed";
    case SetupNothingToDo:
        if (remove || s.Update)
            return remove ? u"Exit code 7: the product was found in no terminal; nothing was "
                            u"removed"
                          : u"Exit code 7: the product was found in no terminal; nothing was "
                            u"installed";
        return u"Exit code 7: no terminal was found and no /DIR was given; nothing was installed";
    }
    return u"Exit code " + FromUtf8(std::to_string(code));
}

Text KindText(TDialogKind kind) {
    switch (kind) {
    case TDialogKind::Warning:
        return u"Warning";
    case TDialogKind::Confirmation:
        return u"Question";
    case TDialogKind::Information:
        return u"Information";
    case TDialogKind::Error:
    case TDialogKind::ErrorBox:
        break;
    }
    return u"Error";
}

class TUnattendedRun {
public:
    explicit TUnattendedRun(const TSetupSwitches& switches)
        : s_(switches), suppress_(switches.SuppressMsgBoxes &&
                                  (switches.Unattended() || !switches.Error.empty())) {
        // /DIR folders as Browse gives them: absolute.
        for (Text& folder : s_.Folders)
            folder = SystemFullPath(folder).value_or(folder);
    }

    int Execute() {
        TDialogHandler previous =
            SetDialogHandler([this](const TDialogRequest& request) { return Box(request); });
        // The log file before anything else: one that cannot be made ends the start.
        if (!s_.LogFile.empty()) {
            try {
                log_ = std::make_unique<TSetupLogFile>(s_.LogFile);
            } catch (...) {
                Application().HandleException();
                SetDialogHandler(std::move(previous));
                return SetupCouldNotStart;
            }
        }
        WizardState.SetupLog = [this](const Text& line) { Log(line); };
        const int code = Run();
        Log(OutcomeText(code, s_));
        SetDialogHandler(std::move(previous));
        WizardState.SetupLog = nullptr;
        // A log that stopped taking lines is said once, past the log.
        if (log_ && !log_->WriteError().empty() && !suppress_)
            ShowMessageBox({TDialogKind::Error, TDialogButtons::Ok, Application().Title(),
                            FormatText(u"Cannot write the log file \"%s\". %s.",
                                       {log_->Path(), log_->WriteError()})});
        return code;
    }

private:
    void Log(const Text& line) {
        if (log_)
            log_->Line(line);
    }

    // Every message box of the run goes to the log; with /SUPPRESSMSGBOXES it is answered
    // with its default button (OK, or Yes for a question) instead of being shown.
    TModalResult Box(const TDialogRequest& request) {
        Log(KindText(request.kind) + u": " + request.message);
        if (suppress_)
            switch (request.buttons) {
            case TDialogButtons::Ok:
                return TModalResult::Ok;
            case TDialogButtons::YesNo:
                return TModalResult::Yes;
            case TDialogButtons::RetryCancel:
                return TModalResult::Cancel; // nobody is there to free the file
            }
        ++boxesOpen_;
        const TModalResult answer = ShowMessageBox(request);
        --boxesOpen_;
        return answer;
    }

    int Run() {
        if (!s_.Error.empty()) {
            ShowError(s_.Error);
            return SetupCouldNotStart;
        }
        // The language first: every box and text after this speaks it. An unknown tag is a
        // bad value.
        const std::vector<std::string> languages = WizardLanguages(WizardResourceModule());
        try {
            if (!ChooseRunLanguage(WizardResourceModule(), ToUtf8(s_.Language))) {
                ShowError(u"Unknown language: /LANG=" + s_.Language + u" (this wizard speaks " +
                          JoinedTags(languages) + u")");
                return SetupCouldNotStart;
            }
        } catch (...) {
            Application().HandleException();
            return SetupCouldNotStart;
        }
        if (s_.Help) {
            ShowInformation(SetupSwitchesHelp(JoinedTags(languages)));
            return SetupInstalled;
        }
        if (s_.Unattended()) {
            // A package without manifest cannot be installed: said before any search.
            try {
                ReadPackageKind();
                LoadPackageManifests();
            } catch (...) {
                Application().HandleException();
                return SetupCouldNotStart;
            }
            // A /DIR folder the package has no files for is a bad value, refused before
            // anything is written.
            for (const Text& folder : s_.Folders)
                if (const Text refusal = FolderRefusal(folder, BrowsedPlatform(folder));
                    !refusal.empty()) {
                    ShowError(refusal);
                    return SetupCouldNotStart;
                }
        }
        if (s_.Mode == TSetupMode::VerySilent)
            return RunVerySilent();
        return RunWindow();
    }

    // The search and the copy without any window: the lists of the discovery, the walk for
    // the terminals with the window's masks and its rule for new entries, the copy into
    // every entry (as Select All checks them) or into the /DIR folders.
    int RunVerySilent() {
        TDiscoveryFolders found;
        try {
            found = PrepareDiscoveryLists();
        } catch (...) {
            Application().HandleException();
            return SetupCouldNotStart;
        }
        // The destination list as the window would hold it, each entry with its platform.
        std::vector<TCheckedFolder> folders;
        TextList listed;
        const auto add = [&](const Text& folder, TPlatform platform) {
            folders.push_back({folder, platform});
            listed.Add(folder);
        };
        for (const Text& folder : s_.Folders)
            add(folder, BrowsedPlatform(folder));
        if (s_.Folders.empty()) {
            for (const TCheckedFolder& pair : ListedPairs())
                add(pair.Folder, pair.Platform);
            if (found.WalkStarts) {
                TTreeScanner scanner(nullptr);
                SetTerminalMasks(scanner, WizardState.PackageKind);
                scanner.OnFileFound = [&](TComponent*) {
                    const Text folder = FoundTerminalFolder(scanner.FileFound());
                    if (listed.IndexOf(folder) >= 0)
                        return;
                    if (const std::optional<TPlatform> platform = FoundTerminalPlatform(folder))
                        add(folder, *platform);
                };
                try {
                    // The Program Files tree, then the further walks of the window's
                    // search (the 64-bit one, the other Wine prefixes').
                    std::vector<Text> starts = {found.StartFolder};
                    starts.insert(starts.end(), WizardState.MoreWalkFolders.begin(),
                                  WizardState.MoreWalkFolders.end());
                    for (const Text& start : starts) {
                        if (start.empty())
                            continue;
                        scanner.SetInitialDirectory(start);
                        scanner.ScanTree();
                    }
                } catch (...) {
                    Application().HandleException();
                    return SetupCouldNotStart;
                }
            }
        }
        // An update or a removal works on the terminals that hold the product.
        if (s_.Update || s_.Remove) {
            const std::vector<TPackageState> states = JudgeFolders(folders);
            std::vector<TCheckedFolder> holders;
            for (size_t i = 0; i < folders.size(); ++i)
                if (HoldsProduct(states[i]))
                    holders.push_back(folders[i]);
            folders = std::move(holders);
        }
        if (folders.empty()) {
            // Next on the destination page with nothing checked.
            ShowWarning(Tx(TTextId::NoFolderWarning));
            return SetupNothingToDo;
        }
        if (s_.Remove) {
            try {
                RemoveFromFolders(folders, {});
            } catch (...) {
                Application().HandleException();
                return SetupCopyFailed;
            }
            return SetupInstalled;
        }
        WizardState.InstallFailed = 0;
        WizardState.InstallEnded = false;
        try {
            const TInstallResult result = InstallIntoFolders(folders, {});
            WizardState.InstallFailed = result.FilesMissing > 0 ? 1 : 0;
            WizardState.InstallEnded = true;
        } catch (...) {
            Application().HandleException();
            return SetupCopyFailed;
        }
        if (WizardState.InstallFailed) {
            ShowError(Tx(TTextId::InstallFailed));
            return SetupCopyFailed;
        }
        return SetupInstalled;
    }

    // The real window. With /SILENT it goes through its pages by itself, one step a
    // moment after the other so that each page shows; without it the trader drives it and
    // the switches only add the /DIR folders, the log and the exit code.
    int RunWindow() {
        TMainForm* window = nullptr;
        bool closed = false;
        std::optional<int> decided;
        int closedOnPage = PagePreparing;
        TTimer* step = nullptr;
        const bool silent = s_.Mode == TSetupMode::Silent;

        const auto next = [&] {
            // A box is open (Cancel's question, shown while the search ran inside its loop):
            // the next step waits for the answer.
            if (boxesOpen_ > 0)
                return;
            TMainForm& form = *window;
            step->SetEnabled(false);
            const int32_t page = form.WizardPage();
            try {
                form.Button_NextClick(nullptr);
            } catch (...) {
                // The copy stopped at a file that could not be written.
                Application().HandleException();
                form.Close();
                return;
            }
            if (page == PageDestination && form.WizardPage() == PageDestination) {
                // Nothing checked: the warning has been given.
                decided = SetupNothingToDo;
                form.Close();
                return;
            }
            // The terminal is not started: the finished page shows so.
            if (form.WizardPage() == PageFinished)
                form.CheckBox_RunMT4->SetChecked(false);
            if (!closed)
                step->SetEnabled(true);
        };

        const TWindowRun hooks{
            .BeforeCreate =
                [&](TMainForm& form) {
                    window = &form;
                    const TNotifyEvent close = form.OnClose;
                    form.OnClose = [&, close](TComponent* sender) {
                        closed = true;
                        closedOnPage = window->WizardPage();
                        RaiseEvent(close, sender);
                    };
                    const TNotifyEvent searchDone = form.TreeScanner->OnSearchDone;
                    form.TreeScanner->OnSearchDone = [&, searchDone](TComponent* sender) {
                        RaiseEvent(searchDone, sender);
                        // The window was closed during the walk (the program is ending), or
                        // the search goes on.
                        if (closed || window->WizardPage() != PageWelcome)
                            return;
                        AddFolders(*window);
                        if (silent)
                            step->SetEnabled(true);
                    };
                    if (silent) {
                        // A walk that a failure stopped leaves the window on page 0.
                        const TNotifyEvent timer = form.Timer1->OnTimer;
                        form.Timer1->OnTimer = [&, timer](TComponent* sender) {
                            try {
                                RaiseEvent(timer, sender);
                            } catch (...) {
                                Application().HandleException();
                                decided = SetupCouldNotStart;
                                window->Close();
                            }
                        };
                        step = new TTimer(&form);
                        step->Interval = kSilentPageMilliseconds;
                        step->OnTimer = [&](TComponent*) { next(); };
                    }
                },
            .AfterCreate =
                [&](TMainForm& form) {
                    // With /SILENT a start-up that failed (its box has been given) or a search
                    // that cannot start ends the run: nobody is there to close the window.
                    if (silent && !form.Timer1->Enabled()) {
                        decided = SetupCouldNotStart;
                        return false;
                    }
                    return true;
                },
        };
        WizardState.RemoveMode = s_.Remove;
        WizardState.UpdateOnly = s_.Update;
        if (RunWizardWindow(hooks) != 0)
            return SetupCouldNotStart;
        if (decided)
            return *decided;
        if (WizardState.InstallEnded)
            return WizardState.InstallFailed ? SetupCopyFailed : SetupInstalled;
        // The copy began and a failure stopped it, or it never began.
        return closedOnPage >= PageCopy ? SetupCopyFailed : SetupCancelled;
    }

    // The /DIR folders join the destination list as Browse adds them: checked, after the
    // found ones. Without /DIR, /SILENT checks every entry as Select All does.
    void AddFolders(TMainForm& form) {
        for (const Text& folder : s_.Folders) {
            form.FolderPicker = [folder](const Text&) { return std::optional<Text>(folder); };
            form.Button_BrowseClick(nullptr);
        }
        form.FolderPicker = nullptr;
        if (s_.Folders.empty() && s_.Mode == TSetupMode::Silent)
            form.Button_SelectAllClick(nullptr);
        if (WizardState.UpdateOnly)
            form.CheckHoldersOnly();
    }

    // How long each page of /SILENT shows before the next step.
    static constexpr unsigned kSilentPageMilliseconds = 400;

    TSetupSwitches s_;
    const bool suppress_;
    std::unique_ptr<TSetupLogFile> log_;
    int boxesOpen_ = 0;
};

} // namespace

int RunWithSwitches(const TSetupSwitches& switches) {
    return TUnattendedRun(switches).Execute();
}
