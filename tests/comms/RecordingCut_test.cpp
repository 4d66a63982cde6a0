// Recordings cut short: a file that ends anywhere (the recording process killed, the disk
// full) plays back to the same model as the same file cut at its last line feed.  The torn
// last line is never applied in part, the lines before it all are, and the torn line costs
// one diagnostic at most.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "comms/CommsEngine.h"
#include "comms/UnitStatus.h"
#include "tests/comms/CommsTestSupport.h"
#include "tests/comms/EngineHarness.h"
#include "tests/sim/SimScenario.h"

namespace {

using enginetest::PlaceholderReceiver;
using enginetest::SimLink;
using enginetest::TestClocks;

std::string ReadFile(const std::string& sPath) {
  std::ifstream In(sPath, std::ios::binary);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

void WriteFile(const std::string& sPath, const std::string& sData) {
  std::ofstream Out(sPath, std::ios::binary | std::ios::trunc);
  Out << sData;
}

unsigned CountOf(const std::string& sText, const std::string& sPart) {
  unsigned n = 0;
  for (size_t nPos = sText.find(sPart); nPos != std::string::npos;
       nPos = sText.find(sPart, nPos + 1))
    n++;
  return n;
}

void AddPanel(std::vector<std::string>& Out, const char* pszWho, const PanelInfo& Info) {
  std::ostringstream s;
  s << pszWho << " version " << Info.nVersionMajor << "." << Info.nVersionMinor << "."
    << Info.nVersionBuild << " slots " << Info.nDeviceSlots << " frequency " << Info.nFrequency
    << " extended " << Info.bExtended << " expanders " << Info.nExpanders << " word "
    << Info.nExtendedWord << " selected " << Info.nSelectedExpander << " zones";
  for (uint32_t i = 0; i < PanelInfo::ZoneWords; i++)
    s << " " << Info.zoneRanges[i];
  Out.push_back(s.str());
}

// What a playback leaves: every unit's newest record, the engine's panel information and
// the one last reported to the receiver, as lines that show a difference plainly.
struct Played {
  std::vector<std::string> model;
  std::string sLog;
  bool bEnded{false};
};

Played PlayFile(const std::string& sPath) {
  TestClocks Clocks;
  PlaceholderReceiver Receiver;
  CommsEngine Engine(&Receiver, 0);
  Played Result;
  testing::internal::CaptureStderr();
  if (Engine.Connect(AString(sPath.c_str()))) {
    // As fast as playback goes: a few ticks cover the whole file.
    Engine.nPlaybackRate = CommsEngine::MaxPlaybackRate;
    for (int n = 0; n < 1000 && Engine.IsPlaying(); n++) {
      TestClocks::Advance(50);
      Engine.Tick();
    }
  }
  Result.sLog = testing::internal::GetCapturedStderr();
  Result.bEnded = !Engine.IsPlaying();
  for (const auto& Entry : Receiver.newest) {
    const UnitStatus& Status = *Entry.second;
    std::ostringstream s;
    s << "unit " << Entry.first << " kind " << int(Status.kind) << " text '"
      << Status.GetText().pText << "' payload";
    for (uint32_t i = 0; i < UnitStatus::PayloadSize; i++)
      s << " " << int(Status.payload[i]);
    Result.model.push_back(s.str());
  }
  AddPanel(Result.model, "engine", Engine.panelInfo);
  AddPanel(Result.model, "reported", Receiver.lastPanel);
  Engine.SetReceiver(nullptr);
  return Result;
}

// Names only the lines that differ, so that a failure stays readable.
void ExpectSameModel(const std::vector<std::string>& Have, const std::vector<std::string>& Want) {
  EXPECT_EQ(Have.size(), Want.size());
  for (size_t i = 0; i < Have.size() && i < Want.size(); i++)
    EXPECT_EQ(Have[i], Want[i]);
}

// Plays sText cut after nCut bytes and the same text cut at its last line feed before that
// point, and expects the same model of both; the torn line may cost one diagnostic.
void ExpectCutPlaysToItsLastWholeLine(const commstest::ScratchDir& Dir, const std::string& sText,
                                      size_t nCut, std::map<size_t, Played>& Whole) {
  SCOPED_TRACE("cut after " + std::to_string(nCut) + " bytes");
  const std::string sCut = sText.substr(0, nCut);
  const size_t nLastFeed = sCut.rfind('\n');
  const size_t nWhole = nLastFeed == std::string::npos ? 0 : nLastFeed + 1;
  auto it = Whole.find(nWhole);
  if (it == Whole.end()) {
    const std::string sWholePath = Dir.Path + "/whole.txt";
    WriteFile(sWholePath, sText.substr(0, nWhole));
    it = Whole.emplace(nWhole, PlayFile(sWholePath)).first;
    EXPECT_TRUE(it->second.bEnded);
    EXPECT_EQ(CountOf(it->second.sLog, "Skipping line"), 0u) << it->second.sLog;
  }
  const std::string sCutPath = Dir.Path + "/cut.txt";
  WriteFile(sCutPath, sCut);
  const Played Cut = PlayFile(sCutPath);
  EXPECT_TRUE(Cut.bEnded);
  ExpectSameModel(Cut.model, it->second.model);
  const bool bTorn = nWhole < nCut;
  EXPECT_EQ(CountOf(Cut.sLog, "Skipping line"), bTorn ? 1u : 0u) << Cut.sLog;
}

// A spread of places to cut a text: nothing, inside its first line, and for every few lines
// right at the line feed, just after it, just before it and in the middle of the line.
std::vector<size_t> CutOffsets(const std::string& sText, size_t nEvery) {
  std::vector<size_t> Offsets = {0, 1, 3, sText.size() - 1, sText.size()};
  size_t nStart = 0;
  size_t nLine = 0;
  for (size_t nFeed = sText.find('\n'); nFeed != std::string::npos;
       nFeed = sText.find('\n', nFeed + 1), nLine++) {
    if (nLine % nEvery == 0 || nLine < 8) {
      Offsets.push_back(nFeed);
      Offsets.push_back(nFeed + 1);
      Offsets.push_back((nStart + nFeed) / 2);
      if (nFeed > nStart + 2)
        Offsets.push_back(nFeed - 2);
    }
    nStart = nFeed + 1;
  }
  return Offsets;
}

TEST(RecordingCutTest, AShippedDemonstrationCutAnywherePlaysToItsLastWholeLine) {
  ASSERT_TRUE(commstest::LoadShippedDeviceTypes());
  for (const char* pszName : {"quillmardemo-house.txt", "quillmardemo-extended.txt"}) {
    SCOPED_TRACE(pszName);
    const std::string sText = ReadFile(std::string(QM_SHIPPED_DATA_DIR) + "/" + pszName);
    ASSERT_GT(sText.size(), 1000u);
    ASSERT_EQ(sText.back(), '\n');
    commstest::ScratchDir Dir;
    std::map<size_t, Played> Whole;
    for (size_t nCut : CutOffsets(sText, 9))
      ExpectCutPlaysToItsLastWholeLine(Dir, sText, nCut, Whole);
  }
}

// A demonstration saved by an editor that begins the file with a UTF-8 byte-order mark, ends
// its lines with CR LF, or both, plays back to the same model without a diagnostic, also when
// its first line is a panel line that the mark would otherwise hide.
TEST(RecordingCutTest, ADemonstrationSavedWithAByteOrderMarkOrCrLfPlaysTheSame) {
  ASSERT_TRUE(commstest::LoadShippedDeviceTypes());
  const std::string sShipped =
      ReadFile(std::string(QM_SHIPPED_DATA_DIR) + "/quillmardemo-house.txt");
  ASSERT_EQ(sShipped.rfind("#title", 0), 0u);
  commstest::ScratchDir Dir;
  for (const bool bTitle : {true, false}) {
    const std::string sText = bTitle ? sShipped : sShipped.substr(sShipped.find('\n') + 1);
    std::string sCrLf;
    for (char c : sText)
      sCrLf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    WriteFile(Dir.Path + "/plain.txt", sText);
    const Played Plain = PlayFile(Dir.Path + "/plain.txt");
    ASSERT_TRUE(Plain.bEnded);
    const std::string sMark = "\xEF\xBB\xBF";
    for (const std::string& sVariant : {sMark + sText, sCrLf, sMark + sCrLf}) {
      SCOPED_TRACE(std::string(bTitle ? "with" : "without") + " title, " +
                   (sVariant[0] == '\xEF' ? "mark" : "no mark") +
                   (sVariant.find('\r') != std::string::npos ? ", CR LF" : ", LF"));
      WriteFile(Dir.Path + "/variant.txt", sVariant);
      const Played Variant = PlayFile(Dir.Path + "/variant.txt");
      EXPECT_TRUE(Variant.bEnded);
      ExpectSameModel(Variant.model, Plain.model);
      EXPECT_EQ(CountOf(Variant.sLog, "Skipping line"), 0u) << Variant.sLog;
    }
  }
}

// Records the house demonstration from the simulator through the engine into sPath, over
// and over, telling the parent through nReport how far the file has grown.  Never returns.
[[noreturn]] void RecordUntilKilled(const std::string& sPath, int nReport) {
  TestClocks Clocks;
  SimScenario Scenario;
  std::string sError;
  if (!ParseSimScenario(BuiltinSimScenario("house-demo"), &Scenario, &sError))
    _exit(2);
  PlaceholderReceiver Live;
  CommsEngine Engine(&Live, 0);
  SimLink Link(Scenario.sPopulation.c_str());
  if (!Link.Connect(Engine) || !Engine.StartRecording(AString(sPath.c_str())))
    _exit(3);
  for (unsigned nRound = 0; nRound < 1000; nRound++) {
    SimScenarioPlayer Player(Scenario);
    while (!Player.IsDone()) {
      TestClocks::Advance(20);
      Player.Advance(Link.sim, 20);
      Link.Step(20);
      Engine.Tick();
      struct stat Info {};
      if (stat(sPath.c_str(), &Info) == 0) {
        const uint64_t nSize = uint64_t(Info.st_size);
        if (write(nReport, &nSize, sizeof(nSize)) < 0 && errno != EAGAIN)
          _exit(4);
      }
    }
  }
  _exit(0);
}

TEST(RecordingCutTest, ARecordingProcessKilledMidWayLeavesAFileThatPlaysToItsLastWholeLine) {
  ASSERT_TRUE(commstest::LoadShippedDeviceTypes());
  // The settings folder is made here, so that the killed children share it and this
  // process removes it.
  enginetest::UseTestSettings();
  commstest::ScratchDir Dir;
  // Kill points spread over the first session and into the second.
  for (uint64_t nKillAt : {200u, 1500u, 4000u, 7000u, 12000u}) {
    SCOPED_TRACE("killed past " + std::to_string(nKillAt) + " bytes");
    const std::string sPath = Dir.Path + "/killed-" + std::to_string(nKillAt) + ".txt";
    int aPipe[2];
    ASSERT_EQ(pipe(aPipe), 0);
    fflush(nullptr);
    const pid_t nChild = fork();
    ASSERT_GE(nChild, 0);
    if (nChild == 0) {
      close(aPipe[0]);
      fcntl(aPipe[1], F_SETFL, O_NONBLOCK);
      RecordUntilKilled(sPath, aPipe[1]);
    }
    close(aPipe[1]);
    // Reads the child's reports, each wait bounded, until the file is large enough.
    uint64_t nSize = 0;
    for (int n = 0; n < 1000000 && nSize < nKillAt; n++) {
      pollfd Wait{aPipe[0], POLLIN, 0};
      if (poll(&Wait, 1, 5000) <= 0)
        break;
      if (read(aPipe[0], &nSize, sizeof(nSize)) != ssize_t(sizeof(nSize)))
        break;
    }
    kill(nChild, SIGKILL);
    int nStatus = 0;
    ASSERT_EQ(waitpid(nChild, &nStatus, 0), nChild);
    close(aPipe[0]);
    ASSERT_TRUE(WIFSIGNALED(nStatus)) << "the recorder stopped by itself: " << nStatus;
    ASSERT_GE(nSize, nKillAt);

    const std::string sText = ReadFile(sPath);
    ASSERT_GE(sText.size(), nKillAt);
    EXPECT_EQ(sText.compare(0, 12, "0.0 version "), 0);
    std::map<size_t, Played> Whole;
    ExpectCutPlaysToItsLastWholeLine(Dir, sText, sText.size(), Whole);
    // Every unit that a whole line names came back.
    std::set<std::string> Units;
    std::istringstream Lines(sText.substr(0, sText.rfind('\n') + 1));
    std::string sLine;
    while (std::getline(Lines, sLine)) {
      std::istringstream Words(sLine);
      std::string sTime;
      std::string sUnit;
      Words >> sTime >> sUnit;
      if (!sUnit.empty() && sUnit.find_first_not_of("0123456789") == std::string::npos)
        Units.insert(sUnit);
    }
    EXPECT_EQ(Whole.begin()->second.model.size(), Units.size() + 2);
    if (nKillAt > 1000) {
      EXPECT_GT(Units.size(), 5u);
    }
  }
}

} // namespace
