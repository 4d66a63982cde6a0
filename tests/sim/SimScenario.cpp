/*
 * Turns scenario text into a time-ordered list of steps and plays them on a simulated panel. The
 * parser handles the population, use and end lines itself and hands other lines to a table-driven
 * step parser, which stamps each step with the expander chosen by the last use line. The steps are
 * then sorted by time. The player relies on that order: it adds up the elapsed time and moves a
 * cursor forward through the steps, turning each one that is due into a call on the panel.
 */
#include "tests/sim/SimScenario.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

// A '#' ends the line even in the middle of a word, so "on#x" yields the word "on". A blank or
// comment line yields no words, which the parser skips.
std::vector<std::string> Words(const std::string& sLine) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < sLine.size()) {
    if (sLine[i] == '#') {
      break;
    }
    if (sLine[i] == ' ' || sLine[i] == '\t' || sLine[i] == '\r') {
      i++;
      continue;
    }
    size_t nStart = i;
    while (i < sLine.size() && sLine[i] != ' ' && sLine[i] != '\t' && sLine[i] != '\r' &&
           sLine[i] != '#') {
      i++;
    }
    words.push_back(sLine.substr(nStart, i - nStart));
  }
  return words;
}

// Base 0 lets strtol take decimal, 0x hexadecimal and leading-zero octal, so "010" is 8. errno is
// cleared first because strtol sets it on overflow but doesn't reset it. On failure *pValue is
// left alone.
bool ReadLong(const std::string& s, long nMin, long nMax, long* pValue) {
  errno = 0;
  char* pEnd = nullptr;
  long n = strtol(s.c_str(), &pEnd, 0);
  if (s.empty() || errno != 0 || *pEnd != 0 || n < nMin || n > nMax) {
    return false;
  }
  *pValue = n;
  return true;
}

// A bare number is milliseconds and an "s" right after it scales by 1000: "250" is 250 and "1.5s"
// is 1500. A remaining fraction of a millisecond is cut off. Times above 4e9 are refused because
// the result has to fit 32 bits.
bool ReadTime(const std::string& s, uint32_t* pMs) {
  errno = 0;
  char* pEnd = nullptr;
  double d = strtod(s.c_str(), &pEnd);
  if (s.empty() || errno != 0 || d < 0) {
    return false;
  }
  if (*pEnd == 's' && pEnd[1] == 0) {
    d *= 1000.0;
  } else if (*pEnd != 0) {
    return false;
  }
  if (d > 4e9) {
    return false;
  }
  *pMs = uint32_t(d);
  return true;
}

struct ActionSpec {
  const char* pszName;
  SimAction action;
  int nArgs; // numbers after the unit (-1: no unit, one number)
  // The values are levels for aDbm, where "-" is allowed, rather than whole numbers for aArgs.
  bool bDbm;
};

const ActionSpec kActions[] = {
    {"data", SimAction::Data, 1, false},     {"status", SimAction::Status, 1, false},
    {"signal", SimAction::Signal, 3, true},  {"route", SimAction::Route, 2, false},
    {"learn", SimAction::Learn, 2, false},   {"unlearn", SimAction::Unlearn, 0, false},
    {"silent", SimAction::Silent, 1, false}, {"press", SimAction::Press, 1, false},
    {"byte", SimAction::Byte, 2, false},     {"walktest", SimAction::WalkTest, -1, false},
};

// Returns an empty string on success and the message otherwise; *pStep is written only on success.
std::string ParseStep(const std::vector<std::string>& w, int nExpander, SimScenarioStep* pStep) {
  SimScenarioStep step;
  step.nExpander = nExpander;
  if (!ReadTime(w[0], &step.nAtMs)) {
    return "bad time '" + w[0] + "'";
  }
  if (w.size() < 2) {
    return "missing action";
  }
  const ActionSpec* pSpec = nullptr;
  for (const ActionSpec& a : kActions) {
    if (w[1] == a.pszName) {
      pSpec = &a;
    }
  }
  if (!pSpec) {
    return "unknown action '" + w[1] + "'";
  }
  step.action = pSpec->action;
  // Time, action and unit make three words before the values, so signal needs 3 + 3 = 6. An action
  // without a unit has its one value in the unit's place, which also makes three. The message
  // subtracts time and action but counts the unit.
  size_t nWant = pSpec->nArgs < 0 ? 3 : size_t(3 + pSpec->nArgs);
  if (w.size() != nWant) {
    return "'" + w[1] + "' takes " + std::to_string(nWant - 2) + " values";
  }
  // The comma expression stores the step and then yields the empty string that means success.
  if (pSpec->nArgs < 0) {
    return ReadLong(w[2], 0, 255, &step.aArgs[0]) ? (*pStep = step, "")
                                                  : "bad value '" + w[2] + "'";
  }
  long nUnit = 0;
  // The limit is 64 because keyfobs are numbered up to 64, above the device numbers.
  if (!ReadLong(w[2], 0, 64, &nUnit)) {
    return "bad unit '" + w[2] + "'";
  }
  step.nUnit = unsigned(nUnit);
  for (int i = 0; i < pSpec->nArgs; i++) {
    const std::string& s = w[size_t(3 + i)];
    if (pSpec->bDbm && s == "-") {
      step.aDbm[i] = -74.0; // a hop the route doesn't use: signal byte 0
    } else if (pSpec->bDbm) {
      char* pEnd = nullptr;
      step.aDbm[i] = strtod(s.c_str(), &pEnd);
      if (s.empty() || *pEnd != 0) {
        return "bad level '" + s + "'";
      }
    } else if (step.action == SimAction::Silent) {
      if (s != "on" && s != "off") {
        return "silent takes on or off";
      }
      // Kept as 1 or 0 in the same array as the numbers; Apply turns it back into a bool.
      step.aArgs[i] = s == "on";
    } else if (!ReadLong(s, 0, 0xFFFFFF, &step.aArgs[i])) {
      return "bad value '" + s + "'";
    }
  }
  *pStep = step;
  return "";
}

const char kHouseDemo[] = R"(# A quiet evening in the house, then a walk test.
population house
10s data 1 0x01        # the front door opens
16s data 1 0x00        # and closes
24s data 3 0x01        # someone crosses the hall
26s data 3 0x00
35s data 5 0x01        # the kitchen smoke detector goes into alarm
50s signal 9 - - -101  # the garden room unit fades at the edge of range
60s data 5 0x00        # the smoke clears
70s data 2 0x01        # the back door opens
74s data 2 0x00
80s signal 9 - - -95   # the garden room unit recovers a little
90s walktest 120       # the installer starts a walk test at the panel
102s data 3 0x01       # walking: hall
103s data 3 0x00
108s data 4 0x01       # lounge
109s data 4 0x00
115s data 7 0x01       # bedroom, through the landing repeater
116s data 7 0x00
122s data 13 0x01      # garage, through two repeaters
123s data 13 0x00
130s data 8 0x01       # the bedroom window
131s data 8 0x00
175s end
)";

// Steps before the first use line carry expander -1; those after "use 1" go to the annexe until
// "use 0" switches back.
const char kExtendedDemo[] = R"(# An extended panel: keyfobs and a second expander.
population extended
8s press 49 1          # the manager arms with a keyfob
20s press 50 2
30s data 1 0x01        # the entrance opens
34s data 1 0x00
42s data 7 0x01        # the store detector, behind the corridor repeater
44s data 7 0x00
use 1                  # the annexe
50s data 1 0x01
55s data 1 0x00
60s press 49 1
70s signal 4 -90 - -54 # the yard gate fades
use 0
80s press 51 3         # the guard, far out
90s signal 6 -78 - -50
110s end
)";

} // namespace

// Works on a local scenario that is copied out at the very end, so a fault on a late line can't
// leave the caller with half a script.
bool ParseSimScenario(const std::string& sText, SimScenario* pScenario, std::string* pError) {
  SimScenario scenario;
  int nExpander = -1;
  bool bEnd = false;
  size_t nPos = 0;
  // The <= lets an empty last line through as a line without words. When no newline is left, nPos
  // becomes size + 1 and the loop ends.
  for (unsigned nLine = 1; nPos <= sText.size(); nLine++) {
    size_t nEol = sText.find('\n', nPos);
    if (nEol == std::string::npos) {
      nEol = sText.size();
    }
    std::vector<std::string> w = Words(sText.substr(nPos, nEol - nPos));
    nPos = nEol + 1;
    std::string sError;
    long n = 0;
    if (w.empty()) {
      continue;
    }
    if (w[0] == "population") {
      // Only the name is checked here; the population's own text isn't parsed.
      if (w.size() != 2 || !BuiltinSimPopulation(w[1])) {
        sError = "population takes a built-in name";
      } else {
        scenario.sPopulation = w[1];
      }
    } else if (w[0] == "use") {
      if (w.size() != 2 || !ReadLong(w[1], 0, 15, &n)) {
        sError = "use takes an expander number";
      }
      nExpander = int(n);
    } else if (w.size() == 2 && w[1] == "end") {
      if (!ReadTime(w[0], &scenario.nEndMs)) {
        sError = "bad time '" + w[0] + "'";
      }
      bEnd = true;
    } else {
      SimScenarioStep step;
      sError = ParseStep(w, nExpander, &step);
      if (sError.empty()) {
        scenario.steps.push_back(step);
      }
    }
    if (!sError.empty()) {
      if (pError) {
        *pError = "line " + std::to_string(nLine) + ": " + sError;
      }
      return false;
    }
  }
  // The sort must be stable so that steps with equal times keep their order in the text. Sorting
  // can't upset the use lines, since each step already holds its expander.
  std::stable_sort(
      scenario.steps.begin(), scenario.steps.end(),
      [](const SimScenarioStep& a, const SimScenarioStep& b) { return a.nAtMs < b.nAtMs; });
  // Without an end line the scenario is over at its last step, or at once if it has none.
  if (!bEnd) {
    scenario.nEndMs = scenario.steps.empty() ? 0 : scenario.steps.back().nAtMs;
  }
  *pScenario = scenario;
  return true;
}

const char* BuiltinSimScenario(const std::string& sName) {
  if (sName == "house-demo") {
    return kHouseDemo;
  }
  if (sName == "extended-demo") {
    return kExtendedDemo;
  }
  return nullptr;
}

// Passes on the panel's own verdict; the walk test call gives none, so it counts as done.
bool SimScenarioPlayer::Apply(PanelSim& sim, const SimScenarioStep& s) {
  int e = s.nExpander;
  switch (s.action) {
  case SimAction::Data:
    return sim.SetData(s.nUnit, uint8_t(s.aArgs[0]), e);
  case SimAction::Status:
    return sim.SetStatus(s.nUnit, uint8_t(s.aArgs[0]), e);
  case SimAction::Signal:
    return sim.SetSignal(s.nUnit, s.aDbm[0], s.aDbm[1], s.aDbm[2], e);
  case SimAction::Route:
    return sim.SetRoute(s.nUnit, uint8_t(s.aArgs[0]), uint8_t(s.aArgs[1]), e);
  case SimAction::Learn:
    return sim.Learn(s.nUnit, uint8_t(s.aArgs[0]), uint32_t(s.aArgs[1]), e);
  case SimAction::Unlearn:
    return sim.Unlearn(s.nUnit, e);
  case SimAction::Silent:
    return sim.SetSilent(s.nUnit, s.aArgs[0] != 0, e);
  case SimAction::Press:
    return sim.PressButton(s.nUnit, uint8_t(s.aArgs[0]), 50, e);
  case SimAction::Byte:
    return sim.SetUnitByte(s.nUnit, unsigned(s.aArgs[0]), uint8_t(s.aArgs[1]), e);
  case SimAction::WalkTest:
    sim.StartWalkTest(uint8_t(s.aArgs[0]));
    return true;
  }
  return false;
}

// A step is due when its time is reached exactly, so a step at 10s runs once the sum is 10000. A
// long nMs applies several steps in one call, in order, and the result of Apply isn't looked at,
// so a refused step doesn't hold up the next.
void SimScenarioPlayer::Advance(PanelSim& sim, uint32_t nMs) {
  m_nElapsedMs += nMs;
  while (m_nNext < m_scenario.steps.size() && m_scenario.steps[m_nNext].nAtMs <= m_nElapsedMs) {
    Apply(sim, m_scenario.steps[m_nNext++]);
  }
}
