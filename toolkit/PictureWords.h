#pragma once
// Words on button pictures.
//
// The button pictures hold no words, so that every word a button shows can be translated: the
// program draws the word over its picture, passed through Translate, in the skin font
// "buttonword" (bold), centred in the word's box and shrunk to fit it (FitFontToRoom), in the
// colour of the face it stands on.  A word's box is a skin rectangle relative to the picture's
// top-left corner; the picture keeps that box free of its symbol.
//
//   Connect, Disconnect           toolbar buttons     "toolbarword" box, under the symbol
//   Auto, Awake, Armed, Part,     device mode buttons "modeword" box, the whole face
//   V2, Aux, LED
//   Set                           Attributes Set      "setword" box, right of the symbol
//
// GUI thread only.

#include <wx/gdicmn.h>

#include <cstdint>

class wxBitmap;
class wxColour;
class wxDC;

// Which of a button's three pictures a word stands on.
enum class PictureFace { Over, Pressed, Unpressed };

struct PictureWord {
  const char* pszText{nullptr}; // the English word; null for a picture that carries none
  const wxRect* pBox{nullptr};  // its skin box, relative to the picture
};

// The word of a user-interface image: of any of the three images of a button that shows one
// (its Over, Pressed or Unpressed picture), else none.
PictureWord FindPictureWord(uint32_t nImage);
// The same for an image given by its name ("Connect Button Over").
PictureWord FindPictureWord(const char* pszImageName);

// The face an image of a button's three shows: Over, Pressed, or Unpressed for every other.
PictureFace FaceOfImage(uint32_t nImage);

// The colour of a word on a face: the skin's "buttonwordovercolour", "buttonwordpressedcolour"
// or "buttonwordcolour".
const wxColour& PictureWordColour(PictureFace Face);

// Draws the word's translation over a picture whose top-left corner is At; nothing for none.
// The dc's font and text colour are left as they were.
void DrawPictureWord(wxDC& Dc, const PictureWord& Word, const wxPoint& At, PictureFace Face);

// Draws the user-interface image of the index with its mask at At, then its word.
void DrawImageWithWord(wxDC& Dc, uint32_t nImage, const wxPoint& At);
