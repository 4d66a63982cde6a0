#pragma once
// File and descriptor channels: AStdFile over a C runtime stream, AStdDev over
// a file descriptor.  Both close what they own in their destructors.

#include <cstdint>
#include <cstdio>
#include <vector>

#include "lib/StdData.h"

// A byte channel on a C stdio stream.  A stream the channel opened itself is
// owned and closed by it; an attached stream is only borrowed and stays open
// when the channel closes.
class AStdFile : public AStdData {
public:
  static const int32_t nTypeId;

  // Opens pszPath with the C mode pszMode at once when a path is given;
  // otherwise the channel starts closed.
  explicit AStdFile(const char* pszPath = nullptr, const char* pszMode = "r");
  // Borrows pStream (closed when it is null).
  explicit AStdFile(FILE* pStream);
  ~AStdFile() override;

  int32_t GetType() const override { return nTypeId; }
  bool IsType(int32_t nType) const override { return nType == nTypeId || AStdData::IsType(nType); }

  // Answers 0 when nothing was open, else the C close result for an owned
  // stream and 0 for a borrowed one, which stays open.
  int Close() override;
  bool IsOpen() const override { return pFile != nullptr; }
  // -1 when closed or at the end of the file; 0 on standard output and
  // standard error, which cannot be read; otherwise INT32_MAX.
  int BytesAvailable() override;

  int VPrintf(const char* pszFormat, va_list va) override __attribute__((format(printf, 2, 0)));
  int PutC(int c) override;
  int GetC() override;
  int PutS(const char* pszText) override;
  // The C line read: the line feed stays at the end of the line; null at the
  // end of the file or when closed.
  char* GetS(char* pBuffer, int nSize) override;
  // -1 when closed, or when the position does not fit an int.
  int Tell() override;
  int Seek(int32_t nOffset, int nWhence) override;
  int Flush() override;
  void Rewind() override;
  // The stream's end-of-file and error indicators; -1 when closed.
  int IsEOF() override;
  int IsError() override;
  int SetBuffer(char* pBuffer, int nMode, size_t nSize) override;
  // Streams on this system make no text/binary distinction: 0 when open.
  int SetBinary(bool bBinary) override;
  int ReadRaw(void* pBuffer, uint32_t nBytes) override;
  int WriteRaw(const void* pBuffer, uint32_t nBytes) override;

  // False when a stream is already there (it is kept) or the file does not
  // open.  The descriptor is not inherited by child processes.
  virtual bool Open(const char* pszPath, const char* pszMode);
  // Opens pszPath for reading as OpenRegularFileToRead does, never waiting, and owns the
  // stream; false when a stream is already there, the file does not open or it is no
  // regular file (a FIFO, device, socket or folder, said once in the diagnostics).
  bool OpenRegularToRead(const char* pszPath);
  // Creates or empties pszPath and opens it for writing ("w"), never waiting, and owns the
  // stream.  A FIFO without a reader fails at once (ENXIO), and a write that a FIFO or device
  // would have to wait for fails (EAGAIN) instead of holding the caller; a regular file
  // behaves as with Open.  False, errno telling why, when it does not open or a stream is
  // already there.
  bool OpenToWriteWithoutWaiting(const char* pszPath);
  // Borrows pStream; false when a stream is already there or pStream is null.
  virtual bool Attach(FILE* pStream);
  virtual FILE* GetFile() const { return pFile; }

private:
  // nResult, after saying once when it is a write to a reader that has gone.
  int CheckWritten(int nResult);

  FILE* pFile{nullptr};
  bool bOwned{false};
  bool bBrokenPipeReported{false};
};

// Opens the regular file pszPath for reading ("rb"), never waiting.  Null when
// it does not open (errno tells why) or is no regular file: a FIFO, device,
// socket or folder is refused with one diagnostic naming it, errno EINVAL.
FILE* OpenRegularFileToRead(const char* pszPath);

// How reading a whole file went.
enum class WholeFileRead { NotOpened, Failed, Read };
// Reads every byte of the regular file pszPath into Bytes, which it replaces; the file is
// opened as OpenRegularFileToRead opens it.  NotOpened when it does not open or is no regular
// file; Failed on a read error, or when it holds more than nMaxBytes (what was read is kept).
WholeFileRead ReadRegularFile(const char* pszPath, std::vector<unsigned char>& Bytes,
                              size_t nMaxBytes = SIZE_MAX);

// True when pszPath can be opened for reading; the file is closed again.
bool FileExists(const char* pszPath);

// Replaces the file at pszPath with nBytes bytes: they are written to a new
// file in the same folder, flushed to the disk and renamed over the old one,
// so a failure at any step leaves the old file as it was.  An existing file
// keeps its permissions (a symbolic link is followed to the file it names).
// A character device is written in place, without waiting; anything else that
// is no regular file (a FIFO, a socket, a folder) is refused with EINVAL.  The
// temporary files of earlier saves that were killed half-way are removed
// first, so at most one is ever left beside the file.
// True only when every step succeeded; on failure errno tells why.
bool WriteFileSafely(const char* pszPath, const void* pData, size_t nBytes);

// Channels on the process's standard streams, made on first use and never
// closing the streams they borrow.
AStdFile& StdinFile();
AStdFile& StdoutFile();
AStdFile& StderrFile();
AStdFile& StdoutFile2();
AStdFile& StderrFile2();

// A byte channel on a file descriptor, for device paths.
class AStdDev : public AStdData {
public:
  static const int32_t nTypeId;

  // Open flags, in the values the URI opener and stored settings use; Open
  // translates them to this system's own.  Flags not listed are ignored.
  enum : int {
    OpenReadOnly = 0,
    OpenWriteOnly = 1,
    OpenReadWrite = 2,
    OpenAppend = 0x8,
    OpenCreate = 0x100,
    OpenTruncate = 0x200,
    OpenExclusive = 0x400,
  };

  AStdDev() = default;
  ~AStdDev() override;

  int32_t GetType() const override { return nTypeId; }
  bool IsType(int32_t nType) const override { return nType == nTypeId || AStdData::IsType(nType); }

  // Flushes and closes; 0.
  int Close() override;
  bool IsOpen() const override { return nFd >= 0; }
  // Commits written data to the device; 0 for a device that has no such
  // commit (a terminal or a pipe), -1 when closed or the commit fails.
  int Flush() override;
  // The bytes queued for reading on a terminal, pipe, socket or file (what
  // FIONREAD tells); the base answer for a device that cannot tell.
  int BytesAvailable() override;
  // A read or write that would have to wait answers 0; -1 on failure.  A
  // write to a pipe whose reader has gone answers -1 and is said once.
  int ReadRaw(void* pBuffer, uint32_t nBytes) override;
  int WriteRaw(const void* pBuffer, uint32_t nBytes) override;

  // Opens pszPath with the flags above, never waiting: the descriptor is
  // non-blocking from the start (a FIFO opened for writing without a reader
  // fails).  A created file gets read and write permission for everyone the
  // process's umask allows.  False when already open (the open descriptor is
  // kept) or the open fails.
  virtual bool Open(const char* pszPath, int nFlags);

  // The system open flags for a set of the flags above.
  static int TranslateFlags(int nFlags);

private:
  int nFd{-1};
  bool bBrokenPipeReported{false};
};
