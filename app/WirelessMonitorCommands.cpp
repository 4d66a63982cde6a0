// The main window's commands: interaction modes, the side-toolbar actions, the action values
// that the panels, the script button and the drawing instances send back, connecting and
// disconnecting, and the bookkeeping of the drawing instances.

#include <cerrno>
#include <cstring>

#include <wx/msgdlg.h>
#include <wx/translation.h>

#include "app/AppSettings.h"
#include "app/ExpanderInfo.h"
#include "app/WirelessMonitor.h"
#include "comms/DeviceTypeTable.h"
#include "comms/UnitStatus.h"
#include "lib/SettingsFile.h"
#include "lib/SocketSet.h"
#include "lib/StdUri.h"
#include "lib/misc.h"
#include "panels/AddDeviceInfo.h"
#include "panels/BroadcastProgress.h"
#include "panels/ConnectionHelper.h"
#include "panels/DeleteDeviceInfo.h"
#include "panels/DeviceAttributes.h"
#include "panels/ExpanderSelector.h"
#include "panels/PanelAction.h"
#include "panels/SerialPortList.h"
#include "panels/WalkTestTimer.h"
#include "toolkit/ImageStore.h"
#include "toolkit/ShownText.h"
#include "toolkit/Translation.h"

int (*WirelessMonitor::pRunConnectionDialog)(ConnectionHelper& Dialog) = nullptr;
void (*WirelessMonitor::pShowErrorBox)(const wxString& Text, const wxString& Caption) = nullptr;

namespace {

// How long the banner says that a playback has come to the end of its file.
constexpr unsigned PlaybackFinishedBannerMs = 10000;

} // namespace

bool WirelessMonitor::IsConnectedOrPlaying() const {
  return engine.IsConnected() || engine.IsPlaying();
}

bool WirelessMonitor::ShowsUnits() const {
  return bPlaybackPictureKept || IsConnectedOrPlaying();
}

void WirelessMonitor::SetMode(FrameMode nMode) {
  if (nMode != mode)
    bFullRedraw = true;
  mode = nMode;
  if (nMode != FrameMode::DeviceAttributes && deviceAttributes.bShown) {
    deviceAttributes.SetState(DeviceAttributes::State::Hidden);
    ClearSelection();
    bFullRedraw = true;
  }
  if (nMode != FrameMode::WalkTest && walkTestTimer.GetState() == WalkTestTimer::State::Confirm) {
    walkTestTimer.SetState(WalkTestTimer::State::Hidden);
    bFullRedraw = true;
  }
  if (nMode != FrameMode::Learn && addDeviceInfo.bShown) {
    addDeviceInfo.SetState(AddDeviceInfo::State::Hidden);
    bFullRedraw = true;
  }
  if (nMode != FrameMode::Delete && deleteDeviceInfo.bShown) {
    deleteDeviceInfo.SetState(DeleteDeviceInfo::State::Hidden);
    bFullRedraw = true;
  }
  switch (nMode) {
  case FrameMode::DeviceAttributes:
    deviceAttributes.SetState(DeviceAttributes::State::Select);
    bFullRedraw = true;
    bRefresh = true;
    break;
  case FrameMode::WalkTest:
    walkTestTimer.SetState(WalkTestTimer::State::Confirm);
    bFullRedraw = true;
    bRefresh = true;
    break;
  case FrameMode::Help:
    OpenHelp();
    SetMode(FrameMode::None);
    bRefresh = true;
    break;
  case FrameMode::Learn:
  case FrameMode::Delete:
  case FrameMode::DragInstance:
  case FrameMode::TurnCamera:
    bRefresh = true;
    break;
  default:
    bFullRedraw = true;
    bRefresh = true;
    break;
  }
}

void WirelessMonitor::OnPanelMessage(IBaseControl* pOwner, AMessageType const& Message) {
  switch (static_cast<PanelAction>(Message.nId)) {
  case PanelAction::UpdateAttributes:
    ApplyAttributes(deviceAttributes.nMode, true);
    break;
  case PanelAction::UnitAttributesSet:
    SendSettingsOfOwner(pOwner);
    break;
  case PanelAction::WalkTestConfirm:
    ConfirmWalkTest();
    break;
  case PanelAction::WalkTestCancel:
    walkTestTimer.SetState(WalkTestTimer::State::Hidden);
    SetMode(FrameMode::None);
    bFullRedraw = true;
    break;
  case PanelAction::DeleteConfirm:
    ConfirmDelete();
    break;
  case PanelAction::DeleteCancel:
    if (deleteDeviceInfo.GetState() == DeleteDeviceInfo::State::ConfirmAndClose)
      deleteDeviceInfo.SetState(DeleteDeviceInfo::State::Hidden);
    else if (deleteDeviceInfo.GetState() == DeleteDeviceInfo::State::ConfirmAndStay)
      deleteDeviceInfo.SetState(DeleteDeviceInfo::State::SelectDevice);
    break;
  case PanelAction::ScriptButton:
    engine.NextPlaybackLine();
    bScriptButtonShown = false;
    bRefresh = true;
    break;
  case PanelAction::Repaint:
  case PanelAction::SelectorNotice:
    bRefresh = true;
    break;
  case PanelAction::SelectorChoice:
    if (Message.IsType(AExpanderSelectorMessageType::nTypeId))
      SelectExpander(
          static_cast<unsigned>(static_cast<AExpanderSelectorMessageType const&>(Message).nIndex));
    bRefresh = true;
    break;
  default: // the learn panel's buttons, unit clicks, sliders and anything unknown
    break;
  }
}

void WirelessMonitor::SendSettingsOfOwner(IBaseControl* pOwner) {
  // The owner is the drawing instance that passed its device's button on; only a listed
  // instance is trusted with a command.
  for (int i = 0; i < instances.Count(); i++) {
    auto* pInstance = static_cast<WirelessDeviceDrawingInstance*>(instances[i]);
    if (pInstance != nullptr && static_cast<IBaseControl*>(pInstance) == pOwner) {
      SendDeviceSettings(pInstance);
      break;
    }
  }
}

void WirelessMonitor::ConfirmDelete() {
  deleteDeviceInfo.SetState(deleteDeviceInfo.GetState() == DeleteDeviceInfo::State::ConfirmAndClose
                                ? DeleteDeviceInfo::State::Hidden
                                : DeleteDeviceInfo::State::SelectDevice);
  UnitStatus* pNewest = pDeleteCandidate != nullptr ? pDeleteCandidate->NewestStatus() : nullptr;
  if (pNewest != nullptr && (pNewest->IsDevice() || pNewest->IsKeyfob()))
    // Not queued, the device stays learnt and the matrix goes on showing it so.
    (void)engine.SendDelete(pNewest->GetIndex());
}

void WirelessMonitor::DisableDeviceCommands() {
  SetToolbarImage(ToolbarButton::DeviceAttributes, HiddenImage);
  SetToolbarImage(ToolbarButton::Learn, HiddenImage);
  SetToolbarImage(ToolbarButton::Delete, HiddenImage);
  if (addDeviceInfo.bShown) {
    addDeviceInfo.SetState(AddDeviceInfo::State::Hidden);
    bFullRedraw = true;
  }
  if (deleteDeviceInfo.bShown) {
    deleteDeviceInfo.SetState(DeleteDeviceInfo::State::Hidden);
    bFullRedraw = true;
  }
  if (deviceAttributes.bShown) {
    deviceAttributes.SetState(DeviceAttributes::State::Hidden);
    bFullRedraw = true;
  }
}

void WirelessMonitor::ShowViewCommands() {
  if (viewBlend.nView == WindowView::Matrix) {
    ShowDeviceCommands();
    return;
  }
  // A mode whose button is gone would still act on the next click on a unit.
  if (mode == FrameMode::Learn || mode == FrameMode::Delete || mode == FrameMode::DeviceAttributes)
    SetMode(FrameMode::None);
  DisableDeviceCommands();
}

void WirelessMonitor::CloseDeviceBoxes() {
  addDeviceInfo.SetState(AddDeviceInfo::State::Hidden);
  deleteDeviceInfo.SetState(DeleteDeviceInfo::State::Hidden);
  deviceAttributes.SetState(DeviceAttributes::State::Hidden);
}

void WirelessMonitor::ClearSelection() {
  for (int i = 0; i < instances.Count(); i++) {
    auto* pInstance = static_cast<WirelessDeviceDrawingInstance*>(instances[i]);
    if (pInstance == nullptr)
      continue;
    pInstance->SetSelected(false);
    pInstance->SetFlashing(false);
  }
}

void WirelessMonitor::ShowErrorBox(const wxString& Text) {
  if (IsShown() && !bPlaced) {
    heldErrorBoxes.push_back(Text);
    return;
  }
  const wxString Caption = Translate("Error");
  if (pShowErrorBox != nullptr)
    pShowErrorBox(Text, Caption);
  else
    wxMessageBox(Text, Caption, wxOK | wxICON_ERROR, this);
}

void WirelessMonitor::ShowHeldErrorBoxes() {
  std::vector<wxString> Held;
  Held.swap(heldErrorBoxes);
  for (const wxString& Text : Held)
    ShowErrorBox(Text);
}

void WirelessMonitor::FollowEngineStop() {
  // Otherwise the toolbar would go on offering to disconnect.
  if (toolbar.Image(ToolbarButton::Connect) != ImageDisconnectButtonOver || IsConnectedOrPlaying())
    return;
  if (bPlayingBack)
    EndPlayback();
  else
    Disconnect();
}

void WirelessMonitor::EndPlayback() {
  // Closing reports the fresh panel of no connection, which would clear the units at once: the
  // report is not taken, and the picture stays until the next connection replaces it.
  CommsReceiver* pReceiver = engine.GetReceiver();
  engine.SetReceiver(nullptr);
  engine.Close();
  engine.SetReceiver(pReceiver);
  LeaveConnectedState();
  bPlaybackPictureKept = true;
  RecountUnits();
  TellPlaybackFinished();
}

void WirelessMonitor::LeaveConnectedState() {
  engine.StopRecording();
  SetMode(FrameMode::None);
  toolbar.EndPress();
  nRxLitSegments = 0;
  nTxLitSegments = 0;
  walkTestTimer.SetState(WalkTestTimer::State::Hidden);
  deviceAttributes.SetState(DeviceAttributes::State::Hidden);
  bScriptButtonShown = false;
  bPlaybackHeld = bPlayingBack = false;
  ShowDisconnectedToolbar();
  bRecordOnConnect = false;
  bFullRedraw = true;
}

void WirelessMonitor::TellPlaybackFinished() {
  SetBanner(Translate("Playback finished"), 0, PlaybackFinishedBannerMs);
}

void WirelessMonitor::ClearPanelModel() {
  panelInfo.Copy(PanelInfo());
  expanderInfo.panelInfo.Copy(PanelInfo());
  broadcastProgress.nDeviceSlots = PanelInfo::MaxDeviceSlots;
  ClearModel();
}

void WirelessMonitor::ForgetPlaybackPicture() {
  if (!bPlaybackPictureKept)
    return;
  bPlaybackPictureKept = false;
  ClearPanelModel();
}

namespace {

// What a playback file that could not be opened was, as a paragraph below the connect error,
// which alone would send the user to check cables for a file name typed wrong.  Empty when the
// failure was not a playback file's.
wxString PlaybackOpenReason(const AString& Uri, int nError) {
  if (nError == 0)
    return wxString();
  AString Scheme;
  AString Path;
  AStdUri::SplitUri(Uri.pText, Scheme, Path);
  const bool bMissing = nError == ENOENT || nError == ENOTDIR;
  wxString Reason = bMissing ? Translate("The playback file %s was not found.")
                             : Translate("The playback file %s cannot be read.");
  Reason.Replace("%s", ShownText(Path, ShownCut::InMiddle), false);
  return "\n\n" + Reason;
}

// Why a serial port did not open, as a paragraph below the connect error: a missing adapter,
// a port the user may not open and one another program holds each need something else done.
// Empty when the failure was not a serial port's.
wxString SerialOpenReason(const AString& Uri, int nError) {
  AString Scheme;
  AString Rest;
  AStdUri::SplitUri(Uri.pText, Scheme, Rest);
  if (nError == 0 || Scheme != "serial")
    return wxString();
  AString Device = AStdUri::SerialDevice(Uri.pText);
  if (Device.nLength == 0) {
    // A port name the channel refused: the user sees it as it was given.
    AString Scheme;
    AString Rest;
    AStdUri::SplitUri(Uri.pText, Scheme, Rest);
    const int nColon = Rest.FindChar(':');
    Device = nColon < 0 ? Rest : Rest.Left(nColon);
  }
  return "\n\n" + SerialPortProblem(Device, nError);
}

// Why a TCP connection was not made, as a line of its own below the connect error, naming the
// address as the user gave it: a wrong address, a panel that is off and a network that does
// not reach it each need something else checked.  Empty when the failure was not a TCP
// connection's.
wxString TcpConnectReason(const AString& Uri, int nError, uint32_t nTimeoutMs) {
  AString Scheme;
  AString Address;
  AStdUri::SplitUri(Uri.pText, Scheme, Address);
  if (nError == 0 || Scheme != "tcp")
    return wxString();
  wxString Reason;
  switch (nError) {
  case ECONNREFUSED:
    Reason = Translate("%s refused the connection.");
    break;
  case ETIMEDOUT:
    Reason = Translate("%s did not answer within %u seconds.");
    Reason.Replace("%u", wxString::Format("%u", (nTimeoutMs + 999) / 1000), false);
    break;
  case EHOSTUNREACH:
  case ENETUNREACH:
    Reason = Translate("There is no route to %s.");
    break;
  case SocketSet::HostNotFoundError:
    Reason = Translate("The host name of %s was not found.");
    break;
  case SocketSet::NoHostError:
    return "\n\n" + Translate("No host was given to connect to.");
  default:
    Reason = Translate("%s cannot be reached:") + " " + wxString::FromUTF8(strerror(nError));
    break;
  }
  Reason.Replace("%s", ShownText(Address, ShownCut::InMiddle), false);
  return "\n\n" + Reason;
}

} // namespace

void WirelessMonitor::ShowConnectFailure(const AString& Uri) {
  // The name is put in by replacement, so a translation cannot turn the text into a format.
  wxString Text = Translate(
      "Unable to connect to %s!\n\nPlease check connection settings\nand physical connections.");
  Text.Replace("%s", ShownText(DeviceTypeTable::Get(0).names[0]), false);
  Text += PlaybackOpenReason(Uri, engine.GetPlaybackOpenError());
  Text += SerialOpenReason(Uri, engine.GetChannelOpenError());
  const auto* pSockets =
      reinterpret_cast<const SocketSet*>(engine.channel.GetOption("socketserver", 0));
  Text += TcpConnectReason(Uri, engine.GetChannelOpenError(),
                           pSockets != nullptr ? pSockets->GetConnectTimeout()
                                               : SocketSet::ConnectTimeoutMs);
  ShowErrorBox(Text);
}

bool WirelessMonitor::Connect(const AString& Uri) {
  // A connect still being made gives way to the one asked for now.
  if (engine.IsConnecting())
    engine.Close();
  connectingUri.Clear();
  engine.StopRecording();
  if (!engine.Connect(Uri, false)) {
    ShowConnectFailure(Uri);
    return false;
  }
  if (engine.IsConnecting()) {
    // The toolbar, the recording and the rules wait for the connection; the information
    // line says that it is being made.
    connectingUri = Uri;
    bFullRedraw = true;
    bRefresh = true;
    return true;
  }
  EnterConnectedState();
  return true;
}

void WirelessMonitor::OnConnectFinished(CommsEngine* pEngine, bool bMade) {
  (void)pEngine;
  const AString Uri = connectingUri;
  connectingUri.Clear();
  bFullRedraw = true;
  bRefresh = true;
  if (bMade) {
    EnterConnectedState();
    return;
  }
  // The box runs its own loop inside the main timer: the line that said the connection was
  // being made goes first.
  Refresh(false);
  Update();
  ShowConnectFailure(Uri);
}

void WirelessMonitor::EnterConnectedState() {
  const AString Rules = ReadSetting(AppSettings::DeviceRulesFile).DeQuotify();
  if (Rules.nLength > 0)
    engine.ReadRulesFile(Rules, true);
  ForgetPlaybackPicture();
  SetToolbarImage(ToolbarButton::Connect, ImageDisconnectButtonOver);
  ShowViewCommands();
  bPlayingBack = engine.IsPlaying();
  bPlaybackHeld = false;
  // The engine records into the "recfile" setting's file on its own; the caption names it as
  // it names a dated recording, and blinks from now.
  if (engine.IsRecording()) {
    recordingFileName = engine.recordingPath.FileName();
    nRecordStartTick = nRecordElapsed = GetTickCount();
  }
  linkMatrix.Reset(true);
  if (linkMatrix.bChanged)
    bRefresh = true;
  RecountUnits();
  CloseDeviceBoxes();
  ClearSelection();
  bFullRedraw = true;
}

void WirelessMonitor::Disconnect() {
  connectingUri.Clear();
  engine.Close();
  LeaveConnectedState();
  bPlaybackPictureKept = false;
  ClearPanelModel();
  RecountUnits();
  LayoutDrawingArea();
}

void WirelessMonitor::ShowConnectionDialog() {
  ConnectionHelper* pDialog = new ConnectionHelper(this);
  const int nResult =
      pRunConnectionDialog != nullptr ? pRunConnectionDialog(*pDialog) : pDialog->ShowModal();
  toolbar.TranslateLabels();
  if (nResult == wxID_OK) {
    Connect(pDialog->uri);
    bRecordOnConnect = pDialog->bControlDown;
  }
  pDialog->Destroy();
}

void WirelessMonitor::ConnectAtStartup() {
  RestoreWindowState();
  if (uri.nLength > 0)
    Connect(uri);
  else
    ShowConnectionDialog();
}

void WirelessMonitor::StartLearn(unsigned nUnitIndex) {
  if (bDeviceCommandsDisabled) {
    SetBanner(Translate("Cannot Learn Device"), 0, 5000);
    return;
  }
  // The banner asks for the device only when the learn has gone out: a slot the panel has no
  // room for, or a connection that takes no command, is refused as a locked one is.
  if (engine.SendLearn(nUnitIndex) == nullptr) {
    SetBanner(Translate("Cannot Learn Device"), 0, 5000);
    return;
  }
  SetBanner(Translate("Power-Up Device"), 0, 5000);
}

void WirelessMonitor::ConfirmWalkTest() {
  // The row holds the time to the command's one byte rather than letting it wrap round to a
  // short (or zero) test.
  const auto nTime = static_cast<uint8_t>(ReadSettingInt64(AppSettings::WalkTestTime));
  // A connection that takes no command (a playback) queues nothing: the panel would say it is
  // entering a walk test that the expander never reports, so it is refused as a learn is.
  const bool bQueued = engine.SendWalkTest(nTime) != nullptr;
  walkTestTimer.SetState(bQueued ? WalkTestTimer::State::Entering : WalkTestTimer::State::Hidden);
  SetMode(FrameMode::None);
  if (!bQueued)
    SetBanner(Translate("Cannot Enter Walk Test"), 0, 5000);
  bFullRedraw = true;
}

void WirelessMonitor::ApplyAttributes(int nValue, bool bBroadcast) {
  for (int i = 0; i < instances.Count(); i++) {
    auto* pInstance = static_cast<WirelessDeviceDrawingInstance*>(instances[i]);
    if (pInstance == nullptr)
      continue;
    pInstance->SetFlashing(pInstance->bSelected);
    pInstance->bReplyPending = pInstance->bSelected;
    if (pInstance->bSelected && pInstance->pUnit != nullptr)
      // Not queued, the instance stops waiting at its unit's next status (ClearReplyPending).
      (void)engine.SendSetAttributes(static_cast<unsigned>(pInstance->pUnit->nUnitNumber),
                                     static_cast<uint8_t>(nValue));
  }
  if (bBroadcast)
    engine.StartBroadcast();
}

void WirelessMonitor::SendDeviceSettings(WirelessDeviceDrawingInstance* pInstance) {
  if (pInstance == nullptr || pInstance->pUnit == nullptr)
    return;
  // The pending choices live on the device units; the expander has none.
  WirelessDevice* pDevice = nullptr;
  for (WirelessDevice& Device : devices)
    if (static_cast<WirelessUnit*>(&Device) == pInstance->pUnit)
      pDevice = &Device;
  UnitStatus* pNewest = pInstance->NewestStatus();
  if (pDevice == nullptr || pNewest == nullptr)
    return;
  const unsigned nUnit = static_cast<unsigned>(pDevice->nUnitNumber);
  if (pNewest->IsDevice()) {
    if (pDevice->bAttributesPending) {
      pInstance->SetFlashing(true);
      pInstance->bReplyPending = true;
      (void)engine.SendSetAttributes(nUnit, pDevice->nPendingAttributes);
    }
    if (pDevice->bModePending) {
      pInstance->SetFlashing(true);
      pInstance->bReplyPending = true;
      (void)engine.SendSetMode(nUnit, pDevice->nPendingMode);
      engine.StartBroadcast();
    }
  } else if (pNewest->IsKeyfob()) {
    if (pDevice->bAttributesPending)
      (void)engine.SendCommandT(pDevice->nPendingAttributes); // nothing waits for its answer
  }
}

void WirelessMonitor::SelectExpander(unsigned nIndex) {
  if (!panelInfo.bExtended || nIndex >= panelInfo.nExpanders || !IsConnectedOrPlaying())
    return;
  ClearModel();
  engine.SelectExpander(nIndex);
}

void WirelessMonitor::UpdateWalkTest(unsigned nTime, uint32_t nRemaining) {
  walkTestTimer.nRemaining = nRemaining;
  if (panelInfo.bExtended)
    return;
  if (walkTestTimer.GetState() == WalkTestTimer::State::Hidden &&
      toolbar.Image(ToolbarButton::WalkTest) != ImageWalkingButtonOver) {
    SetToolbarImage(ToolbarButton::WalkTest, ImageWalkingButtonOver);
    SetMode(FrameMode::None);
    bFullRedraw = true;
  }
  if (nTime != 0 && toolbar.Image(ToolbarButton::WalkTest) != ImageWalkingButtonCrossedOutOver) {
    SetToolbarImage(ToolbarButton::WalkTest, ImageWalkingButtonCrossedOutOver);
    bFullRedraw = true;
  }
  if (walkTestTimer.GetState() == WalkTestTimer::State::Entering && nTime != 0) {
    walkTestTimer.SetState(WalkTestTimer::State::Enabled);
    SetToolbarImage(ToolbarButton::WalkTest, ImageWalkingButtonCrossedOutOver);
    bFullRedraw = true;
  } else if (walkTestTimer.GetState() == WalkTestTimer::State::Enabled && nTime == 0) {
    walkTestTimer.SetState(WalkTestTimer::State::Leaving);
    bFullRedraw = true;
  }
  if (walkTestTimer.SetTime(nTime)) {
    SetToolbarImage(ToolbarButton::WalkTest, ImageWalkingButtonCrossedOutOver);
    bFullRedraw = true;
  }
}

WirelessDeviceDrawingInstance* WirelessMonitor::FindInstanceAt(const wxPoint& Point) {
  if (!IsConnectedOrPlaying())
    return nullptr;
  WirelessDeviceDrawingInstance* pBest = nullptr;
  double Best = 1e30;
  for (int i = 0; i < instances.Count(); i++) {
    auto* pInstance = static_cast<WirelessDeviceDrawingInstance*>(instances[i]);
    if (pInstance == nullptr || pInstance->pUnit == nullptr)
      continue;
    if (!engine.IsValidUnit(static_cast<unsigned>(pInstance->pUnit->nUnitNumber)) ||
        !pInstance->IsSelectable(viewBlend.nSettledView) || !pInstance->hitRect.Contains(Point))
      continue;
    if (pInstance->nDisplayKind == WirelessDeviceDrawingInstance::ShowPanel) {
      Best = 0.0;
      pBest = pInstance;
      continue;
    }
    const double dx = Point.x - pInstance->screenPoint.x;
    const double dy = Point.y - pInstance->screenPoint.y;
    const double Distance = dx * dx + dy * dy;
    if (Distance <= Best) {
      Best = Distance;
      pBest = pInstance;
    }
  }
  return pBest;
}

WirelessDeviceDrawingInstance* WirelessMonitor::CreateInstance(WirelessUnit* pUnit, bool bPrimary) {
  auto* pInstance = new WirelessDeviceDrawingInstance(pUnit, bPrimary);
  instances.Append(pInstance);
  const struct {
    PointEvent& event;
    PointEvent::Callback pCallback;
  } Forwarders[] = {
      {instanceMotionEvent, WirelessDeviceDrawingInstance::MotionForwarder},
      {instanceLeftUpEvent, WirelessDeviceDrawingInstance::LeftUpForwarder},
      {instanceLeftDownEvent, WirelessDeviceDrawingInstance::LeftDownForwarder},
  };
  for (const auto& f : Forwarders)
    if (!f.event.IsSubscribed(f.pCallback, pInstance))
      f.event.Subscribe(f.pCallback, pInstance);
  pInstance->AddListener(OnPanelMessageForwarder, this);
  pInstance->SetUnitAttributesSetMessageId(ActionId(PanelAction::UnitAttributesSet));
  pInstance->SetRepaintMessageId(ActionId(PanelAction::Repaint));
  pInstance->SetUnitClickMessageId(ActionId(PanelAction::UnitClick));
  SortInstances();
  return pInstance;
}

void WirelessMonitor::RemoveInstance(WirelessDeviceDrawingInstance* pInstance) {
  if (pInstance == nullptr)
    return;
  instanceMotionEvent.Unsubscribe(WirelessDeviceDrawingInstance::MotionForwarder, pInstance);
  instanceLeftUpEvent.Unsubscribe(WirelessDeviceDrawingInstance::LeftUpForwarder, pInstance);
  instanceLeftDownEvent.Unsubscribe(WirelessDeviceDrawingInstance::LeftDownForwarder, pInstance);
  // Nothing the window keeps may go on referring to the instance.
  if (pHoveredInstance == pInstance)
    pHoveredInstance = nullptr;
  if (pPressedInstance == pInstance)
    pPressedInstance = nullptr;
  if (pDeleteCandidate == pInstance)
    pDeleteCandidate = nullptr;
  for (auto& Row : matrixCells)
    for (auto*& pCell : Row)
      if (pCell == pInstance)
        pCell = nullptr;
  instances.Remove(pInstance);
  delete pInstance;
}

void WirelessMonitor::RunToolbarAction(ToolbarButton nButton) {
  switch (nButton) {
  case ToolbarButton::MatrixView:
    CloseDeviceBoxes();
    ClearSelection();
    SetView(WindowView::Matrix);
    SetMode(FrameMode::None);
    break;
  case ToolbarButton::NetworkView:
    CloseDeviceBoxes();
    ClearSelection();
    SetView(WindowView::Network);
    SetMode(FrameMode::None);
    break;
  case ToolbarButton::DeviceAttributes:
    CloseDeviceBoxes();
    ClearSelection();
    SetMode(mode == FrameMode::DeviceAttributes ? FrameMode::None : FrameMode::DeviceAttributes);
    bFullRedraw = true;
    break;
  case ToolbarButton::Connect:
    if (toolbar.Image(ToolbarButton::Connect) == ImageDisconnectButtonOver)
      Disconnect();
    else
      ShowConnectionDialog();
    break;
  case ToolbarButton::Learn:
    ToggleLearnMode();
    break;
  case ToolbarButton::Delete:
    ToggleDeleteMode();
    break;
  case ToolbarButton::WalkTest:
    StepWalkTest();
    break;
  case ToolbarButton::View3D:
    Set3DView(!b3D);
    SetMode(FrameMode::None);
    break;
  case ToolbarButton::Help:
    SetMode(mode == FrameMode::Help ? FrameMode::None : FrameMode::Help);
    break;
  default: // the confirm and cancel buttons are never shown
    break;
  }
}

void WirelessMonitor::ToggleLearnMode() {
  CloseDeviceBoxes();
  ClearSelection();
  if (mode == FrameMode::Learn || viewBlend.nView != WindowView::Matrix) {
    SetMode(FrameMode::None);
  } else {
    SetMode(FrameMode::Learn);
    addDeviceInfo.SetState(AddDeviceInfo::State::SelectDevice);
  }
  bFullRedraw = true;
}

void WirelessMonitor::ToggleDeleteMode() {
  CloseDeviceBoxes();
  ClearSelection();
  if (mode == FrameMode::Delete) {
    deleteDeviceInfo.SetState(DeleteDeviceInfo::State::Hidden);
    SetMode(FrameMode::None);
  } else {
    SetMode(FrameMode::Delete);
    deleteDeviceInfo.SetState(DeleteDeviceInfo::State::SelectDevice);
  }
  bFullRedraw = true;
}

void WirelessMonitor::StepWalkTest() {
  switch (walkTestTimer.GetState()) {
  case WalkTestTimer::State::Hidden:
    walkTestTimer.SetState(WalkTestTimer::State::Confirm);
    SetToolbarImage(ToolbarButton::WalkTest, ImageWalkingButtonOver);
    bFullRedraw = true;
    break;
  case WalkTestTimer::State::Confirm:
    walkTestTimer.SetState(WalkTestTimer::State::Hidden);
    break;
  case WalkTestTimer::State::Enabled:
    // Not queued, the panel says it is leaving until the walk test ends by its own time.
    (void)engine.SendWalkTest(0);
    walkTestTimer.SetState(WalkTestTimer::State::Leaving);
    break;
  default:
    break;
  }
  if (mode == FrameMode::WalkTest) {
    SetMode(FrameMode::None);
    SetToolbarImage(ToolbarButton::WalkTest, ImageWalkingButtonOver);
  } else {
    SetMode(FrameMode::WalkTest);
  }
  bFullRedraw = true;
}

void WirelessMonitor::SetBanner(const wxString& Text, int nKind, unsigned nTimeout) {
  bannerText = ShownText(Text);
  nBannerKind = nKind;
  nBannerTimeout = nTimeout;
  nBannerStartTick = GetTickCount();
  bRefresh = true;
}
