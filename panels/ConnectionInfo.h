#pragma once
// ConnectionInfo: a side-bar panel for choosing the kind of connection inside the main
// window: a USB button and a network button of which exactly one is selected, two empty text
// boxes, and tick and cross buttons that send the confirm and cancel actions.
//
// It follows the other side-bar panels (panels/InfoBox.h): the owner gives it its rectangle,
// sets its state (0 hides it), paints it with the shared paint token and feeds it mouse
// points. It has no font and no state text, and it shows all of its controls in every shown
// state. GUI thread only.

#include <wx/gdicmn.h>

#include "panels/InfoBox.h"
#include "toolkit/BaseControl.h"
#include "toolkit/Resource.h"
#include "toolkit/Skin.h"
#include "toolkit/TextControls.h"

class wxDC;

class ConnectionInfo : public IBaseControl {
public:
  // The controls' ids.
  enum : int {
    UsbButtonId = 1,
    NetworkButtonId = 2,
    TickButtonId = 3,
    CrossButtonId = 4,
    FirstTextBoxId = 5,
    SecondTextBoxId = 6
  };

  // Takes the button faces from the image store (load the images first) and the
  // "deviceattributes" border from the skin; starts hidden with USB selected.
  ConnectionInfo();
  ConnectionInfo(const ConnectionInfo&) = delete;
  ConnectionInfo& operator=(const ConnectionInfo&) = delete;
  virtual ~ConnectionInfo();

  void RequestRepaint() override {}
  void Notify() override {}

  // The panel's place in window coordinates.
  void SetRect(const wxRect& Rect) { rect = Rect; }
  const wxRect& GetRect() const { return rect; }

  // Makes the state current at once; shown = the state is not 0.
  void SetState(int nState);
  int GetState() const { return state.GetState(); }
  int GetPreviousState() const { return state.GetPreviousState(); }

  // Subscribes to the panel's actions; an identical pair is not added twice.
  void AddListener(MessageEvent::Callback pCallback, void* pContext) {
    Messages.Subscribe(pCallback, pContext);
  }

  // Draws the panel when it is shown and the token is still true, taking the token.
  void Paint(wxDC& Dc, bool& bToken);

  // Hands the point to every control; each reacts only to points on it.
  void OnMotion(IBaseControl* pOwner, const wxPoint& Point);
  void OnLeftDown(IBaseControl* pOwner, const wxPoint& Point);
  void OnLeftUp(IBaseControl* pOwner, const wxPoint& Point);
  static void OnMotionForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext);
  static void OnLeftDownForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext);
  static void OnLeftUpForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext);

  // The buttons' subscriber (context: the panel).  In a shown panel that had the paint: the
  // tick sends the confirm action, the cross the cancel action, and a click on either
  // connection button selects one of the pair (the untoggled one when it was clicked, else the
  // other).  A click that reaches a hidden or inactive panel changes nothing and sends nothing.
  static void OnButton(IBaseControl* pOwner, const AMessageType& Message, void* pContext);

  // True while the USB button is the selected one of the pair.
  bool IsUsbSelected() const { return usbButton.IsToggled(); }

  const ButtonControl& GetUsbButton() const { return usbButton; }
  const ButtonControl& GetNetworkButton() const { return networkButton; }
  const ButtonControl& GetTickButton() const { return tickButton; }
  const ButtonControl& GetCrossButton() const { return crossButton; }
  const TextBoxControl& GetFirstTextBox() const { return firstTextBox; }
  const TextBoxControl& GetSecondTextBox() const { return secondTextBox; }

private:
  void PlaceControls();

  ButtonControl usbButton;
  ButtonControl networkButton;
  ButtonControl tickButton;
  ButtonControl crossButton;
  TextBoxControl firstTextBox;
  TextBoxControl secondTextBox;

public:
  // Action values the owner writes after construction; 0 until then.
  int nConfirmAction{0};
  int nCancelAction{0};
  // The current state is not 0.
  bool bShown{false};
  // The token's value at the last paint: a panel that was not offered the paint sends nothing.
  bool bActive{false};

private:
  ResourceCollection controls;
  StateMachine state;
  MessageEvent Messages{this};
  wxRect rect{0, 0, 0, 0};
  SkinBorder border;
};
