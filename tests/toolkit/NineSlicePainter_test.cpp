// The nine-slice painter, drawn into real bitmaps: every destination pixel is checked against
// the source pixel it must show (or against the background where nothing may be drawn).
#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/image.h>

#include <initializer_list>

#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/NineSlicePainter.h"

namespace {

const wxColour Background(1, 2, 3);

// Each source pixel shows its own coordinates, so a destination pixel tells where it came
// from.
wxColour SourceColour(int sx, int sy) {
  return wxColour(static_cast<unsigned char>(sx * 3), static_cast<unsigned char>(sy * 3 + 5), 200);
}

wxBitmap CoordinateBitmap(int nWidth, int nHeight) {
  wxImage Image(nWidth, nHeight);
  for (int y = 0; y < nHeight; ++y) {
    for (int x = 0; x < nWidth; ++x) {
      const wxColour c = SourceColour(x, y);
      Image.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
    }
  }
  return wxBitmap(Image, 24);
}

// Where along one axis a destination offset d (0 .. length - 1) takes its source pixel, with
// the borders already fitted: near band unchanged, far band unchanged, middle tiled from the
// start of the source middle.  -1 where nothing is drawn.
int SourceOffset(int d, int nLength, int nNear, int nFar, int nSource) {
  if (d < nNear)
    return nNear <= nSource ? d : -1;
  if (d >= nLength - nFar)
    return nFar <= nSource ? nSource - nFar + (d - (nLength - nFar)) : -1;
  const int nMiddle = nSource - nNear - nFar;
  if (nMiddle <= 0)
    return -1;
  return nNear + (d - nNear) % nMiddle;
}

struct Case {
  const char* pszName;
  int nSourceWidth, nSourceHeight;
  unsigned nLeft, nTop, nRight, nBottom;
  wxRect Destination;
  int nFitLeft, nFitTop, nFitRight, nFitBottom; // the borders after fitting
  int nOriginX;                                 // device origin of the drawing
};

// Draws one case into a 130 x 80 bitmap and compares every pixel.
void CheckCase(const Case& c) {
  SCOPED_TRACE(c.pszName);
  const wxBitmap Source = CoordinateBitmap(c.nSourceWidth, c.nSourceHeight);
  const wxImage Image = RenderToImage(130, 80, Background, [&](wxDC& Dc) {
    Dc.SetDeviceOrigin(c.nOriginX, 0);
    NineSlicePainter(Dc, c.Destination, Source, c.nLeft, c.nTop, c.nRight, c.nBottom);
  });
  int nWrong = 0;
  for (int py = 0; py < Image.GetHeight(); ++py) {
    for (int px = 0; px < Image.GetWidth(); ++px) {
      const int x = px - c.nOriginX - c.Destination.x;
      const int y = py - c.Destination.y;
      wxColour Want = Background;
      if (x >= 0 && x < c.Destination.width && y >= 0 && y < c.Destination.height) {
        const int sx =
            SourceOffset(x, c.Destination.width, c.nFitLeft, c.nFitRight, c.nSourceWidth);
        const int sy =
            SourceOffset(y, c.Destination.height, c.nFitTop, c.nFitBottom, c.nSourceHeight);
        if (sx >= 0 && sy >= 0)
          Want = SourceColour(sx, sy);
      }
      if (PixelAt(Image, px, py) != Want && ++nWrong <= 5)
        ADD_FAILURE() << "pixel (" << px << ", " << py << ") is "
                      << PixelAt(Image, px, py).GetAsString(wxC2S_HTML_SYNTAX) << ", want "
                      << Want.GetAsString(wxC2S_HTML_SYNTAX);
    }
  }
  EXPECT_EQ(nWrong, 0);
}

// A source of one colour whose masked colour marks the given pixels.
wxBitmap MaskedSource(int nWidth, int nHeight, std::initializer_list<wxPoint> Clear) {
  wxImage Source(nWidth, nHeight);
  Source.SetRGB(wxRect(0, 0, nWidth, nHeight), 40, 90, 140);
  const wxColour Key(255, 0, 255);
  for (const wxPoint& p : Clear)
    Source.SetRGB(p.x, p.y, Key.Red(), Key.Green(), Key.Blue());
  Source.SetMaskColour(Key.Red(), Key.Green(), Key.Blue());
  return wxBitmap(Source, 24);
}

struct ClearProbe {
  int x, y;
  bool bClear;
};

// Each probe shows the background where the source was clear, else the source's colour.
void CheckClearPixels(const wxImage& Image, std::initializer_list<ClearProbe> Probes) {
  for (const ClearProbe& p : Probes) {
    SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
    EXPECT_EQ(PixelAt(Image, p.x, p.y), p.bClear ? Background : wxColour(40, 90, 140));
  }
}

} // namespace

TEST(NineSlicePainter, CornersStayAndEdgesAndCentreAreTiled) {
  const Case aCases[] = {
      // Corners 10 x 10; top and bottom edges eight tiles of 10; sides three tiles; centre 8 x 3.
      {"30x30 into 100x50", 30, 30, 10, 10, 10, 10, wxRect(0, 0, 100, 50), 10, 10, 10, 10, 0},
      {"placed away from the origin", 30, 30, 10, 10, 10, 10, wxRect(7, 9, 64, 33), 10, 10, 10, 10,
       0},
      // A source middle of 16 into a middle of 40: tiles of 16, 16 and the first 8.
      {"last tile cut from the left", 20, 20, 2, 2, 2, 2, wxRect(0, 0, 44, 20), 2, 2, 2, 2, 0},
      {"uneven borders", 40, 30, 12, 3, 5, 9, wxRect(4, 4, 90, 60), 12, 3, 5, 9, 0},
      {"no borders at all: the whole source tiled", 7, 6, 0, 0, 0, 0, wxRect(0, 0, 30, 20), 0, 0, 0,
       0, 0},
  };
  for (const Case& c : aCases)
    CheckCase(c);
}

TEST(NineSlicePainter, BordersShrinkToSmallTargets) {
  const Case aCases[] = {
      // 8 + 7 > 10: the left gives up 2 (the smaller half of 5), the right the rest.
      {"8 and 7 into 10", 30, 30, 8, 10, 7, 10, wxRect(0, 0, 10, 40), 6, 10, 4, 10, 0},
      // 30 + 0 > 10: the left is capped at the width; no right corners or edge.
      {"30 and 0 into 10", 40, 30, 30, 10, 0, 10, wxRect(0, 0, 10, 40), 10, 10, 0, 10, 0},
      // Top and bottom are fitted against the height the same way.
      {"10 and 10 into a height of 3", 30, 30, 10, 10, 10, 10, wxRect(0, 0, 40, 3), 10, 2, 10, 1,
       0},
      {"3 x 3 target", 30, 30, 10, 10, 10, 10, wxRect(5, 5, 3, 3), 2, 2, 1, 1, 0},
      // A source exactly left + right wide has no middle: no top or bottom edge, no centre.
      {"source without a middle", 20, 30, 10, 10, 10, 10, wxRect(0, 0, 60, 50), 10, 10, 10, 10, 0},
  };
  for (const Case& c : aCases)
    CheckCase(c);
}

TEST(NineSlicePainter, PiecesOutsideTheBitmapAreLeftOut) {
  const Case aCases[] = {
      // Every piece needs more than the 8 x 8 bitmap holds.
      {"bitmap smaller than its borders", 8, 8, 10, 10, 10, 10, wxRect(0, 0, 40, 40), 10, 10, 10,
       10, 0},
      // The left band is wider than the bitmap; the right band and the middle still fit.
      {"left border wider than the bitmap", 12, 12, 14, 2, 2, 2, wxRect(0, 0, 40, 20), 14, 2, 2, 2,
       0},
  };
  for (const Case& c : aCases)
    CheckCase(c);

  const wxImage Image = RenderToImage(20, 20, Background, [](wxDC& Dc) {
    NineSlicePainter(Dc, wxRect(0, 0, 20, 20), wxBitmap(), 4, 4, 4, 4);
    NineSlicePainter(Dc, wxRect(0, 0, 0, 20), CoordinateBitmap(10, 10), 2, 2, 2, 2);
    NineSlicePainter(Dc, wxRect(0, 0, 20, -5), CoordinateBitmap(10, 10), 2, 2, 2, 2);
  });
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      ASSERT_EQ(PixelAt(Image, x, y), Background) << x << ", " << y;
}

// A frame that begins left of the device origin keeps its right band: the middle ends where
// the right band starts, not at the origin.
TEST(NineSlicePainter, FrameLeftOfTheOriginKeepsItsRightBand) {
  const Case c = {"right band wider than the visible part",
                  80,
                  20,
                  10,
                  2,
                  60,
                  2,
                  wxRect(-50, 0, 100, 20),
                  10,
                  2,
                  60,
                  2,
                  60};
  CheckCase(c);
}

TEST(NineSlicePainter, ClearSourcePixelsStayClear) {
  // A 12 x 12 source whose masked colour marks one pixel of each corner and of the middle.
  const wxBitmap Bitmap = MaskedSource(12, 12, {{0, 0}, {11, 11}, {5, 5}});
  ASSERT_NE(Bitmap.GetMask(), nullptr);

  const wxImage Image = RenderToImage(40, 30, Background, [&](wxDC& Dc) {
    NineSlicePainter(Dc, wxRect(0, 0, 40, 30), Bitmap, 4, 4, 4, 4);
  });
  CheckClearPixels(Image, {
                              {0, 0, true},   // top-left corner's clear pixel
                              {39, 29, true}, // bottom-right corner's clear pixel
                              {5, 5, true},   // first centre tile
                              {9, 5, true},   // second centre tile (middle 4 wide)
                              {5, 9, true},   // second row of centre tiles
                              {1, 0, false},
                              {6, 5, false},
                              {38, 29, false},
                          });
}

// Sources as large as a side bar are drawn another way than small frames; the pixels must be
// the same: corners unchanged, edges and centre tiled, clear pixels clear.
TEST(NineSlicePainter, LargeSourcesGiveTheSamePixels) {
  const Case aCases[] = {
      // A middle 13 wide tiled seven and a half times; the tall middle cut once from the top.
      {"tall source", 20, 900, 3, 5, 4, 6, wxRect(2, 3, 100, 70), 3, 5, 4, 6, 0},
      // A middle 10 high tiled down, drawn with a device origin.
      {"wide source", 900, 20, 6, 4, 5, 6, wxRect(-3, 1, 110, 75), 6, 4, 5, 6, 7},
  };
  for (const Case& c : aCases)
    CheckCase(c);

  const wxBitmap Bitmap = MaskedSource(20, 900, {{0, 0}, {19, 899}, {8, 100}});
  ASSERT_NE(Bitmap.GetMask(), nullptr);
  // Borders 4 all round: the middle is 12 x 892, so the clear middle pixel (8, 100) shows at
  // x = 8 and again a tile later at x = 20, 96 rows down.
  const wxImage Image = RenderToImage(40, 120, Background, [&](wxDC& Dc) {
    NineSlicePainter(Dc, wxRect(0, 0, 40, 120), Bitmap, 4, 4, 4, 4);
  });
  CheckClearPixels(Image, {{0, 0, true},
                           {39, 119, true},
                           {8, 100, true},
                           {20, 100, true},
                           {1, 0, false},
                           {9, 100, false},
                           {38, 119, false}});
}

// The pieces of a small frame are kept from one painting to the next; a source made since,
// even one that takes the place in memory of a source gone, is cut afresh and shows its own
// pixels.
TEST(NineSlicePainter, ANewSourceIsNotShownWithKeptPieces) {
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    const wxColour Colour(static_cast<unsigned char>(20 * i), 90, 140);
    wxImage Plain(12, 10);
    Plain.SetRGB(wxRect(0, 0, 12, 10), Colour.Red(), Colour.Green(), Colour.Blue());
    const wxBitmap Source(Plain, 24);
    const wxImage Painted = RenderToImage(40, 30, Background, [&](wxDC& Dc) {
      NineSlicePainter(Dc, wxRect(0, 0, 40, 30), Source, 3, 3, 3, 3);
    });
    EXPECT_EQ(PixelAt(Painted, 1, 1), Colour);
    EXPECT_EQ(PixelAt(Painted, 20, 15), Colour);
  }
}
