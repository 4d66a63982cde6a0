#pragma once
// What a simulated panel holds: its kind and firmware, its timings, and per
// expander the population of radio units with their signal levels, routes
// and neighbours. A setup is plain data; PanelSim plays it.
//
// Population text, one statement per line ('#' starts a comment; numbers are
// decimal or 0x hexadecimal; levels are dBm; texts may be double-quoted):
//
//   panel plain|extended|receiver [version A.B.C] [slots N] [freq F]
//         [extword W] [neighbours on|off] [checkin MS] [replydelay MS]
//         [expanderready MS] [broadcaststep MS] [broadcasttimeout MS]
//         [walkunit MS] [learndelay MS]
//   expander N [zones FIRST LAST]        following lines fill expander N; its
//                                        zones as the panel counts them, from 0
//   system [options X] [flags X] [network X] [security V MASK] [text T]
//   device N [type T serial S] [attrs A] [mode M] [route R1 R2]
//          [rssi D0 D1 D2] [status X] [data X] [text T] [neighbours a,b,..]
//          [checkin MS] [silent] [missesbroadcast] [candidate TYPE SERIAL]
//   keyfob N [type T serial S] [session X] [attrs A] [route R1 R2]
//          [rssi D0 D1 D2] [devstatus X] [status X] [text T]
//
// A device line without type and serial leaves the slot unlearnt; its
// candidate is the unit that a learn command for that slot will find.
// Keyfobs are numbered 49 to 64 on an extended panel; on a plain panel a
// keyfob sits in a device slot (1 to 32) and reports in the keyfob form.

#include <cstdint>
#include <string>
#include <vector>

enum class SimPanelKind { Plain, Extended, Standalone };
enum class SimUnitKind { Device, Keyfob, System };

// Payload offsets, counted from the unit index (the byte after the letter).
namespace SimDev {
constexpr uint8_t Index = 0;
constexpr uint8_t Type = 1;
constexpr uint8_t Serial = 2;
constexpr uint8_t Attrs = 5;
constexpr uint8_t Mode = 6;
constexpr uint8_t Hop1 = 7;
constexpr uint8_t Hop2 = 8;
constexpr uint8_t Rssi = 9;
constexpr uint8_t PollTimer = 12;
constexpr uint8_t Status = 13;
constexpr uint8_t Data = 14;
constexpr uint8_t Text = 15;
constexpr uint8_t TextLength = 32;
constexpr uint8_t Size = 47;
constexpr uint8_t PlainSize = 15;
} // namespace SimDev
namespace SimFob {
constexpr uint8_t Index = 0;
constexpr uint8_t Type = 1;
constexpr uint8_t Serial = 2;
constexpr uint8_t Session = 5;
constexpr uint8_t ReplyCmd = 7;
constexpr uint8_t Timer = 8;
constexpr uint8_t Attrs = 9;
constexpr uint8_t Hop1 = 10;
constexpr uint8_t Hop2 = 11;
constexpr uint8_t Rssi = 12;
constexpr uint8_t Button = 15;
constexpr uint8_t DevStatus = 16;
constexpr uint8_t Status = 17;
constexpr uint8_t Text = 18;
constexpr uint8_t TextLength = 8;
constexpr uint8_t Size = 26;
constexpr uint8_t PlainSize = 18;
} // namespace SimFob
namespace SimSys {
constexpr uint8_t Options = 0;
constexpr uint8_t Flags = 1;
constexpr uint8_t Network = 2;
constexpr uint8_t LearnTimer = 3;
constexpr uint8_t Broadcast = 6;
constexpr uint8_t Pending = 7;
constexpr uint8_t WalkTimer = 11;
constexpr uint8_t Security = 12;
constexpr uint8_t SecurityMask = 13;
constexpr uint8_t Text = 17;
constexpr uint8_t TextLength = 16;
constexpr uint8_t Size = 33;
constexpr uint8_t PlainSize = 17;
} // namespace SimSys

// Flags of the system byte 1 that the simulator drives.
constexpr uint8_t kSimSysFlagNeighbours = 0x20;

// Flags of a 'C' change report.
constexpr uint8_t kSimChangeSystem = 0x01;     // the system status changed: ask 'Y'
constexpr uint8_t kSimChangeDeviceList = 0x02; // a unit was learnt or deleted

struct SimUnit {
  SimUnitKind kind{SimUnitKind::Device};
  uint8_t aPayload[SimDev::Size]{}; // wire payload, from the unit index on

  // Behaviour the payload doesn't show.
  uint32_t nCheckInMs{0};       // supervision period; 0: always just heard
  uint32_t nLastHeardMs{0};     // simulator time of the last check-in
  bool bSilent{false};          // stopped checking in (battery out, removed)
  bool bMissesBroadcast{false}; // never takes a broadcast: it fails
  uint32_t nNeighbourMask{0};   // devices this one hears, bit n-1 = device n
  bool bHasCandidate{false};    // a unit waits to be learnt into this slot
  uint8_t nCandidateType{0xFF};
  uint32_t nCandidateSerial{0xFFFFFF};
  bool bModePending{false}; // an 'M' value waits for the next broadcast
  uint8_t nPendingMode{0};

  bool IsLearnt() const;
  uint32_t Serial() const;
  void SetSerial(uint32_t nSerial);
  void SetText(const std::string& sText);
};

struct SimExpander {
  SimUnit system;
  SimUnit aDevices[32];
  SimUnit aKeyfobs[16];
  // The panel counts zones from 0: the default range is the one the monitor shows as 1 - 32.
  uint16_t nFirstZone{0};
  uint16_t nLastZone{31};

  SimExpander(); // every slot unlearnt, with its index set
};

struct SimPanelConfig {
  SimPanelKind kind{SimPanelKind::Plain};
  uint8_t nMajor{1}, nMinor{4}, nBuild{0};
  uint8_t nDeviceSlots{32};
  uint8_t nFrequency{0};
  uint16_t nExtendedWord{1};
  bool bNeighbourReports{false};
  uint32_t nNeighbourCycleMs{2000};
  uint32_t nReplyDelayMs{0};      // time from a request to its reply
  uint32_t nExpanderReadyMs{500}; // busy time after an expander is selected
  uint32_t nBroadcastStepMs{500}; // one device takes a broadcast per step
  uint32_t nBroadcastTimeoutMs{20000};
  uint32_t nWalkTestUnitMs{500}; // one count of the walk-test timer
  uint32_t nLearnDelayMs{3000};  // from 'L' to the candidate being learnt
  uint8_t nLearnWindowS{60};
};

struct SimSetup {
  SimPanelConfig config;
  std::vector<SimExpander> expanders{1}; // at least one, at most 16
};

// Parses population text into *pSetup. On an error *pSetup is left as it was
// and *pError names the line and the fault.
bool ParseSimSetup(const std::string& sText, SimSetup* pSetup, std::string* pError);

// Population texts built in: "house" (a plain panel with a dozen devices of
// mixed types, a repeater and a weak unit), "extended" (an extended panel
// with two expanders and keyfobs) and "receiver" (a stand-alone receiver).
// Null for any other name.
const char* BuiltinSimPopulation(const std::string& sName);
