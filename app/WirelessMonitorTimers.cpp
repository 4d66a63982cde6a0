// The main window's two timers: the main tick that drives the engine, the animations and the
// repaint decision, and the flash timer; with the drawing-area layout and the instance sort.

#include <wx/eventfilter.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/ExpanderInfo.h"
#include "app/InputWatch.h"
#include "app/Rounding.h"
#include "app/SignalSecurityView.h"
#include "app/UnitPainters.h"
#include "app/WirelessMonitor.h"
#include "app/WirelessMonitorAppStartup.h"
#include "comms/UnitStatus.h"
#include "lib/SettingsFile.h"
#include "lib/SocketSet.h"
#include "lib/StartupHeap.h"
#include "lib/misc.h"
#include "panels/AddDeviceInfo.h"
#include "panels/BroadcastProgress.h"
#include "panels/DeleteDeviceInfo.h"
#include "panels/DeviceAttributes.h"
#include "panels/ExpanderSelector.h"
#include "panels/WalkTestTimer.h"
#include "toolkit/Skin.h"

namespace {

int Sign(double d) {
  return d > 0.0 ? 1 : (d < 0.0 ? -1 : 0);
}

int UnitIndexOf(const WirelessDeviceDrawingInstance& Instance) {
  const UnitStatus* pStatus = Instance.NewestStatus();
  return pStatus != nullptr ? pStatus->GetIndex() : 0;
}

// Lit segments of an activity meter of nSegments for a byte rate: a full receive meter is 40
// bytes per 250 ms, a full transmit meter 15.
unsigned LitSegments(uint32_t nRate, uint32_t nFull, unsigned nSegments) {
  return std::min(nSegments, nRate * nSegments / nFull);
}
constexpr uint32_t FullRxRate = 40;
constexpr uint32_t FullTxRate = 15;
// How often the repaint counts are written while a channel is live.
constexpr uint32_t StatisticsMs = 5000;

} // namespace

// Wakes a resting window on every event from outside: input, dialogs, other timers.  The
// resting timers' own ticks and the toolkit's idle and update events wake nothing, nor does
// a paint (the toolkit sends its frame's paint with every one), which looks for itself whether
// it left a tick something to do (OnPaint).
class WirelessMonitor::RestWaker : public wxEventFilter {
public:
  explicit RestWaker(WirelessMonitor& Window) : window(Window) {}

  int FilterEvent(wxEvent& Event) override {
    if (window.bResting) {
      const wxEventType nType = Event.GetEventType();
      if (nType == wxEVT_TIMER) {
        const wxTimer& Timer = static_cast<wxTimerEvent&>(Event).GetTimer();
        if (&Timer != &window.mainTimer && &Timer != &window.flashTimer)
          window.EndRest();
      } else if (nType != wxEVT_IDLE && nType != wxEVT_UPDATE_UI && nType != wxEVT_PAINT &&
                 nType != wxEVT_NC_PAINT && nType != wxEVT_ERASE_BACKGROUND) {
        window.EndRest();
      }
    }
    return Event_Skip;
  }

private:
  WirelessMonitor& window;
};

void WirelessMonitor::StartTimers() {
  nLastActivityTick = GetTickCount();
  nLastFlashTick = nLastActivityTick;
  mainTimer.Start(nTimerRate, wxTIMER_CONTINUOUS);
  flashTimer.Start(nFlashInterval, wxTIMER_CONTINUOUS);
  engine.ResetClock();
  if (pRestWaker == nullptr) {
    pRestWaker = std::make_unique<RestWaker>(*this);
    wxEvtHandler::AddFilter(pRestWaker.get());
    pInputWatch = std::make_unique<InputWatch>([this] { EndRest(); });
  }
}

int WirelessMonitor::GetPanelMask() const {
  int nMask = 0;
  if (!expanderInfo.bCollapsed)
    nMask |= 0x40;
  if (expanderSelector.panelInfo.bExtended)
    nMask |= 0x20;
  if (walkTestTimer.bShown)
    nMask |= 0x10;
  if (deviceAttributes.bShown)
    nMask |= 0x08;
  if (addDeviceInfo.bShown)
    nMask |= 0x04;
  if (deleteDeviceInfo.bShown)
    nMask |= 0x02;
  if (broadcastProgress.bShown)
    nMask |= 0x01;
  return nMask;
}

void WirelessMonitor::OnMainTimer(wxTimerEvent& Event) {
  (void)Event;
  ResumeBeat();
  // A tick that begins inside another (a modal loop opened by this one) does nothing.
  if (bInTimer)
    return;
  bInTimer = true;

  PollSockets();
  CheckScreensaver();
  TickEngine();
  PollRemoteControl();

  const wxRect Area = layout.drawingArea;
  const bool bLayoutChanged = LayoutNetwork(Area);
  // Whether any eased value of the window moved this tick.
  bool bEased = false;
  const bool bAreaChanged = AnimateCamera(bEased);

  const bool bMatrixMoved = EaseMatrix(bEased);
  const bool bSettledChanged = BlendViews(bEased);
  bool bChanged = bMatrixMoved || bLayoutChanged || bSettledChanged;

  if (bFullRedraw || bSettledChanged || bAreaChanged)
    LayoutDrawingArea();

  ProjectInstances(bChanged);
  AnimateSideBar(bEased);
  UpdateMeters();

  const bool bLive = engine.IsConnected() || engine.IsPlaying();
  UpdateWalkTestAndBroadcast(bLive);
  BlinkRecordingCaption(bChanged);

  // A unit painted again in its place is news of this tick as well.
  const bool bUnitsChanged = !changedUnitsArea.IsEmpty();
  DecideRepaint(bChanged);
  ReportStatistics(bLive);
  WriteSettings();
  // The start-up's heap has done its work once the first frame is painted.
  if (!bStartupHeapReleased && BackgroundCacheHeight() > 0) {
    bStartupHeapReleased = true;
    ReleaseStartupHeap();
  }
  const bool bTickChanged = bEased || bChanged || bUnitsChanged;
  std::vector<int> Descriptors;
  if (pRestWaker != nullptr && IsAtRest(bTickChanged, Descriptors))
    Rest(GetTickCount(), std::move(Descriptors));
  bQuietTickAwaitsPaint = pRestWaker != nullptr && !bResting && !bTickChanged && IsPaintAsked();
  // A watch kept from the last rest ends with it, unless the paint this tick asked for is to
  // say whether the window rests again (FollowPaint), on the same descriptors most likely: the
  // event loop wakes once more for every watch it is given or loses.
  if (!bResting && !bQuietTickAwaitsPaint && pInputWatch != nullptr)
    pInputWatch->Stop();
  bInTimer = false;
}

void WirelessMonitor::ResumeBeat() {
  const uint32_t nNow = GetTickCount();
  // The first tick after a rest was a single shot on the old beat; the beat goes on from it.
  if (bMainTimerOnce) {
    bMainTimerOnce = false;
    mainTimer.Start(nTimerRate, wxTIMER_CONTINUOUS);
    // The beats the rest left out would have repainted nothing.
    const uint32_t nRate = static_cast<uint32_t>(nTimerRate);
    const uint32_t nBeats = (nNow - nRestTick + nRate / 2) / nRate;
    if (nBeats > 1)
      nNonRefreshes += nBeats - 1;
  }
  // A rest that ends at its next timed change takes the flash timer back up as well.  Its
  // watch stays until the tick has found whether the window rests again, on the same
  // descriptors most likely.
  if (bResting) {
    bResting = false;
    ResumeFlashTimer(nNow);
  }
}

void WirelessMonitor::PollSockets() {
  GetSocketSet()->Poll(0);
}

void WirelessMonitor::CheckScreensaver() {
  const uint32_t nNow = GetTickCount();
  const uint32_t nIdle = nNow - nLastActivityTick;
  if (bScreensaverEnabled && !bScreensaverActive)
    bScreensaverActive = nIdle >= nScreensaverTimeout;
  else if (bScreensaverActive && nIdle < nScreensaverTimeout)
    bScreensaverActive = false;
}

void WirelessMonitor::TickEngine() {
  engine.Tick();
  FollowEngineStop();
}

void WirelessMonitor::PollRemoteControl() {
  remoteControl.Poll();
}

bool WirelessMonitor::LayoutNetwork(const wxRect& Area) {
  if (!bLayoutDirty)
    return false;
  // The fan-out runs again whenever the drawing area is laid out, which the working camera asks
  // for on every tick of its ease.  A run that keeps the same instances under the same parents
  // shows nothing new: an instance sent elsewhere says so itself when it moves on screen.
  bLayoutDirty = false;
  // Every record asks for the fan-out again, and nearly every one leaves it as it was: a run on
  // the input of a run that changed nothing would change nothing either.
  const unsigned nSpacing = static_cast<unsigned>(GetUnitDrawingStyle().nDefaultDeviceImageMax);
  networkLayout.ReadInput(Area, nSpacing, b3D, networkInputScratch);
  if (bNetworkLayoutSettled && networkInputScratch == settledNetworkInput)
    return false;
  const std::vector<FanOutLink> Before = FanOutLinks();
  networkLayout.Layout(Area, nSpacing, b3D);
  networkLayout.ReadInput(Area, nSpacing, b3D, settledNetworkInput);
  bNetworkLayoutSettled = settledNetworkInput == networkInputScratch;
  return FanOutLinks() != Before;
}

std::vector<WirelessMonitor::FanOutLink> WirelessMonitor::FanOutLinks() const {
  std::vector<FanOutLink> Links;
  Links.reserve(static_cast<size_t>(instances.Count()));
  for (int i = 0; i < instances.Count(); i++) {
    const auto* pInstance = static_cast<const WirelessDeviceDrawingInstance*>(instances[i]);
    Links.push_back({pInstance, pInstance != nullptr ? pInstance->pParent : nullptr});
  }
  return Links;
}

bool WirelessMonitor::AnimateCamera(bool& bEased) {
  AProjection3D& Working = cameras[WorkingCamera];
  const AVector3 SavedAngles = Working.outer.angles;
  const double dSavedPerspective = Working.outer.perspective;
  const double dSavedScale = Working.outer.scale;

  // The cameras are centred on the drawing area whenever it is laid out; the working camera
  // follows the target's centre after that.
  const bool bAreaChanged =
      !(Working.screenX == pTargetCamera->screenX && Working.screenY == pTargetCamera->screenY);

  FollowTargetCamera(bEased);
  SettleCamera();
  if (bScreensaverActive)
    SpinScreensaver(SavedAngles, dSavedPerspective, dSavedScale);
  return bAreaChanged;
}

void WirelessMonitor::FollowTargetCamera(bool& bEased) {
  AProjection3D& Working = cameras[WorkingCamera];
  followTarget = mode == FrameMode::TurnCamera ? rotatingFollowTarget : normalFollowTarget;
  bEased |= ApproachValue(followRate, followTarget, generalRate, 1e-7);
  bEased |= Working.Approach(*pTargetCamera, followRate, false);
}

void WirelessMonitor::SettleCamera() {
  AProjection3D& Working = cameras[WorkingCamera];
  const double dTurn =
      std::max(std::fabs(Working.outer.angles.x - pTargetCamera->outer.angles.x),
               std::max(std::fabs(Working.outer.angles.y - pTargetCamera->outer.angles.y),
                        std::fabs(Working.outer.angles.z - pTargetCamera->outer.angles.z)));
  if (dTurn > 1.0) {
    bCameraMoving = true;
  } else if (mode != FrameMode::TurnCamera && bCameraMoving) {
    SaveCameraSettings();
    bCameraMoving = false;
  }
}

void WirelessMonitor::SpinScreensaver(const AVector3& SavedAngles, double dSavedPerspective,
                                      double dSavedScale) {
  AProjection3D& Working = cameras[WorkingCamera];
  Working.outer.angles.x = SavedAngles.x + spinRates[0];
  Working.outer.angles.y = SavedAngles.y + spinRates[1];
  Working.outer.angles.z = SavedAngles.z + spinRates[2];
  Working.outer.perspective = dSavedPerspective;
  Working.outer.scale = dSavedScale;
  Working.outer.xOffset = 0.0;
  WrapAngles3(Working.outer.angles);
  WrapAngles3(Working.inner.angles);
}

bool WirelessMonitor::EaseMatrix(bool& bEased) {
  if (GetPanelMask() != layoutInput.nPanelMask)
    bFullRedraw = true;

  matrixScaleTarget =
      panelInfo.bExtended && viewBlend.nView == WindowView::Matrix ? 2.0 / 3.0 : 1.0;

  const double dDevicesTarget = layout.devicesSplitTarget;
  const double dKeyfobTarget = layout.keyfobSplitTarget;
  const bool s1 = ApproachValueWhole(devicesSplit, dDevicesTarget, generalRate);
  const bool s2 = ApproachValueWhole(keyfobSplit, dKeyfobTarget, generalRate);
  const bool s3 = ApproachValue(matrixScale, matrixScaleTarget, generalRate, 1e-7);
  bEased |= s3 || devicesSplit != dDevicesTarget || keyfobSplit != dKeyfobTarget;
  return s1 || s2 || s3;
}

bool WirelessMonitor::BlendViews(bool& bEased) {
  for (int i = 0; i < 3; i++)
    bEased |=
        ApproachValue(viewBlend.blend[i], static_cast<WindowView>(i) == viewBlend.nView ? 1.0 : 0.0,
                      generalRate, 1e-7);

  WindowView nSettled = WindowView::Blending;
  if (viewBlend.blend[0] >= 0.9)
    nSettled = WindowView::Matrix;
  else if (viewBlend.blend[1] >= 0.9)
    nSettled = WindowView::Network;
  else if (viewBlend.blend[2] >= 0.9)
    nSettled = WindowView::Building;

  const bool bSettledChanged = nSettled != viewBlend.nSettledView;
  viewBlend.nSettledView = nSettled;
  return bSettledChanged;
}

void WirelessMonitor::ProjectInstances(bool& bChanged) {
  SortInstances();

  const AProjection3D& Working = cameras[WorkingCamera];
  const unsigned nFrame = ProjectionFrame();
  // Asked of the toolkit only when an instance is to be painted outside a paint.
  double Scale = 0.0;
  int nShowRssi = -1;
  const auto AskPaintSettings = [&] {
    if (nShowRssi < 0) {
      nShowRssi = ShowsRssi() ? 1 : 0;
      Scale = pCanvas->GetContentScaleFactor();
    }
  };
  for (int i = 0; i < instances.Count(); i++) {
    auto* pInstance = static_cast<WirelessDeviceDrawingInstance*>(instances[i]);
    if (pInstance == nullptr ||
        !pInstance->Project(engine.GetEngineClock(), Working, viewBlend, generalRate, nFrame))
      continue;
    // Most records differ from the one before only in what no unit shows (a poll timer): the
    // instance is painted with it now, as the next paint would, and its pixels tell.  The
    // hovered unit's record shows in the information line and the signal view as well; what the
    // side bar shows of the expander's asks for its own repaint (ApplySystemRecord).
    auto Effect = WirelessDeviceDrawingInstance::RecordEffect::NotChecked;
    if (pInstance->bRecordDirtOnly && pInstance != pHoveredInstance) {
      AskPaintSettings();
      Effect = pInstance->TakeNewRecord(this, smallFont, Scale, nShowRssi == 1, layout.drawingArea);
    }
    // Every instance follows the camera; only one that is drawn in this view asks for a paint.
    // One that is not is made now, its record checked or not, as the next paint would make it:
    // left waiting, it would keep the window awake until something else is painted, and a
    // paint of a part that found it so would ask for the whole window.
    if (!IsLinkEligible(pInstance)) {
      if (pInstance->NeedsRender()) {
        AskPaintSettings();
        pInstance->Render(this, smallFont, Scale, layout.drawingArea, nShowRssi == 1);
      }
      continue;
    }
    if (Effect == WirelessDeviceDrawingInstance::RecordEffect::Unchanged)
      continue;
    if (Effect == WirelessDeviceDrawingInstance::RecordEffect::ChangedInPlace)
      changedUnitsArea.Union(pInstance->ShownRect());
    else
      bChanged = true;
  }
}

namespace {

bool SameStage(const AProjectionStage& a, const AProjectionStage& b) {
  return a.translation.x == b.translation.x && a.translation.y == b.translation.y &&
         a.translation.z == b.translation.z && a.angles.x == b.angles.x &&
         a.angles.y == b.angles.y && a.angles.z == b.angles.z && a.perspective == b.perspective &&
         a.scale == b.scale && a.xOffset == b.xOffset;
}

bool SameCamera(const AProjection3D& a, const AProjection3D& b) {
  return SameStage(a.outer, b.outer) && SameStage(a.inner, b.inner) && a.screenX == b.screenX &&
         a.screenY == b.screenY && a.screenScaleX == b.screenScaleX &&
         a.screenScaleY == b.screenScaleY && a.zoom == b.zoom;
}

bool SameBlend(const ViewBlend& a, const ViewBlend& b) {
  return a.nSettledView == b.nSettledView && a.nView == b.nView && a.blend[0] == b.blend[0] &&
         a.blend[1] == b.blend[1] && a.blend[2] == b.blend[2];
}

} // namespace

unsigned WirelessMonitor::ProjectionFrame() {
  const AProjection3D& Working = cameras[WorkingCamera];
  if (nProjectionFrame != 0 && generalRate == dProjectedRate &&
      SameBlend(viewBlend, projectedBlend) && SameCamera(Working, projectedCamera))
    return nProjectionFrame;
  projectedCamera = Working;
  projectedBlend = viewBlend;
  dProjectedRate = generalRate;
  // 0 names no frame.
  if (++nProjectionFrame == 0)
    nProjectionFrame = 1;
  return nProjectionFrame;
}

void WirelessMonitor::AnimateSideBar(bool& bEased) {
  const double dOverflowTarget = layout.sideBarOverflowTarget;
  const int nOldOverflow = Nearest(sideBarOverflow);
  bEased |= ApproachValue(sideBarOverflow, dOverflowTarget,
                          dOverflowTarget > sideBarOverflow ? 0.4 : 0.1, 1e-7);
  if (Nearest(sideBarOverflow) != nOldOverflow)
    bFullRedraw = true;

  if (mousePoint.x >= layout.sideBar.x) {
    const int nCacheHeight = BackgroundCacheHeight();
    sideBarScrollTarget = nCacheHeight > 0 ? static_cast<double>(mousePoint.y) /
                                                 static_cast<double>(nCacheHeight) * sideBarOverflow
                                           : 0.0;
  }
  if (sideBarScrollTarget > dOverflowTarget)
    sideBarScrollTarget = dOverflowTarget;
  if (sideBarScrollTarget < 0.0)
    sideBarScrollTarget = 0.0;
  const int nOldScroll = Nearest(sideBarScroll);
  bEased |= ApproachValue(sideBarScroll, sideBarScrollTarget, 0.5, 1e-7);
  if (Nearest(sideBarScroll) != nOldScroll)
    bFullRedraw = true;
}

void WirelessMonitor::UpdateMeters() {
  const unsigned nRxLit = LitSegments(engine.GetRxRate(), FullRxRate, g_MeterSegments);
  const unsigned nTxLit = LitSegments(engine.GetTxRate(), FullTxRate, g_MeterSegments);
  // The meters alone repaint their own place: the rest of the window has not changed.
  if ((nRxLit != nRxLitSegments || nTxLit != nTxLitSegments) && !MetersArea().IsEmpty())
    bMetersChanged = true;
  nRxLitSegments = nRxLit;
  nTxLitSegments = nTxLit;
}

void WirelessMonitor::UpdateWalkTestAndBroadcast(bool bLive) {
  if (bLive) {
    const UnitStatus* pSystem = expander.GetNewest();
    unsigned nWalkTime = 0;
    uint32_t nRemaining = 0;
    if (pSystem != nullptr) {
      nRemaining = pSystem->GetBroadcastPendingMask();
      if (pSystem->IsSystem())
        nWalkTime = pSystem->payload[SystemWalkTestByte];
    }
    UpdateWalkTest(nWalkTime, nRemaining);
  }

  if (broadcastProgress.Tick())
    bFullRedraw = true;
}

void WirelessMonitor::BlinkRecordingCaption(bool& bChanged) {
  if (engine.IsRecording()) {
    const unsigned nElapsed = GetTickCount() - nRecordStartTick;
    if (nElapsed / 500 != nRecordElapsed / 500)
      bChanged = true;
    nRecordElapsed = nElapsed;
  }
}

void WirelessMonitor::DecideRepaint(bool bChanged) {
  if (bFullRedraw)
    UpdatePointer(mousePoint);
  FollowLearnCountdown();
  FollowLayout();
  const bool r = bRefresh;

  ExpireBanner();

  if (bFullRedraw) {
    Refresh(false);
    nRedraws++;
  } else if (bChanged || r) {
    Refresh(false);
    nRefreshes++;
  } else if (bMetersChanged || !changedUnitsArea.IsEmpty()) {
    if (bMetersChanged) {
      const wxRect Meters = MetersArea();
      Refresh(false, &Meters);
    }
    if (!changedUnitsArea.IsEmpty())
      Refresh(false, &changedUnitsArea);
    nRefreshes++;
  } else {
    nNonRefreshes++;
  }
  changedUnitsArea = wxRect();
}

void WirelessMonitor::ExpireBanner() {
  if (!bannerText.IsEmpty() && nBannerTimeout != 0 &&
      GetTickCount() - nBannerStartTick >= nBannerTimeout) {
    // The line that takes the banner's place may read the same ("Playback finished").
    wxColour Before, After;
    const wxString Shown = InformationLine(Before);
    bannerText.Clear();
    if (InformationLine(After) != Shown || After != Before)
      bRefresh = true;
  }
}

void WirelessMonitor::ReportStatistics(bool bLive) {
  const uint32_t nStatsNow = GetTickCount();
  if (nStatsNow - nStatsStartTick >= StatisticsMs) {
    if (bLive) {
      const unsigned nTotal = nRefreshes + nNonRefreshes + nRedraws;
      DebugPrint("%u refreshes, %u non-refreshes, %u redraws - %u%% refreshes - %lums latency "
                 "(%lums maximum)\n",
                 nRefreshes, nNonRefreshes, nRedraws, nTotal > 0 ? nRefreshes * 100 / nTotal : 0,
                 static_cast<unsigned long>(engine.GetRoundTripMean()),
                 static_cast<unsigned long>(engine.GetRoundTripMax()));
    }
    nRefreshes = nNonRefreshes = nRedraws = 0;
    nStatsStartTick = nStatsNow;
  }
}

void WirelessMonitor::WriteSettings() {
  GetUserSettings().FlushIfDue();
  TellStorageFailures();
}

namespace {

// From a moment nSince ms after a beat, the time to the next beat of a timer of nPeriod ms.
uint32_t ToNextBeat(uint32_t nSince, uint32_t nPeriod) {
  return nPeriod - nSince % nPeriod;
}

} // namespace

bool WirelessMonitor::IsAtRest(bool bTickChanged) const {
  std::vector<int> Descriptors;
  return IsAtRest(bTickChanged, Descriptors);
}

bool WirelessMonitor::IsAtRest(bool bTickChanged, std::vector<int>& Descriptors) const {
  if (nTimerRate <= 0 || nFlashInterval <= 0)
    return false;
  if (bTickChanged || IsPaintAsked() || bLayoutDirty || bCameraMoving || bScreensaverActive ||
      GetPanelMask() != layoutInput.nPanelMask)
    return false;
  // Anything that can bring data in is read by the ticks, unless its bytes can be waited for.
  if (engine.IsPlaying() || engine.IsRecording() || engine.IsConnecting() ||
      remoteControl.IsConnected())
    return false;
  if (!WaitableInput(GetTickCount(), Descriptors))
    return false;
  if (broadcastProgress.bShown || walkTestTimer.bShown || expanderSelector.bBlinking)
    return false;
  const uint32_t nNow = GetTickCount();
  for (int i = 0; i < instances.Count(); i++) {
    const auto* pInstance = static_cast<const WirelessDeviceDrawingInstance*>(instances[i]);
    if (pInstance != nullptr && !pInstance->IsAtRest(nNow))
      return false;
  }
  return true;
}

bool WirelessMonitor::WaitableInput(uint32_t nNow, std::vector<int>& Descriptors) const {
  if (!GetSocketSet()->AppendReadWatch(Descriptors))
    return false;
  if (!engine.IsConnected())
    return true;
  // A request written within the last beat has its reply on the way, which the next beat most
  // likely reads: the window stays awake for it rather than wait for it and wake.
  const SendQueueItem* pHead = engine.QueueHead();
  if (pHead != nullptr && pHead->bSent &&
      nNow - pHead->nSendTick < static_cast<uint32_t>(nTimerRate))
    return false;
  // A connected engine rests only as long as its ticks would do nothing.
  return engine.QuietFor(nNow) > 0 && engine.AppendWakeDescriptors(Descriptors);
}

bool WirelessMonitor::NextTimedChange(uint32_t nNow, uint32_t& nInMs) const {
  bool bAny = false;
  const auto Take = [&](uint32_t nLeft) {
    nInMs = bAny ? std::min(nInMs, nLeft) : nLeft;
    bAny = true;
  };
  if (bScreensaverEnabled && !bScreensaverActive)
    Take(TicksLeft(nNow, nLastActivityTick, nScreensaverTimeout));
  if (!bannerText.IsEmpty() && nBannerTimeout != 0)
    Take(TicksLeft(nNow, nBannerStartTick, nBannerTimeout));
  uint32_t nFlushIn = 0;
  if (GetUserSettings().NextFlushIn(nNow, nFlushIn))
    Take(nFlushIn);
  if (engine.IsConnected()) {
    // The engine's next work, the meters' next step and the next repaint counts.
    Take(engine.QuietFor(nNow));
    const unsigned S = g_MeterSegments;
    for (const auto& [pRate, nFull] :
         {std::pair{&engine.rxRate, FullRxRate}, std::pair{&engine.txRate, FullTxRate}}) {
      const uint32_t nIn = pRate->ChangesIn(
          nNow, [nFull = nFull, S](uint32_t nRate) { return LitSegments(nRate, nFull, S); });
      if (nIn != ByteRateWindow::NeverChanges)
        Take(nIn);
    }
    Take(TicksLeft(nNow, nStatsStartTick, StatisticsMs));
  }
  return bAny;
}

void WirelessMonitor::Rest(uint32_t nNow, std::vector<int> Descriptors) {
  uint32_t nWakeIn = 0;
  const bool bTimed = NextTimedChange(nNow, nWakeIn);
  if (bTimed && nWakeIn == 0)
    return;
  // An open channel is waited on: its bytes end the rest.
  if (!pInputWatch->Start(std::move(Descriptors)))
    return;
  bResting = true;
  nRestTick = nNow;
  mainTimer.Stop();
  flashTimer.Stop();
  bMainTimerOnce = bFlashTimerOnce = false;
  if (bTimed) {
    // The tick that makes the change comes on the beat the timer would have kept.
    const uint32_t nRate = static_cast<uint32_t>(nTimerRate);
    const uint32_t nBeats = (nWakeIn + nRate - 1) / nRate;
    mainTimer.StartOnce(static_cast<int>(nBeats * nRate));
    bMainTimerOnce = true;
  }
}

void WirelessMonitor::EndRest() {
  if (!bResting)
    return;
  bResting = false;
  pInputWatch->Stop();
  const uint32_t nNow = GetTickCount();
  mainTimer.StartOnce(
      static_cast<int>(ToNextBeat(nNow - nRestTick, static_cast<uint32_t>(nTimerRate))));
  bMainTimerOnce = true;
  ResumeFlashTimer(nNow);
}

void WirelessMonitor::ResumeFlashTimer(uint32_t nNow) {
  // The phase is where the flips of the rest would have left it; nothing showed them.
  const uint32_t nInterval = static_cast<uint32_t>(nFlashInterval);
  const uint32_t nSince = nNow - nLastFlashTick;
  if ((nSince / nInterval) % 2 == 1) {
    bFlashPhase = !bFlashPhase;
    flashEvent.Fire(bFlashPhase);
  }
  nLastFlashTick = nNow - nSince % nInterval;
  flashTimer.StartOnce(static_cast<int>(ToNextBeat(nSince, nInterval)));
  bFlashTimerOnce = true;
}

void WirelessMonitor::LayoutDrawingArea() {
  CentreCameras(layout.drawingArea);
  bLayoutDirty = true;
  // The matrix places move with the working camera's centre.
  const wxPoint2DDouble Offset = MatrixOffset();
  if (Offset != layoutInput.matrixOffset) {
    layoutInput.matrixOffset = Offset;
    layout = LayOutWindow(layoutInput);
  }
  for (int r = 0; r < MatrixRows; r++) {
    for (int k = 0; k < MatrixColumns; k++) {
      WirelessDeviceDrawingInstance* pInstance = matrixCells[r][k];
      if (pInstance == nullptr || !layout.matrixPlaced[r][k])
        continue;
      pInstance->matrixTarget.x = layout.matrixPlaces[r][k].m_x;
      pInstance->matrixTarget.y = layout.matrixPlaces[r][k].m_y;
      pInstance->matrixTarget.z = 0.0;
    }
  }
}

void WirelessMonitor::CentreCameras(const wxRect& Area) {
  const double cx0 = Area.x + 0.5 * Area.width;
  const double cy0 = Area.y + 0.5 * Area.height;
  pTargetCamera->screenX = cx0;
  pTargetCamera->screenY = cy0;
  for (int i = 0; i < 5; i++) {
    cameras[i].screenX = cx0;
    cameras[i].screenY = cy0;
  }
}

int WirelessMonitor::DrawOrderKey(const WirelessDeviceDrawingInstance& a,
                                  const WirelessDeviceDrawingInstance& b) {
  // The key reads only what the sort's check of an unchanged list compares.
  const DrawOrderInput A = ReadDrawOrderOf(&a);
  const DrawOrderInput B = ReadDrawOrderOf(&b);
  const int nDragged = int(A.bDragged) - int(B.bDragged);
  const int nExpanded = int(A.bExpanded) - int(B.bExpanded);
  const int nHighlighted = int(A.bHighlighted) - int(B.bHighlighted);
  const int nDepth = Sign(B.dDepth - A.dDepth);
  const int nIndex = Sign(static_cast<double>(A.nUnitIndex - B.nUnitIndex));
  return 16 * nDragged + 8 * nExpanded + 4 * nHighlighted + 2 * nDepth + nIndex;
}

bool WirelessMonitor::DrawOrderInput::operator==(const DrawOrderInput& Other) const {
  return pInstance == Other.pInstance && dDepth == Other.dDepth && nUnitIndex == Other.nUnitIndex &&
         bDragged == Other.bDragged && bExpanded == Other.bExpanded &&
         bHighlighted == Other.bHighlighted;
}

WirelessMonitor::DrawOrderInput
WirelessMonitor::ReadDrawOrderOf(const WirelessDeviceDrawingInstance* pInstance) {
  DrawOrderInput In;
  In.pInstance = pInstance;
  if (pInstance != nullptr) {
    In.dDepth = pInstance->screenPoint.z;
    In.nUnitIndex = UnitIndexOf(*pInstance);
    In.bDragged = pInstance->bDragged;
    In.bExpanded = pInstance->nDisplayKind == WirelessDeviceDrawingInstance::ShowPanel;
    In.bHighlighted = pInstance->bHighlighted;
  }
  return In;
}

void WirelessMonitor::ReadDrawOrder(std::vector<DrawOrderInput>& Inputs) const {
  Inputs.clear();
  for (int i = 0; i < instances.Count(); i++)
    Inputs.push_back(
        ReadDrawOrderOf(static_cast<const WirelessDeviceDrawingInstance*>(instances[i])));
}

bool WirelessMonitor::ReadsAsSorted() const {
  const int nCount = instances.Count();
  if (sortedOrder.size() != static_cast<size_t>(nCount))
    return false;
  for (int i = 0; i < nCount; i++)
    if (!(ReadDrawOrderOf(static_cast<const WirelessDeviceDrawingInstance*>(instances[i])) ==
          sortedOrder[static_cast<size_t>(i)]))
      return false;
  return true;
}

void WirelessMonitor::SortInstances() {
  const int nCount = instances.Count();
  if (nCount < 2)
    return;
  // A list that reads as the last sort left it in order is in order still.
  if (ReadsAsSorted())
    return;
  ReadDrawOrder(drawOrderScratch);
  int nBudget = 50;
  bool bMovedAny = false;
  for (;;) {
    bool bSorted = true;
    bool bExchanged = false;
    for (int i = 0; i < nCount - 1; i++) {
      const auto* a = static_cast<const WirelessDeviceDrawingInstance*>(instances[i]);
      const auto* b = static_cast<const WirelessDeviceDrawingInstance*>(instances[i + 1]);
      if (a == nullptr || b == nullptr)
        continue;
      if (DrawOrderKey(*a, *b) > 0) {
        instances.Exchange(static_cast<unsigned>(i), static_cast<unsigned>(i + 1));
        bRefresh = true;
        bExchanged = bMovedAny = true;
        if (nBudget > 0) {
          nBudget--;
          bSorted = false;
        }
      }
    }
    if (bSorted) {
      // A last pass that still exchanged ran out of budget: the next tick sorts on.
      if (bExchanged)
        sortedOrder.clear();
      else if (bMovedAny)
        ReadDrawOrder(sortedOrder);
      else
        sortedOrder.swap(drawOrderScratch);
      return;
    }
  }
}

void WirelessMonitor::OnFlashTimer(wxTimerEvent& Event) {
  (void)Event;
  if (bFlashTimerOnce) {
    bFlashTimerOnce = false;
    flashTimer.Start(nFlashInterval, wxTIMER_CONTINUOUS);
  }
  nLastFlashTick = GetTickCount();
  bFlashPhase = !bFlashPhase;
  flashEvent.Fire(bFlashPhase);
  for (int i = 0; i < instances.Count(); i++) {
    auto* pInstance = static_cast<WirelessDeviceDrawingInstance*>(instances[i]);
    if (pInstance != nullptr && pInstance->bPrimary)
      pInstance->SetFlashPhase(!pInstance->bFlashPhase);
  }
}
