#pragma once
// Scripted scenarios: a population and timed changes to it, played on a
// PanelSim while the monitor records. Used to make the demonstration
// recordings and by tests that want a lively panel.
//
// Scenario text, one step per line ('#' starts a comment). A time is
// milliseconds from the start, or seconds with an "s" suffix:
//
//   population NAME               a built-in population (SimSetup.h)
//   use N                         following steps change expander N
//   TIME data UNIT VALUE          a device's data byte (a contact opens...)
//   TIME status UNIT VALUE        a device's status byte (tamper, faults)
//   TIME signal UNIT D0 D1 D2     the three signal levels in dBm
//   TIME route UNIT R1 R2         the repeaters (0 for none)
//   TIME learn UNIT TYPE SERIAL
//   TIME unlearn UNIT
//   TIME silent UNIT on|off       the device stops (or resumes) checking in
//   TIME press KEYFOB BUTTON
//   TIME byte UNIT OFFSET VALUE   any payload byte
//   TIME walktest VALUE           the walk test started at the panel
//   TIME end                      the scenario is over

#include "tests/sim/PanelSim.h"

#include <cstdint>
#include <string>
#include <vector>

enum class SimAction { Data, Status, Signal, Route, Learn, Unlearn, Silent, Press, Byte, WalkTest };

struct SimScenarioStep {
  uint32_t nAtMs{0};
  SimAction action{SimAction::Data};
  int nExpander{-1};
  unsigned nUnit{0};
  long aArgs[3]{};
  double aDbm[3]{};
};

struct SimScenario {
  std::string sPopulation;            // built-in population name
  std::vector<SimScenarioStep> steps; // in time order
  uint32_t nEndMs{0};
};

// On an error *pScenario is left as it was and *pError names the line.
bool ParseSimScenario(const std::string& sText, SimScenario* pScenario, std::string* pError);

// "house-demo": the house population with doors opened and closed, a smoke
// detector in alarm, a weak unit fading and a walk test with detectors
// tripped in turn. "extended-demo": the extended panel with keyfob presses
// and changes on both expanders. Null for any other name.
const char* BuiltinSimScenario(const std::string& sName);

// Plays a scenario's steps on a panel as time passes.
class SimScenarioPlayer {
public:
  explicit SimScenarioPlayer(const SimScenario& scenario) : m_scenario(scenario) {}

  // Lets nMs pass and applies every step that has come due.
  void Advance(PanelSim& sim, uint32_t nMs);
  bool IsDone() const { return m_nElapsedMs >= m_scenario.nEndMs; }
  uint32_t ElapsedMs() const { return m_nElapsedMs; }

  static bool Apply(PanelSim& sim, const SimScenarioStep& step);

private:
  SimScenario m_scenario;
  size_t m_nNext{0};
  uint32_t m_nElapsedMs{0};
};
