/*
 * Checks how wireless units are drawn and named, mostly by rendering them off screen and reading
 * the pixels back. A test builds a record with chosen bytes, hands it to a unit through AddStatus,
 * runs a drawing method inside RenderToImage on a plain background, then compares pixels with the
 * named pictures or looks for ink where text belongs. Expected positions come from the drawing
 * style and the picture sizes instead of fixed numbers. The drawing style, the settings and the
 * language are shared by all units, so renderings that serve as a baseline are taken before a test
 * changes any of them.
 */
#include "app/UnitPainters.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>

#include <cstring>
#include <map>
#include <string>

#include "comms/CommsReceiver.h"
#include "tests/app/UnitTestSupport.h"
#include "tests/toolkit/GermanLocale.h"
#include "toolkit/TextWrapper.h"

namespace {

constexpr uint8_t PirType = 0x10;
constexpr uint8_t KeyfobType = 0x70;

TEST(UnitPainterHelpers, SignalSegments) {
  struct Case {
    int nDbm;
    int nWant;
  } const aCases[] = {
      {-106, 0},                     // one below the minimum: empty
      {-105, 1},                     // the minimum lights the first segment
      {-83, 3},  {-61, 5}, {-60, 5}, // the maximum and above: all
      {-20, 5},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.nDbm);
    // Five segments over the 45 steps from -105 to -60 are 9 steps each, and the segment a level
    // has reached counts as lit. So -83, which is 22 above the minimum, is past two whole segments
    // and lights 3, while -61 is already in the fifth.
    EXPECT_EQ(SignalSegments(c.nDbm, -105, -60, 5), c.nWant);
  }
  EXPECT_EQ(SignalSegments(-70, -60, -105, 5), 0); // empty range
  // With no segments to light the answer is 0, even for a level inside the range.
  EXPECT_EQ(SignalSegments(-70, -105, -60, 0), 0);
}

TEST(UnitPainterHelpers, RowFormatsFillOnlyIntegerConversions) {
  struct Case {
    const char* pszFormat;
    const char* pszWant;
  } const aCases[] = {
      {"Battery", "Battery"},
      {"Level %u of %u", "Level 2 of 3"},
      {"%03d/%x", "002/3"},
      {"100%%", "100%"},
      {"%s %n %p", "%s %n %p"}, // a file's label cannot reach for missing
                                // arguments
      {"%u %u %u", "2 3 %u"},
      {"trailing %", "trailing %"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszFormat);
    // The values 2 and 3 are used up in order by the integer conversions, whose width and base
    // still apply: "%03d/%x" gives "002/3". Once both are spent, a further conversion stays as
    // literal text, and so does a lone percent sign at the end.
    EXPECT_EQ(FillRowFormat(c.pszFormat, 2, 3), c.pszWant);
  }
}

// Adds nothing to its base; it gives these tests a suite name of their own.
class UnitPaintersTest : public ShippedUnitsTest {};

TEST_F(UnitPaintersTest, ModeCodeImages) {
  struct Case {
    uint32_t nCode;
    bool bLarge;
    const char* pszOff;
    const char* pszOn;
    const char* pszIcon; // null: left as it was
  } const aCases[] = {
      {ModeCodeM, true, "Green LED Large", "Green LED Large", "Green LED Large"},
      {ModeCodeW, false, "Green LED Small", "Red LED Small", "Walking Button Man Only"},
      {ModeCodeSA, true, "Green LED Large", "Amber LED Large", "Alarm Icon (Secondary)"},
      {ModeCodeSA, false, "Green LED Small", "Amber LED Small", "Alarm Icon (Secondary)"},
      {ModeCodeF, true, "Green LED Large", "Red LED Large", nullptr},
      {ModeCodeI1 + 1, true, "Green LED Small", "Amber LED Small", "On-Off Icon"},
      {ModeCodeI1 + 4, false, "Red LED Small", "Green LED Small", "On-Off Icon"},
      {ModeCodeI1 + 8, false, "Grey LED Small", "Green LED Small", "On-Off Icon"},
      {15, false, "Green LED Small", "Red LED Small", nullptr},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.nCode);
    // 999 is a marker: where the table has a null icon it must survive the call, which shows that
    // the icon is left alone and not reset to 0.
    uint32_t nOff = 0, nOn = 0, nIcon = 999;
    // The size flag does not decide every picture: ModeCodeI1 + 1 asks for large ones and still
    // expects the small LEDs.
    GetModeCodeImages(c.nCode, &nOff, &nOn, &nIcon, c.bLarge);
    EXPECT_EQ(nOff, UnitImageId(c.pszOff));
    EXPECT_EQ(nOn, UnitImageId(c.pszOn));
    EXPECT_EQ(nIcon, c.pszIcon != nullptr ? UnitImageId(c.pszIcon) : 999u);
  }
  // An unknown name gives HiddenImage, not an error, so a misspelt name in the table above would
  // show up as a mismatch with the id that was returned.
  EXPECT_EQ(UnitImageId("No Such Picture"), HiddenImage);
}

TEST_F(UnitPaintersTest, KeyfobTexts) {
  struct Case {
    uint8_t nButton;
    uint8_t nAttributes;
    const char* pszRequest;
    const char* pszOutputs;
  } const aCases[] = {
      {0, 0x00, "No Request", "No LEDs or Aux"}, {3, 0x01, "Arm", "LEDs"},
      {5, 0x02, "Panic Alarm", "Aux Mode"},      {10, 0x03, "Aux3", "LEDs & Aux Mode"},
      {4, 0x80, "Unknown", "No LEDs or Aux"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(int(c.nButton));
    WirelessDevice Keyfob;
    // The pairs are a byte's index in the record and its value: byte 15 holds the button, byte 9
    // the attributes. The two lowest attribute bits choose the outputs text, 1 for the LEDs and 2
    // for the aux mode, so 3 names both and 0x80 names neither.
    Keyfob.AddStatus(
        MakeKeyfob(&extendedPanel, 49, KeyfobType, {{15, c.nButton}, {9, c.nAttributes}}));
    EXPECT_EQ(Keyfob.GetKeyfobRequestName(), c.pszRequest);
    EXPECT_EQ(Keyfob.GetKeyfobOutputsText(), c.pszOutputs);
  }
  // Without any record there is no button to name, and the text falls back to "Unknown".
  WirelessDevice Device;
  EXPECT_EQ(Device.GetKeyfobRequestName(), "Unknown");
  // Byte 15 holds the value that means "Arm" on a keyfob, but this record belongs to a detector,
  // so the keyfob text must stay "Unknown".
  Device.AddStatus(MakeDevice(&plainPanel, 1, PirType, {{15, 3}}));
  EXPECT_EQ(Device.GetKeyfobOutputsText(), "Unknown");
}

TEST_F(UnitPaintersTest, LevelRowFillsOnlyAtLeastItemsWithARange) {
  const wxBitmap& Red = Named("Red LED Small");
  const wxBitmap& Green = Named("Green LED Small");
  const wxBitmap& Grey = Named("Grey LED Small");
  ASSERT_TRUE(Red.IsOk() && Grey.IsOk() && Green.IsOk());
  const int w = Red.GetWidth();
  const int h = Red.GetHeight();
  // The samples are taken at columns 1 and w - 2, which must fall on either side of a one-third
  // fill. At a width of 6 the fill covers columns 0 and 1, and the right sample is column 4.
  ASSERT_GE(w, 6);
  struct Case {
    const char* pszName;
    // The 0x1000 bit in an item value marks an equality item. With it, value 2 of maximum 3 lights
    // the whole LED; without it, the LED is filled by the value's share of the maximum.
    uint32_t nValue, nItemValue, nMaximum;
    const wxBitmap* pLeft;  // source of the LED's left columns
    const wxBitmap* pRight; // and of its right-most columns
  } const aCases[] = {
      {"maximum 1 shows the whole on LED", 1, 1, 1, &Red, &Red},
      {"maximum 1 off", 0, 1, 1, &Green, &Green},
      {"equality item shows the whole LED", 2, 0x1000 | 2, 3, &Red, &Red},
      {"one third filled", 1, 1, 3, &Red, &Grey},
      {"below the item's value: the off LED over grey", 1, 2, 3, &Green, &Grey},
      {"above the maximum fills it", 9, 1, 3, &Red, &Red},
  };
  // The unit has no records: a level row is drawn from the arguments alone, so one unit serves all
  // cases.
  WirelessDevice Unit;
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    wxPoint At(0, 0);
    wxRect Drawn;
    const wxImage Image = RenderToImage(200, 40, *wxBLACK, [&](wxDC& Dc) {
      Drawn =
          Unit.DrawLevelRow(Dc, At, UnitImageId("Green LED Small"), UnitImageId("Red LED Small"),
                            "Row", c.nValue, c.nItemValue, c.nMaximum, h);
    });
    // The returned rectangle covers the LED and leaves out the label. As the row height passed in
    // is the LED's own height, centring adds no offset.
    EXPECT_EQ(Drawn, wxRect(0, 0, w, h));
    // The position is passed by reference and moves down by one row step, ready for the next row.
    EXPECT_EQ(At.y, GetUnitDrawingStyle().rowStep);
    EXPECT_PIXEL_FROM(Image, 1, h / 2, *c.pLeft, 1, h / 2);
    EXPECT_PIXEL_FROM(Image, w - 2, h / 2, *c.pRight, w - 2, h / 2);
  }
}

TEST_F(UnitPaintersTest, IconRowCentresItsImageAndAdvances) {
  WirelessDevice Unit;
  const wxBitmap& Led = Named("Blue LED Small");
  wxPoint At(10, 20);
  wxRect Drawn;
  const wxImage Image = RenderToImage(200, 80, *wxBLACK, [&](wxDC& Dc) {
    Drawn =
        Unit.DrawIconRow(Dc, At, UnitImageId("Blue LED Small"), "Poll Error", Led.GetHeight() + 4);
  });
  // The row is 4 pixels higher than the LED, and half of that goes above it: 20 + 2 = 22.
  EXPECT_EQ(Drawn, wxRect(10, 22, Led.GetWidth(), Led.GetHeight()));
  // The advance is the style's row step, whatever row height was passed in.
  EXPECT_EQ(At, wxPoint(10, 20 + GetUnitDrawingStyle().rowStep));
  EXPECT_PIXEL_FROM(Image, 10 + Led.GetWidth() / 2, 22 + Led.GetHeight() / 2, Led,
                    Led.GetWidth() / 2, Led.GetHeight() / 2);
}

// Answers the newest records of the units it was given.
class FakeReceiver : public CommsReceiver {
public:
  // Gives null for a unit that is not in the map.
  UnitStatus* GetNewestStatus(unsigned nUnit) override {
    auto It = Records.find(nUnit);
    return It == Records.end() ? nullptr : It->second;
  }
  // Borrowed pointers, not deleted here. The hop test leaves the map empty, so the repeater's
  // lookup finds no record.
  std::map<unsigned, UnitStatus*> Records;
};

TEST_F(UnitPaintersTest, HopSignalsOneRepeaterDrawsTwoLinksBottomUp) {
  const wxBitmap& Empty = Named("Signal Strength Bar EMPTY");
  const wxBitmap& Full = Named("Signal Strength Bar FULL");
  ASSERT_TRUE(Empty.IsOk() && Full.IsOk());
  const int W = Empty.GetWidth();
  const int h = Empty.GetHeight();
  ASSERT_GT(g_RssiSrcIdRect.y, 1) << "the bar row above the labels is checked";
  // Unit 3 heard through repeater 5: the receiver's link (signal byte 2) strong, the unit's
  // own link (signal byte 0) below the minimum.
  WirelessDevice Unit;
  Unit.AddStatus(MakeDevice(&plainPanel, 3, PirType,
                            {{7, 5}, {8, 0}, {9, static_cast<uint8_t>(-100)}, {10, 0}, {11, 40}}));
  // Guards the set-up: an empty slot 1 and repeater 5 in slot 2 make a route with one repeater,
  // and therefore two links to draw.
  ASSERT_EQ(Unit.GetNewest()->GetRoute()[1], 0);
  ASSERT_EQ(Unit.GetNewest()->GetRoute()[2], 5);
  FakeReceiver Receiver;
  // The canvas has room for three rows of h + 5 pixels, so that a surplus third row would be seen.
  // With bars 20 pixels high, row 0 starts at 25, row 1 at 0, and the space from 50 down must stay
  // black.
  const wxImage Image = RenderToImage(W, 3 * (h + 5), *wxBLACK, [&](wxDC& Dc) {
    Unit.DrawHopSignals(&Receiver, Dc, wxRect(0, 0, W, 3 * (h + 5)));
  });
  const int yBottom = 1; // above the labels
  // If the full and the empty bar looked alike at the sampled pixel, the two checks below would
  // pass whichever was drawn.
  ASSERT_FALSE(NearColour(SourceOverBlack(Full, W - g_RssiBorder - 1, yBottom),
                          SourceOverBlack(Empty, W - g_RssiBorder - 1, yBottom)));
  // Row 0, the receiver's link, stands lowest and is full.
  EXPECT_PIXEL_FROM(Image, W - g_RssiBorder - 1, (h + 5) + yBottom, Full, W - g_RssiBorder - 1,
                    yBottom);
  // Row 1, the unit's own link, is empty past the border.
  EXPECT_PIXEL_FROM(Image, W - g_RssiBorder - 1, yBottom, Empty, W - g_RssiBorder - 1, yBottom);
  // Even a bar below the minimum takes its left border from the full picture; the empty one begins
  // after it.
  EXPECT_PIXEL_FROM(Image, g_RssiBorder / 2, yBottom, Full, g_RssiBorder / 2, yBottom);
  // No third row.
  EXPECT_EQ(PixelAt(Image, W / 2, 2 * (h + 5) + h / 2), *wxBLACK);
}

TEST_F(UnitPaintersTest, IconAndNumber) {
  const wxSize Box = GetUnitDrawingStyle().defaultDeviceImageSize;
  // The corner sampled for the missing icon must lie clear of the number's box, or the badge could
  // be mistaken for an icon.
  ASSERT_GT(Box.GetWidth(), g_DeviceIdRect.GetRight() + 2);
  const int W = Box.GetWidth() + 10;
  const int H = Box.GetHeight() + 10;
  const wxColour Back(200, 0, 200);

  // An unlearnt device: no icon, but its number badge.
  WirelessDevice Unlearnt;
  // Byte 0 alone is set, so the record carries a unit number but no device type, and there is no
  // icon to choose.
  Unlearnt.AddStatus(MakeRecord(UnitStatus::KindDevice, &plainPanel, {{0, 7}}));
  const wxImage NoIcon = RenderToImage(
      W, H, Back, [&](wxDC& Dc) { Unlearnt.DrawIconAndNumber(Dc, wxPoint(0, 0), 0); });
  EXPECT_EQ(PixelAt(NoIcon, Box.GetWidth() - 2, Box.GetHeight() - 2), Back);
  int nBlack = 0;
  // wxRect's GetBottom() and GetRight() are the last row and column inside the rectangle, so the
  // scan covers the full width and stops before the bottom row.
  for (int y = g_DeviceIdRect.y; y < g_DeviceIdRect.GetBottom(); y++)
    for (int x = g_DeviceIdRect.x; x <= g_DeviceIdRect.GetRight(); x++)
      nBlack += PixelAt(NoIcon, x, y) == *wxBLACK;
  EXPECT_GT(nBlack, 10);

  // The expander: its icon and nothing more.
  WirelessExpander Expander;
  Expander.AddStatus(MakeSystem(&plainPanel));
  const wxImage WithNumber = RenderToImage(
      W, H, Back, [&](wxDC& Dc) { Expander.DrawIconAndNumber(Dc, wxPoint(0, 0), 0); });
  const wxImage IconOnly =
      RenderToImage(W, H, Back, [&](wxDC& Dc) { Expander.DrawIconCentred(Dc, wxPoint(0, 0), 0); });
  // Compares the whole canvas, three bytes to a pixel: a number badge anywhere would make the two
  // differ.
  EXPECT_EQ(memcmp(WithNumber.GetData(), IconOnly.GetData(), static_cast<size_t>(W * H * 3)), 0);
  // Rules out that the two renderings were equal merely because both were blank.
  EXPECT_NE(memcmp(WithNumber.GetData(), RenderToImage(W, H, Back, [](wxDC&) {}).GetData(),
                   static_cast<size_t>(W * H * 3)),
            0);

  // A unit without records draws nothing.
  WirelessDevice Empty;
  const wxImage Nothing =
      RenderToImage(W, H, Back, [&](wxDC& Dc) { Empty.DrawIconAndNumber(Dc, wxPoint(0, 0), 0); });
  EXPECT_EQ(PixelAt(Nothing, g_DeviceIdRect.x + 2, g_DeviceIdRect.y + 2), Back);
}

TEST_F(UnitPaintersTest, FooterRulesAndTexts) {
  WirelessDevice Unit;
  Unit.AddStatus(MakeDevice(&plainPanel, 3, PirType));
  const wxRect Panel(0, 0, 260, 120);
  wxCoord w0 = 0, h0 = 0;
  const wxImage Image = RenderToImage(260, 120, *wxBLACK, [&](wxDC& Dc) {
    Dc.SetFont(GetUnitDrawingStyle().smallFont);
    // The text height is measured here, where a device context exists, because the footer's lines
    // depend on it. With a height of 12 the light line is at 105, the dark one at 106, and the
    // text fills the last 12 rows.
    Dc.GetTextExtent("0", &w0, &h0);
    Unit.DrawFooter(nullptr, Dc, Panel, wxPoint(10, 10), *wxWHITE, false);
  });
  EXPECT_EQ(PixelAt(Image, 130, 120 - 3 - h0), g_LightGreyLineColour);
  EXPECT_EQ(PixelAt(Image, 130, 120 - 2 - h0), g_DarkGreyLineColour);
  // Some text at the bottom left (the description) and the bottom right (the serial label).
  auto Lit = [&](int x0, int x1) {
    for (int y = 120 - h0; y < 120; y++)
      for (int x = x0; x < x1; x++)
        if (PixelAt(Image, x, y) != *wxBLACK)
          return true;
    return false;
  };
  EXPECT_TRUE(Lit(0, 40));
  EXPECT_TRUE(Lit(220, 260));
}

// In German a unit's name, the device panel's footer and the expander's description show the
// type's description translated; a description the catalogue lacks (a type of the user's own)
// stays as it is written.
TEST_F(UnitPaintersTest, GermanNamesTakeTheTranslatedDescription) {
  ASSERT_TRUE(DeviceTypeTable::ParseLine(AString("0x2A GG (Open:A) () () Garden Gate")));
  PanelInfo Slots, NoSlots;
  // The slot count is part of the expander's name: 32 gives "32RQ-W", 0 gives plain "RQ-W".
  Slots.nDeviceSlots = 32;
  NoSlots.nDeviceSlots = 0;
  WirelessDevice Door;
  Door.AddStatus(MakeDevice(&plainPanel, 3, 0x20));
  WirelessExpander Expander;
  Expander.AddStatus(MakeSystem(&Slots));
  auto Footer = [&] {
    return RenderToImage(260, 120, *wxBLACK, [&](wxDC& Dc) {
      Door.DrawFooter(nullptr, Dc, wxRect(0, 0, 260, 120), wxPoint(10, 10), *wxWHITE, false);
    });
  };
  auto Description = [&] {
    return RenderToImage(300, 60, *wxBLACK, [&](wxDC& Dc) {
      Expander.Paint(nullptr, Dc, wxRect(0, 0, 10, 10), *wxWHITE, 3);
    });
  };
  // Both English renderings must be taken before the German locale is installed below, since the
  // last two checks compare against them.
  const wxImage EnglishFooter = Footer();
  const wxImage EnglishDescription = Description();
  // Cuts the type's description off the label and keeps what follows it, so the expected texts do
  // not depend on how the serial is written. The std::string copies the characters before the
  // temporary label is gone.
  const std::string Serial = Door.GetNewest()->Label().Mid(strlen("Door Contact")).pText;

  ShippedGermanLocale German;
  ASSERT_TRUE(German.IsInstalled());
  // The suffix depends on the panel: a unit of the extended panel shows "RQ02,03" where one of the
  // plain panel shows its serial.
  struct Case {
    const char* pszWhat;
    UnitStatus* pStatus;
    std::string Want;
  } const aCases[] = {
      {"device", MakeDevice(&plainPanel, 3, 0x20), "Türkontakt" + Serial},
      {"device of an extended panel", MakeDevice(&extendedPanel, 3, 0x20), "Türkontakt RQ02,03"},
      {"expander", MakeSystem(&Slots), "Funkerweiterung 32RQ-W"},
      {"expander without slots", MakeSystem(&NoSlots), "Funkerweiterung RQ-W"},
      {"the user's own type", MakeDevice(&plainPanel, 3, 0x2A), "Garden Gate" + Serial},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszWhat);
    EXPECT_EQ(TranslatedLabel(*c.pStatus).utf8_string(), c.Want);
    // These records are never given to a unit, so the test deletes them itself. The check above is
    // an EXPECT, which does not leave the function on failure, so this line is still reached.
    delete c.pStatus;
  }
  EXPECT_EQ(Door.GetDisplayName().utf8_string(), "Türkontakt" + Serial);
  // Sizes are compared first because memcmp reads as many bytes from both images as the first one
  // holds.
  auto Same = [](const wxImage& a, const wxImage& b) {
    return a.GetSize() == b.GetSize() &&
           memcmp(a.GetData(), b.GetData(), size_t(a.GetWidth()) * a.GetHeight() * 3) == 0;
  };
  EXPECT_FALSE(Same(Footer(), EnglishFooter));
  EXPECT_FALSE(Same(Description(), EnglishDescription));
}

TEST_F(UnitPaintersTest, ExpanderPaintsItsIconAndText) {
  WirelessExpander Expander;
  Expander.AddStatus(MakeSystem(&plainPanel));
  const int nIcon = Expander.GetIconBitmap(0).GetWidth();
  auto Render = [&](int nPresentation) {
    return RenderToImage(300, 60, *wxBLACK, [&](wxDC& Dc) {
      Expander.Paint(nullptr, Dc, wxRect(0, 0, 10, 10), *wxWHITE, nPresentation);
    });
  };
  // Counting starts 5 columns right of the icon, so that its pixels are not taken for text.
  auto TextPixels = [&](const wxImage& Image) {
    int n = 0;
    for (int y = 0; y < 20; y++)
      for (int x = nIcon + 5; x < 300; x++)
        n += PixelAt(Image, x, y) != *wxBLACK;
    return n;
  };
  // Presentation 1 writes the short name, 3 the full description.
  const wxImage Short = Render(1);
  const wxImage Long = Render(3);
  EXPECT_GT(TextPixels(Short), 0);
  EXPECT_GT(TextPixels(Long), TextPixels(Short)); // the description is longer than "RQ-W"
}

} // namespace

// With larger desktop text the unit number's font grows while its box stays 14 x 11 pixels:
// the number is drawn smaller and its badge takes no more room than at the default size.
TEST_F(UnitPaintersTest, UnitNumberStaysInItsBoxWithLargerText) {
  const wxColour Back(200, 0, 200);
  WirelessDevice Unlearnt;
  // A two-digit number, which needs more of the box's width than a single digit would.
  Unlearnt.AddStatus(MakeRecord(UnitStatus::KindDevice, &plainPanel, {{0, 31}}));
  const auto Render = [&] {
    return RenderToImage(40, 30, Back,
                         [&](wxDC& Dc) { Unlearnt.DrawIconAndNumber(Dc, wxPoint(0, 0), 0); });
  };
  const wxImage Default = Render();
  const wxRect DefaultInk = InkBounds(Default, Back);
  ASSERT_FALSE(DefaultInk.IsEmpty());
  // The default badge fits the box but for the pixel its whole line hangs below it.
  const wxRect Allowed = wxRect(g_DeviceIdRect).Union(DefaultInk);
  // Keeps the allowed area honest: a default badge hanging further out would also loosen the
  // checks on the larger sizes.
  EXPECT_LE(Allowed.GetBottom(), g_DeviceIdRect.GetBottom() + 1);
  // The default size draws the style's own font.
  wxBitmap Scratch(4, 4, 24);
  wxMemoryDC Measure(Scratch);
  // The room for the digits is the box less 1 pixel in width and 2 in height, 13 x 9 in a box of
  // 14 x 11.
  EXPECT_EQ(FitFontToRoom(Measure, GetUnitDrawingStyle().deviceIdFont, "32",
                          wxSize(g_DeviceIdRect.width - 1, g_DeviceIdRect.height - 2))
                .GetFractionalPointSize(),
            GetUnitDrawingStyle().deviceIdFont.GetFractionalPointSize());

  for (const char* pszSize : {"9", "11", "14"}) { // 1.25, 1.5 and 2 times the default 7 points
    SCOPED_TRACE(pszSize);
    Setting("deviceidfontsize", pszSize);
    // Must follow the setting and come before the rendering, so that the style's fonts are set up
    // with the new size.
    WirelessDevice::InitDrawingStyle();
    const wxRect Ink = InkBounds(Render(), Back);
    ASSERT_FALSE(Ink.IsEmpty());
    EXPECT_TRUE(Allowed.Contains(Ink))
        << Ink.x << "," << Ink.y << " " << Ink.width << "x" << Ink.height;
  }
}

// The device panel's text rows stand one row step apart: larger desktop text draws them at a
// size whose letters stay within the step, so that rows do not run into each other.
TEST_F(UnitPaintersTest, RowFontKeepsRowsApartWithLargerText) {
  wxBitmap Scratch(4, 4, 24);
  wxMemoryDC Dc(Scratch);
  // Read once, before the sizes change: the larger fonts below are held to this step.
  const int nStep = GetUnitDrawingStyle().rowStep;
  ASSERT_GT(nStep, 0);
  EXPECT_EQ(UnitRowFont(Dc).GetFractionalPointSize(),
            GetUnitDrawingStyle().smallFont.GetFractionalPointSize()); // the default is kept
  for (const char* pszSize : {"12", "16"}) { // 1.5 and 2 times the default (1.25 still fits)
    SCOPED_TRACE(pszSize);
    Setting("smallfontsize", pszSize);
    WirelessDevice::InitDrawingStyle();
    const wxFont Row = UnitRowFont(Dc);
    // The style's font has grown with the setting, so a row font that merely copied it would fail
    // here.
    EXPECT_LT(Row.GetFractionalPointSize(),
              GetUnitDrawingStyle().smallFont.GetFractionalPointSize());
    wxCoord nWidth = 0, nHeight = 0, nDescent = 0;
    // The font is passed explicitly because it is not selected into the device context.
    Dc.GetTextExtent("Front Tamper", &nWidth, &nHeight, &nDescent, nullptr, &Row);
    // The descent is left out, so the tail of a "p" may reach into the next row's space. A height
    // of 15 with a descent of 3 needs a step of at least 12.
    EXPECT_LE(nHeight - nDescent, nStep);
  }
}
