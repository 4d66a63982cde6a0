// Placeholder bodies of the main window's operations that have not been written yet, so that
// the program links and runs.  Each area moves its bodies out of here into its own file.

#include <wx/dcclient.h>

#include "app/WirelessMonitor.h"
#include "comms/UnitStatus.h"
#include "lib/SettingsFile.h"
#include "lib/misc.h"
#include "toolkit/Translation.h"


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

}
