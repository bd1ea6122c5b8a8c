// The run's language on Windows: the languages the executable carries, the display
// language Windows is set to, the catalogue and font of the chosen one, the vendor's own
// texts for it, and the wrapping of the page labels in it. The rules themselves are
// Windows-free (base/Language.h, base/Catalogue.h, PageTexts.h).
#pragma once

#include "base/Catalogue.h"
#include "base/Language.h"
#include "toolkit/Controls.h"

#include <string>
#include <vector>

// "en" and the tags of the LANGUAGES resource of the module, in its order.
std::vector<std::string> WizardLanguages(HMODULE module);

// The locale name of the display language (GetUserDefaultUILanguage), "de-DE", "zh-TW";
// empty when Windows gives none.
std::string DisplayLanguageName();
// The locale name of a language ID (LCIDToLocaleName); empty for an unknown ID.
std::string LocaleNameOfLanguageId(LANGID id);

// The catalogue of a language the module carries (English for "en"), with the texts of the
// APPINFO section [Texts.<tag>] over it. Raises when the language's resource is missing or
// damaged.
TCatalogue LoadLanguageCatalogue(HMODULE module, const std::string& tag,
                                 std::span<const uint8_t> appinfo);

// Chooses the run's language once: the forced tag when given, else the display language
// by ChooseLanguage; sets the catalogue, the boxes' captions and the font face. False, with
// nothing changed, when the forced tag is none the module carries.
bool ChooseRunLanguage(HMODULE module, const std::string& forced);
// Whether ChooseRunLanguage has run.
bool RunLanguageChosen();

// The face the wizard's fonts take: "Tahoma", or for a language whose letters Tahoma lacks
// the first of FontFacesFor that has them all.
const Text& WizardFontFace();
// The height to ask the wizard's face for, for a Tahoma character height (negative, pixels):
// in English that height itself; in another language the line height Tahoma's lines have at
// it (positive: the cell height, Tahoma's ascent and descent being 2472/2048 of its em), or
// less where the font the system gives has taller lines, so that each line takes no more
// than the place the layout gives a line, whatever the face's own leading.
int WizardFontHeight(int tahomaHeight);
// The first of Tahoma and the language's faces whose font (the face, or the font the system
// gives for it) has a glyph for every character of the texts (line breaks and invisible
// format characters aside).
Text ChooseFontFace(const std::string& tag, const std::vector<Text>& texts);
// The characters of the text that the font the system gives for the face (in its bold
// weight or its normal one) has no glyph for (none: it draws them all).
Text MissingGlyphs(const Text& face, const Text& text, bool bold = false);
// Whether the titles and the banner labels are bold: always, but in a face whose bold weight
// lacks letters of the language (a bold font of Linux without the script's letters).
bool WizardFontBold();

// The width the page labels wrap to, in pixels at 96 DPI: the page area less the labels'
// margins.
constexpr int kLabelWrapWidth = 340;
// A page label's text wrapped: English to its columns (WrapToColumns), every other language
// to kLabelWrapWidth at the label's DPI, measured in the label's font, by the language's
// line-break rules (Thai and the like where Uniscribe's ScriptBreak allows).
Text WrapForLabel(const TLabel& label, const Text& text, int columns);
