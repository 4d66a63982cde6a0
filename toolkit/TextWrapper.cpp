#include "toolkit/TextWrapper.h"

#include <wx/dc.h>

#include "lib/strsup.h"
#include "toolkit/Skin.h"

TextWrapper::TextWrapper() : aLines(MaxLines) {
  Font = wxFont(GetSkinFontSize(AString("textwrapper"), 10), wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL,
                wxFONTWEIGHT_BOLD, false, GetSkinFontFace(AString("")));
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

void TextWrapper::Layout(wxDC& Dc) {
  if (bLaidOut)
    return;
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
    Dc.GetTextExtent(aLines[nLineCount] + " " + Word, &nWidth, &nHeight, nullptr, nullptr, &Font);
    if (nWidth > rect.width && nLineCount + 1 < MaxLines)
      ++nLineCount;
    wxString& Current = aLines[nLineCount];
    if (!Current.empty())
      Current += " ";
    Current += Word;
  }
  if (!aLines[nLineCount].empty())
    ++nLineCount;
  bLaidOut = true;
}

void TextWrapper::Draw(wxDC& Dc, int x, int y) {
  if (Text.empty())
    return;
  Dc.SetFont(Font);
  Dc.SetTextForeground(Colour);
  Layout(Dc);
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
