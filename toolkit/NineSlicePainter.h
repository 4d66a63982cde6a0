#pragma once

// Draws a framed background: fills a destination rectangle from a source bitmap, drawing the
// bitmap's four corners unchanged and tiling (never stretching) its edges and its centre.
//
// The borders say how wide the left and right and how high the top and bottom slices of the
// source are.  When the left and right borders together are wider than the destination, the
// left one gives up the smaller half of the excess and the right one the larger half, so that
// the two fill the width exactly; top and bottom are fitted to the height the same way.
// A last tile that does not fit is cut from the left or top of the source middle.
//
// Every piece is cut from the bitmap with its mask and alpha and drawn with them, so clear
// pixels of the source stay clear.  A piece whose source rectangle does not lie inside the
// bitmap (a bitmap smaller than its borders, or no bitmap at all) is left out and the other
// pieces are still drawn; an empty destination draws nothing.

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/gdicmn.h>

#include "toolkit/Skin.h"

void NineSlicePainter(wxDC& Dc, const wxRect& Destination, const wxBitmap& Source, unsigned nLeft,
                      unsigned nTop, unsigned nRight, unsigned nBottom);
// The same with the borders of a skin border record (negative widths count as 0).
void NineSlicePainter(wxDC& Dc, const wxRect& Destination, const wxBitmap& Source,
                      const SkinBorder& Border);
