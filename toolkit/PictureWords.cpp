#include "toolkit/PictureWords.h"

#include <wx/dc.h>
#include <wx/translation.h>

#include <algorithm>
#include <cstring>

#include "toolkit/ImageStore.h"
#include "toolkit/Skin.h"
#include "toolkit/TextWrapper.h"
#include "toolkit/Translation.h"

namespace {

// The buttons whose pictures leave room for a word, by the name their three pictures share.
struct WordedButton {
  const char* pszPicture;
  const char* pszWord;
  const wxRect* pBox;
};

const WordedButton WordedButtons[] = {
    {"Connect Button", wxTRANSLATE("Connect"), &g_ToolbarWordRect},
    {"Disconnect Button", wxTRANSLATE("Disconnect"), &g_ToolbarWordRect},
    {"Mode Button - Auto", wxTRANSLATE("Auto"), &g_ModeWordRect},
    {"Mode Button - Always Awake", wxTRANSLATE("Awake"), &g_ModeWordRect},
    {"Mode Button - Armed", wxTRANSLATE("Armed"), &g_ModeWordRect},
    {"Mode Button - Awake Part and Armed", wxTRANSLATE("Part"), &g_ModeWordRect},
    {"Mode Button - V2 Node", wxTRANSLATE("V2"), &g_ModeWordRect},
    {"Tallyfob Mode Button - Aux", wxTRANSLATE("Aux"), &g_ModeWordRect},
    {"Tallyfob Mode Button - LED", wxTRANSLATE("LED"), &g_ModeWordRect},
    {"Attributes Set Button", wxTRANSLATE("Set"), &g_SetWordRect},
};

struct FaceSuffix {
  const char* pszSuffix;
  PictureFace face;
};

const FaceSuffix FaceSuffixes[] = {
    {" Over", PictureFace::Over},
    {" Pressed", PictureFace::Pressed},
    {" Unpressed", PictureFace::Unpressed},
};

// The length of the name without its face suffix, or 0 when it has none.
size_t ButtonNameLength(const char* pszName, PictureFace* pFace) {
  const size_t nLength = strlen(pszName);
  for (const FaceSuffix& Suffix : FaceSuffixes) {
    const size_t nSuffix = strlen(Suffix.pszSuffix);
    if (nLength > nSuffix && strcmp(pszName + nLength - nSuffix, Suffix.pszSuffix) == 0) {
      if (pFace != nullptr)
        *pFace = Suffix.face;
      return nLength - nSuffix;
    }
  }
  return 0;
}

} // namespace

PictureWord FindPictureWord(const char* pszImageName) {
  if (pszImageName == nullptr)
    return PictureWord();
  const size_t nLength = ButtonNameLength(pszImageName, nullptr);
  for (const WordedButton& Button : WordedButtons) {
    if (nLength == strlen(Button.pszPicture) &&
        strncmp(pszImageName, Button.pszPicture, nLength) == 0)
      return PictureWord{Button.pszWord, Button.pBox};
  }
  return PictureWord();
}

PictureWord FindPictureWord(uint32_t nImage) {
  return nImage < ImageCount ? FindPictureWord(ImageNames[nImage]) : PictureWord();
}

PictureFace FaceOfImage(uint32_t nImage) {
  PictureFace Face = PictureFace::Unpressed;
  if (nImage < ImageCount)
    ButtonNameLength(ImageNames[nImage], &Face);
  return Face;
}

const wxColour& PictureWordColour(PictureFace Face) {
  switch (Face) {
  case PictureFace::Over:
    return g_ButtonWordOverColour;
  case PictureFace::Pressed:
    return g_ButtonWordPressedColour;
  case PictureFace::Unpressed:
    return g_ButtonWordColour;
  }
  return g_ButtonWordColour;
}

void DrawPictureWord(wxDC& Dc, const PictureWord& Word, const wxPoint& At, PictureFace Face) {
  if (Word.pszText == nullptr || Word.pBox == nullptr)
    return;
  const wxString Text = Translate(wxString(Word.pszText));
  const wxRect Box(At + Word.pBox->GetTopLeft(), Word.pBox->GetSize());
  // A glyph's ink may stand a pixel past the text's advance on either side: the word is fitted
  // to the box less those two, so that its ink stays in the box.
  const wxFont Font = FitFontToRoom(Dc, MakeSkinFont(AString("buttonword"), 9, true), Text,
                                    wxSize(std::max(Box.width - 2, 1), Box.height));
  wxCoord nWidth = 0, nHeight = 0, nDescent = 0;
  Dc.GetTextExtent(Text, &nWidth, &nHeight, &nDescent, nullptr, &Font);
  // The part above the baseline is centred, as the fitting measured it: the descent of a
  // word without descenders would otherwise lift it off the middle.
  const wxFont OldFont = Dc.GetFont();
  const wxColour OldColour = Dc.GetTextForeground();
  Dc.SetFont(Font);
  Dc.SetTextForeground(PictureWordColour(Face));
  Dc.DrawText(Text, Box.x + (Box.width - nWidth) / 2,
              Box.y + (Box.height - (nHeight - nDescent)) / 2);
  Dc.SetFont(OldFont);
  Dc.SetTextForeground(OldColour);
}

void DrawImageWithWord(wxDC& Dc, uint32_t nImage, const wxPoint& At) {
  const wxBitmap& Image = GetImage(nImage);
  if (!Image.IsOk())
    return;
  Dc.DrawBitmap(Image, At, true);
  DrawPictureWord(Dc, FindPictureWord(nImage), At, FaceOfImage(nImage));
}
