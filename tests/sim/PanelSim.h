#pragma once
// PanelSim: a simulated intruder-alarm panel (plain or extended) or
// stand-alone wireless receiver, the far end that the comms engine is tested
// against. It is driven in-process, without threads or sleeps:
//
//   SimSetup setup;
//   ParseSimSetup(BuiltinSimPopulation("house"), &setup, &sError);
//   PanelSim sim(setup);
//   std::vector<uint8_t> reply = sim.Feed(bytesFromEngine, n); // answers
//   std::vector<uint8_t> later = sim.Step(100);                // 100 ms pass
//
// or attached to a real channel by a transport (SimTransport.h) that the test
// loop pumps. Everything the simulator sends comes out of Feed or Step, in
// order; bytes held back by a reply delay or a split fault come out of the
// Step that reaches their time.
//
// Panel behaviour the protocol leaves open, and what this simulator assumes:
//
// - Requests are framed and checked like replies (letter, fixed body, CRC-8
//   with the same polynomial). A request whose checksum fails, or a letter
//   that is never sent, loses its first byte and the scan resumes at the
//   next; a partial request waits for more bytes, and is dropped a byte at a
//   time once nothing has arrived for 1000 ms.
// - Replies follow their request at once (or after the configured reply
//   delay); the panel never sends on its own except through PushStatus and
//   PushRaw.
// - Reply lengths: plain panel and receiver 'S' 17 (a keyfob type 0x70 to
//   0x7F in a device slot: 20, keyfob layout), 'Y' 19, 'C' 7; extended 'S'
//   49 for devices and 28 for keyfobs, 'Y' 35, 'C' 9; 'z' 66, 'e' 4, 'A' and
//   'M' 4, 'W' and 'T' 3. Texts, timers and payload bytes the shorter forms
//   don't carry are simply not sent.
// - A request the panel cannot serve gets no reply: 'S' for a unit outside
//   the panel's slots (or a keyfob number on a panel that is not extended),
//   and 'L', 'D', 'M', 'A' whose unit byte names no slot. 'z' and 'e' are
//   answered by every kind: a plain panel or receiver counts as one
//   expander, so a 'z' asked of it does not hold the monitor's queue up.
// - 'V' answers in the 10-byte form on an extended panel, in the 7-byte form
//   on a receiver, and on a plain panel in the 7-byte form from version
//   1.3.3 on and the 6-byte form below it.
// - 'C' reports the devices and keyfobs whose status changed since the unit
//   was last read with 'S'; a unit's change bit clears when its 'S' reply
//   goes out, so a lost report is repeated. Flag 0x01 asks for the system
//   status (set whenever the system record changes, cleared by the 'Y'
//   reply); flag 0x02 says a unit was learnt or deleted, and is cleared by
//   the report that carries it.
// - The panel works with the expander named by the last 'e' request (0 from
//   the start); 'S', 'Y' and 'C' answer for it. An 'e' for a new expander,
//   or the first after a connection, answers busy (2) for the expander-ready
//   time and then ready (1); a number beyond the expanders answers state 0.
//   The zone list holds each expander's first and last zone, counted from 0
//   as the panel sends them (the monitor shows zone 0 as 1).
// - 'L', 'D', 'M' and 'A' are served on every kind of panel (the monitor
//   itself refuses them on an extended one).
// - 'M' answers at once and keeps the mode for the device; the device takes
//   it at the next broadcast. 'A' answers and sets the attributes at once.
//   'T' answers and is otherwise only remembered (it names no unit).
// - 'G' broadcasts the pending modes: the broadcast byte is 1 and the
//   pending mask lists the waiting devices; one device takes its mode per
//   broadcast step, in unit order; a device that misses broadcasts keeps its
//   bit, and the broadcast ends after the broadcast time-out with that bit
//   still set. With nothing pending a broadcast ends at once.
// - 'W' v (v not 0) answers, then broadcasts the walk test to every learnt
//   device; when that broadcast ends the walk-test timer is v and counts
//   down one per walk-test unit (500 ms unless configured: the monitor
//   shows the timer halved, so the default counts seconds). 'W' 0 ends the
//   walk test at once.
// - 'L' opens a learn window of 60 s (the learn timer in seconds); a slot
//   with a waiting candidate is learnt after the learn delay, which closes
//   the window. 'D' deletes at once. Both raise the device-list flag.
// - A device's poll timer counts half minutes since it last checked in; a
//   device with no check-in period always reads 40. A check-in that lifts
//   the timer marks the device changed; the falling timer does not.
// - With neighbour reports on, each system record carries one learnt
//   device's neighbour mask (flags bit 0x20), the next device in turn every
//   neighbour cycle, which also marks the system changed. Without them the
//   security value and mask stand in bytes 12 to 16.
// - A keyfob press raises its session id, sets its button and runs its
//   timer (tenths of a second); the press and the timer's end mark it
//   changed.
// - The panel's state survives a disconnection; its receive buffer and
//   held-back replies do not, and the expander selection returns to 0.

#include "tests/sim/SimFrame.h"
#include "tests/sim/SimSetup.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class SimFaultKind {
  Split,       // send nAt bytes now and the rest nDelayMs later
  Truncate,    // send nAt bytes and never the rest
  Garbage,     // send the given bytes (or nAt bytes of noise) before the message
  BadChecksum, // damage the message's checksum byte
  StrayLetter, // send one lone letter (cByte, default 'S') before the message
  Drop,        // swallow the message
  Silence,     // swallow the message and answer nothing for nDelayMs
  Disconnect,  // send nAt bytes, then ask the transport to hang up
};

// A fault waits for the next outgoing message whose letter is cLetter (any
// message when cLetter is 0) and spoils nCount messages in a row.
struct SimFault {
  SimFaultKind kind{SimFaultKind::Garbage};
  uint8_t cLetter{0};
  uint32_t nAt{1};
  uint32_t nDelayMs{0};
  std::vector<uint8_t> bytes;
  uint8_t cByte{'S'};
  uint32_t nCount{1};
};

struct SimStats {
  uint32_t nRequests{0};     // well-formed requests taken
  uint32_t nBadChecksums{0}; // requests whose checksum failed
  uint32_t nDroppedBytes{0}; // bytes dropped while resynchronising
  uint32_t nUnanswered{0};   // requests the panel chose not to answer
  uint32_t nRepliesSent{0};  // messages handed out, faults included
  uint32_t nFaultsApplied{0};
};

class PanelSim {
public:
  explicit PanelSim(const SimSetup& setup);
  PanelSim(const PanelSim&) = delete;
  PanelSim& operator=(const PanelSim&) = delete;

  // Takes bytes from the monitor and answers the bytes to send now.
  std::vector<uint8_t> Feed(const uint8_t* pBytes, size_t nCount);
  std::vector<uint8_t> Feed(const std::vector<uint8_t>& bytes) {
    return Feed(bytes.data(), bytes.size());
  }
  // Lets nMs of simulated time pass and answers the bytes due by then.
  std::vector<uint8_t> Step(uint32_t nMs);
  uint64_t NowMs() const { return m_nNowMs; }

  // The connection went away: forget partial input and held-back output.
  void OnConnectionClosed();
  // True once when a Disconnect fault asked the transport to hang up.
  bool TakeDisconnectRequest();

  const SimPanelConfig& Config() const { return m_config; }
  uint8_t Polynomial() const;
  bool IsExtended() const { return m_config.kind == SimPanelKind::Extended; }
  unsigned ExpanderCount() const { return unsigned(m_expanders.size()); }
  unsigned SelectedExpander() const { return m_nSelected; }

  // The unit as the panel holds it: 0 the system, 1 to 32 devices, 49 to 64
  // keyfobs; null for any other number. nExpander -1 means the selected one.
  SimUnit* Unit(unsigned nUnit, int nExpander = -1);
  // The payload bytes that the unit's status message carries (15, 17, 18, 26,
  // 33 or 47 bytes by kind and panel); empty for an invalid unit.
  std::vector<uint8_t> UnitPayload(unsigned nUnit, int nExpander = -1);

  // Changes to the population. Each marks the unit changed so that the next
  // 'C' reports it; each answers false for an invalid unit.
  bool SetUnitByte(unsigned nUnit, unsigned nOffset, uint8_t nValue, int nExpander = -1);
  bool SetData(unsigned nUnit, uint8_t nData, int nExpander = -1);
  bool SetStatus(unsigned nUnit, uint8_t nStatus, int nExpander = -1);
  bool SetSignal(unsigned nUnit, double dDbm0, double dDbm1, double dDbm2, int nExpander = -1);
  bool SetRoute(unsigned nUnit, uint8_t nRepeater1, uint8_t nRepeater2, int nExpander = -1);
  bool Learn(unsigned nUnit, uint8_t nType, uint32_t nSerial, int nExpander = -1);
  bool Unlearn(unsigned nUnit, int nExpander = -1);
  bool SetSilent(unsigned nUnit, bool bSilent, int nExpander = -1);
  bool PressButton(unsigned nKeyfob, uint8_t nButton, uint8_t nActiveTenths = 50,
                   int nExpander = -1);
  void MarkChanged(unsigned nUnit, int nExpander = -1);
  // Starts the walk test from the panel's own keypad (as a 'W' would).
  void StartWalkTest(uint8_t nTime);

  // Sends the unit's status message unasked.
  void PushStatus(unsigned nUnit);
  // Sends raw bytes as they stand (no checksum added).
  void PushRaw(const std::vector<uint8_t>& bytes);

  void InjectFault(const SimFault& fault);
  // Spoils about nPerMille of every thousand messages with a fault drawn
  // from Split, Garbage, BadChecksum, StrayLetter and Drop; a fixed seed
  // repeats the run. 0 switches it off.
  void SetRandomFaults(uint32_t nSeed, uint32_t nPerMille);
  // Answers nothing for the next nMs.
  void Silence(uint32_t nMs);
  void ClearFaults();

  // Every well-formed request taken, in order (letter, body and checksum).
  const std::vector<std::vector<uint8_t>>& Requests() const { return m_requests; }
  void ClearRequests() { m_requests.clear(); }
  // Count of taken requests with the given letter.
  unsigned CountRequests(uint8_t nLetter) const;
  const SimStats& Stats() const { return m_stats; }
  uint8_t LastTValue() const { return m_nLastT; }
  bool IsBroadcasting() const { return m_bBroadcasting; }

private:
  struct Chunk {
    uint64_t nDueMs;
    std::vector<uint8_t> bytes;
  };

  void TakeRequests();
  void HandleRequest(const uint8_t* pFrame, size_t nLength);
  void Reply(uint8_t nLetter, const std::vector<uint8_t>& body);
  void Emit(std::vector<uint8_t> message);
  bool PickFault(uint8_t nLetter, SimFault* pFault);
  void Queue(uint64_t nDueMs, const uint8_t* pBytes, size_t nCount);
  std::vector<uint8_t> TakeDue();
  uint32_t NextRandom();

  void ReplyVersion();
  void ReplyZoneList();
  void ReplyExpander(uint8_t nExpander);
  bool ReplyStatus(uint8_t nUnitByte);
  void ReplySystem();
  void ReplyChanges();
  bool UnitFromCommandByte(uint8_t nByte, unsigned* pUnit) const;
  void HandleUnitCommand(uint8_t nLetter, uint8_t nByte, uint8_t nValue, unsigned nUnit);
  void CompleteLearn();

  void StartBroadcast(uint32_t nMask, bool bWalkTest, uint8_t nWalkTime);
  void AdvanceTime(uint64_t nNewNowMs);
  void EndBroadcast();
  void TickBroadcast();
  void TickUnits(unsigned nExpander, unsigned nTenths);
  void CountDownKeyfob(SimUnit& u, unsigned nTenths, unsigned nUnit, unsigned nExpander);
  void AdvanceNeighbours(unsigned nExpander);
  void MarkSystemChanged(unsigned nExpander);
  unsigned ExpanderIndex(int nExpander) const;

  SimPanelConfig m_config;
  std::vector<SimExpander> m_expanders;
  // Per expander: devices (bit n-1) and keyfobs (bit n) changed, and flags.
  std::vector<uint32_t> m_deviceChanged;
  std::vector<uint16_t> m_keyfobChanged;
  std::vector<uint8_t> m_changeFlags;

  uint64_t m_nNowMs{0};
  uint64_t m_nLastInputMs{0};
  std::vector<uint8_t> m_input;
  std::vector<Chunk> m_output;

  unsigned m_nSelected{0};
  bool m_bExpanderFresh{true}; // no 'e' yet since the connection
  uint64_t m_nExpanderReadyMs{0};

  bool m_bBroadcasting{false};
  bool m_bWalkBroadcast{false};
  uint8_t m_nWalkTime{0};
  unsigned m_nBroadcastExpander{0};
  uint64_t m_nBroadcastStartMs{0};
  uint64_t m_nBroadcastNextMs{0};
  unsigned m_nWalkExpander{0};
  uint64_t m_nWalkNextMs{0};
  uint64_t m_nLearnTickMs{0};
  uint64_t m_nLearnDoneMs{0};
  bool m_bLearnJoins{false}; // the learn slot's candidate joins at m_nLearnDoneMs
  unsigned m_nLearnUnit{0};
  unsigned m_nLearnExpander{0};
  uint64_t m_nNeighbourNextMs{0};
  std::vector<unsigned> m_neighbourNode; // per expander: the device reported last
  uint64_t m_nKeyfobTickMs{0};
  uint8_t m_nLastT{0};

  std::vector<SimFault> m_faults;
  uint32_t m_nRandomState{0};
  uint32_t m_nRandomPerMille{0};
  uint64_t m_nSilentUntilMs{0};
  bool m_bDisconnectRequested{false};

  std::vector<std::vector<uint8_t>> m_requests;
  SimStats m_stats;
};
