#include "TerminalPlatform.h"

std::optional<TPlatform> InstallationFolderPlatform(const TFolderSigns& f) {
    if (f.Terminal64Exe || (f.TerminalExe && f.Mql5Folder && !f.Mql4Folder))
        return TPlatform::MT5;
    if (f.TerminalExe)
        return TPlatform::MT4;
    return std::nullopt;
}

TPlatform DataFolderPlatform(const TFolderSigns& data, const TFolderSigns& installation) {
    if (data.Mql4Folder)
        return TPlatform::MT4;
    if (data.Mql5Folder)
        return TPlatform::MT5;
    return InstallationFolderPlatform(installation).value_or(TPlatform::MT4);
}

TPlatform BrowsedFolderPlatform(const TFolderSigns& f, TPackageKind package) {
    if (f.Mql5Folder || f.Terminal64Exe)
        return TPlatform::MT5;
    if (f.Mql4Folder || f.TerminalExe)
        return TPlatform::MT4;
    return package == TPackageKind::Mt5Only ? TPlatform::MT5 : TPlatform::MT4;
}

TextView TerminalProgramName(TPlatform platform, const TFolderSigns& f) {
    return platform == TPlatform::MT5 && f.Terminal64Exe ? u"terminal64.exe" : u"terminal.exe";
}
