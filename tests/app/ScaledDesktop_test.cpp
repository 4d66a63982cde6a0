// The main window on a desktop that draws two screen pixels to each window unit: its background
// cache holds the screen's pixels, what is drawn into it lands where it does at scale 1, and
// whatever measures the window by the cache measures it in window units.

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/image.h>

#include "MainWindowTestSupport.h"
#include "app/WirelessMonitor.h"
#include "tests/toolkit/ToolkitTestSupport.h"

namespace {

class ScaledDesktopTest : public MainWindowTest {};

TEST_F(ScaledDesktopTest, BackgroundCacheFollowsTheWindowsSizeAndPixelDensity) {
  WirelessMonitorTestDriver W = Drive(Build());
  W.DropBackgroundCache();
  const struct Case {
    int nWidth, nHeight;
    double Scale;
    bool bMade;
  } Cases[] = {
      {700, 400, 2.0, true},  {700, 400, 2.0, false}, // the same again: kept
      {700, 400, 1.0, true},                          // moved to a plain screen
      {700, 400, 1.0, false}, {700, 410, 1.0, true},  {800, 410, 2.0, true},
      {0, 0, 2.0, true}, // a window with no room still gets a cache of one unit
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.nWidth << " x " << C.nHeight << " at " << C.Scale);
    EXPECT_EQ(W.MakeBackgroundCache(wxSize(C.nWidth, C.nHeight), C.Scale), C.bMade);
    const int nWidth = std::max(C.nWidth, 1), nHeight = std::max(C.nHeight, 1);
    EXPECT_EQ(W.BackgroundCache().GetScaleFactor(), C.Scale);
    EXPECT_EQ(W.BackgroundCache().GetWidth(), static_cast<int>(nWidth * C.Scale));
    EXPECT_EQ(W.BackgroundCache().GetHeight(), static_cast<int>(nHeight * C.Scale));
    EXPECT_EQ(W.BackgroundCacheHeight(), nHeight);
  }
}

TEST_F(ScaledDesktopTest, BackgroundDrawnAtDoubleDensityLandsWhereItDoesAtSingle) {
  WirelessMonitorTestDriver W = Drive(Build());
  const wxSize Size(1000, 700);
  wxImage Images[2];
  for (int i = 0; i < 2; i++) {
    W.DropBackgroundCache();
    ASSERT_TRUE(W.MakeBackgroundCache(Size, i + 1.0));
    W.LayOut(Size);
    W.PaintBackground();
    Images[i] = W.BackgroundCache().ConvertToImage();
  }
  ASSERT_EQ(Images[1].GetWidth(), 2 * Size.GetWidth());
  // The middle of the side bar's picture, of a toolbar button and of the two device boxes:
  // flat parts of the pictures, the same colour whatever the density.
  const wxRect& SB = W.SideBar();
  const wxPoint Points[] = {
      wxPoint(SB.x + SB.width / 2, SB.y + SB.height / 3),
      wxPoint(W.ToolbarButtonRect(0).x + 3,
              W.ToolbarButtonRect(0).y + W.ToolbarButtonRect(0).height / 2),
      wxPoint(W.DevicesBox().x + W.DevicesBox().width / 2,
              W.DevicesBox().y + W.DevicesBox().height / 2),
      wxPoint(W.FreeDevicesBox().x + W.FreeDevicesBox().width / 2,
              W.FreeDevicesBox().y + W.FreeDevicesBox().height / 2),
  };
  for (const wxPoint& P : Points) {
    SCOPED_TRACE(testing::Message() << P.x << "," << P.y);
    const wxImage& One = Images[0];
    const wxImage& Two = Images[1];
    for (const wxPoint& Q : {wxPoint(2 * P.x, 2 * P.y), wxPoint(2 * P.x + 1, 2 * P.y + 1)})
      EXPECT_EQ(PixelAt(Two, Q.x, Q.y), PixelAt(One, P.x, P.y));
  }
}

TEST_F(ScaledDesktopTest, SideBarScrollsByTheWindowsHeightNotTheCachesPixels) {
  WirelessMonitorTestDriver W = Drive(Build());
  wxBitmap Cache;
  Cache.CreateWithDIPSize(wxSize(700, 400), 2.0);
  // A window lower than the bar's content: the bar overflows it, and its overflow eases
  // toward where the layout has it (T) from a quarter past it.
  W.LayOut(wxSize(700, 400));
  W.UseBackgroundCache(Cache);
  const double T = W.Layout().sideBarOverflowTarget;
  ASSERT_GT(T, 0.0);
  W.SetSideBarOverflow(1.25 * T);
  const int x = W.SideBar().x + 20;
  const struct Case {
    int y;
    double expected;
  } Cases[] = {{200, 0.625 * T}, {400, T}, {80, 0.25 * T}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.y);
    W.UpdatePointer(wxPoint(x, C.y));
    EXPECT_DOUBLE_EQ(W.SideBarScrollTarget(), C.expected);
  }
  // The timer follows the resting pointer the same way.
  W.RestPointerAt(wxPoint(x, 200));
  W.SetSideBarScrollTarget(0.0);
  Tick();
  EXPECT_DOUBLE_EQ(W.SideBarScrollTarget(), W.SideBarOverflow() / 2);
}

} // namespace
