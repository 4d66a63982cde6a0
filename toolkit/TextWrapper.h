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

// ---- fitting a text to a fixed-pixel box --------------------------------------------------
//
// The layouts are fixed pixels while fonts are point sizes, which a desktop with larger text
// (or a longer translation) makes wider and taller than the box they were drawn for.  A text
// that would overflow is drawn with the same font at a smaller size instead: the largest one,
// in steps of a quarter point, that fits, but never one whose lines are under
// FittedTextMinHeight pixels high (the floor keeps it readable; below it the text overflows).

constexpr int FittedTextMinHeight = 9;

// Whether a laid-out text fits when drawn in Font; called with the font to try.
using FontFitTest = bool (*)(wxDC& Dc, const wxFont& Font, void* pContext);

// Font itself when it passes the test, else the largest smaller size that passes, else the
// smallest size at the floor.  The dc's font is not changed.  An invalid font is returned as it
// is.
wxFont ShrinkFontToFit(wxDC& Dc, const wxFont& Font, FontFitTest pFits, void* pContext);

// Whether Text in Font fits Room: its width is at most Room's width and the part of its extent
// above the baseline (the extent less the descent, which digits and capitals leave empty) at
// most Room's height.  A side of Room that is 0 or less is no limit.
bool TextFitsRoom(wxDC& Dc, const wxFont& Font, const wxString& Text, const wxSize& Room);

// ShrinkFontToFit with TextFitsRoom.  A shrunk size is remembered for the font, text and room,
// so a text drawn on every frame is measured once.
wxFont FitFontToRoom(wxDC& Dc, const wxFont& Font, const wxString& Text, const wxSize& Room);

// Font, or a smaller size of it, whose whole line (ascent and descent) is at most nHeight
// pixels: for lines stacked at a fixed pitch.  Font itself when nHeight is 0 or less.
wxFont FitFontToLineHeight(wxDC& Dc, const wxFont& Font, int nHeight);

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

  // Breaks the text into lines measured with the wrapper's font, shrunk when
  // the text would not fit the box; nothing while the lines are up to date.
  void Layout(wxDC& Dc);
  // Lays the text out and draws the lines centred in the box moved by (x, y),
  // each line centred across, the block centred down (a block taller than the
  // box starts above it). A text whose lines would be wider than the box, or
  // whose block would be taller, is laid out and drawn with the font shrunk
  // until it fits (see ShrinkFontToFit); GetFont keeps the font as it was set.
  // An empty text leaves the dc untouched; otherwise the dc's font is the null
  // font afterwards and its text colour the wrapper's.
  void Draw(wxDC& Dc, int x, int y);

  const wxString& GetText() const { return Text; }
  int GetLineCount() const { return nLineCount; }
  // The font the last layout drew in: GetFont, or a smaller size of it.
  const wxFont& GetFittedFont() const { return fittedFont; }
  // Line i of the last layout; the empty text for i out of range.
  const wxString& GetLine(int i) const;
  bool IsLaidOut() const { return bLaidOut; }
  const wxFont& GetFont() const { return Font; }
  const wxColour& GetColour() const { return Colour; }
  const wxRect& GetRect() const { return rect; }

private:
  // The lines of the text broken with LineFont, counted.
  void BreakLines(wxDC& Dc, const wxFont& LineFont);
  // Whether the broken lines in LineFont are within the box (its height only when set).
  bool LinesFit(wxDC& Dc, const wxFont& LineFont) const;
  // A FontFitTest for the wrapper given as the context: breaks the lines, then tests them.
  static bool BreaksToFit(wxDC& Dc, const wxFont& LineFont, void* pContext);

  int nLineCount{0};
  wxString Text;
  std::vector<wxString> aLines;
  wxFont Font;
  wxColour Colour{0xff, 0xff, 0xff};
  wxRect rect{0, 0, 0, 0};
  // The font of the last layout: Font, or Font shrunk to fit the box.
  wxFont fittedFont;
  bool bLaidOut{false};
};
