#include "Preview.h"
#include "PackChecks.h"
#include "PackFiles.h"
#include "base/Exception.h"
#include "base/PathText.h"
#include "base/WinFile.h"
#include "base/WinSystem.h"
#include "toolkit/Application.h"
#include "toolkit/Dialogs.h"
#include "wizard/DestinationList.h"
#include "wizard/Languages.h"
#include "wizard/MainForm.h"

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>
#include <wincodec.h>
#include <windows.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

namespace {

void CheckHr(HRESULT hr, TextView what) {
    if (FAILED(hr))
        throw Exception(FormatText(u"Cannot %s. %s", {what, SystemErrorMessage(hr)}));
}

void MakeFolder(const Text& folder) {
    if (!CreateDirectoryW(W(folder), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        throw Exception(
            FormatText(u"Cannot create the folder \"%s\". %s", {folder, LastErrorText()}));
}

// Removes a folder with everything in it; what cannot be removed stays.
void RemoveTree(const Text& folder) {
    WIN32_FIND_DATAW data;
    if (const TFindHandle find(FindFirstFileW(W(folder + u"\\*"), &data)); find.Valid()) {
        do {
            const Text name = FromW(data.cFileName);
            if (name == u"." || name == u"..")
                continue;
            const Text path = folder + u"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                SetFileAttributesW(W(path), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(W(path));
            }
        } while (FindNextFileW(find.Get(), &data));
    }
    RemoveDirectoryW(W(folder));
}

// A temporary folder of this process, removed with the object.
class TTemporaryFolder {
public:
    TTemporaryFolder() {
        wchar_t buffer[MAX_PATH + 1] = {};
        const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
        if (length == 0 || length > MAX_PATH)
            throw Exception(u"Cannot find the temporary folder. " + LastErrorText());
        path_ = IncludeTrailingDelimiter(FromW(buffer, length)) + u"Orvane-" +
                Num(GetCurrentProcessId());
        RemoveTree(path_); // left over by an earlier process of the same number
        MakeFolder(path_);
    }
    ~TTemporaryFolder() { RemoveTree(path_); }
    TTemporaryFolder(const TTemporaryFolder&) = delete;
    TTemporaryFolder& operator=(const TTemporaryFolder&) = delete;
    // Without a trailing delimiter.
    const Text& Path() const { return path_; }

private:
    Text path_;
};

// The example computer the preview installs into, inside the temporary folder: a terminal
// of build 600 or later ("MQL4" subfolder) and an older one, the data folder of the first
// with its origin.txt, for a package with MetaTrader 5 files an MT5 terminal
// (terminal64.exe, "MQL5") with its data folder too, and a folder for Browse to give. The
// temporary folder itself is searched in place of Program Files (in one walk, the 64-bit
// one included), so the paths stay short enough to read in the list. The wizard lists the
// terminals the package has files for.
struct TExampleComputer {
    Text programFiles; // without a trailing delimiter, as the system gives it
    std::vector<std::pair<Text, Text>> pairs; // data folder, installation folder: with
                                              // trailing delimiters, as discovery stores them
    Text browsedFolder;                       // without one, as the folder picker gives it
};

// origin.txt names the installation folder, in UTF-16 with its byte-order mark.
void WriteOrigin(const Text& dataFolder, const Text& installation) {
    std::vector<uint8_t> origin{0xFF, 0xFE};
    for (char16_t c : installation) {
        origin.push_back(static_cast<uint8_t>(c & 0xFF));
        origin.push_back(static_cast<uint8_t>(c >> 8));
    }
    WriteWholeFile(dataFolder + u"\\origin.txt", origin);
}

TExampleComputer MakeExampleComputer(const Text& root, bool mt5) {
    TExampleComputer computer;
    computer.programFiles = root;
    const Text newTerminal = root + u"\\MetaTrader 4";
    const Text oldTerminal = root + u"\\MetaTrader 4 Old Build";
    const Text appData = root + u"\\AppData";
    const Text dataRoot = appData + u"\\MetaQuotes\\Terminal";
    const Text dataFolder = dataRoot + u"\\9D15457EC01AD10E06A932AAC616DC32";
    computer.browsedFolder = root + u"\\My Indicators";
    for (const Text& folder :
         {newTerminal, newTerminal + u"\\MQL4", oldTerminal, oldTerminal + u"\\experts", appData,
          appData + u"\\MetaQuotes", dataRoot, dataFolder, computer.browsedFolder})
        MakeFolder(folder);
    // The terminals are found by their terminal.exe; its bytes do not matter.
    for (const Text& terminal : {newTerminal, oldTerminal})
        WriteWholeFile(terminal + u"\\terminal.exe", {});
    WriteOrigin(dataFolder, newTerminal);
    computer.pairs.emplace_back(IncludeTrailingDelimiter(dataFolder),
                                IncludeTrailingDelimiter(newTerminal));
    if (mt5) {
        const Text terminal5 = root + u"\\MetaTrader 5";
        const Text dataFolder5 = dataRoot + u"\\D0E8209F77C8CF37AD8BF550E51FF075";
        for (const Text& folder :
             {terminal5, terminal5 + u"\\MQL5", dataFolder5, dataFolder5 + u"\\MQL5"})
            MakeFolder(folder);
        WriteWholeFile(terminal5 + u"\\terminal64.exe", {});
        WriteOrigin(dataFolder5, terminal5);
        computer.pairs.emplace_back(IncludeTrailingDelimiter(dataFolder5),
                                    IncludeTrailingDelimiter(terminal5));
    }
    return computer;
}

// Every message box the wizard would show ends the preview: nobody is there to answer it.
class TDialogGuard {
public:
    TDialogGuard() {
        previous_ = SetDialogHandler([this](const TDialogRequest& request) {
            if (shown_.empty())
                shown_ = request.message;
            return request.buttons == TDialogButtons::Ok ? TModalResult::Ok : TModalResult::No;
        });
    }
    ~TDialogGuard() { SetDialogHandler(std::move(previous_)); }
    TDialogGuard(const TDialogGuard&) = delete;
    TDialogGuard& operator=(const TDialogGuard&) = delete;
    // Raises the first message shown so far.
    void Check(TextView step) const {
        if (!shown_.empty())
            throw Exception(FormatText(u"The wizard showed a message %s: %s", {step, shown_}));
    }

private:
    TDialogHandler previous_;
    Text shown_;
};

// Dispatches the window's pending messages for a while, so that everything has painted.
void Settle(HWND window) {
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < end) {
        Application().ProcessMessages();
        Sleep(10);
    }
    GdiFlush();
}

// The pixels of the whole window, frame and caption included, as it stands on the display.
TPagePicture CaptureWindow(HWND window) {
    RECT bounds{};
    GetWindowRect(window, &bounds);
    TPagePicture picture{bounds.right - bounds.left, bounds.bottom - bounds.top, {}, {}};
    HDC windowDc = GetWindowDC(window);
    HDC memoryDc = CreateCompatibleDC(windowDc);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = bitmap ? SelectObject(memoryDc, bitmap) : nullptr;
    const bool copied = bitmap && BitBlt(memoryDc, 0, 0, picture.width, picture.height, windowDc, 0,
                                         0, SRCCOPY | CAPTUREBLT);
    const DWORD error = GetLastError();
    GdiFlush();
    if (copied) {
        const auto* pixels = static_cast<const uint8_t*>(bits);
        picture.bgr.reserve(size_t(picture.width) * picture.height * 3);
        for (size_t i = 0; i < size_t(picture.width) * picture.height; ++i)
            picture.bgr.insert(picture.bgr.end(), pixels + i * 4, pixels + i * 4 + 3);
    }
    if (old)
        SelectObject(memoryDc, old);
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(memoryDc);
    ReleaseDC(window, windowDc);
    if (!copied)
        throw Exception(u"Cannot read the pixels of the wizard window. " +
                        SystemErrorMessage(error));
    return picture;
}

void WritePng(const TPagePicture& picture, const Text& path) {
    ComPtr<IWICImagingFactory> factory;
    CheckHr(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                             IID_PPV_ARGS(&factory)),
            u"start the picture encoder");
    const Text what = u"write the picture \"" + path + u"\"";
    ComPtr<IWICStream> stream;
    CheckHr(factory->CreateStream(&stream), what);
    CheckHr(stream->InitializeFromFilename(W(path), GENERIC_WRITE), what);
    ComPtr<IWICBitmapEncoder> encoder;
    CheckHr(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder), what);
    CheckHr(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache), what);
    ComPtr<IWICBitmapFrameEncode> frame;
    CheckHr(encoder->CreateNewFrame(&frame, nullptr), what);
    CheckHr(frame->Initialize(nullptr), what);
    CheckHr(frame->SetSize(picture.width, picture.height), what);
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    CheckHr(frame->SetPixelFormat(&format), what);
    if (format != GUID_WICPixelFormat24bppBGR)
        throw Exception(u"Cannot " + what + u": the encoder takes no 24-bit pixels");
    const UINT stride = static_cast<UINT>(picture.width) * 3;
    CheckHr(frame->WritePixels(picture.height, stride, static_cast<UINT>(picture.bgr.size()),
                               const_cast<BYTE*>(picture.bgr.data())),
            what);
    CheckHr(frame->Commit(), what);
    CheckHr(encoder->Commit(), what);
}

// Opens the wizard window with the installer's resources and shoots its pages.
void ShootPages(const TExampleComputer& computer, int lastPage, const TPageSink& onPage,
                const TPreviewPlacement* placement) {
    TDialogGuard dialogs;
    // Placed beside a window of this process, the application is running already.
    if (!placement)
        Application().Initialize();
    const auto form = std::make_unique<TMainForm>(nullptr);
    // This window's Browse is answered with the example folder.
    form->FolderPicker = [browsed = computer.browsedFolder](const Text&) {
        return std::optional<Text>(browsed);
    };

    form->DoCreate();
    dialogs.Check(u"at start-up");
    // The search of this computer's Program Files folder is not started; the example
    // computer's folders take the place of what start-up found.
    form->Timer1->SetEnabled(false);
    WizardState.DataFolderList = std::make_unique<TextList>();
    WizardState.OriginFolderList = std::make_unique<TextList>();
    for (const auto& [dataFolder, installation] : computer.pairs) {
        WizardState.DataFolderList->Add(dataFolder);
        WizardState.OriginFolderList->Add(installation);
    }
    WizardState.ProgramFilesFolder = computer.programFiles;
    WizardState.WalkFolder = computer.programFiles;
    // The one walk finds the MT5 terminal too; the example computer has no other Wine
    // prefixes.
    WizardState.MoreWalkFolders.clear();
    WizardState.WinePrefixes.clear();
    form->TreeScanner->SetInitialDirectory(computer.programFiles);
    const HWND window = form->Handle();
    if (placement) {
        // Beside another window of this process: drawn where it is asked for, without taking
        // the activation or the keyboard from the window the user works in.
        SetWindowPos(window, HWND_TOP, placement->left, placement->top, 0, 0,
                     SWP_NOSIZE | SWP_NOACTIVATE);
        EnableWindow(window, FALSE);
        ShowWindow(window, SW_SHOWNOACTIVATE);
        UpdateWindow(window);
    } else {
        form->Show();
    }
    const auto shoot = [&](int page) {
        if (form->WizardPage() != page)
            throw Exception(FormatText(u"The wizard is on page %s instead of page %s",
                                       {Num(form->WizardPage()), Num(page)}));
        // Shown as the trader sees it: the active window. The display may have taken the
        // activation elsewhere meanwhile (an X server without a window manager gives the
        // keyboard to the window under the pointer).
        if (!placement)
            SetForegroundWindow(window);
        Settle(window);
        TPagePicture picture = CaptureWindow(window);
        for (int i = 0; i < form->CLB->Count(); ++i)
            picture.listed.push_back(form->CLB->Item(i));
        onPage(page, picture);
    };
    struct TCloseForm {
        TMainForm* form;
        ~TCloseForm() { form->Close(); }
    } close{form.get()};
    // Page 0 as it shows before the search begins.
    shoot(PagePreparing);
    if (lastPage == PagePreparing)
        return;
    // The search: the timer's handler starts it and its end shows page 1.
    form->Timer1Timer(form->Timer1);
    dialogs.Check(u"during the search");
    shoot(PageWelcome);
    if (lastPage == PageWelcome)
        return;
    form->Button_NextClick(form->Button_Next);
    // Page 2: a folder added with Browse (checked by it), the two terminals checked as a
    // trader checks them, each click raising the list's check event.
    form->Button_BrowseClick(form->Button_Browse);
    for (int i = 0; i < form->CLB->Count(); ++i)
        if (!form->CLB->Checked(i)) {
            form->CLB->SetChecked(i, true);
            form->CLBClickCheck(form->CLB);
        }
    dialogs.Check(u"on the destination page");
    shoot(PageDestination);
    if (lastPage == PageDestination)
        return;
    // Page 3: the real installation into the example folders.
    form->Button_NextClick(form->Button_Next);
    dialogs.Check(u"during the installation");
    shoot(PageCopy);
    if (lastPage == PageCopy)
        return;
    form->Button_NextClick(form->Button_Next);
    dialogs.Check(u"on the last page");
    shoot(PageFinished);
}

} // namespace

int PreviewPages(const TPackOptions& options, int lastPage, const TPageSink& onPage,
                 const TToolOutput& output, const TPreviewPlacement* placement) {
    const TTemporaryFolder temporary;
    TPackOptions pack = options;
    pack.mode = TPackMode::Pack;
    pack.out = temporary.Path() + u"\\installer.exe";
    const TToolOutput quiet{[](const Text&) {}, output.Err};
    if (const int code = RunPack(pack, quiet); code != 0)
        return code;
    const TExampleComputer computer = MakeExampleComputer(temporary.Path(), !options.list5.empty());
    const TResourceModule installer(pack.out);
    if (!installer.Get())
        throw Exception(
            FormatText(u"Cannot open the installer \"%s\". %s", {pack.out, LastErrorText()}));
    SetWizardResourceModule(installer.Get());
    struct TRestore {
        ~TRestore() {
            SetWizardResourceModule(nullptr);
            SetCatalogue(TCatalogue());
            SetDialogCaptions({Tx(TTextId::CaptionWarning), Tx(TTextId::CaptionConfirm),
                               Tx(TTextId::CaptionError), Tx(TTextId::CaptionInformation)});
        }
    } restore;
    // The pages in the language asked for (English by default), with the package's texts
    // for it, as the installer started with /LANG shows them.
    const std::string language = options.lang.empty() ? "en" : ToUtf8(options.lang);
    if (!ChooseRunLanguage(installer.Get(), language))
        throw Exception(
            FormatText(u"--lang: the installer has no language \"%s\"", {options.lang}));
    ShootPages(computer, lastPage, onPage, placement);
    return 0;
}

int RunPreview(const TPackOptions& options, const TToolOutput& output) {
    const Text outFolder = FullPathName(options.preview);
    MakeFolder(outFolder);
    const int code = PreviewPages(
        options, PageFinished,
        [&](int page, const TPagePicture& picture) {
            WritePng(picture, outFolder + u"\\page" + Num(page) + u".png");
        },
        output);
    if (code != 0)
        return code;
    output.Out(u"orvane-pack: wrote page0.png ... page4.png into " + outFolder);
    return 0;
}
