#pragma once
// Drawn controls: the Resource interface, the three-bitmap button, the small
// control-state holder and the collection through which a panel hands mouse
// events, draws and hit tests to all of its controls.
//
// A drawn control hit-tests the points it is given, requests its new state and
// asks the owner passed to the mouse operation to repaint
// (IBaseControl::RequestRepaint). The new look appears at the next Draw, which
// first applies the pending state request. Points are window coordinates.

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include "lib/DataList.h"
#include "toolkit/BaseControl.h"
#include "toolkit/Event.h"
#include "toolkit/Messages.h"
#include "toolkit/PictureWords.h"

class wxDC;

typedef Event<IBaseControl, AMessageType const&> MessageEvent;

// A drawn element of a panel.
class Resource {
public:
  Resource() = default;
  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;
  virtual ~Resource() = default;

  // The left button was released at the point; pOwner is told about changes of
  // look and may be null.
  virtual void OnLeftUp(IBaseControl* pOwner, const wxPoint& Point) = 0;
  virtual void OnMotion(IBaseControl* pOwner, const wxPoint& Point) = 0;
  virtual void OnLeftDown(IBaseControl* pOwner, const wxPoint& Point) = 0;
  virtual void Draw(wxDC& Dc) = 0;
  // True when the point lies on the element.
  virtual bool HitTest(const wxPoint& Point) const = 0;

  // The element's id; a button sends it as the nId of its message.
  int nId{0};
};

// Current, requested and previous state; all 0 at construction. A request
// takes effect at the next Update.
class StateMachine {
public:
  virtual ~StateMachine() = default;

  void RequestState(int nState) { nRequested = nState; }
  // Makes the requested state current; false (and no change) when it already is.
  bool Update();

  int GetState() const { return nCurrent; }
  int GetRequestedState() const { return nRequested; }
  int GetPreviousState() const { return nPrevious; }

private:
  int nCurrent{0};
  int nRequested{0};
  int nPrevious{0};
};

// A button drawn from three bitmaps. States: 1 normal, 2 hover, 3 pressed;
// the constructor requests 1. Its rectangle is (origin + offset, size); the
// origin is the owning panel's position, the offset the button's place in it.
class ButtonControlBase : public Resource {
public:
  enum : int { StateNormal = 1, StateHover = 2, StatePressed = 3 };

  ButtonControlBase();

  // Draws nothing at this level.
  void Draw(wxDC& Dc) override;
  // Left and top edges inside, right and bottom edges outside.
  bool HitTest(const wxPoint& Point) const override;

  // The setters store the value; nothing is redrawn.
  virtual void SetOffset(const wxPoint& Offset) { offset = Offset; }
  virtual void SetSize(const wxSize& Size) { size = Size; }
  virtual void SetOrigin(const wxPoint& Origin) { origin = Origin; }
  virtual void SetToggled(bool bOn) { bToggled = bOn; }
  // Requests the state; it shows from the next draw or mouse operation.
  void SetState(int nState) { state.RequestState(nState); }

  // Sets the size to the bitmap's.
  void SetPressedBitmap(const wxBitmap& Bitmap);
  // Sets the size to the pressed bitmap's, so a button is as big as its
  // pressed face; while no pressed bitmap is set, to this bitmap's own size.
  void SetUnpressedBitmap(const wxBitmap& Bitmap);
  // Keeps the size.
  void SetOverBitmap(const wxBitmap& Bitmap) { OverBitmap = Bitmap; }

  const wxPoint& GetOrigin() const { return origin; }
  const wxPoint& GetOffset() const { return offset; }
  const wxSize& GetSize() const { return size; }
  wxRect GetRect() const;
  bool IsToggled() const { return bToggled; }
  // The left button went down on the button and has not been released.
  bool IsPressed() const { return bPressed; }
  // The state in force (the pending request not applied).
  int GetState() const { return state.GetState(); }
  StateMachine& GetStateMachine() { return state; }
  const StateMachine& GetStateMachine() const { return state; }

  // 1 makes the button a toggle button: every click flips its toggled flag.
  int nToggleMode{0};

protected:
  // The mouse handling the drawn buttons share; each applies the pending state
  // request first. A click (press and release on the button) fires an
  // AMessageType with nId through Messages and, when bToggles is set and the
  // button is in toggle mode, then flips the toggled flag.
  void TrackLeftDown(IBaseControl* pOwner, const wxPoint& Point);
  void TrackMotion(IBaseControl* pOwner, const wxPoint& Point);
  void TrackLeftUp(IBaseControl* pOwner, const wxPoint& Point, const MessageEvent& Messages,
                   bool bToggles);
  // Requests the state and tells the owner.
  void RequestAndTell(IBaseControl* pOwner, int nState);

  StateMachine state;
  wxPoint origin{0, 0};
  wxPoint offset{0, 0};
  wxSize size{20, 20};
  bool bToggled{false};
  bool bPressed{false};
  wxBitmap PressedBitmap;
  wxBitmap UnpressedBitmap;
  wxBitmap OverBitmap;
};

// A push or toggle button that reports a click as an AMessageType carrying its
// nId. A click is a press and a release both on the button: a release that
// ends a press made elsewhere (a drag that ends over the button) fires nothing.
class ButtonControl : public ButtonControlBase, public IBaseControl {
public:
  ButtonControl() = default;

  void OnLeftUp(IBaseControl* pOwner, const wxPoint& Point) override;
  void OnMotion(IBaseControl* pOwner, const wxPoint& Point) override;
  void OnLeftDown(IBaseControl* pOwner, const wxPoint& Point) override;
  // The face of the current state at origin + offset, drawn with its mask:
  // 2 the over bitmap, 3 the pressed bitmap, 1 the pressed bitmap when a
  // toggle button is toggled, else the unpressed one; no face in other states.
  // Word, when it has one, is drawn over the face in that face's colour.
  void Draw(wxDC& Dc) override;

  // Callbacks receive the button (as IBaseControl), the message and the context.
  void Subscribe(MessageEvent::Callback pCallback, void* pContext) {
    Messages.Subscribe(pCallback, pContext);
  }
  void Unsubscribe(MessageEvent::Callback pCallback, void* pContext) {
    Messages.Unsubscribe(pCallback, pContext);
  }

  // The word the faces leave room for (FindPictureWord of the button's pictures); none by
  // default.
  PictureWord Word;

private:
  MessageEvent Messages{this};
};

// The controls of one panel, in insertion order. Not owning: the panel owns
// its controls and outlives the collection's use of them.
class ResourceCollection {
public:
  ResourceCollection();
  ResourceCollection(const ResourceCollection&) = delete;
  ResourceCollection& operator=(const ResourceCollection&) = delete;
  virtual ~ResourceCollection() = default;

  // Appends the element unless it is already a member; null is ignored.
  void Add(Resource* pResource);
  // Removes the element (by identity), keeping the others' order.
  void Remove(Resource* pResource);
  bool Contains(const Resource* pResource) const { return Members.Contains(pResource); }
  int Count() const { return Members.Count(); }
  Resource* Get(int nIndex) const { return static_cast<Resource*>(Members[(unsigned)nIndex]); }

  // The same operation on every member in insertion order.
  void OnLeftDown(IBaseControl* pOwner, const wxPoint& Point);
  void OnLeftUp(IBaseControl* pOwner, const wxPoint& Point);
  void OnMotion(IBaseControl* pOwner, const wxPoint& Point);
  // Later members paint over earlier ones.
  void Draw(wxDC& Dc);
  // True when the point is on at least one member; every member is asked.
  bool HitTest(const wxPoint& Point) const;

private:
  ADataList Members;
};
