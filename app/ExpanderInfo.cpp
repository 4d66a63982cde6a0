/*
 * Draws the expander's part of the side bar and turns mouse points on its picture into opening and
 * closing a box. The constructor loads the images and skin measures once; Paint then derives each
 * position from rect, so the owner must set the rectangle before painting. The mouse handlers only
 * change the button's state and bCollapsed and ask the owner for a repaint, and the next Paint
 * shows the result. The column and the box draw the same three light flags at two sizes. Positions
 * are computed in shared helpers, so that the clipping test and the drawing agree.
 */
#include "app/ExpanderInfo.h"

#include <wx/control.h>
#include <wx/dc.h>
#include <wx/image.h>
#include <wx/pen.h>

#include <algorithm>

#include "app/UnitPainters.h"
#include "app/WirelessUnit.h"
#include "comms/UnitStatus.h"
#include "toolkit/BaseControl.h"
#include "toolkit/ImageStore.h"
#include "toolkit/NineSlicePainter.h"
#include "toolkit/ShownText.h"
#include "toolkit/TextWrapper.h"
#include "toolkit/Translation.h"

namespace {

constexpr uint32_t ExpanderType = 0;

// A name that is not found gives the HiddenImage entry instead of a negative index, so callers get
// a reference in either case; those that need a usable bitmap still test IsOk.
const wxBitmap& NamedImage(const char* pszName) {
  const int nIndex = FindImageIndex(pszName);
  return GetImage(nIndex < 0 ? HiddenImage : static_cast<uint32_t>(nIndex));
}

// Base with Top drawn over it through Top's alpha (or mask): the result keeps Base's size and
// the more opaque of the two alphas.
wxBitmap Composite(const wxBitmap& Base, const wxBitmap& Top) {
  wxImage Out = Base.ConvertToImage();
  wxImage Over = Top.ConvertToImage();
  if (!Out.HasAlpha())
    Out.InitAlpha();
  // InitAlpha turns a mask into alpha, masked pixels transparent and the rest opaque, so the loop
  // below has to deal with alpha alone.
  if (!Over.HasAlpha())
    Over.InitAlpha();
  // The two pictures are aligned at their top-left corners and only the part they share is mixed;
  // Base stays untouched beyond it.
  const int w = std::min(Out.GetWidth(), Over.GetWidth());
  const int h = std::min(Out.GetHeight(), Over.GetHeight());
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      const unsigned a = Over.GetAlpha(x, y);
      if (a == 0)
        continue;
      // Weighted mean in integers, rounded down: a top value of 200 with alpha 128 over a base
      // value of 100 gives (25600 + 12700) / 255 = 150.
      auto Mix = [a](unsigned char cTop, unsigned char cBase) {
        return static_cast<unsigned char>((cTop * a + cBase * (255 - a)) / 255);
      };
      Out.SetRGB(x, y, Mix(Over.GetRed(x, y), Out.GetRed(x, y)),
                 Mix(Over.GetGreen(x, y), Out.GetGreen(x, y)),
                 Mix(Over.GetBlue(x, y), Out.GetBlue(x, y)));
      Out.SetAlpha(x, y,
                   std::max<unsigned char>(Out.GetAlpha(x, y), static_cast<unsigned char>(a)));
    }
  }
  return wxBitmap(Out);
}

// The picture the column stands on, under the box.
constexpr const char* ColumnPicture = "Side Menu Bar Expander Box";

// The box's text lines at most: label, version, frequency, network, panel number and mode.
constexpr int MaxTextLines = 6;

} // namespace

// The picture's size has to be known before the light sizes, because both kinds of light take
// their height from it. Without a usable picture pictureSize stays 0 x 0, and the lights have no
// height.
ExpanderInfo::ExpanderInfo(const PanelInfo& Info, WirelessUnit* pExpanderUnit)
    : pExpander(pExpanderUnit) {
  panelInfo.Copy(Info);
  font = MakeSkinFont(AString("expanderinfo"), 8, true);
  border = GetSkinBorder(AString("expanderinfo"), 7, 7, 7, 7);
  ledBorder = GetSkinBorder(AString("panelinfoled"), 3, 3, 3, 3);
  const wxBitmap& Picture = *GetDeviceImage(ExpanderType, DeviceImagePlain);
  if (Picture.IsOk())
    pictureSize = wxSize(Picture.GetWidth(), Picture.GetHeight());
  smallLedSize = wxSize(GetSkinInt(AString("expanderledwid"), 16), pictureSize.GetHeight());
  bigLedSize = wxSize(GetSkinInt(AString("expanderbigledwid"), 38), pictureSize.GetHeight());
  nSmallLedLeadGap = GetSkinInt(AString("expanderledigap"), 7);
  nSmallLedGap = GetSkinInt(AString("expanderledgap"), 10);
  nBigLedGap = GetSkinInt(AString("expanderbigledgap"), 5);
  nLineGap = GetSkinInt(AString("expanderlinegap"), 2);

  expanderButton.SetUnpressedBitmap(Picture);
  // Without an "Active" picture of its own the store would hand out another type's picture;
  // the pressed look is then the plain picture.
  if (Picture.IsOk() && HasActiveImage(static_cast<uint8_t>(ExpanderType)))
    overlayBitmap = Composite(Picture, *GetDeviceImage(ExpanderType, DeviceImageActivePicture));
  else
    overlayBitmap = Picture;
  expanderButton.SetPressedBitmap(overlayBitmap);
  expanderButton.SetOverBitmap(overlayBitmap);
}

ExpanderInfo::~ExpanderInfo() = default;

unsigned ExpanderInfo::FrequencyMHz(uint32_t nCode) {
  switch (nCode) {
  case 0:
    return 868;
  case 1:
    return 433;
  case 2:
    return 866;
  default:
    return 0;
  }
}

// An unlit light is drawn with the green image whichever colour it has when lit. The symbol is
// centred over it in both states, and a null pszSymbol leaves the light plain.
void ExpanderInfo::DrawLight(wxDC& Dc, const wxRect& Place, bool bOn, const char* pszOnImage,
                             const char* pszSymbol) const {
  NineSlicePainter(Dc, Place, NamedImage(bOn ? pszOnImage : "Green LED Large"), g_LedBorder);
  if (pszSymbol == nullptr)
    return;
  const wxBitmap& Symbol = NamedImage(pszSymbol);
  if (!Symbol.IsOk())
    return;
  Dc.DrawBitmap(Symbol, Place.x + (Place.width - Symbol.GetWidth()) / 2,
                Place.y + (Place.height - Symbol.GetHeight()) / 2, true);
}

void ExpanderInfo::Paint(wxDC& Dc, bool& bToken) {
  // Taken before the box can clear the token, so bActive tells whether the token was still free
  // when this panel's turn came.
  bActive = bToken;
  // Renewed on each paint because the column hangs below rect and moves with it.
  expanderButton.SetOffset(ColumnOrigin());
  // A paint of another part of the window (the meters', twice a second) finds nothing here.
  // The button still takes up the state it was asked for, as its drawing would.
  wxRect Clip;
  // GetClippingBox answers false when no clipping is set, and then the column is drawn as a whole.
  if (!Dc.GetClippingBox(Clip) || Clip.Intersects(ColumnArea()))
    DrawColumn(Dc);
  else
    expanderButton.GetStateMachine().Update();
  // A collapsed box leaves the token as it is, for whoever is painted next with it.
  if (!bCollapsed && bToken) {
    DrawBox(Dc);
    bToken = false;
  }
  // Takes the pen and font chosen in DrawBox out of the context, so that later drawing does not
  // inherit them.
  Dc.SetPen(wxNullPen);
  Dc.SetFont(wxNullFont);
}

// The column starts one bottom border below the box. With rect.y 100, height 200 and borders of 7,
// the picture begins at 307 and ColumnOrigin lies at 314.
wxPoint ExpanderInfo::ColumnTop() const {
  return wxPoint(rect.x, rect.y + rect.height + border.nBottom);
}

wxPoint ExpanderInfo::ColumnOrigin() const {
  return ColumnTop() + wxPoint(border.nLeft, border.nTop);
}

// Lamps are numbered from 0, left to right. With a picture 40 wide, a left LED border of 3 and the
// default gaps and width, they start 50, 76 and 102 to the right of the origin.
wxRect ExpanderInfo::LampPlace(int nLamp) const {
  const wxPoint At = ColumnOrigin();
  const int x0 = At.x + pictureSize.GetWidth() + ledBorder.nLeft + nSmallLedLeadGap;
  const int nStep = smallLedSize.GetWidth() + nSmallLedGap;
  return wxRect(wxPoint(x0 + nLamp * nStep, At.y), smallLedSize);
}

// Paint skips the column when the clipping box misses this area, so anything added to DrawColumn
// must be included here too. A missing column picture gives an empty rectangle, which Union
// ignores.
wxRect ExpanderInfo::ColumnArea() const {
  const wxBitmap& Column = NamedImage(ColumnPicture);
  wxRect Area(ColumnTop(), Column.IsOk() ? Column.GetSize() : wxSize());
  Area.Union(wxRect(expanderButton.GetOrigin() + ColumnOrigin(), expanderButton.GetSize()));
  for (int nLamp = 0; nLamp < 3; nLamp++)
    Area.Union(LampPlace(nLamp));
  return Area;
}

void ExpanderInfo::DrawColumn(wxDC& Dc) {
  // The background goes first, since the button and the lamps stand on top of it.
  Dc.DrawBitmap(NamedImage(ColumnPicture), ColumnTop(), true);
  expanderButton.Draw(Dc);
  DrawLight(Dc, LampPlace(0), bTamperLed, "Amber LED Large", nullptr);
  DrawLight(Dc, LampPlace(1), bJammingLed, "Purple LED Large", nullptr);
  DrawLight(Dc, LampPlace(2), bRadioLed, "Blue LED Large", nullptr);
}

void ExpanderInfo::DrawBox(wxDC& Dc) {
  const wxPen LinePen(wxColour("#000000"), 2, wxPENSTYLE_SOLID);
  Dc.SetPen(LinePen);
  Dc.SetTextForeground(wxColour("#FFFFFF"));
  NineSlicePainter(Dc, rect, NamedImage("Menu Bar Box Background"), border);

  // Top edge of the large lights, and the start from which the text lines climb. With rect.y 100,
  // height 200, a bottom border of 7 and lights 32 high it is 257.
  int y = rect.y + rect.height - 4 - border.nBottom - bigLedSize.GetHeight();
  // The lines stand one above the other from the lights up; with larger desktop text they
  // would climb out of the box's top, so their font shrinks until all of them fit.
  const int nLineRoom = (y - rect.y - border.nTop - nLineGap) / MaxTextLines - nLineGap;
  Dc.SetFont(FitFontToLineHeight(Dc, font, nLineRoom));
  wxCoord nZeroWidth = 0, H = 0;
  // Measured after the fitted font is set, because H is the height by which each line steps up.
  Dc.GetTextExtent("0", &nZeroWidth, &H);
  const int x0 = rect.x + border.nLeft + nBigLedGap / 2;
  const int nStep = bigLedSize.GetWidth() + nBigLedGap;
  DrawLight(Dc, wxRect(wxPoint(x0, y), bigLedSize), bTamperLed, "Amber LED Large", "Tamper Icon");
  DrawLight(Dc, wxRect(wxPoint(x0 + nStep, y), bigLedSize), bJammingLed, "Purple LED Large",
            "Jamming Icon");
  DrawLight(Dc, wxRect(wxPoint(x0 + 2 * nStep, y), bigLedSize), bRadioLed, "Blue LED Large",
            "Radio Icon");

  const int tx = rect.x + border.nLeft + 6;
  // A line too long for the box ends in an ellipsis at its edge.
  const int nTextWidth = rect.x + rect.width - border.nRight - tx;
  auto Line = [&](const wxString& Text, wxEllipsizeMode Mode = wxELLIPSIZE_END) {
    // y moves up before the text is drawn, so the calls below run from the bottom line to the top
    // one, the reverse of the reading order.
    y -= H + nLineGap;
    if (Dc.GetTextExtent(Text).GetWidth() <= nTextWidth)
      Dc.DrawText(Text, tx, y);
    else
      Dc.DrawText(wxControl::Ellipsize(Text, Dc, Mode, nTextWidth), tx, y);
  };
  Line(Translate("Mode: ") + (bCommission ? Translate("Commission") : Translate("Operational")));
  Line(wxString::Format(Translate("Panel Number: %u"), static_cast<unsigned>(nPanelNumber)));
  Line(wxString::Format(Translate("Network No: %u"), static_cast<unsigned>(nNetworkNumber)));
  // Sets the separator between the network number and the frequency above it.
  y -= nLineGap;
  const int lx = rect.x + border.nLeft;
  Dc.DrawLine(lx, y, lx + rect.width - 2 - g_ExpanderInfoBorder.nRight - g_ExpanderInfoBorder.nLeft,
              y);
  // The number is formatted on its own and put in as text, so a translation needs only a %s. An
  // unknown frequency code shows as 0MHz.
  Line(wxString::Format(Translate("Frequency %s"),
                        wxString::Format("%uMHz", FrequencyMHz(panelInfo.nFrequency))));
  // With all three version numbers 0 the line is left out and the label moves down into its place.
  if (panelInfo.nVersionMajor != 0 || panelInfo.nVersionMinor != 0 || panelInfo.nVersionBuild != 0)
    Line(wxString::Format(Translate("Version %s"),
                          wxString::Format("%u.%u.%u",
                                           static_cast<unsigned>(panelInfo.nVersionMajor),
                                           static_cast<unsigned>(panelInfo.nVersionMinor),
                                           static_cast<unsigned>(panelInfo.nVersionBuild))));
  // Without a unit or a record the label line is drawn empty.
  const UnitStatus* pStatus = pExpander != nullptr ? pExpander->GetNewest() : nullptr;
  // The label ends in the expander's model and size ("32RQ-W"): a label too long for the box
  // loses letters from its middle, so that they stay in sight.
  Line(pStatus != nullptr ? ShownText(TranslatedLabel(*pStatus), ShownCut::InMiddle) : wxString(),
       wxELLIPSIZE_MIDDLE);
}

void ExpanderInfo::OnMotion(IBaseControl* pOwner, const wxPoint& Point) {
  if (expanderButton.HitTest(Point)) {
    expanderButton.SetState(ButtonControlBase::StateHover);
  } else if (expanderButton.GetState() != ButtonControlBase::StateNormal) {
    expanderButton.SetState(ButtonControlBase::StateNormal);
  } else {
    // Moves that neither touch the button nor leave it end here, so ordinary mouse travel over the
    // window causes no repaint.
    return;
  }
  if (pOwner != nullptr)
    pOwner->RequestRepaint();
}

void ExpanderInfo::OnLeftDown(IBaseControl* pOwner, const wxPoint& Point) {
  if (!expanderButton.HitTest(Point))
    return;
  expanderButton.SetState(ButtonControlBase::StatePressed);
  if (pOwner != nullptr)
    pOwner->RequestRepaint();
}

void ExpanderInfo::OnLeftUp(IBaseControl* pOwner, const wxPoint& Point) {
  // Only the place of the release counts, not where the button was pressed. The state goes back to
  // normal even though the mouse is still over the picture; the next motion sets hover again.
  if (expanderButton.HitTest(Point)) {
    expanderButton.SetState(ButtonControlBase::StateNormal);
    bCollapsed = !bCollapsed;
  }
  if (pOwner != nullptr)
    pOwner->RequestRepaint();
}

// The context is cast back without a check, so the three forwarders must be subscribed with the
// ExpanderInfo pointer itself, and unsubscribed before the panel is destroyed.
void ExpanderInfo::MotionForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext) {
  static_cast<ExpanderInfo*>(pContext)->OnMotion(pOwner, Point);
}

void ExpanderInfo::LeftDownForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext) {
  static_cast<ExpanderInfo*>(pContext)->OnLeftDown(pOwner, Point);
}

void ExpanderInfo::LeftUpForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext) {
  static_cast<ExpanderInfo*>(pContext)->OnLeftUp(pOwner, Point);
}
