// The skin readers and the skin table, read from a global settings store in a scratch folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lib/SettingsFile.h"
#include "tests/ScratchHome.h"
#include "toolkit/Skin.h"

namespace {

// Global settings set by a test, removed again (or given back their old values) afterwards.
class SkinTest : public testing::Test {
protected:
  // No table load is asked for here, so a test that looks at a global calls SkinSettings itself,
  // after its last Set.
  void SetUp() override { UseScratchSettings(); }
  void TearDown() override {
    // The order matters: SkinSettings fills the globals from the store, so the old values must be
    // back in it first. The other way round, a colour such as "red" from one test would still sit
    // in g_PrimaryColour when the next test in the process starts. GoogleTest runs TearDown also
    // after a failed ASSERT.
    Settings.Restore();
    SkinSettings();
  }

  // Changes the store only. The GetSkin functions see the new value at their next call, the
  // globals only after the next SkinSettings.
  void Set(const char* pszKey, const char* pszValue) { Settings.Global(pszKey, pszValue); }

private:
  SettingsScope Settings;
};

wxColour Rgb(unsigned char r, unsigned char g, unsigned char b) {
  return wxColour(r, g, b);
}

} // namespace

TEST_F(SkinTest, EveryGlobalHoldsItsDefaultWhenNoKeyIsSet) {
  // The globals outlive a single test, so they are loaded afresh here, with no key set, before
  // their defaults are compared.
  SkinSettings();

  struct ColourCase {
    const char* pszName;
    const wxColour& Global;
    wxColour Want;
  } const aColours[] = {
      {"primary", g_PrimaryColour, Rgb(0x7a, 0xc1, 0x44)},
      {"background", g_BackgroundColour, Rgb(0x11, 0x12, 0x11)},
      {"info text", g_InfoTextColour, Rgb(0, 0, 0)},
      {"id text shadow", g_IdTextShadowColour, Rgb(0xff, 0xff, 0xff)},
      {"main window", g_MainWindowBackgroundColour, Rgb(0, 0, 0)},
      {"panel text", g_PanelTextColour, Rgb(0, 0, 0)},
      {"banner info", g_BannerTextInfoColour, Rgb(0xff, 0xff, 0xff)},
      {"banner warning", g_BannerTextWarningColour, Rgb(0xff, 0xff, 0xff)},
      {"banner error", g_BannerTextErrorColour, Rgb(0xff, 0, 0)},
      {"light grey", g_LightGreyLineColour, Rgb(0x80, 0x80, 0x80)},
      {"dark grey", g_DarkGreyLineColour, Rgb(0x40, 0x40, 0x40)},
      {"button word", g_ButtonWordColour, Rgb(0xff, 0xff, 0xff)},
      {"button word over", g_ButtonWordOverColour, Rgb(0x7a, 0xc1, 0x44)},
      {"button word pressed", g_ButtonWordPressedColour, Rgb(0x5a, 0x8f, 0x33)},
  };
  for (const ColourCase& c : aColours) {
    SCOPED_TRACE(c.pszName);
    // An ASSERT, so the first invalid colour ends the whole test and the integers, rectangles and
    // borders below are not looked at.
    ASSERT_TRUE(c.Global.IsOk());
    EXPECT_EQ(c.Global, c.Want);
  }

  struct IntCase {
    const char* pszName;
    // Wide enough to hold signed and unsigned globals alike, so a negative one such as g_RssiMax
    // at -60 compares by its true value.
    long long nGot;
    long long nWant;
  } const aInts[] = {
      {"screenborder", g_ScreenBorder, 6},
      {"panelguttersize", g_PanelGutterSize, 19},
      {"rssiborder", g_RssiBorder, 3},
      {"rssisegments", g_RssiSegments, 5},
      {"rssimax", g_RssiMax, -60},
      {"rssimin", g_RssiMin, -105},
      {"metersegments", g_MeterSegments, 5},
      {"metersegmentsize", g_MeterSegmentSize, 13},
      {"meterdirection", g_MeterDirection, 2},
  };
  for (const IntCase& c : aInts) {
    SCOPED_TRACE(c.pszName);
    EXPECT_EQ(c.nGot, c.nWant);
  }

  struct RectCase {
    const char* pszName;
    // The numbers are x, y, width and height, not two corners: the button rectangle (15, 374, 126,
    // 235) covers x from 15 to 140.
    const wxRect& Got;
    wxRect Want;
  } const aRects[] = {
      {"deviceid", g_DeviceIdRect, wxRect(7, 4, 14, 11)},
      {"button", g_ButtonRect, wxRect(15, 374, 126, 235)},
      {"textinfo", g_TextInfoRect, wxRect(12, 343, 131, 15)},
      {"panelinfo", g_PanelInfoRect, wxRect(6, 54, 143, 209)},
      {"expanderinfo", g_ExpanderInfoRect, wxRect(6, 103, 143, 160)},
      {"rssisrcid", g_RssiSrcIdRect, wxRect(2, 2, 14, 11)},
      {"rssidstid", g_RssiDstIdRect, wxRect(29, 2, 14, 11)},
      {"loggingtrigger", g_LoggingTriggerRect, wxRect(11, 12, 32, 32)},
      {"meterrx", g_MeterRxRect, wxRect(29, 631, 65, 11)},
      {"metertx", g_MeterTxRect, wxRect(29, 649, 65, 11)},
      {"toolbarword", g_ToolbarWordRect, wxRect(7, 37, 61, 21)},
      {"modeword", g_ModeWordRect, wxRect(3, 3, 36, 16)},
      {"setword", g_SetWordRect, wxRect(27, 3, 27, 18)},
  };
  for (const RectCase& c : aRects) {
    SCOPED_TRACE(c.pszName);
    EXPECT_EQ(c.Got, c.Want);
  }

  struct BorderCase {
    const char* pszName;
    const SkinBorder& Got;
    // In the order left, top, right, bottom, which the four checks in the loop below index by
    // position. For the panel only the bottom differs, with 26 against 10.
    int aWant[4];
  } const aBorders[] = {
      {"box", g_BoxBorder, {56, 56, 6, 6}},
      {"panel", g_PanelBorder, {10, 10, 10, 26}},
      {"led", g_LedBorder, {5, 5, 5, 13}},
      {"expanderinfo", g_ExpanderInfoBorder, {7, 7, 7, 7}},
  };
  for (const BorderCase& c : aBorders) {
    SCOPED_TRACE(c.pszName);
    EXPECT_EQ(c.Got.nLeft, c.aWant[0]);
    EXPECT_EQ(c.Got.nTop, c.aWant[1]);
    EXPECT_EQ(c.Got.nRight, c.aWant[2]);
    EXPECT_EQ(c.Got.nBottom, c.aWant[3]);
  }

  EXPECT_EQ(g_BoxIconOffset, wxPoint(8, 8));
  EXPECT_EQ(g_HelpButtonPos, wxPoint(109, 625));
  EXPECT_EQ(g_DeviceCentre, wxPoint(30, 23));
  EXPECT_EQ(g_ButtonSize, wxSize(75, 62));
  EXPECT_EQ(g_ExpandedDeviceSize, wxSize(267, 236));
}

// Each composite value reads its own suffixed keys only; the prefixes that serve two kinds
// keep them apart.
TEST_F(SkinTest, SuffixedKeysChangeOnlyTheirOwnPart) {
  Set("boxborderleft", "20");
  Set("boxborder", "99"); // the bare prefix plus "border" is no key of any value
  // A key is the prefix, the kind and the part put together. "button" serves a rectangle and a
  // size: the 1 must arrive as x of g_ButtonRect and the 2 as height of g_ButtonSize, with the
  // other parts left at their defaults.
  Set("buttonrectleft", "1");
  Set("buttonsizeheight", "2");
  // The same for "expanderinfo", which names both a border and a rectangle: 3 becomes the border's
  // bottom while its top stays 7, and 4 becomes the rectangle's y while its height stays 160.
  Set("expanderinfoborderbottom", "3");
  Set("expanderinforecttop", "4");
  Set("boxiconoffsettop", "5");
  Set("meterrxrectwidth", "6");
  Set("rssimin", "-90");
  Set("meterdirection", "1");
  // One load after all the keys are set, so a key that reached into a neighbour's value would show
  // in the checks below.
  SkinSettings();

  EXPECT_EQ(g_BoxBorder.nLeft, 20);
  EXPECT_EQ(g_BoxBorder.nTop, 56);
  EXPECT_EQ(g_BoxBorder.nRight, 6);
  EXPECT_EQ(g_BoxBorder.nBottom, 6);
  EXPECT_EQ(g_ButtonRect, wxRect(1, 374, 126, 235));
  EXPECT_EQ(g_ButtonSize, wxSize(75, 2));
  EXPECT_EQ(g_ExpanderInfoBorder.nBottom, 3);
  EXPECT_EQ(g_ExpanderInfoBorder.nTop, 7);
  EXPECT_EQ(g_ExpanderInfoRect, wxRect(6, 4, 143, 160));
  EXPECT_EQ(g_BoxIconOffset, wxPoint(8, 5));
  EXPECT_EQ(g_MeterRxRect, wxRect(29, 631, 6, 11));
  EXPECT_EQ(g_RssiMin, -90);
  EXPECT_EQ(g_MeterDirection, 1u);
  EXPECT_EQ(g_PanelBorder.nLeft, 10); // untouched neighbours keep their defaults
}

TEST_F(SkinTest, ColourTexts) {
  struct Case {
    const char* pszText;
    // False means the key is there but its text gives no colour. The global is then invalid and
    // does not fall back to its default; Want is not compared in such a row.
    bool bValid;
    wxColour Want;
  } const aCases[] = {
      {"#102030", true, Rgb(0x10, 0x20, 0x30)},
      {"#7ac14", false, wxColour()},             // five digits
      {"red", true, Rgb(255, 0, 0)},             // the colour database
      {"RGB(300,-5,10)", true, Rgb(255, 0, 10)}, // components clamped
      {"rgb(1,2,3)", true, Rgb(1, 2, 3)},
      {"", false, wxColour()}, // present but empty: no default
      {"not a colour", false, wxColour()},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    Set("primarycolour", c.pszText);
    // Each row overwrites the same key and loads again. The five-digit row follows a valid one, so
    // it also shows that a bad text replaces the colour loaded before instead of leaving it.
    SkinSettings();
    EXPECT_EQ(g_PrimaryColour.IsOk(), c.bValid);
    if (c.bValid) {
      EXPECT_EQ(g_PrimaryColour, c.Want);
    }
  }
}

TEST_F(SkinTest, IntegerReaders) {
  // These keys belong to no global; the readers are called directly, so no SkinSettings is needed.
  Set("skintestempty", "");
  Set("skintesthex", "$10");
  Set("skintestword", "wide");
  Set("skintestnegative", "-7");
  struct Case {
    const char* pszKey;
    int nDefault;
    int nWant;
  } const aCases[] = {
      {"skintestabsent", -42, -42}, // absent: the default, also when negative
      {"skintestempty", 5, 0},      // present wins, even empty
      {"skintesthex", 0, 16},       // the string class's number literals
      {"skintestword", 9, 0},       {"skintestnegative", 0, -7},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszKey);
    // The default counts only for an absent key. "wide" is present but no number, so it gives 0
    // and not its default of 9.
    EXPECT_EQ(GetSkinInt(AString(c.pszKey), c.nDefault), c.nWant);
  }

  Set("labelfontsize", "14");
  // The reader adds "fontsize" to the name: "label" finds the 14 set above, while "title" has no
  // such key and gets the 11 passed in.
  EXPECT_EQ(GetSkinFontSize("label", 9), 14);
  EXPECT_EQ(GetSkinFontSize("title", 11), 11);
  EXPECT_EQ(GetSkinPoint("skintestpt", 3, 4), wxPoint(3, 4));
  Set("skintestptleft", "30");
  // Each coordinate falls back on its own: x now comes from the key, y is still the default 4.
  EXPECT_EQ(GetSkinPoint("skintestpt", 3, 4), wxPoint(30, 4));
  Set("skintestbottom", "8");
  // Here the side follows the prefix directly, with no word for the kind between them. The pair is
  // right, then bottom.
  EXPECT_EQ(GetSkinRightBottom("skintest", 1, 2), std::make_pair(1, 8));

  wxPoint LeftTop;
  wxPoint RightBottom;
  Set("skintestborderright", "12");
  // The border reader puts "border" before the side, so the "skintestbottom" of 8 set above does
  // not reach it and the bottom stays 4. Results come back through the two points, left and top in
  // the first, right and bottom in the second.
  GetSkinBorder("skintest", 1, 2, 3, 4, LeftTop, RightBottom);
  EXPECT_EQ(LeftTop, wxPoint(1, 2));
  EXPECT_EQ(RightBottom, wxPoint(12, 4));
}

TEST_F(SkinTest, FontFaceAndSkinFonts) {
  EXPECT_EQ(GetSkinFontFace(AString("Fallback")), wxString("Fallback"));
  EXPECT_TRUE(GetSkinFontFace(AString()).empty());

  Set("fontface", "Caf\xc3\xa9 Sans"); // UTF-8
  EXPECT_EQ(GetSkinFontFace(AString()), wxString::FromUTF8("Caf\xc3\xa9 Sans"));
  // In UTF-8 the byte e9 opens a three-byte sequence, and nothing follows it here, so the text
  // cannot be decoded that way.
  Set("fontface", "Caf\xe9"); // no valid UTF-8: one character per byte
  EXPECT_EQ(GetSkinFontFace(AString()), wxString(L"Caf\u00e9"));

  // Takes the place of the face name set above, so the fonts below are made without a named face.
  Set("fontface", "");
  Set("bannerfontsize", "17");
  const wxFont Bold = MakeSkinFont("banner", 10, true);
  // The getters below need a valid font, so the test stops here without one.
  ASSERT_TRUE(Bold.IsOk());
  EXPECT_EQ(Bold.GetPointSize(), 17);
  EXPECT_EQ(Bold.GetWeight(), wxFONTWEIGHT_BOLD);
  EXPECT_EQ(Bold.GetStyle(), wxFONTSTYLE_NORMAL);
  EXPECT_FALSE(Bold.GetUnderlined());
  // No "statusfontsize" is set, so the size passed in is used.
  const wxFont Plain = MakeSkinFont("status", 9, false);
  EXPECT_EQ(Plain.GetPointSize(), 9);
  EXPECT_EQ(Plain.GetWeight(), wxFONTWEIGHT_NORMAL);
}
