#pragma once
// AStdUri: a byte channel that opens the right concrete channel for a URI and
// forwards every operation to it.
//
// Built-in schemes (the scheme is lower-cased first):
//   "dev"    path[:for:access]          AStdDev (also a URI without a scheme
//                                       that starts with "/dev/")
//   "file"   path[:for:mode]            AStdFile (also any URI without a
//                                       scheme); "stdin", "stdout" and
//                                       "stderr" name the standard streams;
//                                       a FIFO or device is an AStdDev
//                                       opened without waiting (written to,
//                                       a FIFO needs a reader)
//   "mem"    anything                   an empty growable AStdMemFile
//   "serial" port[:baudN][:8n1..:8o2][:hw|:none]            AStdSerial
//   "tcp"    [host][:port][:listen]                          AStdSocket
//   "udp"    [host][:port][;[desthost][:destport]]           AStdSocket
//            (no host: loopback only, hearing only the destination)
// Options give what a URI leaves out: this object's own, then the process's
// g_GlobalOptions, then the built-in default.  "tcp" and "udp" need the
// option "socketserver": the SocketSet they open their sockets in.
//
// Opened for reading (bWrite false), a URI can't create or truncate anything:
// a file mode with 'w' or 'a' and device flags with create or truncate are
// refused.  Port numbers outside 1 to 65535 are refused.  Refusals are
// written to the diagnostics.

#include <cstdint>

#include "lib/Hash.h"
#include "lib/StdData.h"

class AStdUri;
class AString;

// Opens the channel for a scheme: stores a new channel in pDelegate (owned by
// the URI object from then on) and answers true, or answers false to let the
// URI go on to the next handler and the built-in schemes.
typedef bool (*UriSchemeHandler)(AStdUri* pUri, const char* pszScheme, const char* pszRest,
                                 AStdData*& pDelegate, void* pContext);

// The process-wide options (values not released) and scheme handlers.
extern AStringHash g_GlobalOptions;
extern AStringHash g_GlobalSchemes;

class AStdUri : public AStdData {
public:
  static const int32_t nTypeId;

  AStdUri() = default;
  ~AStdUri() override;

  int32_t GetType() const override { return nTypeId; }
  bool IsType(int32_t nType) const override { return nType == nTypeId || AStdData::IsType(nType); }

  // Closes and deletes the delegate; 0.
  int Close() override;
  bool IsOpen() const override { return pDelegate != nullptr && pDelegate->IsOpen(); }
  // The delegate's answers; -1 (Rewind: nothing) without one.
  int BytesAvailable() override;
  int BytesPending() override;
  int Tell() override;
  int Seek(int32_t nOffset, int nWhence) override;
  int Flush() override;
  void Rewind() override;
  int IsEOF() override;
  int IsError() override;
  int SetBuffer(char* pBuffer, int nMode, size_t nSize) override;
  int ReadRaw(void* pBuffer, uint32_t nBytes) override;
  int WriteRaw(const void* pBuffer, uint32_t nBytes) override;

  // False when a delegate exists (it is kept), for an unknown scheme, a
  // refused URI, or a channel that does not open.  bWrite chooses the write
  // mode for files and devices.
  virtual bool Open(const char* pszUri, bool bWrite = false);

  // Scheme: the text before the first "://", lower-cased; Rest: the text
  // after it.  Without "://" the scheme is empty and Rest the whole text.
  static void SplitUri(const char* pszUri, AString& Scheme, AString& Rest);

  AStdData* GetDelegate() const { return pDelegate; }
  // Why the last Open's serial port did not open (AStdSerial::GetOpenError), or its TCP
  // connection was not made (AStdSocket::GetConnectError); 0 after any other Open.
  int GetOpenError() const { return nOpenError; }
  // The device path a "serial" URI names (AStdSerial::DevicePath of its port
  // part); empty for any other URI and for a refused port name.
  static AString SerialDevice(const char* pszUri);

  intptr_t GetOption(const char* pszName, intptr_t nDefault) const;
  void SetOption(const char* pszName, intptr_t nValue);

  bool RegisterScheme(const char* pszScheme, UriSchemeHandler pHandler, void* pContext);
  bool UnregisterScheme(const char* pszScheme);
  static bool RegisterGlobalScheme(const char* pszScheme, UriSchemeHandler pHandler,
                                   void* pContext);

private:
  bool CallHandler(AStringHash* pTable, const AString& Scheme, const AString& Rest, bool& bDone);
  AStdData* OpenBuiltIn(const char* pszUri, const AString& Scheme, const AString& Rest,
                        bool bWrite);
  AStdData* OpenDevice(const char* pszUri, const AString& Rest, bool bWrite);
  AStdData* OpenFile(const char* pszUri, const AString& Rest, bool bWrite);
  AStdData* OpenSerial(const AString& Rest);
  AStdData* OpenTcp(const char* pszUri, const AString& Rest);
  AStdData* OpenUdp(const char* pszUri, const AString& Rest);

  AStdData* pDelegate{nullptr};
  int nOpenError{0};
  AStringHash* pOptions{nullptr};
  AStringHash* pSchemes{nullptr};
};
