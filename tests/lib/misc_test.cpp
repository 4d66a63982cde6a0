#include "lib/misc.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

TEST(DebugPrint, WritesTheMessageUnchangedToStandardError) {
  testing::internal::CaptureStderr();
  DebugPrint("Value %d of %s\n", 42, "x");
  DebugPrint("no newline added");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Value 42 of x\nno newline added");
}

TEST(DebugPrint, CutsAtTheLimit) {
  std::string sLong(40000, 'a');
  testing::internal::CaptureStderr();
  DebugPrint("%s", sLong.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), sLong.substr(0, 32767));
}

namespace {
int32_t Format(char** ppBuffer, const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
int32_t Format(char** ppBuffer, const char* pszFormat, ...) {
  va_list va;
  va_start(va, pszFormat);
  int32_t n = FormatAlloc(ppBuffer, pszFormat, va);
  va_end(va);
  return n;
}
}  // namespace

TEST(FormatAlloc, AnswersTheLengthOfWhatFitted) {
  char* pBuffer = nullptr;
  EXPECT_EQ(Format(&pBuffer, "%s-%u", "ab", 7u), 4);
  ASSERT_NE(pBuffer, nullptr);
  EXPECT_STREQ(pBuffer, "ab-7");
  free(pBuffer);

  std::string sLong(50000, 'z');
  EXPECT_EQ(Format(&pBuffer, "%s", sLong.c_str()), 32767);
  EXPECT_EQ(strlen(pBuffer), 32767u);
  free(pBuffer);

  EXPECT_EQ(Format(&pBuffer, "%s", ""), 0);
  EXPECT_STREQ(pBuffer, "");
  free(pBuffer);
}

TEST(LibraryAssertDeathTest, PrintsTheConditionFileAndLineThenAborts) {
  int Length = 3;
  EXPECT_DEATH(QM_ASSERT((Length & (Length - 1)) == 0),
               "Assertion failed: \\(Length & \\(Length - 1\\)\\) == 0, file .*misc_test\\.cpp, "
               "line [0-9]+");
  QM_ASSERT(Length == 3);  // passes silently
}

TEST(Clock, TickHookHoldsAndAdvances) {
  SetTestTickCount(0xFFFFFFF0u);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
  uint32_t nStart = GetTickCount();
  AdvanceTestTickCount(0x20);
  // Across the wrap the unsigned difference still tells the elapsed time.
  EXPECT_EQ(GetTickCount(), 0x10u);
  EXPECT_EQ(GetTickCount() - nStart, 0x20u);
  ClearTestTickCount();

  struct Source {
    static uint32_t Next(void* p) { return ++*static_cast<uint32_t*>(p); }
  };
  uint32_t nCounter = 100;
  SetTickSource(Source::Next, &nCounter);
  EXPECT_EQ(GetTickCount(), 101u);
  EXPECT_EQ(GetTickCount(), 102u);
  SetTickSource(nullptr, nullptr);

  // Back on the system's monotonic clock, which never runs backwards.
  uint32_t a = GetTickCount();
  uint32_t b = GetTickCount();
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
  EXPECT_LE(std::llabs(nNow / 1000 - static_cast<int64_t>(time(nullptr))), 1);
}

TEST(ByteOrder, SwapValues) {
  EXPECT_EQ(Swap16(0x1234), 0x3412);
  EXPECT_EQ(Swap32(0x12345678u), 0x78563412u);
  EXPECT_EQ(Swap64(0x0102030405060708ull), 0x0807060504030201ull);
  double d = 1.5;
  EXPECT_EQ(SwapDouble(SwapDouble(d)), d);
  uint64_t nBits, nSwapped;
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
  EXPECT_EQ(NUMBEROF(SwapFuncs), 17u);
  for (size_t nSize = 0; nSize <= 16; nSize++) {
    SCOPED_TRACE(nSize);
    unsigned char aBuffer[48];
    for (size_t i = 0; i < sizeof(aBuffer); i++) {
      aBuffer[i] = static_cast<unsigned char>(i);
    }
    size_t nCount = nSize == 0 ? 3 : sizeof(aBuffer) / nSize;
    SwapItems(aBuffer, nSize, nCount);
    for (size_t i = 0; i < sizeof(aBuffer); i++) {
      size_t nWant = i;
      if (nSize > 1 && i < nCount * nSize) {
        size_t nItem = i / nSize;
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
  bool bBig = c == 0;
  EXPECT_EQ(IsBigEndianHost(), bBig);
  EXPECT_EQ(IsSwapNeeded(true), !bBig);
  EXPECT_EQ(IsSwapNeeded(false), bBig);
}

TEST(GlobalPointer, SetAndGet) {
  EXPECT_EQ(GetGlobalPointer(), nullptr);
  int n;
  EXPECT_EQ(SetGlobalPointer(&n), &n);
  EXPECT_EQ(GetGlobalPointer(), &n);
  SetGlobalPointer(nullptr);
}
