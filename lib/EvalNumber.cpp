/*
 * Holds one number of a chosen kind, converts it between kinds, and moves it to and from memory
 * and text. A value is a kind tag plus one eight-byte cell, seen as an integer through nValue and
 * as a double through dValue, so copying nValue carries either form. The setters clear the value
 * and then store it with its new kind, and the getters convert from whichever form the tag names.
 * Parse reads a literal first and then applies the modifier characters written before it. Format
 * builds sign and base prefix apart from the digits, so that padding can go between them.
 */
#include "lib/EvalNumber.h"

#include <cinttypes>
#include <cstdarg>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "lib/misc.h"
#include "lib/strsup.h"

namespace {

const char szModifiers[] = "+-/~!";
const char szDigitChars[] = "0123456789abcdef";

// The test of c comes first because strchr also finds the closing zero of the terminator list,
// which would make the end of the text count as a terminator.
bool IsTerminator(char c, const char* pszTerminators) {
  return c && pszTerminators && strchr(pszTerminators, c);
}

// Truncation toward zero that stays defined for every double: NaN gives 0 and values outside
// the 64-bit range saturate.
int64_t DoubleToInt64(double d) {
  if (std::isnan(d))
    return 0;
  // The bound is 2^63 itself, since INT64_MAX has no exact double; anything below it can be cast
  // without overflow.
  if (d >= 9223372036854775808.0)
    return INT64_MAX;
  if (d < -9223372036854775808.0)
    return INT64_MIN;
  return int64_t(d);
}

// As an example, -1.5 truncates to -1 and comes back as UINT64_MAX, while values below -2^63 stop
// at the bits of INT64_MIN.
uint64_t DoubleToUInt64(double d) {
  if (std::isnan(d))
    return 0;
  if (d >= 18446744073709551616.0)
    return UINT64_MAX;
  // A negative value keeps the low bits of its signed form, as an integer kind would.
  if (d < 0)
    return uint64_t(DoubleToInt64(d));
  return uint64_t(d);
}

uint64_t DoubleBits(double d) {
  uint64_t n;
  memcpy(&n, &d, sizeof n);
  return n;
}

// x * nBase^nPower without an intermediate overflow: for the extreme exponents of denormal
// or huge values the power alone would not fit a double.
double ScaleByPower(double x, double nBase, int nPower) {
  double dPower = pow(nBase, nPower);
  if (std::isfinite(dPower) && dPower != 0)
    return x * dPower;
  // Two half powers stay within range where the whole does not: 2^-1080 is zero as a double, but
  // 2^-540 applied twice to a large x is not. The second factor takes nPower - nHalf, so an odd
  // power loses nothing.
  int nHalf = nPower / 2;
  return x * pow(nBase, nHalf) * pow(nBase, nPower - nHalf);
}

struct BaseInfo {
  unsigned nBase;
  const char* pszPrefix;
};

// Format picks a row by index. Bases repeat with different prefixes, so 255 is "$ff" with index 1,
// "0xff" with index 4 and "ff" with index 7.
const BaseInfo aBases[10] = {
    {10, ""},  {16, "$"}, {8, "@"}, {2, "%"}, {16, "0x"},
    {8, "0o"}, {2, "0b"}, {16, ""}, {8, ""},  {2, ""},
};

// Significant digits a double holds in each base: ceil(54 / log2(base)).
unsigned MaxDigitsOfBase(unsigned nBase) {
  switch (nBase) {
  case 16:
    return 14;
  case 8:
    return 18;
  case 2:
    return 54;
  }
  return 17;
}

struct KindName {
  const char* pszName;
  unsigned nKind;
};

// The numbers are the kinds that index the table in SizeOfKind, so both tables must keep the same
// numbering. A plain name means the unsigned kind ("byte" is 6, "signed-byte" is 1), and "int32"
// goes with "long" (9), not with "int" (8).
const KindName aKindNames[] = {
    {"byte", 6},        {"word", 7},         {"int16", 7},        {"int", 8},
    {"long", 9},        {"int32", 9},        {"dlong", 10},       {"int64", 10},
    {"signed-byte", 1}, {"signed-word", 2},  {"signed-int16", 2}, {"signed-int", 3},
    {"signed-long", 4}, {"signed-int32", 4}, {"signed-dlong", 5}, {"signed-int64", 5},
    {"float", 11},      {"double", 12},      {"ub", 6},           {"uw", 7},
    {"ui", 8},          {"ul", 9},           {"ud", 10},          {"sb", 1},
    {"sw", 2},          {"si", 3},           {"sl", 4},           {"sd", 5},
    {"f", 11},          {"d", 12},
};

// Exponents beyond this already give an infinity or zero in every base; counting on would
// only overflow the counter.
const int nExponentLimit = 100000;

// Number text is short: format it on the stack rather than through a formatting block.  Only
// integer conversions are used here, and those do not depend on the locale.
void SetShortText(AString& Out, const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));

void SetShortText(AString& Out, const char* pszFormat, ...) {
  char acText[32];
  va_list va;
  va_start(va, pszFormat);
  int n = vsnprintf(acText, sizeof acText, pszFormat, va);
  va_end(va);
  if (n < 0)
    n = 0;
  // vsnprintf returns the length the whole text would need, which can exceed the buffer, so at
  // most the 31 characters really written are taken.
  Out.Assign(acText, n < int(sizeof acText) ? n : int(sizeof acText) - 1);
}

// n copies of c, in one allocation.  Widths are limited to what one formatted text may hold.
AString RepeatChar(char c, unsigned n) {
  if (n > unsigned(MAX_FORMATTED_LENGTH))
    n = unsigned(MAX_FORMATTED_LENGTH);
  AString Result;
  // A failed allocation gives an empty text, and Format then goes without its padding. On success
  // the array is handed to Result and must not be deleted here.
  char* pArray = new (std::nothrow) char[n + 1];
  if (!pArray)
    return Result;
  memset(pArray, c, n);
  pArray[n] = 0;
  Result.AdoptBuffer(pArray);
  return Result;
}

} // namespace

// ---- Construction and setters ------------------------------------------------------------

AValue::AValue(const AValue& Other) : nKind(Other.nKind), nFlags(Other.nFlags) {
  nValue = Other.nValue;
}

// An unknown kind makes SetFromMemory return without storing anything, so the cell is zeroed
// beforehand.
AValue::AValue(const void* p, unsigned nKindOf) {
  nValue = 0;
  SetFromMemory(p, nKindOf);
}

AValue::~AValue() {
  nKind = kindNone;
  nValue = 0;
}

// nFlags is left as it is, so the flags outlive a new number set or parsed into the same object;
// Assign is what replaces them.
void AValue::Clear() {
  nKind = kindNone;
  nValue = 0;
}

// The callers widen before the call, so the cell holds the number itself whatever the kind:
// SetInt8(-1) stores -1 and SetUInt8(255) stores 255. Code that reads nValue need not look at the
// original width.
AValue& AValue::StoreInteger(Kind nKindOf, int64_t n) {
  Clear();
  nKind = nKindOf;
  nValue = n;
  return *this;
}

AValue& AValue::SetInt8(int8_t n) {
  return StoreInteger(kindInt8, int64_t(n));
}

AValue& AValue::SetUInt8(uint8_t n) {
  return StoreInteger(kindUInt8, int64_t(n));
}

AValue& AValue::SetInt16(int16_t n) {
  return StoreInteger(kindInt16, int64_t(n));
}

AValue& AValue::SetUInt16(uint16_t n) {
  return StoreInteger(kindUInt16, int64_t(n));
}

AValue& AValue::SetInt32(int32_t n) {
  return StoreInteger(kindInt32, int64_t(n));
}

AValue& AValue::SetUInt32(uint32_t n) {
  return StoreInteger(kindUInt32, int64_t(n));
}

AValue& AValue::SetLong(int32_t n) {
  return StoreInteger(kindLong, int64_t(n));
}

AValue& AValue::SetULong(uint32_t n) {
  return StoreInteger(kindULong, int64_t(n));
}

AValue& AValue::SetInt64(int64_t n) {
  return StoreInteger(kindInt64, n);
}

// Numbers from 2^63 up are kept as the negative int64_t with the same bits, and GetUInt64 casts
// them back unchanged.
AValue& AValue::SetUInt64(uint64_t n) {
  return StoreInteger(kindUInt64, int64_t(n));
}

AValue& AValue::SetFloat(float f) {
  Clear();
  nKind = kindFloat;
  dValue = double(f);
  return *this;
}

AValue& AValue::SetDouble(double d) {
  Clear();
  nKind = kindDouble;
  dValue = d;
  return *this;
}

AValue& AValue::Assign(const AValue& Other) {
  // Without this test, assigning a value to itself would clear the source before it is read.
  if (&Other == this)
    return *this;
  Clear();
  nKind = Other.nKind;
  nFlags = Other.nFlags;
  nValue = Other.nValue;
  return *this;
}

// ---- Memory ------------------------------------------------------------------------------

namespace {

// Copying bytes lets p have any alignment and any declared type, which a cast pointer would not.
template <typename T> T ReadAt(const void* p) {
  T v;
  memcpy(&v, p, sizeof v);
  return v;
}

template <typename T> void WriteAt(void* p, T v) {
  memcpy(p, &v, sizeof v);
}

} // namespace

// p must point at as many readable bytes as SizeOfKind gives for nKindOf, in the machine's own
// byte order. An unknown kind answers false and keeps the old value.
bool AValue::SetFromMemory(const void* p, unsigned nKindOf) {
  switch (nKindOf) {
  case kindInt8:
    SetInt8(ReadAt<int8_t>(p));
    return true;
  case kindInt16:
    SetInt16(ReadAt<int16_t>(p));
    return true;
  case kindInt32:
    SetInt32(ReadAt<int32_t>(p));
    return true;
  case kindLong:
    SetLong(ReadAt<int32_t>(p));
    return true;
  case kindInt64:
    SetInt64(ReadAt<int64_t>(p));
    return true;
  case kindUInt8:
    SetUInt8(ReadAt<uint8_t>(p));
    return true;
  case kindUInt16:
    SetUInt16(ReadAt<uint16_t>(p));
    return true;
  case kindUInt32:
    SetUInt32(ReadAt<uint32_t>(p));
    return true;
  case kindULong:
    SetULong(ReadAt<uint32_t>(p));
    return true;
  case kindUInt64:
    SetUInt64(ReadAt<uint64_t>(p));
    return true;
  case kindFloat:
    SetFloat(ReadAt<float>(p));
    return true;
  case kindDouble:
    SetDouble(ReadAt<double>(p));
    return true;
  }
  return false;
}

// nKindOf is the kind wanted by the caller, not the one held, so the getters convert on the way
// out. WriteAt writes the size of the getter's return type, so changing such a type changes how
// many bytes land at p. Nothing is written when the answer is false.
bool AValue::GetToMemory(void* p, unsigned nKindOf) const {
  if (nKind == kindNone)
    return false;
  switch (nKindOf) {
  case kindInt8:
    WriteAt(p, GetInt8());
    return true;
  case kindInt16:
    WriteAt(p, GetInt16());
    return true;
  case kindInt32:
  case kindLong:
    WriteAt(p, GetInt32());
    return true;
  case kindInt64:
    WriteAt(p, GetInt64());
    return true;
  case kindUInt8:
    WriteAt(p, GetUInt8());
    return true;
  case kindUInt16:
    WriteAt(p, GetUInt16());
    return true;
  case kindUInt32:
  case kindULong:
    WriteAt(p, GetUInt32());
    return true;
  case kindUInt64:
    WriteAt(p, GetUInt64());
    return true;
  case kindFloat:
    WriteAt(p, GetFloat());
    return true;
  case kindDouble:
    WriteAt(p, GetDouble());
    return true;
  }
  return false;
}

// ---- Getters -----------------------------------------------------------------------------

int64_t AValue::GetInt64() const {
  // A floating value is truncated and saturated by the helper, as a bare cast is undefined outside
  // the range. A value without a kind reads as 0.
  if (IsFloating())
    return DoubleToInt64(dValue);
  return IsInteger() ? nValue : 0;
}

uint64_t AValue::GetUInt64() const {
  if (IsFloating())
    return DoubleToUInt64(dValue);
  return IsInteger() ? uint64_t(nValue) : 0;
}

double AValue::GetDouble() const {
  if (IsFloating())
    return dValue;
  return IsInteger() ? double(nValue) : 0.0;
}

// ---- Static helpers ----------------------------------------------------------------------

unsigned AValue::SizeOfKind(unsigned nKindOf) {
  // Indexed by kind: 0 for no kind, then five signed, five unsigned and two floating kinds. Kinds
  // past the table have size 0.
  static const unsigned char anSizes[13] = {0, 1, 2, 4, 4, 8, 1, 2, 4, 4, 8, 4, 8};
  return nKindOf < NUMBEROF(anSizes) ? anSizes[nKindOf] : 0;
}

unsigned AValue::KindFromName(const char* pszName, bool bCaseSensitive) {
  if (!pszName)
    return kindNone;
  for (const KindName& Entry : aKindNames) {
    bool bMatch = bCaseSensitive ? strcmp(Entry.pszName, pszName) == 0
                                 : AsciiCompareNoCase(Entry.pszName, pszName) == 0;
    if (bMatch)
      return Entry.nKind;
  }
  return kindNone;
}

const char* AValue::SkipModifiers(const char* pszText, const char* pszTerminators) {
  if (!pszText)
    return pszText;
  // The end of the text is tested first because strchr would find the zero byte in szModifiers
  // too. A modifier that is also a terminator stops the skip: with "/" as terminator, "-/2" is
  // skipped only past the '-'.
  while (*pszText && strchr(szModifiers, *pszText) && !IsTerminator(*pszText, pszTerminators))
    pszText++;
  return pszText;
}

// Moves p past a prefix only when it recognises one. A leading 0 alone does not mean octal, so
// "017" is decimal 17, and a terminator right after the 0 keeps "0x" from being read as a prefix.
unsigned AValue::ReadBasePrefix(const char*& p, const char* pszTerminators) {
  if (*p == '$') {
    p++;
    return 16;
  }
  if (*p == '@') {
    p++;
    return 8;
  }
  if (*p != '0' || IsTerminator(p[1], pszTerminators))
    return 10;
  switch (p[1]) {
  case 'x':
  case 'X':
    p += 2;
    return 16;
  case 'o':
  case 'O':
    p += 2;
    return 8;
  case 'b':
  case 'B':
    p += 2;
    return 2;
  }
  return 10;
}

// Anything that is not a digit gives 16, which is no digit in any base used here. Callers can
// therefore test DigitValue(c) < nBase alone, and the end of the text stops their loops as well.
unsigned AValue::DigitValue(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if (u >= '0' && u <= '9')
    return u - '0';
  if (u >= 'a' && u <= 'f')
    return u - 'a' + 10;
  if (u >= 'A' && u <= 'F')
    return u - 'A' + 10;
  return 16;
}

// Looks at no more than two characters after the modifiers, so it tells whether a number begins
// here, not whether the whole text is one. "-$f" passes with modifiers allowed and fails without
// them.
bool AValue::IsNumber(const char* pszText, bool bAllowModifiers) {
  if (!pszText)
    return false;
  const char* p = bAllowModifiers ? SkipModifiers(pszText) : pszText;
  switch (p[0]) {
  case '#':
  case '$':
    return DigitValue(p[1]) < 16;
  case '.':
    return DigitValue(p[1]) < 10;
  case '@':
    return DigitValue(p[1]) < 8;
  }
  return DigitValue(p[0]) < 10;
}

bool AValue::IsNumber(const AString& S, int nPos, bool bAllowModifiers) {
  // A position outside the text becomes its end, where the closing zero byte answers false.
  if (nPos < 0 || nPos > S.nLength)
    nPos = S.nLength;
  return IsNumber(S.pText + nPos, bAllowModifiers);
}

// ---- Modifiers ---------------------------------------------------------------------------

void AValue::ApplyModifier(char c, AString* pError) {
  // A modifier may change the kind: '-' leaves an Int64 or a Double, '~' an Int64, '!' an Int32
  // and '/' a Double, while '+' changes nothing.
  if (nKind == kindNone) {
    if (pError)
      *pError = "Uninitialized value";
    return;
  }
  if (pError)
    pError->Clear();
  bool bFloating = IsFloating();
  switch (c) {
  case '+':
    return;
  case '-':
    // Integers are negated in unsigned arithmetic, where the most negative value wraps to itself
    // instead of overflowing.
    if (bFloating)
      SetDouble(-dValue);
    else
      SetInt64(int64_t(0 - uint64_t(nValue)));
    return;
  case '~':
    // A floating value loses its fraction first, so 2.9 becomes 2 and then -3.
    SetInt64(int64_t(~uint64_t(bFloating ? DoubleToInt64(dValue) : nValue)));
    return;
  case '!':
    SetInt32((bFloating ? dValue == 0.0 : nValue == 0) ? 1 : 0);
    return;
  case '/': {
    // The modifier '/' means the reciprocal, so "/4" is 0.25. Zero leaves the value without a
    // kind, which also ends the loop in ApplyModifiers.
    double dDivisor = bFloating ? dValue : double(nValue);
    if (dDivisor == 0.0) {
      Clear();
      if (pError)
        *pError = "Division by zero";
      return;
    }
    SetDouble(1.0 / dDivisor);
    return;
  }
  }
  Clear();
  if (pError)
    pError->Printf("Unknown modifier '%c'", c);
}

void AValue::ApplyModifiers(const char* pFirst, const char* pEnd, AString* pError) {
  if (pError)
    pError->Clear();
  if (!pFirst || !pEnd)
    return;
  if (nKind == kindNone) {
    if (pError)
      *pError = "Uninitialized value";
    return;
  }
  // Runs from the character nearest the number outwards: "-~1" gives -2 and then 2. The loop must
  // stop once the value has no kind, or the next call would replace the real error with
  // "Uninitialized value".
  for (const char* p = pEnd; p > pFirst && nKind != kindNone;)
    ApplyModifier(*--p, pError);
}

// ---- Parser ------------------------------------------------------------------------------

const char* AValue::Parse(const char* pszText, bool bAllowModifiers, const char* pszTerminators,
                          AString* pError) {
  // Clearing first means that every early return leaves a value without a kind. Such a return
  // hands back pszText itself, even when modifiers were skipped, so an unmoved pointer tells the
  // caller that no number was read.
  Clear();
  if (pError)
    pError->Clear();
  if (!pszText)
    return pszText;
  auto IsTerm = [pszTerminators](char c) { return IsTerminator(c, pszTerminators); };

  const char* pModifiers = pszText;
  const char* p = bAllowModifiers ? SkipModifiers(pszText, pszTerminators) : pszText;
  const char* pModifiersEnd = p;

  if (IsTerm(*p))
    return pszText;
  // This is the form ToString writes for floating values, and it restores them bit for bit:
  // "#3ff0000000000000" is 1.0.
  if (*p == '#') {
    // Raw double bits: digits past sixteen shift the first ones out.
    uint64_t nBits = 0;
    for (p++; !IsTerm(*p) && DigitValue(*p) < 16; p++)
      nBits = (nBits << 4) | DigitValue(*p);
    nKind = kindDouble;
    nValue = int64_t(nBits);
  } else {
    // A number without a prefix must start with a decimal digit or a point, so "ff" is refused
    // while "$ff" is 255.
    if (*p != '$' && *p != '@' && *p != '.' && DigitValue(*p) >= 10)
      return pszText;

    const unsigned nBase = ReadBasePrefix(p, pszTerminators);

    // Look ahead past the digits: a point or an exponent letter makes it a floating literal.
    const char* q = p;
    while (!IsTerm(*q) && DigitValue(*q) < nBase)
      q++;
    // A terminator counts as the end, so "1.5" with "." as terminator is the integer 1. In base 16
    // 'e' has already been taken as a digit, which is why 'x' also introduces an exponent: "$1x2"
    // is 1 * 16^2 = 256.
    char cEnd = IsTerm(*q) ? 0 : *q;
    bool bFloating = cEnd == '.' || cEnd == 'e' || cEnd == 'E' || cEnd == 'x' || cEnd == 'X';

    if (!bFloating) {
      // Digits beyond 64 bits wrap around, so 18446744073709551616 reads as 0. The result is a
      // UInt64 until a modifier changes it.
      uint64_t n = 0;
      for (; !IsTerm(*p) && DigitValue(*p) < nBase; p++)
        n = n * nBase + DigitValue(*p);
      SetUInt64(n);
    } else {
      // All digits are gathered as one whole number, and dDivisor grows by the base for each digit
      // after the point. "12.34" becomes 1234 / 100, which avoids adding up inexact fractions.
      double dMantissa = 0, dDivisor = 1, dStep = 1;
      bool bPoint = false;
      for (;; p++) {
        if (IsTerm(*p))
          break;
        unsigned nDigit = DigitValue(*p);
        if (nDigit < nBase) {
          dMantissa = dMantissa * nBase + nDigit;
          dDivisor *= dStep;
          continue;
        }
        // Only the first point belongs to the number; "1.2.3" reads 1.2 and leaves p at ".3".
        if (*p == '.' && !bPoint) {
          bPoint = true;
          dStep = nBase;
          continue;
        }
        break;
      }

      int nExponent = 0;
      if (!IsTerm(*p) && (*p == 'e' || *p == 'E' || *p == 'x' || *p == 'X')) {
        p++;
        bool bNegative = false;
        if ((*p == '+' || *p == '-') && !IsTerm(*p)) {
          bNegative = *p == '-';
          p++;
        }
        // The exponent is decimal whatever the base, and saturates rather than overflow.
        for (; !IsTerm(*p) && *p >= '0' && *p <= '9'; p++) {
          // Limiting after each digit keeps the next multiplication small enough for an int,
          // however many digits follow.
          nExponent = nExponent * 10 + (*p - '0');
          if (nExponent > nExponentLimit)
            nExponent = nExponentLimit;
        }
        if (bNegative)
          nExponent = -nExponent;
      }

      double dResult;
      // A zero mantissa must skip the scaling, because with "0e100000" it would be multiplied by
      // infinity and give NaN.
      if (nExponent == 0 || dMantissa == 0) {
        dResult = dMantissa / dDivisor;
      } else {
        dResult = ScaleByPower(dMantissa, nBase, nExponent) / dDivisor;
        // Scaling the whole mantissa first may overflow or underflow where the value itself
        // does not ("0.001e310"): scale the quotient instead.
        if (!std::isfinite(dResult) || dResult == 0)
          dResult = ScaleByPower(dMantissa / dDivisor, nBase, nExponent);
      }
      SetDouble(dResult);
    }
  }

  // The modifiers come last because they work on the finished number. After "/0" the value has no
  // kind and pError holds the reason, yet the returned pointer still lies past the literal.
  if (bAllowModifiers && pModifiersEnd > pModifiers)
    ApplyModifiers(pModifiers, pModifiersEnd, pError);
  return p;
}

int AValue::Parse(const AString& S, int nPos, bool bAllowModifiers, const char* pszTerminators,
                  AString* pError) {
  // The position may come from a caller's arithmetic: keep it inside the text.
  if (nPos < 0 || nPos > S.nLength)
    nPos = S.nLength;
  // The result is an index into S, equal to the position after the limits above when nothing was
  // read.
  const char* pEnd = Parse(S.pText + nPos, bAllowModifiers, pszTerminators, pError);
  return int(pEnd - S.pText);
}

// ---- Text --------------------------------------------------------------------------------

void AValue::ToString(AString& Out) const {
  // Integers come out in decimal and floating values as '#' with their raw bits in hexadecimal, so
  // no digits are lost to rounding. A value without a kind gives an empty text.
  Out.Clear();
  if (IsInteger())
    SetShortText(Out, "%" PRId64, nValue);
  else if (IsFloating())
    SetShortText(Out, "#%" PRIx64, DoubleBits(dValue));
}

AString AValue::ToString() const {
  AString Out;
  ToString(Out);
  return Out;
}

// Sign and base prefix go to Prefix and the digits to Body, so -255 in base 16 with "$" gives "-$"
// and "ff".
void AValue::FormatInteger(AString& Prefix, AString& Body, unsigned nBase,
                           const char* pszBasePrefix) const {
  // Negate in unsigned arithmetic: the most negative value has no signed opposite.
  uint64_t nMagnitude = uint64_t(nValue);
  if (nValue < 0) {
    nMagnitude = 0 - nMagnitude;
    Prefix = "-";
  }
  switch (nBase) {
  case 10:
    SetShortText(Body, "%" PRIu64, nMagnitude);
    return;
  case 16:
    Prefix += pszBasePrefix;
    SetShortText(Body, "%" PRIx64, nMagnitude);
    return;
  case 8:
  case 2: {
    Prefix += pszBasePrefix;
    unsigned nBits = nBase == 8 ? 3 : 1;
    unsigned nMask = nBase - 1;
    // 63 is a multiple of both step sizes, so the top digit holds bit 63 itself.
    int nShift = 63;
    // Skips leading zero digits but stops at shift 0, so that the value 0 still yields one digit.
    while (nShift > 0 && ((nMagnitude >> nShift) & nMask) == 0)
      nShift -= int(nBits);
    for (; nShift >= 0; nShift -= int(nBits))
      Body += szDigitChars[(nMagnitude >> nShift) & nMask];
    return;
  }
  }
  QM_ASSERT(false);
}

void AValue::FormatFloating(AString& Prefix, AString& Body, unsigned nBase,
                            const char* pszBasePrefix, unsigned nDigits) const {
  unsigned nMax = MaxDigitsOfBase(nBase);
  // nDigits counts the places after the point. It cuts the text instead of rounding it, since
  // rounding happens at nMax digits below: 1.75 with one place in base 10 gives "1.7".
  unsigned n = nDigits < nMax ? nDigits : nMax;
  double x = dValue;

  if (std::isnan(x)) {
    Body = "nan";
    return;
  }
  // Zero is handled apart because its logarithm is not finite. With two places it gives "0.00",
  // with none just "0", and negative zero gets no sign.
  if (x == 0) {
    Prefix += pszBasePrefix;
    Body = "0";
    if (n > 0) {
      Body += '.';
      for (unsigned i = 0; i < n; i++)
        Body += '0';
    }
    return;
  }
  if (x < 0) {
    x = -x;
    Prefix = "-";
  }
  if (std::isinf(x)) {
    Body = "inf";
    return;
  }
  Prefix += pszBasePrefix;

  // Normalise to 1 <= y < base.
  double dBase = nBase;
  // The quotient of logarithms can fall just beside a whole number: for 1000 in base 10 it may
  // come out slightly under 3, giving exponent 2 and y = 10. The two checks below move the
  // exponent by one and recompute y from x.
  int nExp = int(floor(log(x) / log(dBase)));
  double y = ScaleByPower(x, dBase, -nExp);
  if (y < 1) {
    nExp--;
    y = ScaleByPower(x, dBase, -nExp);
  }
  if (y >= dBase) {
    nExp++;
    y = ScaleByPower(x, dBase, -nExp);
  }

  // nMax digits, rounded on the one after them.
  char acDigits[64];
  QM_ASSERT(nMax < NUMBEROF(acDigits));
  for (unsigned i = 0; i < nMax; i++) {
    // Stores digit values, not characters. y is not reduced between steps, as fmod picks out the
    // current digit: 2.5 in base 10 gives 2, then 25 gives 5, then 250 gives 0.
    acDigits[i] = char(fmod(y, dBase));
    y *= dBase;
  }
  // Half the base or more rounds up, so 5 in base 10 and 1 in base 2. The carry runs left through
  // digits that reach the base.
  if (unsigned(fmod(y, dBase)) >= nBase / 2) {
    int i = int(nMax) - 1;
    for (; i >= 0; i--) {
      if (++acDigits[i] < char(nBase))
        break;
      acDigits[i] = 0;
    }
    // Every digit carried over: the value rounds up to the next power of the base.
    if (i < 0) {
      acDigits[0] = 1;
      nExp++;
    }
  }
  auto Digit = [&](unsigned i) { return szDigitChars[unsigned(acDigits[i])]; };

  // Exponents 0 to 10 are written out in full. In base 16 with two places, 255.5 has exponent 1,
  // so two digits precede the point and the text is "ff.80".
  if (nExp >= 0 && nExp <= 10) {
    unsigned nWhole = unsigned(nExp) + 1;
    for (unsigned i = 0; i < nWhole; i++)
      Body += Digit(i);
    Body += '.';
    unsigned nAfter = 0;
    for (; nAfter < n && nWhole + nAfter < nMax; nAfter++)
      Body += Digit(nWhole + nAfter);
    for (; nAfter < n; nAfter++)
      Body += '0';
  } else if (nExp >= -10 && nExp < 0) {
    Body = "0.";
    // Exponent -2 means one zero between the point and the first digit: 0.03125 with four places
    // gives "0.0312". The zeros are limited to n, so a very small value may show zeros alone.
    unsigned nZeros = unsigned(-nExp - 1);
    if (nZeros > n)
      nZeros = n;
    unsigned nAfter = 0;
    for (; nAfter < nZeros; nAfter++)
      Body += '0';
    for (unsigned i = 0; nAfter < n && i < nMax; nAfter++, i++)
      Body += Digit(i);
    for (; nAfter < n; nAfter++)
      Body += '0';
  } else {
    Body += Digit(0);
    Body += '.';
    // The exponent form shows one place more than asked for, as far as nMax allows: 16^12 in base
    // 16 with two places is "1.000x12".
    unsigned nMore = n + 1 < nMax - 1 ? n + 1 : nMax - 1;
    for (unsigned i = 1; i <= nMore; i++)
      Body += Digit(i);
    // Base 16 needs 'x' because 'e' is one of its digits. The exponent is written in decimal for
    // every base, as Parse reads it.
    Body.AppendF(nBase == 16 ? "x%d" : "e%d", nExp);
  }
}

void AValue::Format(AString& Out, unsigned nBaseIndex, unsigned nDigits, unsigned nWidth,
                    char nFill) const {
  if (nBaseIndex >= NUMBEROF(aBases))
    nBaseIndex = 0;
  const BaseInfo& Base = aBases[nBaseIndex];
  AString Prefix;
  AString Body;
  if (IsInteger())
    FormatInteger(Prefix, Body, Base.nBase, Base.pszPrefix);
  else if (IsFloating())
    FormatFloating(Prefix, Body, Base.nBase, Base.pszPrefix, nDigits);

  // The width covers sign, prefix and digits together. A longer text is left whole, and a zero
  // nFill turns padding off.
  unsigned nTextLength = unsigned(Prefix.nLength + Body.nLength);
  if (nTextLength < nWidth && nFill) {
    AString Fill = RepeatChar(nFill, nWidth - nTextLength);
    // A digit used as fill must follow the sign and prefix to keep the number readable: -255 with
    // base index 1 and width 8 gives "-$0000ff" with '0' as fill, but four blanks and then "-$ff"
    // with a blank.
    if (nFill >= '0' && nFill <= '9')
      Body = Fill + Body;
    else
      Prefix = Fill + Prefix;
  }
  Out = Prefix + Body;
}

AString AValue::Format(unsigned nBaseIndex, unsigned nDigits, unsigned nWidth, char nFill) const {
  AString Out;
  Format(Out, nBaseIndex, nDigits, nWidth, nFill);
  return Out;
}
