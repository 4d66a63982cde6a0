#include "app/SideBarText.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/font.h>

#include "tests/toolkit/ToolkitTestSupport.h"

namespace {

TEST(SideBarText, LongTextsEndInAnEllipsisWithinTheWidth) {
  wxBitmap Bitmap(10, 10);
  wxMemoryDC Dc(Bitmap);
  Dc.SetFont(wxFont(wxFontInfo(9).Family(wxFONTFAMILY_SWISS)));
  const wxString Long = "Pet Tolerant Infra-Red Detector 1048841 in the back bedroom";
  const int nWidth = 131;
  ASSERT_GT(Dc.GetTextExtent(Long).GetWidth(), nWidth);
  struct Case {
    wxEllipsizeMode Mode;
    bool bKeepsStart;
    bool bKeepsEnd;
  } const aCases[] = {{wxELLIPSIZE_END, true, false}, {wxELLIPSIZE_MIDDLE, true, true}};
  for (const Case& c : aCases) {
    SCOPED_TRACE(static_cast<int>(c.Mode));
    const wxString Fitted = FitTextToWidth(Dc, Long, nWidth, c.Mode);
    EXPECT_LE(Dc.GetTextExtent(Fitted).GetWidth(), nWidth);
    EXPECT_FALSE(Fitted.empty());
    EXPECT_EQ(Fitted.StartsWith("Pet"), c.bKeepsStart) << Fitted;
    EXPECT_EQ(Fitted.EndsWith("bedroom"), c.bKeepsEnd) << Fitted;
  }
  EXPECT_EQ(FitTextToWidth(Dc, "Door Contact", nWidth), wxString("Door Contact"));
  EXPECT_TRUE(FitTextToWidth(Dc, Long, 0).empty());
}

TEST(SideBarText, BoxCaptionsShowOnlyWithABlankBetweenThem) {
  // A 255-pixel box with paddings of 10 and a blank 3 pixels wide: the title and the count may
  // take 232 of the 235 pixels inside the paddings, leaving one blank between them.
  struct Case {
    const char* pszName;
    int nPaddingRight, nTitle, nCount;
    bool bWant;
  } const aCases[] = {
      {"room to spare", 10, 100, 60, true},
      {"exactly one blank between", 10, 140, 92, true},
      {"touching: they would read as one word", 10, 140, 93, false},
      {"one pixel apart", 10, 140, 94, false},
      {"wider than the box inside its paddings", 10, 140, 100, false},
      // A narrow right padding: the count still ends at the left padding's distance from the
      // edge, so the room between is measured from there.
      {"narrow right padding", 2, 140, 93, false},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    EXPECT_EQ(BoxCaptionsFit(255, 10, c.nPaddingRight, c.nTitle, c.nCount, 3), c.bWant);
  }
}

TEST(SideBarText, RecordingCaptionGoesBetweenTheBoxCaptionsInItsGutter) {
  struct Case {
    const char* pszName;
    wxRect Box;
    int nTitle, nCount;
    wxRect Want;
  } const aCases[] = {
      // A 826 x 300 box, padding 10, gutter 19, gap 12: from the title's end to the count's start.
      {"room", wxRect(6, 6, 826, 300), 200, 150,
       wxRect(6 + 10 + 200 + 12, 6 + 300 - 19, 826 - 20 - 200 - 150 - 24, 19)},
      {"no room between", wxRect(6, 6, 300, 300), 150, 120, wxRect()},
      {"box lower than its gutter", wxRect(6, 6, 826, 10), 200, 150, wxRect()},
      {"no box", wxRect(0, 0, 0, 0), 0, 0, wxRect()},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    const wxRect Place = RecordingCaptionPlace(c.Box, 10, 19, c.nTitle, c.nCount, 12);
    EXPECT_EQ(Place, c.Want);
    if (Place.IsEmpty())
      continue;
    // Inside the box, below its last row of units.
    EXPECT_TRUE(c.Box.Contains(Place));
    EXPECT_GE(Place.y, c.Box.y + c.Box.height - 19);
  }
}

} // namespace

// The matrix boxes' captions are centred in a gutter of fixed pixels: with larger desktop text
// (the 9-point caption font at 1.5 and 2 times) they are drawn smaller and stay inside it; the
// default size keeps the font.
TEST(SideBarText, BoxCaptionsStayInTheirGutterWithLargerText) {
  const int nGutter = 19;
  const wxRect Gutter(0, 20, 400, nGutter);
  struct Case {
    int nPoints;
    bool bShrunk;
  } const aCases[] = {{9, false}, {13, true}, {18, true}};
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.nPoints);
    const wxFont Font(wxFontInfo(c.nPoints).Family(wxFONTFAMILY_SWISS));
    const wxImage Image = RenderToImage(400, 60, *wxWHITE, [&](wxDC& Dc) {
      const wxFont Caption = BoxCaptionFont(Dc, Font, nGutter);
      EXPECT_EQ(Caption.GetFractionalPointSize() < Font.GetFractionalPointSize(), c.bShrunk);
      Dc.SetFont(Caption);
      Dc.SetTextForeground(*wxBLACK);
      wxCoord nWidth = 0, nHeight = 0;
      Dc.GetTextExtent("0", &nWidth, &nHeight);
      // Placed as the main window places it.
      Dc.DrawText(wxString::FromUTF8("FREIE GER\xc3\x84TE- UND TALLYFOB-PL\xc3\x84TZE"), 4,
                  Gutter.y + (nGutter - nHeight) / 2);
    });
    const wxRect Ink = InkBounds(Image, *wxWHITE);
    ASSERT_FALSE(Ink.IsEmpty());
    EXPECT_TRUE(Gutter.Contains(Ink)) << Ink.y << " + " << Ink.height;
  }
}
