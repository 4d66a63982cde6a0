#include "toolkit/TextWrapper.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>

#include <string>
#include <vector>

#include "tests/toolkit/ControlTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"

namespace {

class TextWrapperTest : public ::testing::Test {
protected:
  void SetUp() override {
    UseScratchSettings();
    Wrapper = std::make_unique<TextWrapper>();
    Dc.SelectObject(Scratch);
  }
  void TearDown() override { Dc.SelectObject(wxNullBitmap); }

  // The width of a text in the wrapper's font.
  int Width(const wxString& Text) {
    wxCoord w = 0, h = 0;
    Dc.GetTextExtent(Text, &w, &h, nullptr, nullptr, &Wrapper->GetFont());
    return w;
  }
  std::vector<std::string> Lines() {
    Wrapper->Layout(Dc);
    std::vector<std::string> a;
    for (int i = 0; i < Wrapper->GetLineCount(); ++i)
      a.push_back(Wrapper->GetLine(i).ToStdString());
    return a;
  }
  std::vector<std::string> Wrap(const char* pszText, int nWidth) {
    Wrapper->SetText(pszText);
    Wrapper->SetSize(nWidth, 100);
    return Lines();
  }

  wxBitmap Scratch{4, 4, 24};
  wxMemoryDC Dc;
  std::unique_ptr<TextWrapper> Wrapper;
};

} // namespace

TEST_F(TextWrapperTest, StartsFromTheSkinFont) {
  const wxFont& Font = Wrapper->GetFont();
  EXPECT_EQ(Font.GetPointSize(), 10);
  EXPECT_EQ(Font.GetWeight(), wxFONTWEIGHT_BOLD);
  EXPECT_EQ(Font.GetFamily(), wxFONTFAMILY_SWISS);
  EXPECT_FALSE(Font.GetUnderlined());
  EXPECT_EQ(Wrapper->GetColour(), wxColour(255, 255, 255));
}

TEST_F(TextWrapperTest, BreaksBetweenWords) {
  const int nWhole = Width("Update Devices");
  const int nDevices = Width("Devices");
  ASSERT_GT(nDevices, 20); // real glyphs to measure
  struct Case {
    const char* pszText;
    int nWidth;
    std::vector<std::string> aWant;
  } const aCases[] = {
      {"Update Devices", nWhole, {"Update Devices"}},        // fits exactly
      {"Update Devices", nWhole - 1, {"Update", "Devices"}}, // one pixel short
      {"Update   Devices", nWhole, {"Update Devices"}},      // a run of blanks is one blank
      {"  Update Devices  ", nWhole, {"Update Devices"}},    // blanks around the text
      {"Devices Update Devices", Width(" Devices"), {"Devices", "Update", "Devices"}},
      // The first word is measured with a blank before it: when that does not fit, line 1
      // stays empty and the word starts on line 2.
      {"Devices Update Devices", nDevices, {"", "Devices", "Update", "Devices"}},
      {"Devices", 1, {"", "Devices"}},
      // A word wider than the box stands alone.
      {"a Devices b", nDevices - 1, {"a", "Devices", "b"}},
      {"", 100, {}},
      {"     ", 100, {}},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message() << '"' << c.pszText << "\" in " << c.nWidth);
    EXPECT_EQ(Wrap(c.pszText, c.nWidth), c.aWant);
  }
}

TEST_F(TextWrapperTest, LaysOutAgainOnlyWhenTextWidthOrFontChange) {
  const int nWidth = Width("Update Devices") - 1;
  Wrap("Update Devices", nWidth);
  ASSERT_TRUE(Wrapper->IsLaidOut());
  Wrapper->SetText("Update Devices");
  EXPECT_TRUE(Wrapper->IsLaidOut());
  Wrapper->SetSize(nWidth, 7); // height only
  EXPECT_TRUE(Wrapper->IsLaidOut());
  Wrapper->SetSize(nWidth + 1, 7);
  EXPECT_FALSE(Wrapper->IsLaidOut());
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Update Devices"}));
  const wxFont Big(20, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
  Wrapper->SetFont(Big);
  EXPECT_FALSE(Wrapper->IsLaidOut());
  wxCoord nBigWidth = 0, nBigHeight = 0;
  Dc.GetTextExtent("Update Devices", &nBigWidth, &nBigHeight, nullptr, nullptr, &Big);
  Wrapper->SetSize(nBigWidth - 1, 4 * nBigHeight);
  EXPECT_EQ(Lines().size(), 2u); // the bigger font no longer fits on one line

  // A shorter text after a longer one keeps none of the old words.
  Wrap("one two three", 1);
  EXPECT_EQ(Lines().size(), 4u); // line 1 left empty: "one" is wider than the box
  EXPECT_EQ(Wrap("four", 1), (std::vector<std::string>{"", "four"}));
  EXPECT_EQ(Wrapper->GetLine(2), wxString());
}

TEST_F(TextWrapperTest, WordsBeyondTheLastLineJoinIt) {
  wxString Text;
  for (int i = 0; i < TextWrapper::MaxLines + 50; ++i)
    Text << "w" << i << " ";
  Wrapper->SetText(Text);
  Wrapper->SetSize(1, 10);
  const std::vector<std::string> aLines = Lines();
  ASSERT_EQ(aLines.size(), static_cast<size_t>(TextWrapper::MaxLines));
  EXPECT_EQ(aLines[0], ""); // the first word does not fit with its blank
  EXPECT_EQ(aLines[1], "w0");
  EXPECT_EQ(aLines[98], "w97");
  std::string sLast;
  for (int i = 98; i < TextWrapper::MaxLines + 50; ++i)
    sLast += (sLast.empty() ? "w" : " w") + std::to_string(i);
  EXPECT_EQ(aLines[99], sLast);
}

TEST_F(TextWrapperTest, DrawsEachLineCentredInTheBox) {
  Wrapper->SetText("Update Devices");
  const int nWidth = Width("Update Devices") - 1;
  Wrapper->SetSize(nWidth, 80);
  Wrapper->SetPosition(10, 20);
  const wxImage Image = RenderToImage(nWidth + 40, 140, *wxBLACK, [&](wxDC& Target) {
    Wrapper->Draw(Target, 5, 5);
    EXPECT_FALSE(Target.GetFont().IsOk()); // the null font afterwards
  });
  // The lines' rectangles as centring computes them.
  wxCoord w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  Dc.GetTextExtent("Update", &w1, &h1, nullptr, nullptr, &Wrapper->GetFont());
  Dc.GetTextExtent("Devices", &w2, &h2, nullptr, nullptr, &Wrapper->GetFont());
  const int nTop = 25 + (80 - h1 - h2) / 2;
  const wxRect First(15 + (nWidth - w1) / 2, nTop, w1, h1);
  const wxRect Second(15 + (nWidth - w2) / 2, nTop + h1, w2, h2);
  struct Case {
    const char* pszName;
    wxRect Line;
  } const aCases[] = {{"first", First}, {"second", Second}};
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    const wxImage Part = Image.GetSubImage(c.Line);
    const wxRect Ink = InkBounds(Part, *wxBLACK);
    ASSERT_FALSE(Ink.IsEmpty());
    // The ink is balanced about the line's middle, give or take the glyphs' side bearings.
    EXPECT_NEAR(Ink.x, c.Line.width - Ink.GetRight() - 1, 3);
  }
  // Nothing outside the two lines.
  const wxRect All = InkBounds(Image, *wxBLACK);
  EXPECT_TRUE(wxRect(First).Union(Second).Contains(All));
  // The text is drawn in the wrapper's colour.
  bool bWhite = false;
  for (int y = All.GetTop(); y <= All.GetBottom() && !bWhite; ++y)
    for (int x = All.GetLeft(); x <= All.GetRight() && !bWhite; ++x)
      bWhite = PixelAt(Image, x, y) == *wxWHITE;
  EXPECT_TRUE(bWhite);
}

TEST_F(TextWrapperTest, TextTallerThanTheBoxStartsAboveIt) {
  Wrapper->SetText("Update Devices");
  Wrapper->SetSize(1, 0);
  const wxImage Image =
      RenderToImage(200, 100, *wxBLACK, [&](wxDC& Target) { Wrapper->Draw(Target, 100, 50); });
  const wxRect Ink = InkBounds(Image, *wxBLACK);
  ASSERT_FALSE(Ink.IsEmpty());
  EXPECT_LT(Ink.GetTop(), 50);
  EXPECT_GT(Ink.GetBottom(), 50);
}

TEST_F(TextWrapperTest, EmptyOrBlankTextDrawsNothing) {
  const wxFont Before(14, wxFONTFAMILY_ROMAN, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_NORMAL);
  struct Case {
    const char* pszText;
    bool bDcUntouched;
  } const aCases[] = {{"", true}, {"   ", false}};
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message() << '"' << c.pszText << '"');
    Wrapper->SetText(c.pszText);
    Wrapper->SetSize(50, 20);
    const wxImage Image = RenderToImage(60, 30, *wxBLACK, [&](wxDC& Target) {
      Target.SetFont(Before);
      Wrapper->Draw(Target, 0, 0);
      EXPECT_EQ(Target.GetFont().IsOk() && Target.GetFont() == Before, c.bDcUntouched);
    });
    EXPECT_TRUE(InkBounds(Image, *wxBLACK).IsEmpty());
  }
}

// A larger desktop text size, or a longer translation, makes a text wider and taller than the
// fixed box it was laid out for: it is drawn at the largest smaller size that fits, and a text
// that fits keeps its font.
TEST_F(TextWrapperTest, FitFontToRoomShrinksOnlyWhatOverflows) {
  const wxFont& Font = Wrapper->GetFont();
  const wxString Text("Update Devices");
  wxCoord nWidth = 0, nHeight = 0, nDescent = 0;
  Dc.GetTextExtent(Text, &nWidth, &nHeight, &nDescent, nullptr, &Font);
  const int nAbove = nHeight - nDescent;
  struct Case {
    const char* pszName;
    wxSize Room;
    bool bShrunk;
  } const aCases[] = {
      {"fits exactly", wxSize(nWidth, nAbove), false},
      {"no limits", wxSize(0, 0), false},
      {"a pixel too narrow", wxSize(nWidth - 1, 0), true},
      {"a pixel too low", wxSize(0, nAbove - 1), true},
      {"half the width", wxSize(nWidth / 2, nAbove), true},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    const wxFont Fitted = FitFontToRoom(Dc, Font, Text, c.Room);
    EXPECT_EQ(Fitted.GetWeight(), Font.GetWeight());
    EXPECT_EQ(Fitted.GetFaceName(), Font.GetFaceName());
    if (!c.bShrunk) {
      EXPECT_EQ(Fitted.GetFractionalPointSize(), Font.GetFractionalPointSize());
      continue;
    }
    EXPECT_LT(Fitted.GetFractionalPointSize(), Font.GetFractionalPointSize());
    EXPECT_TRUE(TextFitsRoom(Dc, Fitted, Text, c.Room));
    // The largest that fits: a quarter point more does not.
    wxFont Larger(Fitted);
    Larger.SetFractionalPointSize(Fitted.GetFractionalPointSize() + 0.25);
    EXPECT_FALSE(TextFitsRoom(Dc, Larger, Text, c.Room));
    // Asked again, the remembered answer is the same.
    EXPECT_EQ(FitFontToRoom(Dc, Font, Text, c.Room).GetFractionalPointSize(),
              Fitted.GetFractionalPointSize());
  }
}

TEST_F(TextWrapperTest, ShrinkingStopsAtAReadableFloor) {
  const wxFont& Font = Wrapper->GetFont();
  const wxFont Fitted = FitFontToRoom(Dc, Font, "Update Devices", wxSize(3, 3));
  wxCoord nWidth = 0, nHeight = 0;
  Dc.GetTextExtent("0", &nWidth, &nHeight, nullptr, nullptr, &Fitted);
  EXPECT_GE(nHeight, FittedTextMinHeight);
  wxFont Smaller(Fitted);
  Smaller.SetFractionalPointSize(Fitted.GetFractionalPointSize() - 0.25);
  Dc.GetTextExtent("0", &nWidth, &nHeight, nullptr, nullptr, &Smaller);
  EXPECT_LT(nHeight, FittedTextMinHeight);
}

// A button label whose translation is wider than its button ("Update Now" in German, at the
// label font the attribute panel gives it) is drawn smaller, wholly inside the button.
TEST_F(TextWrapperTest, LabelWiderThanItsBoxShrinksIntoIt) {
  const wxFont Label(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
  const wxRect Box(10, 10, 96, 36);
  struct Case {
    const char* pszText;
    bool bShrunk;
  } const aCases[] = {
      {"Update Now", false},
      {"Ger\xc3\xa4te aktualisieren", true},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    Wrapper->SetFont(Label);
    Wrapper->SetText(wxString::FromUTF8(c.pszText));
    Wrapper->SetSize(Box.width, Box.height);
    Wrapper->SetPosition(Box.x, Box.y);
    const wxImage Image = RenderToImage(Box.GetRight() + 60, Box.GetBottom() + 30, *wxBLACK,
                                        [&](wxDC& Target) { Wrapper->Draw(Target, 0, 0); });
    EXPECT_EQ(Wrapper->GetFittedFont().GetFractionalPointSize() < Label.GetFractionalPointSize(),
              c.bShrunk);
    EXPECT_EQ(Wrapper->GetFont(), Label);
    const wxRect Ink = InkBounds(Image, *wxBLACK);
    ASSERT_FALSE(Ink.IsEmpty());
    EXPECT_TRUE(Box.Contains(Ink))
        << Ink.x << "," << Ink.y << " " << Ink.width << "x" << Ink.height;
  }
}
