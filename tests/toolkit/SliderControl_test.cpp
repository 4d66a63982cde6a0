#include "toolkit/SliderControl.h"

#include <gtest/gtest.h>

#include "tests/toolkit/ControlTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/ImageStore.h"

namespace {

const wxColour kTrack(90, 90, 90), kThumb(0, 200, 0);
constexpr uint32_t kTrackImage = 100, kThumbImage = 101;

// An enabled slider over 0..3 whose track runs from x = 10, 90 wide, with the
// hit rect on the same place.
class SliderTest : public ::testing::Test {
protected:
  void SetUp() override {
    GetImage(kTrackImage) = SolidBitmap(30, 30, kTrack);
    GetImage(kThumbImage) = SolidBitmap(30, 30, kThumb);
    Slider.SetImages(kTrackImage, kThumbImage, 0, 0, 0, 0);
    Slider.HitRect = wxRect(10, 10, 90, 10);
    Slider.TrackRect = wxRect(10, 10, 90, 10);
    Slider.nMaximum = 3;
    Slider.nControlIndex = 5;
    Slider.bEnabled = true;
    Slider.Subscribe(&MessageLog::Record, &Log);
    Slider.Subscribe(&SliderTest::SeeDragging, this);
  }
  void TearDown() override {
    GetImage(kTrackImage) = wxBitmap();
    GetImage(kThumbImage) = wxBitmap();
  }

  static void SeeDragging(IBaseControl*, const AMessageType&, void* pContext) {
    auto* p = static_cast<SliderTest*>(pContext);
    p->aDraggingSeen.push_back(p->Slider.bDragging);
  }

  wxImage Render() {
    return RenderToImage(110, 30, *wxWHITE, [&](wxDC& Dc) { Slider.Draw(Dc); });
  }

  SliderControl Slider;
  RepaintCounter Owner;
  MessageLog Log;
  std::vector<bool> aDraggingSeen;
};

} // namespace

TEST_F(SliderTest, DragPicksTheNearestPosition) {
  struct Case {
    int nDistance; // from the track's left end
    int nWant;
  } const aCases[] = {
      {15, 1}, {14, 0},  // (15 * 3 + 45) / 90 = 1: an exact half goes up
      {44, 1}, {45, 2},  // the next half-way point
      {90, 3}, {500, 3}, // the right end and beyond give the maximum
      {0, 0},  {-40, 0}, // left of the track gives 0
  };
  Slider.OnLeftDown(&Owner, wxPoint(12, 12));
  ASSERT_TRUE(Slider.bDragging);
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.nDistance);
    Slider.nValue = -1;
    const int nBefore = Owner.nRepaints;
    Slider.OnMotion(&Owner, wxPoint(10 + c.nDistance, 80)); // the height does not matter
    EXPECT_EQ(Slider.nValue, c.nWant);
    EXPECT_EQ(Owner.nRepaints, nBefore + 1);
  }
  // Every motion of a drag tells the owner, changed or not.
  Slider.OnMotion(&Owner, wxPoint(10, 12));
  const int nBefore = Owner.nRepaints;
  Slider.OnMotion(&Owner, wxPoint(10, 12));
  EXPECT_EQ(Owner.nRepaints, nBefore + 1);
}

TEST_F(SliderTest, DragOnAnEmptyTrackKeepsTheValue) {
  Slider.TrackRect.width = 0;
  Slider.nValue = 2;
  Slider.OnLeftDown(&Owner, wxPoint(12, 12));
  const int nBefore = Owner.nRepaints;
  Slider.OnMotion(&Owner, wxPoint(60, 12));
  EXPECT_EQ(Slider.nValue, 2);
  EXPECT_EQ(Owner.nRepaints, nBefore);
}

TEST_F(SliderTest, PressAndReleaseReportTheValueBeforeAndAfter) {
  Slider.nValue = 1;
  PlayMouse(Slider, &Owner, "d+ m+ u-", wxPoint(12, 12), wxPoint(95, 60));
  ASSERT_EQ(Log.aEntries.size(), 2u);
  const MessageLog::Entry& Press = Log.aEntries[0];
  const MessageLog::Entry& Release = Log.aEntries[1];
  EXPECT_EQ(Press.nType, AWirelessDeviceControlMessageType::nTypeId);
  EXPECT_EQ(Press.nId, SliderControl::PressMessageId);
  EXPECT_EQ(Press.nControl, 5);
  EXPECT_EQ(Press.nValue, 1); // not taken from the press point
  EXPECT_EQ(Press.pOwner, static_cast<IBaseControl*>(&Slider));
  EXPECT_EQ(Release.nId, SliderControl::ReleaseMessageId);
  EXPECT_EQ(Release.nValue, 0); // the last motion was at the left end
  EXPECT_EQ(aDraggingSeen, (std::vector<bool>{true, true}));
  EXPECT_FALSE(Slider.bDragging); // a release anywhere ends the drag
  EXPECT_EQ(Owner.nRepaints, 3);
}

TEST_F(SliderTest, PressesThatStartNoDrag) {
  struct Case {
    const char* pszName;
    bool bEnabled;
    bool bAlreadyDragging;
    wxPoint Point;
  } const aCases[] = {
      {"outside the hit rect", true, false, wxPoint(100, 12)}, // the right edge is outside
      {"above the hit rect", true, false, wxPoint(50, 9)},
      {"disabled", false, false, wxPoint(12, 12)},
      {"during a drag", true, true, wxPoint(12, 12)},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    Log.aEntries.clear();
    Owner.nRepaints = 0;
    Slider.bEnabled = c.bEnabled;
    Slider.bDragging = c.bAlreadyDragging;
    Slider.OnLeftDown(&Owner, c.Point);
    EXPECT_TRUE(Log.aEntries.empty());
    EXPECT_EQ(Owner.nRepaints, 0);
    EXPECT_EQ(Slider.bDragging, c.bAlreadyDragging);
  }
  // A release without a drag reports nothing either.
  Slider.bEnabled = true;
  Slider.bDragging = false;
  Slider.OnLeftUp(&Owner, wxPoint(12, 12));
  EXPECT_TRUE(Log.aEntries.empty());
}

TEST_F(SliderTest, HitTestAndHover) {
  struct Case {
    const char* pszName;
    bool bEnabled, bDragging, bHoverAllowed;
    wxPoint Point;
    bool bHit, bHover;
  } const aCases[] = {
      {"in the rect", true, false, true, wxPoint(10, 10), true, true},
      {"last pixel", true, false, true, wxPoint(99, 19), true, true},
      {"right edge", true, false, true, wxPoint(100, 15), false, false},
      {"bottom edge", true, false, true, wxPoint(50, 20), false, false},
      {"hover withdrawn", true, false, false, wxPoint(50, 15), true, false},
      {"disabled", false, false, true, wxPoint(50, 15), false, false},
      {"dragging hits anywhere", true, true, true, wxPoint(500, 500), true, false},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    Slider.bEnabled = c.bEnabled;
    Slider.bDragging = c.bDragging;
    Slider.bHoverAllowed = c.bHoverAllowed;
    Slider.bHover = false;
    Owner.nRepaints = 0;
    EXPECT_EQ(Slider.HitTest(c.Point), c.bHit);
    if (c.bDragging)
      continue; // a drag does not move the hover
    Slider.OnMotion(&Owner, c.Point);
    EXPECT_EQ(Slider.bHover, c.bHover);
    EXPECT_EQ(Owner.nRepaints, c.bHover ? 1 : 0); // told only when the hover changed
    Slider.OnMotion(&Owner, c.Point);
    EXPECT_EQ(Owner.nRepaints, c.bHover ? 1 : 0);
  }
}

TEST_F(SliderTest, ThumbCellDividesTheTrackIntoMaximumPlusOneCells) {
  struct Case {
    int nMaximum, nValue, nWidth;
    int nStart, nCellWidth;
  } const aCases[] = {
      {3, 2, 90, 45, 22}, {3, 3, 90, 67, 23},
      {3, 0, 90, 0, 22},  {0, 0, 90, 0, 90}, // a single position fills the track
      {3, 7, 90, 67, 23},                    // a value above the maximum shows in the last cell
      {3, -2, 90, 0, 22},                    // below 0 in the first
      {-1, 0, 90, 0, 90},                    // a negative maximum is one cell, not a division by 0
      {3, 1, 0, 0, 0},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.nMaximum << " " << c.nValue << " " << c.nWidth);
    Slider.nMaximum = c.nMaximum;
    Slider.nValue = c.nValue;
    Slider.TrackRect.width = c.nWidth;
    int nStart = -1, nCellWidth = -1;
    Slider.ThumbCell(nStart, nCellWidth);
    EXPECT_EQ(nStart, c.nStart);
    EXPECT_EQ(nCellWidth, c.nCellWidth);
  }
}

TEST_F(SliderTest, DrawsTrackAndThumbWhileDragging) {
  Slider.nValue = 2;
  Slider.bDragging = true;
  wxImage Image = Render();
  EXPECT_EQ(PixelAt(Image, 10, 15), kTrack);
  EXPECT_EQ(PixelAt(Image, 54, 15), kTrack);
  EXPECT_EQ(PixelAt(Image, 55, 15), kThumb); // the cell from 45 to 67 of the track
  EXPECT_EQ(PixelAt(Image, 76, 15), kThumb);
  EXPECT_EQ(PixelAt(Image, 77, 15), kTrack);
  EXPECT_EQ(PixelAt(Image, 99, 19), kTrack);
  EXPECT_EQ(PixelAt(Image, 100, 15), *wxWHITE);

  // A 22-pixel cell has no room for a thumb with side borders of 12 and 12.
  Slider.SetImages(kTrackImage, kThumbImage, 12, 0, 12, 0);
  Image = Render();
  EXPECT_EQ(PixelAt(Image, 60, 15), kTrack);
  EXPECT_EQ(Slider.GetTrackBorder().nRight, 12);
  EXPECT_EQ(Slider.GetThumbBorder().nLeft, 12);
}

TEST_F(SliderTest, IdleDrawsOnlyTheHover) {
  struct Case {
    const char* pszName;
    bool bEnabled, bHover;
    wxColour Want;
  } const aCases[] = {
      {"idle", true, false, *wxWHITE},
      {"hover", true, true, kThumb},
      {"disabled", false, true, *wxWHITE},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    Slider.bEnabled = c.bEnabled;
    Slider.bHover = c.bHover;
    const wxImage Image = Render();
    EXPECT_EQ(PixelAt(Image, 10, 10), c.Want);
    EXPECT_EQ(PixelAt(Image, 99, 19), c.Want);
    EXPECT_EQ(PixelAt(Image, 9, 9), *wxWHITE);
  }
}
