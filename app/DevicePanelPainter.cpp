// WirelessDevice::Paint: a device or keyfob in one of its four presentations, from the
// icon alone to the expanded panel with its rows, sliders, footer and buttons.

#include <wx/dc.h>

#include <algorithm>

#include "app/UnitPainters.h"
#include "app/WirelessUnit.h"
#include "comms/CommsReceiver.h"
#include "comms/DeviceStateMachine.h"
#include "comms/DeviceTypeTable.h"
#include "comms/LinkMatrix.h"
#include "comms/UnitStatus.h"
#include "toolkit/DeviceOverlays.h"
#include "toolkit/ImageStore.h"
#include "toolkit/NineSlicePainter.h"
#include "toolkit/ShownText.h"
#include "toolkit/SliderControl.h"
#include "toolkit/Skin.h"
#include "toolkit/Translation.h"

namespace {

// The order in which a device's mode codes choose the look of its second LED box.
const uint32_t ModeLedCodeOrder[] = {ModeCodeA, ModeCodeSA, ModeCodeC, ModeCodeW};
// Lit quadrants of the attribute matrix by attribute value (1 top-left, 2 top-right,
// 4 bottom-left, 8 bottom-right).
const uint8_t ModeMatrixMasks[] = {8, 1, 3, 7};

// Gives a reference to the store's bitmap, which may not be valid; WidthOf and HeightOf then
// answer 0, so the layout sums still work.
const wxBitmap& Image(const char* pszName) {
  return GetImage(UnitImageId(pszName));
}

int WidthOf(const wxBitmap& Bitmap) {
  return Bitmap.IsOk() ? Bitmap.GetWidth() : 0;
}
int HeightOf(const wxBitmap& Bitmap) {
  return Bitmap.IsOk() ? Bitmap.GetHeight() : 0;
}

// Half minutes since the device's last poll, and whether the poll is overdue.
struct PollAge {
  uint32_t nElapsed{0};
  bool bOverdue{false};
};

// The record's poll byte counts down from FullPollTimer, so the time since the poll is the
// difference. A byte above the full value counts as just polled, since the unsigned subtraction
// would otherwise wrap to a huge age. A byte of 0 is overdue whatever poll time the type has. An
// nElapsed of 40 means 20 minutes.
PollAge DevicePollAge(const UnitStatus& Status) {
  const uint32_t nPoll = Status.payload[DevicePollTimerByte];
  PollAge Age;
  Age.nElapsed = nPoll <= UnitStatus::FullPollTimer ? UnitStatus::FullPollTimer - nPoll : 0;
  Age.bOverdue =
      Age.nElapsed >= DeviceTypeTable::Get(Status.GetDeviceType()).nPollTime || nPoll == 0;
  return Age;
}

// One LED box: its background bitmap and its icon (none when null).
struct LedBox {
  // The pointers win over the numbers: nLed is looked up only when pBackground is null, nIcon only
  // when pIcon is null. The overlay rules rely on this to replace a look already chosen. The
  // pointers are not owned and must stay valid until the box is drawn.
  uint32_t nLed{0};
  uint32_t nIcon{HiddenImage};
  const wxBitmap* pBackground{nullptr};
  const wxBitmap* pIcon{nullptr};
};

} // namespace

// Measurements that Paint works out once and shares with its helpers. The LED and box painters
// only read them; text is the place of the next row, which is why the row painters take the layout
// as non-const.
struct WirelessDevice::PanelLayout {
  wxRect area;
  int gap{0};
  int rowH{0};
  int ledX{0};
  int ledY{0};
  int boxW{0};
  wxPoint text{0, 0};
};

namespace {

// Stretches the background to the box width but keeps the bitmap's own height, then centres the
// icon. In a box 40 wide, an icon of 16 starts 12 pixels in.
void DrawLedBox(wxDC& Dc, int x, int y, int nBoxWidth, const LedBox& Box) {
  const wxBitmap& Background = Box.pBackground != nullptr ? *Box.pBackground : GetImage(Box.nLed);
  const int nHeight = HeightOf(Background);
  NineSlicePainter(Dc, wxRect(x, y, nBoxWidth, nHeight), Background, g_LedBorder);
  const wxBitmap* pIcon = Box.pIcon;
  if (pIcon == nullptr && Box.nIcon != HiddenImage)
    pIcon = &GetImage(Box.nIcon);
  if (pIcon == nullptr || !pIcon->IsOk())
    return;
  // An icon wider than the space between the borders is left out, so narrow panels show plain
  // coloured boxes.
  if (pIcon->GetWidth() > nBoxWidth - g_LedBorder.nLeft - g_LedBorder.nRight)
    return;
  Dc.DrawBitmap(*pIcon, x + (nBoxWidth - pIcon->GetWidth()) / 2,
                y + (nHeight - pIcon->GetHeight()) / 2, false);
}

// Whether the attribute or keyfob mode box fits beside the three LED boxes.
bool AttributeBoxFits(int nRoom) {
  // The room needed is two medium LEDs and half a gap: with LEDs of 30 and a gap of 4 that is 62
  // pixels.
  const int nMedium = WidthOf(Image("Green LED Medium"));
  return 2 * nMedium + GetUnitDrawingStyle().interledgap / 2 <= nRoom;
}

} // namespace

// The record's kind is tested before its flags, because the same payload byte means something else
// in a device or keyfob record.
bool NetworkInfoPresent(const UnitStatus* pExpanderNewest) {
  return pExpanderNewest != nullptr && pExpanderNewest->IsSystem() &&
         (pExpanderNewest->payload[SystemFlagsByte] & LinkMatrix::NetworkInfoFlag) != 0;
}

bool NetworkInfoPresent(CommsReceiver* pOwner) {
  return pOwner != nullptr && NetworkInfoPresent(pOwner->GetNewestStatus(0u));
}

// Draws from the newest record only, and nothing without one. The measurements come first, then
// the LED boxes, the mode box, the rows, the name line, and last the icon with its number.
// Presentation 0 and units not learnt get the icon and number alone; 1 and 2 add the boxes; 3 adds
// rows, footer and controls. The name line appears only on the extended panel in presentations 2
// and 3. It is not a pure drawing call: the helpers also update slider and chase state.
void WirelessDevice::Paint(CommsReceiver* pOwner, wxDC& Dc, const wxRect& Area,
                           const wxColour& TextColour, int nPresentation, bool bShowSignals,
                           bool bFlashPhase) {
  const UnitStatus* pStatus = GetNewest();
  if (pStatus == nullptr)
    return;
  const UnitDrawingStyle& S = GetUnitDrawingStyle();
  // Set before the text is measured below, as the row height is the height of a "0" in this font.
  Dc.SetFont(UnitRowFont(Dc));
  PanelLayout Layout;
  Layout.area = Area;
  Layout.gap = S.interledgap;
  wxCoord nZeroWidth = 0, nZeroHeight = 0;
  Dc.GetTextExtent("0", &nZeroWidth, &nZeroHeight);
  Layout.rowH = nZeroHeight;
  Layout.ledX = Area.x + g_BoxBorder.nLeft + Layout.gap - g_BoxIconOffset.x;
  Layout.ledY = Area.y + S.innerbevel / 2;
  // The width left for three boxes after the two gaps between them. With the area at 0 and 200
  // wide, ledX 10 and a gap of 4, that is 182, so each box gets 60. A panel too narrow gives 0
  // rather than a negative width.
  const int nSpan = Area.x + Area.width - Layout.ledX - 2 * Layout.gap;
  Layout.boxW = nSpan > 0 ? nSpan / 3 : 0;
  // Boxes shrink to fit but never grow wider than the large LED bitmap.
  Layout.boxW = std::min(Layout.boxW, WidthOf(Image("Red LED Large")));
  const wxPoint TextOrigin(Area.x, Area.y + g_BoxBorder.nTop - g_BoxIconOffset.y + Layout.gap);
  const bool bShown = nPresentation >= 1 && nPresentation <= 3 && pStatus->IsLearnt();
  const bool bExtended = pStatus->IsOnExtendedPanel();
  const bool bNamedLine = bExtended && (nPresentation == 2 || nPresentation == 3);

  if (bShown && pStatus->IsDevice()) {
    PaintDeviceLeds(Dc, Layout, *pStatus);
    if (!bExtended)
      PaintAttributeBox(Dc, Layout, *pStatus);
    Layout.text = TextOrigin;
    // Must come before PaintDeviceRows, which takes the footer's colour from the device context
    // instead of a parameter.
    Dc.SetTextForeground(TextColour);
    if (nPresentation == 3)
      PaintDeviceRows(pOwner, Dc, Layout, *pStatus, bShowSignals);
  } else if (bShown && pStatus->IsKeyfob()) {
    PaintKeyfobLeds(Dc, Layout, *pStatus, bFlashPhase);
    PaintKeyfobModeBox(Dc, Layout, *pStatus);
    if (nPresentation == 3)
      DrawFooter(pOwner, Dc, Area, wxPoint(Layout.ledX, Layout.ledY), TextColour, bShowSignals);
    Layout.text = TextOrigin;
    Dc.SetTextForeground(TextColour);
    // A timer of 0 means no session is running, so the rows are left out while the footer and the
    // controls remain.
    if (nPresentation == 3 && pStatus->payload[KeyfobTimerByte] != 0)
      PaintKeyfobRows(Dc, Layout, *pStatus, bFlashPhase);
  }
  // Drawn after the rows because it uses the position they leave behind: in presentation 3 it
  // stands below them, in presentation 2 at the top of the text area. Number 7 is shown as "Zone
  // 007: " or "User 007: ", followed by the unit's own text.
  if (bShown && bNamedLine) {
    const wxString Line =
        (pStatus->IsDevice() ? Translate("Zone") : Translate("User")) +
        wxString::Format(" %03u: ", static_cast<unsigned>(pStatus->GetDisplayNumber())) +
        ByteText(pStatus->GetText());
    Dc.DrawText(Line, Layout.text.x, Layout.text.y - (nPresentation == 2 ? 3 : 0));
    Layout.text.y += S.rowStep;
  }
  // A device's controls were already drawn by PaintDeviceRows; a keyfob's are drawn here.
  if (bShown && pStatus->IsKeyfob() && nPresentation == 3)
    DrawControls(Dc);
  Dc.SetFont(wxNullFont);
  DrawIconAndNumber(Dc, Area.GetTopLeft(), GetConditionIcon(nPresentation));
}

namespace {

// The middle box: a tamper, a device fault or a power fault, else the first mode the record
// reports, else the first mode its type has.
void ChooseConditionLed(const UnitStatus& Status, const DeviceTypeEntry& Entry,
                        LedBox (&aBoxes)[3]) {
  // The tests run in order of urgency and the first match wins, so a tampered device with a weak
  // battery shows only the tamper.
  if (Status.HasStatusCode(StatusCodeT)) {
    aBoxes[1].nLed = UnitImageId("Amber LED Large");
    aBoxes[1].nIcon = UnitImageId("Tamper Icon");
  } else if (Status.HasStatusCode(StatusCodeDF)) {
    aBoxes[1].nLed = UnitImageId("Yellow LED Large");
    aBoxes[1].nIcon = UnitImageId("Device Fault Icon");
  } else if (Status.HasStatusCode(StatusCodePF)) {
    aBoxes[1].nLed = UnitImageId("Yellow LED Large");
    aBoxes[1].nIcon = UnitImageId("Battery Icon");
  } else {
    bool bChosen = false;
    for (uint32_t nCode : ModeLedCodeOrder) {
      if (!Status.HasModeCode(nCode))
        continue;
      // A mode the record reports takes the lit image; the fallback loop below passes the other
      // argument and takes the unlit one. The colour thus tells an active mode from one the type
      // merely has.
      GetModeCodeImages(nCode, nullptr, &aBoxes[1].nLed, &aBoxes[1].nIcon, true);
      bChosen = true;
      break;
    }
    for (uint32_t nCode : ModeLedCodeOrder) {
      // Once a mode is chosen the remaining codes are skipped. If the type has none of them, the
      // box keeps the green LED and the icon PaintDeviceLeds gave it.
      if (bChosen || Entry.modeCodes[nCode] == 0)
        continue;
      GetModeCodeImages(nCode, &aBoxes[1].nLed, nullptr, &aBoxes[1].nIcon, true);
      bChosen = true;
    }
  }
}

// The overlay rules of the record's type and bits give a box its background and icon; the
// middle box takes them only while it is green.
void ApplyLedOverlays(const UnitStatus& Status, uint32_t nGreen, LedBox (&aBoxes)[3]) {
  const uint32_t nType = Status.GetDeviceType();
  const uint8_t nData = Status.GetDataBits();
  const uint8_t nBits = Status.GetStatusBits();
  for (uint32_t i = 0; i < 3; i++) {
    LedBox& Box = aBoxes[i];
    // Any other colour means ChooseConditionLed found something to show, and an overlay must not
    // hide it.
    if (i == 1 && Box.nLed != nGreen)
      continue;
    // A back overlay becomes the box's icon. Its background is then the LED of the matching colour
    // set or, without one, whatever FindLedOverlay gives, with plain green as the last resort.
    // This replaces even the red of an alarm in the first box.
    const wxBitmap* pBack = FindLedBackOverlay(i, nType, nData, nBits, 0);
    if (pBack != nullptr) {
      Box.pIcon = pBack;
      const ColourOverlaySet* pSet = FindColourOverlay(nType, nData, nBits);
      if (pSet != nullptr) {
        Box.pBackground = &pSet->led;
        continue;
      }
      Box.nLed = nGreen;
    }
    // Null here means no rule matched, and DrawLedBox falls back to nLed.
    Box.pBackground = FindLedOverlay(i, nType, nData, nBits, 0);
  }
}

} // namespace

void WirelessDevice::PaintDeviceLeds(wxDC& Dc, const PanelLayout& Layout,
                                     const UnitStatus& Status) {
  // Works in three steps whose order matters: each box gets a default look, ChooseConditionLed may
  // change the middle one, and ApplyLedOverlays then compares that box with green to see whether
  // it is still free.
  const DeviceTypeEntry& Entry = DeviceTypeTable::Get(Status.GetDeviceType());
  const uint32_t nGreen = UnitImageId("Green LED Large");
  const PollAge Age = DevicePollAge(Status);
  LedBox aBoxes[3];
  aBoxes[0].nLed = Status.HasAlarmData() ? UnitImageId("Red LED Large") : nGreen;
  aBoxes[0].nIcon = UnitImageId("Alarm Icon");
  aBoxes[1].nLed = nGreen;
  aBoxes[1].nIcon =
      UnitImageId(Entry.statusCodes[StatusCodeT] != 0 ? "Tamper Icon" : "Device Fault Icon");
  // Blue for overdue comes first. Otherwise an age up to 30 half minutes (15 minutes) is green,
  // and from 31 on yellow.
  aBoxes[2].nLed = Age.bOverdue        ? UnitImageId("Blue LED Large")
                   : Age.nElapsed < 31 ? nGreen
                                       : UnitImageId("Yellow LED Large");
  aBoxes[2].nIcon = UnitImageId("Radio Icon");

  ChooseConditionLed(Status, Entry, aBoxes);

  ApplyLedOverlays(Status, nGreen, aBoxes);

  for (int i = 0; i < 3; i++)
    DrawLedBox(Dc, Layout.ledX + i * (Layout.boxW + Layout.gap), Layout.ledY, Layout.boxW,
               aBoxes[i]);
}

void WirelessDevice::PaintAttributeBox(wxDC& Dc, const PanelLayout& Layout,
                                       const UnitStatus& Status) {
  // The box starts where a fourth LED box would and uses the room left up to the panel's edge.
  const int ax = Layout.ledX + 3 * (Layout.boxW + Layout.gap);
  if (!AttributeBoxFits(Layout.area.x + Layout.area.width - ax))
    return;
  const uint8_t nAttributes = Status.payload[DeviceAttributesByte] & 0x0F;
  const int nRoom = Layout.area.x + Layout.area.width - ax;
  // The value 8 marks a V2 node, which has a picture of its own, centred in the room and on the
  // height of the matrix.
  if (nAttributes == 8) {
    const wxBitmap& V2 = Image("V2 Node Mode");
    if (V2.IsOk())
      Dc.DrawBitmap(V2, ax + (nRoom - V2.GetWidth()) / 2,
                    Layout.ledY + (HeightOf(Image("Mode Matrix Green")) - V2.GetHeight()) / 2,
                    false);
    return;
  }
  // Attribute 0 lights the bottom-right quadrant, 1 the top-left, 2 the whole top half and 3 all
  // but the bottom-right. Other values light none and also keep the index inside the table.
  const uint8_t nMask = nAttributes <= 3 ? ModeMatrixMasks[nAttributes] : 0;
  const wxBitmap& Grey = Image("Mode Matrix Grey");
  const wxBitmap& Green = Image("Mode Matrix Green");
  if (!Grey.IsOk())
    return;
  const int w = Grey.GetWidth();
  const int h = Grey.GetHeight();
  const int hw = w / 2;
  const int hh = h / 2;
  // The right and bottom parts take the odd pixel, so the four cover the whole bitmap: a width of
  // 15 splits into 7 and 8.
  const wxRect aParts[4] = {wxRect(0, 0, hw, hh), wxRect(hw, 0, w - hw, hh),
                            wxRect(0, hh, hw, h - hh), wxRect(hw, hh, w - hw, h - hh)};
  for (int i = 0; i < 4; i++) {
    const bool bLit = (nMask & (1 << i)) != 0;
    // The parts are measured on the grey bitmap, so the green one is used only if it is at least
    // as large; a part reaching outside a bitmap cannot be cut from it.
    const wxBitmap& Source =
        bLit && Green.IsOk() && Green.GetWidth() >= w && Green.GetHeight() >= h ? Green : Grey;
    if (aParts[i].width <= 0 || aParts[i].height <= 0)
      continue;
    Dc.DrawBitmap(Source.GetSubBitmap(aParts[i]), ax + aParts[i].x, Layout.ledY + aParts[i].y,
                  false);
  }
}

// Builds the expanded panel from top to bottom: data items, status items, mode sliders, the state
// machine's lines, the poll row, then footer and controls. Items that are missing or have no label
// take up no row.
void WirelessDevice::PaintDeviceRows(CommsReceiver* pOwner, wxDC& Dc, PanelLayout& Layout,
                                     const UnitStatus& Status, bool bShowSignals) {
  AString Label;
  uint32_t nValue = 0, nWidth = 0, nItemValue = 0;
  uint8_t nCode = 0;
  for (uint32_t i = 0; i < 8; i++) {
    if (!Status.GetDataItem(i, &Label, &nValue, &nWidth, &nItemValue, &nCode) || Label.nLength == 0)
      continue;
    // The highest value follows from the item's width in bits: 3 bits give (1 << 3) - 1 = 7.
    DrawLevelRow(Dc, Layout.text, DataCodeOffImage(nCode), DataCodeOnImage(nCode),
                 Translate(ByteText(Label)), nValue, nItemValue, (1u << nWidth) - 1, Layout.rowH);
  }
  for (uint32_t i = 0; i < 8; i++) {
    if (!Status.GetStatusItem(i, &Label, &nValue, &nWidth, &nItemValue, &nCode) ||
        Label.nLength == 0)
      continue;
    DrawLevelRow(Dc, Layout.text, UnitImageId("Green LED Small"), StatusCodeOnImage(nCode),
                 Translate(ByteText(Label)), nValue, nItemValue, (1u << nWidth) - 1, Layout.rowH);
  }
  PaintSliderRows(Dc, Layout, Status);

  const DeviceStateMachine* pMachine = Status.pStateMachine;
  if (pMachine != nullptr) {
    const int nLines = pMachine->GetDescriptionLineCount();
    for (int i = 0; i < nLines; i++)
      DrawIconRow(Dc, Layout.text, UnitImageId("Grey LED Small"),
                  Translate(ByteText(pMachine->GetDescriptionLine(i))), Layout.rowH);
  }

  const PollAge Age = DevicePollAge(Status);
  if (Age.bOverdue) {
    // With network information the row stays green and the first 30 half minutes are taken off: an
    // age of 34 is shown as 2.0m. Without it the same age is shown as 17.0m in yellow.
    DrawIconRow(Dc, Layout.text, UnitImageId("Blue LED Small"), Translate("Poll Error"),
                Layout.rowH);
  } else if (NetworkInfoPresent(pOwner) && Age.nElapsed >= 30) {
    DrawIconRow(Dc, Layout.text, UnitImageId("Green LED Small"),
                wxString::Format(Translate("Poll %0.1fm ago"), (Age.nElapsed - 30) * 0.5),
                Layout.rowH);
  } else {
    DrawIconRow(Dc, Layout.text,
                UnitImageId(Age.nElapsed < 31 ? "Green LED Small" : "Yellow LED Small"),
                wxString::Format(Translate("Poll %0.1fm ago"), Age.nElapsed * 0.5), Layout.rowH);
  }
  DrawFooter(pOwner, Dc, Layout.area, wxPoint(Layout.ledX, Layout.ledY), Dc.GetTextForeground(),
             bShowSignals);
  // Comes after PaintSliderRows, which has just settled which sliders are enabled and where they
  // lie.
  DrawControls(Dc);
}

// The Set button sends what the attribute buttons chose. Without them (an extended panel, a
// system record) it has nothing to send, and the extended panel's narrower device panel has no
// room for its column: like the attribute box, it is left out there.
void WirelessDevice::DrawControls(wxDC& Dc) {
  for (int i = 0; i < controls.Count(); i++) {
    Resource* pControl = controls.Get(i);
    if (pControl == nullptr || (pControl == &AttributesSetButton && !bAttributeButtonsShown))
      continue;
    pControl->Draw(Dc);
  }
}

// Draws a row for each mode item and, in the same pass, refreshes the slider that belongs to it.
// Mouse handling thus depends on the last paint for enabled flags, rectangles and limits.
void WirelessDevice::PaintSliderRows(wxDC& Dc, PanelLayout& Layout, const UnitStatus& Status) {
  // A mode chosen but still pending is shown in place of the one in the record.
  const uint8_t nMode = bModePending        ? nPendingMode
                        : Status.IsDevice() ? Status.payload[DeviceModeByte]
                                            : 0;
  const bool bV2Node = Status.IsDevice() && (Status.payload[DeviceAttributesByte] & 0x0F) == 8;
  nEnabledSliders = 0;
  for (int i = 0; i < SliderCount; i++) {
    SliderControl& Slider = GetSlider(i);
    // A slider can be moved only on a V2 node that has this output, and only when mode control is
    // allowed. Otherwise the row is still drawn, but for reading only.
    const bool bCandidate =
        bV2Node && Status.HasOutput(static_cast<uint32_t>(i)) && bAllowModeControl;
    AString Label;
    uint32_t nValue = 0, nWidth = 0, nItemValue = 0;
    uint8_t nCode = 0;
    const bool bItem = Status.GetModeItem(nMode, static_cast<uint32_t>(i), &Label, &nValue, &nWidth,
                                          &nItemValue, &nCode);
    // During a drag the row follows the slider, not the record, and its label is fetched again for
    // that value. A negative position counts as 0.
    if (bItem && bCandidate && Slider.bDragging) {
      nValue = static_cast<uint32_t>(std::max(Slider.nValue, 0));
      Status.GetModeItemText(static_cast<uint32_t>(i), nValue, &Label);
    }
    if (!bItem || Label.nLength == 0) {
      // Dragging and hovering are cleared too, so a slider whose row disappears in the middle of a
      // drag does not come back still held.
      Slider.bEnabled = false;
      Slider.bDragging = false;
      Slider.bHover = false;
      Slider.bHoverAllowed = true;
      continue;
    }
    uint32_t nOff = 0, nOn = 0;
    GetModeCodeImages(nCode, &nOff, &nOn, nullptr, false);
    const uint32_t nMaximum = (1u << nWidth) - 1;
    const wxRect Row = DrawLevelRow(Dc, Layout.text, nOff, nOn, Translate(ByteText(Label)), nValue,
                                    nItemValue, nMaximum, Layout.rowH);
    if (!bCandidate) {
      Slider.bEnabled = false;
      Slider.bDragging = false;
      Slider.bHover = false;
      Slider.bHoverAllowed = true;
      continue;
    }
    Slider.SetImages(UnitImageId("Grey LED Small"), nOn, 4, 2, 3, 7);
    Slider.HitRect = Row;
    // The track lies under the row, not on it: with Row.y at 100 and a row height of 14 it starts
    // at 119, and it is three times as wide as the row.
    Slider.TrackRect = wxRect(Row.x, Row.y + Layout.rowH + 5, 3 * Row.width, Row.height);
    Slider.nControlIndex = i;
    Slider.nMaximum = static_cast<int>(nMaximum);
    Slider.bEnabled = true;
    // A new record must not pull the slider out of the user's hand, so the value is taken over
    // only when no drag is going on.
    if (!Slider.bDragging)
      Slider.nValue = static_cast<int>(nValue);
    nEnabledSliders++;
  }
  bForwardDown = nEnabledSliders != 0 ? 1 : 0;
  // With no slider left to move, the pending mode is dropped and the next paint shows the record's
  // mode again.
  if (nEnabledSliders == 0)
    bModePending = 0;
}

void WirelessDevice::PaintKeyfobLeds(wxDC& Dc, const PanelLayout& Layout, const UnitStatus& Status,
                                     bool bFlashPhase) {
  // All three boxes start grey with their own icons and stay so when the session timer is 0.
  // Otherwise bit 0x10 is tested before 0x20, so an alarm hides a panic, and either one hides the
  // arming states.
  const uint32_t nGrey = UnitImageId("Grey LED Large");
  LedBox aBoxes[3];
  aBoxes[0] = LedBox{nGrey, UnitImageId("Tallyfob Arm Icon"), nullptr, nullptr};
  aBoxes[1] = LedBox{nGrey, UnitImageId("Tallyfob PartArm Icon"), nullptr, nullptr};
  aBoxes[2] = LedBox{nGrey, UnitImageId("Tallyfob Disarm Icon"), nullptr, nullptr};
  const uint8_t s = Status.payload[KeyfobStatusByte];
  const bool f = bFlashPhase;
  if (Status.payload[KeyfobTimerByte] != 0) {
    if (s & 0x10) {
      // In an alarm the three boxes light together in one flash phase and go grey in the other.
      if (f) {
        aBoxes[0].nLed = UnitImageId("Red LED Large");
        aBoxes[1].nLed = UnitImageId("Yellow LED Large");
        aBoxes[2].nLed = UnitImageId("Green LED Large");
      }
      for (LedBox& Box : aBoxes)
        Box.nIcon = UnitImageId("Alarm Icon");
    } else if (s & 0x20) {
      // The step moves on only when the flash phase has changed since the last paint, so extra
      // repaints within one phase do not speed up the chase.
      if (f != (bChasePhase != 0))
        nChaseStep++;
      bChasePhase = f ? 1 : 0;
      // Steps 1, 2 and 3 light yellow, green and yellow; step 4 falls to the last branch, which
      // lights red and returns to 0. The light therefore runs to and fro across the boxes.
      if (nChaseStep == 2) {
        aBoxes[2].nLed = UnitImageId("Green LED Large");
      } else if (nChaseStep == 1 || nChaseStep == 3) {
        aBoxes[1].nLed = UnitImageId("Yellow LED Large");
      } else {
        aBoxes[0].nLed = UnitImageId("Red LED Large");
        nChaseStep = 0;
      }
      for (LedBox& Box : aBoxes)
        Box.nIcon = UnitImageId("Alarm Icon");
    } else {
      // Arming flashes, armed is steady.
      if (((s & 0x01) && f) || (!(s & 0x01) && (s & 0x02)))
        aBoxes[0].nLed = UnitImageId("Red LED Large");
      if (((s & 0x04) && f) || (!(s & 0x04) && (s & 0x08)))
        aBoxes[1].nLed = UnitImageId("Yellow LED Large");
      if (s & 0x40)
        aBoxes[2].nLed = UnitImageId("Green LED Large");
    }
  }
  // Without the panic bit the step goes back to 0 and the phase is kept current, so the next chase
  // begins afresh. With the bit set but hidden by an alarm or a stopped timer, the step stays
  // where it was.
  if (!(s & 0x20)) {
    bChasePhase = f ? 1 : 0;
    nChaseStep = 0;
  }
  for (int i = 0; i < 3; i++)
    DrawLedBox(Dc, Layout.ledX + i * (Layout.boxW + Layout.gap), Layout.ledY, Layout.boxW,
               aBoxes[i]);
}

void WirelessDevice::PaintKeyfobModeBox(wxDC& Dc, const PanelLayout& Layout,
                                        const UnitStatus& Status) {
  const int ax = Layout.ledX + 3 * (Layout.boxW + Layout.gap);
  if (!AttributeBoxFits(Layout.area.x + Layout.area.width - ax))
    return;
  // Bit 0 colours the top half and bit 1 the bottom half: 0x03 makes both green, 0x02 only the
  // bottom.
  const uint8_t v = Status.payload[KeyfobAttributesByte] & 0x7F;
  const wxBitmap& Top = Image((v & 0x01) ? "Tallyfob Mode Green" : "Tallyfob Mode Grey");
  const wxBitmap& Bottom = Image((v & 0x02) ? "Tallyfob Mode Green" : "Tallyfob Mode Grey");
  if (Top.IsOk() && Top.GetHeight() / 2 > 0)
    Dc.DrawBitmap(Top.GetSubBitmap(wxRect(0, 0, Top.GetWidth(), Top.GetHeight() / 2)), ax,
                  Layout.ledY, false);
  if (Bottom.IsOk() && Bottom.GetHeight() > 0) {
    // The bottom half takes the odd line: a height of 15 gives 7 lines on top and 8 below, drawn 7
    // pixels down.
    const int hh = Bottom.GetHeight() / 2;
    Dc.DrawBitmap(Bottom.GetSubBitmap(wxRect(0, hh, Bottom.GetWidth(), Bottom.GetHeight() - hh)),
                  ax, Layout.ledY + hh, false);
  }
}

// Spells out the same status bits that PaintKeyfobLeds turns into colours. Paint calls it only
// while the session timer is not 0.
void WirelessDevice::PaintKeyfobRows(wxDC& Dc, PanelLayout& Layout, const UnitStatus& Status,
                                     bool bFlashPhase) {
  const uint8_t s = Status.payload[KeyfobStatusByte];
  const bool f = bFlashPhase;
  const uint32_t nGrey = UnitImageId("Grey LED Small");
  const uint32_t nGreen = UnitImageId("Green LED Small");
  const uint32_t nRed = UnitImageId("Red LED Small");
  const uint32_t nYellow = UnitImageId("Yellow LED Small");
  const int h = Layout.rowH;

  // Alarm and panic share one row. It names the panic only when no alarm is present, and it is red
  // only in the lit flash phase while the bit it stands for is set.
  const bool bPanic = (s & 0x20) && !(s & 0x10);
  const uint8_t nAlarmBit = bPanic ? 0x20 : 0x10;
  DrawIconRow(Dc, Layout.text, f && (s & nAlarmBit) ? nRed : nGrey,
              bPanic ? Translate("Area(s) Panic Alarm") : Translate("Area(s) Alarming"), h);
  DrawIconRow(Dc, Layout.text, (s & 0x40) ? nGreen : nGrey, Translate("Area(s) Disarmed"), h);
  // The row flashes while arming and turns steady once armed. The arming bit is tested first, so
  // with both bits set it still reads as arming. Part arming below works the same way.
  if (s & 0x01)
    DrawIconRow(Dc, Layout.text, f ? nRed : nGrey, Translate("Area(s) Arming"), h);
  else
    DrawIconRow(Dc, Layout.text, (s & 0x02) ? nRed : nGrey, Translate("Area(s) Armed"), h);
  if (s & 0x04)
    DrawIconRow(Dc, Layout.text, f ? nYellow : nGrey, Translate("Area(s) Part Arming"), h);
  else
    DrawIconRow(Dc, Layout.text, (s & 0x08) ? nYellow : nGrey, Translate("Area(s) Part Armed"), h);
  DrawIconRow(Dc, Layout.text, Status.HasStatusCode(StatusCodePF) ? nYellow : nGreen,
              Translate("Power Fault"), h);
  DrawIconRow(Dc, Layout.text, Status.payload[KeyfobButtonByte] != 0 ? nGreen : nGrey,
              GetKeyfobRequestName(), h);
  DrawIconRow(Dc, Layout.text, nGreen, GetKeyfobOutputsText(), h);
  // The timer counts tenths of a second and is rounded up: 25 is shown as 3s, and a last tenth
  // still as 1s rather than 0s.
  DrawIconRow(Dc, Layout.text, nGreen,
              wxString::Format(Translate("Session Time %us"),
                               (static_cast<unsigned>(Status.payload[KeyfobTimerByte]) + 9) / 10),
              h);
}
