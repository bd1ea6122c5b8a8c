// The copy log as the user sees it: what the Log control itself shows, not only the
// memo's list of lines, after long runs through the real wizard window (sample package).
#include "WizardTestSupport.h"
#include "tests/support/TextLines.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

namespace {

// The text the control holds, as a screen reader or the user sees it.
Text ControlText(const TMemo& memo) {
    const int length = GetWindowTextLengthW(memo.Handle());
    std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(memo.Handle(), buffer.data(), length + 1);
    return FromW(buffer.data(), copied);
}

// The lines of the control, and the same read line by line with EM_GETLINE.
std::vector<Text> ControlLines(const TMemo& memo) {
    const HWND edit = memo.Handle();
    const auto count = static_cast<int>(SendMessageW(edit, EM_GETLINECOUNT, 0, 0));
    std::vector<Text> lines;
    for (int i = 0; i < count; ++i) {
        std::vector<wchar_t> buffer(4096);
        *reinterpret_cast<WORD*>(buffer.data()) = static_cast<WORD>(buffer.size());
        const auto copied =
            SendMessageW(edit, EM_GETLINE, i, reinterpret_cast<LPARAM>(buffer.data()));
        lines.push_back(FromW(buffer.data(), static_cast<size_t>(copied)));
    }
    return lines;
}

size_t Characters(const std::vector<Text>& lines) {
    return std::accumulate(lines.begin(), lines.end(), size_t{0},
                           [](size_t sum, const Text& line) { return sum + line.size() + 2; });
}

// Terminal folders with long names, as a trading server has them, each with an "MQL4" folder.
std::vector<Text> MakeTerminals(const TTempFolder& temp, int count) {
    std::vector<Text> folders;
    for (int i = 0; i < count; ++i) {
        const Text folder =
            temp.MakeFolder(u"Brokerage Terminal Number " + FromUtf8(std::to_string(1000 + i)) +
                            u" - Live Trading Server");
        temp.MakeFolder(folder.substr(temp.Path().size()) + u"MQL4");
        folders.push_back(folder);
    }
    return folders;
}

// From page 2 with the folders added and checked as the picker adds them, Next pressed:
// the copy runs within the click.
void InstallInto(TMainForm& form, const std::vector<Text>& folders) {
    ASSERT_TRUE(PumpUntil([&] { return form.WizardPage() == PageWelcome; }, 60000));
    SendMessageW(form.Button_Next->Handle(), BM_CLICK, 0, 0);
    for (const Text& folder : folders)
        form.CLB->SetChecked(form.CLB->Add(folder), true);
    form.CLBClickCheck(form.CLB);
    SendMessageW(form.Button_Next->Handle(), BM_CLICK, 0, 0);
}

} // namespace

// 100 terminals with the four files of the sample: 401 lines, about 37,000 characters,
// more than an edit control takes by default. Once the click has returned and the window
// has handled its messages, the control holds every line, ends in "Done" and shows the end.
TEST(CopyLog, LongLogReachesTheControlWholeAndEndsInDone) {
    TTempFolder temp;
    const std::vector<Text> folders = MakeTerminals(temp, 100);
    DialogRecorder dialogs;
    auto form = OpenWizard();
    // Each change of the list is announced as it is made; the control follows later.
    std::vector<size_t> announced;
    bool controlBehind = true;
    form->Log->OnChange = [&](TComponent*) {
        announced.push_back(form->Log->Lines().size());
        controlBehind = controlBehind && !form->Log->ControlUpToDate();
    };
    InstallInto(*form, folders);
    ASSERT_EQ(form->WizardPage(), PageCopy);
    EXPECT_TRUE(dialogs.shown.empty());
    // The copy step's part (the search before it clears the list too): cleared, then 401
    // lines one by one.
    std::vector<size_t> expected(402);
    std::iota(expected.begin(), expected.end(), size_t{0});
    ASSERT_GE(announced.size(), expected.size());
    EXPECT_EQ(std::vector<size_t>(announced.end() - 402, announced.end()), expected);
    EXPECT_TRUE(controlBehind);

    const std::vector<Text>& lines = form->Log->Lines();
    ASSERT_EQ(lines.size(), 401u);
    EXPECT_EQ(lines.back(), u"Done");
    EXPECT_GT(Characters(lines), 30000u);
    EXPECT_EQ(lines[400 - 1], u"Extracting ... " + folders.back() + u"MQL4\\Files\\Pilot-Pack.txt");

    // Back in the message loop, as after any click.
    Application().ProcessMessages();
    EXPECT_TRUE(form->Log->ControlUpToDate());
    EXPECT_EQ(SplitAtLineBreaks(ControlText(*form->Log)), lines);
    EXPECT_EQ(ControlLines(*form->Log), lines);
    // Scrolled to the end: the last line is in view, the first is not.
    const HWND edit = form->Log->Handle();
    RECT client{};
    GetClientRect(edit, &client);
    const auto firstVisible = static_cast<int>(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
    EXPECT_GT(firstVisible, 300);
    const LRESULT done =
        SendMessageW(edit, EM_POSFROMCHAR, SendMessageW(edit, EM_LINEINDEX, 400, 0), 0);
    EXPECT_LT(static_cast<short>(HIWORD(done)), client.bottom);
    EXPECT_GE(static_cast<short>(HIWORD(done)), 0);
    // The scroll bar shows the same place, and the control is visible again.
    SCROLLINFO scroll{};
    scroll.cbSize = sizeof scroll;
    scroll.fMask = SIF_POS | SIF_RANGE | SIF_PAGE;
    ASSERT_TRUE(GetScrollInfo(edit, SB_VERT, &scroll));
    EXPECT_EQ(scroll.nPos, firstVisible);
    EXPECT_TRUE(IsWindowVisible(edit));
    form->Close();
}

// A failure after many lines: when the error box opens (its modal loop dispatches the
// window's pending messages before it shows), the control's last line names the file that
// could not be written, and the control holds every line before it.
TEST(CopyLog, ErrorBoxOpensOnAControlEndingInTheFailedFile) {
    TTempFolder temp;
    const std::vector<Text> folders = MakeTerminals(temp, 100);
    // The last file of the 90th terminal cannot be replaced.
    const Text failing = folders[89] + u"MQL4\\Files\\Pilot-Pack.txt";
    temp.MakeFolder(
        failing.substr(temp.Path().size(), failing.find_last_of(u'\\') - temp.Path().size()));
    WriteFileBytes(failing, "the user's own file");
    ASSERT_TRUE(SetFileAttributesW(W(failing), FILE_ATTRIBUTE_READONLY));

    std::vector<TDialogRequest> shown;
    std::vector<Text> controlAtTheBox;
    bool upToDateBeforeTheLoop = true;
    TMainForm* form = nullptr;
    const TDialogHandler previous = SetDialogHandler([&](const TDialogRequest& request) {
        shown.push_back(request);
        upToDateBeforeTheLoop = form->Log->ControlUpToDate();
        Application().ProcessMessages(); // what the message box's own loop does first
        controlAtTheBox = SplitAtLineBreaks(ControlText(*form->Log));
        return TModalResult::Ok;
    });
    auto window = OpenWizard();
    form = window.get();
    InstallInto(*form, folders);
    SetDialogHandler(previous);
    SetFileAttributesW(W(failing), FILE_ATTRIBUTE_NORMAL);

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, TDialogKind::ErrorBox);
    EXPECT_EQ(shown[0].message, u"Cannot create file \"" + failing + u"\". " +
                                    TrimmedSystemText(ERROR_ACCESS_DENIED) + u".");
    // The run appended its lines without touching the control.
    EXPECT_FALSE(upToDateBeforeTheLoop);
    const std::vector<Text>& lines = form->Log->Lines();
    ASSERT_EQ(lines.size(), 89u * 4 + 4);
    EXPECT_GT(Characters(lines), 30000u);
    EXPECT_EQ(controlAtTheBox, lines);
    ASSERT_FALSE(controlAtTheBox.empty());
    EXPECT_EQ(controlAtTheBox.back(), u"Extracting ... " + failing);
    EXPECT_EQ(ReadFileBytes(failing), "the user's own file");
    EXPECT_EQ(form->WizardPage(), PageCopy);
    form->Close();
}
