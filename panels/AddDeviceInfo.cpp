#include "panels/AddDeviceInfo.h"

#include <wx/dc.h>

#include "toolkit/Translation.h"

AddDeviceInfo::AddDeviceInfo()
    : font(MakeInfoBoxFont()), textColour(InfoBoxTextColour()),
      border(GetSkinBorder(AString("infobox"), 7, 7, 7, 7)),
      textPosition(GetSkinRect(AString("infoboxtoptext"), 10, 9, 0, 0)) {
  SetUpTickButton(tickButton);
  SetUpCrossButton(crossButton);
  buttons.Add(&tickButton);
  buttons.Add(&crossButton);
  tickButton.Subscribe(OnButton, this);
  crossButton.Subscribe(OnButton, this);
  SetState(StateHidden);
}

AddDeviceInfo::~AddDeviceInfo() = default;

void AddDeviceInfo::SetState(int nState) {
  state.RequestState(nState);
  state.Update();
  bShown = state.GetState() != StateHidden;
}

bool AddDeviceInfo::ShowsButtons(int /*nState*/) {
  return false;
}

void AddDeviceInfo::UpdateStateText() {
  switch (state.GetState()) {
  case StateSelectDevice:
    stateText = Translate("Select Device to Learn");
    break;
  case StateLearning:
    stateText = TranslateWithNumbers("Learning: %us left", {nSecondsLeft});
    break;
  case StateDeviceLearned:
    stateText = Translate("Device Already Learned");
    break;
  case StateKeyfobLearned:
    stateText = Translate("Keyfob already learned");
    break;
  case StateAlreadyLearning:
    stateText = Translate("Already Learning");
    break;
  default:
    // A state without a text of its own keeps the last one.
    break;
  }
}

void AddDeviceInfo::Paint(wxDC& Dc, bool& bToken) {
  if (!TakePaintToken(bToken, bShown, bActive))
    return;
  // The buttons follow the panel wherever the owner puts it, even while they are not shown.
  PlaceInfoBoxButtons(tickButton, crossButton, rect);
  DrawInfoBoxBackground(Dc, rect, border);
  if (ShowsButtons(state.GetState()))
    buttons.Draw(Dc);
  UpdateStateText();
  // A text too long for the panel goes on to a second line rather than past its edge.
  DrawInfoBoxText(Dc, font, textColour, stateText,
                  wxPoint(rect.x + textPosition.x, rect.y + textPosition.y),
                  InfoBoxTextWidth(rect, textPosition.GetTopLeft()));
  Dc.SetFont(wxNullFont);
}

void AddDeviceInfo::OnMotion(IBaseControl* pOwner, const wxPoint& Point) {
  buttons.OnMotion(pOwner, Point);
}

void AddDeviceInfo::OnLeftDown(IBaseControl* pOwner, const wxPoint& Point) {
  buttons.OnLeftDown(pOwner, Point);
}

void AddDeviceInfo::OnLeftUp(IBaseControl* pOwner, const wxPoint& Point) {
  buttons.OnLeftUp(pOwner, Point);
}

void AddDeviceInfo::OnMotionForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext) {
  static_cast<AddDeviceInfo*>(pContext)->OnMotion(pOwner, Point);
}

void AddDeviceInfo::OnLeftDownForwarder(IBaseControl* pOwner, const wxPoint& Point,
                                        void* pContext) {
  static_cast<AddDeviceInfo*>(pContext)->OnLeftDown(pOwner, Point);
}

void AddDeviceInfo::OnLeftUpForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext) {
  static_cast<AddDeviceInfo*>(pContext)->OnLeftUp(pOwner, Point);
}

void AddDeviceInfo::OnButton(IBaseControl* /*pOwner*/, const AMessageType& Message,
                             void* pContext) {
  AddDeviceInfo* pPanel = static_cast<AddDeviceInfo*>(pContext);
  if (!pPanel->bShown || !pPanel->bActive || !ShowsButtons(pPanel->state.GetState()))
    return;
  AMessageType Action(0);
  if (Message.nId == pPanel->tickButton.nId) {
    Action.nId = pPanel->nConfirmAction;
    pPanel->Messages.Fire(Action);
  }
  if (Message.nId == pPanel->crossButton.nId) {
    Action.nId = pPanel->nCancelAction;
    pPanel->Messages.Fire(Action);
  }
}
