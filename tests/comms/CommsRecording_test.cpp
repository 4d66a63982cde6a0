// Recording and playback: a simulator session recorded through the engine plays back to the
// same model; playback pacing, rates, single steps, script lines and kept lines; bounded
// ticks; bad lines; recordings that must not overwrite the file being played; and the
// demonstration recordings that the program ships.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "comms/CommsEngine.h"
#include "comms/CommsReceiver.h"
#include "comms/UnitStatus.h"
#include "tests/comms/CommsTestSupport.h"
#include "tests/comms/EngineHarness.h"
#include "tests/sim/SimScenario.h"
#include "tests/sim/SimSetup.h"

namespace {

using enginetest::PlaceholderReceiver;
using enginetest::SimLink;
using enginetest::TestClocks;

// The placeholders, and a log of the script lines and playback ends.  Like the main window, it
// starts its model afresh at every panel-information report (another expander selected, a
// playback's panel lines), so that what a recording's lines build on is what the window has.
class ModelReceiver : public PlaceholderReceiver {
public:
  void OnPanelInfo(CommsEngine* pEngine, const PanelInfo* pInfo) override {
    PlaceholderReceiver::OnPanelInfo(pEngine, pInfo);
    Forget();
  }
  int OnScriptCommand(CommsEngine* pEngine, const AString& Line) override {
    (void)pEngine;
    scripts.push_back(std::string(Line.pText) + "@" + std::to_string(GetTickCount() - nStart));
    const std::string sLine = Line.pText;
    if (sLine.rfind("cmd hold", 0) == 0)
      return CommsReceiver::ScriptKeepLine;
    return sLine.rfind("cmd", 0) == 0 ? CommsReceiver::ScriptHandled
                                      : CommsReceiver::ScriptNotHandled;
  }
  void OnPlaybackEnded(CommsEngine* pEngine) override {
    (void)pEngine;
    nEnded++;
  }

  std::vector<std::string> scripts;
  uint32_t nStart{GetTickCount()};
  unsigned nEnded{0};
};

std::string ReadFile(const std::string& sPath) {
  std::ifstream In(sPath);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

unsigned CountOf(const std::string& sText, const std::string& sPart) {
  unsigned n = 0;
  for (size_t nPos = sText.find(sPart); nPos != std::string::npos;
       nPos = sText.find(sPart, nPos + 1))
    n++;
  return n;
}

// Ticks a playback every nStepMs until it ends (or nLimitMs pass); answers the time taken.
uint32_t PlayToEnd(CommsEngine& Engine, uint32_t nStepMs, uint32_t nLimitMs) {
  uint32_t nElapsed = 0;
  while (Engine.IsPlaying() && nElapsed < nLimitMs) {
    TestClocks::Advance(nStepMs);
    nElapsed += nStepMs;
    Engine.Tick();
  }
  return nElapsed;
}

// The simulator's built-in population with its device types mapped onto those of the
// shipped device table, so that every unit of a recording shows as what its text says.
std::string ShippedTypesPopulation(const std::string& sName) {
  static const std::pair<const char*, const char*> aTypes[] = {{"0x1E", "0x10"}, {"0x30", "0x40"},
                                                               {"0x50", "0x60"}, {"0x60", "0x50"},
                                                               {"0x31", "0x22"}, {"0x22", "0x31"}};
  std::istringstream In(BuiltinSimPopulation(sName));
  std::string sOut;
  std::string sLine;
  while (std::getline(In, sLine)) {
    const size_t nType = sLine.find(" type 0x");
    if (nType != std::string::npos) {
      const std::string sCode = sLine.substr(nType + 6, 4);
      for (const auto& Map : aTypes)
        if (sCode == Map.first)
          sLine.replace(nType + 6, 4, Map.second);
      // Doors, gates and exits are door contacts; windows stay window contacts.
      if (sCode == "0x21" && sLine.find("window") == std::string::npos)
        sLine.replace(nType + 6, 4, "0x20");
    }
    sOut += sLine + "\n";
  }
  return sOut;
}

struct Session {
  const char* pszScenario;
  // Expander selections made during the session: (ms from the start, expander).
  std::vector<std::pair<uint32_t, unsigned>> selections;
  // The recording starts this many ms into the session.
  uint32_t nRecordFromMs{0};
  // The wall clock set forward or back during the session: (ms from the start, ms).
  std::vector<std::pair<uint32_t, int64_t>> clockJumps{};
};

// Runs a built-in scenario on the simulator with the engine connected and recording into
// sPath; the live model stays in Live and the engine's last panel information in Panel.
void RecordSession(const Session& s, const std::string& sPath, ModelReceiver& Live,
                   PanelInfo& Panel) {
  SimScenario Scenario;
  std::string sError;
  ASSERT_TRUE(ParseSimScenario(BuiltinSimScenario(s.pszScenario), &Scenario, &sError)) << sError;
  SimSetup Setup;
  ASSERT_TRUE(ParseSimSetup(ShippedTypesPopulation(Scenario.sPopulation), &Setup, &sError))
      << sError;
  CommsEngine Engine(&Live, 0);
  SimLink Link(Setup);
  SimScenarioPlayer Player(Scenario);
  ASSERT_TRUE(Link.Connect(Engine));
  bool bRecording = false;
  size_t nNextSelection = 0;
  size_t nNextJump = 0;
  while (!Player.IsDone()) {
    if (nNextJump < s.clockJumps.size() && Player.ElapsedMs() >= s.clockJumps[nNextJump].first)
      AdvanceTestCalendarTime(s.clockJumps[nNextJump++].second);
    if (!bRecording && Player.ElapsedMs() >= s.nRecordFromMs) {
      ASSERT_TRUE(Engine.StartRecording(AString(sPath.c_str())));
      EXPECT_FALSE(Engine.StartRecording(AString(sPath.c_str())));
      bRecording = true;
    }
    TestClocks::Advance(20);
    Player.Advance(Link.sim, 20);
    Link.Step(20);
    Engine.Tick();
    if (nNextSelection < s.selections.size() &&
        Player.ElapsedMs() >= s.selections[nNextSelection].first) {
      EXPECT_TRUE(Engine.SelectExpander(s.selections[nNextSelection].second));
      nNextSelection++;
    }
  }
  ASSERT_TRUE(Engine.IsConnected());
  Panel.Copy(Engine.panelInfo);
  Engine.SetReceiver(nullptr);
}

void ExpectSamePanel(const PanelInfo& Have, const PanelInfo& Want) {
  EXPECT_EQ(Have.nVersionMajor, Want.nVersionMajor);
  EXPECT_EQ(Have.nVersionMinor, Want.nVersionMinor);
  EXPECT_EQ(Have.nVersionBuild, Want.nVersionBuild);
  EXPECT_EQ(Have.nDeviceSlots, Want.nDeviceSlots);
  EXPECT_EQ(Have.nFrequency, Want.nFrequency);
  EXPECT_EQ(Have.bExtended, Want.bExtended);
  EXPECT_EQ(Have.nExpanders, Want.nExpanders);
  EXPECT_EQ(Have.nSelectedExpander, Want.nSelectedExpander);
  for (uint32_t i = 0; i < PanelInfo::ZoneWords; i++)
    EXPECT_EQ(Have.zoneRanges[i], Want.zoneRanges[i]) << "zone word " << i;
}

// Plays the recording at sPath to its end into Played; every unit of the live model comes
// back with the same payload.
void ExpectPlaysBackTo(const std::string& sPath, const ModelReceiver& Live, ModelReceiver& Played,
                       PanelInfo& PlayedPanel) {
  CommsEngine Engine(&Played, 0);
  ASSERT_TRUE(Engine.Connect(AString(sPath.c_str())));
  PlayToEnd(Engine, 50, 400000);
  EXPECT_FALSE(Engine.IsPlaying());
  EXPECT_EQ(Played.nEnded, 0u);
  for (const auto& Entry : Live.newest) {
    SCOPED_TRACE("unit " + std::to_string(Entry.first));
    const UnitStatus* pWant = Entry.second;
    const UnitStatus* pHave = Played.GetNewestStatus(Entry.first);
    ASSERT_NE(pHave, nullptr);
    EXPECT_EQ(pHave->kind, pWant->kind);
    EXPECT_EQ(std::vector<uint8_t>(pHave->payload, pHave->payload + UnitStatus::PayloadSize),
              std::vector<uint8_t>(pWant->payload, pWant->payload + UnitStatus::PayloadSize));
  }
  PlayedPanel.Copy(Engine.panelInfo);
  Engine.SetReceiver(nullptr);
}

const Session kHouseSession{"house-demo", {}};
const Session kExtendedSession{"extended-demo", {{47000, 1}, {77000, 0}}};
// The wall clock set three hours on, then five hours back, while recording: the line times
// stay the time that really passed between the lines.
const Session kHouseClockSetSession{
    "house-demo", {}, 0, {{30000, 3 * 3600000LL}, {90000, -5 * 3600000LL}}};
const Session kExtendedClockSetSession{"extended-demo",
                                       {{47000, 1}, {77000, 0}},
                                       0,
                                       {{20000, -2 * 3600000LL}, {60000, 26 * 3600000LL}}};

TEST(CommsRecordingTest, ARecordedSessionPlaysBackToTheSameModel) {
  ASSERT_TRUE(commstest::LoadShippedDeviceTypes());
  for (const Session* pSession :
       {&kHouseSession, &kExtendedSession, &kHouseClockSetSession, &kExtendedClockSetSession}) {
    SCOPED_TRACE(std::string(pSession->pszScenario) +
                 (pSession->clockJumps.empty() ? "" : ", wall clock set while recording"));
    TestClocks Clocks;
    commstest::ScratchDir Dir;
    const std::string sPath = Dir.Path + "/session.txt";
    ModelReceiver Live;
    PanelInfo LivePanel;
    RecordSession(*pSession, sPath, Live, LivePanel);
    ASSERT_GT(Live.nStatusCount, 20u);

    // The file: the panel lines first, then lines whose time words add up to the session.
    const std::string sText = ReadFile(sPath);
    std::istringstream Lines(sText);
    std::string sLine;
    double dTotal = 0.0;
    unsigned nLines = 0;
    while (std::getline(Lines, sLine)) {
      std::istringstream Words(sLine);
      double dTime = -1.0;
      std::string sKey;
      Words >> dTime >> sKey;
      ASSERT_GE(dTime, 0.0) << sLine;
      if (nLines < 3) {
        const char* apszHead[] = {"version", "pladus", "zonelist"};
        EXPECT_EQ(sKey, apszHead[nLines]);
      }
      dTotal += dTime;
      nLines++;
    }
    // They end with the last change, which comes a little before the end of the session.
    const double dSession = pSession->pszScenario == std::string("house-demo") ? 175.0 : 110.0;
    EXPECT_LE(dTotal, dSession + 0.5);
    EXPECT_GE(dTotal, dSession - 30.0);

    ModelReceiver Played;
    PanelInfo PlayedPanel;
    ExpectPlaysBackTo(sPath, Live, Played, PlayedPanel);
    ExpectSamePanel(PlayedPanel, LivePanel);
  }
}

// A recording begun when the panel has long been read holds only changes from then on; it
// starts with what was known of each unit, so that its playback ends in the same picture.
TEST(CommsRecordingTest, ARecordingBegunMidSessionPlaysBackToTheWholeModel) {
  ASSERT_TRUE(commstest::LoadShippedDeviceTypes());
  TestClocks Clocks;
  commstest::ScratchDir Dir;
  const std::string sPath = Dir.Path + "/late.txt";
  ModelReceiver Live;
  PanelInfo LivePanel;
  const Session Late{"house-demo", {}, 120000};
  RecordSession(Late, sPath, Live, LivePanel);
  ASSERT_GT(Live.newest.size(), 10u);
  // It opens at once, not after the two minutes the session ran before it.
  EXPECT_EQ(ReadFile(sPath).rfind("0.0 version ", 0), 0u) << ReadFile(sPath).substr(0, 40);
  ModelReceiver Played;
  PanelInfo PlayedPanel;
  ExpectPlaysBackTo(sPath, Live, Played, PlayedPanel);
  ExpectSamePanel(PlayedPanel, LivePanel);
}

// The demonstration recordings that the program ships: each is a recorded simulator session
// under its title, ending on a "wait" line that holds its last picture on the screen.
struct Demonstration {
  const char* pszFile;
  const char* pszTitle;
  const Session* pSession;
};
const Demonstration kDemonstrations[] = {
    {"quillmardemo-house.txt", "A house on a plain panel: doors, a smoke alarm and a walk test",
     &kHouseSession},
    {"quillmardemo-extended.txt", "An extended panel: keyfobs and a second expander",
     &kExtendedSession},
};

std::string DemonstrationText(const Demonstration& d) {
  TestClocks Clocks;
  commstest::ScratchDir Dir;
  const std::string sRaw = Dir.Path + "/raw.txt";
  ModelReceiver Live;
  PanelInfo Panel;
  RecordSession(*d.pSession, sRaw, Live, Panel);
  return std::string("#title ") + d.pszTitle + "\n" + ReadFile(sRaw) +
         "# The last picture stays on screen until the user disconnects.\n1.000 wait\n";
}

// Writes the demonstration recordings into data/.  Run it by hand
// (--gtest_also_run_disabled_tests) after a change to the simulator's demo scenarios or
// populations, then read the files through once.
TEST(CommsRecordingTest, DISABLED_WriteDemonstrationRecordings) {
  ASSERT_TRUE(commstest::LoadShippedDeviceTypes());
  for (const Demonstration& d : kDemonstrations) {
    std::ofstream Out(std::string(QM_SHIPPED_DATA_DIR) + "/" + d.pszFile);
    Out << DemonstrationText(d);
  }
}

// The shipped files are what the writer above makes of the simulator as it stands, so that
// writing them again changes nothing a user sees (among it the zone words, counted from 0 as a
// panel sends them).
TEST(CommsRecordingTest, TheShippedDemonstrationsAreWhatTheSimulatorRecords) {
  ASSERT_TRUE(commstest::LoadShippedDeviceTypes());
  for (const Demonstration& d : kDemonstrations) {
    SCOPED_TRACE(d.pszFile);
    EXPECT_EQ(ReadFile(std::string(QM_SHIPPED_DATA_DIR) + "/" + d.pszFile), DemonstrationText(d))
        << "write them again with --gtest_also_run_disabled_tests "
           "--gtest_filter='*WriteDemonstrationRecordings'";
  }
}

TEST(CommsRecordingTest, TheShippedDemonstrationsPlayBackCleanly) {
  ASSERT_TRUE(commstest::LoadShippedDeviceTypes());
  std::vector<std::string> Files;
  if (DIR* pDir = opendir(QM_SHIPPED_DATA_DIR)) {
    while (dirent* pEntry = readdir(pDir)) {
      const std::string sName = pEntry->d_name;
      if (sName.rfind("quillmardemo", 0) == 0 && sName.size() > 4 &&
          sName.compare(sName.size() - 4, 4, ".txt") == 0)
        Files.push_back(std::string(QM_SHIPPED_DATA_DIR) + "/" + sName);
    }
    closedir(pDir);
  }
  ASSERT_GE(Files.size(), 2u);
  for (const std::string& sFile : Files) {
    SCOPED_TRACE(sFile);
    EXPECT_EQ(ReadFile(sFile).rfind("#title", 0), 0u);
    TestClocks Clocks;
    ModelReceiver Played;
    CommsEngine Engine(&Played, 0);
    ASSERT_TRUE(Engine.Connect(AString(sFile.c_str())));
    testing::internal::CaptureStderr();
    PlayToEnd(Engine, 50, 600000);
    const std::string sLog = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(Engine.IsPlaying());
    EXPECT_EQ(sLog.find("Skipping line"), std::string::npos) << sLog;
    EXPECT_NE(Engine.panelInfo.nVersionMajor, 0u);
    unsigned nLearnt = 0;
    for (const auto& Entry : Played.newest)
      nLearnt += Entry.second->IsLearnt();
    EXPECT_GE(nLearnt, 10u);
    Engine.SetReceiver(nullptr);
  }
}

class PlaybackTest : public ::testing::Test {
protected:
  std::string Write(const char* pszText) {
    return Dir.Write(("play" + std::to_string(nFiles++) + ".txt").c_str(), pszText);
  }
  bool Connect(const std::string& sPath, bool bSingleStep = false) {
    Receiver.nStart = GetTickCount();
    return Engine.Connect(AString(sPath.c_str()), bSingleStep);
  }
  void TearDown() override { Engine.SetReceiver(nullptr); }

  TestClocks Clocks;
  commstest::ScratchDir Dir;
  ModelReceiver Receiver;
  CommsEngine Engine{&Receiver, 0};
  unsigned nFiles{0};
};

TEST_F(PlaybackTest, LinesKeepTheirRecordedSpacingAtThePlaybackRate) {
  const std::string sPath = Write("#title pacing\n"
                                  "1.0 cmd a\n"
                                  "# a comment waits for nothing\n"
                                  "2.5 17 text \"Seventeen\"\n"
                                  "0 playbackrate 2\n"
                                  "2.0 cmd c\n"
                                  "0.5 restart\n");
  ASSERT_TRUE(Connect(sPath));
  // The restart line waits, rewinds, and the file plays again with the times continuing.
  for (int n = 0; n < 100 && Receiver.scripts.size() < 4; n++)
    PlayToEnd(Engine, 100, 100);
  ASSERT_TRUE(Engine.IsPlaying());
  EXPECT_EQ(Receiver.scripts, (std::vector<std::string>{"cmd a@1000", "17 text \"Seventeen\"@3500",
                                                        "cmd c@4500", "cmd a@5300"}));
  ASSERT_NE(Receiver.GetNewestStatus(17), nullptr);
  EXPECT_STREQ(Receiver.GetNewestStatus(17)->GetText().pText, "Seventeen");
  EXPECT_EQ(Engine.nPlaybackRate, 2000u);
}

TEST_F(PlaybackTest, APlainPanelsKeyfobPlaysBackInItsDeviceSlot) {
  ASSERT_TRUE(commstest::LoadShippedDeviceTypes());
  // A plain panel reports a keyfob from device slot 11; the recording says so against the
  // placeholder device that the slot held until then.
  UnitStatus* pPlaceholder = Receiver.GetNewestStatus(11);
  ASSERT_NE(pPlaceholder, nullptr);
  uint8_t aPayload[UnitStatus::PayloadSize] = {};
  std::memcpy(aPayload, UnitStatus::DefaultPayload(UnitStatus::KindKeyfob),
              UnitStatus::PayloadLength(UnitStatus::KindKeyfob));
  const uint8_t aHead[] = {11, 0x70, 0x00, 0x10, 0x01};
  std::memcpy(aPayload, aHead, sizeof(aHead));
  aPayload[16] = 0x01;
  const UnitStatus Live(UnitStatus::KindKeyfob, nullptr, pPlaceholder->time, aPayload,
                        UnitStatus::PayloadLength(UnitStatus::KindKeyfob));
  ADateTime Clock = Live.time;
  const AString Line = UnitStatus::FormatLine(Clock, pPlaceholder, Live);
  ASSERT_TRUE(Connect(Write((std::string(Line.pText) + "\n").c_str())));
  PlayToEnd(Engine, 50, 5000);

  const UnitStatus* pPlayed = Receiver.GetNewestStatus(11);
  ASSERT_NE(pPlayed, nullptr);
  EXPECT_EQ(pPlayed->kind, UnitStatus::KindKeyfob) << Line.pText;
  EXPECT_EQ(std::vector<uint8_t>(pPlayed->payload, pPlayed->payload + UnitStatus::PayloadSize),
            std::vector<uint8_t>(Live.payload, Live.payload + UnitStatus::PayloadSize));
}

TEST_F(PlaybackTest, SingleStepPlaysOneLinePerTick) {
  ASSERT_TRUE(Connect(Write("5 cmd a\n100 cmd b\n0.5 cmd c\n"), true));
  const std::vector<size_t> Want = {0, 1, 2, 3};
  for (size_t nTick = 0; nTick < Want.size(); nTick++) {
    TestClocks::Advance(10);
    Engine.Tick();
    EXPECT_EQ(Receiver.scripts.size(), Want[nTick]) << "tick " << nTick;
  }
  EXPECT_FALSE(Engine.IsPlaying());
}

TEST_F(PlaybackTest, AKeptLineWaitsUntilTheReceiverMovesOn) {
  ASSERT_TRUE(Connect(Write("0 cmd hold\n1.0 cmd after\n")));
  PlayToEnd(Engine, 100, 500);
  EXPECT_EQ(Receiver.scripts.size(), 5u);
  EXPECT_EQ(Receiver.scripts.back(), "cmd hold@500");
  // The following line waits its own delay from now.
  Engine.NextPlaybackLine();
  PlayToEnd(Engine, 100, 1000);
  EXPECT_EQ(Receiver.scripts.back(), "cmd after@1500");
  EXPECT_EQ(Receiver.nEnded, 0u);
  // The end of the file reached by the tick ends the playback quietly; past it, asking for
  // the next line reports the end.
  EXPECT_FALSE(Engine.IsPlaying());
  Engine.NextPlaybackLine();
  EXPECT_EQ(Receiver.nEnded, 1u);
}

uint32_t g_nCallingTick = 0;
uint32_t CallingTick(void*) {
  return g_nCallingTick++;
}

TEST_F(PlaybackTest, ATickPlaysABoundedNumberOfLines) {
  std::string sLines;
  for (uint32_t i = 0; i < 3 * CommsEngine::MaxPlaybackLinesPerTick + 10; i++)
    sLines += "0 cmd ping\n";
  ASSERT_TRUE(Connect(Write(sLines.c_str())));
  TestClocks::Advance(50);
  Engine.Tick();
  EXPECT_TRUE(Engine.IsPlaying());
  const size_t nFirst = Receiver.scripts.size();
  EXPECT_GT(nFirst, 0u);
  EXPECT_LE(nFirst, size_t(CommsEngine::MaxPlaybackLinesPerTick));
  TestClocks::Advance(50);
  Engine.Tick();
  EXPECT_GT(Receiver.scripts.size(), nFirst);

  // A tick also stops once its time is up: this clock moves on at every look.
  Receiver.scripts.clear();
  g_nCallingTick = 1000;
  SetTickSource(CallingTick, nullptr);
  Engine.Tick();
  SetTestTickCount(5000000u);
  EXPECT_GT(Receiver.scripts.size(), 0u);
  EXPECT_LE(Receiver.scripts.size(), CommsEngine::MaxPlaybackTickMs);
}

// A file that starts again at its end plays once a tick at most: a loop of lines that take no
// time costs each tick what its file does, not the most lines a tick may play.
TEST_F(PlaybackTest, ARestartLoopPlaysOnceATick) {
  ASSERT_TRUE(Connect(Write("0 cmd ping\n0 cmd pong\n0 restart\n")));
  for (size_t nTick = 1; nTick <= 3; nTick++) {
    TestClocks::Advance(50);
    Engine.Tick();
    EXPECT_EQ(Receiver.scripts.size(), 2 * nTick);
  }
  EXPECT_TRUE(Engine.IsPlaying());
  EXPECT_EQ(Receiver.scripts.back(), "cmd pong@150");
}

TEST_F(PlaybackTest, TimeWordsAndRatesAreHeldToTheirBounds) {
  struct TimeCase {
    const char* pszLine;
    uint64_t nMs;
  };
  const TimeCase aTimes[] = {
      {"2.5 17", 2500},   {"0.0005 1", 1},
      {"0.0004 1", 0},    {"-5 cmd", 0},
      {"abc cmd", 0},     {"", 0},
      {"$10 cmd", 16000}, {"1e30 cmd", CommsEngine::MaxPlaybackLineMs},
      {"\"2\" cmd", 0},
  };
  for (const TimeCase& c : aTimes) {
    SCOPED_TRACE(c.pszLine);
    Engine.currentLine = c.pszLine;
    EXPECT_EQ(Engine.PlaybackLineMs(), c.nMs);
    EXPECT_EQ(Engine.PlaybackLineTime().GetTotalMilliseconds(), c.nMs);
  }
  struct RateCase {
    const char* pszWord;
    uint32_t nRate;
  };
  const RateCase aRates[] = {
      {"2", 2000}, {"-0.5", 500}, {"0", 0}, {"1e12", CommsEngine::MaxPlaybackRate}, {"fast", 0}};
  for (const RateCase& c : aRates) {
    SCOPED_TRACE(c.pszWord);
    Engine.Close();
    ASSERT_TRUE(Connect(Write(("0 playbackrate " + std::string(c.pszWord) + "\n").c_str()), true));
    TestClocks::Advance(10);
    Engine.Tick();
    TestClocks::Advance(10);
    Engine.Tick();
    EXPECT_EQ(Engine.nPlaybackRate, c.nRate);
  }
}

TEST_F(PlaybackTest, BadLinesAreSkippedWithOneMessageEach) {
  ASSERT_TRUE(commstest::LoadShippedDeviceTypes());
  ASSERT_TRUE(Connect(Write("0.0 version 1 4 2 32 1\n"
                            "0.0 pladus 0 0 0 0\n"
                            "soon 5 mode 2\n"
                            "0 99 mode 2\n"
                            "0.5 3 devtype 0x21 serno 77 mode 2\n"
                            "0 expander 1\n"
                            "0 50 serno 16777215 devtype 0xff text \"\"\n"
                            "0.1 4 mode 9\n"
                            "0.1 4 mode 1")));
  testing::internal::CaptureStderr();
  PlayToEnd(Engine, 50, 5000);
  const std::string sLog = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(Engine.IsPlaying());
  EXPECT_EQ(CountOf(sLog, "Skipping line"), 3u) << sLog;
  EXPECT_NE(sLog.find("Skipping line 3 of the playback file"), std::string::npos) << sLog;
  EXPECT_NE(sLog.find("Skipping line 4 of the playback file: no unit 99"), std::string::npos);
  // A last line without its line feed was cut off in the writing: it is not played.
  EXPECT_NE(sLog.find("Skipping line 9 of the playback file: it ends without a line feed"),
            std::string::npos)
      << sLog;
  EXPECT_EQ(Engine.panelInfo.nVersionMinor, 4u);
  // Good lines around the bad ones still play; a line nobody takes whose second word is no
  // number is read for the system.
  ASSERT_NE(Receiver.GetNewestStatus(3), nullptr);
  EXPECT_EQ(Receiver.GetNewestStatus(3)->payload[6], 2);
  EXPECT_EQ(Receiver.GetNewestStatus(3)->GetSerialNumber(), 77u);
  EXPECT_EQ(Receiver.GetNewestStatus(4)->payload[6], 9);
  EXPECT_EQ(Receiver.Count("status 0"), 1u);
  // A keyfob slot without a keyfob stays a keyfob record, whatever its type says.
  ASSERT_NE(Receiver.GetNewestStatus(50), nullptr);
  EXPECT_TRUE(Receiver.GetNewestStatus(50)->IsKeyfob());
  EXPECT_TRUE(Receiver.GetNewestStatus(0)->IsSystem());
  EXPECT_EQ(Receiver.Count("status 5"), 0u);
  EXPECT_EQ(Receiver.nEnded, 0u);
}

TEST_F(PlaybackTest, TheFileBeingPlayedIsNeverOpenedForRecording) {
  const char* pszText = "1 cmd a\n1 cmd b\n";
  const std::string sPath = Write(pszText);
  const std::string sLink = Dir.Path + "/link.txt";
  ASSERT_EQ(symlink(sPath.c_str(), sLink.c_str()), 0);
  {
    // A recording file setting that names the playback file is refused at connect.
    enginetest::ScopedSetting RecFile(false, "recfile", sLink.c_str());
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Connect(sPath));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(Engine.IsRecording());
  }
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Engine.StartRecording(AString(sPath.c_str())));
  EXPECT_FALSE(Engine.StartRecording(AString(sLink.c_str())));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("it is the file being played back"),
            std::string::npos);
  PlayToEnd(Engine, 100, 5000);
  EXPECT_EQ(Receiver.scripts.size(), 2u);
  EXPECT_EQ(ReadFile(sPath), pszText);

  // Another file records while playing, with the panel lines at its head.
  Engine.Close();
  ASSERT_TRUE(Connect(sPath));
  const std::string sRecording = Dir.Path + "/recording.txt";
  EXPECT_TRUE(Engine.StartRecording(AString(sRecording.c_str())));
  EXPECT_TRUE(Engine.IsRecording());
  EXPECT_EQ(ReadFile(sRecording).find("0.0 version 0 0 0 32 0\n"), 0u) << ReadFile(sRecording);
}

// A write that fails ends the recording at once, with one diagnostic, so that the caption
// stops: on a full device the header fails, through a pipe whose reader has gone a later line.
TEST_F(PlaybackTest, AFailedWriteEndsTheRecordingAndSaysSoOnce) {
  const std::string sPath = Write("1 cmd a\n");
  ASSERT_TRUE(Connect(sPath));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Engine.StartRecording(AString("/dev/full")));
  EXPECT_FALSE(Engine.IsRecording());
  std::string sLog = testing::internal::GetCapturedStderr();
  EXPECT_NE(sLog.find("Recording to '/dev/full' stopped"), std::string::npos) << sLog;
  EXPECT_EQ(Engine.TakeRecordingError(), ENOSPC); // for the window to tell, once
  EXPECT_EQ(Engine.TakeRecordingError(), 0);

  const std::string sFifo = Dir.Path + "/fifo";
  ASSERT_EQ(mkfifo(sFifo.c_str(), 0600), 0);
  const int nReader = open(sFifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(nReader, 0);
  ASSERT_TRUE(Engine.StartRecording(AString(sFifo.c_str())));
  char aHead[256] = {};
  EXPECT_GT(read(nReader, aHead, sizeof(aHead) - 1), 0);
  EXPECT_EQ(std::string(aHead).find("0.0 version"), 0u) << aHead; // what was written arrived
  close(nReader);
  testing::internal::CaptureStderr();
  for (int n = 0; n < 3; n++)
    Engine.NotifyPanelInfo();
  sLog = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(Engine.IsRecording());
  size_t nSaid = 0;
  for (size_t p = sLog.find("stopped"); p != std::string::npos; p = sLog.find("stopped", p + 1))
    nSaid++;
  EXPECT_EQ(nSaid, 1u) << sLog;
  EXPECT_EQ(Engine.TakeRecordingError(), EPIPE);
}

// A recording that can't be opened says why; a FIFO nothing reads is one of them, refused at
// once rather than holding the window until a reader comes.
TEST_F(PlaybackTest, ARecordingThatCannotBeOpenedSaysWhyWithoutWaiting) {
  ASSERT_TRUE(Connect(Write("1 cmd a\n")));
  const std::string sFifo = Dir.Path + "/unread-fifo";
  ASSERT_EQ(mkfifo(sFifo.c_str(), 0600), 0);
  struct Case {
    std::string sPath;
    int nError;
  } const aCases[] = {
      {sFifo, ENXIO},
      {Dir.Path + "/no-such-folder/recording.txt", ENOENT},
      {Dir.Path, EISDIR},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.sPath);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Engine.StartRecording(AString(c.sPath.c_str())));
    const std::string sLog = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(Engine.IsRecording());
    EXPECT_EQ(Engine.TakeRecordingError(), c.nError);
    EXPECT_NE(sLog.find("not started"), std::string::npos) << sLog;
  }
}

// A line longer than any the engine writes is skipped with one message, whatever it holds,
// so that no line of a file can hold a playback tick past its time; the lines around it play.
// However long the line is, only what the skip needs of it is held in memory.
TEST_F(PlaybackTest, AnOverlongLineIsSkipped) {
  const std::string sJustOver(CommsEngine::MaxPlaybackLineLength, 'x');
  const std::string sHuge(8u << 20, 'x');
  const std::string sText =
      "0 cmd a\n0 cmd " + sJustOver + "\n0 cmd b\n0 cmd " + sHuge + "\n0 cmd c\n";
  ASSERT_TRUE(Connect(Write(sText.c_str())));
  testing::internal::CaptureStderr();
  PlayToEnd(Engine, 100, 5000);
  const std::string sLog = testing::internal::GetCapturedStderr();
  ASSERT_EQ(Receiver.scripts.size(), 3u);
  EXPECT_EQ(Receiver.scripts[0].find("cmd a@"), 0u);
  EXPECT_EQ(Receiver.scripts[1].find("cmd b@"), 0u);
  EXPECT_EQ(Receiver.scripts[2].find("cmd c@"), 0u);
  for (const char* pszSaid : {"Skipping line 2 of the playback file: it is 65542 bytes long",
                              "Skipping line 4 of the playback file: it is 8388614 bytes long"})
    EXPECT_NE(sLog.find(pszSaid), std::string::npos) << pszSaid << "\n" << sLog.substr(0, 300);
  EXPECT_LE(Engine.playbackLineBytes.capacity(), 2u * (CommsEngine::MaxPlaybackLineLength + 1));
}

// Only a regular file plays: a FIFO (here with a writer that never writes) would hold the
// owner's thread in its first read, a device such as /dev/zero never ends, and a folder has no
// lines.  Each is refused at once with one message naming it.
TEST_F(PlaybackTest, OnlyARegularFileIsPlayed) {
  const commstest::IdleFifo Fifo(Dir.Path + "/fifo.txt");
  ASSERT_TRUE(Fifo.IsOpen());
  for (const std::string& sPath : {Fifo.Path, std::string("/dev/zero"), Dir.Path}) {
    SCOPED_TRACE(sPath);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Connect(sPath));
    const std::string sLog = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(Engine.IsPlaying());
    EXPECT_NE(sLog.find("Not reading '" + sPath + "': it is not a regular file"), std::string::npos)
        << sLog;
  }
  EXPECT_TRUE(Connect(Write("0 cmd a\n")));
}

// A line that goes on for many reads (a file of NUL bytes, or one endless line of text) is
// read a bounded piece per tick, so the owner's thread gets its turn between the pieces;
// the line is then skipped or, holding nothing, passed over, and the lines after it play.
TEST_F(PlaybackTest, AnEndlessLineIsReadAPiecePerTick) {
  const size_t nEndless = 4 * CommsEngine::MaxPlaybackReadBytes + 5;
  for (const char c : {'x', '\0'}) {
    SCOPED_TRACE(c == 0 ? "NUL bytes" : "text");
    const std::string sLine = (c != 0 ? "0 cmd " : "") + std::string(nEndless, c);
    const std::string sText = "0 cmd a\n" + sLine + "\n0 cmd b\n";
    const std::string sPath = Dir.Path + "/endless.txt";
    std::ofstream(sPath, std::ios::binary | std::ios::trunc) << sText;
    Receiver.scripts.clear();
    ASSERT_TRUE(Connect(sPath));
    testing::internal::CaptureStderr();
    long nBefore = 0;
    unsigned nTicks = 0;
    while (Engine.IsPlaying() && nTicks < 100) {
      TestClocks::Advance(50);
      Engine.Tick();
      nTicks++;
      FILE* pFile = Engine.playbackFile.GetFile();
      if (pFile == nullptr)
        break;
      const long nAt = ftell(pFile);
      EXPECT_LE(uint64_t(nAt - nBefore), 2 * CommsEngine::MaxPlaybackReadBytes)
          << "tick " << nTicks;
      nBefore = nAt;
    }
    const std::string sLog = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(Engine.IsPlaying());
    EXPECT_GE(nTicks, 4u);
    ASSERT_EQ(Receiver.scripts.size(), 2u);
    EXPECT_EQ(Receiver.scripts[0].find("cmd a@"), 0u);
    EXPECT_EQ(Receiver.scripts[1].find("cmd b@"), 0u);
    if (c != 0) {
      EXPECT_NE(sLog.find("Skipping line 2 of the playback file: it is " +
                          std::to_string(sLine.size()) + " bytes long"),
                std::string::npos)
          << sLog.substr(0, 300);
    }
    Engine.Close();
  }
}

} // namespace
