#include "app/ExpanderInfo.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/app/UnitTestSupport.h"

namespace {

class RepaintCounter : public IBaseControl {
public:
  void RequestRepaint() override { nRepaints++; }
  int nRepaints{0};
};

class ExpanderInfoTest : public ShippedUnitsTest {
protected:
  void SetUp() override {
    ShippedUnitsTest::SetUp();
    Expander.AddStatus(MakeSystem(&plainPanel));
    pInfo = std::make_unique<ExpanderInfo>(plainPanel, &Expander);
    pInfo->SetRect(g_ExpanderInfoRect);
    Picture = *GetDeviceImage(0, DeviceImagePlain);
    ASSERT_TRUE(Picture.IsOk());
  }

  wxImage Paint(bool& bToken) {
    return RenderToImage(220, 420, *wxBLACK, [&](wxDC& Dc) { pInfo->Paint(Dc, bToken); });
  }
  // The picture's centre, in window coordinates, once painted.
  wxPoint PictureCentre() const {
    const wxRect& r = pInfo->GetRect();
    return wxPoint(r.x + 7 + Picture.GetWidth() / 2,
                   r.y + r.height + 7 + 7 + Picture.GetHeight() / 2);
  }
  bool BoxDrawn(const wxImage& Image) const {
    const wxRect& r = pInfo->GetRect();
    const wxBitmap& Background = Named("Menu Bar Box Background");
    return NearColour(PixelAt(Image, r.x + 2, r.y + 2), SourceOverBlack(Background, 2, 2)) &&
           PixelAt(Image, r.x + 2, r.y + 2) != *wxBLACK;
  }
  void Click(const wxPoint& Point) {
    pInfo->OnLeftDown(&Owner, Point);
    pInfo->OnLeftUp(&Owner, Point);
  }

  WirelessExpander Expander;
  std::unique_ptr<ExpanderInfo> pInfo;
  wxBitmap Picture;
  RepaintCounter Owner;
};

TEST_F(ExpanderInfoTest, ClosedBoxLeavesTheTokenAndDrawsTheColumn) {
  EXPECT_TRUE(pInfo->bCollapsed);
  bool bToken = true;
  const wxImage Image = Paint(bToken);
  EXPECT_TRUE(bToken);
  EXPECT_TRUE(pInfo->bActive);
  EXPECT_FALSE(BoxDrawn(Image));
  // The button was painted before the paint: the picture stands in the column.
  const wxPoint c = PictureCentre();
  EXPECT_PIXEL_FROM(Image, c.x, c.y, Picture, Picture.GetWidth() / 2, Picture.GetHeight() / 2);
}

TEST_F(ExpanderInfoTest, ReleasesOnThePictureOpenAndCloseTheBox) {
  bool bToken = true;
  Paint(bToken);        // the button takes its place in the column at the paint
  Click(wxPoint(2, 2)); // elsewhere: only a repaint
  EXPECT_TRUE(pInfo->bCollapsed);
  EXPECT_EQ(Owner.nRepaints, 1);

  Click(PictureCentre());
  EXPECT_FALSE(pInfo->bCollapsed);
  EXPECT_EQ(Owner.nRepaints, 3);
  bToken = true;
  EXPECT_TRUE(BoxDrawn(Paint(bToken)));
  EXPECT_FALSE(bToken);

  // Another panel took the token first: the box stays away, the column does not.
  bToken = false;
  const wxImage Image = Paint(bToken);
  EXPECT_FALSE(BoxDrawn(Image));
  EXPECT_FALSE(pInfo->bActive);
  const wxPoint c = PictureCentre();
  EXPECT_NE(PixelAt(Image, c.x, c.y), *wxBLACK);

  Click(PictureCentre());
  EXPECT_TRUE(pInfo->bCollapsed);
}

// The expander's label is wider than the box; what sets one expander apart from another, its
// size at the end of the label, stays in sight.
TEST_F(ExpanderInfoTest, ALongLabelKeepsItsEnd) {
  bool bToken = true;
  Paint(bToken); // the button takes its place in the column at the paint
  Click(PictureCentre());
  ASSERT_FALSE(pInfo->bCollapsed);
  plainPanel.nDeviceSlots = 32;
  bToken = true;
  const wxImage Large = Paint(bToken);
  plainPanel.nDeviceSlots = 24;
  bToken = true;
  const wxImage Small = Paint(bToken);
  ASSERT_TRUE(BoxDrawn(Large));
  EXPECT_NE(std::memcmp(Large.GetData(), Small.GetData(),
                        size_t(Large.GetWidth()) * size_t(Large.GetHeight()) * 3),
            0);
}

TEST_F(ExpanderInfoTest, HoverAndPressLooks) {
  bool bToken = true;
  Paint(bToken);
  pInfo->OnMotion(&Owner, PictureCentre());
  EXPECT_EQ(pInfo->GetButton().GetStateMachine().GetRequestedState(),
            ButtonControlBase::StateHover);
  EXPECT_EQ(Owner.nRepaints, 1);
  pInfo->OnLeftDown(&Owner, PictureCentre());
  EXPECT_EQ(pInfo->GetButton().GetStateMachine().GetRequestedState(),
            ButtonControlBase::StatePressed);
  Paint(bToken);
  pInfo->OnMotion(&Owner, wxPoint(1, 1));
  EXPECT_EQ(pInfo->GetButton().GetStateMachine().GetRequestedState(),
            ButtonControlBase::StateNormal);
  EXPECT_EQ(Owner.nRepaints, 3);
  Paint(bToken);
  pInfo->OnMotion(&Owner, wxPoint(1, 1)); // already normal: nothing to repaint
  EXPECT_EQ(Owner.nRepaints, 3);
}

TEST_F(ExpanderInfoTest, TheColumnDrawsOnlyInItsAreaAndAPaintElsewhereLeavesItOut) {
  // Lit lamps and a hovered button are drawn inside the area too.
  for (const bool bLit : {false, true}) {
    pInfo->bTamperLed = pInfo->bJammingLed = pInfo->bRadioLed = bLit;
    if (bLit)
      pInfo->OnMotion(&Owner, PictureCentre());
    bool bToken = true;
    const wxImage Image = Paint(bToken);
    const wxRect Area = pInfo->ColumnArea();
    int nDrawn = 0;
    for (int y = 0; y < Image.GetHeight(); y++)
      for (int x = 0; x < Image.GetWidth(); x++)
        if (PixelAt(Image, x, y) != *wxBLACK) {
          nDrawn++;
          ASSERT_TRUE(Area.Contains(x, y)) << bLit << " at " << x << "," << y;
        }
    EXPECT_GT(nDrawn, 0) << bLit;
  }

  // A paint of another part draws none of it, and still hands on the token and shows the
  // button's new state, as a paint of all of it does.
  pInfo->OnMotion(&Owner, wxPoint(1, 1));
  bool bToken = true;
  const wxRect Elsewhere(0, pInfo->ColumnArea().GetBottom() + 1, 220, 20);
  RenderToImage(220, 420, *wxBLACK, [&](wxDC& Dc) {
    Dc.SetClippingRegion(Elsewhere);
    pInfo->Paint(Dc, bToken);
  });
  EXPECT_TRUE(bToken);
  EXPECT_TRUE(pInfo->bActive);
  EXPECT_EQ(pInfo->GetButton().GetState(), ButtonControlBase::StateNormal);
}

TEST_F(ExpanderInfoTest, PressedLookIsThePlainPictureWithoutAnActivePicture) {
  ASSERT_FALSE(HasActiveImage(0));
  // Without its own active picture the store would give the unknown device's, which must not
  // be drawn over the expander.
  const wxBitmap& Overlay = pInfo->GetOverlayBitmap();
  ASSERT_EQ(Overlay.GetWidth(), Picture.GetWidth());
  const wxImage a = Overlay.ConvertToImage();
  const wxImage b = Picture.ConvertToImage();
  EXPECT_EQ(memcmp(a.GetData(), b.GetData(), static_cast<size_t>(a.GetWidth() * a.GetHeight() * 3)),
            0);
}

TEST_F(ExpanderInfoTest, TamperLightIsAmberInTheColumnAndTheBox) {
  pInfo->bTamperLed = true;
  pInfo->bCollapsed = false;
  bool bToken = true;
  const wxImage Image = Paint(bToken);
  const wxRect& r = pInfo->GetRect();
  const int bx = r.x + 7;
  const int by = r.y + r.height + 14;
  const int x0 = bx + Picture.GetWidth() + 3 + GetSkinInt(AString("expanderledigap"), 7);
  const int nStep =
      GetSkinInt(AString("expanderledwid"), 16) + GetSkinInt(AString("expanderledgap"), 10);
  const wxBitmap& Amber = Named("Amber LED Large");
  const wxBitmap& Green = Named("Green LED Large");
  const int L = g_LedBorder.nLeft, T = g_LedBorder.nTop;
  EXPECT_PIXEL_FROM(Image, x0 + L, by + T, Amber, L, T);
  EXPECT_PIXEL_FROM(Image, x0 + nStep + L, by + T, Green, L, T);
  EXPECT_PIXEL_FROM(Image, x0 + 2 * nStep + L, by + T, Green, L, T);
  // The big lights along the bottom of the box.
  const int yBig = r.y + r.height - 4 - 7 - Picture.GetHeight();
  const int xBig = r.x + 7 + GetSkinInt(AString("expanderbigledgap"), 5) / 2;
  const int nBigStep =
      GetSkinInt(AString("expanderbigledwid"), 38) + GetSkinInt(AString("expanderbigledgap"), 5);
  EXPECT_PIXEL_FROM(Image, xBig + L, yBig + T, Amber, L, T);
  EXPECT_PIXEL_FROM(Image, xBig + nBigStep + L, yBig + T, Green, L, T);
}

// The box's six lines stand at a pitch of their font's height from the lights up: with larger
// desktop text (the 8-point font at 1.5 and 2 times) they are drawn smaller rather than above
// the box's top, where nothing else is drawn.
TEST_F(ExpanderInfoTest, LinesStayInTheBoxWithLargerText) {
  for (const char* pszSize : {"8", "12", "16"}) {
    SCOPED_TRACE(pszSize);
    Setting("expanderinfofontsize", pszSize);
    ExpanderInfo Info(plainPanel, &Expander);
    Info.SetRect(g_ExpanderInfoRect);
    Info.bCollapsed = false;
    Info.panelInfo.nVersionMajor = 1; // the version line too: all six lines
    bool bToken = true;
    const wxImage Image =
        RenderToImage(220, 420, *wxBLACK, [&](wxDC& Dc) { Info.Paint(Dc, bToken); });
    const wxRect& r = Info.GetRect();
    ASSERT_GE(r.y, 40);
    int nAbove = 0;
    for (int y = r.y - 40; y < r.y; y++)
      for (int x = 0; x < Image.GetWidth(); x++)
        nAbove += PixelAt(Image, x, y) != *wxBLACK;
    EXPECT_EQ(nAbove, 0);
    // The top line is still drawn, inside the box's border.
    bool bWhite = false;
    for (int y = r.y; y < r.y + 30 && !bWhite; y++)
      for (int x = r.x; x < r.GetRight() && !bWhite; x++)
        bWhite = PixelAt(Image, x, y) == *wxWHITE;
    EXPECT_TRUE(bWhite);
  }
}

TEST_F(ExpanderInfoTest, TextLines) {
  struct Case {
    uint32_t nCode;
    unsigned nWant;
  } const aCases[] = {{0, 868}, {1, 433}, {2, 866}, {3, 0}};
  for (const Case& c : aCases)
    EXPECT_EQ(ExpanderInfo::FrequencyMHz(c.nCode), c.nWant) << c.nCode;

  // A version adds a line above the frequency; 0.0.0 leaves it out.
  pInfo->bCollapsed = false;
  auto LitRows = [&]() {
    bool bToken = true;
    const wxImage Image = Paint(bToken);
    const wxRect& r = pInfo->GetRect();
    int nTop = r.GetBottom();
    for (int y = r.y + 8; y < r.GetBottom(); y++)
      for (int x = r.x + 13; x < r.x + 60; x++)
        if (PixelAt(Image, x, y) != PixelAt(Image, r.x + 9, y)) {
          nTop = std::min(nTop, y);
          break;
        }
    return nTop;
  };
  const int nWithout = LitRows();
  pInfo->panelInfo.nVersionMajor = 1;
  pInfo->panelInfo.nVersionBuild = 3;
  const int nWith = LitRows();
  EXPECT_LT(nWith, nWithout);

  // Without any record the label line is empty and nothing fails.
  WirelessExpander Bare;
  pInfo->pExpander = &Bare;
  const int nBare = LitRows();
  EXPECT_GT(nBare, nWith);
}

} // namespace
