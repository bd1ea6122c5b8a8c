#include "MainForm.h"
#include "Layout.h"
#include "SetupSteps.h"
#include "base/Catalogue.h"
#include "toolkit/Application.h"

#include <algorithm>
#include <type_traits>

namespace {

// A control as its layout row describes it: parent, place, tab order, and the caption
// for the controls that have one; extra gives the other controls' own arguments.
template <typename T, typename... Extra>
T* Create(TMainForm* form, const TControlRow& row, Extra... extra) {
    TWinControl* parent = form;
    if (row.parent == TParent::Panel2)
        parent = form->Panel2;
    T* control;
    if constexpr (std::is_constructible_v<T, TComponent*, TWinControl*, const TBounds&,
                                          const Text&>)
        control = new T(form, parent, row.bounds, Text(row.caption));
    else
        control = new T(form, parent, row.bounds, extra...);
    control->TabOrder = row.tabOrder;
    return control;
}

// A check box whose caption, in another language, is longer than its place: it grows to
// the right to take the caption (box, gap and text), in 96-DPI pixels with a pixel to spare
// for the rounding, up to the page area's margin.
void WidenToCaption(TCheckBox& box) {
    const Text caption = box.Caption();
    HDC dc = GetDC(box.Handle());
    HGDIOBJ old = SelectObject(dc, box.FontForDpi());
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, W(caption), static_cast<int>(caption.size()), &r, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(box.Handle(), dc);
    const int dpi = box.Dpi();
    const int device = SystemMetricForDpi(SM_CXMENUCHECK, dpi) + box.Scale(4) + (r.right - r.left);
    TBounds bounds = box.DesignBounds();
    const int limit = Layout::Panel2.bounds.width - bounds.left - 10;
    bounds.width = std::min(limit, std::max(bounds.width, MulDiv(device, kDesignDpi, dpi) + 2));
    box.SetBounds(bounds);
}

// Handlers are member functions; events hold them bound to the window.
template <typename F> TNotifyEvent Bind(TMainForm* form, F handler) {
    return [form, handler](TComponent* sender) { (form->*handler)(sender); };
}

} // namespace

TMainForm::TMainForm(TComponent* owner)
    : TForm(owner, u"Orvane Wizard", Layout::ClientWidth, Layout::ClientHeight) {
    using namespace Layout;
    Color = clBtnFace;
    // Arabic, Hebrew and the other languages written right to left: the window mirrored.
    if (IsRightToLeft(Catalogue().Tag()))
        SetRightToLeftLayout();
    SetFont(WindowFont());
    SetIcon(L"MAINICON", WizardResourceModule());

    Image1 = Create<TImage>(this, Layout::Image1);
    Label_Name1 = Create<TLabel>(this, Layout::Label_Name1);
    Label_Name2 = Create<TLabel>(this, Layout::Label_Name2);
    Label_Name3 = Create<TLabel>(this, Layout::Label_Name3);
    for (TLabel* label : {Label_Name1, Label_Name2, Label_Name3}) {
        label->Alignment = TAlignment::RightJustify;
        label->SetFont(BannerFont());
    }
    Label_URL = Create<TLabel>(this, Layout::Label_URL);
    Label_URL->AutoSize = false;
    Label_URL->Alignment = TAlignment::Center;
    Label_URL->SetFont(URLFont());

    Panel2 = Create<TPanel>(this, Layout::Panel2, TBevel::None, clWhite);
    Label_Title = Create<TLabel>(this, Layout::Label_Title);
    Label_Title->SetFont(TitleFont());
    Label_Text1 = Create<TLabel>(this, Layout::Label_Text1);
    Label_Text2 = Create<TLabel>(this, Layout::Label_Text2);
    Log = Create<TMemo>(this, Layout::Log, TScrollStyle::Both);
    CLB = Create<TCheckListBox>(this, Layout::CLB, CLBItemHeight);
    CheckBox_RunMT4 = Create<TCheckBox>(this, Layout::CheckBox_RunMT4);
    CheckBox_RunMT4->SetChecked(true);
    CheckBox_RunMT4->SetVisible(false);
    RadioButton_Install = Create<TRadioButton>(this, Layout::RadioButton_Install, Text(), true);
    RadioButton_Install->SetChecked(true);
    RadioButton_Install->SetVisible(false);
    RadioButton_Remove = Create<TRadioButton>(this, Layout::RadioButton_Remove, Text(), false);
    RadioButton_Remove->SetVisible(false);
    Button_MT4_Search_Cancel = Create<TButton>(this, Layout::Button_MT4_Search_Cancel);
    Button_MT4_Search_Cancel->SetFont(WindowFont());
    Button_MT4_Search_Cancel->SetEnabled(false);
    ProgressBar1 = Create<TProgressBar>(this, Layout::ProgressBar1);

    Panel1 = Create<TPanel>(this, Layout::Panel1, TBevel::Lowered, clBtnFace);
    Button_Cancel = Create<TButton>(this, Layout::Button_Cancel);
    Button_Next = Create<TButton>(this, Layout::Button_Next);
    Button_Browse = Create<TButton>(this, Layout::Button_Browse);
    Button_SelectAll = Create<TButton>(this, Layout::Button_SelectAll);

    // The captions in the run's language.
    CheckBox_RunMT4->SetCaption(Tx(TTextId::RunTerminal));
    Button_MT4_Search_Cancel->SetCaption(Tx(TTextId::ButtonSearchCancel));
    Button_Cancel->SetCaption(Tx(TTextId::ButtonCancel));
    Button_Next->SetCaption(Tx(TTextId::ButtonNext));
    Button_Browse->SetCaption(Tx(TTextId::ButtonBrowse));
    Button_SelectAll->SetCaption(Tx(TTextId::ButtonSelectAll));
    if (Catalogue().Tag() != "en")
        WidenToCaption(*CheckBox_RunMT4);
    // Folder paths read left to right in a mirrored window too: the list and the log keep
    // their own layout.
    for (TWinControl* control : {static_cast<TWinControl*>(CLB), static_cast<TWinControl*>(Log)})
        SetWindowLongPtrW(control->Handle(), GWL_EXSTYLE,
                          GetWindowLongPtrW(control->Handle(), GWL_EXSTYLE) & ~WS_EX_LAYOUTRTL);

    // Controls created later lie above those created earlier: the banner labels over the
    // picture, Browse and Select All over the page area.
    for (TWinControl* control : Children())
        SetWindowPos(control->Handle(), HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    Button_Cancel->OnClick = Bind(this, &TMainForm::Button_CancelClick);
    Button_Next->OnClick = Bind(this, &TMainForm::Button_NextClick);
    Button_Browse->OnClick = Bind(this, &TMainForm::Button_BrowseClick);
    Button_SelectAll->OnClick = Bind(this, &TMainForm::Button_SelectAllClick);
    Button_MT4_Search_Cancel->OnClick = Bind(this, &TMainForm::Button_MT4_Search_CancelClick);
    CLB->OnClickCheck = Bind(this, &TMainForm::CLBClickCheck);
    RadioButton_Install->OnClick = Bind(this, &TMainForm::RadioButton_InstallClick);
    RadioButton_Remove->OnClick = Bind(this, &TMainForm::RadioButton_RemoveClick);

    TreeScanner = new TTreeScanner(this);
    TreeScanner->OnDirectoryDone = Bind(this, &TMainForm::TreeScannerDirectoryDone);
    TreeScanner->OnSearchDone = Bind(this, &TMainForm::TreeScannerSearchDone);
    TreeScanner->OnFileFound = Bind(this, &TMainForm::TreeScannerFileFound);
    SetTerminalMasks(*TreeScanner, TPackageKind::Mt4Only);

    Timer1 = new TTimer(this);
    Timer1->Interval = 1000;
    Timer1->OnTimer = Bind(this, &TMainForm::Timer1Timer);

    OnCreate = Bind(this, &TMainForm::FormCreate);
    OnClose = Bind(this, &TMainForm::FormClose);

    // The banner picture; without it the banner column keeps the window's colour. The pack
    // tool stores it also as a compact bitmap of the pixels the column shows, drawn without
    // COM and the system's decoder; an executable without that bitmap, or with a damaged
    // one, decodes the JPEG.
    GuardedCall([&] {
        const HMODULE module = WizardResourceModule();
        if (!HasResource(module, u"BANNER", RT_BITMAP) ||
            !Image1->LoadFromDib(ResourceBytes(module, u"BANNER", RT_BITMAP)))
            Image1->LoadFromBytes(ResourceBytes(module, u"BANNER"));
    });
}
