/*
 * Runs a group of non-blocking IPv4 sockets from one poll loop and tells their owners of events
 * through callbacks. Open makes a socket with its entry, Send only queues bytes, and Poll moves
 * lookups and connects forward, waits, sends queued output, calls the callbacks and lastly
 * releases closed entries. While nDepth is not zero a close is only scheduled, so entry pointers
 * held by running code stay good until the outermost call runs ProcessCloses. Host names that need
 * a lookup are handed to detached threads, which share a HostLookup with the waiting entry and
 * touch nothing else of the set.
 */
#include "lib/SocketSet.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "lib/misc.h"

// Output waiting for a socket.  A stream socket's bytes are one block that
// grows to exactly what it holds; a datagram socket keeps each datagram
// whole, with its own destination, so that neither its boundaries nor where
// it goes can be changed by what is queued after it.
struct SocketDatagram {
  SocketDatagram* pNext;
  sockaddr_in Destination;
  // Payload bytes in aData; the header is not counted.
  uint32_t nLength;
  // Declared as one byte but allocated to fit: Send asks for the offset of aData plus the payload,
  // so a 100-byte datagram has 100 bytes here.
  uint8_t aData[1];
};

// A host-name lookup running on a thread of its own.  The thread and the
// entry waiting for it share it; whichever lets go last frees it, so an entry
// closed before its lookup ends leaves nothing behind.
struct HostLookup {
  // Guards bDone, bFound and Address while the thread runs. Host is filled before the thread
  // starts and only read afterwards, so it needs no lock.
  std::mutex Lock;
  std::condition_variable Finished;
  std::string Host;
  // Once this has been seen true under the lock, the thread writes no more, and the result may be
  // read without the lock.
  bool bDone{false};
  bool bFound{false};
  in_addr Address{};
};

// Made by the first Send that needs it and released once drained. An entry uses one half only: the
// byte block for a stream, the list for datagrams. An entry without a queue counts as having zero
// bytes waiting.
struct SocketOutputQueue {
  uint8_t* pData{nullptr};
  uint32_t nLength{0};
  // Bytes allocated at pData, never less than nLength. A partial send lowers nLength alone, so the
  // next Send can fill the freed room without a realloc.
  uint32_t nSize{0};
  SocketDatagram* pFirst{nullptr};
  SocketDatagram* pLast{nullptr};
  // Sum of the payload lengths in the list, kept up to date so that Queued need not walk it.
  uint32_t nDatagramBytes{0};
};

namespace {

// Frees whatever is still unsent. Clearing pQueue lets this be called again for the same entry, as
// happens when FailConnection is followed by CloseEntry.
void ReleaseQueue(SocketEntry* pEntry) {
  SocketOutputQueue* pQueue = pEntry->pQueue;
  if (pQueue == nullptr)
    return;
  free(pQueue->pData);
  while (pQueue->pFirst != nullptr) {
    SocketDatagram* pNext = pQueue->pFirst->pNext;
    free(pQueue->pFirst);
    pQueue->pFirst = pNext;
  }
  delete pQueue;
  pEntry->pQueue = nullptr;
}

// The list must not be empty. When the last datagram goes, pLast has to be cleared too, or the
// next Send would link its datagram onto freed memory.
void DropFirstDatagram(SocketOutputQueue* pQueue) {
  SocketDatagram* pFirst = pQueue->pFirst;
  pQueue->pFirst = pFirst->pNext;
  if (pQueue->pFirst == nullptr)
    pQueue->pLast = nullptr;
  pQueue->nDatagramBytes -= pFirst->nLength;
  free(pFirst);
}

unsigned PortOf(const sockaddr_in& Address) {
  return ntohs(Address.sin_port);
}

// Closes a socket that never got an entry.
void CloseSocket(int nSocket) {
  close(nSocket);
}

// How long a poll sleeps at most while a lookup, which no descriptor
// announces, may end.
constexpr int LookupPollMs = 20;

// Asks for IPv4 results only, which is what makes the cast to sockaddr_in hold, and takes the
// first one. *pAddress is written only when the name is found.
bool SystemHostLookup(const char* pszHost, in_addr* pAddress) {
  addrinfo Hints{};
  Hints.ai_family = AF_INET;
  addrinfo* pFound = nullptr;
  const bool bFound = getaddrinfo(pszHost, nullptr, &Hints, &pFound) == 0 && pFound != nullptr;
  if (bFound)
    *pAddress = reinterpret_cast<const sockaddr_in*>(pFound->ai_addr)->sin_addr;
  if (pFound != nullptr)
    freeaddrinfo(pFound);
  return bFound;
}

// Each lookup loads this once as it begins, so a replacement affects later lookups only. The
// function usually runs on a lookup thread rather than the caller's.
std::atomic<HostLookupFunction> g_pHostLookup{SystemHostLookup};

// Looks pszHost up on a thread of its own, or here when no thread can be
// started.  Null when there is no memory for it.
std::shared_ptr<HostLookup> StartHostLookup(const char* pszHost) {
  std::shared_ptr<HostLookup> pLookup;
  try {
    pLookup = std::make_shared<HostLookup>();
    pLookup->Host = pszHost;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // Loaded before the thread starts, so the thread and the fallback below use the same function.
  const HostLookupFunction pFunction = g_pHostLookup.load();
  try {
    // The lambda holds its own shared_ptr, so the lookup outlives an entry that is closed while
    // the thread still runs.
    std::thread([pLookup, pFunction] {
      in_addr Found{};
      // Called without the lock: a slow lookup holding it would keep WaitForHostLookup from
      // returning when its time is up.
      const bool bFound = pFunction(pLookup->Host.c_str(), &Found);
      const std::lock_guard<std::mutex> Hold(pLookup->Lock);
      pLookup->Address = Found;
      pLookup->bFound = bFound;
      pLookup->bDone = true;
      pLookup->Finished.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    // No thread exists here, so no lock is needed, but the caller is held for as long as the
    // lookup takes.
    pLookup->bFound = pFunction(pszHost, &pLookup->Address);
    pLookup->bDone = true;
  }
  return pLookup;
}

// Waits at most nMs for the lookup to end; answers whether it has.
bool WaitForHostLookup(HostLookup& Lookup, uint32_t nMs) {
  // The predicate is tested before sleeping and after each wake-up, so a lookup that has already
  // ended returns at once and a spurious wake-up does not count. With nMs at 0 this is a plain
  // check.
  std::unique_lock<std::mutex> Hold(Lookup.Lock);
  return Lookup.Finished.wait_for(Hold, std::chrono::milliseconds(nMs),
                                  [&Lookup] { return Lookup.bDone; });
}

// Starts looking pszHost up and waits nWaitMs for the answer.  Answers false, said in the
// diagnostics, when the lookup can't start or the name is not found in that time; true with
// *pFound set when it is found, or with *ppPending holding the lookup still running, which
// later polls finish.
bool LookUpHostForAWhile(const char* pszHost, uint32_t nWaitMs, in_addr* pFound,
                         std::shared_ptr<HostLookup>* ppPending) {
  std::shared_ptr<HostLookup> pLookup = StartHostLookup(pszHost);
  if (pLookup == nullptr)
    return false;
  if (!WaitForHostLookup(*pLookup, nWaitMs)) {
    *ppPending = std::move(pLookup);
    return true;
  }
  // Read without the lock, since the wait above saw bDone true and the thread changes nothing
  // after that.
  if (!pLookup->bFound) {
    DebugPrint("Host '%s' not found\n", pszHost);
    return false;
  }
  *pFound = pLookup->Address;
  return true;
}

// Reading SO_ERROR also clears it, so the answer must be kept by the caller: a second call for the
// same failure would give 0, which means connected.
int PendingConnectError(int nSocket) {
  int nError = 0;
  socklen_t nLen = sizeof(nError);
  if (getsockopt(nSocket, SOL_SOCKET, SO_ERROR, &nError, &nLen) != 0)
    return errno;
  return nError;
}

// Starts a non-blocking connect and waits at most nWaitMs for it: 0 when the
// connection is made, EINPROGRESS while it is still being made, otherwise
// the reason it failed.
int StartConnect(int nSocket, const sockaddr_in& Address, uint32_t nWaitMs) {
  if (connect(nSocket, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)) == 0)
    return 0;
  // A connect interrupted by a signal carries on in the background, so EINTR is waited for just
  // like EINPROGRESS.
  if (errno != EINPROGRESS && errno != EINTR)
    return errno;
  // A fixed end time keeps signals from stretching the wait: with 200 ms allowed and an
  // interruption after 50, the next poll gets 150. With nWaitMs at 0 the poll only looks.
  const uint64_t nDeadline = GetMonotonicMs() + nWaitMs;
  pollfd Wait{nSocket, POLLOUT, 0};
  int nReady;
  do {
    const uint64_t nNow = GetMonotonicMs();
    nReady = poll(&Wait, 1, nNow < nDeadline ? static_cast<int>(nDeadline - nNow) : 0);
  } while (nReady < 0 && errno == EINTR);
  if (nReady == 0)
    return EINPROGRESS;
  if (nReady < 0)
    return errno;
  // The poll ends for a made connection and for a failed one alike; only the socket's error tells
  // them apart.
  return PendingConnectError(nSocket);
}

} // namespace

// A zeroed address counts as no destination. The IP address itself is not examined, only the
// family and the port.
bool HasDestination(const sockaddr_in& Address) {
  return Address.sin_family == AF_INET && Address.sin_port != 0;
}

// Passing null brings the system lookup back.
void SetHostLookupFunction(HostLookupFunction pLookup) {
  g_pHostLookup.store(pLookup != nullptr ? pLookup : SystemHostLookup);
}

// ---------------------------------------------------------------------------
// Free functions

bool ResolveHost(const char* pszHost, unsigned nPort, sockaddr_in* pAddress) {
  // Fills in an IPv4 address from a host that may be empty (any interface), dotted, or a name.
  // Only a name needs the lookup function, and that call holds the caller until it ends. The port
  // is cut to 16 bits, so callers check its range first.
  memset(pAddress, 0, sizeof(*pAddress));
  pAddress->sin_family = AF_INET;
  pAddress->sin_port = htons(static_cast<uint16_t>(nPort));
  if (pszHost == nullptr || pszHost[0] == 0) {
    pAddress->sin_addr.s_addr = htonl(INADDR_ANY);
    return true;
  }
  if (inet_pton(AF_INET, pszHost, &pAddress->sin_addr) == 1)
    return true;
  if (g_pHostLookup.load()(pszHost, &pAddress->sin_addr))
    return true;
  DebugPrint("Host '%s' not found\n", pszHost);
  // Cleared rather than left at some address a careless caller could use.
  memset(pAddress, 0, sizeof(*pAddress));
  return false;
}

void SetNonBlocking(int nSocket) {
  // The present flags are read first so that setting O_NONBLOCK keeps the others.
  const int nFlags = fcntl(nSocket, F_GETFL, 0);
  if (nFlags >= 0)
    fcntl(nSocket, F_SETFL, nFlags | O_NONBLOCK);
}

void SetNoDelay(int nSocket) {
  const int nOn = 1;
  if (setsockopt(nSocket, IPPROTO_TCP, TCP_NODELAY, &nOn, sizeof(nOn)) != 0)
    DebugPrint("Failed to set No Delay on socket %d: %s\n", nSocket, strerror(errno));
}

// ---------------------------------------------------------------------------
// Life

SocketSet::~SocketSet() {
  // All entries are scheduled first. The unforced pass then tells the owners and closes what has
  // no output waiting; the forced pass closes the rest and discards their unsent output. Their
  // owners are not told twice, since the first pass cleared the callbacks.
  for (int i = 0; i < Entries.Count(); i++)
    Schedule(static_cast<SocketEntry*>(Entries[i]));
  if (nDepth == 0) {
    ProcessCloses(false);
    ProcessCloses(true);
  }
  // Only a set destroyed from inside its own callback gets here with entries.
  while (!Entries.IsEmpty())
    CloseEntry(Entries.PopBack(), this);
  free(pPollFds);
  free(pPollEntries);
}

// Puts the entry in both the list and the index by descriptor, or in neither. On failure the entry
// still belongs to the caller, who must free it.
bool SocketSet::Register(SocketEntry* pEntry) {
  if (Entries.Append(pEntry) < 0)
    return false;
  if (Index.Set(static_cast<unsigned>(pEntry->nSocket), pEntry, true) < 0) {
    Entries.Remove(pEntry);
    return false;
  }
  return true;
}

// The negative check comes before the cast, which would turn -1 into 4294967295. An entry that is
// closing is still found until it is released, so callers that care test bClosing themselves.
SocketEntry* SocketSet::FindEntry(int nSocket) const {
  if (nSocket < 0)
    return nullptr;
  return static_cast<SocketEntry*>(Index[static_cast<unsigned>(nSocket)]);
}

void SocketSet::CallOpen(SocketEntry* pEntry) {
  if (pEntry->pOnOpen == nullptr)
    return;
  // With the depth raised, a Close made by the callback only schedules, and pEntry stays valid
  // until the callback has returned.
  nDepth++;
  pEntry->pOnOpen(this, pEntry->nSocket, pEntry->pOwner);
  nDepth--;
  // At the outermost level this may free pEntry, so the caller must look the socket up again
  // before using it.
  ProcessCloses(false);
}

// ---------------------------------------------------------------------------
// Opening

int SocketSet::Open(int nType, const char* pszHost, unsigned nPort, SocketCallback pOnOpen,
                    SocketCallback pOnReadable, SocketCallback pOnWritable, SocketCallback pOnClose,
                    SocketWantWriteCallback pWantWrite, void* pOwner) {
  // Stands for every failure below that sets nothing more exact, such as an unknown type or a port
  // out of range.
  nOpenError = EINVAL;
  const bool bNoHost = pszHost == nullptr || pszHost[0] == 0;
  const char* pszShown = bNoHost ? "localhost" : pszHost;
  if (nType != SOCKET_LISTEN && nType != SOCKET_CONNECT && nType != SOCKET_DATAGRAM) {
    DebugPrint("Failed to open socket to host %s:%u failed: unknown socket type %d\n", pszShown,
               nPort, nType);
    return -1;
  }
  if (nPort > 65535) {
    DebugPrint("Failed to open socket to host %s:%u failed: port out of range\n", pszShown, nPort);
    return -1;
  }
  if (nType == SOCKET_CONNECT && bNoHost) {
    DebugPrint("Failed to open socket to port %u failed: no host to connect to\n", nPort);
    nOpenError = NoHostError;
    return -1;
  }
  // A listener nobody asked to expose listens on this machine only.
  const char* pszBind = (nType == SOCKET_LISTEN && bNoHost) ? "127.0.0.1" : pszHost;

  // A stream connection's name is looked up on a thread, so that a name
  // server that does not answer holds this call for ConnectWaitMs at most.
  const uint64_t nStart = GetMonotonicMs();
  sockaddr_in Address{};
  std::shared_ptr<HostLookup> pLookup;
  in_addr Dotted{};
  // A dotted address goes through ResolveHost instead, which needs no lookup for it and so does
  // not wait.
  if (nType == SOCKET_CONNECT && inet_pton(AF_INET, pszBind, &Dotted) != 1) {
    // The family and port are set now; sin_addr comes from the lookup, either here or later in
    // AdvanceConnections.
    Address.sin_family = AF_INET;
    Address.sin_port = htons(static_cast<uint16_t>(nPort));
    if (!LookUpHostForAWhile(pszBind, ConnectWaitMs, &Address.sin_addr, &pLookup)) {
      nOpenError = HostNotFoundError;
      return -1;
    }
  } else if (!ResolveHost(pszBind, nPort, &Address)) {
    nOpenError = HostNotFoundError;
    return -1;
  }

  const int nKind = nType == SOCKET_DATAGRAM ? SOCK_DGRAM : SOCK_STREAM;
  // Both flags are given at creation, so there is no moment at which a program started by another
  // thread could inherit the descriptor.
  const int nSocket = socket(AF_INET, nKind | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (nSocket < 0) {
    nOpenError = errno;
    DebugPrint("Failed to open socket to host %s:%u failed: %s\n", pszShown, nPort,
               strerror(errno));
    return -1;
  }

  bool bConnecting = false;
  if (nType == SOCKET_CONNECT) {
    SetNoDelay(nSocket);
    // With the lookup still running there is no address yet. The socket stays unconnected and
    // AdvanceConnections starts the connect when the name is found.
    if (pLookup == nullptr) {
      // The lookup's time is taken off the connect's wait, so the two together stay within
      // ConnectWaitMs. After a lookup of 30 ms the connect gets 30 ms less, and never a negative
      // amount.
      const uint64_t nSpent = GetMonotonicMs() - nStart;
      const int nError =
          StartConnect(nSocket, Address,
                       nSpent < ConnectWaitMs ? static_cast<uint32_t>(ConnectWaitMs - nSpent) : 0);
      if (nError != 0 && nError != EINPROGRESS) {
        DebugPrint("connect on socket %d failed: %s\n", nSocket, strerror(nError));
        CloseSocket(nSocket);
        nOpenError = nError;
        return -1;
      }
      bConnecting = nError == EINPROGRESS;
    }
  } else {
    const int nOn = 1;
    // Lets a port be bound again while old connections on it are still in TIME_WAIT.
    setsockopt(nSocket, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof(nOn));
    if (bind(nSocket, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)) != 0) {
      // Saved before the socket is closed, as close may change errno.
      nOpenError = errno;
      DebugPrint("bind on socket %d failed: %s\n", nSocket, strerror(errno));
      CloseSocket(nSocket);
      return -1;
    }
    if (nType == SOCKET_LISTEN && listen(nSocket, SOMAXCONN) != 0) {
      nOpenError = errno;
      DebugPrint("listen on socket %d failed: %s\n", nSocket, strerror(errno));
      CloseSocket(nSocket);
      return -1;
    }
    // The real address, with the port the system chose for port 0.
    socklen_t nLen = sizeof(Address);
    getsockname(nSocket, reinterpret_cast<sockaddr*>(&Address), &nLen);
    DebugPrint("%s socket %d bound to %s:%u\n", nType == SOCKET_LISTEN ? "Listening" : "Datagram",
               nSocket, AddressToText(&Address).pText, PortOf(Address));
  }

  SocketEntry* pEntry = new (std::nothrow) SocketEntry;
  if (pEntry == nullptr) {
    CloseSocket(nSocket);
    return -1;
  }
  pEntry->nSocket = nSocket;
  pEntry->nType = nType;
  pEntry->Address = Address;
  pEntry->pLookup = pLookup;
  pEntry->bConnecting = bConnecting;
  // Counted from the start of Open, so one limit covers both the lookup and the connect.
  pEntry->nConnectDeadline = nStart + nConnectTimeoutMs;
  SocketEntry* pCallbacks = pEntry;
  if (nType == SOCKET_LISTEN) {
    // The caller's callbacks go to the accepted connections; the listener
    // itself only accepts.
    pEntry->pTemplate = new (std::nothrow) SocketEntry;
    if (pEntry->pTemplate == nullptr) {
      delete pEntry;
      CloseSocket(nSocket);
      return -1;
    }
    // Accept copies the template, so accepted connections carry this type as well. The type alone
    // therefore does not mark a listener; having a pTemplate does.
    pEntry->pTemplate->nType = SOCKET_LISTEN;
    pEntry->pOnReadable = AcceptHandler;
    pEntry->pOwner = this;
    pCallbacks = pEntry->pTemplate;
  }
  pCallbacks->pOnOpen = pOnOpen;
  pCallbacks->pOnReadable = pOnReadable;
  pCallbacks->pOnWritable = pOnWritable;
  pCallbacks->pOnClose = pOnClose;
  pCallbacks->pWantWrite = pWantWrite;
  pCallbacks->pOwner = pOwner;

  if (!Register(pEntry)) {
    // The caller never receives this socket, so its close callback must not run. CloseEntry then
    // closes the descriptor and frees the entry with its template.
    pEntry->pOnClose = nullptr;
    CloseEntry(pEntry, this);
    return -1;
  }
  // A listener's open callback is kept for the connections it accepts and is not called for the
  // listener itself.
  if (nType != SOCKET_LISTEN) {
    CallOpen(pEntry);
    // pEntry may already be freed here, so it is only compared, never followed.
    if (FindEntry(nSocket) != pEntry)
      return -1; // its onOpen closed it
  }
  nOpenError = 0;
  return nSocket;
}

// Bridges the plain callback form to the member function. Poll calls it when a listener is
// readable.
void SocketSet::AcceptHandler(SocketSet* pSet, int nSocket, void*) {
  pSet->Accept(nSocket);
}

// Takes one connection per call. Any others still waiting keep the listener readable, so the next
// poll comes back for them.
void SocketSet::Accept(int nListeningSocket) {
  SocketEntry* pListener = FindEntry(nListeningSocket);
  if (pListener == nullptr || pListener->pTemplate == nullptr)
    return;

  sockaddr_in Peer{};
  socklen_t nLen = sizeof(Peer);
  const int nSocket = accept4(nListeningSocket, reinterpret_cast<sockaddr*>(&Peer), &nLen,
                              SOCK_NONBLOCK | SOCK_CLOEXEC);
  // Nothing to accept, for instance because the peer has already gone, leaves the listener as it
  // was.
  if (nSocket < 0)
    return;
  SetNoDelay(nSocket);

  // The copy brings the callbacks and owner that were given to Open; only the socket and the
  // peer's address differ.
  SocketEntry* pEntry = new (std::nothrow) SocketEntry(*pListener->pTemplate);
  if (pEntry == nullptr) {
    CloseSocket(nSocket);
    return;
  }
  pEntry->nSocket = nSocket;
  pEntry->Address = Peer;
  if (!Register(pEntry)) {
    pEntry->pOnClose = nullptr;
    CloseEntry(pEntry, this);
    return;
  }
  // Inside Poll the depth is already raised, and its close pass deals with anything this callback
  // closes.
  if (nDepth != 0) {
    if (pEntry->pOnOpen != nullptr)
      pEntry->pOnOpen(this, nSocket, pEntry->pOwner);
  } else {
    CallOpen(pEntry);
  }
}

// ---------------------------------------------------------------------------
// Closing

void SocketSet::Schedule(SocketEntry* pEntry) {
  // The flag keeps an entry from being in Closing twice, which would free it twice.
  if (pEntry->bClosing)
    return;
  pEntry->bClosing = true;
  Closing.Append(pEntry);
}

// Inside a callback this only marks the entry, and Poll or the outer call finishes the job.
// Otherwise the socket closes now, unless it still has output to send.
void SocketSet::Close(int nSocket) {
  SocketEntry* pEntry = FindEntry(nSocket);
  if (pEntry == nullptr)
    return;
  Schedule(pEntry);
  ProcessCloses(false);
}

void SocketSet::CloseAll() {
  // Scheduling leaves Entries as it is, so the loop meets each entry; removal starts only in the
  // pass that follows.
  for (int i = 0; i < Entries.Count(); i++)
    Schedule(static_cast<SocketEntry*>(Entries[i]));
  ProcessCloses(false);
}

void SocketSet::ProcessCloses(bool bForced) {
  if (nDepth != 0)
    return;
  // The raised depth turns a Close made by a callback into an append to Closing, which this same
  // loop then reaches, instead of a nested pass that would shift the list under it.
  nDepth++;
  // Callbacks may schedule more closes; the count is read again each time.
  int i = 0;
  // i moves on only past entries that stay. With A still sending and B idle, A is kept and i
  // becomes 1; B is removed at 1 and the entry after it slides into that place.
  while (i < Closing.Count()) {
    SocketEntry* pEntry = static_cast<SocketEntry*>(Closing[static_cast<unsigned>(i)]);
    // A connection never made has nowhere to send its output: it closes at once.
    if (!bForced && Queued(pEntry) > 0 && !pEntry->IsBeingMade()) {
      // The owner hears now and is forgotten; the output keeps being sent by
      // later polls and the socket closes once it has gone.
      SocketCallback pOnClose = pEntry->pOnClose;
      void* pOwner = pEntry->pOwner;
      // Cleared before the owner is called, so later passes over this entry do not tell it again.
      // Without pOnReadable, Poll watches the socket only for sending.
      pEntry->pOnOpen = pEntry->pOnReadable = pEntry->pOnWritable = pEntry->pOnClose = nullptr;
      pEntry->pWantWrite = nullptr;
      pEntry->pOwner = nullptr;
      if (pOnClose != nullptr)
        pOnClose(this, pEntry->nSocket, pOwner);
      i++;
      continue;
    }
    // The entry leaves all the lists before its callback runs, so the callback can no longer find
    // it. The descriptor closes last, which means a socket opened by the callback cannot get the
    // same number while it is indexed.
    Closing.RemoveAt(static_cast<unsigned>(i));
    Entries.Remove(pEntry);
    Index.Set(static_cast<unsigned>(pEntry->nSocket), nullptr);
    CloseEntry(pEntry, this);
  }
  nDepth--;
}

void SocketSet::CloseEntry(void* pEntryArg, void* pSetArg) {
  SocketEntry* pEntry = static_cast<SocketEntry*>(pEntryArg);
  SocketSet* pSet = static_cast<SocketSet*>(pSetArg);
  if (pEntry->pOnClose != nullptr) {
    // nClosingError holds the connect failure only while the callback runs, so the owner can ask
    // why the socket closed. The earlier value is put back for a callback further out.
    const int nOuter = pSet->nClosingError;
    pSet->nClosingError = pEntry->nConnectError;
    pEntry->pOnClose(pSet, pEntry->nSocket, pEntry->pOwner);
    pSet->nClosingError = nOuter;
  }
  ReleaseQueue(pEntry);
  if (pEntry->nSocket >= 0) {
    // Say we are done sending, take what the peer still had in flight so the
    // close is not turned into a reset, and close.
    static uint8_t aScratch[4096];
    if (shutdown(pEntry->nSocket, SHUT_WR) == 0)
      recv(pEntry->nSocket, aScratch, sizeof(aScratch), MSG_DONTWAIT);
    close(pEntry->nSocket);
  }
  delete pEntry->pTemplate;
  delete pEntry;
}

// ---------------------------------------------------------------------------
// Polling

bool SocketSet::GrowPollArrays(int nNeeded) {
  // Grows with 16 to spare: needing 20 entries allocates 36, and the next growth comes at 37.
  if (nNeeded <= nPollCapacity)
    return true;
  const int nNew = nNeeded + 16;
  pollfd* pFds =
      static_cast<pollfd*>(realloc(pPollFds, sizeof(pollfd) * static_cast<size_t>(nNew)));
  if (pFds == nullptr)
    return false;
  // Stored at once because realloc may have freed the old block. The capacity is raised only after
  // both arrays have grown, so a failure of the second leaves a state that can be retried.
  pPollFds = pFds;
  SocketEntry** pOwners = static_cast<SocketEntry**>(
      realloc(pPollEntries, sizeof(SocketEntry*) * static_cast<size_t>(nNew)));
  if (pOwners == nullptr)
    return false;
  pPollEntries = pOwners;
  nPollCapacity = nNew;
  return true;
}

bool SocketSet::AppendReadWatch(std::vector<int>& Sockets) {
  // Lets a caller wait on the descriptors itself when readability is all the set is waiting for.
  // False means Poll is needed, for a close, a connection being made or output, and Sockets is
  // left at the length it came with.
  if (nDepth != 0 || !Closing.IsEmpty())
    return false;
  const size_t nFirst = Sockets.size();
  for (int i = 0; i < Entries.Count(); i++) {
    SocketEntry* pEntry = static_cast<SocketEntry*>(Entries[static_cast<unsigned>(i)]);
    // Without a pWantWrite to ask, a write callback counts as always wanting to write.
    const bool bWantsWrite = pEntry->pOnWritable != nullptr &&
                             (pEntry->pWantWrite == nullptr ||
                              pEntry->pWantWrite(this, pEntry->nSocket, pEntry->pOwner));
    if (pEntry->bClosing || pEntry->IsBeingMade() || Queued(pEntry) > 0 || bWantsWrite) {
      Sockets.resize(nFirst);
      return false;
    }
    if (pEntry->pOnReadable != nullptr)
      Sockets.push_back(pEntry->nSocket);
  }
  return true;
}

bool SocketSet::IsConnecting(int nSocket) const {
  const SocketEntry* pEntry = FindEntry(nSocket);
  return pEntry != nullptr && pEntry->IsBeingMade();
}

void SocketSet::FailConnection(SocketEntry* pEntry, int nError) {
  // A missing host is logged by the caller, and HostNotFoundError is not passed to strerror as a
  // system error.
  if (nError != HostNotFoundError)
    DebugPrint("connect on socket %d failed: %s\n", pEntry->nSocket, strerror(nError));
  // CloseEntry hands this to the close callback through nClosingError.
  pEntry->nConnectError = nError;
  // Nothing queued can ever go: the socket closes in this poll's close pass.
  pEntry->pLookup.reset();
  pEntry->bConnecting = false;
  ReleaseQueue(pEntry);
  Schedule(pEntry);
}

void SocketSet::SetFoundDestination(SocketEntry* pEntry, in_addr Found) {
  // Found is passed by value because this reset may free the lookup it was read from.
  pEntry->pLookup.reset();
  pEntry->Destination = sockaddr_in{};
  pEntry->Destination.sin_family = AF_INET;
  pEntry->Destination.sin_port = pEntry->nLookupPort;
  pEntry->Destination.sin_addr = Found;
  if (pEntry->pQueue == nullptr)
    return;
  // Datagrams queued while the name was being looked up have a blank destination and get it now;
  // those sent to an explicit address keep theirs.
  for (SocketDatagram* p = pEntry->pQueue->pFirst; p != nullptr; p = p->pNext)
    if (!HasDestination(p->Destination))
      p->Destination = pEntry->Destination;
}

bool SocketSet::LookUpDestination(int nSocket, const char* pszHost, unsigned nPort) {
  SocketEntry* pEntry = FindEntry(nSocket);
  if (pEntry == nullptr || pEntry->bClosing || pEntry->nType != SOCKET_DATAGRAM)
    return false;
  if (nPort < 1 || nPort > 65535) {
    DebugPrint("Destination port %u is out of range\n", nPort);
    return false;
  }
  in_addr Dotted{};
  // An empty host or a dotted address needs no lookup, so the destination is set on the spot.
  if (pszHost == nullptr || pszHost[0] == 0 || inet_pton(AF_INET, pszHost, &Dotted) == 1) {
    sockaddr_in Address{};
    ResolveHost(pszHost, nPort, &Address);
    // Drops a lookup still running from an earlier call, whose late answer would otherwise replace
    // this address.
    pEntry->pLookup.reset();
    pEntry->Destination = Address;
    return true;
  }
  // The name is looked up on a thread, so that a name server that does not
  // answer holds this call for ConnectWaitMs at most.
  const uint64_t nStart = GetMonotonicMs();
  in_addr Found{};
  std::shared_ptr<HostLookup> pPending;
  // On failure the earlier destination stays in force.
  if (!LookUpHostForAWhile(pszHost, ConnectWaitMs, &Found, &pPending))
    return false;
  // Kept in network byte order, as SetFoundDestination copies it straight into sin_port.
  pEntry->nLookupPort = htons(static_cast<uint16_t>(nPort));
  if (pPending != nullptr) {
    pEntry->pLookup = std::move(pPending);
    pEntry->nConnectDeadline = nStart + nConnectTimeoutMs;
    return true;
  }
  SetFoundDestination(pEntry, Found);
  return true;
}

// Moves each unfinished connection or lookup one step on without waiting. Failures are only
// scheduled, so Entries does not shift during the loop. The answer tells Poll whether a lookup
// still runs, which no descriptor would announce.
bool SocketSet::AdvanceConnections() {
  bool bLookingUp = false;
  uint64_t nNow = 0;
  for (int i = 0; i < Entries.Count(); i++) {
    SocketEntry* pEntry = static_cast<SocketEntry*>(Entries[static_cast<unsigned>(i)]);
    if (pEntry->bClosing || !pEntry->IsBeingMade())
      continue;
    // The clock is read once, and only if some entry needs it.
    if (nNow == 0)
      nNow = GetMonotonicMs();
    if (pEntry->pLookup != nullptr) {
      HostLookup& Lookup = *pEntry->pLookup;
      std::unique_lock<std::mutex> Hold(Lookup.Lock);
      if (!Lookup.bDone) {
        // Unlocked before FailConnection, which lets go of the lookup and might otherwise destroy
        // a mutex still held.
        Hold.unlock();
        if (nNow >= pEntry->nConnectDeadline) {
          // The name server, not the peer, has not answered.
          DebugPrint("Host '%s' not found in time\n", Lookup.Host.c_str());
          FailConnection(pEntry, HostNotFoundError);
        } else {
          bLookingUp = true;
        }
        continue;
      }
      Hold.unlock();
      if (!Lookup.bFound) {
        DebugPrint("Host '%s' not found\n", Lookup.Host.c_str());
        FailConnection(pEntry, HostNotFoundError);
        continue;
      }
      // A datagram socket has nothing to connect; the address becomes its destination, and
      // datagrams waiting for it can now go.
      if (pEntry->nType == SOCKET_DATAGRAM) {
        SetFoundDestination(pEntry, Lookup.Address);
        continue;
      }
      pEntry->Address.sin_addr = Lookup.Address;
      pEntry->pLookup.reset();
      // A wait of 0 keeps Poll from being held up here; a connect still in progress is watched for
      // like the other sockets.
      const int nError = StartConnect(pEntry->nSocket, pEntry->Address, 0);
      if (nError != 0 && nError != EINPROGRESS)
        FailConnection(pEntry, nError);
      else
        pEntry->bConnecting = nError == EINPROGRESS;
      continue;
    }
    if (nNow >= pEntry->nConnectDeadline)
      FailConnection(pEntry, ETIMEDOUT);
  }
  return bLookingUp;
}

// Returns what poll returned, 0 when called from inside a callback, or -1 when the arrays can't
// grow. In that last case nothing is dispatched, but closes are still carried out.
int SocketSet::Poll(uint32_t nTimeoutMs) {
  ProcessCloses(false);
  if (nDepth != 0)
    return 0;
  nDepth = 1;

  const bool bLookingUp = AdvanceConnections();
  int nResult = 0;
  int nWatched = 0;
  if (GrowPollArrays(Entries.Count())) {
    for (int i = 0; i < Entries.Count(); i++) {
      SocketEntry* pEntry = static_cast<SocketEntry*>(Entries[static_cast<unsigned>(i)]);
      // Until its lookup ends a socket has nothing to be watched for.
      if (pEntry->pLookup != nullptr)
        continue;
      short nEvents = 0;
      if (pEntry->pOnReadable != nullptr)
        nEvents |= POLLIN;
      if (pEntry->bConnecting) {
        // Writable once the connect has ended, made or failed.
        nEvents |= POLLOUT;
      } else if (Queued(pEntry) > 0) {
        nEvents |= POLLOUT;
      } else if (pEntry->pOnWritable != nullptr &&
                 (pEntry->pWantWrite == nullptr ||
                  pEntry->pWantWrite(this, pEntry->nSocket, pEntry->pOwner))) {
        nEvents |= POLLOUT;
      }
      // Left out altogether, because poll reports errors and hang-ups even for a socket watched
      // for no events.
      if (nEvents == 0)
        continue;
      // The two arrays run in step: index k in one belongs to index k in the other.
      pPollFds[nWatched] = pollfd{pEntry->nSocket, nEvents, 0};
      pPollEntries[nWatched] = pEntry;
      nWatched++;
    }
  } else {
    nResult = -1;
  }

  // A larger value would turn negative as an int, which poll takes as waiting for ever. 4294967295
  // becomes 2147483647.
  int nWait = nTimeoutMs > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(nTimeoutMs);
  // A caller asking for 500 ms gets at most 20 while a lookup runs, so the answer is picked up
  // soon by the next call.
  if (bLookingUp && nWait > LookupPollMs)
    nWait = LookupPollMs;
  // With nothing to watch and no lookup running, this returns without sleeping.
  if (nWatched > 0)
    nResult = poll(pPollFds, static_cast<nfds_t>(nWatched), nWait);
  else if (bLookingUp && nWait > 0)
    poll(nullptr, 0, nWait);

  // A failed poll (interrupted, say) dispatches nothing.  Entries accepted
  // during the dispatch were not polled and wait for the next poll; none is
  // released before the close pass at the end.
  for (int k = 0; nResult > 0 && k < nWatched; k++) {
    SocketEntry* pEntry = pPollEntries[k];
    const short nEvents = pPollFds[k].events;
    const short nGot = pPollFds[k].revents;
    if (nGot == 0)
      continue;
    if ((nGot & POLLNVAL) != 0) {
      // The descriptor was closed behind the set's back: it can never work.
      Schedule(pEntry);
      continue;
    }
    if (pEntry->bConnecting) {
      if ((nGot & (POLLOUT | POLLERR | POLLHUP)) == 0)
        continue;
      // The one read of the socket's error that settles this connect: 0 means it was made.
      const int nError = PendingConnectError(pEntry->nSocket);
      if (nError != 0) {
        FailConnection(pEntry, nError);
        continue;
      }
      pEntry->bConnecting = false;
      // Output queued while connecting goes out in this same poll; the owner's callbacks start
      // with the next one.
      if (Queued(pEntry) > 0)
        SendQueued(pEntry);
      continue;
    }
    // An error or hang-up shows as readable, so the owner's receive meets it.
    if ((nEvents & POLLIN) != 0 && (nGot & (POLLIN | POLLERR | POLLHUP)) != 0 &&
        pEntry->pOnReadable != nullptr)
      pEntry->pOnReadable(this, pEntry->nSocket, pEntry->pOwner);
    if ((nEvents & POLLOUT) == 0 || (nGot & (POLLOUT | POLLERR | POLLHUP)) == 0)
      continue;
    // Queued bytes go before the owner is asked for more, which keeps the output in order.
    if (Queued(pEntry) > 0)
      SendQueued(pEntry);
    else if (pEntry->pOnWritable != nullptr)
      pEntry->pOnWritable(this, pEntry->nSocket, pEntry->pOwner);
  }

  nDepth = 0;
  // The depth is back at 0, so this pass can release what the callbacks scheduled. Entry pointers
  // taken above are no longer good after it.
  ProcessCloses(false);
  return nResult;
}

void SocketSet::SendQueued(SocketEntry* pEntry) {
  SocketOutputQueue* pQueue = pEntry->pQueue;
  if (pEntry->nType == SOCKET_DATAGRAM) {
    // Sends datagrams until none is left or the system can take no more at present; the one that
    // was refused stays first for the next poll.
    while (pQueue->pFirst != nullptr) {
      const SocketDatagram* pFirst = pQueue->pFirst;
      const ssize_t n = sendto(pEntry->nSocket, pFirst->aData, pFirst->nLength, MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&pFirst->Destination),
                               sizeof(pFirst->Destination));
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        break;
      // One datagram that can't go (no route, too long) is dropped; the
      // socket stays usable for the others.
      if (n < 0)
        DebugPrint("sendto %s:%u on socket %d failed: %s\n",
                   AddressToText(&pFirst->Destination).pText, PortOf(pFirst->Destination),
                   pEntry->nSocket, strerror(errno));
      DropFirstDatagram(pQueue);
    }
    if (pQueue->pFirst == nullptr && pQueue->nLength == 0)
      ReleaseQueue(pEntry);
    return;
  }

  const ssize_t n = send(pEntry->nSocket, pQueue->pData, pQueue->nLength, MSG_NOSIGNAL);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
      return;
    // The connection is broken. With the queue gone, the close pass finds nothing to wait for and
    // closes the socket at once.
    ReleaseQueue(pEntry);
    Schedule(pEntry);
    return;
  }
  const uint32_t nSent = static_cast<uint32_t>(n);
  if (nSent >= pQueue->nLength) {
    ReleaseQueue(pEntry);
    return;
  }
  // Moves the unsent rest to the front: with 1000 bytes queued and 300 sent, 700 are kept and the
  // block stays its size.
  memmove(pQueue->pData, pQueue->pData + nSent, pQueue->nLength - nSent);
  pQueue->nLength -= nSent;
}

// ---------------------------------------------------------------------------
// Data

uint32_t SocketSet::Queued(const SocketEntry* pEntry) const {
  const SocketOutputQueue* pQueue = pEntry->pQueue;
  return pQueue == nullptr ? 0 : pQueue->nLength + pQueue->nDatagramBytes;
}

int SocketSet::Send(int nSocket, const void* pData, uint32_t nLength,
                    const sockaddr_in* pDestination) {
  // Returns the number of bytes queued, which may be fewer than offered, 0 when there is no room
  // or memory now, or -1 when the socket or datagram can't be used. Nothing is sent here; Poll
  // does that.
  SocketEntry* pEntry = FindEntry(nSocket);
  if (pEntry == nullptr || pEntry->bClosing)
    return -1;
  if (nLength == 0)
    return 0;

  const bool bDatagram = pEntry->nType == SOCKET_DATAGRAM;
  if (bDatagram) {
    const sockaddr_in& To = pDestination != nullptr ? *pDestination : pEntry->Destination;
    // While the destination's name is looked up the datagram waits for it.
    const bool bDestinationComing = pDestination == nullptr && pEntry->pLookup != nullptr;
    if (!HasDestination(To) && !bDestinationComing) {
      DebugPrint("Datagram on socket %d has no destination\n", nSocket);
      return -1;
    }
    if (nLength > MaxDatagram) {
      DebugPrint("Datagram of %u bytes on socket %d is too long\n", nLength, nSocket);
      return -1;
    }
  }

  const uint32_t nQueued = Queued(pEntry);
  if (nQueued >= nQueueLimit)
    return 0;
  // With a limit of 1000 and 900 bytes queued, a stream offering 300 gets 100 taken, while a
  // datagram of 300 is refused whole with 0.
  const uint32_t nRoom = nQueueLimit - nQueued;
  if (bDatagram && nLength > nRoom)
    return 0; // a datagram is never cut
  const uint32_t nTake = nLength < nRoom ? nLength : nRoom;

  if (pEntry->pQueue == nullptr) {
    pEntry->pQueue = new (std::nothrow) SocketOutputQueue;
    if (pEntry->pQueue == nullptr)
      return 0;
  }
  SocketOutputQueue* pQueue = pEntry->pQueue;

  if (bDatagram) {
    SocketDatagram* pDatagram =
        static_cast<SocketDatagram*>(malloc(offsetof(SocketDatagram, aData) + nTake));
    if (pDatagram == nullptr)
      return 0;
    pDatagram->pNext = nullptr;
    // Copied now, so a later change of the entry's destination does not redirect this datagram. It
    // stays blank when a lookup is still to supply it.
    pDatagram->Destination = pDestination != nullptr ? *pDestination : pEntry->Destination;
    pDatagram->nLength = nTake;
    memcpy(pDatagram->aData, pData, nTake);
    if (pQueue->pLast != nullptr)
      pQueue->pLast->pNext = pDatagram;
    else
      pQueue->pFirst = pDatagram;
    pQueue->pLast = pDatagram;
    pQueue->nDatagramBytes += nTake;
  } else {
    // After a partial send the block may already be big enough; otherwise it grows to exactly the
    // new length. If that fails, the old block and its bytes remain.
    if (pQueue->nSize < pQueue->nLength + nTake) {
      uint8_t* pGrown = static_cast<uint8_t*>(realloc(pQueue->pData, pQueue->nLength + nTake));
      if (pGrown == nullptr)
        return 0;
      pQueue->pData = pGrown;
      pQueue->nSize = pQueue->nLength + nTake;
    }
    memcpy(pQueue->pData + pQueue->nLength, pData, nTake);
    pQueue->nLength += nTake;
  }
  // An address given here becomes the default for later calls without one, but only once the
  // datagram has been queued.
  if (pDestination != nullptr)
    pEntry->Destination = *pDestination;
  return static_cast<int>(nTake);
}

int SocketSet::Recv(int nSocket, void* pBuffer, uint32_t nSize, sockaddr_in* pSource) {
  SocketEntry* pEntry = FindEntry(nSocket);
  if (pEntry == nullptr || pEntry->bClosing) {
    // Set by hand because no system call was made, so a caller reading errno does not see an old
    // value.
    errno = EBADF;
    return -1;
  }
  if (pEntry->nType != SOCKET_DATAGRAM)
    return static_cast<int>(recv(nSocket, pBuffer, nSize, 0));

  sockaddr_in From{};
  socklen_t nLen = sizeof(From);
  const ssize_t n = recvfrom(nSocket, pBuffer, nSize, 0, reinterpret_cast<sockaddr*>(&From), &nLen);
  if (n >= 0) {
    // Remembered for GetSourceAddress, and only when a datagram was received.
    pEntry->Source = From;
    if (pSource != nullptr)
      *pSource = From;
  }
  return static_cast<int>(n);
}

int SocketSet::BytesReadable(int nSocket) {
  SocketEntry* pEntry = FindEntry(nSocket);
  if (pEntry == nullptr || pEntry->bClosing)
    return -1;
  int n = 0;
  if (ioctl(nSocket, FIONREAD, &n) != 0)
    return -1;
  return n;
}

// Answers -1 for a socket unknown or closing, where Queued would still count output being sent
// after a close.
int SocketSet::BytesQueued(int nSocket) const {
  SocketEntry* pEntry = FindEntry(nSocket);
  if (pEntry == nullptr || pEntry->bClosing)
    return -1;
  const SocketOutputQueue* pQueue = pEntry->pQueue;
  return pQueue == nullptr ? 0 : static_cast<int>(pQueue->nLength + pQueue->nDatagramBytes);
}

// ---------------------------------------------------------------------------
// Entries

const sockaddr_in* SocketSet::GetAddress(int nSocket) const {
  // The pointer leads into the entry itself, so it is good only until the socket is released.
  const SocketEntry* pEntry = FindEntry(nSocket);
  return pEntry != nullptr ? &pEntry->Address : nullptr;
}

const sockaddr_in* SocketSet::GetSourceAddress(int nSocket) const {
  const SocketEntry* pEntry = FindEntry(nSocket);
  return pEntry != nullptr ? &pEntry->Source : nullptr;
}

void SocketSet::SetDestinationAddress(int nSocket, const sockaddr_in* pAddress) {
  SocketEntry* pEntry = FindEntry(nSocket);
  if (pEntry != nullptr && pAddress != nullptr)
    pEntry->Destination = *pAddress;
}

void SocketSet::SetOpenCallback(int nSocket, SocketCallback pCallback) {
  if (SocketEntry* pEntry = FindEntry(nSocket))
    pEntry->pOnOpen = pCallback;
}

void SocketSet::SetReadCallback(int nSocket, SocketCallback pCallback) {
  // Null stops Poll from watching the socket for input. On a listener this replaces AcceptHandler
  // in its own entry, not the callback that accepted connections copy from the template.
  if (SocketEntry* pEntry = FindEntry(nSocket))
    pEntry->pOnReadable = pCallback;
}

void SocketSet::SetWriteCallback(int nSocket, SocketCallback pCallback) {
  if (SocketEntry* pEntry = FindEntry(nSocket))
    pEntry->pOnWritable = pCallback;
}

void SocketSet::SetCloseCallback(int nSocket, SocketCallback pCallback) {
  if (SocketEntry* pEntry = FindEntry(nSocket))
    pEntry->pOnClose = pCallback;
}

void SocketSet::SetWantWriteCallback(int nSocket, SocketWantWriteCallback pCallback) {
  // Null makes a socket with a write callback always want to write.
  if (SocketEntry* pEntry = FindEntry(nSocket))
    pEntry->pWantWrite = pCallback;
}

void SocketSet::SetOwner(int nSocket, void* pOwner) {
  if (SocketEntry* pEntry = FindEntry(nSocket))
    pEntry->pOwner = pOwner;
}

AString SocketSet::AddressToText(const sockaddr_in* pAddress) {
  if (pAddress == nullptr)
    return AString();
  // The address is in network byte order, so its bytes in memory are already in printed order:
  // 127, 0, 0, 1. The port is not included.
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&pAddress->sin_addr.s_addr);
  return AString::Formatify("%u.%u.%u.%u", p[0], p[1], p[2], p[3]);
}

AString SocketSet::EntryAddressText(int nSocket) const {
  const SocketEntry* pEntry = FindEntry(nSocket);
  return pEntry != nullptr ? AddressToText(&pEntry->Address) : AString();
}

// ---------------------------------------------------------------------------
// Lines

int SocketSet::ReadLines(int nSocket, LineReader& Reader, sockaddr_in* pSource) {
  // Reads until Recv has no more to give and adds the text to Reader. Returns the bytes received,
  // counted before filtering, or Recv's last answer if there were none. A close or error that
  // follows data therefore shows only in the next call.
  int nTotal = 0;
  int n;
  while ((n = Recv(nSocket, Reader.aBuffer, sizeof(Reader.aBuffer), pSource)) > 0) {
    nTotal += n;
    // Carriage returns go, and so do NULs, which would end the text early.
    int nKept = 0;
    // Filters in place, as nKept never passes i. The four bytes "ab", CR, LF leave three.
    for (int i = 0; i < n; i++) {
      const char c = Reader.aBuffer[i];
      if (c != '\r' && c != 0)
        Reader.aBuffer[nKept++] = c;
    }
    if (nKept > 0)
      Reader.Text.Append(Reader.aBuffer, nKept);
  }
  return nTotal > 0 ? nTotal : n;
}

// Call it until it answers false, as one read may bring several lines. Out is then left unchanged,
// and an unfinished line stays in Reader until its end arrives.
bool SocketSet::TakeLine(LineReader& Reader, AString& Out) {
  const int nEnd = Reader.Text.FindChar('\n');
  if (nEnd < 0)
    return false;
  Out = Reader.Text.Left(nEnd);
  // Removes the line feed along with the line: for "ab", LF, "cd", nEnd is 2, Out gets "ab", three
  // characters go and "cd" stays.
  Reader.Text.Delete(0, nEnd + 1);
  return true;
}
