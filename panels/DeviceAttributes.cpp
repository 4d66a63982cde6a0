/*
 * Runs a panel that counts picked units, holds a choice of two modes and announces an update
 * request. Picks arrive through OnDeviceToggled, which moves the state between Select and
 * Selected; mouse points reach the buttons only in Selected, and the update button's message comes
 * back through OnButton, which moves to Updating and fires the listeners. State changes are
 * requested first and take effect in ApplyState, which also keeps bShown and the picks in step.
 * Paint sets bActive and places the buttons, so mouse handling relies on the last paint.
 */
#include "panels/DeviceAttributes.h"

#include <wx/bitmap.h>
#include <wx/dc.h>

#include "panels/InfoBox.h"
#include "toolkit/Messages.h"
#include "toolkit/PictureWords.h"
#include "toolkit/Translation.h"

namespace {

// A picture button's three faces, named "<stem> Pressed", "<stem> Over" and
// "<stem> Unpressed"; the button takes the size of its pressed face.
void SetFaces(ButtonControl& Button, const wxString& Stem) {
  Button.SetPressedBitmap(InfoBoxImage((Stem + " Pressed").utf8_str()));
  Button.SetOverBitmap(InfoBoxImage((Stem + " Over").utf8_str()));
  Button.SetUnpressedBitmap(InfoBoxImage((Stem + " Unpressed").utf8_str()));
  // The word is looked up by the pressed face's name, so all three faces share one.
  Button.Word = FindPictureWord((Stem + " Pressed").utf8_str());
}

} // namespace

DeviceAttributes::DeviceAttributes()
    : border(GetSkinBorder(AString("deviceattributes"), 7, 7, 7, 7)),
      font(MakeSkinFont(AString("walktesttimer"), 8, true)),
      textPosition(GetSkinRect(AString("walktesttoptext"), 10, 9, 0, 0)),
      updatePlace(GetSkinRect(AString("attributeupdatenowbutton"), 15, 90, 110, 50)),
      autoPlace(GetSkinRect(AString("armedmodebuttonrect"), 15, 40, 0, 0)),
      alwaysAwakePlace(GetSkinRect(AString("automodebuttonrect"), 80, 40, 0, 0)) {
  updateButton.Label.SetFont(MakeSkinFont(AString("updatenowfontsize"), 12, true));
  updateButton.SetLabel(Translate("Update Devices"));

  // Relative to the panel for now; Paint adds the panel's origin before the buttons are first
  // drawn.
  autoButton.SetOffset(autoPlace.GetTopLeft());
  alwaysAwakeButton.SetOffset(alwaysAwakePlace.GetTopLeft());
  SetFaces(autoButton, "Mode Button - Auto");
  SetFaces(alwaysAwakeButton, "Mode Button - Always Awake");
  // Matches nMode, which starts as ModeAuto.
  autoButton.SetToggled(true);
  autoButton.nToggleMode = 1;
  alwaysAwakeButton.nToggleMode = 1;

  alwaysAwakeButton.nId = AlwaysAwakeButtonId;
  autoButton.nId = AutoButtonId;
  updateButton.nId = UpdateButtonId;

  alwaysAwakeButton.Subscribe(OnButton, this);
  autoButton.Subscribe(OnButton, this);
  updateButton.Subscribe(OnButton, this);
  buttons.Add(&alwaysAwakeButton);
  buttons.Add(&autoButton);
  buttons.Add(&updateButton);

  state.RequestState(static_cast<int>(State::Hidden));
  ApplyState();
}

DeviceAttributes::~DeviceAttributes() = default;

bool DeviceAttributes::ApplyState() {
  const bool bChanged = state.Update();
  bShown = GetState() != State::Hidden;
  if (!bShown) {
    // Flags and count are cleared together because nSelected must equal the number of true flags.
    // Were the count left at 2, later picks and unpicks could never bring it back to 0 and the
    // panel would stay in Selected.
    for (bool& bPicked : abSelected)
      bPicked = false;
    nSelected = 0;
  }
  return bChanged;
}

bool DeviceAttributes::SetState(State nState) {
  state.RequestState(static_cast<int>(nState));
  return ApplyState();
}

void DeviceAttributes::OnDeviceToggled(IBaseControl* /*pOwner*/, unsigned nUnit) {
  // The number comes from the owner's drawing instances; one past the flags
  // must not write beyond them.
  if (nUnit > MaxUnit)
    return;
  // The flag decides the direction, so the count cannot drop below zero. Picking units 4 and 9
  // gives 2; toggling 4 again gives 1 and keeps Selected; toggling 9 gives 0 and returns to
  // Select.
  bool& bPicked = abSelected[nUnit];
  bPicked = !bPicked;
  if (bPicked)
    nSelected++;
  else
    nSelected--;
  // The current state is not consulted, so a pick during Updating leaves that state too.
  state.RequestState(static_cast<int>(nSelected == 0 ? State::Select : State::Selected));
  ApplyState();
}

bool DeviceAttributes::TakesMouse() const {
  return bShown && bActive && GetState() == State::Selected;
}

void DeviceAttributes::OnMotion(IBaseControl* pOwner, const wxPoint& Point) {
  if (TakesMouse())
    buttons.OnMotion(pOwner, Point);
}

void DeviceAttributes::OnLeftDown(IBaseControl* pOwner, const wxPoint& Point) {
  if (TakesMouse())
    buttons.OnLeftDown(pOwner, Point);
}

void DeviceAttributes::OnLeftUp(IBaseControl* pOwner, const wxPoint& Point) {
  if (!TakesMouse())
    return;
  // Read before the buttons handle the release, so the switch starts from the mode in force when
  // it arrived, whatever their callbacks do to nMode. With ModeAuto, a release on either picture
  // gives ModeAlwaysAwake, and the next one gives ModeAuto.
  const uint8_t nModeBefore = nMode;
  buttons.OnLeftUp(pOwner, Point);
  // The two mode buttons act as one switch: a release on either selects the
  // mode that was not selected, and the pair's toggled looks are set here
  // rather than left to each button's own toggling.
  if (autoButton.HitTest(Point) || alwaysAwakeButton.HitTest(Point))
    SelectMode(nModeBefore == ModeAuto ? ModeAlwaysAwake : ModeAuto);
}

// Both looks are derived from nMode, so exactly one button is toggled for either of the two modes.
void DeviceAttributes::SelectMode(uint8_t nNewMode) {
  nMode = nNewMode;
  autoButton.SetToggled(nMode == ModeAuto);
  alwaysAwakeButton.SetToggled(nMode == ModeAlwaysAwake);
}

void DeviceAttributes::OnButton(IBaseControl* /*pOwner*/, const AMessageType& Message,
                                void* pContext) {
  DeviceAttributes* pPanel = static_cast<DeviceAttributes*>(pContext);
  // Messages from the mode buttons end here, since OnLeftUp does their switching.
  if (!pPanel->TakesMouse() || Message.nId != UpdateButtonId)
    return;
  // The state changes before the message goes out, so listeners already find the panel in
  // Updating, with its picks and nMode intact, and TakesMouse refuses a further click.
  pPanel->state.RequestState(static_cast<int>(State::Updating));
  pPanel->ApplyState();
  const AMessageType Update(ActionId(pPanel->nUpdateAction));
  pPanel->Messages.Fire(Update);
}

void DeviceAttributes::OnDeviceToggledForwarder(IBaseControl* pOwner, unsigned int nUnit,
                                                void* pContext) {
  static_cast<DeviceAttributes*>(pContext)->OnDeviceToggled(pOwner, nUnit);
}

void DeviceAttributes::OnMotionForwarder(IBaseControl* pOwner, const wxPoint& Point,
                                         void* pContext) {
  static_cast<DeviceAttributes*>(pContext)->OnMotion(pOwner, Point);
}

void DeviceAttributes::OnLeftDownForwarder(IBaseControl* pOwner, const wxPoint& Point,
                                           void* pContext) {
  static_cast<DeviceAttributes*>(pContext)->OnLeftDown(pOwner, Point);
}

void DeviceAttributes::OnLeftUpForwarder(IBaseControl* pOwner, const wxPoint& Point,
                                         void* pContext) {
  static_cast<DeviceAttributes*>(pContext)->OnLeftUp(pOwner, Point);
}

void DeviceAttributes::OnFlashForwarder(IBaseControl* pOwner, const bool& bPhase, void* pContext) {
  static_cast<DeviceAttributes*>(pContext)->OnFlash(pOwner, bPhase);
}

void DeviceAttributes::DrawBase(wxDC& Dc) {
  DrawInfoBoxBackground(Dc, rect, border);
  DrawInfoBoxLine(Dc, font, textColour, stateText,
                  wxPoint(rect.x + textPosition.x, rect.y + textPosition.y),
                  InfoBoxTextWidth(rect, textPosition.GetTopLeft()));
}

void DeviceAttributes::Paint(wxDC& Dc, bool& bToken) {
  // Brings bShown up to date before it decides whether the token is taken.
  ApplyState();
  if (!TakePaintToken(bToken, bShown, bActive))
    return;

  switch (GetState()) {
  case State::Select:
    stateText = Translate("Select Devices");
    break;
  case State::Selected:
    // The count is put in by hand: a catalogue's translation is no format
    // to hand the number to.
    stateText = TranslateWithNumbers("%u Device(s) Selected", {static_cast<unsigned>(nSelected)});
    break;
  case State::Updating:
    stateText = Translate("Updating Devices...");
    break;
  default:
    // A state without a text of its own keeps the last one.
    break;
  }
  DrawBase(Dc);

  // Recomputed at each paint so the buttons follow SetRect: with rect.x at 200 and autoPlace.x at
  // 15, the Auto button lies at 215. After a move, hit tests use the old place until the next
  // paint.
  if (GetState() == State::Selected) {
    // Offsets in window coordinates; the buttons' origins stay at (0, 0).
    updateButton.SetOffset(wxPoint(rect.x + updatePlace.x, rect.y + updatePlace.y));
    updateButton.SetSize(updatePlace.GetSize());
    autoButton.SetOffset(wxPoint(rect.x + autoPlace.x, rect.y + autoPlace.y));
    alwaysAwakeButton.SetOffset(wxPoint(rect.x + alwaysAwakePlace.x, rect.y + alwaysAwakePlace.y));
    buttons.Draw(Dc);
  }
  // Deselects the panel's font, so whatever draws next on this dc must select its own.
  Dc.SetFont(wxNullFont);
}
