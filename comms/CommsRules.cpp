// Device rules: rules that change device modes from the devices' state.
//
// A rules file holds rules of three kinds of line, lower-cased before anything else, with
// ";" starting a comment:
//
//   where [not] TERM...            which devices the rule acts on
//   and|or|xor [not] TERM...       any number: does any device at all satisfy the terms
//   mode VALUE|_ [else VALUE|_]    the mode for the chosen devices, and the mode otherwise
//
// Each accepted line is stored as a text in `rules`, the terms in their six-number form
// (DeviceRules.h).  A pass fills one row of values per device slot from the receiver's
// newest records, runs the rules in file order and sends an 'M' command for every device
// whose resulting mode differs from its current one, followed by one broadcast.  An extended
// panel takes no 'M' command: there such a rule is said once in the diagnostics to have
// nothing to act on, and nothing is sent or broadcast for it.

#include <string>
#include <vector>

#include "comms/CommsEngine.h"
#include "comms/CommsReceiver.h"
#include "comms/DeviceRules.h"
#include "comms/UnitStatus.h"
#include "lib/TextWords.h"
#include "lib/misc.h"

namespace {

// Words of rule lines: single and double quotes and backslash escapes.
constexpr unsigned RuleWordFlags = 1 | 2 | 8;

// The line up to its first ";" outside quotes.
AString WithoutComment(const AString& Line) {
  char cQuote = 0;
  for (int i = 0; i < Line.nLength; i++) {
    const char c = Line.pText[i];
    if (c == '\\' && i + 1 < Line.nLength) {
      i++;
    } else if (cQuote != 0) {
      if (c == cQuote)
        cQuote = 0;
    } else if (c == '\'' || c == '"') {
      cQuote = c;
    } else if (c == ';') {
      return Line.Left(i);
    }
  }
  return Line;
}

AString FirstWord(const AString& Line) {
  return Line.Words(0, 1, RuleWordFlags);
}

bool IsConditionKeyword(const AString& Word) {
  return Word == "and" || Word == "or" || Word == "xor";
}

// A stored "where" or condition line read back once per pass.
struct ParsedRuleLine {
  std::vector<RuleTerm> terms;
  bool bNot{false};
};

ParsedRuleLine ParseStoredLine(const AString& Stored) {
  ParsedRuleLine Parsed;
  const ATextWords Words(Stored, RuleWordFlags);
  int n = 1;
  if (Words.Is(1, "not")) {
    Parsed.bNot = true;
    n = 2;
  }
  Parsed.terms.reserve(size_t(Words.Count()));
  for (; n < Words.Count(); n++) {
    const AString Word = Words.Word(n);
    RuleTerm Term;
    // A term that cannot be read back counts as satisfied.
    if (ReadStoredRuleTerm(Word, Term))
      Parsed.terms.push_back(Term);
    else
      DebugPrint("Unable to parse '%s'\n", Word.pText);
  }
  return Parsed;
}

bool RowPasses(const uint32_t* pRow, const ParsedRuleLine& Line) {
  bool bResult = true;
  for (const RuleTerm& Term : Line.terms) {
    if (!TestRuleTerm(Term, pRow)) {
      bResult = false;
      break;
    }
  }
  return bResult != Line.bNot;
}

} // namespace

void CommsEngine::ClearRules() {
  rules.DeleteAll();
  rulesSaidNotApplicable.clear();
}

bool CommsEngine::ParseRulesLine(const AString& Line, int& nState) {
  // The line is split once and the stored text built in one buffer: a line of many terms
  // costs its length, not its square.
  const ATextWords Words(WithoutComment(Line.ToLowerCopy()), RuleWordFlags);
  const int nWords = Words.Count();
  if (nWords == 0)
    return true;
  const AString Keyword = Words.Word(0);
  if ((nState == 0 && Keyword == "where") || (nState == 1 && IsConditionKeyword(Keyword))) {
    std::string Stored(Keyword.pText);
    Stored += " ";
    int nFirstTerm = 1;
    if (Words.Is(1, "not")) {
      Stored += "not ";
      nFirstTerm = 2;
    }
    for (int n = nFirstTerm; n < nWords; n++) {
      RuleTerm Term;
      AString Cleaned;
      if (!ParseRuleTerm(Words.Word(n), Term, &Cleaned)) {
        DebugPrint("Unrecognized rules term '%s'\n", Cleaned.pText);
        return false;
      }
      const AString Formatted = FormatStoredRuleTerm(Term);
      Stored.append(Formatted.pText, size_t(Formatted.nLength));
    }
    rules.Append(new AString(Stored.data(), static_cast<int>(Stored.size())));
    if (Keyword == "where")
      nState = 1;
    return true;
  }
  if (nState == 1 && Keyword == "mode") {
    rules.Append(new AString(Words.From(0)));
    nState = 0;
    return true;
  }
  DebugPrint("Unrecognized line '%s'\n", Words.From(0).pText);
  return false;
}

bool CommsEngine::ReadRulesFile(const AString& Name, bool bClearFirst) {
  AStdFile File;
  if (!File.OpenRegularToRead(Name.pText)) {
    DebugPrint("Unable to open '%s'\n", Name.pText);
    return false;
  }
  if (bClearFirst)
    ClearRules();
  int nState = 0;
  uint32_t nLineNumber = 0;
  AString Line;
  while (Line.ReadLine(File) >= 0) {
    nLineNumber++;
    if (!ParseRulesLine(Line, nState)) {
      // The rules read before the bad line stay: a half-read file acts in part.
      DebugPrint("Failed reading device rules file '%s' at line %u\n", Name.pText, nLineNumber);
      return false;
    }
  }
  DebugPrint("Successfully read device rules file '%s'\n", Name.pText);
  return true;
}

bool CommsEngine::ReadRulesText(const AString& Text) {
  int nState = 0;
  uint32_t nLineNumber = 0;
  int nStart = 0;
  while (nStart < Text.nLength) {
    int nEnd = Text.Find("\n", nStart);
    if (nEnd < 0)
      nEnd = Text.nLength;
    nLineNumber++;
    if (!ParseRulesLine(Text.Mid(nStart, nEnd - nStart), nState)) {
      DebugPrint("Failed reading device rules text at line %u\n", nLineNumber);
      return false;
    }
    nStart = nEnd + 1;
  }
  return true;
}

bool CommsEngine::CheckRuleTerm(const uint32_t* pRow, const AString& Stored, bool bTrace) const {
  const ATextWords Words(Stored, RuleWordFlags);
  const int nCount = Words.Count();
  int n = 1;
  const bool bNot = Words.Is(1, "not");
  if (bNot)
    n = 2;
  bool bResult = true;
  for (; n < nCount; n++) {
    const AString Word = Words.Word(n);
    RuleTerm Term;
    if (!ReadStoredRuleTerm(Word, Term)) {
      DebugPrint("Unable to parse '%s'\n", Word.pText);
      continue;
    }
    if (!TestRuleTerm(Term, pRow)) {
      bResult = false;
      break;
    }
  }
  if (bNot)
    bResult = !bResult;
  if (bTrace)
    DebugPrint("Checking device %u/%u/%u/%u/%u/%u/%u/%u/%u/%u against '%s': %u at %u/%u\n", pRow[0],
               pRow[1], pRow[2], pRow[3], pRow[4], pRow[5], pRow[6], pRow[7], pRow[8], pRow[9],
               Stored.pText, unsigned(bResult), unsigned(n), unsigned(nCount));
  return bResult;
}

bool CommsEngine::CheckRuleTerms(const uint32_t (*pRows)[30], uint32_t nCount,
                                 const AString& Stored, bool bTrace) const {
  for (uint32_t i = 0; i < nCount; i++)
    if (pRows[i][RuleValidWord] != 0 && CheckRuleTerm(pRows[i], Stored, bTrace))
      return true;
  return false;
}

void CommsEngine::ApplyDeviceRules(bool bAllowBroadcast) {
  static_assert(sizeof(ruleRows[0]) / sizeof(ruleRows[0][0]) == RuleRowWords,
                "a rule row holds the variables, their last values, the result and the flag");
  if (pReceiver == nullptr || rules.GetFirst() == nullptr)
    return;

  const uint32_t nNow = GetTickCount();
  const uint32_t nSlots =
      panelInfo.nDeviceSlots < MaxDeviceSlots ? panelInfo.nDeviceSlots : MaxDeviceSlots;
  // The records of this pass, and which rows take part: a row filled in an earlier pass
  // whose unit has no usable record now stays out until it has one again.
  const UnitStatus* apRecords[MaxDeviceSlots] = {};
  bool abActive[MaxDeviceSlots] = {};
  const bool bHoldModes = nBroadcastDoneTick != 0 && nNow - nBroadcastDoneTick <= 4999;
  for (uint32_t i = 0; i < nSlots; i++) {
    uint32_t* pRow = ruleRows[i];
    const UnitStatus* pStatus = pReceiver->GetUnitStatus(this, i + 1);
    if (pStatus == nullptr || !IsRuleUsable(*pStatus)) {
      for (uint32_t w = 0; w < RuleVariableCount; w++)
        pRow[w] = 0;
      continue;
    }
    const uint32_t nHeldMode = pRow[RuleVarMode];
    FillRuleVariables(*pStatus, nNow, pRow);
    // While a broadcast carries the modes that the rules set, and for 5 s after it, the
    // device's old mode must not be read back in.
    if (pRow[RuleValidWord] != 0 && bHoldModes)
      pRow[RuleVarMode] = nHeldMode;
    pRow[RuleResultWord] = pRow[RuleVarMode];
    pRow[RuleValidWord] = 1;
    apRecords[i] = pStatus;
    abActive[i] = true;
  }

  std::vector<const AString*> Lines;
  std::vector<AString> Keywords;
  std::vector<ParsedRuleLine> Parsed;
  for (AListNode* pNode = rules.GetFirst(); pNode != nullptr; pNode = pNode->pNext) {
    const AString* pLine = static_cast<const AString*>(pNode);
    Lines.push_back(pLine);
    Keywords.push_back(FirstWord(*pLine));
    Parsed.push_back(Keywords.back() == "mode" ? ParsedRuleLine() : ParseStoredLine(*pLine));
  }

  // The rule (counted by its "where" line) that chose each row's result.
  uint32_t anRuleOf[MaxDeviceSlots] = {};
  uint32_t nRule = 0;
  const size_t nLines = Lines.size();
  for (size_t i = 0; i < nLines; i++) {
    if (!(Keywords[i] == "where"))
      continue;
    nRule++;
    size_t m = i + 1;
    while (m < nLines && IsConditionKeyword(Keywords[m]))
      m++;
    if (m >= nLines || !(Keywords[m] == "mode")) {
      // No mode line: the rule does nothing and the scan goes on at the line that ended it.
      i = m - 1;
      continue;
    }
    // Every condition asks whether any active row satisfies it; that is the same for every
    // device the rule acts on.
    bool bConditionsDone = false;
    bool bAccumulated = true;
    const AString& Mode = *Lines[m];
    const ATextWords ModeWords(Mode, RuleWordFlags);
    const AString Then = ModeWords.Word(1);
    const bool bHasElse = ModeWords.Is(2, "else");
    const AString Else = ModeWords.Word(3);
    for (uint32_t j = 0; j < nSlots; j++) {
      if (!abActive[j] || !RowPasses(ruleRows[j], Parsed[i]))
        continue;
      if (!bConditionsDone) {
        bAccumulated = i + 1 == m || Keywords[i + 1] == "and";
        for (size_t c = i + 1; c < m; c++) {
          bool bAny = false;
          for (uint32_t k = 0; k < nSlots && !bAny; k++)
            bAny = abActive[k] && RowPasses(ruleRows[k], Parsed[c]);
          if (Keywords[c] == "and")
            bAccumulated = bAccumulated && bAny;
          else if (Keywords[c] == "or")
            bAccumulated = bAccumulated || bAny;
          else
            bAccumulated = bAccumulated != bAny;
        }
        bConditionsDone = true;
      }
      const AString* pValue = nullptr;
      if (bAccumulated && Then.nLength > 0 && !(Then == "_"))
        pValue = &Then;
      else if (!bAccumulated && bHasElse && Else.nLength > 0 && !(Else == "_"))
        pValue = &Else;
      // A rule's mode carries the type's fixed mode bits like every other mode written to a
      // device; without them the device's reported mode would never match the result.
      if (pValue != nullptr) {
        ruleRows[j][RuleResultWord] =
            apRecords[j]->ApplyFixedModeBits(uint8_t(pValue->ToInt64() & 0xFF));
        anRuleOf[j] = nRule;
      }
    }
    i = m;
  }

  bool bChanged = false;
  for (uint32_t i = 0; i < nSlots; i++) {
    uint32_t* pRow = ruleRows[i];
    if (!abActive[i] || pRow[RuleResultWord] == pRow[RuleVarMode])
      continue;
    const unsigned nUnit = i + 1;
    if (panelInfo.bExtended) {
      // An extended panel takes no mode command, so the device keeps its mode: a broadcast
      // for it would read the old mode back and start again, for ever.  The rule is said
      // once to have nothing to act on here.
      SayRuleNotApplicable(anRuleOf[i], nUnit, pRow[RuleResultWord]);
      continue;
    }
    DebugPrint("Setting device %u mode to %u (was %u)\n", nUnit, pRow[RuleResultWord],
               pRow[RuleVarMode]);
    // Not queued, the mode stays as it was, the unit's next status says so and the rule acts
    // on it again.
    (void)SendSetMode(nUnit, uint8_t(pRow[RuleResultWord] & 0xFF));
    pRow[RuleVarMode] = pRow[RuleResultWord];
    bChanged = true;
  }
  if (bChanged && bAllowBroadcast) {
    DebugPrint("Updating all devices...\n");
    StartBroadcast();
  }

  for (auto& Row : ruleRows)
    for (uint32_t w = 0; w < RuleVariableCount; w++)
      Row[RuleLastOffset + w] = Row[w];
  nRulesCountdown = nRulesInterval;
}

void CommsEngine::SayRuleNotApplicable(uint32_t nRule, unsigned nUnit, uint32_t nMode) {
  if (nRule == 0)
    return;
  if (rulesSaidNotApplicable.size() < nRule)
    rulesSaidNotApplicable.resize(nRule, false);
  if (rulesSaidNotApplicable[nRule - 1])
    return;
  rulesSaidNotApplicable[nRule - 1] = true;
  DebugPrint("Device rule %u would set device %u to mode %u, but an extended panel takes no "
             "mode command: the rule is not applied\n",
             nRule, nUnit, nMode);
}
