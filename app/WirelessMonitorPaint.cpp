// Painting of the main window: the buffered paint, the cached background layer and the links
// of the mesh.
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/translation.h>

#include <algorithm>
#include <cstdlib>

#include "app/AppSettings.h"
#include "app/ExpanderInfo.h"
#include "app/Rounding.h"
#include "app/SideBarText.h"
#include "app/SignalSecurityView.h"
#include "app/UnitPainters.h"
#include "app/WirelessMonitor.h"
#include "lib/SettingsFile.h"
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

bool Inside(const wxRect& r, const wxPoint& p) {
  return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

bool HasImage(const wxBitmap* pBitmap) {
  return pBitmap && pBitmap->IsOk();
}

wxSize ImageSize(int nIndex) {
  if (nIndex < 0 || nIndex == HiddenImage)
    return wxSize(0, 0);
  wxBitmap& Image = GetImage(static_cast<uint32_t>(nIndex));
  return Image.IsOk() ? Image.GetSize() : wxSize(0, 0);
}

// A toolbar picture, with the word it leaves room for.
void DrawImage(wxDC& Dc, int nIndex, const wxPoint& At) {
  if (nIndex < 0)
    return;
  DrawImageWithWord(Dc, static_cast<uint32_t>(nIndex), At);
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
  wxBufferedPaintDC Dc(this);
  const wxSize Client = GetClientSize();
  const int W = Client.GetWidth();
  const int H = Client.GetHeight();
  bRefresh = false;

  if (nSmallFontHeight == 0) {
    Dc.SetFont(smallFont);
    Dc.GetTextExtent(wxT("0"), nullptr, &nSmallFontHeight, &nSmallFontDescent);
    Dc.SetFont(wxNullFont);
  }
  if (nBannerFontHeight == 0) {
    Dc.SetFont(bannerFont);
    Dc.GetTextExtent(wxT("0"), nullptr, &nBannerFontHeight, &nBannerFontDescent);
    Dc.SetFont(wxNullFont);
  }

  // Background cache.
  if (MakeBackgroundCache(wxSize(W, H), GetContentScaleFactor())) {
    bFullRedraw = true;
    RecountUnits();
    devicesSplit = devicesSplitTarget;
    keyfobSplit = keyfobSplitTarget;
  }
  if (static_cast<int>(devicesSplit) != static_cast<int>(devicesSplitTarget) ||
      static_cast<int>(keyfobSplit) != static_cast<int>(keyfobSplitTarget))
    bFullRedraw = true;

  if (bFullRedraw) {
    toolbarImages[Toolbar3DView] =
        (viewBlend.nView == 1 || viewBlend.nView == 2) ? Image3DButtonOver : HiddenImage;
    PaintBackground(Client);
    bFullRedraw = false;
  }

  Dc.DrawBitmap(backgroundCache, 0, 0, false);

  // Toolbar hover and press over the unpressed images of the cache.
  nHoveredToolbarButton = -1;
  if (nPressedToolbarButton < 0) {
    for (int i = 0; i < ToolbarButtonCount; ++i) {
      if (Inside(toolbarRects[i], mousePoint) && toolbarImages[i] != HiddenImage &&
          (i == 0 || mode != i)) {
        DrawImage(Dc, toolbarImages[i], toolbarRects[i].GetTopLeft());
        nHoveredToolbarButton = i;
      }
    }
  } else if (nPressedToolbarButton < ToolbarButtonCount) {
    const int p = nPressedToolbarButton;
    if (Inside(toolbarRects[p], mousePoint) && toolbarImages[p] != HiddenImage)
      DrawImage(Dc, toolbarImages[p] + 1, toolbarRects[p].GetTopLeft());
  }
  if (b3D && toolbarImages[Toolbar3DView] != HiddenImage)
    DrawImage(Dc, toolbarImages[Toolbar3DView] + 1, toolbarRects[Toolbar3DView].GetTopLeft());

  Dc.SetFont(smallFont);
  Dc.SetTextBackground(g_MainWindowBackgroundColour);
  Dc.SetTextForeground(g_InfoTextColour);

  const UnitStatus* pExpanderStatus = GetNewestStatus(0);
  g_NetworkInfoPresent = pExpanderStatus && pExpanderStatus->IsSystem() &&
                         (pExpanderStatus->payload[SystemFlagsByte] & 0x20);
  signalSecurityView.SetShown(g_NetworkInfoPresent && viewBlend.nSettledView == 1);
  if (signalSecurityView.Layout(Dc, devicesBox)) {
    bLayoutDirty = true;
    LayoutDrawingArea();
  }

  const int B = g_ScreenBorder;
  wxRect Render(leftArea.x + B, leftArea.y + B, rightArea.x + rightArea.width - leftArea.x - 2 * B,
                leftArea.height - g_PanelBorder.nBottom - B);
  if (signalSecurityView.bShown)
    Render.height = signalSecurityView.rect.y - leftArea.y - B;

  bool bShowRssi = g_NetworkInfoPresent;
  if (!bShowRssi) {
    bShowRssi = ReadSettingFlag(AppSettings::ShowRssi);
  }

  for (int i = 0; i < instances.Count(); ++i) {
    auto* pInstance = static_cast<WirelessDeviceDrawingInstance*>(instances[i]);
    if (pInstance)
      pInstance->Render(this, Dc, Render, bShowRssi);
  }

  const bool bLive = engine.IsConnected() || engine.IsPlaying();
  if (bLive)
    DrawNetworkLinks(Dc);

  wxColour LineColour;
  wxString Line = InformationLine(LineColour);

  // The learn countdown follows the expander's learn timer.
  if (pExpanderStatus && pExpanderStatus->IsSystem() &&
      pExpanderStatus->payload[SystemLearnTimerByte] != 0) {
    if (addDeviceInfo.GetState() != AddDeviceInfo::State::Learning)
      addDeviceInfo.SetState(AddDeviceInfo::State::Learning);
    addDeviceInfo.SetSecondsLeft(pExpanderStatus->payload[SystemLearnTimerByte]);
    bFullRedraw = true;
  } else if (addDeviceInfo.GetState() == AddDeviceInfo::State::Learning) {
    if (addDeviceInfo.GetPreviousState() == 1) {
      addDeviceInfo.SetState(AddDeviceInfo::State::SelectDevice);
    } else {
      ClearSelection();
      addDeviceInfo.SetState(AddDeviceInfo::State::Hidden);
    }
  }

  if (!Line.empty()) {
    Dc.SetFont(bannerFont);
    Dc.SetTextForeground(LineColour);
    wxCoord w = 0;
    Dc.GetTextExtent(Line, &w, nullptr);
    const wxRect& t = g_TextInfoRect;
    // A unit's name or a label wider than the line would run off both ends of the side bar.
    if (w > t.width) {
      Line = FitTextToWidth(Dc, Line, t.width);
      Dc.GetTextExtent(Line, &w, nullptr);
    }
    Dc.DrawText(Line, t.x + sideBarRect.x + (t.width - w) / 2,
                t.y + sideBarRect.y + nStretch + (t.height - nBannerFontHeight) / 2);
  }

  // Activity meters.
  {
    const int seg = g_MeterSegmentSize;
    const int L = g_MeterSegments * seg;
    const int minX = std::min(g_MeterRxRect.x, g_MeterTxRect.x);
    const int minY = std::min(g_MeterRxRect.y, g_MeterTxRect.y);
    wxBitmap& Meters = GetImage(ImageMeters);
    const struct {
      const wxRect& r;
      int len;
    } Meter[2] = {{g_MeterRxRect, seg * static_cast<int>(nRxLitSegments)},
                  {g_MeterTxRect, seg * static_cast<int>(nTxLitSegments)}};
    for (const auto& m : Meter) {
      if (m.len <= 0 || !Meters.IsOk())
        continue;
      const int ox = m.r.x - minX, oy = m.r.y - minY;
      wxRect Piece;
      switch (g_MeterDirection) {
      case 1:
        Piece = wxRect(ox, oy + m.len, m.r.width, L - m.len);
        break;
      case 2:
        Piece = wxRect(ox, oy, m.len, m.r.height);
        break;
      case 3:
        Piece = wxRect(ox + L - m.len, oy, m.len, m.r.height);
        break;
      default:
        Piece = wxRect(ox, oy + L - m.len, m.r.width, m.len);
        break;
      }
      // A skin whose meter rectangles do not fit the image gets the part that does.
      Piece.Intersect(wxRect(0, 0, Meters.GetWidth(), Meters.GetHeight()));
      if (Piece.width <= 0 || Piece.height <= 0)
        continue;
      Dc.DrawBitmap(Meters.GetSubBitmap(Piece), minX + Piece.x + sideBarRect.x,
                    minY + Piece.y + sideBarRect.y + nStretch, true);
    }
  }

  if (bLive) {
    bool bSettled = sideBarOverflowTarget - sideBarOverflow <= 5.0;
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

  if (bScriptButtonShown)
    scriptButton.Draw(Dc);

  // The recording caption has the devices box's gutter between its title and its count to
  // itself, in the light text of the dark box, so it covers neither a unit nor a caption.
  const wxRect& Place = recordingCaptionRect;
  if (engine.IsRecording() && (nRecordElapsed / 500) % 2 == 0 && !Place.IsEmpty()) {
    wxString Caption = RecordingCaption();
    Dc.SetFont(smallFont);
    Dc.SetTextForeground(g_BannerTextInfoColour);
    Caption = FitTextToWidth(Dc, Caption, Place.width, wxELLIPSIZE_MIDDLE);
    wxCoord w = 0, h = 0;
    Dc.GetTextExtent(Caption, &w, &h);
    Dc.DrawText(Caption, Place.x + (Place.width - w) / 2, Place.y + (Place.height - h) / 2);
  }

  Dc.SetFont(wxNullFont);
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
  } else if (nHoveredToolbarButton >= 0) {
    Line = toolbarLabels[nHoveredToolbarButton];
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
  // Without a connection the drawing area is an empty field: the line says why, and which
  // button sets one up.
  if (!IsConnectedOrPlaying())
    return Translate("Offline: press Connect");
  if (bPlaybackHeld)
    return Translate("Playback finished");
  return wxString();
}

void WirelessMonitor::PaintBackground(const wxSize& Size) {
  const int W = Size.GetWidth();
  const int H = Size.GetHeight();
  const int B = g_ScreenBorder;
  const SkinBorder& pb = g_PanelBorder;
  const wxRect& pi = g_PanelInfoRect;
  const wxRect& ei = g_ExpanderInfoRect;
  const int bw = g_ButtonSize.GetWidth();
  const int bh = g_ButtonSize.GetHeight();
  const int sbW = HasImage(pSideBarImage) ? pSideBarImage->GetWidth() : 0;
  const int sbH = HasImage(pSideBarImage) ? pSideBarImage->GetHeight() : 0;
  const bool bLogo = customerLogo.IsOk();

  // 1. How far the side bar's content exceeds the window.
  const int nLogoTerm = bLogo ? B + customerLogo.GetHeight() : 0;
  int E = std::max(H, sbH - pi.height + nLogoTerm);
  const int nMask = GetPanelMask();
  if (nMask != 0) {
    const bool bSelectorInPlace =
        expanderSelector.panelInfo.bExtended && !deleteDeviceInfo.bShown && !addDeviceInfo.bShown &&
        !walkTestTimer.bShown && !deviceAttributes.bShown &&
        !(broadcastProgress.bShown && broadcastProgress.IsResultShown()) && expanderInfo.bCollapsed;
    const int S = bSelectorInPlace ? expanderSelector.nLineHeight + 8 : 0;
    E = std::max(E, sbH + ei.height + 10 - pi.height + S + nLogoTerm);
  }
  nPanelMask = nMask;
  sideBarOverflowTarget = std::max(E - H, 0);

  // 2. The side menu bar at the right edge.
  sideBarRect =
      wxRect(W - sbW - B, B - Nearest(sideBarScroll), sbW, H - 2 * B + Nearest(sideBarOverflow));
  nStretch = sideBarRect.height - sbH;
  const wxRect& SB = sideBarRect;

  // 3. Rectangles fixed to the bar.
  loggingTriggerRect = g_LoggingTriggerRect;
  loggingTriggerRect.Offset(SB.x, SB.y);
  buttonArea = g_ButtonRect;
  buttonArea.Offset(SB.x, SB.y);

  // 4. Device and keyfob halves.
  const int split = Nearest(SB.x * matrixScale);
  if (split < SB.x - B) {
    leftArea = wxRect(0, 0, split - B / 2, H);
    rightArea = wxRect(split + B / 2, 0, SB.x - split - B / 2, H);
  } else {
    leftArea = wxRect(0, 0, split, H);
    rightArea = wxRect(split, 0, SB.x - split, H);
  }

  // 5. The panels' shared place.
  const wxRect EI(SB.x + ei.x, SB.y + ei.y + nStretch, ei.width, ei.height);
  const int g = expanderSelector.nLineHeight + 8;
  expanderInfo.SetRect(EI);
  expanderSelector.SetRect(wxRect(EI.x, EI.y - g, EI.width, EI.height + g));
  walkTestTimer.SetRect(EI);
  deviceAttributes.SetRect(EI);
  addDeviceInfo.SetRect(EI);
  deleteDeviceInfo.SetRect(EI);
  broadcastProgress.SetRect(EI);
  RecountUnits();

  // 6. Clear the cache.
  wxMemoryDC Dc(backgroundCache);
  Dc.SetBackground(wxBrush(g_MainWindowBackgroundColour));
  Dc.Clear();
  Dc.SetFont(BoxCaptionFont(Dc, smallFont, g_PanelGutterSize));
  Dc.SetTextForeground(g_PanelTextColour);
  wxCoord c0 = 0;
  Dc.GetTextExtent(wxT("0"), nullptr, &c0);

  // 7. The bar, its panel-information band repeated to stretch it.
  if (HasImage(pSideBarImage))
    NineSlicePainter(Dc, SB, *pSideBarImage, 0, static_cast<unsigned>(std::max(pi.y, 0)),
                     static_cast<unsigned>(std::max(pi.width, 0)),
                     static_cast<unsigned>(std::max(sbH - pi.y - pi.height, 0)));

  // 8. Customer logo, only while the bar is not sliding.
  if (bLogo && sideBarOverflowTarget - sideBarOverflow <= 5.0) {
    const int nLeft = SB.x + (SB.width - customerLogo.GetWidth()) / 2;
    const int nBottom = nMask != 0 ? SB.y + std::max(pb.nTop, ei.y + nStretch - B)
                                   : SB.y + std::max(pb.nTop, ei.y + nStretch + ei.height);
    customerLogoPos = wxPoint(nLeft, nBottom - customerLogo.GetHeight());
    Dc.DrawBitmap(customerLogo, customerLogoPos, true);
  }

  // 9. Toolbar rectangles and the unpressed buttons.
  const wxSize Size1 = ImageSize(toolbarImages[1]);
  const int w1 = Size1.GetWidth(), h1 = Size1.GetHeight();
  const wxRect& A = buttonArea;
  const int y0 = A.y + nStretch;
  for (int i = 0; i < 8; ++i)
    toolbarRects[i] = wxRect(A.x + (i % 2) * bw, y0 + (i / 2) * bh, w1, h1);
  toolbarRects[ToolbarHelp] =
      wxRect(wxPoint(SB.x + g_HelpButtonPos.x, SB.y + nStretch + g_HelpButtonPos.y),
             ImageSize(toolbarImages[ToolbarHelp]));
  // Unsigned halves, as the hit tests have always used them.
  const int nConfirmLeft = SB.x + pi.x + static_cast<int>(static_cast<unsigned>(bw - w1) / 2u);
  const int nConfirmTop = SB.y + pi.y + static_cast<int>(static_cast<unsigned>(bh - h1) / 2u);
  toolbarRects[ToolbarConfirm] = wxRect(nConfirmLeft, nConfirmTop, w1, h1);
  toolbarRects[ToolbarCancel] = wxRect(nConfirmLeft + bw, nConfirmTop, w1, h1);
  for (int i = 0; i < ToolbarButtonCount; ++i) {
    if (toolbarImages[i] == HiddenImage)
      continue;
    const int nImage = (i >= 1 && mode == i) ? toolbarImages[i] + 1 : toolbarImages[i] + 2;
    DrawImage(Dc, nImage, toolbarRects[i].GetTopLeft());
  }

  // 10. The four boxes of the matrix view.
  const bool bExtended = panelInfo.bExtended;
  const unsigned nSlots = engine.GetPanelInfo().nDeviceSlots;
  auto MakeBoxes = [&](const wxRect& Area, int s, wxRect& System, wxRect& Free) {
    System = wxRect(Area.x + B, Area.y + B, Area.width - 2 * B, s - 2 * B - Area.y);
    if (System.width < pb.nLeft + pb.nRight || System.height < pb.nTop + pb.nBottom)
      System = wxRect(0, 0, 0, 0);
    Free = wxRect(Area.x + B, s + B, Area.width - 2 * B, Area.y + Area.height - 2 * B - s);
    if (Free.width < pb.nLeft + pb.nRight || Free.height < pb.nTop + pb.nBottom)
      Free = wxRect(System.x, System.y + System.height, System.width, 0);
  };
  MakeBoxes(leftArea, static_cast<int>(devicesSplit), devicesBox, freeDevicesBox);
  MakeBoxes(rightArea, static_cast<int>(keyfobSplit), keyfobsBox, freeKeyfobsBox);
  // Draws a box and its caption; answers the widths of its title and its count, or 0 x 0 when
  // the caption did not fit.
  auto Caption = [&](const wxRect& Box, int nImage, const char* pszTitle, const char* pszCount,
                     unsigned nCount) {
    if (Box.width <= 0 || Box.height <= 0)
      return wxSize();
    NineSlicePainter(Dc, Box, GetImage(static_cast<uint32_t>(nImage)), g_PanelBorder);
    const wxString Title = Translate(pszTitle);
    wxString Count;
    Count.Printf(Translate(pszCount), nCount);
    wxCoord tw = 0, cw = 0, sw = 0;
    Dc.GetTextExtent(Title, &tw, nullptr);
    Dc.GetTextExtent(Count, &cw, nullptr);
    Dc.GetTextExtent(wxT(" "), &sw, nullptr);
    if (!BoxCaptionsFit(Box.width, pb.nLeft, pb.nRight, tw, cw, sw))
      return wxSize();
    const int y = Box.y + Box.height - g_PanelGutterSize + (g_PanelGutterSize - c0) / 2;
    Dc.DrawText(Title, Box.x + pb.nLeft, y);
    Dc.DrawText(Count, Box.x + Box.width - pb.nLeft - cw, y);
    return wxSize(tw, cw);
  };
  const unsigned nDevices = static_cast<unsigned>(std::max(nLearntDevices, 0));
  const unsigned nKeyfobs = static_cast<unsigned>(std::max(nLearntKeyfobs, 0));
  // A slot count below the learnt count (a stale panel reply) shows no free slots.
  const unsigned nFreeDevices = nSlots > nDevices ? nSlots - nDevices : 0;
  const unsigned nFreeKeyfobs = nKeyfobs < 16 ? 16 - nKeyfobs : 0;
  wxSize DevicesCaption;
  if (bExtended) {
    DevicesCaption = Caption(devicesBox, ImageDarkBox, wxTRANSLATE("SYSTEM DEVICES"),
                             wxTRANSLATE("DEVICES: %u"), nDevices);
    Caption(freeDevicesBox, ImageLightBox, wxTRANSLATE("FREE DEVICE SLOTS"),
            wxTRANSLATE("FREE SLOTS: %u"), nFreeDevices);
  } else {
    DevicesCaption = Caption(devicesBox, ImageDarkBox, wxTRANSLATE("SYSTEM DEVICES AND TALLYFOBS"),
                             wxTRANSLATE("DEVICES AND TALLYFOBS: %u"), nDevices);
    Caption(freeDevicesBox, ImageLightBox, wxTRANSLATE("FREE DEVICE AND TALLYFOB SLOTS"),
            wxTRANSLATE("FREE SLOTS: %u"), nFreeDevices);
  }
  Caption(keyfobsBox, ImageDarkBox, wxTRANSLATE("SYSTEM KEYFOBS"), wxTRANSLATE("KEYFOBS: %u"),
          nKeyfobs);
  Caption(freeKeyfobsBox, ImageLightBox, wxTRANSLATE("FREE KEYFOB SLOTS"),
          wxTRANSLATE("FREE SLOTS: %u"), nFreeKeyfobs);
  recordingCaptionRect = DevicesCaption.x > 0
                             ? RecordingCaptionPlace(devicesBox, pb.nLeft, g_PanelGutterSize,
                                                     DevicesCaption.x, DevicesCaption.y, 2 * B)
                             : wxRect();

  // 11.
  LayoutDrawingArea();
  Dc.SetFont(wxNullFont);
  Dc.SelectObject(wxNullBitmap);
}

void WirelessMonitor::DrawNetworkLinks(wxDC& Dc) {
  const int nSettled = viewBlend.nSettledView;
  auto Eligible = [&](const WirelessDeviceDrawingInstance* p) {
    return p && p->pUnit && engine.IsValidUnit(static_cast<unsigned>(p->pUnit->nUnitNumber)) &&
           p->IsSelectable(nSettled);
  };
  auto LinkPoint = [](const WirelessDeviceDrawingInstance* p) {
    return p->drawPos + g_BoxIconOffset + g_DeviceCentre;
  };
  auto Link = [&](const WirelessDeviceDrawingInstance* pFrom,
                  const WirelessDeviceDrawingInstance* pTo) {
    Dc.SetPen(wxPen(g_PrimaryColour, 2, wxPENSTYLE_SOLID));
    Dc.DrawLine(LinkPoint(pFrom), LinkPoint(pTo));
    Dc.SetPen(*wxTRANSPARENT_PEN);
  };
  const int nCount = instances.Count();
  auto At = [&](int i) { return static_cast<WirelessDeviceDrawingInstance*>(instances[i]); };

  if (nSettled == 1 && !b3D) {
    for (int i = 0; i < nCount; ++i) {
      WirelessDeviceDrawingInstance* p = At(i);
      if (Eligible(p) && Eligible(p->pParent))
        Link(p->pParent, p);
    }
  }
  const bool bStacked =
      viewBlend.nView == 2 || (viewBlend.nView == 1 && (b3D || bScreensaverActive));
  for (int i = 0; i < nCount; ++i) {
    WirelessDeviceDrawingInstance* p = At(i);
    if (!Eligible(p))
      continue;
    if (bStacked && p->pParent) {
      if (Eligible(p->pParent)) {
        const bool bBelow = DrawOrderKey(*p, *p->pParent) < 0;
        if (bBelow)
          p->Draw(Dc);
        Link(p->pParent, p);
        if (!bBelow)
          p->Draw(Dc);
      } else {
        p->Draw(Dc);
      }
    } else {
      p->Draw(Dc);
    }
  }

  WirelessDeviceDrawingInstance* pCandidate = nullptr;
  if (mode != ModeDragInstance && mode != ModeTurnCamera && nPressedToolbarButton < 0)
    pCandidate = FindInstanceAt(mousePoint);
  if (pCandidate != pHoveredInstance) {
    if (pHoveredInstance)
      pHoveredInstance->SetHighlighted(false);
    pHoveredInstance = pCandidate;
    if (pCandidate) {
      const UnitStatus* pStatus = pCandidate->NewestStatus();
      if (!(pStatus && pStatus->IsSystem()))
        pCandidate->SetHighlighted(true);
    }
    bRefresh = true;
  }
}
