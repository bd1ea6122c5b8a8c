// A wizard built without APPINFO: the start-up stops at the branding with an error box,
// the window still opens and can be closed.
#include "WizardTestSupport.h"

#include <gtest/gtest.h>

TEST(WizardWithoutAppInfo, ShowsTheErrorAndStillOpensAndCloses) {
    DialogRecorder dialogs;
    dialogs.answer = TModalResult::Yes;
    auto form = OpenWizard();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, TDialogKind::ErrorBox);
    EXPECT_EQ(dialogs.shown[0].message, u"Resource appinfo not found.");
    // The rest of the start-up did not run: the window keeps its description's texts.
    EXPECT_EQ(form->Caption(), u"Orvane Wizard");
    EXPECT_EQ(form->Label_Title->Caption(), u"Title");
    EXPECT_EQ(form->Label_Name1->Caption(), u"APP Name");
    EXPECT_EQ(form->ProgressBar1->Max(), 100);
    EXPECT_EQ(WizardState.DataFolderList, nullptr);
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(BrandingSettings.LabelFontSize1, 0);

    // No search runs, so page 0 stays; Cancel (with an empty product name) and closing work
    // and touch no list that was never created.
    EXPECT_FALSE(PumpUntil([&] { return form->WizardPage() != PagePreparing; }, 1500));
    form->Button_Cancel->Click();
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].message, u"Are you sure you want to cancel  installation?");
    EXPECT_FALSE(form->Visible());
}
