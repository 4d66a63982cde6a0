#pragma once
// Where the main window's short texts go when they compete with the layout for room: the
// information line in the side bar, the captions of the matrix boxes and the blinking
// recording caption. Pure geometry and measuring; the paint draws what these answer. GUI
// thread only.

#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxDC;

// The text as it fits nWidth pixels in the dc's current font: unchanged when it fits, else
// shortened with an ellipsis where Mode says (at the end by default); empty for no width.
wxString FitTextToWidth(wxDC& Dc, const wxString& Text, int nWidth,
                        wxEllipsizeMode Mode = wxELLIPSIZE_END);

// The place of the recording caption: the bottom gutter of the system-devices box, between its
// title (nTitleWidth pixels from the box's left padding) and its count (nCountWidth pixels
// ending at the right padding), with nGap pixels kept from both, as high as the gutter.
// Nothing of it overlaps the box's rows, which end where the gutter starts. An empty
// rectangle when the box has no gutter or no room is left between the two texts.
wxRect RecordingCaptionPlace(const wxRect& Box, int nPadding, int nGutter, int nTitleWidth,
                             int nCountWidth, int nGap);

// Whether a matrix box nBoxWidth pixels wide shows its title (from the left padding) and its
// count (ending nPaddingLeft pixels from the right edge): only when the two together are
// narrower than the box inside its paddings and at least nSpaceWidth pixels (one blank) stay
// between them, so that two captions that barely fit never read as one run of letters.
bool BoxCaptionsFit(int nBoxWidth, int nPaddingLeft, int nPaddingRight, int nTitleWidth,
                    int nCountWidth, int nSpaceWidth);

// A matrix box's caption texts, translated, and their widths on Dc in its current font: the
// title, the count with its number, and one blank.
struct MeasuredCaption {
  wxString Title;
  wxString Count;
  int nTitleWidth = 0;
  int nCountWidth = 0;
  int nSpaceWidth = 0;
};
MeasuredCaption MeasureCaption(wxDC& Dc, const char* pszTitle, const char* pszCount,
                               unsigned nCount);

// The font of the matrix boxes' captions: Font, or a smaller size of it where larger desktop
// text would make a caption's line taller than the nGutter pixels it is centred in (see
// FitFontToRoom; the descent, about a fifth of the line, is kept out of the room it measures).
wxFont BoxCaptionFont(wxDC& Dc, const wxFont& Font, int nGutter);
