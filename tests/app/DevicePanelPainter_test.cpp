// The device panel: WirelessDevice::Paint in its presentations.
#include <gtest/gtest.h>

#include <memory>

#include "app/UnitPainters.h"
#include "app/WirelessUnit.h"
#include "comms/CommsReceiver.h"
#include "tests/app/UnitTestSupport.h"
#include "toolkit/DeviceOverlays.h"
#include "toolkit/SliderControl.h"

namespace {

constexpr uint8_t PirType = 0x10;        // poll time 40 half minutes
constexpr uint8_t SmokeType = 0x40;      // status T, T, -, DF, PF, M
constexpr uint8_t UniversalType = 0x22;  // data A, I1, I2; LED-back and colour rules on I1
constexpr uint8_t LoadingBayType = 0x58; // front LED rules on its data bits
constexpr uint8_t SounderType = 0x50;    // three mode items that are outputs on a V2 node
constexpr uint8_t KeyfobType = 0x70;

// Paints a unit onto a black canvas and compares single pixels with the bitmaps they should come
// from. BoxWidth and BoxPixel work out the layout again from the shared borders and style values,
// so a change to how the panel places its LED boxes has to be repeated here.
class DevicePanelTest : public ShippedUnitsTest {
protected:
  static constexpr int W = 267;
  static constexpr int H = 236;

  // The black canvas lets the tests read any other colour as something drawn. Painting also
  // changes the unit, such as its sliders and chase step, so tests look at the unit after the call
  // and paint the same unit again to follow its state.
  wxImage Paint(WirelessDevice& Unit, int nPresentation, bool bFlash = false,
                CommsReceiver* pOwner = nullptr) {
    return RenderToImage(W, H, *wxBLACK, [&](wxDC& Dc) {
      Unit.Paint(pOwner, Dc, wxRect(0, 0, W, H), *wxWHITE, nPresentation, false, bFlash);
    });
  }
  // The width left after the left margin and two gaps is shared by three boxes, rounded down, and
  // a box gets no wider than the LED bitmap. On a narrower canvas the boxes shrink and BoxPixel
  // moves with them.
  int BoxWidth() const {
    const int ledX = g_BoxBorder.nLeft + GetUnitDrawingStyle().interledgap - g_BoxIconOffset.x;
    return std::min((W - ledX - 2 * GetUnitDrawingStyle().interledgap) / 3,
                    Named("Red LED Large").GetWidth());
  }
  // The top-left pixel of the centre of LED box i, and where it comes from in the background.
  wxPoint BoxPixel(int i) const {
    const int gap = GetUnitDrawingStyle().interledgap;
    const int ledX = g_BoxBorder.nLeft + gap - g_BoxIconOffset.x;
    return wxPoint(ledX + i * (BoxWidth() + gap) + g_LedBorder.nLeft,
                   GetUnitDrawingStyle().innerbevel / 2 + g_LedBorder.nTop);
  }
  // Compares one pixel, the first one inside the left and top borders. It lies at the same offset
  // in the box and in the bitmap, so the check holds whatever width the box has.
  void ExpectBox(const wxImage& Image, int i, const wxBitmap& Background) {
    SCOPED_TRACE(testing::Message() << "box " << i);
    const wxPoint p = BoxPixel(i);
    EXPECT_PIXEL_FROM(Image, p.x, p.y, Background, g_LedBorder.nLeft, g_LedBorder.nTop);
  }
};

// Payload byte 12 holds what is left of the poll time: 5 left of 40 is 35 elapsed and yellow, 10
// left is 30 and green, 0 is blue. In byte 13, 0x11 sets bit 0 (tamper) and bit 4 (power fault)
// and gives amber, while 0x10 leaves the power fault alone and gives yellow, so tamper takes
// precedence.
TEST_F(DevicePanelTest, LedBoxesShowTheRecord) {
  struct Case {
    const char* pszName;
    UnitStatus* pStatus;
    int nBox;
    const char* pszLed;
  } const aCases[] = {
      {"quiet device: alarm box green", MakeDevice(&plainPanel, 1, PirType), 0, "Green LED Large"},
      {"alarm data: red", MakeDevice(&plainPanel, 1, PirType, {{14, 0x01}}), 0, "Red LED Large"},
      {"poll timer 0: blue radio box", MakeDevice(&plainPanel, 1, PirType, {{12, 0}}), 2,
       "Blue LED Large"},
      {"elapsed 35 of 40: yellow", MakeDevice(&plainPanel, 1, PirType, {{12, 5}}), 2,
       "Yellow LED Large"},
      {"elapsed 30: green", MakeDevice(&plainPanel, 1, PirType, {{12, 10}}), 2, "Green LED Large"},
      {"tamper and power fault: amber", MakeDevice(&plainPanel, 1, SmokeType, {{13, 0x11}}), 1,
       "Amber LED Large"},
      {"power fault alone: yellow", MakeDevice(&plainPanel, 1, SmokeType, {{13, 0x10}}), 1,
       "Yellow LED Large"},
      {"front LED rule", MakeDevice(&plainPanel, 1, LoadingBayType, {{14, 0x01}}), 1,
       "Yellow LED Large"},
  };
  // A new unit for each case, so that no earlier record can influence the boxes.
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    WirelessDevice Unit;
    Unit.AddStatus(c.pStatus);
    ExpectBox(Paint(Unit, 1), c.nBox, Named(c.pszLed));
  }
}

TEST_F(DevicePanelTest, LedBackRuleTakesTheColourSetsLed) {
  WirelessDevice Unit;
  // 0x02 is data bit 1, the I1 input that both the LED-back rule and the colour rule of this type
  // look at.
  Unit.AddStatus(MakeDevice(&plainPanel, 1, UniversalType, {{14, 0x02}}));
  const UnitStatus& Status = *Unit.GetNewest();
  // Both rules have to match before the painted pixel means anything: the LED-back rule selects
  // box 0, and the colour set supplies the bitmap expected there.
  ASSERT_NE(FindLedBackOverlay(0, UniversalType, Status.GetDataBits(), Status.GetStatusBits(), 0),
            nullptr);
  const ColourOverlaySet* pSet =
      FindColourOverlay(UniversalType, Status.GetDataBits(), Status.GetStatusBits());
  ASSERT_NE(pSet, nullptr);
  ExpectBox(Paint(Unit, 2), 0, pSet->led);
}

TEST_F(DevicePanelTest, UnlearntUnitsShowOnlyTheirBadge) {
  for (uint8_t nKind : {UnitStatus::KindDevice, UnitStatus::KindKeyfob}) {
    SCOPED_TRACE(int(nKind));
    WirelessDevice Unit;
    // Byte 8 is a keyfob's timer. At 5 it is running, so a stopped timer cannot be the reason for
    // the empty rows.
    Unit.AddStatus(
        MakeRecord(nKind, &extendedPanel, {{0, static_cast<uint8_t>(nKind ? 50 : 2)}, {8, 5}}));
    const wxImage Image = Paint(Unit, 3);
    for (int i = 0; i < 3; i++)
      EXPECT_EQ(PixelAt(Image, BoxPixel(i).x, BoxPixel(i).y), *wxBLACK) << i;
    // Nothing in the rows either.
    int nLit = 0;
    // Scans y from 60 to 205 in the left 120 columns. What is drawn above, below or to the right
    // of that does not count.
    for (int y = 60; y < H - 30; y++)
      for (int x = 0; x < 120; x++)
        nLit += PixelAt(Image, x, y) != *wxBLACK;
    EXPECT_EQ(nLit, 0);
  }
  // A unit that has had no record at all must also survive a paint and leave the first box black.
  WirelessDevice Empty;
  const wxImage Nothing = Paint(Empty, 3);
  EXPECT_EQ(PixelAt(Nothing, BoxPixel(0).x, BoxPixel(0).y), *wxBLACK);
}

TEST_F(DevicePanelTest, V2NodeSlidersNeedModeControl) {
  struct Case {
    const char* pszSetting;
    int nWantSliders;
  } const aCases[] = {{"1", 3}, {"0", 0}};
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszSetting);
    Setting("allowmodecontrol", c.pszSetting);
    WirelessDevice Unit;
    Unit.AddStatus(MakeDevice(&plainPanel, 1, SounderType, {{5, 8}, {6, 0x05}}));
    // The pending change is set before the paint because the paint decides its fate: with mode
    // control allowed it stays, without it the paint clears it to 0.
    Unit.bModePending = 1;
    Unit.nPendingMode = 0x05;
    Paint(Unit, 3);
    EXPECT_EQ(Unit.nEnabledSliders, c.nWantSliders);
    EXPECT_EQ(Unit.bForwardDown, c.nWantSliders != 0 ? 1 : 0);
    EXPECT_EQ(Unit.bModePending, c.nWantSliders != 0 ? 1 : 0);
    // Counts the flags of the sliders themselves, so that a wrong nEnabledSliders cannot hide a
    // slider left enabled.
    int nEnabled = 0;
    for (int i = 0; i < WirelessDevice::SliderCount; i++)
      nEnabled += Unit.GetSlider(i).bEnabled;
    EXPECT_EQ(nEnabled, c.nWantSliders);
    if (c.nWantSliders == 0)
      continue;
    // The siren slider (item 1, one bit) sits under its row with the mode's value.
    const SliderControl& Siren = Unit.GetSlider(1);
    EXPECT_EQ(Siren.nMaximum, 1);
    EXPECT_EQ(Siren.nValue, 1);
    EXPECT_GT(Siren.TrackRect.y, Siren.HitRect.GetBottom());
    EXPECT_GT(Siren.HitRect.y, Unit.GetSlider(0).HitRect.y);
    EXPECT_EQ(Siren.TrackRect.width, 3 * Siren.HitRect.width);

    // A drag keeps its value through the repaints; a device that is no longer a V2 node
    // disables every slider at the next paint.
    Unit.GetSlider(1).bDragging = true;
    // The record's mode gives this slider the value 1, so a 0 that outlasts the paint shows that a
    // dragged slider is not reloaded from the record.
    Unit.GetSlider(1).nValue = 0;
    Paint(Unit, 3);
    EXPECT_EQ(Unit.GetSlider(1).nValue, 0);
    // Same mode byte, but byte 5 goes from 8 to 0, which is what makes the device stop being a V2
    // node. The drag has to end along with the sliders.
    Unit.AddStatus(MakeDevice(&plainPanel, 1, SounderType, {{5, 0}, {6, 0x05}}));
    Paint(Unit, 3);
    EXPECT_EQ(Unit.nEnabledSliders, 0);
    EXPECT_FALSE(Unit.GetSlider(1).bDragging);
  }
}

// The lit box runs 0, 1, 2, 1 and back to 0, one step for each change of the flash phase. The step
// is kept in the unit, so the rows depend on their order and share one keyfob.
TEST_F(DevicePanelTest, KeyfobChaseStepsWithTheFlashPhase) {
  WirelessDevice Keyfob;
  Keyfob.AddStatus(MakeKeyfob(&extendedPanel, 49, KeyfobType, {{8, 5}, {17, 0x20}}));
  struct Step {
    bool bFlash;
    int nWantStep;
    int nLitBox;
    const char* pszLed;
  } const aSteps[] = {
      {true, 1, 1, "Yellow LED Large"}, {false, 2, 2, "Green LED Large"},
      {true, 3, 1, "Yellow LED Large"}, {false, 0, 0, "Red LED Large"},
      {false, 0, 0, "Red LED Large"}, // no change of phase: no step
      {true, 1, 1, "Yellow LED Large"},
  };
  for (const Step& s : aSteps) {
    SCOPED_TRACE(s.nWantStep);
    const wxImage Image = Paint(Keyfob, 1, s.bFlash);
    EXPECT_EQ(Keyfob.nChaseStep, s.nWantStep);
    ExpectBox(Image, s.nLitBox, Named(s.pszLed));
    // The other two boxes must be grey, which shows that the LED of the previous step has gone
    // out.
    for (int i = 0; i < 3; i++)
      if (i != s.nLitBox)
        ExpectBox(Image, i, Named("Grey LED Large"));
  }
  // Leaving the chase resets it.
  Keyfob.AddStatus(MakeKeyfob(&extendedPanel, 49, KeyfobType, {{8, 5}, {17, 0x40}}));
  // The phase is lit, as in the last step above, so without a reset the chase step would still be
  // 1.
  const wxImage Image = Paint(Keyfob, 1, true);
  EXPECT_EQ(Keyfob.nChaseStep, 0);
  ExpectBox(Image, 2, Named("Green LED Large"));
}

TEST_F(DevicePanelTest, KeyfobRowsNeedARunningTimer) {
  auto RowPixels = [&](uint8_t nTimer) {
    WirelessDevice Keyfob;
    Keyfob.AddStatus(MakeKeyfob(&plainPanel, 49, KeyfobType, {{8, nTimer}, {17, 0x40}}));
    const wxImage Image = Paint(Keyfob, 3);
    int nLit = 0;
    // The rows begin below the LED boxes; the icon offset is taken off the border just as for ledX
    // in BoxWidth.
    const int y0 = g_BoxBorder.nTop - g_BoxIconOffset.y + GetUnitDrawingStyle().interledgap;
    for (int y = y0; y < y0 + 8 * GetUnitDrawingStyle().rowStep; y++)
      for (int x = 0; x < 100; x++)
        nLit += PixelAt(Image, x, y) != *wxBLACK;
    return nLit;
  };
  EXPECT_EQ(RowPixels(0), 0);
  EXPECT_GT(RowPixels(1), 0);
}

// A receiver whose expander (unit 0) has this newest record, or none.
struct ExpanderReceiver : CommsReceiver {
  // Takes ownership of the record, which is freed with the receiver, so the same record must not
  // also be given to a unit.
  explicit ExpanderReceiver(UnitStatus* pStatus) : pExpander(pStatus) {}
  UnitStatus* GetNewestStatus(unsigned nUnit) override {
    return nUnit == 0 ? pExpander.get() : nullptr;
  }
  std::unique_ptr<UnitStatus> pExpander;
};

// The flag is bit 0x20 of byte 1 in a system record. 0xDF sets the other seven bits, which shows
// that none of them counts as the flag.
TEST_F(DevicePanelTest, NetworkInformationIsReadFromTheExpandersNewestRecord) {
  const struct Case {
    const char* pszName;
    UnitStatus* pRecord;
    bool bPresent;
  } aCases[] = {
      {"no record", nullptr, false},
      {"system record, flag clear", MakeSystem(&plainPanel, {{1, 0xDF}}), false},
      {"system record, flag set", MakeSystem(&plainPanel, {{1, 0x20}}), true},
      // A device record's byte 1 is its type, whatever its bits.
      {"device record", MakeDevice(&plainPanel, 1, 0x20), false},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    ExpanderReceiver Owner(c.pRecord);
    EXPECT_EQ(NetworkInfoPresent(Owner.pExpander.get()), c.bPresent);
    // The overload that takes a receiver has to agree with the one that takes the record.
    EXPECT_EQ(NetworkInfoPresent(&Owner), c.bPresent);
  }
  // The cast picks the receiver overload; a bare nullptr would fit both pointer types.
  EXPECT_FALSE(NetworkInfoPresent(static_cast<CommsReceiver*>(nullptr)));
}

TEST_F(DevicePanelTest, PollRowFollowsTheNetworkInformation) {
  // The radio box says yellow either way; the poll row's LED follows the expander's flag.
  auto PollLed = [&](uint8_t nExpanderFlags) {
    ExpanderReceiver Owner(MakeSystem(&plainPanel, {{1, nExpanderFlags}}));
    WirelessDevice Unit;
    // 5 left of 40 is 35 elapsed, late enough for yellow, so only the expander's flag can turn the
    // row's LED green.
    Unit.AddStatus(MakeDevice(&plainPanel, 1, PirType, {{12, 5}}));
    const wxImage Image = Paint(Unit, 3, false, &Owner);
    // PIR: one data row, the default status rows and mode rows, then the poll row; find the
    // last LED in the left column above the footer.
    const int y0 = g_BoxBorder.nTop - g_BoxIconOffset.y + GetUnitDrawingStyle().interledgap;
    wxColour Last = *wxBLACK;
    const wxBitmap& Led = Named("Green LED Small");
    // Samples the middle of the LED place in each row. Last is overwritten by each lit one, so the
    // lowest LED remains, and stopping 40 pixels above the bottom keeps the footer out.
    for (int y = y0; y < H - 40; y += GetUnitDrawingStyle().rowStep) {
      const wxColour c = PixelAt(Image, Led.GetWidth() / 2, y + Led.GetHeight() / 2);
      if (c != *wxBLACK)
        Last = c;
    }
    return Last;
  };
  const wxBitmap& Green = Named("Green LED Small");
  const wxBitmap& Yellow = Named("Yellow LED Small");
  const int cx = Green.GetWidth() / 2, cy = Green.GetHeight() / 2;
  // The LED was painted over black, so the expected colour is the bitmap's centre pixel blended
  // over black, compared with a tolerance.
  EXPECT_TRUE(NearColour(PollLed(0x00), SourceOverBlack(Yellow, cx, cy)));
  EXPECT_TRUE(NearColour(PollLed(0x20), SourceOverBlack(Green, cx, cy)));
}

} // namespace
