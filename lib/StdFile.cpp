#include "lib/StdFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <dirent.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/misc.h"

const int32_t AStdFile::nTypeId = NewTypeId("AStdFile");
const int32_t AStdDev::nTypeId = NewTypeId("AStdDev");

// ---------------------------------------------------------------- AStdFile

AStdFile::AStdFile(const char* pszPath, const char* pszMode) {
  if (pszPath != nullptr)
    Open(pszPath, pszMode);
}

AStdFile::AStdFile(FILE* pStream) {
  Attach(pStream);
}

AStdFile::~AStdFile() {
  Close();
}

bool AStdFile::Open(const char* pszPath, const char* pszMode) {
  if (pFile != nullptr || pszPath == nullptr || pszMode == nullptr)
    return false;
  // "e": the descriptor is not passed on to commands the program runs.
  std::string sMode(pszMode);
  sMode += 'e';
  FILE* pOpened = fopen(pszPath, sMode.c_str());
  if (pOpened == nullptr)
    return false;
  pFile = pOpened;
  bOwned = true;
  return true;
}

bool AStdFile::OpenRegularToRead(const char* pszPath) {
  if (pFile != nullptr)
    return false;
  FILE* pOpened = OpenRegularFileToRead(pszPath);
  if (pOpened == nullptr)
    return false;
  pFile = pOpened;
  bOwned = true;
  return true;
}

bool AStdFile::OpenToWriteWithoutWaiting(const char* pszPath) {
  if (pFile != nullptr || pszPath == nullptr) {
    errno = EINVAL;
    return false;
  }
  const int nFd =
      open(pszPath, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (nFd < 0)
    return false;
  FILE* pStream = fdopen(nFd, "w");
  if (pStream == nullptr) {
    const int nErrno = errno;
    close(nFd);
    errno = nErrno;
    return false;
  }
  pFile = pStream;
  bOwned = true;
  return true;
}

bool AStdFile::Attach(FILE* pStream) {
  if (pFile != nullptr || pStream == nullptr)
    return false;
  pFile = pStream;
  bOwned = false;
  return true;
}

int AStdFile::Close() {
  DropPendingTail();
  if (pFile == nullptr)
    return 0;
  const int nResult = bOwned ? fclose(pFile) : 0;
  pFile = nullptr;
  bOwned = false;
  return nResult;
}

int AStdFile::BytesAvailable() {
  if (pFile == nullptr || feof(pFile))
    return -1;
  if (pFile == stdout || pFile == stderr)
    return 0;
  return INT_MAX;
}

namespace {

// A write to a pipe or socket whose reader has gone fails with EPIPE (the
// signal that would end the process is ignored): said once per channel, with
// errno kept for the caller.
void SayWhenReaderGone(bool& bReported, const char* pszWhat) {
  if (errno != EPIPE || bReported)
    return;
  bReported = true;
  DebugPrint("Write failed: the reader of the %s has gone (%s)\n", pszWhat, strerror(EPIPE));
  errno = EPIPE;
}

} // namespace

int AStdFile::CheckWritten(int nResult) {
  if (nResult < 0)
    SayWhenReaderGone(bBrokenPipeReported, "stream");
  return nResult;
}

int AStdFile::VPrintf(const char* pszFormat, va_list va) {
  if (pFile == nullptr)
    return -1;
  ACLocaleScope Scope;
  return CheckWritten(vfprintf(pFile, pszFormat, va));
}
int AStdFile::PutC(int c) {
  return pFile ? CheckWritten(fputc(c, pFile)) : -1;
}
int AStdFile::GetC() {
  return pFile ? fgetc(pFile) : -1;
}
int AStdFile::PutS(const char* pszText) {
  return pFile && pszText ? CheckWritten(fputs(pszText, pFile)) : -1;
}

char* AStdFile::GetS(char* pBuffer, int nSize) {
  if (pFile == nullptr || pBuffer == nullptr)
    return nullptr;
  return fgets(pBuffer, nSize, pFile);
}

int AStdFile::Tell() {
  if (pFile == nullptr)
    return -1;
  const long nPos = ftell(pFile);
  return nPos >= 0 && nPos <= INT_MAX ? static_cast<int>(nPos) : -1;
}

int AStdFile::Seek(int32_t nOffset, int nWhence) {
  return pFile ? fseek(pFile, nOffset, nWhence) : -1;
}
int AStdFile::Flush() {
  return pFile ? CheckWritten(fflush(pFile)) : -1;
}

void AStdFile::Rewind() {
  if (pFile != nullptr)
    rewind(pFile);
}

int AStdFile::IsEOF() {
  return pFile ? feof(pFile) : -1;
}
int AStdFile::IsError() {
  return pFile ? ferror(pFile) : -1;
}

int AStdFile::SetBuffer(char* pBuffer, int nMode, size_t nSize) {
  return pFile ? setvbuf(pFile, pBuffer, nMode, nSize) : -1;
}

int AStdFile::SetBinary(bool) {
  return pFile ? 0 : -1;
}

int AStdFile::ReadRaw(void* pBuffer, uint32_t nBytes) {
  if (pFile == nullptr)
    return -1;
  if (nBytes > INT_MAX)
    nBytes = INT_MAX;
  const size_t n = fread(pBuffer, 1, nBytes, pFile);
  return n == 0 && ferror(pFile) ? -1 : static_cast<int>(n);
}

int AStdFile::WriteRaw(const void* pBuffer, uint32_t nBytes) {
  if (pFile == nullptr)
    return -1;
  if (nBytes > INT_MAX)
    nBytes = INT_MAX;
  const size_t n = fwrite(pBuffer, 1, nBytes, pFile);
  if (n < nBytes && ferror(pFile))
    return CheckWritten(-1);
  return static_cast<int>(n);
}

FILE* OpenRegularFileToRead(const char* pszPath) {
  if (pszPath == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  // Opened without waiting, so that a FIFO without a writer cannot hold the
  // open; what the descriptor names is then checked, not the path again.
  const int nFd = open(pszPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (nFd < 0)
    return nullptr;
  struct stat st;
  if (fstat(nFd, &st) != 0) {
    const int nErrno = errno;
    close(nFd);
    errno = nErrno;
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    close(nFd);
    DebugPrint("Not reading '%s': it is not a regular file\n", pszPath);
    errno = EINVAL;
    return nullptr;
  }
  const int nFlags = fcntl(nFd, F_GETFL);
  if (nFlags >= 0)
    fcntl(nFd, F_SETFL, nFlags & ~O_NONBLOCK);
  FILE* pStream = fdopen(nFd, "rb");
  if (pStream == nullptr)
    close(nFd);
  return pStream;
}

WholeFileRead ReadRegularFile(const char* pszPath, std::vector<unsigned char>& Bytes,
                              size_t nMaxBytes) {
  Bytes.clear();
  FILE* pFile = OpenRegularFileToRead(pszPath);
  if (pFile == nullptr)
    return WholeFileRead::NotOpened;
  unsigned char aBuffer[16384];
  size_t n = 0;
  while (Bytes.size() <= nMaxBytes && (n = fread(aBuffer, 1, sizeof(aBuffer), pFile)) > 0)
    Bytes.insert(Bytes.end(), aBuffer, aBuffer + n);
  const bool bOk = ferror(pFile) == 0 && Bytes.size() <= nMaxBytes;
  fclose(pFile);
  return bOk ? WholeFileRead::Read : WholeFileRead::Failed;
}

bool FileExists(const char* pszPath) {
  if (pszPath == nullptr)
    return false;
  FILE* pProbe = fopen(pszPath, "rbe");
  if (pProbe == nullptr)
    return false;
  fclose(pProbe);
  return true;
}

// ------------------------------------------------------- safe replacement

namespace {

// The file a write to pszPath really replaces: the target of a symbolic
// link, so that the link itself survives.
std::string ReplacementTarget(const char* pszPath) {
  struct stat st;
  if (lstat(pszPath, &st) == 0 && S_ISLNK(st.st_mode)) {
    char* pszReal = realpath(pszPath, nullptr);
    if (pszReal != nullptr) {
      std::string sReal(pszReal);
      free(pszReal);
      return sReal;
    }
  }
  return pszPath;
}

mode_t PermissionsFor(const std::string& sTarget) {
  struct stat st;
  if (stat(sTarget.c_str(), &st) == 0)
    return st.st_mode & 07777;
  const mode_t nMask = umask(0);
  umask(nMask);
  return 0666 & ~nMask;
}

// A temporary file is the target's name, this mark and six letters, a name
// that no file of the user's is likely to have: files so named are removed.
constexpr const char* TempMark = ".tmp-";

// The letters mkostemp fills in.
bool IsTempNameLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Removes the temporary files that saves of sTarget left behind when they were
// killed half-way.  A save in progress holds a lock on its temporary file, so
// a file whose lock can be taken has no live writer; one that is locked
// belongs to another process's save and stays.
void RemoveAbandonedTemps(const std::string& sTarget) {
  const std::string::size_type nSlash = sTarget.rfind('/');
  const std::string sFolder = nSlash == std::string::npos ? "." : sTarget.substr(0, nSlash + 1);
  const std::string sPrefix =
      (nSlash == std::string::npos ? sTarget : sTarget.substr(nSlash + 1)) + TempMark;
  DIR* pDir = opendir(sFolder.c_str());
  if (pDir == nullptr)
    return;
  while (const dirent* pEntry = readdir(pDir)) {
    const std::string sName = pEntry->d_name;
    if (sName.size() != sPrefix.size() + 6 || sName.compare(0, sPrefix.size(), sPrefix) != 0)
      continue;
    bool bTempName = true;
    for (size_t i = sPrefix.size(); i < sName.size(); i++)
      bTempName = bTempName && IsTempNameLetter(sName[i]);
    if (!bTempName)
      continue;
    const std::string sPath = (nSlash == std::string::npos ? "" : sFolder) + sName;
    const int nFd = open(sPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (nFd < 0)
      continue;
    struct stat Open, Named;
    if (flock(nFd, LOCK_EX | LOCK_NB) == 0 && fstat(nFd, &Open) == 0 && S_ISREG(Open.st_mode) &&
        lstat(sPath.c_str(), &Named) == 0 && Open.st_dev == Named.st_dev &&
        Open.st_ino == Named.st_ino)
      unlink(sPath.c_str());
    close(nFd);
  }
  closedir(pDir);
}

bool WriteAll(int nFd, const uint8_t* pData, size_t nBytes) {
  while (nBytes > 0) {
    const ssize_t n = write(nFd, pData, nBytes);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    pData += n;
    nBytes -= static_cast<size_t>(n);
  }
  return true;
}

} // namespace

bool WriteFileSafely(const char* pszPath, const void* pData, size_t nBytes) {
  if (pszPath == nullptr || *pszPath == 0 || (pData == nullptr && nBytes > 0)) {
    errno = EINVAL;
    return false;
  }
  const std::string sTarget = ReplacementTarget(pszPath);
  // Only a regular file is replaced, and a character device (/dev/null, a
  // terminal) is written as it is, without waiting.  Anything else (a FIFO,
  // which would wait for a reader, a socket, a folder) is refused.
  struct stat st;
  if (stat(sTarget.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (!S_ISCHR(st.st_mode)) {
      errno = EINVAL;
      return false;
    }
    const int nFd = open(sTarget.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (nFd < 0)
      return false;
    bool bOk = WriteAll(nFd, static_cast<const uint8_t*>(pData), nBytes);
    const int nErrno = errno;
    if (close(nFd) != 0 && bOk)
      return false;
    errno = nErrno;
    return bOk;
  }
  RemoveAbandonedTemps(sTarget);
  std::string sTemp;
  int nFd = -1;
  // The lock, held until the descriptor closes, marks the file as a save in progress.  Another
  // process's clean-up can take a new file for abandoned in the moment before it is locked:
  // a file whose name no longer leads to it once locked is given up for a fresh one.
  for (int nTry = 0; nTry < 3 && nFd < 0; nTry++) {
    sTemp = sTarget + TempMark + "XXXXXX";
    nFd = mkostemp(&sTemp[0], O_CLOEXEC);
    if (nFd < 0)
      return false;
    flock(nFd, LOCK_EX);
    struct stat Open, Named;
    if (fstat(nFd, &Open) != 0 || lstat(sTemp.c_str(), &Named) != 0 ||
        Open.st_dev != Named.st_dev || Open.st_ino != Named.st_ino) {
      close(nFd);
      nFd = -1;
    }
  }
  if (nFd < 0) {
    errno = EAGAIN;
    return false;
  }

  bool bOk = fchmod(nFd, PermissionsFor(sTarget)) == 0 &&
             WriteAll(nFd, static_cast<const uint8_t*>(pData), nBytes) && fsync(nFd) == 0;
  int nErrno = errno;
  // Renamed while the lock is still held: once it is let go, another save's clean-up would
  // take the finished file for abandoned.
  if (bOk && rename(sTemp.c_str(), sTarget.c_str()) != 0) {
    bOk = false;
    nErrno = errno;
  }
  if (close(nFd) != 0 && bOk) {
    bOk = false;
    nErrno = errno;
  }
  if (!bOk) {
    unlink(sTemp.c_str());
    errno = nErrno;
    return false;
  }
  // Make the rename itself durable; the new contents are already in place.
  const std::string::size_type nSlash = sTarget.rfind('/');
  const std::string sFolder = nSlash == std::string::npos ? "."
                              : nSlash == 0               ? "/"
                                                          : sTarget.substr(0, nSlash);
  const int nDir = open(sFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (nDir >= 0) {
    fsync(nDir);
    close(nDir);
  }
  return true;
}

// -------------------------------------------------------- standard streams

AStdFile& StdinFile() {
  static AStdFile File(stdin);
  return File;
}

AStdFile& StdoutFile() {
  static AStdFile File(stdout);
  return File;
}

AStdFile& StderrFile() {
  static AStdFile File(stderr);
  return File;
}

AStdFile& StdoutFile2() {
  static AStdFile File(stdout);
  return File;
}

AStdFile& StderrFile2() {
  static AStdFile File(stderr);
  return File;
}

// ----------------------------------------------------------------- AStdDev

AStdDev::~AStdDev() {
  Close();
}

int AStdDev::TranslateFlags(int nFlags) {
  int nOpen = O_CLOEXEC | O_NOCTTY;
  switch (nFlags & 3) {
  case OpenWriteOnly:
    nOpen |= O_WRONLY;
    break;
  case OpenReadWrite:
    nOpen |= O_RDWR;
    break;
  default:
    nOpen |= O_RDONLY;
    break;
  }
  if (nFlags & OpenAppend)
    nOpen |= O_APPEND;
  if (nFlags & OpenCreate)
    nOpen |= O_CREAT;
  if (nFlags & OpenTruncate)
    nOpen |= O_TRUNC;
  if (nFlags & OpenExclusive)
    nOpen |= O_EXCL;
  return nOpen;
}

bool AStdDev::Open(const char* pszPath, int nFlags) {
  if (nFd >= 0 || pszPath == nullptr)
    return false;
  // Non-blocking from the open on: a FIFO without a writer, or a terminal
  // waiting for its carrier, must not hold the caller inside open(), and a
  // read or write that would have to wait answers 0 instead.  Writing to a
  // FIFO that has no reader fails at once (ENXIO).
  int nOpened;
  do {
    nOpened = open(pszPath, TranslateFlags(nFlags) | O_NONBLOCK, 0666);
  } while (nOpened < 0 && errno == EINTR);
  if (nOpened < 0)
    return false;
  nFd = nOpened;
  return true;
}

int AStdDev::Close() {
  DropPendingTail();
  if (nFd < 0)
    return 0;
  Flush();
  close(nFd);
  nFd = -1;
  return 0;
}

int AStdDev::Flush() {
  if (nFd < 0)
    return -1;
  if (fsync(nFd) == 0)
    return 0;
  return errno == EINVAL || errno == EROFS ? 0 : -1;
}

int AStdDev::BytesAvailable() {
  if (nFd < 0)
    return -1;
  int nQueued = 0;
  if (ioctl(nFd, FIONREAD, &nQueued) == 0 && nQueued >= 0)
    return nQueued;
  return AStdData::BytesAvailable();
}

int AStdDev::ReadRaw(void* pBuffer, uint32_t nBytes) {
  if (nFd < 0)
    return -1;
  if (nBytes > INT_MAX)
    nBytes = INT_MAX;
  for (;;) {
    const ssize_t n = read(nFd, pBuffer, nBytes);
    if (n >= 0)
      return static_cast<int>(n);
    if (errno == EINTR)
      continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
  }
}

int AStdDev::WriteRaw(const void* pBuffer, uint32_t nBytes) {
  if (nFd < 0)
    return -1;
  if (nBytes > INT_MAX)
    nBytes = INT_MAX;
  for (;;) {
    const ssize_t n = write(nFd, pBuffer, nBytes);
    if (n >= 0)
      return static_cast<int>(n);
    if (errno == EINTR)
      continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK)
      return 0;
    SayWhenReaderGone(bBrokenPipeReported, "device");
    return -1;
  }
}
