// Composition of the page texts and the summary of the finished page.
#include "wizard/PageTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TBrandingSettings SampleBranding() {
    TBrandingSettings b;
    b.WindowTitle = u"Pilot-Pack";
    b.ProductName = u"Pilot-Pack";
    b.ProductVersion = u"v2.0";
    b.ProductURL = u"www.example.com";
    return b;
}

TEST(ComposePageTextsTest, SampleBrandingLeavesDoubleSpaceForEmptyLicense) {
    TPageTexts t;
    ComposePageTexts(t, SampleBranding());

    EXPECT_EQ(t.WelcomeTitle, u"Welcome to the Pilot-Pack  setup wizard");
    EXPECT_EQ(t.WelcomeText1, u"This wizard will install the Pilot-Pack  v2.0 on your computer.\r\n"
                              u"\r\n"
                              u"Click Next to choose your installation folder.\r\n"
                              u"\r\n"
                              u"*** Compatible with MT4 Build 600 ***\r\n"
                              u"\r\n"
                              u"Click Cancel to exit.");
    EXPECT_EQ(t.WelcomeText2, u"");
    EXPECT_EQ(t.DestinationTitle, u"Choose Destination Folder");
    EXPECT_EQ(t.DestinationText1,
              u"Below you see the list of Metatrader platforms installed on your computer "
              u"including the MT4 Build 600.\r\n"
              u"Please choose folder where to install Pilot-Pack  and click Next.\r\n"
              u"\r\n"
              u"You can also click Browse button and choose installation folder that is not on "
              u"this list.");
    EXPECT_EQ(t.DestinationText2, u"");
    EXPECT_EQ(t.CopyTitle, u"Copy files");
    EXPECT_EQ(t.CopyText1, u"");
    EXPECT_EQ(t.CopyText2, u"Pilot-Pack  files are beging copied. Please wait...");
    EXPECT_EQ(t.CopyDoneText1, u"Pilot-Pack  files were copied to the destination folder(s).\r\n"
                               u"\r\n"
                               u"Click Next to continue.");
    EXPECT_EQ(t.CopyDoneText2, u"");
    EXPECT_EQ(t.FinishedTitle, u"Installation finished");
    EXPECT_EQ(t.FinishedText1,
              u"Pilot-Pack  was successfully installed on your computer.\r\n"
              u"\r\n"
              u"You may need to restart Metatrader platform if it was running during this "
              u"installation.\r\n"
              u"\r\n"
              u"Click Finish to close this window.\r\n");
    EXPECT_EQ(t.FinishedText2, u"");
}

TEST(ComposePageTextsTest, PiecesGoInTheirPlaces) {
    TBrandingSettings b;
    b.ProductName = u"Name";
    b.ProductLicense = u"Pro";
    b.ProductVersion = u"1.2";
    b.WindowTitle = u"Title"; // not used by the page texts
    b.LabelName1 = u"Label";  // not used either
    TPageTexts t;
    ComposePageTexts(t, b);
    EXPECT_EQ(t.WelcomeTitle, u"Welcome to the Name Pro setup wizard");
    EXPECT_EQ(t.WelcomeText1.substr(0, 52),
              u"This wizard will install the Name Pro 1.2 on your co");
    EXPECT_NE(t.DestinationText1.find(u"\r\nPlease choose folder where to install Name Pro and "
                                      u"click Next.\r\n"),
              Text::npos);
    EXPECT_EQ(t.CopyText2, u"Name Pro files are beging copied. Please wait...");
    EXPECT_EQ(t.CopyDoneText1.substr(0, 25), u"Name Pro files were copie");
    EXPECT_EQ(t.FinishedText1.substr(0, 25), u"Name Pro was successfully");
    for (const Text* text : {&t.WelcomeTitle, &t.WelcomeText1, &t.DestinationText1, &t.CopyText2,
                             &t.CopyDoneText1, &t.FinishedText1}) {
        EXPECT_EQ(text->find(u"Title"), Text::npos);
        EXPECT_EQ(text->find(u"Label"), Text::npos);
        EXPECT_EQ(text->find(u"  "), Text::npos) << ToUtf8(*text);
    }
}

TEST(ComposePageTextsTest, EmptyBrandingLeavesSeparatingSpaces) {
    TPageTexts t;
    ComposePageTexts(t, TBrandingSettings{});
    EXPECT_EQ(t.WelcomeTitle, u"Welcome to the   setup wizard");
    EXPECT_EQ(t.WelcomeText1.substr(0, 50), u"This wizard will install the    on your computer.\r");
    EXPECT_EQ(t.CopyText2, u"  files are beging copied. Please wait...");
    EXPECT_EQ(t.CopyDoneText1.substr(0, 8), u"  files ");
    EXPECT_EQ(t.FinishedText1.substr(0, 6), u"  was ");
}

TEST(ComposePageTextsTest, RecomposingReplacesEveryText) {
    TPageTexts t;
    t.WelcomeText2 = t.DestinationText2 = t.CopyText1 = t.CopyDoneText2 = t.FinishedText2 = u"x";
    ComposePageTexts(t, SampleBranding());
    EXPECT_EQ(t.WelcomeText2, u"");
    EXPECT_EQ(t.DestinationText2, u"");
    EXPECT_EQ(t.CopyText1, u"");
    EXPECT_EQ(t.CopyDoneText2, u"");
    EXPECT_EQ(t.FinishedText2, u"");
}

TEST(Page0TextsTest, Texts) {
    EXPECT_EQ(Page0Title(), u"Preparing to Install...");
    EXPECT_EQ(Page0Text1(SampleBranding()),
              u"Pilot-Pack setup is preparing the Orvane Wizard, which will guide you through the "
              u"program setup process. Please wait.");
    EXPECT_EQ(Page0Text2(), u"Searching for Metatrader folders");
    TBrandingSettings licensed = SampleBranding();
    licensed.ProductLicense = u"Pro"; // page 0 names the product only
    EXPECT_EQ(Page0Text1(licensed).substr(0, 17), u"Pilot-Pack setup ");
}

const Text kHeading = u"Pilot-Pack  files were installed to your chosen MT4 folders:";
const Text kA = u"C:\\Program Files (x86)\\MetaTrader 4\\";
const Text kB = u"C:\\Program Files (x86)\\Broker MT4\\";
const Text kC = u"D:\\Trading";

TEST(FinishedSummaryTest, TwoCheckedListedInListOrderRunFolderIsLast) {
    const std::vector<TDestinationEntry> entries{{kA, true}, {kB, false}, {kC, true}};
    const TFinishedSummary s = SummarizeFinishedPage(entries, SampleBranding());
    EXPECT_EQ(s.LogLines, (std::vector<Text>{kHeading, u"=> " + kA, u"=> " + kC}));
    EXPECT_EQ(s.RunTerminalFolder, kC);
    EXPECT_EQ(s.CheckedCount, 2);
}

TEST(FinishedSummaryTest, OneChecked) {
    const std::vector<TDestinationEntry> entries{{kA, false}, {kB, true}, {kC, false}};
    const TFinishedSummary s = SummarizeFinishedPage(entries, SampleBranding());
    EXPECT_EQ(s.LogLines, (std::vector<Text>{kHeading, u"=> " + kB}));
    EXPECT_EQ(s.RunTerminalFolder, kB);
    EXPECT_EQ(s.CheckedCount, 1);
}

TEST(FinishedSummaryTest, NoneCheckedGivesNoLines) {
    const std::vector<TDestinationEntry> entries{{kA, false}, {kB, false}, {kC, false}};
    const TFinishedSummary s = SummarizeFinishedPage(entries, SampleBranding());
    EXPECT_TRUE(s.LogLines.empty());
    EXPECT_EQ(s.RunTerminalFolder, u"");
    EXPECT_EQ(s.CheckedCount, 0);

    const TFinishedSummary empty = SummarizeFinishedPage({}, SampleBranding());
    EXPECT_TRUE(empty.LogLines.empty());
    EXPECT_EQ(empty.RunTerminalFolder, u"");
    EXPECT_EQ(empty.CheckedCount, 0);
}

TEST(FinishedSummaryTest, EqualEntriesAreEachListed) {
    TBrandingSettings b;
    b.ProductName = u"Tool";
    b.ProductLicense = u"Pro";
    const std::vector<TDestinationEntry> entries{{kC, true}, {kC, true}, {kA, false}};
    const TFinishedSummary s = SummarizeFinishedPage(entries, b);
    EXPECT_EQ(s.LogLines, (std::vector<Text>{u"Tool Pro files were installed to your chosen MT4 "
                                             u"folders:",
                                             u"=> " + kC, u"=> " + kC}));
    EXPECT_EQ(s.RunTerminalFolder, kC);
    EXPECT_EQ(s.CheckedCount, 2);
}

// Packages with MT5 files name their platforms in the texts that name MT4; every other text
// is the MT4 package's, and each text wraps to no more lines than the MT4 one.
TEST(ComposePageTextsTest, Mt5AndCombinedPackagesNameTheirPlatforms) {
    struct Case {
        TPackageKind kind;
        Text compatible, listed, restart, heading;
    };
    const Case cases[] = {
        {TPackageKind::Mt5Only, u"*** Compatible with MT5 ***",
         u"Below you see the list of Metatrader 5 platforms installed on your computer.",
         u"You may need to restart Metatrader 5 platform if it was running during this "
         u"installation.",
         u"Pilot-Pack  files were installed to your chosen MT5 folders:"},
        {TPackageKind::Mt4AndMt5, u"*** Compatible with MT4 Build 600 and MT5 ***",
         u"Below you see the list of Metatrader 4 and 5 platforms installed on your computer "
         u"including the MT4 Build 600.",
         u"You may need to restart Metatrader platforms if they were running during this "
         u"installation.",
         u"Pilot-Pack  files were installed to your chosen MT4 and MT5 folders:"},
    };
    TPageTexts mt4;
    ComposePageTexts(mt4, SampleBranding());
    TPageTexts mt4Again;
    ComposePageTexts(mt4Again, SampleBranding(), TPackageKind::Mt4Only);
    EXPECT_EQ(mt4Again.WelcomeText1, mt4.WelcomeText1);
    EXPECT_EQ(mt4Again.DestinationText1, mt4.DestinationText1);
    EXPECT_EQ(mt4Again.FinishedText1, mt4.FinishedText1);

    const auto lines = [](const Text& text, int columns) {
        const Text wrapped = WrapToColumns(text, columns);
        return std::count(wrapped.begin(), wrapped.end(), u'\n');
    };
    const auto replaced = [](Text text, const Text& from, const Text& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, Text::npos) << ToUtf8(from);
        return at == Text::npos ? text : text.replace(at, from.size(), to);
    };
    const std::vector<TDestinationEntry> entries{{u"C:\\A\\", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.compatible));
        TPageTexts t;
        ComposePageTexts(t, SampleBranding(), c.kind);
        EXPECT_EQ(t.WelcomeText1, replaced(mt4.WelcomeText1,
                                           u"*** Compatible with MT4 Build 600 ***", c.compatible));
        EXPECT_EQ(t.DestinationText1,
                  replaced(mt4.DestinationText1,
                           u"Below you see the list of Metatrader platforms installed on your "
                           u"computer including the MT4 Build 600.",
                           c.listed));
        EXPECT_EQ(t.FinishedText1,
                  replaced(mt4.FinishedText1,
                           u"You may need to restart Metatrader platform if it was running during "
                           u"this installation.",
                           c.restart));
        for (const auto& [text, mt4Text] : {std::pair{&t.WelcomeText1, &mt4.WelcomeText1},
                                            std::pair{&t.DestinationText1, &mt4.DestinationText1},
                                            std::pair{&t.FinishedText1, &mt4.FinishedText1}})
            EXPECT_LE(lines(*text, kTextColumns), lines(*mt4Text, kTextColumns));
        // The texts without platforms are the MT4 package's.
        for (const auto& [text, mt4Text] : {std::pair{&t.WelcomeTitle, &mt4.WelcomeTitle},
                                            std::pair{&t.DestinationTitle, &mt4.DestinationTitle},
                                            std::pair{&t.CopyText2, &mt4.CopyText2},
                                            std::pair{&t.CopyDoneText1, &mt4.CopyDoneText1},
                                            std::pair{&t.FinishedTitle, &mt4.FinishedTitle}})
            EXPECT_EQ(*text, *mt4Text);
        const TFinishedSummary s = SummarizeFinishedPage(entries, SampleBranding(), c.kind);
        EXPECT_EQ(s.LogLines, (std::vector<Text>{c.heading, u"=> C:\\A\\"}));
    }
}

} // namespace

// The question for a file still held after the wait, as the catalogue words it
// (FileInUseBy, FileInUse), its \n a line break.
TEST(FileInUseTextTest, NamesTheFileAndTheHolderWhenKnown) {
    EXPECT_EQ(ToUtf8(FileInUseText(u"C:\\MT5\\MQL5\\Libraries\\Pilot.dll",
                                   u"terminal64.exe (MetaTrader 5)")),
              "The file \"C:\\MT5\\MQL5\\Libraries\\Pilot.dll\" is in use by terminal64.exe "
              "(MetaTrader 5).\r\n\r\nClose the program and click Retry, or click Cancel to stop.");
    EXPECT_EQ(ToUtf8(FileInUseText(u"C:\\MT4\\a.ex4", u"")),
              "The file \"C:\\MT4\\a.ex4\" is in use by another program.\r\n\r\nClose the program "
              "and click Retry, or click Cancel to stop.");
}
