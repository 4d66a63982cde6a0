/*
 * Checks the text box and the text button by drawing them into bitmaps and sampling pixels, and by
 * playing scripted mouse events at them. The fixture fills three shared image slots with solid
 * colours before a test constructs a control, so a sampled colour tells which face was drawn. Skin
 * keys must also be set before construction, because the borders are checked straight after it.
 * Mouse states and autosizing take effect later, at a draw or a state machine update, so the tests
 * run one before they check the result.
 */
#include "toolkit/TextControls.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>

#include "tests/toolkit/ControlTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/ImageStore.h"

namespace {

// The three differ from each other and from the black and white used for backgrounds and label, so
// one pixel identifies what was painted there.
const wxColour kOver(0, 0, 200), kPressed(0, 200, 0), kUnpressed(200, 0, 0);

// Solid faces in the image store's menu-bar button slots (62 over, 63 pressed,
// 64 unpressed), put there before the controls copy them.
class TextControlsTest : public ::testing::Test {
protected:
  void SetUp() override {
    UseScratchSettings();
    GetImage(62) = SolidBitmap(30, 30, kOver);
    GetImage(63) = SolidBitmap(30, 30, kPressed);
    GetImage(64) = SolidBitmap(30, 30, kUnpressed);
  }
  // The image store outlives the fixture, so the slots are emptied to keep these faces from
  // reaching a later test.
  void TearDown() override {
    for (uint32_t i = 62; i <= 64; ++i)
      GetImage(i) = wxBitmap();
  }

  // Measures with the font passed in, whatever font the device context holds. The bitmap is there
  // because a memory context needs one selected; its size does not affect the measurement.
  static wxSize Extent(const wxString& Text, const wxFont& Font) {
    wxBitmap Scratch(4, 4, 24);
    wxMemoryDC Dc(Scratch);
    wxCoord w = 0, h = 0;
    Dc.GetTextExtent(Text, &w, &h, nullptr, nullptr, &Font);
    return wxSize(w, h);
  }

  // Skin keys set by a test, given back their old values when it ends.
  SettingsScope Skin;
};

// GetBottom and GetRight are inclusive, hence the <= in both loops. The match is exact, so blended
// glyph edges do not count, and the rectangle must lie inside the image.
bool HasColourIn(const wxImage& Image, const wxRect& Rect, const wxColour& Colour) {
  for (int y = Rect.GetTop(); y <= Rect.GetBottom(); ++y)
    for (int x = Rect.GetLeft(); x <= Rect.GetRight(); ++x)
      if (PixelAt(Image, x, y) == Colour)
        return true;
  return false;
}

} // namespace

TEST_F(TextControlsTest, TextBoxDrawsItsFrameAndIgnoresTheMouse) {
  TextBoxControl Box;
  EXPECT_EQ(Box.Border.nLeft, 7);
  EXPECT_EQ(Box.Border.nBottom, 7);
  Box.SetOrigin(wxPoint(5, 5));
  Box.SetRect(wxRect(10, 10, 40, 20)); // covers 15..54 by 15..34
  const wxImage Image = RenderToImage(70, 50, *wxWHITE, [&](wxDC& Dc) { Box.Draw(Dc); });
  EXPECT_EQ(PixelAt(Image, 15, 15), kUnpressed);
  EXPECT_EQ(PixelAt(Image, 54, 34), kUnpressed);
  EXPECT_EQ(PixelAt(Image, 35, 25), kUnpressed);
  EXPECT_EQ(PixelAt(Image, 14, 25), *wxWHITE);
  EXPECT_EQ(PixelAt(Image, 55, 25), *wxWHITE);
  EXPECT_EQ(Box.GetState(), 1);

  RepaintCounter Owner;
  // Each step is a move, press or release, at the first point for + and at the second for -. (30,
  // 25) lies inside the box, so the absence of repaints is not due to a miss.
  PlayMouse(Box, &Owner, "m+ d+ u+ m+ m- d- u-", wxPoint(30, 25), wxPoint(1, 1));
  EXPECT_EQ(Owner.nRepaints, 0);
  EXPECT_FALSE(Box.HitTest(wxPoint(30, 25)));
  RenderToImage(70, 50, *wxWHITE, [&](wxDC& Dc) { Box.Draw(Dc); }); // nothing was requested
  EXPECT_EQ(Box.GetState(), 1);
}

TEST_F(TextControlsTest, TextBoxBorderComesFromTheSkin) {
  // Two of the four sides are set and the others must stay at 7, which shows that each side has
  // its own key.
  Skin.Global("textboxcontrolbordersborderleft", "3");
  Skin.Global("textboxcontrolbordersborderbottom", "11");
  TextBoxControl Box;
  EXPECT_EQ(Box.Border.nLeft, 3);
  EXPECT_EQ(Box.Border.nTop, 7);
  EXPECT_EQ(Box.Border.nRight, 7);
  EXPECT_EQ(Box.Border.nBottom, 11);
}

TEST_F(TextControlsTest, TextButtonDefaultsAndSkin) {
  Skin.Global("buttonbordersborderright", "4");
  Skin.Global("autosizebordersy", "6");
  TextButtonControl Button;
  EXPECT_EQ(Button.GetSize(), wxSize(20, 20)); // the faces do not size it
  EXPECT_EQ(Button.Border.nLeft, 7);
  EXPECT_EQ(Button.Border.nRight, 4);
  EXPECT_EQ(Button.nAutosizeMarginX, 10);
  EXPECT_EQ(Button.nAutosizeMarginY, 6);
  EXPECT_EQ(Button.nAlignX, 1);
  EXPECT_EQ(Button.nAlignY, 1);
  EXPECT_FALSE(Button.bAutosize);
}

TEST_F(TextControlsTest, TextButtonLabelFollowsOffsetAndSize) {
  TextButtonControl Button;
  Button.SetOffset(wxPoint(30, 40));
  Button.SetSize(wxSize(100, 50));
  // The label is inset by the border of 7 on each side: 30 + 7 = 37 and 40 + 7 = 47, then 100 - 14
  // = 86 and 50 - 14 = 36.
  EXPECT_EQ(Button.Label.GetRect(), wxRect(37, 47, 86, 36));
  EXPECT_EQ(Button.GetRect(), wxRect(30, 40, 100, 50));
}

TEST_F(TextControlsTest, TextButtonAutosizesFromItsLabel) {
  TextButtonControl Probe;
  const wxSize Text = Extent("Continue Demo", Probe.Label.GetFont());
  ASSERT_GT(Text.x, 20);
  // Both borders plus the default autosize margin of 10: a text 90 wide gives a button 114 wide.
  const int nWidth = 7 + 7 + 10 + Text.x, nHeight = 7 + 7 + 10 + Text.y;
  // The expected offset is the anchor plus alignment times size over two. At a width of 114,
  // alignment 1 gives 57 + 30 = 87 and -1 gives -57 + 30 = -27; -2 shifts by a whole height.
  struct Case {
    int nAlignX, nAlignY;
    wxPoint WantOffset;
  } const aCases[] = {
      {0, 0, wxPoint(30, 40)},                            // the anchor is the offset
      {1, 1, wxPoint(nWidth / 2 + 30, nHeight / 2 + 40)}, // the defaults
      {-1, -2, wxPoint(-nWidth / 2 + 30, -2 * nHeight / 2 + 40)},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.nAlignX << "," << c.nAlignY);
    TextButtonControl Button;
    Button.bAutosize = true;
    Button.nAlignX = c.nAlignX;
    Button.nAlignY = c.nAlignY;
    Button.Anchor = wxPoint(30, 40);
    Button.SetLabel("Continue Demo");
    EXPECT_TRUE(Button.bLayoutPending);
    // SetLabel only marks the layout as pending; Draw brings the device context that measures the
    // label. The small bitmap does not matter, since only the resulting geometry is checked.
    RenderToImage(10, 10, *wxBLACK, [&](wxDC& Dc) { Button.Draw(Dc); });
    EXPECT_FALSE(Button.bLayoutPending);
    EXPECT_EQ(Button.GetOffset(), c.WantOffset);
    EXPECT_EQ(Button.GetSize(), wxSize(nWidth, nHeight));
    EXPECT_EQ(Button.Label.GetRect(),
              wxRect(c.WantOffset.x + 7, c.WantOffset.y + 7, nWidth - 14, nHeight - 14));
    // The label fits its one line, as measured.
    EXPECT_EQ(Button.Label.GetLineCount(), 1);

    // Only a new label sizes it again.
    Button.Anchor = wxPoint(0, 0);
    RenderToImage(10, 10, *wxBLACK, [&](wxDC& Dc) { Button.Draw(Dc); });
    EXPECT_EQ(Button.GetOffset(), c.WantOffset);
    // Setting the same text again still requests a layout, which now picks up the moved anchor; in
    // the first case the offset becomes (0, 0).
    Button.SetLabel("Continue Demo");
    RenderToImage(10, 10, *wxBLACK, [&](wxDC& Dc) { Button.Draw(Dc); });
    EXPECT_NE(Button.GetOffset(), c.WantOffset);
  }
}

TEST_F(TextControlsTest, TextButtonDrawsTheFaceOfItsStateAndAlwaysTheLabel) {
  // State 0 has no face, so the black background shows through while the label is still expected.
  struct Case {
    int nState;
    wxColour Face;
  } const aCases[] = {{1, kUnpressed}, {2, kOver}, {3, kPressed}, {0, *wxBLACK}};
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.nState);
    TextButtonControl Button;
    Button.SetOrigin(wxPoint(5, 5));
    Button.SetOffset(wxPoint(5, 5));
    Button.SetSize(wxSize(120, 40)); // covers 10..129 by 10..49
    Button.SetLabel("Go");
    Button.SetState(c.nState);
    const wxImage Image = RenderToImage(140, 60, *wxBLACK, [&](wxDC& Dc) { Button.Draw(Dc); });
    EXPECT_EQ(PixelAt(Image, 10, 10), c.Face);
    EXPECT_EQ(PixelAt(Image, 129, 49), c.Face);
    EXPECT_EQ(PixelAt(Image, 9, 9), *wxBLACK);
    EXPECT_EQ(PixelAt(Image, 130, 50), *wxBLACK);
    // The white label, centred on the face.
    EXPECT_TRUE(HasColourIn(Image, wxRect(40, 17, 60, 26), *wxWHITE));
    // A label starting at the left border would begin at x = 10 + 7 = 17, inside this strip of
    // 10..34, so the absence of white rules out left alignment.
    EXPECT_FALSE(HasColourIn(Image, wxRect(10, 10, 25, 40), *wxWHITE));
  }
}

TEST_F(TextControlsTest, TextButtonClicks) {
  struct Case {
    const char* pszScript;
    int nFires;
    int nStateShown;
  } const aCases[] = {
      {"d+ u+", 1, 2}, // pressed and released with nothing between: hover at the next draw
      {"m+ d+ m- m+ u+", 1, 2},
      {"m+ d+ u-", 0, 1},
      {"d- m+ u+", 1, 2}, // a release over it clicks, wherever the press was
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszScript);
    TextButtonControl Button;
    Button.nId = 12;
    Button.nToggleMode = 1; // the text button has no toggle handling
    // The button covers 10..49 by 10..29, so (20, 20) is over it and (80, 80) is off it.
    Button.SetOffset(wxPoint(10, 10));
    Button.SetSize(wxSize(40, 20));
    MessageLog Log;
    Button.Subscribe(&MessageLog::Record, &Log);
    RepaintCounter Owner;
    PlayMouse(Button, &Owner, c.pszScript, wxPoint(20, 20), wxPoint(80, 80));
    ASSERT_EQ(static_cast<int>(Log.aEntries.size()), c.nFires);
    for (const MessageLog::Entry& e : Log.aEntries) {
      EXPECT_EQ(e.nId, 12);
      // Compared as the base pointer, because a base part need not share the address of the whole
      // object.
      EXPECT_EQ(e.pOwner, static_cast<IBaseControl*>(&Button));
    }
    // Applies the state the mouse steps requested, without needing a draw.
    Button.GetStateMachine().Update();
    EXPECT_EQ(Button.GetState(), c.nStateShown);
    EXPECT_FALSE(Button.IsToggled());
  }
}
