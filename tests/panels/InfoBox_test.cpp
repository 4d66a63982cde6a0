#include "panels/InfoBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "panels/AddDeviceInfo.h"
#include "panels/BroadcastProgress.h"
#include "panels/DeleteDeviceInfo.h"
#include "panels/WalkTestTimer.h"
#include "comms/UnitStatus.h"
#include "tests/panels/InfoBoxTestSupport.h"

namespace {

TEST(InfoBoxText, NumbersGoInPlaceOfEachPercentU) {
  struct Case {
    const char* pszText;
    std::initializer_list<unsigned> Numbers;
    const char* pszWant;
  } const aCases[] = {
      {"Updated %u of %u", {2, 5}, "Updated 2 of 5"},
      {"Learning: %us left", {4294967295u}, "Learning: 4294967295s left"},
      {"100%% of %u", {7}, "100% of 7"},
      {"no numbers", {}, "no numbers"},
      // A translation with a stray or missing conversion reads no argument it was not given.
      {"%s and %d stay, %u", {3}, "%s and %d stay, 3"},
      {"%u %u %u", {1}, "1 %u %u"},
      {"ends in %", {1}, "ends in %"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    EXPECT_EQ(FillNumbers(wxString(c.pszText), c.Numbers), wxString(c.pszWant));
  }
  EXPECT_EQ(TranslateWithNumbers("%u device failed", {1}), wxString("1 device failed"));
}

TEST(InfoBoxToken, ShownPanelTakesATrueToken) {
  struct Case {
    bool bToken;
    bool bShown;
    bool bDraws;
    bool bTokenAfter;
  } const aCases[] = {
      {true, true, true, false},
      {true, false, false, true},
      {false, true, false, false},
      {false, false, false, false},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message() << "token " << c.bToken << " shown " << c.bShown);
    bool bToken = c.bToken;
    bool bActive = !c.bToken;
    EXPECT_EQ(TakePaintToken(bToken, c.bShown, bActive), c.bDraws);
    EXPECT_EQ(bToken, c.bTokenAfter);
    EXPECT_EQ(bActive, c.bToken);
  }
}

class InfoBoxTest : public PanelTest {};

TEST_F(InfoBoxTest, OnlyTheFirstShownPanelDraws) {
  const wxRect Rect(6, 20, 143, 80);
  AddDeviceInfo Learn;
  DeleteDeviceInfo Delete;
  Learn.SetRect(Rect);
  Delete.SetRect(Rect);
  Delete.SetState(DeleteDeviceInfo::State::SelectDevice);

  // A hidden panel first leaves the token to the next one.
  bool bToken = true;
  wxImage Image = RenderToImage(PaintWidth, PaintHeight, PaintBackground, [&](wxDC& Dc) {
    Learn.Paint(Dc, bToken);
    Delete.Paint(Dc, bToken);
  });
  EXPECT_FALSE(bToken);
  EXPECT_TRUE(Learn.bActive);
  EXPECT_TRUE(Delete.bActive);
  EXPECT_EQ(LeftmostWhiteColumn(Image, 0, PaintHeight) >= 0, true);
  EXPECT_EQ(Delete.GetStateText(), wxString("Select Device to Delete"));

  // Both shown: the first in the order draws, the second records that it had no token.
  Learn.SetState(AddDeviceInfo::State::SelectDevice);
  bToken = true;
  Image = RenderToImage(PaintWidth, PaintHeight, PaintBackground, [&](wxDC& Dc) {
    Learn.Paint(Dc, bToken);
    Delete.Paint(Dc, bToken);
  });
  EXPECT_TRUE(Learn.bActive);
  EXPECT_FALSE(Delete.bActive);
  EXPECT_EQ(FirstDifference(Image, ExpectedFace(Rect, SkinBorder{7, 7, 7, 7},
                                                "Select Device to Learn", wxPoint(10, 9), false)),
            wxPoint(-1, -1));

  // The walk-test panel first in the order takes the token from both.
  WalkTestTimer Walk;
  Walk.SetRect(Rect);
  Walk.SetState(WalkTestTimer::State::Confirm);
  bToken = true;
  RenderToImage(PaintWidth, PaintHeight, PaintBackground, [&](wxDC& Dc) {
    Walk.Paint(Dc, bToken);
    Learn.Paint(Dc, bToken);
    Delete.Paint(Dc, bToken);
  });
  EXPECT_TRUE(Walk.bActive);
  EXPECT_FALSE(Learn.bActive);
  EXPECT_FALSE(Delete.bActive);
}

// Each panel takes its text position from one skin rectangle: "infoboxtoptext" for the learn
// panel and the broadcast box, "walktesttoptext" for the delete and walk-test panels.
TEST_F(InfoBoxTest, TextPositionFollowsItsSkinKey) {
  const wxRect Rect(6, 20, 143, 150);
  struct Row {
    const char* pszPanel;
    std::function<wxImage()> Paint;
    const char* pszKey;
  } const aRows[] = {
      {"learn",
       [&] {
         AddDeviceInfo Panel;
         Panel.SetRect(Rect);
         Panel.SetState(AddDeviceInfo::State::SelectDevice);
         return PaintPanel(Panel);
       },
       "infoboxtoptext"},
      {"delete",
       [&] {
         DeleteDeviceInfo Panel;
         Panel.SetRect(Rect);
         Panel.SetState(DeleteDeviceInfo::State::SelectDevice);
         return PaintPanel(Panel);
       },
       "walktesttoptext"},
      {"walk test",
       [&] {
         WalkTestTimer Panel;
         Panel.SetRect(Rect);
         Panel.SetState(WalkTestTimer::State::Confirm);
         return PaintPanel(Panel);
       },
       "walktesttoptext"},
      {"broadcast",
       [&] {
         BroadcastProgressBox Box;
         Box.SetRect(Rect);
         uint8_t aPayload[UnitStatus::SystemPayloadLength] = {};
         aPayload[6] = 1;
         aPayload[10] = 0x03;
         UnitStatus Record;
         Record.InitSystem(nullptr, ADateTime(), aPayload);
         Box.Update(Record);
         return PaintPanel(Box);
       },
       "infoboxtoptext"},
  };
  const char* const aKeys[] = {"infoboxtoptext", "walktesttoptext"};
  for (const Row& r : aRows) {
    const int nDefault = LeftmostWhiteColumn(r.Paint(), Rect.y, Rect.y + 30);
    ASSERT_GE(nDefault, Rect.x + 10) << r.pszPanel;
    for (const char* pszKey : aKeys) {
      SCOPED_TRACE(testing::Message() << r.pszPanel << " with " << pszKey);
      Setting((std::string(pszKey) + "rectleft").c_str(), "20");
      const int nMoved = LeftmostWhiteColumn(r.Paint(), Rect.y, Rect.y + 30);
      Setting((std::string(pszKey) + "rectleft").c_str(), nullptr);
      EXPECT_EQ(nMoved - nDefault, std::string(pszKey) == r.pszKey ? 10 : 0);
    }
  }
}

// A state text wider than its panel goes on to a second line instead of past the right edge,
// and keeps every word.
TEST_F(InfoBoxTest, LongStateTextsWrapInsideThePanel) {
  const wxRect Rect(6, 20, 110, 80);
  AddDeviceInfo Learn;
  DeleteDeviceInfo Delete;
  Learn.SetRect(Rect);
  Delete.SetRect(Rect);
  Learn.SetState(AddDeviceInfo::State::SelectDevice);
  Delete.SetState(DeleteDeviceInfo::State::SelectDevice);
  const std::pair<const char*, wxImage> aRows[] = {{"learn", PaintPanel(Learn)},
                                                   {"delete", PaintPanel(Delete)}};
  for (const auto& [pszPanel, Image] : aRows) {
    SCOPED_TRACE(pszPanel);
    int nRight = -1, nBottom = -1;
    for (int x = 0; x < Image.GetWidth(); x++)
      for (int y = Rect.y; y < Rect.y + Rect.height; y++)
        if (Image.GetRed(x, y) > 200 && Image.GetGreen(x, y) > 200 && Image.GetBlue(x, y) > 200) {
          nRight = std::max(nRight, x);
          nBottom = std::max(nBottom, y);
        }
    ASSERT_GE(nRight, 0) << "no text drawn";
    EXPECT_LT(nRight, Rect.x + Rect.width - 10);
    // The first line's text stands within its first 16 pixels; a second line reaches below.
    EXPECT_GT(nBottom, Rect.y + 9 + 16);
  }
}

// With larger desktop text a one-line state text grows past its panel's edge: it is drawn at
// a size that keeps it inside, while at the default size it is the plain line.
TEST_F(InfoBoxTest, OneLineStateTextsShrinkToThePanelWithLargerText) {
  const wxRect Rect(6, 20, 143, 80); // the side bar's panel place
  const auto RightmostText = [&](const wxImage& Image) {
    int nRight = -1;
    for (int x = 0; x < Image.GetWidth(); x++)
      for (int y = Rect.y; y < Rect.y + 30; y++)
        if (Image.GetRed(x, y) > 200 && Image.GetGreen(x, y) > 200 && Image.GetBlue(x, y) > 200)
          nRight = std::max(nRight, x);
    return nRight;
  };
  struct Case {
    const char* pszFontSize;
    int nState;
  } const aCases[] = {
      {"8", 1},
      {"8", 3}, // the default: "Enter Walk Test?", "Entering Walktest" and its count
      {"12", 1},
      {"16", 3}, // 1.5 and 2 times as large
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.pszFontSize << " points, state " << c.nState);
    Setting("infoboxfontsize", c.pszFontSize);
    WalkTestTimer Walk;
    Walk.SetRect(Rect);
    Walk.SetState(static_cast<WalkTestTimer::State>(c.nState));
    const int nRight = RightmostText(PaintPanel(Walk));
    ASSERT_GE(nRight, 0) << "no text drawn";
    EXPECT_LT(nRight, Rect.x + Rect.width - 9);
  }
  // The default size draws the panel's own font, unshrunk.
  Setting("infoboxfontsize", "8");
  const wxImage Plain = RenderToImage(PaintWidth, PaintHeight, PaintBackground, [&](wxDC& Dc) {
    DrawInfoBoxText(Dc, MakeInfoBoxFont(), InfoBoxTextColour(), "Enter Walk Test?",
                    wxPoint(Rect.x + 10, Rect.y + 9));
  });
  const wxImage Fitted = RenderToImage(PaintWidth, PaintHeight, PaintBackground, [&](wxDC& Dc) {
    DrawInfoBoxLine(Dc, MakeInfoBoxFont(), InfoBoxTextColour(), "Enter Walk Test?",
                    wxPoint(Rect.x + 10, Rect.y + 9), Rect.width - 20);
  });
  EXPECT_EQ(memcmp(Plain.GetData(), Fitted.GetData(), PaintWidth * PaintHeight * 3), 0);
}

// The walk test takes mouse points only while it is on the screen; the delete panel's buttons
// follow the pointer even when another panel had the paint.
TEST_F(InfoBoxTest, OnlyTheWalkTestDropsPointsWhileNotOnTheScreen) {
  const wxRect Rect(5, 5, 143, 150);
  DeleteDeviceInfo Delete;
  WalkTestTimer Walk;
  Delete.SetRect(Rect);
  Walk.SetRect(Rect);
  Delete.SetState(DeleteDeviceInfo::State::ConfirmAndStay);
  Walk.SetState(WalkTestTimer::State::Confirm);
  const auto Hover = [](auto& Panel) {
    bool bToken = true;
    PaintPanel(Panel, bToken); // places the buttons
    bToken = false;
    PaintPanel(Panel, bToken); // another panel had the paint
    const wxPoint Point = CentreOf(Panel.GetTickButton().GetRect());
    Panel.OnMotionForwarder(nullptr, Point, &Panel);
    return Panel.GetTickButton().GetStateMachine().GetRequestedState();
  };
  EXPECT_EQ(Hover(Delete), ButtonControlBase::StateHover);
  EXPECT_EQ(Hover(Walk), ButtonControlBase::StateNormal);
}

} // namespace
