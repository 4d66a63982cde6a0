/*
 * Plays the panel's end of a serial line for tests, with expanders that hold device slots, keyfob
 * slots and a system record. Feed collects bytes, cuts them into requests and handles them; each
 * reply goes through Emit, where a fault may spoil it, into a queue that Feed and Step empty as
 * its bytes fall due. The clock moves only through Step, which also drives broadcasts, the walk
 * test, learning, neighbour reports and unit timers. Setters and timers write into the units'
 * payload bytes and mark change bits, which 'C' reports and the status replies clear. Requests act
 * on the expander last selected with 'e'.
 */
#include "tests/sim/PanelSim.h"

#include <algorithm>
#include <cstring>

namespace {

// A partial request that stops growing is given up a byte at a time after
// this long, so one stray letter can't stall the panel for good.
constexpr uint32_t kInputStallMs = 1000;
// Time advances in slices no longer than this, so that timers of different
// periods interleave in the right order.
constexpr uint32_t kSliceMs = 100;
constexpr uint32_t kPollTimerUnitMs = 30000; // the poll timer counts half minutes

// Learn uses this range to choose the record layout of a slot on a plain panel.
bool IsKeyfobType(uint8_t nType) {
  return nType >= 0x70 && nType <= 0x7F;
}

// Masks travel with the highest byte first, so the bit of unit 1 ends up in the last byte: 00 00
// 00 01.
void PutBig32(uint8_t* p, uint32_t n) {
  p[0] = uint8_t(n >> 24);
  p[1] = uint8_t(n >> 16);
  p[2] = uint8_t(n >> 8);
  p[3] = uint8_t(n);
}

uint32_t GetBig32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Resets a slot to an unlearnt unit of the given kind, keeping its index.
void ResetSlot(SimUnit& u, SimUnitKind kind) {
  // The index has to be saved first, since the assignment below wipes the whole payload along with
  // any pending mode, candidate or silence.
  uint8_t nIndex = u.aPayload[0];
  u = SimUnit();
  u.kind = kind;
  u.aPayload[0] = nIndex;
  // Learn refuses this type and this serial number, so no learnt unit can carry the values of an
  // empty slot.
  u.aPayload[SimDev::Type] = 0xFF;
  u.SetSerial(0xFFFFFF);
  if (kind == SimUnitKind::Device) {
    // 40 is the full poll timer, the value TickUnits gives a device that has just been heard.
    u.aPayload[SimDev::PollTimer] = 40;
  }
}

} // namespace

// Brings the setup into the ranges that the rest of the code indexes without checking: 1 to 16
// expanders and 1 to 32 device slots.
PanelSim::PanelSim(const SimSetup& setup) : m_config(setup.config), m_expanders(setup.expanders) {
  if (m_expanders.empty()) {
    m_expanders.resize(1);
  }
  // The zone list has room for 16 expanders, at 4 bytes each in its 64.
  if (m_expanders.size() > 16) {
    m_expanders.resize(16);
  }
  if (m_config.nDeviceSlots == 0 || m_config.nDeviceSlots > 32) {
    m_config.nDeviceSlots = 32;
  }
  if (!IsExtended()) {
    m_expanders.resize(1);
  }
  // These run in parallel to the expanders and are indexed by expander number, so they are sized
  // only after the last resize.
  m_deviceChanged.assign(m_expanders.size(), 0);
  m_keyfobChanged.assign(m_expanders.size(), 0);
  m_changeFlags.assign(m_expanders.size(), 0);
  m_neighbourNode.assign(m_expanders.size(), 0);
  m_nRandomState = 0x2545F491;
  m_nKeyfobTickMs = 100;
  // Periods of 0 would never let their timers move on.
  m_config.nNeighbourCycleMs = std::max<uint32_t>(m_config.nNeighbourCycleMs, 1);
  m_config.nWalkTestUnitMs = std::max<uint32_t>(m_config.nWalkTestUnitMs, 1);
  m_nNeighbourNextMs = m_config.nNeighbourCycleMs;
  if (m_config.bNeighbourReports) {
    for (unsigned i = 0; i < m_expanders.size(); i++) {
      AdvanceNeighbours(i);
    }
  }
  // AdvanceNeighbours has just marked the system records as changed. Clearing that lets a new
  // panel start with nothing to report.
  m_changeFlags.assign(m_expanders.size(), 0);
}

// Serves both directions: requests are checked and replies are framed with the same polynomial.
uint8_t PanelSim::Polynomial() const {
  return m_config.kind == SimPanelKind::Standalone ? kSimReceiverPolynomial : kSimPanelPolynomial;
}

// ---------------------------------------------------------------------------
// Bytes in and out

std::vector<uint8_t> PanelSim::Feed(const uint8_t* pBytes, size_t nCount) {
  if (nCount > 0) {
    m_input.insert(m_input.end(), pBytes, pBytes + nCount);
    // Each new byte starts the wait for a stalled partial request afresh.
    m_nLastInputMs = m_nNowMs;
    TakeRequests();
  }
  // With a reply delay of 0, the answer to a request comes back from the very call that completed
  // it.
  return TakeDue();
}

std::vector<uint8_t> PanelSim::Step(uint32_t nMs) {
  // Even a step of 0 ms runs every timer once, because AdvanceTime checks its end condition last.
  AdvanceTime(m_nNowMs + nMs);
  return TakeDue();
}

// Takes every complete request from the front of the input. A byte that
// can't start a request, or a request whose checksum fails, is dropped alone
// and the scan resumes at the next byte.
void PanelSim::TakeRequests() {
  size_t nPos = 0;
  while (nPos < m_input.size()) {
    // The first byte alone decides the length of a request; 0 means that no request starts with
    // it.
    size_t nLength = SimRequestLength(m_input[nPos]);
    if (nLength == 0) {
      m_stats.nDroppedBytes++;
      nPos++;
      continue;
    }
    // The rest may still come, so the partial request stays at the front of the buffer until Feed
    // adds to it or AdvanceTime gives it up.
    if (m_input.size() - nPos < nLength) {
      break;
    }
    const uint8_t* pFrame = m_input.data() + nPos;
    // The last byte is the checksum of all the bytes before it.
    if (SimCrc8(pFrame, nLength - 1, Polynomial()) != pFrame[nLength - 1]) {
      m_stats.nBadChecksums++;
      m_stats.nDroppedBytes++;
      nPos++;
      continue;
    }
    std::vector<uint8_t> frame(pFrame, pFrame + nLength);
    nPos += nLength;
    HandleRequest(frame.data(), frame.size());
  }
  // Used bytes are removed in one go after the scan, so positions in the buffer stay valid during
  // it.
  m_input.erase(m_input.begin(), m_input.begin() + long(nPos));
}

void PanelSim::Queue(uint64_t nDueMs, const uint8_t* pBytes, size_t nCount) {
  if (nCount == 0) {
    return;
  }
  // Nothing overtakes bytes queued before it: the line keeps its order.
  if (!m_output.empty()) {
    // For example, if the tail of a split reply is due at 500 ms, a later reply due at 300 ms
    // waits until 500 as well.
    nDueMs = std::max(nDueMs, m_output.back().nDueMs);
  }
  m_output.push_back(Chunk{nDueMs, std::vector<uint8_t>(pBytes, pBytes + nCount)});
}

std::vector<uint8_t> PanelSim::TakeDue() {
  std::vector<uint8_t> out;
  size_t n = 0;
  // Stopping at the first chunk that is not due is enough, since Queue never lets due times fall.
  while (n < m_output.size() && m_output[n].nDueMs <= m_nNowMs) {
    out.insert(out.end(), m_output[n].bytes.begin(), m_output[n].bytes.end());
    n++;
  }
  m_output.erase(m_output.begin(), m_output.begin() + long(n));
  return out;
}

// Forgets what belongs to the connection. The units, their change bits, the clock, the recorded
// requests and the faults still waiting all live on into the next one.
void PanelSim::OnConnectionClosed() {
  m_input.clear();
  m_output.clear();
  m_nSelected = 0;
  // Makes the next 'e' start the ready wait even if it names expander 0, which is already
  // selected.
  m_bExpanderFresh = true;
  m_nSilentUntilMs = 0;
  m_bDisconnectRequested = false;
}

// Reading the request clears it, so one fault leads to one disconnection.
bool PanelSim::TakeDisconnectRequest() {
  bool b = m_bDisconnectRequested;
  m_bDisconnectRequested = false;
  return b;
}

// ---------------------------------------------------------------------------
// Faults

void PanelSim::InjectFault(const SimFault& fault) {
  // A count of 0 must stay out of the list, because PickFault lowers the count before it compares
  // it with 0.
  if (fault.nCount > 0) {
    m_faults.push_back(fault);
  }
}

void PanelSim::SetRandomFaults(uint32_t nSeed, uint32_t nPerMille) {
  // A state of 0 would make NextRandom return 0 for ever.
  m_nRandomState = nSeed ? nSeed : 0x2545F491;
  m_nRandomPerMille = std::min<uint32_t>(nPerMille, 1000);
}

void PanelSim::Silence(uint32_t nMs) {
  // Only requests that arrive before this time go unanswered. Replies already queued still come
  // out when due.
  m_nSilentUntilMs = m_nNowMs + nMs;
}

void PanelSim::ClearFaults() {
  m_faults.clear();
  m_nRandomPerMille = 0;
  m_nSilentUntilMs = 0;
}

// An xorshift generator: the same seed gives the same faults, so a failing run can be repeated.
uint32_t PanelSim::NextRandom() {
  uint32_t x = m_nRandomState;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  m_nRandomState = x;
  return x;
}

// Chooses the fault for a reply that starts with this letter. Injected faults come first, in the
// order they were added, and one with letter 0 fits any reply; random faults get their turn only
// if none fits.
bool PanelSim::PickFault(uint8_t nLetter, SimFault* pFault) {
  for (size_t i = 0; i < m_faults.size(); i++) {
    SimFault& f = m_faults[i];
    if (f.cLetter != 0 && f.cLetter != nLetter) {
      continue;
    }
    *pFault = f;
    // The caller already has its copy, so the entry can go once its last use is spent.
    if (--f.nCount == 0) {
      m_faults.erase(m_faults.begin() + long(i));
    }
    return true;
  }
  // With the rate at 0 no number is drawn, so the random sequence does not move on.
  if (m_nRandomPerMille == 0 || NextRandom() % 1000 >= m_nRandomPerMille) {
    return false;
  }
  static const SimFaultKind kinds[] = {SimFaultKind::Split, SimFaultKind::Garbage,
                                       SimFaultKind::BadChecksum, SimFaultKind::StrayLetter,
                                       SimFaultKind::Drop};
  static const uint8_t strays[] = {'S', 'Y', 'z', 'V', 'C', 'e', 'A'};
  SimFault f;
  f.kind = kinds[NextRandom() % 5];
  // This may be longer than the message; Emit cuts it to size.
  f.nAt = 1 + NextRandom() % 64;
  f.nDelayMs = NextRandom() % 300;
  f.cByte = strays[NextRandom() % sizeof(strays)];
  // For garbage the number is a count of noise bytes rather than a position, and is kept to 1 to
  // 8.
  if (f.kind == SimFaultKind::Garbage) {
    f.nAt = 1 + NextRandom() % 8;
  }
  *pFault = f;
  return true;
}

void PanelSim::Reply(uint8_t nLetter, const std::vector<uint8_t>& body) {
  Emit(SimFrame(Polynomial(), nLetter, body));
}

void PanelSim::Emit(std::vector<uint8_t> message) {
  m_stats.nRepliesSent++;
  uint64_t nDue = m_nNowMs + m_config.nReplyDelayMs;
  SimFault f;
  // An empty message has no letter to match against, so it is tested first.
  if (message.empty() || !PickFault(message[0], &f)) {
    Queue(nDue, message.data(), message.size());
    return;
  }
  m_stats.nFaultsApplied++;
  size_t nAt = std::min<size_t>(f.nAt, message.size());
  switch (f.kind) {
  case SimFaultKind::Split:
    // For example, position 64 in a 10-byte message is first cut to 10 and then lowered to 9,
    // which leaves one byte for the second part.
    if (nAt == message.size() && nAt > 1) {
      nAt--; // a split always leaves something for later
    }
    Queue(nDue, message.data(), nAt);
    // Queue keeps order, so replies made in the meantime line up behind this tail and never land
    // inside the message.
    Queue(nDue + f.nDelayMs, message.data() + nAt, message.size() - nAt);
    break;
  case SimFaultKind::Truncate:
    Queue(nDue, message.data(), nAt);
    break;
  case SimFaultKind::Garbage: {
    // Bytes given with the fault are used as they are; otherwise random ones are made up.
    std::vector<uint8_t> noise = f.bytes;
    if (noise.empty()) {
      for (uint32_t i = 0; i < f.nAt; i++) {
        noise.push_back(uint8_t(NextRandom()));
      }
    }
    Queue(nDue, noise.data(), noise.size());
    Queue(nDue, message.data(), message.size());
    break;
  }
  case SimFaultKind::BadChecksum:
    // Flipping bits with a value other than 0 always changes the byte, so the checksum can't come
    // out right by chance.
    message.back() ^= 0x5A;
    Queue(nDue, message.data(), message.size());
    break;
  case SimFaultKind::StrayLetter:
    Queue(nDue, &f.cByte, 1);
    Queue(nDue, message.data(), message.size());
    break;
  case SimFaultKind::Drop:
    break;
  case SimFaultKind::Silence:
    // The reply itself is lost too, as nothing is queued here.
    m_nSilentUntilMs = m_nNowMs + f.nDelayMs;
    break;
  case SimFaultKind::Disconnect:
    Queue(nDue, message.data(), std::min<size_t>(f.nAt, message.size()));
    // The simulator only raises a flag. Its owner has to poll TakeDisconnectRequest and close the
    // line.
    m_bDisconnectRequested = true;
    break;
  }
}

// Goes past Emit, so these bytes get no fault, no reply delay and no place in the reply count,
// though they still wait behind bytes queued earlier.
void PanelSim::PushRaw(const std::vector<uint8_t>& bytes) {
  Queue(m_nNowMs, bytes.data(), bytes.size());
}

// ---------------------------------------------------------------------------
// Requests

unsigned PanelSim::CountRequests(uint8_t nLetter) const {
  // Requests that went unanswered count too, because HandleRequest records them before anything
  // else.
  unsigned n = 0;
  for (const std::vector<uint8_t>& r : m_requests) {
    n += r[0] == nLetter;
  }
  return n;
}

// Records the request and then acts on it. A case that returns has dealt with the request; one
// that breaks falls through to the count of unanswered ones.
void PanelSim::HandleRequest(const uint8_t* pFrame, size_t nLength) {
  m_stats.nRequests++;
  m_requests.emplace_back(pFrame, pFrame + nLength);
  if (m_nNowMs < m_nSilentUntilMs) {
    m_stats.nUnanswered++;
    return;
  }
  uint8_t nLetter = pFrame[0];
  // The length includes the letter and the checksum, so 3 bytes carry one argument and 4 carry
  // two. In a 2-byte request the second byte is the checksum and must not be taken for an
  // argument.
  uint8_t nArg = nLength > 2 ? pFrame[1] : 0;
  uint8_t nValue = nLength > 3 ? pFrame[2] : 0;
  unsigned nUnit = 0;
  switch (nLetter) {
  case 'V':
    ReplyVersion();
    return;
  case 'z':
    ReplyZoneList();
    return;
  case 'e':
    ReplyExpander(nArg);
    return;
  case 'Y':
    ReplySystem();
    return;
  case 'C':
    ReplyChanges();
    return;
  case 'S':
    if (ReplyStatus(nArg)) {
      return;
    }
    break;
  case 'G': {
    uint32_t nMask = 0;
    SimExpander& e = m_expanders[m_nSelected];
    for (unsigned i = 0; i < m_config.nDeviceSlots; i++) {
      if (e.aDevices[i].bModePending) {
        nMask |= 1u << i;
      }
    }
    // No reply is sent for 'G'. Its progress shows in the pending mask of the system record.
    StartBroadcast(nMask, false, 0);
    return;
  }
  case 'W':
    // The echo is queued before the walk test starts.
    Reply('W', {nArg});
    StartWalkTest(nArg);
    return;
  case 'T':
    m_nLastT = nArg;
    Reply('T', {nArg});
    return;
  case 'M':
  case 'A':
  case 'L':
  case 'D':
    if (UnitFromCommandByte(nArg, &nUnit)) {
      HandleUnitCommand(nLetter, nArg, nValue, nUnit);
      return;
    }
    break;
  default:
    break;
  }
  m_stats.nUnanswered++;
}

bool PanelSim::UnitFromCommandByte(uint8_t nByte, unsigned* pUnit) const {
  // A panel counts devices from 0 in its commands, a receiver from 1.
  int nUnit = int(nByte) + (m_config.kind == SimPanelKind::Standalone ? 0 : 1);
  // On a panel the bytes 0 to 31 mean units 1 to 32. On a receiver byte 0 gives unit 0, which is
  // refused.
  if (nUnit < 1 || nUnit > m_config.nDeviceSlots) {
    return false;
  }
  *pUnit = unsigned(nUnit);
  return true;
}

// Carries out a command for one unit of the selected expander. 'M' and 'A' are echoed, while 'L'
// and 'D' send nothing back and show only through the change bits.
void PanelSim::HandleUnitCommand(uint8_t nLetter, uint8_t nByte, uint8_t nValue, unsigned nUnit) {
  SimExpander& e = m_expanders[m_nSelected];
  SimUnit& u = e.aDevices[nUnit - 1];
  switch (nLetter) {
  case 'M':
    // The new mode only waits here. The device takes it when a broadcast reaches it, in
    // TickBroadcast.
    u.bModePending = true;
    u.nPendingMode = nValue;
    Reply('M', {nByte, nValue});
    break;
  case 'A':
    // A plain panel can hold a keyfob in a device slot, and the two layouts have their own places
    // for the attributes.
    u.aPayload[u.kind == SimUnitKind::Keyfob ? SimFob::Attrs : SimDev::Attrs] = nValue;
    MarkChanged(nUnit);
    Reply('A', {nByte, nValue});
    break;
  case 'L':
    m_nLearnUnit = nUnit;
    // The expander is remembered because another may be selected before the window closes.
    m_nLearnExpander = m_nSelected;
    m_nLearnTickMs = m_nNowMs + 1000;
    // A slot that is already learnt, or has no candidate, still opens the window, which then
    // simply runs out.
    m_bLearnJoins = u.bHasCandidate && !u.IsLearnt();
    m_nLearnDoneMs = m_nNowMs + m_config.nLearnDelayMs;
    e.system.aPayload[SimSys::LearnTimer] = m_config.nLearnWindowS;
    MarkSystemChanged(m_nSelected);
    // With no delay the candidate joins within the request itself, without waiting for the clock
    // to move.
    if (m_bLearnJoins && m_config.nLearnDelayMs == 0) {
      CompleteLearn();
    }
    break;
  case 'D':
    Unlearn(nUnit);
    break;
  default:
    break;
  }
}

void PanelSim::ReplyVersion() {
  const SimPanelConfig& c = m_config;
  // Packing the three numbers lets versions compare as one: 1.3.2 becomes 0x010302. A panel needs
  // a later version than that to add the frequency byte, while a receiver always sends it.
  uint32_t nVersion = (uint32_t(c.nMajor) << 16) | (uint32_t(c.nMinor) << 8) | c.nBuild;
  if (IsExtended()) {
    Reply('V',
          {c.nMajor, c.nMinor, c.nBuild, c.nDeviceSlots, c.nFrequency, uint8_t(m_expanders.size()),
           uint8_t(c.nExtendedWord >> 8), uint8_t(c.nExtendedWord)});
  } else if (c.kind == SimPanelKind::Standalone || nVersion > 0x010302) {
    Reply('V', {c.nMajor, c.nMinor, c.nBuild, c.nDeviceSlots, c.nFrequency});
  } else {
    Reply('V', {c.nMajor, c.nMinor, c.nBuild, c.nDeviceSlots});
  }
}

void PanelSim::ReplyZoneList() {
  // The reply has a fixed length; places without an expander stay 0.
  std::vector<uint8_t> body(64, 0);
  for (size_t i = 0; i < m_expanders.size(); i++) {
    body[4 * i] = uint8_t(m_expanders[i].nFirstZone >> 8);
    body[4 * i + 1] = uint8_t(m_expanders[i].nFirstZone);
    body[4 * i + 2] = uint8_t(m_expanders[i].nLastZone >> 8);
    body[4 * i + 3] = uint8_t(m_expanders[i].nLastZone);
  }
  Reply('z', body);
}

void PanelSim::ReplyExpander(uint8_t nExpander) {
  if (nExpander >= m_expanders.size()) {
    // An expander that does not exist is answered with 0, and the selection stays as it was.
    Reply('e', {nExpander, 0});
    return;
  }
  // Asking again for the selected expander does not restart its wait, so a caller can poll until
  // it is ready.
  if (nExpander != m_nSelected || m_bExpanderFresh) {
    m_nSelected = nExpander;
    m_bExpanderFresh = false;
    m_nExpanderReadyMs = m_nNowMs + m_config.nExpanderReadyMs;
  }
  // With a wait of 500 ms, an expander selected at 1000 answers 2 until 1500 and 1 from then on.
  Reply('e', {nExpander, uint8_t(m_nNowMs >= m_nExpanderReadyMs ? 1 : 2)});
}

bool PanelSim::ReplyStatus(uint8_t nUnitByte) {
  // Status polls carry the unit number itself; keyfob numbers 49 to 64 are
  // the bytes 0x31 to 0x40.
  bool bDevice = nUnitByte >= 1 && nUnitByte <= m_config.nDeviceSlots;
  bool bKeyfob = IsExtended() && nUnitByte >= 49 && nUnitByte <= 64;
  if (!bDevice && !bKeyfob) {
    return false;
  }
  std::vector<uint8_t> body = UnitPayload(nUnitByte);
  if (bDevice) {
    // Reading a unit's status is what clears its change bit; reporting the bit in 'C' does not.
    m_deviceChanged[m_nSelected] &= ~(1u << (nUnitByte - 1));
  } else {
    m_keyfobChanged[m_nSelected] &= uint16_t(~(1u << (nUnitByte - 49)));
  }
  Reply('S', body);
  return true;
}

void PanelSim::ReplySystem() {
  // Only the system bit is cleared, so a change to the device list stays to be reported by 'C'.
  m_changeFlags[m_nSelected] &= uint8_t(~kSimChangeSystem);
  Reply('Y', UnitPayload(0));
}

void PanelSim::ReplyChanges() {
  // Shifting a 32-bit value by 32 is undefined, so 32 slots need a case of their own. 8 slots give
  // 0xFF.
  uint32_t nSlots = m_config.nDeviceSlots >= 32 ? 0xFFFFFFFFu : (1u << m_config.nDeviceSlots) - 1;
  uint32_t nMask = m_deviceChanged[m_nSelected] & nSlots;
  uint8_t nFlags = m_changeFlags[m_nSelected];
  std::vector<uint8_t> body(4);
  PutBig32(body.data(), nMask);
  if (IsExtended()) {
    uint16_t nKeyfobs = m_keyfobChanged[m_nSelected];
    body.push_back(uint8_t(nKeyfobs >> 8));
    body.push_back(uint8_t(nKeyfobs));
  }
  body.push_back(nFlags);
  // The device list flag has no status reply to clear it, so it counts as read once reported. The
  // reply uses the flags copied before this.
  m_changeFlags[m_nSelected] &= uint8_t(~kSimChangeDeviceList);
  Reply('C', body);
}

// ---------------------------------------------------------------------------
// The population

unsigned PanelSim::ExpanderIndex(int nExpander) const {
  // A negative number stands for the expander selected at the moment of the call.
  return nExpander < 0 ? m_nSelected : unsigned(nExpander);
}

// Finds the record for a unit number: 0 is the system, 1 to 32 are devices and 49 to 64 are
// keyfobs, the last on extended panels only. Any other number or an expander out of range gives
// null, which callers must check.
SimUnit* PanelSim::Unit(unsigned nUnit, int nExpander) {
  unsigned n = ExpanderIndex(nExpander);
  if (n >= m_expanders.size()) {
    return nullptr;
  }
  SimExpander& e = m_expanders[n];
  if (nUnit == 0) {
    return &e.system;
  }
  if (nUnit <= 32) {
    return &e.aDevices[nUnit - 1];
  }
  if (IsExtended() && nUnit >= 49 && nUnit <= 64) {
    return &e.aKeyfobs[nUnit - 49];
  }
  return nullptr;
}

// Returns as many payload bytes as this kind of panel sends for the unit, or none if there is no
// such unit.
std::vector<uint8_t> PanelSim::UnitPayload(unsigned nUnit, int nExpander) {
  const SimUnit* u = Unit(nUnit, nExpander);
  if (!u) {
    return {};
  }
  size_t nLength = 0;
  switch (u->kind) {
  case SimUnitKind::Device:
    nLength = IsExtended() ? SimDev::Size : SimDev::PlainSize;
    break;
  case SimUnitKind::Keyfob:
    nLength = IsExtended() ? SimFob::Size : SimFob::PlainSize;
    break;
  case SimUnitKind::System:
    nLength = IsExtended() ? SimSys::Size : SimSys::PlainSize;
    break;
  }
  return std::vector<uint8_t>(u->aPayload, u->aPayload + nLength);
}

// Sets the bit that 'C' will report for the unit. Numbers that belong to no unit are ignored.
void PanelSim::MarkChanged(unsigned nUnit, int nExpander) {
  unsigned n = ExpanderIndex(nExpander);
  if (n >= m_expanders.size()) {
    return;
  }
  if (nUnit == 0) {
    m_changeFlags[n] |= kSimChangeSystem;
  } else if (nUnit <= 32) {
    m_deviceChanged[n] |= 1u << (nUnit - 1);
  } else if (nUnit >= 49 && nUnit <= 64) {
    m_keyfobChanged[n] |= uint16_t(1u << (nUnit - 49));
  }
}

void PanelSim::MarkSystemChanged(unsigned nExpander) {
  m_changeFlags[nExpander] |= kSimChangeSystem;
}

bool PanelSim::SetUnitByte(unsigned nUnit, unsigned nOffset, uint8_t nValue, int nExpander) {
  SimUnit* u = Unit(nUnit, nExpander);
  size_t nSize = !u                               ? 0
                 : u->kind == SimUnitKind::Device ? size_t(SimDev::Size)
                 : u->kind == SimUnitKind::Keyfob ? size_t(SimFob::Size)
                                                  : size_t(SimSys::Size);
  // A missing unit has size 0, so this test also stops the null pointer from being used below.
  // Unit 0 is exempt from the index rule, as its first byte is ordinary data.
  if (nOffset >= nSize || (nOffset == 0 && nUnit != 0)) {
    return false; // the index byte is the slot's own
  }
  u->aPayload[nOffset] = nValue;
  MarkChanged(nUnit, nExpander);
  return true;
}

bool PanelSim::SetData(unsigned nUnit, uint8_t nData, int nExpander) {
  SimUnit* u = Unit(nUnit, nExpander);
  if (!u || u->kind != SimUnitKind::Device) {
    return false;
  }
  return SetUnitByte(nUnit, SimDev::Data, nData, nExpander);
}

bool PanelSim::SetStatus(unsigned nUnit, uint8_t nStatus, int nExpander) {
  SimUnit* u = Unit(nUnit, nExpander);
  if (!u || u->kind == SimUnitKind::System) {
    return false;
  }
  return SetUnitByte(nUnit, u->kind == SimUnitKind::Device ? SimDev::Status : SimFob::DevStatus,
                     nStatus, nExpander);
}

bool PanelSim::SetSignal(unsigned nUnit, double dDbm0, double dDbm1, double dDbm2, int nExpander) {
  SimUnit* u = Unit(nUnit, nExpander);
  if (!u || u->kind == SimUnitKind::System) {
    return false;
  }
  // The three readings lie side by side in both layouts, but start at different offsets.
  uint8_t nOffset = u->kind == SimUnitKind::Device ? SimDev::Rssi : SimFob::Rssi;
  u->aPayload[nOffset] = uint8_t(SimSignalByte(dDbm0));
  u->aPayload[nOffset + 1] = uint8_t(SimSignalByte(dDbm1));
  u->aPayload[nOffset + 2] = uint8_t(SimSignalByte(dDbm2));
  MarkChanged(nUnit, nExpander);
  return true;
}

bool PanelSim::SetRoute(unsigned nUnit, uint8_t nRepeater1, uint8_t nRepeater2, int nExpander) {
  SimUnit* u = Unit(nUnit, nExpander);
  if (!u || u->kind == SimUnitKind::System || nRepeater1 > 32 || nRepeater2 > 32 ||
      (nRepeater1 == 0 && nRepeater2 != 0)) {
    return false;
  }
  uint8_t nOffset = u->kind == SimUnitKind::Device ? SimDev::Hop1 : SimFob::Hop1;
  u->aPayload[nOffset] = nRepeater1;
  u->aPayload[nOffset + 1] = nRepeater2;
  MarkChanged(nUnit, nExpander);
  return true;
}

// Makes a slot hold a learnt unit at once, without a learn window. CompleteLearn ends here too.
bool PanelSim::Learn(unsigned nUnit, uint8_t nType, uint32_t nSerial, int nExpander) {
  SimUnit* u = Unit(nUnit, nExpander);
  unsigned n = ExpanderIndex(nExpander);
  if (!u || u->kind == SimUnitKind::System || nType == 0xFF || nSerial >= 0xFFFFFF) {
    return false;
  }
  // A plain panel reports a keyfob type in a device slot in the keyfob
  // layout; any other type there in the device layout.
  if (nUnit <= 32 && !IsExtended()) {
    SimUnitKind kind = IsKeyfobType(nType) ? SimUnitKind::Keyfob : SimUnitKind::Device;
    // The slot is reset only when its layout changes; learning the same kind again keeps the other
    // payload bytes.
    if (kind != u->kind) {
      ResetSlot(*u, kind);
    }
  }
  u->aPayload[SimDev::Type] = nType;
  u->SetSerial(nSerial);
  // Without this the poll timer would count from whenever the slot's former unit was last heard.
  u->nLastHeardMs = uint32_t(m_nNowMs);
  MarkChanged(nUnit, nExpander);
  m_changeFlags[n] |= kSimChangeDeviceList;
  return true;
}

bool PanelSim::Unlearn(unsigned nUnit, int nExpander) {
  SimUnit* u = Unit(nUnit, nExpander);
  unsigned n = ExpanderIndex(nExpander);
  if (!u || u->kind == SimUnitKind::System) {
    return false;
  }
  // A device slot returns to the device layout even if it last held a keyfob.
  ResetSlot(*u, nUnit <= 32 ? SimUnitKind::Device : SimUnitKind::Keyfob);
  MarkChanged(nUnit, nExpander);
  m_changeFlags[n] |= kSimChangeDeviceList;
  return true;
}

bool PanelSim::SetSilent(unsigned nUnit, bool bSilent, int nExpander) {
  SimUnit* u = Unit(nUnit, nExpander);
  if (!u || u->kind != SimUnitKind::Device) {
    return false;
  }
  // The age starts at the moment the device falls silent. Asking for silence again must not make
  // it look freshly heard.
  if (bSilent && !u->bSilent) {
    u->nLastHeardMs = uint32_t(m_nNowMs);
  }
  u->bSilent = bSilent;
  return true;
}

// Starts a new keyfob session with the given button. The timer is in tenths of a second, so 20
// keeps it active for 2 seconds.
bool PanelSim::PressButton(unsigned nKeyfob, uint8_t nButton, uint8_t nActiveTenths,
                           int nExpander) {
  SimUnit* u = Unit(nKeyfob, nExpander);
  if (!u || u->kind != SimUnitKind::Keyfob || !u->IsLearnt()) {
    return false;
  }
  uint16_t nSession =
      uint16_t((u->aPayload[SimFob::Session] << 8) | u->aPayload[SimFob::Session + 1]);
  // The session number is 16 bits wide and goes from 65535 back to 0.
  nSession++;
  u->aPayload[SimFob::Session] = uint8_t(nSession >> 8);
  u->aPayload[SimFob::Session + 1] = uint8_t(nSession);
  u->aPayload[SimFob::Button] = nButton;
  u->aPayload[SimFob::Timer] = nActiveTenths;
  MarkChanged(nKeyfob, nExpander);
  return true;
}

// Sends a status nobody asked for, through the same path as an answer, so it clears the change bit
// and can be hit by a fault.
void PanelSim::PushStatus(unsigned nUnit) {
  if (nUnit == 0) {
    ReplySystem();
  } else if (nUnit <= 64) {
    ReplyStatus(uint8_t(nUnit));
  }
}

// ---------------------------------------------------------------------------
// Broadcasts and the walk test

void PanelSim::StartWalkTest(uint8_t nTime) {
  SimUnit& sys = m_expanders[m_nSelected].system;
  m_nWalkExpander = m_nSelected;
  if (nTime == 0) {
    // A broadcast that only carries modes is left running. A walk test's is stopped by hand here,
    // because EndBroadcast would start the walk timer.
    if (m_bBroadcasting && m_bWalkBroadcast) {
      m_bBroadcasting = false;
      m_expanders[m_nBroadcastExpander].system.aPayload[SimSys::Broadcast] = 0;
      MarkSystemChanged(m_nBroadcastExpander);
    }
    sys.aPayload[SimSys::WalkTimer] = 0;
    MarkSystemChanged(m_nSelected);
    return;
  }
  uint32_t nMask = 0;
  SimExpander& e = m_expanders[m_nSelected];
  for (unsigned i = 0; i < m_config.nDeviceSlots; i++) {
    // Only learnt devices are told of the walk test; keyfobs and empty slots would never take it.
    if (e.aDevices[i].kind == SimUnitKind::Device && e.aDevices[i].IsLearnt()) {
      nMask |= 1u << i;
    }
  }
  StartBroadcast(nMask, true, nTime);
}

void PanelSim::StartBroadcast(uint32_t nMask, bool bWalkTest, uint8_t nWalkTime) {
  if (m_bBroadcasting) {
    // A broadcast asked for while one runs joins it.
    SimUnit& sys = m_expanders[m_nBroadcastExpander].system;
    // The masks are merged, so no unit is asked twice: units 1 and 2 joined by 2 and 3 leave 1, 2
    // and 3 pending.
    PutBig32(sys.aPayload + SimSys::Pending, GetBig32(sys.aPayload + SimSys::Pending) | nMask);
    if (bWalkTest) {
      m_bWalkBroadcast = true;
      m_nWalkTime = nWalkTime;
    }
    MarkSystemChanged(m_nBroadcastExpander);
    return;
  }
  m_nBroadcastExpander = m_nSelected;
  m_bWalkBroadcast = bWalkTest;
  m_nWalkTime = nWalkTime;
  SimUnit& sys = m_expanders[m_nSelected].system;
  PutBig32(sys.aPayload + SimSys::Pending, nMask);
  MarkSystemChanged(m_nSelected);
  // With nobody to reach, the broadcast is over at once, and a walk test begins its timer right
  // away.
  if (nMask == 0) {
    EndBroadcast();
    return;
  }
  m_bBroadcasting = true;
  sys.aPayload[SimSys::Broadcast] = 1;
  m_nBroadcastStartMs = m_nNowMs;
  m_nBroadcastNextMs = m_nNowMs + m_config.nBroadcastStepMs;
  // With a step of 0 the first device takes the broadcast within this call; the others follow at 1
  // ms each as time advances.
  if (m_config.nBroadcastStepMs == 0) {
    TickBroadcast();
  }
}

void PanelSim::EndBroadcast() {
  m_bBroadcasting = false;
  SimUnit& sys = m_expanders[m_nBroadcastExpander].system;
  sys.aPayload[SimSys::Broadcast] = 0;
  MarkSystemChanged(m_nBroadcastExpander);
  // The walk timer starts only now, when the devices have been told or the time-out has passed, so
  // the broadcast does not use up test time.
  if (m_bWalkBroadcast) {
    m_bWalkBroadcast = false;
    m_nWalkExpander = m_nBroadcastExpander;
    sys.aPayload[SimSys::WalkTimer] = m_nWalkTime;
    m_nWalkNextMs = m_nNowMs + m_config.nWalkTestUnitMs;
  }
}

// One device takes the broadcast per step, lowest unit first. Devices that
// miss broadcasts keep their pending bit until the time-out ends it.
void PanelSim::TickBroadcast() {
  while (m_bBroadcasting && m_nNowMs >= m_nBroadcastNextMs) {
    SimExpander& e = m_expanders[m_nBroadcastExpander];
    uint32_t nPending = GetBig32(e.system.aPayload + SimSys::Pending);
    unsigned nTaker = 0;
    for (unsigned i = 0; i < 32 && nTaker == 0; i++) {
      if ((nPending & (1u << i)) && !e.aDevices[i].bMissesBroadcast) {
        nTaker = i + 1;
      }
    }
    if (nTaker != 0) {
      SimUnit& u = e.aDevices[nTaker - 1];
      // The waiting mode takes effect here, and the unit is marked so that the caller reads it
      // again.
      if (u.bModePending) {
        u.bModePending = false;
        u.aPayload[SimDev::Mode] = u.nPendingMode;
        MarkChanged(nTaker, int(m_nBroadcastExpander));
      }
      nPending &= ~(1u << (nTaker - 1));
      PutBig32(e.system.aPayload + SimSys::Pending, nPending);
      MarkSystemChanged(m_nBroadcastExpander);
    }
    // Pending units remain, but every one of them misses broadcasts.
    bool bOnlyMissers = nTaker == 0 && nPending != 0;
    if (nPending == 0 ||
        (bOnlyMissers && m_nNowMs - m_nBroadcastStartMs >= m_config.nBroadcastTimeoutMs)) {
      EndBroadcast();
      return;
    }
    if (bOnlyMissers) {
      // Nobody left who will answer: wait for the time-out.
      m_nBroadcastNextMs = m_nBroadcastStartMs + m_config.nBroadcastTimeoutMs;
      continue;
    }
    // A step of at least 1 ms keeps a setting of 0 from running through all the devices in one
    // moment.
    m_nBroadcastNextMs += std::max<uint32_t>(m_config.nBroadcastStepMs, 1);
  }
}

// ---------------------------------------------------------------------------
// Time

void PanelSim::AdvanceTime(uint64_t nNewNowMs) {
  // Moves the clock to the new time in slices and runs every timer after each. The order within a
  // slice matters where one timer ends what another counts.
  do {
    m_nNowMs = std::min<uint64_t>(nNewNowMs, m_nNowMs + kSliceMs);

    // The waiting rule for a partial request.
    while (!m_input.empty() && m_nNowMs - m_nLastInputMs > kInputStallMs) {
      m_input.erase(m_input.begin());
      m_stats.nDroppedBytes++;
      // What follows the dropped byte may be a complete request, so the scan runs again. Each pass
      // removes at least one byte, so the loop ends.
      TakeRequests();
    }

    TickBroadcast();

    if (m_nWalkExpander < m_expanders.size()) {
      SimUnit& sys = m_expanders[m_nWalkExpander].system;
      // A loop rather than a single test, because with a unit shorter than a slice several counts
      // can fall into one.
      while (sys.aPayload[SimSys::WalkTimer] != 0 && m_nNowMs >= m_nWalkNextMs) {
        sys.aPayload[SimSys::WalkTimer]--;
        m_nWalkNextMs += m_config.nWalkTestUnitMs;
        MarkSystemChanged(m_nWalkExpander);
      }
    }

    if (m_nLearnUnit != 0) {
      SimExpander& e = m_expanders[m_nLearnExpander];
      uint8_t& nTimer = e.system.aPayload[SimSys::LearnTimer];
      // Joining is tested before the window counts down, so a candidate due in the slice where the
      // window would close still gets in.
      if (m_bLearnJoins && m_nNowMs >= m_nLearnDoneMs) {
        CompleteLearn();
      }
      // The unit is tested again each time, since both joining and running out set it to 0.
      while (m_nLearnUnit != 0 && m_nNowMs >= m_nLearnTickMs) {
        m_nLearnTickMs += 1000;
        if (nTimer > 0) {
          nTimer--;
        }
        if (nTimer == 0) {
          m_nLearnUnit = 0; // the window ran out before anything joined
          m_bLearnJoins = false;
        }
        MarkSystemChanged(m_nLearnExpander);
      }
    }

    if (m_config.bNeighbourReports) {
      while (m_nNowMs >= m_nNeighbourNextMs) {
        m_nNeighbourNextMs += m_config.nNeighbourCycleMs;
        for (unsigned i = 0; i < m_expanders.size(); i++) {
          AdvanceNeighbours(i);
        }
      }
    }

    // Keyfob timers count tenths of a second.
    unsigned nTenths = 0;
    while (m_nNowMs >= m_nKeyfobTickMs) {
      m_nKeyfobTickMs += 100;
      nTenths++;
    }
    for (unsigned i = 0; i < m_expanders.size(); i++) {
      TickUnits(i, nTenths);
    }
  } while (m_nNowMs < nNewNowMs);
}

// The candidate waiting in the learn slot joins; that closes the window.
void PanelSim::CompleteLearn() {
  SimExpander& e = m_expanders[m_nLearnExpander];
  SimUnit& u = e.aDevices[m_nLearnUnit - 1];
  u.bHasCandidate = false;
  // The candidate's type and serial are passed by value, so they survive if Learn resets the slot.
  // The expander is named because the selection may have moved since the window opened.
  Learn(m_nLearnUnit, u.nCandidateType, u.nCandidateSerial, int(m_nLearnExpander));
  e.system.aPayload[SimSys::LearnTimer] = 0;
  m_nLearnUnit = 0;
  m_bLearnJoins = false;
  MarkSystemChanged(m_nLearnExpander);
}

// Puts the next learnt device's neighbour report into the system record.
void PanelSim::AdvanceNeighbours(unsigned nExpander) {
  SimExpander& e = m_expanders[nExpander];
  // A reference, so that the place in the round is kept for this expander until the next report.
  unsigned& nNode = m_neighbourNode[nExpander];
  // One full round at most, so an expander without learnt devices ends the search and keeps its
  // old report.
  for (unsigned nTry = 0; nTry < m_config.nDeviceSlots; nTry++) {
    // Numbers run from 1 and wrap around: with 32 slots, 0 goes to 1, 31 to 32 and 32 back to 1.
    nNode = nNode % m_config.nDeviceSlots + 1;
    const SimUnit& u = e.aDevices[nNode - 1];
    if (u.kind != SimUnitKind::Device || !u.IsLearnt()) {
      continue;
    }
    e.system.aPayload[SimSys::Flags] |= kSimSysFlagNeighbours;
    e.system.aPayload[SimSys::Security] = uint8_t(nNode);
    PutBig32(e.system.aPayload + SimSys::SecurityMask, u.nNeighbourMask);
    MarkSystemChanged(nExpander);
    return;
  }
}

// Counts a keyfob's timer down; reaching 0 ends its activity, a change.
void PanelSim::CountDownKeyfob(SimUnit& u, unsigned nTenths, unsigned nUnit, unsigned nExpander) {
  uint8_t& nTimer = u.aPayload[SimFob::Timer];
  if (nTimer == 0 || nTenths == 0) {
    return;
  }
  // Stops at 0 when more time has passed than was left: 3 less 5 gives 0, where a byte would wrap
  // to 254.
  nTimer = nTenths >= nTimer ? 0 : uint8_t(nTimer - nTenths);
  if (nTimer == 0) {
    MarkChanged(nUnit, int(nExpander));
  }
}

// Ages every unit of an expander, whether it is selected or not.
void PanelSim::TickUnits(unsigned nExpander, unsigned nTenths) {
  SimExpander& e = m_expanders[nExpander];
  for (unsigned i = 0; i < 32; i++) {
    SimUnit& u = e.aDevices[i];
    if (u.kind == SimUnitKind::Keyfob) {
      // Keyfobs in device slots have no poll timer, so they must skip the rest of the loop.
      CountDownKeyfob(u, nTenths, i + 1, nExpander);
      continue;
    }
    if (!u.IsLearnt()) {
      continue;
    }
    uint32_t nNow = uint32_t(m_nNowMs);
    // A check-in time of 0 means the device is heard at every pass. The subtraction is unsigned
    // and stays right when the 32-bit clock wraps.
    if (!u.bSilent && (u.nCheckInMs == 0 || nNow - u.nLastHeardMs >= u.nCheckInMs)) {
      u.nLastHeardMs = nNow;
      // Checking in counts as a change only if the timer had already dropped, so a device heard on
      // time causes no traffic.
      if (u.aPayload[SimDev::PollTimer] < 40) {
        MarkChanged(i + 1, int(nExpander));
      }
    }
    uint32_t nAge = (nNow - u.nLastHeardMs) / kPollTimerUnitMs;
    // Heard 95 seconds ago, a device has missed 3 half minutes and shows 37. After 40 of them, 20
    // minutes, it stays at 0.
    u.aPayload[SimDev::PollTimer] = uint8_t(nAge >= 40 ? 0 : 40 - nAge);
  }
  for (unsigned i = 0; i < 16; i++) {
    CountDownKeyfob(e.aKeyfobs[i], nTenths, 49 + i, nExpander);
  }
}
