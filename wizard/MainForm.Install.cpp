// The copy step of page 3: writes the package into every checked folder and the data
// folder paired with it.
#include "MainForm.h"
#include "install/Installer.h"
#include "install/Payload.h"
#include "toolkit/Dialogs.h"

void TMainForm::RunInstallation() {
    CLB->SetVisible(false);
    Log->SetVisible(true);
    Log->Clear();
    // The manifests' lines, for this run only: each platform's that the package has files
    // for (an MT4 package reads "list" as it always did).
    const HMODULE module = WizardResourceModule();
    const TPackageKind kind = WizardState.PackageKind;
    const TextList manifest =
        HasFilesFor(kind, TPlatform::MT4) ? LoadManifest(TPlatform::MT4, module) : TextList();
    const std::optional<TextList> manifest5 =
        HasFilesFor(kind, TPlatform::MT5) ? std::optional(LoadManifest(TPlatform::MT5, module))
                                          : std::nullopt;

    std::vector<TCheckedFolder> checkedFolders;
    const int n = CLB->Count();
    for (int i = 0; i < n; ++i)
        if (CLB->Checked(i))
            checkedFolders.push_back({CLB->Item(i), DestinationPlatform(i)});

    // Before the discovery has run no folder has a pair.
    const TextList noPairs;
    const TInstallRun run{
        .ManifestList = manifest,
        .Manifest5List = manifest5 ? &*manifest5 : nullptr,
        .OriginFolderList = WizardState.OriginFolderList ? *WizardState.OriginFolderList : noPairs,
        .DataFolderList = WizardState.DataFolderList ? *WizardState.DataFolderList : noPairs,
        .Log = [this](const Text& line) { Log->Add(line); },
        .Module = module,
    };
    const TInstallResult result = InstallCheckedFolders(checkedFolders, run);

    Log->Add(u"Done");
    Label_Text1->SetCaption(WrapToColumns(PageTexts.CopyDoneText1, kTextColumns));
    Label_Text2->SetCaption(WrapToColumns(PageTexts.CopyDoneText2, kTextColumns));
    // Next takes Cancel's place as the only button.
    Button_Next->SetEnabled(true);
    Button_Cancel->SetVisible(false);
    TBounds next = Button_Next->Bounds();
    next.left = Button_Cancel->Left();
    Button_Next->SetBounds(next);

    if (result.FilesMissing > 0) {
        EndUpdate(); // the box is owned by the window, which must count as visible
        ShowError(u"Orvane Wizard was not able to install files on your computer due to an "
                  u"unknown error. Installation wizard will quit!");
        Close();
    }
}
