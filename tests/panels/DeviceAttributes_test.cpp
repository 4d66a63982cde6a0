// The device-attribute panel against the shipped pictures: picks and states,
// what each state draws, the mode pair and the update action.
#include "panels/DeviceAttributes.h"

#include <gtest/gtest.h>
#include <wx/dc.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/ImageStoreTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/ImageStore.h"
#include "toolkit/Messages.h"
#include "toolkit/Skin.h"

namespace {

// The action as a plain int, comparable with the message ids that RecordId collects.
constexpr int UpdateAction = ActionId(PanelAction::UpdateAttributes);
// A colour that none of the checked faces or words use, so a pixel still showing it was not
// painted over.
const wxColour Background(255, 0, 255);
// The right and bottom edges end at 153 and 170, inside the 170 by 190 picture that Paint makes.
const wxRect PanelRect(10, 10, 143, 160);

// The context is the vector to fill, so it has to live as long as the panel that holds it as a
// listener.
void RecordId(IBaseControl* /*pOwner*/, const AMessageType& Message, void* pContext) {
  static_cast<std::vector<int>*>(pContext)->push_back(Message.nId);
}

// Holds one panel built on the shipped pictures, device tables and default skin. Tests drive it
// directly through its handlers, paint it into a picture and read the sent action ids from Sent.
class DeviceAttributesTest : public ImageFolderTest {
protected:
  void SetUp() override {
    ImageFolderTest::SetUp();
    // A fatal failure inside the base SetUp only leaves that function, so it has to be asked for
    // here before going on.
    ASSERT_FALSE(HasFatalFailure());
    const std::string sData = QM_SHIPPED_DATA_DIR;
    UseShippedImages();
    // One string names both files, separated by a semicolon.
    ASSERT_TRUE(DeviceTypeTable::LoadFiles(
        AString((sData + "/devices.txt;" + sData + "/user-devices.txt").c_str())));
    ASSERT_TRUE(LoadAllImages());
    // Pictures and settings come before the panel, so that it is built with them in place.
    SkinSettings();
    pPanel = MakePanel();
  }

  void TearDown() override {
    // The panel goes first, while the base fixture's set-up still stands. Sent is declared after
    // pPanel and would be destroyed before it, so this reset also keeps the listener's context
    // alive for the panel's whole life.
    pPanel.reset();
    ImageFolderTest::TearDown();
  }

  // The new panel is still hidden. Tests show it with Pick or SetState and paint it before they
  // click.
  std::unique_ptr<DeviceAttributes> MakePanel() {
    auto p = std::make_unique<DeviceAttributes>();
    p->nUpdateAction = PanelAction::UpdateAttributes;
    p->AddListener(RecordId, &Sent);
    p->SetRect(PanelRect);
    return p;
  }

  wxImage Paint(bool& bToken) {
    return RenderToImage(170, 190, Background, [&](wxDC& Dc) { pPanel->Paint(Dc, bToken); });
  }
  // For tests that don't care whether the panel took the token; those that do call Paint with
  // their own variable.
  wxImage PaintOnce(bool bTokenIn = true) {
    bool bToken = bTokenIn;
    return Paint(bToken);
  }

  // Each entry toggles its unit, so naming one twice, or picking it again later, unselects it.
  void Pick(const std::vector<unsigned>& Units) {
    for (unsigned n : Units)
      pPanel->OnDeviceToggled(nullptr, n);
  }

  // A press and a release at the point, with the mouse moved there first.
  void ClickAt(const wxPoint& Point) {
    pPanel->OnMotion(nullptr, Point);
    pPanel->OnLeftDown(nullptr, Point);
    pPanel->OnLeftUp(nullptr, Point);
  }
  // Three pixels in from the corner is enough to hit the button without depending on its size.
  static wxPoint Inside(const wxRect& Rect) { return Rect.GetTopLeft() + wxPoint(3, 3); }

  // The face drawn for a button placed at the rectangle: the shipped button
  // pictures have a grey edge (pressed darker than unpressed) and a green one
  // when hovered; one pixel in from the left edge, half way down.
  static std::string FaceAt(const wxImage& Image, const wxRect& Rect) {
    // For AutoRect, at (25, 50) and 24 high, this reads the pixel (26, 62). Any other colour
    // there, such as the panel's background, counts as no button.
    const wxColour Edge = PixelAt(Image, Rect.x + 1, Rect.y + Rect.height / 2);
    if (Edge == wxColour(64, 64, 64))
      return "pressed";
    if (Edge == wxColour(128, 128, 128))
      return "unpressed";
    if (Edge == wxColour(122, 193, 68))
      return "over";
    return "none";
  }

  // The leftmost column of the panel holding a white pixel in the rows of
  // the state text; -1 when there is none.
  static int FirstWhiteColumn(const wxImage& Image, int nTop, int nRows) {
    // Columns form the outer loop, so the first hit is the leftmost one whatever its row.
    for (int x = 0; x < Image.GetWidth(); x++)
      for (int y = nTop; y < nTop + nRows; y++)
        if (PixelAt(Image, x, y) == wxColour(255, 255, 255))
          return x;
    return -1;
  }

  // The three button places of the default skin in window coordinates.
  const wxRect AutoRect{PanelRect.x + 15, PanelRect.y + 40, 40, 24};
  // Starts at x = 90, while the Auto button ends before x = 65, so a point in one can't hit the
  // other.
  const wxRect AlwaysAwakeRect{PanelRect.x + 80, PanelRect.y + 40, 40, 24};
  const wxRect UpdateRect{PanelRect.x + 15, PanelRect.y + 90, 110, 50};

  std::unique_ptr<DeviceAttributes> pPanel;
  std::vector<int> Sent;
};

TEST_F(DeviceAttributesTest, StartsHiddenWithAutoSelected) {
  EXPECT_EQ(pPanel->GetState(), DeviceAttributes::State::Hidden);
  EXPECT_FALSE(pPanel->bShown);
  EXPECT_EQ(pPanel->nSelected, 0u);
  EXPECT_EQ(pPanel->nMode, DeviceAttributes::ModeAuto);
  EXPECT_TRUE(pPanel->GetAutoButton().IsToggled());
  EXPECT_FALSE(pPanel->GetAlwaysAwakeButton().IsToggled());
  EXPECT_EQ(pPanel->GetAutoButton().nId, 2);
  EXPECT_EQ(pPanel->GetAlwaysAwakeButton().nId, 1);
  EXPECT_EQ(pPanel->GetUpdateButton().nId, 4);
  EXPECT_EQ(pPanel->GetUpdateButton().Label.GetText(), "Update Devices");

  bool bToken = true;
  const wxImage Image = Paint(bToken);
  // A hidden panel leaves the token alone, yet bActive is true because the token was on offer.
  // Being active and being shown are separate conditions.
  EXPECT_TRUE(bToken);
  EXPECT_TRUE(pPanel->bActive);
  EXPECT_EQ(PixelAt(Image, 80, 80), Background);

  // The first paint of a pick draws Auto pressed and Always Awake unpressed.
  Pick({5});
  const wxImage Shown = PaintOnce();
  EXPECT_EQ(FaceAt(Shown, AutoRect), "pressed");
  EXPECT_EQ(FaceAt(Shown, AlwaysAwakeRect), "unpressed");
  EXPECT_EQ(FaceAt(Shown, UpdateRect), "unpressed");
  // Each mode button shows its word in the colour of its face.
  auto WordPixels = [&](const wxRect& Button, const wxColour& Ink) {
    // The word's rectangle is relative to the button, so it is moved by the button's corner before
    // the pixels are counted.
    const wxRect Box(Button.GetTopLeft() + g_ModeWordRect.GetTopLeft(), g_ModeWordRect.GetSize());
    int n = 0;
    for (int y = Box.y; y < Box.y + Box.height; y++)
      for (int x = Box.x; x < Box.x + Box.width; x++)
        n += PixelAt(Shown, x, y) == Ink;
    return n;
  };
  // Asks only for more than five pixels of the exact ink, so the check does not hang on the
  // precise shape of the letters.
  EXPECT_GT(WordPixels(AutoRect, g_ButtonWordPressedColour), 5);
  EXPECT_GT(WordPixels(AlwaysAwakeRect, g_ButtonWordColour), 5);
  // The label is drawn in white on the update button.
  bool bLabel = false;
  // Keeps 7 pixels away from the edges, so that the button's frame can't be taken for the label.
  for (int y = UpdateRect.y + 7; y < UpdateRect.GetBottom() - 7; y++)
    for (int x = UpdateRect.x + 7; x < UpdateRect.GetRight() - 7; x++)
      bLabel = bLabel || PixelAt(Shown, x, y) == wxColour(255, 255, 255);
  EXPECT_TRUE(bLabel);
}

// The steps run on one panel, each building on the picks before it. Units 0 to 32 count; larger
// numbers change neither the count nor the state. Unpicking the last unit returns to state 1 and
// does not hide the panel.
TEST_F(DeviceAttributesTest, PicksCountUnitsAndChooseTheState) {
  struct Step {
    const char* pszName;
    std::vector<unsigned> Picks;
    int nState;
    uint32_t nCount;
    const char* pszText;
  } const aSteps[] = {
      {"pick 5", {5}, 2, 1, "1 Device(s) Selected"},
      {"pick 5 again", {5}, 1, 0, "Select Devices"},
      {"pick 0 and 32", {0, 32}, 2, 2, "2 Device(s) Selected"},
      {"33 and beyond are no units", {33, 1000, 0xFFFFFFFFu}, 2, 2, "2 Device(s) Selected"},
      {"unpick 0", {0}, 2, 1, "1 Device(s) Selected"},
      {"unpick 32", {32}, 1, 0, "Select Devices"},
  };
  for (const Step& s : aSteps) {
    SCOPED_TRACE(s.pszName);
    for (unsigned n : s.Picks)
      pPanel->OnDeviceToggled(nullptr, n);
    EXPECT_EQ(static_cast<int>(pPanel->GetState()), s.nState);
    EXPECT_TRUE(pPanel->bShown);
    EXPECT_EQ(pPanel->nSelected, s.nCount);
    // Painted first, so that the text checked is the one belonging to the picture just drawn.
    PaintOnce();
    EXPECT_EQ(pPanel->GetStateText(), s.pszText);
  }
}

// Units 0 to 32 are 33 flags, one more than 32 bits can hold. Picking 1 to 32 must leave 0
// unselected, which would fail if unit 32 shared a flag with unit 0.
TEST_F(DeviceAttributesTest, EveryUnitHasItsOwnFlag) {
  for (unsigned n = 1; n <= 32; n++)
    pPanel->OnDeviceToggled(nullptr, n);
  EXPECT_EQ(pPanel->nSelected, 32u);
  EXPECT_FALSE(pPanel->IsSelected(0));
  EXPECT_TRUE(pPanel->IsSelected(32));
  EXPECT_FALSE(pPanel->IsSelected(33));
  PaintOnce();
  EXPECT_EQ(pPanel->GetStateText(), "32 Device(s) Selected");
  pPanel->OnDeviceToggled(nullptr, 32);
  EXPECT_EQ(pPanel->nSelected, 31u);
  EXPECT_TRUE(pPanel->IsSelected(31));
}

TEST_F(DeviceAttributesTest, HidingForgetsThePicksButKeepsTheMode) {
  Pick({3, 4, 9});
  PaintOnce();
  // Auto is selected at first, so this one click changes the mode to Always Awake.
  ClickAt(Inside(AlwaysAwakeRect));
  ASSERT_EQ(pPanel->nMode, DeviceAttributes::ModeAlwaysAwake);

  EXPECT_TRUE(pPanel->SetState(DeviceAttributes::State::Hidden));
  EXPECT_FALSE(pPanel->bShown);
  EXPECT_EQ(pPanel->nSelected, 0u);
  for (unsigned n : {3u, 4u, 9u})
    EXPECT_FALSE(pPanel->IsSelected(n));
  EXPECT_EQ(pPanel->nMode, DeviceAttributes::ModeAlwaysAwake);

  // Unit 4 was picked before the hiding. Had its flag survived, this toggle would clear it instead
  // of selecting it.
  Pick({4});
  EXPECT_EQ(pPanel->nSelected, 1u);
  EXPECT_TRUE(pPanel->IsSelected(4));
  PaintOnce();
  // The click left the pointer on the Always Awake button, which would be drawn with its over
  // face. Moving away lets the pressed face show.
  pPanel->OnMotion(nullptr, wxPoint(0, 0));
  const wxImage Image = PaintOnce();
  EXPECT_EQ(FaceAt(Image, AutoRect), "unpressed");
  EXPECT_EQ(FaceAt(Image, AlwaysAwakeRect), "pressed");
}

// The steps follow one another on a panel that starts hidden. Setting the current state again
// answers false, and any state but 0 shows the panel.
TEST_F(DeviceAttributesTest, SetStateTellsWhetherTheStateChanged) {
  struct Step {
    int nState;
    bool bChanged;
    bool bShown;
  } const aSteps[] = {
      {1, true, true}, {1, false, true}, {3, true, true}, {0, true, false}, {0, false, false}};
  for (const Step& s : aSteps) {
    SCOPED_TRACE(s.nState);
    EXPECT_EQ(pPanel->SetState(static_cast<DeviceAttributes::State>(s.nState)), s.bChanged);
    EXPECT_EQ(static_cast<int>(pPanel->GetState()), s.nState);
    EXPECT_EQ(pPanel->bShown, s.bShown);
  }
}

TEST_F(DeviceAttributesTest, StatesDrawTheirTextAndOnlyStateTwoItsButtons) {
  struct Case {
    const char* pszName;
    int nState;
    // The second case asks for state 1 and reaches state 2 through its two picks, as a user would.
    std::vector<unsigned> Picks;
    const char* pszText;
    bool bButtons;
  } const aCases[] = {
      {"select", 1, {}, "Select Devices", false},
      {"selected", 1, {7, 8}, "2 Device(s) Selected", true},
      {"updating", 3, {}, "Updating Devices...", false},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    // Hiding drops the picks of the case before, so each case starts from a count of zero.
    pPanel->SetState(DeviceAttributes::State::Hidden);
    pPanel->SetState(static_cast<DeviceAttributes::State>(c.nState));
    Pick(c.Picks);
    bool bToken = true;
    const wxImage Image = Paint(bToken);
    EXPECT_FALSE(bToken);
    EXPECT_EQ(pPanel->GetStateText(), c.pszText);
    // The background fills the panel; the text stands at its skin place.
    EXPECT_NE(PixelAt(Image, PanelRect.x + 70, PanelRect.y + 150), Background);
    // Also proves that there is any text, since FirstWhiteColumn answers -1 without a white pixel
    // and that fails the comparison.
    EXPECT_EQ(FirstWhiteColumn(Image, PanelRect.y + 9, 12) >= PanelRect.x + 10, true);
    for (const wxRect* pRect : {&AutoRect, &AlwaysAwakeRect, &UpdateRect})
      EXPECT_EQ(FaceAt(Image, *pRect) != "none", c.bButtons);
  }
}

TEST_F(DeviceAttributesTest, TheTextFollowsTheSharedSkinPlace) {
  pPanel->SetState(DeviceAttributes::State::Select);
  // Measured and not assumed, because the first white pixel depends on the shape of the first
  // letter as well as on the text's place.
  const int nDefault = FirstWhiteColumn(PaintOnce(), PanelRect.y + 9, 14);
  ASSERT_GE(nDefault, PanelRect.x + 10);
  Setting("walktesttoptextrectleft", "20");
  // A new panel is built so that it starts with the changed setting. The left edge moves from 10
  // to 20, so the text has to move by exactly 10 columns.
  pPanel = MakePanel();
  pPanel->SetState(DeviceAttributes::State::Select);
  EXPECT_EQ(FirstWhiteColumn(PaintOnce(), PanelRect.y + 9, 14), nDefault + 10);
}

// A click on either mode button switches the pair, even on the selected one. The steps share one
// panel, so the mode runs from Auto to Always Awake, back to Auto, and through the same round
// again.
TEST_F(DeviceAttributesTest, ReleasesOnEitherModeButtonSwitchThePair) {
  Pick({1});
  PaintOnce();
  struct Step {
    const char* pszName;
    bool bOnAuto;
    uint8_t nMode;
  } const aSteps[] = {
      {"Auto while Auto is selected", true, DeviceAttributes::ModeAlwaysAwake},
      {"Auto again", true, DeviceAttributes::ModeAuto},
      {"Always Awake while Auto is selected", false, DeviceAttributes::ModeAlwaysAwake},
      {"Always Awake while it is selected", false, DeviceAttributes::ModeAuto},
  };
  for (const Step& s : aSteps) {
    SCOPED_TRACE(s.pszName);
    ClickAt(Inside(s.bOnAuto ? AutoRect : AlwaysAwakeRect));
    EXPECT_EQ(pPanel->nMode, s.nMode);
    const bool bAuto = s.nMode == DeviceAttributes::ModeAuto;
    EXPECT_EQ(pPanel->GetAutoButton().IsToggled(), bAuto);
    EXPECT_EQ(pPanel->GetAlwaysAwakeButton().IsToggled(), !bAuto);
    // Away from the buttons, the selected one is drawn pressed.
    pPanel->OnMotion(nullptr, wxPoint(0, 0));
    const wxImage Image = PaintOnce();
    EXPECT_EQ(FaceAt(Image, AutoRect), bAuto ? "pressed" : "unpressed");
    EXPECT_EQ(FaceAt(Image, AlwaysAwakeRect), bAuto ? "unpressed" : "pressed");
  }
  // Changing the mode is the panel's own affair: no listener hears of it until the update button
  // is used.
  EXPECT_TRUE(Sent.empty());
  EXPECT_EQ(pPanel->GetState(), DeviceAttributes::State::Selected);
}

TEST_F(DeviceAttributesTest, HoverShowsTheOverFace) {
  Pick({1});
  PaintOnce();
  pPanel->OnMotion(nullptr, Inside(UpdateRect));
  EXPECT_EQ(FaceAt(PaintOnce(), UpdateRect), "over");
  // Moving straight from one button to another must also take the over face off the first.
  pPanel->OnMotion(nullptr, Inside(AlwaysAwakeRect));
  const wxImage Image = PaintOnce();
  EXPECT_EQ(FaceAt(Image, UpdateRect), "unpressed");
  EXPECT_EQ(FaceAt(Image, AlwaysAwakeRect), "over");
}

TEST_F(DeviceAttributesTest, UpdateSendsOneActionAndShowsUpdating) {
  Pick({2, 6});
  PaintOnce();
  ClickAt(Inside(UpdateRect));
  // One click gives one action, although the click reaches the panel as a move, a press and a
  // release.
  EXPECT_EQ(Sent, std::vector<int>{UpdateAction});
  EXPECT_EQ(pPanel->GetState(), DeviceAttributes::State::Updating);
  EXPECT_EQ(pPanel->nMode, DeviceAttributes::ModeAuto);
  PaintOnce();
  EXPECT_EQ(pPanel->GetStateText(), "Updating Devices...");

  // Updating: the buttons are gone and take no clicks.
  ClickAt(Inside(UpdateRect));
  ClickAt(Inside(AutoRect));
  EXPECT_EQ(Sent.size(), 1u);
  EXPECT_EQ(pPanel->nMode, DeviceAttributes::ModeAuto);

  // A pick while updating goes back to choosing.
  Pick({9});
  EXPECT_EQ(pPanel->GetState(), DeviceAttributes::State::Selected);
  // Units 2 and 6 are still picked after the update, so unit 9 makes three. Sending the action
  // does not clear the selection; hiding does.
  EXPECT_EQ(pPanel->nSelected, 3u);
}

TEST_F(DeviceAttributesTest, ButtonsAreDeadOutsideStateTwoAndWithoutTheToken) {
  struct Case {
    const char* pszName;
    int nState;
    bool bToken;
  } const aCases[] = {
      {"select devices", 1, true},
      {"updating", 3, true},
      {"another panel drew first", 2, false},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    // Place the buttons with one state-two paint first.
    pPanel->SetState(DeviceAttributes::State::Hidden);
    // The hiding above matters here: picks outlive the change to Updating, so without it a second
    // toggle of unit 1 would unselect it and no buttons would be placed.
    Pick({1});
    PaintOnce();
    pPanel->SetState(static_cast<DeviceAttributes::State>(c.nState));
    // Repaints in the state under test. In the last case the state still has buttons, and only the
    // refused token keeps them from answering.
    PaintOnce(c.bToken);
    EXPECT_EQ(pPanel->bActive, c.bToken);
    Sent.clear();
    ClickAt(Inside(UpdateRect));
    ClickAt(Inside(AutoRect));
    ClickAt(Inside(AlwaysAwakeRect));
    EXPECT_TRUE(Sent.empty());
    EXPECT_EQ(pPanel->nMode, DeviceAttributes::ModeAuto);
    EXPECT_EQ(static_cast<int>(pPanel->GetState()), c.nState);
  }
}

// The forwarders are static functions that get the panel as their last argument, the form in which
// handlers are registered. Together they repeat a pick and an update click, so a forwarder that
// misses its handler leaves the unit unpicked or the action unsent.
TEST_F(DeviceAttributesTest, ForwardersReachThePanel) {
  DeviceAttributes::OnDeviceToggledForwarder(nullptr, 12u, pPanel.get());
  EXPECT_TRUE(pPanel->IsSelected(12));
  PaintOnce();
  const wxPoint Point = Inside(UpdateRect);
  DeviceAttributes::OnMotionForwarder(nullptr, Point, pPanel.get());
  DeviceAttributes::OnLeftDownForwarder(nullptr, Point, pPanel.get());
  DeviceAttributes::OnLeftUpForwarder(nullptr, Point, pPanel.get());
  EXPECT_EQ(Sent, std::vector<int>{UpdateAction});
  // A flash message arriving during the update must not move the panel out of Updating.
  DeviceAttributes::OnFlashForwarder(nullptr, true, pPanel.get());
  EXPECT_EQ(pPanel->GetState(), DeviceAttributes::State::Updating);
}

} // namespace
