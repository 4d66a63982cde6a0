#include "panels/DeleteDeviceInfo.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/panels/InfoBoxTestSupport.h"

namespace {

class DeleteDeviceInfoTest : public PanelTest {
protected:
  const wxRect Rect{6, 20, 143, 80};
  const SkinBorder Border{7, 7, 7, 7};
};

TEST_F(DeleteDeviceInfoTest, EachStateDrawsItsTextAndTheConfirmingStatesTheirButtons) {
  struct Case {
    int nState;
    const char* pszText;
    bool bButtons;
  } const aCases[] = {
      {1, "Select Device to Delete", false},
      {3, "Are you sure?", true},
      {4, "Device Not Learned", false},
      {5, "Are you sure?", true}, // looks like state 3; only the owner's answer differs
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.nState);
    DeleteDeviceInfo Panel;
    Panel.SetRect(Rect);
    Panel.SetState(c.nState);
    bool bToken = true;
    const wxImage Image = PaintPanel(Panel, bToken);
    EXPECT_FALSE(bToken);
    EXPECT_EQ(Panel.GetStateText(), wxString(c.pszText));
    EXPECT_EQ(
        FirstDifference(Image, ExpectedFace(Rect, Border, c.pszText, wxPoint(10, 9), c.bButtons)),
        wxPoint(-1, -1));
  }
}

TEST_F(DeleteDeviceInfoTest, ClicksSendActionsOnlyFromTheActiveConfirmingPanel) {
  enum Where { OnTick, OnCross, Between };
  struct Case {
    const char* pszName;
    int nState;
    bool bToken; // the token the panel is offered at its paint
    Where where;
    std::vector<int> aWant;
  } const aCases[] = {
      {"confirm in state 3", 3, true, OnTick, {8}},
      {"cancel in state 3", 3, true, OnCross, {9}},
      {"confirm in state 5", 5, true, OnTick, {8}},
      {"cancel in state 5", 5, true, OnCross, {9}},
      {"between the buttons", 3, true, Between, {}},
      {"buttons not shown in state 1", 1, true, OnTick, {}},
      {"buttons not shown in state 4", 4, true, OnCross, {}},
      {"token taken by an earlier panel", 5, false, OnTick, {}},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    DeleteDeviceInfo Panel;
    Panel.nConfirmAction = 8;
    Panel.nCancelAction = 9;
    Log.aEntries.clear();
    Panel.AddListener(MessageLog::Record, &Log);
    Panel.SetRect(Rect);
    Panel.SetState(c.nState);
    bool bToken = c.bToken;
    const wxImage Image = PaintPanel(Panel, bToken);
    EXPECT_EQ(Panel.bActive, c.bToken);
    if (!c.bToken) {
      EXPECT_EQ(FirstDifference(Image, Blank()), wxPoint(-1, -1));
    }
    const wxPoint aPoints[] = {CentreOf(wxRect(Rect.x + 78, Rect.y + 35, 32, 32)),
                               CentreOf(wxRect(Rect.x + 34, Rect.y + 35, 32, 32)),
                               wxPoint(Rect.x + 70, Rect.y + 50)};
    Click(Panel, aPoints[c.where]);
    EXPECT_EQ(Actions(), c.aWant);
    for (const MessageLog::Entry& e : Log.aEntries)
      EXPECT_EQ(e.pOwner, &Panel);
  }
}

TEST_F(DeleteDeviceInfoTest, HiddenPanelSendsNothingEvenAfterAnActivePaint) {
  DeleteDeviceInfo Panel;
  Panel.nConfirmAction = 8;
  Panel.AddListener(MessageLog::Record, &Log);
  Panel.SetRect(Rect);
  Panel.SetState(3);
  PaintPanel(Panel);
  Panel.SetState(0);
  EXPECT_FALSE(Panel.bShown);
  Click(Panel, CentreOf(Panel.GetTickButton().GetRect()));
  EXPECT_TRUE(Log.aEntries.empty());
}

// An action value equal to the other button's id must not make one click send two actions.
TEST_F(DeleteDeviceInfoTest, ActionValueEqualToTheCrossIdSendsOneAction) {
  DeleteDeviceInfo Panel;
  Panel.nConfirmAction = InfoBoxCrossButtonId;
  Panel.nCancelAction = 9;
  Panel.AddListener(MessageLog::Record, &Log);
  Panel.SetRect(Rect);
  Panel.SetState(3);
  PaintPanel(Panel);
  Click(Panel, CentreOf(Panel.GetTickButton().GetRect()));
  EXPECT_EQ(Actions(), std::vector<int>{InfoBoxCrossButtonId});
}

TEST_F(DeleteDeviceInfoTest, ReadsTheDeviceAttributeBorder) {
  Setting("deviceattributesborderleft", "3");
  Setting("deviceattributesbordertop", "3");
  Setting("deviceattributesborderright", "3");
  Setting("deviceattributesborderbottom", "3");
  DeleteDeviceInfo Panel;
  Panel.SetRect(Rect);
  Panel.SetState(1);
  // The two borders give different frames, so the comparison below tells them apart.
  ASSERT_NE(FirstDifference(ExpectedFace(Rect, Border, "x", wxPoint(10, 9), false),
                            ExpectedFace(Rect, SkinBorder{3, 3, 3, 3}, "x", wxPoint(10, 9), false)),
            wxPoint(-1, -1));
  EXPECT_EQ(FirstDifference(PaintPanel(Panel),
                            ExpectedFace(Rect, SkinBorder{3, 3, 3, 3}, "Select Device to Delete",
                                         wxPoint(10, 9), false)),
            wxPoint(-1, -1));
}

} // namespace
