#pragma once

// The pieces of the device rules that stand apart from the engine: the variables a rule can
// test, one term of a rule line in its written and its stored form, and the row of values
// that a rules pass collects for each device slot.
//
// A written term is one word such as "lastdata&2=0", "dev=1-8" or "status!=4": an optional
// "last", a variable name, an optional "&" and mask, an optional "!", "=", a minimum and an
// optional "-" and maximum.  The engine stores each term as six numbers in one quoted word
// ("'variable mask minimum maximum last invert' "), and reads that form back at every pass.
//
// A row holds RuleRowWords unsigned words: the variables of the current pass, the same
// variables as the previous pass left them (what "last" reads), the result mode and the
// valid flag.

#include <cstdint>

#include "lib/strsup.h"

class UnitStatus;

constexpr uint32_t RuleVariableCount = 14;
// Where the previous pass's values start within a row.
constexpr uint32_t RuleLastOffset = 14;
constexpr uint32_t RuleResultWord = 28;
constexpr uint32_t RuleValidWord = 29;
constexpr uint32_t RuleRowWords = 30;

enum : uint32_t {
  RuleVarDev = 0,
  RuleVarType,
  RuleVarData,
  RuleVarStatus,
  RuleVarMode,
  RuleVarZone,
  RuleVarHops0,
  RuleVarHops1,
  RuleVarSerno,
  RuleVarMsgTime,
  RuleVarFobActive,
  RuleVarFobButton,
  RuleVarFobAttrs,
  RuleVarFobTimer
};

// "dev", "type", "data", ... "fobtimer", by variable index.
extern const char* const RuleVariableNames[RuleVariableCount];

// The index of a variable name (exact, lower case), or -1.
int FindRuleVariable(const AString& Name);

struct RuleTerm {
  uint32_t nVariable{0};
  uint32_t nMask{0xFFFFFFFFu};
  uint32_t nMin{0};
  uint32_t nMax{0};
  bool bLast{false};
  bool bInvert{false};
};

// Reads one written term; quotes around it and blanks inside it are removed first.  False
// when the part before "=" names no variable or a number does not fit 32 bits; *pCleaned (may be
// null) gets the term as it was looked at, for the message.
bool ParseRuleTerm(const AString& Word, RuleTerm& Term, AString* pCleaned = nullptr);
// The stored form: "'%u %u %u %u %u %u' " with a trailing blank.
AString FormatStoredRuleTerm(const RuleTerm& Term);
// Reads a stored word (with or without its quotes) back; false unless it holds six numbers.
bool ReadStoredRuleTerm(const AString& Word, RuleTerm& Term);
// Whether a row's value (the current one, or the last one) passes the term.
bool TestRuleTerm(const RuleTerm& Term, const uint32_t* pRow);

// Whether a record can fill a row: a device, or a keyfob with its timer running, of a type
// other than 0xFF with a learnt serial number.
bool IsRuleUsable(const UnitStatus& Status);
// Fills the variable words (0 to RuleVariableCount - 1) from a record; nNow is the tick
// that "msgtime" counts to.
void FillRuleVariables(const UnitStatus& Status, uint32_t nNow, uint32_t* pRow);
