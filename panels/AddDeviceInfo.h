#pragma once
// AddDeviceInfo: the side-bar panel of the learn mode. It says what the learn is doing:
// waiting for the user to choose a device slot, counting down while the panel learns, or why
// a learn was refused.
//
// The main window owns the panel, gives it its rectangle, sets its states and paints it with
// the shared paint token (panels/InfoBox.h). The panel has a tick and a cross button like the
// other panels, but shows them in no state, so it never sends an action. GUI thread only.

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <cstdint>

#include "panels/InfoBox.h"
#include "toolkit/BaseControl.h"
#include "toolkit/Resource.h"
#include "toolkit/Skin.h"

class wxDC;

class AddDeviceInfo : public IBaseControl {
public:
  enum : int {
    StateHidden = 0,
    StateSelectDevice = 1,   // "Select Device to Learn"
    StateLearning = 2,       // "Learning: %us left"
    StateDeviceLearned = 3,  // "Device Already Learned"
    StateKeyfobLearned = 4,  // "Keyfob already learned"
    StateAlreadyLearning = 5 // "Already Learning"
  };

  // Reads the "infobox" border, font and "infoboxtoptext" text position from the skin, takes
  // the button faces from the image store (load the images first), and starts hidden.
  AddDeviceInfo();
  AddDeviceInfo(const AddDeviceInfo&) = delete;
  AddDeviceInfo& operator=(const AddDeviceInfo&) = delete;
  virtual ~AddDeviceInfo();

  void RequestRepaint() override {}
  void Notify() override {}

  // The panel's place in window coordinates.
  void SetRect(const wxRect& Rect) { rect = Rect; }
  const wxRect& GetRect() const { return rect; }

  // Makes the state current at once and recomputes bShown. A state outside the table shows
  // the text of the last state drawn.
  void SetState(int nState);
  int GetState() const { return state.GetState(); }
  // The state that was current before the last change.
  int GetPreviousState() const { return state.GetPreviousState(); }

  // Keeps the low 8 bits.
  void SetSecondsLeft(unsigned n) { nSecondsLeft = static_cast<uint8_t>(n); }

  // Subscribes to the panel's actions; an identical pair is not added twice.
  void AddListener(MessageEvent::Callback pCallback, void* pContext) {
    Messages.Subscribe(pCallback, pContext);
  }

  // Draws the panel when it is shown and the token is still true, taking the token.
  void Paint(wxDC& Dc, bool& bToken);

  // Hands the point to both buttons; each reacts only to points on it.
  void OnMotion(IBaseControl* pOwner, const wxPoint& Point);
  void OnLeftDown(IBaseControl* pOwner, const wxPoint& Point);
  void OnLeftUp(IBaseControl* pOwner, const wxPoint& Point);
  // The same, for subscribing to the owner's point events with the panel as context.
  static void OnMotionForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext);
  static void OnLeftDownForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext);
  static void OnLeftUpForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext);

  // The buttons' subscriber (context: the panel). Sends the confirm action for the tick and
  // the cancel action for the cross, but only from a shown, active panel in a state that
  // shows its buttons; this panel has no such state.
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
  // The seconds shown while learning.
  uint8_t nSecondsLeft{0};
  // The current state is not 0.
  bool bShown{false};
  // The token's value at the last paint: a panel that was not offered the paint sends nothing.
  bool bActive{false};
};
