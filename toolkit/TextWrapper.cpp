#include "toolkit/TextWrapper.h"

#include <wx/dc.h>

#include <cmath>
#include <map>
#include <tuple>

#include "lib/strsup.h"
#include "toolkit/Skin.h"

// ---- fitting --------------------------------------------------------------------------------

namespace {

constexpr int QuartersPerPoint = 4;

wxFont AtQuarterPoints(const wxFont& Font, int nQuarters) {
  wxFont Sized(Font);
  Sized.SetFractionalPointSize(static_cast<double>(nQuarters) / QuartersPerPoint);
  return Sized;
}

int LineHeight(wxDC& Dc, const wxFont& Font) {
  wxCoord nWidth = 0, nHeight = 0;
  Dc.GetTextExtent("0", &nWidth, &nHeight, nullptr, nullptr, &Font);
  return nHeight;
}

struct RoomFit {
  const wxString& Text;
  wxSize Room;
};

bool LineFitsHeight(wxDC& Dc, const wxFont& Font, void* pContext) {
  return LineHeight(Dc, Font) <= *static_cast<const int*>(pContext);
}

bool FitsRoom(wxDC& Dc, const wxFont& Font, void* pContext) {
  const RoomFit& Fit = *static_cast<const RoomFit*>(pContext);
  return TextFitsRoom(Dc, Font, Fit.Text, Fit.Room);
}

} // namespace

wxFont ShrinkFontToFit(wxDC& Dc, const wxFont& Font, FontFitTest pFits, void* pContext) {
  if (!Font.IsOk() || pFits(Dc, Font, pContext))
    return Font;
  const int nSize = static_cast<int>(std::floor(Font.GetFractionalPointSize() * QuartersPerPoint));
  // The floor first: the smallest size whose lines are at least the floor's height.  Both
  // searches rely on a larger size never measuring smaller.
  int nLo = 1, nHi = nSize;
  while (nLo < nHi) {
    const int nMid = (nLo + nHi) / 2;
    if (LineHeight(Dc, AtQuarterPoints(Font, nMid)) >= FittedTextMinHeight)
      nHi = nMid;
    else
      nLo = nMid + 1;
  }
  const int nFloor = nLo;
  if (nFloor >= nSize)
    return Font;
  // Then the largest size from the floor up that fits; the floor when none does.
  nLo = nFloor;
  nHi = nSize - 1;
  while (nLo < nHi) {
    const int nMid = (nLo + nHi + 1) / 2;
    if (pFits(Dc, AtQuarterPoints(Font, nMid), pContext))
      nLo = nMid;
    else
      nHi = nMid - 1;
  }
  return AtQuarterPoints(Font, nLo);
}

bool TextFitsRoom(wxDC& Dc, const wxFont& Font, const wxString& Text, const wxSize& Room) {
  wxCoord nWidth = 0, nHeight = 0, nDescent = 0;
  Dc.GetTextExtent(Text, &nWidth, &nHeight, &nDescent, nullptr, &Font);
  if (Room.GetWidth() > 0 && nWidth > Room.GetWidth())
    return false;
  return Room.GetHeight() <= 0 || nHeight - nDescent <= Room.GetHeight();
}

namespace {

// ShrinkFontToFit, whose answer is kept: shrinking measures a text a dozen times.  What gets
// here is little (unit numbers, labels, captions, line pitches) and each is told apart by its
// font, text and room; the memory is dropped whole should a stream of changing texts fill it.
wxFont RememberedShrink(wxDC& Dc, const wxFont& Font, const wxString& Text, const wxSize& Room,
                        FontFitTest pFits, void* pContext) {
  using Key = std::tuple<wxString, wxString, int, int>;
  static std::map<Key, double> Known;
  const Key Wanted(Font.GetNativeFontInfoDesc(), Text, Room.GetWidth(), Room.GetHeight());
  const auto Found = Known.find(Wanted);
  if (Found != Known.end()) {
    wxFont Sized(Font);
    Sized.SetFractionalPointSize(Found->second);
    return Sized;
  }
  if (Known.size() >= 4096)
    Known.clear();
  const wxFont Fitted = ShrinkFontToFit(Dc, Font, pFits, pContext);
  Known.emplace(Wanted, Fitted.GetFractionalPointSize());
  return Fitted;
}

} // namespace

wxFont FitFontToRoom(wxDC& Dc, const wxFont& Font, const wxString& Text, const wxSize& Room) {
  if (!Font.IsOk() || TextFitsRoom(Dc, Font, Text, Room))
    return Font;
  RoomFit Fit{Text, Room};
  return RememberedShrink(Dc, Font, Text, Room, FitsRoom, &Fit);
}

wxFont FitFontToLineHeight(wxDC& Dc, const wxFont& Font, int nHeight) {
  if (!Font.IsOk() || nHeight <= 0 || LineFitsHeight(Dc, Font, &nHeight))
    return Font;
  // Told apart from a room by its text: no text to fit has a line break alone.
  return RememberedShrink(Dc, Font, "\n", wxSize(-1, nHeight), LineFitsHeight, &nHeight);
}

// ---- the wrapper ----------------------------------------------------------------------------

TextWrapper::TextWrapper() : aLines(MaxLines) {
  Font = wxFont(GetSkinFontSize(AString("textwrapper"), 10), wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL,
                wxFONTWEIGHT_BOLD, false, GetSkinFontFace(AString("")));
  fittedFont = Font;
}

void TextWrapper::SetText(const wxString& TextIn) {
  if (TextIn == Text)
    return;
  Text = TextIn;
  bLaidOut = false;
}

void TextWrapper::SetSize(int nWidth, int nHeight) {
  if (nWidth != rect.width)
    bLaidOut = false;
  rect.width = nWidth;
  rect.height = nHeight;
}

void TextWrapper::SetFont(const wxFont& FontIn) {
  Font = FontIn;
  bLaidOut = false;
}

const wxString& TextWrapper::GetLine(int i) const {
  static const wxString Empty;
  return (i >= 0 && i < nLineCount) ? aLines[i] : Empty;
}

void TextWrapper::BreakLines(wxDC& Dc, const wxFont& LineFont) {
  nLineCount = 0;
  for (wxString& Line : aLines)
    Line.clear();

  // nLineCount is the index of the line being filled until the end, where a
  // filled last line is counted.
  wxString Rest = Text;
  while (!Rest.empty()) {
    const size_t nBlank = Rest.find(' ');
    wxString Word = nBlank == wxString::npos ? Rest : Rest.substr(0, nBlank);
    Rest = nBlank == wxString::npos ? wxString() : Rest.substr(nBlank + 1);
    Word.Trim(true).Trim(false);
    Rest.Trim(true).Trim(false);
    if (Word.empty())
      continue;

    // The blank is measured even before the first word of a line, so a first word that
    // does not fit with it leaves the first line empty and starts on the second.
    wxCoord nWidth = 0, nHeight = 0;
    Dc.GetTextExtent(aLines[nLineCount] + " " + Word, &nWidth, &nHeight, nullptr, nullptr,
                     &LineFont);
    if (nWidth > rect.width && nLineCount + 1 < MaxLines)
      ++nLineCount;
    wxString& Current = aLines[nLineCount];
    if (!Current.empty())
      Current += " ";
    Current += Word;
  }
  if (!aLines[nLineCount].empty())
    ++nLineCount;
}

bool TextWrapper::LinesFit(wxDC& Dc, const wxFont& LineFont) const {
  // As for one line (TextFitsRoom), the descent of the last line may hang below the box.
  int nTotalHeight = 0;
  wxCoord nDescent = 0;
  for (int i = 0; i < nLineCount; ++i) {
    wxCoord nWidth = 0, nHeight = 0;
    Dc.GetTextExtent(aLines[i], &nWidth, &nHeight, &nDescent, nullptr, &LineFont);
    if (nWidth > rect.width)
      return false;
    nTotalHeight += nHeight;
  }
  return rect.height <= 0 || nTotalHeight - nDescent <= rect.height;
}

bool TextWrapper::BreaksToFit(wxDC& Dc, const wxFont& LineFont, void* pContext) {
  TextWrapper& Wrapper = *static_cast<TextWrapper*>(pContext);
  Wrapper.BreakLines(Dc, LineFont);
  return Wrapper.LinesFit(Dc, LineFont);
}

void TextWrapper::Layout(wxDC& Dc) {
  if (bLaidOut)
    return;
  fittedFont = Font;
  if (rect.width <= 0) {
    // A box without a width yet has nothing to fit to: every word stands on its own line.
    BreakLines(Dc, Font);
  } else if (!BreaksToFit(Dc, Font, this)) {
    fittedFont = ShrinkFontToFit(Dc, Font, BreaksToFit, this);
    BreakLines(Dc, fittedFont);
  }
  bLaidOut = true;
}

void TextWrapper::Draw(wxDC& Dc, int x, int y) {
  if (Text.empty())
    return;
  Layout(Dc);
  Dc.SetFont(fittedFont);
  Dc.SetTextForeground(Colour);
  if (nLineCount == 0) {
    Dc.SetFont(wxNullFont);
    return;
  }
  const wxRect Box(x + rect.x, y + rect.y, rect.width, rect.height);

  std::vector<wxSize> aExtents(static_cast<size_t>(nLineCount));
  int nTotalHeight = 0;
  for (int i = 0; i < nLineCount; ++i) {
    wxCoord nWidth = 0, nHeight = 0;
    Dc.GetTextExtent(aLines[i], &nWidth, &nHeight);
    aExtents[i] = wxSize(nWidth, nHeight);
    nTotalHeight += nHeight;
  }
  int nTop = Box.y + (Box.height - nTotalHeight) / 2;
  for (int i = 0; i < nLineCount; ++i) {
    const int nLeft = Box.x + (Box.width - aExtents[i].x) / 2;
    Dc.DrawText(aLines[i], nLeft, nTop);
    nTop += aExtents[i].y;
  }
  Dc.SetFont(wxNullFont);
}
