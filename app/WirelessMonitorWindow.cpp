// The window's remembered place on the screen, dated recordings of the connection and the help
// document.

#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/log.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include "app/AppSettings.h"
#include "app/WirelessMonitor.h"
#include "app/WindowPlacement.h"
#include "lib/SettingsFile.h"
#include "lib/misc.h"
#include "toolkit/ShownText.h"
#include "toolkit/Translation.h"

void WirelessMonitor::RestoreWindowState() {
  if (ReadSettingFlag(AppSettings::WindowMaximized)) {
    // A window maximised before the window manager has put it on the screen at its own size
    // has no normal rectangle to go back to: un-maximised, it would shrink to its minimum
    // size. It is maximised once it has been placed (MarkPlaced), and until then neither the
    // flags nor the rectangle are written, so that the saved values outlive the sizes the
    // window passes through on its way to the screen.
    bMaximizePending = true;
    if (bPlaced)
      CallAfter(&WirelessMonitor::ApplyPendingMaximize);
  } else {
    bWindowStateRestored = true;
  }
  if (FullScreenAllowed() && ReadSettingFlag(AppSettings::WindowFullScreen))
    ShowFullScreen(true, wxFULLSCREEN_ALL);
}

void WirelessMonitor::ApplyPendingMaximize() {
  if (!bMaximizePending)
    return;
  bMaximizePending = false;
  Maximize(true);
  bWindowStateRestored = true;
}

void WirelessMonitor::MarkPlaced() {
  if (bPlaced)
    return;
  bPlaced = true;
  placeTimer.Stop();
  if (bMaximizePending)
    CallAfter(&WirelessMonitor::ApplyPendingMaximize);
  if (!heldErrorBoxes.empty())
    CallAfter(&WirelessMonitor::ShowHeldErrorBoxes);
}

void WirelessMonitor::SaveWindowState() {
  if (!IsIconized() && !IsFullScreen() && !IsMaximized() && !bMaximizePending) {
    const wxPoint Pos = GetPosition();
    const wxSize Size = GetSize();
    WriteSettingInt(AppSettings::WindowLeft, Pos.x);
    WriteSettingInt(AppSettings::WindowTop, Pos.y);
    WriteSettingInt(AppSettings::WindowWidth, Size.x);
    WriteSettingInt(AppSettings::WindowHeight, Size.y);
  }
  if (bWindowStateRestored) {
    WriteSettingFlag(AppSettings::WindowMaximized, IsMaximized());
    WriteSettingFlag(AppSettings::WindowFullScreen, IsFullScreen());
  }
}

wxRect WirelessMonitor::GetDefaultWindowRect() {
  return wxRect(ReadSetting(AppSettings::WindowLeft).ToLong(),
                ReadSetting(AppSettings::WindowTop).ToLong(),
                ReadSetting(AppSettings::WindowWidth).ToLong(),
                ReadSetting(AppSettings::WindowHeight).ToLong());
}

wxRect WirelessMonitor::GetPlacedWindowRect() {
  std::vector<ScreenRect> WorkAreas;
  int nPrimary = 0;
  const unsigned nDisplays = wxDisplay::GetCount();
  for (unsigned i = 0; i < nDisplays; i++) {
    const wxDisplay Display(i);
    if (Display.IsPrimary())
      nPrimary = static_cast<int>(i);
    const wxRect Area = Display.GetClientArea();
    WorkAreas.push_back({Area.x, Area.y, Area.width, Area.height});
  }
  const wxRect Saved = GetDefaultWindowRect();
  const ScreenRect Placed =
      FitWindowRect({Saved.x, Saved.y, Saved.width, Saved.height}, WorkAreas, nPrimary);
  return wxRect(Placed.nLeft, Placed.nTop, Placed.nWidth, Placed.nHeight);
}

void WirelessMonitor::OnMaximize(wxMaximizeEvent& /*Event*/) {
  bFullRedraw = true;
  Refresh(false);
  SaveWindowState();
}

void WirelessMonitor::OnMove(wxMoveEvent& /*Event*/) {
  SaveWindowState();
}

void WirelessMonitor::OnSize(wxSizeEvent& /*Event*/) {
  bFullRedraw = true;
  // The canvas fills the client area at every size.
  pCanvas->SetSize(GetClientSize());
  UpdateLayout(GetClientSize());
  SaveWindowState();
  MarkPlacedAtRequestedSize();
}

void WirelessMonitor::OnShow(wxShowEvent& Event) {
  Event.Skip();
  if (!Event.IsShown() || bShown)
    return;
  bShown = true;
  MarkPlacedAtRequestedSize();
  if (!bPlaced)
    placeTimer.StartOnce(PlaceTimeoutMs);
}

void WirelessMonitor::MarkPlacedAtRequestedSize() {
  // Under a window manager the toolkit reports the show when the window goes on the screen,
  // before it has its size there, and the window then passes through sizes that are none of
  // its own (the smallest the toolkit makes, the minimum size) before the manager grants the
  // size it asked for. A maximise at one of those would leave it to go back to, so the
  // window counts as placed once it has its own size; with no manager to wait for, it has it
  // when it is shown. A manager that gives it another size of its own leaves that to the
  // time-out.
  if (bShown && GetSize() == requestedSize)
    MarkPlaced();
}

void WirelessMonitor::StartSystemRecording() {
  if (engine.IsRecording())
    return;
  const AString Folder = GetUserDocumentsDirectory();
  recordingStartTime.Now(false);

  AString Version;
  if (panelInfo.nVersionMajor == 0 && panelInfo.nVersionMinor == 0 && panelInfo.nVersionBuild == 0)
    Version = "Unknown";
  else
    Version = AString("%u.%u.%u")
                  .ReplacePlaceholder(panelInfo.nVersionMajor)
                  .ReplacePlaceholder(panelInfo.nVersionMinor)
                  .ReplacePlaceholder(panelInfo.nVersionBuild);
  const AString Expander = panelInfo.nDeviceSlots == 0
                               ? AString("RQ-W")
                               : AString("%uRQ-W").ReplacePlaceholder(panelInfo.nDeviceSlots);
  static const unsigned Frequencies[] = {868, 433, 866};
  // Codes beyond the table do not come from a panel; they fall back to the first band rather
  // than reading past it.
  const unsigned nMHz = Frequencies[panelInfo.nFrequency < 3 ? panelInfo.nFrequency : 0];
  const AString Frequency = AString("%uMHz").ReplacePlaceholder(static_cast<uint32_t>(nMHz));

  AString Name("Quillmar-System-");
  Name += Version;
  Name += "-";
  Name += Expander;
  Name += "-";
  Name += Frequency;
  Name += "-";
  Name += recordingStartTime.Format("%Y-%M-%D-%h-%m-%s");
  Name += ".txt";
  recordingFileName = Name;

  engine.StartRecording(CatPath(Folder, recordingFileName, ""));
  nRecordStartTick = nRecordElapsed = GetTickCount();
}

bool (*WirelessMonitor::pLaunchHelp)(const wxString& Address) = nullptr;

namespace {

const char HelpDocument[] = "/helpfiles/KRV208-2 Quillmar Monitor Help Files.pdf";

// The document's path is put in by replacement, so a translation cannot turn the text into a
// format; it is shown whole, for the user to open the document from it.
wxString WithPath(const char* pszText, const wxString& Path) {
  wxString Text = Translate(pszText);
  Text.Replace("%s", ShownPath(Path), false);
  return Text;
}

} // namespace

wxString WirelessMonitor::GetHelpAddress() {
  // The document's name holds spaces, and an installed program's folder may hold '#' or '%':
  // the address escapes them so that the viewer opens this file and no other.
  return wxFileSystem::FileNameToURL(wxFileName(wxGetCwd() + HelpDocument));
}

bool WirelessMonitor::OpenHelp() {
  const wxString Address = GetHelpAddress();
  // Without the help document there is nothing to show: a browser started on a missing file
  // would only show an error page of its own.
  const wxString Path = wxFileSystem::URLToFileName(Address).GetFullPath();
  if (!wxFileExists(Path)) {
    DebugPrint("No help document at '%s'\n", Path.utf8_str().data());
    ShowErrorBox(WithPath(wxTRANSLATE("The help document is missing:\n%s"), Path));
    return true;
  }
  bool bOpened = false;
  if (pLaunchHelp != nullptr) {
    bOpened = pLaunchHelp(Address);
  } else {
    // The toolkit's own report of a failed launch is an untranslated box about a URL and an
    // unrelated system error; the window says what happened in its own words instead.
    wxLogNull NoToolkitReport;
    bOpened = wxLaunchDefaultBrowser(Address, 0);
  }
  if (!bOpened) {
    DebugPrint("No viewer took the help document '%s'\n", Path.utf8_str().data());
    ShowErrorBox(WithPath(wxTRANSLATE("No program to show the help document was found.\n\n"
                                      "Please install a PDF viewer, or open the document "
                                      "yourself:\n%s"),
                          Path));
  }
  return true;
}
