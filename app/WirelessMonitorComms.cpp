// The main window as the comms engine's receiver: status records filed into the units, the
// replies that end a drawing instance's wait, panel information that rebuilds the model, the
// lost connection, and the matrix view's grid of learnt and free slots.

#include <wx/msgdlg.h>

#include <algorithm>

#include "app/ExpanderInfo.h"
#include "app/SignalSecurityView.h"
#include "app/UnitPainters.h"
#include "app/WirelessMonitor.h"
#include "comms/DeviceTypeTable.h"
#include "comms/UnitStatus.h"
#include "lib/SettingsFile.h"
#include "lib/misc.h"
#include "panels/AddDeviceInfo.h"
#include "panels/BroadcastProgress.h"
#include "panels/DeleteDeviceInfo.h"
#include "panels/DeviceAttributes.h"
#include "panels/ExpanderSelector.h"
#include "toolkit/ImageStore.h"
#include "toolkit/ShownText.h"
#include "toolkit/Skin.h"
#include "toolkit/Translation.h"

namespace {

// Options bit: the panel accepts device commands.
constexpr uint8_t OptionCommandsAllowed = 0x20;
// Flags bits.
constexpr uint8_t FlagJamming = 0x02;
constexpr uint8_t FlagCommission = 0x20;
constexpr uint8_t FlagTamper = 0x80;

// Panel number by the low nibble of the options byte.
constexpr uint8_t PanelNumbers[16] = {1, 1, 2, 3, 3, 4, 5, 6, 4, 5, 6, 7, 7, 8, 91, 91};

// How long the banner says that a recording or the settings could not be written.
constexpr unsigned StorageBannerMs = 15000;

void ShowErrorBoxDialog(wxWindow* pParent, const wxString& Text, const wxString& Caption) {
  wxMessageDialog Dialog(pParent, Text, Caption, wxOK | wxICON_ERROR);
  Dialog.ShowModal();
}

// A learnt device record (kind 0) whose poll is overdue.
bool IsPollOverdue(const UnitStatus* pRecord) {
  if (pRecord == nullptr || !pRecord->IsDevice() || !pRecord->IsLearnt())
    return false;
  const unsigned nPoll = pRecord->payload[DevicePollTimerByte];
  if (nPoll == 0)
    return true;
  const unsigned nElapsed =
      nPoll <= UnitStatus::FullPollTimer ? UnitStatus::FullPollTimer - nPoll : 0;
  return DeviceTypeTable::Get(pRecord->GetDeviceType()).nPollTime <= nElapsed;
}

bool IsLearntRecord(const UnitStatus* pRecord) {
  return pRecord != nullptr && pRecord->IsLearnt();
}

} // namespace

WirelessMonitor::ErrorBoxFunction WirelessMonitor::pShowConnectionLostBox = nullptr;

void WirelessMonitor::SetErrorBoxFunction(ErrorBoxFunction pFunction) {
  pShowConnectionLostBox = pFunction;
}

WirelessDeviceDrawingInstance* WirelessMonitor::PrimaryInstanceOf(const WirelessUnit* pUnit) {
  for (int i = 0; i < instances.Count(); i++) {
    auto* pInstance = static_cast<WirelessDeviceDrawingInstance*>(instances[i]);
    if (pInstance != nullptr && pInstance->pUnit == pUnit && pInstance->bPrimary)
      return pInstance;
  }
  return nullptr;
}

bool WirelessMonitor::OnStatus(CommsEngine* pEngine, UnitStatus* pStatus) {
  (void)pEngine;
  if (pStatus == nullptr || !pStatus->IsValid())
    return false;

  // 1-2: the unit the record names, and the engine must accept it for this panel.
  WirelessUnit* pUnit = GetUnit(static_cast<int>(pStatus->GetIndex()));
  if (pUnit == nullptr || !engine.IsValidUnit(static_cast<unsigned>(pUnit->nUnitNumber)))
    return false;

  // 3: the unit owns the record from here on.
  UnitStatus* pPrevious = pUnit->GetNewest();
  pUnit->AddStatus(pStatus);

  // 4: only one keyfob in the device slots shows as active: a keyfob that becomes active
  // ends the activity of every other one there.
  const bool bWasActiveKeyfob =
      pPrevious != nullptr && pPrevious->IsKeyfob() && pPrevious->IsActive();
  if (pStatus->IsKeyfob() && pStatus->IsActive() && !bWasActiveKeyfob)
    EndOtherKeyfobActivity(pStatus);

  // 5: system records.
  if (pStatus->IsSystem())
    ApplySystemRecord(pStatus, pPrevious);

  // 6: the radio LED shows a learnt device whose poll is overdue.
  if (pStatus->IsDevice() || pStatus->IsKeyfob())
    ShowOverduePolls();

  // 7: the link matrix, which only the signal-security view shows; a change made while it is
  // hidden stays marked for when it shows.
  linkMatrix.UpdateFromStatus(*pStatus);
  if (linkMatrix.bChanged && signalSecurityView.bShown)
    bRefresh = true;

  // 8: a learnt device answering ends the reply wait of its instances.
  if (pStatus->IsDevice() && pStatus->IsLearnt())
    EndReplyWait(pStatus);

  // 9: a unit that became learnt or unlearnt moves between the matrix view's parts.
  bLayoutDirty = true;
  if (pPrevious == nullptr || IsLearntRecord(pPrevious) != pStatus->IsLearnt())
    RecountUnits();
  return true;
}

void WirelessMonitor::EndOtherKeyfobActivity(const UnitStatus* pStatus) {
  for (int k = 0; k < 32; k++) {
    UnitStatus* pOther = devices[k].GetNewest();
    if (pOther == nullptr || pOther == pStatus || !pOther->IsKeyfob() ||
        pOther->payload[KeyfobTimerByte] == 0)
      continue;
    uint8_t Payload[UnitStatus::KeyfobPayloadLength];
    const uint8_t* pDefault = UnitStatus::DefaultKeyfobPayload();
    for (size_t b = 0; b < UnitStatus::KeyfobPayloadLength; b++)
      Payload[b] = pDefault[b];
    for (size_t b = 0; b < 5; b++)
      Payload[b] = pOther->payload[b];
    Payload[KeyfobTimerByte] = 0;
    auto* pIdle = new UnitStatus();
    pIdle->InitKeyfob(&panelInfo, engine.GetEngineClock(), Payload);
    devices[k].AddStatus(pIdle);
    linkMatrix.UpdateFromStatus(*pIdle);
  }
}

void WirelessMonitor::ApplySystemRecord(const UnitStatus* pStatus, const UnitStatus* pPrevious) {
  const bool bWalkTest = pStatus->payload[SystemWalkTestByte] != 0;
  const bool bWalkTestBefore =
      pPrevious != nullptr && pPrevious->IsSystem() && pPrevious->payload[SystemWalkTestByte] != 0;
  if (bWalkTest != bWalkTestBefore && mode == FrameMode::WalkTest)
    toolbar.EndPress();

  FollowCommandLock(pStatus);

  ShowViewCommands();

  ShowExpanderState(pStatus);

  if (broadcastProgress.Update(*pStatus))
    bFullRedraw = true;

  // The side bar names the expander by its record's label, and whether the expander reports
  // the network decides whether every unit shows its signal strengths.
  const bool bNetworkInfo = NetworkInfoPresent(pStatus);
  if (pPrevious == nullptr || NetworkInfoPresent(pPrevious) != bNetworkInfo) {
    for (int i = 0; i < instances.Count(); i++)
      if (auto* pInstance = static_cast<WirelessDeviceDrawingInstance*>(instances[i]))
        pInstance->bDirty = true;
    bFullRedraw = true;
  }
  if (pPrevious == nullptr || TranslatedLabel(*pPrevious) != TranslatedLabel(*pStatus))
    bFullRedraw = true;
}

void WirelessMonitor::FollowCommandLock(const UnitStatus* pStatus) {
  const bool bLocked = (pStatus->payload[SystemOptionsByte] & OptionCommandsAllowed) == 0;
  if (bLocked != bDeviceCommandsDisabled) {
    bDeviceCommandsDisabled = bLocked;
    addDeviceInfo.SetState(AddDeviceInfo::State::Hidden);
    deleteDeviceInfo.SetState(DeleteDeviceInfo::State::Hidden);
    deviceAttributes.SetState(DeviceAttributes::State::Hidden);
    for (int i = 0; i < instances.Count(); i++) {
      auto* pInstance = static_cast<WirelessDeviceDrawingInstance*>(instances[i]);
      pInstance->SetSelected(false);
      pInstance->SetFlashing(false);
    }
    SetMode(FrameMode::None);
    toolbar.EndPress();
  }
}

void WirelessMonitor::ShowExpanderState(const UnitStatus* pStatus) {
  const uint8_t nOptions = pStatus->payload[SystemOptionsByte];
  const uint8_t nFlags = pStatus->payload[SystemFlagsByte];
  const bool bConnected = engine.IsConnected() || engine.IsPlaying();
  const bool bJamming = (nFlags & FlagJamming) != 0;
  const bool bTamper = (nFlags & FlagTamper) != 0;
  const bool bCommission = (nFlags & FlagCommission) != 0;
  const uint8_t nNetwork = pStatus->payload[SystemNetworkByte];
  const uint8_t nPanel = PanelNumbers[nOptions & 0x0F];
  if (bConnected != bConnectedOrPlaying || bJamming != expanderInfo.bJammingLed ||
      bTamper != expanderInfo.bTamperLed || bCommission != expanderInfo.bCommission ||
      nNetwork != expanderInfo.nNetworkNumber || nPanel != expanderInfo.nPanelNumber)
    bFullRedraw = true;
  bConnectedOrPlaying = bConnected;
  expanderInfo.bJammingLed = bJamming;
  expanderInfo.bTamperLed = bTamper;
  expanderInfo.bCommission = bCommission;
  expanderInfo.nNetworkNumber = nNetwork;
  expanderInfo.nPanelNumber = nPanel;
}

void WirelessMonitor::ShowOverduePolls() {
  bool bOverdue = false;
  for (int k = 0; k < 32 && !bOverdue; k++)
    bOverdue = IsPollOverdue(devices[k].GetNewest());
  // The lamp is in the side bar, beyond the place of the unit whose record turned it.
  if (bOverdue != expanderInfo.bRadioLed)
    bRefresh = true;
  expanderInfo.bRadioLed = bOverdue;
}

void WirelessMonitor::EndReplyWait(const UnitStatus* pStatus) {
  const uint8_t nIndex = pStatus->GetIndex();
  for (int i = 0; i < instances.Count(); i++) {
    auto* pInstance = static_cast<WirelessDeviceDrawingInstance*>(instances[i]);
    UnitStatus* pNewest = pInstance->NewestStatus();
    if (pNewest != nullptr && pNewest->GetIndex() == nIndex)
      pInstance->ClearReplyPending();
  }
  if (deviceAttributes.GetState() == DeviceAttributes::State::Updating && NoInstanceAwaitsReply()) {
    deviceAttributes.SetState(DeviceAttributes::State::Hidden);
    SetMode(FrameMode::None);
    bRefresh = true;
  }
}

void WirelessMonitor::OnPlaybackEnded(CommsEngine* pEngine) {
  (void)pEngine;
  EndPlayback();
}

void WirelessMonitor::TellStorageFailures() {
  // The banner holds one short line: the file and the system's reason are in the diagnostics.
  if (engine.TakeRecordingError() != 0)
    SetBanner(Translate("Recording failed"), 2, StorageBannerMs);
  // A failed save is tried again every minute: the user hears of it once, not at every try.
  const bool bUnsaved = GetUserSettings().HasWriteFailed();
  if (bUnsaved && !bSettingsUnsavedTold)
    SetBanner(Translate("Settings not saved"), 2, StorageBannerMs);
  bSettingsUnsavedTold = bUnsaved;
}

void WirelessMonitor::OnConnectionLost(CommsEngine* pEngine) {
  (void)pEngine;
  Disconnect();
  // The box runs its own loop inside the main timer, whose next repaint would only come once
  // the box is closed: the window is painted disconnected first, so that it does not stand
  // connected behind the box.
  Refresh(false);
  Update();
  // The name is put in place of "%s" rather than handing the translated text to a format
  // function: a catalog entry with other conversions in it must not read past the argument.
  const AString& Name = DeviceTypeTable::Get(0).names[0];
  wxString Text = Translate(
      "%s not responding!\n\nPlease check connection settings\nand physical connections.");
  Text.Replace("%s", ShownText(Name), false);
  const wxString Caption = Translate("Error");
  if (pShowConnectionLostBox != nullptr)
    pShowConnectionLostBox(this, Text, Caption);
  else
    ShowErrorBoxDialog(this, Text, Caption);
}

void WirelessMonitor::OnModeReply(CommsEngine* pEngine, unsigned nUnit) {
  (void)pEngine;
  ApplyUnitReply(nUnit, ModeReply);
}

void WirelessMonitor::OnAttributesReply(CommsEngine* pEngine, unsigned nUnit) {
  (void)pEngine;
  ApplyUnitReply(nUnit, AttributesReply);
  if (NoInstanceAwaitsReply()) {
    deviceAttributes.SetState(DeviceAttributes::State::Hidden);
    SetMode(FrameMode::None);
  }
}

void WirelessMonitor::ApplyUnitReply(unsigned nUnit, ReplyKind nKind) {
  for (int i = 0; i < instances.Count(); i++) {
    auto* pInstance = static_cast<WirelessDeviceDrawingInstance*>(instances[i]);
    UnitStatus* pNewest = pInstance->NewestStatus();
    if (pNewest == nullptr || pNewest->IsOnExtendedPanel())
      continue;
    if (!pNewest->IsDevice() && !pNewest->IsKeyfob())
      continue;
    if (pNewest->GetIndex() != nUnit)
      continue;
    auto* pDevice = dynamic_cast<WirelessDevice*>(pInstance->pUnit);
    if (pDevice != nullptr) {
      if (nKind == AttributesReply) {
        pDevice->bAttributesPending = 0;
        if (pDevice->bModePending != 0)
          continue;
      } else {
        pDevice->bModePending = 0;
        if (pDevice->bAttributesPending != 0)
          continue;
      }
    }
    if (pInstance->bReplyPending) {
      pInstance->SetFlashing(false);
      pInstance->SetSelected(false);
      pInstance->bReplyPending = false;
      bFullRedraw = true;
    }
  }
}

void WirelessMonitor::OnPanelInfo(CommsEngine* pEngine, const PanelInfo* pInfo) {
  (void)pEngine;
  if (pInfo != nullptr)
    panelInfo.Copy(*pInfo);
  else
    panelInfo.Copy(PanelInfo());

  DebugPrint("Expander %u/%u Version %u.%u.%u supporting %u devices at freq %u\n",
             panelInfo.nSelectedExpander, panelInfo.nExpanders, panelInfo.nVersionMajor,
             panelInfo.nVersionMinor, panelInfo.nVersionBuild, panelInfo.nDeviceSlots,
             ExpanderInfo::FrequencyMHz(panelInfo.nFrequency));

  ClearModel();

  expanderInfo.panelInfo.Copy(panelInfo);
  expanderSelector.SetPanelInfo(panelInfo);
  broadcastProgress.nDeviceSlots = panelInfo.nDeviceSlots;

  if (bRecordOnConnect) {
    bRecordOnConnect = false;
    StartSystemRecording();
  }

  if (panelInfo.bExtended) {
    SetToolbarImage(ToolbarButton::DeviceAttributes, HiddenImage);
    SetToolbarImage(ToolbarButton::Learn, HiddenImage);
    SetToolbarImage(ToolbarButton::Delete, HiddenImage);
    SetToolbarImage(ToolbarButton::WalkTest, HiddenImage);
  }

  bFullRedraw = true;
  bRefresh = true;
  bLayoutDirty = true;
}

void WirelessMonitor::ClearModel() {
  engine.ResetClock();
  const ADateTime Clock = engine.GetEngineClock();

  expander.ClearHistory();
  for (int k = 0; k < DeviceUnitCount; k++)
    devices[k].ClearHistory();

  auto* pSystem = new UnitStatus();
  pSystem->InitSystem(&panelInfo, Clock, UnitStatus::DefaultSystemPayload());
  expander.AddStatus(pSystem);

  for (int k = 0; k < DeviceUnitCount; k++) {
    const bool bDevice = k < 32;
    uint8_t Payload[UnitStatus::PayloadSize] = {};
    const uint8_t* pDefault =
        bDevice ? UnitStatus::DefaultDevicePayload() : UnitStatus::DefaultKeyfobPayload();
    const size_t nLength =
        bDevice ? UnitStatus::DevicePayloadLength : UnitStatus::KeyfobPayloadLength;
    for (size_t b = 0; b < nLength; b++)
      Payload[b] = pDefault[b];
    Payload[DeviceIndexByte] = static_cast<uint8_t>(devices[k].nUnitNumber);
    auto* pRecord = new UnitStatus();
    if (bDevice)
      pRecord->InitDevice(&panelInfo, Clock, Payload);
    else
      pRecord->InitKeyfob(&panelInfo, Clock, Payload);
    devices[k].AddStatus(pRecord);
  }

  for (int i = 0; i < instances.Count(); i++) {
    auto* pInstance = static_cast<WirelessDeviceDrawingInstance*>(instances[i]);
    pInstance->SetOpen(false);
    pInstance->SetSelected(false);
    pInstance->SetHighlighted(false);
    pInstance->now = Clock;
    pInstance->lastRender = Clock;
    pInstance->bDirty = true;
  }

  if (panelInfo.bExtended && !bKeyfobInstances) {
    for (int k = 32; k < DeviceUnitCount; k++)
      if (devices[k].GetNewest() != nullptr)
        CreateInstance(&devices[k], true);
    bKeyfobInstances = true;
  } else if (!panelInfo.bExtended && bKeyfobInstances) {
    for (int k = 32; k < DeviceUnitCount; k++)
      if (devices[k].GetNewest() != nullptr)
        RemoveUnitInstances(&devices[k]);
    bKeyfobInstances = false;
  }

  linkMatrix.Reset(true);
}

void WirelessMonitor::RecountUnits() {
  CountUnits();
  // The box splits' targets follow the new rows in the matrix areas as they are laid out now.
  PutCounts(layoutInput);
  Relayout();
  LayoutDrawingArea();
  bFullRedraw = true;
}

void WirelessMonitor::CountUnits() {
  for (int r = 0; r < MatrixRows; r++)
    for (int c = 0; c < MatrixColumns; c++)
      matrixCells[r][c] = nullptr;
  nLearntDevices = nLearntDeviceRows = nDeviceRows = 0;
  nLearntKeyfobs = nLearntKeyfobRows = nKeyfobRows = 0;
  if (!ShowsUnits())
    return;
  // A playback's last picture keeps its panel, which the closed engine no longer has.
  const PanelInfo& Shown = bPlaybackPictureKept ? panelInfo : engine.GetPanelInfo();
  const int nSlots = static_cast<int>(std::min(Shown.nDeviceSlots, 32u));
  const MatrixRowCounts Devices = CountMatrixPart(0, nSlots, 0, 4, nLearntDevices);
  nLearntDeviceRows = Devices.nLearnt;
  nDeviceRows = Devices.nAll;
  // Keyfobs only on an extended panel, two to a row in the last two columns.
  if (panelInfo.bExtended) {
    const MatrixRowCounts Keyfobs = CountMatrixPart(32, DeviceUnitCount, 4, 2, nLearntKeyfobs);
    nLearntKeyfobRows = Keyfobs.nLearnt;
    nKeyfobRows = Keyfobs.nAll;
  }
}

MatrixRowCounts WirelessMonitor::CountMatrixPart(int nFirst, int nEnd, int nFirstColumn,
                                                 int nColumns, int& nLearnt) {
  WirelessDeviceDrawingInstance* Learnt[DeviceUnitCount];
  WirelessDeviceDrawingInstance* Free[DeviceUnitCount];
  int nFree = 0;
  nLearnt = 0;
  for (int k = nFirst; k < nEnd; k++) {
    WirelessDeviceDrawingInstance* pInstance = PrimaryInstanceOf(&devices[k]);
    if (pInstance == nullptr)
      continue;
    if (IsLearntRecord(devices[k].GetNewest()))
      Learnt[nLearnt++] = pInstance;
    else
      Free[nFree++] = pInstance;
  }
  const MatrixRowCounts Rows = CountMatrixRows(nLearnt, nFree, nColumns);
  // The grid is sized for every panel the engine accepts; a cell past its end is dropped
  // rather than written outside it.
  const auto Put = [&](WirelessDeviceDrawingInstance* pInstance, int i, int nFirstRow) {
    const int nRow = nFirstRow + i / nColumns;
    const int nColumn = nFirstColumn + i % nColumns;
    if (nRow < MatrixRows && nColumn < MatrixColumns)
      matrixCells[nRow][nColumn] = pInstance;
  };
  for (int i = 0; i < nLearnt; i++)
    Put(Learnt[i], i, 0);
  for (int i = 0; i < nFree; i++)
    Put(Free[i], i, Rows.nLearnt);
  return Rows;
}
