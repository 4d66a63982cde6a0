/*
 * Exercises the helpers of lib/misc.h: formatted output, the tick and calendar clocks with their
 * test hooks, byte swapping, clamped and rounded arithmetic, value and angle smoothing,
 * ring-buffer sampling, array growth and shell commands. Many tests walk a table of inputs and
 * wanted results, with SCOPED_TRACE naming the row that failed. Tests that replace process-wide
 * state, such as a clock, the locale or the global pointer, put it back before they end, so that
 * later tests in the same process start from the normal state. Failing assertions are checked with
 * death tests, which run the call in a child process.
 */
#include "lib/misc.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

TEST(DebugPrint, WritesTheMessageUnchangedToStandardError) {
  testing::internal::CaptureStderr();
  DebugPrint("Value %d of %s\n", 42, "x");
  DebugPrint("no newline added");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Value 42 of x\nno newline added");
}

TEST(DebugPrint, CutsAtTheLimit) {
  // Output is capped at 32767 characters, so the last 7233 of these 40000 are dropped, without a
  // marker at the cut.
  std::string sLong(40000, 'a');
  testing::internal::CaptureStderr();
  DebugPrint("%s", sLong.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), sLong.substr(0, 32767));
}

namespace {
// GCC accepts an attribute in this position on a declaration but not on a definition, hence the
// separate prototype. It makes the compiler check the arguments from the third on against the
// format in the second.
int32_t Format(char** ppBuffer, const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
// Packs its variadic arguments into the va_list that FormatAlloc takes. The caller owns the buffer
// left in *ppBuffer and releases it with free.
int32_t Format(char** ppBuffer, const char* pszFormat, ...) {
  va_list va;
  va_start(va, pszFormat);
  int32_t n = FormatAlloc(ppBuffer, pszFormat, va);
  va_end(va);
  return n;
}
} // namespace

TEST(FormatAlloc, AnswersTheLengthOfWhatFitted) {
  char* pBuffer = nullptr;
  EXPECT_EQ(Format(&pBuffer, "%s-%u", "ab", 7u), 4);
  ASSERT_NE(pBuffer, nullptr);
  EXPECT_STREQ(pBuffer, "ab-7");
  free(pBuffer);

  std::string sLong(50000, 'z');
  // The answer is the length stored, not the 50000 that snprintf would report as needed, so it can
  // be used directly as the length of the buffer's text.
  EXPECT_EQ(Format(&pBuffer, "%s", sLong.c_str()), 32767);
  EXPECT_EQ(strlen(pBuffer), 32767u);
  free(pBuffer);

  // Empty output still yields an allocated, terminated buffer, which has to be freed like the
  // others.
  EXPECT_EQ(Format(&pBuffer, "%s", ""), 0);
  EXPECT_STREQ(pBuffer, "");
  free(pBuffer);
}

TEST(FormatAlloc, WritesADecimalPointWhateverTheLocale) {
  // setlocale returns storage that a later call may overwrite, so the name is copied before the
  // locale changes.
  const std::string sOld = setlocale(LC_ALL, nullptr);
  if (!setlocale(LC_ALL, "de_DE.UTF-8")) {
    GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  }
  char* pBuffer = nullptr;
  Format(&pBuffer, "%.1f", 1.5);
  // Restored before the assertions: a failed ASSERT_NE leaves the test at once and would otherwise
  // leave the German locale active for later tests.
  setlocale(LC_ALL, sOld.c_str());
  ASSERT_NE(pBuffer, nullptr);
  EXPECT_STREQ(pBuffer, "1.5");
  free(pBuffer);
}

TEST(LibraryAssertDeathTest, PrintsTheConditionFileAndLineThenAborts) {
  int Length = 3;
  // 3 & 2 is 2, so the condition fails. The expected text is a regular expression, hence the
  // escaped parentheses, and it takes any line number so that edits above do not break the test.
  EXPECT_DEATH(QM_ASSERT((Length & (Length - 1)) == 0),
               "Assertion failed: \\(Length & \\(Length - 1\\)\\) == 0, file .*misc_test\\.cpp, "
               "line [0-9]+");
  QM_ASSERT(Length == 3); // passes silently
}

TEST(LibraryAssertDeathTest, NamesTheFileRelativeToTheSourceRoot) {
  // Seventeen bytes is one more than the largest item size accepted, which trips an assertion
  // inside the library's own source file rather than in this one.
  unsigned char aBuffer[17] = {};
  // "lib/misc.cpp" (or a compiler cache's "../../lib/misc.cpp"), never the build machine's
  // absolute path to it.
  EXPECT_DEATH(SwapItems(aBuffer, 17, 1), "file [^/,][^,]*misc\\.cpp, line [0-9]+");
}

TEST(Clock, TickHookHoldsAndAdvances) {
  // Sixteen ticks before the 32-bit counter wraps: adding 0x20 gives 0x100000010, of which the low
  // 32 bits, 0x10, remain.
  SetTestTickCount(0xFFFFFFF0u);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
  uint32_t nStart = GetTickCount();
  AdvanceTestTickCount(0x20);
  // Across the wrap the unsigned difference still tells the elapsed time.
  EXPECT_EQ(GetTickCount(), 0x10u);
  EXPECT_EQ(GetTickCount() - nStart, 0x20u);
  // A wait that began before the wrap has its remainder counted across it.
  EXPECT_EQ(TicksLeft(GetTickCount(), nStart, 0x30), 0x10u);
  // With 0x20 ticks elapsed, a wait of 0x20 has just ended and one of 0x10 is overdue. Both give
  // 0; a plain unsigned subtraction would turn the overdue one into a huge remainder.
  EXPECT_EQ(TicksLeft(GetTickCount(), nStart, 0x20), 0u);
  EXPECT_EQ(TicksLeft(GetTickCount(), nStart, 0x10), 0u);
  ClearTestTickCount();

  struct Source {
    static uint32_t Next(void* p) { return ++*static_cast<uint32_t*>(p); }
  };
  // The source returns the counter after adding one, so reading 101 and then 102 shows that each
  // GetTickCount call asks the source exactly once.
  uint32_t nCounter = 100;
  SetTickSource(Source::Next, &nCounter);
  EXPECT_EQ(GetTickCount(), 101u);
  EXPECT_EQ(GetTickCount(), 102u);
  // A null source removes the hook. It must not outlive this test, because nCounter is a local
  // variable.
  SetTickSource(nullptr, nullptr);

  // Back on the system's monotonic clock, which never runs backwards.
  uint32_t a = GetTickCount();
  uint32_t b = GetTickCount();
  // The difference is unsigned, so a clock that stepped back by a single tick would give a value
  // near 2^32 and fail here.
  EXPECT_LT(b - a, 1000u);
}

TEST(Clock, CalendarHookAndSystemClock) {
  SetTestCalendarTime(1700000000123);
  EXPECT_EQ(GetCalendarTimeMs(), 1700000000123);
  AdvanceTestCalendarTime(-123);
  EXPECT_EQ(GetCalendarTimeMs(), 1700000000000);
  ClearTestCalendarTime();
  // The real clock: after 2020-01-01 and within a second of time().
  int64_t nNow = GetCalendarTimeMs();
  EXPECT_GT(nNow, 1577836800000);
  // One second of slack, since the second may change between the two clock readings.
  EXPECT_LE(std::llabs(nNow / 1000 - static_cast<int64_t>(time(nullptr))), 1);
}

TEST(ByteOrder, SwapValues) {
  EXPECT_EQ(Swap16(0x1234), 0x3412);
  EXPECT_EQ(Swap32(0x12345678u), 0x78563412u);
  EXPECT_EQ(Swap64(0x0102030405060708ull), 0x0807060504030201ull);
  double d = 1.5;
  EXPECT_EQ(SwapDouble(SwapDouble(d)), d);
  uint64_t nBits, nSwapped;
  // Swapped values are compared through their bits: the reversed pattern is an arbitrary number,
  // and could for other inputs be a NaN, which compares unequal even to itself.
  double dSwapped = SwapDouble(d);
  memcpy(&nBits, &d, 8);
  memcpy(&nSwapped, &dSwapped, 8);
  EXPECT_EQ(nSwapped, Swap64(nBits));
  float f = -2.25f;
  uint32_t nFBits, nFSwapped;
  float fSwapped = SwapFloat(f);
  memcpy(&nFBits, &f, 4);
  memcpy(&nFSwapped, &fSwapped, 4);
  EXPECT_EQ(nFSwapped, Swap32(nFBits));
}

TEST(ByteOrder, SwapItemsBySize) {
  // One entry for each item size from 0 to 16, which makes 17 the first size refused.
  EXPECT_EQ(NUMBEROF(SwapFuncs), 17u);
  for (size_t nSize = 0; nSize <= 16; nSize++) {
    SCOPED_TRACE(nSize);
    unsigned char aBuffer[48];
    for (size_t i = 0; i < sizeof(aBuffer); i++) {
      aBuffer[i] = static_cast<unsigned char>(i);
    }
    // As many whole items as fit: size 5 gives 9 items covering bytes 0 to 44, and the last 3
    // bytes must stay untouched. Size 0 cannot be a divisor, so it gets a fixed count.
    size_t nCount = nSize == 0 ? 3 : sizeof(aBuffer) / nSize;
    SwapItems(aBuffer, nSize, nCount);
    for (size_t i = 0; i < sizeof(aBuffer); i++) {
      size_t nWant = i;
      if (nSize > 1 && i < nCount * nSize) {
        size_t nItem = i / nSize;
        // Mirrors the position within its item: for size 4, byte 6 is offset 2 of item 1, so it
        // must now hold 4 + (3 - 2) = 5.
        nWant = nItem * nSize + (nSize - 1 - i % nSize);
      }
      ASSERT_EQ(aBuffer[i], nWant) << "byte " << i;
    }
  }
  unsigned char ab[4] = {1, 2, 3, 4};
  SwapItem(ab, 4);
  EXPECT_EQ(ab[0], 4);
  EXPECT_EQ(ab[3], 1);
}

TEST(ByteOrderDeathTest, ItemsLargerThanSixteenBytes) {
  unsigned char aBuffer[17] = {};
  EXPECT_DEATH(SwapItems(aBuffer, 17, 1), "Assertion failed: itemsize < NUMBEROF\\(SwapFuncs\\)");
  EXPECT_DEATH(SwapItem(aBuffer, 17), "Assertion failed: nbytes < NUMBEROF\\(SwapFuncs\\)");
}

TEST(ByteOrder, HostOrder) {
  uint16_t n = 1;
  unsigned char c;
  memcpy(&c, &n, 1);
  // The first byte in memory of the 16-bit value 1 is 0 just where the high byte comes first.
  bool bBig = c == 0;
  EXPECT_EQ(IsBigEndianHost(), bBig);
  // The argument tells whether the data is big-endian; a swap is needed when that differs from the
  // host.
  EXPECT_EQ(IsSwapNeeded(true), !bBig);
  EXPECT_EQ(IsSwapNeeded(false), bBig);
}

TEST(GlobalPointer, SetAndGet) {
  EXPECT_EQ(GetGlobalPointer(), nullptr);
  int n;
  EXPECT_EQ(SetGlobalPointer(&n), &n);
  EXPECT_EQ(GetGlobalPointer(), &n);
  // The global must not keep the address of a local variable, and the first check above relies on
  // null being the resting state.
  SetGlobalPointer(nullptr);
}

TEST(IntegerArithmetic, MulDivForms) {
  // Each row holds a * b / c cut toward zero, then rounded to nearest. For -7 * 1 / 2 the exact
  // -3.5 gives -3 and -4; for 5 * 1 / 3 the exact 1.67 gives 1 and 2.
  struct Case {
    int32_t a, b, c;
    int64_t nTrunc, nRound;
  } const aCases[] = {
      {7, 1, 2, 3, 4},
      {-7, 1, 2, -3, -4}, // halves go away from zero
      {7, 1, -2, -3, -4},
      {-7, -1, -2, -3, -4}, // the divisor's sign
      {5, 1, 3, 1, 2},
      {4, 1, 3, 1, 1},
      {INT32_MAX, INT32_MAX, 1, 4611686014132420609LL, 4611686014132420609LL}, // 64-bit product
      {INT32_MIN, INT32_MIN, -1, -4611686018427387904LL, -4611686018427387904LL},
      {5, 7, 0, 0, 0}, // a zero divisor gives 0, not a crash
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.a << " * " << c.b << " / " << c.c);
    EXPECT_EQ(MulDiv64(c.a, c.b, c.c), c.nTrunc);
    EXPECT_EQ(MulDiv64Round(c.a, c.b, c.c), c.nRound);
  }

  // The product needs more than 32 bits here too: 4294967295 * 2 = 8589934590, and a third of that
  // is exactly 2863311530, so both forms agree.
  struct UCase {
    uint32_t a, b, c;
    uint64_t nTrunc, nRound;
  } const aUCases[] = {
      {7, 1, 2, 3, 4},
      {UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX},
      {UINT32_MAX, 2, 3, 2863311530ull, 2863311530ull},
      {9, 9, 0, 0, 0},
  };
  for (const UCase& c : aUCases) {
    SCOPED_TRACE(testing::Message() << c.a << " * " << c.b << " / " << c.c);
    EXPECT_EQ(MulDiv64U(c.a, c.b, c.c), c.nTrunc);
    EXPECT_EQ(MulDiv64URound(c.a, c.b, c.c), c.nRound);
  }
}

TEST(IntegerArithmetic, MulDivRoundDouble) {
  // Differs from MulDiv64Round in where the half goes: 7.0 * 1 / 2 becomes 7.5 / 2 = 3.75 and ends
  // as 3, while MulDiv64Round gives 4 for the same numbers. Results outside the int32_t range stop
  // at its limits, and NaN gives 0.
  struct Case {
    double x;
    int32_t mul, div, nWant;
  } const aCases[] = {
      {2.5, 1, 1, 3},           {7.0, 1, 2, 3}, // the half is added before dividing
      {-2.5, 1, 1, -3},         {1.2, 10, 4, 3},
      {3.0, 5, 0, 0}, // zero divisor
      {1e300, 1, 1, INT32_MAX}, {-1e300, 1, 1, INT32_MIN},
      {NAN, 1, 1, 0},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(MulDivRoundDouble(c.x, c.mul, c.div), c.nWant);
  }
}

TEST(IntegerArithmetic, Clamped) {
  EXPECT_EQ(AddClamped(250, 10, 255), 255);
  EXPECT_EQ(AddClamped(250, 5, 255), 255);
  EXPECT_EQ(AddClamped(200, 10, 255), 210);
  EXPECT_EQ(AddClamped(-5, 10, INT32_MAX), 5); // max - a would overflow 32 bits
  EXPECT_EQ(AddClampedU(250, 10, 255), 255u);
  // The 32-bit sum would wrap to 0x10 and look smaller than the limit, so comparing the finished
  // sum with the limit is not enough.
  EXPECT_EQ(AddClampedU(0xFFFFFFF0u, 0x20u, 0xFFFFFFFFu), 0xFFFFFFFFu);
  EXPECT_EQ(SubClamped(3, 5), 0);
  EXPECT_EQ(SubClamped(5, 3), 2);
  // The lower bound of 0 applies to the difference and not to the operands: -3 - (-5) = 2 passes
  // through.
  EXPECT_EQ(SubClamped(-3, -5), 2);
  EXPECT_EQ(SubClampedU(3, 5), 0u);
  EXPECT_EQ(SubClampedU(5, 3), 2u);
  EXPECT_EQ(MulDiv255Clamped(255, 255), 255);
  EXPECT_EQ(MulDiv255Clamped(-1, 255), 0);
  EXPECT_EQ(MulDiv255Clamped(128, 255), 128);
  // 100 * 100 / 255 is 39.2 and gives 39; 1000 * 1000 / 255 is about 3921 and stops at 255.
  EXPECT_EQ(MulDiv255Clamped(100, 100), 39);
  EXPECT_EQ(MulDiv255Clamped(1000, 1000), 255);
}

TEST(Smoothing, RoundToDoubleTurnsNegativeZeroPositive) {
  double d = RoundToDouble(-0.0);
  EXPECT_EQ(d, 0.0);
  // -0.0 compares equal to 0.0, so the check above cannot tell them apart and the sign bit has to
  // be read.
  EXPECT_FALSE(std::signbit(d));
  EXPECT_EQ(RoundToDouble(1.25), 1.25);
  EXPECT_EQ(RoundToDouble(-1e6), -1e6);
}

TEST(Smoothing, ApproachValue) {
  // The answer tells whether the value moved, so starting on the target gives false.
  double v = 10;
  EXPECT_FALSE(ApproachValue(v, 10, 0.5, 0.01));
  v = 3;
  EXPECT_TRUE(ApproachValue(v, 10, 1, 0));
  EXPECT_EQ(v, 10);

  v = 0;
  // Each step covers half of what is left: 0 to 5, then 7.5, 8.75 and 9.375. These are exact in
  // binary, so plain equality works, and the gaps stay above the snap distance of 0.01.
  for (double dWant : {5.0, 7.5, 8.75, 9.375}) {
    EXPECT_TRUE(ApproachValue(v, 10, 0.5, 0.01));
    EXPECT_EQ(v, dWant);
  }
  // Within the snap distance it lands exactly.
  v = 9.99;
  EXPECT_TRUE(ApproachValue(v, 10, 0.5, 0.01));
  EXPECT_EQ(v, 10);
}

TEST(Smoothing, ApproachValueWholeAnswersWholePartChanges) {
  // The answer concerns the whole part, not the movement: 0.2 + 0.5 * (0.9 - 0.2) = 0.55 moves but
  // stays at 0, while 0.5 to 1.5 goes from 0 to 1. The value is updated in both cases.
  struct Case {
    double dFrom, dTarget, dRate, dWant;
    bool bWant;
  } const aCases[] = {
      {0.2, 0.9, 0.5, 0.55, false}, // moved, but the whole part stayed 0
      {0.5, 2.5, 0.5, 1.5, true},   {-0.5, -2.5, 0.5, -1.5, true},    // truncation toward zero
      {3.0, 3.0, 0.5, 3.0, false},  {0.9999999, 1.0, 0.5, 1.0, true}, // snaps within 1e-7
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.dFrom);
    double v = c.dFrom;
    EXPECT_EQ(ApproachValueWhole(v, c.dTarget, c.dRate), c.bWant);
    EXPECT_DOUBLE_EQ(v, c.dWant);
  }
}

TEST(Smoothing, ApproachAngleTakesTheShortWay) {
  // From 170 to -170 the short way is 20 degrees up, and half of it lands on 180. The result is
  // not wrapped to -180, so a caller that needs a fixed range has to wrap it.
  struct Case {
    double dFrom, dTarget, dRate, dSnap, dWant;
    bool bWant;
  } const aCases[] = {
      {170, -170, 0.5, 1e-7, 180, true}, // +10 across the seam, not -170
      {-170, 170, 0.5, 1e-7, -180, true},
      {10, 50, 0.5, 1e-7, 30, true},
      {20, 20, 0.5, 1e-7, 20, false},
      {179.5, -179.9, 0.5, 1, -179.9, true}, // within the snap the exact target
      {0, 360, 0.5, 1e-7, 360, false},       // a whole turn: no move, the target taken as given
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.dFrom << " -> " << c.dTarget);
    double a = c.dFrom;
    EXPECT_EQ(ApproachAngle(a, c.dTarget, c.dRate, c.dSnap), c.bWant);
    EXPECT_DOUBLE_EQ(a, c.dWant);
  }
}

TEST(Smoothing, WrapAngle180) {
  // The range includes -180 and excludes 180: 540 less two turns is -180, and 180 itself becomes
  // -180.
  struct Case {
    double dIn, dWant;
  } const aCases[] = {
      {540, -180}, {-180, -180}, {180, -180},       {179.5, 179.5}, {-181, 179},
      {720, 0},    {-900, -180}, {3.6e12 + 90, 90}, // a huge angle ends in range, quickly
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.dIn);
    double a = c.dIn;
    EXPECT_DOUBLE_EQ(WrapAngle180(a), c.dWant);
    // The angle is changed in place as well as returned, so both results are checked.
    EXPECT_DOUBLE_EQ(a, c.dWant);
  }
  double dInf = INFINITY;
  EXPECT_EQ(WrapAngle180(dInf), INFINITY) << "must not loop for ever";
  double dNan = NAN;
  EXPECT_TRUE(std::isnan(WrapAngle180(dNan)));
}

TEST(Smoothing, ApproachWithVelocity) {
  // dt 0 is the plain step.
  double v = 0, vel = 3;
  EXPECT_TRUE(ApproachValueVelocity(v, vel, 10, 0.5, 0, 0.01));
  EXPECT_EQ(v, 5);
  EXPECT_EQ(vel, 3);

  v = 10;
  // Starting on the target answers false although the velocity is still 3.
  EXPECT_FALSE(ApproachValueVelocity(v, vel, 10, 0.5, 1, 0.01));

  // value 0 + 1 * 2 = 2; diff 8; velocity 2 + 0.5 * (8 - 2) = 5; value 2 + 0.1 * 8 = 2.8.
  v = 0;
  vel = 2;
  EXPECT_TRUE(ApproachValueVelocity(v, vel, 10, 0.5, 1, 1e-7));
  EXPECT_DOUBLE_EQ(vel, 5);
  EXPECT_DOUBLE_EQ(v, 2.8);

  // The velocity carries the value onto the target: the answer is whether the
  // velocity moved.
  v = 0;
  // 0 + 1 * 10 = 10 lands on the target, so the difference is 0 and the velocity becomes 10 + 0.5
  // * (0 - 10) = 5.
  vel = 10;
  EXPECT_TRUE(ApproachValueVelocity(v, vel, 10, 0.5, 1, 1e-7));
  EXPECT_EQ(v, 10);
  EXPECT_DOUBLE_EQ(vel, 5);

  // Angles: 170 + 1 * 0 = 170; diff -340 wraps to +20 for the velocity step.
  double a = 170, avel = 0;
  EXPECT_TRUE(ApproachAngleVelocity(a, avel, -170, 0.5, 1, 1e-7));
  // 0 + 0.5 * (20 - 0) = 10 for the velocity, and 170 + 0.1 * 20 = 172 for the angle.
  EXPECT_DOUBLE_EQ(avel, 10);
  EXPECT_DOUBLE_EQ(a, 172);
  a = 30;
  EXPECT_FALSE(ApproachAngleVelocity(a, avel, 30, 0.5, 1, 1e-7));
  a = 10;
  // With dt 0 the velocity of 10 left from above plays no part: 10 + 0.5 * 40 = 30.
  EXPECT_TRUE(ApproachAngleVelocity(a, avel, 50, 0.5, 0, 1e-7));
  EXPECT_DOUBLE_EQ(a, 30);
}

TEST(Smoothing, ApproachAngleVelocityArrivesAcrossTheSeam) {
  struct Case {
    double dFrom, dTarget;
  } const aCases[] = {
      {150, -150},
      {-150, 150},
      {179, -179},
      {10, 20},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.dFrom);
    double a = c.dFrom, vel = 0;
    // The cap makes a run that does not settle fail at the check below instead of hanging. Exact
    // comparison can succeed because an angle within the snap distance is set to the target
    // itself.
    for (int i = 0; i < 5000 && a != c.dTarget; ++i) {
      ApproachAngleVelocity(a, vel, c.dTarget, 0.2, 0.05, 1e-7);
    }
    EXPECT_EQ(a, c.dTarget);
  }
}

TEST(RingBuffer, InterpolateAndAverage) {
  const double aRing[4] = {0, 10, 20, 30};
  const float afRing[4] = {0, 10, 20, 30};
  // Position 3.5 lies halfway between element 3, which is 30, and element 0, which is 0, giving
  // 15. Position -0.5 wraps to 3.5, and 4.5 wraps to 0.5, giving 5.
  struct Case {
    double dPos, dWant;
  } const aCases[] = {
      {0, 0},   {1, 10},    {1.25, 12.5}, {3.5, 15}, // between the last and the first
      {4.5, 5}, {-0.5, 15},                          // positions wrap round the ring
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.dPos);
    EXPECT_DOUBLE_EQ(RingInterpolate(aRing, 4, c.dPos), c.dWant);
    EXPECT_FLOAT_EQ(RingInterpolate(afRing, 4, static_cast<float>(c.dPos)),
                    static_cast<float>(c.dWant));
  }
  double d1, d2;
  const double aOther[4] = {1, 2, 3, 4};
  RingInterpolatePair(aRing, aOther, 4, 0.5, d1, d2);
  EXPECT_DOUBLE_EQ(d1, 5);
  EXPECT_DOUBLE_EQ(d2, 1.5);
  float f1, f2;
  const float afOther[4] = {1, 2, 3, 4};
  // Both rings are read at the same position: 3.5 mixes 30 with 0 and 4 with 1, giving 15 and 2.5.
  RingInterpolatePair(afRing, afOther, 4, 3.5f, f1, f2);
  EXPECT_FLOAT_EQ(f1, 15);
  EXPECT_FLOAT_EQ(f2, 2.5f);

  // The average is the area under the interpolated line divided by the width of the span. A span
  // of no width has nothing to divide by, so it gives the value at that point.
  struct AvgCase {
    double dFrom, dTo, dWant;
  } const aAvg[] = {
      {1.5, 1.5, 15},                         // a point: the value there
      {1.2, 1.8, 15},                         // one cell
      {0, 2, 10},                             // the line from 0 to 20
      {0.5, 2.5, 15}, {0, 3, 15}, {2, 4, 20}, // 20 -> 30 -> 0: area 25 + 15 over 2
      {2.5, 0.5, 15},                         // reversed: taken the right way round
  };
  for (const AvgCase& c : aAvg) {
    SCOPED_TRACE(testing::Message() << c.dFrom << ".." << c.dTo);
    EXPECT_DOUBLE_EQ(RingAverage(aRing, 4, c.dFrom, c.dTo), c.dWant);
    EXPECT_FLOAT_EQ(RingAverage(afRing, 4, static_cast<float>(c.dFrom), static_cast<float>(c.dTo)),
                    static_cast<float>(c.dWant));
  }
}

TEST(RingBufferDeathTest, LengthMustBeAPowerOfTwo) {
  const double aRing[6] = {};
  EXPECT_DEATH(RingInterpolate(aRing, 6, 0.0),
               "Assertion failed: \\(Length & \\(Length - 1\\)\\) == 0");
  EXPECT_DEATH(RingAverage(aRing, 3, 0.0, 1.0),
               "Assertion failed: \\(Length & \\(Length - 1\\)\\) == 0");
  // 0 & (0 - 1) is 0, so the power-of-two check alone would let a length of 0 through; it needs
  // its own assertion.
  EXPECT_DEATH(RingInterpolate(aRing, 0, 0.0), "Assertion failed: Length != 0");
}

TEST(Decibels, Conversions) {
  // Zero and negative amplitudes have no logarithm, so they give the floor passed as the second
  // argument.
  EXPECT_EQ(AmplitudeToDb(0, -120), -120);
  EXPECT_EQ(AmplitudeToDb(-1, -120), -120);
  EXPECT_EQ(AmplitudeToDb(1, -120), 0);
  EXPECT_DOUBLE_EQ(AmplitudeToDb(10, -120), 20);
  EXPECT_EQ(AmplitudeToDb(1e-7, -120), -120); // below the floor
  EXPECT_EQ(AmplitudeToDb(0.001, -60), -60);  // a tie gives the floor
  EXPECT_DOUBLE_EQ(DbToAmplitude(-20), 0.1);
  EXPECT_DOUBLE_EQ(DbToAmplitude(0), 1);
}

TEST(GrowArray, GrowsByStepAndKeepsTheContents) {
  int32_t nCapacity = 16;
  int* pArray = static_cast<int*>(calloc(16, sizeof(int)));
  for (int i = 0; i < 16; i++) {
    pArray[i] = i + 1;
  }
  // Index 15 still fits.
  EXPECT_EQ(GrowArray(pArray, 15, nCapacity, sizeof(int), 16), pArray);
  EXPECT_EQ(nCapacity, 16);

  // The new capacity is max(capacity, index) + step, here 16 + 16 = 32. The old items are kept and
  // the added ones are zeroed.
  pArray = static_cast<int*>(GrowArray(pArray, 16, nCapacity, sizeof(int), 16));
  ASSERT_NE(pArray, nullptr);
  EXPECT_EQ(nCapacity, 32);
  for (int i = 0; i < 32; i++) {
    ASSERT_EQ(pArray[i], i < 16 ? i + 1 : 0) << i;
  }
  // Far past the end: max(capacity, needed) + step.
  pArray = static_cast<int*>(GrowArray(pArray, 100, nCapacity, sizeof(int), 16));
  EXPECT_EQ(nCapacity, 116);
  EXPECT_EQ(pArray[15], 16);
  EXPECT_EQ(pArray[115], 0);
  free(pArray);

  // No array yet (whatever the capacity says): a fresh zeroed block.
  nCapacity = 8;
  unsigned char* p = static_cast<unsigned char*>(GrowArray(nullptr, 0, nCapacity, 1, 256));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(nCapacity, 264);
  EXPECT_EQ(p[263], 0);
  free(p);

  // A step below 1 still makes room for the index asked for.
  nCapacity = 0;
  // A step of 0 counts as 1: max(0, 4) + 1 = 5, just enough for index 4.
  p = static_cast<unsigned char*>(GrowArray(nullptr, 4, nCapacity, 1, 0));
  EXPECT_EQ(nCapacity, 5);
  free(p);
}

TEST(GrowArray, FailureReleasesTheArray) {
  int32_t nCapacity = 16;
  void* pArray = calloc(16, 8);
  testing::internal::CaptureStderr();
  // The byte size would overflow: refused instead of wrapping to a small block.
  EXPECT_EQ(GrowArray(pArray, 16, nCapacity, SIZE_MAX / 8, 16), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Failed to allocate 32 items of " + std::to_string(SIZE_MAX / 8) + " bytes\n");
  // The capacity drops to 0 to match the released array, which is why the test does not free
  // pArray itself.
  EXPECT_EQ(nCapacity, 0);
}

TEST(RunCommand, ExitCodes) {
  // A command ended by a signal answers 128 plus the signal number, as shells do; in the last row
  // the shell sends TERM to itself, giving 143.
  struct Case {
    const char* pszCommand;
    int32_t nWant;
  } const aCases[] = {
      {"true", 0},
      {"exit 3", 3},
      {"test \"$(echo a b)\" = \"a b\"", 0}, // a real shell line
      {"kill -TERM $$", 128 + 15},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszCommand);
    EXPECT_EQ(RunCommand(c.pszCommand, RUNCOMMAND_INFINITE), c.nWant);
  }
  EXPECT_EQ(RunCommand(nullptr, 1000), -1);
}

TEST(RunCommand, TimeOutEndsAndReapsTheCommand) {
  // The command waits on a pipe that nobody writes to, so only the time-out
  // can end the wait.
  int aPipe[2];
  ASSERT_EQ(pipe(aPipe), 0);
  // The shell inherits the read end under the same descriptor number. The write end stays open, so
  // read gets neither data nor an end of file.
  std::string sCommand = "read x <&" + std::to_string(aPipe[0]) + "; sleep 100";
  EXPECT_EQ(RunCommand(sCommand.c_str(), 20), RUNCOMMAND_STILL_RUNNING);
  // Nothing is left to reap: the child was ended and waited for.
  int nStatus;
  // With WNOHANG a child still running would give 0; -1 with ECHILD means the process has no
  // children left.
  EXPECT_EQ(waitpid(-1, &nStatus, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  close(aPipe[0]);
  close(aPipe[1]);
}
