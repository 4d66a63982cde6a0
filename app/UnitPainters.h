#pragma once
// The unit drawing style and the small helpers the unit painters share.
//
// The style is one process-wide set of fonts, a brush, a pen and sizes that every unit painter
// uses.  WirelessDevice::InitDrawingStyle computes it once at start-up, after the skin and the
// images are loaded and before the main window exists; until then the accessor answers a style
// whose fonts are the toolkit's defaults and whose sizes are 0.  GUI thread only.

#include <wx/brush.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/pen.h>
#include <wx/string.h>

#include <cstdint>

class wxDC;

struct UnitDrawingStyle {
  wxFont smallFont;    // "small" font size, default 8
  wxFont deviceIdFont; // "deviceid" font size, default 7
  wxFont hopsFont;     // "hops" font size, default 7
  wxBrush blackBrush;
  wxPen blackPen;
  int interledgap{0}; // skin "interledgap", default 6
  int innerbevel{0};  // skin "innerbevel", default 2
  // The base image of device type 255 and the larger of its two sides.
  wxSize defaultDeviceImageSize{0, 0};
  int nDefaultDeviceImageMax{0};
  // The image "Grey Box With Learn Arrow": a learn-matrix slot.
  wxSize matrixSlotSize{0, 0};
  // g_BoxBorder left + 4 x default image width + 5 x interledgap: an information box's width.
  int infoTextLeft{0};
  wxPoint deviceCentre{0, 0};
  // Height of "Green LED Small" + 2: one text row of the device panel.
  int rowStep{0};
};

class CommsReceiver;
class UnitStatus;

// Whether the network information is present: the expander's newest status record (null when
// it has none) is a system record whose flags byte has bit 0x20.
bool NetworkInfoPresent(const UnitStatus* pExpanderNewest);
// The same for the receiver's expander (unit 0); false for a null receiver.
bool NetworkInfoPresent(CommsReceiver* pOwner);

// The style in force; see the file comment for its state before start-up.
const UnitDrawingStyle& GetUnitDrawingStyle();

// The small font as the device panel's text rows draw it: the style's small font, or a smaller
// size of it where larger desktop text would make a row taller than the row step.
wxFont UnitRowFont(wxDC& Dc);

// A device type's description in the user's language.
wxString TranslatedDescription(uint8_t nType);
// The unit's caption (UnitStatus::Label) with its type's description in the user's language.
wxString TranslatedLabel(const UnitStatus& Status);

// The image-store index of a user-interface image by name, or HiddenImage (which draws
// nothing) when the name is unknown.  The painters name their images; a name that is not in
// the table is a mistake of ours and leaves the picture out rather than drawing a wrong one.
uint32_t UnitImageId(const char* pszName);

// The device panel's LED images for a mode code (mode codes of the device type tables):
// each output given (may be null) is filled.  The off and on images start as the green and red
// LED (large or small as asked); the icon is left as the caller had it for the codes without
// one (F and codes above 14).
void GetModeCodeImages(uint32_t nCode, uint32_t* pOffImage, uint32_t* pOnImage, uint32_t* pIcon,
                       bool bLarge);
// The off and on LEDs of a data row by data code, the on LED of a status row by status code.
uint32_t DataCodeOffImage(uint32_t nCode);
uint32_t DataCodeOnImage(uint32_t nCode);
uint32_t StatusCodeOnImage(uint32_t nCode);

// A level row's text: Format with its integer conversions (%u, %d, %i, %x, with flags and a
// width) filled with nFirst, then nSecond, and "%%" made "%".  Any other conversion, and one
// past the second, stays as written.
wxString FillRowFormat(const wxString& Format, uint32_t nFirst, uint32_t nSecond);

// How many of nSegments segments a link of nDbm shows between nMin and nMax dBm: 0 below nMin,
// else (nDbm - nMin) x nSegments / (nMax + 1 - nMin) + 1, at most nSegments.  0 when the range
// is empty or nSegments is not positive.
int SignalSegments(int nDbm, int nMin, int nMax, int nSegments);
