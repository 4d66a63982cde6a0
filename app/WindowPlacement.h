#pragma once
// Where the main window opens: its saved rectangle fitted onto the displays there are now.
// Pure geometry with no toolkit in it, so that it is tested as a table of screens; the window
// asks the toolkit for the displays' work areas and hands them in.

#include <vector>

// A rectangle in screen pixels: its top-left corner and its size.
struct ScreenRect {
  int nLeft{0};
  int nTop{0};
  int nWidth{0};
  int nHeight{0};

  bool operator==(const ScreenRect& Other) const {
    return nLeft == Other.nLeft && nTop == Other.nTop && nWidth == Other.nWidth &&
           nHeight == Other.nHeight;
  }
};

// The smallest size the main window takes (its minimum size).
constexpr int MinWindowWidth = 200;
constexpr int MinWindowHeight = 400;

// Saved fitted onto one of the work areas (one per display, nPrimary the primary one): the
// display that holds most of Saved's area, or the primary display when none holds any of it
// (an index out of range counts as 0). The rectangle keeps its size where the work area has
// room for it, is shrunk to the work area where it is larger, and is never smaller than
// MinWindowWidth x MinWindowHeight unless the work area itself is; then it is moved the least
// that puts it wholly inside. A rectangle that lies whole on a display comes back unchanged,
// and so does any rectangle when there are no work areas (nothing is known of the screen).
ScreenRect FitWindowRect(const ScreenRect& Saved, const std::vector<ScreenRect>& WorkAreas,
                         int nPrimary);
