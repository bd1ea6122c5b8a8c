// The window of orvane-pack, opened in this process on the X display and driven by real
// mouse clicks and key strokes (SendInput): the sample package opened, a field changed (the
// APPINFO file, the findings and the preview follow it), a colour picked in the system's
// colour picker, the installer built through the standard save dialog and read back with
// --show and by installing it; a package with an error keeps Build disabled. And the real
// tool: started as by a double-click it opens the window, started by a program that reads
// its output it prints the usage as before.
#include "PackToolSupport.h"
#include "base/Exception.h"
#include "base/PathText.h"
#include "base/Platform.h"
#include "install/Installer.h"
#include "install/Manifest.h"
#include "install/Payload.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestProcess.h"
#include "tools/pack/engine/Packer.h"
#include "tools/pack/package/AppInfoEdit.h"
#include "tools/pack/window/PackForm.h"
#include "tools/pack/window/VendorSettings.h"
#include "wizard/WizardState.h"
#include "toolkit/Application.h"
#include "toolkit/Dialogs.h"
#include "wizard/BrandingSettings.h"
#include "wizard/DestinationList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Dispatches the window's messages until the condition holds or the time is up.
bool PumpUntil(const std::function<bool()>& condition, int milliseconds = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        Application().ProcessMessages();
        Sleep(5);
    }
    return true;
}

void Send(std::vector<INPUT> inputs) {
    const UINT count = static_cast<UINT>(inputs.size());
    ASSERT_EQ(SendInput(count, inputs.data(), sizeof(INPUT)), count);
}

INPUT KeyInput(WORD key, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = flags;
    return input;
}

// Presses the keys in the order given and releases them in reverse (modifiers first).
void Keys(std::initializer_list<WORD> keys) {
    std::vector<INPUT> inputs;
    for (WORD key : keys)
        inputs.push_back(KeyInput(key, 0));
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
        inputs.push_back(KeyInput(*key, KEYEVENTF_KEYUP));
    Send(inputs);
}

// Types the text key by key (letters, digits, space and the punctuation of a path).
void TypeText(const Text& text) {
    for (char16_t ch : text) {
        const SHORT scan = VkKeyScanW(static_cast<wchar_t>(ch));
        ASSERT_NE(scan, -1) << "no key types " << int(ch);
        if (HIBYTE(scan) & 1)
            Keys({VK_SHIFT, static_cast<WORD>(LOBYTE(scan))});
        else
            Keys({static_cast<WORD>(LOBYTE(scan))});
    }
}

// A left click in the middle of the window.
void ClickAt(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    const int x = (r.left + r.right) / 2;
    const int y = (r.top + r.bottom) / 2;
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dx = static_cast<LONG>(x * 65535.0 / (GetSystemMetrics(SM_CXSCREEN) - 1));
    move.mi.dy = static_cast<LONG>(y * 65535.0 / (GetSystemMetrics(SM_CYSCREEN) - 1));
    move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    INPUT down = move;
    down.mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
    INPUT up = move;
    up.mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
    Send({move, down, up});
}

// The text of a window of this process. Asked from a helper thread, the window's thread
// answers only while it dispatches messages; a thread that waits for the helper (join) does
// not, so the question gives up after a while instead of waiting for ever.
Text WindowText(HWND window) {
    std::wstring text(8192, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_BLOCK, 2000, &copied);
    return FromW(text.c_str());
}

// The pixels of a control as the screen shows them.
std::vector<uint32_t> ScreenPixels(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    const auto* pixels = static_cast<const uint32_t*>(bits);
    std::vector<uint32_t> result(pixels, pixels + size_t(width) * height);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return result;
}

size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    size_t count = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        count += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
    return count;
}

struct TTopLevelSearch {
    const std::function<bool(HWND)>* matches;
    HWND found = nullptr;
};

BOOL CALLBACK MatchTopLevel(HWND window, LPARAM data) {
    auto& search = *reinterpret_cast<TTopLevelSearch*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(window) && (*search.matches)(window)) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

// The first visible top-level window of this process that satisfies the condition.
HWND FindTopLevel(const std::function<bool(HWND)>& matches) {
    TTopLevelSearch search{&matches};
    EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A top-level dialog of this process whose caption is the text, or nullptr.
HWND FindDialog(const Text& caption) {
    return FindTopLevel([&](HWND window) { return WindowText(window) == caption; });
}

// On a helper thread: the dialog of that caption once it shows, or nullptr when it did not
// within the time.
HWND WaitForDialog(const Text& caption, int milliseconds) {
    HWND dialog = nullptr;
    WaitUntil([&] { return (dialog = FindDialog(caption)) != nullptr; }, milliseconds);
    return dialog;
}

struct TDescendantSearch {
    const wchar_t* className;
    const std::function<bool(const Text&)>* matches;
    HWND found = nullptr;
};

BOOL CALLBACK MatchDescendant(HWND window, LPARAM data) {
    auto& search = *reinterpret_cast<TDescendantSearch*>(data);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (_wcsicmp(name, search.className) == 0 && (*search.matches)(WindowText(window))) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

// The first child (at any depth) of that class whose text satisfies the condition.
HWND FindDescendant(HWND parent, const wchar_t* className,
                    const std::function<bool(const Text&)>& matches) {
    TDescendantSearch search{className, &matches};
    EnumChildWindows(parent, MatchDescendant, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A visible top-level window of this process with a button of that text, or nullptr.
HWND FindDialogWithButton(const Text& button) {
    return FindTopLevel([&](HWND window) {
        return FindDescendant(window, L"Button",
                              [&](const Text& text) { return text == button; }) != nullptr;
    });
}

// The message of a message box: its static control that holds text.
Text BoxMessage(HWND box) {
    HWND text = FindDescendant(box, L"Static", [](const Text& t) { return !t.empty(); });
    return text ? WindowText(text) : Text();
}

// On a helper thread: clicks the box's OK button until the box is gone (a preview drawn
// meanwhile may lie over it for a moment). If clicks do not close it, the box is closed
// without them so that the test ends, and false is returned.
bool ClickOkUntilClosed(HWND box) {
    for (int attempt = 0; attempt < 20 && IsWindow(box); ++attempt) {
        SetForegroundWindow(box);
        Sleep(200);
        ClickAt(GetDlgItem(box, IDOK));
        WaitUntil([&] { return !IsWindow(box); }, 500);
    }
    if (!IsWindow(box))
        return true;
    PostMessageW(box, WM_CLOSE, 0, 0);
    return false;
}

// On a helper thread while the window's thread is in the save dialog "Build the
// installer": reads the name it offers, types the path over it and clicks Save. Nothing
// when the dialog or its name field did not show.
std::optional<Text> SaveAs(const Text& path) {
    HWND dialog = WaitForDialog(u"Build the installer", 10000);
    if (!dialog)
        return std::nullopt;
    HWND name = nullptr;
    WaitUntil(
        [&] {
            name = FindDescendant(dialog, L"Edit",
                                  [](const Text& text) { return text.ends_with(u".exe"); });
            return name != nullptr;
        },
        5000);
    if (!name)
        return std::nullopt;
    const Text offered = WindowText(name);
    SetForegroundWindow(dialog);
    ClickAt(name);
    Sleep(100);
    Keys({VK_END});
    Keys({VK_SHIFT, VK_HOME});
    TypeText(path);
    Sleep(100);
    ClickAt(GetDlgItem(dialog, IDOK));
    return offered;
}

// On a helper thread: waits for the question whether to open the installer's folder and
// answers No. False when it did not come.
bool AnswerOpenFolderNo() {
    HWND question = WaitForDialog(u"Confirm", 60000);
    if (!question)
        return false;
    SetForegroundWindow(question);
    Sleep(200);
    Keys({'N'});
    return true;
}

// The names of the files and folders directly in the folder, sorted.
std::vector<Text> FolderNames(const Text& folder) {
    std::vector<Text> names = ListFolder(folder);
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadAll(const Text& path) {
    return ReadFileBytes(path).value_or(std::string());
}

TBrandingSettings BrandingOf(const Text& appinfo) {
    const std::string bytes = ReadAll(appinfo);
    TBrandingSettings branding;
    ReadBranding(branding, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    return branding;
}

// Installs the installer's payload into a new terminal as the wizard does (every line of
// its manifest); returns the terminal's folder, or empty when a file was missing.
Text InstallBuilt(const Text& installer, const TTempFolder& terminals) {
    TResourceModule module(installer);
    EXPECT_TRUE(module.Get());
    if (!module.Get())
        return Text();
    const TInstallerRun install(module.Get());
    const Text terminal = terminals.MakeFolder(u"Terminal");
    const int missing =
        InstallPackageInto(terminal, TFolderLayout::NewLayout, install.run).FilesMissing;
    EXPECT_EQ(missing, 0);
    return missing == 0 ? terminal : Text();
}

// Keeps a test whose dialog nobody answers (a helper thread gave up, or a box came that the
// test did not expect) from hanging until CTest's timeout: the window's thread is then
// inside the dialog's own message loop, which only another thread can end. After the time
// given, the watchdog answers every dialog and message box of this process (Cancel, else
// No, else OK) and keeps its caption and text for the test's failure.
class TDialogWatchdog {
public:
    explicit TDialogWatchdog(int seconds)
        : thread_([this, seconds] {
              std::unique_lock lock(mutex_);
              if (wake_.wait_for(lock, std::chrono::seconds(seconds), [&] { return stop_; }))
                  return;
              while (!stop_) {
                  lock.unlock();
                  AnswerDialogs();
                  lock.lock();
                  wake_.wait_for(lock, std::chrono::seconds(1), [&] { return stop_; });
              }
          }) {}
    ~TDialogWatchdog() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    std::vector<Text> Answered() {
        std::lock_guard lock(mutex_);
        return answered_;
    }

private:
    void AnswerDialogs() {
        while (HWND dialog = FindTopLevel([](HWND window) {
                   wchar_t name[16] = {};
                   GetClassNameW(window, name, 16);
                   return std::wstring(name) == L"#32770";
               })) {
            {
                std::lock_guard lock(mutex_);
                answered_.push_back(WindowText(dialog) + u": " + BoxMessage(dialog));
            }
            int button = IDOK;
            for (int id : {IDCANCEL, IDNO})
                if (GetDlgItem(dialog, id)) {
                    button = id;
                    break;
                }
            PostMessageW(dialog, WM_COMMAND, button, 0);
            WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, 2000);
            if (IsWindow(dialog) && IsWindowVisible(dialog))
                return;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::vector<Text> answered_;
    std::thread thread_;
};

class PackWindow : public testing::Test {
protected:
    void SetUp() override {
        watchdog_ = std::make_unique<TDialogWatchdog>(120);
        Application().Initialize();
        // Each test starts as a vendor's first session: nothing remembered.
        RegDeleteTreeW(HKEY_CURRENT_USER, kVendorSettingsKey);
        package_ = folder_.Path() + u"Pilot";
        CopyTree(FromW(ORV_SOURCE_DIR) + u"\\resources\\sample", package_);
        OpenWindow();
    }
    void TearDown() override {
        const std::vector<Text> answered = watchdog_->Answered();
        watchdog_.reset();
        for (const Text& dialog : answered)
            ADD_FAILURE() << "a dialog nobody answered: " << ToUtf8(dialog);
        CloseWindow();
        RegDeleteTreeW(HKEY_CURRENT_USER, kVendorSettingsKey);
    }

    void OpenWindow() {
        form_ = std::make_unique<TPackForm>(nullptr);
        form_->StubPath = FromW(ORV_STUB_EXE);
        form_->FolderPicker = [this](const Text&) { return std::optional<Text>(package_); };
        // As in the program: the boxes are owned by the window and disable it.
        Application().SetMainForm(form_.get());
        form_->DoCreate();
        form_->Show();
        SetForegroundWindow(form_->Handle());
        ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == form_->Handle(); }, 5000));
    }
    void CloseWindow() {
        Application().SetMainForm(nullptr);
        if (form_)
            form_->Close();
        form_.reset();
        Application().ProcessMessages();
    }

    TPackForm::TBrandingField& Field(TextView key) {
        for (TPackForm::TBrandingField& field : form_->Fields)
            if (field.key->name == key)
                return field;
        throw std::logic_error("no field");
    }
    // The access key of a label: the letter after its "&".
    static WORD AccessKey(const TLabel* label) {
        const Text caption = label->Caption();
        const size_t amp = caption.find(u'&');
        EXPECT_NE(amp, Text::npos) << ToUtf8(caption);
        return static_cast<WORD>(UpperCase(caption.substr(amp + 1, 1))[0]);
    }
    // Opens the package with a click on Open and waits for its first preview.
    void OpenWithAClick() {
        ClickAt(form_->OpenButton->Handle());
        ASSERT_TRUE(PumpUntil([&] { return form_->FolderEdit->Caption() == package_; }));
        // The first preview, or why there is none.
        ASSERT_TRUE(PumpUntil(
            [&] {
                const Text status = form_->PreviewStatus->Caption();
                return !status.empty() && !status.starts_with(u"Drawing");
            },
            60000));
    }
    // On a helper thread: waits until the window says that it draws the page's preview.
    bool WaitUntilDrawing(int page) const {
        const Text status = u"Drawing page " + Num(page) + u"...";
        return WaitUntil([&] { return WindowText(form_->PreviewStatus->Handle()) == status; },
                         30000);
    }
    // Clicks Build, saves as `out` in the save dialog (typed over the name it offers) and
    // answers No to opening the folder. Gives the name the dialog offered; nothing when a
    // step did not come.
    std::optional<Text> BuildWithAClick(const Text& out) {
        std::atomic<bool> saved{false};
        std::optional<Text> offered;
        std::thread driver([&] {
            offered = SaveAs(out);
            saved = offered && AnswerOpenFolderNo();
        });
        ClickAt(form_->BuildButton->Handle());
        EXPECT_TRUE(PumpUntil([&] { return saved.load() && !FindDialog(u"Confirm"); }, 90000));
        driver.join();
        return saved ? offered : std::nullopt;
    }
    std::vector<Text> FindingRows() const {
        std::vector<Text> rows;
        for (int i = 0; i < form_->Findings->Count(); ++i)
            rows.push_back(form_->Findings->Item(i));
        return rows;
    }
    bool AnyRowHolds(TextView part) const {
        for (const Text& row : FindingRows())
            if (row.find(part) != Text::npos)
                return true;
        return false;
    }

    // A vendor's folder "Kestrel Tools" with its MQL4 folder: an expert, an indicator, a
    // library, and a file directly in MQL4, which no type places.
    static constexpr std::pair<const char16_t*, const char*> kVendorFiles[] = {
        {u"MQL4\\Experts\\Kestrel.ex4", "the expert's bytes"},
        {u"MQL4\\Indicators\\Kestrel Bands.ex4", "the indicator's bytes"},
        {u"MQL4\\Libraries\\KestrelMath.dll", "the library's bytes"},
        {u"MQL4\\readme.txt", "read me"}};
    Text MakeVendorFolder() {
        const Text vendor = folder_.MakeFolder(u"Kestrel Tools");
        for (const char16_t* sub :
             {u"MQL4", u"MQL4\\Experts", u"MQL4\\Indicators", u"MQL4\\Libraries"})
            EXPECT_TRUE(CreateDirectoryW(W(vendor + sub), nullptr));
        for (const auto& [name, bytes] : kVendorFiles)
            WriteFileBytes(vendor + name, bytes);
        return vendor;
    }

    TTempFolder folder_;
    Text package_;
    std::unique_ptr<TPackForm> form_;
    std::unique_ptr<TDialogWatchdog> watchdog_;
};

TEST_F(PackWindow, EditsTheSamplePackageWatchesThePreviewAndBuilds) {
    OpenWithAClick();
    EXPECT_EQ(Field(u"ProductName").edit->Caption(), u"Pilot-Pack");
    EXPECT_EQ(Field(u"LabelFontSize1").edit->Caption(), u"15");
    EXPECT_TRUE(form_->BuildButton->Enabled());
    EXPECT_EQ(form_->PreviewPage(), 1);
    const std::vector<Text> rowsBefore = FindingRows();
    PumpUntil([] { return false; }, 300);
    const std::vector<uint32_t> previewBefore = ScreenPixels(form_->Preview->Handle());

    // The product's name through its label's access key, typed over the selected text.
    TPackForm::TBrandingField& product = Field(u"ProductName");
    Keys({VK_MENU, AccessKey(product.label)});
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == product.edit->Handle(); }, 3000));
    const int drawn = form_->PreviewsDrawn();
    TypeText(u"Nordwind Pack");
    ASSERT_TRUE(PumpUntil([&] { return product.edit->Caption() == u"Nordwind Pack"; }));
    EXPECT_EQ(BrandingOf(package_ + u"\\APPINFO").ProductName, u"Nordwind Pack");
    ASSERT_TRUE(PumpUntil([&] { return form_->PreviewsDrawn() > drawn; }, 60000));
    // The focus stayed in the field while the preview was drawn.
    EXPECT_EQ(GetFocus(), product.edit->Handle());
    PumpUntil([] { return false; }, 300);
    const std::vector<uint32_t> previewAfter = ScreenPixels(form_->Preview->Handle());
    ASSERT_EQ(previewAfter.size(), previewBefore.size());
    // Page 1 names the product in its text: some pixels change, most stay.
    const size_t changed = Differing(previewBefore, previewAfter);
    EXPECT_GT(changed, 50u);
    EXPECT_LT(changed, previewAfter.size() / 4);

    // A colour the wizard cannot read: a finding of the checks appears, a warning only.
    TPackForm::TBrandingField& colour = Field(u"LabelColor1");
    Keys({VK_MENU, AccessKey(colour.label)});
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == colour.edit->Handle(); }, 3000));
    TypeText(u"zz");
    ASSERT_TRUE(PumpUntil([&] { return AnyRowHolds(u"LabelColor1"); }, 5000));
    EXPECT_NE(FindingRows(), rowsBefore);
    EXPECT_TRUE(form_->BuildButton->Enabled());
    // Tab goes on to the field's colour button; Enter opens the system's colour picker, in
    // which pure red is typed (red 255, green 0, blue 0).
    Keys({VK_TAB});
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == colour.colour->Handle(); }, 3000));
    std::atomic<bool> picked{false};
    std::thread picker([&] {
        HWND dialog = WaitForDialog(u"Color", 10000);
        if (!dialog)
            return;
        SetForegroundWindow(dialog);
        Sleep(300);
        // The red, green and blue fields of the full picker, each typed until it shows the
        // value (the picker may still be setting itself up when the first keys arrive).
        const std::pair<int, const char16_t*> parts[] = {{706, u"255"}, {707, u"0"}, {708, u"0"}};
        for (const auto& [id, value] : parts) {
            HWND edit = GetDlgItem(dialog, id);
            for (int attempt = 0; attempt < 3 && WindowText(edit) != value; ++attempt) {
                ClickAt(edit);
                Sleep(100);
                Keys({VK_END});
                Keys({VK_SHIFT, VK_HOME});
                TypeText(value);
                WaitUntil([&] { return WindowText(edit) == value; }, 1000);
            }
        }
        // The colour the fields set shows in the picker once they are read; then OK.
        Sleep(300);
        ClickAt(GetDlgItem(dialog, IDOK));
        picked = true;
    });
    Keys({VK_RETURN});
    EXPECT_TRUE(PumpUntil([&] { return picked.load() && !FindDialog(u"Color"); }, 20000));
    picker.join();
    ASSERT_TRUE(PumpUntil([&] { return colour.edit->Caption() == u"$0000FF"; }, 5000))
        << ToUtf8(colour.edit->Caption());
    // As the wizard reads the file: red in its TColor, 0x00BBGGRR.
    EXPECT_EQ(ColorToRGB(BrandingOf(package_ + u"\\APPINFO").LabelColor1), RGB(255, 0, 0));
    EXPECT_FALSE(AnyRowHolds(u"LabelColor1"));

    // Company and copyright for the version resource.
    Keys({VK_MENU, AccessKey(form_->CompanyLabel)});
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == form_->CompanyEdit->Handle(); }, 3000));
    TypeText(u"Nordwind Ltd");

    // Build: the save dialog offers "<ProductName> Setup.exe"; the path is typed over it.
    const Text out = folder_.Path() + u"Nordwind Pack Setup.exe";
    EXPECT_EQ(BuildWithAClick(out), u"Nordwind Pack Setup.exe");
    ASSERT_TRUE(PathExists(out));

    const ToolRun show = RunTool({u"--show", out});
    ASSERT_EQ(show.code, 0u) << Show(show);
    EXPECT_NE(show.out.find("ProductName      = Nordwind Pack"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("LabelColor1      = 255 ($0000FF)"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("Nordwind Ltd"), std::string::npos) << show.out;

    // Installed as the wizard installs it: every line of the manifest, every byte.
    TTempFolder terminals;
    const Text terminal = InstallBuilt(out, terminals);
    ASSERT_FALSE(terminal.empty());
    EXPECT_EQ(ReadAll(terminal + u"MQL4\\Experts\\Pilot-Pack.ex4"),
              ReadAll(package_ + u"\\payload\\EA1"));
    EXPECT_EQ(ReadAll(terminal + u"MQL4\\Libraries\\Pilot-Pack.dll"),
              ReadAll(package_ + u"\\payload\\DLL1"));
}

// Build over an installer that another program holds open without sharing: the writer
// cannot put the new one in its place. The error box shows the system's reason, the window
// stays and can build again, the earlier installer keeps its bytes and no temporary file is
// left beside it.
TEST_F(PackWindow, ABuildThatCannotWriteShowsTheReasonAndLeavesTheEarlierInstaller) {
    OpenWithAClick();
    ASSERT_TRUE(form_->BuildButton->Enabled());
    const Text out = folder_.Path() + u"Pilot-Pack Setup.exe";
    const std::string earlier = "the bytes of an earlier installer";
    WriteFileBytes(out, earlier);
    HANDLE held = CreateFileW(W(out), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    // The save dialog may ask whether to replace the file (Yes); then the error box, whose
    // message is read and which is closed with its OK button.
    const Text errorCaption = Application().Title();
    std::atomic<bool> closed{false};
    Text message;
    std::thread driver([&] {
        if (!SaveAs(out))
            return;
        HWND box = nullptr;
        bool replaced = false;
        WaitUntil(
            [&] {
                if ((box = FindDialog(errorCaption)) != nullptr)
                    return true;
                if (HWND question = FindDialogWithButton(u"&Yes"); question && !replaced) {
                    replaced = true;
                    SetForegroundWindow(question);
                    Sleep(200);
                    ClickAt(FindDescendant(question, L"Button",
                                           [](const Text& text) { return text == u"&Yes"; }));
                }
                return false;
            },
            60000);
        if (!box)
            return;
        Sleep(200);
        message = BoxMessage(box);
        closed = ClickOkUntilClosed(box);
    });
    ClickAt(form_->BuildButton->Handle());
    EXPECT_TRUE(PumpUntil([&] { return closed.load() && !FindDialog(errorCaption); }, 90000));
    driver.join();
    CloseHandle(held);

    EXPECT_NE(message.find(u"Cannot write the output \"" + out + u"\""), Text::npos)
        << ToUtf8(message);
    // The system's own words for why the file could not be replaced: a file open without
    // sharing cannot be replaced by a rename.
    EXPECT_NE(message.find(TrimmedSystemText(ERROR_ACCESS_DENIED)), Text::npos) << ToUtf8(message);
    EXPECT_EQ(FindDialog(u"Confirm"), nullptr);
    EXPECT_EQ(ReadAll(out), earlier);
    EXPECT_EQ(FolderNames(folder_.Path()), (std::vector<Text>{u"Pilot", u"Pilot-Pack Setup.exe"}));

    // The window goes on: the same Build, with the file free again, writes the installer.
    EXPECT_TRUE(IsWindowVisible(form_->Handle()));
    ASSERT_TRUE(form_->BuildButton->Enabled());
    std::atomic<bool> saved{false};
    std::thread again([&] {
        if (!SaveAs(out))
            return;
        if (HWND question = nullptr;
            WaitUntil([&] { return (question = FindDialogWithButton(u"&Yes")) != nullptr; },
                      60000) &&
            FindDialog(u"Confirm") == nullptr) {
            SetForegroundWindow(question);
            Sleep(200);
            ClickAt(FindDescendant(question, L"Button",
                                   [](const Text& text) { return text == u"&Yes"; }));
        }
        saved = AnswerOpenFolderNo();
    });
    ClickAt(form_->BuildButton->Handle());
    EXPECT_TRUE(PumpUntil([&] { return saved.load() && !FindDialog(u"Confirm"); }, 90000));
    again.join();
    const ToolRun show = RunTool({u"--show", out});
    EXPECT_EQ(show.code, 0u) << Show(show);
    EXPECT_EQ(FolderNames(folder_.Path()), (std::vector<Text>{u"Pilot", u"Pilot-Pack Setup.exe"}));
}

// "New from MQL4...": the vendor's MQL4 folder (an expert, an indicator, a library and a
// file directly in MQL4, which no type places) and an empty folder for the package, chosen
// in the folder picker; the window shows the new package, its findings and its preview,
// tells what was left out, and builds it.
TEST_F(PackWindow, NewFromMql4MakesThePackageShowsItAndBuilds) {
    const Text vendor = MakeVendorFolder();
    const auto& files = kVendorFiles;
    const Text package = folder_.MakeFolder(u"Kestrel package");
    // The sample package is open; "Page 0" starts drawing its page 0.
    OpenWithAClick();
    // The folder picker answers with the MQL4 folder, then with the package's folder, and
    // notes whether a preview was being drawn when it was asked.
    std::vector<Text> titles;
    bool askedWhileDrawing = false;
    int drawnWhenAsked = 0;
    form_->FolderPicker = [&](const Text& title) -> std::optional<Text> {
        titles.push_back(title);
        askedWhileDrawing |= form_->PreviewStatus->Caption().starts_with(u"Drawing");
        drawnWhenAsked = form_->PreviewsDrawn();
        return titles.size() == 1 ? vendor + u"MQL4" : package;
    };

    // Alt+M presses "New from MQL4/5..." while page 0 is being drawn: the click waits for the
    // drawing and is then carried out. The warning tells what was left out (closed with OK).
    std::atomic<bool> pressed{false};
    std::atomic<bool> warned{false};
    std::atomic<bool> drawnOverBox{false};
    Text warning;
    std::thread driver([&] {
        if (!WaitUntilDrawing(0))
            return;
        Keys({VK_MENU, 'M'});
        pressed = true;
        HWND box = WaitForDialog(u"Warning", 60000);
        if (!box)
            return;
        // The new package's preview waits for the box to close: its wizard window (titled
        // with the new product's name) does not show while the box is open.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        while (std::chrono::steady_clock::now() < until && !drawnOverBox) {
            drawnOverBox = FindDialog(u"Kestrel Tools - Orvane Wizard") != nullptr;
            Sleep(10);
        }
        warning = BoxMessage(box);
        warned = ClickOkUntilClosed(box);
    });
    ClickAt(form_->PageButtons[0]->Handle());
    EXPECT_TRUE(PumpUntil([&] { return warned.load() && !FindDialog(u"Warning"); }, 60000));
    driver.join();
    EXPECT_TRUE(pressed.load());
    EXPECT_FALSE(askedWhileDrawing);
    EXPECT_FALSE(drawnOverBox.load());
    EXPECT_EQ(titles,
              (std::vector<Text>{u"Choose your MQL4 or MQL5 folder, or the folder that holds them",
                                 u"Choose an empty folder for the new package"}));
    EXPECT_NE(warning.find(u"left out \"" + vendor + u"MQL4\\readme.txt\""), Text::npos)
        << ToUtf8(warning);

    // The fields show the new package: the name of the folder that holds MQL4.
    EXPECT_EQ(form_->FolderEdit->Caption(), package);
    EXPECT_EQ(Field(u"ProductName").edit->Caption(), u"Kestrel Tools");
    EXPECT_EQ(Field(u"WindowTitle").edit->Caption(), u"Kestrel Tools");
    EXPECT_EQ(Field(u"ProductVersion").edit->Caption(), u"1.0");
    EXPECT_EQ(BrandingOf(package + u"APPINFO").ProductName, u"Kestrel Tools");
    EXPECT_EQ(FindingRows(), std::vector<Text>{u"No findings: the package is ready to build."});
    EXPECT_TRUE(form_->BuildButton->Enabled());
    // The new package's preview of the page chosen before.
    ASSERT_TRUE(PumpUntil([&] { return form_->PreviewsDrawn() > drawnWhenAsked; }, 60000))
        << ToUtf8(form_->PreviewStatus->Caption());
    EXPECT_EQ(form_->PreviewStatus->Caption(), u"Page 0 of the installer.");
    PumpUntil([] { return false; }, 300);
    // A page, not an empty area: many pixels differ from the corner's colour.
    const std::vector<uint32_t> preview = ScreenPixels(form_->Preview->Handle());
    ASSERT_FALSE(preview.empty());
    EXPECT_GT(Differing(preview, std::vector<uint32_t>(preview.size(), preview.front())), 1000u);

    // Build, and the installer installs the vendor's three files.
    const Text out = folder_.Path() + u"Kestrel Tools Setup.exe";
    EXPECT_EQ(BuildWithAClick(out), u"Kestrel Tools Setup.exe");
    const ToolRun show = RunTool({u"--show", out});
    ASSERT_EQ(show.code, 0u) << Show(show);
    EXPECT_NE(show.out.find("ProductName      = Kestrel Tools"), std::string::npos) << show.out;
    TTempFolder terminals;
    const Text terminal = InstallBuilt(out, terminals);
    ASSERT_FALSE(terminal.empty());
    for (const auto& [name, bytes] : files) {
        if (Text(name) != u"MQL4\\readme.txt") {
            EXPECT_EQ(ReadAll(terminal + name), bytes) << ToUtf8(name);
        }
    }
    EXPECT_FALSE(PathExists(terminal + u"MQL4\\readme.txt"));
}

// Company and copyright belong to the vendor, not to a package: what is typed shows again
// in the window of the next session, every character kept.
// "New from MQL4..." into a folder that already holds a package asks first: No leaves that
// package as it was; Yes replaces it with the new one, which the window then shows.
TEST_F(PackWindow, NewFromMql4AsksBeforeReplacingAPackage) {
    const Text vendor = MakeVendorFolder();
    const std::string appinfoBefore = ReadAll(package_ + u"\\APPINFO");
    form_->FolderPicker = [&](const Text& title) -> std::optional<Text> {
        return title.starts_with(u"Choose your MQL4") ? vendor + u"MQL4" : package_;
    };
    const auto answer = [&](WORD key) {
        Text question;
        std::atomic<bool> done{false};
        std::thread driver([&] {
            HWND box = WaitForDialog(u"Confirm", 30000);
            if (!box)
                return;
            Sleep(200);
            question = BoxMessage(box);
            SetForegroundWindow(box);
            Sleep(200);
            Keys({key});
            if (key == 'Y') {
                // What was left out of the new package (closed with OK).
                HWND warning = WaitForDialog(u"Warning", 60000);
                if (!warning || !ClickOkUntilClosed(warning))
                    return;
            }
            done = true;
        });
        ClickAt(form_->InitButton->Handle());
        EXPECT_TRUE(PumpUntil(
            [&] { return done.load() && !FindDialog(u"Confirm") && !FindDialog(u"Warning"); },
            60000));
        driver.join();
        return question;
    };

    const Text question = answer('N');
    EXPECT_NE(question.find(u"already holds a package"), Text::npos) << ToUtf8(question);
    EXPECT_NE(question.find(u"Replace it"), Text::npos) << ToUtf8(question);
    EXPECT_EQ(ReadAll(package_ + u"\\APPINFO"), appinfoBefore);
    EXPECT_EQ(form_->FolderEdit->Caption(), u"(no package open)");

    answer('Y');
    EXPECT_EQ(form_->FolderEdit->Caption(), package_);
    EXPECT_EQ(Field(u"ProductName").edit->Caption(), u"Kestrel Tools");
    EXPECT_EQ(BrandingOf(package_ + u"\\APPINFO").ProductName, u"Kestrel Tools");
    // The payload holds the new package's files only.
    std::vector<std::string> payload;
    for (const Text& name : FolderNames(package_ + u"\\payload"))
        payload.push_back(ReadAll(package_ + u"\\payload\\" + name));
    std::sort(payload.begin(), payload.end());
    EXPECT_EQ(payload, (std::vector<std::string>{"the expert's bytes", "the indicator's bytes",
                                                 "the library's bytes"}));
}

// Build pressed while a preview is drawn, then the window closed before the drawing ends:
// the click is not carried out into a closed window.
TEST_F(PackWindow, AClickDuringThePreviewIsDroppedWhenTheWindowClosesMeanwhile) {
    OpenWithAClick();
    std::atomic<bool> closed{false};
    std::thread driver([&] {
        if (!WaitUntilDrawing(0))
            return;
        // Alt+B, then Alt+F4: in this order through the keyboard, both while it draws.
        Keys({VK_MENU, 'B'});
        Keys({VK_MENU, VK_F4});
        closed = true;
    });
    ClickAt(form_->PageButtons[0]->Handle());
    EXPECT_TRUE(PumpUntil([&] { return closed.load() && !IsWindowVisible(form_->Handle()); }));
    driver.join();
    // The drawing ends; no save dialog comes.
    EXPECT_TRUE(PumpUntil(
        [&] { return !WindowText(form_->PreviewStatus->Handle()).starts_with(u"Drawing"); },
        60000));
    EXPECT_FALSE(PumpUntil([&] { return FindDialog(u"Build the installer") != nullptr; }, 2000));
}

// Without an answer set, Open asks the system's folder picker, owned by the window: the
// window is disabled while it is open (no second click can start another question), and
// Escape cancels it and leaves the window as it was.
TEST_F(PackWindow, OpenAsksTheSystemsPickerOwnedByTheWindow) {
    form_->FolderPicker = nullptr;
    const Text title = u"Choose a package folder (it holds APPINFO, LIST or LIST5, and payload)";
    std::atomic<bool> cancelled{false};
    bool windowEnabled = true;
    std::thread driver([&] {
        HWND picker = nullptr;
        WaitUntil(
            [&] {
                picker = FindTopLevel([&](HWND window) {
                    return FindDescendant(window, L"Static",
                                          [&](const Text& text) { return text == title; });
                });
                return picker != nullptr;
            },
            20000);
        if (!picker)
            return;
        Sleep(300);
        windowEnabled = IsWindowEnabled(form_->Handle()) != FALSE;
        SetForegroundWindow(picker);
        Sleep(200);
        Keys({VK_ESCAPE});
        cancelled = WaitUntil([&] { return !IsWindow(picker) || !IsWindowVisible(picker); }, 5000);
    });
    ClickAt(form_->OpenButton->Handle());
    EXPECT_TRUE(PumpUntil([&] { return cancelled.load(); }, 30000));
    driver.join();
    EXPECT_FALSE(windowEnabled);
    EXPECT_TRUE(IsWindowEnabled(form_->Handle()));
    EXPECT_EQ(form_->FolderEdit->Caption(), u"(no package open)");
}

TEST_F(PackWindow, CompanyAndCopyrightAreRememberedForTheNextSession) {
    EXPECT_EQ(form_->CompanyEdit->Caption(), u"");
    EXPECT_EQ(form_->CopyrightEdit->Caption(), u"");
    OpenWithAClick();
    Keys({VK_MENU, AccessKey(form_->CompanyLabel)});
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == form_->CompanyEdit->Handle(); }, 3000));
    TypeText(u"Nordwind Ltd");
    ASSERT_TRUE(PumpUntil([&] { return form_->CompanyEdit->Caption() == u"Nordwind Ltd"; }));
    // Pasted rather than typed: characters beyond the keyboard's.
    const Text copyright = u"\u00A9 2026 Nordwind Ltd, Z\u00FCrich \u2014 \u65E5\u672C";
    form_->CopyrightEdit->SetCaption(copyright);

    CloseWindow();
    OpenWindow();
    EXPECT_EQ(form_->CompanyEdit->Caption(), u"Nordwind Ltd");
    EXPECT_EQ(form_->CopyrightEdit->Caption(), copyright);
    // Emptied, it stays empty.
    form_->CompanyEdit->SetCaption(u"");
    CloseWindow();
    OpenWindow();
    EXPECT_EQ(form_->CompanyEdit->Caption(), u"");
    EXPECT_EQ(form_->CopyrightEdit->Caption(), copyright);
}

TEST_F(PackWindow, PagesAreChosenWithTheirButtons) {
    OpenWithAClick();
    PumpUntil([] { return false; }, 300);
    const std::vector<uint32_t> page1 = ScreenPixels(form_->Preview->Handle());
    // Alt+0 presses "Page 0"; the focus moves to it, and Enter presses it again.
    int drawn = form_->PreviewsDrawn();
    Keys({VK_MENU, '0'});
    ASSERT_TRUE(PumpUntil([&] { return form_->PreviewsDrawn() > drawn; }, 60000));
    EXPECT_EQ(form_->PreviewPage(), 0);
    EXPECT_EQ(GetFocus(), form_->PageButtons[0]->Handle());
    PumpUntil([] { return false; }, 300);
    const std::vector<uint32_t> page0 = ScreenPixels(form_->Preview->Handle());
    EXPECT_GT(Differing(page0, page1), 1000u);
    Keys({VK_TAB});
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == form_->PageButtons[1]->Handle(); }, 3000));
    drawn = form_->PreviewsDrawn();
    Keys({VK_RETURN});
    ASSERT_TRUE(PumpUntil([&] { return form_->PreviewsDrawn() > drawn; }, 60000));
    EXPECT_EQ(form_->PreviewPage(), 1);
    PumpUntil([] { return false; }, 300);
    EXPECT_LT(Differing(ScreenPixels(form_->Preview->Handle()), page1), 50u);
    // ORV_PACK_WINDOW_HOLD=SECONDS keeps the window on the display that long, for the
    // vendor's guide's picture of it (docs/pack-window.png).
    if (const char* hold = std::getenv("ORV_PACK_WINDOW_HOLD")) {
        Keys({VK_MENU, AccessKey(Field(u"ProductName").label)});
        PumpUntil([] { return false; }, std::atoi(hold) * 1000);
    }
}

// The three kinds of package: the MetaTrader 4 sample (LIST), the MetaTrader 5 part of the
// second sample (LIST5) and both together. Each opens without findings and with its
// preview; the preview's example computer offers each kind the terminals it has files for,
// an MT5 terminal for LIST5 among them, and the pages differ accordingly.
TEST_F(PackWindow, OpensEachKindOfPackageWithItsPreview) {
    const Text sample = FromW(ORV_SOURCE_DIR) + u"\\resources\\sample";
    const Text sample5 = FromW(ORV_SOURCE_DIR) + u"\\resources\\sample-both";
    const Text mt5 = folder_.Path() + u"Pilot MT5";
    CopyTree(sample5, mt5); // the second sample's own folder: APPINFO, LIST5, payload
    const Text both = folder_.Path() + u"Pilot both";
    CopyTree(sample, both);
    CopyTree(sample5 + u"\\payload", both + u"\\payload");
    ASSERT_TRUE(CopyFileW(W(sample5 + u"\\LIST5"), W(both + u"\\LIST5"), FALSE));
    struct Kind {
        Text folder;
        std::vector<Text> listed; // the last levels of the destination list on page 2
    };
    const Kind kinds[] = {
        {package_, {u"MetaTrader 4", u"MetaTrader 4 Old Build", u"My Indicators"}},
        {mt5, {u"MetaTrader 5", u"My Indicators"}},
        {both, {u"MetaTrader 4", u"MetaTrader 5", u"MetaTrader 4 Old Build", u"My Indicators"}}};
    const auto lastLevel = [](Text folder) {
        while (!folder.empty() && folder.back() == u'\\')
            folder.pop_back();
        return folder.substr(folder.find_last_of(u'\\') + 1);
    };
    std::vector<std::vector<uint32_t>> pages2;
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(ToUtf8(kind.folder));
        package_ = kind.folder;
        OpenWithAClick();
        EXPECT_EQ(FindingRows(), std::vector<Text>{u"No findings: the package is ready to build."});
        EXPECT_TRUE(form_->BuildButton->Enabled());
        // The page shown before (1 for the first package, then 2).
        EXPECT_EQ(form_->PreviewStatus->Caption(),
                  u"Page " + Num(form_->PreviewPage()) + u" of the installer.");
        // Page 2 through its button: the destination list of the example computer.
        const int drawn = form_->PreviewsDrawn();
        Keys({VK_MENU, '2'});
        ASSERT_TRUE(PumpUntil([&] { return form_->PreviewsDrawn() > drawn; }, 60000))
            << ToUtf8(form_->PreviewStatus->Caption());
        EXPECT_EQ(form_->PreviewStatus->Caption(), u"Page 2 of the installer.");
        PumpUntil([] { return false; }, 300);
        pages2.push_back(ScreenPixels(form_->Preview->Handle()));

        // What the preview drew the page from, asked as the window asks, beside it.
        POINT corner{0, 0};
        ClientToScreen(form_->Preview->Handle(), &corner);
        const TPreviewPlacement placement{corner.x, corner.y};
        std::vector<Text> listed;
        Text errors;
        const TToolOutput output{[](const Text&) {}, [&](const Text& text) { errors += text; }};
        const int code = PreviewPages(
            form_->Options(), PageFinished,
            [&](int page, const TPagePicture& picture) {
                if (page == PageDestination)
                    for (const Text& folder : picture.listed)
                        listed.push_back(lastLevel(folder));
            },
            output, &placement);
        EXPECT_EQ(code, 0) << ToUtf8(errors);
        EXPECT_EQ(listed, kind.listed);
    }
    ASSERT_EQ(pages2.size(), 3u);
    EXPECT_GT(Differing(pages2[0], pages2[1]), 100u);
    EXPECT_GT(Differing(pages2[1], pages2[2]), 100u);
    EXPECT_GT(Differing(pages2[0], pages2[2]), 100u);
}

TEST_F(PackWindow, AnErrorKeepsBuildDisabled) {
    // A manifest line whose payload file is missing.
    WriteFileBytes(package_ + u"\\LIST", "ea:ea1 Pilot-Pack.ex4\r\nea:nosuch Missing.ex4\r\n");
    OpenWithAClick();
    EXPECT_FALSE(form_->BuildButton->Enabled());
    EXPECT_TRUE(AnyRowHolds(u"LIST:2: error:"));
    EXPECT_EQ(form_->PreviewStatus->Caption(), u"No preview while the checks find errors.");
    // A change of a field keeps it so; Alt+B presses nothing.
    TPackForm::TBrandingField& product = Field(u"ProductName");
    Keys({VK_MENU, AccessKey(product.label)});
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == product.edit->Handle(); }, 3000));
    TypeText(u"Other");
    ASSERT_TRUE(PumpUntil([&] { return product.edit->Caption() == u"Other"; }));
    Keys({VK_MENU, 'B'});
    PumpUntil([] { return false; }, 1000);
    EXPECT_EQ(FindDialog(u"Build the installer"), nullptr);
    EXPECT_FALSE(form_->BuildButton->Enabled());
    // Fixed, Build is enabled again.
    WriteFileBytes(package_ + u"\\LIST", "ea:ea1 Pilot-Pack.ex4\r\n");
    TypeText(u"s");
    ASSERT_TRUE(PumpUntil([&] { return form_->BuildButton->Enabled(); }, 5000));
}

// The real tool: as a double-click starts it (a console of its own, nothing redirected) it
// opens its window; closed, it ends with 0.
BOOL CALLBACK FindTextBelow(HWND window, LPARAM data) {
    auto& [wanted, found] = *reinterpret_cast<std::pair<Text, bool>*>(data);
    if (WindowText(window) == wanted)
        found = true;
    if (!found)
        EnumChildWindows(window, FindTextBelow, data);
    return !found;
}

// --preview --lang: page 2 of the sample package drawn in German shows the German title,
// in English the English one; a language the installer lacks stops the preview.
TEST(PackPreview, PagesInTheLanguageAsked) {
    struct Case {
        Text lang;
        Text title;
    };
    for (const Case& c :
         {Case{u"de", u"Zielordner ausw\u00e4hlen"}, Case{u"", u"Choose Destination Folder"}}) {
        SCOPED_TRACE(ToUtf8(c.lang));
        TPackOptions options;
        options.package = FromW(ORV_SOURCE_DIR) + u"\\resources\\sample";
        options.stub = FromW(ORV_STUB_EXE);
        options.lang = c.lang;
        ResolvePackageFolder(options);
        Text errors;
        const TToolOutput output{[](const Text&) {}, [&](const Text& text) { errors += text; }};
        bool shown = false;
        const int code = PreviewPages(
            options, PageDestination,
            [&](int page, const TPagePicture&) {
                if (page != PageDestination)
                    return;
                std::pair<Text, bool> search{c.title, false};
                EnumThreadWindows(GetCurrentThreadId(), FindTextBelow,
                                  reinterpret_cast<LPARAM>(&search));
                shown = search.second;
            },
            output);
        EXPECT_EQ(code, 0) << ToUtf8(errors);
        EXPECT_TRUE(shown) << "page 2 does not show \"" << ToUtf8(c.title) << "\"";
    }
    TPackOptions options;
    options.package = FromW(ORV_SOURCE_DIR) + u"\\resources\\sample";
    options.stub = FromW(ORV_STUB_EXE);
    options.languages = u"de";
    options.lang = u"fr";
    ResolvePackageFolder(options);
    const TToolOutput quiet{[](const Text&) {}, [](const Text&) {}};
    EXPECT_THROW(PreviewPages(
                     options, PageDestination, [](int, const TPagePicture&) {}, quiet),
                 Exception);
}

TEST(PackTool, DoubleClickedOpensTheWindow) {
    std::wstring line = L"\"" + std::wstring(ORV_PACK_EXE) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                               nullptr, nullptr, &si, &pi));
    HWND window = nullptr;
    EXPECT_TRUE(
        WaitUntil([&] { return (window = FindProcessWindow(pi.dwProcessId, L"OrvForm")); }, 30000));
    if (window) {
        EXPECT_EQ(WindowText(window), u"Orvane Pack");
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    if (code == STILL_ACTIVE)
        TerminateProcess(pi.hProcess, 1);
    EXPECT_EQ(code, 0u);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

// Started by a program that reads what it prints, without arguments, it is the command-line
// tool it was: the usage text and exit code 2, no window.
TEST(PackTool, WithoutArgumentsFromAProgramPrintsTheUsage) {
    const ToolRun help = RunTool({u"--help"});
    ASSERT_EQ(help.code, 0u) << Show(help);
    const ToolRun bare = RunTool({});
    EXPECT_EQ(bare.code, 2u) << Show(bare);
    EXPECT_NE(bare.err.find(help.out), std::string::npos) << Show(bare);
}

} // namespace
