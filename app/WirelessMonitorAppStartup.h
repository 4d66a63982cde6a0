#pragma once
// The program's start-up and exit, apart from its entry point so that tests can run them.
//
// StartWirelessMonitor prepares every process-wide service in a fixed order (socket set,
// application directory, PNG handler, language, skin, device types, state machines, images,
// unit drawing style, walk-test segments), creates and shows the main window, warns once about
// a small screen, connects and starts the timers.  From then on SIGTERM, SIGHUP and SIGINT
// (unless ignored when the program started) close the main window as the user would, and a
// lost X display writes the settings before the program ends.  StopWirelessMonitor releases
// what start-up loaded.  GUI thread only.

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <vector>

#include "lib/strsup.h"

class SocketSet;
class WirelessMonitor;
class wxWindow;

// The process-wide socket set, made on the first call and destroyed at process exit.
SocketSet* GetSocketSet();

// What start-up shows and asks of the system; tests replace them so that nothing waits on a
// modal dialog and no real folder is touched.
struct StartupHooks {
  // Shows a modal message box; null shows a wxMessageDialog.
  void (*pShowMessage)(wxWindow* pParent, const wxString& Text, const wxString& Caption,
                       long nStyle){nullptr};
  // The primary display's size; null asks the toolkit.
  wxSize (*pDisplaySize)(){nullptr};
  // Keep the application directory (and the current directory) as they are instead of
  // taking the executable's directory.
  bool bKeepApplicationDirectory{false};
};
// Null restores the defaults. The hooks are copied.
void SetStartupHooks(const StartupHooks* pHooks);

// The entry point keeps the arguments as the bytes the program was started with: the
// toolkit's own copy is converted by the locale, which drops a file name that is not valid
// in it (bytes that are not UTF-8) and may not convert back one that is (an umlaut under
// LANG=C).  The pointers must stay valid for the run.
void KeepCommandLineBytes(int argc, char** argv);
// The arguments after the program's name as bytes: the kept ones that the toolkit did not
// take as its own options, once start-up has paired them with argv; else argv's, converted
// to the locale's encoding.
std::vector<AString> CommandLineArguments(int argc, wxChar** argv);

// Until start-up begins, what the toolkit reports while it starts (an argument that does not
// convert in the locale, which the program reads as bytes all the same) goes to the
// diagnostics, not to the terminal; StartWirelessMonitor gives the toolkit its own reports back.
void ToolkitStartupReportsToDiagnostics();

// The start-up sequence; the window is stored in *ppWindow (null when start-up failed).  True
// keeps the program running.
bool StartWirelessMonitor(int argc, wxChar** argv, WirelessMonitor** ppWindow);
// The exit sequence: device images freed, locale released.
void StopWirelessMonitor();
