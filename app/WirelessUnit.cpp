/*
 * Keeps the newest few status records of a radio unit and derives its condition icon, name,
 * activity and alarm state from the last one. Records enter through AddStatus, which timestamps
 * visible changes and deletes the oldest beyond the limit. A device also sets its attribute
 * buttons from each record, while clicks and slider releases flow back as pending choices that
 * outrank the recorded attributes until the device type changes or the history is cleared. Mouse
 * events go first to the device's controls, whose messages return through static forwarders, and
 * the results leave through the listeners. The expander keeps no listeners.
 */
#include "app/WirelessUnit.h"

#include <wx/dc.h>

#include <cstdint>

#include "app/AppSettings.h"
#include "app/UnitPainters.h"
#include "comms/DeviceStateMachine.h"
#include "comms/DeviceTypeTable.h"
#include "comms/UnitStatus.h"
#include "lib/SettingsFile.h"
#include "lib/misc.h"
#include "toolkit/ImageStore.h"
#include "toolkit/SliderControl.h"
#include "toolkit/PictureWords.h"
#include "toolkit/ShownText.h"
#include "toolkit/Translation.h"

namespace {

constexpr uint8_t SystemTamperBit = 0x80;
// Together 0x35: a status byte of 0x14 raises the alarm, one of 0x0A does not.
constexpr uint8_t KeyfobAlarmBits = 0x01 | 0x04 | 0x10 | 0x20;

// Every record deleted here goes through this function. The state machine has to be released while
// the record still exists, hence before the delete.
void DeleteRecord(UnitStatus* pStatus) {
  if (pStatus == nullptr)
    return;
  pStatus->ReleaseStateMachine();
  delete pStatus;
}

} // namespace

// Goes through uintptr_t because a pointer may be wider than an int, then keeps the low 32 bits:
// 0x00007F1234567890 gives 0x34567890. The value serves for comparison only and cannot be turned
// back into a pointer.
int UnitMouseEvent::InstanceValue(const WirelessDeviceDrawingInstance* pInstance) {
  return static_cast<int>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pInstance)));
}

// ---- WirelessUnit ---------------------------------------------------------------------------

WirelessUnit::WirelessUnit() = default;

// Calls the non-virtual DeleteHistory, because a virtual ClearHistory would no longer reach the
// derived class at this point. When a derived destructor has already emptied the list, this call
// finds nothing to do.
WirelessUnit::~WirelessUnit() {
  DeleteHistory();
}

void WirelessUnit::SetUnitNumber(int n) {
  if (n == nUnitNumber)
    return;
  nUnitNumber = n;
  nLastChangeTick = GetTickCount();
}

void WirelessUnit::AddStatus(UnitStatus* pStatus) {
  // A record handed in twice would be deleted twice once it is trimmed.
  if (pStatus == nullptr || history.Contains(pStatus))
    return;
  // Fetched before the append, since afterwards GetNewest would answer the new record and the
  // comparison below would set it against itself.
  UnitStatus* pPrevious = GetNewest();
  if (history.Append(pStatus) < 0) {
    // The history could not grow: the record is ours all the same, so it must not leak.
    DeleteRecord(pStatus);
    // The record is gone at this point although the caller passed it in good order, so a caller
    // must not read it after this method returns.
    return;
  }
  // Compared before the trimming loop, which deletes records and so must not run while pPrevious
  // is still needed.
  if (pPrevious == nullptr || pStatus->HasChangedFrom(*pPrevious))
    nLastChangeTick = GetTickCount();
  // With four records held, a fifth makes the count 5 and the oldest is deleted.
  while (history.Count() > MaxHistory)
    DeleteRecord(static_cast<UnitStatus*>(history.PopFront()));
}

// The record leaves with its state machine still held, because DeleteRecord is not involved; that
// release passes to the caller along with the ownership. nLastChangeTick is not touched.
void WirelessUnit::RemoveStatus(UnitStatus* pStatus) {
  history.Remove(pStatus);
}

void WirelessUnit::ClearHistory() {
  DeleteHistory();
}

void WirelessUnit::DeleteHistory() {
  // Each record is taken off the list before it is deleted, so the list never holds a dangling
  // pointer.
  while (!history.IsEmpty())
    DeleteRecord(static_cast<UnitStatus*>(history.PopBack()));
}

UnitStatus* WirelessUnit::GetNewest() const {
  return static_cast<UnitStatus*>(history.Last());
}

UnitStatus* WirelessUnit::GetHistoryAt(int nIndex) const {
  // Tested before the cast, which would turn -1 into 4294967295.
  if (nIndex < 0)
    return nullptr;
  return static_cast<UnitStatus*>(history[static_cast<unsigned>(nIndex)]);
}

// The first match wins: for a device a poll error hides a tamper, and a tamper hides a fault. A
// keyfob has no poll or tamper test here, so it shows either fault or plain.
int WirelessUnit::GetConditionIcon(int nSuppress) const {
  if (nSuppress != 0)
    return DeviceImagePlain;
  const UnitStatus* pStatus = GetNewest();
  if (pStatus == nullptr)
    return DeviceImagePlain;
  if (pStatus->IsDevice()) {
    const uint32_t nPoll = pStatus->payload[DevicePollTimerByte];
    // The poll byte counts down from FullPollTimer, so the difference is the time since the last
    // poll. A byte above the full value counts as nothing elapsed; the unsigned subtraction would
    // otherwise wrap to a huge number and report a poll error.
    const uint32_t nElapsed =
        nPoll <= UnitStatus::FullPollTimer ? UnitStatus::FullPollTimer - nPoll : 0;
    const uint32_t nPollTime = DeviceTypeTable::Get(pStatus->GetDeviceType()).nPollTime;
    // A timer that has run down to 0 is an error whatever the type's nPollTime, even one longer
    // than the full timer.
    if (nElapsed >= nPollTime || nPoll == 0)
      return DeviceImagePollError;
    if (pStatus->HasStatusCode(StatusCodeT))
      return DeviceImageTamper;
  } else if (pStatus->IsSystem()) {
    if ((pStatus->payload[SystemFlagsByte] & SystemTamperBit) != 0)
      return DeviceImageTamper;
  }
  if (pStatus->HasStatusCode(StatusCodeDF) || pStatus->HasStatusCode(StatusCodePF))
    return DeviceImageFault;
  return DeviceImagePlain;
}

void WirelessUnit::Paint(CommsReceiver* pOwner, wxDC& Dc, const wxRect& Area,
                         const wxColour& TextColour, int nPresentation, bool bShowSignals,
                         bool bFlashPhase) {
  (void)pOwner;
  (void)Dc;
  (void)Area;
  (void)TextColour;
  (void)nPresentation;
  (void)bShowSignals;
  (void)bFlashPhase;
}

bool WirelessUnit::HasStatusSince(const ADateTime& When) const {
  const UnitStatus* pStatus = GetNewest();
  return pStatus != nullptr && pStatus->time.IsAtLeast(When);
}

wxBitmap WirelessUnit::GetIconBitmap(int nVariant) const {
  const UnitStatus* pStatus = GetNewest();
  const uint32_t nType =
      pStatus != nullptr ? pStatus->GetDeviceType() : DeviceTypeTable::UnlearntType;
  return *GetDeviceImage(nType, static_cast<uint32_t>(nVariant));
}

wxString WirelessUnit::GetDisplayName() const {
  const UnitStatus* pStatus = GetNewest();
  if (pStatus == nullptr || !(pStatus->IsDevice() || pStatus->IsKeyfob()))
    return wxString();
  // Tested before the label is read, so an unlearnt unit gets the generic text even if its record
  // carries a label.
  if (!pStatus->IsLearnt())
    return pStatus->IsKeyfob() ? Translate("Unlearnt Tallyfob") : Translate("Unlearnt Device");
  return ShownText(TranslatedLabel(*pStatus));
}

bool WirelessUnit::HasAlarmFlags() const {
  return false;
}

void WirelessUnit::OnLeftDown(IBaseControl* pOwner, const UnitMouseEvent& Event) {
  (void)pOwner;
  (void)Event;
  // bPressed stays 0 in the base version, so a plain unit never registers a press on its body.
  bButtonDown = 1;
  bPressed = 0;
}

void WirelessUnit::OnLeftUp(IBaseControl* pOwner, const UnitMouseEvent& Event) {
  (void)pOwner;
  (void)Event;
  bButtonDown = 0;
  bPressed = 0;
}

void WirelessUnit::OnMotion(IBaseControl* pOwner, const wxPoint& LocalPoint) {
  (void)pOwner;
  (void)LocalPoint;
}

void WirelessUnit::OnControlEvent(IBaseControl* pOwner, const AMessageType& Message) {
  (void)pOwner;
  (void)Message;
}

bool WirelessUnit::ReservedQueryA() const {
  return false;
}
bool WirelessUnit::ReservedQueryB() const {
  return false;
}

bool WirelessUnit::IsActive() const {
  const UnitStatus* pStatus = GetNewest();
  if (pStatus == nullptr)
    return false;
  // A system record counts as active on its kind alone; other kinds are asked for their own state.
  return pStatus->IsSystem() || pStatus->IsActive();
}

// ---- WirelessExpander -----------------------------------------------------------------------

WirelessExpander::~WirelessExpander() {
  DeleteHistory();
}

// The callback is dropped, as the expander fires no messages. The override is still needed because
// the base declares it pure virtual.
void WirelessExpander::AddListener(MessageEvent::Callback pCallback, void* pContext) {
  (void)pCallback;
  (void)pContext;
}

void WirelessExpander::RemoveListener(MessageEvent::Callback pCallback, void* pContext) {
  (void)pCallback;
  (void)pContext;
}

void WirelessExpander::OnLeftDown(IBaseControl* pOwner, const UnitMouseEvent& Event) {
  WirelessUnit::OnLeftDown(pOwner, Event);
}

void WirelessExpander::OnLeftUp(IBaseControl* pOwner, const UnitMouseEvent& Event) {
  WirelessUnit::OnLeftUp(pOwner, Event);
}

// ---- WirelessDevice -------------------------------------------------------------------------

namespace {

// One button's fixed data. The button is a pointer to member, so a single table serves every
// WirelessDevice.
struct ButtonSetup {
  ButtonControl WirelessDevice::*pButton;
  int nId;
  // Also the key for the button's Word, besides naming the pressed picture.
  const char* pszPressed;
  const char* pszOver;
  const char* pszUnpressed;
  // Row in the button column, from 0 at the top.
  int nRow;
};

// The keyfob buttons reuse rows 0 and 1 of the device buttons, so the two sets occupy the same
// places and must not be in the controls together.
const ButtonSetup DeviceButtons[] = {
    {&WirelessDevice::AutoButton, WirelessDevice::AutoButtonId, "Mode Button - Auto Pressed",
     "Mode Button - Auto Over", "Mode Button - Auto Unpressed", 0},
    {&WirelessDevice::AlwaysAwakeButton, WirelessDevice::AlwaysAwakeButtonId,
     "Mode Button - Always Awake Pressed", "Mode Button - Always Awake Over",
     "Mode Button - Always Awake Unpressed", 1},
    {&WirelessDevice::V2NodeButton, WirelessDevice::V2NodeButtonId, "Mode Button - V2 Node Pressed",
     "Mode Button - V2 Node Over", "Mode Button - V2 Node Unpressed", 2},
    {&WirelessDevice::LedButton, WirelessDevice::LedButtonId, "Tallyfob Mode Button - LED Pressed",
     "Tallyfob Mode Button - LED Over", "Tallyfob Mode Button - LED Unpressed", 0},
    {&WirelessDevice::AuxButton, WirelessDevice::AuxButtonId, "Tallyfob Mode Button - Aux Pressed",
     "Tallyfob Mode Button - Aux Over", "Tallyfob Mode Button - Aux Unpressed", 1},
    {&WirelessDevice::AttributesSetButton, WirelessDevice::AttributesSetButtonId,
     "Attributes Set Button Pressed", "Attributes Set Button Over",
     "Attributes Set Button Unpressed", 3},
};

} // namespace

WirelessDevice::WirelessDevice() {
  const UnitDrawingStyle& Style = GetUnitDrawingStyle();
  // A missing picture counts as size 0, so the layout below still gets defined numbers.
  const int nLedWidth = GetImage(UnitImageId("Red LED Large")).IsOk()
                            ? GetImage(UnitImageId("Red LED Large")).GetWidth()
                            : 0;
  const wxBitmap& AutoFace = GetImage(UnitImageId("Mode Button - Auto Pressed"));
  const int nButtonWidth = AutoFace.IsOk() ? AutoFace.GetWidth() : 0;
  const int nButtonHeight = AutoFace.IsOk() ? AutoFace.GetHeight() : 0;
  // Centres the button in the fourth LED column, each column being one LED plus a gap. With nLeft
  // 10, LED width 20, button width 16 and gap 2 this gives 10 + 2 + 60 + 8 = 80. A button wider
  // than the LED makes the first difference negative and overhangs to the left.
  const int x =
      g_BoxBorder.nLeft + (nLedWidth - nButtonWidth) / 2 + 3 * nLedWidth + 4 * Style.interledgap;
  for (const ButtonSetup& Setup : DeviceButtons) {
    ButtonControl& Button = this->*Setup.pButton;
    Button.nId = Setup.nId;
    Button.SetPressedBitmap(GetImage(UnitImageId(Setup.pszPressed)));
    Button.SetOverBitmap(GetImage(UnitImageId(Setup.pszOver)));
    Button.SetUnpressedBitmap(GetImage(UnitImageId(Setup.pszUnpressed)));
    Button.Word = FindPictureWord(Setup.pszPressed);
    // The Set button sends a choice and holds none, so it alone gets no toggle mode.
    Button.nToggleMode = Setup.nId == AttributesSetButtonId ? 0 : 1;
    // With button height 12 and gap 2, row 3 lies 2 + 3 * 14 = 44 below nTop.
    Button.SetOffset(wxPoint(x, g_BoxBorder.nTop + Style.interledgap +
                                    Setup.nRow * (nButtonHeight + Style.interledgap)));
    Button.Subscribe(ControlEventForwarder, this);
  }
  // Matches attribute value 0, which ShowDeviceAttributes also shows as Auto.
  AutoButton.SetToggled(true);

  for (int i = 0; i < SliderCount; i++) {
    apSliders[i] = std::make_unique<SliderControl>();
    // The slider's position in the array, which OnMessage compares with the nControl of a message.
    apSliders[i]->nControlIndex = i;
    apSliders[i]->Subscribe(SliderMessageForwarder, this);
  }
  // Read at construction only: a setting changed later reaches units created afterwards.
  bAllowV2NodeAttribute = ReadSettingFlag(AppSettings::AllowV2NodeAttribute) ? 1 : 0;
  bAllowModeControl = ReadSettingFlag(AppSettings::AllowModeControl) ? 1 : 0;

  // The attribute buttons are left out here. The first record brings in those of its kind, because
  // a missing previous record counts as a type change.
  controls.Add(&AttributesSetButton);
  for (int i = 0; i < SliderCount; i++)
    controls.Add(apSliders[i].get());
}

WirelessDevice::~WirelessDevice() {
  DeleteHistory();
}

void WirelessDevice::ControlEventForwarder(IBaseControl* pOwner, const AMessageType& Message,
                                           void* pContext) {
  // The context was passed as a WirelessDevice pointer and must be cast back to exactly that type.
  // The class has two bases, and casting the void pointer to one of them could give a wrong
  // address.
  static_cast<WirelessDevice*>(pContext)->OnControlEvent(pOwner, Message);
}

void WirelessDevice::SliderMessageForwarder(IBaseControl* pOwner, const AMessageType& Message,
                                            void* pContext) {
  static_cast<WirelessDevice*>(pContext)->OnMessage(pOwner, Message);
}

void WirelessDevice::ClearPending() {
  bAttributesPending = 0;
  bModePending = 0;
  nPendingAttributes = 0;
  nPendingMode = 0;
}

void WirelessDevice::ResetSliders() {
  for (auto& pSlider : apSliders) {
    pSlider->bEnabled = false;
    pSlider->bDragging = false;
    pSlider->bHover = false;
    pSlider->bHoverAllowed = true;
  }
}

void WirelessDevice::AddStatus(UnitStatus* pStatus) {
  if (pStatus == nullptr || history.Contains(pStatus))
    return;
  // The previous record may be trimmed away by the unit's AddStatus: keep what is read of it.
  const UnitStatus* pPrevious = GetNewest();
  const bool bHadPrevious = pPrevious != nullptr;
  const uint8_t nPreviousType = bHadPrevious ? pPrevious->GetDeviceType() : 0;
  const uint8_t nPreviousKeyfobAttributes =
      bHadPrevious && pPrevious->IsKeyfob() ? (pPrevious->payload[KeyfobAttributesByte] & 0x7F) : 0;
  const uint8_t nPreviousDeviceAttributes =
      bHadPrevious && pPrevious->IsDevice() ? (pPrevious->payload[DeviceAttributesByte] & 0x0F) : 0;
  const bool bTypeChanged = !bHadPrevious || nPreviousType != pStatus->GetDeviceType();
  // Everything needed from the new record is read before WirelessUnit::AddStatus, which deletes it
  // when the history cannot grow. Nothing below that call may use pStatus.
  const bool bKeyfob = pStatus->IsKeyfob();
  const bool bDevice = pStatus->IsDevice();
  const uint8_t nKeyfobAttributes = pStatus->payload[KeyfobAttributesByte] & 0x7F;
  const uint8_t nDeviceAttributes = pStatus->payload[DeviceAttributesByte] & 0x7F;

  if (pStatus->IsOnExtendedPanel() || !(bDevice || bKeyfob)) {
    WirelessUnit::AddStatus(pStatus);
    HideAttributeButtons();
  } else {
    WirelessUnit::AddStatus(pStatus);
    ShowAttributeButtons(bKeyfob, bTypeChanged);
  }
  // Has to come before the buttons are set, or a choice made for the old type would be shown on
  // the new one.
  if (bTypeChanged)
    ClearPending();

  if (bKeyfob) {
    ShowKeyfobAttributes(bTypeChanged, nKeyfobAttributes, nPreviousKeyfobAttributes);
    return;
  }
  if (bDevice)
    ShowDeviceAttributes(bTypeChanged, nDeviceAttributes, nPreviousDeviceAttributes);
}

void WirelessDevice::HideAttributeButtons() {
  if (bAttributeButtonsShown) {
    controls.Remove(&AutoButton);
    controls.Remove(&AlwaysAwakeButton);
    controls.Remove(&V2NodeButton);
    controls.Remove(&AuxButton);
    controls.Remove(&LedButton);
  }
  bAttributeButtonsShown = 0;
  // Hidden with the attribute buttons, the Set button takes no clicks either.
  AttributesSetButton.SetSize(wxSize(0, 0));
}

void WirelessDevice::ShowAttributeButtons(bool bKeyfob, bool bTypeChanged) {
  bAttributeButtonsShown = 1;
  AttributesSetButton.SetSize(GetImage(UnitImageId("Attributes Set Button Pressed")).GetSize());
  if (bTypeChanged) {
    // The other kind's buttons are taken out as well, since they lie at the same offsets and would
    // catch the same clicks.
    if (bKeyfob) {
      controls.Remove(&AutoButton);
      controls.Remove(&AlwaysAwakeButton);
      controls.Remove(&V2NodeButton);
      controls.Add(&AuxButton);
      controls.Add(&LedButton);
    } else {
      controls.Remove(&AuxButton);
      controls.Remove(&LedButton);
      controls.Add(&AutoButton);
      controls.Add(&AlwaysAwakeButton);
      if (bAllowV2NodeAttribute)
        controls.Add(&V2NodeButton);
    }
  }
}

void WirelessDevice::ShowKeyfobAttributes(bool bTypeChanged, uint8_t nKeyfobAttributes,
                                          uint8_t nPreviousKeyfobAttributes) {
  // A pending choice outranks the record, so a report that still carries the old attributes does
  // not undo the user's click.
  const uint8_t v = bAttributesPending ? nPendingAttributes : nKeyfobAttributes;
  if (!bTypeChanged && v == nPreviousKeyfobAttributes)
    return;
  // Bit 0x01 is LED and 0x02 is Aux, the coding OnControlEvent writes: a value of 2 shows Aux
  // alone.
  LedButton.SetToggled((v & 0x01) != 0);
  AuxButton.SetToggled((v & 0x02) != 0);
}

void WirelessDevice::ShowDeviceAttributes(bool bTypeChanged, uint8_t nDeviceAttributes,
                                          uint8_t nPreviousDeviceAttributes) {
  const uint8_t v = bAttributesPending ? nPendingAttributes : nDeviceAttributes;
  if (!bTypeChanged && v == nPreviousDeviceAttributes)
    return;
  // The buttons stand for whole values, not bits. Any other value, such as 1, leaves all three
  // off.
  AutoButton.SetToggled(v == 0);
  AlwaysAwakeButton.SetToggled(v == 3);
  V2NodeButton.SetToggled(v == 8);
}

void WirelessDevice::ClearHistory() {
  DeleteHistory();
  ClearPending();
  ResetSliders();
}

void WirelessDevice::AddListener(MessageEvent::Callback pCallback, void* pContext) {
  listeners.Subscribe(pCallback, pContext);
}

void WirelessDevice::RemoveListener(MessageEvent::Callback pCallback, void* pContext) {
  listeners.Unsubscribe(pCallback, pContext);
}

bool WirelessDevice::HasAlarmFlags() const {
  const UnitStatus* pStatus = GetNewest();
  return pStatus != nullptr && pStatus->IsKeyfob() &&
         (pStatus->payload[KeyfobStatusByte] & KeyfobAlarmBits) != 0;
}

void WirelessDevice::OnLeftDown(IBaseControl* pOwner, const UnitMouseEvent& Event) {
  bButtonDown = 1;
  bPressed = 0;
  // A point of (130, 75) in a rectangle starting at (100, 50) becomes (30, 25).
  const wxPoint Local = Event.point - Event.rect.GetTopLeft();
  controls.OnLeftDown(pOwner, Local);
  if (!controls.HitTest(Local))
    bPressed = Event.rect.Contains(Event.point) ? 1 : 0;
}

void WirelessDevice::OnLeftUp(IBaseControl* pOwner, const UnitMouseEvent& Event) {
  const wxPoint Local = Event.point - Event.rect.GetTopLeft();
  // Runs before the exclusive choice below. A click flips the button's own flag, so clicking the
  // choice already on would switch it off; the loop then sets it on again.
  controls.OnLeftUp(pOwner, Local);
  // Looked up after the controls have run, because their messages reach listeners that may change
  // the history.
  const UnitStatus* pStatus = GetNewest();
  if (controls.HitTest(Local)) {
    if (pStatus != nullptr && pStatus->IsDevice()) {
      // The three device attributes exclude each other: the one released on stays alone.
      ButtonControl* apChoice[] = {&AutoButton, &AlwaysAwakeButton, &V2NodeButton};
      for (ButtonControl* pHit : apChoice) {
        // V2NodeButton keeps its place even when the setting bars it from the controls, so the
        // position test alone could pick a button that is not offered.
        if (!controls.Contains(pHit) || !pHit->HitTest(Local))
          continue;
        for (ButtonControl* pOther : apChoice)
          pOther->SetToggled(pOther == pHit);
      }
    }
  } else if (Event.rect.Contains(Event.point) && bPressed) {
    // Reached only if the press also began on the body: a press on a control leaves bPressed at 0,
    // so dragging off it reports no click.
    const AWirelessDeviceMessageType Click(nClickMessageId,
                                           UnitMouseEvent::InstanceValue(Event.pInstance));
    listeners.Fire(Click);
  }
  bButtonDown = 0;
  bPressed = 0;
}

void WirelessDevice::OnMotion(IBaseControl* pOwner, const wxPoint& LocalPoint) {
  controls.OnMotion(pOwner, LocalPoint);
}

void WirelessDevice::OnControlEvent(IBaseControl* pOwner, const AMessageType& Message) {
  (void)pOwner;
  switch (Message.nId) {
  case AttributesSetButtonId:
    listeners.Fire(AMessageType(nAttributesSetMessageId));
    return;
  case AutoButtonId:
  case AlwaysAwakeButtonId:
  case V2NodeButtonId: {
    // Stored before the listeners fire, so a listener that reads the pending attributes already
    // finds the new choice.
    bAttributesPending = 1;
    nPendingAttributes = Message.nId == AutoButtonId          ? 0
                         : Message.nId == AlwaysAwakeButtonId ? 3
                                                              : 8;
    const int nId = Message.nId == AutoButtonId          ? nAutoMessageId
                    : Message.nId == AlwaysAwakeButtonId ? nAlwaysAwakeMessageId
                                                         : nV2NodeMessageId;
    listeners.Fire(AMessageType(nId));
    return;
  }
  case LedButtonId:
  case AuxButtonId: {
    // The button fires before it flips its own toggled flag: the clicked one counts with the
    // state it is about to show.
    const bool bLed = Message.nId == LedButtonId ? !LedButton.IsToggled() : LedButton.IsToggled();
    const bool bAux = Message.nId == AuxButtonId ? !AuxButton.IsToggled() : AuxButton.IsToggled();
    bAttributesPending = 1;
    // With LED on and Aux off, a click on Aux gives 1 | 2 = 3.
    nPendingAttributes = static_cast<uint8_t>((bLed ? 1 : 0) | (bAux ? 2 : 0));
    listeners.Fire(AMessageType(Message.nId == LedButtonId ? nLedMessageId : nAuxMessageId));
    return;
  }
  default:
    return;
  }
}

void WirelessDevice::OnMessage(IBaseControl* pOwner, const AMessageType& Message) {
  (void)pOwner;
  // The type test is what makes the static_cast below valid.
  if (!Message.IsType(AWirelessDeviceControlMessageType::nTypeId))
    return;
  const auto& Control = static_cast<const AWirelessDeviceControlMessageType&>(Message);
  if (Control.nId == SliderControl::PressMessageId) {
    for (int i = 0; i < SliderCount; i++) {
      SliderControl& Slider = *apSliders[i];
      // While one slider is held, the others lose their hover at once and cannot regain it until
      // the release.
      Slider.bHoverAllowed = i == Control.nControl;
      Slider.bHover = Slider.bHover && Slider.bHoverAllowed;
    }
    return;
  }
  if (Control.nId != SliderControl::ReleaseMessageId)
    return;
  const UnitStatus* pStatus = GetNewest();
  if (pStatus != nullptr) {
    bModePending = 1;
    // Starts from the mode the device reported, so outputs without an enabled slider keep their
    // setting. Other kinds start from 0.
    uint8_t v = pStatus->IsDevice() ? (pStatus->payload[DeviceModeByte] & 0x0F) : 0;
    v = pStatus->ApplyFixedModeBits(v);
    // The mode is rebuilt from every enabled slider, not just the released one, so values set
    // earlier on other sliders are kept.
    for (int i = 0; i < SliderCount; i++) {
      if (pStatus->HasOutput(static_cast<uint32_t>(i)) && apSliders[i]->bEnabled)
        v = pStatus->SetModeItem(v, static_cast<uint32_t>(i),
                                 static_cast<uint8_t>(apSliders[i]->nValue & 0xFF));
    }
    nPendingMode = v;
  }
  // Done even without a record, or the sliders blocked by the press would stay without hover.
  for (auto& pSlider : apSliders)
    pSlider->bHoverAllowed = true;
}
