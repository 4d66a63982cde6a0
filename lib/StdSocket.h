#pragma once
// AStdSocket: the byte channel over one socket of a SocketSet: a TCP client
// connection, a TCP listener that serves one accepted client at a time, or a
// UDP socket.
//
// Received bytes are collected by the set's read callback into the channel's
// own receive buffer (at most MaxReceiveBuffer bytes; beyond that the socket
// is not read until the owner has read some), so reads never touch the
// network.  Writes are queued in the set.  Every read-side query, every
// write and every flush polls the set once, which keeps its sockets serviced
// between the owner's timer ticks.
//
// A vanished peer shows as the closed flag: the bytes already received can
// still be read, after which reads answer -1.  IsOpen stays true until Close.
// The set is not owned and must outlive the channel.

#include <netinet/in.h>

#include <cstdint>

#include "lib/StdData.h"

class SocketSet;

class AStdSocket : public AStdData {
public:
  static const int32_t nTypeId;

  static constexpr uint32_t MaxReceiveBuffer = 1u << 20;
  // Flush (and so Close) waits for queued output in polls of FlushPollMs,
  // at most the flush time-out in all.
  static constexpr uint32_t FlushPollMs = 500;
  static constexpr uint32_t DefaultFlushTimeoutMs = 2000;

  explicit AStdSocket(SocketSet* pSet);
  ~AStdSocket() override;

  int32_t GetType() const override { return nTypeId; }
  bool IsType(int32_t nType) const override { return nType == nTypeId || AStdData::IsType(nType); }

  // Waits for queued output (see Flush; that of a connection still being
  // made is dropped), drops the client, closes the socket; always 0.
  int Close() override;
  bool IsOpen() const override { return nSocket >= 0; }
  // Bytes held (the client's, for a listener with one); -1 when closed, or
  // when nothing is held and the peer has gone.
  int BytesAvailable() override;
  // Bytes queued in the set; -1 when closed or the peer has gone.
  int BytesPending() override;
  // Polls in FlushPollMs steps while output is queued, at most the flush
  // time-out in all; answers the last poll's result (0 when nothing was
  // queued), negative when a poll failed, -1 when the peer has gone.  From
  // inside a socket callback it does not wait: the set keeps sending the
  // output after the callback.  Nor while the connection is still being
  // made: what is queued goes once it is.
  int Flush() override;
  // Bytes taken from the receive buffer; 0 when none are held, -1 when
  // closed or when none are held and the peer has gone.
  int ReadRaw(void* pBuffer, uint32_t nBytes) override;
  // Bytes queued for sending (fewer than nBytes when the queue is near its
  // limit, 0 when full or for a listener without a client); -1 when closed
  // or the peer has gone.  For UDP each write is one datagram.
  int WriteRaw(const void* pBuffer, uint32_t nBytes) override;

  // nType SOCKET_LISTEN, SOCKET_CONNECT or SOCKET_DATAGRAM on pszHost and
  // nPort (see SocketSet::Open).  On an open channel: closes it and answers
  // false.
  virtual bool Open(const char* pszHost, unsigned nPort, int nType);
  virtual bool IsListening() const { return bListening; }
  virtual bool HasClient() const { return pChild != nullptr; }
  // The last datagram's sender; null when closed.
  virtual const sockaddr_in* GetSourceAddress() const;
  // Where UDP writes go.  False (destination unchanged) when closed, when the
  // port is outside 1 to 65535 or the host can't be resolved.  A name the
  // name server is slow to answer is looked up on by the set's polls (see
  // SocketSet::LookUpDestination): writes wait for it, and the channel closes
  // when it is not found.
  virtual bool SetDestination(const char* pszHost, unsigned nPort);
  virtual void SetDestinationAddress(const sockaddr_in* pAddress);
  // UDP only: datagrams from any host but the destination's (as SetDestination last set it),
  // and with bAndItsPort from any other port of it, are read and dropped (one diagnostic per
  // channel).  False, nothing changed, when closed, not UDP, or without a destination.  Holds
  // until Close.
  virtual bool AcceptOnlyFromDestination(bool bAndItsPort);
  // Takes over a socket registered in the set; false when already open or
  // the set has no such socket.
  virtual bool AttachSocket(int nNewSocket);
  virtual void OnAccept(SocketSet* pFrom, int nNewSocket);
  virtual void OnReadable(SocketSet* pFrom, int nFromSocket);
  virtual void OnClosed(SocketSet* pFrom, int nFromSocket);

  static void AcceptCallback(SocketSet* pFrom, int nNewSocket, void* pOwner);
  static void ReadableCallback(SocketSet* pFrom, int nFromSocket, void* pOwner);
  static void ClosedCallback(SocketSet* pFrom, int nFromSocket, void* pOwner);

  int GetSocket() const { return nSocket; }
  SocketSet* GetSet() const { return pSet; }
  // Received bytes the channel holds (its client's, for a listener with one), without
  // polling the set: what a read would take before the network is asked again.
  uint32_t BytesHeld() const;
  // True once the set has closed the socket (peer gone, send failed).
  bool IsPeerClosed() const { return bClosed; }
  // True while a stream connection is still being made (its name lookup or its connect), or a
  // datagram destination's name is still being looked up, in the set's polls.
  bool IsConnecting() const;
  // Why the connection was not made: by the last Open (SocketSet::GetOpenError) or, once a
  // connect that went on in the background has failed, its reason (SocketSet's
  // GetClosingError); 0 while nothing failed.
  int GetConnectError() const { return nConnectError; }
  void SetFlushTimeout(uint32_t nMs) { nFlushTimeoutMs = nMs; }

private:
  void DropChild();
  void Detach();
  bool GrowReceive(uint32_t nNeeded);
  // From is the one sender the channel hears.
  bool IsTheOnlySender(const sockaddr_in& From) const;

  SocketSet* pSet;
  AStdSocket* pChild{nullptr};
  uint8_t* pReceive{nullptr};
  uint32_t nReceiveSize{0};
  uint32_t nReceived{0};
  int nSocket{-1};
  bool bListening{false};
  bool bDatagram{false};
  // Once set, the socket id is no longer ours: the set closes it by itself
  // and may hand the number to a new socket, so it is never used again.
  bool bClosed{false};
  // The receive buffer is full: the socket is not watched for reading.
  bool bReadPaused{false};
  uint32_t nFlushTimeoutMs{DefaultFlushTimeoutMs};
  int nConnectError{0};
  // The one sending host a datagram socket hears, when set.
  bool bOnlyFromSender{false};
  sockaddr_in OnlySender{};
  // The one sender is known by its port as well as its host.
  bool bOnlySenderPort{false};
  // OnlySender is the destination still being looked up: read it from the set first.
  bool bOnlySenderComing{false};
  bool bStrangerSaid{false};
};
