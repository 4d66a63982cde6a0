/*
 * Carries a rule term through its whole life: from the text of a rules file to a RuleTerm, on to
 * the stored number form and back, and finally to a test against a row of device values.
 * CommsEngine parses and formats terms while it reads rules. In each pass it fills rows from the
 * records accepted as usable, reads the stored terms back and tests them. The functions keep no
 * state; what ties them together is the variable number, which is both a position in the name
 * table and an index into the row.
 */
#include "comms/DeviceRules.h"

#include "comms/UnitStatus.h"
#include "lib/EvalNumber.h"
#include "lib/misc.h"

// The order must match the RuleVar indices that FillRuleVariables writes with. Names are lower
// case because rule lines are lower-cased before their terms are parsed.
const char* const RuleVariableNames[RuleVariableCount] = {
    "dev",   "type",  "data",    "status",    "mode",      "zone",     "hops0",
    "hops1", "serno", "msgtime", "fobactive", "fobbutton", "fobattrs", "fobtimer"};

int FindRuleVariable(const AString& Name) {
  for (uint32_t i = 0; i < RuleVariableCount; i++)
    if (Name == RuleVariableNames[i])
      return int(i);
  return -1;
}

namespace {

// Whether the digits of an integer literal (after its modifiers) stand for more than 32
// bits.  The literal reader wraps at 64 bits, so a long enough run of digits can come back
// small; counting the digits themselves catches that.
bool DigitsExceed32Bits(const char* p) {
  const unsigned nBase = AValue::ReadBasePrefix(p);
  uint64_t nValue = 0;
  for (;; p++) {
    const unsigned nDigit = AValue::DigitValue(*p);
    if (nDigit >= nBase)
      return false;
    // The value is checked after every digit, so it is below 2^32 before each multiplication and
    // cannot wrap here: 4294967295 passes, 4294967296 is refused.
    nValue = nValue * nBase + nDigit;
    if (nValue > 0xFFFFFFFFu)
      return true;
  }
}

// Numbers in rules read as the string class reads integers; negative values keep their
// unsigned 32-bit form, so "-1" compares as 4294967295.  A number that fits neither a signed
// nor an unsigned 32-bit word is refused rather than cut to its low bits.  No number at all
// reads as 0.
bool RuleNumber(const AString& Text, uint32_t& nNumber) {
  AValue Value;
  Value.Parse(Text.pText, true, nullptr, nullptr);
  if (Value.nKind == AValue::kindNone) {
    nNumber = 0;
    return true;
  }
  if (Value.nKind == AValue::kindFloat || Value.nKind == AValue::kindDouble) {
    const double d = Value.GetDouble();
    // Written as a negated range so that a NaN, for which both comparisons are false, is refused
    // too.
    if (!(d > -2147483649.0 && d < 4294967296.0))
      return false;
  } else {
    const int64_t n = Value.GetInt64();
    if (n < -2147483648LL || n > 0xFFFFFFFFLL ||
        DigitsExceed32Bits(AValue::SkipModifiers(Text.pText)))
      return false;
  }
  nNumber = uint32_t(Value.GetInt64());
  return true;
}

AString WithoutBlanks(const AString& Text) {
  AString Out;
  for (int i = 0; i < Text.nLength; i++) {
    const char c = Text.pText[i];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
      Out += c;
  }
  return Out;
}

} // namespace

// Peels the term from the outside in: "=", "!", "&" mask, range, "last", then the name.
// "lastmode&15!=2-5" becomes variable 4, mask 15, range 2 to 5, last and inverted, stored as '4 15
// 2 5 1 1'. Term is written only on success, while pCleaned is set before anything can fail, so
// the caller can print the refused text.
bool ParseRuleTerm(const AString& Word, RuleTerm& Term, AString* pCleaned) {
  const AString Text = WithoutBlanks(Word.DeQuotify());
  if (pCleaned != nullptr)
    *pCleaned = Text;
  RuleTerm New;
  AString Left = Text;
  AString Number;
  const int nEquals = Text.Find("=");
  if (nEquals >= 0) {
    Left = Text.Left(nEquals);
    Number = Text.Mid(nEquals + 1);
  }
  // The "!" must go before the mask is read, or it would end up in the mask's number.
  if (Left.nLength > 0 && Left.pText[Left.nLength - 1] == '!') {
    Left = Left.Left(Left.nLength - 1);
    New.bInvert = true;
  }
  const int nAmpersand = Left.nLength > 1 ? Left.Find("&", 1) : -1;
  if (nAmpersand > 0) {
    if (!RuleNumber(Left.Mid(nAmpersand + 1), New.nMask))
      return false;
    Left = Left.Left(nAmpersand);
  }
  // A "-" at the very start belongs to the number itself.
  const int nDash = Number.nLength > 1 ? Number.Find("-", 1) : -1;
  // Searching from the second character lets both ends be negative: "-5--1" splits into "-5" and
  // "-1", giving 4294967291 to 4294967295.
  if (nDash > 0) {
    if (!RuleNumber(Number.Left(nDash), New.nMin) || !RuleNumber(Number.Mid(nDash + 1), New.nMax))
      return false;
  } else {
    // Without "=" the number is empty and the range is 0 to 0, so "data&4!" holds when that bit is
    // set.
    if (!RuleNumber(Number, New.nMin))
      return false;
    New.nMax = New.nMin;
  }
  // This works because no variable name itself begins with "last"; a new one must not either.
  if (Left.nLength >= 4 && Left.Left(4) == "last") {
    Left = Left.Mid(4);
    New.bLast = true;
  }
  const int nVariable = FindRuleVariable(Left);
  if (nVariable < 0)
    return false;
  New.nVariable = uint32_t(nVariable);
  Term = New;
  return true;
}

// The quotes keep the numbers together as one word when the stored line is split again, and the
// trailing blank separates the term from the next, which is appended directly.
AString FormatStoredRuleTerm(const RuleTerm& Term) {
  AString Out;
  Out.Printf("'%u %u %u %u %u %u' ", Term.nVariable, Term.nMask, Term.nMin, Term.nMax,
             unsigned(Term.bLast), unsigned(Term.bInvert));
  return Out;
}

bool ReadStoredRuleTerm(const AString& Word, RuleTerm& Term) {
  const AString Text = Word.DeQuotify();
  uint64_t aValues[6];
  int nPos = 0;
  for (uint64_t& nValue : aValues) {
    while (nPos < Text.nLength && (Text.pText[nPos] == ' ' || Text.pText[nPos] == '\t'))
      nPos++;
    if (nPos >= Text.nLength || Text.pText[nPos] < '0' || Text.pText[nPos] > '9')
      return false;
    nValue = 0;
    while (nPos < Text.nLength && Text.pText[nPos] >= '0' && Text.pText[nPos] <= '9') {
      nValue = nValue * 10 + uint64_t(Text.pText[nPos] - '0');
      if (nValue > 0xFFFFFFFFu)
        return false;
      nPos++;
    }
  }
  while (nPos < Text.nLength && (Text.pText[nPos] == ' ' || Text.pText[nPos] == '\t'))
    nPos++;
  // TestRuleTerm indexes the row without a check of its own, so the variable number is bounded
  // here.
  if (nPos != Text.nLength || aValues[0] >= RuleVariableCount || aValues[4] > 1 || aValues[5] > 1)
    return false;
  Term.nVariable = uint32_t(aValues[0]);
  Term.nMask = uint32_t(aValues[1]);
  Term.nMin = uint32_t(aValues[2]);
  Term.nMax = uint32_t(aValues[3]);
  Term.bLast = aValues[4] != 0;
  Term.bInvert = aValues[5] != 0;
  return true;
}

// The mask is applied before the range: 53 with mask 15 gives 5, which lies within 2 to 5.
// Comparisons are unsigned, and a minimum above the maximum matches no value. A "last" term reads
// the copy that ApplyDeviceRules made at the end of its previous pass.
bool TestRuleTerm(const RuleTerm& Term, const uint32_t* pRow) {
  const uint32_t nValue = pRow[Term.nVariable + (Term.bLast ? RuleLastOffset : 0)] & Term.nMask;
  const bool bInRange = Term.nMin <= nValue && nValue <= Term.nMax;
  return bInRange != Term.bInvert;
}

// A keyfob takes part only while its timer byte is not zero.
bool IsRuleUsable(const UnitStatus& Status) {
  if (!Status.IsDevice() && !(Status.IsKeyfob() && Status.payload[KeyfobTimerByte] != 0))
    return false;
  return Status.GetDeviceType() != 0xFF && Status.GetSerialNumber() != UnitStatus::NotLearntSerial;
}

// Writes only the current variables; the last values, the result and the valid flag in the same
// row belong to ApplyDeviceRules.
void FillRuleVariables(const UnitStatus& Status, uint32_t nNow, uint32_t* pRow) {
  const bool bKeyfob = Status.IsKeyfob();
  const UnitRoute Route = Status.GetRoute();
  pRow[RuleVarDev] = Status.GetIndex();
  pRow[RuleVarType] = Status.GetDeviceType();
  pRow[RuleVarData] = Status.GetDataBits();
  pRow[RuleVarStatus] = Status.GetStatusBits();
  pRow[RuleVarMode] = Status.IsDevice() ? Status.payload[DeviceModeByte] : 0;
  pRow[RuleVarZone] = Status.GetHopLevel();
  pRow[RuleVarHops0] = Route[2];
  pRow[RuleVarHops1] = Route[1];
  pRow[RuleVarSerno] = Status.GetSerialNumber();
  // Unsigned subtraction gives the right age even when the tick counter has wrapped: 4 -
  // 4294967290 is 10.
  pRow[RuleVarMsgTime] = nNow - Status.nTick;
  pRow[RuleVarFobActive] = bKeyfob && Status.payload[KeyfobTimerByte] != 0 ? 1 : 0;
  pRow[RuleVarFobButton] = bKeyfob ? Status.payload[KeyfobButtonByte] : 0;
  pRow[RuleVarFobAttrs] = bKeyfob ? Status.payload[KeyfobAttributesByte] : 0;
  pRow[RuleVarFobTimer] = bKeyfob ? Status.payload[KeyfobTimerByte] : 0;
}
