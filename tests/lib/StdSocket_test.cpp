/*
 * Runs socket channels against plain kernel sockets in the same process, as TCP client, as
 * listener and as datagram endpoint. Tests declare the SocketSet ahead of the channels that point
 * to it, so the set is destroyed after them. The raw side sends or reads directly, while the
 * channel side waits by polling the set until a condition on the channel holds. Return values
 * carry the contract under test: a positive count is bytes moved, 0 means nothing now, and -1
 * means the channel has ended or is closed. The tests about closing first fill the output queue,
 * then compare the bytes taken with the bytes the peer finally reads.
 */
#include "lib/StdSocket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "lib/SocketSet.h"

#include "tests/lib/TestSupport.h"

namespace {

// Looks the port up in the set's entry for the channel's socket, so the channel must be open. This
// is how tests learn the port the kernel chose after an open with port 0.
unsigned ChannelPort(SocketSet& Set, const AStdSocket& Channel) {
  return ntohs(Set.GetAddress(Channel.GetSocket())->sin_port);
}

// Writes until the network takes no more and the set's queue is full (the
// peer not reading); the bytes taken, -1 when that never happened.
// Some systems keep widening the window of a peer that does not read, so
// the queue must stay full over a few polls.
long FillQueue(SocketSet& Set, AStdSocket& Channel) {
  std::vector<char> Chunk(64 * 1024, 'f');
  long nTotal = 0;
  int nStill = 0;
  for (int i = 0; i < 5000 && nStill < 5; i++) {
    const int n = Channel.WriteRaw(Chunk.data(), static_cast<uint32_t>(Chunk.size()));
    // A write may take only part of the chunk, so the total adds up what was accepted, not what
    // was offered.
    if (n > 0)
      nTotal += n;
    if (n != 0)
      continue;
    Set.Poll(20);
    // Counts full polls in a row: four full ones followed by one that made room go back to 0, and
    // the next round writes again. Only the fifth in a row ends the loop with success.
    nStill = Channel.BytesPending() >= int(SocketSet::DefaultQueueLimit) ? nStill + 1 : 0;
  }
  return nStill >= 5 ? nTotal : -1;
}

TEST(StdSocketClient, ReadsWhatArrivedThenTheEnd) {
  RawListener Peer;
  SocketSet Set;
  AStdSocket Channel(&Set);
  EXPECT_TRUE(Channel.IsType(AStdSocket::nTypeId));
  EXPECT_TRUE(Channel.IsType(AStdData::nTypeId));
  ASSERT_TRUE(Channel.Open("127.0.0.1", Peer.nPort, SOCKET_CONNECT));
  EXPECT_FALSE(Channel.IsListening());
  const int fd = Peer.Accept();

  EXPECT_EQ(Channel.WriteRaw("V\n", 2), 2);
  EXPECT_EQ(RawRead(fd), "V\n");

  ASSERT_EQ(send(fd, "12345", 5, 0), 5);
  close(fd); // the peer goes after sending
  ASSERT_TRUE(PollUntil(Set, [&] { return Channel.IsPeerClosed(); }));
  // The peer's close is already known here, yet the 5 bytes stay readable. Reads give 3, then the
  // remaining 2 although 16 were asked for, and only then does the end show as -1.
  EXPECT_EQ(Channel.BytesAvailable(), 5);
  char aBuf[16];
  EXPECT_EQ(Channel.ReadRaw(aBuf, 3), 3);
  EXPECT_EQ(Channel.ReadRaw(aBuf + 3, 16), 2);
  EXPECT_EQ(std::string(aBuf, 5), "12345");
  EXPECT_EQ(Channel.ReadRaw(aBuf, 16), -1);
  EXPECT_EQ(Channel.BytesAvailable(), -1);
  EXPECT_EQ(Channel.BytesPending(), -1);
  EXPECT_EQ(Channel.WriteRaw("x", 1), -1);
  EXPECT_TRUE(Channel.IsOpen()); // until the owner closes it
  EXPECT_EQ(Channel.Close(), 0);
  EXPECT_FALSE(Channel.IsOpen());
  EXPECT_EQ(Channel.ReadRaw(aBuf, 1), -1);
}

TEST(StdSocketClient, OpenFailuresAndReopen) {
  unsigned nDeadPort;
  {
    // The inner scope destroys the listener before the connect below, so nothing accepts on the
    // remembered port.
    RawListener Gone;
    nDeadPort = Gone.nPort;
  }
  SocketSet Set;
  AStdSocket Channel(&Set);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Channel.Open("127.0.0.1", nDeadPort, SOCKET_CONNECT));
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(Channel.IsOpen());

  AStdSocket NoSet(nullptr);
  EXPECT_FALSE(NoSet.Open("127.0.0.1", 80, SOCKET_CONNECT));

  RawListener Peer;
  ASSERT_TRUE(Channel.Open("127.0.0.1", Peer.nPort, SOCKET_CONNECT));
  const int fd = Peer.Accept();
  EXPECT_FALSE(Channel.Open("127.0.0.1", Peer.nPort, SOCKET_CONNECT)); // closes instead
  EXPECT_FALSE(Channel.IsOpen());
  EXPECT_EQ(RawRead(fd), ""); // the peer saw the close
  close(fd);
}

TEST(StdSocketClient, ReceiveBufferIsCapped) {
  RawListener Peer;
  SocketSet Set;
  AStdSocket Channel(&Set);
  ASSERT_TRUE(Channel.Open("127.0.0.1", Peer.nPort, SOCKET_CONNECT));
  const int fd = Peer.Accept();
  const long nSend = 3L << 20;
  // Sending needs its own thread: the blocking send stalls once the channel stops at its cap and
  // the kernel buffers fill, and continues only when the main thread reads.
  std::thread Writer([fd, nSend] {
    std::vector<char> Buf(nSend);
    // 251 does not divide power-of-two block sizes, so a lost or swapped block breaks the pattern.
    // Dropping 65536 bytes, for instance, shifts it by 65536 % 251 = 25.
    for (long i = 0; i < nSend; i++)
      Buf[static_cast<size_t>(i)] = static_cast<char>(i % 251);
    long nDone = 0;
    while (nDone < nSend) {
      const ssize_t n =
          send(fd, Buf.data() + nDone, static_cast<size_t>(nSend - nDone), MSG_NOSIGNAL);
      if (n <= 0)
        break;
      nDone += n;
    }
    // Ends the stream while the descriptor stays open; this is what finally turns BytesAvailable
    // negative and stops the read loop.
    shutdown(fd, SHUT_WR);
  });

  // Not reading: the channel holds at most its cap and leaves the rest.
  ASSERT_TRUE(PollUntil(
      Set, [&] { return Channel.BytesAvailable() == int(AStdSocket::MaxReceiveBuffer); }));
  for (int i = 0; i < 20; i++)
    EXPECT_EQ(Channel.BytesAvailable(), int(AStdSocket::MaxReceiveBuffer));

  // Reading it all brings every byte, in order.
  std::vector<char> Buf(1 << 16);
  long nGot = 0;
  bool bInOrder = true;
  const uint64_t nDeadline = GetMonotonicMs() + 10000;
  // The set is not polled in this loop, so BytesAvailable and ReadRaw must themselves fetch what
  // is still in the kernel. The deadline keeps a stalled transfer from looping forever.
  while (GetMonotonicMs() < nDeadline) {
    if (Channel.BytesAvailable() < 0)
      break;
    const int n = Channel.ReadRaw(Buf.data(), static_cast<uint32_t>(Buf.size()));
    // nGot is the stream offset of Buf[0], so it may advance only after the comparison. A result
    // of 0 or -1 skips the check.
    for (int i = 0; i < n; i++)
      if (Buf[static_cast<size_t>(i)] != static_cast<char>((nGot + i) % 251))
        bInOrder = false;
    if (n > 0)
      nGot += n;
  }
  Writer.join();
  EXPECT_EQ(nGot, nSend);
  EXPECT_TRUE(bInOrder);
  close(fd);
}

TEST(StdSocketClient, CloseSendsQueuedOutputFirst) {
  RawListener Peer;
  SocketSet Set;
  AStdSocket Channel(&Set);
  ASSERT_TRUE(Channel.Open("127.0.0.1", Peer.nPort, SOCKET_CONNECT));
  const int fd = Peer.Accept();
  const long nQueued = FillQueue(Set, Channel);
  ASSERT_GT(nQueued, 0);
  // Starts at a value that cannot be a byte count; the reader thread writes it, so it is looked at
  // only after the join.
  long nRead = -2;
  // Close blocks this thread until the queue is sent, so the peer has to be read from another one.
  std::thread Reader([fd, &nRead] { nRead = RawDrain(fd); });
  EXPECT_EQ(Channel.Close(), 0); // returns once everything went
  Reader.join();
  EXPECT_EQ(nRead, nQueued);
  close(fd);
}

TEST(StdSocketClient, CloseWaitIsBoundedWhenThePeerDoesNotRead) {
  RawListener Peer;
  SocketSet Set;
  AStdSocket Channel(&Set);
  Channel.SetFlushTimeout(50);
  ASSERT_TRUE(Channel.Open("127.0.0.1", Peer.nPort, SOCKET_CONNECT));
  const int fd = Peer.Accept();
  // Taken before the close, because the set's entry is looked up by this number afterwards.
  const int nSocket = Channel.GetSocket();
  // Fixed, small kernel buffers on both ends: otherwise the kernel may keep widening the
  // window during the close's wait and take the whole queue after all.
  const int nBuffer = 16 * 1024;
  ASSERT_EQ(setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &nBuffer, sizeof(nBuffer)), 0);
  ASSERT_EQ(setsockopt(nSocket, SOL_SOCKET, SO_SNDBUF, &nBuffer, sizeof(nBuffer)), 0);
  const long nQueued = FillQueue(Set, Channel);
  ASSERT_GT(nQueued, 0);
  testing::internal::CaptureStderr();
  // Running out of time is still a successful close: the result is 0 and the leftover shows only
  // in the log.
  EXPECT_EQ(Channel.Close(), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("still unsent"), std::string::npos);
  // The set keeps sending what was queued, with nobody to call back.
  ASSERT_NE(Set.FindEntry(nSocket), nullptr);
  EXPECT_EQ(Set.FindEntry(nSocket)->pOwner, nullptr);
  const long nTotal = DrainWhilePolling(Set, fd);
  EXPECT_EQ(nTotal, nQueued);
  // With the last byte sent, the set has removed the ownerless entry by itself.
  EXPECT_EQ(Set.FindEntry(nSocket), nullptr);
  close(fd);
}

// A channel that closes another one from inside its read callback.
class ClosingChannel : public AStdSocket {
public:
  using AStdSocket::AStdSocket;
  // Owned by this object once set: the callback deletes it and resets it to null, so later
  // callbacks do only the normal read.
  AStdSocket* pVictim{nullptr};
  void OnReadable(SocketSet* pFrom, int nFromSocket) override {
    // The base call comes first so that the bytes that triggered the callback are received; the
    // test waits for these 2 bytes.
    AStdSocket::OnReadable(pFrom, nFromSocket);
    if (pVictim == nullptr)
      return;
    pVictim->Close();
    delete pVictim;
    pVictim = nullptr;
  }
};

TEST(StdSocketClient, CloseFromInsideACallbackDoesNotWait) {
  RawListener Peer;
  SocketSet Set;
  ClosingChannel Trigger(&Set);
  // On the heap because the callback deletes it while the set is still polling.
  AStdSocket* pVictim = new AStdSocket(&Set);
  ASSERT_TRUE(Trigger.Open("127.0.0.1", Peer.nPort, SOCKET_CONNECT));
  const int fdTrigger = Peer.Accept();
  ASSERT_TRUE(pVictim->Open("127.0.0.1", Peer.nPort, SOCKET_CONNECT));
  const int fdVictim = Peer.Accept();
  const long nQueued = FillQueue(Set, *pVictim); // its peer does not read
  ASSERT_GT(nQueued, 0);

  Trigger.pVictim = pVictim;
  ASSERT_EQ(send(fdTrigger, "go", 2, 0), 2);
  ASSERT_TRUE(PollUntil(Set, [&] { return Trigger.BytesAvailable() == 2; }));
  EXPECT_EQ(Trigger.pVictim, nullptr); // closed and deleted in the callback
  // The victim's output still reaches its peer afterwards.
  const long nTotal = DrainWhilePolling(Set, fdVictim);
  EXPECT_EQ(nTotal, nQueued);
  close(fdTrigger);
  close(fdVictim);
}

TEST(StdSocketListener, ServesOneClientAtATime) {
  SocketSet Set;
  AStdSocket Listener(&Set);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Listener.Open("", 0, SOCKET_LISTEN));
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(Listener.IsListening());
  EXPECT_FALSE(Listener.HasClient());
  // Without a client, a listener answers 0 instead of the -1 of an ended connection: it is idle
  // and can still get a client.
  EXPECT_EQ(Listener.WriteRaw("nobody", 6), 0);
  EXPECT_EQ(Listener.BytesAvailable(), 0);

  const unsigned nPort = ChannelPort(Set, Listener);
  const int fdFirst = RawConnect(nPort);
  ASSERT_GE(fdFirst, 0);
  ASSERT_TRUE(PollUntil(Set, [&] {
    // Called for its effect, with the result dropped, so that the listener can notice a new or
    // lost client before HasClient is asked.
    Listener.BytesAvailable();
    return Listener.HasClient();
  }));
  EXPECT_EQ(Listener.WriteRaw("hi", 2), 2);
  EXPECT_EQ(RawRead(fdFirst), "hi");

  const int fdSecond = RawConnect(nPort);
  ASSERT_GE(fdSecond, 0);
  // The kernel completes the second connect by itself, so being refused shows only as a readable
  // socket with nothing in it. The zero timeout returns at once, which lets the set be polled
  // between checks.
  ASSERT_TRUE(PollUntil(Set, [&] {
    pollfd w{fdSecond, POLLIN, 0};
    return poll(&w, 1, 0) == 1;
  }));
  EXPECT_EQ(RawRead(fdSecond), ""); // turned away
  ASSERT_EQ(send(fdFirst, "still", 5, 0), 5);
  ASSERT_TRUE(PollUntil(Set, [&] { return Listener.BytesAvailable() == 5; }));
  char aBuf[8];
  EXPECT_EQ(Listener.ReadRaw(aBuf, 8), 5);
  EXPECT_EQ(std::string(aBuf, 5), "still");

  // The client leaves: the listener drops it and takes the next one.
  close(fdFirst);
  ASSERT_TRUE(PollUntil(Set, [&] {
    Listener.BytesAvailable();
    return !Listener.HasClient();
  }));
  EXPECT_EQ(Listener.ReadRaw(aBuf, 8), 0);
  const int fdThird = RawConnect(nPort);
  ASSERT_TRUE(PollUntil(Set, [&] {
    Listener.BytesAvailable();
    return Listener.HasClient();
  }));
  EXPECT_EQ(Listener.WriteRaw("again", 5), 5);
  EXPECT_EQ(RawRead(fdThird), "again");
  close(fdSecond);
  close(fdThird);
}

TEST(StdSocketDatagram, BothWaysAndEmptyDatagrams) {
  SocketSet Set;
  AStdSocket A(&Set), B(&Set);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(A.Open("127.0.0.1", 0, SOCKET_DATAGRAM));
  ASSERT_TRUE(B.Open("127.0.0.1", 0, SOCKET_DATAGRAM));
  // An unknown host and the ports just outside 1 to 65535 are refused, and the channel stays
  // usable for the valid destination set below.
  EXPECT_FALSE(A.SetDestination("no-such-host.invalid", 5000));
  EXPECT_FALSE(A.SetDestination("127.0.0.1", 0));
  EXPECT_FALSE(A.SetDestination("127.0.0.1", 65536));
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(A.SetDestination("127.0.0.1", ChannelPort(Set, B)));
  ASSERT_TRUE(B.SetDestination("localhost", ChannelPort(Set, A)));

  EXPECT_EQ(A.WriteRaw("ping", 4), 4);
  // "ping" is left unread on purpose: the later "!" makes the count 4 + 1 = 5, and one read
  // returns "ping!", so datagram boundaries are not kept.
  ASSERT_TRUE(PollUntil(Set, [&] { return B.BytesAvailable() == 4; }));
  EXPECT_EQ(ntohs(B.GetSourceAddress()->sin_port), ChannelPort(Set, A));

  // An empty datagram is nothing to read and closes nothing.
  const int fdRaw = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const sockaddr_in ToB = Loopback(ChannelPort(Set, B));
  // Sent ahead of "!", so the empty datagram has been passed over by the time the count reaches 5.
  // On a stream, a receive of zero bytes would mean the end.
  ASSERT_EQ(sendto(fdRaw, "", 0, 0, reinterpret_cast<const sockaddr*>(&ToB), sizeof(ToB)), 0);
  ASSERT_EQ(sendto(fdRaw, "!", 1, 0, reinterpret_cast<const sockaddr*>(&ToB), sizeof(ToB)), 1);
  ASSERT_TRUE(PollUntil(Set, [&] { return B.BytesAvailable() == 5; }));
  EXPECT_FALSE(B.IsPeerClosed());
  char aBuf[8];
  EXPECT_EQ(B.ReadRaw(aBuf, 8), 5);
  EXPECT_EQ(std::string(aBuf, 5), "ping!");

  // The last datagram B received came from fdRaw, yet the reply reaches A: writes go to the
  // address given to SetDestination, not to the latest sender.
  EXPECT_EQ(B.WriteRaw("pong", 4), 4);
  ASSERT_TRUE(PollUntil(Set, [&] { return A.BytesAvailable() == 4; }));
  EXPECT_EQ(A.ReadRaw(aBuf, 8), 4);
  EXPECT_EQ(std::string(aBuf, 4), "pong");
  close(fdRaw);
}

} // namespace
