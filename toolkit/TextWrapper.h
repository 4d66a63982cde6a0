#pragma once
// TextWrapper: breaks a text into lines that fit a width and draws them
// centred in a box.
//
// Words are separated by blanks; runs of blanks count as one and a word never
// breaks, so a word wider than the box stands on a line of its own. The lines
// are laid out again only when the text, the width or the font changed.
// At most MaxLines lines are kept: the words that would need more lines are
// added to the last one, so no word of the text is lost.

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <vector>

class wxDC;

class TextWrapper {
public:
  static constexpr int MaxLines = 100;

  // The skin font "textwrapper" (bold, size key "textwrapperfontsize",
  // default 10) in white; an empty text in a 0 x 0 box at (0, 0).
  TextWrapper();

  // Nothing changes when the text is the current one.
  void SetText(const wxString& Text);
  // The layout is kept when only the height changes.
  void SetSize(int nWidth, int nHeight);
  // The box's place relative to the point given to Draw.
  void SetPosition(int x, int y) {
    rect.x = x;
    rect.y = y;
  }
  // Replaces the font; the next draw lays the text out again.
  void SetFont(const wxFont& FontIn);
  void SetColour(const wxColour& ColourIn) { Colour = ColourIn; }

  // Breaks the text into lines measured with the wrapper's font; nothing
  // while the lines are up to date.
  void Layout(wxDC& Dc);
  // Lays the text out and draws the lines centred in the box moved by (x, y),
  // each line centred across, the block centred down (a block taller than the
  // box starts above it). An empty text leaves the dc untouched; otherwise the
  // dc's font is the null font afterwards and its text colour the wrapper's.
  void Draw(wxDC& Dc, int x, int y);

  const wxString& GetText() const { return Text; }
  int GetLineCount() const { return nLineCount; }
  // Line i of the last layout; the empty text for i out of range.
  const wxString& GetLine(int i) const;
  bool IsLaidOut() const { return bLaidOut; }
  const wxFont& GetFont() const { return Font; }
  const wxColour& GetColour() const { return Colour; }
  const wxRect& GetRect() const { return rect; }

private:
  int nLineCount{0};
  wxString Text;
  std::vector<wxString> aLines;
  wxFont Font;
  wxColour Colour{0xff, 0xff, 0xff};
  wxRect rect{0, 0, 0, 0};
  bool bLaidOut{false};
};
