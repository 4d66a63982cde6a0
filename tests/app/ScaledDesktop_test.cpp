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
  WirelessMonitor& W = Build();
  W.backgroundCache = wxBitmap();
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
    EXPECT_EQ(W.backgroundCache.GetScaleFactor(), C.Scale);
    EXPECT_EQ(W.backgroundCache.GetWidth(), static_cast<int>(nWidth * C.Scale));
    EXPECT_EQ(W.backgroundCache.GetHeight(), static_cast<int>(nHeight * C.Scale));
    EXPECT_EQ(W.BackgroundCacheHeight(), nHeight);
  }
}

TEST_F(ScaledDesktopTest, BackgroundDrawnAtDoubleDensityLandsWhereItDoesAtSingle) {
  WirelessMonitor& W = Build();
  const wxSize Size(1000, 700);
  wxImage Images[2];
  for (int i = 0; i < 2; i++) {
    W.backgroundCache = wxBitmap();
    ASSERT_TRUE(W.MakeBackgroundCache(Size, i + 1.0));
    W.UpdateLayout(Size);
    W.PaintBackground();
    Images[i] = W.backgroundCache.ConvertToImage();
  }
  ASSERT_EQ(Images[1].GetWidth(), 2 * Size.GetWidth());
  // The middle of the side bar's picture, of a toolbar button and of the two device boxes:
  // flat parts of the pictures, the same colour whatever the density.
  const wxRect& SB = W.sideBarRect;
  const wxPoint Points[] = {
      wxPoint(SB.x + SB.width / 2, SB.y + SB.height / 3),
      wxPoint(W.toolbarRects[0].x + 3, W.toolbarRects[0].y + W.toolbarRects[0].height / 2),
      wxPoint(W.devicesBox.x + W.devicesBox.width / 2, W.devicesBox.y + W.devicesBox.height / 2),
      wxPoint(W.freeDevicesBox.x + W.freeDevicesBox.width / 2,
              W.freeDevicesBox.y + W.freeDevicesBox.height / 2),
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
  WirelessMonitor& W = Build();
  W.backgroundCache = wxBitmap();
  W.backgroundCache.CreateWithDIPSize(wxSize(700, 400), 2.0);
  W.sideBarRect = wxRect(500, 0, 150, 450);
  W.sideBarOverflow = 50.0;
  W.sideBarOverflowTarget = 40.0;
  const struct Case {
    int y;
    double expected;
  } Cases[] = {{200, 25.0}, {400, 40.0}, {80, 10.0}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.y);
    W.UpdatePointer(wxPoint(520, C.y));
    EXPECT_DOUBLE_EQ(W.sideBarScrollTarget, C.expected);
  }
  // The timer follows the resting pointer the same way.
  W.mousePoint = wxPoint(520, 200);
  W.sideBarScrollTarget = 0.0;
  Tick();
  EXPECT_DOUBLE_EQ(W.sideBarScrollTarget, W.sideBarOverflow / 2);
}

} // namespace
