/*
 * Drives an AddDeviceInfo box through its states and checks what it draws, what it remembers and
 * how it takes clicks. SetState decides whether the box is shown and which state was the previous
 * one; painting then gives a picture that is compared with an expected face. The buttons have
 * places inside the box, but clicks on them must send nothing in any of the five shown states.
 */
#include "panels/AddDeviceInfo.h"

#include <gtest/gtest.h>

#include "tests/panels/InfoBoxTestSupport.h"

namespace {

using State = AddDeviceInfo::State;

class AddDeviceInfoTest : public PanelTest {
protected:
  const wxRect Rect{6, 20, 143, 80};
  const SkinBorder Border{7, 7, 7, 7};
};

TEST_F(AddDeviceInfoTest, EachStateDrawsItsTextOverTheBackgroundWithoutButtons) {
  struct Case {
    State nState;
    unsigned nSeconds;
    const char* pszText;
  } const aCases[] = {
      {State::SelectDevice, 0, "Select Device to Learn"},
      {State::Learning, 25, "Learning: 25s left"},
      {State::Learning, 300, "Learning: 44s left"}, // only the low 8 bits are kept
      {State::Learning, 0, "Learning: 0s left"},    // a countdown at 0 still shows
      {State::DeviceLearned, 0, "Device Already Learned"},
      {State::KeyfobLearned, 0, "Keyfob already learned"},
      {State::AlreadyLearning, 0, "Already Learning"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    AddDeviceInfo Panel;
    Panel.SetRect(Rect);
    Panel.SetSecondsLeft(c.nSeconds);
    Panel.SetState(c.nState);
    // Starts true so that the false expected below can come only from the paint.
    bool bToken = true;
    const wxImage Image = PaintPanel(Panel, bToken);
    EXPECT_FALSE(bToken);
    EXPECT_TRUE(Panel.bShown);
    EXPECT_TRUE(Panel.bActive);
    EXPECT_EQ(Panel.GetStateText(), wxString(c.pszText));
    // The whole picture is compared; (-1, -1) means that no pixel differs.
    EXPECT_EQ(FirstDifference(Image, ExpectedFace(Rect, Border, c.pszText, wxPoint(10, 9), false)),
              wxPoint(-1, -1));
  }
}

TEST_F(AddDeviceInfoTest, StateOutsideTheTableKeepsTheLastText) {
  AddDeviceInfo Panel;
  Panel.SetRect(Rect);
  Panel.SetState(State::DeviceLearned);
  PaintPanel(Panel);
  // The value 9 names no state. The box stays shown and keeps the text of the state painted before
  // it.
  Panel.SetState(static_cast<State>(9));
  EXPECT_TRUE(Panel.bShown);
  const wxImage Image = PaintPanel(Panel);
  EXPECT_EQ(Panel.GetStateText(), wxString("Device Already Learned"));
  EXPECT_EQ(FirstDifference(
                Image, ExpectedFace(Rect, Border, "Device Already Learned", wxPoint(10, 9), false)),
            wxPoint(-1, -1));
}

TEST_F(AddDeviceInfoTest, StateChangesRecordThePreviousState) {
  struct Case {
    const char* pszName;
    std::vector<State> aStates;
    State nCurrent;
    // The number of the state before the last real change. After DeviceLearned, SelectDevice,
    // SelectDevice it is 3; recording the repeat would make it 1.
    int nPrevious;
    bool bShown;
  } const aCases[] = {
      {"new panel", {}, State::Hidden, 0, false},
      {"one then two", {State::SelectDevice, State::Learning}, State::Learning, 1, true},
      {"repeating a state changes nothing",
       {State::DeviceLearned, State::SelectDevice, State::SelectDevice},
       State::SelectDevice,
       3,
       true},
      {"learn ends back at the choice",
       {State::SelectDevice, State::Learning, State::SelectDevice},
       State::SelectDevice,
       2,
       true},
      {"hidden again", {State::AlreadyLearning, State::Hidden}, State::Hidden, 5, false},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    AddDeviceInfo Panel;
    for (State nState : c.aStates)
      Panel.SetState(nState);
    EXPECT_EQ(Panel.GetState(), c.nCurrent);
    EXPECT_EQ(Panel.GetPreviousState(), c.nPrevious);
    EXPECT_EQ(Panel.bShown, c.bShown);
  }
}

TEST_F(AddDeviceInfoTest, ButtonsSitAtTheirOffsetsAndNeverSendAnAction) {
  AddDeviceInfo Panel;
  // Both actions are set so that a click that got through would have something to send and would
  // show up in the log.
  Panel.nConfirmAction = PanelAction::LearnConfirm;
  Panel.nCancelAction = PanelAction::LearnCancel;
  Panel.AddListener(MessageLog::Record, &Log);
  Panel.AddListener(MessageLog::Record, &Log); // the same pair only once
  Panel.SetRect(Rect);
  for (int nState = 1; nState <= 5; nState++) {
    SCOPED_TRACE(nState);
    Panel.SetState(static_cast<State>(nState));
    PaintPanel(Panel);
    // An inactive panel could ignore clicks for another reason, which would make the empty log
    // prove nothing.
    ASSERT_TRUE(Panel.bActive);
    // Offsets count from the box's corner: with Rect at (6, 20) the tick button is at (84, 55) and
    // the cross button at (40, 55).
    EXPECT_EQ(Panel.GetTickButton().GetRect(), wxRect(Rect.x + 78, Rect.y + 35, 32, 32));
    EXPECT_EQ(Panel.GetCrossButton().GetRect(), wxRect(Rect.x + 34, Rect.y + 35, 32, 32));
    Click(Panel, CentreOf(Panel.GetTickButton().GetRect()));
    Click(Panel, CentreOf(Panel.GetCrossButton().GetRect()));
  }
  EXPECT_TRUE(Log.aEntries.empty());
}

} // namespace
