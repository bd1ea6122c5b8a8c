/*
 * Judges the parts of a package from bytes and names the caller has already read, and returns
 * findings that carry a severity, a file, a line (0 for the file as a whole) and a proposed fix.
 * CheckManifests does most of the work: it maps payload files to resource names, walks the
 * manifest lines against that map, and also plans which payloads to pack and which libraries need
 * CheckLibraryMachine. CheckAppInfo and CheckAppInfoLanguages treat the branding text in the same
 * way, and CheckBanner the picture, where a file that is no JPEG raises an Exception.
 * FormatDiagnostic and CheckExitCode turn the findings into output and exit code.
 */
#include "PackChecks.h"
#include "base/Catalogue.h"
#include "base/Language.h"

#include "AppInfoEdit.h"
#include "PeResources.h"
#include "base/Exception.h"
#include "base/IniModel.h"
#include "base/Platform.h"
#include "base/TextDecode.h"
#include "install/Manifest.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>

Text Num(int64_t value) {
    return FromUtf8(std::to_string(value));
}

// Pads to six digits, so 0xC0C0C0 gives "$C0C0C0" and 0xFF gives "$0000FF". Sixteen characters
// leave room for the "$", the eight digits a 32-bit value can need and the end mark.
Text HexColour(int32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "$%06X", static_cast<unsigned>(value));
    return FromUtf8(buffer);
}

// The separators "/" and "\" are left out on purpose of this set, because the callers differ on
// them: InstallerFileName replaces both, while CheckInstallFileName splits at "\" and has its own
// message for "/".
bool RefusedInFileName(char16_t ch) {
    return ch < 0x20 || TextView(u"<>:\"|?*").find(ch) != TextView::npos;
}

// Builds a file name from the product name: "A/B: Pro. " becomes "A-B- Pro. " by replacement, then
// "A-B- Pro" by trimming, and ends as "A-B- Pro Setup.exe".
Text InstallerFileName(TextView productName) {
    Text name;
    for (char16_t ch : productName)
        name += RefusedInFileName(ch) || ch == u'/' || ch == u'\\' ? u'-' : ch;
    const size_t first = name.find_first_not_of(u' ');
    const size_t last = name.find_last_not_of(u". ");
    // Leading spaces go, but leading dots stay; trailing dots and spaces both go. A name of dots
    // alone has a first but no last, hence the two tests. When last exists, its character is no
    // space, so first cannot lie after it and the length is at least 1.
    name =
        first == Text::npos || last == Text::npos ? Text() : name.substr(first, last - first + 1);
    return name.empty() ? Text(u"Setup.exe") : name + u" Setup.exe";
}

namespace {

// The layouts a platform's terminal folders can have, each with the word the messages use.
struct TLayoutOf {
    // "new" and "old" are completed with " layout" in the messages, so they have to read well in
    // front of that word.
    TextView label;
    std::function<Text(TextView)> subfolder;
};
// MT5 has one layout and MT4 two. CheckManifests keeps one map of targets for each element, and
// the order here is the order in which messages name the folders.
std::vector<TLayoutOf> LayoutsOf(TPlatform platform) {
    if (platform == TPlatform::MT5)
        return {{u"MetaTrader 5", [](TextView t) {
                     return SubfolderForType(t, TPlatform::MT5, TFolderLayout::NewLayout);
                 }}};
    return {{u"new", [](TextView t) { return SubfolderForType(t, TFolderLayout::NewLayout); }},
            {u"old", [](TextView t) { return SubfolderForType(t, TFolderLayout::OldLayout); }}};
}

// A text between double quotes, control characters spelled out so a message stays on one
// line and shows what is really there.
Text Quoted(TextView text) {
    Text out = u"\"";
    for (char16_t ch : text) {
        // A tab comes out as {U+0009}: the high four bits give "0" and the low four "9". Two
        // digits are enough because the branch takes values below 0x20 only.
        if (ch < 0x20) {
            static const char hex[] = "0123456789ABCDEF";
            out += u"{U+00";
            out += static_cast<char16_t>(hex[ch >> 4]);
            out += static_cast<char16_t>(hex[ch & 15]);
            out += u'}';
        } else {
            out += ch;
        }
    }
    return out + u"\"";
}

Text TypeList(TPlatform platform) {
    Text out;
    for (TextView type : KnownManifestTypes(platform)) {
        if (!out.empty())
            out += u", ";
        out += type;
    }
    return out;
}

// Where a subfolder puts a file, for messages: an empty subfolder is the folder itself.
Text DescribeSubfolder(TextView subfolder) {
    return subfolder.empty() ? Text(u"the terminal folder itself") : Quoted(subfolder);
}

// Where a type puts a file in each layout of the platform, for messages: "\"MQL4\\Files\"
// (new layout) and \"experts\\files\" (old layout)", or one folder for MetaTrader 5.
Text DescribeTypeFolders(TextView type, std::span<const TLayoutOf> layouts, bool mt5) {
    // When the layouts agree, the folder is named once. The size test comes first because a single
    // layout agrees with itself and would otherwise be described as "both layouts".
    if (layouts.size() > 1 &&
        std::all_of(layouts.begin(), layouts.end(), [&](const TLayoutOf& layout) {
            return layout.subfolder(type) == layouts.front().subfolder(type);
        }))
        return DescribeSubfolder(layouts.front().subfolder(type)) + u" (both layouts)";
    Text out;
    for (const TLayoutOf& layout : layouts)
        out += (out.empty() ? u"" : u" and ") + DescribeSubfolder(layout.subfolder(type)) +
               (mt5 ? Text() : u" (" + Text(layout.label) + u" layout)");
    return out;
}

// The kinds of file the terminal reads from one place only, by their extension.
struct TPlacedKind {
    TextView extension;
    TextView type;
    TextView what;
    TextView uses; // what the terminal does with them from their folder
};
// The last two columns are pieces of a sentence in CheckManifests: "is a sound (.wav)" and "the
// terminal plays sounds only from". A new row has to fit both places. The extensions are compared
// without regard to letter case.
constexpr TPlacedKind kPlacedKinds[] = {
    {u".tpl", u"template", u"a chart template", u"offers templates"},
    {u".wav", u"sound", u"a sound", u"plays sounds"}};

// Compares exactly, since letter case and spaces count in a manifest type. CheckManifests looks
// for near misses in a separate step, to give them a better message.
bool IsKnownType(TextView type, TPlatform platform) {
    const auto types = KnownManifestTypes(platform);
    return std::find(types.begin(), types.end(), type) != types.end();
}

bool EndsWithIgnoringCase(TextView name, TextView ending) {
    // The size test has to come first: for a name shorter than the ending the unsigned subtraction
    // would wrap and substr would throw.
    return name.size() >= ending.size() &&
           UpperCase(name.substr(name.size() - ending.size())) == UpperCase(ending);
}

bool StartsWith(std::span<const uint8_t> bytes, std::initializer_list<uint8_t> mark) {
    return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
}

bool HasByteOrderMark(std::span<const uint8_t> bytes) {
    return StartsWith(bytes, {0xEF, 0xBB, 0xBF}) || StartsWith(bytes, {0xFF, 0xFE}) ||
           StartsWith(bytes, {0xFE, 0xFF});
}

// The 1-based line that a position of the text lies on: CR LF, lone CR and lone LF each end
// a line, as the decoder splits them.
template <typename Unit> int LineAt(std::span<const Unit> units, size_t position) {
    int line = 1;
    for (size_t i = 0; i < position && i < units.size(); ++i) {
        if (units[i] == '\n' ||
            (units[i] == '\r' && !(i + 1 < units.size() && units[i + 1] == '\n')))
            ++line;
    }
    return line;
}

// The length of the well-made UTF-8 sequence at i, or 0.
size_t Utf8SequenceAt(std::span<const uint8_t> bytes, size_t i) {
    // The caller has to pass an i below the size. An ASCII byte is a sequence of length 1, so 0 is
    // left to mean malformed.
    const uint8_t b = bytes[i];
    size_t length = 0;
    uint32_t cp = 0;
    uint32_t min = 0;
    if (b < 0x80)
        return 1;
    if ((b & 0xE0) == 0xC0) {
        // min is the smallest code point that needs this many bytes. It serves to refuse overlong
        // forms: C0 80 decodes to 0, which is below 0x80.
        length = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the data counts as malformed; without this test the loop
    // below would read past the span.
    if (i + length > bytes.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((bytes[i + k] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: C3 A9 starts with 3, and (3 << 6) | 0x29 gives
        // 0xE9.
        cp = (cp << 6) | (bytes[i + k] & 0x3F);
    }
    // Besides overlong forms this refuses values above the Unicode range and the surrogates, which
    // belong to UTF-16 and are not valid in UTF-8.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

// Keeps zero characters in the result, because CheckTextEncoding searches it for them. A single
// byte left at the end is dropped, and i + 1 in the loop test keeps an empty span from wrapping.
Text DecodeUtf16Raw(std::span<const uint8_t> bytes, bool bigEndian) {
    Text out;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        out += static_cast<char16_t>(bigEndian ? (bytes[i] << 8) | bytes[i + 1]
                                               : bytes[i] | (bytes[i + 1] << 8));
    return out;
}

TDiagnostic Warning(const Text& file, int line, Text message, Text fix) {
    return {TSeverity::Warning, file, line, std::move(message), std::move(fix)};
}

TDiagnostic Error(const Text& file, int line, Text message, Text fix) {
    return {TSeverity::Error, file, line, std::move(message), std::move(fix)};
}

// A payload file's path for messages, with the separator the folder's own text uses.
Text JoinLabel(const Text& folder, const Text& name) {
    if (folder.empty())
        return name;
    const char16_t last = folder.back();
    if (last == u'\\' || last == u'/')
        return folder + name;
    // The slash is used only when the folder has "/" and no "\": "in/payload" and "a.ex4" give
    // "in/payload/a.ex4". A folder without separators, or with both kinds, gets the backslash.
    const bool slashes = folder.find(u'/') != Text::npos && folder.find(u'\\') == Text::npos;
    return folder + (slashes ? u'/' : u'\\') + name;
}

// Findings of the files in the order given, each file's in line order with those of the
// file as a whole after them; findings of other files (the payload folder's) last. Stable,
// so one line's findings keep their order.
void SortFindings(std::vector<TDiagnostic>& findings, std::span<const Text> files) {
    // The rank is the file's position in the list. A file that is not listed gets the list's size,
    // which puts payload findings behind those of the manifests.
    const auto rank = [files](const TDiagnostic& d) {
        return static_cast<size_t>(std::find(files.begin(), files.end(), d.file) - files.begin());
    };
    std::stable_sort(findings.begin(), findings.end(),
                     [&rank](const TDiagnostic& a, const TDiagnostic& b) {
                         const auto key = [&rank](const TDiagnostic& d) {
                             return std::pair{rank(d), d.line == 0 ? INT_MAX : d.line};
                         };
                         return key(a) < key(b);
                     });
}

// One file is passed on as a span of length 1. It points at the caller's Text, which outlives the
// call.
void SortFindings(std::vector<TDiagnostic>& findings, const Text& file) {
    SortFindings(findings, std::span<const Text>(&file, 1));
}

void SortFindings(std::vector<TDiagnostic>& findings, std::span<const TManifestFile> manifests) {
    std::vector<Text> files;
    for (const TManifestFile& manifest : manifests)
        files.push_back(manifest.file);
    SortFindings(findings, files);
}

constexpr TextView kNameFix = u"write the file name relative to the type's subfolder, with \"\\\" "
                              u"between folders, as in Sub\\Name.ex4";

} // namespace

// Gives "LIST:3: error: ..." for a finding with a line and "LIST: error: ..." for one without. The
// fix, if there is one, follows on an indented line of its own.
Text FormatDiagnostic(const TDiagnostic& d) {
    Text out = d.file;
    if (d.line > 0)
        out += u":" + Num(d.line);
    out += d.severity == TSeverity::Error ? u": error: " : u": warning: ";
    out += d.message;
    if (!d.fix.empty())
        out += u"\n    fix: " + d.fix;
    return out;
}

bool HasErrors(std::span<const TDiagnostic> diagnostics) {
    return std::any_of(diagnostics.begin(), diagnostics.end(),
                       [](const TDiagnostic& d) { return d.severity == TSeverity::Error; });
}

// Errors give 1 whether strict is set or not. Warnings give 1 only with strict, and an empty list
// gives 0 either way.
int CheckExitCode(std::span<const TDiagnostic> diagnostics, bool strict) {
    if (HasErrors(diagnostics))
        return 1;
    return strict && !diagnostics.empty() ? 1 : 0;
}

std::span<const TextView> KnownManifestTypes(TPlatform platform) {
    return ManifestTypes(platform);
}

// The first matching row decides, so "Chart.TPL" gives "template". Nothing is returned for other
// extensions, which the caller reads as no fixed place.
std::optional<TextView> TypeForFileKind(TextView fileName) {
    for (const TPlacedKind& kind : kPlacedKinds)
        if (EndsWithIgnoringCase(fileName, kind.extension))
            return kind.type;
    return std::nullopt;
}

// MT5 terminals are 64-bit here and MT4 terminals 32-bit. CheckLibraryMachine takes both the
// wanted machine and the advice about the other platform from this rule.
uint16_t PlatformMachine(TPlatform platform) {
    return platform == TPlatform::MT5 ? kMachineAmd64 : kMachineI386;
}

std::optional<TDiagnostic> CheckLibraryMachine(const TLibraryEntry& library,
                                               std::span<const uint8_t> bytes) {
    const std::optional<uint16_t> machine = PeMachine(bytes);
    const uint16_t wanted = PlatformMachine(library.platform);
    // Bytes in which PeMachine finds no machine give no finding; this check speaks only about a
    // machine that is known and differs from the wanted one.
    if (!machine || *machine == wanted)
        return std::nullopt;
    const TPlatform other = library.platform == TPlatform::MT5 ? TPlatform::MT4 : TPlatform::MT5;
    Text fix = u"list the " + MachineName(wanted) + u" build of the DLL here";
    // The advice to move the DLL to the other manifest is added only if that platform can load it.
    // An x64 DLL in LIST is pointed to LIST5, while a DLL for a third machine gets only the first
    // half.
    if (*machine == PlatformMachine(other))
        fix += u", and this one in " + Text(ManifestResourceName(other)) + u" for " +
               Text(PlatformName(other));
    return TDiagnostic{TSeverity::Error, library.listFile, library.line,
                       u"the library \"" + library.fileName + u"\" is a DLL for " +
                           MachineName(*machine) + u", but " +
                           Text(PlatformName(library.platform)) + u" loads only " +
                           MachineName(wanted) + u" DLLs: its programs cannot use it",
                       fix};
}

// Needs the whole text to be well-formed and at least one character beyond ASCII. Pure ASCII and
// empty text give false, since they read the same in the ANSI code page. One malformed sequence is
// enough to take the text for ANSI.
bool LooksLikeUtf8WithoutMark(std::span<const uint8_t> bytes) {
    if (HasByteOrderMark(bytes))
        return false;
    bool nonAscii = false;
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = Utf8SequenceAt(bytes, i);
        if (length == 0)
            return false;
        nonAscii = nonAscii || length > 1;
        // length is at least 1 here because 0 has already returned, so the loop moves on and ends
        // exactly at the size.
        i += length;
    }
    return nonAscii;
}

// Gives at most one finding. The order of the tests matters: a byte-order mark settles the
// encoding, then a zero byte is looked for, and the UTF-8 guess comes last, because a zero byte is
// well-formed UTF-8 and would not stop it.
std::vector<TDiagnostic> CheckTextEncoding(const Text& file, std::span<const uint8_t> bytes) {
    std::vector<TDiagnostic> out;
    const Text zeroFix = u"save the file again as plain text; a zero character belongs in no "
                         u"text file";

    if (HasByteOrderMark(bytes)) {
        Text text;
        if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) {
            const auto body = bytes.subspan(3);
            text = FromUtf8({reinterpret_cast<const char*>(body.data()), body.size()});
        } else {
            // The big-endian mark is FE FF and the little-endian one FF FE. The UTF-8 mark is
            // dealt with above, so the first byte is enough to tell the two apart.
            text = DecodeUtf16Raw(bytes.subspan(2), bytes[0] == 0xFE);
        }
        const size_t nul = text.find(u'\0');
        // A zero character followed by nothing but spaces and control characters costs the reader
        // no text, so it is let pass.
        if (nul != Text::npos && TrimControl(TextView(text).substr(nul)).size() > 0)
            out.push_back(Warning(file, LineAt(std::span<const char16_t>(text), nul),
                                  u"a zero character ends the text here: the wizard reads "
                                  u"nothing after it",
                                  zeroFix));
        return out;
    }

    const auto zero = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    if (zero != bytes.end()) {
        const size_t at = static_cast<size_t>(zero - bytes.begin());
        // The same allowance for bytes: zeros, control characters and spaces after the first zero
        // are no loss, so a file padded with zeros at the end gives no warning.
        const bool more = std::any_of(zero, bytes.end(), [](uint8_t b) { return b > 0x20; });
        if (!more)
            return out;
        const auto zeros = std::count(bytes.begin(), bytes.end(), uint8_t{0});
        // Latin text in UTF-16 has a zero in every second byte, starting at offset 1
        // (little-endian) or 0 (big-endian). "AB" as 41 00 42 00 has its first zero at 1 and 2
        // zeros, and 2 * 4 >= 4 holds. Asking for a quarter and not a half leaves room for
        // characters without a zero byte.
        const bool utf16 = at <= 1 && static_cast<size_t>(zeros) * 4 >= bytes.size();
        if (utf16)
            out.push_back(Warning(file, LineAt(bytes, at),
                                  u"UTF-16 without a byte-order mark: the wizard reads it as "
                                  u"ANSI text, which ends at the first zero byte, so it reads "
                                  u"nearly nothing",
                                  u"save the file as UTF-16 LE with a byte-order mark, or as "
                                  u"UTF-8 with a byte-order mark"));
        else
            out.push_back(Warning(file, LineAt(bytes, at),
                                  u"a zero byte ends the text here: the wizard reads nothing "
                                  u"after it",
                                  zeroFix));
        return out;
    }

    if (LooksLikeUtf8WithoutMark(bytes)) {
        // The search succeeds, since LooksLikeUtf8WithoutMark has found a multi-byte sequence. As
        // the text is well-formed up to there, the first high byte is a lead byte and the length
        // below is not 0.
        const auto high =
            std::find_if(bytes.begin(), bytes.end(), [](uint8_t b) { return b >= 0x80; });
        const size_t at = static_cast<size_t>(high - bytes.begin());
        const size_t length = Utf8SequenceAt(bytes, at);
        // The first affected character serves as the example in the message, decoded both ways:
        // the bytes C3 A9 are one character in UTF-8 and two in a single-byte ANSI code page.
        const std::string_view sequence(reinterpret_cast<const char*>(&bytes[at]), length);
        out.push_back(Warning(
            file, LineAt(bytes, at),
            u"UTF-8 without a byte-order mark, with non-ASCII characters: the wizard reads it "
            u"in the ANSI code page, so " +
                Quoted(FromUtf8(sequence)) + u" becomes " + Quoted(DecodeAnsi(sequence)),
            u"save the file as UTF-8 with a byte-order mark (\"UTF-8 with BOM\") or as UTF-16 "
            u"LE with a byte-order mark"));
    }
    return out;
}

bool IsWizardResourceName(TextView name) {
    const Text upper = UpperCase(name);
    return upper == u"APPINFO" || upper == u"LIST" || upper == u"LIST5" || upper == u"BANNER";
}

bool IsDeviceName(TextView level) {
    // Windows maps these names to devices whatever extension follows and whatever spaces
    // end the base name.
    Text base(level.substr(0, level.find(u'.')));
    // "nul.txt" is cut to "nul" at the first dot, and "COM1 .log" first to "COM1 " and then to
    // "COM1". Only then can the base name be compared with the device names.
    while (!base.empty() && base.back() == u' ')
        base.pop_back();
    base = UpperCase(base);
    if (base == u"CON" || base == u"PRN" || base == u"AUX" || base == u"NUL" || base == u"CONIN$" ||
        base == u"CONOUT$")
        return true;
    // Exactly four characters with a final digit from 1 to 9: "COM1" and "lpt9" match, "COM0" and
    // "COM10" do not. The size test also makes base[3] valid.
    return base.size() == 4 && (base.starts_with(u"COM") || base.starts_with(u"LPT")) &&
           base[3] >= u'1' && base[3] <= u'9';
}

// Returns one finding at most. An error returns at once, while a warning is kept until the whole
// name has been walked, so that an error further on takes its place.
std::optional<TNameFinding> CheckInstallFileName(TextView name) {
    const auto error = [](Text message, TextView fix = kNameFix) {
        return TNameFinding{TSeverity::Error, std::move(message), Text(fix)};
    };
    if (name.empty())
        return error(u"no file name after the resource name",
                     u"write the file name after the resource name and one space");
    // Has to stand before the test for a single leading separator, which would match network paths
    // too and give them the less exact message.
    if (name.starts_with(u"\\\\") || name.starts_with(u"//"))
        return error(u"the file name " + Quoted(name) +
                     u" is a network path: the wizard would write outside the terminal's "
                     u"folder");
    if (name[0] == u'\\' || name[0] == u'/')
        return error(u"the file name " + Quoted(name) +
                     u" is absolute: the wizard would write outside the terminal's folder");
    // Has to stand before the character loop, which refuses ":" anyway but could not say that a
    // drive is meant. "1:x" is no drive and falls through to that general refusal.
    if (name.size() >= 2 && name[1] == u':' &&
        ((name[0] >= u'A' && name[0] <= u'Z') || (name[0] >= u'a' && name[0] <= u'z')))
        return error(u"the file name " + Quoted(name) +
                     u" holds a drive letter: the wizard would write outside the terminal's "
                     u"folder");
    for (char16_t ch : name) {
        // Tested before RefusedInFileName, which covers control characters as well, so that they
        // get a message of their own. When the loop is through, "\" is the only separator left in
        // the name.
        if (ch < 0x20)
            return error(u"the file name " + Quoted(name) +
                         u" holds a control character, which Windows refuses in file names");
        if (ch == u'/')
            return error(u"the file name " + Quoted(name) +
                         u" holds \"/\": the installer makes folders only at \"\\\"");
        if (RefusedInFileName(ch))
            return error(u"the file name " + Quoted(name) + u" holds " + Quoted(TextView(&ch, 1)) +
                         u", which Windows refuses in file names");
    }

    std::optional<TNameFinding> warning;
    if (name[0] == u' ')
        warning = TNameFinding{TSeverity::Warning,
                               u"the file name " + Quoted(name) +
                                   u" begins with a space (two spaces after the resource name?)",
                               u"leave one space between the resource name and the file name"};
    size_t start = 0;
    for (;;) {
        // Walks the name level by level. In "Sub\Name.ex4" the first turn has start 0 and end 3,
        // the second start 4 and end 12, which is the size and marks the last level. min turns the
        // npos of a missing separator into that size.
        const size_t end = std::min(name.find(u'\\', start), name.size());
        const TextView level = name.substr(start, end - start);
        const bool last = end == name.size();
        // Has to come before the tests below, as back() needs a character. "Sub\" gets here with
        // start equal to the size, so the empty level is the last one and the message speaks of a
        // folder.
        if (level.empty())
            return error(last ? u"the file name " + Quoted(name) +
                                    u" ends in \"\\\": it names a folder, not a file"
                              : u"the file name " + Quoted(name) +
                                    u" holds an empty folder name (\"\\\\\")");
        if (level == u"..")
            return error(u"the file name " + Quoted(name) +
                         u" climbs out of its subfolder with \"..\": the wizard could write "
                         u"outside the terminal's folder");
        if (level == u".")
            return error(u"the file name " + Quoted(name) + u" uses \".\" as a folder name");
        if (IsDeviceName(level))
            return error(u"the file name " + Quoted(name) + u" uses " + Quoted(level) +
                             u", the name of a Windows device",
                         u"choose another name; CON, PRN, AUX, NUL, COM1-9 and LPT1-9 are "
                         u"devices, with any extension");
        // "." and ".." have returned above, so a trailing dot here belongs to a real name. An
        // earlier warning is kept, because one finding for a name is all the caller takes.
        if (!warning && (level.back() == u'.' || level.back() == u' '))
            warning = TNameFinding{TSeverity::Warning,
                                   u"the name " + Quoted(level) + u" in " + Quoted(name) +
                                       u" ends in \".\" or a space, which Windows drops: the "
                                       u"file is written under another name",
                                   u"remove the trailing dots and spaces"};
        if (last)
            break;
        start = end + 1;
    }
    return warning;
}

// Works in passes: the encodings, the payload folder, the lines of each manifest, and last the
// payloads no line named. The report carries the plan beside the findings, and the plan is filled
// even when there are errors, so a caller has to look at the findings before it packs.
TManifestReport CheckManifests(std::span<const TManifestFile> manifests, const Text& payloadFolder,
                               std::span<const Text> payloadFiles) {
    TManifestReport report;
    auto& out = report.diagnostics;
    for (const TManifestFile& manifest : manifests) {
        const auto encoding = CheckTextEncoding(manifest.file, manifest.bytes);
        out.insert(out.end(), encoding.begin(), encoding.end());
    }

    // The payload folder: one resource per file, named by the file's name in upper case.
    std::map<Text, Text> byResource;
    // Resource names that more than one payload file claims. Manifest lines that use them are not
    // planned, since it is open which file is meant, and they get no message about a missing file
    // either.
    std::set<Text> ambiguous;
    for (const Text& name : payloadFiles) {
        const Text resource = UpperCase(name);
        // emplace keeps the first file of a resource name, so a third file with that name is also
        // reported against the first. "ea1" and "EA1" both give EA1.
        if (auto [it, added] = byResource.emplace(resource, name); !added) {
            out.push_back(Error(JoinLabel(payloadFolder, name), 0,
                                u"the payload files " + Quoted(it->second) + u" and " +
                                    Quoted(name) + u" give the same resource name " +
                                    Quoted(resource),
                                u"keep only one of them: resource names ignore letter case"));
            ambiguous.insert(resource);
        }
        if (IsWizardResourceName(resource))
            out.push_back(Error(JoinLabel(payloadFolder, name), 0,
                                u"a payload named " + Quoted(name) +
                                    u" would replace the wizard's own resource " + resource,
                                u"rename the file and the manifest lines that name it"));
    }

    // Resource names already planned, shared by the manifests: a payload that both LIST and LIST5
    // use is planned once.
    std::set<Text> named;
    for (const TManifestFile& manifest : manifests) {
        const Text& listFile = manifest.file;
        const TPlatform platform = manifest.platform;
        const bool mt5 = platform == TPlatform::MT5;
        const std::vector<TLayoutOf> layouts = LayoutsOf(platform);
        // Where a type outside the table goes, for messages.
        const Text unknownGoes = mt5 ? Text(u"to \"MQL5\"")
                                     : Text(u"to \"MQL4\" (new layout) or the terminal folder "
                                            u"itself (old layout)");
        // One map for each layout, from the upper-case target path to the line that first wrote
        // it. It is new for each manifest, so the same path in LIST and LIST5 is no clash.
        std::vector<std::map<Text, int>> targets(layouts.size());
        int entries = 0;
        const std::vector<Text> lines = DecodeLines(manifest.bytes);
        const Text lineFix =
            mt5 ? Text(u"write type:resource file name, as in ea:ea1 My Expert.ex5")
                : Text(u"write type:resource file name, as in ea:ea1 My "
                       u"Expert.ex4");
        for (size_t i = 0; i < lines.size(); ++i) {
            const Text& line = lines[i];
            const int n = static_cast<int>(i + 1);
            if (line.empty())
                continue; // the installer skips empty lines
            // Counted before the line is judged: a manifest whose lines are all faulty gets their
            // findings, but not the one that it names no file.
            ++entries;
            if (line.find_first_not_of(u' ') == Text::npos) {
                out.push_back(Error(listFile, n,
                                    u"a line of spaces only: the wizard takes it for an entry "
                                    u"without a resource and stops installing",
                                    u"delete the line"));
                continue;
            }

            const TManifestEntry entry = ParseManifestLine(line);
            // The positions in the raw line are needed beside the parsed entry, because an empty
            // type or resource name does not show which separator was missing.
            const size_t colon = line.find(u':');
            const size_t space = line.find(u' ');
            // This and the unknown type are only warnings and the checks go on, because such a
            // line is still installed, merely in the fallback folder.
            if (colon == Text::npos) {
                out.push_back(Warning(listFile, n,
                                      u"no \":\" in the line: the type is empty, so the file "
                                      u"goes " +
                                          unknownGoes,
                                      lineFix));
            } else if (!IsKnownType(entry.type, platform)) {
                // Looks for a type that differs only in letter case or surrounding spaces:
                // "Template" and "template" both become "TEMPLATE". For such a near miss the
                // message can name the folder the author of the line expected.
                const Text loose = UpperCase(TrimControl(entry.type));
                const auto types = KnownManifestTypes(platform);
                const auto near = std::find_if(types.begin(), types.end(), [&](TextView known) {
                    return UpperCase(known) == loose;
                });
                if (near != types.end()) {
                    const Text instead = DescribeTypeFolders(*near, layouts, mt5);
                    out.push_back(Warning(
                        listFile, n,
                        u"the type " + Quoted(entry.type) + u" is not " + Quoted(*near) +
                            u": letter case and spaces count, so the file goes where an "
                            u"unknown type goes (" +
                            (mt5 ? Text(u"\"MQL5\"")
                                 : Text(u"\"MQL4\", or the terminal folder itself in the old "
                                        u"layout")) +
                            u") instead of " + instead,
                        u"write the type exactly as " + Quoted(*near)));
                } else {
                    out.push_back(Warning(listFile, n,
                                          u"the type " + Quoted(entry.type) +
                                              u" is not in the type table: the file goes " +
                                              unknownGoes,
                                          u"use one of " + TypeList(platform)));
                }
            }

            // With the parts cut in the wrong places, findings about the resource and the file
            // name would mislead, so the line ends here after one error.
            if (colon != Text::npos && space != Text::npos && space < colon) {
                out.push_back(Error(listFile, n,
                                    u"a space before the first \":\": the line splits into "
                                    u"type " +
                                        Quoted(entry.type) + u", resource " +
                                        Quoted(entry.resourceName) + u" and file name " +
                                        Quoted(entry.fileName),
                                    lineFix + u", no space before the \":\""));
                continue;
            }

            if (entry.resourceName.empty()) {
                // Two mistakes leave the resource name empty. Without a space the whole line was
                // read as a file name; with one, nothing stood between ":" and the space.
                if (space == Text::npos)
                    out.push_back(Error(listFile, n,
                                        u"no space in the line: the whole line is taken for the "
                                        u"file name and the resource name is empty",
                                        lineFix));
                else
                    out.push_back(Error(listFile, n,
                                        u"an empty resource name: nothing stands between \":\" "
                                        u"and the space",
                                        lineFix));
                continue;
            }
            // The first character can be read because an empty name has left the loop above.
            // Neither this error nor a missing payload ends the line: the file name does not
            // depend on them and is checked in the same run.
            if (entry.resourceName[0] == u'#') {
                out.push_back(Error(listFile, n,
                                    u"the resource name " + Quoted(entry.resourceName) +
                                        u" begins with \"#\", which Windows reads as a resource "
                                        u"number: the wizard never finds it",
                                    u"rename the payload file and the resource name without "
                                    u"\"#\""));
            } else {
                const Text resource = UpperCase(entry.resourceName);
                const auto file = byResource.find(resource);
                if (file == byResource.end()) {
                    out.push_back(Error(listFile, n,
                                        u"no file in the payload folder provides the resource " +
                                            Quoted(entry.resourceName),
                                        u"add the file " +
                                            Quoted(JoinLabel(payloadFolder, entry.resourceName)) +
                                            u", or correct the resource name"));
                } else if (!ambiguous.contains(resource)) {
                    // insert succeeds the first time a resource is named, and the plan grows at
                    // that moment. This happens before the file name is checked, so a line with a
                    // refused file name still counts as naming its payload.
                    if (named.insert(resource).second)
                        report.payloads.push_back({resource, file->second, {}});
                    // The search finds an element, because named and report.payloads grow
                    // together. The reference is taken after the push_back, which could have moved
                    // the elements.
                    auto& planned = *std::find_if(
                        report.payloads.begin(), report.payloads.end(),
                        [&](const TPlannedPayload& p) { return p.resourceName == resource; });
                    // Collects the different ways the manifests write one resource name: lines
                    // with "ea1", "EA1" and "ea1" again leave two spellings under EA1.
                    if (std::find(planned.spellings.begin(), planned.spellings.end(),
                                  entry.resourceName) == planned.spellings.end())
                        planned.spellings.push_back(entry.resourceName);
                    // Recorded for each line and not for each payload: the same DLL listed in LIST
                    // and LIST5 has to fit two machines, and CheckLibraryMachine needs the
                    // platform and line of each use.
                    if (entry.type == u"library")
                        report.libraries.push_back(
                            {platform, listFile, n, entry.fileName, resource});
                }
            }

            if (const auto finding = CheckInstallFileName(entry.fileName)) {
                // An error ends the line, as the checks below compare the file name and its
                // target. A warning lets them run.
                out.push_back({finding->severity, listFile, n, finding->message, finding->fix});
                if (finding->severity == TSeverity::Error)
                    continue;
            }
            // A compiled program of the other platform: its terminal cannot run it.
            const TextView wrong = mt5 ? u".ex4" : u".ex5";
            // Goes by the ending of the installed name, not of the payload file. In LIST ".ex5" is
            // wrong and in LIST5 ".ex4"; letter case is ignored.
            if (EndsWithIgnoringCase(entry.fileName, wrong)) {
                const TPlatform other = mt5 ? TPlatform::MT4 : TPlatform::MT5;
                out.push_back(Error(
                    listFile, n,
                    Quoted(entry.fileName) + u" is a " + Text(PlatformName(other)) + u" program (" +
                        Text(wrong) + u"), but " + Text(ManifestResourceName(platform)) +
                        u" lists the files of " + Text(PlatformName(platform)) +
                        u" terminals, which cannot run it",
                    u"move the line to " + Text(ManifestResourceName(other)) + u", or list the " +
                        (mt5 ? u".ex5" : u".ex4") + u" build of the program here"));
            }
            // A template or a sound under another type of the table lands where the terminal
            // does not look for it, unless one of the package's programs loads it from there.
            for (const TPlacedKind& kind : kPlacedKinds)
                if (TypeForFileKind(entry.fileName) == kind.type && entry.type != kind.type &&
                    IsKnownType(entry.type, platform))
                    out.push_back(Warning(
                        listFile, n,
                        Quoted(entry.fileName) + u" is " + Text(kind.what) + u" (" +
                            Text(kind.extension) + u"), but the type " + Quoted(entry.type) +
                            u" puts it into " + DescribeTypeFolders(entry.type, layouts, mt5) +
                            u": the terminal " + Text(kind.uses) + u" only from " +
                            DescribeTypeFolders(kind.type, layouts, mt5),
                        u"list it as " + Text(kind.type) + u":" + entry.resourceName + u" " +
                            entry.fileName +
                            u", unless a program of the package loads it "
                            u"from where it is"));
            for (size_t k = 0; k < layouts.size(); ++k) {
                Text target = layouts[k].subfolder(entry.type);
                // An empty subfolder means the terminal folder itself, so the name stands alone
                // there and gets no leading separator.
                target += (target.empty() ? u"" : u"\\") + entry.fileName;
                const auto [it, added] = targets[k].emplace(UpperCase(target), n);
                if (!added) {
                    out.push_back(Warning(listFile, n,
                                          u"writes the same file as line " + Num(it->second) +
                                              u" (" + Quoted(target) + u" in the " +
                                              Text(layouts[k].label) +
                                              u" layout): the later line replaces it",
                                          u"give one of the two files another name or type"));
                    // Two lines of the same type and name clash in both layouts; one finding for
                    // the line is enough.
                    break;
                }
            }
        }

        if (entries == 0)
            out.push_back(Warning(listFile, 0,
                                  u"the manifest names no file: the wizard installs nothing" +
                                      Text(mt5 ? u" into MetaTrader 5 terminals" : u""),
                                  lineFix));
    }
    for (const Text& name : payloadFiles) {
        const Text resource = UpperCase(name);
        if (!named.contains(resource))
            out.push_back(
                Warning(JoinLabel(payloadFolder, name), 0,
                        u"no manifest line names " + Quoted(name) + u": the file is not packed",
                        u"add a line such as file:" + name +
                            u" <file name> to the manifest, or remove the file"));
    }
    // The findings were gathered pass by pass, so they are put into manifest and line order at the
    // end.
    SortFindings(out, manifests);
    return report;
}

// The form for a single MT4 manifest. The span of one element points at the local manifest, which
// lives until the call returns.
TManifestReport CheckManifest(const Text& listFile, std::span<const uint8_t> listBytes,
                              const Text& payloadFolder, std::span<const Text> payloadFiles) {
    const TManifestFile manifest{TPlatform::MT4, listFile, listBytes};
    return CheckManifests({&manifest, 1}, payloadFolder, payloadFiles);
}

namespace {

std::vector<TDiagnostic> AppInfoFindings(const Text& file, std::span<const uint8_t> bytes) {
    std::vector<TDiagnostic> out = CheckTextEncoding(file, bytes);
    const std::vector<Text> lines = DecodeLines(bytes);
    const IniModel ini(lines);

    // Sections are kept one by one as they occur and not merged by name, because a repeated
    // [General] has to be told apart from the last one.
    struct TSection {
        int line;
        Text upperName;
        std::vector<std::pair<int, Text>> lines; // line number, trimmed text
    };
    std::vector<TSection> sections;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int n = static_cast<int>(i + 1);
        const Text line = TrimControl(lines[i]);
        if (line.empty() || line[0] == u';')
            continue;
        if (const std::optional<Text> name = IniSectionName(line)) {
            sections.push_back({n, UpperCase(*name), {}});
            continue;
        }
        // No header has been seen yet, so back() would have no section to return.
        if (sections.empty())
            out.push_back(Warning(file, n, u"a line before any [section]: the wizard ignores it",
                                  u"move it below the [General] line"));
        else
            sections.back().lines.emplace_back(n, line);
    }

    const Text general = UpperCase(u"General");
    const auto last = std::find_if(sections.rbegin(), sections.rend(),
                                   [&](const TSection& s) { return s.upperName == general; });
    // Shared by two findings, the missing section and the one without keys, which have the same
    // effect.
    const Text absentEffect = u"every text is empty, the labels are black and the banner "
                              u"labels get the platform's default font size (the keys' "
                              u"defaults do not apply)";
    if (last == sections.rend()) {
        out.push_back(Warning(file, 0, u"no [General] section: " + absentEffect,
                              u"put [General] on the first line and the keys below it"));
        return out;
    }
    // it runs forward and last is a reverse iterator, so they cannot be compared directly; the
    // addresses of the sections can. The loop stops before the last [General], and each earlier
    // one gets a warning that names its line.
    for (auto it = sections.begin(); &*it != &*last; ++it)
        if (it->upperName == general)
            out.push_back(Warning(file, it->line,
                                  u"another [General] section follows on line " + Num(last->line) +
                                      u": only the last one is read",
                                  u"merge the two sections into one"));
    if (last->lines.empty()) {
        out.push_back(Warning(file, last->line,
                              u"the [General] section holds no keys, so it counts as missing: " +
                                  absentEffect,
                              u"put the keys below this line"));
        return out;
    }

    Text keyList;
    for (const TAppInfoKey& key : AppInfoKeys())
        keyList += (keyList.empty() ? u"" : u", ") + Text(key.name);

    // Filled in line order, so the line numbers of a key ascend and the last of them is the one
    // whose value counts. Unknown keys are not entered.
    std::map<Text, std::vector<int>> seen; // upper-case key -> lines, in order
    for (const auto& [n, line] : last->lines) {
        const size_t eq = line.find(u'=');
        if (eq == Text::npos) {
            out.push_back(Warning(file, n, u"no \"=\" in the line: the wizard ignores it",
                                  u"write Key=Value"));
            continue;
        }
        const Text key = TrimControl(TextView(line).substr(0, eq));
        const bool known = std::ranges::any_of(AppInfoKeys(), [&](const TAppInfoKey& k) {
            return UpperCase(k.name) == UpperCase(key);
        });
        if (!known)
            out.push_back(Warning(file, n,
                                  u"unknown key " + Quoted(key) + u": the wizard ignores it",
                                  u"check the spelling; the keys are " + keyList));
        else
            seen[UpperCase(key)].push_back(n);
    }

    for (const TAppInfoKey& key : AppInfoKeys()) {
        const auto found = seen.find(UpperCase(key.name));
        if (found == seen.end())
            continue;
        const std::vector<int>& at = found->second;
        for (size_t k = 0; k + 1 < at.size(); ++k)
            out.push_back(Warning(file, at[k],
                                  Text(key.name) + u" is given again on line " + Num(at.back()) +
                                      u": the later value counts",
                                  u"keep one line for each key"));
        const Text value = ini.ReadString(u"General", key.name, u"");
        // A default in the table marks an integer key. The branch for text keys below is reached
        // only without one.
        if (key.integerDefault) {
            // The wizard's own reader, asked with two defaults: they differ only when it
            // falls back to the default.
            if (ini.ReadInteger(u"General", key.name, 0) !=
                ini.ReadInteger(u"General", key.name, 1)) {
                const int32_t def = *key.integerDefault;
                Text shown = Num(def);
                // Large defaults are colours and easier to recognise in hexadecimal: 12632256 is
                // followed by ($C0C0C0), while 0 and 13 stand alone.
                if (def > 0xFF)
                    shown += u" (" + HexColour(def) + u")";
                out.push_back(Warning(file, at.back(),
                                      Text(key.name) + u" = " + Quoted(value) +
                                          u" is no integer the wizard can read: it uses the "
                                          u"default " +
                                          shown,
                                      u"write a decimal number such as 15, or a colour in "
                                      u"hexadecimal such as $808080 or 0x808080 (blue, green, "
                                      u"red)"));
            }
        } else if ((key.name == u"ProductName" || key.name == u"ProductLicense") &&
                   value.find_first_of(u"'\"") != Text::npos) {
            out.push_back(Warning(file, at.back(),
                                  Text(key.name) + u" holds a quote (' or \"): the page texts "
                                                   u"are not wrapped after it, so their lines "
                                                   u"run past the page",
                                  u"leave ' and \" out of ProductName and ProductLicense"));
        }
    }
    return out;
}

} // namespace

std::vector<TDiagnostic> CheckAppInfo(const Text& file, std::span<const uint8_t> bytes) {
    std::vector<TDiagnostic> out = AppInfoFindings(file, bytes);
    SortFindings(out, file);
    return out;
}

// Checks the language sections against the tags given and the texts in them against the English
// source. The lines are read once from top to bottom, so the findings are already in line order
// and need no sorting.
std::vector<TDiagnostic> CheckAppInfoLanguages(const Text& file, std::span<const uint8_t> bytes,
                                               std::span<const std::string> languages) {
    std::vector<TDiagnostic> out;
    const std::vector<Text> lines = DecodeLines(bytes);
    Text tags;
    for (const std::string& tag : languages)
        tags += (tags.empty() ? u"" : u", ") + FromUtf8(tag);
    std::string textsOf; // the tag of the [Texts.<tag>] section the lines are in
    for (size_t i = 0; i < lines.size(); ++i) {
        const int n = static_cast<int>(i + 1);
        const Text line = TrimControl(lines[i]);
        if (line.empty() || line[0] == u';')
            continue;
        if (const std::optional<Text> section = IniSectionName(line)) {
            const Text& name = *section;
            const size_t dot = name.find(u'.');
            // Cleared at each header, before the branches that leave early. Otherwise the lines of
            // a following [General] would be checked as texts of the language before it.
            textsOf.clear();
            if (dot == Text::npos)
                continue;
            // Splits at the first dot: "Texts.de" gives the kind TEXTS and the tag "de". Other
            // kinds with a dot are left alone.
            const Text kind = UpperCase(TextView(name).substr(0, dot));
            if (kind != u"GENERAL" && kind != u"TEXTS")
                continue;
            const std::string tag = ToUtf8(TextView(name).substr(dot + 1));
            // Set before the tag is checked, so the keys of a section in an unknown language are
            // still examined.
            if (kind == u"TEXTS")
                textsOf = tag;
            // An empty list of languages means there is nothing to compare with, and turns off
            // this finding but not the checks of the keys.
            if (!languages.empty() && FindLanguage(tag, languages).empty())
                out.push_back(Warning(file, n,
                                      u"the wizard has no language " + Quoted(FromUtf8(tag)) +
                                          u": it never shows this section",
                                      u"use one of its tags: " + tags));
            continue;
        }
        const size_t eq = line.find(u'=');
        if (textsOf.empty() || eq == Text::npos)
            continue;
        const Text key = TrimControl(TextView(line).substr(0, eq));
        const std::optional<TTextId> id = FindTextId(ToUtf8(key));
        if (!id) {
            out.push_back(Warning(file, n,
                                  u"no text of the wizard is named " + Quoted(key) +
                                      u": the wizard ignores it",
                                  u"use a name of resources/lang/en.txt, such as WelcomeTitle"));
            continue;
        }
        // Decoded by the same function as the English source below, so that the placeholders are
        // compared in the same form on both sides.
        const Text value = DecodeCatalogueText(ToUtf8(TrimControl(TextView(line).substr(eq + 1))));
        std::vector<Text> placeholders = PlaceholdersOf(DecodeCatalogueText(EnglishSource(*id)));
        // unique removes neighbours only, so the list is sorted first. A placeholder that occurs
        // twice in the English text then gives one finding and not two.
        std::sort(placeholders.begin(), placeholders.end());
        placeholders.erase(std::unique(placeholders.begin(), placeholders.end()),
                           placeholders.end());
        // Presence is tested, not number or order, so a translation may rearrange placeholders. A
        // missing one is an error, which stops the run even without strict.
        for (const Text& placeholder : placeholders)
            if (value.find(placeholder) == Text::npos)
                out.push_back(Error(
                    file, n, key + u" lacks " + placeholder + u", which the wizard fills in there",
                    u"keep every placeholder of the English text: " + placeholder));
    }
    return out;
}

// Walks the JPEG segments up to the first frame header and gives width and height, in that order.
// The picture data is not decoded. Data that ends or breaks off before a frame header gives
// nothing.
std::optional<std::pair<int, int>> JpegPictureSize(std::span<const uint8_t> bytes) {
    if (!StartsWith(bytes, {0xFF, 0xD8, 0xFF}))
        return std::nullopt;
    size_t i = 2;
    // Four bytes hold the marker and the length that follows it. The walk starts at 2, behind the
    // start-of-image marker FF D8.
    while (i + 4 <= bytes.size()) {
        if (bytes[i] != 0xFF)
            return std::nullopt;
        const uint8_t marker = bytes[i + 1];
        // FF may be repeated before a marker, so the walk goes on by a single byte and reads the
        // next FF as the possible start.
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // no length
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) // end of picture, start of scan: no frame seen
            return std::nullopt;
        // Big-endian, and it counts its own two bytes, which is why a value below 2 is invalid. FF
        // E0 00 10 has length 16, so a segment at 2 leads on to 2 + 2 + 16 = 20.
        const size_t length = (size_t{bytes[i + 2]} << 8) | bytes[i + 3];
        if (length < 2)
            return std::nullopt;
        // The markers C0 to CF start a frame except for three: C4 holds Huffman tables, C8 is
        // reserved and CC sets up arithmetic coding.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // The last byte read below is i + 8, hence i + 9. The 7 are two bytes of length, one
            // of sample precision, two of height and two of width.
            if (i + 9 > bytes.size() || length < 7)
                return std::nullopt;
            // The height stands first in the file: 01 3B is 256 + 59 = 315, and the 00 A5 after it
            // is 165. The returned pair has the width first.
            const int height = (bytes[i + 5] << 8) | bytes[i + 6];
            const int width = (bytes[i + 7] << 8) | bytes[i + 8];
            return std::pair{width, height};
        }
        i += 2 + length;
    }
    return std::nullopt;
}

std::vector<TDiagnostic> CheckBanner(const Text& file, std::span<const uint8_t> bytes) {
    const auto size = JpegPictureSize(bytes);
    // No picture size means there is nothing to warn about, so this raises an Exception, which
    // ends the tool with exit code 2. A readable picture of another size is just a warning.
    if (!size)
        throw Exception(FormatText(u"The banner \"%s\" is not a JPEG picture", {file}));
    std::vector<TDiagnostic> out;
    if (size->first != 165 || size->second != 315)
        out.push_back(Warning(file, 0,
                              u"the banner is " + Num(size->first) + u" x " + Num(size->second) +
                                  u" pixels: the banner column shows 165 x 315 pixels of it from "
                                  u"its top-left corner, neither stretched nor centred",
                              u"make the picture 165 x 315 pixels"));
    return out;
}
