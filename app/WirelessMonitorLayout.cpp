// The main window's layout step: what the window's rectangles depend on, gathered and handed to
// LayOutWindow, and the answer copied into the members that painting and hit-testing read.
// It runs when something it depends on changes (a size event, a tick after a change that asks
// for a full redraw, a box split that slides); painting only reads what it left.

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

static_assert(WindowLayout::ToolbarButtons == ToolbarButtonCount &&
                  WindowLayout::HelpButton == ToolbarHelp &&
                  WindowLayout::ConfirmButton == ToolbarConfirm &&
                  WindowLayout::CancelButton == ToolbarCancel,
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
  In.toolbarButton = ImageSize(toolbarImages[1]);
  In.helpButton = ImageSize(toolbarImages[ToolbarHelp]);
  In.sideBarScroll = sideBarScroll;
  In.sideBarOverflow = sideBarOverflow;
  In.matrixScale = matrixScale;
  In.devicesSplit = devicesSplit;
  In.keyfobSplit = keyfobSplit;
  In.nPanelMask = GetPanelMask();
  In.bSelectorInPlace = IsSelectorInPlace();
  In.nSelectorLineHeight = expanderSelector.nLineHeight;
  In.nLearntDeviceRows = nLearntDeviceRows;
  In.nDeviceRows = nDeviceRows;
  In.nLearntKeyfobRows = nLearntKeyfobRows;
  In.nKeyfobRows = nKeyfobRows;
  In.bLive = engine.IsConnected() || engine.IsPlaying();
  In.nView = viewBlend.nView;
  return In;
}

void WirelessMonitor::UpdateLayout(const wxSize& Client) {
  // A size event while the window is still being built finds no camera to centre yet.
  if (pTargetCamera == nullptr)
    return;
  // A new size starts the box splits where the units' count puts them, rather than easing
  // them over from the old size.
  if (Client != laidOutClient) {
    RecountUnits();
    devicesSplit = devicesSplitTarget;
    keyfobSplit = keyfobSplitTarget;
  }
  toolbarImages[Toolbar3DView] =
      (viewBlend.nView == 1 || viewBlend.nView == 2) ? Image3DButtonOver : HiddenImage;
  CountUnits();
  const WindowLayoutInput In = LayoutInput(Client);
  ApplyLayout(In, LayOutWindow(In));
  laidOutClient = Client;

  wxMemoryDC Dc;
  SelectMeasuringBitmap(Dc);
  MeasureFonts(Dc);
  PlaceRecordingCaption(Dc);
  Dc.SelectObject(wxNullBitmap);
  LayoutDrawingArea();
  bFullRedraw = true;
}

void WirelessMonitor::ApplyLayout(const WindowLayoutInput& In, const WindowLayout& L) {
  nPanelMask = In.nPanelMask;
  sideBarOverflowTarget = L.sideBarOverflowTarget;
  sideBarRect = L.sideBar;
  nStretch = L.nStretch;
  loggingTriggerRect = L.loggingTrigger;
  buttonArea = L.buttonArea;
  leftArea = L.leftArea;
  rightArea = L.rightArea;
  // Every information panel shares one place on the bar.
  expanderInfo.SetRect(L.panelPlace);
  expanderSelector.SetRect(L.selectorPlace);
  walkTestTimer.SetRect(L.panelPlace);
  deviceAttributes.SetRect(L.panelPlace);
  addDeviceInfo.SetRect(L.panelPlace);
  deleteDeviceInfo.SetRect(L.panelPlace);
  broadcastProgress.SetRect(L.panelPlace);
  devicesSplitTarget = L.devicesSplitTarget;
  keyfobSplitTarget = L.keyfobSplitTarget;
  // A logo that is not drawn keeps the place it was last drawn at.
  bCustomerLogoShown = L.bLogoShown;
  if (L.bLogoShown)
    customerLogoPos = L.logo;
  std::copy(std::begin(L.toolbar), std::end(L.toolbar), toolbarRects);
  devicesBox = L.devicesBox;
  freeDevicesBox = L.freeDevicesBox;
  keyfobsBox = L.keyfobsBox;
  freeKeyfobsBox = L.freeKeyfobsBox;
}

bool WirelessMonitor::FollowLayout() {
  const wxSize Client = GetClientSize();
  // The background is rebuilt on every frame while a box split slides, so its boxes follow.
  const bool bSplitsMoving =
      static_cast<int>(devicesSplit) != static_cast<int>(devicesSplitTarget) ||
      static_cast<int>(keyfobSplit) != static_cast<int>(keyfobSplitTarget);
  const bool bLaidOut = bFullRedraw || Client != laidOutClient || bSplitsMoving;
  if (bLaidOut)
    UpdateLayout(Client);
  const bool bSecurityChanged = LayOutSignalSecurityView();
  if (bSecurityChanged)
    bRefresh = true;
  return bLaidOut || bSecurityChanged;
}

bool WirelessMonitor::LayOutSignalSecurityView() {
  bool bChanged = signalSecurityView.SetShown(NetworkInfoPresent(GetNewestStatus(0u)) &&
                                              viewBlend.nSettledView == 1);
  // Asked on every tick: most ask while nothing it stands on has moved.
  if (!signalSecurityView.NeedsLayout(devicesBox))
    return bChanged;
  wxMemoryDC Dc;
  SelectMeasuringBitmap(Dc);
  // The view stands at the bottom of the devices box; the units make room above it.
  if (signalSecurityView.Layout(Dc, devicesBox)) {
    bLayoutDirty = true;
    LayoutDrawingArea();
    bChanged = true;
  }
  Dc.SelectObject(wxNullBitmap);
  return bChanged;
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

void WirelessMonitor::PlaceRecordingCaption(wxDC& Dc) {
  // The caption goes between the devices box's title and its count, so it needs their widths
  // as the background draws them; with no room for them the box shows no captions.
  recordingCaptionRect = wxRect();
  if (devicesBox.width <= 0 || devicesBox.height <= 0)
    return;
  const SkinBorder& pb = g_PanelBorder;
  Dc.SetFont(BoxCaptionFont(Dc, smallFont, g_PanelGutterSize));
  const BoxCaption Caption = MatrixBoxCaption(MatrixBoxDevices);
  const MeasuredCaption Measured =
      MeasureCaption(Dc, Caption.pszTitle, Caption.pszCount, Caption.nCount);
  Dc.SetFont(wxNullFont);
  const int tw = Measured.nTitleWidth, cw = Measured.nCountWidth;
  if (!BoxCaptionsFit(devicesBox.width, pb.nLeft, pb.nRight, tw, cw, Measured.nSpaceWidth) ||
      tw <= 0)
    return;
  recordingCaptionRect =
      RecordingCaptionPlace(devicesBox, pb.nLeft, g_PanelGutterSize, tw, cw, 2 * g_ScreenBorder);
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
