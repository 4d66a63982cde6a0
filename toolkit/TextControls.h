#pragma once
// The text controls: a framed box that never reacts to the mouse, and a button
// whose face is a nine-sliced bitmap with a wrapped label, able to size and
// place itself from its label.

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include "toolkit/BaseControl.h"
#include "toolkit/Resource.h"
#include "toolkit/Skin.h"
#include "toolkit/TextWrapper.h"

class wxDC;

// A bordered box: image 64 "Menu Bar Button Unpressed" nine-sliced into its
// rectangle with the skin border "textboxcontrolborders" (default 7 on every
// side). Its hit test is always false, so it ignores every mouse event.
class TextBoxControl : public Resource, public IBaseControl {
public:
  TextBoxControl();

  void SetOrigin(const wxPoint& Origin) { origin = Origin; }
  // The box relative to the origin.
  void SetRect(const wxRect& Rect) { rect = Rect; }

  void OnLeftUp(IBaseControl* pOwner, const wxPoint& Point) override;
  void OnMotion(IBaseControl* pOwner, const wxPoint& Point) override;
  void OnLeftDown(IBaseControl* pOwner, const wxPoint& Point) override;
  // Applies the pending state request, then nine-slices the bitmap into the
  // rectangle moved by the origin.
  void Draw(wxDC& Dc) override;
  bool HitTest(const wxPoint& Point) const override;

  const wxPoint& GetOrigin() const { return origin; }
  const wxRect& GetRect() const { return rect; }
  int GetState() const { return state.GetState(); }

  wxBitmap Bitmap;
  SkinBorder Border;

private:
  StateMachine state;
  wxPoint origin{0, 0};
  wxRect rect{0, 0, 0, 0};
};

// A push button drawn as a nine-sliced face (images 62 over, 63 pressed and
// 64 unpressed) with its label centred on it, framed by the skin border
// "buttonborders" (default 7 on every side). A click (press and release on the
// button) fires an AMessageType carrying nId; there is no toggle mode.
//
// With bAutosize set, the next draw after a label change sizes the button to
// its label measured as one line plus the borders and the autosize margins
// (skin "autosizebordersx" and "autosizebordersy", default 10), and places it
// at offset = (nAlignX * width / 2 + anchor.x, nAlignY * height / 2 + anchor.y);
// alignment factors 0 and 0 make the anchor the offset.
class TextButtonControl : public ButtonControlBase, public IBaseControl {
public:
  TextButtonControl();

  // Sets the label's text; an autosized button resizes at its next draw.
  void SetLabel(const wxString& Text);
  // The label's box follows: inside the face's borders.
  void SetOffset(const wxPoint& Offset) override;
  void SetSize(const wxSize& Size) override;

  void OnLeftUp(IBaseControl* pOwner, const wxPoint& Point) override;
  void OnMotion(IBaseControl* pOwner, const wxPoint& Point) override;
  void OnLeftDown(IBaseControl* pOwner, const wxPoint& Point) override;
  // Applies the pending state request, autosizes when due, draws the face of
  // the current state (2 over, 3 pressed, 1 unpressed, none in other states)
  // and the label in every state.
  void Draw(wxDC& Dc) override;

  void Subscribe(MessageEvent::Callback pCallback, void* pContext) {
    Messages.Subscribe(pCallback, pContext);
  }
  void Unsubscribe(MessageEvent::Callback pCallback, void* pContext) {
    Messages.Unsubscribe(pCallback, pContext);
  }

  // The label; an owner may give it its own font (TextWrapper::SetFont lays
  // it out again). Set its text through SetLabel so that autosizing follows.
  TextWrapper Label;
  SkinBorder Border;
  int nAutosizeMarginX{10};
  int nAutosizeMarginY{10};
  wxPoint Anchor{0, 0};
  bool bAutosize{false};
  // The label changed since the last autosize.
  bool bLayoutPending{false};
  int nAlignX{1};
  int nAlignY{1};

private:
  MessageEvent Messages{this};
};
