/*
 * Checks AValue, a tagged number, along its whole path: text is parsed into a kind and a payload,
 * the payload is converted by getters or copied to and from raw memory, and it is written back as
 * text. Kind 0 means no value, 1 to 5 are signed integers, 6 to 10 unsigned ones, 11 is float and
 * 12 double. Integers are read from nValue and floating values from dValue, so the kind decides
 * which field a check may compare. Most tests loop over a table and trace the current row, and no
 * state passes from one test to another.
 */
#include "lib/EvalNumber.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "lib/strsup.h"

// Modifiers apply from the one nearest the digits outwards: "-~5" takes ~5 = -6 and negates it to
// 6, while "~-5" gives ~(-5) = 4. An exponent scales by the literal's own base, so "0x1.8x2" is
// 1.5 * 16 * 16 = 384. A character that is no digit in the base ends the literal without an error:
// "0b102" yields 2 and leaves the last character unread.
TEST(AValueParse, LiteralGrammar) {
  struct Case {
    const char* pszText;
    bool bModifiers;
    const char* pszTerminators;
    // A plain integer gets kind 10 and keeps it after '+'. '-' and '~' turn an integer into kind 5
    // and '!' gives 3. '~' also cuts a floating operand to an integer first, so "~1.9" becomes ~1
    // = -2, whereas '-' leaves it floating.
    unsigned nKind;
    int64_t nInt;  // integer kinds
    double dValue; // floating kinds
    // A prefix or exponent without digits still counts as consumed, as in "0x" (2) and "1e+" (3).
    // When no number follows, the position goes back to the start, so a lone "-" consumes 0
    // characters.
    int nEnd;      // characters consumed
  } const aCases[] = {
      // bases and prefixes
      {"42", true, nullptr, 10, 42, 0, 2},
      {"$ff", true, nullptr, 10, 255, 0, 3},
      {"0xFF", true, nullptr, 10, 255, 0, 4},
      {"0Xff", true, nullptr, 10, 255, 0, 4},
      {"@17", true, nullptr, 10, 15, 0, 3},
      {"0o17", true, nullptr, 10, 15, 0, 4},
      {"017", true, nullptr, 10, 17, 0, 3},
      {"0b101", true, nullptr, 10, 5, 0, 5},
      {"0x", true, nullptr, 10, 0, 0, 2},
      {"$", true, nullptr, 10, 0, 0, 1},
      {"0b102", true, nullptr, 10, 2, 0, 4},
      {"$fg", true, nullptr, 10, 15, 0, 2},
      {"12abc", true, nullptr, 10, 12, 0, 2},
      // integers wrap silently in 64 bits
      {"18446744073709551616", true, nullptr, 10, 0, 0, 20},
      {"0xFFFFFFFFFFFFFFFF", true, nullptr, 10, -1, 0, 18},
      // floating forms
      {"1.5", true, nullptr, 12, 0, 1.5, 3},
      {".5", true, nullptr, 12, 0, 0.5, 2},
      {".", true, nullptr, 12, 0, 0.0, 1},
      {"1e3", true, nullptr, 12, 0, 1000.0, 3},
      {"1x3", true, nullptr, 12, 0, 1000.0, 3},
      {"1E-2", true, nullptr, 12, 0, 0.01, 4},
      {"0x1.8x2", true, nullptr, 12, 0, 384.0, 7}, // the exponent counts powers of 16
      {"0b1e3", true, nullptr, 12, 0, 8.0, 5},     // ... and of 2
      {"$1e3", true, nullptr, 10, 0x1e3, 0, 4},    // 'e' is a hex digit
      {"12.5.6", true, nullptr, 12, 0, 12.5, 4},
      {"1e", true, nullptr, 12, 0, 1.0, 2},
      {"1e+", true, nullptr, 12, 0, 1.0, 3},
      // raw double bits
      {"#3ff8000000000000", true, nullptr, 12, 0, 1.5, 17},
      {"#", true, nullptr, 12, 0, 0.0, 1},
      {"#13ff8000000000000", true, nullptr, 12, 0, 1.5, 18}, // extra digits shift out
      // terminators end a run even where a digit would go on
      {"5,6", true, ",", 10, 5, 0, 1},
      {"1234", true, "3", 10, 12, 0, 2},
      {"1.5", true, ".", 10, 1, 0, 1},
      {"-5", true, "-", 0, 0, 0, 0},
      // modifiers
      {"-42", true, nullptr, 5, -42, 0, 3},
      {"-5", false, nullptr, 0, 0, 0, 0},
      {"-", true, nullptr, 0, 0, 0, 0},
      {"+7", true, nullptr, 10, 7, 0, 2},
      {"-~5", true, nullptr, 5, 6, 0, 3},
      {"~-5", true, nullptr, 5, 4, 0, 3},
      {"~0", true, nullptr, 5, -1, 0, 2},
      {"!0", true, nullptr, 3, 1, 0, 2},
      {"!7", true, nullptr, 3, 0, 0, 2},
      {"!0.0", true, nullptr, 3, 1, 0, 4},
      {"/4", true, nullptr, 12, 0, 0.25, 2},
      {"-1.5", true, nullptr, 12, 0, -1.5, 4},
      {"~1.9", true, nullptr, 5, -2, 0, 4},
      // no number
      {"abc", true, nullptr, 0, 0, 0, 0},
      {" 7", true, nullptr, 0, 0, 0, 0},
      {"", true, nullptr, 0, 0, 0, 0},
      {"\xb5", true, nullptr, 0, 0, 0, 0},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    AValue Value;
    // The old text must be gone afterwards, which shows that Parse resets the error even when it
    // finds no number; finding none is not reported as an error.
    AString Error("stale");
    const char* pEnd = Value.Parse(c.pszText, c.bModifiers, c.pszTerminators, &Error);
    EXPECT_EQ(Value.nKind, c.nKind);
    EXPECT_EQ(pEnd - c.pszText, c.nEnd);
    EXPECT_STREQ(Error.pText, "");
    // Rows of kind 0 take the integer branch too, so a failed parse must also leave a payload of
    // 0.
    if (c.nKind == 11 || c.nKind == 12)
      EXPECT_DOUBLE_EQ(Value.dValue, c.dValue);
    else
      EXPECT_EQ(Value.nValue, c.nInt);
  }
}

// The prefix reader the parser and the rule reader share: the base, and where the digits start.
TEST(AValueParse, BasePrefixes) {
  struct Case {
    const char* pszText;
    const char* pszTerminators;
    unsigned nBase;
    int nSkipped;
  } const aCases[] = {
      {"$1f", nullptr, 16, 1}, {"0x1f", nullptr, 16, 2}, {"0X1f", nullptr, 16, 2},
      {"@17", nullptr, 8, 1},  {"0o17", nullptr, 8, 2},  {"0b10", nullptr, 2, 2},
      {"017", nullptr, 10, 0}, {"0", nullptr, 10, 0},    {"12", nullptr, 10, 0},
      {"0x1", "x", 10, 0}, // a terminator ends the prefix
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    const char* p = c.pszText;
    // The pointer is advanced by the call itself, past the prefix only. In the row with terminator
    // "x" it must stay on the '0', which is then an ordinary decimal digit.
    EXPECT_EQ(AValue::ReadBasePrefix(p, c.pszTerminators), c.nBase);
    EXPECT_EQ(p - c.pszText, c.nSkipped);
  }
  EXPECT_EQ(AValue::DigitValue('7'), 7u);
  EXPECT_EQ(AValue::DigitValue('F'), 15u);
  // A character that is no digit gives 16, which is not below any base up to 16, so one comparison
  // with the base is enough to reject it.
  EXPECT_EQ(AValue::DigitValue('g'), 16u);
}

// A failing modifier empties the value, yet the returned position is still behind the whole
// literal. In "-/0" the division fails first, and its message survives although a '-' stands
// before it.
TEST(AValueParse, ModifierFailuresClearTheValue) {
  struct Case {
    const char* pszText;
    const char* pszError;
    int nEnd;
  } const aCases[] = {
      {"/0", "Division by zero", 2},
      {"/0.0", "Division by zero", 4},
      {"-/0", "Division by zero", 3},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    AValue Value;
    AString Error;
    EXPECT_EQ(Value.Parse(c.pszText, true, nullptr, &Error) - c.pszText, c.nEnd);
    EXPECT_EQ(Value.nKind, 0u);
    EXPECT_STREQ(Error.pText, c.pszError);
  }

  AValue Value(int32_t(5));
  AString Error;
  // The unknown modifier empties the value, and the next call depends on that: '-' then finds kind
  // 0 and reports it.
  Value.ApplyModifier('x', &Error);
  EXPECT_EQ(Value.nKind, 0u);
  EXPECT_STREQ(Error.pText, "Unknown modifier 'x'");
  Value.ApplyModifier('-', &Error);
  EXPECT_STREQ(Error.pText, "Uninitialized value");
  // Error still holds the previous message here, so the empty result shows that ApplyModifiers
  // resets it and, unlike ApplyModifier, does not complain about a value of kind 0.
  Value.ApplyModifiers("-", nullptr, &Error);
  EXPECT_STREQ(Error.pText, "");
}

// The digits are 2^63, which as 64 signed bits is already the minimum. Negating that wraps to the
// same bits, so one minus sign or two give the same result.
TEST(AValueParse, NegatingTheMostNegativeValueWraps) {
  AValue Value;
  Value.Parse("-9223372036854775808");
  EXPECT_EQ(Value.nKind, 5u);
  EXPECT_EQ(Value.nValue, std::numeric_limits<int64_t>::min());
  Value.Parse("--9223372036854775808");
  EXPECT_EQ(Value.nValue, std::numeric_limits<int64_t>::min());
}

// A zero mantissa must stay 0 under any exponent instead of becoming NaN. In "0.001e310" the power
// 1e310 alone exceeds a double, but the result 1e307 fits, so the scaling must not overflow on the
// way.
TEST(AValueParse, HugeExponentsSaturate) {
  struct Case {
    const char* pszText;
    double dWant;
  } const aCases[] = {
      {"0e99999999999", 0.0},
      {"1e308", 1e308},
      {"0.001e310", 1e307},
      {"0x1x-99999999999", 0.0},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    AValue Value;
    const char* pEnd = Value.Parse(c.pszText);
    // The exponent's digits are consumed to the end of the text even when their value is far out
    // of range.
    EXPECT_EQ(*pEnd, 0);
    EXPECT_EQ(Value.nKind, 12u);
    EXPECT_DOUBLE_EQ(Value.dValue, c.dWant);
  }
}

TEST(AValueParse, PositionInAStringIsKeptInsideIt) {
  AString s("ab12cd");
  AValue Value;
  // This overload takes and returns indexes: parsing starts at the '1' at index 2 and stops at the
  // 'c' at index 4.
  EXPECT_EQ(Value.Parse(s, 2), 4);
  EXPECT_EQ(Value.nValue, 12);
  // The string has 6 characters, so index 6 is its end. Negative and too large positions are all
  // treated as that end: nothing is parsed and 6 is returned.
  for (int nPos : {-1, -1000, 6, 7, 1 << 30}) {
    SCOPED_TRACE(nPos);
    EXPECT_EQ(Value.Parse(s, nPos), 6);
    EXPECT_EQ(Value.nKind, 0u);
    EXPECT_FALSE(AValue::IsNumber(s, nPos, true));
  }
  EXPECT_TRUE(AValue::IsNumber(s, 3, true));
  AValue Null;
  // The cast selects the pointer overload; a null text is handed back as null and leaves no value.
  EXPECT_EQ(Null.Parse(static_cast<const char*>(nullptr)), nullptr);
  EXPECT_EQ(Null.nKind, 0u);
}

TEST(AValueText, ToStringReadsBack) {
  struct Case {
    AValue Value;
    const char* pszWant;
  } const aCases[] = {
      {AValue(int32_t(-5)), "-5"},
      {AValue(uint64_t(UINT64_MAX)), "-1"},
      {AValue(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
      {AValue(1.5), "#3ff8000000000000"},
      {AValue(0.0), "#0"},
      {AValue(-0.0), "#8000000000000000"},
      {AValue(0.1f), "#3fb99999a0000000"}, // the widened double's bits, not the float's
      {AValue(), ""},
  };
  // Only the payload is compared after reading back, because the kind may change: an int32_t of -5
  // returns as kind 5, and a float written as raw bits returns as a double.
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszWant);
    AString Text = c.Value.ToString();
    EXPECT_STREQ(Text.pText, c.pszWant);
    // An empty value is written as empty text, which holds no number to read back.
    if (c.Value.nKind == 0)
      continue;
    AValue Back;
    Back.Parse(Text.pText);
    EXPECT_EQ(Back.nValue, c.Value.nValue); // the identical payload bits
  }
}

// The width counts sign and prefix. A '0' fill goes between prefix and digits, so -255 in width 6
// is "-$00ff"; a space fill goes before the sign. A result longer than the width is not cut.
TEST(AValueText, FormatIntegers) {
  const int64_t nMin = std::numeric_limits<int64_t>::min();
  struct Case {
    int64_t n;
    unsigned nBaseIndex, nWidth;
    char cFill;
    const char* pszWant;
  } const aCases[] = {
      {255, 0, 0, ' ', "255"},
      {255, 1, 6, '0', "$000ff"},
      {255, 1, 6, ' ', "   $ff"},
      {-255, 1, 6, '0', "-$00ff"},
      {-255, 1, 7, ' ', "   -$ff"},
      {-255, 3, 0, ' ', "-%11111111"},
      {8, 2, 0, ' ', "@10"},
      {8, 5, 0, ' ', "0o10"},
      {5, 6, 0, ' ', "0b101"},
      {0, 3, 0, ' ', "%0"},
      {0, 8, 0, ' ', "0"},
      {255, 4, 0, ' ', "0xff"},
      {255, 7, 0, ' ', "ff"},
      {255, 10, 0, ' ', "255"}, // a base index above 9 counts as 0
      {-1, 9, 0, ' ', "-1"},
      {INT64_MAX, 8, 0, ' ', "777777777777777777777"},
      // The most negative value keeps its full magnitude in every base.
      {nMin, 0, 0, ' ', "-9223372036854775808"},
      {nMin, 1, 0, ' ', "-$8000000000000000"},
      {nMin, 2, 0, ' ', "-@1000000000000000000000"},
      {nMin, 6, 0, ' ', "-0b1000000000000000000000000000000000000000000000000000000000000000"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszWant);
    EXPECT_STREQ(AValue(c.n).Format(c.nBaseIndex, 0, c.nWidth, c.cFill).pText, c.pszWant);
  }
  // A value of kind 0 has no digits, so the field consists of fill characters alone.
  EXPECT_STREQ(AValue().Format(0, 0, 3, '*').pText, "***");
  AString Out("old");
  // The overload with an output string replaces the old content rather than appending to it.
  AValue(uint8_t(200)).Format(Out, 1, 5);
  EXPECT_STREQ(Out.pText, "$c8");
}

// Surplus digits are cut, not rounded: 2/3 with 4 digits is "0.6666". Very large or small
// magnitudes switch to an exponent and show one more digit than requested, as 1e20 with 2 digits
// gives "1.000e20". With 0 digits, 12.0 keeps its point but zero is just "0", and negative zero
// loses its sign.
TEST(AValueText, FormatFloating) {
  struct Case {
    double d;
    unsigned nBaseIndex, nDigits, nWidth;
    char cFill;
    const char* pszWant;
  } const aCases[] = {
      {1.5, 0, 3, 0, ' ', "1.500"},
      {0.0, 0, 0, 0, ' ', "0"},
      {0.0, 1, 2, 0, ' ', "$0.00"},
      {-0.0, 0, 1, 0, ' ', "0.0"},
      {1e20, 0, 2, 0, ' ', "1.000e20"},
      {12.0, 0, 0, 0, ' ', "12."},
      {-2.25, 0, 2, 0, ' ', "-2.25"},
      {-2.25, 0, 2, 8, '0', "-0002.25"},
      {-2.25, 0, 2, 8, ' ', "   -2.25"},
      {0.001, 0, 5, 0, ' ', "0.00100"},
      {0.001, 0, 1, 0, ' ', "0.0"},
      {1e-12, 0, 2, 0, ' ', "1.000e-12"},
      {384.0, 1, 1, 0, ' ', "$180.0"},
      {0.75, 6, 3, 0, ' ', "0b0.110"},
      {0.1, 0, 20, 0, ' ', "0.10000000000000000"}, // at most 17 digits in base 10
      {2.0 / 3.0, 0, 4, 0, ' ', "0.6666"},
      {std::numeric_limits<double>::denorm_min(), 0, 2, 0, ' ', "4.940e-324"},
      {std::numeric_limits<double>::infinity(), 1, 2, 0, ' ', "inf"},
      {-std::numeric_limits<double>::infinity(), 0, 2, 0, ' ', "-inf"},
      {std::nan(""), 0, 2, 0, ' ', "nan"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszWant);
    EXPECT_STREQ(AValue(c.d).Format(c.nBaseIndex, c.nDigits, c.nWidth, c.cFill).pText, c.pszWant);
  }
}

TEST(AValueKinds, GettersConvert) {
  // Floating values are cut towards zero, so -1.9 becomes -1, and the unsigned getter shows the
  // bits of that -1.
  AValue Negative(-1.9);
  EXPECT_EQ(Negative.GetInt32(), -1);
  EXPECT_EQ(Negative.GetUInt32(), 0xFFFFFFFFu);
  EXPECT_EQ(Negative.GetInt8(), -1);
  AValue Big(1e30);
  // Floating values beyond the integer range stop at its nearest limit, and NaN becomes 0.
  EXPECT_EQ(Big.GetInt64(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(Big.GetUInt64(), std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(AValue(-1e30).GetInt64(), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(AValue(std::nan("")).GetInt64(), 0);
  EXPECT_EQ(AValue(std::nan("")).GetUInt64(), 0u);
  // The 64-bit payload is converted as a signed number even for an unsigned kind, so 2^63 comes
  // out negative.
  EXPECT_DOUBLE_EQ(AValue(uint64_t(1) << 63).GetDouble(), -9223372036854775808.0);
  // Integers are narrowed by keeping the low bits, unlike the limiting of floating values: 0x12345
  // leaves 0x45.
  EXPECT_EQ(AValue(int32_t(0x12345)).GetUInt8(), 0x45);
  EXPECT_EQ(AValue(int8_t(-2)).GetUInt16(), 0xFFFEu);
  EXPECT_EQ(AValue(0.1f).GetFloat(), 0.1f);
  EXPECT_EQ(AValue().GetDouble(), 0.0);
  EXPECT_EQ(AValue().GetInt32(), 0);

  // Every constructor picks the kind of its type.
  EXPECT_EQ(AValue(int8_t(1)).nKind, 1u);
  EXPECT_EQ(AValue(int16_t(1)).nKind, 2u);
  EXPECT_EQ(AValue(int32_t(1)).nKind, 3u);
  EXPECT_EQ(AValue(int64_t(1)).nKind, 5u);
  EXPECT_EQ(AValue(uint8_t(1)).nKind, 6u);
  EXPECT_EQ(AValue(uint16_t(1)).nKind, 7u);
  EXPECT_EQ(AValue(uint32_t(1)).nKind, 8u);
  EXPECT_EQ(AValue(uint64_t(1)).nKind, 10u);
  EXPECT_EQ(AValue(1.0f).nKind, 11u);
  EXPECT_EQ(AValue(1.0).nKind, 12u);
  // C++ cannot overload on both long and int64_t where they are the same type; kinds 4 and 9 are
  // reached here through named setters.
  EXPECT_EQ(AValue().SetLong(-3).nKind, 4u);
  EXPECT_EQ(AValue().SetULong(3).nKind, 9u);
  EXPECT_EQ(AValue(int8_t(-3)).nValue, -3); // signed kinds sign-extend
  EXPECT_EQ(AValue(uint8_t(0xFD)).nValue, 0xFD);
}

TEST(AValueKinds, MemoryRoundTrip) {
  // One byte of offset, up to 8 bytes of payload and one guard byte behind it make 10.
  unsigned char acBuffer[10] = {};
  AValue Value(int32_t(-2));
  for (unsigned nKind = 1; nKind <= 12; nKind++) {
    SCOPED_TRACE(nKind);
    memset(acBuffer, 0xAA, sizeof acBuffer);
    // Deliberately misaligned.
    ASSERT_TRUE(Value.GetToMemory(acBuffer + 1, nKind));
    // The byte right behind the payload must keep its fill, which shows that no more than the size
    // of the kind was written.
    EXPECT_EQ(acBuffer[1 + AValue::SizeOfKind(nKind)], 0xAA);
    AValue Back(acBuffer + 1, nKind);
    EXPECT_EQ(Back.nKind, nKind);
    // Unsigned kinds come back as -2 cut to their width.
    uint64_t nMask = ~uint64_t(0) >> (64 - 8 * AValue::SizeOfKind(nKind));
    // For kind 6 the mask is 0xFF, so -2 reads back as 0xFE = 254. Signed and floating kinds can
    // hold -2 and return it unchanged.
    if (nKind >= 6 && nKind <= 10)
      EXPECT_EQ(Back.GetUInt64(), uint64_t(-2) & nMask);
    else
      EXPECT_EQ(Back.GetInt64(), -2);
  }
  memset(acBuffer, 0xAA, sizeof acBuffer);
  EXPECT_FALSE(Value.GetToMemory(acBuffer, 0));
  EXPECT_FALSE(Value.GetToMemory(acBuffer, 13));
  EXPECT_FALSE(AValue().GetToMemory(acBuffer, 3));
  EXPECT_EQ(acBuffer[0], 0xAA);
  // A refused kind leaves the existing value as it was, whereas the constructor below has none to
  // keep and ends up empty.
  AValue Kept(int32_t(7));
  EXPECT_FALSE(Kept.SetFromMemory(acBuffer, 13));
  EXPECT_EQ(Kept.nValue, 7);
  EXPECT_EQ(AValue(acBuffer, 0).nKind, 0u);
}

TEST(AValueKinds, NamesAndSizes) {
  struct Case {
    const char* pszName;
    bool bCaseSensitive;
    unsigned nKind;
  } const aCases[] = {
      {"byte", true, 6},         {"int16", true, 7},      {"int", true, 8},
      {"int32", true, 9},        {"dlong", true, 10},     {"signed-byte", true, 1},
      {"signed-int64", true, 5}, {"float", true, 11},     {"d", true, 12},
      {"sl", true, 4},           {"Signed-Int", true, 0}, {"Signed-Int", false, 3},
      {"UD", false, 10},         {"bytes", false, 0},     {"", false, 0},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    EXPECT_EQ(AValue::KindFromName(c.pszName, c.bCaseSensitive), c.nKind);
  }
  EXPECT_EQ(AValue::KindFromName(nullptr, false), 0u);
  // Indexed by kind; the last two entries lie beyond kind 12 and must give size 0, like kind 0.
  const unsigned anSizes[] = {0, 1, 2, 4, 4, 8, 1, 2, 4, 4, 8, 4, 8, 0, 0};
  for (unsigned n = 0; n < 15; n++)
    EXPECT_EQ(AValue::SizeOfKind(n), anSizes[n]) << n;
}

TEST(AValueKinds, QuickNumberTest) {
  struct Case {
    const char* pszText;
    bool bModifiers;
    bool bWant;
  } const aCases[] = {
      {"7", false, true},   {"#a", false, true},  {"#g", false, false}, {"$F", false, true},
      {".5", false, true},  {".x", false, false}, {"@7", false, true},  {"@8", false, false},
      {"-7", false, false}, {"-7", true, true},   {"~!.5", true, true}, {"x", true, false},
      {"", true, false},    {"-", true, false},
  };
  // The test looks at how a number begins: "@8" fails because 8 is no octal digit, and "-" fails
  // because nothing follows the modifier.
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    EXPECT_EQ(AValue::IsNumber(c.pszText, c.bModifiers), c.bWant);
  }
  EXPECT_STREQ(AValue::SkipModifiers("+-x"), "x");
  // A character in the second argument ends the run even if it is a modifier, so only the '+' is
  // skipped.
  EXPECT_STREQ(AValue::SkipModifiers("+-x", "-"), "-x");
}

TEST(AValueKinds, CopyKeepsFlags) {
  AValue Value(2.5);
  Value.nFlags = 3;
  AValue Copy(Value);
  EXPECT_EQ(Copy.nFlags, 3);
  EXPECT_EQ(Copy.nKind, 12u);
  AValue Assigned;
  Assigned = Value;
  EXPECT_EQ(Assigned.nFlags, 3);
  EXPECT_DOUBLE_EQ(Assigned.dValue, 2.5);
  // Clear removes the kind but leaves the flags, so a reused value still carries its old ones.
  Assigned.Clear();
  EXPECT_EQ(Assigned.nFlags, 3);
  EXPECT_EQ(Assigned.nKind, 0u);
}
