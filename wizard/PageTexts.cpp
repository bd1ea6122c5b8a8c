#include "PageTexts.h"

namespace {

constexpr TextView kCrLf = u"\r\n";

// "Name License": both pieces with the space between them, even when one is empty.
Text NameAndLicense(const TBrandingSettings& b) {
    return b.ProductName + u" " + b.ProductLicense;
}

// The pieces of the texts that name the platforms, for each kind of package. An MT4
// package keeps its texts as they always were; the others name their platforms in the
// same places.
struct TPlatformWords {
    const char16_t* compatible; // the welcome page's "*** Compatible with ... ***"
    const char16_t* listed;  // the destination page's "... platforms installed on your computer..."
    const char16_t* restart; // the finished page's "You may need to restart ..."
    const char16_t* folders; // the finished page's heading: "... to your chosen ... folders:"
};

constexpr TPlatformWords kMt4Words{
    u"MT4 Build 600",
    u"Metatrader platforms installed on your computer including the MT4 Build 600.",
    u"Metatrader platform if it was running", u"MT4"};
constexpr TPlatformWords kMt5Words{u"MT5", u"Metatrader 5 platforms installed on your computer.",
                                   u"Metatrader 5 platform if it was running", u"MT5"};
constexpr TPlatformWords kBothWords{
    u"MT4 Build 600 and MT5",
    u"Metatrader 4 and 5 platforms installed on your computer including the MT4 Build 600.",
    u"Metatrader platforms if they were running", u"MT4 and MT5"};

const TPlatformWords& WordsFor(TPackageKind kind) {
    switch (kind) {
    case TPackageKind::Mt5Only:
        return kMt5Words;
    case TPackageKind::Mt4AndMt5:
        return kBothWords;
    case TPackageKind::Mt4Only:
        break;
    }
    return kMt4Words;
}

} // namespace

void ComposePageTexts(TPageTexts& t, const TBrandingSettings& b, TPackageKind kind) {
    const Text product = NameAndLicense(b);
    const Text crlf(kCrLf);
    const TPlatformWords& words = WordsFor(kind);

    t.WelcomeTitle = u"Welcome to the " + product + u" setup wizard";
    t.WelcomeText1 = u"This wizard will install the " + product + u" " + b.ProductVersion + u" " +
                     u"on your computer." + crlf + crlf +
                     u"Click Next to choose your installation folder." + crlf + crlf +
                     u"*** Compatible with " + words.compatible + u" ***" + crlf + crlf +
                     u"Click Cancel to exit.";
    t.WelcomeText2.clear();
    t.DestinationTitle = u"Choose Destination Folder";
    t.DestinationText1 = Text(u"Below you see the list of ") + words.listed + crlf +
                         u"Please choose folder where to install " + product + u" " +
                         u"and click Next." + crlf + crlf +
                         u"You can also click Browse button and choose " +
                         u"installation folder that is not on this list.";
    t.DestinationText2.clear();
    t.CopyTitle = u"Copy files";
    t.CopyText1.clear();
    t.CopyText2 = product + u" files are beging copied. Please wait...";
    t.CopyDoneText1 = product + u" files were copied to the destination folder(s)." + crlf + crlf +
                      u"Click Next to continue.";
    t.CopyDoneText2.clear();
    t.FinishedTitle = u"Installation finished";
    t.FinishedText1 = product + u" was successfully installed on your computer." + crlf + crlf +
                      u"You may need to restart " + words.restart + u" during this installation." +
                      crlf + crlf + u"Click Finish to close this window." + crlf;
    t.FinishedText2.clear();
}

void ComposeRemovePageTexts(TPageTexts& t, const TBrandingSettings& b) {
    const Text product = NameAndLicense(b);
    const Text crlf(kCrLf);
    ComposePageTexts(t, b);
    t.WelcomeText1 = u"This wizard will remove the " + product + u" from your computer." + crlf +
                     crlf + u"Click Next to choose the folders to remove it from." + crlf + crlf +
                     u"Click Cancel to exit.";
    t.DestinationTitle = u"Choose Folders";
    t.DestinationText1 = u"Below you see the list of Metatrader platforms on your computer that "
                         u"hold " +
                         product + u"." + crlf + u"Please choose the folders to remove " + product +
                         u" from and click Next." + crlf + crlf +
                         u"You can also click Browse button and choose a folder that is not on "
                         u"this list.";
    t.CopyTitle = u"Remove files";
    t.CopyText2 = product + u" files are being removed. Please wait...";
    t.CopyDoneText1 = product + u" files were removed from the destination folder(s)." + crlf +
                      crlf + u"Click Next to continue.";
    t.FinishedTitle = u"Removal finished";
    t.FinishedText1 = product + u" was successfully removed from your computer." + crlf + crlf +
                      u"You may need to restart Metatrader platforms if they were running during "
                      u"this removal." +
                      crlf + crlf + u"Click Finish to close this window." + crlf;
}

Text ChoiceInstallCaption(const TBrandingSettings& b) {
    return u"&Install or update " + NameAndLicense(b);
}

Text ChoiceRemoveCaption(const TBrandingSettings& b) {
    return u"&Remove " + NameAndLicense(b);
}

Text RemoveCancelQuestion(const TBrandingSettings& b) {
    return u"Are you sure you want to cancel " + b.ProductName + u" removal?";
}

Text RemoveFailedText() {
    return u"Orvane Wizard was not able to remove files from your computer due to an unknown "
           u"error. Removal wizard will quit!";
}

Text RemoveFinishedHeading(const TBrandingSettings& b) {
    return NameAndLicense(b) + u" files were removed from your chosen folders:";
}

Text FileInUseText(const Text& file, const Text& program) {
    if (program.empty())
        return u"The file \"" + file +
               u"\" is in use by another program.\r\n\r\nClose the program and click Retry, "
               u"or click Cancel to stop.";
    return u"The file \"" + file + u"\" is in use by " + program +
           u".\r\n\r\nClose the program and click Retry, or click Cancel to stop.";
}

Text Page0Title() {
    return u"Preparing to Install...";
}

Text Page0Text1(const TBrandingSettings& b) {
    return b.ProductName + u" setup is preparing the Orvane " +
           u"Wizard, which will guide you through the program setup " + u"process. Please wait.";
}

Text Page0Text2() {
    return u"Searching for Metatrader folders";
}

namespace {

bool IsBreakChar(char16_t ch) {
    return ch == u'\t' || ch == u' ' || ch == u'-';
}
bool IsQuote(char16_t ch) {
    return ch == u'"' || ch == u'\'';
}
bool IsHighSurrogate(char16_t ch) {
    return ch >= 0xD800 && ch <= 0xDBFF;
}
bool IsLowSurrogate(char16_t ch) {
    return ch >= 0xDC00 && ch <= 0xDFFF;
}
bool IsSurrogate(char16_t ch) {
    return ch >= 0xD800 && ch <= 0xDFFF;
}

} // namespace

Text WrapToColumns(TextView text, int limit) {
    // Positions and columns are 1-based counts of UTF-16 code units.
    using Pos = std::ptrdiff_t;
    const Pos length = static_cast<Pos>(text.size());
    const auto at = [&](Pos pos) { return text[static_cast<size_t>(pos - 1)]; };
    const auto isCrLf = [&](Pos pos) {
        return pos + 1 <= length && at(pos) == u'\r' && at(pos + 1) == u'\n';
    };
    const auto append = [&](Text& out, Pos from, Pos to) { // both ends included
        if (to >= from)
            out.append(
                text.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1)));
    };

    Text result;
    result.reserve(text.size() + text.size() / 16 + 2);
    Pos p = 1;
    Pos c = 1;
    Pos s = 1;
    Pos b = 0;
    char16_t q = 0; // the open quote character, 0 when none is open
    bool e = false; // the current line ends at an existing CR LF

    while (p <= length) {
        const char16_t ch = at(p);
        if (IsSurrogate(ch)) {
            // A pair takes two positions and two columns and is never a break.
            if (IsHighSurrogate(ch) && p + 1 <= length && IsLowSurrogate(at(p + 1))) {
                ++p;
                ++c;
            }
        } else {
            if (IsQuote(ch)) {
                if (q == 0)
                    q = ch;
                else if (ch == q)
                    q = 0;
            }
            if (q == 0) {
                if (isCrLf(p)) {
                    e = true;
                    ++p; // onto the LF: the existing break stays with its line
                    b = p;
                }
                if (!e && IsBreakChar(ch))
                    b = p;
            }
        }
        ++p;
        ++c;

        if (q != 0)
            continue; // nothing inside quotes ends a line
        if (e || (c > limit && b > s)) {
            c = 1;
            append(result, s, b);
            if (!IsQuote(ch)) {
                // Look past the break: only break characters to the end, or a run
                // that ends in an existing CR LF, needs no inserted break.
                while (p <= length) {
                    if (IsBreakChar(at(p))) {
                        ++p;
                        e = false;
                    } else if (isCrLf(p)) {
                        p += 2;
                        e = true;
                    } else {
                        break;
                    }
                }
            }
            if (p <= length && !e)
                result += kCrLf;
            s = b + 1;
            p = s;
            b = s;
            e = false;
        }
    }
    append(result, s, length);
    return result;
}

TFinishedSummary SummarizeFinishedPage(std::span<const TDestinationEntry> entries,
                                       const TBrandingSettings& branding, TPackageKind kind) {
    TFinishedSummary summary;
    // Walking from the last entry up and inserting each line at the top leaves the
    // lines in list order; the first folder met is the last checked one.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (!it->Checked)
            continue;
        summary.LogLines.insert(summary.LogLines.begin(), u"=> " + it->Folder);
        if (summary.RunTerminalFolder.empty())
            summary.RunTerminalFolder = it->Folder;
        ++summary.CheckedCount;
    }
    if (!summary.LogLines.empty())
        summary.LogLines.insert(summary.LogLines.begin(),
                                NameAndLicense(branding) +
                                    u" files were installed to your chosen " +
                                    WordsFor(kind).folders + u" folders:");
    return summary;
}
