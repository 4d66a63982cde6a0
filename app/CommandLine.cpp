/*
 * Answers the help and version options on the stream the caller gives, and reports start-up
 * failures on standard error. A caller asks AnswerCommandLine first and opens the window only when
 * it returns -1. Both paths share the diagnostics module, one for the log's path, the other for
 * writing to it.
 */
#include "app/CommandLine.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "lib/DebugLog.h"
#include "lib/misc.h"

namespace {

// Must end with the QM_DEBUG entry: AnswerCommandLine prints the log's path right after it,
// indented by 18 spaces to line up with the descriptions.
const char* const HelpText =
    "Usage: quillmar-monitor [CONNECTION]\n"
    "       quillmar-monitor -h | --help | -V | --version\n"
    "\n"
    "Shows the wireless system of an intruder-alarm panel: its devices, keyfobs and\n"
    "expander, the radio mesh between them and their signals.\n"
    "\n"
    "CONNECTION is one of:\n"
    "  serial://COM1:baud19200          the first serial port (/dev/ttyS0)\n"
    "  serial:///dev/ttyUSB0:baud9600   a serial device by its path\n"
    "  tcp://HOST:PORT                  a panel or network adapter on the network\n"
    "  FILE                             a recording or a demonstration to play back\n"
    "Without one, the program connects as it did last time, or asks how to.\n"
    "\n"
    "Options:\n"
    "  -h, --help      show this text and end\n"
    "  -V, --version   show the version and end\n"
    "\n"
    "Environment:\n"
    "  QM_DEBUG        anything but 0 or empty writes the diagnostics to standard\n"
    "                  error instead of the log file\n";

} // namespace

const char* ProgramVersion() {
  return QM_VERSION;
}

int AnswerCommandLine(int argc, char** argv, FILE* pOut) {
  for (int i = 1; i < argc && argv[i] != nullptr; i++) {
    const bool bHelp = strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0;
    // Other arguments are passed over, so an option after a connection still counts.
    if (!bHelp && strcmp(argv[i], "--version") != 0 && strcmp(argv[i], "-V") != 0)
      continue;
    if (bHelp) {
      fputs(HelpText, pOut);
      const std::string sLog = DiagnosticsLogPath();
      if (!sLog.empty())
        fprintf(pOut, "                  %s\n", sLog.c_str());
    } else {
      fprintf(pOut, "Quillmar Monitor %s\n", ProgramVersion());
    }
    // A full disk or a closed output is said, as for any other command.
    if (fflush(pOut) != 0 || ferror(pOut)) {
      fprintf(stderr, "quillmar-monitor: cannot write to standard output: %s\n", strerror(errno));
      return 1;
    }
    return 0;
  }
  return -1;
}

// A null text is treated as empty. For "A\n\nB" standard error gets "quillmar-monitor: A" and then
// "  B".
void TellStartupFailure(const char* pszText) {
  const std::string sText = pszText != nullptr ? pszText : "";
  DebugPrint("%s\n", sText.c_str());
  if (DiagnosticsOnStandardError())
    return;
  std::string sShown = "quillmar-monitor: ";
  bool bFirst = true;
  size_t nStart = 0;
  while (nStart <= sText.size()) {
    size_t nEnd = sText.find('\n', nStart);
    if (nEnd == std::string::npos)
      nEnd = sText.size();
    if (nEnd > nStart) {
      sShown += bFirst ? "" : "  ";
      sShown.append(sText, nStart, nEnd - nStart);
      sShown += '\n';
      bFirst = false;
    }
    nStart = nEnd + 1;
  }
  // With no line to show, the prefix still needs its line end.
  if (bFirst)
    sShown += '\n';
  fputs(sShown.c_str(), stderr);
  fflush(stderr);
}
