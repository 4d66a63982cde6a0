/*
 * Draws wireless units and their details on a wxDC: icons with number badges, LED rows, signal
 * bars for the hops of a route, and the footer of a device panel. The painters share one
 * UnitDrawingStyle, which InitDrawingStyle fills from the skin and the loaded images, so it has to
 * run before them. Each painter reads the unit's newest status and copes with there being none.
 * Row painters advance the position they are given, so a caller can stack rows by calling them in
 * turn. The code tables only pick image indices, which the row painters then look up.
 */
#include "app/UnitPainters.h"

#include <wx/dc.h>

#include <algorithm>

#include "app/WirelessUnit.h"
#include "comms/CommsReceiver.h"
#include "comms/DeviceStateMachine.h"
#include "comms/DeviceTypeTable.h"
#include "comms/UnitStatus.h"
#include "toolkit/DeviceOverlays.h"
#include "toolkit/ImageStore.h"
#include "toolkit/ShownText.h"
#include "toolkit/Skin.h"
#include "toolkit/TextWrapper.h"
#include "toolkit/Translation.h"

namespace {

// The one style object, built on first use. It holds default values until InitDrawingStyle has
// filled it, and GetUnitDrawingStyle hands out the same object read-only.
UnitDrawingStyle& Style() {
  static UnitDrawingStyle TheStyle;
  return TheStyle;
}

// The translation as UTF-8 bytes, which TranslatedLabel reads back.
AString TranslateDescriptionBytes(const AString& Description) {
  return AString(Translate(ByteText(Description)).utf8_str().data());
}

// Draws Bitmap with its mask centred in a box of the default device image size at At; an
// offset is applied only when it is positive.
void DrawCentredInDefaultBox(wxDC& Dc, const wxPoint& At, const wxBitmap& Bitmap) {
  if (!Bitmap.IsOk())
    return;
  const wxSize& Box = Style().defaultDeviceImageSize;
  // With a box 40 wide, a bitmap of 30 is moved right by 5; one of 50 gives -5, which is raised to
  // 0, so it starts at the corner and runs over the right edge.
  const int dx = (Box.GetWidth() - Bitmap.GetWidth()) / 2;
  const int dy = (Box.GetHeight() - Bitmap.GetHeight()) / 2;
  Dc.DrawBitmap(Bitmap, At.x + std::max(dx, 0), At.y + std::max(dy, 0), true);
}

// A unit's label text: "RQ" for the system, its number otherwise, "???" without a record.
wxString HopLabel(CommsReceiver* pOwner, unsigned nUnit) {
  const UnitStatus* pStatus = pOwner != nullptr ? pOwner->GetNewestStatus(nUnit) : nullptr;
  if (pStatus == nullptr)
    return "???";
  if (pStatus->IsSystem())
    return "RQ";
  return wxString::Format("%u", static_cast<unsigned>(pStatus->GetDisplayNumber()));
}

// The text centred in the box, in Font or, where it would overflow the box, a smaller size.
void DrawCentredText(wxDC& Dc, const wxFont& Font, const wxString& Text, const wxRect& Box) {
  // The font has to be selected before the text is measured, since the fitted size can be smaller
  // than Font and the centring depends on the real extent.
  Dc.SetFont(FitFontToRoom(Dc, Font, Text, Box.GetSize()));
  wxCoord w = 0, h = 0;
  Dc.GetTextExtent(Text, &w, &h);
  Dc.DrawText(Text, Box.x + (Box.width - w) / 2, Box.y + (Box.height - h) / 2);
}

const wxBitmap& Image(const char* pszName) {
  // A name that is not found becomes HiddenImage, so callers test IsOk before they use the bitmap
  // or its size.
  return GetImage(UnitImageId(pszName));
}

} // namespace

const UnitDrawingStyle& GetUnitDrawingStyle() {
  return Style();
}

wxFont UnitRowFont(wxDC& Dc) {
  // Relies on rowStep, which InitDrawingStyle works out from the small LED, so rows of text keep
  // pace with rows of LEDs.
  return FitFontToRoom(Dc, Style().smallFont, "0", wxSize(0, Style().rowStep));
}

// Row formats come from the device type files: only integer conversions are filled, so no
// label can make the formatter read an argument that is not there.
wxString FillRowFormat(const wxString& Format, uint32_t nFirst, uint32_t nSecond) {
  // The first conversion takes nFirst and the second nSecond: "Level %d of %u" with 3 and 10 gives
  // "Level 3 of 10". Whatever is not accepted as a conversion is copied as plain text.
  const uint32_t anValues[2] = {nFirst, nSecond};
  int nNext = 0;
  wxString Out;
  const size_t nLength = Format.length();
  for (size_t i = 0; i < nLength; i++) {
    const wxUniChar c = Format[i];
    // A percent sign at the very end has nothing after it to inspect, so it is copied like any
    // other character.
    if (c != '%' || i + 1 >= nLength) {
      Out += c;
      continue;
    }
    if (Format[i + 1] == '%') {
      Out += '%';
      i++;
      continue;
    }
    size_t j = i + 1;
    while (j < nLength && wxString("-+ 0#").Find(Format[j]) != wxNOT_FOUND)
      j++;
    while (j < nLength && Format[j] >= '0' && Format[j] <= '9')
      j++;
    // Refuses an unfinished conversion, a kind other than u, d, i or x, and a third conversion.
    // Only the percent sign is written here; the loop then copies the characters after it, so "%s"
    // comes out as "%s". A precision such as "%.2d" is refused too, as the scan does not step over
    // a dot.
    if (j >= nLength || wxString("udix").Find(Format[j]) == wxNOT_FOUND || nNext >= 2) {
      Out += c;
      continue;
    }
    // Takes the percent sign, flags and width without the kind letter: for "%03d" this is "%03",
    // which becomes "%03u" and prints 7 as 007. The kinds d and i are turned into u because the
    // values are unsigned, so large ones do not print as negative.
    wxString Spec = Format.Mid(i, j - i);
    const wxUniChar cKind = Format[j];
    Spec += cKind == 'x' ? wxString("x") : wxString("u");
    Out += wxString::Format(Spec, static_cast<unsigned>(anValues[nNext++]));
    // Stops on the kind letter, and the loop's own increment steps past it.
    i = j;
  }
  return Out;
}

wxString TranslatedDescription(uint8_t nType) {
  return Translate(ByteText(DeviceTypeTable::Get(nType).description));
}

wxString TranslatedLabel(const UnitStatus& Status) {
  return wxString::FromUTF8(Status.Label(TranslateDescriptionBytes).pText);
}

uint32_t UnitImageId(const char* pszName) {
  const int nIndex = FindImageIndex(pszName);
  return nIndex < 0 ? HiddenImage : static_cast<uint32_t>(nIndex);
}

// Spreads the inclusive range nMin to nMax evenly over the segments. With -100 to -41 and 6
// segments the range is 60: -100 gives 1, -70 gives 30 * 6 / 60 + 1 = 4, and -41 gives 6. Below
// nMin the result is 0; above nMax it stays at nSegments.
int SignalSegments(int nDbm, int nMin, int nMax, int nSegments) {
  const int nRange = nMax + 1 - nMin;
  // An empty or reversed range would otherwise reach the division below as zero or a negative
  // number.
  if (nSegments <= 0 || nRange <= 0 || nDbm < nMin)
    return 0;
  return std::min((nDbm - nMin) * nSegments / nRange + 1, nSegments);
}

// Fills the shared style, in an order that matters: infoTextLeft needs the gap and the default
// image size set before it. It copies g_BoxBorder and g_DeviceCentre as they are now, so a later
// change to them shows up in the style only after another call.
void WirelessDevice::InitDrawingStyle() {
  UnitDrawingStyle& S = Style();
  const wxString Face = GetSkinFontFace(AString(""));
  S.smallFont = wxFont(GetSkinFontSize(AString("small"), 8), wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL,
                       wxFONTWEIGHT_NORMAL, false, Face);
  S.deviceIdFont = wxFont(GetSkinFontSize(AString("deviceid"), 7), wxFONTFAMILY_SWISS,
                          wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, Face);
  S.hopsFont = wxFont(GetSkinFontSize(AString("hops"), 7), wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL,
                      wxFONTWEIGHT_NORMAL, false, Face);
  S.blackBrush = wxBrush(*wxBLACK, wxBRUSHSTYLE_SOLID);
  S.blackPen = wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID);
  S.interledgap = GetSkinInt(AString("interledgap"), 6);
  S.innerbevel = GetSkinInt(AString("innerbevel"), 2);
  const wxBitmap* pDefault = GetDeviceImage(DeviceTypeTable::UnlearntType, DeviceImagePlain);
  S.defaultDeviceImageSize =
      pDefault->IsOk() ? wxSize(pDefault->GetWidth(), pDefault->GetHeight()) : wxSize(0, 0);
  S.nDefaultDeviceImageMax =
      std::max(S.defaultDeviceImageSize.GetWidth(), S.defaultDeviceImageSize.GetHeight());
  const wxBitmap& Slot = Image("Grey Box With Learn Arrow");
  S.matrixSlotSize = Slot.IsOk() ? wxSize(Slot.GetWidth(), Slot.GetHeight()) : wxSize(0, 0);
  // Leaves room for four default device images with a gap before, between and after them. With
  // images 40 wide and a gap of 6, the text starts 190 pixels right of the border.
  S.infoTextLeft = g_BoxBorder.nLeft + 4 * S.defaultDeviceImageSize.GetWidth() + 5 * S.interledgap;
  S.deviceCentre = g_DeviceCentre;
  const wxBitmap& Row = Image("Green LED Small");
  // The small LED's height plus 2 pixels, so a 12-pixel LED gives a step of 14. Without the image
  // the step is just 2.
  S.rowStep = (Row.IsOk() ? Row.GetHeight() : 0) + 2;
}

// ---- code tables ----------------------------------------------------------------------------

uint32_t DataCodeOffImage(uint32_t nCode) {
  // Five codes, from DataCodeI1 + 4 to DataCodeI1 + 8, rest grey; the others rest green.
  // DataCodeOnImage has its own range, which starts at DataCodeI1 + 1.
  if (nCode >= DataCodeI1 + 4 && nCode <= DataCodeI1 + 8)
    return UnitImageId("Grey LED Small");
  return UnitImageId("Green LED Small");
}

uint32_t DataCodeOnImage(uint32_t nCode) {
  static const char* const apszOn[] = {"Amber LED Small", "Yellow LED Small", "Blue LED Small",
                                       "Red LED Small",   "Amber LED Small",  "Yellow LED Small",
                                       "Blue LED Small",  "Green LED Small"};
  // The table starts at DataCodeI1 + 1, hence the extra 1 taken off: DataCodeI1 + 3 picks entry 2,
  // blue. DataCodeI1 itself is outside the range and gets the red default.
  if (nCode >= DataCodeI1 + 1 && nCode <= DataCodeI1 + 8)
    return UnitImageId(apszOn[nCode - DataCodeI1 - 1]);
  return UnitImageId("Red LED Small");
}

uint32_t StatusCodeOnImage(uint32_t nCode) {
  switch (nCode) {
  case StatusCodeT:
  case StatusCodeM:
    return UnitImageId("Amber LED Small");
  case StatusCodeDF:
  case StatusCodePF:
    return UnitImageId("Yellow LED Small");
  default:
    return UnitImageId("Red LED Small");
  }
}

void GetModeCodeImages(uint32_t nCode, uint32_t* pOffImage, uint32_t* pOnImage, uint32_t* pIcon,
                       bool bLarge) {
  // The defaults, green for off and red for on, hold for codes that set nothing else. Any of the
  // three output pointers may be null.
  const uint32_t nGreen = UnitImageId(bLarge ? "Green LED Large" : "Green LED Small");
  const uint32_t nRed = UnitImageId(bLarge ? "Red LED Large" : "Red LED Small");
  uint32_t nOff = nGreen;
  uint32_t nOn = nRed;
  const char* pszIcon = nullptr;
  static const char* const apszIndicatorOn[] = {"Red LED Small", "Amber LED Small",
                                                "Yellow LED Small", "Blue LED Small"};
  static const char* const apszIndicatorOff[] = {
      "Red LED Small", "Amber LED Small", "Yellow LED Small", "Blue LED Small", "Grey LED Small"};
  if (nCode == ModeCodeM) {
    nOn = nGreen;
    pszIcon = "Green LED Large";
  } else if (nCode == ModeCodeW) {
    pszIcon = "Walking Button Man Only";
  } else if (nCode == ModeCodeA) {
    pszIcon = "Alarm Icon";
  } else if (nCode == ModeCodeSA) {
    nOn = UnitImageId(bLarge ? "Amber LED Large" : "Amber LED Small");
    pszIcon = "Alarm Icon (Secondary)";
  } else if (nCode == ModeCodeC) {
    pszIcon = "On-Off Icon";
  } else if (nCode >= ModeCodeI1 && nCode <= ModeCodeI1 + 3) {
    // The first four indicator codes are green when off and coloured when on. They use the small
    // LEDs whatever bLarge says.
    nOff = UnitImageId("Green LED Small");
    nOn = UnitImageId(apszIndicatorOn[nCode - ModeCodeI1]);
    pszIcon = "On-Off Icon";
  } else if (nCode >= ModeCodeI1 + 4 && nCode <= ModeCodeI1 + 8) {
    // The next five work the other way round, coloured when off and green when on: ModeCodeI1 + 5
    // picks entry 1, so amber for off.
    nOff = UnitImageId(apszIndicatorOff[nCode - ModeCodeI1 - 4]);
    nOn = UnitImageId("Green LED Small");
    pszIcon = "On-Off Icon";
  }
  if (pOffImage != nullptr)
    *pOffImage = nOff;
  if (pOnImage != nullptr)
    *pOnImage = nOn;
  // A code without an icon leaves *pIcon untouched, so the caller has to set it beforehand to be
  // able to tell.
  if (pIcon != nullptr && pszIcon != nullptr)
    *pIcon = UnitImageId(pszIcon);
}

// ---- the unit's painters --------------------------------------------------------------------

void WirelessUnit::DrawIconCentred(wxDC& Dc, const wxPoint& At, int nVariant) {
  const UnitStatus* pStatus = GetNewest();
  // In normal condition, a matching overlay found with 1 as last argument is drawn in place of the
  // icon. The updating variant skips this, so it shows its own picture even when such an overlay
  // exists.
  if (nVariant != DeviceImageUpdating && pStatus != nullptr &&
      pStatus->GetCondition() == UnitStatus::ConditionNormal) {
    const wxBitmap* pTinted = FindDeviceImageOverlay(
        pStatus->GetDeviceType(), pStatus->GetDataBits(), pStatus->GetStatusBits(), 1);
    if (pTinted != nullptr) {
      DrawCentredInDefaultBox(Dc, At, *pTinted);
      return;
    }
  }
  DrawCentredInDefaultBox(Dc, At, GetIconBitmap(nVariant));
}

void WirelessUnit::DrawIconAndNumber(wxDC& Dc, const wxPoint& At, int nVariant) {
  const UnitStatus* pStatus = GetNewest();
  if (pStatus == nullptr)
    return;
  const bool bUnit = pStatus->IsDevice() || pStatus->IsKeyfob();
  // A device or keyfob that is not learnt gets no icon, but the block below still draws its
  // overlay and number.
  if (pStatus->IsSystem() || (bUnit && pStatus->IsLearnt()))
    DrawIconCentred(Dc, At, nVariant);
  if (bUnit) {
    // Unlike the overlay in DrawIconCentred, this one, looked up with 0, is laid over the icon and
    // does not replace it.
    const wxBitmap* pOverlay = FindDeviceImageOverlay(
        pStatus->GetDeviceType(), pStatus->GetDataBits(), pStatus->GetStatusBits(), 0);
    if (pOverlay != nullptr)
      DrawCentredInDefaultBox(Dc, At, *pOverlay);
    const UnitDrawingStyle& S = Style();
    const wxString Number =
        wxString::Format("%u", static_cast<unsigned>(pStatus->GetDisplayNumber()));
    // The badge is a pixel wider than its number and as tall as the number's whole line, of
    // which the room counts only the part above the baseline: a number that fits this room
    // keeps its badge inside the box (a pixel below it, as at the default text size).
    Dc.SetFont(FitFontToRoom(Dc, S.deviceIdFont, Number,
                             wxSize(g_DeviceIdRect.width - 1, g_DeviceIdRect.height - 2)));
    Dc.SetTextForeground(g_IdTextShadowColour);
    wxCoord w = 0, h = 0;
    Dc.GetTextExtent(Number, &w, &h);
    // Centres the number within g_DeviceIdRect, which is relative to At: a number 10 wide in a
    // rectangle of 20 starts 5 pixels in. The text is drawn after the badge, or the black would
    // cover it.
    const int x = At.x + g_DeviceIdRect.x + (g_DeviceIdRect.width - w) / 2;
    const int y = At.y + g_DeviceIdRect.y + (g_DeviceIdRect.height - h) / 2;
    Dc.SetBrush(S.blackBrush);
    Dc.SetPen(S.blackPen);
    Dc.DrawRectangle(x, y, w + 1, h);
    Dc.SetPen(wxNullPen);
    Dc.SetBrush(wxNullBrush);
    Dc.DrawText(Number, x, y);
  }
  Dc.SetFont(wxNullFont);
}

wxRect WirelessUnit::DrawIconRow(wxDC& Dc, wxPoint& At, uint32_t nImage, const wxString& Text,
                                 int nRowHeight) {
  const wxBitmap& Bitmap = GetImage(nImage);
  const int nWidth = Bitmap.IsOk() ? Bitmap.GetWidth() : 0;
  const int nHeight = Bitmap.IsOk() ? Bitmap.GetHeight() : 0;
  // Whichever is lower gets centred on the other. For a row height of 16 and an image of 12, d is
  // 2 and the image moves down 2; for 12 and 16, d is -2 and the text moves down instead.
  const int d = (nRowHeight - nHeight) / 2;
  const wxRect Drawn(At.x, At.y + std::max(d, 0), nWidth, nHeight);
  if (Bitmap.IsOk())
    Dc.DrawBitmap(Bitmap, Drawn.x, Drawn.y, true);
  Dc.DrawText(Text, At.x + nWidth + 5, At.y + std::max(-d, 0));
  // At belongs to the caller and now points to the next row. The step is the style's, not
  // nRowHeight, so rows stay evenly spaced.
  At.y += Style().rowStep;
  return Drawn;
}

wxRect WirelessUnit::DrawLevelRow(wxDC& Dc, wxPoint& At, uint32_t nOffImage, uint32_t nOnImage,
                                  const wxString& Format, uint32_t nValue, uint32_t nItemValue,
                                  uint32_t nMaximum, int nRowHeight) {
  // The match decides the colour even for a level row, where the value also decides how much of
  // the LED is filled.
  const wxBitmap& Led =
      GetImage(DeviceTypeItem::MatchesValue(nValue, nItemValue) ? nOnImage : nOffImage);
  const int nLedWidth = Led.IsOk() ? Led.GetWidth() : 0;
  const int nLedHeight = Led.IsOk() ? Led.GetHeight() : 0;
  const int d = (nRowHeight - nLedHeight) / 2;
  wxRect Drawn;
  // An "at least" item with a maximum above 1 is drawn as a level: a grey LED first, then the left
  // part of the coloured one over it. The test on nMaximum also keeps the division below from a
  // zero divisor.
  if (nItemValue != 0 && nMaximum > 1 && DeviceTypeItem::IsAtLeastTest(nItemValue)) {
    const wxBitmap& Grey = Image("Grey LED Small");
    const int nGreyHeight = Grey.IsOk() ? Grey.GetHeight() : 0;
    Drawn = wxRect(At.x, At.y + std::max((nRowHeight - nGreyHeight) / 2, 0),
                   Grey.IsOk() ? Grey.GetWidth() : 0, nGreyHeight);
    if (Grey.IsOk())
      Dc.DrawBitmap(Grey, Drawn.x, Drawn.y, true);
    // A value above the maximum fills the LED, never more than the LED itself.
    const uint64_t nColumns64 =
        static_cast<uint64_t>(nValue) * static_cast<uint32_t>(nLedWidth) / nMaximum;
    // A value of 3 with a maximum of 10 on an LED 12 wide gives 36 / 10 = 3 columns. The product
    // is taken in 64 bits so that a large value cannot wrap before the division.
    const int nColumns =
        static_cast<int>(std::min<uint64_t>(nColumns64, static_cast<uint64_t>(nLedWidth)));
    // A sub-bitmap must not be empty, so a value that rounds down to no columns leaves just the
    // grey LED.
    if (nColumns > 0 && nLedHeight > 0)
      Dc.DrawBitmap(Led.GetSubBitmap(wxRect(0, 0, nColumns, nLedHeight)), At.x,
                    At.y + std::max(d, 0), true);
  } else {
    Drawn = wxRect(At.x, At.y + std::max(d, 0), nLedWidth, nLedHeight);
    if (Led.IsOk())
      Dc.DrawBitmap(Led, Drawn.x, Drawn.y, true);
  }
  // The format can show the value first and the maximum second. The text starts after the coloured
  // LED's full width, however little of it is filled, so labels line up.
  Dc.DrawText(FillRowFormat(Format, nValue, nMaximum), At.x + nLedWidth + 5,
              At.y + std::max(-d, 0));
  At.y += Style().rowStep;
  return Drawn;
}

// ---- the expander ---------------------------------------------------------------------------

void WirelessExpander::Paint(CommsReceiver* pOwner, wxDC& Dc, const wxRect& Area,
                             const wxColour& TextColour, int nPresentation, bool bShowSignals,
                             bool bFlashPhase) {
  (void)pOwner;
  (void)bShowSignals;
  (void)bFlashPhase;
  const wxPoint At = Area.GetTopLeft();
  DrawIconAndNumber(Dc, At, GetConditionIcon(nPresentation));
  const UnitStatus* pStatus = GetNewest();
  // Set after DrawIconAndNumber, which changes the font and text colour for the badge and then
  // resets the font.
  Dc.SetFont(Style().smallFont);
  Dc.SetTextForeground(TextColour);
  if (pStatus != nullptr) {
    // The plain icon's width sets the text's place even when another variant was drawn, so the
    // text does not shift as the condition changes.
    const wxBitmap Icon = GetIconBitmap(DeviceImagePlain);
    const int x = At.x + (Icon.IsOk() ? Icon.GetWidth() : 0) + 5;
    const wxString Text = nPresentation == 3 ? TranslatedDescription(pStatus->GetDeviceType())
                                             : ByteText(pStatus->Label().LastWords(1, 11));
    Dc.DrawText(Text, x, At.y);
  }
  Dc.SetFont(wxNullFont);
}

// ---- the device's painters ------------------------------------------------------------------

void WirelessDevice::DrawHopSignals(CommsReceiver* pOwner, wxDC& Dc, const wxRect& Area) {
  const UnitStatus* pStatus = GetNewest();
  if (pStatus == nullptr)
    return;
  // A zero in Route[1] or Route[2] means that hop is absent. The path is built from unit 0
  // outwards, with Route[2] next to it and Route[0] at the far end, and anSignals[i] belongs to
  // the link between anIds[i] and anIds[i + 1]. A route of {7, 0, 3} gives the path 0, 3, 7 with
  // signal bytes 2 and 0.
  const UnitRoute Route = pStatus->GetRoute();
  const int8_t* pRssi = pStatus->GetRssiBytes();
  unsigned anIds[4];
  int8_t anSignals[3];
  int nLinks = 0;
  if (Route[1] != 0) {
    const unsigned anPath[4] = {0, Route[2], Route[1], Route[0]};
    std::copy(anPath, anPath + 4, anIds);
    anSignals[0] = pRssi[2];
    anSignals[1] = pRssi[1];
    anSignals[2] = pRssi[0];
    nLinks = 3;
  } else if (Route[2] != 0) {
    anIds[0] = 0;
    anIds[1] = Route[2];
    anIds[2] = Route[0];
    anSignals[0] = pRssi[2];
    anSignals[1] = pRssi[0];
    nLinks = 2;
  } else {
    anIds[0] = 0;
    anIds[1] = Route[0];
    anSignals[0] = pRssi[2];
    nLinks = 1;
  }
  Dc.SetFont(Style().hopsFont);
  Dc.SetTextForeground(g_InfoTextColour);
  const wxBitmap& Empty = Image("Signal Strength Bar EMPTY");
  const wxBitmap& Full = Image("Signal Strength Bar FULL");
  if (Empty.IsOk()) {
    const int nBarWidth = Empty.GetWidth();
    const int h = Empty.GetHeight();
    const int x = Area.x + (Area.width - nBarWidth) / 2;
    for (int i = 0; i < nLinks; i++) {
      // The link at unit 0 is drawn lowest and the farthest one on top. With three bars 10 high,
      // the offsets are 30, 15 and 0. Only the left, top and width of Area are used, so its height
      // does not limit the bars.
      const int y = Area.y + (nLinks - 1 - i) * (h + 5);
      const int nDbm = static_cast<int>(DbmFromSignalByte(anSignals[i]));
      const int nSegments = SignalSegments(nDbm, g_RssiMin, g_RssiMax, g_RssiSegments);
      // Segments share the width inside the borders: a bar 64 wide with a border of 2 and 3 of 6
      // segments gives 3 * 60 / 6 = 30 pixels. The left border is added next, so the full picture
      // covers 32 and the empty one the rest.
      const int nFilled =
          g_RssiSegments > 0 ? nSegments * (nBarWidth - 2 * g_RssiBorder) / g_RssiSegments : 0;
      const int nLeft = std::clamp(nFilled + g_RssiBorder, 0, nBarWidth);
      // The full picture may differ in size from the empty one, and a sub-bitmap must lie inside
      // its source, so both dimensions are checked.
      if (nLeft > 0 && Full.IsOk() && Full.GetWidth() >= nLeft && Full.GetHeight() >= h)
        Dc.DrawBitmap(Full.GetSubBitmap(wxRect(0, 0, nLeft, h)), x, y, true);
      if (nLeft < nBarWidth)
        Dc.DrawBitmap(Empty.GetSubBitmap(wxRect(nLeft, 0, nBarWidth - nLeft, h)), x + nLeft, y,
                      true);
      // The outer end of the link goes into the source box and the end nearer unit 0 into the
      // destination box.
      DrawCentredText(Dc, Style().hopsFont, HopLabel(pOwner, anIds[i + 1]),
                      wxRect(x + g_RssiSrcIdRect.x, y + g_RssiSrcIdRect.y, g_RssiSrcIdRect.width,
                             g_RssiSrcIdRect.height));
      DrawCentredText(Dc, Style().hopsFont, HopLabel(pOwner, anIds[i]),
                      wxRect(x + g_RssiDstIdRect.x, y + g_RssiDstIdRect.y, g_RssiDstIdRect.width,
                             g_RssiDstIdRect.height));
    }
  }
  // Leaves the row font selected, not the font the caller had, and the text colour stays changed
  // as well; DrawFooter sets both again.
  Dc.SetFont(UnitRowFont(Dc));
}

void WirelessDevice::DrawFooter(CommsReceiver* pOwner, wxDC& Dc, const wxRect& Panel,
                                const wxPoint& Origin, const wxColour& TextColour, bool bWithHops) {
  const UnitStatus* pStatus = GetNewest();
  const UnitDrawingStyle& S = Style();
  const wxFont RowFont = UnitRowFont(Dc);
  Dc.SetFont(RowFont);
  Dc.SetTextForeground(TextColour);
  wxCoord nZeroWidth = 0, h0 = 0;
  // h0, the height of a line in the row font, places the two rules and the hop area further down,
  // so it is measured before any other font is selected.
  Dc.GetTextExtent("0", &nZeroWidth, &h0);
  if (pStatus == nullptr)
    return;
  // A learnt keyfob counts as active only while its timer byte is not zero; a learnt device always
  // does.
  const bool bActive =
      pStatus->IsLearnt() &&
      (pStatus->IsDevice() || (pStatus->IsKeyfob() && pStatus->payload[KeyfobTimerByte] != 0));
  if (bWithHops && bActive) {
    const wxBitmap& Red = Image("Red LED Large");
    const int nRedWidth = Red.IsOk() ? Red.GetWidth() : 0;
    const int nRedHeight = Red.IsOk() ? Red.GetHeight() : 0;
    const bool bLines =
        pStatus->pStateMachine != nullptr && pStatus->pStateMachine->HasDescription();
    // With a description the bars go to the panel's right edge, half a gap in; without one they
    // stand two large LEDs and two gaps right of Origin.
    const int x = bLines ? Panel.x + Panel.width - S.interledgap / 2 - nRedWidth
                         : Origin.x + 2 * (nRedWidth + S.interledgap);
    const int y = Origin.y + S.interledgap + nRedHeight;
    const int nBottom = Panel.y + Panel.height;
    DrawHopSignals(pOwner, Dc, wxRect(x, y, nRedWidth, nBottom - 4 - h0 - y - S.interledgap));
    // DrawHopSignals changes the text colour, which would otherwise carry over into the footer
    // texts.
    Dc.SetFont(RowFont);
    Dc.SetTextForeground(TextColour);
  }
  const int nBottom = Panel.y + Panel.height;
  const int nRight = Panel.x + Panel.width;
  const wxString Description = TranslatedDescription(pStatus->GetDeviceType());
  wxCoord w = 0, h = 0;
  Dc.GetTextExtent(Description, &w, &h);
  Dc.DrawText(Description, Panel.x, nBottom - h);
  const wxString Label = ByteText(pStatus->DisplayLabel());
  Dc.GetTextExtent(Label, &w, &h);
  Dc.DrawText(Label, nRight - w, nBottom - h);
  // Two touching lines, light above dark, part the footer from the panel. With the bottom at 100
  // and a line height of 12, they lie at 85 and 86, and text of that height starts at 88.
  Dc.SetPen(wxPen(g_LightGreyLineColour, 1, wxPENSTYLE_SOLID));
  Dc.DrawLine(Panel.x, nBottom - 3 - h0, nRight, nBottom - 3 - h0);
  Dc.SetPen(wxPen(g_DarkGreyLineColour, 1, wxPENSTYLE_SOLID));
  Dc.DrawLine(Panel.x, nBottom - 2 - h0, nRight, nBottom - 2 - h0);
  Dc.SetPen(wxNullPen);
}

wxString WirelessDevice::GetKeyfobRequestName() const {
  const UnitStatus* pStatus = GetNewest();
  if (pStatus == nullptr || !pStatus->IsKeyfob())
    return Translate("Unknown");
  // Read only once the unit is known to be a keyfob, since the byte has this meaning just for
  // those. Codes without a case, such as 4, 6 and 7, show as unknown.
  switch (pStatus->payload[KeyfobButtonByte]) {
  case 0:
    return Translate("No Request");
  case 1:
    return Translate("Disarm");
  case 2:
    return Translate("Part-arm");
  case 3:
    return Translate("Arm");
  case 5:
    return Translate("Panic Alarm");
  case 8:
    return Translate("Aux1");
  case 9:
    return Translate("Aux2");
  case 10:
    return Translate("Aux3");
  default:
    return Translate("Unknown");
  }
}

wxString WirelessDevice::GetKeyfobOutputsText() const {
  const UnitStatus* pStatus = GetNewest();
  if (pStatus == nullptr || !pStatus->IsKeyfob())
    return Translate("Unknown");
  // Bit 0 stands for the LEDs and bit 1 for the aux mode: 1 gives "LEDs", 2 "Aux Mode" and 3 "LEDs
  // & Aux Mode", each word translated on its own. Other bits are ignored, so 4 reads as no LEDs or
  // aux.
  const uint8_t nAttributes = pStatus->payload[KeyfobAttributesByte];
  wxString Text;
  if (nAttributes & 0x01)
    Text = Translate("LEDs");
  if (nAttributes & 0x02) {
    if (!Text.empty())
      Text += " & ";
    Text += Translate("Aux Mode");
  }
  if (Text.empty())
    Text = Translate("No LEDs or Aux");
  return Text;
}
