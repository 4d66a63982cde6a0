// Stream connections that take their time: a peer that does not answer yet,
// and a name server that does not.  Neither may hold the caller of Open.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "lib/SocketSet.h"
#include "lib/StdSocket.h"
#include "tests/lib/TestSupport.h"

namespace {

struct Owner {
  std::vector<int> Closed;
  std::string sReceived;
  static void Close(SocketSet*, int n, void* p) { static_cast<Owner*>(p)->Closed.push_back(n); }
  static void Read(SocketSet* pSet, int n, void* p) {
    char aBuf[256];
    const int nGot = pSet->Recv(n, aBuf, sizeof(aBuf));
    if (nGot > 0)
      static_cast<Owner*>(p)->sReceived.append(aBuf, static_cast<size_t>(nGot));
    if (nGot == 0)
      pSet->Close(n);
  }
};

int Connect(SocketSet& Set, const char* pszHost, unsigned nPort, Owner& o) {
  return Set.Open(SOCKET_CONNECT, pszHost, nPort, nullptr, Owner::Read, nullptr, Owner::Close,
                  nullptr, &o);
}

// A peer that does not answer a connect yet, with the owner and set of the socket that asks.
class SocketConnectInBackground : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(Peer.IsFull()); }

  FullListener Peer;
  Owner o;
  SocketSet Set;
};

// Names looked up by the tests: "slow-panel" is the loopback address and
// "slow-missing" is not found, each after a while; every other name at once.
std::atomic<int> g_nLookupDelayMs{0};
std::atomic<int> g_nLookupsRunning{0};

bool TestLookup(const char* pszHost, in_addr* pAddress) {
  g_nLookupsRunning++;
  std::this_thread::sleep_for(std::chrono::milliseconds(g_nLookupDelayMs.load()));
  const bool bFound = std::strcmp(pszHost, "slow-panel") == 0;
  if (bFound)
    pAddress->s_addr = htonl(INADDR_LOOPBACK);
  g_nLookupsRunning--;
  return bFound;
}

class SlowLookups : public testing::Test {
protected:
  void SetUp() override {
    g_nLookupDelayMs = 2 * static_cast<int>(SocketSet::ConnectWaitMs);
    SetHostLookupFunction(TestLookup);
  }
  void TearDown() override {
    SetHostLookupFunction(nullptr);
    // A test that failed early may leave a lookup sleeping on its thread: it ends here, so
    // that no thread outlives the test that started it.
    const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (g_nLookupsRunning.load() > 0 && std::chrono::steady_clock::now() < End)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
};

} // namespace

TEST_F(SocketConnectInBackground, AConnectNotAnsweredYetIsMadeByLaterPolls) {
  const int n = Connect(Set, "127.0.0.1", Peer.nPort, o);
  ASSERT_GE(n, 0);
  EXPECT_TRUE(Set.IsConnecting(n));
  EXPECT_EQ(Set.Send(n, "hello", 5), 5);
  Set.Poll(0);
  EXPECT_EQ(Set.BytesQueued(n), 5); // nowhere to go yet

  Peer.Release();
  ASSERT_TRUE(PollUntil(
      Set, [&] { return !Set.IsConnecting(n); }, 20, 8000));
  const int fd = Peer.AcceptNext();
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(PollUntil(Set, [&] { return Set.BytesQueued(n) == 0; }));
  EXPECT_EQ(RawRead(fd), "hello");
  ASSERT_EQ(send(fd, "abc", 3, 0), 3);
  ASSERT_TRUE(PollUntil(Set, [&] { return o.sReceived.size() >= 3; }));
  EXPECT_EQ(o.sReceived, "abc");
  EXPECT_TRUE(o.Closed.empty());
  close(fd);
}

TEST_F(SocketConnectInBackground, AConnectNotMadeInTimeIsClosedAndItsOutputDropped) {
  Set.SetConnectTimeout(SocketSet::ConnectWaitMs + 300);
  testing::internal::CaptureStderr();
  const int n = Connect(Set, "127.0.0.1", Peer.nPort, o);
  ASSERT_GE(n, 0);
  Set.Send(n, "poll", 4);
  ASSERT_TRUE(PollUntil(Set, [&] { return !o.Closed.empty(); }));
  const std::string sLog = testing::internal::GetCapturedStderr();
  EXPECT_EQ(o.Closed, std::vector<int>{n});
  EXPECT_EQ(Set.FindEntry(n), nullptr);
  EXPECT_NE(sLog.find("connect on socket"), std::string::npos) << sLog;
  EXPECT_NE(sLog.find(strerror(ETIMEDOUT)), std::string::npos) << sLog;
}

TEST_F(SocketConnectInBackground, ClosingAConnectionBeingMadeDoesNotWait) {
  AStdSocket Channel(&Set);
  Channel.SetFlushTimeout(8000);
  ASSERT_TRUE(Channel.Open("127.0.0.1", Peer.nPort, SOCKET_CONNECT));
  EXPECT_EQ(Channel.WriteRaw("V", 1), 1);
  EXPECT_EQ(Channel.BytesAvailable(), 0); // open, nothing has come
  const auto Start = std::chrono::steady_clock::now();
  EXPECT_EQ(Channel.Close(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(2));
  EXPECT_TRUE(Set.IsEmpty()); // nothing left behind to be sent later
}

TEST_F(SlowLookups, ANameFoundLateIsConnectedByLaterPolls) {
  RawListener Peer;
  Owner o;
  SocketSet Set;
  const int n = Connect(Set, "slow-panel", Peer.nPort, o);
  ASSERT_GE(n, 0);
  EXPECT_TRUE(Set.IsConnecting(n));
  EXPECT_EQ(Set.Send(n, "hello", 5), 5);
  ASSERT_TRUE(PollUntil(Set, [&] { return !Set.IsConnecting(n); }));
  EXPECT_EQ(ntohs(Set.GetAddress(n)->sin_port), Peer.nPort);
  EXPECT_STREQ(Set.EntryAddressText(n).pText, "127.0.0.1");
  const int fd = Peer.Accept();
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(PollUntil(Set, [&] { return Set.BytesQueued(n) == 0; }));
  EXPECT_EQ(RawRead(fd), "hello");
  EXPECT_TRUE(o.Closed.empty());
  close(fd);
}

// The slow name server's two late answers: a name found missing after a while, and one it
// does not answer within the connect time-out.
struct LateLookupCase {
  const char* pszHost;
  uint32_t nConnectTimeoutMs;
  const char* pszSaid;
} const LateLookupCases[] = {
    {"slow-missing", SocketSet::ConnectTimeoutMs, "Host 'slow-missing' not found"},
    {"slow-panel", SocketSet::ConnectWaitMs + 100, "Host 'slow-panel' not found in time"},
};

// A name the name server answers late as not found, and one it does not answer within the
// connect time-out, each close the socket with their own reason.
TEST_F(SlowLookups, ANameNotFoundLateOrNotInTimeClosesTheSocket) {
  for (const LateLookupCase& c : LateLookupCases) {
    SCOPED_TRACE(c.pszHost);
    Owner o;
    SocketSet Set;
    Set.SetConnectTimeout(c.nConnectTimeoutMs);
    testing::internal::CaptureStderr();
    const int n = Connect(Set, c.pszHost, 10001, o);
    ASSERT_GE(n, 0);
    ASSERT_TRUE(PollUntil(Set, [&] { return !o.Closed.empty(); }));
    const std::string sLog = testing::internal::GetCapturedStderr();
    EXPECT_EQ(o.Closed, std::vector<int>{n});
    EXPECT_EQ(Set.FindEntry(n), nullptr);
    EXPECT_NE(sLog.find(c.pszSaid), std::string::npos) << sLog;
  }
}

TEST_F(SlowLookups, ANameFoundAtOnceConnectsInOpen) {
  g_nLookupDelayMs = 0;
  RawListener Peer;
  Owner o;
  SocketSet Set;
  const int n = Connect(Set, "slow-panel", Peer.nPort, o);
  ASSERT_GE(n, 0);
  EXPECT_FALSE(Set.IsConnecting(n));
  testing::internal::CaptureStderr();
  EXPECT_EQ(Connect(Set, "other-name", Peer.nPort, o), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Host 'other-name' not found"),
            std::string::npos);
}

// A UDP channel whose destination's name the name server answers late: opening it holds the
// caller for ConnectWaitMs at most, what is written meanwhile goes once the name is found, and
// only that host is heard.
TEST_F(SlowLookups, ADatagramDestinationFoundLateTakesWhatWasWritten) {
  SocketSet Set;
  const int fdPeer = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const unsigned nPeerPort = FreePort(SOCK_DGRAM);
  const sockaddr_in PeerAddress = Loopback(nPeerPort);
  ASSERT_EQ(bind(fdPeer, reinterpret_cast<const sockaddr*>(&PeerAddress), sizeof(PeerAddress)), 0);
  AStdSocket Channel(&Set);
  ASSERT_TRUE(Channel.Open("127.0.0.1", 0, SOCKET_DATAGRAM));
  const auto Start = std::chrono::steady_clock::now();
  ASSERT_TRUE(Channel.SetDestination("slow-panel", nPeerPort));
  EXPECT_LT(std::chrono::steady_clock::now() - Start,
            std::chrono::milliseconds(SocketSet::ConnectWaitMs + 300));
  EXPECT_TRUE(Channel.AcceptOnlyFromDestination(true));
  EXPECT_TRUE(Channel.IsConnecting());
  EXPECT_EQ(Channel.WriteRaw("poll", 4), 4);
  ASSERT_TRUE(PollUntil(Set, [&] { return !Channel.IsConnecting(); }));
  ASSERT_TRUE(PollUntil(Set, [&] { return Channel.BytesPending() == 0; }));
  char aBuf[16] = {};
  sockaddr_in From{};
  socklen_t nLen = sizeof(From);
  ASSERT_EQ(
      recvfrom(fdPeer, aBuf, sizeof(aBuf), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&From), &nLen),
      4);
  EXPECT_EQ(std::string(aBuf, 4), "poll");
  ASSERT_EQ(sendto(fdPeer, "ok", 2, 0, reinterpret_cast<const sockaddr*>(&From), nLen), 2);
  ASSERT_TRUE(PollUntil(Set, [&] { return Channel.BytesAvailable() == 2; }));
  close(fdPeer);
}

// A UDP destination the name server answers late as not found, or not in time, closes the
// channel with its reason, as a stream connection's does.
TEST_F(SlowLookups, ADatagramDestinationNotFoundLateClosesTheChannel) {
  for (const LateLookupCase& c : LateLookupCases) {
    SCOPED_TRACE(c.pszHost);
    SocketSet Set;
    Set.SetConnectTimeout(c.nConnectTimeoutMs);
    AStdSocket Channel(&Set);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Channel.Open("127.0.0.1", 0, SOCKET_DATAGRAM));
    ASSERT_TRUE(Channel.SetDestination(c.pszHost, 10001));
    EXPECT_EQ(Channel.WriteRaw("poll", 4), 4);
    ASSERT_TRUE(PollUntil(Set, [&] { return Channel.IsPeerClosed(); }));
    const std::string sLog = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Channel.WriteRaw("poll", 4), -1);
    EXPECT_EQ(Channel.BytesAvailable(), -1);
    EXPECT_NE(sLog.find(c.pszSaid), std::string::npos) << sLog;
  }
}
