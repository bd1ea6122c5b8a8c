#include "PackForm.h"

#include "InitPackage.h"
#include "PackChecks.h"
#include "PackFiles.h"
#include "Packer.h"
#include "VendorSettings.h"
#include "base/Exception.h"
#include "base/IniModel.h"
#include "base/PathText.h"
#include "base/Platform.h"
#include "base/WinFile.h"
#include "base/WinSystem.h"
#include "toolkit/Application.h"
#include "toolkit/Dialogs.h"
#include "wizard/DestinationList.h"

#include <commdlg.h>
#include <cstring>
#include <shellapi.h>
#include <utility>

namespace {

// In 96-DPI pixels. With its frame the window fits a 1280 x 720 work area (a 1920 x 1080
// screen at 150 %).
constexpr int kClientWidth = 1004;
constexpr int kClientHeight = 650;
constexpr int kFieldLeft = 170;
constexpr int kFieldRight = 440;
constexpr int kRowHeight = 24;
constexpr int kPreviewLeft = 456;
// The wizard window's outer size, which the preview's pictures have.
constexpr int kPreviewWidth = 540;
constexpr int kPreviewHeight = 395;
// After the last change of a field the preview waits this long, so typing stays fluid.
constexpr unsigned kPreviewDelay = 500;

// Gives each caption an access key: its first letter that no earlier caption and none of
// the taken keys uses; a caption without a free letter gets none.
void AssignAccessKeys(std::vector<Text>& captions, Text taken) {
    for (Text& caption : captions)
        for (size_t i = 0; i < caption.size(); ++i) {
            const char16_t upper = UpperCase(caption.substr(i, 1))[0];
            if (upper < u'A' || upper > u'Z' || taken.find(upper) != Text::npos)
                continue;
            taken += upper;
            caption.insert(i, 1, u'&');
            break;
        }
}

// The finding as one row: "file:line: error: message   fix: ...", the file named below the
// package folder.
Text FindingRow(TDiagnostic finding, const Text& folder) {
    const Text prefix = IncludeTrailingDelimiter(folder);
    if (UpperCase(finding.file).starts_with(UpperCase(prefix)))
        finding.file = finding.file.substr(prefix.size());
    Text row = FormatDiagnostic(finding);
    for (size_t at = row.find(u"\n    "); at != Text::npos; at = row.find(u"\n    "))
        row.replace(at, 5, u"   ");
    return row;
}

// A page picture as a packed top-down 24-bit bitmap, for the image control.
std::vector<uint8_t> PictureDib(const TPagePicture& picture) {
    const size_t stride = (size_t(picture.width) * 3 + 3) & ~size_t{3};
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = picture.width;
    header.biHeight = -picture.height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    std::vector<uint8_t> dib(sizeof(header) + stride * picture.height);
    std::memcpy(dib.data(), &header, sizeof(header));
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(dib.data() + sizeof(header) + stride * y,
                    picture.bgr.data() + size_t(y) * picture.width * 3, size_t(picture.width) * 3);
    return dib;
}

// A label that takes the size of its text.
TLabel* MakeLabel(TForm* form, int left, int top, const Text& caption) {
    auto* label = new TLabel(form, form, {left, top, 0, 0}, caption);
    label->AdjustSize();
    // A little room to spare: the last letter of some texts was cut off under Wine.
    label->AutoSize = false;
    TBounds bounds = label->DesignBounds();
    bounds.width += 8;
    label->SetBounds(bounds);
    return label;
}

// Everything the command-line code prints, kept for a message.
struct TCapturedOutput {
    Text out;
    Text err;
    TToolOutput Output() {
        return {[this](const Text& text) { out += text + u"\n"; },
                [this](const Text& text) { err += text + u"\n"; }};
    }
};

} // namespace

TPackForm::TPackForm(TComponent* owner)
    : TForm(owner, u"Orvane Pack", kClientWidth, kClientHeight) {
    int tab = 0;
    const auto place = [&tab](TWinControl* control) {
        control->TabOrder = tab++;
        return control;
    };
    const auto keys = AppInfoKeys();
    std::vector<Text> captions{u"Package folder:"};
    for (const TAppInfoKey& key : keys)
        captions.push_back(Text(key.label) + u":");
    captions.push_back(u"Company (for Windows):");
    captions.push_back(u"Copyright (for Windows):");
    captions.push_back(u"Findings of the checks:");
    // O, M, B and the digits belong to the buttons.
    AssignAccessKeys(captions, u"OMB");

    FolderLabel = MakeLabel(this, 10, 14, captions[0]);
    FolderEdit = new TEdit(this, this, {kFieldLeft, 10, kFieldRight - kFieldLeft, 22});
    SendMessageW(FolderEdit->Handle(), EM_SETREADONLY, TRUE, 0);
    FolderEdit->SetCaption(u"(no package open)");
    place(FolderEdit);
    FolderLabel->FocusControl = FolderEdit;
    OpenButton = new TButton(this, this, {kFieldLeft, 38, 130, 25}, u"&Open package...");
    place(OpenButton);
    OpenButton->OnClick = [this](TComponent* sender) { OpenClick(sender); };
    InitButton = new TButton(this, this, {kFieldLeft + 136, 38, 134, 25}, u"New from &MQL4/5...");
    place(InitButton);
    InitButton->OnClick = [this](TComponent* sender) { InitClick(sender); };

    int y = 76;
    Fields.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i, y += kRowHeight) {
        const TAppInfoKey& key = keys[i];
        TBrandingField field{&key, MakeLabel(this, 10, y + 3, captions[i + 1]), nullptr, nullptr};
        const int width = key.kind == TAppInfoKind::Text     ? kFieldRight - kFieldLeft
                          : key.kind == TAppInfoKind::Colour ? 120
                                                             : 60;
        field.edit = new TEdit(this, this, {kFieldLeft, y, width, 22});
        place(field.edit);
        field.label->FocusControl = field.edit;
        if (key.kind == TAppInfoKind::FontSize)
            field.edit->SetNumberRange(kMinLabelFontSize, kMaxLabelFontSize);
        if (key.kind == TAppInfoKind::Colour) {
            field.swatch =
                new TPanel(this, this, {kFieldLeft + 124, y, 22, 22}, TBevel::Lowered, clBtnFace);
            field.swatch->SetVisible(false);
            field.colour = new TButton(this, this, {kFieldLeft + 150, y - 1, 90, 24}, u"Choose...");
            place(field.colour);
        }
        Fields.push_back(field);
    }
    for (TBrandingField& field : Fields) {
        field.edit->OnChange = [this, &field](TComponent*) { FieldChange(field); };
        if (field.colour)
            field.colour->OnClick = [this, &field](TComponent*) { ColourClick(field); };
    }
    y += 8;
    CompanyLabel = MakeLabel(this, 10, y + 3, captions[keys.size() + 1]);
    CompanyEdit = new TEdit(this, this, {kFieldLeft, y, kFieldRight - kFieldLeft, 22});
    place(CompanyEdit);
    CompanyLabel->FocusControl = CompanyEdit;
    y += kRowHeight;
    CopyrightLabel = MakeLabel(this, 10, y + 3, captions[keys.size() + 2]);
    CopyrightEdit = new TEdit(this, this, {kFieldLeft, y, kFieldRight - kFieldLeft, 22});
    place(CopyrightEdit);
    CopyrightLabel->FocusControl = CopyrightEdit;
    const TVendorSettings vendor = LoadVendorSettings();
    CompanyEdit->SetCaption(vendor.company);
    CopyrightEdit->SetCaption(vendor.copyright);
    CompanyEdit->OnChange = [this](TComponent* sender) { VendorChange(sender); };
    CopyrightEdit->OnChange = [this](TComponent* sender) { VendorChange(sender); };

    PreviewLabel = MakeLabel(this, kPreviewLeft, 14,
                             u"Preview of the installer (drawn by the wizard itself):");
    Preview = new TImage(this, this, {kPreviewLeft, 34, kPreviewWidth, kPreviewHeight});
    // The pictures are the wizard's window in device pixels, as large as it shows at this
    // DPI; one that finds no room is drawn smaller.
    Preview->DpiScaled = false;
    Preview->ShrinkToFit = true;
    for (int page = 0; page < 5; ++page) {
        PageButtons[page] =
            new TButton(this, this, {kPreviewLeft + page * 90, 436, 84, 25}, u"Page &" + Num(page));
        place(PageButtons[page]);
        PageButtons[page]->OnClick = [this, page](TComponent*) { PageClick(page); };
    }
    PreviewStatus = MakeLabel(this, kPreviewLeft, 470, u"");
    PreviewStatus->AutoSize = true;

    y += 40;
    FindingsLabel = MakeLabel(this, 10, y, captions.back());
    Findings = new TListBox(this, this, {10, y + 18, kClientWidth - 20, kClientHeight - y - 58});
    place(Findings);
    FindingsLabel->FocusControl = Findings;
    BuildButton =
        new TButton(this, this, {kClientWidth - 130, kClientHeight - 33, 120, 25}, u"&Build...");
    place(BuildButton);
    BuildButton->OnClick = [this](TComponent* sender) { BuildClick(sender); };

    PreviewTimer = new TTimer(this);
    PreviewTimer->Interval = kPreviewDelay;
    PreviewTimer->OnTimer = [this](TComponent* sender) { PreviewTimerTick(sender); };
    SetPackageControlsEnabled(false);
}

TPackOptions TPackForm::Options() const {
    TPackOptions options = package_;
    options.company = CompanyEdit->Caption();
    options.copyright = CopyrightEdit->Caption();
    options.stub = StubPath;
    return options;
}

void TPackForm::SetPackageControlsEnabled(bool enabled) {
    for (TBrandingField& field : Fields) {
        field.edit->SetEnabled(enabled);
        if (field.colour)
            field.colour->SetEnabled(enabled);
    }
    CompanyEdit->SetEnabled(enabled);
    CopyrightEdit->SetEnabled(enabled);
    for (TButton* button : PageButtons)
        button->SetEnabled(enabled);
    if (!enabled)
        BuildButton->SetEnabled(false);
}

void TPackForm::OpenPackage(const Text& folder) {
    TPackOptions options;
    options.package = folder;
    ResolvePackageFolder(options);
    TAppInfoText appinfo(ReadWholeFile(options.appinfo, u"APPINFO file"));
    package_ = options;
    appinfo_ = std::move(appinfo);
    FolderEdit->SetCaption(folder);
    loading_ = true;
    for (TBrandingField& field : Fields)
        field.edit->SetCaption(appinfo_.Value(field.key->name));
    loading_ = false;
    SetPackageControlsEnabled(true);
    RunChecks();
    SchedulePreview(1);
}

// The preview pumps the window's messages while it draws; a click that comes meanwhile is
// carried out when the drawing is done (the last such click), so it is neither lost nor run
// in the middle of the drawing.
bool TPackForm::Postponed(std::function<void()> action) {
    if (!previewing_)
        return false;
    postponed_ = std::move(action);
    return true;
}

void TPackForm::OpenClick(TComponent* sender) {
    if (Postponed([this, sender] { OpenClick(sender); }))
        return;
    if (const std::optional<Text> folder = ChooseFolder(
            FolderPicker, u"Choose a package folder (it holds APPINFO, LIST or LIST5, and payload)",
            Handle()))
        OpenPackage(*folder);
}

void TPackForm::InitClick(TComponent* sender) {
    if (Postponed([this, sender] { InitClick(sender); }))
        return;
    const std::optional<Text> from = ChooseFolder(
        FolderPicker, u"Choose your MQL4 or MQL5 folder, or the folder that holds them", Handle());
    if (!from)
        return;
    const std::optional<Text> package =
        ChooseFolder(FolderPicker, u"Choose an empty folder for the new package", Handle());
    if (!package)
        return;
    TPackOptions options;
    options.mode = TPackMode::Init;
    options.from = *from;
    options.init = *package;
    // Asked here, as the command line asks for --force.
    if (const Text part = PackagePartIn(*package); !part.empty()) {
        if (AskConfirmation(u"The folder \"" + *package + u"\" already holds a package (\"" + part +
                            u"\").\n\nReplace it with a new package made from \"" + *from +
                            u"\"?") != TModalResult::Yes)
            return;
        options.force = true;
    }
    TCapturedOutput captured;
    const int code = RunInit(options, captured.Output());
    OpenPackage(options.init);
    // The findings are in the list now; what was left out is only in the printed text.
    if (captured.err.find(u"left out") != Text::npos || code != 0)
        ShowWarning(u"The package was made with remarks:\n\n" + captured.err);
}

void TPackForm::FieldChange(TBrandingField& field) {
    if (field.swatch) {
        // The colour the value names, or none while it names none.
        const std::optional<int32_t> value = ParseInt32(field.edit->Caption());
        field.swatch->SetColor(value ? *value : clBtnFace);
        field.swatch->SetVisible(value.has_value());
    }
    if (loading_ || package_.appinfo.empty())
        return;
    appinfo_.SetValue(field.key->name, field.edit->Caption());
    // Saved at once: the checks and the preview read the file, as the command line does.
    WriteWholeFile(package_.appinfo, appinfo_.Bytes());
    RunChecks();
    SchedulePreview(kPreviewDelay);
}

void TPackForm::VendorChange(TComponent*) {
    // Remembered at once for the next session: they belong to the vendor, not the package.
    SaveVendorSettings({CompanyEdit->Caption(), CopyrightEdit->Caption()});
}

void TPackForm::ColourClick(TBrandingField& field) {
    if (Postponed([this, &field] { ColourClick(field); }))
        return;
    // APPINFO writes a colour as the wizard's TColor, 0x00BBGGRR, which is a COLORREF.
    CHOOSECOLORW request{};
    request.lStructSize = sizeof(request);
    request.hwndOwner = Handle();
    request.lpCustColors = customColours_;
    request.Flags = CC_FULLOPEN | CC_ANYCOLOR;
    if (const auto value = ParseInt32(field.edit->Caption())) {
        request.rgbResult = ColorToRGB(*value);
        request.Flags |= CC_RGBINIT;
    }
    if (!ChooseColorW(&request)) {
        if (const DWORD error = CommDlgExtendedError())
            throw Exception(u"Cannot show the colour picker (common dialog error " + Num(error) +
                            u")");
        return;
    }
    field.edit->SetCaption(HexColour(static_cast<int32_t>(request.rgbResult)));
}

void TPackForm::PageClick(int page) {
    page_ = page;
    SchedulePreview(1);
}

void TPackForm::RunChecks() {
    Findings->Clear();
    bool errors = true;
    try {
        const std::vector<TDiagnostic> findings = CheckPackage(Options());
        for (const TDiagnostic& finding : findings)
            Findings->Add(FindingRow(finding, package_.package));
        if (findings.empty())
            Findings->Add(u"No findings: the package is ready to build.");
        errors = HasErrors(findings);
    } catch (const Exception& error) {
        Findings->Add(u"error: " + error.Message());
    }
    BuildButton->SetEnabled(!errors);
}

void TPackForm::SchedulePreview(unsigned milliseconds) {
    PreviewTimer->SetEnabled(false);
    PreviewTimer->Interval = milliseconds;
    PreviewTimer->SetEnabled(true);
}

void TPackForm::PreviewTimerTick(TComponent*) {
    PreviewTimer->SetEnabled(false);
    if (package_.package.empty())
        return;
    // A change during the preview: another one follows it. A dialog or message box of the
    // window is open (it disables the window): the preview waits for it rather than lie
    // over it.
    if (previewing_ || !IsWindowEnabled(Handle())) {
        SchedulePreview(kPreviewDelay);
        return;
    }
    DrawPreview();
    // The click is dropped when the window was closed meanwhile.
    if (std::function<void()> action = std::exchange(postponed_, nullptr);
        action && IsWindowVisible(Handle()))
        action();
}

void TPackForm::DrawPreview() {
    previewing_ = true;
    struct TDone {
        bool& flag;
        ~TDone() { flag = false; }
    } done{previewing_};
    const int page = page_;
    PreviewStatus->SetCaption(u"Drawing page " + Num(page) + u"...");
    POINT corner{0, 0};
    ClientToScreen(Preview->Handle(), &corner);
    const TPreviewPlacement placement{corner.x, corner.y};
    const HWND focus = GetFocus();
    TCapturedOutput captured;
    try {
        const int code = PreviewPages(
            Options(), page,
            [&](int shown, const TPagePicture& picture) {
                if (shown == page)
                    Preview->LoadFromDib(PictureDib(picture));
            },
            captured.Output(), &placement);
        if (code == 0) {
            ++previewsDrawn_;
            PreviewStatus->SetCaption(u"Page " + Num(page) + u" of the installer.");
        } else {
            PreviewStatus->SetCaption(u"No preview while the checks find errors.");
        }
    } catch (const Exception& error) {
        PreviewStatus->SetCaption(u"No preview: " + error.Message());
    }
    InvalidateRect(Preview->Handle(), nullptr, FALSE);
    if (focus && GetFocus() != focus && IsWindow(focus))
        SetFocus(focus);
}

void TPackForm::BuildClick(TComponent* sender) {
    if (Postponed([this, sender] { BuildClick(sender); }) || package_.package.empty())
        return;
    const Text product = appinfo_.Value(u"ProductName");
    std::wstring file(W(InstallerFileName(product)));
    file.resize(32768, L'\0');
    OPENFILENAMEW request{};
    request.lStructSize = sizeof(request);
    request.hwndOwner = Handle();
    request.lpstrFilter = L"Programs (*.exe)\0*.exe\0All files\0*.*\0";
    request.lpstrFile = file.data();
    request.nMaxFile = static_cast<DWORD>(file.size());
    request.lpstrDefExt = L"exe";
    request.lpstrTitle = L"Build the installer";
    request.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    if (!GetSaveFileNameW(&request)) {
        if (const DWORD error = CommDlgExtendedError())
            throw Exception(u"Cannot show the save dialog (common dialog error " + Num(error) +
                            u")");
        return;
    }
    TPackOptions options = Options();
    options.mode = TPackMode::Pack;
    options.out = FromW(file.c_str());
    TCapturedOutput captured;
    if (RunPack(options, captured.Output()) != 0) {
        ShowError(u"No installer was written:\n\n" + captured.err);
        return;
    }
    const Text folder = ExtractFileDir(FullPathName(options.out));
    if (AskConfirmation(u"The installer \"" + options.out +
                        u"\" is written.\n\nOpen its folder?") != TModalResult::Yes)
        return;
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(Handle(), L"open", W(folder), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32)
        throw Exception(FormatText(u"Cannot open the folder \"%s\". %s",
                                   {folder, SystemErrorMessage(GetLastError())}));
}

int RunPackWindow() {
    Application().Initialize();
    std::unique_ptr<TPackForm> form;
    try {
        form = std::make_unique<TPackForm>(nullptr);
    } catch (...) {
        Application().HandleException();
        return 2;
    }
    Application().SetMainForm(form.get());
    form->DoCreate();
    Application().Run();
    return 0;
}
