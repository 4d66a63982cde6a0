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

ConnectionInfo::ConnectionInfo() : border(GetSkinBorder(AString("deviceattributes"), 7, 7, 7, 7)) {
  SetFaces(usbButton, "USB Connect Button Pressed SMALL", "USB Connect Button Over SMALL",
           "USB Connect Button Unpressed SMALL");
  SetFaces(networkButton, "Network Connect Button Pressed SMALL",
           "Network Connect Button Over SMALL", "Network Connect Button Unpressed SMALL");
  SetUpTickButton(tickButton);
  SetUpCrossButton(crossButton);
  usbButton.nId = UsbButtonId;
  networkButton.nId = NetworkButtonId;
  tickButton.nId = TickButtonId;
  crossButton.nId = CrossButtonId;
  firstTextBox.nId = FirstTextBoxId;
  secondTextBox.nId = SecondTextBoxId;
  usbButton.nToggleMode = 1;
  networkButton.nToggleMode = 1;
  usbButton.SetToggled(true);

  controls.Add(&usbButton);
  controls.Add(&networkButton);
  controls.Add(&tickButton);
  controls.Add(&crossButton);
  controls.Add(&firstTextBox);
  controls.Add(&secondTextBox);
  tickButton.Subscribe(OnButton, this);
  crossButton.Subscribe(OnButton, this);
  usbButton.Subscribe(OnButton, this);
  networkButton.Subscribe(OnButton, this);
  SetState(0);
}

ConnectionInfo::~ConnectionInfo() = default;

void ConnectionInfo::SetState(int nState) {
  state.RequestState(nState);
  state.Update();
  bShown = state.GetState() != 0;
}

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
  PlaceControls();
  controls.Draw(Dc);
}

void ConnectionInfo::OnMotion(IBaseControl* pOwner, const wxPoint& Point) {
  controls.OnMotion(pOwner, Point);
}

void ConnectionInfo::OnLeftDown(IBaseControl* pOwner, const wxPoint& Point) {
  controls.OnLeftDown(pOwner, Point);
}

void ConnectionInfo::OnLeftUp(IBaseControl* pOwner, const wxPoint& Point) {
  controls.OnLeftUp(pOwner, Point);
}

void ConnectionInfo::OnMotionForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext) {
  static_cast<ConnectionInfo*>(pContext)->OnMotion(pOwner, Point);
}

void ConnectionInfo::OnLeftDownForwarder(IBaseControl* pOwner, const wxPoint& Point,
                                         void* pContext) {
  static_cast<ConnectionInfo*>(pContext)->OnLeftDown(pOwner, Point);
}

void ConnectionInfo::OnLeftUpForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext) {
  static_cast<ConnectionInfo*>(pContext)->OnLeftUp(pOwner, Point);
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
    Other.SetToggled(pToggle->IsToggled());
    return;
  }
  AMessageType Action(0);
  if (Message.nId == TickButtonId) {
    Action.nId = pPanel->nConfirmAction;
    pPanel->Messages.Fire(Action);
  }
  if (Message.nId == CrossButtonId) {
    Action.nId = pPanel->nCancelAction;
    pPanel->Messages.Fire(Action);
  }
}
