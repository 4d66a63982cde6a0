// The quiet time of a connected engine: an owner that leaves out the ticks QuietFor names, and
// ticks again when it is over or as soon as bytes come in, sees the engine do what one ticked
// on every beat does, at the same ticks.  Two engines run side by side against two panels that
// are set up alike and handled alike, on the one test clock.

#include <functional>
#include <sstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/comms/EngineHarness.h"

using namespace enginetest;

namespace {

constexpr uint32_t BeatMs = 50;

// One engine with its panel and receiver; what it writes and reports is kept with the tick.
struct Side {
  explicit Side(const char* pszPopulation) : link(pszPopulation) {
    receiver.onEvent = [this](CommsEngine* pEngine, const std::string& sEvent) {
      reports.emplace_back(GetTickCount(), sEvent);
      if (onReport)
        onReport(pEngine, sEvent);
    };
  }
  // Declared before the engine, whose destructor still reports.
  SimLink link;
  TestReceiver receiver;
  std::vector<std::pair<uint32_t, std::string>> reports;
  std::function<void(CommsEngine*, const std::string&)> onReport;
  CommsEngine engine{&receiver, 0};
};

class QuietTest : public ::testing::Test {
public:
  void SetUp() override { UseTestSettings(); }

  void Start(const char* pszPopulation) {
    every = std::make_unique<Side>(pszPopulation);
    resting = std::make_unique<Side>(pszPopulation);
  }
  // The same on both sides.
  void Both(const std::function<void(Side&)>& Do) {
    Do(*every);
    Do(*resting);
    // What the owner does from outside the ticks wakes it: its next beat ticks.
    bWake = true;
  }
  void Connect() {
    Both([](Side& s) { ASSERT_TRUE(s.link.Connect(s.engine)); });
  }

  // nMs of beats: one side ticks on each, the other only when its quiet time is over, bytes
  // wait on its channel or the owner did something since its last tick.
  void Run(uint32_t nMs) {
    for (uint32_t t = 0; t < nMs; t += BeatMs) {
      TestClocks::Advance(BeatMs);
      every->link.Step(BeatMs);
      resting->link.Step(BeatMs);
      every->engine.Tick();
      const uint32_t nNow = GetTickCount();
      const bool bBytes = !resting->link.inbound.empty() || resting->link.bBroken;
      if (bWake || bBytes || nNow - nLastTick >= nQuiet) {
        resting->engine.Tick();
        nLastTick = nNow;
        nQuiet = resting->engine.QuietFor(nNow);
        bWake = false;
        nTicked++;
      } else {
        nSkipped++;
      }
      // A beat left out changes nothing that a tick could have changed.
      const std::string sEvery = State(every->engine), sResting = State(resting->engine);
      if (sEvery != sResting) {
        ADD_FAILURE() << "at " << nNow << ": " << sEvery << " against " << sResting;
        return;
      }
    }
  }

  // What an engine's tick can change, but for its clocks and meters.
  static std::string State(const CommsEngine& e) {
    std::ostringstream o;
    o << e.IsConnected() << " rx " << e.nRxCount << " queue " << e.QueueCount();
    if (const SendQueueItem* pHead = e.QueueHead())
      o << " head " << char(pHead->Bytes()[0]) << int(pHead->nTries) << pHead->bAttempted
        << pHead->bSent << " " << pHead->nSendTick;
    o << " polled " << e.nLastPollTick << " heard " << e.nLastMessageTick << " data "
      << e.nLastDataTick << " due " << e.nDevicePollMask << " " << e.nKeyfobPollMask << " "
      << int(e.nSystemPoll) << " asked " << e.bVersionAsked << e.bZoneListAsked
      << e.bExpanderPending << " broadcast " << e.bBroadcastActive << e.nBroadcastDoneTick;
    // The rules' next pass, while one is counted down to.
    if (e.rules.GetFirst() != nullptr && e.nRulesCountdown > 0)
      o << " rules " << e.nLastTick + e.nRulesCountdown;
    return o.str();
  }

  // Both sides wrote the same bytes at the same ticks, heard the same reports at the same
  // ticks, and hold the same units.
  void ExpectAlike() {
    const auto& a = every->link.writes;
    const auto& b = resting->link.writes;
    for (size_t i = 0; i < a.size() && i < b.size(); i++) {
      if (a[i] != b[i]) {
        ADD_FAILURE() << "write " << i << " at " << a[i].first << " (" << char(a[i].second[0])
                      << ") against " << b[i].first << " (" << char(b[i].second[0]) << ")";
        break;
      }
    }
    EXPECT_EQ(a.size(), b.size());
    EXPECT_EQ(every->reports, resting->reports);
    ASSERT_EQ(every->receiver.newest.size(), resting->receiver.newest.size());
    for (const auto& [nUnit, pStatus] : every->receiver.newest) {
      const UnitStatus* pOther = resting->receiver.newest[nUnit];
      ASSERT_NE(pOther, nullptr) << nUnit;
      EXPECT_EQ(Bytes(pStatus->payload, pStatus->payload + UnitStatus::PayloadSize),
                Bytes(pOther->payload, pOther->payload + UnitStatus::PayloadSize))
          << "unit " << nUnit;
    }
  }

  std::unique_ptr<Side> every;
  std::unique_ptr<Side> resting;
  bool bWake{true};
  uint32_t nLastTick{0};
  uint32_t nQuiet{0};
  unsigned nTicked{0};
  unsigned nSkipped{0};
  TestClocks clocks;
};

// A quiet panel is asked for its changes four times a second and answers at once: most
// beats have nothing to do.
TEST_F(QuietTest, AQuietPanelLeavesMostBeatsOut) {
  Start("house");
  Connect();
  Run(60000);
  ExpectAlike();
  EXPECT_GT(every->link.sim.CountRequests('C'), 150u);
  EXPECT_GT(nSkipped, 2 * nTicked) << nTicked << " ticks";
}

// Whatever the panel or the line does, or the owner asks, the resting side keeps in step.
TEST_F(QuietTest, EveryWayOfTheLineKeepsTheSidesAlike) {
  struct Case {
    const char* pszName;
    const char* pszPopulation;
    std::function<void(QuietTest&)> Play;
  };
  const Case Cases[] = {
      {"an extended panel and another expander", "extended",
       [](QuietTest& q) {
         q.Run(8000);
         q.Both([](Side& s) { EXPECT_TRUE(s.engine.SelectExpander(1)); });
         q.Run(8000);
       }},
      {"a stand-alone receiver", "receiver", [](QuietTest& q) { q.Run(10000); }},
      {"units that change on the panel", "house",
       [](QuietTest& q) {
         q.Run(4000);
         q.Both([](Side& s) {
           s.link.sim.SetData(3, 0x01);
           s.link.sim.SetSignal(7, -80, 0, -60);
         });
         q.Run(3000);
         q.Both([](Side& s) { s.link.sim.Learn(14, 0x21, 0x10010E); });
         q.Run(6000);
         q.Both([](Side& s) { s.link.sim.PushStatus(5); });
         q.Run(2000);
       }},
      {"commands and a broadcast", "house",
       [](QuietTest& q) {
         q.Run(4000);
         q.Both([](Side& s) {
           (void)s.engine.SendSetMode(3, 0x05);
           (void)s.engine.SendSetAttributes(4, 0x01);
           (void)s.engine.SendWalkTest(30);
         });
         q.Run(3000);
         q.Both([](Side& s) { s.engine.StartBroadcast(); });
         q.Run(20000);
       }},
      {"device rules", "house",
       [](QuietTest& q) {
         q.Both([](Side& s) {
           ASSERT_TRUE(s.engine.ReadRulesText(AString("where dev=3\nmode 2\nwhere dev=4\nmode 1")));
         });
         q.Run(10000);
         q.Both([](Side& s) { s.link.sim.SetData(3, 0x01); });
         q.Run(5000);
       }},
      // A rule on the age of a record acts at a time that nothing but the clock brings.
      {"a rule on the time since a record", "house",
       [](QuietTest& q) {
         q.Both([](Side& s) {
           ASSERT_TRUE(
               s.engine.ReadRulesText(AString("where dev=3\nand msgtime=1700-4000000000\nmode 2\n"
                                              "where dev=3\nand msgtime=0-1699\nmode 1")));
         });
         q.Run(20000);
       }},
      {"a lone letter followed by silence", "house",
       [](QuietTest& q) {
         q.Run(3000);
         q.Both([](Side& s) {
           s.link.bDeaf = true;
           s.link.inbound.push_back('Y');
         });
         q.Run(3000);
       }},
      {"split and delayed replies", "house",
       [&](QuietTest& q) {
         q.Both(
             [&](Side& s) { s.link.sim.InjectFault(Fault(SimFaultKind::Split, 'S', 3, 40, 3)); });
         q.Run(4000);
         q.Both(
             [&](Side& s) { s.link.sim.InjectFault(Fault(SimFaultKind::Split, 'C', 1, 120, 4)); });
         q.Run(6000);
       }},
      {"dropped, damaged and stray replies", "extended",
       [&](QuietTest& q) {
         q.Both([&](Side& s) {
           s.link.sim.InjectFault(Fault(SimFaultKind::Drop, 'S', 2, 0, 3));
           s.link.sim.InjectFault(Fault(SimFaultKind::BadChecksum, 'C', 4, 0, 2));
           s.link.sim.InjectFault(Fault(SimFaultKind::StrayLetter, 'C', 9, 0, 2));
         });
         q.Run(20000);
       }},
      {"a shower of random faults", "extended",
       [](QuietTest& q) {
         q.Both([](Side& s) { s.link.sim.SetRandomFaults(11, 150); });
         q.Run(30000);
         q.Both([](Side& s) { s.link.sim.SetRandomFaults(0, 0); });
         q.Run(8000);
       }},
      {"a panel that falls silent, and a new connection", "house",
       [](QuietTest& q) {
         q.Both([](Side& s) {
           s.onReport = [](CommsEngine* pEngine, const std::string& sEvent) {
             if (sEvent == "lost")
               pEngine->Close();
           };
         });
         q.Run(3000);
         q.Both([](Side& s) { s.link.sim.Silence(15000); });
         q.Run(16000);
         q.Both([](Side& s) { EXPECT_TRUE(s.link.Connect(s.engine)); });
         q.Run(5000);
       }},
      {"a line that breaks", "house",
       [&](QuietTest& q) {
         q.Both([&](Side& s) {
           s.link.sim.InjectFault(Fault(SimFaultKind::Disconnect, 'S', 10, 0, 1));
         });
         q.Run(6000);
       }},
  };
  unsigned nAllSkipped = 0;
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.pszName);
    Start(c.pszPopulation);
    bWake = true;
    nSkipped = nTicked = 0;
    Connect();
    c.Play(*this);
    ExpectAlike();
    nAllSkipped += nSkipped;
  }
  EXPECT_GT(nAllSkipped, 2000u);
}

// What the quiet time is made of, one reason at a time, on an engine polling a quiet panel.
TEST_F(QuietTest, TheQuietTimeEndsAtTheFirstThingDue) {
  const auto Settled = [this]() -> CommsEngine& {
    Start("house");
    Connect();
    Run(5000);
    // Just after a reply to 'C': the next one is due a little later.
    while (resting->engine.QueueCount() != 0 ||
           TicksLeft(GetTickCount(), resting->engine.nLastPollTick, CommsEngine::PollPacingMs) <
               100)
      Run(BeatMs);
    return resting->engine;
  };
  {
    CommsEngine& e = Settled();
    const uint32_t nNow = GetTickCount();
    const uint32_t nToPoll = TicksLeft(nNow, e.nLastPollTick, CommsEngine::PollPacingMs);
    EXPECT_EQ(e.QuietFor(nNow), nToPoll);
    // The silence time-out comes first once the last reply is old enough.
    e.nLastMessageTick = nNow - (e.nTcpTimeout - 20);
    EXPECT_EQ(e.QuietFor(nNow), 20u);
    e.nLastMessageTick = nNow - e.nTcpTimeout;
    EXPECT_EQ(e.QuietFor(nNow), 0u);
  }

  struct Due {
    const char* pszName;
    std::function<void(CommsEngine&, uint32_t)> Set;
    // -1: the time to the next poll, as before.
    int nWant;
  };
  const Due Cases[] = {
      {"the system's status", [](CommsEngine& x, uint32_t) { x.nSystemPoll = 1; }, 0},
      {"a device's status", [](CommsEngine& x, uint32_t) { x.nDevicePollMask |= 1u << 4; }, 0},
      {"a device beyond the slots",
       [](CommsEngine& x, uint32_t) {
         x.panelInfo.nDeviceSlots = 20;
         x.nDevicePollMask = 1u << 31;
       },
       -1},
      {"a keyfob's status", [](CommsEngine& x, uint32_t) { x.nKeyfobPollMask = 1; }, 0},
      {"the version", [](CommsEngine& x, uint32_t) { x.bVersionAsked = false; }, 0},
      {"part of a message", [](CommsEngine& x, uint32_t) { x.nRxCount = 1; }, 0},
      {"a broadcast", [](CommsEngine& x, uint32_t) { x.bBroadcastActive = true; }, 0},
      {"a command never tried", [](CommsEngine& x, uint32_t) { (void)x.SendWalkTest(1); }, 0},
      {"a command awaiting its reply",
       [](CommsEngine& x, uint32_t nNow) {
         AwaitReply(x, {'W', 1}, 2);
         x.QueueHead()->nSendTick = nNow - 500;
       },
       1500},
      {"the rules' next pass",
       [](CommsEngine& x, uint32_t nNow) {
         ASSERT_TRUE(x.ReadRulesText(AString("where dev=3\nmode 2")));
         x.nLastTick = nNow - 10;
         x.nRulesCountdown = 40;
       },
       30},
  };
  for (const Due& c : Cases) {
    SCOPED_TRACE(c.pszName);
    CommsEngine& x = Settled();
    const uint32_t nNow = GetTickCount();
    const uint32_t nToPoll = TicksLeft(nNow, x.nLastPollTick, CommsEngine::PollPacingMs);
    c.Set(x, nNow);
    EXPECT_EQ(x.QuietFor(nNow), c.nWant < 0 ? nToPoll : static_cast<uint32_t>(c.nWant));
  }

  // Nothing is known of an engine that is not connected.
  TestReceiver Receiver;
  CommsEngine Idle(&Receiver, 0);
  EXPECT_EQ(Idle.QuietFor(GetTickCount()), 0u);
}

} // namespace
