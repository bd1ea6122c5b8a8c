// The wizard window's layout, keyboard order, destination list and folder picker, on the
// real window under Xvfb.
#include "WizardTestSupport.h"
#include "wizard/DestinationList.h"

#include <gtest/gtest.h>
#include <thread>
#include <uxtheme.h>

namespace {

RECT ClientRectOf(const TMainForm& form, const TWinControl* control) {
    RECT r;
    GetWindowRect(control->Handle(), &r);
    MapWindowPoints(nullptr, form.Handle(), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

struct ExpectedPlace {
    const char* name;
    std::function<TWinControl*(TMainForm&)> control;
    RECT rect; // in the window's client coordinates
    bool autoSize;
};

BOOL CALLBACK CollectText(HWND hwnd, LPARAM lp) {
    wchar_t text[512] = {};
    GetWindowTextW(hwnd, text, 512);
    reinterpret_cast<std::vector<std::wstring>*>(lp)->push_back(text);
    return TRUE;
}

BOOL CALLBACK FindVisibleDialog(HWND hwnd, LPARAM lp) {
    wchar_t cls[32] = {};
    GetClassNameW(hwnd, cls, 32);
    if (std::wstring(cls) == L"#32770" && IsWindowVisible(hwnd)) {
        *reinterpret_cast<HWND*>(lp) = hwnd;
        return FALSE;
    }
    return TRUE;
}

#define CONTROL(member) #member, [](TMainForm & f) -> TWinControl* { return f.member; }

} // namespace

TEST(WizardLayout, EveryControlAtItsPlaceInClientCoordinates) {
    DialogRecorder dialogs;
    Application().Initialize();
    TMainForm form(nullptr); // as created, before the start-up changes texts
    const ExpectedPlace places[] = {
        {CONTROL(Image1), {0, 0, 165, 315}, false},
        {CONTROL(Label_URL), {0, 301, 165, 314}, false},
        {CONTROL(Panel2), {166, 0, 533, 315}, false},
        {CONTROL(Panel1), {0, 315, 534, 317}, false},
        {CONTROL(Button_Cancel), {434, 331, 526, 356}, false},
        {CONTROL(Button_Next), {336, 331, 428, 356}, false},
        {CONTROL(Button_Browse), {434, 279, 526, 304}, false},
        {CONTROL(Button_SelectAll), {183, 279, 241, 304}, false},
        {CONTROL(Log), {183, 168, 523, 304}, false},
        {CONTROL(CLB), {183, 156, 523, 273}, false},
        {CONTROL(CheckBox_RunMT4), {183, 196, 280, 213}, false},
        {CONTROL(Button_MT4_Search_Cancel), {478, 156, 523, 174}, false},
        {CONTROL(ProgressBar1), {183, 156, 475, 173}, false},
        // Auto-size labels: their top-left corner is fixed, the size follows the text.
        {CONTROL(Label_Title), {183, 16, 0, 0}, true},
        {CONTROL(Label_Text1), {183, 59, 0, 0}, true},
        {CONTROL(Label_Text2), {183, 137, 0, 0}, true},
    };
    RECT client;
    GetClientRect(form.Handle(), &client);
    EXPECT_EQ(client.right, 534);
    EXPECT_EQ(client.bottom, 370);
    for (const ExpectedPlace& p : places) {
        SCOPED_TRACE(p.name);
        const RECT r = ClientRectOf(form, p.control(form));
        EXPECT_EQ(r.left, p.rect.left);
        EXPECT_EQ(r.top, p.rect.top);
        if (!p.autoSize) {
            EXPECT_EQ(r.right, p.rect.right);
            EXPECT_EQ(r.bottom, p.rect.bottom);
        }
    }
    // Right-justified banner labels keep their right edge at x = 160.
    for (TLabel* label : {form.Label_Name1, form.Label_Name2, form.Label_Name3}) {
        const RECT r = ClientRectOf(form, label);
        EXPECT_EQ(r.right, 160);
        EXPECT_EQ(r.top, label == form.Label_Name1 ? 225 : label == form.Label_Name2 ? 250 : 275);
    }
    // Initial states of the window description.
    EXPECT_FALSE(form.CheckBox_RunMT4->Visible());
    EXPECT_TRUE(form.CheckBox_RunMT4->Checked());
    EXPECT_FALSE(form.Button_MT4_Search_Cancel->Enabled());
    EXPECT_EQ(form.Caption(), u"Orvane Wizard");
    EXPECT_EQ(form.Label_Title->Font().height, -13);
    EXPECT_TRUE(form.Label_Title->Font().bold);
    EXPECT_EQ(form.Label_Name1->Font().height, -17);
    EXPECT_EQ(form.Font().name, u"Tahoma");
    EXPECT_EQ(form.Font().height, -11);
    EXPECT_EQ(SendMessageW(form.CLB->Handle(), LB_GETITEMHEIGHT, 0, 0), 13);
    EXPECT_TRUE(form.Image1->HasPicture());

    // Single fixed border with system menu, minimise and maximise.
    const LONG style = GetWindowLongW(form.Handle(), GWL_STYLE);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(style & WS_MAXIMIZEBOX);
    // No default button: Enter and Escape start nothing by themselves.
    for (TButton* b :
         {form.Button_Next, form.Button_Cancel, form.Button_Browse, form.Button_SelectAll})
        EXPECT_FALSE(GetWindowLongW(b->Handle(), GWL_STYLE) & BS_DEFPUSHBUTTON);
}

TEST(WizardLayout, MaximisingLeavesEveryControlInPlace) {
    DialogRecorder dialogs;
    auto form = OpenWizard();
    std::vector<RECT> before;
    for (TWinControl* c : form->Children())
        before.push_back(ClientRectOf(*form, c));
    ShowWindow(form->Handle(), SW_MAXIMIZE);
    PumpUntil([] { return false; }, 200);
    RECT client;
    GetClientRect(form->Handle(), &client);
    EXPECT_GT(client.right, 534);
    size_t i = 0;
    for (TWinControl* c : form->Children()) {
        const RECT r = ClientRectOf(*form, c);
        EXPECT_EQ(r.left, before[i].left);
        EXPECT_EQ(r.top, before[i].top);
        EXPECT_EQ(r.right, before[i].right);
        ++i;
    }
}

TEST(WizardLayout, EveryControlIsAChildWindowWithItsText) {
    DialogRecorder dialogs;
    auto form = OpenWizard();
    std::vector<std::wstring> texts;
    EnumChildWindows(form->Handle(), CollectText, reinterpret_cast<LPARAM>(&texts));
    EXPECT_EQ(texts.size(), 21u); // every control of the window
    for (const wchar_t* text :
         {L"Preparing to Install...", L"Pilot-Pack", L"v2.0", L"www.example.com", L"&Next",
          L"&Cancel", L"&Browse...", L"Select All", L"Run Metatrader"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), std::wstring(text)), texts.end()) << text;
}

TEST(WizardKeyboard, TabMovesThroughTheFocusableControlsInOrder) {
    DialogRecorder dialogs;
    auto form = OpenWizard();
    ASSERT_TRUE(PumpUntil([&] { return form->WizardPage() == PageWelcome; }));
    form->Button_Next->Click();
    form->CLB->Add(u"C:\\A\\");
    form->CLB->SetChecked(0, true);
    form->CLBClickCheck(form->CLB);
    SetForegroundWindow(form->Handle());
    SetFocus(form->Button_Cancel->Handle());
    // The whole order: Cancel, Next, then inside the page area the list, the run box, the
    // search cancel button, the log and page 1's choice, then Browse and Select All.
    const std::vector<TWinControl*> order = {form->Button_Cancel,
                                             form->Button_Next,
                                             form->CLB,
                                             form->CheckBox_RunMT4,
                                             form->Button_MT4_Search_Cancel,
                                             form->Log,
                                             form->RadioButton_Install,
                                             form->RadioButton_Remove,
                                             form->Button_Browse,
                                             form->Button_SelectAll};
    EXPECT_EQ(form->TabList(), order);
    // Page 2: Cancel, Next, the list, Browse, Select All (hidden controls skipped), round.
    const TWinControl* expected[] = {form->Button_Next, form->CLB, form->Button_Browse,
                                     form->Button_SelectAll, form->Button_Cancel};
    ASSERT_EQ(GetFocus(), form->Button_Cancel->Handle());
    int step = 0;
    for (const TWinControl* control : expected) {
        MSG msg{GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
        EXPECT_TRUE(form->PreTranslateKey(msg));
        EXPECT_EQ(GetFocus(), control->Handle()) << "step " << step++;
    }
    // Next disabled: skipped.
    form->CLB->SetChecked(0, false);
    form->CLBClickCheck(form->CLB);
    SetFocus(form->Button_Cancel->Handle());
    MSG msg{GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
    form->PreTranslateKey(msg);
    EXPECT_EQ(GetFocus(), form->CLB->Handle());
}

TEST(WizardKeyboard, AltAccessKeyPressesTheButton) {
    DialogRecorder dialogs;
    auto form = OpenWizard();
    ASSERT_TRUE(PumpUntil([&] { return form->WizardPage() == PageWelcome; }));
    MSG msg{form->Handle(), WM_SYSCHAR, L'n', 0, 0, {}};
    EXPECT_TRUE(form->PreTranslateKey(msg));
    EXPECT_EQ(form->WizardPage(), PageDestination);
}

class DestinationListTest : public testing::Test {
protected:
    void SetUp() override {
        form = OpenWizard();
        ASSERT_TRUE(PumpUntil([&] { return form->WizardPage() == PageWelcome; }));
        form->Button_Next->Click();
        form->CLB->OnClickCheck = [this](TComponent* sender) {
            ++clickChecks;
            form->CLBClickCheck(sender);
        };
    }
    void Click(int x, int y) {
        const LPARAM at = MAKELPARAM(x, y);
        SendMessageW(form->CLB->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(form->CLB->Handle(), WM_LBUTTONUP, 0, at);
    }
    DialogRecorder dialogs;
    std::unique_ptr<TMainForm> form;
    int clickChecks = 0;
};

TEST_F(DestinationListTest, MouseAndSpaceToggleAndRaiseClickCheck) {
    for (const char16_t* name : {u"C:\\A\\", u"C:\\B\\", u"C:\\C\\"})
        form->CLB->Add(name);
    // A click on the text only makes the entry current.
    Click(120, 13 + 6);
    EXPECT_EQ(form->CLB->ItemIndex(), 1);
    EXPECT_FALSE(form->CLB->Checked(1));
    EXPECT_EQ(clickChecks, 0);
    // A click inside the check box toggles it.
    Click(6, 13 + 6);
    EXPECT_TRUE(form->CLB->Checked(1));
    EXPECT_EQ(clickChecks, 1);
    EXPECT_TRUE(form->Button_Next->Enabled());
    // Arrow key moves the current entry, space toggles it.
    SendMessageW(form->CLB->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(form->CLB->ItemIndex(), 2);
    SendMessageW(form->CLB->Handle(), WM_CHAR, L' ', 0);
    EXPECT_TRUE(form->CLB->Checked(2));
    EXPECT_EQ(clickChecks, 2);
    // Unchecking the last checked entries disables Next.
    Click(6, 13 + 6);
    EXPECT_EQ(form->CLB->ItemIndex(), 1);
    EXPECT_EQ(clickChecks, 3);
    EXPECT_EQ(form->CheckedCount(), 1);
    EXPECT_TRUE(form->Button_Next->Enabled());
    Click(6, 2 * 13 + 6);
    EXPECT_EQ(clickChecks, 4);
    EXPECT_EQ(form->CheckedCount(), 0);
    EXPECT_FALSE(form->Button_Next->Enabled());
}

TEST_F(DestinationListTest, SelectAllAndBrowseSetFlagsWithoutClickCheck) {
    form->CLB->Add(u"C:\\A\\");
    form->CLB->Add(u"C:\\B\\");
    form->Button_SelectAll->Click();
    EXPECT_EQ(form->CheckedCount(), 2);
    EXPECT_TRUE(form->Button_Next->Enabled());

    form->FolderPicker = [](const Text& title) -> std::optional<Text> {
        EXPECT_EQ(title, u"Select a folder");
        return Text(u"C:\\Picked\\Folder");
    };
    form->CLB->SetChecked(0, false);
    form->CLB->SetChecked(1, false);
    form->Button_SelectAll->SetEnabled(true);
    form->Button_Next->SetEnabled(false);
    form->Button_Browse->Click();
    form->Button_Browse->Click(); // the same folder twice gives two equal entries
    form->FolderPicker = [](const Text&) -> std::optional<Text> { return Text(u"D:\\"); };
    form->Button_Browse->Click();

    ASSERT_EQ(form->CLB->Count(), 5);
    EXPECT_EQ(form->CLB->Item(2), u"C:\\Picked\\Folder"); // stored as given, no "\" added
    EXPECT_EQ(form->CLB->Item(3), u"C:\\Picked\\Folder");
    EXPECT_EQ(form->CLB->Item(4), u"D:\\"); // a drive root keeps its own
    EXPECT_TRUE(form->CLB->Checked(2) && form->CLB->Checked(3) && form->CLB->Checked(4));
    EXPECT_EQ(form->CLB->ItemIndex(), 4);
    EXPECT_TRUE(form->Button_Next->Enabled());
    EXPECT_EQ(clickChecks, 0);
}

TEST_F(DestinationListTest, CancelledPickerChangesNothing) {
    form->CLB->Add(u"C:\\A\\");
    form->CLB->SetItemIndex(0);
    form->FolderPicker = [](const Text&) -> std::optional<Text> { return std::nullopt; };
    form->Button_Browse->Click();
    EXPECT_EQ(form->CLB->Count(), 1);
    EXPECT_EQ(form->CLB->ItemIndex(), 0);
    EXPECT_FALSE(form->Button_Next->Enabled());
}

TEST_F(DestinationListTest, BrowsedEntryIsScrolledIntoView) {
    for (int i = 0; i < 30; ++i)
        form->CLB->Add(u"C:\\Terminal " + FromUtf8(std::to_string(i)) + u"\\");
    form->FolderPicker = [](const Text&) -> std::optional<Text> { return Text(u"E:\\MT4"); };
    form->Button_Browse->Click();
    const auto top = SendMessageW(form->CLB->Handle(), LB_GETTOPINDEX, 0, 0);
    const int visible = 117 / 13;
    EXPECT_EQ(form->CLB->ItemIndex(), 30);
    EXPECT_LE(top, 30);
    EXPECT_GT(top + visible, 30);
}

TEST_F(DestinationListTest, RealFolderPickerOpensAndIsCancelledWithTheKeyboard) {
    // The classic picker runs its own modal loop; a helper thread finds it and presses
    // Escape on it. The wizard window stays enabled meanwhile.
    bool wizardEnabledWhileOpen = false;
    std::wstring pickerText;
    std::thread presser([&] {
        for (int i = 0; i < 400; ++i) {
            Sleep(25);
            HWND picker = nullptr;
            EnumThreadWindows(GetWindowThreadProcessId(form->Handle(), nullptr), FindVisibleDialog,
                              reinterpret_cast<LPARAM>(&picker));
            if (!picker)
                continue;
            Sleep(200);
            wizardEnabledWhileOpen = IsWindowEnabled(form->Handle()) != FALSE;
            wchar_t text[256] = {};
            for (HWND child = GetWindow(picker, GW_CHILD); child;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                GetWindowTextW(child, text, 256);
                if (std::wstring(text) == L"Select a folder")
                    pickerText = text;
            }
            HWND focus = GetWindow(picker, GW_CHILD);
            PostMessageW(focus ? focus : picker, WM_KEYDOWN, VK_ESCAPE, 0);
            PostMessageW(focus ? focus : picker, WM_KEYUP, VK_ESCAPE, 0);
            return;
        }
    });
    // Browse with no answer set asks the system's picker; cancelled, it adds nothing.
    const int before = form->CLB->Count();
    form->Button_Browse->Click();
    presser.join();
    EXPECT_EQ(form->CLB->Count(), before);
    EXPECT_TRUE(wizardEnabledWhileOpen);
    EXPECT_EQ(pickerText, L"Select a folder");
}
