// End-to-end scenarios: the engine against the panel simulator, in process and over a real
// pseudo-terminal and real loopback TCP through the URI opener.  Every scenario ends with
// the engine's model (the receiver's newest records) equal to the simulator's population.

#include <poll.h>

#include "lib/SocketSet.h"
#include "tests/comms/EngineHarness.h"
#include "tests/sim/SimTransport.h"

using namespace enginetest;

namespace {

class ScenarioTest : public ::testing::Test {
protected:
  void SetUp() override { UseTestSettings(); }

  TestTick tick;
};

std::vector<std::string> ReadyEvents(const TestReceiver& Receiver) {
  std::vector<std::string> Events;
  for (const std::string& e : Receiver.events)
    if (e == "settingup" || e == "ready")
      Events.push_back(e);
  return Events;
}

TEST_F(ScenarioTest, PlainPanelHandshake) {
  SimLink Link("house");
  TestReceiver Receiver;
  CommsEngine Engine(&Receiver, 0);
  ASSERT_TRUE(Link.Connect(Engine));
  RunFor(Engine, Link, 3000);
  EXPECT_FALSE(Engine.panelInfo.bExtended);
  EXPECT_EQ(Engine.panelInfo.nDeviceSlots, 32u);
  EXPECT_EQ(Engine.nTimeoutMultiplier, 1u);
  EXPECT_EQ(Link.sim.CountRequests('V'), 1u);
  EXPECT_EQ(Link.sim.CountRequests('z'), 0u);
  EXPECT_TRUE(ReadyEvents(Receiver).empty());
  ExpectModelMatches(Receiver, Link.sim);
  ASSERT_TRUE(Receiver.newest.count(0));
  EXPECT_TRUE(Receiver.newest[0]->IsSystem());
  EXPECT_EQ(Receiver.newest[6]->GetSerialNumber(), 0x100106u);
}

TEST_F(ScenarioTest, ExtendedPanelHandshake) {
  SimLink Link("extended");
  TestReceiver Receiver;
  CommsEngine Engine(&Receiver, 0);
  ASSERT_TRUE(Link.Connect(Engine));
  RunFor(Engine, Link, 4000);
  EXPECT_TRUE(Engine.panelInfo.bExtended);
  EXPECT_EQ(Engine.panelInfo.nExpanders, 2u);
  EXPECT_EQ(Engine.panelInfo.nSelectedExpander, 0u);
  EXPECT_EQ(Engine.panelInfo.nFrequency, 2u);
  EXPECT_EQ(Engine.panelInfo.zoneRanges[2], 32u);
  EXPECT_EQ(Engine.nTimeoutMultiplier, 2u);
  EXPECT_EQ(Receiver.Count("expander 0"), 1u);
  // 'V', 'z', 'e' until ready, then 'V' and 'z' once more before polling.
  EXPECT_EQ(Link.sim.CountRequests('V'), 2u);
  EXPECT_EQ(Link.sim.CountRequests('z'), 2u);
  EXPECT_GE(Link.sim.CountRequests('e'), 2u);
  EXPECT_EQ(ReadyEvents(Receiver), (std::vector<std::string>{"settingup", "ready"}));
  EXPECT_EQ(Engine.nKeyfobPollMask, 0u);
  ExpectModelMatches(Receiver, Link.sim);
  EXPECT_EQ(Receiver.newest[49]->GetSerialNumber(), 0x300001u);

  // The other expander: the queue is cleared, 'e' is asked until ready, then its units.
  Receiver.events.clear();
  ASSERT_TRUE(Engine.SelectExpander(1));
  EXPECT_EQ(Engine.QueueCount(), 0u);
  Receiver.Forget();
  RunFor(Engine, Link, 4000);
  EXPECT_EQ(Link.sim.SelectedExpander(), 1u);
  EXPECT_EQ(ReadyEvents(Receiver), (std::vector<std::string>{"settingup", "ready"}));
  ExpectModelMatches(Receiver, Link.sim);
  EXPECT_EQ(Receiver.newest[1]->GetSerialNumber(), 0x210101u);
}

TEST_F(ScenarioTest, StandaloneReceiverHandshake) {
  ScopedSetting Standalone(true, "standalonereceiver", "1");
  SimLink Link("receiver");
  TestReceiver Receiver;
  CommsEngine Engine(&Receiver, 0);
  ASSERT_TRUE(Link.Connect(Engine));
  RunFor(Engine, Link, 3000);
  EXPECT_EQ(Engine.panelInfo.nDeviceSlots, 16u);
  EXPECT_EQ(Engine.panelInfo.nVersionMinor, 2u);
  ExpectModelMatches(Receiver, Link.sim);
  // No poll for a slot the receiver does not have.
  for (const auto& Request : Link.sim.Requests()) {
    if (Request[0] == 'S') {
      EXPECT_LE(Request[1], 16);
    }
  }
  // Unit commands count from 1 on a receiver.
  ASSERT_NE(Engine.SendSetAttributes(2, 1), nullptr);
  RunFor(Engine, Link, 500);
  EXPECT_EQ(Receiver.Count("attr 2"), 1u) << Receiver.Log();
  EXPECT_EQ(Link.sim.Unit(2)->aPayload[SimDev::Attrs], 1);
}

TEST_F(ScenarioTest, PopulationChangesAndDeviceListChange) {
  SimLink Link("house");
  TestReceiver Receiver;
  CommsEngine Engine(&Receiver, 0);
  ASSERT_TRUE(Link.Connect(Engine));
  RunFor(Engine, Link, 3000);
  ASSERT_TRUE(Link.sim.SetData(3, 0x01));
  ASSERT_TRUE(Link.sim.SetSignal(7, -80, 0, -60));
  ASSERT_TRUE(Link.sim.SetRoute(9, 6, 0));
  RunFor(Engine, Link, 1000);
  ExpectModelMatches(Receiver, Link.sim);

  Receiver.events.clear();
  ASSERT_TRUE(Link.sim.Learn(14, 0x21, 0x10010E));
  RunFor(Engine, Link, 3000);
  EXPECT_EQ(Receiver.Count("devicelist"), 1u) << Receiver.Log();
  EXPECT_EQ(Link.sim.CountRequests('V'), 2u);
  ExpectModelMatches(Receiver, Link.sim);
  EXPECT_TRUE(Receiver.newest[14]->IsLearnt());
}

// Every learn or removal on an extended panel raises the device-list flag, and the report of
// the panel that follows clears the owner's model (the window's does): every keyfob the
// panel has must be asked for again, not only those the change report names.
TEST_F(ScenarioTest, KeyfobsComeBackAfterADeviceListChangeOnAnExtendedPanel) {
  SimLink Link("extended");
  TestReceiver Receiver;
  CommsEngine Engine(&Receiver, 0);
  ASSERT_TRUE(Link.Connect(Engine));
  RunFor(Engine, Link, 4000);
  ASSERT_EQ(Receiver.newest.count(51), 1u);
  Receiver.onEvent = [&Receiver](CommsEngine*, const std::string& sEvent) {
    if (sEvent == "panel")
      Receiver.Forget();
  };
  ASSERT_TRUE(Link.sim.Learn(64, 0x70, 0x300040));
  RunFor(Engine, Link, 6000);
  EXPECT_EQ(Receiver.Count("devicelist"), 1u) << Receiver.Log();
  ExpectModelMatches(Receiver, Link.sim);
  for (unsigned nKeyfob : {49u, 50u, 51u, 64u}) {
    ASSERT_EQ(Receiver.newest.count(nKeyfob), 1u) << nKeyfob;
    EXPECT_TRUE(Receiver.newest[nKeyfob]->IsLearnt()) << nKeyfob;
  }
}

TEST_F(ScenarioTest, BroadcastCompletes) {
  SimLink Link("house");
  TestReceiver Receiver;
  CommsEngine Engine(&Receiver, 0);
  ASSERT_TRUE(Link.Connect(Engine));
  RunFor(Engine, Link, 3000);
  ASSERT_NE(Engine.SendSetMode(3, 0x05), nullptr);
  ASSERT_NE(Engine.SendSetMode(4, 0x02), nullptr);
  ASSERT_NE(Engine.StartBroadcast(), nullptr);
  EXPECT_TRUE(Engine.bBroadcastActive);
  EXPECT_NE(Engine.pBroadcastItem, nullptr);
  RunFor(Engine, Link, 200);
  EXPECT_EQ(Engine.pBroadcastItem, nullptr) << "written, so no longer held";
  EXPECT_TRUE(Engine.bBroadcastActive);
  uint32_t nWaited = 0;
  while (Engine.bBroadcastActive && nWaited < 30000) {
    RunFor(Engine, Link, 100);
    nWaited += 100;
  }
  EXPECT_FALSE(Engine.bBroadcastActive);
  EXPECT_FALSE(Link.sim.IsBroadcasting());
  EXPECT_NE(Engine.nBroadcastDoneTick, 0u);
  RunFor(Engine, Link, 1000);
  ExpectModelMatches(Receiver, Link.sim);
  EXPECT_EQ(Receiver.newest[3]->payload[6] & 0x0F, 0x05);
}

// Each injected fault, on a plain and on an extended panel: the engine recovers and ends
// with the panel's population.
TEST_F(ScenarioTest, EveryInjectedFault) {
  struct Case {
    std::string sName;
    const char* pszPopulation;
    SimFault f;
  };
  std::vector<Case> Cases;
  for (uint32_t nAt = 1; nAt < 17; nAt++)
    Cases.push_back({"split plain 'S' at " + std::to_string(nAt), "house",
                     Fault(SimFaultKind::Split, 'S', nAt, 40, 3)});
  for (uint32_t nAt = 1; nAt < 10; nAt++)
    Cases.push_back({"split 'V' at " + std::to_string(nAt), "extended",
                     Fault(SimFaultKind::Split, 'V', nAt, 40)});
  for (uint32_t nAt : {1u, 17u, 28u, 48u})
    Cases.push_back({"split extended 'S' at " + std::to_string(nAt), "extended",
                     Fault(SimFaultKind::Split, 'S', nAt, 60, 4)});
  Cases.push_back({"truncated 'S'", "house", Fault(SimFaultKind::Truncate, 'S', 5, 0, 2)});
  Cases.push_back({"truncated 'Y'", "extended", Fault(SimFaultKind::Truncate, 'Y', 9)});
  Cases.push_back({"garbage", "house", Fault(SimFaultKind::Garbage, 0, 40, 0, 6)});
  Cases.push_back({"garbage", "extended", Fault(SimFaultKind::Garbage, 0, 70, 0, 6)});
  // Four in a row: five, two seconds apart, would leave the link without a whole reply for
  // the whole time-out, which is a lost link.
  Cases.push_back({"damaged checksums", "house", Fault(SimFaultKind::BadChecksum, 0, 1, 0, 4)});
  Cases.push_back({"damaged 'V'", "extended", Fault(SimFaultKind::BadChecksum, 'V', 1)});
  SimFault Stray = Fault(SimFaultKind::StrayLetter, 'S', 1, 0, 4);
  Cases.push_back({"stray 'S'", "house", Stray});
  Stray.cByte = 'z';
  Cases.push_back({"stray 'z'", "extended", Stray});
  Stray.cByte = 'V';
  Cases.push_back({"stray 'V'", "house", Stray});
  Cases.push_back({"dropped replies", "house", Fault(SimFaultKind::Drop, 'S', 1, 0, 3)});
  Cases.push_back({"dropped 'e'", "extended", Fault(SimFaultKind::Drop, 'e', 1)});
  Cases.push_back({"silence", "house", Fault(SimFaultKind::Silence, 0, 1, 3000)});
  Cases.push_back({"silence", "extended", Fault(SimFaultKind::Silence, 'Y', 1, 3000)});

  for (const Case& c : Cases) {
    SCOPED_TRACE(c.sName + " on " + c.pszPopulation);
    SimLink Link(c.pszPopulation);
    TestReceiver Receiver;
    CommsEngine Engine(&Receiver, 0);
    Link.sim.InjectFault(c.f);
    ASSERT_TRUE(Link.Connect(Engine));
    RunFor(Engine, Link, 16000);
    EXPECT_GE(Link.sim.Stats().nFaultsApplied, 1u);
    EXPECT_EQ(Receiver.Count("lost"), 0u);
    EXPECT_EQ(Engine.nRxCount, 0u);
    ExpectModelMatches(Receiver, Link.sim);
  }
}

TEST_F(ScenarioTest, StrayLetterFollowedBySilenceIsDropped) {
  SimLink Link("house");
  TestReceiver Receiver;
  CommsEngine Engine(&Receiver, 0);
  ASSERT_TRUE(Link.Connect(Engine));
  RunFor(Engine, Link, 3000);
  // A lone 'Y' needs 19 bytes; nothing else comes.
  Link.bDeaf = true;
  Link.inbound.push_back('Y');
  RunFor(Engine, Link, 20);
  EXPECT_EQ(Engine.nRxCount, 1u);
  RunFor(Engine, Link, 1000);
  EXPECT_EQ(Engine.nRxCount, 1u) << "1000 ms are still within its waiting time";
  RunFor(Engine, Link, 20);
  EXPECT_EQ(Engine.nRxCount, 0u);
}

TEST_F(ScenarioTest, DisconnectAndRandomFaults) {
  SimLink Link("extended");
  TestReceiver Receiver;
  CommsEngine Engine(&Receiver, 0);
  Receiver.onEvent = [](CommsEngine* pEngine, const std::string& sEvent) {
    if (sEvent == "lost")
      pEngine->Close();
  };
  Link.sim.InjectFault(Fault(SimFaultKind::Disconnect, 'S', 10));
  ASSERT_TRUE(Link.Connect(Engine));
  RunFor(Engine, Link, 5000);
  EXPECT_EQ(Receiver.Count("lost"), 1u);
  EXPECT_FALSE(Engine.IsConnected());

  // Reconnect into a shower of random faults, then let it settle.
  Link.sim.SetRandomFaults(7, 150);
  ASSERT_TRUE(Link.Connect(Engine));
  RunFor(Engine, Link, 30000);
  Link.sim.SetRandomFaults(0, 0);
  RunFor(Engine, Link, 8000);
  EXPECT_EQ(Receiver.Count("lost"), 1u);
  ExpectModelMatches(Receiver, Link.sim);
}

// ---- Real channels ---------------------------------------------------------------------------

// Ticks the engine while a transport plays the panel.  Between ticks it waits at most 2 ms
// for the kernel to carry bytes between the two ends; the engine's time is the test tick.
void RunReal(CommsEngine& Engine, SimTransport& Transport, SocketSet* pSet, uint32_t nMs) {
  for (uint32_t t = 0; t < nMs; t += 10) {
    AdvanceTestTickCount(10);
    if (pSet != nullptr)
      pSet->Poll(0);
    Engine.Tick();
    Transport.Pump(10);
    std::vector<pollfd> Fds;
    for (int nFd : Transport.PollFds())
      Fds.push_back({nFd, POLLIN, 0});
    if (!Fds.empty())
      poll(Fds.data(), Fds.size(), 2);
  }
}

TEST_F(ScenarioTest, OverAPseudoTerminal) {
  for (const char* pszPopulation : {"house", "extended"}) {
    SCOPED_TRACE(pszPopulation);
    SimLink Holder(pszPopulation);
    PanelSim& Sim = Holder.sim;
    SimPtyTransport Pty(Sim);
    ASSERT_TRUE(Pty.Open());
    TestReceiver Receiver;
    CommsEngine Engine(&Receiver, 0);
    const std::string sUri = "serial://" + Pty.SlavePath() + ":baud19200";
    ASSERT_TRUE(Engine.Connect(AString(sUri.c_str()))) << sUri;
    RunReal(Engine, Pty, nullptr, 6000);
    ExpectModelMatches(Receiver, Sim);
    EXPECT_EQ(Receiver.Count("lost"), 0u);

    // A serial port's inactivity limit is its own, whatever the multiplier.
    Engine.nTimeoutMultiplier = 3;
    Sim.Silence(60000);
    const uint32_t nLast = Engine.rxRate.nLastActivity;
    for (uint32_t t = 0; t < 40000 && Receiver.Count("lost") == 0; t += 10)
      RunReal(Engine, Pty, nullptr, 10);
    EXPECT_EQ(Receiver.Count("lost"), 1u);
    EXPECT_LE(GetTickCount() - nLast, Engine.nSerialTimeout + 20);
    EXPECT_GE(GetTickCount() - nLast, Engine.nSerialTimeout);
    Engine.Close();
  }
}

TEST_F(ScenarioTest, OverLoopbackTcp) {
  SocketSet Set;
  for (const char* pszPopulation : {"house", "extended"}) {
    SCOPED_TRACE(pszPopulation);
    SimLink Holder(pszPopulation);
    PanelSim& Sim = Holder.sim;
    SimTcpTransport Tcp(Sim);
    ASSERT_TRUE(Tcp.Listen(0));
    TestReceiver Receiver;
    CommsEngine Engine(&Receiver, 0);
    Engine.channel.SetOption("socketserver", reinterpret_cast<intptr_t>(&Set));
    const std::string sUri = "tcp://127.0.0.1:" + std::to_string(Tcp.Port());
    ASSERT_TRUE(Engine.Connect(AString(sUri.c_str()))) << sUri;
    RunReal(Engine, Tcp, &Set, 6000);
    ExpectModelMatches(Receiver, Sim);
    ASSERT_NE(Engine.SendWalkTest(30), nullptr);
    RunReal(Engine, Tcp, &Set, 500);
    EXPECT_EQ(Receiver.Count("W"), 1u);

    // The panel hangs up: the engine hears of it and the receiver closes it.
    Receiver.onEvent = [](CommsEngine* pEngine, const std::string& sEvent) {
      if (sEvent == "lost")
        pEngine->Close();
    };
    Sim.InjectFault(Fault(SimFaultKind::Disconnect, 0, 0));
    RunReal(Engine, Tcp, &Set, 1000);
    EXPECT_EQ(Receiver.Count("lost"), 1u);
    EXPECT_FALSE(Engine.IsConnected());
  }
}

} // namespace
