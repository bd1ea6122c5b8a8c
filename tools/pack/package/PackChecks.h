// The checks of orvane-pack: pure text rules over a package folder (APPINFO, LIST and the
// names of the payload files), without Windows headers, so they build and are tested
// natively too. They read the files exactly as the wizard will: the same decoding, the
// same INI model, the same manifest split and type table.
#pragma once

#include "base/Text.h"
#include "install/Manifest.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A number in decimal digits, as the tool's messages and the branding text write it.
Text Num(int64_t value);
// "$C0C0C0": a colour as the branding text writes it.
Text HexColour(int32_t value);

enum class TSeverity { Warning, Error };

// One finding: where it is, what is wrong and how to fix it, each on one line.
struct TDiagnostic {
    TSeverity severity = TSeverity::Warning;
    Text file;    // the path as the vendor gave it
    int line = 0; // 1-based line of the decoded text; 0: the file as a whole
    Text message;
    Text fix;
};

// "file:line: error: message" and, below it, "    fix: ...". Without a line: "file: ...".
Text FormatDiagnostic(const TDiagnostic& diagnostic);

bool HasErrors(std::span<const TDiagnostic> diagnostics);
// 1 when there is an error, or a warning and strict is set; else 0.
int CheckExitCode(std::span<const TDiagnostic> diagnostics, bool strict);

// A manifest's file in a package folder has the name of its resource (ManifestResourceName):
// LIST or LIST5. Messages name the platforms by PlatformName (install/Manifest.h).

// The types of a platform's type table, in the table's order (ManifestTypes): thirteen for
// MetaTrader 4, those and "service" for MetaTrader 5.
std::span<const TextView> KnownManifestTypes(TPlatform platform = TPlatform::MT4);

// The type of the files the terminal reads from one place only, by the file name's
// extension (letter case ignored): ".tpl" -> "template", ".wav" -> "sound"; nothing for any
// other name. --init files them so, and the checks warn about such a file listed under
// another type of the table.
std::optional<TextView> TypeForFileKind(TextView fileName);

// How a text file's bytes will be read, and what the vendor probably meant: UTF-8 without
// a byte-order mark holding non-ASCII characters (read in the ANSI code page), UTF-16
// without a mark (read as ANSI, ending at the first zero byte), a zero character that ends
// the text early. Warnings only.
std::vector<TDiagnostic> CheckTextEncoding(const Text& file, std::span<const uint8_t> bytes);

// True when the bytes hold at least one byte above 0x7F and all of them form well-made
// UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF), without a mark.
bool LooksLikeUtf8WithoutMark(std::span<const uint8_t> bytes);

// True for the names of the wizard's own raw-data resources (APPINFO, LIST, LIST5,
// BANNER), letter case ignored: a payload of that name would replace them.
bool IsWizardResourceName(TextView name);

// True when Windows maps this name (one level of a path) to a device: CON, PRN, AUX, NUL,
// CONIN$, CONOUT$, COM1-9 and LPT1-9, letter case ignored, whatever extension follows and
// whatever spaces end the base name.
bool IsDeviceName(TextView level);

// True for the characters Windows refuses in a file name besides the folder delimiters:
// control characters and < > : " | ? *.
bool RefusedInFileName(char16_t ch);

// The installer's default file name for a product: "<product> Setup.exe", each character
// a file name cannot hold ("\", "/" and those above) replaced by "-", spaces at the start
// and spaces and dots at the end dropped; "Setup.exe" when nothing is left.
Text InstallerFileName(TextView productName);

// A problem of the file name of a manifest line: the name as the installer joins it below
// the type's subfolder of a terminal folder.
struct TNameFinding {
    TSeverity severity = TSeverity::Error;
    Text message;
    Text fix;
};
// Errors: empty, absolute or with a drive letter, ".." or "." as a folder, an empty folder
// level, characters or device names Windows refuses. Warnings: a name that begins with a
// space, or a level ending in "." or " " (Windows drops those). The first error wins, else
// the first warning; nothing for a sound name.
std::optional<TNameFinding> CheckInstallFileName(TextView fileName);

// A payload the output carries: a resource named by the manifest and the file of the
// payload folder that provides it.
struct TPlannedPayload {
    Text resourceName;           // upper case, as stored
    Text fileName;               // the file's name in the payload folder, as listed
    std::vector<Text> spellings; // the resource name as the manifest's lines write it
};

// A manifest line of type "library" whose payload was found: its bytes are checked for
// the platform's machine type once they are read (CheckLibraryMachine).
struct TLibraryEntry {
    TPlatform platform = TPlatform::MT4;
    Text listFile;
    int line = 0;
    Text fileName;
    Text resourceName; // upper case, as stored
};

struct TManifestReport {
    std::vector<TDiagnostic> diagnostics;
    std::vector<TPlannedPayload> payloads; // in the order the manifests first name them
    std::vector<TLibraryEntry> libraries;  // in line order, LIST before LIST5
};

// One manifest of a package: its platform, its path (it labels the findings) and bytes.
struct TManifestFile {
    TPlatform platform = TPlatform::MT4;
    Text file;
    std::span<const uint8_t> bytes;
};

// Checks the manifests' lines against the payload folder (the names of its files, without
// folders) and plans which files become which resources: one resource per named file,
// whichever manifests name it. Resource names match file names without regard to letter
// case. Each manifest's lines are checked against its platform's type table and layouts;
// a compiled program of the other platform (.ex5 in LIST, .ex4 in LIST5) is an error.
// payloadFolder only labels the findings.
TManifestReport CheckManifests(std::span<const TManifestFile> manifests, const Text& payloadFolder,
                               std::span<const Text> payloadFiles);
// The same for a package of one MetaTrader 4 manifest.
TManifestReport CheckManifest(const Text& listFile, std::span<const uint8_t> listBytes,
                              const Text& payloadFolder, std::span<const Text> payloadFiles);

// The machine type a DLL of the platform must have: i386 for MetaTrader 4 (a 32-bit
// program), x86-64 for MetaTrader 5 (64-bit only).
uint16_t PlatformMachine(TPlatform platform);
// An error naming both machines when the library's bytes are an executable (a DLL) of
// another machine than its platform loads; nothing for a fitting DLL or bytes that are no
// executable (a compiled library, .ex4 or .ex5).
std::optional<TDiagnostic> CheckLibraryMachine(const TLibraryEntry& library,
                                               std::span<const uint8_t> bytes);

// Checks the branding text: a present, non-empty [General] section, known keys given once,
// integers the wizard can parse (naming the default it falls back to), quotes in the two
// texts that the page texts wrap, and the encoding.
std::vector<TDiagnostic> CheckAppInfo(const Text& file, std::span<const uint8_t> bytes);

// The sections of the wizard's languages in the branding text: a section [General.<tag>] or
// [Texts.<tag>] whose tag is none of the languages (the tags the wizard speaks, English
// included) is a warning, as is a name in [Texts.<tag>] that no text of the catalogue has;
// a text there that lacks a placeholder its English text holds is an error. With no
// languages given the tags are not checked.
std::vector<TDiagnostic> CheckAppInfoLanguages(const Text& file, std::span<const uint8_t> bytes,
                                               std::span<const std::string> languages);

// The width and height of a JPEG picture from its frame header, or nothing when the bytes
// are no JPEG the header of which can be read.
std::optional<std::pair<int, int>> JpegPictureSize(std::span<const uint8_t> bytes);

// The banner picture: it must be a JPEG (an Exception otherwise, the tool's bad input);
// a size other than 165 x 315 pixels is a warning, since the banner column shows the picture
// at its natural size from its top-left corner.
std::vector<TDiagnostic> CheckBanner(const Text& file, std::span<const uint8_t> bytes);
