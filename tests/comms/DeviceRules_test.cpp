#include "comms/DeviceRules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "comms/CommsEngine.h"
#include "comms/UnitStatus.h"
#include "tests/comms/CommsTestSupport.h"
#include "tests/comms/EngineHarness.h"

namespace {

using enginetest::SimLink;
using enginetest::TestReceiver;
using enginetest::TestTick;

TEST(RuleTermTest, WrittenTermsReadIntoTheirStoredNumbers) {
  struct Case {
    const char* pszWord;
    bool bOk;
    RuleTerm Want;
    const char* pszStored;
  };
  const Case aCases[] = {
      {"dev=5", true, {0, 0xFFFFFFFFu, 5, 5, false, false}, "'0 4294967295 5 5 0 0' "},
      {"'Type = 0x21'", true, {1, 0xFFFFFFFFu, 0x21, 0x21, false, false}, nullptr},
      {"dev=1-8", true, {0, 0xFFFFFFFFu, 1, 8, false, false}, nullptr},
      {"status&1!=1", true, {3, 1, 1, 1, false, true}, "'3 1 1 1 0 1' "},
      {"lastdata&2=0", true, {2, 2, 0, 0, true, false}, "'2 2 0 0 1 0' "},
      {"dev=-1", true, {0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, false, false}, nullptr},
      {"fobtimer=0x10-0x20", true, {13, 0xFFFFFFFFu, 16, 32, false, false}, nullptr},
      // Without "=" the value is tested against 0.
      {"fobactive", true, {10, 0xFFFFFFFFu, 0, 0, false, false}, nullptr},
      {"color=1", false, {}, nullptr},
      {"lastcolor=1", false, {}, nullptr},
      {"&1=1", false, {}, nullptr},
      // Numbers must fit a 32-bit word, signed or unsigned; one that does not is refused
      // rather than cut to its low bits.
      {"serno=4294967295", true, {8, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, false, false}, nullptr},
      {"dev=-2147483648", true, {0, 0xFFFFFFFFu, 0x80000000u, 0x80000000u, false, false}, nullptr},
      {"data&0xFFFFFFFF=0x00000000000001", true, {2, 0xFFFFFFFFu, 1, 1, false, false}, nullptr},
      {"dev=4294967296", false, {}, nullptr},
      {"dev=1-4294967301", false, {}, nullptr},
      {"dev=4294967301-1", false, {}, nullptr},
      {"data&0x100000000=0", false, {}, nullptr},
      {"dev=-2147483649", false, {}, nullptr},
      {"dev=-4294967295", false, {}, nullptr},
      {"dev=1e12", false, {}, nullptr},
      // Past 64 bits the digits would wrap round to a small number.
      {"serno=18446744073709551617", false, {}, nullptr},
      {"serno=0x10000000000000001", false, {}, nullptr},
      {"serno=0o20000000000000000000001", false, {}, nullptr},
      {"serno=0b10000000000000000000000000000000000000000000000000000000000000001",
       false,
       {},
       nullptr},
      {"serno=@37777777777",
       true,
       {8, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, false, false},
       nullptr},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszWord);
    RuleTerm Term;
    ASSERT_EQ(ParseRuleTerm(AString(c.pszWord).ToLowerCopy(), Term), c.bOk);
    if (!c.bOk)
      continue;
    EXPECT_EQ(Term.nVariable, c.Want.nVariable);
    EXPECT_EQ(Term.nMask, c.Want.nMask);
    EXPECT_EQ(Term.nMin, c.Want.nMin);
    EXPECT_EQ(Term.nMax, c.Want.nMax);
    EXPECT_EQ(Term.bLast, c.Want.bLast);
    EXPECT_EQ(Term.bInvert, c.Want.bInvert);
    const AString Stored = FormatStoredRuleTerm(Term);
    if (c.pszStored != nullptr) {
      EXPECT_STREQ(Stored.pText, c.pszStored);
    }
    RuleTerm Back;
    ASSERT_TRUE(ReadStoredRuleTerm(Stored.Trim(), Back));
    EXPECT_EQ(Back.nMax, Term.nMax);
    EXPECT_EQ(Back.bInvert, Term.bInvert);
  }
  RuleTerm Ignored;
  for (const char* pszBad : {"'1 2 3'", "'1 2 3 4 5 x'", "'99 0 0 0 0 0'", "'0 0 0 0 2 0'"}) {
    SCOPED_TRACE(pszBad);
    EXPECT_FALSE(ReadStoredRuleTerm(AString(pszBad), Ignored));
  }
}

// Records of its own making for every slot; the engine reads them through GetUnitStatus.
class RulesReceiver : public CommsReceiver {
public:
  ~RulesReceiver() override {
    for (auto& Entry : units)
      delete Entry.second;
  }
  UnitStatus* GetNewestStatus(unsigned nUnit) override {
    auto it = units.find(nUnit);
    return it == units.end() ? nullptr : it->second;
  }
  void SetDevice(unsigned nUnit, uint8_t nType, uint8_t nMode, uint8_t nStatus = 0,
                 uint8_t nData = 0) {
    uint8_t aPayload[UnitStatus::DevicePayloadLength] = {};
    aPayload[0] = uint8_t(nUnit);
    aPayload[1] = nType;
    aPayload[2] = 0x01;
    aPayload[4] = uint8_t(nUnit);
    aPayload[6] = nMode;
    aPayload[12] = 40;
    aPayload[13] = nStatus;
    aPayload[14] = nData;
    Put(nUnit,
        new UnitStatus(UnitStatus::KindDevice, nullptr, ADateTime(), aPayload, sizeof(aPayload)));
  }
  // A keyfob record in a device slot, its timer running when nTimer is not 0.
  void SetKeyfob(unsigned nUnit, uint8_t nTimer) {
    uint8_t aPayload[UnitStatus::KeyfobPayloadLength] = {};
    aPayload[0] = uint8_t(nUnit);
    aPayload[1] = 0x70;
    aPayload[2] = 0x02;
    aPayload[4] = uint8_t(nUnit);
    aPayload[8] = nTimer;
    Put(nUnit,
        new UnitStatus(UnitStatus::KindKeyfob, nullptr, ADateTime(), aPayload, sizeof(aPayload)));
  }
  void Put(unsigned nUnit, UnitStatus* pStatus) {
    delete units[nUnit];
    units[nUnit] = pStatus;
  }
  std::map<unsigned, UnitStatus*> units;
};

class DeviceRulesTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(commstest::LoadShippedDeviceTypes());
    ASSERT_TRUE(Link.Connect(Engine));
    Engine.SetDeviceSlots(8);
    for (unsigned n = 1; n <= 6; n++)
      Receiver.SetDevice(n, 0x20, 1);
  }

  // One pass; answers the 'M' commands it queued (unit, mode) and clears the queue.
  std::map<unsigned, unsigned> Pass(std::string* pLog = nullptr) {
    testing::internal::CaptureStderr();
    Engine.ApplyDeviceRules(true);
    const std::string sLog = testing::internal::GetCapturedStderr();
    if (pLog != nullptr)
      *pLog = sLog;
    std::map<unsigned, unsigned> Sent;
    for (uint32_t i = 0; i < Engine.QueueCount(); i++) {
      const uint8_t* p = Engine.QueueItem(i)->Bytes();
      if (p[0] == 'M')
        Sent[p[1] + 1u] = p[2];
      if (p[0] == 'G')
        nBroadcasts++;
    }
    Engine.ClearQueue();
    // A broadcast ends at once, so the next pass runs in its hold-back.
    if (Engine.bBroadcastActive) {
      Engine.bBroadcastActive = false;
      Engine.nBroadcastDoneTick = GetTickCount();
    }
    return Sent;
  }

  bool Read(const char* pszText) {
    testing::internal::CaptureStderr();
    const bool bOk = Engine.ReadRulesText(AString(pszText));
    sReadLog = testing::internal::GetCapturedStderr();
    return bOk;
  }

  struct Settings {
    Settings() { enginetest::UseTestSettings(); }
  } settings;
  TestTick Tick;
  RulesReceiver Receiver;
  CommsEngine Engine{&Receiver, 0};
  SimLink Link{"house"};
  unsigned nBroadcasts{0};
  std::string sReadLog;
};

TEST_F(DeviceRulesTest, RulesChooseDevicesAndModes) {
  using Sent = std::map<unsigned, unsigned>;
  struct Case {
    const char* pszRules;
    void (*pSetup)(RulesReceiver&);
    Sent Want;
  };
  const Case aCases[] = {
      {"where dev=5\nmode 3", nullptr, {{5, 3}}},
      {"WHERE Type=0x21 ; note\nMODE 2",
       [](RulesReceiver& R) { R.SetDevice(2, 0x21, 1); },
       {{2, 2}}},
      // Conditions ask whether any device at all satisfies them; a keyfob record in a device
      // slot takes part like a device.
      {"where dev=1-8\nand fobactive=1\nmode 2 else 1",
       [](RulesReceiver& R) { R.SetKeyfob(7, 30); },
       {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}}},
      {"where dev=1-8\nand fobactive=1\nmode 2 else 3",
       [](RulesReceiver& R) { R.SetKeyfob(7, 0); },
       {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},
      {"where not status&1=1\nmode 4",
       [](RulesReceiver& R) { R.SetDevice(3, 0x20, 1, 0x01); },
       {{1, 4}, {2, 4}, {4, 4}, {5, 4}, {6, 4}}},
      {"where dev!=3\nmode 7", nullptr, {{1, 7}, {2, 7}, {4, 7}, {5, 7}, {6, 7}}},
      {"where dev=-1\nmode 6", nullptr, {}},
      {"where dev=2\nmode _ else 4", nullptr, {}},
      {"where dev=2\nor dev=40\nmode 6 else 7", nullptr, {{2, 7}}},
      // A later rule overrides an earlier one for the same device.
      {"where dev=1-2\nmode 5\nwhere dev=2\nmode 6", nullptr, {{1, 5}, {2, 6}}},
      // A file that ends inside a rule: that last rule has no mode line and does nothing.
      {"where dev=3\nmode 2\nwhere dev=1\nand dev=2", nullptr, {{3, 2}}},
      // Units that are not learnt never act.
      {"where dev=1-8\nmode 2",
       [](RulesReceiver& R) { R.SetDevice(4, 0xFF, 1); },
       {{1, 2}, {2, 2}, {3, 2}, {5, 2}, {6, 2}}},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszRules);
    RulesReceiver Fresh;
    for (unsigned n = 1; n <= 6; n++)
      Fresh.SetDevice(n, 0x20, 1);
    if (c.pSetup != nullptr)
      c.pSetup(Fresh);
    Engine.SetReceiver(&Fresh);
    Engine.Reset();
    Engine.SetDeviceSlots(8);
    Engine.ClearRules();
    ASSERT_TRUE(Read(c.pszRules)) << sReadLog;
    nBroadcasts = 0;
    EXPECT_EQ(Pass(), c.Want);
    EXPECT_EQ(nBroadcasts, c.Want.empty() ? 0u : 1u);
    Engine.SetReceiver(&Receiver);
  }
}

// A rules line of 40,000 terms (320 KB) is read, and passed over, in time linear in its
// length: taking word n afresh for every n would keep this test busy for many minutes.
TEST_F(DeviceRulesTest, AVeryLongRuleLineIsReadAndCheckedInOnePass) {
  std::string sWhere = "where";
  for (int n = 0; n < 40000; n++)
    sWhere += n % 2 == 0 ? " dev!=7" : " type=0x20";
  std::string sCondition = "and";
  for (int n = 0; n < 40000; n++)
    sCondition += " dev!=9";
  ASSERT_TRUE(Read((sWhere + "\n" + sCondition + "\nmode 3 else 2").c_str())) << sReadLog;
  EXPECT_EQ(Engine.rules.GetCount(), 3u);
  EXPECT_EQ(Pass(), (std::map<unsigned, unsigned>{{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}));
  uint32_t aRow[30] = {};
  aRow[RuleVarDev] = 7;
  const AString& Stored = *static_cast<const AString*>(Engine.rules.GetFirst());
  EXPECT_FALSE(Engine.CheckRuleTerm(aRow, Stored, false));
}

TEST_F(DeviceRulesTest, AModeIsSentOnceHeldBackAndSentAgainWhenNotTaken) {
  ASSERT_TRUE(Read("where dev=5\nmode 3"));
  std::string sLog;
  EXPECT_EQ(Pass(&sLog), (std::map<unsigned, unsigned>{{5, 3}}));
  EXPECT_NE(sLog.find("Setting device 5 mode to 3 (was 1)\n"), std::string::npos) << sLog;
  EXPECT_NE(sLog.find("Updating all devices...\n"), std::string::npos) << sLog;
  // The device still reports mode 1, but the broadcast has only just completed.
  AdvanceTestTickCount(4000);
  EXPECT_TRUE(Pass().empty());
  // After the hold-back the old mode is read back in, so the command goes out again.
  AdvanceTestTickCount(1500);
  EXPECT_EQ(Pass(), (std::map<unsigned, unsigned>{{5, 3}}));
  // Once the device has taken the mode nothing more is sent.
  Receiver.SetDevice(5, 0x20, 3);
  AdvanceTestTickCount(6000);
  EXPECT_TRUE(Pass().empty());
  EXPECT_EQ(Engine.nRulesCountdown, Engine.nRulesInterval);
}

TEST_F(DeviceRulesTest, LastValuesFireOnlyInThePassOfTheChange) {
  ASSERT_TRUE(Read("where lastdata&2=0 data&2=2\nmode 5"));
  EXPECT_TRUE(Pass().empty());
  Receiver.SetDevice(4, 0x20, 1, 0, 0x02);
  AdvanceTestTickCount(6000);
  EXPECT_EQ(Pass(), (std::map<unsigned, unsigned>{{4, 5}}));
  // The device took mode 5 and its data bit stays set: the rule no longer chooses it, and
  // nothing else changes it.
  Receiver.SetDevice(4, 0x20, 5, 0, 0x02);
  AdvanceTestTickCount(6000);
  EXPECT_TRUE(Pass().empty());
}

TEST_F(DeviceRulesTest, ResultsCarryTheTypesFixedModeBits) {
  // The sounder strobe always sends its "high power always on" field (bits 4-5) as 1.
  Receiver.SetDevice(6, 0x51, 0x11);
  ASSERT_TRUE(Read("where dev=6\nmode 2"));
  EXPECT_EQ(Pass(), (std::map<unsigned, unsigned>{{6, 0x12}}));
  Receiver.SetDevice(6, 0x51, 0x12);
  AdvanceTestTickCount(6000);
  EXPECT_TRUE(Pass().empty());
}

// An extended panel takes no mode command: a rule that would change a mode sends nothing and
// starts no broadcast, pass after pass, and is said once to have nothing to act on.
TEST_F(DeviceRulesTest, OnAnExtendedPanelARuleSendsNothingAndIsSaidOnce) {
  Engine.panelInfo.bExtended = true;
  ASSERT_TRUE(Read("where dev=2\nmode 4\nwhere dev=5\nmode 3"));
  std::string sAll;
  for (int nPass = 0; nPass < 5; nPass++) {
    std::string sLog;
    EXPECT_TRUE(Pass(&sLog).empty());
    sAll += sLog;
    AdvanceTestTickCount(6000);
  }
  EXPECT_EQ(nBroadcasts, 0u);
  EXPECT_FALSE(Engine.bBroadcastActive);
  EXPECT_EQ(sAll.find("Setting device"), std::string::npos) << sAll;
  for (const char* pszSaid : {"Device rule 1 would set device 2 to mode 4",
                              "Device rule 2 would set device 5 to mode 3"}) {
    SCOPED_TRACE(pszSaid);
    EXPECT_NE(sAll.find(pszSaid), std::string::npos) << sAll;
    EXPECT_EQ(sAll.find(pszSaid), sAll.rfind(pszSaid)) << sAll;
  }
}

// The same against a whole extended panel for 25 s: not one broadcast goes out.
TEST(DeviceRulesOnAPanel, AnExtendedPanelIsNeverSentABroadcastForARule) {
  ASSERT_TRUE(commstest::LoadShippedDeviceTypes());
  enginetest::UseTestSettings();
  TestTick Tick;
  SimLink Link("extended");
  TestReceiver Receiver;
  CommsEngine Engine(&Receiver, 0);
  ASSERT_TRUE(Link.Connect(Engine));
  ASSERT_TRUE(Engine.ReadRulesText(AString("where dev=1\nmode 2")));
  testing::internal::CaptureStderr();
  enginetest::RunFor(Engine, Link, 25000);
  const std::string sLog = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(Engine.panelInfo.bExtended);
  ASSERT_NE(Receiver.newest.count(1), 0u) << "device 1 never reported";
  unsigned nBroadcasts = 0;
  for (const auto& Write : Link.writes)
    nBroadcasts += Write.second[0] == 'G' ? 1u : 0u;
  EXPECT_EQ(nBroadcasts, 0u);
  const std::string sSaid = "Device rule 1 would set device 1 to mode 2";
  EXPECT_NE(sLog.find(sSaid), std::string::npos) << sLog;
  EXPECT_EQ(sLog.find(sSaid), sLog.rfind(sSaid));
  Engine.Close();
}

TEST_F(DeviceRulesTest, ARowWhoseRecordWentStaysOutOfThePass) {
  ASSERT_TRUE(Read("where dev=1-8\nmode 2"));
  EXPECT_EQ(Pass().size(), 6u);
  for (unsigned n = 1; n <= 6; n++)
    Receiver.SetDevice(n, 0x20, 2);
  Receiver.SetDevice(3, 0xFF, 2);
  AdvanceTestTickCount(6000);
  // Its current values read 0, but no mode goes to a unit that is not learnt any more.
  EXPECT_TRUE(Pass().empty());
  EXPECT_EQ(Engine.ruleRows[2][RuleVarDev], 0u);
}

TEST_F(DeviceRulesTest, BadLinesAreRejected) {
  struct Case {
    const char* pszRules;
    const char* pszMessage;
  };
  const Case aCases[] = {
      {"and dev=1", "Unrecognized line 'and dev=1'\n"},
      {"mode 2", "Unrecognized line 'mode 2'\n"},
      {"where dev=1\nwhere dev=2", "Unrecognized line 'where dev=2'\n"},
      {"where Color = 1", "Unrecognized rules term 'color'\n"},
      {"where 'Color = 1'", "Unrecognized rules term 'color=1'\n"},
      {"where dev=1\nand shade=2 ; comment", "Unrecognized rules term 'shade=2'\n"},
      {"where dev=1\nand serno=99999999999", "Unrecognized rules term 'serno=99999999999'\n"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszRules);
    Engine.ClearRules();
    EXPECT_FALSE(Read(c.pszRules));
    EXPECT_NE(sReadLog.find(c.pszMessage), std::string::npos) << sReadLog;
  }
  // Comments, blank lines and a file that ends inside a rule are fine.
  Engine.ClearRules();
  EXPECT_TRUE(Read("; only a comment\n\n   \nwhere dev=1 ; the hall\n"));
  EXPECT_EQ(Engine.rules.GetCount(), 1u);
  EXPECT_TRUE(Read(""));
}

TEST_F(DeviceRulesTest, AFileThatFailsHalfWayNamesItsLineAndKeepsWhatWasRead) {
  commstest::ScratchDir Dir;
  const std::string sGood = Dir.Write("good.txt", "where dev=1\nmode 2\n");
  const std::string sBad =
      Dir.Write("bad.txt", "; door rule\nwhere dev=5\nmode 3\nwhere colour=1\nmode 4\n");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(Engine.ReadRulesFile(AString(sGood.c_str()), true));
  EXPECT_EQ(Engine.rules.GetCount(), 2u);
  EXPECT_FALSE(Engine.ReadRulesFile(AString(sBad.c_str()), true));
  const std::string sLog = testing::internal::GetCapturedStderr();
  EXPECT_NE(sLog.find("Successfully read device rules file '" + sGood + "'\n"), std::string::npos);
  EXPECT_NE(sLog.find("Failed reading device rules file '" + sBad + "' at line 4\n"),
            std::string::npos)
      << sLog;
  // The old rules were cleared; the lines before the bad one stay and act.
  ASSERT_EQ(Engine.rules.GetCount(), 2u);
  EXPECT_STREQ(static_cast<AString*>(Engine.rules.GetFirst())->pText,
               "where '0 4294967295 5 5 0 0' ");
  EXPECT_EQ(Pass(), (std::map<unsigned, unsigned>{{5, 3}}));

  // A number too large for its word fails its line in the same way, once.
  const std::string sHuge = Dir.Write("huge.txt", "where dev=1\nmode 2\nwhere dev=4294967297\n");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Engine.ReadRulesFile(AString(sHuge.c_str()), true));
  const std::string sHugeLog = testing::internal::GetCapturedStderr();
  EXPECT_EQ(sHugeLog,
            "Unrecognized rules term 'dev=4294967297'\nFailed reading device rules file '" + sHuge +
                "' at line 3\n");
  EXPECT_EQ(Engine.rules.GetCount(), 2u);

  // A file that cannot be opened changes nothing, not even with clearing asked.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Engine.ReadRulesFile(AString((Dir.Path + "/none.txt").c_str()), true));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Unable to open '"), std::string::npos);
  EXPECT_EQ(Engine.rules.GetCount(), 2u);
}

TEST_F(DeviceRulesTest, TheShippedSampleRulesFileReads) {
  testing::internal::CaptureStderr();
  const bool bOk =
      Engine.ReadRulesFile(AString(QM_SHIPPED_DATA_DIR "/device-rules-sample.txt"), true);
  const std::string sLog = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(bOk) << sLog;
  EXPECT_GT(Engine.rules.GetCount(), 0u);
}

TEST_F(DeviceRulesTest, TheShippedSampleWakesTheSoundersOnlyForAFireAlarm) {
  // Units 7 and 8 are a sounder and a sounder strobe, asleep; unit 3 is the device below.
  struct Case {
    const char* pszName;
    uint8_t nType;
    uint8_t nData;
    bool bWakes;
  } const aCases[] = {
      {"smoke detector in alarm", 0x40, 0x01, true},
      {"smoke detector's test button", 0x40, 0x02, false},
      {"heat detector in alarm", 0x41, 0x01, true},
      {"heat detector quiet", 0x41, 0x00, false},
      {"multi-sensor at Normal", 0x42, 0x00, false},
      {"multi-sensor at Warm", 0x42, 0x01, false},
      {"multi-sensor at Hot", 0x42, 0x02, false},
      {"multi-sensor at Fire", 0x42, 0x03, true},
      {"an open door is no fire", 0x20, 0x01, false},
  };
  testing::internal::CaptureStderr();
  const bool bOk =
      Engine.ReadRulesFile(AString(QM_SHIPPED_DATA_DIR "/device-rules-sample.txt"), true);
  const std::string sLog = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(bOk) << sLog;
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    Receiver.SetDevice(7, 0x50, 1);
    Receiver.SetDevice(8, 0x51, 1);
    Receiver.SetDevice(3, c.nType, 1, 0, c.nData);
    AdvanceTestTickCount(60000); // past the hold-back of the last row's broadcast
    const std::map<unsigned, unsigned> Sent = Pass();
    EXPECT_EQ(Sent.count(7), c.bWakes ? 1u : 0u);
    EXPECT_EQ(Sent.count(8), c.bWakes ? 1u : 0u);
    if (c.bWakes) {
      EXPECT_EQ(Sent.at(7) & 3u, 2u); // awake
    }
  }
}

TEST_F(DeviceRulesTest, StoredTermsThatCannotBeReadCountAsSatisfied) {
  uint32_t aRow[RuleRowWords] = {};
  aRow[RuleVarDev] = 4;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(Engine.CheckRuleTerm(aRow, AString("where 'x y' '0 4294967295 4 4 0 0' "), false));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Unable to parse ''x y''\n"),
            std::string::npos);
  EXPECT_FALSE(Engine.CheckRuleTerm(aRow, AString("where not "), false));
  EXPECT_TRUE(Engine.CheckRuleTerm(aRow, AString("and "), false));
  uint32_t aRows[2][30] = {};
  aRows[1][RuleVarDev] = 4;
  EXPECT_FALSE(Engine.CheckRuleTerms(aRows, 2, AString("or '0 4294967295 4 4 0 0' "), false));
  aRows[1][RuleValidWord] = 1;
  EXPECT_TRUE(Engine.CheckRuleTerms(aRows, 2, AString("or '0 4294967295 4 4 0 0' "), false));
}

} // namespace
