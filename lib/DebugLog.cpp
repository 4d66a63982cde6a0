#include "lib/DebugLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "lib/SettingsFile.h"
#include "lib/misc.h"

namespace {

const char* const ProgramTitle = "Quillmar Monitor";
const char* const LogFolderName = "quillmar-monitor";
const char* const LogFileName = "quillmar-monitor.log";

enum class Sink { Unchosen, StandardError, LogFile, Nowhere };

struct DiagnosticsState {
  std::mutex Lock;
  Sink eSink{Sink::Unchosen};
  int nFile{-1};
  std::string sPath;
  // The file's last byte ends a line: the next message's first byte gets a stamp.
  bool bAtLineStart{true};
  // The log was opened for this run and has not had its run line yet.
  bool bNewRun{false};
};

// Made on first use and never destroyed: a message written while the process exits, after
// the static objects have gone, still finds it.
DiagnosticsState& State() {
  static DiagnosticsState* pState = new DiagnosticsState;
  return *pState;
}

bool WriteAll(int nFile, const char* pText, size_t nLength) {
  while (nLength > 0) {
    const ssize_t n = write(nFile, pText, nLength);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    pText += n;
    nLength -= static_cast<size_t>(n);
  }
  return true;
}

// The log's folder, and the folder above it that must exist already rather than be made (the
// home folder; none for a state folder named by XDG_STATE_HOME).  Empty without a home.
struct LogPlace {
  std::string sFolder;
  std::string sKeep;
};

LogPlace StatePlace() {
  const char* pszState = getenv("XDG_STATE_HOME");
  // The base directory rules take only an absolute path; anything else counts as unset.
  if (pszState != nullptr && pszState[0] == '/')
    return {std::string(pszState) + "/" + LogFolderName, std::string()};
  const AString Home = GetHomeDirectory();
  if (Home.nLength == 0)
    return {};
  return {std::string(Home.pText) + "/.local/state/" + LogFolderName, std::string(Home.pText)};
}

bool IsDirectory(const std::string& sPath) {
  struct stat Info;
  return stat(sPath.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

// Makes the folder and each missing one above it, but never the home folder: a home that is
// missing (a mistyped HOME, a network home not mounted yet) is not made in its place.
bool MakeFolders(const std::string& sFolder, const std::string& sKeep) {
  if (IsDirectory(sFolder))
    return true;
  if (sFolder.empty() || sFolder == "/" || sFolder == sKeep)
    return false;
  const size_t nSlash = sFolder.find_last_of('/');
  if (nSlash != std::string::npos && nSlash > 0 && !MakeFolders(sFolder.substr(0, nSlash), sKeep))
    return false;
  return mkdir(sFolder.c_str(), 0700) == 0 || (errno == EEXIST && IsDirectory(sFolder));
}

int OpenLog(const std::string& sPath) {
  // Opened without waiting and without following a link at the log's own place; what the
  // descriptor names is then checked, not the path again.  Read as well as written, to see
  // whether the last run left its last line unfinished.
  const int nFile =
      open(sPath.c_str(),
           O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (nFile < 0)
    return -1;
  struct stat Info;
  if (fstat(nFile, &Info) != 0 || !S_ISREG(Info.st_mode)) {
    close(nFile);
    return -1;
  }
  return nFile;
}

// True when the file is empty or its last byte ends a line.
bool EndsAtLineStart(int nFile) {
  struct stat Info;
  if (fstat(nFile, &Info) != 0 || Info.st_size == 0)
    return true;
  char c = 0;
  return pread(nFile, &c, 1, Info.st_size - 1) == 1 && c == '\n';
}

// Opens the log for appending; Nowhere when it can't be had.
Sink OpenLogFile(DiagnosticsState& S) {
  const LogPlace Place = StatePlace();
  if (Place.sFolder.empty() || !MakeFolders(Place.sFolder, Place.sKeep))
    return Sink::Nowhere;
  S.sPath = Place.sFolder + "/" + LogFileName;
  S.nFile = OpenLog(S.sPath);
  if (S.nFile < 0)
    return Sink::Nowhere;
  S.bAtLineStart = EndsAtLineStart(S.nFile);
  S.bNewRun = true;
  return Sink::LogFile;
}

void Choose(DiagnosticsState& S) {
  if (S.eSink == Sink::Unchosen)
    S.eSink = DiagnosticsOnStandardError() ? Sink::StandardError : OpenLogFile(S);
}

// "2026-05-01 10:36:12.345 ": the local time now, as traces elsewhere write their times.
std::string TimeStamp() {
  const int64_t nMs = GetCalendarTimeMs();
  // Floor division, so that a time before 1970 (a test's clock) still has its milliseconds
  // in 0..999.
  int64_t nSeconds = nMs / 1000;
  int64_t nMilliseconds = nMs % 1000;
  if (nMilliseconds < 0) {
    nMilliseconds += 1000;
    nSeconds--;
  }
  const time_t t = static_cast<time_t>(nSeconds);
  struct tm Local {};
  if (localtime_r(&t, &Local) == nullptr)
    Local = tm{};
  char szStamp[64];
  snprintf(szStamp, sizeof(szStamp), "%04d-%02d-%02d %02d:%02d:%02d.%03d ", Local.tm_year + 1900,
           Local.tm_mon + 1, Local.tm_mday, Local.tm_hour, Local.tm_min, Local.tm_sec,
           static_cast<int>(nMilliseconds));
  return szStamp;
}

// What goes into the file for one message: the run's first line when the run has written
// nothing yet, then the message with the stamp in front of every line it begins.  A message
// that ends within a line leaves that line to the next message, which adds no stamp.
std::string Compose(const DiagnosticsState& S, const std::string& sStamp, const char* pText,
                    size_t nLength) {
  std::string sOut;
  bool bAtLineStart = S.bAtLineStart;
  if (S.bNewRun) {
    if (!bAtLineStart)
      sOut += '\n';
    sOut += sStamp + ProgramTitle + " " QM_VERSION " started, process " + std::to_string(getpid()) +
            "\n";
    bAtLineStart = true;
  }
  for (size_t i = 0; i < nLength; i++) {
    if (bAtLineStart)
      sOut += sStamp;
    sOut += pText[i];
    bAtLineStart = pText[i] == '\n';
  }
  return sOut;
}

// Before a text that would take the file past its limit, the file becomes the older one and a
// new file begins.  A file that is empty takes any text, so nothing is ever refused.  True when
// the file began again.
bool RotateIfFull(DiagnosticsState& S, size_t nLength) {
  struct stat Info;
  if (fstat(S.nFile, &Info) != 0 || Info.st_size == 0 ||
      Info.st_size + static_cast<int64_t>(nLength) <= DIAGNOSTICS_LOG_LIMIT)
    return false;
  S.bAtLineStart = true;
  if (rename(S.sPath.c_str(), (S.sPath + ".1").c_str()) == 0) {
    close(S.nFile);
    S.nFile = OpenLog(S.sPath);
    return true;
  }
  // The older file cannot be kept: this one begins again in place rather than grow without
  // end.  When even that fails, the run goes on without its log.
  const std::string sWhy = strerror(errno);
  if (ftruncate(S.nFile, 0) != 0) {
    close(S.nFile);
    S.nFile = -1;
    return true;
  }
  const std::string sNote = TimeStamp() + "The log could not be kept as " + LogFileName + ".1 (" +
                            sWhy + "): it begins again\n";
  WriteAll(S.nFile, sNote.data(), sNote.size());
  return true;
}

void WriteToLog(DiagnosticsState& S, const char* pText, size_t nLength) {
  if (S.nFile < 0)
    return;
  const std::string sStamp = TimeStamp();
  std::string sOut = Compose(S, sStamp, pText, nLength);
  // A file that began again begins with a line of its own.
  if (RotateIfFull(S, sOut.size()))
    sOut = Compose(S, sStamp, pText, nLength);
  // A full disk or a file that went away loses the message, nothing more.
  if (S.nFile < 0 || !WriteAll(S.nFile, sOut.data(), sOut.size()))
    return;
  S.bNewRun = false;
  if (!sOut.empty())
    S.bAtLineStart = sOut.back() == '\n';
}

} // namespace

void BeginDiagnostics() {
  DiagnosticsState& S = State();
  std::lock_guard<std::mutex> Guard(S.Lock);
  Choose(S);
  if (S.eSink == Sink::LogFile && S.bNewRun)
    WriteToLog(S, "", 0);
}

bool DiagnosticsOnStandardError() {
  const char* pszDebug = getenv("QM_DEBUG");
  return pszDebug != nullptr && pszDebug[0] != 0 && std::string(pszDebug) != "0";
}

std::string DiagnosticsLogPath() {
  const LogPlace Place = StatePlace();
  return Place.sFolder.empty() ? std::string() : Place.sFolder + "/" + LogFileName;
}

void WriteDiagnostics(const char* pText, size_t nLength) {
  DiagnosticsState& S = State();
  std::lock_guard<std::mutex> Guard(S.Lock);
  Choose(S);
  switch (S.eSink) {
  case Sink::StandardError:
    WriteAll(STDERR_FILENO, pText, nLength);
    return;
  case Sink::LogFile:
    WriteToLog(S, pText, nLength);
    return;
  case Sink::Unchosen:
  case Sink::Nowhere:
    return;
  }
}

void RestartDiagnostics() {
  DiagnosticsState& S = State();
  std::lock_guard<std::mutex> Guard(S.Lock);
  if (S.nFile >= 0)
    close(S.nFile);
  S.nFile = -1;
  S.sPath.clear();
  S.eSink = Sink::Unchosen;
  S.bAtLineStart = true;
  S.bNewRun = false;
}
