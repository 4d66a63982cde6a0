#pragma once

#include <cstdint>

class AString;

// AValue: a tagged number of one of twelve integer and floating kinds, or no value (kind 0).
// Every number the string class reads or writes goes through it, and it owns the library's
// one literal grammar:
//   [modifiers] ( '#' hexdigits                      raw bits of a double
//               | ['$' | '@' | '0x' | '0o' | '0b'] digits ['.' digits] [exp [+-] decimal] )
// '$'/'0x' hexadecimal, '@'/'0o' octal, '0b' binary, otherwise decimal ('017' is 17).  An
// exponent letter is 'e' or 'x' ('e' only outside base 16) and counts powers of the literal's
// base.  Without a fraction or exponent the result is an unsigned 64-bit integer (wrapping
// silently); with one it is a double.  Modifiers "+-/~!" in front apply nearest first: '-'
// negates, '~' complements, '!' is logical not, '/' takes the reciprocal.
//
// Text written by ToString reads back to the identical value: integers as signed decimal,
// floating kinds as '#' and the double's bits in hexadecimal.  No operation depends on the
// process locale.
class AValue {
public:
  enum Kind : uint8_t {
    kindNone = 0,
    kindInt8 = 1,
    kindInt16 = 2,
    kindInt32 = 3,
    kindLong = 4, // signed 32-bit "long"
    kindInt64 = 5,
    kindUInt8 = 6,
    kindUInt16 = 7,
    kindUInt32 = 8,
    kindULong = 9, // unsigned 32-bit "long"
    kindUInt64 = 10,
    kindFloat = 11,
    kindDouble = 12,
  };

  AValue() { nValue = 0; }
  AValue(int8_t n) { SetInt8(n); }
  AValue(int16_t n) { SetInt16(n); }
  AValue(int32_t n) { SetInt32(n); }
  AValue(int64_t n) { SetInt64(n); }
  AValue(long long n) { SetInt64(int64_t(n)); }
  AValue(uint8_t n) { SetUInt8(n); }
  AValue(uint16_t n) { SetUInt16(n); }
  AValue(uint32_t n) { SetUInt32(n); }
  AValue(uint64_t n) { SetUInt64(n); }
  AValue(unsigned long long n) { SetUInt64(uint64_t(n)); }
  AValue(float f) { SetFloat(f); }
  AValue(double d) { SetDouble(d); }
  AValue(const AValue& Other);
  // As SetFromMemory; an invalid kind leaves kind 0.
  AValue(const void* p, unsigned nKindOf);
  AValue& operator=(const AValue& Other) { return Assign(Other); }
  virtual ~AValue();

  // Kind 0, payload 0 (nFlags unchanged).
  virtual void Clear();
  // Each setter clears, then stores kind and payload, and answers the object.
  virtual AValue& SetInt8(int8_t n);
  virtual AValue& SetUInt8(uint8_t n);
  virtual AValue& SetInt16(int16_t n);
  virtual AValue& SetUInt16(uint16_t n);
  virtual AValue& SetInt32(int32_t n);
  virtual AValue& SetUInt32(uint32_t n);
  virtual AValue& SetLong(int32_t n);
  virtual AValue& SetULong(uint32_t n);
  virtual AValue& SetInt64(int64_t n);
  virtual AValue& SetUInt64(uint64_t n);
  // Stored widened to double; the kind remembers it was a float.
  virtual AValue& SetFloat(float f);
  virtual AValue& SetDouble(double d);
  virtual AValue& Assign(const AValue& Other);

  // Reads a value of the kind's width and type at p (any alignment).  Answers false and
  // changes nothing for a kind outside 1-12.
  virtual bool SetFromMemory(const void* p, unsigned nKindOf);
  // Writes the value converted to the kind at p in that kind's width.  Answers false and
  // writes nothing when this value has no kind or the kind is outside 1-12.
  virtual bool GetToMemory(void* p, unsigned nKindOf) const;

  // Applies one modifier of "+-/~!".  On kind 0, pError gets "Uninitialized value"; '/' of
  // zero clears the value with "Division by zero"; any other character clears it with
  // "Unknown modifier '<c>'".  pError (may be null) is emptied first when the value has a kind.
  virtual void ApplyModifier(char c, AString* pError);
  // Applies the modifiers in [pFirst, pEnd) from the last back to the first, stopping when the
  // value has lost its kind.  pError is emptied first.
  virtual void ApplyModifiers(const char* pFirst, const char* pEnd, AString* pError);

  // Parses one literal at pszText.  Characters in pszTerminators (may be null) end the
  // modifier run, the digits and the exponent, even where they would be digits.  Answers the
  // first character after the literal; when no number starts there the value is kind 0, no
  // message is given and pszText itself is answered.  A null text is no number.  An exponent
  // too large for a double gives an infinity or zero.
  virtual const char* Parse(const char* pszText, bool bAllowModifiers = true,
                            const char* pszTerminators = nullptr, AString* pError = nullptr);
  // The same on S's text from nPos (limited to 0..length); answers the index after the
  // literal, or the limited nPos when there is no number.
  virtual int Parse(const AString& S, int nPos, bool bAllowModifiers = true,
                    const char* pszTerminators = nullptr, AString* pError = nullptr);

  // Integers as signed decimal ("%lld": an unsigned 64-bit value of 2^63 or more prints
  // negative), floating kinds as '#' and the double's bits in lower-case hex without leading
  // zeros; kind 0 as "".
  void ToString(AString& Out) const;
  AString ToString() const;
  // Writes the value in a base chosen by nBaseIndex (above 9 counts as 0):
  //   0: 10          1: 16 "$"     2: 8 "@"      3: 2 "%"
  //   4: 16 "0x"     5: 8 "0o"     6: 2 "0b"     7: 16     8: 8     9: 2
  // Negative values start with '-' before the prefix.  Floating kinds keep at most nDigits
  // digits after the point (limited to the base's significant digits) and switch to an
  // exponent ('e', or 'x' in base 16) outside 10^-10 .. 10^10 of the base; infinities and
  // NaN come out as "inf", "-inf" and "nan".  nDigits is ignored for integers.  When the text
  // is shorter than nWidth, nFill is inserted between prefix and digits when it is a digit,
  // else in front.  Kind 0 gives nWidth fill characters.
  void Format(AString& Out, unsigned nBaseIndex, unsigned nDigits = 0, unsigned nWidth = 0,
              char nFill = ' ') const;
  AString Format(unsigned nBaseIndex, unsigned nDigits = 0, unsigned nWidth = 0,
                 char nFill = ' ') const;

  // Getters.  Integer kinds give the low bits of the 64-bit payload; floating kinds are
  // truncated toward zero (saturating at the 64-bit range, NaN giving 0) and then cut to
  // width.  Integer kinds read as floating are the payload taken as signed 64-bit.  Kind 0
  // gives 0.
  int8_t GetInt8() const { return int8_t(GetInt64()); }
  uint8_t GetUInt8() const { return uint8_t(GetUInt64()); }
  int16_t GetInt16() const { return int16_t(GetInt64()); }
  uint16_t GetUInt16() const { return uint16_t(GetUInt64()); }
  int32_t GetInt32() const { return int32_t(GetInt64()); }
  uint32_t GetUInt32() const { return uint32_t(GetUInt64()); }
  int32_t GetLong() const { return int32_t(GetInt64()); }
  uint32_t GetULong() const { return uint32_t(GetUInt64()); }
  int64_t GetInt64() const;
  uint64_t GetUInt64() const;
  float GetFloat() const { return float(GetDouble()); }
  double GetDouble() const;

  // Size in bytes of a value of the kind; 0 for kind 0 and for kinds above 12.
  static unsigned SizeOfKind(unsigned nKindOf);
  // The kind of a type name ("signed-byte", "int32", "ud", "d" ...), exactly or ignoring ASCII
  // case; 0 when no name matches.
  static unsigned KindFromName(const char* pszName, bool bCaseSensitive);
  // Skips the modifier characters "+-/~!" that are not terminators.
  static const char* SkipModifiers(const char* pszText, const char* pszTerminators = nullptr);
  // The base a literal's prefix names: '$' and "0x" 16, '@' and "0o" 8, "0b" 2, and 10 for no
  // prefix.  p is moved past the prefix, to the first digit.  A terminator ends the prefix.
  static unsigned ReadBasePrefix(const char*& p, const char* pszTerminators = nullptr);
  // The value of a digit character in any base up to 16; 16 for every other character.
  static unsigned DigitValue(char c);
  // A quick test, without the parser: after the modifiers (when allowed), '#' or '$' and a hex
  // digit, a decimal digit, '.' and a decimal digit, or '@' and an octal digit.
  static bool IsNumber(const char* pszText, bool bAllowModifiers);
  static bool IsNumber(const AString& S, int nPos, bool bAllowModifiers);

  uint8_t nKind{kindNone};
  uint8_t nFlags{0}; // reserved; copied, read by nothing
  union {
    int64_t nValue;
    double dValue;
  };

private:
  bool IsFloating() const { return nKind == kindFloat || nKind == kindDouble; }
  bool IsInteger() const { return nKind >= kindInt8 && nKind <= kindUInt64; }
  // What every integer setter does: Clear, then kind and payload.
  AValue& StoreInteger(Kind nKindOf, int64_t n);
  void FormatInteger(AString& Prefix, AString& Body, unsigned nBase,
                     const char* pszBasePrefix) const;
  void FormatFloating(AString& Prefix, AString& Body, unsigned nBase, const char* pszBasePrefix,
                      unsigned nDigits) const;
};
