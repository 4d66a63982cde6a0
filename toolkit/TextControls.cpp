/*
 * Paints a framed box and a labelled push button by nine-slicing stored images with borders read
 * from the skin. State requests wait for the next Draw, which applies them before painting. A new
 * label only marks the button's layout as due, since measuring text takes a device context; Draw
 * then works out the size and place, and the two setters carry the label's box along.
 */
#include "toolkit/TextControls.h"

#include <wx/dc.h>

#include "lib/strsup.h"
#include "toolkit/ImageStore.h"
#include "toolkit/NineSlicePainter.h"

// ------------------------------------------------------------------ text box

TextBoxControl::TextBoxControl()
    : Bitmap(GetImage(ImageMenuBarButtonUnpressed)),
      Border(GetSkinBorder(AString("textboxcontrolborders"), 7, 7, 7, 7)) {
  state.RequestState(1);
}

void TextBoxControl::OnLeftUp(IBaseControl* /*pOwner*/, const wxPoint& Point) {
  if (HitTest(Point))
    state.RequestState(3);
}

void TextBoxControl::OnMotion(IBaseControl* pOwner, const wxPoint& Point) {
  if (HitTest(Point) && pOwner != nullptr)
    pOwner->RequestRepaint();
}

void TextBoxControl::OnLeftDown(IBaseControl* /*pOwner*/, const wxPoint& /*Point*/) {}

void TextBoxControl::Draw(wxDC& Dc) {
  state.Update();
  const wxRect Box(origin.x + rect.x, origin.y + rect.y, rect.width, rect.height);
  NineSlicePainter(Dc, Box, Bitmap, Border);
}

bool TextBoxControl::HitTest(const wxPoint& /*Point*/) const {
  return false;
}

// --------------------------------------------------------------- text button

TextButtonControl::TextButtonControl()
    : Border(GetSkinBorder(AString("buttonborders"), 7, 7, 7, 7)),
      nAutosizeMarginX(GetSkinInt(AString("autosizebordersx"), 10)),
      nAutosizeMarginY(GetSkinInt(AString("autosizebordersy"), 10)) {
  // The faces are set directly: the button keeps its default size.
  UnpressedBitmap = GetImage(ImageMenuBarButtonUnpressed);
  PressedBitmap = GetImage(ImageMenuBarButtonPressed);
  OverBitmap = GetImage(ImageMenuBarButtonOver);
}

void TextButtonControl::SetLabel(const wxString& Text) {
  Label.SetText(Text);
  // The mark stays set while bAutosize is off, so switching it on later still sizes the button at
  // the next draw.
  bLayoutPending = true;
}

void TextButtonControl::SetOffset(const wxPoint& Offset) {
  ButtonControlBase::SetOffset(Offset);
  Label.SetPosition(offset.x + Border.nLeft, offset.y + Border.nTop);
}

void TextButtonControl::SetSize(const wxSize& Size) {
  ButtonControlBase::SetSize(Size);
  // With borders of 7, a button 75 wide leaves the label 61.
  Label.SetSize(size.x - Border.nLeft - Border.nRight, size.y - Border.nTop - Border.nBottom);
}

void TextButtonControl::OnLeftDown(IBaseControl* pOwner, const wxPoint& Point) {
  TrackLeftDown(pOwner, Point);
}

void TextButtonControl::OnMotion(IBaseControl* pOwner, const wxPoint& Point) {
  TrackMotion(pOwner, Point);
}

void TextButtonControl::OnLeftUp(IBaseControl* pOwner, const wxPoint& Point) {
  TrackLeftUp(pOwner, Point, Messages, false);
}

void TextButtonControl::Draw(wxDC& Dc) {
  state.Update();
  if (bAutosize && bLayoutPending) {
    wxCoord nTextWidth = 0, nTextHeight = 0;
    Dc.SetFont(Label.GetFont());
    Dc.GetTextExtent(Label.GetText(), &nTextWidth, &nTextHeight);
    // The margin also gives the wrapper slack: it measures a blank before the first word, so a
    // one-word label in a box without room for that blank would start on the second line.
    const int nWidth = Border.nLeft + Border.nRight + nAutosizeMarginX + nTextWidth;
    const int nHeight = Border.nTop + Border.nBottom + nAutosizeMarginY + nTextHeight;
    // With factor 1, a width of 104 and an anchor x of 200, the offset is 104 / 2 + 200 = 252;
    // factor -1 gives 148.
    SetOffset(wxPoint(nAlignX * nWidth / 2 + Anchor.x, nAlignY * nHeight / 2 + Anchor.y));
    SetSize(wxSize(nWidth, nHeight));
    Dc.SetFont(wxNullFont);
    // A later change of font, anchor or margins alone does not size the button again; SetLabel
    // does.
    bLayoutPending = false;
  }

  const wxBitmap* pFace = nullptr;
  switch (state.GetState()) {
  case StateHover:
    pFace = &OverBitmap;
    break;
  case StatePressed:
    pFace = &PressedBitmap;
    break;
  case StateNormal:
    pFace = &UnpressedBitmap;
    break;
  default:
    break;
  }
  if (pFace != nullptr)
    NineSlicePainter(Dc, GetRect(), *pFace, Border);
  // The label's box is kept relative to the origin, so the origin is added only here.
  Label.Draw(Dc, origin.x, origin.y);
}
