/*
 * Runs a panel with two connection buttons that behave as an exclusive pair, a tick and a cross
 * button, and two text boxes. The constructor sets up the controls and starts with the USB side
 * toggled. Each paint that gets the token places the controls from the panel's current rectangle
 * before drawing them. Clicks arrive in a static handler, which keeps the pair opposite and passes
 * other messages on through SendButtonAction.
 */
#include "panels/ConnectionInfo.h"

#include <wx/dc.h>

namespace {

void SetFaces(ButtonControl& Button, const char* pszPressed, const char* pszOver,
              const char* pszUnpressed) {
  Button.SetPressedBitmap(InfoBoxImage(pszPressed));
  Button.SetOverBitmap(InfoBoxImage(pszOver));
  Button.SetUnpressedBitmap(InfoBoxImage(pszUnpressed));
}

} // namespace

ConnectionInfo::ConnectionInfo() : InfoBoxPanel("deviceattributes", OnButton, false) {
  SetFaces(usbButton, "USB Connect Button Pressed SMALL", "USB Connect Button Over SMALL",
           "USB Connect Button Unpressed SMALL");
  SetFaces(networkButton, "Network Connect Button Pressed SMALL",
           "Network Connect Button Over SMALL", "Network Connect Button Unpressed SMALL");
  usbButton.nId = UsbButtonId;
  networkButton.nId = NetworkButtonId;
  tickButton.nId = TickButtonId;
  crossButton.nId = CrossButtonId;
  firstTextBox.nId = FirstTextBoxId;
  secondTextBox.nId = SecondTextBoxId;
  usbButton.nToggleMode = 1;
  networkButton.nToggleMode = 1;
  // Exactly one of the pair must start toggled, because the handler only preserves their
  // opposition and does not create it.
  usbButton.SetToggled(true);

  buttons.Add(&usbButton);
  buttons.Add(&networkButton);
  buttons.Add(&tickButton);
  buttons.Add(&crossButton);
  buttons.Add(&firstTextBox);
  buttons.Add(&secondTextBox);
  // The handler is static, so `this` travels as the context and is cast back there.
  usbButton.Subscribe(OnButton, this);
  networkButton.Subscribe(OnButton, this);
  SetState(0);
}

ConnectionInfo::~ConnectionInfo() = default;

// Every control is placed from the panel's top-left corner.
void ConnectionInfo::PlaceControls() {
  const wxPoint Origin(rect.x, rect.y);
  for (ButtonControl* pButton : {&usbButton, &networkButton, &tickButton, &crossButton})
    pButton->SetOrigin(Origin);
  usbButton.SetOffset(wxPoint(78, 15));
  networkButton.SetOffset(wxPoint(34, 15));
  tickButton.SetOffset(wxPoint(78, 150));
  crossButton.SetOffset(wxPoint(34, 150));
  firstTextBox.SetOrigin(Origin);
  secondTextBox.SetOrigin(Origin);
  firstTextBox.SetRect(wxRect(10, 100, 120, 30));
  secondTextBox.SetRect(wxRect(10, 60, 120, 30));
}

void ConnectionInfo::Paint(wxDC& Dc, bool& bToken) {
  if (!TakePaintToken(bToken, bShown, bActive))
    return;
  DrawInfoBoxBackground(Dc, rect, border);
  // Placing before drawing makes the controls follow a changed `rect`; without the paint token
  // they keep their former places.
  PlaceControls();
  buttons.Draw(Dc);
}

void ConnectionInfo::OnButton(IBaseControl* /*pOwner*/, const AMessageType& Message,
                              void* pContext) {
  ConnectionInfo* pPanel = static_cast<ConnectionInfo*>(pContext);
  // A connection button flips its own flag once its subscribers have run.
  ButtonControl* pToggle = Message.nId == UsbButtonId       ? &pPanel->usbButton
                           : Message.nId == NetworkButtonId ? &pPanel->networkButton
                                                            : nullptr;
  if (!pPanel->bShown || !pPanel->bActive) {
    // The panel is not on the screen, so the click was meant for something else: set the
    // flag the other way first, so that the button's own flip leaves the pair as it was.
    if (pToggle != nullptr)
      pToggle->SetToggled(!pToggle->IsToggled());
    return;
  }
  if (pToggle != nullptr) {
    ButtonControl& Other =
        pToggle == &pPanel->usbButton ? pPanel->networkButton : pPanel->usbButton;
    // The other button takes this one's value from before its flip. With USB true and network
    // false, a click on network sets USB to false, then network flips to true.
    Other.SetToggled(pToggle->IsToggled());
    return;
  }
  // Only messages from outside the pair get here, and only while the panel is shown and active.
  pPanel->SendButtonAction(Message);
}
