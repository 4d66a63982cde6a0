// Start-up and exit of the program, and the application object's two operations.

#include "app/WirelessMonitorAppStartup.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/event.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdint>
#include <cstring>

#include "app/AppSettings.h"
#include "app/CommandLine.h"
#include "app/WirelessMonitor.h"
#include "app/LostDisplay.h"
#include "app/WirelessMonitorApp.h"
#include "app/WirelessUnit.h"
#include "comms/CommsSettings.h"
#include "comms/DeviceStateMachine.h"
#include "comms/DeviceTypeTable.h"
#include "lib/DirList.h"
#include "lib/SettingsFile.h"
#include "lib/SocketSet.h"
#include "lib/StartupHeap.h"
#include "lib/StdUri.h"
#include "lib/misc.h"
#include "panels/WalkTestTimer.h"
#include "toolkit/FontWarmUp.h"
#include "toolkit/ImageStore.h"
#include "toolkit/ShownText.h"
#include "toolkit/Skin.h"
#include "toolkit/ToolkitSettings.h"
#include "toolkit/Translation.h"
#include "toolkit/WindowPosition.h"

namespace {

const char* const ProgramTitle = "Quillmar Monitor";

StartupHooks g_Hooks;
bool g_bStartupLog = false;

int g_nCommandLineBytes = 0;
char** g_pCommandLineBytes = nullptr;
bool g_bCommandLineMatched = false;
std::vector<AString> g_MatchedArguments;

void ShowMessage(wxWindow* pParent, const wxString& Text, const wxString& Caption, long nStyle) {
  if (g_Hooks.pShowMessage != nullptr) {
    g_Hooks.pShowMessage(pParent, Text, Caption, nStyle);
    return;
  }
  wxMessageDialog Dialog(pParent, Text, Caption, nStyle);
  Dialog.ShowModal();
}

wxSize DisplaySize() {
  if (g_Hooks.pDisplaySize != nullptr)
    return g_Hooks.pDisplaySize();
  return wxGetDisplaySize();
}

// The toolkit's own checks write to the diagnostics instead of opening a dialog.
void ReportToolkitAssert(const wxString& File, int nLine, const wxString& Function,
                         const wxString& Condition, const wxString& Message) {
  DebugPrint("%s:%d: %s: toolkit check failed: %s %s\n", File.utf8_str().data(), nLine,
             Function.utf8_str().data(), Condition.utf8_str().data(), Message.utf8_str().data());
}

// The toolkit's reports while it starts, each a line of the diagnostics.  An error then ends
// the start (no display to open, most often), so it goes to standard error as well.
class DiagnosticsLogTarget : public wxLog {
protected:
  void DoLogRecord(wxLogLevel nLevel, const wxString& Message,
                   const wxLogRecordInfo& Info) override {
    if (nLevel <= wxLOG_Error)
      TellStartupFailure(Message.utf8_str().data());
    else
      wxLog::DoLogRecord(nLevel, Message, Info);
  }
  void DoLogText(const wxString& Message) override {
    DebugPrint("%s\n", Message.utf8_str().data());
  }
};

// The executable's folder, without a trailing separator, becomes the current directory and
// the application directory.  Its name is taken as the bytes the system gives, not through
// the toolkit's text conversion, which loses a folder whose name does not fit the locale
// (an umlaut under LANG=C, bytes that are not UTF-8) and would leave the program without
// its tables, pictures and catalogs.
void UseExecutableDirectory() {
  SetApplicationDirectory(GetExecutableDirectory());
}

// Counts the modal dialogs that are open: under one, the main window can't be closed (the
// dialog's own loop holds it), so an ending signal takes another way.
class ModalDialogCount : public wxModalDialogHook {
public:
  int nOpen{0};

protected:
  int Enter(wxDialog* /*pDialog*/) override {
    nOpen++;
    return wxID_NONE;
  }
  void Exit(wxDialog* /*pDialog*/) override { nOpen--; }
};

ModalDialogCount* g_pModalDialogs = nullptr;

wxWeakRef<wxWindow>& MainWindow() {
  static wxWeakRef<wxWindow> Window;
  return Window;
}

// SIGTERM (a log-out or shut-down), SIGHUP (the terminal went) and SIGINT (Ctrl+C) end the
// program as closing its window does, so that the connection is closed and settings changed
// in the last seconds are written instead of lost.  The toolkit calls this from its event
// loop, not from inside the signal.
void EndOnSignal(int nSignal) {
  DebugPrint("Ending on signal %d (%s)\n", nSignal, strsignal(nSignal));
  // A second signal of the kind ends the program at once, so one that no longer answers can
  // still be ended.
  std::signal(nSignal, SIG_DFL);
  wxWindow* pWindow = MainWindow().get();
  if (pWindow != nullptr && (g_pModalDialogs == nullptr || g_pModalDialogs->nOpen == 0)) {
    pWindow->Close(true);
    return;
  }
  // Before the window or under a modal dialog: the settings are written here, and the signal
  // takes its default course.  A recording is flushed line by line and loses nothing.
  SaveSettingsNow();
  std::raise(nSignal);
}

void EndOnSignals() {
  if (wxTheApp == nullptr)
    return;
  if (g_pModalDialogs == nullptr) {
    g_pModalDialogs = new ModalDialogCount;
    g_pModalDialogs->Register();
  }
  for (int nSignal : {SIGTERM, SIGHUP, SIGINT}) {
    // A signal ignored by whoever started the program (nohup, a background job) stays
    // ignored.
    struct sigaction Old {};
    if (sigaction(nSignal, nullptr, &Old) == 0 && Old.sa_handler == SIG_IGN)
      continue;
    wxTheApp->SetSignalHandler(nSignal, EndOnSignal);
  }
}

} // namespace

SocketSet* GetSocketSet() {
  static SocketSet Set;
  return &Set;
}

void KeepCommandLineBytes(int argc, char** argv) {
  g_nCommandLineBytes = argv != nullptr ? argc : 0;
  g_pCommandLineBytes = argv;
  g_bCommandLineMatched = false;
}

// Pairs the kept arguments with the toolkit's copy, which is what is left of them once the
// toolkit has dropped those that do not convert in the locale and taken out its own options
// (such as --display=NAME): a kept argument that converts but is not the next one of the
// copy was such an option and is left out; one that does not convert stays, as bytes.  Runs
// before the language choice can change the locale the toolkit converted them by.
void MatchCommandLineBytes(int argc, wxChar** argv) {
  if (g_pCommandLineBytes == nullptr || g_bCommandLineMatched)
    return;
  g_bCommandLineMatched = true;
  g_MatchedArguments.clear();
  int nCopy = 1;
  for (int i = 1; i < g_nCommandLineBytes; i++) {
    const char* pszBytes = g_pCommandLineBytes[i] != nullptr ? g_pCommandLineBytes[i] : "";
    const wxWCharBuffer Wide = wxConvLocal.cMB2WC(pszBytes);
    if (Wide.data() != nullptr) {
      if (nCopy >= argc || argv[nCopy] == nullptr || wxString(Wide) != wxString(argv[nCopy]))
        continue;
      nCopy++;
    }
    g_MatchedArguments.emplace_back(pszBytes);
  }
}

std::vector<AString> CommandLineArguments(int argc, wxChar** argv) {
  MatchCommandLineBytes(argc, argv);
  if (g_bCommandLineMatched)
    return g_MatchedArguments;
  std::vector<AString> Arguments;
  for (int i = 1; i < argc; i++) {
    const wxString Arg = argv[i] != nullptr ? wxString(argv[i]) : wxString();
    const wxCharBuffer Bytes = Arg.mb_str(*wxConvCurrent);
    Arguments.emplace_back(Bytes.data() != nullptr ? Bytes.data() : "");
  }
  return Arguments;
}

void SetStartupHooks(const StartupHooks* pHooks) {
  g_Hooks = pHooks != nullptr ? *pHooks : StartupHooks();
}

void ToolkitStartupReportsToDiagnostics() {
  delete wxLog::SetActiveTarget(new DiagnosticsLogTarget);
  g_bStartupLog = true;
}

namespace {

// The process's reports, signals and display, before anything else is set up.
void TakeOverProcess(int argc, wxChar** argv) {
  // From here on the toolkit reports as it does by default.
  if (g_bStartupLog) {
    g_bStartupLog = false;
    delete wxLog::SetActiveTarget(nullptr);
  }
  MatchCommandLineBytes(argc, argv);
  wxSetAssertHandler(ReportToolkitAssert);
  // A write to a pipe or terminal whose reader has gone (a recording, the diagnostics, a
  // remote-control device) fails with EPIPE and is reported; it never ends the program.
  std::signal(SIGPIPE, SIG_IGN);
  EndOnSignals();
  // The toolkit has opened its display by now.
  EndOnLostDisplay();
}

// The socket set under its option, and the application directory as the current directory.
void SetUpProcessServices() {
  SocketSet* pSet = GetSocketSet();
  g_GlobalOptions.Insert("socketserver", reinterpret_cast<uintptr_t>(pSet));

  if (!g_Hooks.bKeepApplicationDirectory)
    UseExecutableDirectory();
}

// A failure that ends the start-up, before any window: standard error and the diagnostics
// have it as the box does, after what led to it.
void TellStartFailed(const wxString& Text, const wxString& Before = wxString()) {
  const wxString Told = Before.empty() ? Text : Before + "\n" + Text;
  TellStartupFailure(Told.utf8_str().data());
  ShowMessage(nullptr, Text, Translate("Error"), wxOK | wxICON_ERROR);
}

// The box before it named the picture and the folders searched; a terminal has them too.
void TellImagesFailed() {
  TellStartFailed(
      wxString::Format(Translate("Failed to load one or more images\n\n%s will now exit"),
                       ProgramTitle),
      GetImageFailureText());
}

// Whether Path names a file of the kind (S_IFREG, S_IFDIR); nothing is opened.
bool IsOfKind(const AString& Path, mode_t nKind) {
  struct stat Info {};
  return Path.nLength > 0 && stat(Path.pText, &Info) == 0 && (Info.st_mode & S_IFMT) == nKind;
}

// Whether the current directory (the program's own) holds the device type table or one of the
// picture folders.  A program copied away from its files (into ~/bin, say) has neither, and
// would only name the first picture it misses.
bool ProgramFilesFound() {
  if (IsOfKind(ReadSetting(CommsSettings::DeviceFile).Column(0, ";", 11).DeQuotify(), S_IFREG))
    return true;
  const AString Folders = ReadSetting(ToolkitSettings::IconDir);
  const int nFolders = Folders.CountColumns(";", 11);
  for (int i = 0; i < nFolders; i++)
    if (IsOfKind(Folders.Column(i, ";", 11).DeQuotify(), S_IFDIR))
      return true;
  return false;
}

void TellProgramFilesMissing() {
  // Filled by replacement: a translation cannot make the folder's name a format.
  wxString Text = Translate("%s cannot find its data files (device tables, pictures and "
                            "translations). It looked for them beside itself, in\n%s\n\nIt "
                            "runs from its build folder, or from an install made with "
                            "\"cmake --install\".");
  Text.Replace("%s", ProgramTitle, false);
  Text.Replace("%s", ShownText(GetWorkingDirectory(), ShownCut::InMiddle), false);
  TellStartFailed(Text);
}

// Creates and shows the main window, stored in *ppWindow unless that is null.
WirelessMonitor* OpenMainWindow(int argc, wxChar** argv, WirelessMonitor** ppWindow) {
  WirelessMonitor* pWindow = new WirelessMonitor(argc, argv);
  MainWindow() = pWindow;
  if (ppWindow != nullptr)
    *ppWindow = pWindow;
  pWindow->Show(true);
  // Under a window manager the window would otherwise open at the screen's corner, wherever
  // it was left.
  HoldRequestedPosition(*pWindow);
  if (wxTheApp != nullptr)
    wxTheApp->SetTopWindow(pWindow);
  return pWindow;
}

// Once, on a screen smaller than the window is laid out for.
void WarnAboutSmallScreen(WirelessMonitor* pWindow) {
  const wxSize Display = DisplaySize();
  if (Display.GetWidth() <= 799 || Display.GetHeight() <= 767) {
    if (!ReadSettingFlag(AppSettings::ShownScreenWarning)) {
      const wxString Text = wxString::Format(
          Translate("%s has been designed to run at\nresolutions of 1024x768 or larger.\n\nThe "
                    "display will be a little cramped and\ncertain operations will work "
                    "slightly\ndifferently at your resolution (%ux%u).\n\nYou will not be "
                    "bothered by this warning again."),
          ProgramTitle, static_cast<unsigned>(Display.GetWidth()),
          static_cast<unsigned>(Display.GetHeight()));
      ShowMessage(pWindow, Text, Translate("Warning"), wxOK);
      WriteSettingFlag(AppSettings::ShownScreenWarning, true);
    }
  }
}

} // namespace

bool StartWirelessMonitor(int argc, wxChar** argv, WirelessMonitor** ppWindow) {
  if (ppWindow != nullptr)
    *ppWindow = nullptr;
  TakeOverProcess(argc, argv);

  SetUpProcessServices();
  if (!ProgramFilesFound()) {
    TellProgramFilesMissing();
    return false;
  }

  AddPngHandler();
  // The user-interface images decode while the language and the tables are set up.
  ImageDecodingAhead Images;
  LanguageSelection(nullptr, false);
  // With the C library's locale in place, the font configuration loads while the skin, the
  // tables and the images are read.
  FontWarmUp Fonts;
  SkinSettings();
  DeviceTypeTable::Load();
  StateMachineRegistry::Get().ReadFile();

  if (!LoadAllImages()) {
    TellImagesFailed();
    return false;
  }

  Fonts.Wait();
  WirelessDevice::InitDrawingStyle();
  LoadWalkTestSegmentSettings();

  // No window of the program keeps its controls up to date through update events: the toolkit
  // need not send one to every window at each pass of the event loop.
  wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
  WirelessMonitor* pWindow = OpenMainWindow(argc, argv, ppWindow);

  WarnAboutSmallScreen(pWindow);

  pWindow->ConnectAtStartup();
  pWindow->StartTimers();
  return true;
}

void StopWirelessMonitor() {
  if (g_pModalDialogs != nullptr) {
    g_pModalDialogs->Unregister();
    delete g_pModalDialogs;
    g_pModalDialogs = nullptr;
  }
  FreeDeviceImages();
  ReleaseLocale();
}

bool WirelessMonitorApp::OnInit() {
  PrepareHeapForStartup();
  return StartWirelessMonitor(argc, argv, nullptr);
}

int WirelessMonitorApp::OnExit() {
  StopWirelessMonitor();
  return wxApp::OnExit();
}
