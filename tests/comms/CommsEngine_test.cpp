// The engine's lifecycle, tick, polling, send queue and time-outs, against the in-process
// panel simulator.

#include <cstdio>
#include <unistd.h>

#include "tests/comms/EngineHarness.h"

using namespace enginetest;

namespace {

// Time in these tests is the test tick, read with GetTickCount and moved by AdvanceTestTickCount
// or RunFor. That is why the expected times below can be exact to the millisecond.
class EngineTest : public ::testing::Test {
protected:
  void SetUp() override { UseTestSettings(); }

  TestTick tick;
};

// The letters of the whole messages the engine wrote, in order.
std::string Letters(const SimLink& Link) {
  // Each entry in writes pairs the tick of a write with its bytes. An empty write is skipped
  // because it has no first byte to read.
  std::string s;
  for (const auto& w : Link.writes)
    if (!w.second.empty())
      s += char(w.second[0]);
  return s;
}

TEST_F(EngineTest, ConnectAndClose) {
  // The receiver stands outside the block because the engine's destructor still reports to it.
  // Inside the block the link is declared before the engine, so it too outlives it.
  TestReceiver Receiver;
  {
    SimLink Link("house");
    CommsEngine Engine(&Receiver, 0);
    EXPECT_FALSE(Engine.IsConnected());
    EXPECT_FALSE(Engine.Connect(AString("tcp://127.0.0.1:1:nosuchoption"))) << "no socket set";
    ASSERT_TRUE(Link.Connect(Engine));
    EXPECT_TRUE(Engine.IsConnected());
    EXPECT_TRUE(Engine.bJustConnected);
    RunFor(Engine, Link, 200);
    // Taken before the refused second connect, so the comparison after it shows that the refusal
    // leaves waiting messages in place.
    const uint32_t nQueued = Engine.QueueCount();
    // A second connect changes nothing.
    EXPECT_FALSE(Engine.Connect(AString("sim://again")));
    EXPECT_TRUE(Engine.IsConnected());
    EXPECT_EQ(Engine.QueueCount(), nQueued);
    Receiver.events.clear();
    Engine.Close();
    EXPECT_FALSE(Engine.IsConnected());
    EXPECT_EQ(Engine.QueueCount(), 0u);
    // Close resets the panel information before reporting it, so the receiver sees version 0 and a
    // plain panel instead of the values of the panel just left.
    EXPECT_EQ(Receiver.events, (std::vector<std::string>{"panel"}));
    EXPECT_EQ(Receiver.lastPanel.nVersionMajor, 0u);
    EXPECT_FALSE(Receiver.lastPanel.bExtended);
    // Nothing is queued while not connected.
    EXPECT_EQ(Engine.SendWalkTest(1), nullptr);
    EXPECT_EQ(Engine.StartBroadcast(), nullptr);
    EXPECT_FALSE(Engine.bBroadcastActive);
    // Emptied last thing in the block, so the single event found after it can only come from the
    // destructor.
    Receiver.events.clear();
  }
  // The destructor closes and reports once more.
  EXPECT_EQ(Receiver.events, (std::vector<std::string>{"panel"}));
}

TEST_F(EngineTest, PlaybackUris) {
  char szPath[] = "/tmp/qm-engine-playback-XXXXXX";
  const int nFd = mkstemp(szPath);
  ASSERT_GE(nFd, 0);
  close(nFd);
  const std::string sPath = szPath;
  // A bare path, the log scheme and the same scheme in mixed case must all open the file, so the
  // scheme is compared without regard to case.
  for (const std::string& sUri : {sPath, "log://" + sPath, "LoG://" + sPath}) {
    SCOPED_TRACE(sUri);
    CommsEngine Engine(nullptr, 0);
    EXPECT_TRUE(Engine.Connect(AString(sUri.c_str()), true));
    EXPECT_TRUE(Engine.IsPlaying());
    EXPECT_TRUE(Engine.bSingleStep);
    // Playing and being connected exclude each other: Connect succeeds here, yet IsConnected stays
    // false. A running playback still refuses a second Connect, just as a live link does.
    EXPECT_FALSE(Engine.IsConnected());
    EXPECT_FALSE(Engine.Connect(AString(sUri.c_str())));
    Engine.Close();
    EXPECT_FALSE(Engine.IsPlaying());
  }
  CommsEngine Engine(nullptr, 0);
  EXPECT_FALSE(Engine.Connect(AString("/nonexistent/qm-playback")));
  unlink(szPath);
}

// Start-up makes the program's folder current, so a playback file named on the command line
// relative to the folder the user was in is found there; a name found only in the current
// folder, such as a shipped demonstration, and every other URI stay as they were.
TEST_F(EngineTest, CommandLinePlaybackFileIsFoundInTheStartingFolder) {
  const std::string sStart = GetStartingDirectory().pText;
  ASSERT_FALSE(sStart.empty());
  std::string sFile = sStart + "/qm-start-XXXXXX";
  // mkstemp writes the final name over the X's in place, so sFile holds the real path from here
  // on.
  const int nFd = mkstemp(sFile.data());
  ASSERT_GE(nFd, 0);
  close(nFd);
  // The extra 1 skips the slash: with the start folder "/a" and the file "/a/qm-start-b1c2d3" the
  // name is "qm-start-b1c2d3".
  const std::string sName = sFile.substr(sStart.size() + 1);
  char szElsewhere[] = "/tmp/qm-current-XXXXXX";
  ASSERT_NE(mkdtemp(szElsewhere), nullptr);
  const std::string sHere = std::string(szElsewhere) + "/only-here.txt";
  fclose(fopen(sHere.c_str(), "w"));
  // The current folder belongs to the whole process, so it must be set back before the test ends.
  // From here on the checks are EXPECT, not ASSERT, so a failing one still reaches the chdir back
  // and the clean-up.
  ASSERT_EQ(chdir(szElsewhere), 0);

  struct Case {
    std::string sUri, sWant;
  } const aCases[] = {
      {sName, sFile},                       // bare name, found where the user was
      {"log://" + sName, "log://" + sFile}, // the log scheme keeps its prefix
      {"LoG://" + sName, "LoG://" + sFile}, // as it was written
      {"only-here.txt", "only-here.txt"},   // found only in the current folder
      {"absent.txt", "absent.txt"},         // found nowhere: the engine says so
      {sFile, sFile},                       // absolute already
      {"tcp://" + sName, "tcp://" + sName}, // not a playback file
      {"", ""},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.sUri);
    EXPECT_STREQ(CommsEngine::CommandLineUri(AString(c.sUri.c_str())).pText, c.sWant.c_str());
  }
  CommsEngine Engine(nullptr, 0);
  // The current folder does not hold this file, so the bare name opens only because CommandLineUri
  // turned it into the full path.
  EXPECT_TRUE(Engine.Connect(CommsEngine::CommandLineUri(AString(sName.c_str()))));

  // Leaving the temporary folder comes first, then its file is removed, as rmdir takes only an
  // empty folder.
  EXPECT_EQ(chdir(sStart.c_str()), 0);
  unlink(sHere.c_str());
  rmdir(szElsewhere);
  unlink(sFile.c_str());
}

TEST_F(EngineTest, PollCycleAsksVersionThenPollsSlots) {
  SimLink Link("house");
  TestReceiver Receiver;
  CommsEngine Engine(&Receiver, 0);
  ASSERT_TRUE(Link.Connect(Engine));
  // One tick by hand, before the simulator can answer, shows that the version request goes out
  // alone. Its second byte is the check byte that the engine appends to a message.
  Engine.Tick();
  ASSERT_EQ(Link.writes.size(), 1u);
  EXPECT_EQ(Link.writes[0].second, Bytes({'V', 0xFC}));
  RunFor(Engine, Link, 3000);
  // After the version: the system status, the changes, then every slot in order.
  const std::string sLetters = Letters(Link);
  // Three opening letters and 32 slot polls make 35. This must be an ASSERT, since the loop below
  // indexes the writes up to 34.
  ASSERT_GE(sLetters.size(), 35u);
  EXPECT_EQ(sLetters.substr(0, 3), "VYC");
  for (unsigned i = 0; i < 32; i++) {
    // Polls number the slots from 1, unlike the mode, attribute, learn and delete commands to a
    // panel, which count from 0. So writes[3] asks for slot 1 and writes[34] for slot 32.
    EXPECT_EQ(Link.writes[3 + i].second[0], 'S');
    EXPECT_EQ(Link.writes[3 + i].second[1], i + 1);
  }
  EXPECT_EQ(Receiver.lastPanel.nVersionMajor, 1u);
  EXPECT_EQ(Receiver.lastPanel.nVersionMinor, 4u);
  EXPECT_EQ(Receiver.lastPanel.nFrequency, 1u);
  // A plain panel is never reported as setting up: the first parse already follows 'V'.
  EXPECT_EQ(Receiver.Count("settingup") + Receiver.Count("ready"), 0u);
  // Each answered slot has its bit taken out of the mask, so an empty mask means that no unit is
  // still waiting to be polled.
  EXPECT_EQ(Engine.nDevicePollMask, 0u);
  ExpectModelMatches(Receiver, Link.sim);
  EXPECT_GT(Engine.GetTxRate(), 0u);
  EXPECT_GT(Engine.GetRxRate(), 0u);
}

TEST_F(EngineTest, PollMaskStaysWithinTheSlots) {
  SimLink Link("house");
  CommsEngine Engine(nullptr, 0);
  ASSERT_TRUE(Link.Connect(Engine));
  Link.bDeaf = true;
  // With the version marked as asked and no system poll pending, nothing is queued ahead of the
  // slot polls, and the one item found must come from the device mask.
  Engine.bVersionAsked = true;
  Engine.SetDeviceSlots(2);
  Engine.nSystemPoll = 0;
  // 0x5 has bits 0 and 2 set, which stand for units 1 and 3. Only two slots exist, so unit 3 must
  // not be asked for and a single poll for unit 1 remains.
  Engine.nDevicePollMask = 0x5;
  Engine.nLastPollTick = GetTickCount();
  Engine.ProcessPlaybackAndPoll();
  ASSERT_EQ(Engine.QueueCount(), 1u);
  EXPECT_EQ(Engine.QueueHead()->Bytes()[0], 'S');
  EXPECT_EQ(Engine.QueueHead()->Bytes()[1], 1);
}

TEST_F(EngineTest, ValidUnits) {
  CommsEngine Engine(nullptr, 0);
  Engine.SetDeviceSlots(16);
  // Unit 0, the system itself, is valid whatever the number of slots; the others run from 1 up to
  // and including the last slot.
  for (unsigned u : {0u, 1u, 16u})
    EXPECT_TRUE(Engine.IsValidUnit(u)) << u;
  for (unsigned u : {17u, 32u, 49u})
    EXPECT_FALSE(Engine.IsValidUnit(u)) << u;
  // The valid mask has one bit per slot in 32 bits, so 40 is cut to 32 and the mask becomes all
  // ones.
  Engine.SetDeviceSlots(40);
  EXPECT_EQ(Engine.panelInfo.nDeviceSlots, 32u);
  EXPECT_EQ(Engine.nValidMask, 0xFFFFFFFFu);
  // An extended panel adds units 49 to 64 for its keyfobs. The numbers 33 to 48 between the slots
  // and the keyfobs stay invalid, so a single upper limit would not do as the check.
  Engine.panelInfo.bExtended = true;
  for (unsigned u : {49u, 64u, 32u})
    EXPECT_TRUE(Engine.IsValidUnit(u)) << u;
  for (unsigned u : {48u, 65u, 33u})
    EXPECT_FALSE(Engine.IsValidUnit(u)) << u;
}

TEST_F(EngineTest, CommandBytesAndRefusals) {
  struct Case {
    const char* pszName;
    bool bStandalone;
    // A function rather than a ready message, because some rows must change the engine, such as
    // its slot count, before they send.
    std::function<SendQueueItem*(CommsEngine&)> Send;
    Bytes Want; // empty: refused
    uint8_t nMatch;
  };
  // Want leaves out the check byte. A panel counts units from 0 in commands, so unit 3 goes out as
  // 2 and unit 32 as 31, while a standalone receiver counts from 1 and gets 3 as 3.
  const std::vector<Case> Cases = {
      {"mode on a panel",
       false,
       [](CommsEngine& e) { return e.SendSetMode(3, 7); },
       {'M', 2, 7},
       2},
      {"mode on a receiver",
       true,
       [](CommsEngine& e) { return e.SendSetMode(3, 7); },
       {'M', 3, 7},
       2},
      {"attributes",
       false,
       [](CommsEngine& e) { return e.SendSetAttributes(32, 1); },
       {'A', 31, 1},
       2},
      {"learn", false, [](CommsEngine& e) { return e.SendLearn(1); }, {'L', 0}, 0},
      {"delete", false, [](CommsEngine& e) { return e.SendDelete(5); }, {'D', 4}, 0},
      {"learn unit 0", false, [](CommsEngine& e) { return e.SendLearn(0); }, {}, 0},
      {"learn unit 33", false, [](CommsEngine& e) { return e.SendLearn(33); }, {}, 0},
      {"learn beyond the slots",
       false,
       [](CommsEngine& e) {
         // Unit 9 would pass with the usual 32 slots; with 8 it lies one past the end and is
         // refused.
         e.SetDeviceSlots(8);
         return e.SendLearn(9);
       },
       {},
       0},
      {"learn on an extended panel",
       false,
       [](CommsEngine& e) {
         e.panelInfo.bExtended = true;
         return e.SendLearn(1);
       },
       {},
       0},
      {"walk test", false, [](CommsEngine& e) { return e.SendWalkTest(120); }, {'W', 120}, 2},
      {"T", false, [](CommsEngine& e) { return e.SendCommandT(9); }, {'T', 9}, 1},
      {"zone list", false, [](CommsEngine& e) { return e.RequestZoneList(); }, {'z'}, 1},
      {"message too long for the length byte",
       false,
       [](CommsEngine& e) {
         // 255 bytes and the check byte make 256, one more than a length byte can hold, so the
         // message is refused rather than stored with a length wrapped to 0.
         static const Bytes Long(255, 'x');
         return e.QueueMessage(Long.data(), 255, 0, 1);
       },
       {},
       0},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.pszName);
    ScopedSetting Standalone(true, "standalonereceiver", c.bStandalone ? "1" : "0");
    SimLink Link(c.bStandalone ? "receiver" : "house");
    CommsEngine Engine(nullptr, 0);
    ASSERT_TRUE(Link.Connect(Engine));
    SendQueueItem* pItem = c.Send(Engine);
    // A refusal must return null and also leave nothing queued. No tick has run since the connect,
    // so the queue holds no request of the engine's own. Leaving here also keeps the code below
    // from reading the first byte of an empty Want.
    if (c.Want.empty()) {
      EXPECT_EQ(pItem, nullptr);
      EXPECT_EQ(Engine.QueueCount(), 0u);
      continue;
    }
    ASSERT_NE(pItem, nullptr);
    Bytes Want = Frame(Engine.GetPolynomial(), c.Want[0], Bytes(c.Want.begin() + 1, c.Want.end()));
    EXPECT_EQ(Bytes(pItem->Bytes(), pItem->Bytes() + pItem->nLength), Want);
    EXPECT_EQ(pItem->nMatch, c.nMatch);
    EXPECT_EQ(pItem->nTries, 5);
    // The basic resend delay is 2000 ms, multiplied by the time-out multiplier, which is still 1
    // because no panel has answered yet.
    EXPECT_EQ(pItem->nResendDelay, 2000u);
    EXPECT_FALSE(pItem->bSent);
  }
  // The longest message that fits.
  SimLink Link("house");
  CommsEngine Engine(nullptr, 0);
  ASSERT_TRUE(Link.Connect(Engine));
  // 254 bytes plus the check byte give 255, the largest length that fits.
  const Bytes Longest(254, 'x');
  SendQueueItem* pItem = Engine.QueueMessage(Longest.data(), 254, 0, 1);
  ASSERT_NE(pItem, nullptr);
  EXPECT_EQ(pItem->nLength, 255);
}

TEST_F(EngineTest, CommandRepliesReachTheReceiver) {
  SimLink Link("house");
  TestReceiver Receiver;
  CommsEngine Engine(&Receiver, 0);
  ASSERT_TRUE(Link.Connect(Engine));
  RunFor(Engine, Link, 3000);
  // Start-up has run its course by now; clearing its events lets the counts below cover the four
  // commands only.
  Receiver.events.clear();
  ASSERT_NE(Engine.SendSetMode(3, 2), nullptr);
  ASSERT_NE(Engine.SendSetAttributes(4, 1), nullptr);
  ASSERT_NE(Engine.SendWalkTest(0), nullptr);
  ASSERT_NE(Engine.SendCommandT(5), nullptr);
  RunFor(Engine, Link, 1000);
  // The unit number is turned back on the way in: the command carries 2 for unit 3, and the
  // receiver is told of unit 3 again.
  EXPECT_EQ(Receiver.Count("mode 3"), 1u) << Receiver.Log();
  EXPECT_EQ(Receiver.Count("attr 4"), 1u);
  EXPECT_EQ(Receiver.Count("W"), 1u);
  EXPECT_EQ(Receiver.Count("T"), 1u);
  EXPECT_EQ(Link.sim.LastTValue(), 5);
  EXPECT_EQ(Link.sim.Unit(4)->aPayload[SimDev::Attrs], 1);
}

TEST_F(EngineTest, ResendAndDropSchedule) {
  SimLink Link("house");
  CommsEngine Engine(nullptr, 0);
  ASSERT_TRUE(Link.Connect(Engine));
  Link.bDeaf = true;
  // An unanswered version request is written once, dropped one resend delay later and asked
  // again: until the panel says what it is, no reply can be framed.
  const uint32_t nStart = GetTickCount();
  // 1990 ms stops just short of the 2000 ms resend delay, so the request is still held. The next
  // 30 ms cross that limit, and the second 'V' appears.
  RunFor(Engine, Link, 1990, 10);
  EXPECT_EQ(Letters(Link), "V");
  EXPECT_EQ(Engine.QueueCount(), 1u);
  RunFor(Engine, Link, 30, 10);
  EXPECT_TRUE(Engine.bVersionAsked);
  EXPECT_EQ(Letters(Link), "VV");

  // With a multiplier of 2 an unanswered poll goes at 0, 4, 8, 12 and 16 s and is dropped at
  // 20 s.
  Engine.ClearQueue();
  Link.writes.clear();
  // Set before the message is queued, because the item gets its delay at that moment: 2 times 2000
  // ms is 4000 ms.
  Engine.nTimeoutMultiplier = 2;
  const uint8_t aPoll[] = {'S', 3};
  SendQueueItem* pItem = Engine.QueueMessage(aPoll, 2, 2, 5);
  ASSERT_NE(pItem, nullptr);
  EXPECT_EQ(pItem->nResendDelay, 4000u);
  const uint32_t nFirst = GetTickCount();
  std::vector<uint32_t> Times;
  for (uint32_t t = 0; t <= 20000; t += 10) {
    // SendNext is called directly instead of Tick, so no version request or poll of the engine's
    // own can join the queue and disturb the schedule.
    Engine.SendNext();
    if (!Link.writes.empty() && Times.size() < Link.writes.size())
      Times.push_back(Link.writes.back().first - nFirst);
    // Leaving before the clock is advanced keeps the tick at the very step that dropped the item,
    // so the total below is exactly 20000 ms: five tries, each followed by a wait of 4000 ms.
    if (Engine.QueueCount() == 0)
      break;
    AdvanceTestTickCount(10);
  }
  EXPECT_EQ(Times, (std::vector<uint32_t>{0, 4000, 8000, 12000, 16000}));
  EXPECT_EQ(Engine.QueueCount(), 0u);
  EXPECT_EQ(GetTickCount() - nFirst, 20000u);
  (void)nStart;
}

TEST_F(EngineTest, ShortAndFailedWritesCostATry) {
  // A limit of 1 lets the channel take one byte of the message, and -1 goes with a broken channel
  // that takes none.
  for (int nLimit : {1, -1}) {
    SCOPED_TRACE(nLimit);
    SimLink Link("house");
    CommsEngine Engine(nullptr, 0);
    ASSERT_TRUE(Link.Connect(Engine));
    Link.bDeaf = true;
    Link.nWriteLimit = nLimit;
    Link.bBroken = nLimit < 0;
    const uint8_t aMessage[] = {'M', 2, 7};
    ASSERT_NE(Engine.QueueMessage(aMessage, 3, 2, 5), nullptr);
    unsigned nSteps = 0;
    while (Engine.QueueCount() > 0 && nSteps < 10) {
      Engine.SendNext();
      nSteps++;
      // The step equals the resend delay, so the item is due again on every pass and each pass
      // uses up one try.
      AdvanceTestTickCount(2000);
    }
    // Five failed writes, then the sixth step drops the item without a write.
    EXPECT_EQ(nSteps, 6u);
    // The link logs the five short writes but not those that fail outright. In neither case do the
    // bytes count as sent, so the transmit sum stays 0.
    EXPECT_EQ(Link.writes.size(), nLimit < 0 ? 0u : 5u);
    EXPECT_EQ(Engine.txRate.sum, 0u);
  }
}

TEST_F(EngineTest, SettingsAreClampedToSaneValues) {
  struct Case {
    const char* pszValue;
    uint32_t nTimeout;
    uint32_t nMultiplier;
  };
  // One text serves two kinds of setting with different ranges. "3" is below the shortest time-out
  // but a proper multiplier, whereas 15000 is a proper time-out but above the largest multiplier.
  // Text that is no number ends at the minimum, and a number too large for 32 bits at the maximum
  // instead of wrapping.
  const Case Cases[] = {
      {"0", CommsEngine::MinTimeoutMs, CommsEngine::MinMultiplier},
      {"nonsense", CommsEngine::MinTimeoutMs, CommsEngine::MinMultiplier},
      {"-5", CommsEngine::MinTimeoutMs, CommsEngine::MinMultiplier},
      {"99999999999", CommsEngine::MaxTimeoutMs, CommsEngine::MaxMultiplier},
      {"3", CommsEngine::MinTimeoutMs, 3},
      {"15000", 15000, CommsEngine::MaxMultiplier},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.pszValue);
    ScopedSetting Serial(true, "serialtimeout", c.pszValue);
    ScopedSetting Tcp(true, "tcptimeout", c.pszValue);
    ScopedSetting Multiplier(true, "pladus_timeout_multiplier", c.pszValue);
    ScopedSetting Rules(true, "devicerulesupdaterate", c.pszValue);
    // The engine is made after the settings are in place, since its time-outs already hold their
    // values when the constructor returns.
    CommsEngine Engine(nullptr, 0);
    EXPECT_EQ(Engine.nSerialTimeout, c.nTimeout);
    EXPECT_EQ(Engine.nTcpTimeout, c.nTimeout);
    EXPECT_GE(Engine.nRulesInterval, CommsEngine::MinRulesIntervalMs);
    // The multiplier setting takes effect with the version reply, not in the constructor, so a
    // reply has to be fed in before it can be checked.
    const Bytes Reply = Frame(CommsEngine::PanelPolynomial, 'V', {2, 0, 0, 32, 0, 1, 0, 1});
    AwaitReply(Engine, {'V'});
    Engine.ReceiveBytes(Reply.data(), uint32_t(Reply.size()));
    EXPECT_EQ(Engine.nTimeoutMultiplier, c.nMultiplier);
  }
  // A resend delay of 0 still leaves a pause between two writes.
  SimLink Link("house");
  CommsEngine Engine(nullptr, 0);
  ASSERT_TRUE(Link.Connect(Engine));
  const uint8_t aMessage[] = {'T', 1};
  SendQueueItem* pItem = Engine.QueueMessageWithDelay(aMessage, 2, 1, 5, 0);
  ASSERT_NE(pItem, nullptr);
  EXPECT_EQ(pItem->nResendDelay, CommsEngine::MinResendDelayMs);
}

TEST_F(EngineTest, InactivityTimeOut) {
  // The simulated link is no serial port, so the TCP limit is the one that applies to it.
  ScopedSetting Tcp(true, "tcptimeout", "10000");
  SimLink Link("house");
  TestReceiver Receiver;
  CommsEngine Engine(&Receiver, 0);
  ASSERT_TRUE(Link.Connect(Engine));
  RunFor(Engine, Link, 3000);
  ASSERT_EQ(Receiver.Count("lost"), 0u);
  // An extended panel's multiplier stretches the limit of a channel that is no serial port.
  Engine.nTimeoutMultiplier = 2;
  Link.bDeaf = true;
  // The limit runs from the last received bytes, not from the moment the link went deaf, so the
  // measurement starts there too.
  const uint32_t nLast = Engine.rxRate.nLastActivity;
  // The bound of 30000 ms ends the loop if no report ever comes; the check below then fails
  // instead of the test hanging.
  while (Receiver.Count("lost") == 0 && GetTickCount() - nLast < 30000)
    RunFor(Engine, Link, 10, 10);
  // 10000 ms times the multiplier 2 is 20000 ms. Steps of 10 ms land on that value exactly, so the
  // report must come when the limit is reached, not one tick later.
  EXPECT_EQ(GetTickCount() - nLast, 20000u);
  // It is reported again each tick while it lasts; the engine does not close itself.
  RunFor(Engine, Link, 30, 10);
  // The first report and three more from 30 ms in ticks of 10 ms make 4.
  EXPECT_EQ(Receiver.Count("lost"), 4u);
  EXPECT_TRUE(Engine.IsConnected());
}

TEST_F(EngineTest, ReadFailureIsReportedAndTheReceiverMayClose) {
  SimLink Link("house");
  TestReceiver Receiver;
  CommsEngine Engine(&Receiver, 0);
  Receiver.onEvent = [](CommsEngine* pEngine, const std::string& sEvent) {
    if (sEvent == "lost")
      pEngine->Close();
  };
  ASSERT_TRUE(Link.Connect(Engine));
  RunFor(Engine, Link, 500);
  Link.bBroken = true;
  RunFor(Engine, Link, 100);
  // The failure would last for all of the 100 ms, but closing from inside the report ends it after
  // one. The ticks that follow must find a closed engine and do nothing.
  EXPECT_EQ(Receiver.Count("lost"), 1u);
  EXPECT_FALSE(Engine.IsConnected());
}

TEST_F(EngineTest, ReceiverMayCloseTheEngineFromAnyReport) {
  // Each row closes the engine from inside one kind of report while more messages wait
  // behind the one that caused it.
  for (const char* pszEvent : {"mode 3", "status 3", "panel", "T"}) {
    SCOPED_TRACE(pszEvent);
    SimLink Link("house");
    TestReceiver Receiver;
    CommsEngine Engine(&Receiver, 0);
    ASSERT_TRUE(Link.Connect(Engine));
    RunFor(Engine, Link, 3000);
    const std::string sWanted = pszEvent;
    // Close itself reports "panel", and so does the version reply after the reconnect below.
    // Without this flag the "panel" row would close the engine again both times.
    bool bClosed = false;
    Receiver.onEvent = [&](CommsEngine* pEngine, const std::string& sEvent) {
      if (!bClosed && sEvent == sWanted) {
        bClosed = true;
        pEngine->Close();
      }
    };
    Receiver.events.clear();
    const uint8_t P = Engine.GetPolynomial();
    // A mode reply counts units from 0 and a status reply from 1, so the 2 here and the 3 in the
    // status both mean unit 3.
    Bytes Burst = Frame(P, 'M', {2, 1});
    Bytes Status(15, 0);
    Status[0] = 3;
    Status[1] = 0x21;
    const Bytes More[] = {Frame(P, 'S', Status), Frame(P, 'V', {1, 4, 2, 32, 1}),
                          Frame(P, 'T', {0}), Frame(P, 'W', {0})};
    for (const Bytes& b : More)
      Burst.insert(Burst.end(), b.begin(), b.end());
    // The whole burst arrives together, so whichever report closes the engine, later messages are
    // already received behind it. The 'W' at the end is the witness: no row closes on it, so it
    // must never be reported.
    Link.inbound.insert(Link.inbound.end(), Burst.begin(), Burst.end());
    // The version in the burst answers a request, as only such a one is taken.
    AwaitReply(Engine, {'V'});
    RunFor(Engine, Link, 100);
    EXPECT_TRUE(bClosed) << Receiver.Log();
    EXPECT_FALSE(Engine.IsConnected());
    // Close empties the receive buffer, and the loop that takes messages from it must notice this
    // after a report instead of going on with its old position and count.
    EXPECT_EQ(Engine.nRxCount, 0u);
    EXPECT_EQ(Receiver.Count("W"), 0u) << Receiver.Log();
    // Connecting again starts clean.
    ASSERT_TRUE(Link.Connect(Engine));
    RunFor(Engine, Link, 3000);
    ExpectModelMatches(Receiver, Link.sim);
  }
}

TEST_F(EngineTest, StatusWithoutReceiverAndKeepAnswer) {
  SimLink Link("house");
  {
    CommsEngine Engine(nullptr, 0);
    ASSERT_TRUE(Link.Connect(Engine));
    RunFor(Engine, Link, 3000);
    // Without a receiver the status replies must still clear their poll bits, or the same units
    // would be asked for over and over.
    EXPECT_EQ(Engine.nDevicePollMask, 0u);
  }
  TestReceiver Receiver;
  Receiver.bKeep = false;
  CommsEngine Engine(&Receiver, 0);
  ASSERT_TRUE(Link.Connect(Engine));
  RunFor(Engine, Link, 3000);
  // The system status and 32 slots make at least 33 reports. The receiver declines each record, so
  // none may show up among its newest.
  EXPECT_GE(Receiver.nStatusCount, 33u);
  EXPECT_TRUE(Receiver.newest.empty());
  // A record of a unit that has no poll bit is reported like any other.
  UnitStatus* pOdd = new UnitStatus();
  Bytes Payload(47, 0);
  // Unit 40 lies beyond the 32 bits of the poll mask. Handling its record must not clear a bit
  // that belongs to another unit, hence the comparison of the mask before and after.
  Payload[0] = 40;
  pOdd->InitDevice(&Engine.panelInfo, Engine.engineClock, Payload.data(), 47);
  const uint32_t nMask = Engine.nDevicePollMask;
  // HandleStatus takes over the record, so the test does not delete it even though the receiver
  // declined it. The result is the receiver's answer.
  EXPECT_FALSE(Engine.HandleStatus(pOdd));
  EXPECT_EQ(Engine.nDevicePollMask, nMask);
  EXPECT_EQ(Receiver.Count("status 40"), 1u);
  EXPECT_FALSE(Engine.HandleStatus(nullptr));
}

TEST_F(EngineTest, SelectExpander) {
  TestReceiver Receiver;
  CommsEngine Engine(&Receiver, 0);
  EXPECT_FALSE(Engine.SelectExpander(0)) << "a plain panel has none";
  Engine.panelInfo.bExtended = true;
  Engine.panelInfo.nExpanders = 3;
  // Expanders count from 0, so with three of them 2 is the last and 3 is refused.
  EXPECT_FALSE(Engine.SelectExpander(3));
  Receiver.events.clear();
  EXPECT_TRUE(Engine.SelectExpander(2));
  // The order matters: the receiver hears of the new expander first and of the panel after that.
  EXPECT_EQ(Receiver.events, (std::vector<std::string>{"expander 2", "panel"}));
  EXPECT_EQ(Engine.panelInfo.nSelectedExpander, 2u);
  // The receiver may choose another one from inside the report.
  Receiver.onEvent = [](CommsEngine* pEngine, const std::string& sEvent) {
    if (sEvent == "expander 1")
      pEngine->panelInfo.nSelectedExpander = 0;
  };
  EXPECT_TRUE(Engine.SelectExpander(1));
  // The choice made inside the report must win, so SelectExpander stores its own number before
  // reporting and does not write it again afterwards.
  EXPECT_EQ(Engine.panelInfo.nSelectedExpander, 0u);
}

TEST_F(EngineTest, EngineClockFollowsThePlaybackRate) {
  char szPath[] = "/tmp/qm-engine-clock-XXXXXX";
  const int nFd = mkstemp(szPath);
  ASSERT_GE(nFd, 0);
  // One line that waits far longer than the test runs keeps the playback going.
  const char szLine[] = "100000 cmd wait\n";
  ASSERT_EQ(write(nFd, szLine, sizeof(szLine) - 1), ssize_t(sizeof(szLine) - 1));
  close(nFd);
  CommsEngine Engine(nullptr, 0);
  ASSERT_TRUE(Engine.Connect(AString(szPath)));
  struct Case {
    uint32_t nRate;
    std::vector<uint64_t> Steps;
  };
  // The rate is in thousandths: 100 ms at 1500 advance the engine clock by 150 ms. At 333 each
  // step is worth 33.3 ms; the clock takes 33 and carries the rest, 300, 600, then 900
  // thousandths, until the fourth step reaches 1200 and yields 34.
  const Case Cases[] = {{1500, {150, 150}}, {333, {33, 33, 33, 34}}};
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.nRate);
    Engine.nPlaybackRate = c.nRate;
    // Clearing the carried fraction and setting the last tick to now make the first step of a row
    // worth exactly 100 ms, whatever ran before it.
    Engine.nRateRemainder = 0;
    Engine.nLastTick = GetTickCount();
    for (uint64_t nWant : c.Steps) {
      const uint64_t nBefore = Engine.engineClock.GetTotalMilliseconds();
      AdvanceTestTickCount(100);
      Engine.Tick();
      EXPECT_EQ(Engine.engineClock.GetTotalMilliseconds() - nBefore, nWant);
    }
  }
  Engine.Close();
  unlink(szPath);
}

} // namespace

namespace {

TEST_F(EngineTest, TrafficTraceLines) {
  ScopedSetting DebugIo(false, "debugio", "1");
  SimLink Link("house");
  CommsEngine Engine(nullptr, 0);
  ASSERT_TRUE(Link.Connect(Engine));
  // The simulator must not answer, so that the trace holds only the request and the bytes fed in
  // by hand.
  Link.bDeaf = true;
  testing::internal::CaptureStderr();
  Engine.Tick();
  const Bytes Reply = {'W', 0x00, 0x7F};
  Engine.ReceiveBytes(Reply.data(), 3);
  const std::string sOut = testing::internal::GetCapturedStderr();
  // Bytes that do not print, here fc, 00 and 7f, appear as dots. The queue still counts one
  // message because a written request stays in it until its reply comes or it is dropped.
  EXPECT_NE(sOut.find(": Sent 2 bytes (1): 56 fc:'V.' (1 messages in queue)\n"), std::string::npos)
      << sOut;
  EXPECT_NE(sOut.find(": Received 3 bytes: 57 00 7f:'W..'\n"), std::string::npos) << sOut;
}

TEST_F(EngineTest, RecordingTakesPanelAndStatusLines) {
  char szPath[] = "/tmp/qm-engine-recording-XXXXXX";
  const int nFd = mkstemp(szPath);
  ASSERT_GE(nFd, 0);
  close(nFd);
  // Naming a file in this setting is enough to start a recording on connect; the test never starts
  // one successfully itself.
  ScopedSetting RecFile(false, "recfile", szPath);
  SimLink Link("house");
  TestReceiver Receiver;
  CommsEngine Engine(&Receiver, 0);
  ASSERT_TRUE(Link.Connect(Engine));
  EXPECT_TRUE(Engine.IsRecording());
  EXPECT_FALSE(Engine.StartRecording(AString(szPath))) << "one recording at a time";
  RunFor(Engine, Link, 3000);
  // A second pass over the units gives each a previous record to write its change against.
  ASSERT_TRUE(Link.sim.SetData(3, 0x01));
  RunFor(Engine, Link, 1000);
  // Closing the engine ends the recording, so the file is read only after this.
  Engine.Close();
  EXPECT_FALSE(Engine.IsRecording());
  FILE* pFile = fopen(szPath, "r");
  ASSERT_NE(pFile, nullptr);
  std::string sText;
  char szLine[512];
  // A line longer than the buffer comes in several pieces, which the appending joins again.
  while (fgets(szLine, sizeof(szLine), pFile) != nullptr)
    sText += szLine;
  fclose(pFile);
  unlink(szPath);
  // The five numbers are the fields of the simulated panel's version reply, in the order in which
  // it sends them.
  EXPECT_NE(sText.find(" version 1 4 2 32 1\n"), std::string::npos) << sText;
  EXPECT_NE(sText.find(" pladus 0 0 0 0\n"), std::string::npos);
  // The change of unit 3: a line "<seconds> 3 ...".
  bool bUnit3 = false;
  size_t nStart = 0;
  while (nStart < sText.size()) {
    size_t nEnd = sText.find('\n', nStart);
    // The last line may lack its newline; it then ends with the text, and the loop stops after it.
    if (nEnd == std::string::npos)
      nEnd = sText.size();
    const std::string sLine = sText.substr(nStart, nEnd - nStart);
    const size_t nBlank = sLine.find(' ');
    bUnit3 |= nBlank != std::string::npos && sLine.compare(nBlank, 3, " 3") == 0 &&
              (sLine.size() == nBlank + 2 || sLine[nBlank + 2] == ' ');
    nStart = nEnd + 1;
  }
  EXPECT_TRUE(bUnit3) << sText;

  // The receiver's newest record, cloned for whoever asks.
  UnitStatus* pCopy = Engine.CloneUnitStatus(3);
  ASSERT_NE(pCopy, nullptr);
  EXPECT_NE(pCopy, Receiver.newest[3]);
  EXPECT_EQ(pCopy->GetSerialNumber(), 0x100103u);
  delete pCopy;
  EXPECT_EQ(Engine.CloneUnitStatus(40), nullptr);
}

TEST_F(EngineTest, ClosingAgainFromTheCloseReport) {
  TestReceiver Receiver;
  CommsEngine Engine(&Receiver, 0);
  // The inner Close runs while the outer one is still reporting. It must not report again, or the
  // two would call each other without end.
  Receiver.onEvent = [](CommsEngine* pEngine, const std::string& sEvent) {
    if (sEvent == "panel")
      pEngine->Close();
  };
  Engine.Close();
  EXPECT_EQ(Receiver.Count("panel"), 1u);
  // The destructor closes and reports once more, so the handler is taken off first to keep it from
  // calling Close on an engine being destroyed.
  Receiver.onEvent = nullptr;
}

} // namespace
