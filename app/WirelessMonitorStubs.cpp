// Placeholder bodies of the main window's operations that have not been written yet, so that
// the program links and runs.  Each area moves its bodies out of here into its own file.

#include <wx/dcclient.h>

#include "app/WirelessMonitor.h"
#include "comms/UnitStatus.h"
#include "lib/SettingsFile.h"
#include "lib/misc.h"
#include "toolkit/Translation.h"

// ==== Comms events ====

bool WirelessMonitor::OnStatus(CommsEngine* pEngine, UnitStatus* pStatus) {
  (void)pEngine;
  if (pStatus == nullptr)
    return false;
  const unsigned nIndex = pStatus->IsSystem() ? 0u : pStatus->GetIndex();
  WirelessUnit* pUnit = GetUnit(static_cast<int>(nIndex));
  if (pUnit == nullptr || !engine.IsValidUnit(static_cast<unsigned>(pUnit->nUnitNumber)))
    return false;
  pUnit->AddStatus(pStatus);
  bLayoutDirty = true;
  bRefresh = true;
  return true;
}

void WirelessMonitor::OnPlaybackEnded(CommsEngine* pEngine) {
  (void)pEngine;
  Disconnect();
}

void WirelessMonitor::OnConnectionLost(CommsEngine* pEngine) {
  (void)pEngine;
  Disconnect();
}

void WirelessMonitor::OnModeReply(CommsEngine* pEngine, unsigned nUnit) {
  (void)pEngine;
  ApplyUnitReply(nUnit, ModeReply);
}

void WirelessMonitor::OnAttributesReply(CommsEngine* pEngine, unsigned nUnit) {
  (void)pEngine;
  ApplyUnitReply(nUnit, AttributesReply);
}

void WirelessMonitor::OnPanelInfo(CommsEngine* pEngine, const PanelInfo* pInfo) {
  (void)pEngine;
  if (pInfo != nullptr)
    panelInfo.Copy(*pInfo);
  ClearModel();
  bFullRedraw = bRefresh = bLayoutDirty = true;
}

void WirelessMonitor::ApplyUnitReply(unsigned nUnit, ReplyKind nKind) {
  (void)nUnit;
  (void)nKind;
}

void WirelessMonitor::ClearModel() {
  engine.ResetClock();
  expander.ClearHistory();
  for (int k = 0; k < DeviceUnitCount; k++)
    devices[k].ClearHistory();

  auto* pSystem = new UnitStatus();
  pSystem->InitSystem(&panelInfo, engine.GetEngineClock(), UnitStatus::DefaultSystemPayload());
  expander.AddStatus(pSystem);
  for (int k = 0; k < DeviceUnitCount; k++) {
    const bool bDevice = k < 32;
    uint8_t Payload[UnitStatus::PayloadSize];
    const uint8_t* pDefault =
        bDevice ? UnitStatus::DefaultDevicePayload() : UnitStatus::DefaultKeyfobPayload();
    const size_t nLength =
        bDevice ? UnitStatus::DevicePayloadLength : UnitStatus::KeyfobPayloadLength;
    for (size_t i = 0; i < nLength; i++)
      Payload[i] = pDefault[i];
    Payload[0] = static_cast<uint8_t>(devices[k].nUnitNumber);
    auto* pRecord = new UnitStatus();
    if (bDevice)
      pRecord->InitDevice(&panelInfo, engine.GetEngineClock(), Payload);
    else
      pRecord->InitKeyfob(&panelInfo, engine.GetEngineClock(), Payload);
    devices[k].AddStatus(pRecord);
  }

  for (int i = 0; i < instances.Count(); i++) {
    auto* pInstance = static_cast<WirelessDeviceDrawingInstance*>(instances[i]);
    pInstance->SetOpen(false);
    pInstance->SetSelected(false);
    pInstance->SetHighlighted(false);
    pInstance->now = engine.GetEngineClock();
    pInstance->lastRender = engine.GetEngineClock();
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

void WirelessMonitor::RecountUnits() {}

// ==== Script and gestures ====

int WirelessMonitor::OnScriptCommand(CommsEngine* pEngine, const AString& Line) {
  (void)pEngine;
  // Only the end of a script is understood so far.
  if (Line.Words(0, 1, 11) == AString("quit")) {
    Close(false);
    return ScriptKeepLine;
  }
  return ScriptNotHandled;
}

void WirelessMonitor::OnGesture(const AString& Name) {
  (void)Name;
}

void WirelessMonitor::OnTilt(const TiltReading& Tilt) {
  (void)Tilt;
}

void WirelessMonitor::LoadGestures(const char* pszFileName) {
  (void)pszFileName;
}

// ==== Window state and recording ====

void WirelessMonitor::RestoreWindowState() {
  bWindowStateRestored = true;
}

void WirelessMonitor::SaveWindowState() {}

wxRect WirelessMonitor::GetDefaultWindowRect() {
  SettingsFile& User = GetUserSettings();
  return wxRect(User.Get(AString("windowleft"), AString("20")).ToLong(),
                User.Get(AString("windowtop"), AString("50")).ToLong(),
                User.Get(AString("windowwidth"), AString("1000")).ToLong(),
                User.Get(AString("windowheight"), AString("700")).ToLong());
}

void WirelessMonitor::OnMaximize(wxMaximizeEvent& Event) {
  (void)Event;
  bFullRedraw = true;
}

void WirelessMonitor::OnMove(wxMoveEvent& Event) {
  (void)Event;
}

void WirelessMonitor::OnSize(wxSizeEvent& Event) {
  (void)Event;
  bFullRedraw = true;
}

void WirelessMonitor::StartSystemRecording() {}

bool WirelessMonitor::OpenHelp() {
  return true;
}

// ==== Painting ====

void WirelessMonitor::OnPaint(wxPaintEvent& Event) {
  (void)Event;
  wxPaintDC Dc(this);
  bRefresh = false;
  bFullRedraw = false;
}

void WirelessMonitor::PaintBackground(const wxSize& Size) {
  (void)Size;
}

void WirelessMonitor::DrawNetworkLinks(wxDC& Dc) {
  (void)Dc;
}
