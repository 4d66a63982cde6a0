// The main window's main loop and flash timer, driven tick by tick with the test clocks.

#include <fcntl.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/eventfilter.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "MainWindowTestSupport.h"
#include "app/WirelessMonitorAppStartup.h"
#include "app/UnitPainters.h"
#include "app/WindowLayout.h"
#include "app/WirelessMonitor.h"
#include "comms/UnitStatus.h"
#include "lib/Matrix.h"
#include "panels/ExpanderSelector.h"
#include "panels/WalkTestTimer.h"
#include "tests/app/InstanceTestSupport.h"
#include "tests/sim/PanelSim.h"
#include "tests/sim/SimSetup.h"
#include "tests/sim/SimTransport.h"
#include "toolkit/ImageStore.h"
#include "toolkit/Skin.h"

namespace {

typedef MainWindowTest MainLoopTest;

unsigned CountedTicks(WirelessMonitor& w) {
  const WirelessMonitorTestDriver D(w);
  return D.Refreshes() + D.NonRefreshes() + D.Redraws();
}

TEST_F(MainLoopTest, EveryTickCountsOneRepaintDecisionAndLeavesTheFlags) {
  WirelessMonitor& w = Build();
  Tick(); // the first tick lays the window out
  struct Case {
    const char* pszName;
    bool bFullRedraw;
    bool bRefresh;
    unsigned (WirelessMonitorTestDriver::*pCounter)() const;
  };
  const Case Cases[] = {
      {"full redraw", true, false, &WirelessMonitorTestDriver::Redraws},
      {"refresh", false, true, &WirelessMonitorTestDriver::Refreshes},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.pszName);
    // Let everything settle so that only the flags decide; each tick is followed by what a
    // paint leaves behind (flags down, instance images fresh).
    for (int i = 0; i < 200; i++) {
      Drive().ClearFullRedraw();
      Drive().ClearRefresh();
      for (int k = 0; k < Drive().InstanceCount(); k++)
        InstanceAt(k)->bDirty = false;
      Tick();
    }
    for (int k = 0; k < Drive().InstanceCount(); k++)
      InstanceAt(k)->bDirty = false;
    Drive().SetRepaintFlags(c.bFullRedraw, c.bRefresh);
    Drive().SetStatsStartTick(GetTickCount());
    const unsigned nBefore = (Drive().*c.pCounter)();
    const unsigned nTotal = CountedTicks(w);
    Tick();
    EXPECT_EQ((Drive().*c.pCounter)(), nBefore + 1);
    EXPECT_EQ(CountedTicks(w), nTotal + 1);
    // The paint clears the flags, not the tick.
    EXPECT_EQ(Drive().IsFullRedrawAsked(), c.bFullRedraw);
    EXPECT_EQ(Drive().IsRefreshAsked(), c.bRefresh);
    EXPECT_FALSE(Drive().IsInTimer());
  }
}

TEST_F(MainLoopTest, ATickInsideATickDoesNothing) {
  WirelessMonitor& w = Build();
  Tick();
  Drive().SetInTimer(true);
  Drive().SetLayoutDirty(true);
  const unsigned nTotal = CountedTicks(w);
  Tick();
  EXPECT_EQ(CountedTicks(w), nTotal);
  EXPECT_TRUE(Drive().IsLayoutDirty());
  EXPECT_TRUE(Drive().IsInTimer());
  Drive().SetInTimer(false);
  Tick();
  EXPECT_EQ(CountedTicks(w), nTotal + 1);
}

TEST_F(MainLoopTest, StatisticsRestartAfterFiveSeconds) {
  WirelessMonitor& w = Build();
  const unsigned nStart = Drive().StatsStartTick();
  Tick(4999 - 1);
  EXPECT_EQ(Drive().StatsStartTick(), nStart);
  EXPECT_GT(CountedTicks(w), 0u);
  Tick(2);
  EXPECT_EQ(CountedTicks(w), 0u);
  EXPECT_EQ(Drive().StatsStartTick(), GetTickCount());
}

TEST_F(MainLoopTest, SettledViewFollowsTheBlendWeights) {
  Settings.User("view", "2");
  WirelessMonitor& w = Build();
  EXPECT_EQ(Drive().SettledView(), 2);
  w.SetView(0);
  // Weight 2 falls below 0.9 at the first tick (0.75), weight 0 reaches it at the eighth.
  std::vector<int> Seen{Drive().SettledView()};
  for (int i = 0; i < 80; i++) {
    Tick();
    if (Seen.empty() || Seen.back() != Drive().SettledView())
      Seen.push_back(Drive().SettledView());
  }
  EXPECT_EQ(Seen, (std::vector<int>{2, 3, 0}));
  EXPECT_DOUBLE_EQ(Drive().Blend().blend[0], 1.0);
  EXPECT_DOUBLE_EQ(Drive().Blend().blend[2], 0.0);
}

TEST_F(MainLoopTest, ActivityMetersLightBySegments) {
  Build();
  const unsigned nSegments = g_MeterSegments;
  g_MeterSegments = 5;
  struct Case {
    uint32_t nRx, nTx;
    unsigned nRxLit, nTxLit;
  };
  const Case Cases[] = {{20, 30, 2, 5}, {40, 15, 5, 5}, {0, 2, 0, 0}, {1000, 3, 5, 1}};
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.nRx);
    Drive().Engine().rxRate.shown = c.nRx;
    Drive().Engine().txRate.shown = c.nTx;
    Tick();
    EXPECT_EQ(Drive().RxLitSegments(), c.nRxLit);
    EXPECT_EQ(Drive().TxLitSegments(), c.nTxLit);
  }
  g_MeterSegments = nSegments;
}

TEST_F(MainLoopTest, BannerClearsAfterItsTimeOut) {
  WirelessMonitor& w = Build();
  w.SetBanner(wxString("Power-Up Device"), 0, 3000);
  Tick(2999);
  EXPECT_EQ(Drive().Banner(), wxString("Power-Up Device"));
  Drive().ClearRefresh();
  const unsigned nRefreshes = Drive().Refreshes();
  const unsigned nRedraws = Drive().Redraws();
  Tick(1);
  EXPECT_TRUE(Drive().Banner().IsEmpty());
  EXPECT_TRUE(Drive().IsRefreshAsked());
  // This tick decided before the banner went; the next one repaints.
  if (!Drive().IsFullRedrawAsked()) {
    EXPECT_EQ(Drive().Refreshes() + Drive().Redraws(), nRefreshes + nRedraws);
    Tick();
    EXPECT_EQ(Drive().Refreshes(), nRefreshes + 1);
  }

  w.SetBanner(wxString("Stays"), 1, 0);
  Tick(100000);
  EXPECT_EQ(Drive().Banner(), wxString("Stays"));
}

TEST_F(MainLoopTest, CameraFollowRateEasesTowardItsTarget) {
  Build();
  Tick();
  EXPECT_NEAR(Drive().FollowRate(), 0.1, 1e-12);
  Drive().SetModeOnly(FrameMode::TurnCamera);
  Tick();
  EXPECT_NEAR(Drive().FollowRate(), 0.1 + 0.25 * 0.2, 1e-12);
  for (int i = 0; i < 200; i++)
    Tick();
  EXPECT_NEAR(Drive().FollowRate(), 0.3, 1e-9);
  Drive().SetModeOnly(FrameMode::None);

  // The working camera covers the follow rate's share of the way each tick.
  for (int i = 0; i < 200; i++)
    Tick();
  Drive().TargetCamera()->outer.angles.z = 100.0;
  const double dBefore = Drive().Camera(WirelessMonitor::WorkingCamera).outer.angles.z;
  Tick();
  const double dAfter = Drive().Camera(WirelessMonitor::WorkingCamera).outer.angles.z;
  EXPECT_NEAR(dAfter - dBefore, (100.0 - dBefore) * Drive().FollowRate(), 1e-9);
  EXPECT_TRUE(Drive().IsCameraMoving());
}

TEST_F(MainLoopTest, ScreensaverSpinsAfterIdleTimeAndStopsOnActivity) {
  Settings.User("screensaver", "1");
  Settings.User("screensavertimeout", "300000");
  WirelessMonitor& w = Build();
  w.StartTimers();
  Drive().MainTimer().Stop();
  Drive().FlashTimer().Stop();
  Tick(299000);
  EXPECT_FALSE(Drive().IsScreensaverActive());
  Tick(1000);
  EXPECT_TRUE(Drive().IsScreensaverActive());
  AProjection3D& Working = Drive().Camera(WirelessMonitor::WorkingCamera);
  AVector3 Before = Working.outer.angles;
  Tick();
  AVector3 After = Working.outer.angles;
  AVector3 Expected{Before.x + Drive().SpinRate(0), Before.y + Drive().SpinRate(1),
                    Before.z + Drive().SpinRate(2)};
  WrapAngles3(Expected);
  EXPECT_NEAR(After.x, Expected.x, 1e-9);
  EXPECT_NEAR(After.y, Expected.y, 1e-9);
  EXPECT_NEAR(After.z, Expected.z, 1e-9);
  EXPECT_DOUBLE_EQ(Working.outer.xOffset, 0.0);

  Drive().SetLastActivityTick(GetTickCount());
  Tick();
  EXPECT_FALSE(Drive().IsScreensaverActive());
}

TEST_F(MainLoopTest, SortPutsDraggedLastAndKeepsEqualOrder) {
  WirelessMonitor& w = Build();
  for (int i = 0; i < 200; i++)
    w.SortInstances();
  // Sorted by unit index with every other key equal; the expander (index 0) first.
  for (int i = 0; i + 1 < Drive().InstanceCount(); i++)
    EXPECT_LE(WirelessMonitor::DrawOrderKey(*InstanceAt(i), *InstanceAt(i + 1)), 0) << i;
  EXPECT_EQ(InstanceAt(0)->pUnit, &Drive().Expander());

  struct Case {
    const char* pszName;
    void (*pMark)(WirelessDeviceDrawingInstance&);
  };
  const Case Cases[] = {
      {"dragged", [](WirelessDeviceDrawingInstance& p) { p.bDragged = true; }},
      {"expanded", [](WirelessDeviceDrawingInstance& p) { p.nDisplayKind = 3; }},
      {"highlighted", [](WirelessDeviceDrawingInstance& p) { p.bHighlighted = true; }},
      {"nearest", [](WirelessDeviceDrawingInstance& p) { p.screenPoint.z = -1000.0; }},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.pszName);
    WirelessDeviceDrawingInstance* pMarked = InstanceAt(3);
    c.pMark(*pMarked);
    Drive().ClearRefresh();
    w.SortInstances();
    EXPECT_EQ(InstanceAt(Drive().InstanceCount() - 1), pMarked);
    EXPECT_TRUE(Drive().IsRefreshAsked());
    pMarked->bDragged = false;
    pMarked->nDisplayKind = 0;
    pMarked->bHighlighted = false;
    pMarked->screenPoint.z = InstanceAt(0)->screenPoint.z;
    w.SortInstances();
    Drive().ClearRefresh();
    w.SortInstances();
    EXPECT_FALSE(Drive().IsRefreshAsked());
  }
  // A dragged instance goes over an expanded, highlighted and nearer one.
  InstanceAt(5)->bDragged = true;
  InstanceAt(9)->nDisplayKind = 3;
  InstanceAt(9)->bHighlighted = true;
  InstanceAt(9)->screenPoint.z = -100.0;
  WirelessDeviceDrawingInstance* pDragged = InstanceAt(5);
  w.SortInstances();
  EXPECT_EQ(InstanceAt(Drive().InstanceCount() - 1), pDragged);
}

TEST_F(MainLoopTest, SortBudgetSpreadsABadOrderOverSeveralCalls) {
  WirelessMonitor& w = Build();
  for (int i = 0; i < 200; i++)
    w.SortInstances();
  Drive().InstanceList().Reverse();
  auto Sorted = [&]() {
    for (int i = 0; i + 1 < Drive().InstanceCount(); i++)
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
  // A playback runs, so that the matrix counts its units: none learnt, the 32 slots free in
  // the eight rows under the one empty learnt row.
  char szPath[] = "/tmp/qm-timers-playback-XXXXXX";
  const int fd = mkstemp(szPath);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_TRUE(Drive().Engine().Connect(AString(szPath)));
  Drive().LayOut(wxSize(1000, 700));
  std::remove(szPath);
  ASSERT_EQ(Drive().LearntDeviceRows(), 1);
  ASSERT_EQ(Drive().DeviceRows(), 9);
  // The first free unit moved up into the learnt row, as if it were learnt.
  WirelessDeviceDrawingInstance* pLearnt = Drive().MatrixCell(1, 0);
  ASSERT_NE(pLearnt, nullptr);
  Drive().PutInCell(1, 0, nullptr);
  Drive().PutInCell(0, 2, pLearnt);
  WirelessDeviceDrawingInstance* pFree = Drive().MatrixCell(2, 1);
  ASSERT_NE(pFree, nullptr);
  w.LayoutDrawingArea();

  const wxRect Area = Drive().DrawingArea();
  ASSERT_FALSE(Area.IsEmpty());
  const double cx = Area.x + 0.5 * Area.width;
  const double cy = Area.y + 0.5 * Area.height;
  for (int i = 0; i < 5; i++) {
    EXPECT_DOUBLE_EQ(Drive().Camera(i).screenX, cx);
    EXPECT_DOUBLE_EQ(Drive().Camera(i).screenY, cy);
  }
  EXPECT_TRUE(Drive().IsLayoutDirty());

  const UnitDrawingStyle& Style = GetUnitDrawingStyle();
  const double B = g_ScreenBorder;
  const SkinBorder& P = g_PanelBorder;
  const AProjection3D& Working = Drive().Camera(WirelessMonitor::WorkingCamera);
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
  Check(pLearnt, Drive().DevicesBox(), 2, 0, 1);
  Check(pFree, Drive().FreeDevicesBox(), 1, 1, 8);
}

// A settled window leaves its instances where they stand only while the camera, the view and
// the routes that place them stay as they were: a change of any of them shows on the next tick.
TEST_F(MainLoopTest, EveryChangeOfCameraViewOrRouteShowsOnTheNextTick) {
  WirelessMonitor& w = Build();
  Drive().LayOut(wxSize(1000, 700));
  CommsEngine& Engine = Drive().Engine();
  // Units 1 and 2 reach the receiver directly, 3 through 1.
  for (UnitStatus* pRecord :
       {DeviceRecord(&Engine.panelInfo, 1), DeviceRecord(&Engine.panelInfo, 2),
        DeviceRecord(&Engine.panelInfo, 3, DoorContact, 1)})
    ASSERT_TRUE(w.OnStatus(&Engine, pRecord));
  w.SetView(WindowView::Network);
  // The working camera follows its target ever more slowly: it is put there.
  const auto Settle = [&]() {
    for (int i = 0; i < 200; i++)
      Tick();
    Drive().Camera(WirelessMonitor::WorkingCamera) = *Drive().TargetCamera();
    for (int i = 0; i < 50; i++)
      Tick();
  };
  Settle();

  // Every instance stands where its eased positions, the blend and the working camera put it.
  const auto ExpectPlaced = [&]() {
    const AProjection3D& Working = Drive().Camera(WirelessMonitor::WorkingCamera);
    const ViewBlend& Blend = Drive().Blend();
    const double dSum = Blend.blend[0] + Blend.blend[1] + Blend.blend[2];
    for (int i = 0; i < Drive().InstanceCount(); i++) {
      SCOPED_TRACE(i);
      const WirelessDeviceDrawingInstance* p = InstanceAt(i);
      ASSERT_EQ(p->dragBlend, 0.0);
      const AVector3 Network = SphericalToCartesian(p->networkPos);
      EXPECT_NEAR(p->worldPos.x,
                  (Blend.blend[0] * p->matrixPos.x + Blend.blend[1] * Network.x +
                   Blend.blend[2] * p->buildingPos.x) /
                      dSum,
                  1e-9);
      EXPECT_NEAR(p->worldPos.y,
                  (Blend.blend[0] * p->matrixPos.y + Blend.blend[1] * Network.y +
                   Blend.blend[2] * p->buildingPos.y) /
                      dSum,
                  1e-9);
      const AVector3 Screen = Working.Project(p->worldPos);
      EXPECT_EQ(p->screenPoint.x, Screen.x);
      EXPECT_EQ(p->screenPoint.y, Screen.y);
      EXPECT_EQ(p->screenPoint.z, Screen.z);
    }
  };
  ExpectPlaced();
  WirelessDeviceDrawingInstance* pOne = w.PrimaryInstanceOf(&Drive().Device(0));
  WirelessDeviceDrawingInstance* pTwo = w.PrimaryInstanceOf(&Drive().Device(1));
  ASSERT_NE(pOne, nullptr);
  ASSERT_NE(pTwo, nullptr);

  // The camera zoomed and turned with its target, so that nothing eases.
  for (AProjection3D* pCamera :
       {&Drive().Camera(WirelessMonitor::WorkingCamera), Drive().TargetCamera()}) {
    pCamera->zoom *= 1.5;
    pCamera->outer.angles.y += 10.0;
  }
  const AVector3 Before = pOne->screenPoint;
  Tick();
  EXPECT_TRUE(pOne->screenPoint.x != Before.x || pOne->screenPoint.y != Before.y);
  ExpectPlaced();

  // The blend of the views alone moves, under the same camera and in the same settled view.
  Drive().SetBlendWeight(0, 0.05);
  Drive().SetBlendWeight(1, 0.95);
  const AVector3 Unblended = pOne->worldPos;
  Tick();
  ASSERT_EQ(Drive().SettledView(), 1);
  EXPECT_TRUE(pOne->worldPos.x != Unblended.x || pOne->worldPos.y != Unblended.y ||
              pOne->worldPos.z != Unblended.z);
  ExpectPlaced();
  // Half way back to the matrix view.
  w.SetView(WindowView::Matrix);
  Tick();
  ASSERT_LT(Drive().Blend().blend[1], 1.0);
  ExpectPlaced();
  w.SetView(WindowView::Network);
  Settle();
  ExpectPlaced();

  // Unit 2 now reaches the receiver through 1: it moves to the ring around 1.
  const AVector3 OldTarget = pTwo->networkTarget;
  ASSERT_TRUE(w.OnStatus(&Engine, DeviceRecord(&Engine.panelInfo, 2, DoorContact, 1)));
  Tick();
  EXPECT_EQ(pTwo->pParent, pOne);
  EXPECT_NE(pTwo->networkTarget.x, OldTarget.x);
  for (int i = 0; i < 200; i++)
    Tick();
  EXPECT_EQ(pTwo->networkPos.x, pTwo->networkTarget.x);
  ExpectPlaced();
}

void RecordPhase(IBaseControl* pOwner, const bool& bPhase, void* pContext) {
  (void)pOwner;
  static_cast<std::vector<bool>*>(pContext)->push_back(bPhase);
}

// The layout step runs from the tick and the size event, never from the paint: a paint draws
// what the last step left, and the next tick lays out what changed.
TEST_F(MainLoopTest, TicksLayTheWindowOutAndPaintsOnlyDrawIt) {
  WirelessMonitor& w = Build();
  ASSERT_TRUE(ShowOnScreen(w));
  Tick();
  const wxSize Client = w.GetClientSize();
  EXPECT_EQ(Drive().LaidOutClient(), Client);
  EXPECT_EQ(Drive().SideBar(), LayOutWindow(w.LayoutInput(Client)).sideBar);

  // A hidden network button takes no room: not at a paint, at the next tick.
  const wxRect Shown = Drive().ToolbarButtonRect(ToolbarButton::NetworkView);
  ASSERT_FALSE(Shown.IsEmpty());
  Drive().PutToolbarImage(ToolbarButton::NetworkView, static_cast<int>(HiddenImage));
  Drive().AskFullRedraw();
  w.Refresh(false);
  for (int i = 0; i < 400 && Drive().IsFullRedrawAsked(); i++) {
    wxTheApp->Yield(true);
    wxMilliSleep(5);
  }
  ASSERT_FALSE(Drive().IsFullRedrawAsked()) << "no paint ran";
  EXPECT_EQ(Drive().ToolbarButtonRect(ToolbarButton::NetworkView), Shown);
  Drive().AskFullRedraw();
  Tick();
  EXPECT_EQ(Drive().ToolbarButtonRect(ToolbarButton::NetworkView).GetSize(), wxSize(0, 0));

  // An opened panel changes the mask, and with it the bar's content.
  Drive().WalkTestPanel().bShown = true;
  Tick();
  EXPECT_EQ(Drive().PanelMask(), 0x10);
}

TEST_F(MainLoopTest, FlashTimerFlipsThePhaseAndTogglesPrimaryInstances) {
  Build();
  std::vector<bool> Phases;
  Drive().FlashEvent().Subscribe(RecordPhase, &Phases);
  WirelessDeviceDrawingInstance* pForced = nullptr;
  WirelessDeviceDrawingInstance* pPlain = nullptr;
  WirelessDeviceDrawingInstance* pExpander = nullptr;
  for (int i = 0; i < Drive().InstanceCount(); i++) {
    WirelessDeviceDrawingInstance* p = InstanceAt(i);
    if (p->pUnit == &Drive().Expander())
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
  Drive().SetInTimer(true);
  Flash();
  EXPECT_TRUE(Drive().FlashPhase());
  EXPECT_TRUE(pForced->bFlashPhase);
  EXPECT_FALSE(pPlain->bFlashPhase);
  EXPECT_FALSE(pExpander->bFlashPhase);
  Flash();
  EXPECT_FALSE(Drive().FlashPhase());
  EXPECT_FALSE(pForced->bFlashPhase);
  Flash();
  EXPECT_TRUE(pForced->bFlashPhase);
  EXPECT_EQ(Phases, (std::vector<bool>{true, false, true}));
  Drive().SetInTimer(false);

  // A forced instance that stops flashing settles in the off phase.
  pForced->SetFlashing(false);
  Flash();
  EXPECT_FALSE(pForced->bFlashPhase);
  Flash();
  EXPECT_FALSE(pForced->bFlashPhase);
}

// What a paint leaves behind: the background laid out again when asked, every instance image
// rebuilt where it is dirty, the meters drawn where they changed, and every repaint flag down.
void PaintAsIfShown(WirelessMonitor& w) {
  WirelessMonitorTestDriver D(w);
  const wxSize Client = w.GetClientSize();
  const wxSize Size(std::max(Client.GetWidth(), 1), std::max(Client.GetHeight(), 1));
  if (!D.BackgroundCache().IsOk() || D.BackgroundCache().GetSize() != Size)
    D.UseBackgroundCache(wxBitmap(Size.GetWidth(), Size.GetHeight()));
  if (D.IsFullRedrawAsked())
    D.LayOut(Size);
  D.PaintBackground();
  D.ClearFullRedraw();
  D.ClearRefresh();
  wxBitmap Screen(Size.GetWidth(), Size.GetHeight());
  {
    wxMemoryDC Dc(Screen);
    for (int i = 0; i < D.InstanceCount(); i++)
      static_cast<WirelessDeviceDrawingInstance*>(D.Instance(static_cast<unsigned>(i)))
          ->Render(&w, Dc, D.DrawingArea(), false);
  }
  if (D.AreMetersChanged())
    D.PaintInto(Screen, D.MetersArea());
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
      Drive().SetStatsStartTick(GetTickCount());
      const unsigned nBefore = Drive().Refreshes() + Drive().Redraws();
      Tick();
      if (Drive().Refreshes() + Drive().Redraws() != nBefore) {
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
  for (int i = 0; i < Drive().InstanceCount() && pFlashing == nullptr; i++)
    if (InstanceAt(i)->bPrimary)
      pFlashing = InstanceAt(i);
  ASSERT_NE(pFlashing, nullptr);
  pFlashing->SetFlashing(true);
  EXPECT_EQ(RunMinute(60), 60u * 5u);
  pFlashing->SetFlashing(false);
  RunMinute(1);
  EXPECT_EQ(RunMinute(60), 0u);
}

// After a playback has ended the units glide to their places and the working camera eases
// onto the new drawing area for some seconds more.  Every repaint the window asks for must
// show something new: painted as the program paints (the background, then every instance),
// no picture is the same as the one before it.
TEST_F(MainLoopTest, AfterAPlaybackEveryRepaintShowsSomethingNew) {
  const std::string sPath = home.Path() + "/played-at-once.txt";
  {
    std::ifstream Demo(ShippedFile("quillmardemo-house.txt"));
    std::ofstream Played(sPath);
    std::string sLine;
    while (std::getline(Demo, sLine)) {
      std::istringstream Words(sLine);
      std::string sTime, sFirst;
      if (sLine.empty() || sLine[0] == '#' || !(Words >> sTime >> sFirst) || sFirst == "restart" ||
          sFirst == "button" || sFirst == "wait")
        continue;
      Played << "0.0" << sLine.substr(sTime.size()) << "\n";
    }
    Played << "0.2 view 1\n";
  }
  WirelessMonitor& w = Build({sPath});
  w.ConnectAtStartup();
  ASSERT_TRUE(Drive().Engine().IsPlaying());
  for (int i = 0; i < 200 && Drive().Engine().IsPlaying(); i++) {
    Tick();
    PaintAsIfShown(w);
  }
  ASSERT_FALSE(Drive().Engine().IsPlaying());

  // What a paint shows: the pixels of the background and the instances, and the side bar's
  // line and meters, which are drawn over them.
  auto Picture = [&] {
    PaintAsIfShown(w);
    wxBitmap Screen(Drive().BackgroundCache().GetSize());
    {
      wxMemoryDC Dc(Screen);
      Dc.DrawBitmap(Drive().BackgroundCache(), 0, 0, false);
      for (int i = 0; i < Drive().InstanceCount(); i++)
        InstanceAt(i)->Draw(Dc);
    }
    const wxImage Image = Screen.ConvertToImage();
    wxColour Colour;
    std::string sPicture(reinterpret_cast<const char*>(Image.GetData()),
                         static_cast<size_t>(Image.GetWidth() * Image.GetHeight() * 3));
    sPicture += w.InformationLine(Colour).utf8_string();
    sPicture +=
        std::to_string(Drive().RxLitSegments()) + "/" + std::to_string(Drive().TxLitSegments());
    return sPicture;
  };
  std::string sLast = Picture();
  unsigned nRepaints = 0, nSamePictures = 0;
  Drive().ResetRefreshesAndRedraws();
  for (int nTick = 0; nTick < 30 * 20; nTick++) {
    if (nTick % 4 == 3)
      Flash();
    Drive().SetStatsStartTick(GetTickCount());
    Tick();
    if (Drive().Refreshes() + Drive().Redraws() == 0)
      continue;
    Drive().ResetRefreshesAndRedraws();
    nRepaints++;
    std::string sNow = Picture();
    if (sNow == sLast)
      nSamePictures++;
    sLast = std::move(sNow);
  }
  EXPECT_GT(nRepaints, 0u) << "the units come to their places after the playback";
  EXPECT_EQ(nSamePictures, 0u) << "of " << nRepaints << " repaints";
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
    for (unsigned nTick = 0; nTick < 60 * 20 && !Drive().IsResting(); nTick++) {
      if (nTick % 4 == 3)
        Flash();
      Tick();
      if (Drive().IsFullRedrawAsked() || Drive().IsRefreshAsked() ||
          Drive().Refreshes() + Drive().Redraws() != 0) {
        PaintAsIfShown(w);
        Drive().ResetRefreshesAndRedraws();
      }
    }
  }
  static void SendOutsideEvent(WirelessMonitor& w) {
    wxMouseEvent Motion(wxEVT_MOTION);
    WirelessMonitorTestDriver D(w);
    Motion.SetEventObject(&D.Canvas());
    D.Canvas().GetEventHandler()->ProcessEvent(Motion);
  }
};

// Once nothing can change, both timers stop; an event from outside takes each back up on the
// beat it would have kept, with the flash phase where the missed flips would have left it.
TEST_F(RestTest, AQuietWindowStopsBothTimersUntilAnEventComes) {
  WirelessMonitor& w = BuildRunning();
  RunUntilRest(w);
  ASSERT_TRUE(Drive().IsResting());
  EXPECT_FALSE(Drive().MainTimer().IsRunning());
  EXPECT_FALSE(Drive().FlashTimer().IsRunning());

  // The toolkit's own idle and update events are not from outside.
  wxIdleEvent Idle;
  w.GetEventHandler()->ProcessEvent(Idle);
  wxUpdateUIEvent Update(w.GetId());
  w.GetEventHandler()->ProcessEvent(Update);
  EXPECT_TRUE(Drive().IsResting());

  const bool bPhase = Drive().FlashPhase();
  const uint32_t nSinceFlash = GetTickCount() - Drive().LastFlashTick();
  AdvanceTestTickCount(1070); // 21 main beats and 70 ms; 5 flash intervals and more
  SendOutsideEvent(w);
  EXPECT_FALSE(Drive().IsResting());
  ASSERT_TRUE(Drive().MainTimer().IsRunning());
  EXPECT_TRUE(Drive().MainTimer().IsOneShot());
  EXPECT_EQ(Drive().MainTimer().GetInterval(), 30);
  ASSERT_TRUE(Drive().FlashTimer().IsRunning());
  EXPECT_TRUE(Drive().FlashTimer().IsOneShot());
  const uint32_t nFlashes = (nSinceFlash + 1070) / 200;
  EXPECT_EQ(Drive().FlashTimer().GetInterval(), static_cast<int>(200 - (nSinceFlash + 1070) % 200));
  EXPECT_EQ(Drive().FlashPhase(), nFlashes % 2 == 1 ? !bPhase : bPhase);

  // The single shots hand over to the steady beats.
  Tick(30);
  EXPECT_FALSE(Drive().MainTimer().IsOneShot());
  EXPECT_EQ(Drive().MainTimer().GetInterval(), 50);
  Flash();
  EXPECT_FALSE(Drive().FlashTimer().IsOneShot());
  EXPECT_EQ(Drive().FlashTimer().GetInterval(), 200);
}

// A change that time alone brings (here a banner's time-out) wakes the main timer on the beat
// of the tick that makes it.
TEST_F(RestTest, ARestEndsOnTheBeatOfTheNextTimedChange) {
  WirelessMonitor& w = BuildRunning();
  RunUntilRest(w);
  ASSERT_TRUE(Drive().IsResting());
  SendOutsideEvent(w);
  w.SetBanner("Power-Up Device", 0, 5000);
  RunUntilRest(w);
  ASSERT_TRUE(Drive().IsResting());
  ASSERT_TRUE(Drive().MainTimer().IsRunning());
  EXPECT_TRUE(Drive().MainTimer().IsOneShot());
  const uint32_t nLeft = 5000 - (GetTickCount() - Drive().BannerStartTick());
  EXPECT_EQ(Drive().MainTimer().GetInterval(), static_cast<int>((nLeft + 49) / 50 * 50));
  EXPECT_FALSE(Drive().FlashTimer().IsRunning());

  // That tick clears the banner, and the paint after it lets the window rest for good.
  AdvanceTestTickCount(static_cast<uint32_t>(Drive().MainTimer().GetInterval()) - 50);
  Tick();
  EXPECT_TRUE(Drive().FlashTimer().IsRunning());
  EXPECT_TRUE(Drive().Banner().IsEmpty());
  RunUntilRest(w);
  EXPECT_TRUE(Drive().IsResting());
  EXPECT_FALSE(Drive().MainTimer().IsRunning());
}

// A tick that changed nothing but left a repaint waiting rests the window once the repaint is
// done, with no tick on the next beat to find that out; a paint nobody waited for leaves the
// beat to decide.
TEST_F(RestTest, APaintThatDoesAQuietTicksLastWorkRestsTheWindowAtOnce) {
  WirelessMonitor& w = BuildRunning();
  RunUntilRest(w);
  ASSERT_TRUE(Drive().IsResting());
  const auto PaintAll = [&] {
    wxBitmap Screen(w.GetClientSize());
    Drive().PaintInto(Screen, wxRect(w.GetClientSize()));
    Drive().FollowPaint();
  };

  Drive().SetRefresh(true);
  Tick();
  ASSERT_FALSE(Drive().IsResting()) << "the repaint waits";
  PaintAll();
  EXPECT_TRUE(Drive().IsResting());

  SendOutsideEvent(w);
  ASSERT_FALSE(Drive().IsResting());
  PaintAll();
  EXPECT_FALSE(Drive().IsResting()) << "no tick has looked since the window woke";
  Tick();
  EXPECT_TRUE(Drive().IsResting());
}

// Anything that moves, flashes, waits to be painted or can bring data in keeps the ticks going.
TEST_F(RestTest, AnythingUnderWayKeepsTheWindowAwake) {
  WirelessMonitor& w = BuildRunning();
  RunUntilRest(w);
  ASSERT_TRUE(Drive().IsResting());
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
      {"a repaint waiting", [&](bool b) { Drive().SetRefresh(b); }},
      {"a layout waiting", [&](bool b) { Drive().SetLayoutDirty(b); }},
      {"the camera turning", [&](bool b) { Drive().SetCameraMoving(b); }},
      {"the screensaver", [&](bool b) { Drive().SetScreensaverActive(b); }},
      {"a blinking selector", [&](bool b) { Drive().Selector().bBlinking = b; }},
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
  ASSERT_TRUE(Drive().Engine().IsPlaying());
  for (int i = 0; i < 40 * 20; i++)
    Tick();
  EXPECT_FALSE(Drive().IsResting());
  EXPECT_TRUE(Drive().MainTimer().IsRunning());
}

// Notes the events that reach a resting window from outside it, which wake it, as the
// window's own filter tells them apart: everything but its two timers' ticks, idle, update and
// paint events.  Added after the window's filter, it sees each event first.
class OutsideEvents : public wxEventFilter {
public:
  explicit OutsideEvents(WirelessMonitorTestDriver Window) : window(Window) {
    wxEvtHandler::AddFilter(this);
  }
  ~OutsideEvents() override { wxEvtHandler::RemoveFilter(this); }
  OutsideEvents(const OutsideEvents&) = delete;
  OutsideEvents& operator=(const OutsideEvents&) = delete;

  int FilterEvent(wxEvent& Event) override {
    if (!window.IsResting())
      return Event_Skip;
    const wxEventType nType = Event.GetEventType();
    if (nType == wxEVT_TIMER) {
      const wxTimer* pTimer = &static_cast<wxTimerEvent&>(Event).GetTimer();
      bAny |= pTimer != &window.MainTimer() && pTimer != &window.FlashTimer();
    } else {
      bAny |= nType != wxEVT_IDLE && nType != wxEVT_UPDATE_UI && nType != wxEVT_PAINT &&
              nType != wxEVT_NC_PAINT && nType != wxEVT_ERASE_BACKGROUND;
    }
    return Event_Skip;
  }

  bool Any() const { return bAny; }

private:
  WirelessMonitorTestDriver window;
  bool bAny{false};
};

// Connected to a quiet panel over a real socket, the window rests between the engine's polls
// and still polls as often; at a rest it waits on the channel, whose hang-up wakes it with no
// timer running.
TEST_F(RestTest, AConnectedWindowRestsBetweenPollsAndWakesForItsChannel) {
  WirelessMonitor::SetErrorBoxFunction([](wxWindow*, const wxString&, const wxString&) {});
  SimSetup Setup;
  std::string sError;
  ASSERT_TRUE(ParseSimSetup(BuiltinSimPopulation("house"), &Setup, &sError)) << sError;
  PanelSim Sim(Setup);
  auto pPanel = std::make_unique<SimTcpTransport>(Sim);
  ASSERT_TRUE(pPanel->Listen(0));
  WirelessMonitor& w = BuildRunning();
  ASSERT_TRUE(ShowOnScreen(w));
  // Mostly past the corner of the display, out of the way of the other tests' windows.
  w.Move(1180, 960);
  const auto LetTheLoopRun = [](int nMs) {
    for (int t = 0; t < nMs; t += 10) {
      wxTheApp->Yield(true);
      wxMilliSleep(10);
    }
  };
  LetTheLoopRun(200);
  Drive().Engine().channel.SetOption("socketserver", reinterpret_cast<intptr_t>(GetSocketSet()));
  ASSERT_TRUE(w.Connect(AString(("tcp://127.0.0.1:" + std::to_string(pPanel->Port())).c_str())));

  // Beat by beat as the running program goes: the panel answers at once (on loopback the
  // answer is there when it returns), and the window ticks on every beat while awake, and
  // while resting only once its single shot is due.
  const auto NextBeatTicks = [&] {
    AdvanceTestTickCount(50);
    AdvanceTestCalendarTime(50);
    pPanel->Pump(50);
    return !Drive().IsResting() ||
           GetTickCount() - Drive().RestTick() >= uint32_t(Drive().MainTimer().GetInterval());
  };
  unsigned nTicks = 0;
  const auto Run = [&](unsigned nBeats) {
    for (unsigned n = 0; n < nBeats; n++) {
      if (!NextBeatTicks())
        continue;
      Drive().FireMainTimer();
      nTicks++;
      if (Drive().IsFullRedrawAsked() || Drive().IsRefreshAsked() || Drive().AreMetersChanged()) {
        wxBitmap Screen(w.GetClientSize());
        Drive().PaintInto(Screen, wxRect(w.GetClientSize()));
      }
    }
  };
  Run(10 * 20);
  ASSERT_TRUE(Drive().Engine().IsConnected());
  ASSERT_NE(Drive().Device(1).GetNewest(), nullptr) << "the panel's units are in the window";
  nTicks = 0;
  const uint32_t nAsked = Sim.Stats().nRequests;
  Run(10 * 20);
  EXPECT_LT(nTicks, 10u * 20 * 3 / 5) << "of 200 beats";
  EXPECT_GE(Sim.Stats().nRequests - nAsked, 30u) << "polls in 10 s";
  EXPECT_TRUE(Drive().Engine().IsConnected());

  // At a rest, with its single shot taken away, only the channel can wake it.  On a display
  // the other tests share, another window can pass the pointer or the focus over this one,
  // which rightly wakes it: that rest is taken again.
  bool bRested = false;
  for (int nTry = 0; nTry < 20 && !bRested; nTry++) {
    for (int n = 0; n < 20 && !Drive().IsResting(); n++)
      Run(1);
    ASSERT_TRUE(Drive().IsResting());
    EXPECT_TRUE(Drive().ChannelWatch().IsWatching());
    Drive().MainTimer().Stop();
    OutsideEvents Outside(Drive());
    w.Refresh(); // a paint of what it already shows wakes nothing
    w.Update();
    LetTheLoopRun(300);
    // Woken, it would have taken up its timer again, even to rest once more.
    bRested = Drive().IsResting() && !Drive().MainTimer().IsRunning();
    ASSERT_TRUE(bRested || Outside.Any()) << "nothing from outside woke it";
  }
  ASSERT_TRUE(bRested) << "every rest was woken from outside";

  // A quiet tick that asks for a paint (the meters' step, mostly) keeps the rest's watch for
  // it: the paint rests on it again, or ends it.  A tick that leaves the window awake with no
  // paint to come ends it, and the ticks read the channel.  Every watch the event loop is given
  // or loses wakes it once more.
  unsigned nKeptForPaint = 0;
  unsigned nRestedOnKept = 0;
  unsigned nAwakeWithNoPaint = 0;
  for (unsigned n = 0; n < 10 * 20; n++) {
    if (!NextBeatTicks())
      continue;
    SCOPED_TRACE(testing::Message() << "beat " << n);
    const bool bWatchedBefore = Drive().ChannelWatch().IsWatching();
    Drive().FireMainTimer();
    const bool bPaintAsked =
        Drive().IsFullRedrawAsked() || Drive().IsRefreshAsked() || Drive().AreMetersChanged();
    // Awake, the watch stays only when it was there and a quiet tick's paint is to come.
    const bool bKept =
        !Drive().IsResting() && bPaintAsked && bWatchedBefore && Drive().QuietTickAwaitsPaint();
    ASSERT_EQ(Drive().ChannelWatch().IsWatching(), Drive().IsResting() || bKept);
    nKeptForPaint += bKept ? 1 : 0;
    nAwakeWithNoPaint += !Drive().IsResting() && !bPaintAsked ? 1 : 0;
    if (!bPaintAsked)
      continue;
    wxBitmap Screen(w.GetClientSize());
    Drive().PaintInto(Screen, wxRect(w.GetClientSize()));
    Drive().FollowPaint();
    ASSERT_EQ(Drive().ChannelWatch().IsWatching(), Drive().IsResting());
    nRestedOnKept += bKept && Drive().IsResting() ? 1 : 0;
  }
  EXPECT_GT(nKeptForPaint, 0u);
  EXPECT_GT(nRestedOnKept, 0u);
  EXPECT_GT(nAwakeWithNoPaint, 0u);
  pPanel.reset();
  for (int i = 0; i < 200 && Drive().IsResting(); i++) {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
  EXPECT_FALSE(Drive().IsResting());
  EXPECT_TRUE(Drive().MainTimer().IsRunning());
  EXPECT_FALSE(Drive().ChannelWatch().IsWatching());
  Drive().FireMainTimer();
  EXPECT_FALSE(Drive().Engine().IsConnected()) << "the tick it woke for reads the hang-up";
  WirelessMonitor::SetErrorBoxFunction(nullptr);
}

TEST_F(MainLoopTest, TimersStartAtTheirIntervals) {
  Settings.Global("timerrate", "40");
  Settings.User("flashinterval", "300");
  WirelessMonitor& w = Build();
  EXPECT_FALSE(Drive().MainTimer().IsRunning());
  Drive().SetLastActivityTick(0);
  w.StartTimers();
  EXPECT_TRUE(Drive().MainTimer().IsRunning());
  EXPECT_TRUE(Drive().FlashTimer().IsRunning());
  EXPECT_EQ(Drive().MainTimer().GetInterval(), 40);
  EXPECT_EQ(Drive().FlashTimer().GetInterval(), 300);
  EXPECT_FALSE(Drive().MainTimer().IsOneShot());
  EXPECT_EQ(Drive().LastActivityTick(), GetTickCount());
  EXPECT_EQ(Drive().MainTimer().GetId(), 0);
  EXPECT_EQ(Drive().FlashTimer().GetId(), 1);
}

TEST_F(MainLoopTest, PlaybackFillsTheModelTickByTick) {
  WirelessMonitor& w = Build({ShippedFile("quillmardemo-house.txt")});
  w.ConnectAtStartup();
  ASSERT_TRUE(Drive().Engine().IsPlaying());
  for (int i = 0; i < 100 && Drive().Engine().IsPlaying(); i++)
    Tick();
  const UnitStatus* pDevice1 = w.GetNewestStatus(1u);
  ASSERT_NE(pDevice1, nullptr);
  EXPECT_TRUE(pDevice1->IsLearnt());
  EXPECT_EQ(pDevice1->GetSerialNumber(), 1048833u);
  const UnitStatus* pSystem = w.GetNewestStatus(0u);
  ASSERT_NE(pSystem, nullptr);
  EXPECT_TRUE(pSystem->IsSystem());
}

// A recording played to its last line keeps its last picture, as a demonstration held on its
// "wait" does: the units stay counted and drawn, the toolbar offers to connect and the side bar
// says that the playback has finished, until the next connection starts afresh.
TEST_F(MainLoopTest, PlaybackReadToItsEndKeepsItsLastPicture) {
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
  ASSERT_TRUE(Drive().Engine().IsPlaying());
  for (int i = 0; i < 20; i++)
    Tick();
  EXPECT_EQ(Drive().LearntDevices(), 2);
  EXPECT_EQ(Drive().ToolbarImage(ToolbarButton::Connect), 37);
  // The matrix view's learnt box holds one row, the same with two devices as with three.
  const double fSplit = Drive().DevicesSplitTarget();
  EXPECT_GT(fSplit, 0.0);
  for (int i = 0; i < 100 && Drive().Engine().IsPlaying(); i++)
    Tick();
  ASSERT_FALSE(Drive().Engine().IsPlaying());
  Tick();
  EXPECT_EQ(Drive().ToolbarImage(ToolbarButton::Connect), 25);
  for (ToolbarButton b : {ToolbarButton::DeviceAttributes, ToolbarButton::Learn,
                          ToolbarButton::Delete, ToolbarButton::WalkTest})
    EXPECT_EQ(Drive().ToolbarImage(b), 158) << static_cast<int>(b);
  EXPECT_EQ(Drive().LearntDevices(), 3);
  EXPECT_EQ(Drive().DevicesSplitTarget(), fSplit);
  ASSERT_NE(w.GetNewestStatus(3u), nullptr);
  EXPECT_TRUE(w.GetNewestStatus(3u)->IsLearnt());
  wxColour Colour;
  EXPECT_EQ(w.InformationLine(Colour), wxString("Playback finished"));
  EXPECT_EQ(Colour, g_BannerTextInfoColour);
  // Long after the banner has gone, the line still says why nothing moves.
  Tick(10000);
  Tick(10000);
  EXPECT_EQ(w.InformationLine(Colour), wxString("Playback finished"));
  EXPECT_EQ(Drive().LearntDevices(), 3);

  // A connect that fails keeps it; one that succeeds starts from the fresh panel.
  WirelessMonitorTestDriver::UseErrorBox([](const wxString&, const wxString&) {});
  testing::internal::CaptureStderr();
  EXPECT_FALSE(w.Connect(AString("/nonexistent/quillmar-no-such-recording.txt")));
  testing::internal::GetCapturedStderr();
  WirelessMonitorTestDriver::UseErrorBox(nullptr);
  EXPECT_EQ(Drive().LearntDevices(), 3);
  const std::string sEmpty = home.Path() + "/empty-playback.txt";
  const int fdEmpty = open(sEmpty.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fdEmpty, 0);
  close(fdEmpty);
  ASSERT_TRUE(w.Connect(AString(sEmpty.c_str())));
  EXPECT_EQ(Drive().LearntDevices(), 0);
  EXPECT_FALSE(w.GetNewestStatus(3u)->IsLearnt());
  EXPECT_EQ(w.StatusLine(), wxString());
  // Disconnecting by hand leaves the empty field.
  w.Disconnect();
  EXPECT_EQ(w.StatusLine(), wxString("Offline: press Connect"));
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
    ASSERT_TRUE(Drive().Engine().IsPlaying());
    // Both demonstrations last under four minutes; this is well past their end.
    int nFewestUnits = -1;
    for (int nSecond = 0; nSecond < 600; nSecond++) {
      Tick(1000);
      ASSERT_TRUE(Drive().Engine().IsPlaying()) << "ended after " << nSecond << " s";
      // Counted as each tick leaves the model: a demonstration that reads the panel's
      // information again starts its units afresh, so the count is taken once it has ended.
      if (nSecond >= 240 && (nFewestUnits < 0 || Drive().LearntDevices() < nFewestUnits))
        nFewestUnits = Drive().LearntDevices();
      // While it plays, the side bar has nothing to say of it.
      if (nSecond == 10) {
        EXPECT_EQ(w.StatusLine(), wxString());
      }
    }
    EXPECT_GT(nFewestUnits, 0);
    EXPECT_GT(Drive().InstanceCount(), 0u);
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
  ASSERT_TRUE(Drive().Engine().IsPlaying());
  std::set<unsigned> Learnt[2];
  for (int nSecond = 0; nSecond < 600 && !Drive().IsPlaybackHeld(); nSecond++) {
    Tick(1000);
    const unsigned nExpander = Drive().Panel().nSelectedExpander;
    if (!Drive().Panel().bExtended || nExpander > 1)
      continue;
    for (int k = 0; k < 32; k++) {
      const UnitStatus* pStatus = Drive().Device(k).GetNewest();
      if (pStatus != nullptr && pStatus->IsLearnt())
        Learnt[nExpander].insert(pStatus->GetDisplayNumber());
    }
  }
  ASSERT_TRUE(Drive().IsPlaybackHeld());
  EXPECT_EQ(Learnt[0], (std::set<unsigned>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(Learnt[1], (std::set<unsigned>{33, 34, 35, 36, 37}));

  // It ends on the first expander: its free slots are 9 to 32.
  ASSERT_EQ(Drive().Panel().nSelectedExpander, 0u);
  std::set<unsigned> Free;
  for (int k = 0; k < 32; k++)
    if (!Drive().Device(k).GetNewest()->IsLearnt())
      Free.insert(Drive().Device(k).GetNewest()->GetDisplayNumber());
  ASSERT_EQ(Free.size(), 24u);
  EXPECT_EQ(*Free.begin(), 9u);
  EXPECT_EQ(*Free.rbegin(), 32u);

  // The selector, as its last settled paint and the pointer over a cell leave it.
  Drive().Selector().bActive = true;
  wxColour Colour;
  Drive().Selector().nHoverCell = 0;
  EXPECT_EQ(w.InformationLine(Colour), wxString("RQ01: Zones 1 - 32"));
  Drive().Selector().nHoverCell = 1;
  EXPECT_EQ(w.InformationLine(Colour), wxString("RQ02: Zones 33 - 64"));
}

} // namespace
