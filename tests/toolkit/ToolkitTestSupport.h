// Shared helpers of the toolkit tests: drawing into a bitmap and reading its pixels back.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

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
