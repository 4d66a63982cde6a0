#pragma once
// Where the diagnostics go.  DebugPrint hands every message here, whole and unchanged.
//
// By default the messages are appended to a log file in the user's state folder:
// $XDG_STATE_HOME/quillmar-monitor/quillmar-monitor.log, with ~/.local/state standing in for
// XDG_STATE_HOME when it is unset, empty or not an absolute path.  The missing folders are
// made (mode 0700, the home folder itself never).  The file holds at most DIAGNOSTICS_LOG_LIMIT
// bytes: a message that would take it past that first turns it into quillmar-monitor.log.1,
// replacing the older one, and begins a new file.
//
// With the environment variable QM_DEBUG set to anything but "" or "0" the messages go to
// standard error instead, as a developer or a test wants them.
//
// A log that cannot be made or written loses its messages quietly: nothing reaches standard
// error either, and the program goes on.  The choice is made at the first message and kept for
// the run.  Safe to call from several threads.

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int64_t DIAGNOSTICS_LOG_LIMIT = 1024 * 1024;

// Writes one message to the diagnostics.
void WriteDiagnostics(const char* pText, size_t nLength);

// True when QM_DEBUG asks for the diagnostics on standard error.
bool DiagnosticsOnStandardError();

// The log file's path as the environment gives it now, or empty when there is no home folder
// to put it in.
std::string DiagnosticsLogPath();

// Closes the log, if one is open, so that the next message chooses its way again from the
// environment.  For tests.
void RestartDiagnostics();
