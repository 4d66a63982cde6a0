#include "comms/BremmStateMachine.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "comms/UnitStatus.h"
#include "lib/DateTime.h"
#include "lib/SettingsFile.h"
#include "lib/StdFile.h"
#include "lib/misc.h"

const int32_t BremmStateMachine::nTypeId = NewTypeId("BremmStateMachine");

namespace {

const char* const StateNames[BremmStateMachine::StateCount] = {"Free", "Ready To Load", "Loading",
                                                               "Part Loading"};

const char LogHeader[] =
    "Date/Time,Bay,Key In,Door Open,State,Free Time,Ready To Load Time,Loading Time,"
    "Part Loading Time,Loads,Part Loads,Total Free Time,Total Ready To Load Time,"
    "Total Loading Time,Total Part Loading Time,Total Part Load Count\n";

AString& LogPath() {
  static AString Path;
  return Path;
}

double Seconds(uint64_t nMs) {
  return static_cast<double>(nMs) / 1000.0;
}

} // namespace

AStdFile& BremmStateMachine::LogFile() {
  // Made closed on first use and closed when the process ends.
  static AStdFile File;
  return File;
}

const AString& BremmStateMachine::GetLogPath() {
  return LogPath();
}

void BremmStateMachine::CloseLog() {
  LogFile().Close();
  LogPath().Clear();
}

void BremmStateMachine::OpenLog() {
  AStdFile& File = LogFile();
  if (File.IsOpen())
    return;
  const AString Path =
      CatPath(GetUserDocumentsDirectory(), AString("Bremm-") + ADateTime().Format("%Y-%M-%D.csv"));
  // Appending only: rows of earlier runs of the same day stay as they are.
  if (!File.Open(Path.pText, "a")) {
    DebugPrint("Failed to open log file '%s' for appending\n", Path.pText);
    return;
  }
  File.Seek(0, SEEK_END);
  LogPath() = Path;
  DebugPrint("Logging Bremm state machine data to '%s'\n", Path.pText);
}

BremmStateMachine::BremmStateMachine(StateMachineRegistry* pOwner, uint32_t nUnit, uint32_t nKey)
    : DeviceStateMachine(pOwner, nUnit, nKey) {
  OpenLog();
}

void BremmStateMachine::Register(StateMachineRegistry& Registry) {
  Registry.Register("Bremm", Create, 0);
}

DeviceStateMachine* BremmStateMachine::Create(StateMachineRegistry* pRegistry, uint32_t nUnitNumber,
                                              const UnitStatus& Status, int nValue) {
  (void)nValue;
  return new BremmStateMachine(pRegistry, nUnitNumber, StateMachineRegistry::DeviceKeyOf(Status));
}

const char* BremmStateMachine::StateName(uint32_t nState) {
  return nState < StateCount ? StateNames[nState] : "";
}

uint64_t BremmStateMachine::GetNonLoadingTime() const {
  return nNonLoadingCarry + nCycleTime[StateFree] + nCycleTime[StateReadyToLoad] +
         nCycleTime[StatePartLoading];
}

void BremmStateMachine::MoveCycleTimeToCarry() {
  if (nState == StateLoading || nState >= StateCount)
    return;
  nNonLoadingCarry += nCycleTime[nState];
  nCycleTime[nState] = 0;
}

void BremmStateMachine::MarkChangedAt(uint64_t nTimeMs) {
  if (nChangeTime < nTimeMs)
    nChangeTime = nTimeMs;
}

void BremmStateMachine::Update(uint64_t nTimeMs) {
  // A record older than the last one would make the unsigned difference wrap into
  // centuries: count nothing for it and go on from its time.
  const uint64_t nElapsed = nLastUpdate != 0 && nTimeMs > nLastUpdate ? nTimeMs - nLastUpdate : 0;
  const uint64_t nNonLoadingSeconds = GetNonLoadingTime() / 1000;
  const uint64_t nLoadingSeconds = GetLoadingTime() / 1000;
  if (nState < StateCount) {
    nCycleTime[nState] += nElapsed;
    nTotalTime[nState] += nElapsed;
  }
  if (GetNonLoadingTime() / 1000 != nNonLoadingSeconds ||
      GetLoadingTime() / 1000 != nLoadingSeconds)
    MarkChangedAt(nTimeMs);
  nLastUpdate = nTimeMs;
}

void BremmStateMachine::ProcessStatus(const UnitStatus& Status) {
  const uint64_t t = Status.time.GetTotalMilliseconds();
  const uint8_t nBits = Status.GetDataBits();
  const uint32_t nOldState = nState;
  Update(t);
  bKeyIn = (nBits & KeyInBit) != 0 ? 1 : 0;
  bDoorOpen = (nBits & DoorOpenBit) != 0 ? 1 : 0;

  switch (nState) {
  case StateFree:
    if (bKeyIn) {
      nState = StateReadyToLoad;
      nNonLoadingCarry += nCycleTime[StateReadyToLoad];
      nCycleTime[StateReadyToLoad] = 0;
    }
    break;
  case StateReadyToLoad:
    if (!bKeyIn) {
      nState = StateFree;
    } else if (bDoorOpen) {
      nState = StateLoading;
      nCycleTime[StateLoading] = 0;
      nLoads++;
      nPartLoads = 0;
    }
    break;
  case StateLoading:
    if (!bDoorOpen) {
      nState = StatePartLoading;
      nNonLoadingCarry += nCycleTime[StatePartLoading];
      nCycleTime[StatePartLoading] = 0;
    }
    break;
  case StatePartLoading:
    if (bDoorOpen) {
      nState = StateLoading;
      nPartLoads++;
      nTotalPartLoads++;
    } else if (!bKeyIn) {
      nState = StateFree;
    }
    break;
  }

  // Nothing is logged while the bay stays Free or stays Ready To Load.
  const bool bWrite =
      bFirstRecord || nState != nOldState || nState == StateLoading || nState == StatePartLoading;
  if (!bWrite)
    return;
  WriteRow(Status);
  if (nState == StateFree) {
    // A new cycle starts.
    for (uint64_t& nTime : nCycleTime)
      nTime = 0;
    nNonLoadingCarry = 0;
  }
  MarkChangedAt(t);
  bFirstRecord = false;
}

void BremmStateMachine::WriteRow(const UnitStatus& Status) {
  AStdFile& File = LogFile();
  if (!File.IsOpen())
    return;
  AString Row;
  if (File.Tell() == 0)
    Row = LogHeader;
  Row.AppendF("%s,%u,%u,%u,%s,", Status.time.Format("%Y-%M-%D %h:%m:%s").pText, nUnitNumber,
              unsigned(bKeyIn), unsigned(bDoorOpen), StateName());
  for (uint64_t nTime : nCycleTime)
    Row.AppendF("%0.3lf,", Seconds(nTime));
  Row.AppendF("%u,%u,", nLoads, nPartLoads);
  for (uint64_t nTime : nTotalTime)
    Row.AppendF("%0.3lf,", Seconds(nTime));
  Row.AppendF("%u\n", nTotalPartLoads);
  // One write and a flush per row: what is in the file is whole rows, and a row written is
  // on its way to the disk before the next record arrives.
  const int nWholeRows = File.Tell();
  if (File.WriteRaw(Row.pText, uint32_t(Row.nLength)) == Row.nLength && File.Flush() == 0)
    return;
  DebugPrint("Failed to write to log file '%s'\n", LogPath().pText);
  // A full disk may have taken part of the row, which the next row would run on from: the file
  // is closed (dropping what is still buffered), cut back to its whole rows and opened again.
  File.Close();
  if (nWholeRows >= 0 && truncate(LogPath().pText, nWholeRows) != 0)
    DebugPrint("Log file '%s' keeps a part row: %s\n", LogPath().pText, strerror(errno));
  if (File.Open(LogPath().pText, "a"))
    File.Seek(0, SEEK_END);
  else
    LogPath().Clear();
}

AString BremmStateMachine::GetDescriptionLine(int nLine) const {
  switch (nLine) {
  case 0:
    return AString::Formatify("State: %s", StateName());
  case 1:
    return AString::Formatify("Non-loading Time: %s", FormatDuration(GetNonLoadingTime()).pText);
  case 2:
    return AString::Formatify("Loading Time: %s", FormatDuration(GetLoadingTime()).pText);
  case 3:
    return AString::Formatify("Total Loads: %u", nLoads);
  }
  return AString();
}

AString BremmStateMachine::FormatDuration(uint64_t nMs) {
  uint64_t s = nMs / 1000;
  AString Text;
  if (s > 86399) {
    Text.AppendF("%" PRIu64 "d", s / 86400);
    s %= 86400;
  }
  if (s > 3599) {
    Text.AppendF(Text.nLength > 0 ? " %" PRIu64 "h" : "%" PRIu64 "h", s / 3600);
    s %= 3600;
  }
  if (s > 59) {
    Text.AppendF(Text.nLength > 0 ? " %" PRIu64 "m" : "%" PRIu64 "m", s / 60);
    s %= 60;
  }
  Text.AppendF(Text.nLength > 0 ? " %" PRIu64 "s" : "%" PRIu64 "s", s);
  return Text;
}
