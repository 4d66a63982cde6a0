#include "app/SignalSecurityView.h"

#include <wx/dc.h>
#include <wx/string.h>

#include <algorithm>
#include <cmath>

#include "app/AppSettings.h"
#include "app/DrawingInstance.h"
#include "app/SideBarText.h"
#include "app/UnitPainters.h"
#include "app/WindowLayout.h"
#include "comms/LinkMatrix.h"
#include "comms/PanelInfo.h"
#include "comms/UnitStatus.h"
#include "lib/DataList.h"
#include "lib/SettingsFile.h"
#include "lib/strsup.h"
#include "toolkit/ImageStore.h"
#include "toolkit/NineSlicePainter.h"
#include "toolkit/Skin.h"
#include "toolkit/Translation.h"

namespace {

// Columns stand this far apart; the outer margins are two screen borders.
constexpr int ColumnGap = 4;
// Columns of the signal strip: one per device slot, each this wide with a gap of 1.
constexpr int SignalColumnStep = 5;
constexpr int SignalStripHeight = 4;
constexpr int SignalBarMaxHeight = 20;
// The highest device a column can stand for.
constexpr uint32_t MaxColumnDevice = 32;

// The point of an instance that links are drawn to: the centre of its device icon.
wxPoint IconCentreOf(const WirelessDeviceDrawingInstance& Instance) {
  const wxPoint Centre = GetUnitDrawingStyle().deviceCentre;
  return wxPoint(Instance.drawPos.x + g_BoxIconOffset.x + Centre.x,
                 Instance.drawPos.y + g_BoxIconOffset.y + Centre.y);
}

const WirelessDeviceDrawingInstance* InstanceAt(const ADataList& List, int i) {
  return static_cast<const WirelessDeviceDrawingInstance*>(List[static_cast<unsigned>(i)]);
}

// The collecting text with the quality in place of its one number placeholder.  The text
// comes from a translation catalog, so it is never used as a format.
wxString CollectingText(uint32_t nQuality) {
  wxString Text = Translate("Collecting Signal Security Data %u%% Complete");
  Text.Replace(wxT("%u"), wxString::Format(wxT("%u"), nQuality), false);
  Text.Replace(wxT("%%"), wxT("%"));
  return Text;
}

} // namespace

SignalSecurityView::SignalSecurityView(const PanelInfo* pPanelInfoIn, LinkMatrix* pLinkMatrixIn)
    : pPanelInfo(pPanelInfoIn), pLinkMatrix(pLinkMatrixIn) {
  smallFont = MakeSkinFont(AString("small"), 9, false);
  largeFont = MakeSkinFont(AString("large"), 18, false);
  incompleteBrush = wxBrush(ReadSettingColour(AppSettings::IncompleteColour));
  badBrush = wxBrush(ReadSettingColour(AppSettings::BadColour));
  fairBrush = wxBrush(ReadSettingColour(AppSettings::FairColour));
  goodBrush = wxBrush(ReadSettingColour(AppSettings::GoodColour));
  signalBrush = wxBrush(ReadSettingColour(AppSettings::SignalColour));
  outlinePen = wxPen(ReadSettingColour(AppSettings::OutlineColour), 1, wxPENSTYLE_SOLID);
  visibilityPen = wxPen(ReadSettingColour(AppSettings::VisibilityColour), 2, wxPENSTYLE_LONG_DASH);
  nSegmentSize = GetSkinInt(AString("sigsecsegmentsize"), 4);
  // A column has at least its one segment, whatever the settings file says.
  nSegmentCount = ReadSettingInt(AppSettings::SignalSegments);
  bSignalDisplay = ReadSettingFlag(AppSettings::SignalDisplay);
}

bool SignalSecurityView::SetShown(bool bOn) {
  if (bOn == bShown)
    return false;
  bShown = bOn;
  return true;
}

int SignalSecurityView::StripHeight(wxDC& Dc) {
  if (nSmallFontHeight == 0) {
    wxCoord w = 0, h = 0, nDescent = 0;
    Dc.SetFont(smallFont);
    Dc.GetTextExtent(wxT("0"), &w, &h);
    nSmallFontHeight = h;
    Dc.SetFont(largeFont);
    Dc.GetTextExtent(wxT("0"), &w, &h, &nDescent);
    nLargeFontDescent = nDescent;
    Dc.SetFont(wxNullFont);
  }
  return nSegmentSize * nSegmentCount + g_ScreenBorder + nSmallFontHeight + g_PanelBorder.nBottom +
         4;
}

bool SignalSecurityView::Layout(wxDC& Dc, const wxRect& Box) {
  const int nHeight = StripHeight(Dc);
  const wxRect New =
      bShown ? SignalSecurityPlace(WindowSkin::Current(), Box, nHeight) : wxRect(0, 0, 0, 0);
  const bool bChanged = New.width != rect.width || New.height != rect.height;
  rect = New;
  return bChanged;
}

void SignalSecurityView::Paint(wxDC& Dc, uint32_t nDeviceSlots,
                               const WirelessDeviceDrawingInstance* pHovered,
                               const ADataList* pInstances, int nCount) {
  if (bShown && pLinkMatrix != nullptr) {
    NineSlicePainter(Dc, rect, GetImage(ImageDarkBox), g_PanelBorder);

    // The caption keeps to its gutter below the bars, as the matrix boxes' captions do.
    Dc.SetFont(BoxCaptionFont(Dc, smallFont, g_PanelGutterSize));
    Dc.SetTextForeground(g_PanelTextColour);
    const int nCaptionHeight = Dc.GetTextExtent(wxT("0")).GetHeight();
    Dc.DrawText(Translate("SIGNAL SECURITY"), rect.x + g_PanelBorder.nLeft,
                rect.y + rect.height - g_PanelGutterSize +
                    (g_PanelGutterSize - nCaptionHeight) / 2);

    PaintColumns(Dc, nDeviceSlots, pInstances, nCount);
    Dc.SetPen(wxNullPen);
    Dc.SetBrush(wxNullBrush);

    if (pLinkMatrix->nLinkQuality < 100)
      PaintCollectingText(Dc);

    if (pHovered != nullptr && pInstances != nullptr &&
        pHovered->nDisplayKind != WirelessDeviceDrawingInstance::ShowPanel &&
        pHovered->NewestStatus() != nullptr)
      PaintVisibility(Dc, *pHovered, *pInstances, nCount);
  }
  if (pLinkMatrix != nullptr)
    pLinkMatrix->bChanged = false;
}

// The text is centred in the strip in the large font.  A text wider than the strip (a long
// translation, a narrow window) would run out of it over the box's edges and the side bar: it
// is drawn in the largest smaller size that fits, down to the small font's, and shortened
// with an ellipsis below that.
void SignalSecurityView::PaintCollectingText(wxDC& Dc) {
  const int x = rect.x, y = rect.y, w = rect.width, h = rect.height;
  const wxString Text = CollectingText(pLinkMatrix->nLinkQuality);
  const int nRoom = w - g_PanelBorder.nLeft - g_PanelBorder.nRight;
  Dc.SetFont(largeFont);
  Dc.SetTextForeground(g_PanelTextColour);
  wxCoord tw = 0, th = 0, nDescent = nLargeFontDescent;
  Dc.GetTextExtent(Text, &tw, &th);
  wxString Shown = Text;
  if (tw > nRoom) {
    if (Text != collectingFittedFor || nRoom != nCollectingFittedWidth) {
      collectingFont = largeFont;
      const int nSmallest = std::min(smallFont.GetPointSize(), largeFont.GetPointSize());
      for (int nPoints = largeFont.GetPointSize() - 1; nPoints >= nSmallest; nPoints--) {
        collectingFont.SetPointSize(nPoints);
        Dc.SetFont(collectingFont);
        if (Dc.GetTextExtent(Text).GetWidth() <= nRoom)
          break;
      }
      collectingFittedFor = Text;
      nCollectingFittedWidth = nRoom;
    }
    Dc.SetFont(collectingFont);
    Shown = FitTextToWidth(Dc, Text, nRoom);
    Dc.GetTextExtent(Shown, &tw, &th, &nDescent);
  }
  Dc.DrawText(Shown, x + (w - tw) / 2, y + (h - g_PanelBorder.nBottom - nDescent) / 2);
}

void SignalSecurityView::PaintColumns(wxDC& Dc, uint32_t nDeviceSlots, const ADataList* pInstances,
                                      int nCount) {
  const int N = static_cast<int>(pLinkMatrix->nNodes);
  if (N <= 0)
    return;
  const int sb = g_ScreenBorder;
  const int x = rect.x, y = rect.y, w = rect.width, h = rect.height;
  const int W = w - 4 * sb - ColumnGap * (N - 1);
  const int nBottom = y + h + sb - g_PanelBorder.nBottom;
  const bool bComplete = pLinkMatrix->nLinkQuality >= 100;
  const bool bExtended = pPanelInfo != nullptr && pPanelInfo->bExtended;
  Dc.SetFont(smallFont);
  Dc.SetPen(outlinePen);
  Dc.SetTextForeground(g_BannerTextInfoColour);

  int k = 0;
  for (uint32_t u = 1; u <= nDeviceSlots && u <= MaxColumnDevice; u++) {
    if (!pLinkMatrix->IsPresent(u))
      continue;
    // The node count and the present mask agree unless the matrix is mid-update; never
    // draw more columns than there is room for.
    if (k >= N)
      break;
    const int nLeft = x + 2 * sb + k * W / N + ColumnGap * k;
    const int nWidth = (k + 1) * W / N - k * W / N;
    k++;

    const int nLevel =
        static_cast<int>(std::min<uint32_t>(pLinkMatrix->GetPathCount(u),
                                            static_cast<uint32_t>(nSegmentCount - 1))) +
        1;
    if (!bComplete)
      Dc.SetBrush(incompleteBrush);
    else if (nLevel <= 3)
      Dc.SetBrush(badBrush);
    else if (nLevel <= 5)
      Dc.SetBrush(fairBrush);
    else
      Dc.SetBrush(goodBrush);
    Dc.DrawRectangle(nLeft, nBottom - nLevel * nSegmentSize, nWidth, nLevel * nSegmentSize);

    wxString Label = wxString::Format(wxT("%u"), u);
    if (bExtended && pInstances != nullptr) {
      Label.clear();
      for (int i = 0; i < nCount && i < pInstances->Count(); i++) {
        const WirelessDeviceDrawingInstance* pInstance = InstanceAt(*pInstances, i);
        const UnitStatus* pStatus = pInstance != nullptr ? pInstance->NewestStatus() : nullptr;
        if (pStatus == nullptr || pStatus->GetIndex() != u)
          continue;
        Label = wxString::Format(wxT("%u"), pStatus->GetZoneNumber() + 1);
        break;
      }
    }
    wxCoord tw = 0, th = 0;
    Dc.GetTextExtent(Label, &tw, &th);
    Dc.DrawText(Label, nLeft + (nWidth - tw) / 2, y + sb);
  }
}

void SignalSecurityView::PaintVisibility(wxDC& Dc, const WirelessDeviceDrawingInstance& Hovered,
                                         const ADataList& Instances, int nCount) {
  const uint32_t L = Hovered.NewestStatus()->GetIndex();
  const wxPoint From = IconCentreOf(Hovered);

  Dc.SetPen(visibilityPen);
  for (int i = 0; i < nCount && i < Instances.Count(); i++) {
    const WirelessDeviceDrawingInstance* pOther = InstanceAt(Instances, i);
    if (pOther == nullptr || pOther == &Hovered || !pOther->bPrimary)
      continue;
    const UnitStatus* pStatus = pOther->NewestStatus();
    if (pStatus == nullptr || !pLinkMatrix->IsGoodLink(L, pStatus->GetIndex()))
      continue;
    const wxPoint To = IconCentreOf(*pOther);
    Dc.DrawLine(From, To);
  }

  if (bSignalDisplay && pLinkMatrix->HasCells()) {
    const int M = pPanelInfo != nullptr ? static_cast<int>(pPanelInfo->nDeviceSlots) : 0;
    const int nStripWidth = SignalColumnStep * M - 1;
    const int nLeft = From.x - nStripWidth / 2;
    const int t = From.y - GetUnitDrawingStyle().defaultDeviceImageSize.GetHeight() / 2 -
                  2 * g_BoxIconOffset.y;
    Dc.SetPen(outlinePen);
    Dc.SetBrush(signalBrush);
    Dc.DrawRectangle(nLeft, t, nStripWidth, SignalStripHeight);
    const double dMin = g_RssiMin, dMax = g_RssiMax;
    for (uint32_t j = 1; j <= MaxColumnDevice; j++) {
      double dSignal = 0.0;
      if (!pLinkMatrix->GetLinkSignal(j, L, &dSignal))
        continue;
      dSignal = std::min(std::max(dSignal, dMin), dMax);
      // A skin whose range is empty gives full bars rather than a division by zero.
      const double f = dMax > dMin ? (dSignal - dMin) / (dMax - dMin) : 1.0;
      const int nBar = static_cast<int>(std::ceil(f * SignalBarMaxHeight));
      Dc.DrawRectangle(nLeft + SignalColumnStep * static_cast<int>(j - 1), t - 1 - nBar,
                       SignalColumnStep - 1, nBar);
    }
    Dc.SetBrush(wxNullBrush);
  }
  Dc.SetPen(wxNullPen);
}
