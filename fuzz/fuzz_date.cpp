// Date text: the fixed ISO reader, with and without a zone, and the free-form reader with
// the calendar clock held still.  Input: a control byte, then the text.

#include "fuzz/FuzzInput.h"
#include "lib/DateTime.h"
#include "lib/misc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  FuzzInput In(pData, nSize);
  const uint8_t nControl = In.Byte();
  const AString Text = In.Rest();
  // 15 December 2026 12:34:56.789 UTC, moved by the control byte so that day and year
  // boundaries come up too.
  SetTestCalendarTime(1797338096789LL + int64_t(int8_t(nControl)) * 3600000LL * 97);

  ADateTime Value(2000u, 1234u);
  const ADateTime Before(Value);
  const bool bZone = (nControl & 1) != 0;
  if (Value.ParseIso(Text, bZone)) {
    FUZZ_CHECK(Value.nMsOfDay < ADateTime::MsPerDay);
    // The written form reads back to the same second.
    ADateTime Again(1u, 0u);
    const AString Written = Value.FormatIso((nControl & 2) != 0);
    FUZZ_CHECK(Again.ParseIso(Written));
    FUZZ_CHECK(Again.GetTotalMilliseconds() / 1000 == Value.GetTotalMilliseconds() / 1000);
  } else {
    FUZZ_CHECK(Value == Before);
  }

  uint32_t nFlags = 0;
  ADateTime Free(Before);
  Free.ParseFreeForm(Text, (nControl & 4) != 0, &nFlags);
  FUZZ_CHECK(Free.nMsOfDay < ADateTime::MsPerDay);
  FUZZ_CHECK((nFlags & ~7u) == 0);
  Free.FormatFixed();
  Free.Format(Text.pText);
  Free.ToCalendar();
  Free.ToUnixTime();
  return 0;
}
