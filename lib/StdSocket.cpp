#include "lib/StdSocket.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "lib/SocketSet.h"
#include "lib/misc.h"

const int32_t AStdSocket::nTypeId = NewTypeId("AStdSocket");

AStdSocket::AStdSocket(SocketSet* pSetArg) : pSet(pSetArg) {}

AStdSocket::~AStdSocket() {
  Close();
}

void AStdSocket::AcceptCallback(SocketSet* pFrom, int nNewSocket, void* pOwner) {
  static_cast<AStdSocket*>(pOwner)->OnAccept(pFrom, nNewSocket);
}

void AStdSocket::ReadableCallback(SocketSet* pFrom, int nFromSocket, void* pOwner) {
  static_cast<AStdSocket*>(pOwner)->OnReadable(pFrom, nFromSocket);
}

void AStdSocket::ClosedCallback(SocketSet* pFrom, int nFromSocket, void* pOwner) {
  static_cast<AStdSocket*>(pOwner)->OnClosed(pFrom, nFromSocket);
}

bool AStdSocket::Open(const char* pszHost, unsigned nPort, int nType) {
  if (IsOpen()) {
    Close();
    return false;
  }
  if (pSet == nullptr)
    return false;
  bListening = nType == SOCKET_LISTEN;
  bDatagram = nType == SOCKET_DATAGRAM;
  bClosed = false;
  nConnectError = 0;
  const int n = bListening ? pSet->Open(nType, pszHost, nPort, AcceptCallback, nullptr, nullptr,
                                        nullptr, nullptr, this)
                           : pSet->Open(nType, pszHost, nPort, nullptr, ReadableCallback, nullptr,
                                        ClosedCallback, nullptr, this);
  if (n < 0) {
    Close();
    nConnectError = pSet->GetOpenError();
    return false;
  }
  nSocket = n;
  return true;
}

bool AStdSocket::AttachSocket(int nNewSocket) {
  if (IsOpen() || pSet == nullptr)
    return false;
  const SocketEntry* pEntry = pSet->FindEntry(nNewSocket);
  if (pEntry == nullptr)
    return false;
  nSocket = nNewSocket;
  bClosed = false;
  bDatagram = pEntry->nType == SOCKET_DATAGRAM;
  pSet->SetReadCallback(nSocket, ReadableCallback);
  pSet->SetCloseCallback(nSocket, ClosedCallback);
  pSet->SetOwner(nSocket, this);
  return true;
}

// Forgets the entry's callbacks before the socket is given back, so that
// nothing the set does later (it may still be sending queued output) can
// reach this channel once it is gone.
void AStdSocket::Detach() {
  pSet->SetOpenCallback(nSocket, nullptr);
  pSet->SetReadCallback(nSocket, nullptr);
  pSet->SetCloseCallback(nSocket, nullptr);
  pSet->SetOwner(nSocket, nullptr);
}

int AStdSocket::Close() {
  Flush();
  DropChild();
  if (nSocket >= 0) {
    if (!bClosed) {
      Detach();
      pSet->Close(nSocket);
      pSet->Poll(0);
    }
    nSocket = -1;
  }
  free(pReceive);
  pReceive = nullptr;
  nReceiveSize = 0;
  nReceived = 0;
  bListening = false;
  bDatagram = false;
  bClosed = false;
  bReadPaused = false;
  bOnlyFromSender = false;
  bOnlySenderPort = false;
  bOnlySenderComing = false;
  DropPendingTail();
  return 0;
}

void AStdSocket::DropChild() {
  delete pChild;
  pChild = nullptr;
}

int AStdSocket::Flush() {
  if (!IsOpen())
    return -1;
  if (pChild != nullptr)
    return pChild->Flush();

  int nResult = 0;
  const uint64_t nDeadline = GetMonotonicMs() + nFlushTimeoutMs;
  while (!bClosed && pSet->BytesQueued(nSocket) > 0) {
    // Inside a callback the set can't send; it goes on sending afterwards.
    // A connection still being made may take seconds yet, and a close drops
    // what it never sent.
    if (pSet->IsBusy() || pSet->IsConnecting(nSocket))
      break;
    const uint64_t nNow = GetMonotonicMs();
    if (nNow >= nDeadline) {
      DebugPrint("Socket %d: %d bytes still unsent after %u ms\n", nSocket,
                 pSet->BytesQueued(nSocket), nFlushTimeoutMs);
      break;
    }
    const uint64_t nLeft = nDeadline - nNow;
    nResult = pSet->Poll(nLeft < FlushPollMs ? static_cast<uint32_t>(nLeft) : FlushPollMs);
    if (nResult < 0)
      return nResult;
  }
  if (nResult == 0 && bClosed)
    return -1;
  return nResult;
}

int AStdSocket::WriteRaw(const void* pBuffer, uint32_t nBytes) {
  if (!IsOpen())
    return -1;
  if (pChild != nullptr) {
    const int n = pChild->WriteRaw(pBuffer, nBytes);
    if (n >= 0)
      return n;
    DropChild();
  }
  if (bClosed)
    return -1;
  int nResult = 0;
  if (!bListening)
    nResult = pSet->Send(nSocket, pBuffer, nBytes);
  pSet->Poll(0);
  if (pChild != nullptr && !pChild->IsOpen())
    DropChild();
  return nResult;
}

int AStdSocket::ReadRaw(void* pBuffer, uint32_t nBytes) {
  if (!IsOpen())
    return -1;
  if (pChild != nullptr) {
    const int n = pChild->ReadRaw(pBuffer, nBytes);
    if (n >= 0)
      return n;
    DropChild();
  }
  const uint32_t nTake = nBytes < nReceived ? nBytes : nReceived;
  if (nTake > 0) {
    memcpy(pBuffer, pReceive, nTake);
    nReceived -= nTake;
    memmove(pReceive, pReceive + nTake, nReceived);
  }
  if (bReadPaused && !bClosed && nReceived < MaxReceiveBuffer) {
    pSet->SetReadCallback(nSocket, ReadableCallback);
    bReadPaused = false;
  }
  if (nTake == 0 && bClosed)
    return -1;
  return static_cast<int>(nTake);
}

int AStdSocket::BytesAvailable() {
  if (!IsOpen())
    return -1;
  pSet->Poll(0);
  if (pChild != nullptr) {
    const int n = pChild->BytesAvailable();
    if (n >= 0)
      return n;
    DropChild();
  }
  if (nReceived > 0)
    return static_cast<int>(nReceived);
  return bClosed ? -1 : 0;
}

uint32_t AStdSocket::BytesHeld() const {
  return nReceived + (pChild != nullptr ? pChild->BytesHeld() : 0);
}

int AStdSocket::BytesPending() {
  if (!IsOpen())
    return -1;
  pSet->Poll(0);
  if (pChild != nullptr) {
    const int n = pChild->BytesPending();
    if (n >= 0)
      return n;
    DropChild();
  }
  if (bClosed)
    return -1;
  return pSet->BytesQueued(nSocket);
}

bool AStdSocket::IsConnecting() const {
  return IsOpen() && !bClosed && pSet->IsConnecting(nSocket);
}

const sockaddr_in* AStdSocket::GetSourceAddress() const {
  if (!IsOpen() || bClosed)
    return nullptr;
  return pSet->GetSourceAddress(nSocket);
}

bool AStdSocket::SetDestination(const char* pszHost, unsigned nPort) {
  if (!IsOpen() || bClosed)
    return false;
  return pSet->LookUpDestination(nSocket, pszHost, nPort);
}

bool AStdSocket::AcceptOnlyFromDestination(bool bAndItsPort) {
  if (!IsOpen() || bClosed || !bDatagram)
    return false;
  // The address the datagrams go to, as it was looked up once: a second lookup could answer
  // another address of the same name, or fail.
  const SocketEntry* pEntry = pSet->FindEntry(nSocket);
  if (pEntry == nullptr)
    return false;
  // A destination still being looked up is taken once it is found: until then the set does not
  // read the socket.
  const bool bComing = pEntry->pLookup != nullptr;
  if (!bComing && !HasDestination(pEntry->Destination))
    return false;
  OnlySender = pEntry->Destination;
  bOnlyFromSender = true;
  bOnlySenderPort = bAndItsPort;
  bOnlySenderComing = bComing;
  bStrangerSaid = false;
  return true;
}

bool AStdSocket::IsTheOnlySender(const sockaddr_in& From) const {
  return From.sin_addr.s_addr == OnlySender.sin_addr.s_addr &&
         (!bOnlySenderPort || From.sin_port == OnlySender.sin_port);
}

void AStdSocket::SetDestinationAddress(const sockaddr_in* pAddress) {
  if (!IsOpen() || bClosed)
    return;
  pSet->SetDestinationAddress(nSocket, pAddress);
}

void AStdSocket::OnAccept(SocketSet* pFrom, int nNewSocket) {
  if (pChild != nullptr) {
    // One client at a time: a second one is turned away.
    pFrom->Close(nNewSocket);
    return;
  }
  AStdSocket* pNew = new (std::nothrow) AStdSocket(pFrom);
  if (pNew == nullptr || !pNew->AttachSocket(nNewSocket)) {
    delete pNew;
    pFrom->Close(nNewSocket);
    return;
  }
  pChild = pNew;
}

bool AStdSocket::GrowReceive(uint32_t nNeeded) {
  if (nNeeded <= nReceiveSize)
    return true;
  uint8_t* pNew = static_cast<uint8_t*>(realloc(pReceive, nNeeded));
  if (pNew == nullptr)
    return false;
  pReceive = pNew;
  nReceiveSize = nNeeded;
  return true;
}

void AStdSocket::OnReadable(SocketSet* pFrom, int nFromSocket) {
  if (nFromSocket != nSocket || bClosed)
    return;
  const int nReadable = pFrom->BytesReadable(nFromSocket);

  if (bDatagram) {
    // One datagram at a time.  An empty one is read and ignored: for a
    // datagram socket no bytes never mean that anything has closed.
    if (nReadable < 0)
      return;
    if (nReadable == 0) {
      uint8_t nDiscard = 0;
      pFrom->Recv(nFromSocket, &nDiscard, 0);
      return;
    }
    const uint32_t nSize = static_cast<uint32_t>(nReadable);
    if (nReceived + nSize > MaxReceiveBuffer || !GrowReceive(nReceived + nSize)) {
      // Full: leave datagrams with the system until the owner reads.
      pFrom->SetReadCallback(nFromSocket, nullptr);
      bReadPaused = true;
      return;
    }
    sockaddr_in From{};
    const int n = pFrom->Recv(nFromSocket, pReceive + nReceived, nSize, &From);
    if (n <= 0)
      return;
    if (bOnlySenderComing) {
      if (const SocketEntry* pEntry = pFrom->FindEntry(nFromSocket))
        OnlySender = pEntry->Destination;
      bOnlySenderComing = false;
    }
    if (bOnlyFromSender && !IsTheOnlySender(From)) {
      if (!bStrangerSaid) {
        AString Heard = SocketSet::AddressToText(&OnlySender);
        if (bOnlySenderPort)
          Heard.AppendF(":%u", unsigned(ntohs(OnlySender.sin_port)));
        DebugPrint("Datagrams on socket %d from %s:%u are ignored: only %s is heard\n", nSocket,
                   SocketSet::AddressToText(&From).pText, unsigned(ntohs(From.sin_port)),
                   Heard.pText);
      }
      bStrangerSaid = true;
      return;
    }
    nReceived += static_cast<uint32_t>(n);
    return;
  }

  // A stream that is readable with nothing to read has ended (or failed);
  // a receive of one byte tells which, and keeps the byte if there is one.
  uint32_t nWant = nReadable > 0 ? static_cast<uint32_t>(nReadable) : 1u;
  const uint32_t nRoom = MaxReceiveBuffer - nReceived;
  if (nRoom == 0) {
    pFrom->SetReadCallback(nFromSocket, nullptr);
    bReadPaused = true;
    return;
  }
  if (nWant > nRoom)
    nWant = nRoom;
  if (!GrowReceive(nReceived + nWant)) {
    // No memory for it now: the bytes stay unread until the owner reads.
    pFrom->SetReadCallback(nFromSocket, nullptr);
    bReadPaused = true;
    return;
  }
  const int n = pFrom->Recv(nFromSocket, pReceive + nReceived, nWant);
  if (n > 0) {
    nReceived += static_cast<uint32_t>(n);
    return;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
    return;
  pFrom->Close(nFromSocket);
}

void AStdSocket::OnClosed(SocketSet* pFrom, int nFromSocket) {
  if (nFromSocket != nSocket)
    return;
  bClosed = true;
  nConnectError = pFrom->GetClosingError();
}
