// The engine against a misbehaving panel: noise, floods, messages cut off by a hang-up and a
// serial line that goes away.  The engine must report the loss, connect again and keep its
// receive buffer within bounds; every message it takes must name a unit that exists.

#include <poll.h>

#include "tests/comms/EngineHarness.h"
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

} // namespace
