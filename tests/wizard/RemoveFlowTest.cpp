// Where the product already is and taking it away, through the real wizard window under
// Wine: terminals of a test Program Files folder and data folders, the linked-in sample
// package, the window driven by mouse and keyboard. Page 1's choice shows only where the
// product is and changes nothing without a click; remove mode's pages end to end; the
// list's labels, their pixels and a picture of them.
#include "tests/discovery/TerminalTestSupport.h"
#include "tests/wizard/WizardTestSupport.h"
#include "tests/support/TestFiles.h"
#include "base/Exception.h"
#include "base/WinFile.h"
#include "base/WinSystem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <vector>

namespace {

const Text kSampleFiles[] = {u"MQL4\\Experts\\Pilot-Pack.ex4", u"MQL4\\Experts\\Pilot-Pack2.ex4",
                             u"MQL4\\Libraries\\Pilot-Pack.dll", u"MQL4\\Files\\Pilot-Pack.txt"};
const Text kSamplePayloads[] = {u"EA1", u"EA2", u"DLL1", u"FILE1"};

void Send(std::vector<INPUT> inputs) {
    const UINT count = static_cast<UINT>(inputs.size());
    ASSERT_EQ(SendInput(count, inputs.data(), sizeof(INPUT)), count);
}

// A left click in the middle of the control, with the real mouse.
void ClickOn(const TWinControl* control) {
    RECT r{};
    GetWindowRect(control->Handle(), &r);
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dx =
        static_cast<LONG>((r.left + r.right) / 2 * 65535.0 / (GetSystemMetrics(SM_CXSCREEN) - 1));
    move.mi.dy =
        static_cast<LONG>((r.top + r.bottom) / 2 * 65535.0 / (GetSystemMetrics(SM_CYSCREEN) - 1));
    move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    INPUT down = move;
    down.mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
    INPUT up = move;
    up.mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
    Send({move, down, up});
}

INPUT KeyInput(WORD key, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = flags;
    return input;
}

// Alt and the letter, with the real keyboard.
void AltKey(char letter) {
    Send({KeyInput(VK_MENU, 0), KeyInput(static_cast<WORD>(letter), 0),
          KeyInput(static_cast<WORD>(letter), KEYEVENTF_KEYUP),
          KeyInput(VK_MENU, KEYEVENTF_KEYUP)});
}

void SaveWindowPicture(const TMainForm& form, const Text& path);

class RemoveFlow : public TerminalFolders {
protected:
    DialogRecorder dialogs;
    Text mt4, mt4Data, second;

    void SetUp() override {
        TerminalFolders::SetUp();
        WizardState.ProgramFilesFolder.clear();
        WizardState.RemoveMode = false;
        mt4 = Terminal(u"MetaTrader 4");
        ASSERT_TRUE(MakeFolders(mt4 + u"MQL4\\Experts"));
        mt4Data = DataFolder(u"A4", Utf8Bytes(mt4.substr(0, mt4.size() - 1)));
        ASSERT_TRUE(MakeFolders(mt4Data + u"MQL4"));
        second = Terminal(u"Second MT4");
        ASSERT_TRUE(MakeFolders(second + u"MQL4"));
    }
    void TearDown() override { WizardState.RemoveMode = false; }

    // The sample's files with its bytes in the folder.
    void PutSample(const Text& folder) {
        for (size_t i = 0; i < std::size(kSampleFiles); ++i) {
            const Text path = folder + kSampleFiles[i];
            ASSERT_TRUE(MakeFolders(path.substr(0, path.find_last_of(u'\\'))));
            WriteFileBytes(path,
                           *ReadFileBytes(ORV_SAMPLE_DIR u"\\payload\\" + kSamplePayloads[i]));
        }
    }

    std::unique_ptr<TMainForm> OpenAndSearch() {
        auto form = OpenWizard();
        EXPECT_TRUE(PumpUntil([&] { return form->WizardPage() == PageWelcome; }, 60000))
            << "the search did not end";
        SetForegroundWindow(form->Handle());
        PumpUntil([] { return false; }, 100);
        return form;
    }

    // The entries of the list with their labels.
    static std::map<Text, Text> Labels(const TMainForm& form) {
        std::map<Text, Text> labels;
        for (int i = 0; i < form.CLB->Count(); ++i)
            labels[form.CLB->Item(i)] = form.CLB->ItemLabel(i);
        return labels;
    }
};

// With the product nowhere, page 1 offers no choice and each entry's label is its platform
// alone. With the product in one terminal the choice shows, install selected, and without
// a click the install path goes on as before: every terminal listed, the install texts,
// the copy.
TEST_F(RemoveFlow, ThePageOneChoiceShowsOnlyWhereTheProductIsAndChangesNothing) {
    {
        auto form = OpenAndSearch();
        EXPECT_FALSE(form->RadioButton_Install->Visible());
        EXPECT_FALSE(form->RadioButton_Remove->Visible());
        EXPECT_EQ(Labels(*form), (std::map<Text, Text>{{mt4, u"MT4"}, {second, u"MT4"}}));
        form->Close();
    }
    PutSample(mt4Data);
    PutSample(mt4);
    auto form = OpenAndSearch();
    ASSERT_TRUE(form->RadioButton_Install->Visible());
    ASSERT_TRUE(form->RadioButton_Remove->Visible());
    EXPECT_TRUE(form->RadioButton_Install->Checked());
    EXPECT_FALSE(form->RadioButton_Remove->Checked());
    EXPECT_EQ(form->RadioButton_Install->Caption(), u"&Install or update Pilot-Pack ");
    EXPECT_EQ(form->RadioButton_Remove->Caption(), u"&Remove Pilot-Pack ");
    EXPECT_EQ(Labels(*form),
              (std::map<Text, Text>{{mt4, u"MT4 \u00B7 installed"}, {second, u"MT4"}}));
    EXPECT_EQ(form->Label_Text1->Caption().substr(0, 28), u"This wizard will install the");
    SaveWindowPicture(*form, ORV_PICTURE_DIR u"\\wizard-page1-choice.bmp");

    AltKey('N');
    ASSERT_TRUE(PumpUntil([&] { return form->WizardPage() == PageDestination; }));
    EXPECT_FALSE(form->RadioButton_Install->Visible());
    EXPECT_EQ(form->Label_Title->Caption(), u"Choose Destination Folder");
    EXPECT_EQ(form->CLB->Count(), 2);
    ClickOn(form->Button_SelectAll);
    ASSERT_TRUE(PumpUntil([&] { return form->CheckedCount() == 2; }));
    AltKey('N');
    ASSERT_TRUE(PumpUntil([&] { return form->WizardPage() == PageCopy; }));
    EXPECT_EQ(form->Log->Lines().front(), u"Extracting ... " + mt4Data + kSampleFiles[0]);
    EXPECT_EQ(form->Log->Lines().back(), u"Done");
    EXPECT_TRUE(FileExists(second + kSampleFiles[0]));
    form->Close();
}

// Remove mode from page 1 to the end: the choice by mouse, the pages by keyboard; page 2
// lists only the terminal that holds the product, with its state; page 3 logs each file
// removed and the changed one kept; page 4 says where the product was removed from and
// offers no terminal start. A trader's file and the terminal's folders stay.
TEST_F(RemoveFlow, RemoveModeEndToEndByMouseAndKeyboard) {
    PutSample(mt4Data);
    PutSample(mt4);
    const Text changed = mt4 + kSampleFiles[1];
    WriteFileBytes(changed, "the trader's edit");
    const Text own = mt4Data + u"MQL4\\Experts\\Mine.ex4";
    WriteFileBytes(own, "the trader's own");
    auto form = OpenAndSearch();
    EXPECT_EQ(Labels(*form),
              (std::map<Text, Text>{{mt4, u"MT4 \u00B7 other version"}, {second, u"MT4"}}));

    ClickOn(form->RadioButton_Remove);
    ASSERT_TRUE(PumpUntil([&] { return WizardState.RemoveMode; }));
    EXPECT_TRUE(form->RadioButton_Remove->Checked());
    EXPECT_FALSE(form->RadioButton_Install->Checked());
    EXPECT_EQ(form->Label_Text1->Caption().substr(0, 27), u"This wizard will remove the");
    // Cancel asks about the removal.
    form->Button_Cancel->Click();
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown.back().message, u"Are you sure you want to cancel Pilot-Pack removal?");

    AltKey('N');
    ASSERT_TRUE(PumpUntil([&] { return form->WizardPage() == PageDestination; }));
    EXPECT_EQ(form->Label_Title->Caption(), u"Choose Folders");
    EXPECT_EQ(Labels(*form), (std::map<Text, Text>{{mt4, u"MT4 \u00B7 other version"}}));
    EXPECT_FALSE(form->Button_Next->Enabled());
    // Browse works as on the install path: the folder is judged and listed, checked.
    const Text portable = temp.MakeFolder(u"Portable MT4");
    PutSample(portable);
    form->FolderPicker = [&](const Text&) { return std::optional<Text>(portable); };
    ClickOn(form->Button_Browse);
    ASSERT_TRUE(PumpUntil([&] { return form->CLB->Count() == 2; }));
    form->FolderPicker = nullptr;
    EXPECT_EQ(Labels(*form), (std::map<Text, Text>{{mt4, u"MT4 \u00B7 other version"},
                                                   {portable, u"MT4 \u00B7 installed"}}));
    EXPECT_TRUE(form->CLB->Checked(1));
    ClickOn(form->Button_SelectAll);
    ASSERT_TRUE(PumpUntil([&] { return form->Button_Next->Enabled(); }));

    AltKey('N');
    ASSERT_TRUE(PumpUntil([&] { return form->WizardPage() == PageCopy; }));
    EXPECT_EQ(form->Label_Title->Caption(), u"Remove files");
    std::vector<Text> expected;
    for (const Text& file : kSampleFiles)
        expected.push_back(u"Removed ... " + mt4Data + file);
    for (const Text& file : kSampleFiles)
        expected.push_back(mt4 + file == changed
                               ? u"Kept ... " + changed + u" (not this product's file)"
                               : u"Removed ... " + mt4 + file);
    for (const Text& file : kSampleFiles)
        expected.push_back(u"Removed ... " + portable + file);
    expected.push_back(u"Done");
    EXPECT_EQ(form->Log->Lines(), expected);
    EXPECT_EQ(form->Label_Text1->Caption().substr(0, 42),
              u"Pilot-Pack  files were removed from the de");

    AltKey('N');
    ASSERT_TRUE(PumpUntil([&] { return form->WizardPage() == PageFinished; }));
    EXPECT_EQ(form->Label_Title->Caption(), u"Removal finished");
    EXPECT_EQ(form->Log->Lines(),
              (std::vector<Text>{u"Pilot-Pack  files were removed from your chosen folders:",
                                 u"=> " + mt4, u"=> " + portable}));
    EXPECT_TRUE(form->Log->Visible());
    EXPECT_FALSE(form->CheckBox_RunMT4->Visible());
    EXPECT_FALSE(form->CheckBox_RunMT4->Checked());

    for (const Text& folder : {mt4, mt4Data})
        for (const Text& file : kSampleFiles)
            EXPECT_EQ(FileExists(folder + file), folder + file == changed) << ToUtf8(folder + file);
    EXPECT_EQ(ReadFileBytes(own), "the trader's own");
    EXPECT_TRUE(FolderExists(mt4 + u"MQL4\\Experts"));
    ClickOn(form->Button_Next); // Finish
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(form->Handle()); }));
}

// The pixels of the list with its labels and without them.
struct TListPixels {
    std::vector<COLORREF> labelled, plain;
    int width = 0;
};

TListPixels ListPixels(TMainForm& form) {
    RECT client{};
    GetClientRect(form.CLB->Handle(), &client);
    const auto shown = [&] {
        RedrawWindow(form.CLB->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        PumpUntil([] { return false; }, 100);
        return ScreenColours(form.CLB->Handle(), client);
    };
    TListPixels pixels;
    pixels.width = client.right;
    pixels.labelled = shown();
    std::vector<Text> labels;
    for (int i = 0; i < form.CLB->Count(); ++i) {
        labels.push_back(form.CLB->ItemLabel(i));
        form.CLB->SetItemLabel(i, Text());
    }
    pixels.plain = shown();
    for (int i = 0; i < form.CLB->Count(); ++i)
        form.CLB->SetItemLabel(i, labels[static_cast<size_t>(i)]);
    return pixels;
}

// Saves the window's client area as it shows on the screen: a 24-bit BMP.
void SaveWindowPicture(const TMainForm& form, const Text& path) {
    RECT window{};
    GetClientRect(form.Handle(), &window);
    const std::vector<COLORREF> pixels = ScreenColours(form.Handle(), window);
    const int w = window.right, h = window.bottom, stride = (w * 3 + 3) & ~3;
    std::string bmp(54 + static_cast<size_t>(stride * h), '\0');
    const auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            bmp[at + static_cast<size_t>(k)] = static_cast<char>(v >> (8 * k));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, static_cast<uint32_t>(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    put32(26, 1 | (24 << 16));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF c = pixels[static_cast<size_t>(y * w + x)];
            const size_t at = 54 + static_cast<size_t>((h - 1 - y) * stride + x * 3);
            bmp[at] = static_cast<char>(GetBValue(c));
            bmp[at + 1] = static_cast<char>(GetGValue(c));
            bmp[at + 2] = static_cast<char>(GetRValue(c));
        }
    WriteFileBytes(path, bmp);
}

// At 96 DPI the label is drawn after the entry's text in the list's font and nothing else
// changes: with the product nowhere, the pixels of the list with and without the labels
// differ only right of each entry's text. A folder too long for both keeps its label whole
// at the list's right edge.
TEST_F(RemoveFlow, TheLabelsAreTheOnlyNewPixels) {
    auto form = OpenAndSearch();
    form->Button_Next->Click();
    ASSERT_EQ(form->CLB->Count(), 2);
    // The found terminals' folders are too long for their labels (the test's temporary
    // folder); two of a usual length are added as Browse adds them.
    const Text shortFolders[] = {u"C:\\MT4\\", u"D:\\Trading\\Second MT4\\"};
    for (const Text& folder : shortFolders) {
        const int index = form->AddDestination(folder, TPlatform::MT4);
        form->ShowDestinationState(index);
    }
    const TListPixels pixels = ListPixels(*form);
    ASSERT_EQ(pixels.labelled.size(), pixels.plain.size());

    HDC dc = GetDC(form->CLB->Handle());
    HGDIOBJ old = SelectObject(dc, form->CLB->FontForDpi());
    const auto textEnd = [&](int i) {
        SIZE extent{};
        const Text item = form->CLB->Item(i);
        GetTextExtentPoint32W(dc, W(item), static_cast<int>(item.size()), &extent);
        return form->CLB->CheckAreaWidth() + 2 + extent.cx;
    };
    SIZE label{};
    GetTextExtentPoint32W(dc, L"MT4", 3, &label);
    std::vector<int> changedInRow(4, 0);
    for (size_t p = 0; p < pixels.plain.size(); ++p) {
        if (pixels.plain[p] == pixels.labelled[p])
            continue;
        const int x = static_cast<int>(p % static_cast<size_t>(pixels.width));
        const int row = static_cast<int>(p / static_cast<size_t>(pixels.width)) / 13;
        ASSERT_LT(row, 4) << "a pixel below the entries";
        ++changedInRow[static_cast<size_t>(row)];
        if (row >= 2) {
            EXPECT_GT(x, textEnd(row) + 2) << "inside the entry's text, row " << row;
        }
    }
    SelectObject(dc, old);
    ReleaseDC(form->CLB->Handle(), dc);
    for (int row = 0; row < 4; ++row)
        EXPECT_GT(changedInRow[static_cast<size_t>(row)], 10) << "no label in row " << row;
    // The long folders: their labels whole at the right edge, in the strip a label takes.
    std::vector<int> inStrip(2, 0);
    for (size_t p = 0; p < pixels.labelled.size(); ++p) {
        const int x = static_cast<int>(p % static_cast<size_t>(pixels.width));
        const int row = static_cast<int>(p / static_cast<size_t>(pixels.width)) / 13;
        if (row < 2 && x > pixels.width - label.cx - 6 &&
            pixels.labelled[p] != GetSysColor(COLOR_WINDOW))
            ++inStrip[static_cast<size_t>(row)];
    }
    EXPECT_GT(inStrip[0], 10);
    EXPECT_GT(inStrip[1], 10);
    form->Close();
}

// The states as the list shows them, judged from the files: installed, other version, not
// installed. Then a picture of the labels for the documentation, on folders of a usual
// length added as Browse adds them (installed, earlier release, other version, not
// installed).
TEST_F(RemoveFlow, TheListShowsEachTerminalsState) {
    PutSample(mt4Data);
    PutSample(mt4);
    PutSample(second);
    WriteFileBytes(second + kSampleFiles[3], "an older text");
    const Text third = Terminal(u"Third MT4");
    ASSERT_TRUE(MakeFolders(third + u"MQL4"));
    auto form = OpenAndSearch();
    form->Button_Next->Click();
    EXPECT_EQ(Labels(*form), (std::map<Text, Text>{{mt4, u"MT4 \u00B7 installed"},
                                                   {second, u"MT4 \u00B7 other version"},
                                                   {third, u"MT4"}}));

    form->CLB->Clear();
    WizardState.DestinationPlatforms.clear();
    WizardState.DestinationStates.clear();
    const std::pair<Text, TPackageState> pictured[] = {
        {u"C:\\Program Files (x86)\\MetaTrader 4\\", TPackageState::Installed},
        {u"C:\\Program Files (x86)\\Broker MT4\\", TPackageState::EarlierRelease},
        {u"D:\\Trading\\Second MT4\\", TPackageState::OtherVersion},
        {u"D:\\Trading\\Demo\\", TPackageState::NotInstalled},
    };
    for (const auto& [folder, state] : pictured) {
        const int index = form->AddDestination(folder, TPlatform::MT4);
        WizardState.DestinationStates[static_cast<size_t>(index)] = state;
        form->ShowDestinationState(index);
    }
    form->CLB->SetChecked(0, true);
    form->CLB->SetChecked(1, true);
    RedrawWindow(form->Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpUntil([] { return false; }, 300);
    SaveWindowPicture(*form, ORV_PICTURE_DIR u"\\wizard-page2-states.bmp");
    form->Close();
}

// A package without its manifest: the search ends on page 1 as before (its product is
// nowhere, no box), and the copy fails as it always did, naming the missing resource.
TEST_F(RemoveFlow, APackageWithoutManifestStillFailsOnlyAtTheCopy) {
    TResourceModule package(ExeFolder() + u"wizard_package_nolist.dll");
    ASSERT_TRUE(package.Get());
    SetWizardResourceModule(package.Get());
    auto form = OpenAndSearch();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_FALSE(form->RadioButton_Remove->Visible());
    form->Button_Next->Click();
    EXPECT_EQ(Labels(*form), (std::map<Text, Text>{{mt4, u"MT4"}, {second, u"MT4"}}));
    form->Button_SelectAll->Click();
    try {
        form->Button_Next->Click();
        ADD_FAILURE() << "the copy did not fail";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), u"Resource list not found");
    }
    SetWizardResourceModule(nullptr);
    form->Close();
}

} // namespace
