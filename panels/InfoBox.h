#pragma once
// What the information panels of the side bar have in common: the paint token that lets
// one panel at a time draw into the shared place, their font, text colour and framed
// background, the tick and cross buttons, and the texts with numbers in them.
//
// The panels are plain objects that the main window owns, sizes, paints and feeds with
// mouse points; nothing here keeps state. GUI thread only.

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <initializer_list>

#include "toolkit/BaseControl.h"
#include "toolkit/Event.h"
#include "toolkit/Resource.h"
#include "toolkit/Skin.h"

class wxDC;

// The main window's point events, which the panels' mouse forwarders are subscribed to.
typedef Event<IBaseControl, const wxPoint&> PanelPointEvent;

// The ids a panel gives its confirm (tick) and cancel (cross) buttons.
constexpr int InfoBoxTickButtonId = 1;
constexpr int InfoBoxCrossButtonId = 2;

// Offsets of the tick and cross buttons from the panel's top-left corner.
constexpr int InfoBoxTickOffsetX = 78;
constexpr int InfoBoxTickOffsetY = 35;
constexpr int InfoBoxCrossOffsetX = 34;
constexpr int InfoBoxCrossOffsetY = 35;

// The paint token: the owner sets it true before painting its panels and hands the same bool
// to each in a fixed order. Records the token in bActive, and answers whether this panel draws:
// it is shown and the token is still true, in which case the token is taken (set false).
bool TakePaintToken(bool& bToken, bool bShown, bool& bActive);

// The panels' font: "infobox" size (default 8), the skin face, bold.
wxFont MakeInfoBoxFont();
// White.
wxColour InfoBoxTextColour();

// A user-interface image by its name in the image store; the shared empty bitmap for a name
// the store does not know.
wxBitmap& InfoBoxImage(const char* pszName);

// "Menu Bar Box Background" nine-sliced into the rectangle with the border.
void DrawInfoBoxBackground(wxDC& Dc, const wxRect& Rect, const SkinBorder& Border);

// Selects the font and colour and draws the text as one line with its top-left corner at Point.
void DrawInfoBoxText(wxDC& Dc, const wxFont& Font, const wxColour& Colour, const wxString& Text,
                     const wxPoint& Point);
// The same, broken at blanks into lines of at most nWidth pixels, one below the other from
// Point down; a text that fits is the one line above. A word wider than nWidth stands on a line
// of its own.
void DrawInfoBoxText(wxDC& Dc, const wxFont& Font, const wxColour& Colour, const wxString& Text,
                     const wxPoint& Point, int nWidth);
// The width the panel's text may take: the rectangle less the text's offset on both sides.
int InfoBoxTextWidth(const wxRect& Rect, const wxPoint& TextOffset);

// Gives the buttons their "SMALL" tick and cross faces (pressed, over, unpressed, so each is
// as big as its pressed face) and the ids 1 and 2.
void SetUpTickButton(ButtonControl& Tick);
void SetUpCrossButton(ButtonControl& Cross);

// Puts both buttons at their offsets from the panel's top-left corner.
void PlaceInfoBoxButtons(ButtonControl& Tick, ButtonControl& Cross, const wxRect& Rect);

// The text translated, with each "%u" in it replaced by the next of the numbers in decimal and
// "%%" by "%". The numbers are put in by hand rather than by using the translation as a format,
// so a catalogue entry with a wrong conversion cannot misread the arguments; a "%u" beyond the
// numbers given, and any other conversion, is left as it stands.
wxString TranslateWithNumbers(const char* pszText, std::initializer_list<unsigned> Numbers);
// The same without translating (for a text that is already translated).
wxString FillNumbers(const wxString& Text, std::initializer_list<unsigned> Numbers);
