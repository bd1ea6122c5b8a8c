// The texts of the wizard's pages, the word wrap of the page labels and the summary of
// the finished page. Windows-free: the window code puts the results on its controls.
#pragma once

#include "BrandingSettings.h"
#include "base/Language.h"
#include "base/Text.h"
#include "install/Manifest.h"

#include <functional>
#include <span>
#include <vector>

// The texts of pages 1 to 4, composed once from the branding and stored unwrapped.
struct TPageTexts {
    Text WelcomeTitle;
    Text WelcomeText1;
    Text WelcomeText2;
    Text DestinationTitle;
    Text DestinationText1;
    Text DestinationText2;
    Text CopyTitle;
    Text CopyText1;
    Text CopyText2;
    Text CopyDoneText1;
    Text CopyDoneText2;
    Text FinishedTitle;
    Text FinishedText1;
    Text FinishedText2;
};

// Sets all fourteen texts from ProductName, ProductLicense and ProductVersion. The
// separating spaces are always there, so empty values leave doubled spaces. The texts that
// name the platforms (welcome, destination, finished) name those the package has files
// for; an MT4 package gets the texts it always had.
void ComposePageTexts(TPageTexts& texts, const TBrandingSettings& branding,
                      TPackageKind kind = TPackageKind::Mt4Only);

// The texts of remove mode in the same fields: page 1's text, then pages 2 to 4, each in
// the style of the install path's (the welcome title stays the install path's).
void ComposeRemovePageTexts(TPageTexts& texts, const TBrandingSettings& branding);

// Page 1's choice, offered when the product is found in at least one terminal.
Text ChoiceInstallCaption(const TBrandingSettings& branding);
Text ChoiceRemoveCaption(const TBrandingSettings& branding);
// Remove mode's Cancel question, its failure box and the finished page's heading.
Text RemoveCancelQuestion(const TBrandingSettings& branding);
Text RemoveFailedText();
Text RemoveFinishedHeading(const TBrandingSettings& branding);

// Page 0 (Preparing) builds its texts on the spot.
Text Page0Title();
Text Page0Text1(const TBrandingSettings& branding);
Text Page0Text2();

// The question when another program still holds a target file after the wait: the file
// (a full path) and, when the system could name it, the program that holds it.
Text FileInUseText(const Text& file, const Text& program);

// Column limits of the page labels.
constexpr int kTitleColumns = 49;
constexpr int kTextColumns = 70;

// Inserts CR LF so that lines fit the limit (UTF-16 code units). Lines break after the
// last tab, space or hyphen within the limit, which stays at the line's end; a longer
// word runs on to the next break character. Existing CR LF pairs end lines; nothing
// between a quote (" or ') and its partner is broken; surrogate pairs stay together.
// Only CR LF pairs are inserted: removing them gives the input back.
Text WrapToColumns(TextView text, int limit);

// Where a line may begin inside a paragraph (a text without CR LF): one flag for each
// position, set where a line may begin there. After spaces and tabs (at the first character
// behind them), after a hyphen or a zero-width space; with the ideographic rule also between
// two characters where one is an ideograph, kana or a full-width form, except before closing
// punctuation and small kana and after opening brackets. The dictionary rule's breaks come
// from the platform (dictionaryBreaks); where it gives none, they are those of spaces.
using TBreakFinder = std::function<std::vector<uint8_t>(TextView paragraph)>;
std::vector<uint8_t> LineBreaksOf(TextView paragraph, TBreakRule rule,
                                  const TBreakFinder& dictionaryBreaks = {});

// Inserts CR LF so that no line is wider than width as measure gives it (the width of a
// line of text in the label's font). Lines break at the last place LineBreaksOf allows that
// fits; the spaces at a break are dropped, as is every zero-width space. A run that does not
// fit alone is broken at the last character that fits, never before a combining mark or
// inside a surrogate pair, and at least one character goes on each line. Existing CR LF
// pairs stay.
using TMeasure = std::function<int(TextView line)>;
Text WrapToWidth(TextView text, int width, const TMeasure& measure, TBreakRule rule,
                 const TBreakFinder& dictionaryBreaks = {});

// One entry of the destination list as the finished page sees it.
struct TDestinationEntry {
    Text Folder;
    bool Checked = false;
};

// What the finished page shows: the Log lines (a heading, then "=> " + folder for each
// checked entry in list order; no lines when nothing is checked), the folder whose
// terminal Finish may start (the last checked entry in list order) and the number of
// checked entries, which decides between the Log and the run box.
struct TFinishedSummary {
    std::vector<Text> LogLines;
    Text RunTerminalFolder;
    int CheckedCount = 0;
};

// The heading names the package's platforms: "... your chosen MT4 folders:", "MT5" or
// "MT4 and MT5".
TFinishedSummary SummarizeFinishedPage(std::span<const TDestinationEntry> entries,
                                       const TBrandingSettings& branding,
                                       TPackageKind kind = TPackageKind::Mt4Only);
