/*
 * Checks the walk test timer panel: its state changes, the share of segments lit for a time, what
 * it paints and when its buttons act. The panels and the tests share one global record,
 * WalkTestSegments. Loading the segment settings sets its counts, constructing a panel reads the
 * strips' places and sizes into it, and SetTime recounts the lit lengths that painting then uses.
 * Settings must therefore be in place before a panel is constructed, and a panel must be painted
 * before its buttons can be clicked.
 */
#include "panels/WalkTestTimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tests/panels/InfoBoxTestSupport.h"

namespace {

// Neither colour has any green, so the countdown test can tell the white number from both by its
// green value.
const wxColour Dark(0, 0, 80);
const wxColour Lit(255, 0, 0);

wxRect StripAsRect(const WalkTestStrip& Strip) {
  return wxRect(Strip.x, Strip.y, Strip.nWidth, Strip.nHeight);
}

// Reloads the segment settings before each test, because the global record outlives a test and a
// lit count left behind would change what SetTime returns.
class WalkTestTimerTest : public PanelTest {
protected:
  void SetUp() override {
    PanelTest::SetUp();
    LoadWalkTestSegmentSettings();
  }

  // Timer pictures as large as the default rectangles, so every strip lies inside them.
  static void UseSolidTimerPictures() {
    // The right strip ends at 114 + 15 = 129 across and the bottom strip at 43 + 15 = 58 down, so
    // this size just holds the ring.
    ReplaceImage("Walk Test LED's OFF", SolidBitmap(129, 58, Dark));
    ReplaceImage("Walk Test LED's ON", SolidBitmap(129, 58, Lit));
  }

  // The width leaves the same margin on both sides of the timer: 7 + 129 + 7 = 143.
  const wxRect Rect{5, 5, 143, 150};
  // Where the timer lands: the panel's corner plus the default timer place (7, 85).
  const wxPoint Timer{5 + 7, 5 + 85};
};

TEST_F(WalkTestTimerTest, StartUpSetsTheSegmentConstants) {
  // Wrong values go in first, so that the checks below prove the load writes these fields and does
  // not merely find them right.
  WalkTestSegments.nTotal = 3;
  WalkTestSegments.nFullTime = 0;
  WalkTestSegments.nLitCount = 9;
  LoadWalkTestSegmentSettings();
  const WalkTestSegmentRecord& s = WalkTestSegments;
  EXPECT_EQ(s.nTopCount, 10u);
  EXPECT_EQ(s.nSideCount, 3u);
  // Both long and both short sides count: 2 * (10 + 3) = 26.
  EXPECT_EQ(s.nTotal, 26u);
  EXPECT_EQ(s.nTopLength, 10u);
  EXPECT_EQ(s.nSideLength, 10u);
  EXPECT_EQ(s.nFullTime, 120u);
  EXPECT_EQ(s.nLitCount, 0u);
}

TEST_F(WalkTestTimerTest, SetTimeMovesBetweenStates) {
  struct Case {
    const char* pszName;
    int nState;
    uint32_t nTime;
    bool bReturns;
    int nStateAfter;
  } const aCases[] = {
      {"hidden, a time shows it enabled", 0, 40, true, 5},
      {"hidden, no time", 0, 0, false, 0},
      {"leaving, time still running", 4, 7, false, 4},
      {"leaving, time reaches 0", 4, 0, true, 0},
      {"confirming ignores the time", 1, 9, false, 1},
      {"entering ignores the time", 3, 9, false, 3},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    // A fresh load per case puts the lit count back to 0, which the check at the end of the loop
    // relies on.
    LoadWalkTestSegmentSettings();
    WalkTestTimer Panel;
    Panel.SetState(static_cast<WalkTestTimer::State>(c.nState));
    EXPECT_EQ(Panel.SetTime(c.nTime), c.bReturns);
    EXPECT_EQ(static_cast<int>(Panel.GetState()), c.nStateAfter);
    EXPECT_EQ(Panel.bShown, c.nStateAfter != 0);
    // The time is stored even in the states that otherwise ignore it.
    EXPECT_EQ(Panel.nTime, c.nTime);
    // Showing itself is not a recount.
    EXPECT_EQ(WalkTestSegments.nLitCount, 0u);
    // 98 is the width the constructor read. A recount would have replaced it with a multiple of
    // the segment length, 10.
    EXPECT_EQ(WalkTestSegments.Top.nWidth, 98);
  }
}

TEST_F(WalkTestTimerTest, SetStateReportsAChangeAndConfirmingIsStateOne) {
  WalkTestTimer Panel;
  // A new panel starts hidden, so asking for that state again is no change.
  EXPECT_FALSE(Panel.SetState(WalkTestTimer::State::Hidden));
  EXPECT_TRUE(Panel.SetState(WalkTestTimer::State::Confirm));
  EXPECT_TRUE(Panel.IsConfirming());
  EXPECT_FALSE(Panel.SetState(WalkTestTimer::State::Confirm));
  EXPECT_TRUE(Panel.SetState(WalkTestTimer::State::Entering));
  EXPECT_FALSE(Panel.IsConfirming());
}

TEST_F(WalkTestTimerTest, TimeSetsTheLitSegmentsClockwise) {
  struct Case {
    uint32_t nTime;
    bool bReturns;
    uint32_t nLit;
    int nTop, nRight, nBottom, nBottomShift, nLeft, nLeftShift;
    uint32_t nCountdown;
  } const aCases[] = {
      {120, true, 26, 100, 30, 100, 0, 30, 0, 60},  // full ring, no shifts
      {120, false, 26, 100, 30, 100, 0, 30, 0, 60}, // same count: no repaint needed
      {1, true, 1, 10, 0, 0, 0, 0, 0, 1},           // bottom and left shifts unchanged
      {0, true, 0, 0, 0, 0, 0, 0, 0, 0},
      {57, true, 13, 100, 30, 0, 100, 0, 10, 29},
      {58, false, 13, 100, 30, 0, 100, 0, 10, 29},
      {61, true, 14, 100, 30, 10, 90, 0, 10, 31},   // the bottom's lit part ends at its right
      {110, true, 24, 100, 30, 100, 0, 10, 20, 55}, // the left's lit part ends at its bottom
      {45, true, 10, 100, 0, 0, 0, 0, 20, 23},      // shifts kept from the last count
      // Beyond the full time every segment is lit and no strip grows past the ring.
      {500, true, 26, 100, 30, 100, 0, 30, 0, 250},
      {0xFFFFFFFFu, false, 26, 100, 30, 100, 0, 30, 0, 2147483648u},
  };
  WalkTestTimer Panel;
  Panel.SetState(WalkTestTimer::State::Enabled);
  // The rows run in order on one panel and can't be shuffled: the return value tells whether the
  // lit count differs from the row before, and shifts may be left over from it. The lit count is
  // the time's share of 26 segments, rounded up: 57 * 26 / 120 = 12.35 gives 13, and 58 gives
  // 12.57, also 13, hence no repaint.
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.nTime);
    EXPECT_EQ(Panel.SetTime(c.nTime), c.bReturns);
    const WalkTestSegmentRecord& s = WalkTestSegments;
    EXPECT_EQ(s.nLitCount, c.nLit);
    EXPECT_EQ(s.Top.nWidth, c.nTop);
    EXPECT_EQ(s.Right.nHeight, c.nRight);
    EXPECT_EQ(s.Bottom.nWidth, c.nBottom);
    EXPECT_EQ(s.nBottomShift, c.nBottomShift);
    EXPECT_EQ(s.Left.nHeight, c.nLeft);
    EXPECT_EQ(s.nLeftShift, c.nLeftShift);
    // The countdown is half the time, rounded up: 57 gives 29. The largest time gives 2147483648,
    // so the rounding must not wrap around in 32 bits.
    EXPECT_EQ(Panel.GetCountdown(), c.nCountdown);
    // Thicknesses and places stay those the constructor read.
    EXPECT_EQ(wxRect(s.Top.x, s.Top.y, 0, s.Top.nHeight), wxRect(15, 0, 0, 15));
    EXPECT_EQ(wxRect(s.Bottom.x, s.Bottom.y, 0, s.Bottom.nHeight), wxRect(15, 43, 0, 15));
    EXPECT_EQ(wxRect(s.Left.x, s.Left.y, s.Left.nWidth, 0), wxRect(0, 15, 15, 0));
  }
}

TEST_F(WalkTestTimerTest, LitStripsAreDrawnOverTheTimer) {
  UseSolidTimerPictures();
  struct Probe {
    int x, y; // from the timer's top-left corner
    bool bLit;
  };
  struct Case {
    uint32_t nTime;
    std::vector<Probe> aProbes;
  } const aCases[] = {
      {120,
       {{20, 7, true},
        {110, 7, true},
        {120, 30, true},
        {20, 50, true},
        {110, 50, true},
        {7, 30, true}}},
      {1, {{20, 7, true}, {30, 7, false}, {120, 30, false}, {7, 30, false}}},
      // Lit 14: one bottom segment, at the bottom strip's right end.
      {61, {{110, 7, true}, {120, 40, true}, {110, 50, true}, {100, 50, false}, {7, 30, false}}},
      // Lit 24: one left segment, at the left strip's bottom end.
      {110, {{20, 50, true}, {7, 40, true}, {7, 20, false}}},
  };
  WalkTestTimer Panel;
  Panel.SetRect(Rect);
  Panel.SetState(WalkTestTimer::State::Enabled);
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.nTime);
    Panel.SetTime(c.nTime);
    const wxImage Image = PaintPanel(Panel);
    // The probes sit to either side of a lit part's edge. At time 61 the bottom's lit part starts
    // at 15 + 90 = 105 and is 10 wide, so x = 110 is lit and x = 100 is dark. At 110 the left's
    // runs from y = 15 + 20 = 35 to 45, so 40 is lit and 20 is dark.
    for (const Probe& p : c.aProbes) {
      SCOPED_TRACE(testing::Message() << "at " << p.x << ", " << p.y);
      EXPECT_EQ(PixelAt(Image, Timer.x + p.x, Timer.y + p.y), p.bLit ? Lit : Dark);
    }
  }
}

TEST_F(WalkTestTimerTest, CountdownIsCentredInTheTimer) {
  UseSolidTimerPictures();
  WalkTestTimer Panel;
  Panel.SetRect(Rect);
  Panel.SetState(WalkTestTimer::State::Enabled);
  Panel.SetTime(118); // every segment lit: the white number stands on red
  ASSERT_EQ(Panel.GetCountdown(), 59u);
  const wxImage Image = PaintPanel(Panel);
  // The bounds start inside out, so the first white pixel found sets all four.
  int nLeft = 1000, nRight = -1, nTop = 1000, nBottom = -1;
  for (int y = Timer.y; y < Timer.y + 56; y++)
    for (int x = Timer.x; x < Timer.x + 128; x++)
      if (Image.GetRed(x, y) > 200 && Image.GetGreen(x, y) > 200) {
        nLeft = std::min(nLeft, x);
        nRight = std::max(nRight, x);
        nTop = std::min(nTop, y);
        nBottom = std::max(nBottom, y);
      }
  // Without this stop, a missing number would show up only as a puzzling centre worked out from
  // the starting bounds.
  ASSERT_GE(nRight, 0) << "no countdown drawn";
  // The few pixels of slack allow for the shapes of the digits and for halving in whole numbers.
  EXPECT_LE(std::abs((nLeft + nRight) / 2 - (Timer.x + 64)), 2);
  EXPECT_LE(std::abs((nTop + nBottom) / 2 - (Timer.y + 28)), 3);
}

TEST_F(WalkTestTimerTest, EachStateDrawsItsFace) {
  struct Case {
    int nState;
    const char* pszText;
    bool bButtons;
  } const aCases[] = {
      {1, "Enter Walk Test?", true},
      {3, "Entering Walktest", false},
      {4, "Leaving Walktest", false},
      {5, "Walk Test Enabled", false},
  };
  // With the shipped pictures, which fill the default timer rectangle.
  const wxImage Empty = RenderToImage(PaintWidth, PaintHeight, PaintBackground, [&](wxDC& Dc) {
    DrawInfoBoxBackground(Dc, Rect, SkinBorder{7, 7, 7, 7});
  });
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.nState);
    WalkTestTimer Panel;
    Panel.SetRect(Rect);
    Panel.nRemaining = 7;
    Panel.SetState(static_cast<WalkTestTimer::State>(c.nState));
    bool bToken = true;
    const wxImage Image = PaintPanel(Panel, bToken);
    // The panel takes the token while painting and hands it back cleared.
    EXPECT_FALSE(bToken);
    EXPECT_EQ(Panel.GetStateText(), wxString(c.pszText));
    EXPECT_GE(LeftmostWhiteColumn(Image, Rect.y + 9, Rect.y + 24), Rect.x + 10);
    // The timer: the shipped picture's first dark light of the top strip.
    EXPECT_NE(PixelAt(Image, Timer.x + 20, Timer.y + 7), PixelAt(Empty, Timer.x + 20, Timer.y + 7));
    // Buttons are 32 pixels square, so 16 from the corner is the middle.
    const wxPoint Tick(Rect.x + 78 + 16, Rect.y + 35 + 16);
    const wxPoint Cross(Rect.x + 34 + 16, Rect.y + 35 + 16);
    // This works both ways: the picture must differ from the bare background where buttons belong,
    // and must match it where they don't.
    EXPECT_EQ(PixelAt(Image, Tick.x, Tick.y) != PixelAt(Empty, Tick.x, Tick.y), c.bButtons);
    EXPECT_EQ(PixelAt(Image, Cross.x, Cross.y) != PixelAt(Empty, Cross.x, Cross.y), c.bButtons);
  }
  WalkTestTimer Entering;
  Entering.SetRect(Rect);
  Entering.nRemaining = 7;
  Entering.SetState(WalkTestTimer::State::Entering);
  const wxImage Image = PaintPanel(Entering);
  EXPECT_EQ(Entering.GetSecondLine(), wxString("Devices Remaining: 7"));
  EXPECT_GE(LeftmostWhiteColumn(Image, Rect.y + 26, Rect.y + 42), Rect.x + 10);
}

TEST_F(WalkTestTimerTest, ButtonsActOnlyWhileConfirmingWithTheToken) {
  enum Where { OnTick, OnCross };
  struct Case {
    const char* pszName;
    int nState;
    int nStateAtClick;
    bool bToken;
    Where where;
    std::vector<int> aWant;
  } const aCases[] = {
      {"confirm", 1, 1, true, OnTick, {4}},
      {"cancel", 1, 1, true, OnCross, {5}},
      {"no token at the last paint", 1, 1, false, OnTick, {}},
      {"entering", 1, 3, true, OnTick, {}},
      {"leaving", 1, 4, true, OnCross, {}},
      {"enabled", 1, 5, true, OnTick, {}},
      {"hidden", 1, 0, true, OnTick, {}},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    WalkTestTimer Panel;
    Panel.nConfirmAction = PanelAction::WalkTestConfirm;
    Panel.nCancelAction = PanelAction::WalkTestCancel;
    // The log belongs to the fixture, so entries of the case before would count as this one's.
    Log.aEntries.clear();
    Panel.AddListener(MessageLog::Record, &Log);
    Panel.SetRect(Rect);
    Panel.SetState(static_cast<WalkTestTimer::State>(c.nState));
    bool bToken = true;
    PaintPanel(Panel, bToken); // the buttons are placed where they were last drawn
    if (!c.bToken) {
      // A second paint without the token follows a good one, which shows that the last paint
      // decides.
      bToken = false;
      PaintPanel(Panel, bToken);
    }
    // The state changes after painting, so the buttons keep their places and only the state can
    // make the panel refuse the click.
    Panel.SetState(static_cast<WalkTestTimer::State>(c.nStateAtClick));
    const ButtonControl& Button =
        c.where == OnTick ? Panel.GetTickButton() : Panel.GetCrossButton();
    // An empty button would let the cases that expect no action pass without testing anything.
    ASSERT_EQ(Button.GetRect().GetSize(), wxSize(32, 32));
    Click(Panel, CentreOf(Button.GetRect()));
    EXPECT_EQ(Actions(), c.aWant);
    // Mouse input that the panel does not take leaves the buttons alone.
    if (!c.bToken || c.nStateAtClick == 0) {
      EXPECT_EQ(Button.GetStateMachine().GetRequestedState(), ButtonControlBase::StateNormal);
    }
  }
}

TEST_F(WalkTestTimerTest, EachStripHasASkinKeyOfItsOwn) {
  // Each key changes a different field of a different strip. The other fields keep their defaults,
  // so a key read for the wrong strip would show in two checks.
  Setting("walktesttimertoprectleft", "20");
  Setting("walktesttimerrightrecttop", "17");
  Setting("walktesttimerbottomrectheight", "12");
  Setting("walktesttimerleftrectwidth", "11");
  WalkTestTimer Panel;
  const WalkTestSegmentRecord& s = WalkTestSegments;
  EXPECT_EQ(StripAsRect(s.Top), wxRect(20, 0, 98, 15));
  EXPECT_EQ(StripAsRect(s.Right), wxRect(114, 17, 15, 28));
  EXPECT_EQ(StripAsRect(s.Bottom), wxRect(15, 43, 98, 12));
  EXPECT_EQ(StripAsRect(s.Left), wxRect(0, 15, 11, 28));
}

} // namespace
