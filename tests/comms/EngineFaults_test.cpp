// The engine against a misbehaving panel: noise, floods, messages cut off by a hang-up, a
// serial line that goes away, a TCP peer that resets with output queued and one that never
// reads.  The engine must report the loss, connect again and keep its buffers within bounds;
// every message it takes must name a unit that exists.

#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <string>

#include "lib/SocketSet.h"
#include "lib/StdSocket.h"
#include "tests/comms/EngineHarness.h"
#include "tests/lib/TestSupport.h"
#include "tests/sim/SimTransport.h"

using namespace enginetest;

namespace {

constexpr uint8_t P = CommsEngine::PanelPolynomial;

class EngineFaultsTest : public ::testing::Test {
protected:
  void SetUp() override { UseTestSettings(); }
  TestTick tick;
};

// Ticks engine and panel together, checking the buffer bound at every step.
void RunChecked(CommsEngine& Engine, SimLink& Link, uint32_t nMs) {
  for (uint32_t t = 0; t < nMs; t += 20) {
    AdvanceTestTickCount(20);
    Link.Step(20);
    Engine.Tick();
    ASSERT_LE(Engine.nRxCount, Engine.nRxCapacity);
  }
}

void CloseOnLoss(TestReceiver& Receiver) {
  Receiver.onEvent = [](CommsEngine* pEngine, const std::string& sEvent) {
    if (sEvent == "lost")
      pEngine->Close();
  };
}

TEST_F(EngineFaultsTest, PlainKeyfobFormNeedsADeviceSlot) {
  // On a plain panel a keyfob reports in its own 20-byte form from a device slot.  A unit
  // byte outside the slots once reached the receiver as unit 255.
  struct Case {
    uint8_t nUnit;
    bool bTaken;
  } Cases[] = {{5, true}, {32, true}, {0, false}, {33, false}, {49, false}, {0xFF, false}};
  for (const Case& c : Cases) {
    SCOPED_TRACE(int(c.nUnit));
    TestReceiver Receiver;
    CommsEngine Engine(&Receiver, 0);
    Bytes Body(18, 0);
    Body[0] = c.nUnit;
    Body[1] = 0x70;
    Body[2] = 0x12;
    const Bytes Message = Frame(P, 'S', Body);
    Engine.ReceiveBytes(Message.data(), uint32_t(Message.size()));
    EXPECT_EQ(Receiver.nStatusCount, c.bTaken ? 1u : 0u) << Receiver.Log();
    for (const auto& Entry : Receiver.newest)
      EXPECT_TRUE(Entry.first <= 32 || (Entry.first >= 49 && Entry.first <= 64)) << Entry.first;
  }
}

TEST_F(EngineFaultsTest, NoiseAndFloodsLeaveTheModelIntact) {
  SimLink Link("house");
  TestReceiver Receiver;
  CommsEngine Engine(&Receiver, 0);
  ASSERT_TRUE(Link.Connect(Engine));
  RunChecked(Engine, Link, 3000);

  // A fifth of the replies spoilt at random, then a flood of noise far larger than the
  // receive buffer, then a flood of lone letters that each look like the start of a message.
  Link.sim.SetRandomFaults(12345u, 200u);
  RunChecked(Engine, Link, 6000);
  Bytes Noise(8 * CommsEngine::RxCapacity);
  uint32_t nSeed = 99u;
  for (uint8_t& b : Noise) {
    nSeed = nSeed * 1103515245u + 12345u;
    b = uint8_t(nSeed >> 16);
  }
  Link.sim.PushRaw(Noise);
  RunChecked(Engine, Link, 2000);
  Link.sim.PushRaw(Bytes(3 * CommsEngine::RxCapacity, 'S'));
  RunChecked(Engine, Link, 3000);

  // Once the panel behaves again the model catches up with it.
  Link.sim.ClearFaults();
  RunChecked(Engine, Link, 8000);
  EXPECT_TRUE(Engine.IsConnected());
  ExpectModelMatches(Receiver, Link.sim);
  for (const auto& Entry : Receiver.newest)
    EXPECT_TRUE(Entry.first <= 32 || (Entry.first >= 49 && Entry.first <= 64)) << Entry.first;
}

TEST_F(EngineFaultsTest, HangUpInMidMessageIsReportedAndTheEngineConnectsAgain) {
  TestReceiver Receiver;
  CloseOnLoss(Receiver);
  CommsEngine Engine(&Receiver, 0);
  {
    SimLink Link("house");
    ASSERT_TRUE(Link.Connect(Engine));
    RunChecked(Engine, Link, 2000);
    SimFault Cut;
    Cut.kind = SimFaultKind::Disconnect;
    Cut.cLetter = 0;
    Cut.nAt = 2; // two bytes of the next message, then the line goes
    Link.sim.InjectFault(Cut);
    RunChecked(Engine, Link, 3000);
    EXPECT_EQ(Receiver.Count("lost"), 1u) << Receiver.Log();
    EXPECT_FALSE(Engine.IsConnected());
    EXPECT_EQ(Engine.nRxCount, 0u); // the torn message is not kept for the next connection
  }
  SimLink Again("house");
  ASSERT_TRUE(Again.Connect(Engine));
  RunChecked(Engine, Again, 8000);
  EXPECT_TRUE(Engine.IsConnected());
  EXPECT_EQ(Receiver.Count("lost"), 1u);
  ExpectModelMatches(Receiver, Again.sim);
  Engine.Close();
}

TEST_F(EngineFaultsTest, PseudoTerminalHangUpIsReported) {
  SimLink Holder("house");
  SimPtyTransport Pty(Holder.sim);
  ASSERT_TRUE(Pty.Open());
  TestReceiver Receiver;
  CloseOnLoss(Receiver);
  CommsEngine Engine(&Receiver, 0);
  const std::string sUri = "serial://" + Pty.SlavePath() + ":baud19200";
  ASSERT_TRUE(Engine.Connect(AString(sUri.c_str()))) << sUri;
  SimFault Cut;
  Cut.kind = SimFaultKind::Disconnect;
  Cut.cLetter = 'S';
  Cut.nAt = 3;
  Holder.sim.InjectFault(Cut);
  // The serial port's own inactivity limit bounds the wait when the hang-up is not seen.
  for (uint32_t t = 0; t < Engine.nSerialTimeout + 5000 && Engine.IsConnected(); t += 10) {
    AdvanceTestTickCount(10);
    Engine.Tick();
    Pty.Pump(10);
    std::vector<pollfd> Fds;
    for (int nFd : Pty.PollFds())
      Fds.push_back({nFd, POLLIN, 0});
    if (!Fds.empty())
      poll(Fds.data(), Fds.size(), 1);
  }
  EXPECT_EQ(Receiver.Count("lost"), 1u) << Receiver.Log();
  EXPECT_FALSE(Engine.IsConnected());
  EXPECT_EQ(Engine.nRxCount, 0u);
}

// A line that sends only noise, bytes that never make a message, is as good as silent: the
// silence time-out counts from the last whole message, not from the last byte.
TEST_F(EngineFaultsTest, ALineOfNoiseIsReportedLikeASilentOne) {
  int nMaster = -1, nSlave = -1;
  char szName[128] = {};
  ASSERT_EQ(openpty(&nMaster, &nSlave, szName, nullptr, nullptr), 0);
  TestReceiver Receiver;
  CloseOnLoss(Receiver);
  CommsEngine Engine(&Receiver, 0);
  ASSERT_TRUE(Engine.Connect(AString((std::string("serial://") + szName + ":baud19200").c_str())));
  const uint32_t nConnected = GetTickCount();
  fcntl(nMaster, F_SETFL, fcntl(nMaster, F_GETFL) | O_NONBLOCK);
  const uint8_t aNoise[] = {0x00, 0xFF, 0x01, 'z', 0x7E, 0x80, 0x10, 0x03};
  uint32_t nSent = 0;
  for (uint32_t t = 0; t < Engine.nSerialTimeout + 5000 && Engine.IsConnected(); t += 50) {
    if (write(nMaster, aNoise, sizeof(aNoise)) == ssize_t(sizeof(aNoise)))
      nSent += sizeof(aNoise);
    poll(nullptr, 0, 1);
    AdvanceTestTickCount(50);
    Engine.Tick();
    char aDrain[256];
    while (read(nMaster, aDrain, sizeof(aDrain)) > 0) {
    }
  }
  EXPECT_EQ(Receiver.Count("lost"), 1u) << Receiver.Log();
  EXPECT_FALSE(Engine.IsConnected());
  const uint32_t nGaveUp = GetTickCount() - nConnected;
  EXPECT_GE(nGaveUp, Engine.nSerialTimeout);
  EXPECT_LE(nGaveUp, Engine.nSerialTimeout + 100) << nSent << " bytes of noise";
  close(nMaster);
  close(nSlave);
}

// A peer that never answers with a whole, clean reply is lost after the time-out, however its
// bytes look: the awaited letter alone, the engine's own requests echoed back (a FIFO that the
// program both writes and reads), replies of full length with a bad checksum, the awaited
// letter followed by junk, or a stream of noise in which frames that pass their checksum turn
// up by chance.
TEST_F(EngineFaultsTest, OnlyWholeRepliesKeepALinkAlive) {
  enum class Peer { AwaitedLetterEvery5s, EchoesRequests, DamagedReplies, LetterThenJunk, Noise };
  const std::pair<const char*, Peer> aCases[] = {
      {"the awaited letter alone every 5 s", Peer::AwaitedLetterEvery5s},
      {"its own requests echoed", Peer::EchoesRequests},
      {"replies of full length with a bad checksum", Peer::DamagedReplies},
      {"the awaited letter, then junk", Peer::LetterThenJunk},
      {"a stream of noise", Peer::Noise},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.first);
    SimLink Link("house");
    Link.bDeaf = true;
    TestReceiver Receiver;
    CloseOnLoss(Receiver);
    CommsEngine Engine(&Receiver, 0);
    ASSERT_TRUE(Link.Connect(Engine));
    const uint32_t nConnected = GetTickCount();
    const uint32_t nLimit = Engine.nTcpTimeout * Engine.nTimeoutMultiplier;
    size_t nWritesSeen = 0;
    uint32_t nSeed = 2024u;
    auto Random = [&nSeed]() {
      nSeed = nSeed * 1103515245u + 12345u;
      return uint8_t(nSeed >> 16);
    };
    for (uint32_t t = 0; t < 3 * nLimit && Engine.IsConnected(); t += 50) {
      AdvanceTestTickCount(50);
      Link.Step(50);
      Engine.Tick();
      const SendQueueItem* pHead = Engine.QueueHead();
      if (c.second == Peer::AwaitedLetterEvery5s && t % 5000 == 0 && pHead != nullptr)
        Link.inbound.push_back(pHead->Bytes()[0]);
      if (c.second == Peer::Noise)
        for (int i = 0; i < 4096; i++)
          Link.inbound.push_back(Random());
      for (; nWritesSeen < Link.writes.size(); nWritesSeen++) {
        const Bytes& Written = Link.writes[nWritesSeen].second;
        if (c.second == Peer::EchoesRequests)
          Link.inbound.insert(Link.inbound.end(), Written.begin(), Written.end());
        if (c.second == Peer::DamagedReplies) {
          // The plain panel's reply lengths, less the letter and the checksum.
          const std::map<uint8_t, size_t> BodyLength = {{'V', 8}, {'Y', 17}, {'C', 5}, {'S', 15}};
          Bytes Reply = Frame(P, Written[0], Bytes(BodyLength.at(Written[0]), 0));
          Reply.back() ^= 0xFF;
          Link.inbound.insert(Link.inbound.end(), Reply.begin(), Reply.end());
        }
        if (c.second == Peer::LetterThenJunk) {
          Link.inbound.push_back(Written[0]);
          for (int i = 0; i < 40; i++)
            Link.inbound.push_back(Random());
        }
      }
    }
    EXPECT_EQ(Receiver.Count("lost"), 1u) << Receiver.Log().substr(0, 2000);
    EXPECT_FALSE(Engine.IsConnected());
    const uint32_t nGaveUp = GetTickCount() - nConnected;
    EXPECT_GE(nGaveUp, nLimit);
    EXPECT_LE(nGaveUp, nLimit + 100);
  }
}

// The system clock moves on now and then between two readings within one tick: here it moves
// on a millisecond at every reading.  A message parsed after the tick's first reading is no
// silence; it once counted as some 49 days of it and ended the connection.
TEST_F(EngineFaultsTest, AClockThatMovesWithinATickKeepsTheConnection) {
  SimLink Link("house");
  TestReceiver Receiver;
  CommsEngine Engine(&Receiver, 0);
  ASSERT_TRUE(Link.Connect(Engine));
  RunChecked(Engine, Link, 1000);
  ASSERT_TRUE(Engine.IsConnected());
  const unsigned nStatusBefore = Receiver.nStatusCount;

  static uint32_t nNow;
  nNow = GetTickCount();
  SetTickSource([](void*) { return nNow++; }, nullptr);
  for (int i = 0; i < 250 && Engine.IsConnected(); i++) {
    nNow += 20;
    Link.Step(20);
    Engine.Tick();
  }
  SetTestTickCount(nNow);
  EXPECT_GT(Receiver.nStatusCount, nStatusBefore);
  EXPECT_EQ(Receiver.Count("lost"), 0u) << Receiver.Log();
  EXPECT_TRUE(Engine.IsConnected());
}

// ---- Over real loopback TCP ----------------------------------------------------------------

// The engine's socket: the channel's delegate over the socket set.
AStdSocket* EngineSocket(CommsEngine& Engine) {
  AStdData* pDelegate = Engine.channel.GetDelegate();
  return pDelegate != nullptr && pDelegate->IsType(AStdSocket::nTypeId)
             ? static_cast<AStdSocket*>(pDelegate)
             : nullptr;
}

bool ConnectTcp(CommsEngine& Engine, SocketSet& Set, unsigned nPort) {
  Engine.channel.SetOption("socketserver", reinterpret_cast<intptr_t>(&Set));
  return Engine.Connect(AString(("tcp://127.0.0.1:" + std::to_string(nPort)).c_str()));
}

// Ticks the engine against a simulator on loopback TCP, each real wait at most 2 ms.
void RunTcp(CommsEngine& Engine, SimTcpTransport& Tcp, SocketSet& Set, uint32_t nMs) {
  for (uint32_t t = 0; t < nMs; t += 10) {
    AdvanceTestTickCount(10);
    Set.Poll(0);
    Engine.Tick();
    ASSERT_LE(Engine.nRxCount, Engine.nRxCapacity);
    Tcp.Pump(10);
    std::vector<pollfd> Fds;
    for (int nFd : Tcp.PollFds())
      Fds.push_back({nFd, POLLIN, 0});
    poll(Fds.data(), Fds.size(), 2);
  }
}

// After a lost connection the engine connects to a fresh panel and its model catches up.
void ExpectReconnects(CommsEngine& Engine, TestReceiver& Receiver, SocketSet& Set) {
  SimLink Holder("house");
  SimTcpTransport Tcp(Holder.sim);
  ASSERT_TRUE(Tcp.Listen(0));
  Receiver.Forget();
  ASSERT_TRUE(ConnectTcp(Engine, Set, Tcp.Port()));
  RunTcp(Engine, Tcp, Set, 6000);
  EXPECT_TRUE(Engine.IsConnected());
  EXPECT_EQ(Receiver.Count("lost"), 1u) << Receiver.Log();
  ExpectModelMatches(Receiver, Holder.sim);
  Engine.Close();
}

// A command of the longest form that awaits no reply: each write takes one off the queue.
SendQueueItem* QueueFiller(CommsEngine& Engine) {
  const Bytes Filler(254, 'x');
  return Engine.QueueMessage(Filler.data(), uint32_t(Filler.size()), 0, 5);
}

// Ticks without letting time pass, keeping the queue topped up with fillers, until the
// socket set holds output for the engine's socket (the peer's window and both system
// buffers are full); false when that never happens.
bool FillUntilOutputWaits(CommsEngine& Engine, SocketSet& Set, int nSocket) {
  for (int n = 0; n < 20000; n++) {
    while (Engine.QueueCount() < 8)
      if (QueueFiller(Engine) == nullptr)
        return false;
    Engine.Tick();
    if (!Engine.IsConnected())
      return false;
    const int nQueued = Set.BytesQueued(nSocket);
    EXPECT_LE(uint32_t(nQueued), Set.GetQueueLimit());
    if (nQueued > 0)
      return true;
  }
  return false;
}

TEST_F(EngineFaultsTest, TcpResetWhileOutputIsQueuedIsReportedOnce) {
  SocketSet Set;
  TestReceiver Receiver;
  CloseOnLoss(Receiver);
  CommsEngine Engine(&Receiver, 0);
  RawListener Listener; // a small window: a peer that does not read fills soon
  ASSERT_TRUE(ConnectTcp(Engine, Set, Listener.nPort));
  const int nPeer = Listener.Accept();
  ASSERT_GE(nPeer, 0);
  AStdSocket* pSocket = EngineSocket(Engine);
  ASSERT_NE(pSocket, nullptr);
  const int nSocket = pSocket->GetSocket();
  const int nSmall = 4096;
  setsockopt(nSocket, SOL_SOCKET, SO_SNDBUF, &nSmall, sizeof(nSmall));

  // Commands queued and output waiting in the socket set, then the peer resets.
  ASSERT_TRUE(FillUntilOutputWaits(Engine, Set, nSocket));
  ASSERT_NE(Engine.SendWalkTest(30), nullptr);
  ASSERT_NE(Engine.SendSetMode(3, 2), nullptr);
  const uint32_t nQueued = Engine.QueueCount();
  const linger Abort{1, 0};
  setsockopt(nPeer, SOL_SOCKET, SO_LINGER, &Abort, sizeof(Abort));
  close(nPeer);

  for (int n = 0; n < 500 && Engine.IsConnected(); n++) {
    AdvanceTestTickCount(10);
    Set.Poll(1);
    Engine.Tick();
    ASSERT_LE(Engine.QueueCount(), nQueued);
  }
  EXPECT_FALSE(Engine.IsConnected());
  EXPECT_EQ(Receiver.Count("lost"), 1u) << Receiver.Log();
  EXPECT_EQ(Engine.QueueCount(), 0u);
  EXPECT_EQ(Engine.nRxCount, 0u);
  // The socket and the output it still held are gone with it.
  Set.Poll(0);
  EXPECT_EQ(Set.FindEntry(nSocket), nullptr);
  // Further ticks report nothing more.
  for (int n = 0; n < 50; n++) {
    AdvanceTestTickCount(20);
    Engine.Tick();
  }
  EXPECT_EQ(Receiver.Count("lost"), 1u);
  ExpectReconnects(Engine, Receiver, Set);
}

TEST_F(EngineFaultsTest, APeerThatNeverReadsIsGivenUpWithinBounds) {
  SocketSet Set;
  TestReceiver Receiver;
  CloseOnLoss(Receiver);
  CommsEngine Engine(&Receiver, 0);
  RawListener Listener;
  ASSERT_TRUE(ConnectTcp(Engine, Set, Listener.nPort));
  const uint32_t nConnected = GetTickCount();
  const int nPeer = Listener.Accept();
  ASSERT_GE(nPeer, 0);
  AStdSocket* pSocket = EngineSocket(Engine);
  ASSERT_NE(pSocket, nullptr);
  const int nSocket = pSocket->GetSocket();
  const int nSmall = 4096;
  setsockopt(nSocket, SOL_SOCKET, SO_SNDBUF, &nSmall, sizeof(nSmall));
  pSocket->SetFlushTimeout(50);

  // Far more output than the peer takes: the socket set holds at most its limit, and writes
  // it cannot take come back short, as failed tries.
  ASSERT_TRUE(FillUntilOutputWaits(Engine, Set, nSocket));
  const uint32_t nLimit = Set.GetQueueLimit();
  int nTicks = 0;
  for (; nTicks < int(nLimit / 64) && uint32_t(Set.BytesQueued(nSocket)) + 255 <= nLimit;
       nTicks++) {
    while (Engine.QueueCount() < 8)
      ASSERT_NE(QueueFiller(Engine), nullptr);
    Engine.Tick();
    ASSERT_LE(uint32_t(Set.BytesQueued(nSocket)), nLimit);
  }
  EXPECT_GT(uint32_t(Set.BytesQueued(nSocket)), nLimit - 255)
      << nTicks << " ticks, head tries " << int(Engine.QueueHead()->nTries) << " tx "
      << Engine.txRate.shown;
  // Past the limit every write comes back short.
  for (int n = 0; n < 100; n++) {
    while (Engine.QueueCount() < 8)
      ASSERT_NE(QueueFiller(Engine), nullptr);
    Engine.Tick();
    ASSERT_LE(uint32_t(Set.BytesQueued(nSocket)), nLimit);
  }
  // The head could not be written whole: it waits for its resend delay with a try used.
  ASSERT_EQ(Engine.QueueCount(), 8u);
  EXPECT_TRUE(Engine.QueueHead()->bAttempted);
  EXPECT_LT(Engine.QueueHead()->nTries, 5u);

  // Nothing comes back: once the inactivity limit has passed the engine reports the loss,
  // and its own polling never piles up in the meantime.
  Engine.ClearQueue();
  for (uint32_t t = 0; t < 2 * Engine.nTcpTimeout && Engine.IsConnected(); t += 20) {
    AdvanceTestTickCount(20);
    Set.Poll(0);
    Engine.Tick();
    ASSERT_LE(Engine.QueueCount(), 40u);
  }
  EXPECT_EQ(Receiver.Count("lost"), 1u) << Receiver.Log();
  EXPECT_FALSE(Engine.IsConnected());
  const uint32_t nGaveUp = GetTickCount() - nConnected;
  EXPECT_GE(nGaveUp, Engine.nTcpTimeout);
  EXPECT_LE(nGaveUp, Engine.nTcpTimeout + 100);
  // Closing waited no longer than the flush time-out; the unsent output stays with the
  // socket set, within its limit and with nobody to call back, until the peer goes.
  const SocketEntry* pLeft = Set.FindEntry(nSocket);
  if (pLeft != nullptr) {
    EXPECT_EQ(pLeft->pOwner, nullptr);
  }
  close(nPeer);
  for (int n = 0; n < 500 && Set.FindEntry(nSocket) != nullptr; n++)
    Set.Poll(1);
  EXPECT_EQ(Set.FindEntry(nSocket), nullptr);
  ExpectReconnects(Engine, Receiver, Set);
}

// A connect that the peer does not answer at once goes on in the socket set's polls, and
// until it is made the engine is not connected: it sends nothing, opens no recording and
// times nothing out, however long its clock runs.  Once made, the receiver hears of it, the
// recording opens, and the panel has the whole time-out to answer from then.
TEST_F(EngineFaultsTest, AConnectStillBeingMadeIsNoConnectionYet) {
  const ScratchFolder Folder;
  const std::string sRecording = Folder.File("connect-late-recording.txt");
  ScopedSetting Recording(false, "recfile", sRecording.c_str());
  SocketSet Set;
  TestReceiver Receiver;
  CloseOnLoss(Receiver);
  CommsEngine Engine(&Receiver, 0);
  FullListener Peer;
  ASSERT_TRUE(Peer.IsFull());
  ASSERT_TRUE(ConnectTcp(Engine, Set, Peer.nPort));
  AStdSocket* pSocket = EngineSocket(Engine);
  ASSERT_NE(pSocket, nullptr);
  ASSERT_TRUE(pSocket->IsConnecting());
  for (uint32_t t = 0; t < 2 * Engine.nTcpTimeout; t += 100) {
    AdvanceTestTickCount(100);
    Set.Poll(0);
    Engine.Tick();
    ASSERT_TRUE(Engine.IsConnecting());
    ASSERT_FALSE(Engine.IsConnected());
    ASSERT_EQ(Engine.QueueCount(), 0u);
  }
  EXPECT_EQ(Engine.SendWalkTest(30), nullptr);
  EXPECT_FALSE(Engine.IsRecording());
  EXPECT_NE(access(sRecording.c_str(), F_OK), 0);
  EXPECT_TRUE(Receiver.events.empty()) << Receiver.Log();

  // The peer makes room; the system asks again by itself and the connection is made.
  Peer.Release();
  const int nPeer = Peer.AcceptNext();
  ASSERT_GE(nPeer, 0);
  for (int n = 0; n < 500 && Engine.IsConnecting(); n++) {
    Set.Poll(10);
    Engine.Tick();
  }
  ASSERT_TRUE(Engine.IsConnected());
  EXPECT_EQ(Receiver.Log(), "connected ");
  EXPECT_TRUE(Engine.IsRecording());
  const uint32_t nMade = GetTickCount();
  while (Engine.IsConnected() && GetTickCount() - nMade < 3 * Engine.nTcpTimeout) {
    AdvanceTestTickCount(10);
    Set.Poll(0);
    Engine.Tick();
  }
  EXPECT_EQ(Receiver.Count("lost"), 1u) << Receiver.Log();
  EXPECT_EQ(GetTickCount() - nMade, Engine.nTcpTimeout);
  close(nPeer);
}

// A connect that is never made fails at the connect time-out: the receiver hears that the
// connect failed, with the reason, never that a connection was lost, and the engine is closed
// without a report of a fresh panel.  A connect refused at once, or to a host whose name is
// not found, fails within Connect, with its reason.
TEST_F(EngineFaultsTest, AConnectThatFailsSaysWhy) {
  SocketSet Set;
  Set.SetConnectTimeout(1500);
  {
    TestReceiver Receiver;
    CommsEngine Engine(&Receiver, 0);
    FullListener Peer;
    ASSERT_TRUE(Peer.IsFull());
    ASSERT_TRUE(ConnectTcp(Engine, Set, Peer.nPort));
    for (int n = 0; n < 400 && Engine.IsConnecting(); n++) {
      AdvanceTestTickCount(10);
      Set.Poll(10);
      Engine.Tick();
    }
    EXPECT_FALSE(Engine.IsConnecting());
    EXPECT_FALSE(Engine.IsConnected());
    EXPECT_EQ(Receiver.Log(), "connect failed ");
    EXPECT_EQ(Engine.GetChannelOpenError(), ETIMEDOUT);
    EXPECT_EQ(Engine.channel.GetDelegate(), nullptr);
    // It can connect again.
    SimLink Holder("house");
    SimTcpTransport Tcp(Holder.sim);
    ASSERT_TRUE(Tcp.Listen(0));
    ASSERT_TRUE(ConnectTcp(Engine, Set, Tcp.Port()));
    RunTcp(Engine, Tcp, Set, 3000);
    EXPECT_TRUE(Engine.IsConnected());
    ExpectModelMatches(Receiver, Holder.sim);
  }
  SetHostLookupFunction([](const char*, in_addr*) { return false; });
  const struct {
    std::string sUri;
    int nError;
  } aCases[] = {
      {"tcp://127.0.0.1:" + std::to_string(FreePort(SOCK_STREAM)), ECONNREFUSED},
      {"tcp://panel.nowhere:10001", SocketSet::HostNotFoundError},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.sUri);
    TestReceiver Receiver;
    CommsEngine Engine(&Receiver, 0);
    Engine.channel.SetOption("socketserver", reinterpret_cast<intptr_t>(&Set));
    EXPECT_FALSE(Engine.Connect(AString(c.sUri.c_str())));
    EXPECT_FALSE(Engine.IsConnecting());
    EXPECT_EQ(Engine.GetChannelOpenError(), c.nError);
  }
  SetHostLookupFunction(nullptr);
}

} // namespace
