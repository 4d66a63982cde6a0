#pragma once
// ConnectionInfo: a side-bar panel for choosing the kind of connection inside the main
// window: a USB button and a network button of which exactly one is selected, two empty text
// boxes, and tick and cross buttons that send the confirm and cancel actions.
//
// It follows the other side-bar panels (panels/InfoBox.h): the owner gives it its rectangle,
// sets its state (0 hides it), paints it with the shared paint token and feeds it mouse
// points. It has no font and no state text, and it shows all of its controls in every shown
// state: all six are drawn together and take the mouse points. GUI thread only.

#include <wx/gdicmn.h>

#include "panels/InfoBox.h"
#include "toolkit/TextControls.h"

class wxDC;

class ConnectionInfo : public InfoBoxPanel {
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
  virtual ~ConnectionInfo();

  // Makes the state current at once; shown = the state is not 0.
  void SetState(int nState) { ApplyState(nState); }

  // Draws the panel when it is shown and the token is still true, taking the token.
  void Paint(wxDC& Dc, bool& bToken);

  // The buttons' subscriber (context: the panel).  In a shown panel that had the paint: the
  // tick sends the confirm action, the cross the cancel action, and a click on either
  // connection button selects one of the pair (the untoggled one when it was clicked, else the
  // other).  A click that reaches a hidden or inactive panel changes nothing and sends nothing.
  static void OnButton(IBaseControl* pOwner, const AMessageType& Message, void* pContext);

  // True while the USB button is the selected one of the pair.
  bool IsUsbSelected() const { return usbButton.IsToggled(); }

  const ButtonControl& GetUsbButton() const { return usbButton; }
  const ButtonControl& GetNetworkButton() const { return networkButton; }
  const TextBoxControl& GetFirstTextBox() const { return firstTextBox; }
  const TextBoxControl& GetSecondTextBox() const { return secondTextBox; }

private:
  void PlaceControls();

  ButtonControl usbButton;
  ButtonControl networkButton;
  TextBoxControl firstTextBox;
  TextBoxControl secondTextBox;
};
