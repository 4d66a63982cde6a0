#pragma once
// SocketSet: every network socket of the process in one table, serviced from
// the one GUI thread without blocking.
//
// One Poll waits at most its time-out in one poll() over all sockets, calls
// the owners' callbacks for readable and writable sockets, sends what is
// queued for each socket as far as the network takes it, and carries out the
// closes that were asked for.  Sending never blocks: Send queues bytes (up to
// a limit per socket) and later polls send them.
//
// Re-entrancy: callbacks run inside Poll.  A Poll or close pass started from
// inside a callback does nothing (Poll answers 0), and a Close asked for
// inside a callback is carried out after the poll's dispatch, so entries
// never vanish while the poll walks them.  The set owns its sockets and
// entries; owners are never owned.  A set must outlive the channels on it.
//
// Sends never raise SIGPIPE: a peer that resets closes its socket, never the
// process.  Addresses are IPv4.
//
// A stream connection is made in the background once it takes longer than
// ConnectWaitMs: Open answers the socket at once and later polls finish the
// host-name lookup and the connect, or close the socket (and tell its owner)
// when either fails or the connection is not made within the connect
// time-out.  A peer that never answers, or a name server that never does,
// holds the caller for ConnectWaitMs at most.

#include <netinet/in.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <vector>

#include "lib/DataList.h"
#include "lib/strsup.h"

class SocketSet;
struct SocketOutputQueue;
struct HostLookup;

// (set, socket, owner): the owner is the pointer given at Open.
typedef void (*SocketCallback)(SocketSet* pSet, int nSocket, void* pOwner);
// Asked before each poll whether a socket with nothing queued is to be
// watched for writing.
typedef bool (*SocketWantWriteCallback)(SocketSet* pSet, int nSocket, void* pOwner);

// Socket types for SocketSet::Open.
enum : int {
  SOCKET_LISTEN = 1,   // a listening socket; also every connection accepted from one
  SOCKET_CONNECT = 2,  // a connected stream socket
  SOCKET_DATAGRAM = 3, // a bound datagram socket
};

struct SocketEntry {
  int nSocket{-1};
  int nType{0};
  // onOpen: a connected (or still connecting) or datagram socket was
  // registered, or a connection accepted.  onReadable: the socket is
  // readable (only sockets with one are watched for reading).  onWritable:
  // writable with nothing queued.
  // onClose: once, when the socket is closed or its close has to wait for
  // queued output.
  SocketCallback pOnOpen{nullptr};
  SocketCallback pOnReadable{nullptr};
  SocketCallback pOnWritable{nullptr};
  SocketCallback pOnClose{nullptr};
  SocketWantWriteCallback pWantWrite{nullptr};
  void* pOwner{nullptr};
  // Bound or connected address (the real bound port when the system chose
  // it); for an accepted connection the peer's address.
  sockaddr_in Address{};
  // Sender of the last datagram received.
  sockaddr_in Source{};
  // Where datagrams queued without their own destination go.
  sockaddr_in Destination{};
  // A listening entry's pattern for the entries of accepted connections.
  // It holds no socket and is never in the set's tables.
  SocketEntry* pTemplate{nullptr};
  SocketOutputQueue* pQueue{nullptr};
  bool bClosing{false};
  // A stream connection still being made: its host-name lookup (while it
  // runs), then the connect.  For a datagram socket, the lookup of its
  // destination's name, which goes to port nLookupPort (network order).
  // Both end by the deadline (CLOCK_MONOTONIC ms).
  std::shared_ptr<HostLookup> pLookup;
  uint16_t nLookupPort{0};
  bool bConnecting{false};
  uint64_t nConnectDeadline{0};
  // Why the connection being made was given up (an errno value, or one of SocketSet's
  // error values); 0 while it was not.
  int nConnectError{0};
  // Its lookup or its connect is still going on.  Output queued for it has nowhere to go yet.
  bool IsBeingMade() const { return pLookup != nullptr || bConnecting; }
};

class SocketSet {
public:
  static constexpr uint32_t DefaultQueueLimit = 524288;
  // The longest time a stream connection may take to be made, its
  // host-name lookup included (SetConnectTimeout changes it for a set).
  static constexpr uint32_t ConnectTimeoutMs = 10000;
  // How long Open waits for the lookup and the connect before it leaves
  // them to the polls.
  static constexpr uint32_t ConnectWaitMs = 500;
  // Reasons a stream connection was not made beside the system's own (ECONNREFUSED,
  // ETIMEDOUT, EHOSTUNREACH, ENETUNREACH and the rest): the host's name was not found (or
  // not within the connect time-out), and no host was given.
  static constexpr int HostNotFoundError = ENXIO;
  static constexpr int NoHostError = EDESTADDRREQ;
  // The largest datagram an IPv4 socket can send.
  static constexpr uint32_t MaxDatagram = 65507;

  SocketSet() = default;
  SocketSet(const SocketSet&) = delete;
  SocketSet& operator=(const SocketSet&) = delete;
  // Closes every socket; queued output that is still waiting is discarded
  // (owners hear of it through onClose).
  ~SocketSet();

  // Answers poll()'s result (the number of ready sockets, 0 at the time-out,
  // negative on failure, when nothing is dispatched), 0 when no socket was to
  // be watched, and 0 at once when called from inside a callback.
  int Poll(uint32_t nTimeoutMs);
  // True while a poll or a close pass runs (inside a callback).
  bool IsBusy() const { return nDepth != 0; }
  // True when the set holds no socket and no close is waiting: a Poll would do nothing.
  bool IsEmpty() const { return Entries.IsEmpty() && Closing.IsEmpty(); }
  // For a caller that would rather wait on the set in an event loop of its own than poll it
  // on a beat: appends the sockets a Poll would watch, every one of them for reading only.
  // False, with nothing appended, when a Poll has work that no socket becoming readable would
  // announce: a close waiting, a connection being made, output queued, a socket to be
  // watched for writing, or a call from inside a callback.
  bool AppendReadWatch(std::vector<int>& Sockets);

  // Opens a socket of nType on pszHost (name or dotted address) and nPort and
  // answers its id, or -1 with the reason written to the diagnostics.
  //  SOCKET_CONNECT: connects; a host is required.  A lookup or connect
  //   that fails within ConnectWaitMs answers -1; one still going on then
  //   goes on in later polls, which close the socket when it fails (see the
  //   top of this file).  onOpen is called.
  //  SOCKET_LISTEN: listens; a null or empty host means the loopback address
  //   (every interface needs an explicit "0.0.0.0").  The callbacks and the
  //   owner are those of each accepted connection; onOpen is called for each
  //   accepted connection, never for the listener.
  //  SOCKET_DATAGRAM: binds; a null or empty host is the any-address.
  //   onOpen is called.
  // Port 0 lets the system choose (see GetAddress); above 65535 is refused.
  // A host that can't be resolved is refused: nothing is bound or connected.
  int Open(int nType, const char* pszHost, unsigned nPort, SocketCallback pOnOpen,
           SocketCallback pOnReadable, SocketCallback pOnWritable, SocketCallback pOnClose,
           SocketWantWriteCallback pWantWrite, void* pOwner);
  // Accepts one waiting connection on a listening socket; nothing when none
  // waits.  Runs as the listening entry's onReadable.
  void Accept(int nListeningSocket);
  // Schedules the socket for closing (nothing when it has no entry).  Outside
  // a poll a close pass runs at once, so the socket is closed before Close
  // returns unless output is still queued for it: then onClose is called now
  // and the socket closes once the output has gone or its sending failed.
  void Close(int nSocket);
  void CloseAll();

  // Queues bytes.  A stream socket takes min(nLength, room) bytes; a datagram
  // socket takes the whole datagram, with its own destination (pDestination,
  // else the entry's destination), or nothing when it does not fit.  Answers
  // the bytes taken (0 when the queue is full); -1 when the socket has no
  // entry or is closing, and for a datagram with no destination or longer
  // than MaxDatagram.  A given destination also becomes the entry's.
  int Send(int nSocket, const void* pData, uint32_t nLength,
           const sockaddr_in* pDestination = nullptr);
  // One receive (one datagram for a datagram socket, its sender stored as
  // the entry's source and copied to pSource).  Bytes received, 0 when a
  // stream's peer has closed, -1 on failure or when nothing is there (errno
  // tells which); -1 when the socket has no entry or is closing.
  int Recv(int nSocket, void* pBuffer, uint32_t nSize, sockaddr_in* pSource = nullptr);
  // Bytes readable now (for a datagram socket: the next datagram's size);
  // -1 when the query fails, the socket has no entry or is closing.
  int BytesReadable(int nSocket);
  // Bytes queued for sending, 0 when nothing; -1 when the socket has no
  // entry or is closing.
  int BytesQueued(int nSocket) const;

  // Sets where a datagram socket's datagrams go by host name (or dotted
  // address) and port.  A name not found within ConnectWaitMs is looked up
  // on by later polls, as a stream connection's is: datagrams queued
  // meanwhile go once it is found, and the socket is closed (its owner told)
  // when it is not found within the connect time-out.  False, nothing
  // changed, when the socket is no datagram socket or has no entry, the port
  // is outside 1 to 65535, or the name is not found within ConnectWaitMs.
  bool LookUpDestination(int nSocket, const char* pszHost, unsigned nPort);

  // Each answers null, or does nothing, when the socket has no entry.
  SocketEntry* FindEntry(int nSocket) const;
  const sockaddr_in* GetAddress(int nSocket) const;
  const sockaddr_in* GetSourceAddress(int nSocket) const;
  void SetDestinationAddress(int nSocket, const sockaddr_in* pAddress);
  void SetOpenCallback(int nSocket, SocketCallback pCallback);
  void SetReadCallback(int nSocket, SocketCallback pCallback);
  void SetWriteCallback(int nSocket, SocketCallback pCallback);
  void SetCloseCallback(int nSocket, SocketCallback pCallback);
  void SetWantWriteCallback(int nSocket, SocketWantWriteCallback pCallback);
  void SetOwner(int nSocket, void* pOwner);

  // "a.b.c.d" of the address, first byte first; empty for null.
  static AString AddressToText(const sockaddr_in* pAddress);
  AString EntryAddressText(int nSocket) const;

  // Line reading: received text with carriage returns removed.
  struct LineReader {
    char aBuffer[1024];
    AString Text;
  };
  // Receives (1,024 bytes at a time) until a receive answers less than 1 and
  // appends what came to Reader.Text.  Answers the total received or, when
  // nothing came, the last receive's answer.
  int ReadLines(int nSocket, LineReader& Reader, sockaddr_in* pSource = nullptr);
  // Moves the text before the first line feed into Out and removes it and
  // the line feed; false when no whole line is there.
  static bool TakeLine(LineReader& Reader, AString& Out);

  uint32_t GetQueueLimit() const { return nQueueLimit; }
  void SetConnectTimeout(uint32_t nMs) { nConnectTimeoutMs = nMs; }
  uint32_t GetConnectTimeout() const { return nConnectTimeoutMs; }
  // True while a stream connection's lookup or connect, or a datagram
  // destination's lookup, is still going on.
  bool IsConnecting(int nSocket) const;
  // Why the last Open answered -1 (an errno value or one of the error values above); 0 after
  // an Open that answered a socket.
  int GetOpenError() const { return nOpenError; }
  // Inside an onClose: why the closing socket's connection could not be made, 0 when it
  // was made (or was no connection being made).
  int GetClosingError() const { return nClosingError; }

  // Runs a close pass now: graceful (entries with queued output wait) or
  // forced (everything scheduled is closed).  Nothing inside a callback.
  void ProcessCloses(bool bForced);
  // Closes one entry: onClose, the queue, the socket, the entry.  pSet is
  // the set (for onClose).
  static void CloseEntry(void* pEntry, void* pSet);

private:
  static void AcceptHandler(SocketSet* pSet, int nSocket, void* pOwner);
  bool Register(SocketEntry* pEntry);
  void Schedule(SocketEntry* pEntry);
  // Calls an onOpen outside a poll as if inside one, so that a Close it asks
  // for waits for the close pass after it.
  void CallOpen(SocketEntry* pEntry);
  void SendQueued(SocketEntry* pEntry);
  uint32_t Queued(const SocketEntry* pEntry) const;
  bool GrowPollArrays(int nNeeded);
  // Moves every connection being made on as far as it has come: a finished
  // lookup starts its connect (or sets a datagram destination), a failed or
  // late one is closed.  Answers whether a lookup is still running.
  bool AdvanceConnections();
  // Gives up a connection being made for the reason nError, which the owner hears of at the
  // close (GetClosingError).  Only a host not found is not written here (its lookup was).
  void FailConnection(SocketEntry* pEntry, int nError);
  // Makes a found address the datagram socket's destination, and that of
  // the datagrams queued while it was looked up.
  static void SetFoundDestination(SocketEntry* pEntry, in_addr Found);

  ADataList Entries; // SocketEntry*, in order of registration
  ADataList Closing; // SocketEntry*, in order of request, no duplicates
  ADataList Index;   // SocketEntry* by socket id, null where none
  uint32_t nQueueLimit{DefaultQueueLimit};
  uint32_t nConnectTimeoutMs{ConnectTimeoutMs};
  int nDepth{0};
  int nOpenError{0};
  int nClosingError{0};
  struct pollfd* pPollFds{nullptr};
  SocketEntry** pPollEntries{nullptr};
  int nPollCapacity{0};
};

// Clears *pAddress to the IPv4 form of pszHost and nPort (network order).
// A null or empty host is the any-address; a dotted address is used as it
// stands; a name is looked up.  A name that is not found writes "Host '%s'
// not found\n" and answers false, leaving the address cleared.
bool ResolveHost(const char* pszHost, unsigned nPort, sockaddr_in* pAddress);
// How names are looked up: answers true with the IPv4 address of pszHost.
// The system's resolver unless replaced (for tests; null restores it).  It
// may run on a thread of its own.
typedef bool (*HostLookupFunction)(const char* pszHost, in_addr* pAddress);
void SetHostLookupFunction(HostLookupFunction pLookup);
// True when Address is somewhere a datagram can be sent: an IPv4 address with a port.
bool HasDestination(const sockaddr_in& Address);
void SetNonBlocking(int nSocket);
// Turns the send delay off, so short protocol messages leave at once.
void SetNoDelay(int nSocket);
