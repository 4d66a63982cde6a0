/*
 * Joins a CommsEngine to a simulated panel in memory and records what the engine reports. Engine
 * writes pass through the channel straight into the simulator, whose answer waits in the link's
 * inbound queue until the engine reads it; stepping the link adds what the panel sends as time
 * passes. Link and channel hold raw pointers to each other, and whichever goes first clears the
 * other's. The receiver owns the status records it keeps, so a pointer obtained from it lasts only
 * until that unit's next record or a Forget.
 */
#include "tests/comms/EngineHarness.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "lib/DateTime.h"

namespace enginetest {

// ---- TestReceiver ----------------------------------------------------------------------------

TestReceiver::~TestReceiver() {
  Forget();
}

void TestReceiver::Forget() {
  for (auto& Entry : newest) {
    Entry.second->ReleaseStateMachine();
    delete Entry.second;
  }
  newest.clear();
}

void TestReceiver::Note(CommsEngine* pEngine, const std::string& sEvent) {
  // Logged before the callback runs, so a callback that calls Count or Log already finds this
  // event.
  events.push_back(sEvent);
  if (onEvent)
    onEvent(pEngine, sEvent);
}

// Compares whole strings: "status 3" does not count "status 30".
unsigned TestReceiver::Count(const std::string& sEvent) const {
  unsigned n = 0;
  for (const std::string& s : events)
    n += s == sEvent;
  return n;
}

std::string TestReceiver::Log() const {
  std::string s;
  for (const std::string& e : events)
    s += e + " ";
  return s;
}

// With bKeep set, the receiver takes over pStatus and returns true; otherwise it stores nothing
// and returns false. The system's record is filed under 0, the others under their index.
bool TestReceiver::OnStatus(CommsEngine* pEngine, UnitStatus* pStatus) {
  nStatusCount++;
  const unsigned nUnit = pStatus->IsSystem() ? 0u : pStatus->GetIndex();
  if (bKeep) {
    auto it = newest.find(nUnit);
    if (it != newest.end()) {
      it->second->ReleaseStateMachine();
      delete it->second;
    }
    newest[nUnit] = pStatus;
  }
  // Comes after the map is updated, so a callback that looks the unit up gets the new record.
  Note(pEngine, "status " + std::to_string(nUnit));
  return bKeep;
}

void TestReceiver::OnConnectionLost(CommsEngine* pEngine) {
  Note(pEngine, "lost");
}

void TestReceiver::OnModeReply(CommsEngine* pEngine, unsigned nUnit) {
  Note(pEngine, "mode " + std::to_string(nUnit));
}

void TestReceiver::OnAttributesReply(CommsEngine* pEngine, unsigned nUnit) {
  Note(pEngine, "attr " + std::to_string(nUnit));
}

void TestReceiver::OnTReply(CommsEngine* pEngine) {
  Note(pEngine, "T");
}

void TestReceiver::OnWalkTestReply(CommsEngine* pEngine) {
  Note(pEngine, "W");
}

void TestReceiver::OnPanelInfo(CommsEngine* pEngine, const PanelInfo* pInfo) {
  lastPanel.Copy(*pInfo);
  lastPanel.bChanged = pInfo->bChanged;
  Note(pEngine, "panel");
}

void TestReceiver::OnConnectFinished(CommsEngine* pEngine, bool bMade) {
  Note(pEngine, bMade ? "connected" : "connect failed");
}

void TestReceiver::OnDeviceListChanged(CommsEngine* pEngine) {
  Note(pEngine, "devicelist");
}

void TestReceiver::OnExpanderSelected(CommsEngine* pEngine, unsigned nExpander) {
  Note(pEngine, "expander " + std::to_string(nExpander));
}

UnitStatus* TestReceiver::GetNewestStatus(unsigned nUnit) {
  auto it = newest.find(nUnit);
  return it == newest.end() ? nullptr : it->second;
}

void TestReceiver::OnReadyChanged(CommsEngine* pEngine, bool bSettingUp) {
  Note(pEngine, bSettingUp ? "settingup" : "ready");
}

UnitStatus* PlaceholderReceiver::GetNewestStatus(unsigned nUnit) {
  if (UnitStatus* pStatus = TestReceiver::GetNewestStatus(nUnit))
    return pStatus;
  // Units 0 (system), 1 to 32 (devices) and 49 to 64 (keyfobs) get a placeholder; any other number
  // yields null.
  if (nUnit > 64 || (nUnit > 32 && nUnit < 49))
    return nullptr;
  const uint8_t nKind = nUnit == 0    ? UnitStatus::KindSystem
                        : nUnit <= 32 ? UnitStatus::KindDevice
                                      : UnitStatus::KindKeyfob;
  uint8_t aPayload[UnitStatus::PayloadSize] = {};
  std::memcpy(aPayload, UnitStatus::DefaultPayload(nKind), UnitStatus::PayloadLength(nKind));
  // Must follow the copy of the defaults, which would overwrite the number: unit 50 becomes a
  // keyfob record whose first byte is 50.
  if (nKind != UnitStatus::KindSystem)
    aPayload[0] = uint8_t(nUnit);
  UnitStatus* pPlaceholder =
      new UnitStatus(nKind, nullptr, ADateTime(), aPayload, UnitStatus::PayloadLength(nKind));
  // Stored like a real record, so later lookups return the same object and the unit's first kept
  // status replaces and deletes it.
  newest[nUnit] = pPlaceholder;
  return pPlaceholder;
}

// ---- The in-process link -------------------------------------------------------------------

SimChannel::~SimChannel() {
  Close();
}

// May be called again, as the destructor does: a detached channel returns 0 at once. Unread bytes
// are dropped so that the next connection does not start with them.
int SimChannel::Close() {
  if (pLink == nullptr)
    return 0;
  pLink->sim.OnConnectionClosed();
  pLink->inbound.clear();
  pLink->pChannel = nullptr;
  pLink = nullptr;
  return 0;
}

int SimChannel::BytesAvailable() {
  if (pLink == nullptr || pLink->bBroken)
    return -1;
  return int(pLink->inbound.size());
}

// Does not wait: it returns the bytes at hand, perhaps fewer than asked, and 0 when none are
// queued.
int SimChannel::ReadRaw(void* pBuffer, uint32_t nBytes) {
  if (pLink == nullptr || pLink->bBroken)
    return -1;
  uint8_t* p = static_cast<uint8_t*>(pBuffer);
  uint32_t n = 0;
  while (n < nBytes && !pLink->inbound.empty()) {
    p[n++] = pLink->inbound.front();
    pLink->inbound.pop_front();
  }
  return int(n);
}

int SimChannel::WriteRaw(const void* pBuffer, uint32_t nBytes) {
  if (pLink == nullptr || pLink->bBroken)
    return -1;
  // With a limit of 3, a write of 10 bytes logs and feeds the first 3 and returns 3.
  uint32_t n = nBytes;
  if (pLink->nWriteLimit >= 0 && n > uint32_t(pLink->nWriteLimit))
    n = uint32_t(pLink->nWriteLimit);
  const uint8_t* p = static_cast<const uint8_t*>(pBuffer);
  // Logged ahead of the bDeaf test, so writes the panel never hears still show up.
  pLink->writes.emplace_back(GetTickCount(), Bytes(p, p + n));
  if (!pLink->bDeaf) {
    const Bytes Reply = pLink->sim.Feed(p, n);
    pLink->inbound.insert(pLink->inbound.end(), Reply.begin(), Reply.end());
    if (pLink->sim.TakeDisconnectRequest())
      pLink->bBroken = true;
  }
  return int(n);
}

static bool OpenSimScheme(AStdUri* pUri, const char* pszScheme, const char* pszRest,
                          AStdData*& pDelegate, void* pContext) {
  (void)pUri;
  (void)pszScheme;
  (void)pszRest;
  SimLink* pLink = static_cast<SimLink*>(pContext);
  // One channel at a time: a second open is refused until the first has been closed.
  if (pLink->pChannel != nullptr)
    return false;
  pLink->bBroken = false;
  pLink->pChannel = new SimChannel(pLink);
  pDelegate = pLink->pChannel;
  return true;
}

// Tries the argument as the name of a built-in population first, then parses it as set-up text
// itself. A parse error is a test failure but does not stop the caller.
static SimSetup SetupFor(const char* pszPopulation) {
  SimSetup Setup;
  std::string sError;
  const char* pszText = BuiltinSimPopulation(pszPopulation);
  EXPECT_TRUE(ParseSimSetup(pszText != nullptr ? pszText : pszPopulation, &Setup, &sError))
      << sError;
  return Setup;
}

SimLink::SimLink(const SimSetup& Setup) : sim(Setup) {}

SimLink::SimLink(const char* pszPopulation) : sim(SetupFor(pszPopulation)) {}

SimLink::~SimLink() {
  if (pChannel != nullptr)
    pChannel->pLink = nullptr;
}

bool SimLink::Connect(CommsEngine& Engine) {
  // Replaces an earlier registration, so reconnecting works and the scheme's context is this link,
  // which must outlive any connect made through it.
  Engine.channel.UnregisterScheme("sim");
  Engine.channel.RegisterScheme("sim", OpenSimScheme, this);
  return Engine.Connect(AString("sim://panel"));
}

void SimLink::Step(uint32_t nMs) {
  // The panel's time passes even with no channel or a broken one; what it sends then is lost.
  const Bytes Due = sim.Step(nMs);
  if (pChannel != nullptr && !bBroken)
    inbound.insert(inbound.end(), Due.begin(), Due.end());
  if (sim.TakeDisconnectRequest())
    bBroken = true;
}

// The clock moves first, then the panel, then the engine, so bytes due in a step are there for
// that step's Tick. Time is rounded up to whole steps: 50 ms in steps of 20 runs 60. nStepMs must
// not be 0.
void RunFor(CommsEngine& Engine, SimLink& Link, uint32_t nMs, uint32_t nStepMs) {
  for (uint32_t t = 0; t < nMs; t += nStepMs) {
    AdvanceTestTickCount(nStepMs);
    Link.Step(nStepMs);
    Engine.Tick();
  }
}

void ExpectModelMatches(const TestReceiver& Receiver, PanelSim& Sim) {
  for (unsigned nUnit = 1; nUnit <= 64; nUnit++) {
    if (nUnit > 32 && nUnit < 49)
      continue;
    if (nUnit <= 32 && nUnit > Sim.Config().nDeviceSlots)
      continue;
    if (Sim.Unit(nUnit) == nullptr)
      continue;
    const Bytes Want = Sim.UnitPayload(nUnit);
    auto it = Receiver.newest.find(nUnit);
    if (it == Receiver.newest.end()) {
      ADD_FAILURE() << "no record of unit " << nUnit;
      continue;
    }
    const UnitStatus& Have = *it->second;
    // Only as many bytes as the panel sends are compared here; the loop below covers the rest of
    // the record.
    EXPECT_EQ(Bytes(Have.payload, Have.payload + Want.size()), Want) << "unit " << nUnit;
    // Bytes the message did not carry stay 0.
    for (size_t i = Want.size(); i < UnitStatus::PayloadSize; i++)
      ASSERT_EQ(Have.payload[i], 0) << "unit " << nUnit << " byte " << i;
  }
}

SimFault Fault(SimFaultKind Kind, uint8_t cLetter, uint32_t nAt, uint32_t nDelay, uint32_t nCount) {
  SimFault f;
  f.kind = Kind;
  f.cLetter = cLetter;
  f.nAt = nAt;
  f.nDelayMs = nDelay;
  f.nCount = nCount;
  return f;
}

Bytes Frame(uint8_t nPolynomial, uint8_t nLetter, const Bytes& Body) {
  Bytes Message;
  Message.push_back(nLetter);
  Message.insert(Message.end(), Body.begin(), Body.end());
  // The CRC starts at 0xFF and takes each byte top bit first, letter included. For the lone letter
  // 0xFE it becomes 0x01, seven shifts make 0x80, and the eighth leaves the polynomial itself as
  // the checksum.
  uint8_t nCrc = 0xFF;
  for (uint8_t b : Message) {
    nCrc ^= b;
    for (int i = 0; i < 8; i++)
      nCrc = (nCrc & 0x80) ? uint8_t((nCrc << 1) ^ nPolynomial) : uint8_t(nCrc << 1);
  }
  Message.push_back(nCrc);
  return Message;
}

// Request needs at least its letter, and with the checksum must fit the 8-bit nLength: {'W', 1}
// gives a message of 3 bytes.
void AwaitReply(CommsEngine& Engine, const Bytes& Request, uint8_t nMatch) {
  const Bytes Message =
      Frame(Engine.GetPolynomial(), Request[0], Bytes(Request.begin() + 1, Request.end()));
  SendQueueItem* pItem = SendQueueItem::Create(uint32_t(Message.size()));
  ASSERT_NE(pItem, nullptr);
  std::copy(Message.begin(), Message.end(), pItem->Bytes());
  pItem->nLength = uint8_t(Message.size());
  pItem->nMatch = nMatch;
  pItem->nTries = 1;
  // Marked as sent without touching the channel, so the panel never sees this request and a test
  // must supply any reply.
  pItem->bSent = pItem->bAttempted = true;
  pItem->nSendTick = GetTickCount();
  pItem->nResendDelay = CommsEngine::DefaultResendDelayMs;
  Engine.sendQueue.Insert(pItem, 0);
}

} // namespace enginetest
