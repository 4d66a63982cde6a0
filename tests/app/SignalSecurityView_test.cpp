#include "app/SignalSecurityView.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/DrawingInstance.h"
#include "app/UnitPainters.h"
#include "app/WirelessUnit.h"
#include "comms/LinkMatrix.h"
#include "comms/PanelInfo.h"
#include "lib/DataList.h"
#include "lib/SettingsFile.h"
#include "tests/app/InstanceTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/ImageStore.h"
#include "toolkit/NineSlicePainter.h"
#include "toolkit/Skin.h"

// Colours in failure messages as their hexadecimal text.
static void PrintTo(const wxColour& Colour, std::ostream* pOut) {
  *pOut << Colour.GetAsString(wxC2S_HTML_SYNTAX).utf8_string();
}

namespace {

const wxColour White(255, 255, 255);
const wxRect Box(0, 0, 400, 300);

// Sets a setting for one test and puts the old value back.
class ScopedSetting {
public:
  ScopedSetting(SettingsFile& StoreIn, const char* pszKey, const char* pszValue)
      : Store(StoreIn), Key(pszKey) {
    bHad = Store.FindEntry(Key) != nullptr;
    if (bHad)
      Old = Store.Get(Key, AString(""));
    Store.Set(Key, AString(pszValue));
  }
  ~ScopedSetting() {
    if (bHad)
      Store.Set(Key, Old);
    else
      Store.Remove(Key);
  }

private:
  SettingsFile& Store;
  AString Key;
  AString Old;
  bool bHad{false};
};

class SignalSecurityViewTest : public testing::Test {
protected:
  void SetUp() override { EnsureInstanceWorld(); }
  void TearDown() override {
    for (auto* pInstance : Instances)
      delete pInstance;
  }

  // Devices present with their path counts; every one reaches the receiver directly.
  void Present(std::initializer_list<std::pair<uint32_t, uint32_t>> Devices, uint32_t nQuality) {
    Matrix.nPresentMask = 0;
    Matrix.nNodes = 0;
    for (const auto& Device : Devices) {
      Matrix.nPresentMask |= 1u << (Device.first - 1);
      Matrix.pathCounts[Device.first - 1] = Device.second;
      Matrix.hopLevels[Device.first - 1] = 1;
      Matrix.nNodes++;
    }
    Matrix.nLinkQuality = nQuality;
    Matrix.bChanged = true;
  }

  // Lays the view out in the box and paints it on white.
  wxImage Paint(SignalSecurityView& View, const WirelessDeviceDrawingInstance* pHovered = nullptr,
                const wxRect& In = Box) {
    return RenderToImage(In.width, In.height, White, [&](wxDC& Dc) {
      View.Layout(Dc, In);
      View.Paint(Dc, 32, pHovered, &List, List.Count());
    });
  }

  WirelessDeviceDrawingInstance* AddInstance(uint8_t n, wxPoint At) {
    Units.push_back(std::make_unique<WirelessDevice>());
    Units.back()->SetUnitNumber(n);
    Units.back()->AddStatus(DeviceRecord(&Panel, n));
    auto* pInstance = new WirelessDeviceDrawingInstance(Units.back().get(), true);
    pInstance->drawPos = At;
    Instances.push_back(pInstance);
    List.Append(pInstance);
    return pInstance;
  }

  static wxPoint IconCentre(const WirelessDeviceDrawingInstance* pInstance) {
    return pInstance->drawPos + g_BoxIconOffset + GetUnitDrawingStyle().deviceCentre;
  }

  // How many of the pixels on the straight line between two points are of the colour, away
  // from the ends where lines from the same point meet.
  static int CountOnLine(const wxImage& Image, wxPoint From, wxPoint To, const wxColour& Colour) {
    int nFound = 0;
    const int nSteps = std::max(std::abs(To.x - From.x), std::abs(To.y - From.y));
    for (int i = 4; i < nSteps - 4; i++) {
      const int x = From.x + (To.x - From.x) * i / nSteps;
      const int y = From.y + (To.y - From.y) * i / nSteps;
      if (PixelAt(Image, x, y) == Colour)
        nFound++;
    }
    return nFound;
  }

  PanelInfo Panel;
  LinkMatrix Matrix;
  std::vector<std::unique_ptr<WirelessDevice>> Units;
  std::vector<WirelessDeviceDrawingInstance*> Instances;
  ADataList List;
};

TEST_F(SignalSecurityViewTest, LayoutStandsAtTheBottomOfTheBox) {
  SignalSecurityView View(&Panel, &Matrix);
  wxBitmap Bitmap(8, 8, 24);
  wxMemoryDC Dc(Bitmap);
  EXPECT_FALSE(View.Layout(Dc, Box)); // hidden: an empty rectangle, as before
  EXPECT_EQ(View.rect, wxRect(0, 0, 0, 0));
  ASSERT_GT(View.nSmallFontHeight, 0);

  EXPECT_TRUE(View.SetShown(true));
  EXPECT_FALSE(View.SetShown(true));
  EXPECT_TRUE(View.Layout(Dc, Box));
  const int nHeight = 4 * 10 + g_ScreenBorder + View.nSmallFontHeight + g_PanelBorder.nBottom + 4;
  EXPECT_EQ(View.rect, wxRect(g_ScreenBorder, 300 - g_PanelBorder.nBottom - nHeight,
                              400 - 2 * g_ScreenBorder, nHeight));
  // A move alone is no change; a new width is.
  EXPECT_FALSE(View.Layout(Dc, wxRect(50, 70, 400, 300)));
  EXPECT_EQ(View.rect.x, 50 + g_ScreenBorder);
  EXPECT_TRUE(View.Layout(Dc, wxRect(50, 70, 380, 300)));
  View.SetShown(false);
  EXPECT_TRUE(View.Layout(Dc, Box));
  EXPECT_EQ(View.rect, wxRect(0, 0, 0, 0));
}

TEST_F(SignalSecurityViewTest, ColumnsChartThePathCounts) {
  // Present devices 2, 5 and 9 of a panel that is not extended: three equal columns.
  struct Case {
    uint32_t nDevice, nPaths;
    int nSegments;
    wxColour Colour;
  } const aCases[] = {
      {2, 2, 3, wxColour(255, 0, 0)},   // bad
      {5, 4, 5, wxColour(255, 255, 0)}, // fair
      {9, 12, 10, wxColour(0, 255, 0)}, // good, held to the ten segments
  };
  Present({{2, 2}, {5, 4}, {9, 12}}, 100);
  SignalSecurityView View(&Panel, &Matrix);
  View.SetShown(true);
  const wxImage Image = Paint(View);
  EXPECT_FALSE(Matrix.bChanged);

  const wxRect r = View.rect;
  const int sb = g_ScreenBorder, N = 3;
  const int W = r.width - 4 * sb - 4 * (N - 1);
  const int nBottom = r.y + r.height + sb - g_PanelBorder.nBottom;
  for (int k = 0; k < N; k++) {
    const Case& c = aCases[k];
    SCOPED_TRACE(c.nDevice);
    const int nLeft = r.x + 2 * sb + k * W / N + 4 * k;
    const int nWidth = (k + 1) * W / N - k * W / N;
    const int nMid = nLeft + nWidth / 2;
    const int nTop = nBottom - c.nSegments * 4;
    EXPECT_EQ(PixelAt(Image, nMid, nTop + 1), c.Colour);
    EXPECT_EQ(PixelAt(Image, nMid, nBottom - 2), c.Colour);
    EXPECT_NE(PixelAt(Image, nMid, nTop - 1), c.Colour);
    // The outline frames the column.
    EXPECT_EQ(PixelAt(Image, nLeft, nTop + 1), wxColour(0x40, 0x40, 0x40));
    EXPECT_EQ(PixelAt(Image, nLeft + nWidth - 1, nTop + 1), wxColour(0x40, 0x40, 0x40));
  }
}

TEST_F(SignalSecurityViewTest, IncompletePictureIsGreyWithTheCollectingText) {
  Present({{3, 6}}, 75);
  SignalSecurityView View(&Panel, &Matrix);
  View.SetShown(true);
  const wxImage Image = Paint(View);
  const wxRect r = View.rect;
  const int sb = g_ScreenBorder;
  const int nBottom = r.y + r.height + sb - g_PanelBorder.nBottom;
  EXPECT_EQ(PixelAt(Image, r.x + 2 * sb + 2, nBottom - 2), wxColour(0xa0, 0xa0, 0xa0));

  // The text, with the quality in place of its placeholder, drawn over everything else, in
  // a strip wide enough for it.
  Present({}, 75);
  const wxRect Wide(0, 0, 700, 300);
  const wxImage Text = Paint(View, nullptr, Wide);
  const wxRect w = View.rect;
  const wxImage Want = RenderToImage(Wide.width, Wide.height, White, [&](wxDC& Dc) {
    NineSlicePainter(Dc, w, GetImage(ImageDarkBox), g_PanelBorder);
    Dc.SetFont(View.smallFont);
    Dc.SetTextForeground(g_PanelTextColour);
    Dc.DrawText(wxT("SIGNAL SECURITY"), w.x + g_PanelBorder.nLeft,
                w.y + w.height - g_PanelGutterSize +
                    (g_PanelGutterSize - View.nSmallFontHeight) / 2);
    Dc.SetFont(View.largeFont);
    const wxString Line = wxT("Collecting Signal Security Data 75% Complete");
    const wxSize Size = Dc.GetTextExtent(Line);
    ASSERT_LE(Size.x, w.width - g_PanelBorder.nLeft - g_PanelBorder.nRight);
    Dc.DrawText(Line, w.x + (w.width - Size.x) / 2,
                w.y + (w.height - g_PanelBorder.nBottom - View.nLargeFontDescent) / 2);
  });
  int nDifferent = 0;
  for (int y = 0; y < Wide.height; y++)
    for (int x = 0; x < Wide.width; x++)
      nDifferent += PixelAt(Text, x, y) != PixelAt(Want, x, y);
  EXPECT_EQ(nDifferent, 0);
}

// In a strip too narrow for the large font (the box of 400 pixels here; a long translation or
// a small window in the program) the text stays inside the strip, smaller.
TEST_F(SignalSecurityViewTest, CollectingTextTooWideForTheStripStaysInIt) {
  SignalSecurityView View(&Panel, &Matrix);
  View.SetShown(true);
  Present({}, 100);
  const wxImage Without = Paint(View);
  Present({}, 75);
  const wxImage With = Paint(View);
  const wxRect r = View.rect;
  int nInside = 0;
  for (int y = 0; y < Box.height; y++)
    for (int x = 0; x < Box.width; x++) {
      if (PixelAt(With, x, y) == PixelAt(Without, x, y))
        continue;
      ASSERT_TRUE(r.Contains(x, y)) << x << "," << y;
      nInside++;
    }
  EXPECT_GT(nInside, 200);
  // Painted again, the fitted size is the same.
  const wxImage Again = Paint(View);
  EXPECT_EQ(std::memcmp(Again.GetData(), With.GetData(), size_t(Box.width) * Box.height * 3), 0);
}

TEST_F(SignalSecurityViewTest, HiddenViewDrawsNothingButClearsTheChange) {
  Present({{1, 3}}, 100);
  SignalSecurityView View(&Panel, &Matrix);
  const wxImage Image = Paint(View);
  EXPECT_FALSE(Matrix.bChanged);
  for (int y = 0; y < Box.height; y += 3)
    for (int x = 0; x < Box.width; x += 3)
      ASSERT_EQ(PixelAt(Image, x, y), White);
}

TEST_F(SignalSecurityViewTest, HoverDrawsLinesToGoodLinksOnly) {
  Present({{1, 1}, {2, 1}, {3, 1}}, 100);
  // 1 hears 2; 3 is heard by nobody.
  Matrix.neighbourMasks[0] = 1u << 1;
  WirelessDeviceDrawingInstance* pOne = AddInstance(1, wxPoint(20, 10));
  WirelessDeviceDrawingInstance* pTwo = AddInstance(2, wxPoint(250, 20));
  WirelessDeviceDrawingInstance* pThree = AddInstance(3, wxPoint(150, 80));
  SignalSecurityView View(&Panel, &Matrix);
  View.SetShown(true);
  const wxColour Black(0, 0, 0);
  struct Case {
    const char* pszName;
    int nDisplayKind;
    bool bLineToTwo;
  } const aCases[] = {
      {"box", WirelessDeviceDrawingInstance::ShowBox, true},
      {"panel", WirelessDeviceDrawingInstance::ShowPanel, false}, // its panel covers the view
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    pOne->nDisplayKind = c.nDisplayKind;
    const wxImage Image = Paint(View, pOne);
    const int nToTwo = CountOnLine(Image, IconCentre(pOne), IconCentre(pTwo), Black);
    if (c.bLineToTwo)
      EXPECT_GT(nToTwo, 40); // a dashed line: most of its pixels
    else
      EXPECT_EQ(nToTwo, 0);
    EXPECT_EQ(CountOnLine(Image, IconCentre(pOne), IconCentre(pThree), Black), 0);
  }
}

TEST_F(SignalSecurityViewTest, SignalStripShowsTheLinksToTheHoveredDevice) {
  Present({{1, 1}, {2, 1}}, 100);
  Matrix.EnableCells(true);
  // -82.5 dBm, half way between the skin's -105 and -60: a bar of 10 pixels.
  Matrix.AddSample(2, 1, SignalByteFromDbm(-82.5));
  WirelessDeviceDrawingInstance* pOne = AddInstance(1, wxPoint(150, 60));
  const wxPoint From = IconCentre(pOne);
  const int M = 32;
  const int nLeft = From.x - (5 * M - 1) / 2;
  const int t =
      From.y - GetUnitDrawingStyle().defaultDeviceImageSize.GetHeight() / 2 - 2 * g_BoxIconOffset.y;
  const wxColour Pink(0xff, 0x54, 0xb8);
  for (const char* pszSetting : {"0", "1"}) {
    SCOPED_TRACE(pszSetting);
    ScopedSetting Display(GetUserSettings(), "rssidisplay", pszSetting);
    SignalSecurityView View(&Panel, &Matrix);
    View.SetShown(true);
    const wxImage Image = Paint(View, pOne);
    const bool bOn = pszSetting[0] == '1';
    EXPECT_EQ(PixelAt(Image, nLeft + 10, t + 1) == Pink, bOn);
    // Node 2's bar: (x, t - 1 - 10, 4, 10) at x = left + 5.
    const int x = nLeft + 5 + 1;
    EXPECT_EQ(PixelAt(Image, x, t - 1 - 10 + 1) == Pink, bOn);
    EXPECT_EQ(PixelAt(Image, x, t - 1 - 2) == Pink, bOn);
    EXPECT_NE(PixelAt(Image, x, t - 1 - 11), Pink);
    // Node 3 has no samples: no bar.
    EXPECT_NE(PixelAt(Image, nLeft + 10 + 1, t - 3), Pink);
  }
}

// The chart grows with its font but its caption's gutter stays 19 pixels: with larger desktop
// text (the 9-point font at 1.5 and 2 times) the caption is drawn smaller, between the bars'
// bottom and the box's frame, rather than over them.
TEST_F(SignalSecurityViewTest, CaptionKeepsToItsGutterWithLargerText) {
  Present({}, 100);
  for (const char* pszSize : {"9", "14", "18"}) {
    SCOPED_TRACE(pszSize);
    ScopedSetting Small(GetGlobalSettings(), "smallfontsize", pszSize);
    SignalSecurityView View(&Panel, &Matrix);
    View.SetShown(true);
    const wxImage Image = Paint(View);
    const wxRect r = View.rect;
    const int nGutterTop = r.y + r.height - g_PanelGutterSize;
    int nText = 0, nInGutter = 0;
    for (int x = r.x + g_PanelBorder.nLeft; x < r.x + r.width / 2; x++) {
      for (int y = nGutterTop - 8; y < nGutterTop; y++)
        nText += PixelAt(Image, x, y) == g_PanelTextColour;
      for (int y = r.y + r.height - 3; y < r.y + r.height; y++)
        nText += PixelAt(Image, x, y) == g_PanelTextColour;
      for (int y = nGutterTop; y < r.y + r.height; y++)
        nInGutter += PixelAt(Image, x, y) == g_PanelTextColour;
    }
    EXPECT_EQ(nText, 0);
    EXPECT_GT(nInGutter, 20); // the caption is there
  }
}

TEST_F(SignalSecurityViewTest, OddSettingsAndSkinsDrawSafely) {
  // No column without a segment, and a skin whose signal range is empty draws full bars
  // rather than dividing by zero.
  ScopedSetting Count(GetGlobalSettings(), "sigspecmax", "0");
  const int nOldMin = g_RssiMin, nOldMax = g_RssiMax;
  g_RssiMin = g_RssiMax = -80;
  ScopedSetting Display(GetUserSettings(), "rssidisplay", "1");
  Present({{1, 0}, {2, 1}}, 100);
  Matrix.EnableCells(true);
  Matrix.AddSample(2, 1, SignalByteFromDbm(-70));
  WirelessDeviceDrawingInstance* pOne = AddInstance(1, wxPoint(150, 60));
  SignalSecurityView View(&Panel, &Matrix);
  EXPECT_EQ(View.nSegmentCount, 1);
  View.SetShown(true);
  const wxImage Image = Paint(View, pOne);
  g_RssiMin = nOldMin;
  g_RssiMax = nOldMax;
  const wxPoint From = IconCentre(pOne);
  const int nLeft = From.x - (5 * 32 - 1) / 2;
  const int t =
      From.y - GetUnitDrawingStyle().defaultDeviceImageSize.GetHeight() / 2 - 2 * g_BoxIconOffset.y;
  EXPECT_EQ(PixelAt(Image, nLeft + 6, t - 1 - 20 + 1), wxColour(0xff, 0x54, 0xb8));
  const wxRect r = View.rect;
  EXPECT_EQ(r.height, 4 * 1 + g_ScreenBorder + View.nSmallFontHeight + g_PanelBorder.nBottom + 4);
}

} // namespace
