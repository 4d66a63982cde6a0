// Shared helpers of the toolkit tests: drawing into a bitmap and reading its pixels back.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dcmemory.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include <algorithm>
#include <functional>

// A bitmap of the given size filled with Background, drawn on by Draw through a memory
// device context, and given back as an image whose pixels the test reads.
inline wxImage RenderToImage(int nWidth, int nHeight, const wxColour& Background,
                             const std::function<void(wxDC&)>& Draw) {
  wxBitmap Bitmap(nWidth, nHeight, 24);
  {
    wxMemoryDC Dc(Bitmap);
    Dc.SetBackground(wxBrush(Background));
    Dc.Clear();
    Draw(Dc);
  }
  return Bitmap.ConvertToImage();
}

inline wxColour PixelAt(const wxImage& Image, int x, int y) {
  return wxColour(Image.GetRed(x, y), Image.GetGreen(x, y), Image.GetBlue(x, y));
}

// The smallest rectangle that holds every pixel that differs from the background; empty when
// there is none.
inline wxRect InkBounds(const wxImage& Image, const wxColour& Background) {
  int nLeft = Image.GetWidth(), nTop = Image.GetHeight(), nRight = -1, nBottom = -1;
  for (int y = 0; y < Image.GetHeight(); ++y)
    for (int x = 0; x < Image.GetWidth(); ++x) {
      if (PixelAt(Image, x, y) == Background)
        continue;
      nLeft = std::min(nLeft, x);
      nRight = std::max(nRight, x);
      nTop = std::min(nTop, y);
      nBottom = std::max(nBottom, y);
    }
  return nRight < 0 ? wxRect() : wxRect(nLeft, nTop, nRight - nLeft + 1, nBottom - nTop + 1);
}
