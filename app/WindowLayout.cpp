/*
 * Computes where the main window's parts go, as a chain of steps that read the input and fill one
 * answer. The side bar is anchored to the right edge, the room left of it is divided into two
 * areas, and those areas into boxes and matrix cells. Later steps read rectangles that earlier
 * ones wrote, so their order matters. Two quantities, the bar's overflow and the box splits,
 * appear both as a current value, which positions things now, and as a target, which is handed
 * back for the caller to ease toward.
 */
#include "app/WindowLayout.h"

#include <algorithm>

#include "app/Rounding.h"
#include "app/SideBarText.h"

namespace {

// How far the bar's content (its picture less the band that stretches, the logo above it and,
// with a panel open, the shared place and the selector's title line) exceeds the window.
int SideBarOverflow(const WindowLayoutInput& In) {
  const WindowSkin& S = In.skin;
  const int H = In.client.GetHeight();
  const int sbH = In.sideBarImage.GetHeight();
  const int nLogoTerm = In.logo.GetHeight() > 0 ? S.nScreenBorder + In.logo.GetHeight() : 0;
  // The panel information's height is taken off because that band may shrink to nothing. With a
  // window 600 high, a picture of 700, a band of 200 and no logo, 500 is needed, so E stays 600
  // and the overflow is 0.
  int E = std::max(H, sbH - S.panelInfo.height + nLogoTerm);
  if (In.nPanelMask != 0) {
    const int nSelector = In.bSelectorInPlace ? In.nSelectorLineHeight + 8 : 0;
    // An open panel adds its own height and a margin of 10. In the same window a panel of 150
    // needs 700 + 150 + 10 - 200 = 660, an overflow of 60.
    E = std::max(E, sbH + S.expanderInfo.height + 10 - S.panelInfo.height + nSelector + nLogoTerm);
  }
  return std::max(E - H, 0);
}

void PlaceSideBar(const WindowLayoutInput& In, WindowLayout& L) {
  const WindowSkin& S = In.skin;
  const int B = S.nScreenBorder;
  const int W = In.client.GetWidth();
  const int H = In.client.GetHeight();
  const int sbW = In.sideBarImage.GetWidth();
  // Uses the eased overflow, not the target, so the bar and what hangs on it move together while
  // it slides.
  L.sideBar = wxRect(W - sbW - B, B - Nearest(In.sideBarScroll), sbW,
                     H - 2 * B + Nearest(In.sideBarOverflow));
  // May be negative, when the bar is shorter than its picture. Parts below the stretching band
  // must add it; parts above it, such as the logging trigger, must not.
  L.nStretch = L.sideBar.height - In.sideBarImage.GetHeight();
  L.loggingTrigger = S.loggingTrigger;
  L.loggingTrigger.Offset(L.sideBar.x, L.sideBar.y);
  // Kept without the stretch; PlaceToolbar adds it when it lays out the buttons.
  L.buttonArea = S.buttonArea;
  L.buttonArea.Offset(L.sideBar.x, L.sideBar.y);
  L.informationLine = S.textInfo;
  L.informationLine.Offset(L.sideBar.x, L.sideBar.y + L.nStretch);
  L.meters = S.meters + wxPoint(L.sideBar.x, L.sideBar.y + L.nStretch);
  // As high as the bar's top and the panel information's top together, as it has always been.
  L.fullScreenStrip =
      wxRect(L.sideBar.x, L.sideBar.y, L.sideBar.width, L.sideBar.y + S.panelInfo.y);
}

// The device half and the keyfob half, with a gap of one border between them when both have
// room.
void PlaceAreas(const WindowLayoutInput& In, WindowLayout& L) {
  const int B = In.skin.nScreenBorder;
  const int H = In.client.GetHeight();
  const int nBar = L.sideBar.x;
  // With the bar at 1000, a scale of 0.6 and a border of 5, the split is 600: the left area ends
  // at 598 and the right one runs from 602 to 1000. At a scale of 1 the split equals the bar's
  // left edge and the right area is 0 wide.
  const int split = Nearest(nBar * In.matrixScale);
  if (split < nBar - B) {
    L.leftArea = wxRect(0, 0, split - B / 2, H);
    L.rightArea = wxRect(split + B / 2, 0, nBar - split - B / 2, H);
  } else {
    L.leftArea = wxRect(0, 0, split, H);
    L.rightArea = wxRect(split, 0, nBar - split, H);
  }
}

void PlacePanelsAndLogo(const WindowLayoutInput& In, WindowLayout& L) {
  const WindowSkin& S = In.skin;
  const wxRect& SB = L.sideBar;
  const wxRect& ei = S.expanderInfo;
  L.panelPlace = wxRect(SB.x + ei.x, SB.y + ei.y + L.nStretch, ei.width, ei.height);
  // The same allowance as nSelector in SideBarOverflow; change both together, or the overflow no
  // longer makes room for the title line.
  const int g = In.nSelectorLineHeight + 8;
  L.selectorPlace =
      wxRect(L.panelPlace.x, L.panelPlace.y - g, L.panelPlace.width, L.panelPlace.height + g);

  // Above the shared place while a panel holds it, else filling the empty place.
  if (In.logo.GetHeight() <= 0 && In.logo.GetWidth() <= 0)
    return;
  const int pt = S.panelBorder.nTop;
  // The lower limit keeps the logo's bottom at least the panel border's top below the bar's top,
  // even when a negative stretch pulls the place upward.
  const int nBottom = In.nPanelMask != 0 ? SB.y + std::max(pt, ei.y + L.nStretch - S.nScreenBorder)
                                         : SB.y + std::max(pt, ei.y + L.nStretch + ei.height);
  L.logo = wxPoint(SB.x + (SB.width - In.logo.GetWidth()) / 2, nBottom - In.logo.GetHeight());
  // The difference is signed: the logo is hidden while the bar still has more than 5 pixels to
  // grow, but stays shown while it shrinks. LayOutWindow must have set the target before this.
  L.bLogoShown = L.sideBarOverflowTarget - In.sideBarOverflow <= 5.0;
}

// Two columns of buttons in the button area; help at its own point; confirm and cancel side by
// side over the panel-information band.
void PlaceToolbar(const WindowLayoutInput& In, WindowLayout& L) {
  const WindowSkin& S = In.skin;
  const wxRect& SB = L.sideBar;
  const int bw = S.buttonSize.GetWidth();
  const int bh = S.buttonSize.GetHeight();
  const int w1 = In.toolbarButton.GetWidth(), h1 = In.toolbarButton.GetHeight();
  const wxRect& A = L.buttonArea;
  const int y0 = A.y + L.nStretch;
  // Cells step by the skin's button size while the rectangles take the picture's size. Button 5
  // lands in the second column, third row.
  for (int i = 0; i < 8; ++i)
    L.toolbar[i] = wxRect(A.x + (i % 2) * bw, y0 + (i / 2) * bh, w1, h1);
  L.toolbar[WindowLayout::HelpButton] =
      wxRect(wxPoint(SB.x + S.helpButton.x, SB.y + L.nStretch + S.helpButton.y), In.helpButton);
  // Unsigned halves, as the hit tests have always used them.
  const wxRect& pi = S.panelInfo;
  // Confirm and cancel leave out nStretch, since they are placed from the top of the band that
  // stretches, which does not move with it.
  const int nConfirmLeft = SB.x + pi.x + static_cast<int>(static_cast<unsigned>(bw - w1) / 2u);
  const int nConfirmTop = SB.y + pi.y + static_cast<int>(static_cast<unsigned>(bh - h1) / 2u);
  L.toolbar[WindowLayout::ConfirmButton] = wxRect(nConfirmLeft, nConfirmTop, w1, h1);
  L.toolbar[WindowLayout::CancelButton] = wxRect(nConfirmLeft + bw, nConfirmTop, w1, h1);
}

// The system box above split s of an area, the free box below it.
void PlaceBoxes(const WindowSkin& S, const wxRect& Area, int s, wxRect& System, wxRect& Free) {
  const int B = S.nScreenBorder;
  const SkinBorder& pb = S.panelBorder;
  // The boxes stop one border short of the split on either side. For an area from 0 to 600, a
  // border of 5 and a split at 400, the system box covers 5 to 395 and the free box 405 to 595.
  System = wxRect(Area.x + B, Area.y + B, Area.width - 2 * B, s - 2 * B - Area.y);
  if (System.width < pb.nLeft + pb.nRight || System.height < pb.nTop + pb.nBottom)
    System = wxRect(0, 0, 0, 0);
  // With the split at the area's bottom this height comes out negative, and the free box collapses
  // to a zero-height strip under the system box.
  Free = wxRect(Area.x + B, s + B, Area.width - 2 * B, Area.y + Area.height - 2 * B - s);
  if (Free.width < pb.nLeft + pb.nRight || Free.height < pb.nTop + pb.nBottom)
    Free = wxRect(System.x, System.y + System.height, System.width, 0);
}

void PlaceMatrix(const WindowLayoutInput& In, WindowLayout& L) {
  const WindowSkin& S = In.skin;
  const MatrixSplits Targets = MatrixSplitTargets(In, L.leftArea, L.rightArea);
  L.devicesSplitTarget = Targets.devices;
  L.keyfobSplitTarget = Targets.keyfobs;
  // The boxes follow the current splits, not the targets just computed, so they glide when the
  // rows change.
  PlaceBoxes(S, L.leftArea, static_cast<int>(In.devicesSplit), L.devicesBox, L.freeDevicesBox);
  PlaceBoxes(S, L.rightArea, static_cast<int>(In.keyfobSplit), L.keyfobsBox, L.freeKeyfobsBox);

  const int B = S.nScreenBorder;
  L.drawingArea = wxRect(L.leftArea.x + B, L.leftArea.y + B,
                         L.rightArea.x + L.rightArea.width - L.leftArea.x - 2 * B,
                         L.leftArea.height - S.panelBorder.nBottom - B);
  if (In.bSignalSecurityShown) {
    // The units make room above the strip.
    L.signalSecurity = SignalSecurityPlace(S, L.devicesBox, In.nSignalSecurityHeight);
    // Measured from the drawing area's own top, one border below the area's, so it ends exactly
    // where the strip starts.
    L.drawingArea.height = L.signalSecurity.y - L.leftArea.y - B;
  }
}

// Between the devices box's title and its count, when the box shows its captions.
void PlaceRecordingCaption(const WindowLayoutInput& In, WindowLayout& L) {
  const WindowSkin& S = In.skin;
  const wxRect& Box = L.devicesBox;
  const SkinBorder& pb = S.panelBorder;
  const int tw = In.nDevicesTitleWidth, cw = In.nDevicesCountWidth;
  if (Box.width <= 0 || Box.height <= 0 || tw <= 0 ||
      !BoxCaptionsFit(Box.width, pb.nLeft, pb.nRight, tw, cw, In.nCaptionSpaceWidth))
    return;
  L.recordingCaption =
      RecordingCaptionPlace(Box, pb.nLeft, S.nPanelGutter, tw, cw, 2 * S.nScreenBorder);
}

// Each cell's place in its box: the learnt rows of a part in its system box, the rows after
// them in its free box.
void PlaceMatrixCells(const WindowLayoutInput& In, WindowLayout& L) {
  for (int r = 0; r < WindowLayout::MatrixRows; r++) {
    for (int k = 0; k < WindowLayout::MatrixColumns; k++) {
      const bool bDevice = k < WindowLayout::DeviceColumns;
      const int nLearntRows = bDevice ? In.nLearntDeviceRows : In.nLearntKeyfobRows;
      const int nAllRows = bDevice ? In.nDeviceRows : In.nKeyfobRows;
      const bool bLearntBox = r < nLearntRows;
      const wxRect& Box = bDevice ? (bLearntBox ? L.devicesBox : L.freeDevicesBox)
                                  : (bLearntBox ? L.keyfobsBox : L.freeKeyfobsBox);
      // Rows are counted anew within each box, so the first free row is row 0 of the free box.
      const int q = bLearntBox ? r : r - nLearntRows;
      const int n = bLearntBox ? nLearntRows : nAllRows - nLearntRows;
      // Only a free box can get here with no rows; skipping it also keeps MatrixSlot from dividing
      // by zero.
      if (n <= 0)
        continue;
      const int nColumns = bDevice ? WindowLayout::DeviceColumns
                                   : WindowLayout::MatrixColumns - WindowLayout::DeviceColumns;
      // Grid rows past nAllRows get a place too, continuing below the free box, so matrixPlaced
      // does not tell whether a row is in use.
      L.matrixPlaces[r][k] =
          MatrixSlot(In.skin, Box, In.matrixSlot, In.matrixOffset.m_x, In.matrixOffset.m_y, q, n,
                     bDevice ? k : k - WindowLayout::DeviceColumns, nColumns);
      L.matrixPlaced[r][k] = true;
    }
  }
}

} // namespace

// Copies the globals as they stand at the call; a skin loaded later needs a new call.
WindowSkin WindowSkin::Current() {
  WindowSkin S;
  S.nScreenBorder = g_ScreenBorder;
  S.panelBorder = g_PanelBorder;
  S.panelInfo = g_PanelInfoRect;
  S.expanderInfo = g_ExpanderInfoRect;
  S.buttonArea = g_ButtonRect;
  S.buttonSize = g_ButtonSize;
  S.helpButton = g_HelpButtonPos;
  S.loggingTrigger = g_LoggingTriggerRect;
  S.nPanelGutter = g_PanelGutterSize;
  S.textInfo = g_TextInfoRect;
  // The corner of the smallest rectangle holding both meters, whichever of them is further left or
  // higher.
  S.meters = wxPoint(std::min(g_MeterRxRect.x, g_MeterTxRect.x),
                     std::min(g_MeterRxRect.y, g_MeterTxRect.y));
  return S;
}

// The overflow target comes first because the logo's visibility depends on it, and the matrix
// boxes come before the caption and the cells that sit in them.
WindowLayout LayOutWindow(const WindowLayoutInput& In) {
  WindowLayout L;
  L.sideBarOverflowTarget = SideBarOverflow(In);
  PlaceSideBar(In, L);
  PlaceAreas(In, L);
  PlacePanelsAndLogo(In, L);
  PlaceToolbar(In, L);
  PlaceMatrix(In, L);
  PlaceRecordingCaption(In, L);
  PlaceMatrixCells(In, L);
  return L;
}

MatrixRowCounts CountMatrixRows(int nLearnt, int nFree, int nColumns) {
  MatrixRowCounts Rows;
  // Rounds up: 9 learnt units in 4 columns take (9 + 3) / 4 = 3 rows, and 5 free slots add 2,
  // making 5. nColumns must be above 0, and nothing here limits the result to the grid's
  // MatrixRows.
  Rows.nLearnt = std::max(1, (nLearnt + nColumns - 1) / nColumns);
  Rows.nAll = Rows.nLearnt + (nFree + nColumns - 1) / nColumns;
  if (Rows.nAll == Rows.nLearnt)
    Rows.nAll++;
  return Rows;
}

wxRect SignalSecurityPlace(const WindowSkin& Skin, const wxRect& DevicesBox, int nHeight) {
  const int sb = Skin.nScreenBorder;
  return wxRect(DevicesBox.x + sb,
                DevicesBox.y + DevicesBox.height - Skin.panelBorder.nBottom - nHeight,
                DevicesBox.width - 2 * sb, nHeight);
}

MatrixSplits MatrixSplitTargets(const WindowLayoutInput& In, const wxRect& Left,
                                const wxRect& Right) {
  MatrixSplits Targets;
  if (!In.bLive)
    return Targets;
  // These views show no free rows, so the system box eases to the full height of its area.
  if (In.nView == WindowView::Network || In.nView == WindowView::Building) {
    Targets.devices = Left.y + Left.height;
    Targets.keyfobs = Right.y + Right.height;
    return Targets;
  }
  const int nBorder = In.skin.panelBorder.nTop + In.skin.panelBorder.nBottom;
  Targets.devices = MatrixSplit(Left, In.nLearntDeviceRows, In.nDeviceRows, nBorder);
  Targets.keyfobs = MatrixSplit(Right, In.nLearntKeyfobRows, In.nKeyfobRows, nBorder);
  return Targets;
}

double MatrixSplit(const wxRect& Area, int nLearntRows, int nTotalRows, int nBorder) {
  if (nLearntRows == 0 || nTotalRows == 0)
    return static_cast<double>(Area.y);
  // Two borders are taken off because each box has its own, which gives learnt and free rows the
  // same height. In an area of 600 with a border of 20, 2 of 4 rows end at 20 + 0.5 x 560 = 300,
  // leaving 280 for either pair. The casts keep the share from being truncated to 0.
  if (nLearntRows < nTotalRows)
    return Area.y + nBorder +
           static_cast<double>(nLearntRows) / static_cast<double>(nTotalRows) *
               (Area.height - 2 * nBorder);
  return static_cast<double>(Area.y + Area.height);
}

wxPoint2DDouble MatrixSlot(const WindowSkin& Skin, const wxRect& Box, const wxSize& Slot, double ox,
                           double oy, int nRow, int nRows, int nColumn, int nColumns) {
  const double B = Skin.nScreenBorder;
  const double L = Skin.panelBorder.nLeft;
  const double T = Skin.panelBorder.nTop;
  const double R = Skin.panelBorder.nRight;
  const double Bt = Skin.panelBorder.nBottom;
  const double w0 = Slot.GetWidth();
  const double h0 = Slot.GetHeight();
  // Clamped so that a box smaller than its borders gives cells of size 0 rather than reversed
  // ones.
  const double W = std::max(0.0, Box.width - L - R + 2 * B);
  const double H = std::max(0.0, Box.height - T - Bt + 2 * B);
  // A box 390 wide with side borders of 10 and a screen border of 5 has W = 380, so 4 columns of
  // 95. A picture wider than its cell stays centred and overlaps its neighbours.
  const double cw = W / nColumns;
  // The whole terms first, so that the window's camera-relative places come out to the bit
  // whatever offset is given.
  return wxPoint2DDouble(ox + Box.x + L - B + (cw - w0) / 2 + nColumn * cw,
                         oy + Box.y + T - B + (H / nRows - h0) / 2 + H * nRow / nRows);
}
