#include "toolkit/Resource.h"

#include <wx/dc.h>

bool StateMachine::Update() {
  if (nRequested == nCurrent)
    return false;
  nPrevious = nCurrent;
  nCurrent = nRequested;
  return true;
}

// ------------------------------------------------------------------ buttons

ButtonControlBase::ButtonControlBase() {
  state.RequestState(StateNormal);
}

void ButtonControlBase::Draw(wxDC& /*Dc*/) {}

bool ButtonControlBase::HitTest(const wxPoint& Point) const {
  const int nLeft = origin.x + offset.x;
  const int nTop = origin.y + offset.y;
  return Point.x >= nLeft && Point.x < nLeft + size.x && Point.y >= nTop && Point.y < nTop + size.y;
}

wxRect ButtonControlBase::GetRect() const {
  return wxRect(origin.x + offset.x, origin.y + offset.y, size.x, size.y);
}

void ButtonControlBase::SetPressedBitmap(const wxBitmap& Bitmap) {
  PressedBitmap = Bitmap;
  SetSize(Bitmap.IsOk() ? Bitmap.GetSize() : wxSize(0, 0));
}

void ButtonControlBase::SetUnpressedBitmap(const wxBitmap& Bitmap) {
  UnpressedBitmap = Bitmap;
  // A button is the size of its pressed bitmap whatever order the faces are set in: 0 x 0
  // until the pressed bitmap comes, which every user of a button also sets.
  SetSize(PressedBitmap.IsOk() ? PressedBitmap.GetSize() : wxSize(0, 0));
}

void ButtonControlBase::RequestAndTell(IBaseControl* pOwner, int nState) {
  state.RequestState(nState);
  if (pOwner != nullptr)
    pOwner->RequestRepaint();
}

void ButtonControlBase::TrackLeftDown(IBaseControl* pOwner, const wxPoint& Point) {
  state.Update();
  if (!HitTest(Point))
    return;
  bPressed = true;
  if (state.GetState() != StatePressed)
    RequestAndTell(pOwner, StatePressed);
}

void ButtonControlBase::TrackMotion(IBaseControl* pOwner, const wxPoint& Point) {
  state.Update();
  const int nCurrent = state.GetState();
  if (!HitTest(Point)) {
    if (nCurrent != StateNormal)
      RequestAndTell(pOwner, StateNormal);
    return;
  }
  // Coming back onto the button with the press still held shows it pressed again.
  if (nCurrent != StateHover)
    RequestAndTell(pOwner, bPressed ? StatePressed : StateHover);
}

void ButtonControlBase::TrackLeftUp(IBaseControl* pOwner, const wxPoint& Point,
                                    const MessageEvent& Messages, bool bToggles) {
  state.Update();
  bPressed = false;
  const int nCurrent = state.GetState();
  if (!HitTest(Point)) {
    if (nCurrent != StateNormal)
      RequestAndTell(pOwner, StateNormal);
    return;
  }
  // Every release over the button is a click, also when the press began elsewhere: the
  // panels are driven by the release alone.
  const AMessageType Message(nId);
  Messages.Fire(Message);
  // The subscribers have seen the toggled flag as it was before the click.
  if (bToggles && nToggleMode == 1)
    bToggled = !bToggled;
  if (nCurrent == StatePressed)
    RequestAndTell(pOwner, StateHover);
}

void ButtonControl::OnLeftDown(IBaseControl* pOwner, const wxPoint& Point) {
  TrackLeftDown(pOwner, Point);
}

void ButtonControl::OnMotion(IBaseControl* pOwner, const wxPoint& Point) {
  TrackMotion(pOwner, Point);
}

void ButtonControl::OnLeftUp(IBaseControl* pOwner, const wxPoint& Point) {
  TrackLeftUp(pOwner, Point, Messages, true);
}

void ButtonControl::Draw(wxDC& Dc) {
  state.Update();
  const wxBitmap* pFace = nullptr;
  PictureFace Face = PictureFace::Unpressed;
  switch (state.GetState()) {
  case StateHover:
    pFace = &OverBitmap;
    Face = PictureFace::Over;
    break;
  case StatePressed:
    pFace = &PressedBitmap;
    Face = PictureFace::Pressed;
    break;
  case StateNormal:
    if (bToggled && nToggleMode == 1) {
      pFace = &PressedBitmap;
      Face = PictureFace::Pressed;
    } else {
      pFace = &UnpressedBitmap;
    }
    break;
  default:
    break;
  }
  if (pFace == nullptr || !pFace->IsOk())
    return;
  const wxPoint At(origin.x + offset.x, origin.y + offset.y);
  Dc.DrawBitmap(*pFace, At, true);
  DrawPictureWord(Dc, Word, At, Face);
}

// --------------------------------------------------------------- collection

ResourceCollection::ResourceCollection() {
  Members.SetAllowDuplicates(false);
}

void ResourceCollection::Add(Resource* pResource) {
  if (pResource != nullptr)
    Members.Append(pResource);
}

void ResourceCollection::Remove(Resource* pResource) {
  Members.Remove(pResource);
}

// The member count is taken once; a slot that has gone in the meantime reads
// as null and is passed over rather than followed.

void ResourceCollection::OnLeftDown(IBaseControl* pOwner, const wxPoint& Point) {
  const int nCount = Members.Count();
  for (int i = 0; i < nCount; ++i) {
    if (Resource* pMember = Get(i))
      pMember->OnLeftDown(pOwner, Point);
  }
}

void ResourceCollection::OnLeftUp(IBaseControl* pOwner, const wxPoint& Point) {
  const int nCount = Members.Count();
  for (int i = 0; i < nCount; ++i) {
    if (Resource* pMember = Get(i))
      pMember->OnLeftUp(pOwner, Point);
  }
}

void ResourceCollection::OnMotion(IBaseControl* pOwner, const wxPoint& Point) {
  const int nCount = Members.Count();
  for (int i = 0; i < nCount; ++i) {
    if (Resource* pMember = Get(i))
      pMember->OnMotion(pOwner, Point);
  }
}

void ResourceCollection::Draw(wxDC& Dc) {
  const int nCount = Members.Count();
  for (int i = 0; i < nCount; ++i) {
    if (Resource* pMember = Get(i))
      pMember->Draw(Dc);
  }
}

bool ResourceCollection::HitTest(const wxPoint& Point) const {
  bool bHit = false;
  const int nCount = Members.Count();
  for (int i = 0; i < nCount; ++i) {
    if (Resource* pMember = Get(i))
      bHit = pMember->HitTest(Point) || bHit;
  }
  return bHit;
}
