/*
 * Tests the panel that asks before a device is deleted: the text and buttons of each state, the
 * actions its clicks send and the skin border it uses. Each case builds a panel, sets its
 * rectangle and state and paints it with a token, then compares the picture with one from
 * ExpectedFace or clicks and reads the shared log. The tick and cross answer only in the two
 * confirming states, and only while the panel is shown and was given the token.
 */
#include "panels/DeleteDeviceInfo.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/panels/InfoBoxTestSupport.h"

namespace {

using State = DeleteDeviceInfo::State;

class DeleteDeviceInfoTest : public PanelTest {
protected:
  const wxRect Rect{6, 20, 143, 80};
  // The border expected as long as no setting overrides it; the last test replaces it with 3 on
  // each side.
  const SkinBorder Border{7, 7, 7, 7};
};

TEST_F(DeleteDeviceInfoTest, EachStateDrawsItsTextAndTheConfirmingStatesTheirButtons) {
  struct Case {
    State nState;
    const char* pszText;
    bool bButtons;
  } const aCases[] = {
      {State::SelectDevice, "Select Device to Delete", false},
      {State::ConfirmAndStay, "Are you sure?", true},
      {State::NotLearned, "Device Not Learned", false},
      {State::ConfirmAndClose, "Are you sure?", true}, // looks like the other; only the owner's
                                                       // answer differs
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(static_cast<int>(c.nState));
    DeleteDeviceInfo Panel;
    Panel.SetRect(Rect);
    Panel.SetState(c.nState);
    bool bToken = true;
    const wxImage Image = PaintPanel(Panel, bToken);
    // Every visible state takes the token, including those without buttons.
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
    State nState;
    bool bToken; // the token the panel is offered at its paint
    Where where;
    // 8 and 9 are the values of DeleteConfirm and DeleteCancel, which the test assigns to the
    // panel below.
    std::vector<int> aWant;
  } const aCases[] = {
      {"confirm in state 3", State::ConfirmAndStay, true, OnTick, {8}},
      {"cancel in state 3", State::ConfirmAndStay, true, OnCross, {9}},
      {"confirm in state 5", State::ConfirmAndClose, true, OnTick, {8}},
      {"cancel in state 5", State::ConfirmAndClose, true, OnCross, {9}},
      {"between the buttons", State::ConfirmAndStay, true, Between, {}},
      {"buttons not shown in state 1", State::SelectDevice, true, OnTick, {}},
      {"buttons not shown in state 4", State::NotLearned, true, OnCross, {}},
      {"token taken by an earlier panel", State::ConfirmAndClose, false, OnTick, {}},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    DeleteDeviceInfo Panel;
    Panel.nConfirmAction = PanelAction::DeleteConfirm;
    Panel.nCancelAction = PanelAction::DeleteCancel;
    Log.aEntries.clear();
    Panel.AddListener(MessageLog::Record, &Log);
    Panel.SetRect(Rect);
    Panel.SetState(c.nState);
    bool bToken = c.bToken;
    const wxImage Image = PaintPanel(Panel, bToken);
    EXPECT_EQ(Panel.bActive, c.bToken);
    // A panel refused the token draws nothing at all, even though its state is a visible one.
    if (!c.bToken) {
      EXPECT_EQ(FirstDifference(Image, Blank()), wxPoint(-1, -1));
    }
    // Worked out from the panel's corner, because some cases never draw the buttons. The tick
    // covers x from 84 to 115 and the cross from 40 to 71, so the third point, at x = 76, falls in
    // the gap.
    const wxPoint aPoints[] = {CentreOf(wxRect(Rect.x + 78, Rect.y + 35, 32, 32)),
                               CentreOf(wxRect(Rect.x + 34, Rect.y + 35, 32, 32)),
                               wxPoint(Rect.x + 70, Rect.y + 50)};
    Click(Panel, aPoints[c.where]);
    EXPECT_EQ(Actions(), c.aWant);
    // The listener must see the panel as the sender, not the button inside it.
    for (const MessageLog::Entry& e : Log.aEntries)
      EXPECT_EQ(e.pOwner, &Panel);
  }
}

TEST_F(DeleteDeviceInfoTest, HiddenPanelSendsNothingEvenAfterAnActivePaint) {
  DeleteDeviceInfo Panel;
  Panel.nConfirmAction = PanelAction::DeleteConfirm;
  Panel.AddListener(MessageLog::Record, &Log);
  Panel.SetRect(Rect);
  Panel.SetState(State::ConfirmAndStay);
  // This paint makes the panel active and gives the tick its rectangle, so the click below hits
  // the right place and only the hiding can stop it.
  PaintPanel(Panel);
  Panel.SetState(State::Hidden);
  EXPECT_FALSE(Panel.bShown);
  Click(Panel, CentreOf(Panel.GetTickButton().GetRect()));
  EXPECT_TRUE(Log.aEntries.empty());
}

// An action value equal to the other button's id must not make one click send two actions.
TEST_F(DeleteDeviceInfoTest, ActionValueEqualToTheCrossIdSendsOneAction) {
  DeleteDeviceInfo Panel;
  // The outgoing message carries the action as its id. If the panel took that id for a click on
  // the cross, DeleteCancel would follow and the log would hold two entries.
  Panel.nConfirmAction = static_cast<PanelAction>(InfoBoxCrossButtonId);
  Panel.nCancelAction = PanelAction::DeleteCancel;
  Panel.AddListener(MessageLog::Record, &Log);
  Panel.SetRect(Rect);
  Panel.SetState(State::ConfirmAndStay);
  PaintPanel(Panel);
  Click(Panel, CentreOf(Panel.GetTickButton().GetRect()));
  EXPECT_EQ(Actions(), std::vector<int>{InfoBoxCrossButtonId});
}

TEST_F(DeleteDeviceInfoTest, ReadsTheDeviceAttributeBorder) {
  // Written before the panel is built, so the values are in place whenever the panel reads them.
  Setting("deviceattributesborderleft", "3");
  Setting("deviceattributesbordertop", "3");
  Setting("deviceattributesborderright", "3");
  Setting("deviceattributesborderbottom", "3");
  DeleteDeviceInfo Panel;
  Panel.SetRect(Rect);
  Panel.SetState(State::SelectDevice);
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
