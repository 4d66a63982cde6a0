#include "app/SideBarText.h"

#include <wx/control.h>
#include <wx/dc.h>

#include <algorithm>

#include "toolkit/TextWrapper.h"
#include "toolkit/Translation.h"

wxString FitTextToWidth(wxDC& Dc, const wxString& Text, int nWidth, wxEllipsizeMode Mode) {
  if (nWidth <= 0)
    return wxString();
  if (Dc.GetTextExtent(Text).GetWidth() <= nWidth)
    return Text;
  return wxControl::Ellipsize(Text, Dc, Mode, nWidth);
}

wxRect RecordingCaptionPlace(const wxRect& Box, int nPadding, int nGutter, int nTitleWidth,
                             int nCountWidth, int nGap) {
  if (Box.width <= 0 || Box.height < nGutter || nGutter <= 0)
    return wxRect();
  const int nLeft = Box.x + nPadding + nTitleWidth + nGap;
  const int nRight = Box.x + Box.width - nPadding - nCountWidth - nGap;
  if (nRight <= nLeft)
    return wxRect();
  return wxRect(nLeft, Box.y + Box.height - nGutter, nRight - nLeft, nGutter);
}

bool BoxCaptionsFit(int nBoxWidth, int nPaddingLeft, int nPaddingRight, int nTitleWidth,
                    int nCountWidth, int nSpaceWidth) {
  if (nTitleWidth + nCountWidth >= nBoxWidth - nPaddingLeft - nPaddingRight)
    return false;
  // The count is placed from the left padding's width at the right edge, whatever the right
  // padding is: the room between the two texts is measured from there.
  const int nBetween = nBoxWidth - 2 * nPaddingLeft - nTitleWidth - nCountWidth;
  return nBetween >= nSpaceWidth;
}

wxFont BoxCaptionFont(wxDC& Dc, const wxFont& Font, int nGutter) {
  // The room counts the line above its baseline; four pixels stand for the descent below it.
  return FitFontToRoom(Dc, Font, "0", wxSize(0, std::max(nGutter - 4, 1)));
}

MeasuredCaption MeasureCaption(wxDC& Dc, const char* pszTitle, const char* pszCount,
                               unsigned nCount) {
  MeasuredCaption Caption;
  Caption.Title = Translate(pszTitle);
  Caption.Count.Printf(Translate(pszCount), nCount);
  wxCoord w = 0;
  Dc.GetTextExtent(Caption.Title, &w, nullptr);
  Caption.nTitleWidth = w;
  Dc.GetTextExtent(Caption.Count, &w, nullptr);
  Caption.nCountWidth = w;
  Dc.GetTextExtent(wxT(" "), &w, nullptr);
  Caption.nSpaceWidth = w;
  return Caption;
}
