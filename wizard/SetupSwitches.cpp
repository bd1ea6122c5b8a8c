#include "SetupSwitches.h"

namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

char16_t Upper(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool SameName(TextView a, TextView b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i]))
            return false;
    return true;
}

} // namespace

std::vector<Text> SplitCommandLine(TextView line) {
    size_t i = 0;
    // The program's name: no escapes, no quoting inside it.
    if (i < line.size() && line[i] == u'"') {
        ++i;
        while (i < line.size())
            if (line[i++] == u'"')
                break;
    } else {
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
    }

    std::vector<Text> arguments;
    Text current;
    bool inArgument = false;
    size_t backslashes = 0;
    // Quotes seen in the current run: 1 means inside quotes.
    int quotes = 0;
    while (i < line.size()) {
        const char16_t c = line[i];
        if (IsBlank(c) && quotes == 0) {
            if (inArgument)
                arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
            backslashes = 0;
            ++i;
            continue;
        }
        inArgument = true;
        if (c == u'\\') {
            current += c;
            ++backslashes;
            ++i;
        } else if (c == u'"') {
            if (backslashes % 2 == 0) {
                // 2n backslashes and a quote: n backslashes; the quote opens or closes.
                current.resize(current.size() - backslashes / 2);
                ++quotes;
            } else {
                // 2n+1 backslashes and a quote: n backslashes and the quote itself.
                current.resize(current.size() - backslashes / 2 - 1);
                current += u'"';
            }
            ++i;
            backslashes = 0;
            // Quotes in a row: every third one is a literal quote.
            while (i < line.size() && line[i] == u'"') {
                if (++quotes == 3) {
                    current += u'"';
                    quotes = 0;
                }
                ++i;
            }
            if (quotes == 2)
                quotes = 0;
        } else {
            current += c;
            backslashes = 0;
            ++i;
        }
    }
    if (inArgument)
        arguments.push_back(std::move(current));
    return arguments;
}

TSetupSwitches ParseSetupSwitches(const std::vector<Text>& arguments) {
    TSetupSwitches s;
    bool silent = false;
    bool verySilent = false;
    const auto fail = [&](const Text& problem) {
        if (s.Error.empty())
            s.Error = problem;
    };
    for (const Text& argument : arguments) {
        if (argument.empty() || (argument[0] != u'/' && argument[0] != u'-')) {
            fail(u"Unknown switch: " + argument);
            continue;
        }
        const size_t equals = argument.find(u'=');
        const TextView name =
            TextView(argument).substr(1, equals == Text::npos ? Text::npos : equals - 1);
        const bool hasValue = equals != Text::npos;
        const Text value = hasValue ? argument.substr(equals + 1) : Text();
        const bool takesValue =
            SameName(name, u"DIR") || SameName(name, u"LOG") || SameName(name, u"LANG");
        if (takesValue) {
            if (!hasValue || value.empty()) {
                fail(u"The switch " + argument + u" needs a value: " + argument.substr(0, 1) +
                     Text(name) + u"=\"...\"");
                continue;
            }
            if (value.find(u'"') != Text::npos) {
                fail(u"Bad value: " + argument +
                     u" (a quote is left in it: write a folder without a backslash before its "
                     u"closing quote)");
                continue;
            }
            if (SameName(name, u"DIR")) {
                s.Folders.push_back(value);
            } else if (SameName(name, u"LANG")) {
                if (!s.Language.empty())
                    fail(u"The switch /LANG is given twice: " + argument);
                else
                    s.Language = value;
            } else if (!s.LogFile.empty()) {
                fail(u"The switch /LOG is given twice: " + argument);
            } else {
                s.LogFile = value;
            }
            continue;
        }
        const bool known = SameName(name, u"SILENT") || SameName(name, u"VERYSILENT") ||
                           SameName(name, u"SUPPRESSMSGBOXES") || SameName(name, u"HELP") ||
                           SameName(name, u"REMOVE") || SameName(name, u"UPDATE") || name == u"?";
        if (!known) {
            fail(u"Unknown switch: " + argument);
            continue;
        }
        if (hasValue) {
            fail(u"The switch " + argument.substr(0, equals) + u" takes no value: " + argument);
            continue;
        }
        if (SameName(name, u"SILENT"))
            silent = true;
        else if (SameName(name, u"VERYSILENT"))
            verySilent = true;
        else if (SameName(name, u"SUPPRESSMSGBOXES"))
            s.SuppressMsgBoxes = true;
        else if (SameName(name, u"REMOVE"))
            s.Remove = true;
        else if (SameName(name, u"UPDATE"))
            s.Update = true;
        else
            s.Help = true;
    }
    if (s.Remove && s.Update)
        fail(u"The switches /REMOVE and /UPDATE exclude each other");
    s.Mode = verySilent ? TSetupMode::VerySilent
             : silent   ? TSetupMode::Silent
                        : TSetupMode::Interactive;
    return s;
}

Text SetupSwitchesHelp(TextView languages) {
    return u"Switches (letter case does not matter; - may stand for /):\r\n"
           u"/SILENT\tinstall showing the wizard's pages, asking nothing\r\n"
           u"/VERYSILENT\tinstall with no window\r\n"
           u"/SUPPRESSMSGBOXES\twith /SILENT or /VERYSILENT: no message box; each goes to "
           u"the log file and the exit code\r\n"
           u"/DIR=\"folder\"\tinstall into this folder instead of the terminals found (may "
           u"repeat)\r\n"
           u"/LOG=\"file\"\twrite the run's log into this file (UTF-8)\r\n"
           u"/UPDATE\tinstall only into the terminals that hold the product already\r\n"
           u"/REMOVE\tremove the product from every terminal that holds it (or from the /DIR "
           u"folders)\r\n"
           u"/LANG=tag\tthe wizard's language instead of the display language's (de, pt-BR, "
           u"zh-Hant, ...)\r\n" +
           (languages.empty() ? Text()
                              : u"\tthis wizard's languages: " + Text(languages) + u"\r\n") +
           u"/HELP, /?\tthis list\r\n"
           u"\r\n"
           u"Exit codes: 0 installed (or removed; kept files are named in the log); 1 could "
           u"not start, nothing written; 2 cancelled before the copy; 4 the copy failed (a "
           u"file could not be written or removed); 7 no terminal found and no /DIR, or with "
           u"/UPDATE and /REMOVE the product found nowhere.";
}
