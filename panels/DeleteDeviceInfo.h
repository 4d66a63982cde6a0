#pragma once
// DeleteDeviceInfo: the side-bar panel of the delete mode. It asks the user to choose the
// device to delete, asks for confirmation with a tick and a cross button, and says when the
// chosen slot holds no device.
//
// The main window owns the panel, gives it its rectangle, sets its states, paints it with the
// shared paint token (panels/InfoBox.h) and acts on its two actions: the confirm action for a
// click on the tick, the cancel action for a click on the cross. States 3 and 5 look the same;
// only the owner's answer to the actions tells them apart. GUI thread only.

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include "panels/InfoBox.h"
#include "toolkit/BaseControl.h"
#include "toolkit/Resource.h"
#include "toolkit/Skin.h"

class wxDC;

class DeleteDeviceInfo : public IBaseControl {
public:
  enum : int {
    StateHidden = 0,
    StateSelectDevice = 1,  // "Select Device to Delete"
    StateConfirmAndStay = 3, // "Are you sure?"; the delete mode goes on afterwards
    StateNotLearned = 4,    // "Device Not Learned"
    StateConfirmAndClose = 5 // "Are you sure?"; the panel closes afterwards
  };

  // Reads the "deviceattributes" border, the "infobox" font and the "walktesttoptext" text
  // position from the skin, takes the button faces from the image store (load the images
  // first), and starts hidden.
  DeleteDeviceInfo();
  DeleteDeviceInfo(const DeleteDeviceInfo&) = delete;
  DeleteDeviceInfo& operator=(const DeleteDeviceInfo&) = delete;
  virtual ~DeleteDeviceInfo();

  void RequestRepaint() override {}
  void Notify() override {}

  // The panel's place in window coordinates.
  void SetRect(const wxRect& Rect) { rect = Rect; }
  const wxRect& GetRect() const { return rect; }

  // Makes the state current at once and recomputes bShown. A state outside the table shows
  // the text of the last state drawn.
  void SetState(int nState);
  int GetState() const { return state.GetState(); }

  // Subscribes to the panel's actions; an identical pair is not added twice.
  void AddListener(MessageEvent::Callback pCallback, void* pContext) {
    Messages.Subscribe(pCallback, pContext);
  }

  // Draws the panel when it is shown and the token is still true, taking the token; the
  // buttons are drawn in states 3 and 5 only. The panel's font stays selected in the dc.
  void Paint(wxDC& Dc, bool& bToken);

  // Hands the point to both buttons; each reacts only to points on it.
  void OnMotion(IBaseControl* pOwner, const wxPoint& Point);
  void OnLeftDown(IBaseControl* pOwner, const wxPoint& Point);
  void OnLeftUp(IBaseControl* pOwner, const wxPoint& Point);
  // The same, for subscribing to the owner's point events with the panel as context.
  static void OnMotionForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext);
  static void OnLeftDownForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext);
  static void OnLeftUpForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext);

  // The buttons' subscriber (context: the panel). A click on the tick sends the confirm
  // action and one on the cross the cancel action, each once, but only from a shown panel
  // that had the paint token at its last paint and is in state 3 or 5.
  static void OnButton(IBaseControl* pOwner, const AMessageType& Message, void* pContext);

  // The text drawn in the current state (set at each paint).
  const wxString& GetStateText() const { return stateText; }
  const ButtonControl& GetTickButton() const { return tickButton; }
  const ButtonControl& GetCrossButton() const { return crossButton; }

private:
  static bool ShowsButtons(int nState);
  void UpdateStateText();

  MessageEvent Messages{this};
  wxFont font;
  wxColour textColour;
  SkinBorder border;
  ButtonControl tickButton;
  ButtonControl crossButton;
  wxRect rect{0, 0, 0, 0};
  ResourceCollection buttons;
  StateMachine state;
  wxString stateText;
  wxRect textPosition;

public:
  // Action values the owner writes after construction; 0 until then.
  int nConfirmAction{0};
  int nCancelAction{0};
  // The current state is not 0.
  bool bShown{false};
  // The token's value at the last paint: a panel that was not offered the paint sends nothing.
  bool bActive{false};
};
