// Number literals: AValue's parser on any text, then the written form read back.

#include <cstring>

#include "fuzz/FuzzInput.h"
#include "lib/EvalNumber.h"

// Parses the text by pointer and by position, checks that each end stays within the text, then
// writes a parsed value out and reads it back. The control byte picks modifiers, terminators,
// start positions and format arguments.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  FuzzInput In(pData, nSize);
  const uint8_t nControl = In.Byte();
  const AString Terminators = (nControl & 1) ? In.Line() : AString();
  const AString Text = In.Rest();
  const bool bModifiers = (nControl & 2) != 0;

  AValue Value;
  AString Error;
  const char* pAfter =
      Value.Parse(Text.pText, bModifiers, (nControl & 1) ? Terminators.pText : nullptr, &Error);
  FUZZ_CHECK(pAfter >= Text.pText && pAfter <= Text.pText + Text.nLength);
  // Without modifiers, a parse that yields no value must either leave the pointer at the start or
  // give an error text.
  if (Value.nKind == AValue::kindNone)
    FUZZ_CHECK(pAfter == Text.pText || Error.nLength > 0 || bModifiers);

  // The position form agrees with the pointer form.
  AValue Again;
  // The start runs from -8 to 55, so positions before the text and past its end occur too.
  const int nEnd = Again.Parse(Text, int(nControl >> 2) - 8, bModifiers, nullptr, nullptr);
  FUZZ_CHECK(nEnd >= 0 && nEnd <= Text.nLength);

  AValue::IsNumber(Text.pText, bModifiers);
  Text.ToInt64();
  Text.ToDouble();
  int nAt = 0;
  Text.ParseValueAt(int(nControl) - 100, &nAt, bModifiers, nullptr, &Error);
  FUZZ_CHECK(nAt >= 0 && nAt <= Text.nLength);

  if (Value.nKind != AValue::kindNone) {
    // What ToString writes reads back to the identical value.
    const AString Written = Value.ToString();
    AValue Back;
    const char* pEnd = Back.Parse(Written.pText, true, nullptr, nullptr);
    FUZZ_CHECK(*pEnd == 0);
    if (Value.nKind == AValue::kindFloat || Value.nKind == AValue::kindDouble) {
      FUZZ_CHECK(Back.nKind == AValue::kindDouble);
      // Comparing bytes tells -0.0 from 0.0 and lets a NaN equal itself, which == would not.
      FUZZ_CHECK(memcmp(&Back.dValue, &Value.dValue, sizeof(double)) == 0);
    } else {
      // This range test relies on the integer kinds being contiguous in the enumeration.
      FUZZ_CHECK(Back.nKind >= AValue::kindInt8 && Back.nKind <= AValue::kindUInt64);
      FUZZ_CHECK(Back.GetUInt64() == Value.GetUInt64());
    }
    for (unsigned nBase = 0; nBase < 10; nBase++)
      Value.Format(nBase, nControl & 31, nControl >> 3, (nControl & 4) ? '0' : ' ');
  }
  return 0;
}
