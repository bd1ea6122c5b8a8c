// Remove mode's texts, page 1's choice and the removal's log lines against the English
// catalogue (resources/lang/en.txt), placeholders filled in: the texts the wizard shows are
// the catalogue's, letter for letter.
#include "install/PackageState.h"
#include "wizard/PageTexts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

// The catalogue's texts by name: "\n" a line break (CR LF), "\\" a backslash.
std::map<std::string, Text> Catalogue() {
    std::ifstream file(ORV_CATALOGUE);
    EXPECT_TRUE(file) << ORV_CATALOGUE;
    std::map<std::string, Text> texts;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos)
            continue;
        std::string text;
        for (size_t i = equals + 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                text += line[i + 1] == 'n' ? "\r\n" : std::string(1, line[i + 1]);
                ++i;
            } else {
                text += line[i];
            }
        }
        texts[line.substr(0, equals)] = FromUtf8(text);
    }
    return texts;
}

Text Filled(Text text, const std::map<Text, Text>& values) {
    for (const auto& [key, value] : values)
        for (size_t at = text.find(key); at != Text::npos; at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    return text;
}

TEST(RemoveTexts, AreTheCataloguesTexts) {
    TBrandingSettings b;
    b.ProductName = u"Pilot-Pack";
    b.ProductLicense = u"Pro";
    b.ProductVersion = u"v2.0";
    TPageTexts t;
    ComposeRemovePageTexts(t, b);
    const std::map<std::string, Text> catalogue = Catalogue();
    const std::map<Text, Text> values = {{u"{Product}", u"Pilot-Pack Pro"},
                                         {u"{ProductName}", u"Pilot-Pack"},
                                         {u"{File}", u"C:\\T\\a.ex4"},
                                         {u"{Folder}", u"C:\\T\\Sub"}};
    const std::pair<const char*, Text> shown[] = {
        {"RemoveWelcomeText1", t.WelcomeText1},
        {"RemoveDestinationTitle", t.DestinationTitle},
        {"RemoveDestinationText1", t.DestinationText1},
        {"RemoveCopyTitle", t.CopyTitle},
        {"RemoveCopyText2", t.CopyText2},
        {"RemoveCopyDoneText1", t.CopyDoneText1},
        {"RemoveFinishedTitle", t.FinishedTitle},
        {"RemoveFinishedText1", t.FinishedText1},
        {"RemoveFinishedHeading", RemoveFinishedHeading(b)},
        {"RemoveCancelQuestion", RemoveCancelQuestion(b)},
        {"ChoiceInstall", ChoiceInstallCaption(b)},
        {"ChoiceRemove", ChoiceRemoveCaption(b)},
        {"LogRemoved", RemovedFileLine(u"C:\\T\\a.ex4")},
        {"LogKept", KeptFileLine(u"C:\\T\\a.ex4")},
        {"LogRemovedFolder", RemovedFolderLine(u"C:\\T\\Sub")},
        {"CannotRemoveFile", CannotRemoveFileText(u"C:\\T\\a.ex4")},
    };
    for (const auto& [name, text] : shown) {
        const auto it = catalogue.find(name);
        ASSERT_NE(it, catalogue.end()) << name;
        EXPECT_EQ(ToUtf8(text), ToUtf8(Filled(it->second, values))) << name;
    }
    // The welcome title and the pages' other texts stay the install path's.
    TPageTexts install;
    ComposePageTexts(install, b);
    EXPECT_EQ(t.WelcomeTitle, install.WelcomeTitle);
    EXPECT_EQ(t.CopyText1, install.CopyText1);
}

} // namespace
