#include "lib/StdUri.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "lib/SocketSet.h"
#include "lib/StdFile.h"
#include "lib/StdMemFile.h"
#include "lib/StdSerial.h"
#include "lib/StdSocket.h"
#include "lib/misc.h"
#include "lib/strsup.h"

const int32_t AStdUri::nTypeId = NewTypeId("AStdUri");

namespace {

struct SchemeRecord {
  UriSchemeHandler pHandler;
  void* pContext;
};

void FreeSchemeRecord(void* pValue, void*) {
  delete static_cast<SchemeRecord*>(pValue);
}

constexpr uint32_t kTableBuckets = 20;

// The text after the first ':' of Part, up to the next ':'.
AString PortText(const AString& Part) {
  const int nColon = Part.FindChar(':');
  if (nColon < 0)
    return AString();
  const AString After = Part.Mid(nColon + 1);
  const int nEnd = After.FindChar(':');
  return nEnd < 0 ? After : After.Left(nEnd);
}

AString HostText(const AString& Part) {
  const int nColon = Part.FindChar(':');
  return nColon < 0 ? Part : Part.Left(nColon);
}

// Sockets are IPv4 only, and an IPv6 address in a host:port part reads wrongly: "::1:5000"
// as no host and no port (the default port of this machine), "[::1]:5000" as the host '[',
// "1234:5678::1" as the host "1234" (0.0.4.210) and the port 5678.  A part with "::" or a
// bracket in it is refused, with the reason written, instead of reaching another address.
bool IsIPv6Address(const char* pszUri, const AString& Part) {
  if (Part.Find("::") < 0 && Part.FindChar('[') < 0 && Part.FindChar(']') < 0)
    return false;
  DebugPrint("Refused %s: '%s' looks like an IPv6 address, which is not supported\n", pszUri,
             Part.pText);
  return true;
}

// A port from the URI when it gives one (plain decimal digits), else the
// option's; false, with the reason written, when it is outside 1 to 65535.
bool PickPort(const char* pszUri, const AString& Text, intptr_t nOption, unsigned& nPort) {
  if (Text.nLength == 0) {
    if (nOption >= 1 && nOption <= 65535) {
      nPort = static_cast<unsigned>(nOption);
      return true;
    }
    DebugPrint("Refused %s: port option %ld is not from 1 to 65535\n", pszUri,
               static_cast<long>(nOption));
    return false;
  }
  uint32_t n = 0;
  for (int i = 0; i < Text.nLength; i++) {
    const char c = Text.pText[i];
    if (c < '0' || c > '9' || n > 65535) {
      n = 0;
      break;
    }
    n = n * 10 + static_cast<uint32_t>(c - '0');
  }
  if (n < 1 || n > 65535) {
    DebugPrint("Refused %s: port '%s' is not a number from 1 to 65535\n", pszUri, Text.pText);
    return false;
  }
  nPort = n;
  return true;
}

// Device flags for a C file mode: "r" reads, "w" and "a" write, '+' does both.  Creating
// and truncating mean nothing to the FIFOs and devices these flags open.
int FlagsForFileMode(const AString& Mode) {
  int nFlags = AStdDev::OpenReadOnly;
  if (Mode.FindChar('+') >= 0)
    nFlags = AStdDev::OpenReadWrite;
  else if (Mode.FindChar('w') >= 0 || Mode.FindChar('a') >= 0)
    nFlags = AStdDev::OpenWriteOnly;
  if (Mode.FindChar('a') >= 0)
    nFlags |= AStdDev::OpenAppend;
  return nFlags;
}

// Device flags from the access letters after ":for:".
int AccessFlags(const char* p) {
  int nFlags = 0;
  while (*p != 0) {
    switch (*p) {
    case 'r':
      nFlags = (nFlags & ~3) | (p[1] == 'w' ? AStdDev::OpenReadWrite : AStdDev::OpenReadOnly);
      p += (p[1] == 'w' || p[1] == 'o') ? 2 : 1;
      continue;
    case 'w':
      nFlags = (nFlags & ~3) | (p[1] == 'r' ? AStdDev::OpenReadWrite : AStdDev::OpenWriteOnly);
      p += (p[1] == 'r' || p[1] == 'o') ? 2 : 1;
      continue;
    case 'a':
      nFlags |= AStdDev::OpenAppend;
      break;
    case 'c':
      nFlags |= AStdDev::OpenCreate;
      break;
    case 't':
      nFlags |= AStdDev::OpenTruncate;
      break;
    case 'x':
      nFlags |= AStdDev::OpenExclusive;
      break;
    case '$':
      return AString(p).ToInt();
    default:
      break;
    }
    p++;
  }
  return nFlags;
}

} // namespace

AStringHash g_GlobalOptions(kTableBuckets);
AStringHash g_GlobalSchemes(kTableBuckets, FreeSchemeRecord, nullptr);

AStdUri::~AStdUri() {
  Close();
  delete pOptions;
  delete pSchemes;
}

int AStdUri::Close() {
  if (pDelegate != nullptr) {
    pDelegate->Close();
    delete pDelegate;
    pDelegate = nullptr;
  }
  DropPendingTail();
  return 0;
}

void AStdUri::SplitUri(const char* pszUri, AString& Scheme, AString& Rest) {
  const AString Uri(pszUri);
  const int nSplit = Uri.Find("://");
  if (nSplit < 0) {
    Scheme = "";
    Rest = Uri;
    return;
  }
  Scheme = Uri.Left(nSplit);
  Scheme.ToLower();
  Rest = Uri.Mid(nSplit + 3);
}

// ---------------------------------------------------------------------------
// Options and schemes

intptr_t AStdUri::GetOption(const char* pszName, intptr_t nDefault) const {
  if (pOptions != nullptr && pOptions->Exists(pszName))
    return static_cast<intptr_t>(pOptions->Read(pszName));
  if (g_GlobalOptions.Exists(pszName))
    return static_cast<intptr_t>(g_GlobalOptions.Read(pszName));
  return nDefault;
}

void AStdUri::SetOption(const char* pszName, intptr_t nValue) {
  if (pOptions == nullptr)
    pOptions = new (std::nothrow) AStringHash(kTableBuckets);
  if (pOptions != nullptr)
    pOptions->Insert(pszName, static_cast<uintptr_t>(nValue));
}

bool AStdUri::RegisterScheme(const char* pszScheme, UriSchemeHandler pHandler, void* pContext) {
  if (pSchemes == nullptr)
    pSchemes = new (std::nothrow) AStringHash(kTableBuckets, FreeSchemeRecord, nullptr);
  SchemeRecord* pRecord = new (std::nothrow) SchemeRecord{pHandler, pContext};
  if (pSchemes == nullptr || pRecord == nullptr) {
    delete pRecord;
    return false;
  }
  if (pSchemes->Insert(pszScheme, reinterpret_cast<uintptr_t>(pRecord)))
    return true;
  delete pRecord;
  return false;
}

bool AStdUri::UnregisterScheme(const char* pszScheme) {
  return pSchemes != nullptr && pSchemes->Remove(pszScheme);
}

bool AStdUri::RegisterGlobalScheme(const char* pszScheme, UriSchemeHandler pHandler,
                                   void* pContext) {
  SchemeRecord* pRecord = new (std::nothrow) SchemeRecord{pHandler, pContext};
  if (pRecord == nullptr)
    return false;
  if (g_GlobalSchemes.Insert(pszScheme, reinterpret_cast<uintptr_t>(pRecord)))
    return true;
  delete pRecord;
  return false;
}

bool AStdUri::CallHandler(AStringHash* pTable, const AString& Scheme, const AString& Rest,
                          bool& bDone) {
  if (pTable == nullptr || !pTable->Exists(Scheme.pText))
    return false;
  const SchemeRecord* pRecord = reinterpret_cast<const SchemeRecord*>(pTable->Read(Scheme.pText));
  AStdData* pNew = nullptr;
  if (!pRecord->pHandler(this, Scheme.pText, Rest.pText, pNew, pRecord->pContext)) {
    delete pNew; // a handler that passes the URI on keeps nothing
    return false;
  }
  pDelegate = pNew;
  bDone = true;
  return pNew != nullptr;
}

// ---------------------------------------------------------------------------
// Opening

bool AStdUri::Open(const char* pszUri, bool bWrite) {
  if (pDelegate != nullptr || pszUri == nullptr)
    return false;
  nOpenError = 0;
  AString Scheme, Rest;
  SplitUri(pszUri, Scheme, Rest);

  bool bDone = false;
  bool bOpened = CallHandler(pSchemes, Scheme, Rest, bDone);
  if (bDone)
    return bOpened;
  bOpened = CallHandler(&g_GlobalSchemes, Scheme, Rest, bDone);
  if (bDone)
    return bOpened;

  AStdData* pNew = OpenBuiltIn(pszUri, Scheme, Rest, bWrite);
  if (pNew == nullptr)
    return false;
  if (!pNew->IsOpen()) {
    delete pNew;
    return false;
  }
  pDelegate = pNew;
  return true;
}

AStdData* AStdUri::OpenBuiltIn(const char* pszUri, const AString& Scheme, const AString& Rest,
                               bool bWrite) {
  if (Scheme == "dev" || (Scheme.nLength == 0 && strncmp(pszUri, "/dev/", 5) == 0))
    return OpenDevice(pszUri, Rest, bWrite);
  if (Scheme.nLength == 0 || Scheme == "file")
    return OpenFile(pszUri, Rest, bWrite);
  if (Scheme == "mem") {
    AStdMemFile* pMem = new (std::nothrow) AStdMemFile;
    if (pMem != nullptr)
      pMem->Open("w");
    return pMem;
  }
  if (Scheme == "serial")
    return OpenSerial(Rest);
  if (Scheme == "tcp")
    return OpenTcp(pszUri, Rest);
  if (Scheme == "udp")
    return OpenUdp(pszUri, Rest);
  return nullptr;
}

AStdData* AStdUri::OpenDevice(const char* pszUri, const AString& RestIn, bool bWrite) {
  const AString Rest = RestIn.nLength == 0 ? AString(pszUri) : RestIn;
  int nFlags = bWrite ? AStdDev::OpenReadWrite : AStdDev::OpenReadOnly;
  AString Path = Rest;
  const int nFor = Rest.Find(":for:");
  if (nFor >= 0) {
    Path = Rest.Left(nFor);
    if (Rest.nLength > nFor + 5)
      nFlags = AccessFlags(Rest.pText + nFor + 5);
  }
  // Opened to read, a URI from a settings file must not be able to make or
  // empty a file.
  if (!bWrite && (nFlags & (AStdDev::OpenCreate | AStdDev::OpenTruncate)) != 0) {
    DebugPrint("Refused %s: a URI opened for reading can't create or truncate\n", pszUri);
    return nullptr;
  }
  AStdDev* pDev = new (std::nothrow) AStdDev;
  if (pDev != nullptr)
    pDev->Open(Path.pText, nFlags);
  return pDev;
}

AStdData* AStdUri::OpenFile(const char* pszUri, const AString& Rest, bool bWrite) {
  AString Mode(bWrite ? "w" : "r");
  if (GetOption("filebinary", 0) != 0)
    Mode += "b";
  AString Path = Rest;
  const int nFor = Rest.Find(":for:");
  if (nFor >= 0) {
    Path = Rest.Left(nFor);
    if (Rest.nLength > nFor + 5)
      Mode = Rest.Mid(nFor + 5);
  }

  FILE* pStream = nullptr;
  if (Path == "stdin")
    pStream = stdin;
  if (Path == "stdout")
    pStream = stdout;
  if (Path == "stderr")
    pStream = stderr;
  if (pStream != nullptr) {
    AStdFile* pFile = new (std::nothrow) AStdFile(pStream);
    if (pFile != nullptr)
      pFile->SetBinary(Mode.FindChar('b') >= 0);
    return pFile;
  }

  if (!bWrite && (Mode.FindChar('w') >= 0 || Mode.FindChar('a') >= 0)) {
    DebugPrint("Refused %s: a URI opened for reading can't create or truncate\n", pszUri);
    return nullptr;
  }
  // A FIFO or device named by a file path (a remote-control source writing into a FIFO, or a
  // connection to one) is opened as a device, never waiting: a stream would wait in the open
  // for the other end, held there for good when nothing comes, and in every read and write.
  // Written to, a FIFO without a reader is refused at once.
  struct stat Info {};
  if (stat(Path.pText, &Info) == 0 && !S_ISREG(Info.st_mode) && !S_ISDIR(Info.st_mode)) {
    AStdDev* pDev = new (std::nothrow) AStdDev;
    if (pDev == nullptr)
      return nullptr;
    if (!pDev->Open(Path.pText, bWrite ? FlagsForFileMode(Mode) : AStdDev::OpenReadOnly) &&
        errno == ENXIO)
      DebugPrint("Refused %s: nothing reads from the FIFO\n", pszUri);
    return pDev;
  }
  AStdFile* pFile = new (std::nothrow) AStdFile;
  if (pFile != nullptr)
    pFile->Open(Path.pText, Mode.pText);
  return pFile;
}

AStdData* AStdUri::OpenSerial(const AString& Rest) {
  uint32_t nBaud = static_cast<uint32_t>(GetOption("serialbaud", 9600));
  int nMode = static_cast<int>(GetOption("serialmode", 0));
  bool bFlow = GetOption("serialflow", 0) != 0;

  const int nBaudAt = Rest.FindNoCase(":baud");
  if (nBaudAt >= 0)
    nBaud = static_cast<uint32_t>(AString(Rest.pText + nBaudAt + 5).ToInt());
  // Tested in this order: of several, the last one here wins.
  static const struct {
    const char* pszOption;
    int nMode;
  } Modes[] = {
      {":8n1", AStdSerial::Mode8N1}, {":8n2", AStdSerial::Mode8N2}, {":8e1", AStdSerial::Mode8E1},
      {":8e2", AStdSerial::Mode8E2}, {":8o1", AStdSerial::Mode8O1}, {":8o2", AStdSerial::Mode8O2},
  };
  for (const auto& m : Modes)
    if (Rest.FindNoCase(m.pszOption) >= 0)
      nMode = m.nMode;
  if (Rest.FindNoCase(":hw") >= 0)
    bFlow = true;
  if (Rest.FindNoCase(":none") >= 0)
    bFlow = false;

  const AString Port = HostText(Rest);
  AStdSerial* pSerial = new (std::nothrow) AStdSerial;
  if (pSerial == nullptr)
    return nullptr;
  // The port is deleted when it did not open: its reason is kept here.
  if (!pSerial->Open(Port.pText, nBaud, bFlow, nMode))
    nOpenError = pSerial->GetOpenError();
  return pSerial;
}

AString AStdUri::SerialDevice(const char* pszUri) {
  AString Scheme, Rest;
  SplitUri(pszUri != nullptr ? pszUri : "", Scheme, Rest);
  if (Scheme != "serial")
    return AString();
  return AStdSerial::DevicePath(HostText(Rest).pText);
}

AStdData* AStdUri::OpenTcp(const char* pszUri, const AString& RestIn) {
  SocketSet* pSet = reinterpret_cast<SocketSet*>(GetOption("socketserver", 0));
  AString Rest = RestIn;
  int nType = SOCKET_CONNECT;
  const int nListen = Rest.FindNoCase(":listen");
  if (nListen >= 0) {
    nType = SOCKET_LISTEN;
    Rest = Rest.Left(nListen);
  }
  // An empty host: this machine, and for a listener this machine only (the
  // socket set listens on loopback when no host is given).
  if (IsIPv6Address(pszUri, Rest))
    return nullptr;
  AString Host = HostText(Rest);
  if (Host.nLength == 0 && nType == SOCKET_CONNECT)
    Host = "localhost";
  unsigned nPort = 0;
  if (!PickPort(pszUri, PortText(Rest), GetOption("tcpport", 8080), nPort))
    return nullptr;
  if (pSet == nullptr)
    return nullptr;

  AStdSocket* pSocket = new (std::nothrow) AStdSocket(pSet);
  // The socket is deleted when it did not open: its reason is kept here.
  if (pSocket != nullptr && !pSocket->Open(Host.pText, nPort, nType))
    nOpenError = pSocket->GetConnectError();
  return pSocket;
}

AStdData* AStdUri::OpenUdp(const char* pszUri, const AString& Rest) {
  SocketSet* pSet = reinterpret_cast<SocketSet*>(GetOption("socketserver", 0));
  const int nSemi = Rest.FindChar(';');
  const AString Local = nSemi < 0 ? Rest : Rest.Left(nSemi);
  AString Remote = nSemi < 0 ? AString() : Rest.Mid(nSemi + 1);
  const int nEnd = Remote.FindChar(';');
  if (nEnd >= 0)
    Remote = Remote.Left(nEnd);

  if (IsIPv6Address(pszUri, Local) || IsIPv6Address(pszUri, Remote))
    return nullptr;
  // An empty local host is this machine's loopback address, as for every socket that is not
  // told where to listen; "0.0.0.0" listens on every interface.  An empty destination is
  // this machine.
  const AString GivenLocalHost = HostText(Local);
  const AString LocalHost = GivenLocalHost.nLength == 0 ? AString("127.0.0.1") : GivenLocalHost;
  AString RemoteHost = HostText(Remote);
  if (RemoteHost.nLength == 0)
    RemoteHost = "localhost";
  unsigned nLocalPort = 0, nRemotePort = 0;
  if (!PickPort(pszUri, PortText(Local), GetOption("udpport", 8080), nLocalPort))
    return nullptr;
  if (!PickPort(pszUri, PortText(Remote), GetOption("udpdestport", 8080), nRemotePort))
    return nullptr;
  if (pSet == nullptr)
    return nullptr;

  AStdSocket* pSocket = new (std::nothrow) AStdSocket(pSet);
  if (pSocket == nullptr)
    return nullptr;
  if (pSocket->Open(LocalHost.pText, nLocalPort, SOCKET_DATAGRAM) &&
      !pSocket->SetDestination(RemoteHost.pText, nRemotePort))
    pSocket->Close(); // nowhere to send: not opened
  if (GivenLocalHost.nLength != 0 || !pSocket->IsOpen())
    return pSocket;
  // Without a local host only the destination is heard: its host and, when the URI names the
  // destination (a panel link "udp://:9410;127.0.0.1:9411"), its port too, so that another
  // program on the panel's machine is not taken for the panel.  A URI without one (a
  // remote-control input "udp://:9401") names no peer's port.  A local host given, "0.0.0.0"
  // among them, hears everyone.
  pSocket->AcceptOnlyFromDestination(Remote.nLength > 0);
  const SocketEntry* pEntry = pSet->FindEntry(pSocket->GetSocket());
  if (pEntry != nullptr && HasDestination(pEntry->Destination) &&
      (ntohl(pEntry->Destination.sin_addr.s_addr) >> 24) != 127)
    DebugPrint("%s: the socket is on the loopback address, from which nothing reaches %s: give "
               "the local host to use (0.0.0.0 for every interface)\n",
               pszUri, SocketSet::AddressToText(&pEntry->Destination).pText);
  return pSocket;
}

// ---------------------------------------------------------------------------
// Forwarding

int AStdUri::BytesAvailable() {
  return pDelegate != nullptr ? pDelegate->BytesAvailable() : -1;
}
int AStdUri::BytesPending() {
  return pDelegate != nullptr ? pDelegate->BytesPending() : -1;
}
int AStdUri::Tell() {
  return pDelegate != nullptr ? pDelegate->Tell() : -1;
}
int AStdUri::Seek(int32_t nOffset, int nWhence) {
  return pDelegate != nullptr ? pDelegate->Seek(nOffset, nWhence) : -1;
}
int AStdUri::Flush() {
  return pDelegate != nullptr ? pDelegate->Flush() : -1;
}
void AStdUri::Rewind() {
  if (pDelegate != nullptr)
    pDelegate->Rewind();
}
int AStdUri::IsEOF() {
  return pDelegate != nullptr ? pDelegate->IsEOF() : -1;
}
int AStdUri::IsError() {
  return pDelegate != nullptr ? pDelegate->IsError() : -1;
}
int AStdUri::SetBuffer(char* pBuffer, int nMode, size_t nSize) {
  return pDelegate != nullptr ? pDelegate->SetBuffer(pBuffer, nMode, nSize) : -1;
}
int AStdUri::ReadRaw(void* pBuffer, uint32_t nBytes) {
  return pDelegate != nullptr ? pDelegate->ReadBytes(pBuffer, nBytes, SWAP_NATIVE) : -1;
}
int AStdUri::WriteRaw(const void* pBuffer, uint32_t nBytes) {
  return pDelegate != nullptr ? pDelegate->WriteBytes(pBuffer, nBytes, SWAP_NATIVE) : -1;
}
