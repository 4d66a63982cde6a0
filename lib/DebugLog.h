#pragma once
// Where the diagnostics go.  DebugPrint hands every message here, whole.
//
// By default the messages are appended to a log file in the user's state folder:
// $XDG_STATE_HOME/quillmar-monitor/quillmar-monitor.log, with ~/.local/state standing in for
// XDG_STATE_HOME when it is unset, empty or not an absolute path.  The missing folders are
// made (mode 0700, the home folder itself never).  In the file every line begins with the local
// time it was begun at, to the millisecond ("2026-05-01 10:36:12.345 "), and each run of the
// program begins with a line naming the program, its version and its process.
//
// The file holds at most DIAGNOSTICS_LOG_LIMIT bytes: a message that would take it past that
// first turns it into quillmar-monitor.log.1, replacing the older one, and begins a new file.
// When that rename fails (the older file's place is taken by a folder, the folder is read-only)
// the file is emptied and begins again instead, so it never grows past its bound.
//
// Only a regular file is written.  Whatever else is found at the log's place (a FIFO, which
// would hold the open or the writes for as long as its reader likes; a symbolic link, which
// would have the messages appended to whatever it names; a device) is left alone, and the run
// goes without its log.
//
// With the environment variable QM_DEBUG set to anything but "" or "0" the messages go to
// standard error instead, unchanged, as a developer or a test wants them.
//
// A log that cannot be made or written loses its messages quietly: nothing reaches standard
// error either, and the program goes on.  The choice is made at the first message (or at
// BeginDiagnostics) and kept for the run.  Safe to call from several threads.

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int64_t DIAGNOSTICS_LOG_LIMIT = 1024 * 1024;

// Chooses where the diagnostics go, as the first message would, so that the run's first line
// in the log carries the time the program started.  Does nothing once the choice is made.
void BeginDiagnostics();

// Writes one message to the diagnostics.
void WriteDiagnostics(const char* pText, size_t nLength);

// True when QM_DEBUG asks for the diagnostics on standard error.
bool DiagnosticsOnStandardError();

// The log file's path as the environment gives it now, or empty when there is no home folder
// to put it in.
std::string DiagnosticsLogPath();

// Closes the log, if one is open, so that the next message chooses its way again from the
// environment and begins a new run in the log.  For tests.
void RestartDiagnostics();
