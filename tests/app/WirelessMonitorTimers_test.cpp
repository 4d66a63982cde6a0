// The main window's main loop and flash timer, driven tick by tick with the test clocks.

#include <fcntl.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "MainWindowTestSupport.h"
#include "app/UnitPainters.h"
#include "app/WindowLayout.h"
#include "app/WirelessMonitor.h"
#include "comms/UnitStatus.h"
#include "panels/ExpanderSelector.h"
#include "panels/WalkTestTimer.h"
#include "toolkit/ImageStore.h"
#include "toolkit/Skin.h"

namespace {

typedef MainWindowTest MainLoopTest;

unsigned CountedTicks(const WirelessMonitor& w) {
  return w.nRefreshes + w.nNonRefreshes + w.nRedraws;
}

TEST_F(MainLoopTest, EveryTickCountsOneRepaintDecisionAndLeavesTheFlags) {
  WirelessMonitor& w = Build();
  Tick(); // the first tick lays the window out
  struct Case {
    const char* pszName;
    bool bFullRedraw;
    bool bRefresh;
    unsigned WirelessMonitor::*pCounter;
  };
  const Case Cases[] = {
      {"full redraw", true, false, &WirelessMonitor::nRedraws},
      {"refresh", false, true, &WirelessMonitor::nRefreshes},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.pszName);
    // Let everything settle so that only the flags decide; each tick is followed by what a
    // paint leaves behind (flags down, instance images fresh).
    for (int i = 0; i < 200; i++) {
      w.bFullRedraw = w.bRefresh = false;
      for (int k = 0; k < w.instances.Count(); k++)
        InstanceAt(k)->bDirty = false;
      Tick();
    }
    for (int k = 0; k < w.instances.Count(); k++)
      InstanceAt(k)->bDirty = false;
    w.bFullRedraw = c.bFullRedraw;
    w.bRefresh = c.bRefresh;
    w.nStatsStartTick = GetTickCount();
    const unsigned nBefore = w.*c.pCounter;
    const unsigned nTotal = CountedTicks(w);
    Tick();
    EXPECT_EQ(w.*c.pCounter, nBefore + 1);
    EXPECT_EQ(CountedTicks(w), nTotal + 1);
    // The paint clears the flags, not the tick.
    EXPECT_EQ(w.bFullRedraw, c.bFullRedraw);
    EXPECT_EQ(w.bRefresh, c.bRefresh);
    EXPECT_FALSE(w.bInTimer);
  }
}

TEST_F(MainLoopTest, ATickInsideATickDoesNothing) {
  WirelessMonitor& w = Build();
  Tick();
  w.bInTimer = true;
  w.bLayoutDirty = true;
  const unsigned nTotal = CountedTicks(w);
  Tick();
  EXPECT_EQ(CountedTicks(w), nTotal);
  EXPECT_TRUE(w.bLayoutDirty);
  EXPECT_TRUE(w.bInTimer);
  w.bInTimer = false;
  Tick();
  EXPECT_EQ(CountedTicks(w), nTotal + 1);
}

TEST_F(MainLoopTest, StatisticsRestartAfterFiveSeconds) {
  WirelessMonitor& w = Build();
  const unsigned nStart = w.nStatsStartTick;
  Tick(4999 - 1);
  EXPECT_EQ(w.nStatsStartTick, nStart);
  EXPECT_GT(CountedTicks(w), 0u);
  Tick(2);
  EXPECT_EQ(CountedTicks(w), 0u);
  EXPECT_EQ(w.nStatsStartTick, GetTickCount());
}

TEST_F(MainLoopTest, SettledViewFollowsTheBlendWeights) {
  Settings.User("view", "2");
  WirelessMonitor& w = Build();
  EXPECT_EQ(w.viewBlend.nSettledView, 2);
  w.SetView(0);
  // Weight 2 falls below 0.9 at the first tick (0.75), weight 0 reaches it at the eighth.
  std::vector<int> Seen{w.viewBlend.nSettledView};
  for (int i = 0; i < 80; i++) {
    Tick();
    if (Seen.empty() || Seen.back() != w.viewBlend.nSettledView)
      Seen.push_back(w.viewBlend.nSettledView);
  }
  EXPECT_EQ(Seen, (std::vector<int>{2, 3, 0}));
  EXPECT_DOUBLE_EQ(w.viewBlend.blend[0], 1.0);
  EXPECT_DOUBLE_EQ(w.viewBlend.blend[2], 0.0);
}

TEST_F(MainLoopTest, ActivityMetersLightBySegments) {
  WirelessMonitor& w = Build();
  const unsigned nSegments = g_MeterSegments;
  g_MeterSegments = 5;
  struct Case {
    uint32_t nRx, nTx;
    unsigned nRxLit, nTxLit;
  };
  const Case Cases[] = {{20, 30, 2, 5}, {40, 15, 5, 5}, {0, 2, 0, 0}, {1000, 3, 5, 1}};
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.nRx);
    w.engine.rxRate.shown = c.nRx;
    w.engine.txRate.shown = c.nTx;
    Tick();
    EXPECT_EQ(w.nRxLitSegments, c.nRxLit);
    EXPECT_EQ(w.nTxLitSegments, c.nTxLit);
  }
  g_MeterSegments = nSegments;
}

TEST_F(MainLoopTest, BannerClearsAfterItsTimeOut) {
  WirelessMonitor& w = Build();
  w.SetBanner(wxString("Power-Up Device"), 0, 3000);
  Tick(2999);
  EXPECT_EQ(w.bannerText, wxString("Power-Up Device"));
  w.bRefresh = false;
  const unsigned nRefreshes = w.nRefreshes;
  const unsigned nRedraws = w.nRedraws;
  Tick(1);
  EXPECT_TRUE(w.bannerText.IsEmpty());
  EXPECT_TRUE(w.bRefresh);
  // This tick decided before the banner went; the next one repaints.
  if (!w.bFullRedraw) {
    EXPECT_EQ(w.nRefreshes + w.nRedraws, nRefreshes + nRedraws);
    Tick();
    EXPECT_EQ(w.nRefreshes, nRefreshes + 1);
  }

  w.SetBanner(wxString("Stays"), 1, 0);
  Tick(100000);
  EXPECT_EQ(w.bannerText, wxString("Stays"));
}

TEST_F(MainLoopTest, CameraFollowRateEasesTowardItsTarget) {
  WirelessMonitor& w = Build();
  Tick();
  EXPECT_NEAR(w.followRate, 0.1, 1e-12);
  w.mode = ModeTurnCamera;
  Tick();
  EXPECT_NEAR(w.followRate, 0.1 + 0.25 * 0.2, 1e-12);
  for (int i = 0; i < 200; i++)
    Tick();
  EXPECT_NEAR(w.followRate, 0.3, 1e-9);
  w.mode = ModeNone;

  // The working camera covers the follow rate's share of the way each tick.
  for (int i = 0; i < 200; i++)
    Tick();
  w.pTargetCamera->outer.angles.z = 100.0;
  const double dBefore = w.cameras[WirelessMonitor::WorkingCamera].outer.angles.z;
  Tick();
  const double dAfter = w.cameras[WirelessMonitor::WorkingCamera].outer.angles.z;
  EXPECT_NEAR(dAfter - dBefore, (100.0 - dBefore) * w.followRate, 1e-9);
  EXPECT_TRUE(w.bCameraMoving);
}

TEST_F(MainLoopTest, ScreensaverSpinsAfterIdleTimeAndStopsOnActivity) {
  Settings.User("screensaver", "1");
  Settings.User("screensavertimeout", "300000");
  WirelessMonitor& w = Build();
  w.StartTimers();
  w.mainTimer.Stop();
  w.flashTimer.Stop();
  Tick(299000);
  EXPECT_FALSE(w.bScreensaverActive);
  Tick(1000);
  EXPECT_TRUE(w.bScreensaverActive);
  AProjection3D& Working = w.cameras[WirelessMonitor::WorkingCamera];
  AVector3 Before = Working.outer.angles;
  Tick();
  AVector3 After = Working.outer.angles;
  AVector3 Expected{Before.x + w.spinRates[0], Before.y + w.spinRates[1],
                    Before.z + w.spinRates[2]};
  WrapAngles3(Expected);
  EXPECT_NEAR(After.x, Expected.x, 1e-9);
  EXPECT_NEAR(After.y, Expected.y, 1e-9);
  EXPECT_NEAR(After.z, Expected.z, 1e-9);
  EXPECT_DOUBLE_EQ(Working.outer.xOffset, 0.0);

  w.nLastActivityTick = GetTickCount();
  Tick();
  EXPECT_FALSE(w.bScreensaverActive);
}

TEST_F(MainLoopTest, SortPutsDraggedLastAndKeepsEqualOrder) {
  WirelessMonitor& w = Build();
  for (int i = 0; i < 200; i++)
    w.SortInstances();
  // Sorted by unit index with every other key equal; the expander (index 0) first.
  for (int i = 0; i + 1 < w.instances.Count(); i++)
    EXPECT_LE(WirelessMonitor::DrawOrderKey(*InstanceAt(i), *InstanceAt(i + 1)), 0) << i;
  EXPECT_EQ(InstanceAt(0)->pUnit, &w.expander);

  struct Case {
    const char* pszName;
    void (*pMark)(WirelessDeviceDrawingInstance&);
  };
  const Case Cases[] = {
      {"dragged", [](WirelessDeviceDrawingInstance& p) { p.bDragged = true; }},
      {"expanded", [](WirelessDeviceDrawingInstance& p) { p.nDisplayKind = 3; }},
      {"highlighted", [](WirelessDeviceDrawingInstance& p) { p.bHighlighted = true; }},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.pszName);
    WirelessDeviceDrawingInstance* pMarked = InstanceAt(3);
    c.pMark(*pMarked);
    w.bRefresh = false;
    w.SortInstances();
    EXPECT_EQ(InstanceAt(w.instances.Count() - 1), pMarked);
    EXPECT_TRUE(w.bRefresh);
    pMarked->bDragged = false;
    pMarked->nDisplayKind = 0;
    pMarked->bHighlighted = false;
    w.SortInstances();
    w.bRefresh = false;
    w.SortInstances();
    EXPECT_FALSE(w.bRefresh);
  }
  // A dragged instance goes over an expanded, highlighted and nearer one.
  InstanceAt(5)->bDragged = true;
  InstanceAt(9)->nDisplayKind = 3;
  InstanceAt(9)->bHighlighted = true;
  InstanceAt(9)->screenPoint.z = -100.0;
  WirelessDeviceDrawingInstance* pDragged = InstanceAt(5);
  w.SortInstances();
  EXPECT_EQ(InstanceAt(w.instances.Count() - 1), pDragged);
}

TEST_F(MainLoopTest, SortBudgetSpreadsABadOrderOverSeveralCalls) {
  WirelessMonitor& w = Build();
  for (int i = 0; i < 200; i++)
    w.SortInstances();
  w.instances.Reverse();
  auto Sorted = [&]() {
    for (int i = 0; i + 1 < w.instances.Count(); i++)
      if (WirelessMonitor::DrawOrderKey(*InstanceAt(i), *InstanceAt(i + 1)) > 0)
        return false;
    return true;
  };
  w.SortInstances();
  EXPECT_FALSE(Sorted());
  int nCalls = 1;
  while (!Sorted() && nCalls < 100) {
    w.SortInstances();
    nCalls++;
  }
  EXPECT_TRUE(Sorted());
  EXPECT_GT(nCalls, 1);
}

TEST_F(MainLoopTest, LayoutCentresTheCamerasAndPlacesTheMatrixCells) {
  WirelessMonitor& w = Build();
  w.leftArea = wxRect(0, 0, 600, 500);
  w.rightArea = wxRect(600, 0, 0, 500);
  w.devicesBox = wxRect(10, 10, 580, 200);
  w.freeDevicesBox = wxRect(10, 220, 580, 270);
  w.nLearntDeviceRows = 1;
  w.nDeviceRows = 3;
  WirelessDeviceDrawingInstance* pLearnt = InstanceAt(1);
  WirelessDeviceDrawingInstance* pFree = InstanceAt(2);
  w.matrixCells[0][2] = pLearnt;
  w.matrixCells[2][1] = pFree;
  w.LayoutDrawingArea();

  const wxRect Area = w.GetDrawingRect();
  EXPECT_EQ(w.drawingRect, Area);
  const double cx = Area.x + 0.5 * Area.width;
  const double cy = Area.y + 0.5 * Area.height;
  for (int i = 0; i < 5; i++) {
    EXPECT_DOUBLE_EQ(w.cameras[i].screenX, cx);
    EXPECT_DOUBLE_EQ(w.cameras[i].screenY, cy);
  }
  EXPECT_TRUE(w.bLayoutDirty);

  const UnitDrawingStyle& Style = GetUnitDrawingStyle();
  const double B = g_ScreenBorder;
  const SkinBorder& P = g_PanelBorder;
  const AProjection3D& Working = w.cameras[WirelessMonitor::WorkingCamera];
  const double ox = P.nLeft + g_BoxIconOffset.x + Style.deviceCentre.x - B - Working.screenX;
  const double oy = P.nTop + g_BoxIconOffset.y + Style.deviceCentre.y - B - Working.screenY;
  const double w0 = Style.matrixSlotSize.GetWidth();
  const double h0 = Style.matrixSlotSize.GetHeight();
  auto Check = [&](const WirelessDeviceDrawingInstance* p, const wxRect& Box, int nColumn, int q,
                   int n) {
    const double W = std::max(0.0, Box.width - P.nLeft - P.nRight + 2 * B);
    const double H = std::max(0.0, Box.height - P.nTop - P.nBottom + 2 * B);
    const double cw = W / 4;
    EXPECT_NEAR(p->matrixTarget.x, ox + Box.x + (cw - w0) / 2 + nColumn * cw, 1e-9);
    EXPECT_NEAR(p->matrixTarget.y, oy + Box.y + (H / n - h0) / 2 + H * q / n, 1e-9);
    EXPECT_DOUBLE_EQ(p->matrixTarget.z, 0.0);
  };
  Check(pLearnt, w.devicesBox, 2, 0, 1);
  Check(pFree, w.freeDevicesBox, 1, 1, 2);
}

void RecordPhase(IBaseControl* pOwner, const bool& bPhase, void* pContext) {
  (void)pOwner;
  static_cast<std::vector<bool>*>(pContext)->push_back(bPhase);
}

// The layout step runs from the tick and the size event, never from the paint: a paint draws
// what the last step left, and the next tick lays out what changed.
TEST_F(MainLoopTest, TicksLayTheWindowOutAndPaintsOnlyDrawIt) {
  WirelessMonitor& w = Build();
  w.Show();
  for (int i = 0; i < 400 && !w.IsShownOnScreen(); i++) {
    wxTheApp->Yield(true);
    wxMilliSleep(5);
  }
  ASSERT_TRUE(w.IsShownOnScreen());
  Tick();
  const wxSize Client = w.GetClientSize();
  EXPECT_EQ(w.laidOutClient, Client);
  EXPECT_EQ(w.sideBarRect, LayOutWindow(w.LayoutInput(Client)).sideBar);

  // A hidden network button takes no room: not at a paint, at the next tick.
  const wxRect Shown = w.toolbarRects[ToolbarNetworkView];
  ASSERT_FALSE(Shown.IsEmpty());
  w.toolbarImages[ToolbarNetworkView] = static_cast<int>(HiddenImage);
  w.bFullRedraw = true;
  w.Refresh(false);
  for (int i = 0; i < 400 && w.bFullRedraw; i++) {
    wxTheApp->Yield(true);
    wxMilliSleep(5);
  }
  ASSERT_FALSE(w.bFullRedraw) << "no paint ran";
  EXPECT_EQ(w.toolbarRects[ToolbarNetworkView], Shown);
  w.bFullRedraw = true;
  Tick();
  EXPECT_EQ(w.toolbarRects[ToolbarNetworkView].GetSize(), wxSize(0, 0));

  // An opened panel changes the mask, and with it the bar's content.
  w.walkTestTimer.bShown = true;
  Tick();
  EXPECT_EQ(w.nPanelMask, 0x10);
}

TEST_F(MainLoopTest, FlashTimerFlipsThePhaseAndTogglesPrimaryInstances) {
  WirelessMonitor& w = Build();
  std::vector<bool> Phases;
  w.flashEvent.Subscribe(RecordPhase, &Phases);
  WirelessDeviceDrawingInstance* pForced = nullptr;
  WirelessDeviceDrawingInstance* pPlain = nullptr;
  WirelessDeviceDrawingInstance* pExpander = nullptr;
  for (int i = 0; i < w.instances.Count(); i++) {
    WirelessDeviceDrawingInstance* p = InstanceAt(i);
    if (p->pUnit == &w.expander)
      pExpander = p;
    else if (pForced == nullptr)
      pForced = p;
    else if (pPlain == nullptr)
      pPlain = p;
  }
  ASSERT_TRUE(pForced && pPlain && pExpander);
  pForced->SetFlashing(true);
  pExpander->SetFlashing(true);

  // Even a main tick that hangs in a nested loop leaves the flash running.
  w.bInTimer = true;
  Flash();
  EXPECT_TRUE(w.bFlashPhase);
  EXPECT_TRUE(pForced->bFlashPhase);
  EXPECT_FALSE(pPlain->bFlashPhase);
  EXPECT_FALSE(pExpander->bFlashPhase);
  Flash();
  EXPECT_FALSE(w.bFlashPhase);
  EXPECT_FALSE(pForced->bFlashPhase);
  Flash();
  EXPECT_TRUE(pForced->bFlashPhase);
  EXPECT_EQ(Phases, (std::vector<bool>{true, false, true}));
  w.bInTimer = false;

  // A forced instance that stops flashing settles in the off phase.
  pForced->SetFlashing(false);
  Flash();
  EXPECT_FALSE(pForced->bFlashPhase);
  Flash();
  EXPECT_FALSE(pForced->bFlashPhase);
}

// What a paint leaves behind: the background laid out again when asked, every instance image
// rebuilt where it is dirty, both repaint flags down.
void PaintAsIfShown(WirelessMonitor& w) {
  const wxSize Client = w.GetClientSize();
  const wxSize Size(std::max(Client.GetWidth(), 1), std::max(Client.GetHeight(), 1));
  if (!w.backgroundCache.IsOk() || w.backgroundCache.GetSize() != Size)
    w.backgroundCache = wxBitmap(Size.GetWidth(), Size.GetHeight());
  if (w.bFullRedraw)
    w.UpdateLayout(Size);
  w.PaintBackground();
  w.bFullRedraw = w.bRefresh = false;
  wxBitmap Screen(Size.GetWidth(), Size.GetHeight());
  wxMemoryDC Dc(Screen);
  for (int i = 0; i < w.instances.Count(); i++)
    static_cast<WirelessDeviceDrawingInstance*>(w.instances[static_cast<unsigned>(i)])
        ->Render(&w, Dc, w.drawingRect, false);
}

// Over a minute of both timers (a main tick every 50 ms, a flash every fourth), with the
// window painted whenever it asks: a window where nothing flashes or moves asks for no
// repaint at all, and one forced-flashing instance asks for one repaint per flash.
TEST_F(MainLoopTest, AQuietMinuteAsksForNoRepaintAndEachFlashForOne) {
  WirelessMonitor& w = Build();
  auto RunMinute = [&](unsigned nSeconds) {
    unsigned nRepaints = 0;
    for (unsigned nTick = 0; nTick < nSeconds * 20; nTick++) {
      if (nTick % 4 == 3)
        Flash();
      // The statistics must not restart in between: they are the count.
      w.nStatsStartTick = GetTickCount();
      const unsigned nBefore = w.nRefreshes + w.nRedraws;
      Tick();
      if (w.nRefreshes + w.nRedraws != nBefore) {
        nRepaints++;
        PaintAsIfShown(w);
      }
    }
    return nRepaints;
  };
  // The start-up layout and the camera's ease onto the drawing area come to rest first.
  RunMinute(30);
  EXPECT_EQ(RunMinute(60), 0u);

  WirelessDeviceDrawingInstance* pFlashing = nullptr;
  for (int i = 0; i < w.instances.Count() && pFlashing == nullptr; i++)
    if (InstanceAt(i)->bPrimary)
      pFlashing = InstanceAt(i);
  ASSERT_NE(pFlashing, nullptr);
  pFlashing->SetFlashing(true);
  EXPECT_EQ(RunMinute(60), 60u * 5u);
  pFlashing->SetFlashing(false);
  RunMinute(1);
  EXPECT_EQ(RunMinute(60), 0u);
}

// A window with its timers started, ticked and painted as the running program would be
// until it rests (or a minute has passed).
class RestTest : public MainWindowTest {
protected:
  WirelessMonitor& BuildRunning() {
    WirelessMonitor& w = Build();
    w.StartTimers();
    return w;
  }
  void RunUntilRest(WirelessMonitor& w) {
    for (unsigned nTick = 0; nTick < 60 * 20 && !w.bResting; nTick++) {
      if (nTick % 4 == 3)
        Flash();
      Tick();
      if (w.bFullRedraw || w.bRefresh || w.nRefreshes + w.nRedraws != 0) {
        PaintAsIfShown(w);
        w.nRefreshes = w.nRedraws = 0;
      }
    }
  }
  static void SendOutsideEvent(WirelessMonitor& w) {
    wxMouseEvent Motion(wxEVT_MOTION);
    Motion.SetEventObject(&w);
    w.GetEventHandler()->ProcessEvent(Motion);
  }
};

// Once nothing can change, both timers stop; an event from outside takes each back up on the
// beat it would have kept, with the flash phase where the missed flips would have left it.
TEST_F(RestTest, AQuietWindowStopsBothTimersUntilAnEventComes) {
  WirelessMonitor& w = BuildRunning();
  RunUntilRest(w);
  ASSERT_TRUE(w.bResting);
  EXPECT_FALSE(w.mainTimer.IsRunning());
  EXPECT_FALSE(w.flashTimer.IsRunning());

  // The toolkit's own idle and update events are not from outside.
  wxIdleEvent Idle;
  w.GetEventHandler()->ProcessEvent(Idle);
  wxUpdateUIEvent Update(w.GetId());
  w.GetEventHandler()->ProcessEvent(Update);
  EXPECT_TRUE(w.bResting);

  const bool bPhase = w.bFlashPhase;
  const uint32_t nSinceFlash = GetTickCount() - w.nLastFlashTick;
  AdvanceTestTickCount(1070); // 21 main beats and 70 ms; 5 flash intervals and more
  SendOutsideEvent(w);
  EXPECT_FALSE(w.bResting);
  ASSERT_TRUE(w.mainTimer.IsRunning());
  EXPECT_TRUE(w.mainTimer.IsOneShot());
  EXPECT_EQ(w.mainTimer.GetInterval(), 30);
  ASSERT_TRUE(w.flashTimer.IsRunning());
  EXPECT_TRUE(w.flashTimer.IsOneShot());
  const uint32_t nFlashes = (nSinceFlash + 1070) / 200;
  EXPECT_EQ(w.flashTimer.GetInterval(), static_cast<int>(200 - (nSinceFlash + 1070) % 200));
  EXPECT_EQ(w.bFlashPhase, nFlashes % 2 == 1 ? !bPhase : bPhase);

  // The single shots hand over to the steady beats.
  Tick(30);
  EXPECT_FALSE(w.mainTimer.IsOneShot());
  EXPECT_EQ(w.mainTimer.GetInterval(), 50);
  Flash();
  EXPECT_FALSE(w.flashTimer.IsOneShot());
  EXPECT_EQ(w.flashTimer.GetInterval(), 200);
}

// A change that time alone brings (here a banner's time-out) wakes the main timer on the beat
// of the tick that makes it.
TEST_F(RestTest, ARestEndsOnTheBeatOfTheNextTimedChange) {
  WirelessMonitor& w = BuildRunning();
  RunUntilRest(w);
  ASSERT_TRUE(w.bResting);
  SendOutsideEvent(w);
  w.SetBanner("Power-Up Device", 0, 5000);
  RunUntilRest(w);
  ASSERT_TRUE(w.bResting);
  ASSERT_TRUE(w.mainTimer.IsRunning());
  EXPECT_TRUE(w.mainTimer.IsOneShot());
  const uint32_t nLeft = 5000 - (GetTickCount() - w.nBannerStartTick);
  EXPECT_EQ(w.mainTimer.GetInterval(), static_cast<int>((nLeft + 49) / 50 * 50));
  EXPECT_FALSE(w.flashTimer.IsRunning());

  // That tick clears the banner, and the paint after it lets the window rest for good.
  AdvanceTestTickCount(static_cast<uint32_t>(w.mainTimer.GetInterval()) - 50);
  Tick();
  EXPECT_TRUE(w.flashTimer.IsRunning());
  EXPECT_TRUE(w.bannerText.IsEmpty());
  RunUntilRest(w);
  EXPECT_TRUE(w.bResting);
  EXPECT_FALSE(w.mainTimer.IsRunning());
}

// Anything that moves, flashes, waits to be painted or can bring data in keeps the ticks going.
TEST_F(RestTest, AnythingUnderWayKeepsTheWindowAwake) {
  WirelessMonitor& w = BuildRunning();
  RunUntilRest(w);
  ASSERT_TRUE(w.bResting);
  ASSERT_TRUE(w.IsAtRest(false));
  EXPECT_FALSE(w.IsAtRest(true)) << "a tick that changed something";
  WirelessDeviceDrawingInstance* pInstance = InstanceAt(0);
  const struct {
    const char* pszName;
    std::function<void(bool)> Set;
  } Cases[] = {
      {"a flashing unit", [&](bool b) { pInstance->SetFlashing(b); }},
      {"a flash phase still on", [&](bool b) { pInstance->bFlashPhase = b; }},
      {"an instance easing", [&](bool b) { pInstance->bEasing = b; }},
      {"a repaint waiting", [&](bool b) { w.bRefresh = b; }},
      {"a layout waiting", [&](bool b) { w.bLayoutDirty = b; }},
      {"the camera turning", [&](bool b) { w.bCameraMoving = b; }},
      {"the screensaver", [&](bool b) { w.bScreensaverActive = b; }},
      {"a blinking selector", [&](bool b) { w.expanderSelector.bBlinking = b; }},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.pszName);
    c.Set(true);
    EXPECT_FALSE(w.IsAtRest(false));
    c.Set(false);
    EXPECT_TRUE(w.IsAtRest(false));
  }
  // A playback that is open.
  WirelessMonitor& Playing = Build({ShippedFile("quillmardemo-house.txt")});
  Playing.StartTimers();
  Playing.ConnectAtStartup();
  ASSERT_TRUE(Playing.engine.IsPlaying());
  for (int i = 0; i < 40 * 20; i++)
    Tick();
  EXPECT_FALSE(Playing.bResting);
  EXPECT_TRUE(Playing.mainTimer.IsRunning());
}

TEST_F(MainLoopTest, TimersStartAtTheirIntervals) {
  Settings.Global("timerrate", "40");
  Settings.User("flashinterval", "300");
  WirelessMonitor& w = Build();
  EXPECT_FALSE(w.mainTimer.IsRunning());
  w.nLastActivityTick = 0;
  w.StartTimers();
  EXPECT_TRUE(w.mainTimer.IsRunning());
  EXPECT_TRUE(w.flashTimer.IsRunning());
  EXPECT_EQ(w.mainTimer.GetInterval(), 40);
  EXPECT_EQ(w.flashTimer.GetInterval(), 300);
  EXPECT_FALSE(w.mainTimer.IsOneShot());
  EXPECT_EQ(w.nLastActivityTick, GetTickCount());
  EXPECT_EQ(w.mainTimer.GetId(), 0);
  EXPECT_EQ(w.flashTimer.GetId(), 1);
}

TEST_F(MainLoopTest, PlaybackFillsTheModelTickByTick) {
  WirelessMonitor& w = Build({ShippedFile("quillmardemo-house.txt")});
  w.ConnectAtStartup();
  ASSERT_TRUE(w.engine.IsPlaying());
  for (int i = 0; i < 100 && w.engine.IsPlaying(); i++)
    Tick();
  const UnitStatus* pDevice1 = w.GetNewestStatus(1u);
  ASSERT_NE(pDevice1, nullptr);
  EXPECT_TRUE(pDevice1->IsLearnt());
  EXPECT_EQ(pDevice1->GetSerialNumber(), 1048833u);
  const UnitStatus* pSystem = w.GetNewestStatus(0u);
  ASSERT_NE(pSystem, nullptr);
  EXPECT_TRUE(pSystem->IsSystem());
}

// A recording played to its last line: the window goes back to the disconnected picture, with
// the toolbar offering to connect and no units counted, rather than keeping those of the
// playback without drawing them.
TEST_F(MainLoopTest, PlaybackReadToItsEndLeavesTheWindowDisconnected) {
  // In the scratch home, which goes with the test even when an assertion ends it early.
  const std::string sPath = home.Path() + "/ended-playback.txt";
  const int fd = open(sPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const std::string sLines = "0.0 version 1 4 2 32 1\n"
                             "0.0 1 serno 1048833 devtype 0x20 text \"Front door\"\n"
                             "0.1 2 serno 1048834 devtype 0x20 text \"Back door\"\n"
                             "2.0 3 serno 1048835 devtype 0x20 text \"Side door\"\n";
  ASSERT_EQ(write(fd, sLines.data(), sLines.size()), static_cast<ssize_t>(sLines.size()));
  close(fd);

  WirelessMonitor& w = Build({sPath});
  w.ConnectAtStartup();
  ASSERT_TRUE(w.engine.IsPlaying());
  for (int i = 0; i < 20; i++)
    Tick();
  EXPECT_EQ(w.nLearntDevices, 2);
  EXPECT_EQ(w.toolbarImages[ToolbarConnect], 37);
  for (int i = 0; i < 100 && w.engine.IsPlaying(); i++)
    Tick();
  ASSERT_FALSE(w.engine.IsPlaying());
  Tick();
  EXPECT_EQ(w.toolbarImages[ToolbarConnect], 25);
  EXPECT_EQ(w.nLearntDevices, 0);
  // The picture has gone: the side bar says why for a while, then that the window is offline.
  wxColour Colour;
  EXPECT_EQ(w.InformationLine(Colour), wxString("Playback finished"));
  EXPECT_EQ(Colour, g_BannerTextInfoColour);
  Tick(10000);
  EXPECT_EQ(w.InformationLine(Colour), wxString("Offline: press Connect"));
}

} // namespace

namespace {

// Each shipped demonstration, played past its end, holds its last picture: the playback stays
// open and the units stay on screen.
TEST_F(MainLoopTest, ShippedDemonstrationsHoldTheirLastPicture) {
  for (const char* pszDemo : {"quillmardemo-house.txt", "quillmardemo-extended.txt"}) {
    SCOPED_TRACE(pszDemo);
    WirelessMonitor& w = Build({ShippedFile(pszDemo)});
    w.ConnectAtStartup();
    ASSERT_TRUE(w.engine.IsPlaying());
    // Both demonstrations last under four minutes; this is well past their end.
    int nFewestUnits = -1;
    for (int nSecond = 0; nSecond < 600; nSecond++) {
      Tick(1000);
      ASSERT_TRUE(w.engine.IsPlaying()) << "ended after " << nSecond << " s";
      // Counted as each tick leaves the model: a demonstration that reads the panel's
      // information again starts its units afresh, so the count is taken once it has ended.
      if (nSecond >= 240 && (nFewestUnits < 0 || w.nLearntDevices < nFewestUnits))
        nFewestUnits = w.nLearntDevices;
      // While it plays, the side bar has nothing to say of it.
      if (nSecond == 10) {
        EXPECT_EQ(w.StatusLine(), wxString());
      }
    }
    EXPECT_GT(nFewestUnits, 0);
    EXPECT_GT(w.instances.Count(), 0u);
    // Held on its last picture, it has played all it will.
    EXPECT_EQ(w.StatusLine(), wxString("Playback finished"));
  }
}

// The extended demonstration's panel sends its zone words counted from 0, as a panel does: the
// first expander's devices show 1 to 8 with the free slots up to 32, the second expander's
// devices go on from 33, and the expander cells under the pointer name the zones from 1.
TEST_F(MainLoopTest, ExtendedDemonstrationNumbersUnitsAndZonesFromOne) {
  WirelessMonitor& w = Build({ShippedFile("quillmardemo-extended.txt")});
  w.ConnectAtStartup();
  ASSERT_TRUE(w.engine.IsPlaying());
  std::set<unsigned> Learnt[2];
  for (int nSecond = 0; nSecond < 600 && !w.bPlaybackHeld; nSecond++) {
    Tick(1000);
    const unsigned nExpander = w.panelInfo.nSelectedExpander;
    if (!w.panelInfo.bExtended || nExpander > 1)
      continue;
    for (int k = 0; k < 32; k++) {
      const UnitStatus* pStatus = w.devices[k].GetNewest();
      if (pStatus != nullptr && pStatus->IsLearnt())
        Learnt[nExpander].insert(pStatus->GetDisplayNumber());
    }
  }
  ASSERT_TRUE(w.bPlaybackHeld);
  EXPECT_EQ(Learnt[0], (std::set<unsigned>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(Learnt[1], (std::set<unsigned>{33, 34, 35, 36, 37}));

  // It ends on the first expander: its free slots are 9 to 32.
  ASSERT_EQ(w.panelInfo.nSelectedExpander, 0u);
  std::set<unsigned> Free;
  for (int k = 0; k < 32; k++)
    if (!w.devices[k].GetNewest()->IsLearnt())
      Free.insert(w.devices[k].GetNewest()->GetDisplayNumber());
  ASSERT_EQ(Free.size(), 24u);
  EXPECT_EQ(*Free.begin(), 9u);
  EXPECT_EQ(*Free.rbegin(), 32u);

  // The selector, as its last settled paint and the pointer over a cell leave it.
  w.expanderSelector.bActive = true;
  wxColour Colour;
  w.expanderSelector.nHoverCell = 0;
  EXPECT_EQ(w.InformationLine(Colour), wxString("RQ01: Zones 1 - 32"));
  w.expanderSelector.nHoverCell = 1;
  EXPECT_EQ(w.InformationLine(Colour), wxString("RQ02: Zones 33 - 64"));
}

} // namespace
