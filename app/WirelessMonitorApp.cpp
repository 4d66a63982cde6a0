// The program's entry point.

#include "app/WirelessMonitorApp.h"

#include "app/CommandLine.h"
#include "app/WirelessMonitorAppStartup.h"
#include "lib/DebugLog.h"

wxIMPLEMENT_APP_NO_MAIN(WirelessMonitorApp);

int main(int argc, char** argv) {
  // --help and --version answer without a display and without opening the window.
  const int nAnswered = AnswerCommandLine(argc, argv, stdout);
  if (nAnswered >= 0)
    return nAnswered;
  // The toolkit converts every argument to text by the locale and drops one that does not
  // convert, so the program's own path, when its folder's name is not valid in the locale
  // (bytes that are not UTF-8 under a UTF-8 locale), would vanish and move the connection
  // argument into its place.  The program's folder is read from the system, never from
  // this argument, so a plain name stands in for it.
  static char ProgramName[] = "quillmar-monitor";
  if (argc > 0)
    argv[0] = ProgramName;
  // The connection argument is read from these bytes, not from the toolkit's copy.
  KeepCommandLineBytes(argc, argv);
  // The run's first line in the log carries the time it started, not that of its first message.
  BeginDiagnostics();
  ToolkitStartupReportsToDiagnostics();
  return wxEntry(argc, argv);
}
