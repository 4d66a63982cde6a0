#pragma once
// Test support for the comms engine: test settings, the test tick and calendar, a receiver
// that keeps the newest record of every unit and logs every report (and one that also holds
// placeholders, for recording and playback), and an in-process channel that connects an
// engine to a PanelSim (scheme "sim") without sockets or sleeps.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comms/CommsEngine.h"
#include "comms/CommsReceiver.h"
#include "comms/PanelInfo.h"
#include "comms/UnitStatus.h"
#include "lib/SettingsFile.h"
#include "lib/StdData.h"
#include "lib/misc.h"
#include "tests/ScratchHome.h"
#include "tests/sim/PanelSim.h"

namespace enginetest {

using Bytes = std::vector<uint8_t>;

// Points both settings stores at a private folder, once per process.
inline void UseTestSettings() {
  UseScratchSettings();
}
// Sets a global or user setting for the life of the object and restores it after.
class ScopedSetting {
public:
  ScopedSetting(bool bGlobal, const char* pszKey, const char* pszValue) {
    UseTestSettings();
    if (bGlobal)
      Scope.Global(pszKey, pszValue);
    else
      Scope.User(pszKey, pszValue);
  }

private:
  SettingsScope Scope;
};

// The test tick for the life of the object, starting far from 0.
struct TestTick {
  explicit TestTick(uint32_t nStart = 5000000u) { SetTestTickCount(nStart); }
  ~TestTick() { ClearTestTickCount(); }
};

// The test tick and the test calendar for the life of the object, moved on together, with
// the settings stores in their scratch folder: the set-up of the recording tests.
class TestClocks {
public:
  TestClocks() {
    UseTestSettings();
    SetTestTickCount(5000000u);
    SetTestCalendarTime(1765800000000LL);
  }
  ~TestClocks() {
    ClearTestTickCount();
    ClearTestCalendarTime();
  }
  static void Advance(uint32_t nMs) {
    AdvanceTestTickCount(nMs);
    AdvanceTestCalendarTime(nMs);
  }
};

// Keeps the newest record of each unit (like the main window does) and logs the reports.
class TestReceiver : public CommsReceiver {
public:
  ~TestReceiver() override;

  bool OnStatus(CommsEngine* pEngine, UnitStatus* pStatus) override;
  void OnConnectionLost(CommsEngine* pEngine) override;
  void OnModeReply(CommsEngine* pEngine, unsigned nUnit) override;
  void OnAttributesReply(CommsEngine* pEngine, unsigned nUnit) override;
  void OnTReply(CommsEngine* pEngine) override;
  void OnWalkTestReply(CommsEngine* pEngine) override;
  void OnPanelInfo(CommsEngine* pEngine, const PanelInfo* pInfo) override;
  void OnDeviceListChanged(CommsEngine* pEngine) override;
  void OnExpanderSelected(CommsEngine* pEngine, unsigned nExpander) override;
  UnitStatus* GetNewestStatus(unsigned nUnit) override;
  void OnReadyChanged(CommsEngine* pEngine, bool bSettingUp) override;
  void OnConnectFinished(CommsEngine* pEngine, bool bMade) override;

  void Forget();
  unsigned Count(const std::string& sEvent) const;
  // The events, blank-separated, for failure messages.
  std::string Log() const;

  std::map<unsigned, UnitStatus*> newest;
  std::vector<std::string> events;
  PanelInfo lastPanel;
  unsigned nStatusCount{0};
  bool bKeep{true};
  // Called after each report has been logged, with the event's name.
  std::function<void(CommsEngine*, const std::string&)> onEvent;

private:
  void Note(CommsEngine* pEngine, const std::string& sEvent);
};

// Keeps a placeholder record for every unit until it reports, as the main window does, so
// that the first report of each unit is recorded and every playback line has a record to
// build on.
class PlaceholderReceiver : public TestReceiver {
public:
  UnitStatus* GetNewestStatus(unsigned nUnit) override;
};

class SimLink;

// The engine's end of the in-process link.
class SimChannel : public AStdData {
public:
  explicit SimChannel(SimLink* pLink) : pLink(pLink) {}
  ~SimChannel() override;
  int Close() override;
  bool IsOpen() const override { return pLink != nullptr; }
  int BytesAvailable() override;
  int ReadRaw(void* pBuffer, uint32_t nBytes) override;
  int WriteRaw(const void* pBuffer, uint32_t nBytes) override;

  SimLink* pLink;
};

// A PanelSim wired to an engine through the "sim" scheme of the engine's channel.
class SimLink {
public:
  explicit SimLink(const SimSetup& Setup);
  explicit SimLink(const char* pszPopulation);
  ~SimLink();

  // Registers the scheme on the engine's channel and connects.
  bool Connect(CommsEngine& Engine);
  // Lets nMs pass on the panel and takes what it sends.
  void Step(uint32_t nMs);

  PanelSim sim;
  SimChannel* pChannel{nullptr};
  std::deque<uint8_t> inbound;
  // Every write the engine made, whole, with its tick.
  std::vector<std::pair<uint32_t, Bytes>> writes;
  // The channel answers -1 to every question from now on.
  bool bBroken{false};
  // Writes take at most this many bytes (-1: all); a negative count fails the write.
  int nWriteLimit{-1};
  // Writes go nowhere (the panel hears nothing).
  bool bDeaf{false};
};

// Ticks the engine every nStepMs for nMs, letting the panel's time pass alongside.
void RunFor(CommsEngine& Engine, SimLink& Link, uint32_t nMs, uint32_t nStepMs = 20);

// Each unit the panel holds on its selected expander, compared with the receiver's newest
// record: the same payload bytes as the panel sends.  Adds a failure per difference.
void ExpectModelMatches(const TestReceiver& Receiver, PanelSim& Sim);

// A fault of Kind on the panel's next nCount messages of letter cLetter (0: any).
SimFault Fault(SimFaultKind Kind, uint8_t cLetter, uint32_t nAt, uint32_t nDelay = 0,
               uint32_t nCount = 1);

// A message framed with the given polynomial: letter, body, CRC-8.
Bytes Frame(uint8_t nPolynomial, uint8_t nLetter, const Bytes& Body);

// Puts a request at the head of the engine's queue as written and awaiting its reply: the
// first nMatch bytes of Request (letter and body, its checksum added) are what a reply repeats.
void AwaitReply(CommsEngine& Engine, const Bytes& Request, uint8_t nMatch = 1);

} // namespace enginetest
