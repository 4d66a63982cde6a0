#include "lib/SocketSet.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "tests/lib/TestSupport.h"

namespace {

unsigned PortOf(const sockaddr_in* p) {
  return p != nullptr ? ntohs(p->sin_port) : 0;
}

// Records what the set reports to an owner; optional actions run inside.
struct Owner {
  std::vector<int> Opened, Closed;
  int nReadable{0}, nWritable{0};
  std::string sReceived;
  bool bWantWrite{true};
  std::function<void(SocketSet&, int)> OnRead;

  static void Open(SocketSet*, int n, void* p) { static_cast<Owner*>(p)->Opened.push_back(n); }
  static void Close(SocketSet*, int n, void* p) { static_cast<Owner*>(p)->Closed.push_back(n); }
  static void Write(SocketSet*, int, void* p) { static_cast<Owner*>(p)->nWritable++; }
  static bool WantWrite(SocketSet*, int, void* p) { return static_cast<Owner*>(p)->bWantWrite; }
  static void Read(SocketSet* pSet, int n, void* p) {
    Owner* o = static_cast<Owner*>(p);
    o->nReadable++;
    if (o->OnRead) {
      o->OnRead(*pSet, n);
      return;
    }
    char aBuf[4096];
    const int nGot = pSet->Recv(n, aBuf, sizeof(aBuf));
    if (nGot > 0)
      o->sReceived.append(aBuf, static_cast<size_t>(nGot));
    if (nGot == 0)
      pSet->Close(n);
  }
};

int OpenWith(SocketSet& Set, int nType, const char* pszHost, unsigned nPort, Owner& o) {
  return Set.Open(nType, pszHost, nPort, Owner::Open, Owner::Read, nullptr, Owner::Close, nullptr,
                  &o);
}

// Queues output until the network stops taking it, so that some stays
// queued in the set; false when that never happened.
bool FillUntilQueued(SocketSet& Set, int nSocket) {
  std::vector<char> Chunk(256 * 1024, 'q');
  for (int i = 0; i < 400; i++) {
    Set.Send(nSocket, Chunk.data(), static_cast<uint32_t>(Chunk.size()));
    Set.Poll(0);
    if (Set.BytesQueued(nSocket) >= static_cast<int>(Chunk.size()))
      return true;
  }
  return false;
}

TEST(SocketSetAddresses, ResolveHost) {
  struct Case {
    const char* pszHost;
    bool bOk;
    const char* pszWant;
  } const aCases[] = {
      {nullptr, true, "0.0.0.0"},
      {"", true, "0.0.0.0"},
      {"10.0.0.5", true, "10.0.0.5"},
      {"localhost", true, "127.0.0.1"},
      {"no-such-host.invalid", false, "0.0.0.0"}, // cleared, never all ones
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszHost != nullptr ? c.pszHost : "(null)");
    sockaddr_in a;
    memset(&a, 0xff, sizeof(a));
    testing::internal::CaptureStderr();
    EXPECT_EQ(ResolveHost(c.pszHost, 10001, &a), c.bOk);
    const std::string sLog = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(SocketSet::AddressToText(&a).pText, c.pszWant);
    if (c.bOk) {
      EXPECT_EQ(a.sin_family, AF_INET);
      EXPECT_EQ(ntohs(a.sin_port), 10001);
      EXPECT_EQ(sLog, "");
    } else {
      EXPECT_EQ(sLog, "Host 'no-such-host.invalid' not found\n");
    }
  }
  EXPECT_STREQ(SocketSet::AddressToText(nullptr).pText, "");
}

TEST(SocketSetOpen, FailuresRegisterNothing) {
  const HostLookupScope Lookup(FindNoName);
  unsigned nDeadPort;
  {
    RawListener Gone;
    nDeadPort = Gone.nPort;
  }
  struct Case {
    int nType;
    const char* pszHost;
    unsigned nPort;
    const char* pszLog;
  } const aCases[] = {
      {SOCKET_CONNECT, "127.0.0.1", nDeadPort, "connect on socket"}, // refused
      {SOCKET_CONNECT, "no-such-host.invalid", 80, "not found"},     // no connect to anything
      {SOCKET_DATAGRAM, "no-such-host.invalid", 0, "not found"},     // nothing bound
      {SOCKET_CONNECT, nullptr, 80, "no host"},
      {SOCKET_CONNECT, "127.0.0.1", 70000, "out of range"},
      {7, "127.0.0.1", 80, "unknown socket type"},
      {SOCKET_LISTEN, "10.255.255.1", 0, "bind on socket"}, // not our address
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszLog);
    Owner o; // outlives the set, which reports closes to it
    SocketSet Set;
    testing::internal::CaptureStderr();
    EXPECT_EQ(OpenWith(Set, c.nType, c.pszHost, c.nPort, o), -1);
    const std::string sLog = testing::internal::GetCapturedStderr();
    EXPECT_NE(sLog.find(c.pszLog), std::string::npos) << sLog;
    EXPECT_TRUE(o.Opened.empty());
    EXPECT_EQ(Set.Poll(0), 0); // nothing was registered
  }
}

TEST(SocketSetOpen, ListenerAddresses) {
  struct Case {
    const char* pszHost;
    const char* pszWant;
  } const aCases[] = {
      {nullptr, "127.0.0.1"}, // no host: this machine only
      {"", "127.0.0.1"},
      {"0.0.0.0", "0.0.0.0"}, // everywhere only when asked
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszWant);
    Owner o; // outlives the set, which reports closes to it
    SocketSet Set;
    testing::internal::CaptureStderr();
    const int n = OpenWith(Set, SOCKET_LISTEN, c.pszHost, 0, o);
    const std::string sLog = testing::internal::GetCapturedStderr();
    ASSERT_GE(n, 0);
    EXPECT_STREQ(Set.EntryAddressText(n).pText, c.pszWant);
    const unsigned nPort = PortOf(Set.GetAddress(n));
    EXPECT_NE(nPort, 0u); // the port the system chose
    EXPECT_NE(sLog.find(std::string(c.pszWant) + ":" + std::to_string(nPort)), std::string::npos)
        << sLog;
    EXPECT_TRUE(o.Opened.empty()); // a listener never reports itself open
  }
}

TEST(SocketSetPoll, NothingToWatch) {
  SocketSet Set;
  EXPECT_EQ(Set.Poll(1000), 0); // answers at once: no socket to wait on
  EXPECT_EQ(Set.Send(12345, "x", 1), -1);
  EXPECT_EQ(Set.Recv(12345, nullptr, 0), -1);
  EXPECT_EQ(Set.BytesReadable(12345), -1);
  EXPECT_EQ(Set.FindEntry(12345), nullptr);
  EXPECT_STREQ(Set.EntryAddressText(12345).pText, "");
  Set.Close(12345);
}

TEST(SocketSetStream, ConnectSendAndReceive) {
  RawListener Peer;
  Owner o; // outlives the set, which reports closes to it
  SocketSet Set;
  const int n = OpenWith(Set, SOCKET_CONNECT, "127.0.0.1", Peer.nPort, o);
  ASSERT_GE(n, 0);
  EXPECT_EQ(o.Opened, std::vector<int>{n});
  EXPECT_EQ(Set.FindEntry(n)->nType, SOCKET_CONNECT);
  EXPECT_EQ(PortOf(Set.GetAddress(n)), Peer.nPort);
  const int fd = Peer.Accept();
  ASSERT_GE(fd, 0);

  EXPECT_EQ(Set.Send(n, "hello", 5), 5);
  EXPECT_EQ(Set.BytesQueued(n), 5);
  Set.Poll(0);
  EXPECT_EQ(Set.BytesQueued(n), 0);
  EXPECT_EQ(RawRead(fd), "hello");

  ASSERT_EQ(send(fd, "abc", 3, 0), 3);
  ASSERT_TRUE(PollUntil(Set, [&] { return o.sReceived.size() >= 3; }));
  EXPECT_EQ(o.sReceived, "abc");

  close(fd); // the peer closes: the owner's receive sees 0 and closes
  ASSERT_TRUE(PollUntil(Set, [&] { return !o.Closed.empty(); }));
  EXPECT_EQ(o.Closed, std::vector<int>{n});
  EXPECT_EQ(Set.FindEntry(n), nullptr);
}

TEST(SocketSetStream, QueueLimit) {
  RawListener Peer;
  Owner o; // outlives the set, which reports closes to it
  SocketSet Set;
  const int n = OpenWith(Set, SOCKET_CONNECT, "127.0.0.1", Peer.nPort, o);
  ASSERT_GE(n, 0);
  const int fd = Peer.Accept();
  std::vector<char> Big(600000, 'b');
  EXPECT_EQ(Set.Send(n, Big.data(), 600000), 524288);
  EXPECT_EQ(Set.Send(n, Big.data(), 10), 0); // full until a poll sends some
  EXPECT_EQ(Set.BytesQueued(n), 524288);
  ASSERT_TRUE(PollUntil(Set, [&] { return Set.BytesQueued(n) < 524288; }));
  EXPECT_GT(Set.Send(n, Big.data(), 10), 0);
  close(fd);
}

TEST(SocketSetStream, CloseWaitsForQueuedOutput) {
  RawListener Peer;
  Owner o; // outlives the set, which reports closes to it
  SocketSet Set;
  const int n = OpenWith(Set, SOCKET_CONNECT, "127.0.0.1", Peer.nPort, o);
  ASSERT_GE(n, 0);
  const int fd = Peer.Accept();
  ASSERT_TRUE(FillUntilQueued(Set, n)); // the peer is not reading yet

  Set.Close(n);
  EXPECT_EQ(o.Closed, std::vector<int>{n}); // told at once
  ASSERT_NE(Set.FindEntry(n), nullptr);     // but still sending
  EXPECT_EQ(Set.Send(n, "x", 1), -1);
  EXPECT_EQ(Set.BytesQueued(n), -1);

  // The peer reads; the set sends the rest and then closes without a
  // second report.  The poll runs in between the peer's reads.
  const long nTotal = DrainWhilePolling(Set, fd);
  EXPECT_EQ(Set.FindEntry(n), nullptr);
  EXPECT_EQ(o.Closed.size(), 1u);
  EXPECT_GT(nTotal, 256 * 1024);
  close(fd);
}

TEST(SocketSetStream, PeerResetWithOutputQueued) {
  RawListener Peer;
  Owner o; // outlives the set, which reports closes to it
  SocketSet Set;
  const int n = OpenWith(Set, SOCKET_CONNECT, "127.0.0.1", Peer.nPort, o);
  ASSERT_GE(n, 0);
  const int fd = Peer.Accept();
  ASSERT_TRUE(FillUntilQueued(Set, n));
  linger Reset{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &Reset, sizeof(Reset));
  close(fd); // a reset, while output waits: the channel closes, the process lives
  ASSERT_TRUE(PollUntil(Set, [&] { return Set.FindEntry(n) == nullptr; }));
  EXPECT_EQ(o.Closed, std::vector<int>{n});
}

TEST(SocketSetStream, DestroyingTheSetClosesEverything) {
  RawListener Peer;
  Owner o;
  int fdQuiet, fdFull;
  {
    SocketSet Set;
    const int a = OpenWith(Set, SOCKET_CONNECT, "127.0.0.1", Peer.nPort, o);
    fdQuiet = Peer.Accept();
    const int b = OpenWith(Set, SOCKET_CONNECT, "127.0.0.1", Peer.nPort, o);
    fdFull = Peer.Accept();
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_TRUE(FillUntilQueued(Set, b));
  }
  EXPECT_EQ(o.Closed.size(), 2u);
  EXPECT_EQ(RawRead(fdQuiet), ""); // end of stream
  EXPECT_GE(RawDrain(fdFull), 0);  // ends too: queued output was dropped
  close(fdQuiet);
  close(fdFull);
}

TEST(SocketSetListen, AcceptGivesTheTemplate) {
  Owner o; // outlives the set, which reports closes to it
  SocketSet Set;
  testing::internal::CaptureStderr();
  const int nListen = OpenWith(Set, SOCKET_LISTEN, nullptr, 0, o);
  testing::internal::GetCapturedStderr();
  ASSERT_GE(nListen, 0);
  const int fd = RawConnect(PortOf(Set.GetAddress(nListen)));
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(PollUntil(Set, [&] { return !o.Opened.empty(); }));

  const int nConn = o.Opened[0];
  const SocketEntry* pEntry = Set.FindEntry(nConn);
  ASSERT_NE(pEntry, nullptr);
  EXPECT_EQ(pEntry->nType, SOCKET_LISTEN);
  EXPECT_EQ(pEntry->pOwner, &o);
  EXPECT_EQ(pEntry->pOnReadable, &Owner::Read);
  sockaddr_in Local{};
  socklen_t nLen = sizeof(Local);
  getsockname(fd, reinterpret_cast<sockaddr*>(&Local), &nLen);
  EXPECT_EQ(PortOf(&pEntry->Address), ntohs(Local.sin_port)); // the peer's address
  EXPECT_STREQ(Set.EntryAddressText(nConn).pText, "127.0.0.1");

  // The listener goes; its accepted connection and its descriptor stay.
  Set.Close(nListen);
  EXPECT_EQ(Set.FindEntry(nListen), nullptr);
  ASSERT_EQ(send(fd, "ping", 4, 0), 4);
  ASSERT_TRUE(PollUntil(Set, [&] { return o.sReceived == "ping"; }));
  EXPECT_EQ(Set.Send(nConn, "pong", 4), 4);
  Set.Poll(0);
  EXPECT_EQ(RawRead(fd), "pong");
  EXPECT_TRUE(o.Closed.empty());
  close(fd);
}

TEST(SocketSetCallbacks, CloseAndPollFromInsideAPoll) {
  RawListener Peer;
  Owner o; // outlives the set, which reports closes to it
  SocketSet Set;
  const int n = OpenWith(Set, SOCKET_CONNECT, "127.0.0.1", Peer.nPort, o);
  ASSERT_GE(n, 0);
  const int fd = Peer.Accept();

  int nInnerPoll = -1;
  bool bStillThere = false;
  o.OnRead = [&](SocketSet& S, int nSocket) {
    nInnerPoll = S.Poll(0); // does nothing from in here
    S.Close(nSocket);
    bStillThere = S.FindEntry(nSocket) != nullptr && o.Closed.empty();
  };
  ASSERT_EQ(send(fd, "x", 1, 0), 1);
  ASSERT_TRUE(PollUntil(Set, [&] { return o.nReadable > 0; }));
  EXPECT_EQ(nInnerPoll, 0);
  EXPECT_EQ(o.nReadable, 1);
  EXPECT_TRUE(bStillThere); // closed only after the poll's dispatch
  EXPECT_EQ(Set.FindEntry(n), nullptr);
  EXPECT_EQ(o.Closed, std::vector<int>{n});
  close(fd);
}

TEST(SocketSetCallbacks, WantWriteDecidesWatching) {
  RawListener Peer;
  Owner o; // outlives the set, which reports closes to it
  SocketSet Set;
  const int n = Set.Open(SOCKET_CONNECT, "127.0.0.1", Peer.nPort, nullptr, nullptr, Owner::Write,
                         nullptr, Owner::WantWrite, &o);
  ASSERT_GE(n, 0);
  const int fd = Peer.Accept();
  o.bWantWrite = false;
  EXPECT_EQ(Set.Poll(0), 0); // not watched at all
  EXPECT_EQ(o.nWritable, 0);
  o.bWantWrite = true;
  EXPECT_EQ(Set.Poll(1000), 1);
  EXPECT_EQ(o.nWritable, 1);
  close(fd);
}

TEST(SocketSetDatagram, BothWaysWithBoundariesAndDestinations) {
  Owner oA, oB, oC;
  SocketSet Set;
  testing::internal::CaptureStderr();
  const int a = OpenWith(Set, SOCKET_DATAGRAM, "", 0, oA); // the any-address
  const int b = OpenWith(Set, SOCKET_DATAGRAM, "127.0.0.1", 0, oB);
  const int c = OpenWith(Set, SOCKET_DATAGRAM, "127.0.0.1", 0, oC);
  testing::internal::GetCapturedStderr();
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_GE(c, 0);
  EXPECT_STREQ(Set.EntryAddressText(a).pText, "0.0.0.0");
  const sockaddr_in ToB = Loopback(PortOf(Set.GetAddress(b)));
  const sockaddr_in ToC = Loopback(PortOf(Set.GetAddress(c)));

  std::vector<std::string> GotB, GotC;
  auto Collect = [&](std::vector<std::string>& Got) {
    return [&](SocketSet& S, int nSocket) {
      char aBuf[100];
      const int nGot = S.Recv(nSocket, aBuf, sizeof(aBuf));
      if (nGot > 0)
        Got.emplace_back(aBuf, static_cast<size_t>(nGot));
    };
  };
  oB.OnRead = Collect(GotB);
  oC.OnRead = Collect(GotC);

  testing::internal::CaptureStderr();
  EXPECT_EQ(Set.Send(a, "x", 1), -1); // no destination yet
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no destination"), std::string::npos);
  // Queued before any poll: each keeps its own length and destination.
  EXPECT_EQ(Set.Send(a, "one", 3, &ToB), 3);
  EXPECT_EQ(Set.Send(a, "two!", 4, &ToC), 4);
  EXPECT_EQ(Set.Send(a, "three", 5), 5); // to the last destination given
  EXPECT_EQ(Set.BytesQueued(a), 12);
  ASSERT_TRUE(PollUntil(Set, [&] { return GotB.size() + GotC.size() >= 3; }));
  EXPECT_EQ(GotB, std::vector<std::string>{"one"});
  EXPECT_EQ(GotC, (std::vector<std::string>{"two!", "three"}));

  // And back, with the sender recorded.
  const sockaddr_in ToA = Loopback(PortOf(Set.GetAddress(a)));
  std::vector<std::string> GotA;
  oA.OnRead = Collect(GotA);
  EXPECT_EQ(Set.Send(b, "reply", 5, &ToA), 5);
  ASSERT_TRUE(PollUntil(Set, [&] { return !GotA.empty(); }));
  EXPECT_EQ(GotA, std::vector<std::string>{"reply"});
  EXPECT_EQ(PortOf(Set.GetSourceAddress(a)), PortOf(Set.GetAddress(b)));

  std::vector<char> Huge(SocketSet::MaxDatagram + 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Set.Send(a, Huge.data(), static_cast<uint32_t>(Huge.size()), &ToB), -1);
  testing::internal::GetCapturedStderr();
}

TEST(SocketSetLines, ReadLinesAndTakeLine) {
  RawListener Peer;
  Owner o; // outlives the set, which reports closes to it
  SocketSet Set;
  o.OnRead = [](SocketSet&, int) {};
  const int n = OpenWith(Set, SOCKET_CONNECT, "127.0.0.1", Peer.nPort, o);
  ASSERT_GE(n, 0);
  const int fd = Peer.Accept();
  ASSERT_EQ(send(fd, "one\r\ntwo\nthr", 12, 0), 12);
  ASSERT_TRUE(PollUntil(Set, [&] { return Set.BytesReadable(n) == 12; }));

  SocketSet::LineReader Reader;
  EXPECT_EQ(Set.ReadLines(n, Reader), 12);
  AString Line;
  ASSERT_TRUE(SocketSet::TakeLine(Reader, Line));
  EXPECT_STREQ(Line.pText, "one");
  ASSERT_TRUE(SocketSet::TakeLine(Reader, Line));
  EXPECT_STREQ(Line.pText, "two");
  EXPECT_FALSE(SocketSet::TakeLine(Reader, Line));
  EXPECT_STREQ(Reader.Text.pText, "thr");
  EXPECT_EQ(Set.ReadLines(n, Reader), -1); // nothing more there now
  close(fd);
}

TEST(SocketSetLimits, MoreThan1024Descriptors) {
  rlimit Limit{};
  getrlimit(RLIMIT_NOFILE, &Limit);
  if (Limit.rlim_max < 1200)
    GTEST_SKIP() << "descriptor limit too low";
  const rlimit Old = Limit;
  Limit.rlim_cur = Limit.rlim_max < 4096 ? Limit.rlim_max : 4096;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &Limit), 0);

  std::vector<int> Filler;
  for (;;) {
    const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      break;
    Filler.push_back(fd);
    if (fd >= 1100)
      break;
  }
  {
    RawListener Peer;
    Owner o; // outlives the set, which reports closes to it
    SocketSet Set;
    const int n = OpenWith(Set, SOCKET_CONNECT, "127.0.0.1", Peer.nPort, o);
    ASSERT_GT(n, 1024);
    const int fd = Peer.Accept();
    ASSERT_GT(fd, 1024);
    EXPECT_EQ(Set.Send(n, "high", 4), 4);
    Set.Poll(0);
    EXPECT_EQ(RawRead(fd), "high");
    ASSERT_EQ(send(fd, "low", 3, 0), 3);
    ASSERT_TRUE(PollUntil(Set, [&] { return o.sReceived == "low"; }));
    close(fd);
  }
  for (int fd : Filler)
    close(fd);
  setrlimit(RLIMIT_NOFILE, &Old);
}

} // namespace
