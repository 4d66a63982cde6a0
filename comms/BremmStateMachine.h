#pragma once

// BremmStateMachine: the loading-bay machine.  One wireless device watches a bay: data bit 0
// is its key switch (key in), bit 1 its door contact (door open).  From the device's status
// records the machine follows the bay through four states,
//
//   Free --key in--> Ready To Load --door open--> Loading --door closed--> Part Loading
//    ^                  |                                  ^                  |  |
//    +----key out-------+                                  +----door open-----+  |
//    +-----------------------------key out---------------------------------------+
//
// adds up the time spent in each state (per loading cycle and in total), counts loads and
// part loads, shows four description lines with its unit, and appends one CSV row per
// relevant record to the day's log, "Bremm-YYYY-MM-DD.csv" in the user documents folder.
// In Loading the key is not looked at: the bay is only free again once the door has closed
// and then the key is out.
//
// Times are milliseconds on the ADateTime scale, taken from the records' time stamps,
// never from the clock.  A record older than the one before it (playback restarted, clock
// set back) adds no time.
//
// The machine registers under the name "Bremm"; the state-machines file decides which
// device types it serves.  All machines share one log, opened by the first machine made and
// kept open until the process ends; rows are flushed as they are written.

#include <cstdint>

#include "comms/DeviceStateMachine.h"
#include "lib/strsup.h"

class AStdFile;

class BremmStateMachine : public DeviceStateMachine {
public:
  static const int32_t nTypeId;

  enum : uint32_t {
    StateFree = 0,
    StateReadyToLoad = 1,
    StateLoading = 2,
    StatePartLoading = 3,
    StateCount = 4
  };
  static constexpr uint8_t KeyInBit = 0x01;
  static constexpr uint8_t DoorOpenBit = 0x02;

  // Opens the shared log when it is not open yet; every time and count starts at 0.
  BremmStateMachine(StateMachineRegistry* pOwner, uint32_t nUnit, uint32_t nKey);

  int32_t GetType() const override { return nTypeId; }
  bool IsType(int32_t nId) const override {
    return nId == nTypeId || DeviceStateMachine::IsType(nId);
  }

  // The registering function: serves the device types the registry allows for "Bremm".
  static void Register(StateMachineRegistry& Registry);
  // A new machine for the record's device (key = type << 24 | serial); nValue is unused.
  static DeviceStateMachine* Create(StateMachineRegistry* pRegistry, uint32_t nUnitNumber,
                                    const UnitStatus& Status, int nValue);

  // Counts the time since the last record for the state the bay was in, reads the inputs,
  // takes at most one transition and writes a row when the record matters (the first one, a
  // change of state, and every record while loading or part loading).
  void ProcessStatus(const UnitStatus& Status) override;
  // Adds the time since the last update (0 for the first update and for a time earlier than
  // the last one) to the current state.
  void Update(uint64_t nTimeMs) override;
  int GetDescriptionLineCount() const override { return 4; }
  // 0 "State: ...", 1 "Non-loading Time: ...", 2 "Loading Time: ...", 3 "Total Loads: ...";
  // empty for any other line.
  AString GetDescriptionLine(int nLine) const override;
  bool HasDescription() const override { return true; }

  static const char* StateName(uint32_t nState);
  const char* StateName() const { return StateName(nState); }
  // The carry and the cycle times of every state but Loading.
  uint64_t GetNonLoadingTime() const;
  uint64_t GetLoadingTime() const { return nCycleTime[StateLoading]; }
  // Outside Loading: moves the current state's cycle time into the non-loading carry.
  void MoveCycleTimeToCarry();

  // Whole seconds as "1d 1h 1m 1s"; units that are 0 are left out, except the seconds.
  static AString FormatDuration(uint64_t nMs);

  // The shared log: its path once a machine has opened it (empty before), and closing it so
  // that the next machine made opens the file of that day afresh.
  static const AString& GetLogPath();
  static void CloseLog();

  // Non-loading time moved out of the cycle times of Ready To Load and Part Loading during
  // the current cycle.
  uint64_t nNonLoadingCarry{0};
  // Per state: time in the current cycle, and since the machine was made.
  uint64_t nCycleTime[StateCount]{};
  uint64_t nTotalTime[StateCount]{};
  // Changes from Ready To Load to Loading.
  uint32_t nLoads{0};
  // Changes from Part Loading to Loading since the current load began, and in all.
  uint32_t nPartLoads{0};
  uint32_t nTotalPartLoads{0};
  // Time of the last record processed; 0 before the first.
  uint64_t nLastUpdate{0};
  uint32_t nState{StateFree};
  uint8_t bDoorOpen{0};
  uint8_t bKeyIn{0};
  // Set until the first row has been written.
  bool bFirstRecord{true};

private:
  static AStdFile& LogFile();
  static void OpenLog();
  // Header (into an empty file), row and flush, in one piece.
  void WriteRow(const UnitStatus& Status);
  void MarkChangedAt(uint64_t nTimeMs);
};
