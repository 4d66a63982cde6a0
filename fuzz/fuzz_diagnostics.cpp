// The diagnostics log: its time stamps and its rotation.  Each input writes its messages into
// a log in a private state folder that the input has prepared, then checks what a reader of
// the log relies on: the file never passes its bound; every line written begins with the
// stamp; stamps and the run's own lines aside, the file holds the messages, the last one whole.
//
// Input: a control byte (1: no log yet; 2: the old log ends within a line; 4: the older file's
// place is taken by a folder, so that the log cannot be renamed), two bytes for how far below
// its bound the old log is, then the messages, separated by 0xFE bytes.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "lib/DebugLog.h"
#include "lib/misc.h"

namespace {

std::string g_sFolder;

std::string LogPath() {
  return g_sFolder + "/quillmar-monitor/quillmar-monitor.log";
}

void RemoveLogs() {
  unlink(LogPath().c_str());
  unlink((LogPath() + ".1").c_str());
  rmdir((LogPath() + ".1").c_str());
}

// At most nMost bytes of the file from nFrom on.
std::string ReadFrom(const std::string& sPath, int64_t nFrom, size_t nMost = SIZE_MAX) {
  std::string sData;
  const int nFile = open(sPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (nFile < 0)
    return sData;
  char aBuffer[65536];
  ssize_t n;
  while (sData.size() < nMost &&
         (n = pread(nFile, aBuffer, std::min(sizeof(aBuffer), nMost - sData.size()), nFrom)) > 0) {
    sData.append(aBuffer, static_cast<size_t>(n));
    nFrom += n;
  }
  close(nFile);
  return sData;
}

int64_t SizeOf(const std::string& sPath) {
  struct stat Info;
  return stat(sPath.c_str(), &Info) == 0 ? Info.st_size : -1;
}

// Takes sStart off the front of sText when it is there.
bool Strip(std::string& sText, const std::string& sStart) {
  if (sText.compare(0, sStart.size(), sStart) != 0)
    return false;
  sText.erase(0, sStart.size());
  return true;
}

// The first line of sText, when it begins with sStart and ends with sEnd, taken off; false
// when it is no such line.
bool StripLine(std::string& sText, const std::string& sStart, const std::string& sEnd) {
  const size_t nEnd = sText.find('\n');
  if (nEnd == std::string::npos || sText.compare(0, sStart.size(), sStart) != 0 ||
      nEnd + 1 < sStart.size() + sEnd.size() ||
      sText.compare(nEnd + 1 - sEnd.size(), sEnd.size(), sEnd) != 0)
    return false;
  sText.erase(0, nEnd + 1);
  return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_sFolder = MakeFuzzFolder("diagnostics").pText;
  // To the log, not to standard error, with every stamp the same.
  unsetenv("QM_DEBUG");
  setenv("XDG_STATE_HOME", g_sFolder.c_str(), 1);
  setenv("TZ", "UTC0", 1);
  tzset();
  SetTestCalendarTime(1777631772345);
  if (mkdir((g_sFolder + "/quillmar-monitor").c_str(), 0700) != 0)
    abort();
  atexit([] {
    RestartDiagnostics();
    RemoveLogs();
    rmdir((g_sFolder + "/quillmar-monitor").c_str());
    rmdir(g_sFolder.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  const std::string sStamp = "2026-05-01 10:36:12.345 ";
  FuzzInput In(pData, nSize);
  const uint8_t nControl = In.Byte();
  const bool bNoLog = (nControl & 1) != 0;
  const bool bEndsWithinLine = (nControl & 2) != 0;
  const bool bOlderIsFolder = (nControl & 4) != 0;
  const int64_t nBelow = (int64_t(In.Byte()) << 8) | In.Byte();

  // The old log: a sparse file just below its bound.
  RestartDiagnostics();
  RemoveLogs();
  int64_t nOldSize = 0;
  if (!bNoLog) {
    nOldSize = DIAGNOSTICS_LOG_LIMIT - nBelow;
    const int nFile = open(LogPath().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (nFile < 0 || ftruncate(nFile, nOldSize) != 0 ||
        (nOldSize > 0 && pwrite(nFile, bEndsWithinLine ? "x" : "\n", 1, nOldSize - 1) != 1))
      abort();
    close(nFile);
  }
  if (bOlderIsFolder && mkdir((LogPath() + ".1").c_str(), 0700) != 0)
    abort();

  std::vector<std::string> Messages;
  std::string sAll;
  while (!In.Empty()) {
    std::string sMessage;
    for (uint8_t c; !In.Empty() && (c = In.Byte()) != 0xFE;)
      sMessage += static_cast<char>(c);
    WriteDiagnostics(sMessage.data(), sMessage.size());
    Messages.push_back(sMessage);
    sAll += sMessage;
  }
  RestartDiagnostics();
  if (Messages.empty())
    return 0;

  const int64_t nLogSize = SizeOf(LogPath());
  FUZZ_CHECK(nLogSize >= 0 && nLogSize <= DIAGNOSTICS_LOG_LIMIT);
  struct stat Older;
  const bool bOlderThere = lstat((LogPath() + ".1").c_str(), &Older) == 0;
  FUZZ_CHECK(bOlderIsFolder ? bOlderThere && S_ISDIR(Older.st_mode)
                            : !bOlderThere || (S_ISREG(Older.st_mode) &&
                                               Older.st_size <= DIAGNOSTICS_LOG_LIMIT));

  // What this run wrote: the whole file when it began again, else what follows the old log.
  const std::string sHead = ReadFrom(LogPath(), 0, sStamp.size() + 13);
  const bool bBeganAgain = (bOlderThere && !bOlderIsFolder) || sHead == sStamp + "The log could";
  std::string sWritten = ReadFrom(LogPath(), bBeganAgain ? 0 : nOldSize);
  if (!bBeganAgain && nOldSize > 0 && bEndsWithinLine)
    FUZZ_CHECK(Strip(sWritten, "\n"));

  // Every line begins with the stamp, which is then taken off.
  std::string sLines;
  for (size_t nAt = 0; nAt < sWritten.size();) {
    FUZZ_CHECK(sWritten.compare(nAt, sStamp.size(), sStamp) == 0);
    nAt += sStamp.size();
    const size_t nEnd = sWritten.find('\n', nAt);
    const size_t nNext = nEnd == std::string::npos ? sWritten.size() : nEnd + 1;
    sLines.append(sWritten, nAt, nNext - nAt);
    nAt = nNext;
  }
  if (bBeganAgain && bOlderIsFolder)
    StripLine(sLines, "The log could not be kept as quillmar-monitor.log.1 (",
              "): it begins again\n");
  // The run begins with its own line, unless that went with the file's older part; in a file
  // that began again, a message may read like it, so either reading may hold.
  const std::string sWithRunLine = sLines;
  const bool bRunLine = StripLine(sLines, "Quillmar Monitor ",
                                  " started, process " + std::to_string(getpid()) + "\n");
  FUZZ_CHECK(bRunLine || bBeganAgain);
  // The messages after the file began again, the last one whole; all of them when it never did.
  const auto IsTail = [&](const std::string& sTail) {
    return sTail.size() <= sAll.size() && sTail.size() >= Messages.back().size() &&
           sAll.compare(sAll.size() - sTail.size(), sTail.size(), sTail) == 0;
  };
  FUZZ_CHECK(IsTail(sLines) || (bBeganAgain && bRunLine && IsTail(sWithRunLine)));
  if (!bBeganAgain)
    FUZZ_CHECK(sLines == sAll);
  return 0;
}
