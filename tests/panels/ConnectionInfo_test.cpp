/*
 * Tests the connection panel by painting it into a picture, clicking at computed points and
 * comparing pixels, button toggles and the actions its listener receives. The fixture swaps the
 * connection button pictures for solid colours, so one pixel at a button's centre tells its face.
 * A paint has to come before a click, because painting places the controls. It also offers the
 * panel a token, and only a shown panel that gets it reacts to clicks.
 */
#include "panels/ConnectionInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/panels/InfoBoxTestSupport.h"

namespace {

// Faces of one colour each, so that a pixel tells which face was drawn.
struct Face {
  const char* pszName;
  wxColour colour;
};
const Face Faces[] = {
    {"USB Connect Button Pressed SMALL", wxColour(250, 0, 0)},
    {"USB Connect Button Over SMALL", wxColour(0, 250, 0)},
    {"USB Connect Button Unpressed SMALL", wxColour(0, 0, 250)},
    {"Network Connect Button Pressed SMALL", wxColour(250, 250, 0)},
    {"Network Connect Button Over SMALL", wxColour(0, 250, 250)},
    {"Network Connect Button Unpressed SMALL", wxColour(250, 0, 250)},
};

// Compares the text and not the pointers, so a literal written elsewhere matches too. A name
// missing from the table gives a default wxColour, which is not a valid colour.
wxColour FaceColour(const char* pszName) {
  for (const Face& f : Faces)
    if (std::string(f.pszName) == pszName)
      return f.colour;
  return wxColour();
}

class ConnectionInfoTest : public PanelTest {
protected:
  void SetUp() override {
    PanelTest::SetUp();
    // A failed ASSERT leaves SetUp at once, and gtest then skips the test body.
    ASSERT_TRUE(LoadImageFile(InfoBoxImage("Menu Bar Button Unpressed"),
                              AString("Menu Bar Button Unpressed"), false));
    // The 32 by 32 size has to agree with the 16 pixel offsets to the centres below and with the
    // button rectangles the paint test expects.
    for (const Face& f : Faces)
      ReplaceImage(f.pszName, SolidBitmap(32, 32, f.colour));
  }

  // Shows the panel, paints it with the token given and answers the picture.
  wxImage ShowAndPaint(ConnectionInfo& Panel, bool bToken = true) {
    // State 1 is set only on a hidden panel, so a later call repaints without touching the state.
    // The token is a copy here; a test that needs to see whether the panel took it calls
    // PaintPanel itself.
    Panel.SetRect(Rect);
    if (Panel.GetState() == 0)
      Panel.SetState(1);
    return PaintPanel(Panel, bToken);
  }

  // Window coordinates: panel corner, plus the button's offset, plus half its 32 pixels. With the
  // corner at (6, 20) this gives x = 6 + 78 + 16 = 100 and y = 20 + 15 + 16 = 51.
  wxPoint UsbCentre() const { return wxPoint(Rect.x + 78 + 16, Rect.y + 15 + 16); }
  wxPoint NetworkCentre() const { return wxPoint(Rect.x + 34 + 16, Rect.y + 15 + 16); }
  wxPoint TickCentre() const { return wxPoint(Rect.x + 78 + 16, Rect.y + 150 + 16); }
  wxPoint CrossCentre() const { return wxPoint(Rect.x + 34 + 16, Rect.y + 150 + 16); }

  // Clicks and then moves the pointer away, so that the button rests in its normal face.
  void ClickAndLeave(ConnectionInfo& Panel, const wxPoint& Point) {
    Click(Panel, Point);
    // The point (0, 0) lies outside the panel, whose corner is (6, 20). With the pointer still on
    // the button, the next paint could show the Over face instead of the pressed or unpressed one.
    ConnectionInfo::OnMotionForwarder(&Owner, wxPoint(0, 0), &Panel);
  }

  const wxRect Rect{6, 20, 143, 200};
};

TEST_F(ConnectionInfoTest, StartsHiddenWithUsbSelected) {
  ConnectionInfo Panel;
  EXPECT_FALSE(Panel.bShown);
  EXPECT_EQ(Panel.GetState(), 0);
  EXPECT_TRUE(Panel.IsUsbSelected());
  EXPECT_FALSE(Panel.GetNetworkButton().IsToggled());
  EXPECT_EQ(Panel.GetUsbButton().nId, 1);
  EXPECT_EQ(Panel.GetNetworkButton().nId, 2);
  EXPECT_EQ(Panel.GetTickButton().nId, 3);
  EXPECT_EQ(Panel.GetCrossButton().nId, 4);
  EXPECT_EQ(Panel.GetFirstTextBox().nId, 5);
  EXPECT_EQ(Panel.GetSecondTextBox().nId, 6);

  bool bToken = true;
  Panel.SetRect(Rect);
  // FirstDifference answers (-1, -1) for equal pictures, so a hidden panel has drawn nothing. It
  // also leaves the token for the next panel, as the line below checks.
  EXPECT_EQ(FirstDifference(PaintPanel(Panel, bToken), Blank()), wxPoint(-1, -1));
  EXPECT_TRUE(bToken);

  const wxImage Image = ShowAndPaint(Panel);
  EXPECT_EQ(PixelAt(Image, UsbCentre().x, UsbCentre().y),
            FaceColour("USB Connect Button Pressed SMALL"));
  EXPECT_EQ(PixelAt(Image, NetworkCentre().x, NetworkCentre().y),
            FaceColour("Network Connect Button Unpressed SMALL"));
}

TEST_F(ConnectionInfoTest, PaintPlacesEveryControlFromTheCorner) {
  ConnectionInfo Panel;
  bool bToken = true;
  Panel.SetRect(Rect);
  // A state other than 0 and 1, which shows the panel just the same.
  Panel.SetState(2);
  const wxImage Image = PaintPanel(Panel, bToken);
  EXPECT_FALSE(bToken);
  EXPECT_EQ(Panel.GetUsbButton().GetRect(), wxRect(Rect.x + 78, Rect.y + 15, 32, 32));
  EXPECT_EQ(Panel.GetNetworkButton().GetRect(), wxRect(Rect.x + 34, Rect.y + 15, 32, 32));
  EXPECT_EQ(Panel.GetTickButton().GetRect().GetPosition(), wxPoint(Rect.x + 78, Rect.y + 150));
  EXPECT_EQ(Panel.GetCrossButton().GetRect().GetPosition(), wxPoint(Rect.x + 34, Rect.y + 150));
  // Buttons hold window coordinates, but a text box keeps its rectangle relative to an origin,
  // which the paint sets to the panel's corner.
  EXPECT_EQ(Panel.GetFirstTextBox().GetOrigin(), Rect.GetPosition());
  EXPECT_EQ(Panel.GetFirstTextBox().GetRect(), wxRect(10, 100, 120, 30));
  EXPECT_EQ(Panel.GetSecondTextBox().GetRect(), wxRect(10, 60, 120, 30));

  // The same picture drawn by hand: background, the four buttons at rest, the two boxes.
  const wxImage Expected = RenderToImage(PaintWidth, PaintHeight, PaintBackground, [&](wxDC& Dc) {
    NineSlicePainter(Dc, Rect, InfoBoxImage("Menu Bar Box Background"), SkinBorder{7, 7, 7, 7});
    Dc.DrawBitmap(InfoBoxImage("USB Connect Button Pressed SMALL"), Rect.x + 78, Rect.y + 15, true);
    Dc.DrawBitmap(InfoBoxImage("Network Connect Button Unpressed SMALL"), Rect.x + 34, Rect.y + 15,
                  true);
    Dc.DrawBitmap(InfoBoxImage("Tick Button Unpressed SMALL"), Rect.x + 78, Rect.y + 150, true);
    Dc.DrawBitmap(InfoBoxImage("Cross Button Unpressed SMALL"), Rect.x + 34, Rect.y + 150, true);
    // Shifted by the corner, the boxes land at (6 + 10, 20 + 100) = (16, 120) and at (16, 80).
    for (const wxRect& Box : {wxRect(10, 100, 120, 30), wxRect(10, 60, 120, 30)})
      NineSlicePainter(Dc, wxRect(Box.GetPosition() + Rect.GetPosition(), Box.GetSize()),
                       InfoBoxImage("Menu Bar Button Unpressed"), SkinBorder{7, 7, 7, 7});
  });
  EXPECT_EQ(FirstDifference(Image, Expected), wxPoint(-1, -1));
}

// A click on either button switches the pair, even on the one already selected. Starting from USB,
// an odd number of clicks therefore ends on the network and an even number on USB.
TEST_F(ConnectionInfoTest, ExactlyOneConnectionButtonStaysSelected) {
  enum Target { Usb, Network };
  struct Case {
    const char* pszName;
    std::vector<Target> Clicks;
    bool bUsbWanted;
  } const aCases[] = {
      {"network selects network", {Network}, false},
      {"network twice goes back to USB", {Network, Network}, true},
      {"the selected USB button selects the other", {Usb}, false},
      {"USB after network", {Network, Usb}, true},
      {"three clicks", {Usb, Network, Usb}, false},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    ConnectionInfo Panel;
    // The log belongs to the fixture and outlives each case's panel, so it is emptied before every
    // case.
    Log.aEntries.clear();
    Panel.AddListener(MessageLog::Record, &Log);
    ShowAndPaint(Panel);
    for (Target t : c.Clicks) {
      ClickAndLeave(Panel, t == Usb ? UsbCentre() : NetworkCentre());
      // Checked after each click, so that a moment with both or neither selected fails even if the
      // last click repairs it.
      EXPECT_NE(Panel.GetUsbButton().IsToggled(), Panel.GetNetworkButton().IsToggled());
    }
    EXPECT_EQ(Panel.IsUsbSelected(), c.bUsbWanted);
    EXPECT_TRUE(Actions().empty());
    const wxImage Image = ShowAndPaint(Panel);
    EXPECT_EQ(PixelAt(Image, UsbCentre().x, UsbCentre().y),
              FaceColour(c.bUsbWanted ? "USB Connect Button Pressed SMALL"
                                      : "USB Connect Button Unpressed SMALL"));
    EXPECT_EQ(PixelAt(Image, NetworkCentre().x, NetworkCentre().y),
              FaceColour(c.bUsbWanted ? "Network Connect Button Unpressed SMALL"
                                      : "Network Connect Button Pressed SMALL"));
  }
}

TEST_F(ConnectionInfoTest, ActionsComeOnlyFromTheShownActivePanel) {
  // The order has to match aPoints below, which is indexed by these values.
  enum Where { OnTick, OnCross, OnUsb, OnNetwork };
  struct Case {
    const char* pszName;
    bool bShown;
    bool bToken;
    Where where;
    std::vector<int> aWant;
    bool bUsbWanted;
  } const aCases[] = {
      {"tick confirms", true, true, OnTick, {21}, true},
      {"cross cancels", true, true, OnCross, {22}, true},
      {"a connection button sends nothing", true, true, OnNetwork, {}, false},
      {"token taken by an earlier panel", true, false, OnTick, {}, true},
      {"inactive: the pair stays", true, false, OnNetwork, {}, true},
      {"inactive: the selected one stays", true, false, OnUsb, {}, true},
      {"hidden: the pair stays", false, true, OnNetwork, {}, true},
      {"hidden: nothing sent", false, true, OnCross, {}, true},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    ConnectionInfo Panel;
    // 21 and 22 differ from the control ids 1 to 6, so a button's own id passed on by mistake
    // would show in the log.
    Panel.nConfirmAction = static_cast<PanelAction>(21);
    Panel.nCancelAction = static_cast<PanelAction>(22);
    Log.aEntries.clear();
    Panel.AddListener(MessageLog::Record, &Log);
    // The same listener is registered twice on purpose: the cases still want each action once.
    Panel.AddListener(MessageLog::Record, &Log);
    // Drawn once, so that its controls lie at their places; then hidden or passed over.
    ShowAndPaint(Panel);
    Panel.SetState(c.bShown ? 1 : 0);
    bool bToken = c.bToken;
    // This second paint settles whether the panel is active. With the token already taken, the
    // panel keeps its control places from the first paint but must ignore the click.
    PaintPanel(Panel, bToken);
    const wxPoint aPoints[] = {TickCentre(), CrossCentre(), UsbCentre(), NetworkCentre()};
    Click(Panel, aPoints[c.where]);
    EXPECT_EQ(Actions(), c.aWant);
    EXPECT_EQ(Panel.IsUsbSelected(), c.bUsbWanted);
    EXPECT_NE(Panel.GetUsbButton().IsToggled(), Panel.GetNetworkButton().IsToggled());
  }
}

// The previous state is the one just left, not the first one: 3, then 1, then 0 answers 3 after
// the second call and 1 after the third.
TEST_F(ConnectionInfoTest, StatesKeepTheirHistory) {
  ConnectionInfo Panel;
  Panel.SetState(3);
  Panel.SetState(1);
  EXPECT_TRUE(Panel.bShown);
  EXPECT_EQ(Panel.GetPreviousState(), 3);
  Panel.SetState(0);
  EXPECT_FALSE(Panel.bShown);
  EXPECT_EQ(Panel.GetPreviousState(), 1);
}

} // namespace
