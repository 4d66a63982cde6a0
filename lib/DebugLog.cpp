#include "lib/DebugLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "lib/SettingsFile.h"

namespace {

const char* const LogFolderName = "quillmar-monitor";
const char* const LogFileName = "quillmar-monitor.log";

enum class Sink { Unchosen, StandardError, LogFile, Nowhere };

struct DiagnosticsState {
  std::mutex Lock;
  Sink eSink{Sink::Unchosen};
  int nFile{-1};
  std::string sPath;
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
  return open(sPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0600);
}

// Opens the log for appending; Nowhere when it can't be had.
Sink OpenLogFile(DiagnosticsState& S) {
  const LogPlace Place = StatePlace();
  if (Place.sFolder.empty() || !MakeFolders(Place.sFolder, Place.sKeep))
    return Sink::Nowhere;
  S.sPath = Place.sFolder + "/" + LogFileName;
  S.nFile = OpenLog(S.sPath);
  return S.nFile >= 0 ? Sink::LogFile : Sink::Nowhere;
}

// Before a message that would take the file past its limit, the file becomes the older one
// and a new file begins.  A file that is empty takes any message, so nothing is ever refused.
void RotateIfFull(DiagnosticsState& S, size_t nLength) {
  struct stat Info;
  if (fstat(S.nFile, &Info) != 0 || Info.st_size == 0 ||
      Info.st_size + static_cast<int64_t>(nLength) <= DIAGNOSTICS_LOG_LIMIT)
    return;
  close(S.nFile);
  rename(S.sPath.c_str(), (S.sPath + ".1").c_str());
  S.nFile = OpenLog(S.sPath);
}

} // namespace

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
  if (S.eSink == Sink::Unchosen)
    S.eSink = DiagnosticsOnStandardError() ? Sink::StandardError : OpenLogFile(S);
  switch (S.eSink) {
  case Sink::StandardError:
    WriteAll(STDERR_FILENO, pText, nLength);
    return;
  case Sink::LogFile:
    RotateIfFull(S, nLength);
    // A full disk or a file that went away loses the message, nothing more.
    if (S.nFile >= 0)
      WriteAll(S.nFile, pText, nLength);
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
}
