// The main window's views, cameras and mouse handlers, driven through the real window's
// handlers with the rectangles of a layout set by the test.

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/event.h>

#include <cmath>

#include "MainWindowTestSupport.h"
#include "app/WirelessMonitor.h"
#include "lib/SettingsFile.h"
#include "lib/misc.h"
#include "toolkit/Skin.h"

namespace {

// Fills the event's public fields directly, so a handler can be called with no native input behind
// it. With the delta at 120, a rotation of 120 is one wheel notch forward, -120 one notch back and
// 240 two notches.
wxMouseEvent MouseEvent(wxEventType Type, int x, int y, bool bShift = false, int nWheel = 0) {
  wxMouseEvent Event(Type);
  Event.m_x = x;
  Event.m_y = y;
  Event.SetShiftDown(bShift);
  Event.m_wheelRotation = nWheel;
  Event.m_wheelDelta = 120;
  return Event;
}

// An absent key falls back to the text "nan" rather than to a plausible number, so a setting that
// was not written is not mistaken for a stored 0.
double UserDouble(const char* pszKey) {
  return GetUserSettings().Get(AString(pszKey), AString("nan")).ToDouble();
}

// The marker text tells a key that was not written apart from one stored with some value; several
// tests compare against it to show that nothing was saved.
AString UserText(const char* pszKey) {
  return GetUserSettings().Get(AString(pszKey), AString("(absent)"));
}

// The helpers call the window's handlers synchronously, so their effects can be checked on the
// next line without running an event loop. Tests call Build() before using them, because they act
// on the built window.
class ViewsTest : public MainWindowTest {
protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // A null value removes the key. This happens before the test builds its window, so views,
    // angles and zooms left in the settings by an earlier test cannot shape the new one.
    for (const char* pszKey :
         {"switchspin", "3dview_xy", "3dview_yz", "3dview_xz", "3dview_zoom", "buildingview_xy",
          "buildingview_yz", "buildingview_xz", "buildingview_zoom", "windowfullscreen"})
      Settings.User(pszKey, nullptr);
    // Permission for full screen is a global setting, while the full-screen state cleared above
    // belongs to the user.
    Settings.Global("fullscreen", nullptr);
  }

  void Down(int x, int y, bool bShift = false) {
    wxMouseEvent Event = MouseEvent(wxEVT_LEFT_DOWN, x, y, bShift);
    window->OnLeftDown(Event);
  }
  void Up(int x, int y, bool bShift = false) {
    wxMouseEvent Event = MouseEvent(wxEVT_LEFT_UP, x, y, bShift);
    window->OnLeftUp(Event);
  }
  void Move(int x, int y, bool bShift = false) {
    wxMouseEvent Event = MouseEvent(wxEVT_MOTION, x, y, bShift);
    window->OnMotion(Event);
  }
  void Wheel(int x, int y, int nRotation) {
    wxMouseEvent Event = MouseEvent(wxEVT_MOUSEWHEEL, x, y, false, nRotation);
    window->OnMouseWheel(Event);
  }
};

TEST_F(ViewsTest, SetViewChoosesTheTargetCameraAndStoresTheView) {
  WirelessMonitor& W = Build();
  struct Case {
    bool b3D;
    unsigned nView;
    // Only view 1 depends on the 3D switch: it uses camera 1 when flat and camera 4 in 3D. Views 0
    // and 2 keep cameras 0 and 2 either way.
    int nCamera;
  } const Cases[] = {{false, 0, 0}, {false, 1, 1}, {false, 2, 2},
                     {true, 0, 0},  {true, 1, 4},  {true, 2, 2}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << "3D " << C.b3D << " view " << C.nView);
    W.Set3DView(C.b3D);
    EXPECT_EQ(UserText("3dview"), AString(C.b3D ? "1" : "0"));
    // Cleared after Set3DView, so the redraw flag checked below can only come from SetView.
    Drive().ClearFullRedraw();
    W.SetView(C.nView);
    EXPECT_EQ(Drive().View(), static_cast<int>(C.nView));
    EXPECT_EQ(Drive().TargetCamera(), &Drive().Camera(C.nCamera));
    EXPECT_EQ(UserText("view"), AString::Formatify("%u", C.nView));
    EXPECT_TRUE(Drive().IsFullRedrawAsked());
  }

  // A view index above 2 changes nothing.
  Drive().ClearFullRedraw();
  // The last row of the table left view 2 with camera 2, so those are the values that must survive
  // the rejected index.
  W.SetView(3);
  EXPECT_EQ(Drive().View(), 2);
  EXPECT_EQ(Drive().TargetCamera(), &Drive().Camera(2));
  EXPECT_EQ(UserText("view"), AString("2"));
  EXPECT_FALSE(Drive().IsFullRedrawAsked());
}

// The setting is added to the working camera's z angle for view 0 and subtracted for view 1; view
// 2 ignores it. From 10, a spin of 90 gives 100 in view 0 and -80 in view 1. Text that is not a
// usable finite number, or is as huge as 1e308, adds nothing.
TEST_F(ViewsTest, SwitchSpinTurnsTheWorkingCameraOppositeWaysForMatrixAndNetwork) {
  WirelessMonitor& W = Build();
  struct Case {
    const char* pszSpin;
    unsigned nView;
    double change;
  } const Cases[] = {{"90", 0, 90.0}, {"90", 1, -90.0}, {"90", 2, 0.0},    {"nan", 0, 0.0},
                     {"inf", 1, 0.0}, {"junk", 0, 0.0}, {"1e308", 0, 0.0}, {"", 1, 0.0}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.pszSpin << " view " << C.nView);
    Settings.User("switchspin", C.pszSpin);
    // Reset for each row, because SetView changes the angle in place and the spins would otherwise
    // add up. No tick runs before the check, so the easing toward the target camera does not blur
    // the result.
    Drive().Camera(WirelessMonitor::WorkingCamera).outer.angles.z = 10.0;
    W.SetView(C.nView);
    EXPECT_DOUBLE_EQ(Drive().Camera(WirelessMonitor::WorkingCamera).outer.angles.z,
                     10.0 + C.change);
  }
}

// Camera 4 is stored under the 3dview keys and camera 2 under buildingview; in both, xy holds the
// x angle, yz the y angle and xz the z angle. Angles are brought into the range from -180 up to
// but not including 180: 190 becomes -170, -181 becomes 179 and 360 becomes 0.
TEST_F(ViewsTest, SaveCameraSettingsWrapsAndStoresTheAngles) {
  WirelessMonitor& W = Build();
  Drive().Camera(4).outer.angles = AVector3{190.0, -181.0, 45.5};
  // 540 less two turns lands exactly on the boundary, which must come out as -180 and not 180.
  Drive().Camera(4).inner.angles = AVector3{540.0, 0.0, 0.0};
  Drive().Camera(2).outer.angles = AVector3{-10.0, 360.0, 12.25};
  Drive().Camera(WirelessMonitor::WorkingCamera).outer.angles = AVector3{200.0, 0.0, 0.0};
  // Differs from the 1.5 stored on the next line, so a save that also wrote the zoom would show.
  Drive().Camera(4).outer.scale = 3.0;
  Settings.User("3dview_zoom", "1.5");
  W.SaveCameraSettings();

  EXPECT_EQ(UserText("3dview_xy"), AString("-170.00000000"));
  EXPECT_EQ(UserText("3dview_yz"), AString("179.00000000"));
  EXPECT_EQ(UserText("3dview_xz"), AString("45.50000000"));
  EXPECT_EQ(UserText("buildingview_xy"), AString("-10.00000000"));
  EXPECT_EQ(UserText("buildingview_yz"), AString("0.00000000"));
  EXPECT_EQ(UserText("buildingview_xz"), AString("12.25000000"));
  // Wrapping also changes the cameras in memory, including inner angles and the working camera,
  // neither of which is compared with a stored key here.
  EXPECT_DOUBLE_EQ(Drive().Camera(4).inner.angles.x, -180.0);
  EXPECT_DOUBLE_EQ(Drive().Camera(WirelessMonitor::WorkingCamera).outer.angles.x, -160.0);
  // Zooms are written only by the wheel.
  EXPECT_EQ(UserText("3dview_zoom"), AString("1.5"));
}

TEST_F(ViewsTest, ATurnEndingPastHalfARoundComesToRestWhereItWasLeft) {
  WirelessMonitor& W = Build();
  W.Set3DView(true);
  W.SetView(1);
  AProjection3D& Working = Drive().Camera(WirelessMonitor::WorkingCamera);
  // Lets the working camera finish easing to the new view, so the start angle is not read in the
  // middle of a move.
  for (int i = 0; i < 100; i++)
    Tick();
  const double dStart = Working.outer.angles.z;
  // Target and working camera start from the same angle, so the travel measured below comes from
  // the drag alone.
  Drive().Camera(4).outer.angles.z = dStart;
  Working.outer.angles.z = dStart;

  // 300 pixels across: half a turn, then let go and let the view settle.
  Down(100, 100);
  Move(400, 100);
  Up(400, 100);
  double dTravel = 0.0;
  double dLast = Working.outer.angles.z;
  for (int i = 0; i < 400; i++) {
    Tick();
    // Whole turns are the same picture: measure how far the view itself turned.
    double dStep = Working.outer.angles.z - dLast;
    // If the angle is rewritten from 190 to -170, the raw step is -360, yet the picture has not
    // moved. Wrapping the step makes it count as 0.
    WrapAngle180(dStep);
    dTravel += std::fabs(dStep);
    dLast = Working.outer.angles.z;
  }
  // The drag is worth 180 degrees, so more travel would mean that the view swung on or back after
  // the release. The small allowance covers rounding summed over 400 steps.
  EXPECT_LE(dTravel, 180.0 + 1e-6);
  // The cosine ignores whole turns, so ending at start + 180 or start - 180 both pass. It is flat
  // near 1, so the 1e-9 tolerance still allows an error of about 0.0026 degrees.
  EXPECT_NEAR(std::cos((dLast - dStart - 180.0) * M_PI / 180.0), 1.0, 1e-9);
  // Exact equality: the easing must finish on the target rather than keep creeping toward it, or
  // the camera would still count as moving.
  EXPECT_DOUBLE_EQ(dLast, Drive().Camera(4).outer.angles.z);
  EXPECT_FALSE(Drive().IsCameraMoving());
}

TEST_F(ViewsTest, DraggingEmptySpaceTurnsTheCameraOfTheView) {
  WirelessMonitor& W = Build();
  struct Case {
    unsigned nView;
    bool b3D;
    int nCamera; // -1: no turn
  } const Cases[] = {{0, false, -1}, {1, false, -1}, {0, true, -1},
                     {1, true, 4},   {2, false, 2},  {2, true, 2}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << "view " << C.nView << " 3D " << C.b3D);
    W.Set3DView(C.b3D);
    W.SetView(C.nView);
    // Both cameras that can turn get the same angles, so the rows without a turn can check that
    // neither moved.
    for (int n : {2, 4})
      Drive().Camera(n).outer.angles = AVector3{10.0, 20.0, 30.0};
    Down(100, 100);
    if (C.nCamera < 0) {
      EXPECT_EQ(Drive().Mode(), FrameMode::None);
      Move(400, 100);
      Up(400, 100);
      EXPECT_DOUBLE_EQ(Drive().Camera(4).outer.angles.z, 30.0);
      EXPECT_DOUBLE_EQ(Drive().Camera(2).outer.angles.z, 30.0);
      continue;
    }
    // Fatal on purpose: without a turn in progress, the camera index and the moves below would
    // mean nothing.
    ASSERT_EQ(Drive().Mode(), FrameMode::TurnCamera);
    EXPECT_EQ(Drive().TurnedCamera(), C.nCamera);
    AProjection3D& Turned = Drive().Camera(C.nCamera);

    // 300 pixels across: half a turn about xz; down without Shift turns yz.
    Move(400, 160);
    // A pixel is worth 0.6 degrees: 300 across add 180 to the starting 30, and 60 down add 36 to
    // the starting 20.
    EXPECT_DOUBLE_EQ(Turned.outer.angles.z, 210.0);
    EXPECT_DOUBLE_EQ(Turned.outer.angles.y, 20.0 + 36.0);
    EXPECT_DOUBLE_EQ(Turned.outer.angles.x, 10.0);

    // Shift pressed mid-turn restarts from here without a jump, then down turns xy.
    Move(400, 160, true);
    // The pointer has not moved, only Shift has changed. If the turn kept its old starting point,
    // the 60 pixels already travelled down would now be applied to x as well.
    EXPECT_DOUBLE_EQ(Turned.outer.angles.z, 210.0);
    EXPECT_DOUBLE_EQ(Turned.outer.angles.y, 56.0);
    Move(400, 220, true);
    // Only the 60 pixels since Shift was pressed count, giving 10 + 36. The horizontal position is
    // unchanged, so z stays at 210.
    EXPECT_DOUBLE_EQ(Turned.outer.angles.x, 10.0 + 36.0);
    EXPECT_DOUBLE_EQ(Turned.outer.angles.y, 56.0);

    // Released: the angles are stored as they are, without wrapping.
    Up(400, 220, true);
    EXPECT_EQ(Drive().Mode(), FrameMode::None);
    const char* pszPrefix = C.nCamera == 4 ? "3dview" : "buildingview";
    // SaveCameraSettings would have stored this angle as -150; the release writes 210.
    EXPECT_DOUBLE_EQ(UserDouble((std::string(pszPrefix) + "_xz").c_str()), 210.0);
    EXPECT_DOUBLE_EQ(UserDouble((std::string(pszPrefix) + "_xy").c_str()), 46.0);
    EXPECT_DOUBLE_EQ(UserDouble((std::string(pszPrefix) + "_yz").c_str()), 56.0);
  }
}

// The scale is multiplied by 2 to the power of rotation / 1200, so one notch gives about 1.072 and
// ten notches double it. The result is held between 0.1 and 10, and a turn of the wheel at a limit
// still stores the unchanged zoom.
TEST_F(ViewsTest, WheelZoomsTheThreeDimensionalViewsWithinLimits) {
  WirelessMonitor& W = Build();
  Drive().LayOut(wxSize(1000, 700));
  const int nOnBar = Drive().SideBar().x + 20;
  struct Case {
    unsigned nView;
    bool b3D;
    int x;
    double start;
    int nRotation;
    double expected;
    const char* pszKey; // null: nothing stored
  } const Cases[] = {
      {1, true, 100, 1.0, 120, std::pow(2.0, 0.1), "3dview_zoom"},
      {1, true, 100, 1.0, -120, std::pow(2.0, -0.1), "3dview_zoom"},
      {2, false, 100, 2.0, 240, 2.0 * std::pow(2.0, 0.2), "buildingview_zoom"},
      {1, true, 100, 10.0, 120, 10.0, "3dview_zoom"},
      {2, true, 100, 0.1, -120, 0.1, "buildingview_zoom"},
      {0, false, 100, 1.0, 120, 1.0, nullptr},
      {1, false, 100, 1.0, 120, 1.0, nullptr},
      {1, true, nOnBar, 1.0, 120, 1.0, nullptr}, // over the side menu bar
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << "view " << C.nView << " 3D " << C.b3D << " x " << C.x
                                    << " rotation " << C.nRotation);
    W.Set3DView(C.b3D);
    W.SetView(C.nView);
    for (int n : {2, 4})
      Drive().Camera(n).outer.scale = C.start;
    // Both keys are removed before the wheel event, so a key found afterwards was written by this
    // row.
    Settings.User("3dview_zoom", nullptr);
    Settings.User("buildingview_zoom", nullptr);
    Wheel(C.x, 100, C.nRotation);
    // In the flat views, where the wheel must do nothing, this looks at camera 4, which has to
    // keep its starting scale.
    const int nCamera = C.nView == 2 ? 2 : 4;
    EXPECT_NEAR(Drive().Camera(nCamera).outer.scale, C.expected, 1e-12);
    if (C.pszKey != nullptr) {
      // Looser than the check on the camera, because this value has been through text and back.
      EXPECT_NEAR(UserDouble(C.pszKey), C.expected, 1e-7);
    }
    // The zoom of one view must not leak into the other's key, and rows without a key must leave
    // both absent.
    for (const char* pszKey : {"3dview_zoom", "buildingview_zoom"}) {
      if (C.pszKey == nullptr || std::string(pszKey) != C.pszKey) {
        EXPECT_EQ(UserText(pszKey), AString("(absent)")) << pszKey;
      }
    }
  }
}

TEST_F(ViewsTest, ToolbarPressIsHeldUntilReleaseAndBlocksTurning) {
  WirelessMonitor& W = Build();
  // View 2 is one where dragging empty space starts a turn, so the missing turn after the toolbar
  // press is due to the button and not to the view.
  W.SetView(2);
  Drive().LayOut(wxSize(1000, 700));
  const wxPoint Matrix = Drive().ToolbarButtonRect(ToolbarButton::MatrixView).GetPosition();
  const wxPoint Learn = Drive().ToolbarButtonRect(ToolbarButton::Learn).GetPosition();
  Drive().PutToolbarImage(ToolbarButton::Learn, 158); // hidden: cannot be pressed

  Down(Matrix.x + 10, Matrix.y + 10); // button 0
  EXPECT_EQ(Drive().PressedToolbarButton(), ToolbarButton::MatrixView);
  EXPECT_EQ(Drive().Mode(), FrameMode::None) << "a press on the toolbar never starts a turn";
  Move(100, 100);
  EXPECT_EQ(Drive().HoveredInstance(), nullptr);
  Up(100, 100); // released away from it: nothing happens
  EXPECT_EQ(Drive().PressedToolbarButton(), std::nullopt);
  EXPECT_EQ(Drive().View(), 2);

  Down(Learn.x + 10, Learn.y + 5); // hidden button 4: empty space, so the turn starts
  EXPECT_EQ(Drive().PressedToolbarButton(), std::nullopt);
  EXPECT_EQ(Drive().Mode(), FrameMode::TurnCamera);
  Up(Learn.x + 10, Learn.y + 5);
  EXPECT_EQ(Drive().Mode(), FrameMode::None);
}

// Over the bar, the target is the pointer's height as a share of the window's, times the current
// overflow, capped at T. With the overflow at 1.25 T in a window 400 high, y 200 gives 0.625 T, y
// 80 gives 0.25 T, and y 400 would give 1.25 T but stops at T.
TEST_F(ViewsTest, PointerOverTheSideBarSetsTheScrollTarget) {
  WirelessMonitor& W = Build();
  // A window lower than the bar's content: its overflow eases toward where the layout has it
  // (T) from a quarter past it.
  Drive().LayOut(wxSize(700, 400));
  Drive().UseBackgroundCache(wxBitmap(700, 400));
  const double T = Drive().Layout().sideBarOverflowTarget;
  // With no overflow the rows would all expect 0 and prove nothing.
  ASSERT_GT(T, 0.0);
  Drive().SetSideBarOverflow(1.25 * T);
  const int Bar = Drive().SideBar().x;
  struct Case {
    int x, y;
    double expected;
  } const Cases[] = {{Bar + 20, 200, 0.625 * T},
                     {Bar + 20, 0, 0.0},
                     {Bar + 20, 400, T},
                     {Bar - 1, 100, T} /* left of the bar: kept */,
                     {Bar, 80, 0.25 * T}};
  // The order of the rows matters: the one left of the bar expects T because the row before it set
  // that target. The last row shows that the bar's first column already belongs to it.
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.x << "," << C.y);
    W.UpdatePointer(wxPoint(C.x, C.y));
    EXPECT_DOUBLE_EQ(Drive().SideBarScrollTarget(), C.expected);
  }
  // A default-constructed bitmap is not valid. Without a cache the target falls to 0 at the very
  // point that gave 0.625 T in the first row.
  Drive().UseBackgroundCache(wxBitmap());
  W.UpdatePointer(wxPoint(Bar + 20, 200));
  EXPECT_DOUBLE_EQ(Drive().SideBarScrollTarget(), 0.0);
}

// A repaint is asked for when the hover under the new pointer differs from the one last drawn, not
// whenever the pointer moves.
TEST_F(ViewsTest, PointerMovesRepaintOnlyWhenTheToolbarHoverChanges) {
  Build();
  Drive().LayOut(wxSize(1000, 700));
  const wxPoint On =
      Drive().ToolbarButtonRect(ToolbarButton::NetworkView).GetPosition() + wxPoint(10, 10);
  const wxPoint Away(100, 100);
  struct Case {
    int x, y;
    int nDrawn; // the hovered button the last paint drew
    bool bRefresh;
  } const Cases[] = {{Away.x, Away.y, -1, false},
                     {On.x, On.y, -1, true},
                     {On.x, On.y, 1, false},
                     {Away.x, Away.y, 1, true}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.x << "," << C.y << " drawn " << C.nDrawn);
    // The last paint, with the pointer where it drew that hover.
    Drive().RestPointerAt(C.nDrawn < 0 ? Away : On);
    // Sets what later moves are compared with. The refresh flag is cleared after it, so only the
    // move below can raise it.
    Drive().PaintToolbarOver();
    Drive().ClearRefresh();
    Move(C.x, C.y);
    EXPECT_EQ(Drive().IsRefreshAsked(), C.bRefresh);
    // The pointer is recorded even when no repaint is needed.
    EXPECT_EQ(Drive().Pointer(), wxPoint(C.x, C.y));
  }
}

// The toolbar decides what shows over the cache, for the paint and for the pointer alike: the
// pressed picture goes when the pointer leaves the pressed button, and the button that already
// shows its mode pressed has no hover, so moving over it asks for no repaint and names it not.
TEST_F(ViewsTest, TheToolbarRepaintsWhenWhatItShowsChanges) {
  WirelessMonitor& W = Build();
  Drive().LayOut(wxSize(1000, 700));
  const wxRect Network = Drive().ToolbarButtonRect(ToolbarButton::NetworkView);
  const wxPoint OnNetwork = Network.GetPosition() + wxPoint(10, 10);
  Down(OnNetwork.x, OnNetwork.y);
  ASSERT_EQ(Drive().PressedToolbarButton(), ToolbarButton::NetworkView);
  // Draws the pressed picture, so the next move is compared with a button already shown pressed.
  Drive().PaintToolbarOver();
  Drive().ClearRefresh();
  Move(OnNetwork.x + 5, OnNetwork.y);
  EXPECT_FALSE(Drive().IsRefreshAsked()) << "still on the pressed button";
  Drive().ClearRefresh();
  Move(100, 100);
  EXPECT_TRUE(Drive().IsRefreshAsked()) << "off the pressed button";
  // Draws the button released. Without this paint the last picture would still be the pressed one,
  // and coming back would change nothing.
  Drive().PaintToolbarOver();
  Drive().ClearRefresh();
  Move(OnNetwork.x, OnNetwork.y);
  EXPECT_TRUE(Drive().IsRefreshAsked()) << "back on it";
  // Letting go away from the button ends the press without acting on it.
  Up(100, 100);

  Drive().SetModeOnly(FrameMode::Help);
  const wxRect Help = Drive().ToolbarButtonRect(ToolbarButton::Help);
  const wxPoint OnHelp = Help.GetPosition() + wxPoint(5, 5);
  Drive().RestPointerAt(OnHelp);
  Drive().PaintToolbarOver();
  Drive().ClearRefresh();
  Move(OnHelp.x + 5, OnHelp.y + 5);
  EXPECT_FALSE(Drive().IsRefreshAsked());
  // Same pointer, two modes: in Help mode the button already looks pressed and gives no hover,
  // while with no mode active it does.
  EXPECT_EQ(Drive().Bar().HoveredAt(Drive().Pointer(), FrameMode::Help), std::nullopt);
  EXPECT_EQ(Drive().Bar().HoveredAt(Drive().Pointer(), FrameMode::None), ToolbarButton::Help);
  wxColour Colour;
  EXPECT_NE(W.InformationLine(Colour), Drive().ToolbarLabel(ToolbarButton::Help));
  Drive().SetModeOnly(FrameMode::None);
}

// The pointer leaving the window over a toolbar button or a unit leaves neither lit, and one
// that comes back without moving (a dialog over the window closed) hovers where it is now; a
// turn that goes on outside keeps its point.
TEST_F(ViewsTest, LeavingAndEnteringTheWindowMoveTheHover) {
  WirelessMonitor& W = Build();
  Drive().LayOut(wxSize(1000, 700));
  const wxPoint On =
      Drive().ToolbarButtonRect(ToolbarButton::NetworkView).GetPosition() + wxPoint(10, 10);
  auto* pUnit = static_cast<WirelessDeviceDrawingInstance*>(Drive().Instance(1));
  ASSERT_NE(pUnit, nullptr);
  // Sent through the canvas's event handler instead of by a direct call, so the test also depends
  // on the enter and leave events being bound there.
  auto Crossing = [&](wxEventType Type, int x, int y) {
    wxMouseEvent Event = MouseEvent(Type, x, y);
    Drive().Canvas().GetEventHandler()->ProcessEvent(Event);
  };

  Move(On.x, On.y);
  ASSERT_EQ(Drive().Bar().ButtonAt(Drive().Pointer()), ToolbarButton::NetworkView);
  // Set by hand, so that the one leave event has both a lit button and a lit unit to clear.
  W.SetHoveredInstance(pUnit);
  Drive().ClearRefresh();
  Crossing(wxEVT_LEAVE_WINDOW, On.x, On.y);
  EXPECT_TRUE(Drive().IsRefreshAsked());
  EXPECT_EQ(Drive().Bar().ButtonAt(Drive().Pointer()), std::nullopt);
  EXPECT_EQ(Drive().HoveredInstance(), nullptr);

  Drive().ClearRefresh();
  // No motion event follows: the position carried by the enter event is enough to restore the
  // hover.
  Crossing(wxEVT_ENTER_WINDOW, On.x + 10, On.y + 10);
  EXPECT_TRUE(Drive().IsRefreshAsked());
  EXPECT_EQ(Drive().Pointer(), wxPoint(On.x + 10, On.y + 10));
  Crossing(wxEVT_ENTER_WINDOW, 100, 100);
  EXPECT_EQ(Drive().Bar().ButtonAt(Drive().Pointer()), std::nullopt);

  Move(On.x, On.y);
  // During a turn the pointer is the point the drag is measured from. If leaving or entering moved
  // it, here to 5,5, the turn would jump.
  W.SetMode(FrameMode::TurnCamera);
  Crossing(wxEVT_LEAVE_WINDOW, On.x, On.y);
  Crossing(wxEVT_ENTER_WINDOW, 5, 5);
  EXPECT_EQ(Drive().Pointer(), On);
  W.SetMode(FrameMode::None);
}

TEST_F(ViewsTest, MouseActivityRenewsTheActivityTime) {
  WirelessMonitor& W = Build();
  Drive().SetLastActivityTick(0);
  // Moves the test clock away from the recorded time, so a handler that failed to renew it would
  // leave a visible 0.
  AdvanceTestTickCount(5000);
  const uint32_t nNow = GetTickCount();
  wxMouseEvent Right = MouseEvent(wxEVT_RIGHT_DOWN, 5, 6);
  W.OnRightDown(Right);
  EXPECT_EQ(Drive().LastActivityTick(), nNow);
  EXPECT_EQ(Drive().Pointer(), wxPoint(5, 6));
  // Separates the two renewals: without this step the wheel's time would equal the one left by the
  // right button.
  AdvanceTestTickCount(10);
  Wheel(7, 8, 120);
  EXPECT_EQ(Drive().LastActivityTick(), nNow + 10);
  EXPECT_EQ(Drive().Mode(), FrameMode::None);
}

TEST_F(ViewsTest, DoubleClickInTheTopStripTogglesFullScreenWhenAllowed) {
  WirelessMonitor& W = Build();
  // The limit is exclusive: the pixel row just above it toggles and the row at it does not.
  const int nStripBottom = 6 + 6 + g_PanelInfoRect.y; // top + (top + panel-info top)
  struct Case {
    const char* pszAllowed;
    int y;
    bool bToggles;
  } const Cases[] = {{"1", 10, true},
                     {"1", nStripBottom - 1, true},
                     {"1", nStripBottom, false},
                     {"0", 10, false},
                     {nullptr, 10, false}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << (C.pszAllowed ? C.pszAllowed : "absent") << " y " << C.y);
    Settings.Global("fullscreen", C.pszAllowed);
    Settings.User("windowfullscreen", nullptr);
    // The window lays itself out again when full screen changes its size: the bar is put
    // back where the rows expect it.
    Drive().LayOut(wxSize(1000, 700));
    // The full-screen state carries over from row to row, since the first two rows each toggle it,
    // so the result is compared with the state just before the click.
    const bool bBefore = W.IsFullScreen();
    wxMouseEvent Event = MouseEvent(wxEVT_LEFT_DCLICK, Drive().SideBar().x + 20, C.y);
    W.OnLeftDClick(Event);
    EXPECT_EQ(W.IsFullScreen(), C.bToggles ? !bBefore : bBefore);
    // The key is written only when the click toggles; a refused click leaves it absent, and an
    // absent permission refuses just as "0" does.
    EXPECT_EQ(UserText("windowfullscreen"),
              C.bToggles ? AString(W.IsFullScreen() ? "1" : "0") : AString("(absent)"));
  }
}

} // namespace
