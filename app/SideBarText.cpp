#include "app/SideBarText.h"

#include <wx/control.h>
#include <wx/dc.h>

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
