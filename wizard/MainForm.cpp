#include "MainForm.h"
#include "Layout.h"
#include "toolkit/Application.h"

TWizardState WizardState;
TBrandingSettings BrandingSettings;
TPageTexts PageTexts;

namespace {
HMODULE resourceModule = nullptr;
}

HMODULE WizardResourceModule() {
    return resourceModule ? resourceModule : GetModuleHandleW(nullptr);
}
void SetWizardResourceModule(HMODULE module) {
    resourceModule = module;
}

namespace {

template <typename T> T* Placed(T* control, const TPlace& place) {
    control->TabOrder = place.tabOrder;
    return control;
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
    SetFont(WindowFont());
    SetIcon(L"MAINICON");

    Image1 = Placed(new TImage(this, this, Layout::Image1.bounds), Layout::Image1);
    Label_Name1 = Placed(new TLabel(this, this, Layout::Label_Name1.bounds, u"APP Name"),
                         Layout::Label_Name1);
    Label_Name2 = Placed(new TLabel(this, this, Layout::Label_Name2.bounds, u"App License"),
                         Layout::Label_Name2);
    Label_Name3 = Placed(new TLabel(this, this, Layout::Label_Name3.bounds, u"APP Version"),
                         Layout::Label_Name3);
    for (TLabel* label : {Label_Name1, Label_Name2, Label_Name3}) {
        label->Alignment = TAlignment::RightJustify;
        label->SetFont(BannerFont());
    }
    Label_URL = Placed(new TLabel(this, this, Layout::Label_URL.bounds, u"www.example.com"),
                       Layout::Label_URL);
    Label_URL->AutoSize = false;
    Label_URL->Alignment = TAlignment::Center;
    Label_URL->SetFont(URLFont());

    Panel2 = Placed(new TPanel(this, this, Layout::Panel2.bounds, TBevel::None, clWhite),
                    Layout::Panel2);
    Label_Title =
        Placed(new TLabel(this, Panel2, Layout::Label_Title.bounds, u"Title"), Layout::Label_Title);
    Label_Title->SetFont(TitleFont());
    Label_Text1 =
        Placed(new TLabel(this, Panel2, Layout::Label_Text1.bounds, u"Text1"), Layout::Label_Text1);
    Label_Text2 =
        Placed(new TLabel(this, Panel2, Layout::Label_Text2.bounds, u"Text2"), Layout::Label_Text2);
    Log = Placed(new TMemo(this, Panel2, Layout::Log.bounds, TScrollStyle::Both), Layout::Log);
    CLB = Placed(new TCheckListBox(this, Panel2, Layout::CLB.bounds, CLBItemHeight), Layout::CLB);
    CheckBox_RunMT4 =
        Placed(new TCheckBox(this, Panel2, Layout::CheckBox_RunMT4.bounds, u"Run Metatrader"),
               Layout::CheckBox_RunMT4);
    CheckBox_RunMT4->SetChecked(true);
    CheckBox_RunMT4->SetVisible(false);
    Button_MT4_Search_Cancel =
        Placed(new TButton(this, Panel2, Layout::Button_MT4_Search_Cancel.bounds, u"Cancel"),
               Layout::Button_MT4_Search_Cancel);
    Button_MT4_Search_Cancel->SetFont(WindowFont());
    Button_MT4_Search_Cancel->SetEnabled(false);
    ProgressBar1 =
        Placed(new TProgressBar(this, Panel2, Layout::ProgressBar1.bounds), Layout::ProgressBar1);

    Panel1 = Placed(new TPanel(this, this, Layout::Panel1.bounds, TBevel::Lowered, clBtnFace),
                    Layout::Panel1);
    Button_Cancel = Placed(new TButton(this, this, Layout::Button_Cancel.bounds, u"&Cancel"),
                           Layout::Button_Cancel);
    Button_Next =
        Placed(new TButton(this, this, Layout::Button_Next.bounds, u"&Next"), Layout::Button_Next);
    Button_Browse = Placed(new TButton(this, this, Layout::Button_Browse.bounds, u"&Browse..."),
                           Layout::Button_Browse);
    Button_SelectAll =
        Placed(new TButton(this, this, Layout::Button_SelectAll.bounds, u"Select All"),
               Layout::Button_SelectAll);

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

    TreeScanner = new TTreeScanner(this);
    TreeScanner->OnDirectoryDone = Bind(this, &TMainForm::TreeScannerDirectoryDone);
    TreeScanner->OnSearchDone = Bind(this, &TMainForm::TreeScannerSearchDone);
    TreeScanner->OnFileFound = Bind(this, &TMainForm::TreeScannerFileFound);
    TreeScanner->SetFileMask(u"terminal.exe");
    TreeScanner->SetFileMaskCommaText(u"terminal.exe");

    Timer1 = new TTimer(this);
    Timer1->Interval = 1000;
    Timer1->OnTimer = Bind(this, &TMainForm::Timer1Timer);

    OnCreate = Bind(this, &TMainForm::FormCreate);
    OnClose = Bind(this, &TMainForm::FormClose);
    WizardState.MainForm = this;

    // The banner picture; without it the banner column keeps the window's colour. The pack
    // tool stores it also as a bitmap of the pixels the column shows, drawn without COM
    // and a decoder; an executable without that bitmap decodes the JPEG.
    GuardedCall([&] {
        const HMODULE module = WizardResourceModule();
        if (HasResource(module, u"BANNER", RT_BITMAP))
            Image1->LoadFromDib(ResourceBytes(module, u"BANNER", RT_BITMAP));
        else
            Image1->LoadFromBytes(ResourceBytes(module, u"BANNER"));
    });
}
