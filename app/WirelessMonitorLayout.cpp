// The main window's layout step: what the window's rectangles depend on, gathered and handed to
// LayOutWindow, and the answer held for painting and hit-testing to read.  It runs when
// something it depends on changes (a size event, a tick after a change that asks for a full
// redraw, a box split that slides); a change of the matrix rows, of the signal security strip
// or of the working camera's centre makes the held input's layout again.

#include <wx/dcmemory.h>
#include <wx/translation.h>

#include <algorithm>

#include "app/ExpanderInfo.h"
#include "app/SideBarText.h"
#include "app/SignalSecurityView.h"
#include "app/UnitPainters.h"
#include "app/WirelessMonitor.h"
#include "panels/AddDeviceInfo.h"
#include "panels/BroadcastProgress.h"
#include "panels/DeleteDeviceInfo.h"
#include "panels/DeviceAttributes.h"
#include "panels/ExpanderSelector.h"
#include "panels/WalkTestTimer.h"
#include "toolkit/ImageStore.h"
#include "toolkit/Skin.h"
#include "toolkit/Translation.h"

static_assert(WindowLayout::HelpButton == static_cast<int>(ToolbarButton::Help) &&
                  WindowLayout::ConfirmButton == static_cast<int>(ToolbarButton::Confirm) &&
                  WindowLayout::CancelButton == static_cast<int>(ToolbarButton::Cancel),
              "the layout places the window's toolbar buttons in their own order");

namespace {

wxSize ImageSize(int nIndex) {
  if (nIndex < 0 || nIndex == HiddenImage)
    return wxSize(0, 0);
  wxBitmap& Image = GetImage(static_cast<uint32_t>(nIndex));
  return Image.IsOk() ? Image.GetSize() : wxSize(0, 0);
}

} // namespace

bool WirelessMonitor::IsSelectorInPlace() const {
  return expanderSelector.panelInfo.bExtended && !deleteDeviceInfo.bShown &&
         !addDeviceInfo.bShown && !walkTestTimer.bShown && !deviceAttributes.bShown &&
         !(broadcastProgress.bShown && broadcastProgress.IsResultShown()) &&
         expanderInfo.bCollapsed;
}

WindowLayoutInput WirelessMonitor::LayoutInput(const wxSize& Client) const {
  WindowLayoutInput In;
  In.client = Client;
  In.skin = WindowSkin::Current();
  if (pSideBarImage != nullptr && pSideBarImage->IsOk())
    In.sideBarImage = pSideBarImage->GetSize();
  if (customerLogo.IsOk())
    In.logo = customerLogo.GetSize();
  In.toolbarButton = ImageSize(toolbar.Image(ToolbarButton::NetworkView));
  In.helpButton = ImageSize(toolbar.Image(ToolbarButton::Help));
  In.sideBarScroll = sideBarScroll;
  In.sideBarOverflow = sideBarOverflow;
  In.matrixScale = matrixScale;
  In.devicesSplit = devicesSplit;
  In.keyfobSplit = keyfobSplit;
  In.nPanelMask = GetPanelMask();
  In.bSelectorInPlace = IsSelectorInPlace();
  In.nSelectorLineHeight = expanderSelector.nLineHeight;
  PutCounts(In);
  In.bSignalSecurityShown = signalSecurityView.bShown;
  // What text takes, as the last layout step measured it.
  In.nSignalSecurityHeight = layoutInput.nSignalSecurityHeight;
  In.nDevicesTitleWidth = layoutInput.nDevicesTitleWidth;
  In.nDevicesCountWidth = layoutInput.nDevicesCountWidth;
  In.nCaptionSpaceWidth = layoutInput.nCaptionSpaceWidth;
  In.matrixSlot = GetUnitDrawingStyle().matrixSlotSize;
  In.matrixOffset = MatrixOffset();
  return In;
}

void WirelessMonitor::PutCounts(WindowLayoutInput& In) const {
  In.nLearntDeviceRows = nLearntDeviceRows;
  In.nDeviceRows = nDeviceRows;
  In.nLearntKeyfobRows = nLearntKeyfobRows;
  In.nKeyfobRows = nKeyfobRows;
  In.bLive = ShowsUnits();
  In.nView = viewBlend.nView;
}

wxPoint2DDouble WirelessMonitor::MatrixOffset() const {
  const UnitDrawingStyle& Style = GetUnitDrawingStyle();
  return wxPoint2DDouble(g_BoxIconOffset.x + Style.deviceCentre.x - cameras[WorkingCamera].screenX,
                         g_BoxIconOffset.y + Style.deviceCentre.y - cameras[WorkingCamera].screenY);
}

void WirelessMonitor::UpdateLayout(const wxSize& Client) {
  // A size event while the window is still being built finds no camera to centre yet.
  if (pTargetCamera == nullptr)
    return;
  // A new size starts the box splits where the units' count puts them, rather than easing
  // them over from the old size.
  if (Client != laidOutClient) {
    RecountUnits();
    devicesSplit = layout.devicesSplitTarget;
    keyfobSplit = layout.keyfobSplitTarget;
  }
  const bool b3DButton =
      viewBlend.nView == WindowView::Network || viewBlend.nView == WindowView::Building;
  toolbar.SetImage(ToolbarButton::View3D, b3DButton ? Image3DButtonOver : HiddenImage);
  CountUnits();
  wxMemoryDC Dc;
  SelectMeasuringBitmap(Dc);
  MeasureFonts(Dc);
  WindowLayoutInput In = LayoutInput(Client);
  In.nSignalSecurityHeight = signalSecurityView.StripHeight(Dc);
  MeasureDevicesCaption(Dc, In);
  Dc.SelectObject(wxNullBitmap);
  layoutInput = In;
  Relayout();
  laidOutClient = Client;
  LayoutDrawingArea();
  bFullRedraw = true;
}

void WirelessMonitor::Relayout() {
  layout = LayOutWindow(layoutInput);
  // Every information panel shares one place on the bar.
  expanderInfo.SetRect(layout.panelPlace);
  expanderSelector.SetRect(layout.selectorPlace);
  walkTestTimer.SetRect(layout.panelPlace);
  deviceAttributes.SetRect(layout.panelPlace);
  addDeviceInfo.SetRect(layout.panelPlace);
  deleteDeviceInfo.SetRect(layout.panelPlace);
  broadcastProgress.SetRect(layout.panelPlace);
  signalSecurityView.rect = layout.signalSecurity;
}

bool WirelessMonitor::FollowLayout() {
  const wxSize Client = GetClientSize();
  // The background is rebuilt while a box split slides, so its boxes follow: on each frame
  // that moves a box by a whole pixel.  A split that creeps the last fraction of a pixel onto
  // its target moves nothing on the screen.
  const bool bSplitsMoving =
      static_cast<int>(devicesSplit) != static_cast<int>(layoutInput.devicesSplit) ||
      static_cast<int>(keyfobSplit) != static_cast<int>(layoutInput.keyfobSplit);
  const bool bLaidOut = bFullRedraw || Client != laidOutClient || bSplitsMoving;
  if (bLaidOut)
    UpdateLayout(Client);
  const bool bSecurityChanged = LayOutSignalSecurityView();
  if (bSecurityChanged)
    bRefresh = true;
  return bLaidOut || bSecurityChanged;
}

bool WirelessMonitor::LayOutSignalSecurityView() {
  if (!signalSecurityView.SetShown(NetworkInfoPresent(GetNewestStatus(0u)) &&
                                   viewBlend.nSettledView == WindowView::Network))
    return false;
  // The strip stands at the bottom of the devices box; the units make room above it.
  const wxRect Old = layout.signalSecurity;
  layoutInput.bSignalSecurityShown = signalSecurityView.bShown;
  Relayout();
  if (layout.signalSecurity.GetSize() != Old.GetSize()) {
    bLayoutDirty = true;
    LayoutDrawingArea();
  }
  return true;
}

void WirelessMonitor::SelectMeasuringBitmap(wxMemoryDC& Dc) {
  // Text is measured at the window's own pixel density, as the background cache draws it.
  const double Scale = GetContentScaleFactor();
  if (!measuringBitmap.IsOk() || measuringBitmap.GetScaleFactor() != Scale) {
    measuringBitmap = wxBitmap();
    measuringBitmap.CreateWithDIPSize(wxSize(1, 1), Scale);
  }
  Dc.SelectObject(measuringBitmap);
}

void WirelessMonitor::MeasureFonts(wxDC& Dc) {
  if (nSmallFontHeight == 0) {
    Dc.SetFont(smallFont);
    Dc.GetTextExtent(wxT("0"), nullptr, &nSmallFontHeight, &nSmallFontDescent);
  }
  if (nBannerFontHeight == 0) {
    Dc.SetFont(bannerFont);
    Dc.GetTextExtent(wxT("0"), nullptr, &nBannerFontHeight, &nBannerFontDescent);
  }
  Dc.SetFont(wxNullFont);
}

void WirelessMonitor::MeasureDevicesCaption(wxDC& Dc, WindowLayoutInput& In) {
  Dc.SetFont(BoxCaptionFont(Dc, smallFont, g_PanelGutterSize));
  const BoxCaption Caption = MatrixBoxCaption(MatrixBoxDevices);
  const MeasuredCaption Measured =
      MeasureCaption(Dc, Caption.pszTitle, Caption.pszCount, Caption.nCount);
  Dc.SetFont(wxNullFont);
  In.nDevicesTitleWidth = Measured.nTitleWidth;
  In.nDevicesCountWidth = Measured.nCountWidth;
  In.nCaptionSpaceWidth = Measured.nSpaceWidth;
}

WirelessMonitor::BoxCaption WirelessMonitor::MatrixBoxCaption(MatrixBox nBox) const {
  const unsigned nSlots = engine.GetPanelInfo().nDeviceSlots;
  const unsigned nDevices = static_cast<unsigned>(std::max(nLearntDevices, 0));
  const unsigned nKeyfobs = static_cast<unsigned>(std::max(nLearntKeyfobs, 0));
  // A slot count below the learnt count (a stale panel reply) shows no free slots.
  const unsigned nFreeDevices = nSlots > nDevices ? nSlots - nDevices : 0;
  const unsigned nFreeKeyfobs = nKeyfobs < 16 ? 16 - nKeyfobs : 0;
  const bool bExtended = panelInfo.bExtended;
  switch (nBox) {
  case MatrixBoxDevices:
    return bExtended
               ? BoxCaption{wxTRANSLATE("SYSTEM DEVICES"), wxTRANSLATE("DEVICES: %u"), nDevices}
               : BoxCaption{wxTRANSLATE("SYSTEM DEVICES AND TALLYFOBS"),
                            wxTRANSLATE("DEVICES AND TALLYFOBS: %u"), nDevices};
  case MatrixBoxFreeDevices:
    return bExtended ? BoxCaption{wxTRANSLATE("FREE DEVICE SLOTS"), wxTRANSLATE("FREE SLOTS: %u"),
                                  nFreeDevices}
                     : BoxCaption{wxTRANSLATE("FREE DEVICE AND TALLYFOB SLOTS"),
                                  wxTRANSLATE("FREE SLOTS: %u"), nFreeDevices};
  case MatrixBoxKeyfobs:
    return BoxCaption{wxTRANSLATE("SYSTEM KEYFOBS"), wxTRANSLATE("KEYFOBS: %u"), nKeyfobs};
  case MatrixBoxFreeKeyfobs:
    return BoxCaption{wxTRANSLATE("FREE KEYFOB SLOTS"), wxTRANSLATE("FREE SLOTS: %u"),
                      nFreeKeyfobs};
  }
  return BoxCaption{"", "", 0};
}

void WirelessMonitor::FollowLearnCountdown() {
  // The learn panel counts down with the expander's learn timer.
  const UnitStatus* pExpanderStatus = GetNewestStatus(0u);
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
}
