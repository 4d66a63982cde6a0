#include "comms/BremmStateMachine.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "comms/DeviceTypeTable.h"
#include "comms/UnitStatus.h"
#include "lib/DateTime.h"
#include "lib/SettingsFile.h"
#include "lib/misc.h"
#include "tests/ScratchHome.h"

namespace {

// The loading-bay device type of the shipped files.
constexpr uint8_t BayType = 0x58;
constexpr uint32_t BayUnit = 7;

std::string ReadFile(const std::string& sPath) {
  std::ifstream In(sPath, std::ios::binary);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

// Machines made through a registry of their own that has read the shipped state-machines
// file, fed with records of one bay device; the log goes to a temporary home.
class BremmTest : public testing::Test {
protected:
  static void SetUpTestSuite() {
    pHome = new TestHome;
    ASSERT_TRUE(DeviceTypeTable::LoadFiles(AString(QM_SHIPPED_DATA_DIR "/devices.txt")));
  }
  static void TearDownTestSuite() {
    delete pHome;
    pHome = nullptr;
  }

  void SetUp() override {
    // The log is named after the day the first machine opens it.
    SetTestCalendarTime(ADateTimeMs(2026, 12, 15, 7, 59, 0));
    BremmStateMachine::CloseLog();
    LogPath =
        CatPath(GetUserDocumentsDirectory(), AString("Bremm-") + ADateTime().Format("%Y-%M-%D.csv"))
            .pText;
    remove(LogPath.c_str());
    testing::internal::CaptureStderr();
    Registry.AddRegisteringFunction(BremmStateMachine::Register);
    Registry.ReadFileFrom(AString(QM_SHIPPED_DATA_DIR "/state-machines.txt"));
    testing::internal::GetCapturedStderr();
  }
  void TearDown() override {
    Last.reset();
    BremmStateMachine::CloseLog();
    remove(LogPath.c_str());
    ClearTestCalendarTime();
  }

  // Milliseconds since 1970 of a UTC calendar time, for the test clock.
  static int64_t ADateTimeMs(unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi,
                             unsigned s) {
    ADateTime t;
    t.Set(d, mo, y, h, mi, s);
    return int64_t(t.GetTotalMilliseconds()) + int64_t(ADateTime::SecondsFrom1970) * 1000;
  }

  // A record of the bay device at 08:00:00 + nSeconds with the given data bits, attached to
  // its machine the way the engine attaches it.  The newest record is held, as the main
  // window holds a unit's records, so the machine lives on.
  BremmStateMachine* Feed(uint32_t nSeconds, uint8_t nData) {
    uint8_t aPayload[UnitStatus::DevicePayloadLength] = {};
    aPayload[0] = BayUnit;
    aPayload[1] = BayType;
    aPayload[2] = 0x00;
    aPayload[3] = 0x12;
    aPayload[4] = 0x34;
    aPayload[12] = UnitStatus::FullPollTimer;
    aPayload[14] = nData;
    ADateTime Time;
    Time.Set(15, 12, 2026, 8, 0, 0);
    Time.AddMilliseconds(uint64_t(nSeconds) * 1000);
    auto pStatus = std::make_unique<UnitStatus>(UnitStatus::KindDevice, nullptr, Time, aPayload,
                                                sizeof(aPayload));
    pStatus->SetStateMachine(Registry.MachineFor(BayUnit, *pStatus));
    Last = std::move(pStatus);
    return NodeCast<BremmStateMachine>(Last->pStateMachine);
  }

  static TestHome* pHome;
  StateMachineRegistry Registry;
  std::unique_ptr<UnitStatus> Last;
  std::string LogPath;
};

TestHome* BremmTest::pHome = nullptr;

TEST(BremmDuration, WholeSecondsInUnits) {
  struct Case {
    uint64_t nMs;
    const char* pszWant;
  } const aCases[] = {
      {0, "0s"},
      {999, "0s"},
      {59999, "59s"},
      {60000, "1m 0s"},
      {3600000, "1h 0s"},
      {3601000, "1h 1s"},
      {3661000, "1h 1m 1s"},
      {86400000, "1d 0s"},
      {90061000, "1d 1h 1m 1s"},
      {86400000ull * 400 + 59000, "400d 59s"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.nMs);
    EXPECT_STREQ(BremmStateMachine::FormatDuration(c.nMs).pText, c.pszWant);
  }
}

TEST_F(BremmTest, ScriptedCycleGivesTheGoldenLog) {
  const uint8_t Out = 0, Key = 1, Door = 2, Both = 3;
  // (seconds after 08:00, data bits); the golden file has one row for each record that
  // matters: none while the bay stays Free or Ready To Load.
  struct Record {
    uint32_t nSeconds;
    uint8_t nData;
    const char* pszState;
  } const aScript[] = {
      {0, Out, "Free"},            // first record: a row with all times 0
      {10, Out, "Free"},           // no row
      {90, Key, "Ready To Load"},  //
      {100, Key, "Ready To Load"}, // no row
      {120, Both, "Loading"},      // load 1
      {125, Both, "Loading"},      // a row for every record while loading
      {130, Key, "Part Loading"},  // door closed
      {140, Both, "Loading"},      // part load 1
      {150, Door, "Loading"},      // key out, door open: the key is not looked at
      {160, Out, "Part Loading"},  //
      {170, Out, "Free"},          // the row still shows the cycle's times
      {200, Out, "Free"},          // no row; the cycle times started again from 0
      {210, Key, "Ready To Load"}, //
      {205, Both, "Loading"},      // a record from before the last: no time counted
      {215, Both, "Loading"},      //
  };
  testing::internal::CaptureStderr();
  BremmStateMachine* pMachine = nullptr;
  for (const Record& r : aScript) {
    SCOPED_TRACE(r.nSeconds);
    BremmStateMachine* p = Feed(r.nSeconds, r.nData);
    ASSERT_NE(p, nullptr);
    if (pMachine == nullptr)
      pMachine = p;
    EXPECT_EQ(p, pMachine); // one machine follows the device throughout
    EXPECT_STREQ(p->StateName(), r.pszState);
  }
  const std::string sLog = testing::internal::GetCapturedStderr();
  EXPECT_NE(sLog.find("Logging Bremm state machine data to '" + LogPath + "'\n"), std::string::npos)
      << sLog;
  EXPECT_EQ(BremmStateMachine::GetLogPath(), AString(LogPath.c_str()));
  EXPECT_EQ(pMachine->nUnitNumber, BayUnit);
  EXPECT_EQ(pMachine->nDeviceKey, 0x58001234u);
  EXPECT_EQ(pMachine->nLoads, 2u);
  EXPECT_EQ(pMachine->nTotalPartLoads, 1u);

  // Read while the log is still open: every row has reached the file already.
  EXPECT_EQ(ReadFile(LogPath), ReadFile(QM_TEST_DATA_DIR "/bremm-cycle.csv"));

  // A later run on the same day appends to the file without a second header.
  Last.reset();
  BremmStateMachine::CloseLog();
  testing::internal::CaptureStderr();
  BremmStateMachine* pNext = Feed(300, Out);
  testing::internal::GetCapturedStderr();
  ASSERT_NE(pNext, nullptr);
  EXPECT_EQ(pNext->nLoads, 0u);
  EXPECT_EQ(ReadFile(LogPath),
            ReadFile(QM_TEST_DATA_DIR "/bremm-cycle.csv") +
                "2026-12-15 08:05:00,7,0,0,Free,0.000,0.000,0.000,0.000,0,0,0.000,0.000,0.000,"
                "0.000,0\n");
}

TEST_F(BremmTest, DescriptionLines) {
  testing::internal::CaptureStderr();
  Feed(0, 0);
  Feed(90, 1);
  Feed(120, 3);
  BremmStateMachine* p = Feed(125, 3);
  testing::internal::GetCapturedStderr();
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->HasDescription());
  ASSERT_EQ(p->GetDescriptionLineCount(), 4);
  const char* const aWant[] = {
      "State: Loading", "Non-loading Time: 2m 0s", "Loading Time: 5s", "Total Loads: 1", "", ""};
  const int aLines[] = {0, 1, 2, 3, 4, -1};
  for (size_t i = 0; i < NUMBEROF(aLines); i++) {
    SCOPED_TRACE(aLines[i]);
    EXPECT_STREQ(p->GetDescriptionLine(aLines[i]).pText, aWant[i]);
  }
  EXPECT_EQ(p->GetNonLoadingTime(), 120000u);
  EXPECT_EQ(p->GetLoadingTime(), 5000u);
}

TEST_F(BremmTest, UpdateCountsForwardTimeOnly) {
  BremmStateMachine Machine(&Registry, 1, 0x58000001);
  // The first update only sets the clock.
  Machine.Update(1000000);
  EXPECT_EQ(Machine.nTotalTime[BremmStateMachine::StateFree], 0u);
  Machine.Update(1000999);
  EXPECT_EQ(Machine.nTotalTime[BremmStateMachine::StateFree], 999u);
  EXPECT_EQ(Machine.nChangeTime, 0u); // still within the same whole second
  Machine.Update(1001000);
  EXPECT_EQ(Machine.nChangeTime, 1001000u);
  // Set back: nothing is counted, and counting resumes from the earlier time.
  Machine.Update(500000);
  EXPECT_EQ(Machine.nTotalTime[BremmStateMachine::StateFree], 1000u);
  Machine.Update(502000);
  EXPECT_EQ(Machine.nTotalTime[BremmStateMachine::StateFree], 3000u);
  EXPECT_EQ(Machine.nChangeTime, 1001000u); // never moves back

  // Outside Loading the cycle time moves into the carry; in Loading it stays.
  Machine.MoveCycleTimeToCarry();
  EXPECT_EQ(Machine.nNonLoadingCarry, 3000u);
  EXPECT_EQ(Machine.nCycleTime[BremmStateMachine::StateFree], 0u);
  EXPECT_EQ(Machine.GetNonLoadingTime(), 3000u);
  Machine.nState = BremmStateMachine::StateLoading;
  Machine.Update(504000);
  Machine.MoveCycleTimeToCarry();
  EXPECT_EQ(Machine.GetLoadingTime(), 2000u);
  EXPECT_EQ(Machine.nNonLoadingCarry, 3000u);
}

TEST_F(BremmTest, WithoutLogTheMachineStillFollowsTheBay) {
  // A folder where the log file should be: the file can't be opened.
  ASSERT_EQ(mkdir(LogPath.c_str(), 0700), 0);
  testing::internal::CaptureStderr();
  Feed(0, 0);
  Feed(10, 1);
  BremmStateMachine* p = Feed(20, 3);
  const std::string sLog = testing::internal::GetCapturedStderr();
  rmdir(LogPath.c_str());
  EXPECT_NE(sLog.find("Failed to open log file '" + LogPath + "' for appending\n"),
            std::string::npos)
      << sLog;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->nState, BremmStateMachine::StateLoading);
  EXPECT_STREQ(p->GetDescriptionLine(1).pText, "Non-loading Time: 20s");
  EXPECT_EQ(BremmStateMachine::GetLogPath(), AString());

  // The next machine made tries again.
  Last.reset();
  testing::internal::CaptureStderr();
  Feed(30, 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(BremmStateMachine::GetLogPath(), AString(LogPath.c_str()));
}

// A disk that fills up in the middle of a row (a file size limit stands in for it): the log
// keeps whole rows only, and rows go on once there is room again.
TEST_F(BremmTest, AFullDiskLeavesOnlyWholeRows) {
  const uint8_t Out = 0, Key = 1, Both = 3;
  testing::internal::CaptureStderr();
  Feed(0, Out);
  Feed(90, Key);
  const std::string sBefore = ReadFile(LogPath);
  ASSERT_FALSE(sBefore.empty());
  rlimit Old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Old), 0);
  const auto OldSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit Full = Old;
  Full.rlim_cur = sBefore.size() + 20; // room for part of the next row
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Full), 0);
  Feed(120, Both);
  Feed(125, Both);
  setrlimit(RLIMIT_FSIZE, &Old);
  std::signal(SIGXFSZ, OldSignal);
  Feed(130, Key);
  const std::string sLog = testing::internal::GetCapturedStderr();
  EXPECT_NE(sLog.find("Failed to write to log file '" + LogPath + "'"), std::string::npos) << sLog;
  const std::string sAfter = ReadFile(LogPath);
  ASSERT_EQ(sAfter.compare(0, sBefore.size(), sBefore), 0) << sAfter;
  EXPECT_EQ(sAfter.substr(sBefore.size()),
            "2026-12-15 08:02:10,7,1,0,Part Loading,90.000,30.000,10.000,0.000,1,0,90.000,30.000,"
            "10.000,0.000,0\n");
}

TEST_F(BremmTest, TypeAndRegistration) {
  testing::internal::CaptureStderr();
  BremmStateMachine* p = Feed(0, 0);
  testing::internal::GetCapturedStderr();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->IsType(BremmStateMachine::nTypeId));
  EXPECT_TRUE(p->IsType(DeviceStateMachine::nTypeId));
  EXPECT_EQ(p->GetType(), BremmStateMachine::nTypeId);
  const StateMachineFactory* pFactory = Registry.FindFactory(BayType);
  ASSERT_NE(pFactory, nullptr);
  EXPECT_STREQ(pFactory->name.pText, "Bremm");
  EXPECT_EQ(Registry.FindFactory(0x21), nullptr);
  // The last record letting go deletes the machine.
  Last.reset();
  EXPECT_EQ(Registry.CountInstances(), 0u);

  // The program's registry lists the machine among its built-in types.
  StateMachineRegistry& Program = StateMachineRegistry::Get();
  const int nCount = Program.CountRegisteringFunctions();
  EXPECT_GE(Program.AddRegisteringFunction(BremmStateMachine::Register), 0);
  EXPECT_EQ(Program.CountRegisteringFunctions(), nCount);
}

} // namespace
