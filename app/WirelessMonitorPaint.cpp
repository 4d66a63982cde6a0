// Painting of the main window: the buffered paint, the cached background layer and the links
// of the mesh.
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/translation.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/AppSettings.h"
#include "app/ExpanderInfo.h"
#include "app/InputWatch.h"
#include "app/Rounding.h"
#include "app/SideBarText.h"
#include "app/SignalSecurityView.h"
#include "app/UnitPainters.h"
#include "app/WirelessMonitor.h"
#include "lib/SettingsFile.h"
#include "lib/misc.h"
#include "panels/AddDeviceInfo.h"
#include "panels/BroadcastProgress.h"
#include "panels/DeleteDeviceInfo.h"
#include "panels/DeviceAttributes.h"
#include "panels/ExpanderSelector.h"
#include "panels/WalkTestTimer.h"
#include "toolkit/ImageStore.h"
#include "toolkit/NineSlicePainter.h"
#include "toolkit/PictureWords.h"
#include "toolkit/ShownText.h"
#include "toolkit/Skin.h"
#include "toolkit/Translation.h"

namespace {

bool HasImage(const wxBitmap* pBitmap) {
  return pBitmap && pBitmap->IsOk();
}

// The part of the meters' picture that a meter at Rect shows lit nLength pixels of its
// nFull, by the skin's meter direction; Origin is the picture's place in the side bar.
wxRect MeterPiece(const wxRect& Rect, const wxPoint& Origin, int nLength, int nFull) {
  const int ox = Rect.x - Origin.x, oy = Rect.y - Origin.y;
  switch (g_MeterDirection) {
  case 1:
    return wxRect(ox, oy + nLength, Rect.width, nFull - nLength);
  case 2:
    return wxRect(ox, oy, nLength, Rect.height);
  case 3:
    return wxRect(ox + nFull - nLength, oy, nLength, Rect.height);
  default:
    return wxRect(ox, oy + nFull - nLength, Rect.width, nLength);
  }
}

// The meters' pieces kept at most: two meters of every length of a skin's usual few segments,
// and a bound for a skin that gives them many.
constexpr size_t MaxMeterPieces = 64;

// A link between two units' device centres is the skin's colour on a wider edge of black, or
// of white when the skin's colour is dark: the colour alone may sit close to the field's grey,
// and the edge sets it apart from any field and from the units it passes over.
constexpr int LinkWidth = 2;
constexpr int LinkEdgeWidth = 6;

// How far a line of text may stand beyond its place, at the least.
constexpr int MinTextSlack = 16;

double RelativeLuminance(const wxColour& c) {
  auto Linear = [](unsigned char v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * Linear(c.Red()) + 0.7152 * Linear(c.Green()) + 0.0722 * Linear(c.Blue());
}

wxColour LinkEdgeColour() {
  // Black gives the better contrast when (L + 0.05) / 0.05 >= 1.05 / (L + 0.05).
  const double L = RelativeLuminance(g_PrimaryColour);
  return (L + 0.05) * (L + 0.05) >= 0.05 * 1.05 ? *wxBLACK : *wxWHITE;
}

wxPoint LinkPoint(const WirelessDeviceDrawingInstance& p) {
  return p.drawPos + g_BoxIconOffset + g_DeviceCentre;
}

void DrawLinkStroke(wxDC& Dc, const WirelessDeviceDrawingInstance& From,
                    const WirelessDeviceDrawingInstance& To, bool bEdge) {
  Dc.SetPen(bEdge ? wxPen(LinkEdgeColour(), LinkEdgeWidth, wxPENSTYLE_SOLID)
                  : wxPen(g_PrimaryColour, LinkWidth, wxPENSTYLE_SOLID));
  Dc.DrawLine(LinkPoint(From), LinkPoint(To));
  Dc.SetPen(*wxTRANSPARENT_PEN);
}

void DrawLink(wxDC& Dc, const WirelessDeviceDrawingInstance& From,
              const WirelessDeviceDrawingInstance& To) {
  DrawLinkStroke(Dc, From, To, true);
  DrawLinkStroke(Dc, From, To, false);
}

// Whether a link's strokes can reach into Box: the box of its two ends, widened by the edge
// stroke and its smoothed rim.
bool LinkReaches(const WirelessDeviceDrawingInstance& From, const WirelessDeviceDrawingInstance& To,
                 const wxRect& Box) {
  return Box.Intersects(wxRect(LinkPoint(From), LinkPoint(To)).Inflate(LinkEdgeWidth + 2));
}

} // namespace

int WirelessMonitor::BackgroundCacheHeight() const {
  return backgroundCache.IsOk() ? backgroundCache.GetLogicalSize().GetHeight() : 0;
}

bool WirelessMonitor::MakeBackgroundCache(const wxSize& Client, double Scale) {
  const wxSize Size(std::max(Client.GetWidth(), 1), std::max(Client.GetHeight(), 1));
  if (backgroundCache.IsOk() && backgroundCache.GetScaleFactor() == Scale &&
      backgroundCache.GetLogicalSize() == Size)
    return false;
  // At the window's own pixel density: on a scaled desktop a cache of the window's size in its
  // coordinates would be stretched onto the screen, and its text and lines would blur.
  backgroundCache = wxBitmap();
  backgroundCache.CreateWithDIPSize(Size, Scale);
  return true;
}

void WirelessMonitor::OnPaint(wxPaintEvent& /*Event*/) {
  wxPaintDC Screen(pCanvas);
  const wxSize Client = pCanvas->GetClientSize();
  const double Scale = pCanvas->GetContentScaleFactor();
  wxRect Box = pCanvas->GetUpdateRegion().GetBox();
  Box.Intersect(wxRect(Client));
  if (Box.IsEmpty())
    return;
  // The picture is put together off the screen and goes to it in one copy, so that no part
  // drawn over another ever shows; the buffer is kept for the next paint.
  const wxSize Size(std::max(Client.GetWidth(), 1), std::max(Client.GetHeight(), 1));
  if (!paintBuffer.IsOk() || paintBuffer.GetScaleFactor() != Scale ||
      paintBuffer.GetLogicalSize() != Size) {
    paintBuffer = wxBitmap();
    paintBuffer.CreateWithDIPSize(Size, Scale);
  }
  wxMemoryDC Dc(paintBuffer);
  Dc.SetFont(pCanvas->GetFont());
  if (Box != wxRect(Client))
    Dc.SetClippingRegion(Box);
  PaintFrame(Dc, Box);
  Dc.DestroyClippingRegion();
  Screen.Blit(Box.GetPosition(), Box.GetSize(), &Dc, Box.GetPosition());
  Dc.SelectObject(wxNullBitmap);
  FollowPaint();
}

void WirelessMonitor::FollowPaint() {
  // A paint wakes a resting window only when it left the ticks something to do.
  if (bResting) {
    if (!IsAtRest(false))
      EndRest();
    return;
  }
  // A tick that changed nothing and found no rest only for what it left to paint: once that
  // is painted, the window rests now rather than on the next beat.
  if (!bQuietTickAwaitsPaint || bInTimer)
    return;
  bQuietTickAwaitsPaint = false;
  std::vector<int> Descriptors;
  if (IsAtRest(false, Descriptors))
    Rest(GetTickCount(), std::move(Descriptors));
  // The watch the tick kept for this paint ends unless the window now rests on it.
  if (!bResting)
    pInputWatch->Stop();
}

void WirelessMonitor::PaintFrame(wxDC& Dc, const wxRect& Box) {
  const wxSize Client = pCanvas->GetClientSize();
  const bool bWhole = Box.Contains(wxRect(Client));
  // Only a paint of the whole window shows all that the flags asked for.
  if (bWhole)
    bRefresh = false;
  if (MakeBackgroundCache(Client, pCanvas->GetContentScaleFactor()))
    bFullRedraw = true;
  if (bFullRedraw) {
    // The background is made again whatever part is painted; the rest of the window then
    // waits for a paint of all of it.
    PaintBackground();
    bFullRedraw = false;
    if (!bWhole)
      bRefresh = true;
  }
  if (bWhole || backgroundCache.GetScaleFactor() != 1.0)
    Dc.DrawBitmap(backgroundCache, 0, 0, false);
  else
    DrawBackgroundPart(Dc, Box);
  toolbar.PaintOver(Dc, mousePoint, mode, b3D);
  // The units are made and placed as they are drawn: a paint of a part that finds one made
  // again or in another place asks for the whole window, where it left the old picture.
  std::vector<UnitPlace> Before;
  if (!bWhole)
    Before = UnitPlaces();
  PaintUnits(Dc, Box);
  if (!bWhole && UnitPlaces() != Before)
    bRefresh = true;
  // A line of text may stand a little beyond its place.  The font's size is asked once: it
  // measures a text each time.
  if (nSmallFontPixelHeight == 0)
    nSmallFontPixelHeight = smallFont.GetPixelSize().GetHeight();
  const int nTextSlack = std::max({nBannerFontHeight, nSmallFontPixelHeight, MinTextSlack});
  if (bWhole || Box.Intersects(wxRect(layout.informationLine).Inflate(nTextSlack)))
    PaintInformationLine(Dc);
  if (bWhole || Box.Intersects(MetersArea())) {
    PaintMeters(Dc);
    bMetersChanged = false;
  }
  if (ShowsUnits())
    PaintPanels(Dc);
  if (bScriptButtonShown)
    scriptButton.Draw(Dc);
  if (bWhole || Box.Intersects(wxRect(layout.recordingCaption).Inflate(nTextSlack)))
    PaintRecordingCaption(Dc);
  Dc.SetFont(wxNullFont);
}

void WirelessMonitor::DrawBackgroundPart(wxDC& Dc, const wxRect& Box) {
  const wxRect Part = wxRect(backgroundCache.GetSize()).Intersect(Box);
  if (Part.IsEmpty())
    return;
  wxGraphicsContext* pContext = Dc.GetGraphicsContext();
  if (pContext == nullptr) {
    // Drawing a picture converts all of it first: of the background only the part painted.
    Dc.DrawBitmap(backgroundCache.GetSubBitmap(Part), Part.GetPosition(), false);
    return;
  }
  wxGraphicsBitmap& Graphic = backgroundGraphic.For(backgroundCache);
  if (Graphic.IsNull())
    Graphic = pContext->CreateBitmap(backgroundCache);
  // The context's clipping holds the drawing to the part painted.
  const wxSize Size = backgroundCache.GetSize();
  pContext->DrawBitmap(Graphic, 0, 0, Size.GetWidth(), Size.GetHeight());
}

std::vector<WirelessMonitor::UnitPlace> WirelessMonitor::UnitPlaces() const {
  std::vector<UnitPlace> Places;
  Places.reserve(static_cast<size_t>(instances.Count()));
  for (int i = 0; i < instances.Count(); ++i) {
    const auto* p = static_cast<const WirelessDeviceDrawingInstance*>(instances[i]);
    if (p != nullptr)
      Places.push_back({p->hitRect, p->drawPos, p->NeedsRender()});
  }
  return Places;
}

wxRect WirelessMonitor::MetersArea() const {
  const wxBitmap& Meters = GetImage(ImageMeters);
  if (!Meters.IsOk())
    return wxRect();
  const int nFull = static_cast<int>(g_MeterSegments) * g_MeterSegmentSize;
  const wxPoint& Origin = layoutInput.skin.meters;
  // Whichever way a meter runs, every piece it shows lies between its pieces for none and for
  // all of its length.
  wxRect Area;
  for (const wxRect* pMeter : {&g_MeterRxRect, &g_MeterTxRect})
    for (const int nLength : {0, nFull}) {
      wxRect Piece = MeterPiece(*pMeter, Origin, nLength, nFull);
      Piece.Intersect(wxRect(0, 0, Meters.GetWidth(), Meters.GetHeight()));
      if (!Piece.IsEmpty())
        Area.Union(Piece);
    }
  if (!Area.IsEmpty())
    Area.Offset(layout.meters);
  return Area;
}

bool WirelessMonitor::ShowsRssi() {
  return NetworkInfoPresent(GetNewestStatus(0u)) || ReadSettingFlag(AppSettings::ShowRssi);
}

void WirelessMonitor::PaintUnits(wxDC& Dc, const wxRect& Box) {
  // The instances take their font and text colours from the context.
  Dc.SetFont(smallFont);
  Dc.SetTextBackground(g_MainWindowBackgroundColour);
  Dc.SetTextForeground(g_InfoTextColour);
  const wxRect& Render = layout.drawingArea;
  const bool bShowRssi = ShowsRssi();
  for (int i = 0; i < instances.Count(); ++i) {
    auto* pInstance = static_cast<WirelessDeviceDrawingInstance*>(instances[i]);
    if (pInstance)
      pInstance->Render(this, Dc, Render, bShowRssi);
  }
  if (ShowsUnits())
    DrawNetworkLinks(Dc, Box);
}

void WirelessMonitor::PaintInformationLine(wxDC& Dc) {
  wxColour LineColour;
  wxString Line = InformationLine(LineColour);
  if (Line.empty())
    return;
  Dc.SetFont(bannerFont);
  Dc.SetTextForeground(LineColour);
  wxCoord w = 0;
  Dc.GetTextExtent(Line, &w, nullptr);
  const wxRect& t = layout.informationLine;
  // A unit's name or a label wider than the line would run off both ends of the side bar.
  if (w > t.width) {
    Line = FitTextToWidth(Dc, Line, t.width);
    Dc.GetTextExtent(Line, &w, nullptr);
  }
  Dc.DrawText(Line, t.x + (t.width - w) / 2, t.y + (t.height - nBannerFontHeight) / 2);
}

void WirelessMonitor::PaintMeters(wxDC& Dc) {
  // One picture holds both meters; each shows the lit part of its own piece of it.
  wxBitmap& Meters = GetImage(ImageMeters);
  if (!Meters.IsOk())
    return;
  const int seg = g_MeterSegmentSize;
  const wxPoint& Origin = layoutInput.skin.meters;
  const struct {
    const wxRect& r;
    int len;
  } Meter[2] = {{g_MeterRxRect, seg * static_cast<int>(nRxLitSegments)},
                {g_MeterTxRect, seg * static_cast<int>(nTxLitSegments)}};
  for (const auto& m : Meter) {
    if (m.len <= 0)
      continue;
    wxRect Piece = MeterPiece(m.r, Origin, m.len, static_cast<int>(g_MeterSegments) * seg);
    // A skin whose meter rectangles do not fit the image gets the part that does.
    Piece.Intersect(wxRect(0, 0, Meters.GetWidth(), Meters.GetHeight()));
    if (Piece.width <= 0 || Piece.height <= 0)
      continue;
    Dc.DrawBitmap(MeterPieceOf(Meters, Piece), layout.meters.x + Piece.x, layout.meters.y + Piece.y,
                  true);
  }
}

const wxBitmap& WirelessMonitor::MeterPieceOf(const wxBitmap& Meters, const wxRect& Piece) {
  auto& Pieces = meterPieces.For(Meters);
  for (const auto& [Place, Bitmap] : Pieces)
    if (Place == Piece)
      return Bitmap;
  if (Pieces.size() >= MaxMeterPieces)
    Pieces.clear();
  Pieces.emplace_back(Piece, Meters.GetSubBitmap(Piece));
  return Pieces.back().second;
}

void WirelessMonitor::PaintPanels(wxDC& Dc) {
  // The panels share one place: the first shown one handed the token draws and takes it, so
  // a broadcast result lies under everything and the walk-test question under the attributes.
  bool bSettled = layout.sideBarOverflowTarget - sideBarOverflow <= 5.0;
  deleteDeviceInfo.Paint(Dc, bSettled);
  addDeviceInfo.Paint(Dc, bSettled);
  const bool bResult = broadcastProgress.IsResultShown();
  if (bResult)
    broadcastProgress.Paint(Dc, bSettled);
  const bool bConfirming = walkTestTimer.IsConfirming();
  if (bConfirming)
    walkTestTimer.Paint(Dc, bSettled);
  deviceAttributes.Paint(Dc, bSettled);
  if (!bConfirming)
    walkTestTimer.Paint(Dc, bSettled);
  expanderInfo.Paint(Dc, bSettled);
  expanderSelector.Paint(Dc, bSettled);
  if (!bResult)
    broadcastProgress.Paint(Dc, bSettled);
  signalSecurityView.Paint(Dc, engine.GetPanelInfo().nDeviceSlots, pHoveredInstance, &instances,
                           static_cast<int>(instances.Count()));
  // The lines to the hovered unit's neighbours start at its icon: its box goes back over
  // them, or they would run across its lamps and icons.
  if (signalSecurityView.bShown && pHoveredInstance != nullptr &&
      (pHoveredInstance->nDisplayKind == WirelessDeviceDrawingInstance::ShowBox ||
       pHoveredInstance->nDisplayKind == WirelessDeviceDrawingInstance::ShowInfoBox))
    pHoveredInstance->Draw(Dc);
}

void WirelessMonitor::PaintRecordingCaption(wxDC& Dc) {
  // The recording caption has the devices box's gutter between its title and its count to
  // itself, in the light text of the dark box, so it covers neither a unit nor a caption.
  const wxRect& Place = layout.recordingCaption;
  if (!engine.IsRecording() || (nRecordElapsed / 500) % 2 != 0 || Place.IsEmpty())
    return;
  wxString Caption = RecordingCaption();
  Dc.SetFont(smallFont);
  Dc.SetTextForeground(g_BannerTextInfoColour);
  Caption = FitTextToWidth(Dc, Caption, Place.width, wxELLIPSIZE_MIDDLE);
  wxCoord w = 0, h = 0;
  Dc.GetTextExtent(Caption, &w, &h);
  Dc.DrawText(Caption, Place.x + (Place.width - w) / 2, Place.y + (Place.height - h) / 2);
}

wxString WirelessMonitor::RecordingCaption() const {
  wxString Caption;
  Caption.Printf(Translate("Logging to '%s'"), ShownText(recordingFileName));
  return Caption;
}

wxString WirelessMonitor::InformationLine(wxColour& Colour) const {
  Colour = g_BannerTextInfoColour;
  wxString Line;
  const int nCell = expanderSelector.nHoverCell;
  if (expanderSelector.panelInfo.bExtended && expanderSelector.bActive && nCell >= 0 &&
      static_cast<uint32_t>(nCell) < PanelInfo::ZonePairs) {
    // The zone words count from 0; the installer counts zones from 1.
    Line.Printf(Translate("RQ%02u: Zones %u - %u"), static_cast<unsigned>(nCell + 1),
                static_cast<unsigned>(panelInfo.zoneRanges[2 * nCell] + 1),
                static_cast<unsigned>(panelInfo.zoneRanges[2 * nCell + 1] + 1));
  } else if (!bannerText.empty()) {
    Line = bannerText;
    if (nBannerKind == 1)
      Colour = g_BannerTextWarningColour;
    else if (nBannerKind == 2)
      Colour = g_BannerTextErrorColour;
  } else if (const std::optional<ToolbarButton> Hovered = toolbar.HoveredAt(mousePoint, mode)) {
    Line = toolbar.Label(*Hovered);
  } else if (!modeHintText.empty()) {
    Line = modeHintText;
  } else if (pHoveredInstance && pHoveredInstance->pUnit) {
    Line = pHoveredInstance->pUnit->GetDisplayName();
  } else {
    Line = StatusLine();
  }
  return Line;
}

wxString WirelessMonitor::StatusLine() const {
  // A connect that waits says so; the address is in the connect-failure box, should it come,
  // the line has no room for it.  A playback that has played all it will says so over its
  // last picture.  Without a connection the drawing area is an empty field: the line says why,
  // and which button sets one up.
  if (engine.IsConnecting())
    return Translate("Connecting...");
  if (bPlaybackHeld || bPlaybackPictureKept)
    return Translate("Playback finished");
  if (!IsConnectedOrPlaying())
    return Translate("Offline: press Connect");
  return wxString();
}

void WirelessMonitor::PaintBackground() {
  // The graphics copy is of the old background.
  backgroundGraphic.Drop();
  wxMemoryDC Dc(backgroundCache);
  Dc.SetBackground(wxBrush(g_MainWindowBackgroundColour));
  Dc.Clear();
  Dc.SetFont(BoxCaptionFont(Dc, smallFont, g_PanelGutterSize));
  Dc.SetTextForeground(g_PanelTextColour);
  PaintSideBar(Dc);
  toolbar.PaintButtons(Dc, mode);
  PaintMatrixBoxes(Dc);
  Dc.SetFont(wxNullFont);
  Dc.SelectObject(wxNullBitmap);
}

void WirelessMonitor::PaintSideBar(wxDC& Dc) {
  // The bar, its panel-information band repeated to stretch it.
  const wxRect& pi = g_PanelInfoRect;
  if (HasImage(pSideBarImage)) {
    const int sbH = pSideBarImage->GetHeight();
    NineSlicePainter(Dc, layout.sideBar, *pSideBarImage, 0,
                     static_cast<unsigned>(std::max(pi.y, 0)),
                     static_cast<unsigned>(std::max(pi.width, 0)),
                     static_cast<unsigned>(std::max(sbH - pi.y - pi.height, 0)));
  }
  // The customer logo, only while the bar is not sliding.
  if (customerLogo.IsOk() && layout.bLogoShown)
    Dc.DrawBitmap(customerLogo, layout.logo, true);
}

void WirelessMonitor::PaintMatrixBoxes(wxDC& Dc) {
  wxCoord c0 = 0;
  Dc.GetTextExtent(wxT("0"), nullptr, &c0);
  PaintMatrixBox(Dc, layout.devicesBox, ImageDarkBox, MatrixBoxCaption(MatrixBoxDevices), c0);
  PaintMatrixBox(Dc, layout.freeDevicesBox, ImageLightBox, MatrixBoxCaption(MatrixBoxFreeDevices),
                 c0);
  PaintMatrixBox(Dc, layout.keyfobsBox, ImageDarkBox, MatrixBoxCaption(MatrixBoxKeyfobs), c0);
  PaintMatrixBox(Dc, layout.freeKeyfobsBox, ImageLightBox, MatrixBoxCaption(MatrixBoxFreeKeyfobs),
                 c0);
}

void WirelessMonitor::PaintMatrixBox(wxDC& Dc, const wxRect& Box, int nImage,
                                     const BoxCaption& Caption, int nZeroHeight) {
  if (Box.width <= 0 || Box.height <= 0)
    return;
  const SkinBorder& pb = g_PanelBorder;
  NineSlicePainter(Dc, Box, GetImage(static_cast<uint32_t>(nImage)), pb);
  // The title on the left of the gutter, the count on its right, when both fit.
  const MeasuredCaption Measured =
      MeasureCaption(Dc, Caption.pszTitle, Caption.pszCount, Caption.nCount);
  if (!BoxCaptionsFit(Box.width, pb.nLeft, pb.nRight, Measured.nTitleWidth, Measured.nCountWidth,
                      Measured.nSpaceWidth))
    return;
  const int y = Box.y + Box.height - g_PanelGutterSize + (g_PanelGutterSize - nZeroHeight) / 2;
  Dc.DrawText(Measured.Title, Box.x + pb.nLeft, y);
  Dc.DrawText(Measured.Count, Box.x + Box.width - pb.nLeft - Measured.nCountWidth, y);
}

void WirelessMonitor::DrawNetworkLinks(wxDC& Dc, const wxRect& Box) {
  // The flat network's links lie under every unit; every edge goes first, so that where links
  // meet or cross no edge cuts through another link's line.
  if (viewBlend.nSettledView == WindowView::Network && !b3D) {
    for (const bool bEdge : {true, false})
      for (int i = 0; i < instances.Count(); ++i) {
        auto* p = static_cast<WirelessDeviceDrawingInstance*>(instances[i]);
        if (IsLinkEligible(p) && IsLinkEligible(p->pParent) && LinkReaches(*p->pParent, *p, Box))
          DrawLinkStroke(Dc, *p->pParent, *p, bEdge);
      }
  }
  DrawUnitsAndStackedLinks(Dc, Box);
  // The hover follows what is now on the screen.
  UpdateHover();
}

bool WirelessMonitor::IsLinkEligible(const WirelessDeviceDrawingInstance* p) const {
  return p && p->pUnit && engine.IsValidUnit(static_cast<unsigned>(p->pUnit->nUnitNumber)) &&
         p->IsSelectable(viewBlend.nSettledView);
}

void WirelessMonitor::DrawUnitsAndStackedLinks(wxDC& Dc, const wxRect& Box) {
  // In depth, a unit's link to its parent is drawn in the stacking order: over the unit when
  // the unit lies below its parent, under it otherwise.
  const bool bStacked = viewBlend.nView == WindowView::Building ||
                        (viewBlend.nView == WindowView::Network && (b3D || bScreensaverActive));
  for (int i = 0; i < instances.Count(); ++i) {
    auto* p = static_cast<WirelessDeviceDrawingInstance*>(instances[i]);
    if (!IsLinkEligible(p))
      continue;
    // What misses the part painted would change none of its pixels.
    const bool bDrawn = p->DrawsInto(Box);
    if (!bStacked || !p->pParent || !IsLinkEligible(p->pParent)) {
      if (bDrawn)
        p->Draw(Dc);
      continue;
    }
    const bool bBelow = DrawOrderKey(*p, *p->pParent) < 0;
    if (bBelow && bDrawn)
      p->Draw(Dc);
    if (LinkReaches(*p->pParent, *p, Box))
      DrawLink(Dc, *p->pParent, *p);
    if (!bBelow && bDrawn)
      p->Draw(Dc);
  }
}
