#include "panels/DeleteDeviceInfo.h"

#include <wx/dc.h>

#include "toolkit/Translation.h"

DeleteDeviceInfo::DeleteDeviceInfo()
    : font(MakeInfoBoxFont()), textColour(InfoBoxTextColour()),
      border(GetSkinBorder(AString("deviceattributes"), 7, 7, 7, 7)),
      textPosition(GetSkinRect(AString("walktesttoptext"), 10, 9, 0, 0)) {
  SetUpTickButton(tickButton);
  SetUpCrossButton(crossButton);
  buttons.Add(&tickButton);
  buttons.Add(&crossButton);
  tickButton.Subscribe(OnButton, this);
  crossButton.Subscribe(OnButton, this);
  SetState(StateHidden);
}

DeleteDeviceInfo::~DeleteDeviceInfo() = default;

void DeleteDeviceInfo::SetState(int nState) {
  state.RequestState(nState);
  state.Update();
  bShown = state.GetState() != StateHidden;
}

bool DeleteDeviceInfo::ShowsButtons(int nState) {
  return nState == StateConfirmAndStay || nState == StateConfirmAndClose;
}

void DeleteDeviceInfo::UpdateStateText() {
  switch (state.GetState()) {
  case StateSelectDevice:
    stateText = Translate("Select Device to Delete");
    break;
  case StateConfirmAndStay:
  case StateConfirmAndClose:
    stateText = Translate("Are you sure?");
    break;
  case StateNotLearned:
    stateText = Translate("Device Not Learned");
    break;
  default:
    // A state without a text of its own keeps the last one.
    break;
  }
}

void DeleteDeviceInfo::Paint(wxDC& Dc, bool& bToken) {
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
}

void DeleteDeviceInfo::OnMotion(IBaseControl* pOwner, const wxPoint& Point) {
  buttons.OnMotion(pOwner, Point);
}

void DeleteDeviceInfo::OnLeftDown(IBaseControl* pOwner, const wxPoint& Point) {
  buttons.OnLeftDown(pOwner, Point);
}

void DeleteDeviceInfo::OnLeftUp(IBaseControl* pOwner, const wxPoint& Point) {
  buttons.OnLeftUp(pOwner, Point);
}

void DeleteDeviceInfo::OnMotionForwarder(IBaseControl* pOwner, const wxPoint& Point,
                                         void* pContext) {
  static_cast<DeleteDeviceInfo*>(pContext)->OnMotion(pOwner, Point);
}

void DeleteDeviceInfo::OnLeftDownForwarder(IBaseControl* pOwner, const wxPoint& Point,
                                           void* pContext) {
  static_cast<DeleteDeviceInfo*>(pContext)->OnLeftDown(pOwner, Point);
}

void DeleteDeviceInfo::OnLeftUpForwarder(IBaseControl* pOwner, const wxPoint& Point,
                                         void* pContext) {
  static_cast<DeleteDeviceInfo*>(pContext)->OnLeftUp(pOwner, Point);
}

void DeleteDeviceInfo::OnButton(IBaseControl* /*pOwner*/, const AMessageType& Message,
                                void* pContext) {
  DeleteDeviceInfo* pPanel = static_cast<DeleteDeviceInfo*>(pContext);
  if (!pPanel->bShown || !pPanel->bActive || !ShowsButtons(pPanel->state.GetState()))
    return;
  // The button's own id decides, not the action value just written, so an action value that
  // happens to equal the other button's id cannot send both actions.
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
