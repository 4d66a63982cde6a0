#include "comms/TrafficMeters.h"

#include <gtest/gtest.h>

#include "lib/misc.h"

namespace {

struct TestClock {
  explicit TestClock(uint32_t nStart) { SetTestTickCount(nStart); }
  ~TestClock() { ClearTestTickCount(); }
};

TEST(ByteRateWindow, ShownFallsToZeroOverThreeSeconds) {
  TestClock clock(1000);
  ByteRateWindow w;
  w.Reset();
  w.Add(120);
  EXPECT_EQ(w.shown, 10u);
  EXPECT_EQ(w.sum, 120u);
  // Still inside the window after eleven buckets, gone after the twelfth.
  AdvanceTestTickCount(11 * 250);
  w.Add(0);
  EXPECT_EQ(w.shown, 10u);
  AdvanceTestTickCount(250);
  w.Add(0);
  EXPECT_EQ(w.shown, 0u);
  EXPECT_EQ(w.sum, 0u);
}

TEST(ByteRateWindow, LongSilenceEmptiesAndKeepsGridAndActivity) {
  // Starts just below the wrap so that the hour also crosses it.
  TestClock clock(0xFFFFF000u);
  ByteRateWindow w;
  w.Reset();
  const uint32_t nStart = w.nBucketStart;
  w.Add(500);
  const uint32_t nActivity = w.nLastActivity;
  AdvanceTestTickCount(3600u * 1000u + 100);
  w.Add(0);
  EXPECT_EQ(w.sum, 0u);
  EXPECT_EQ(w.shown, 0u);
  EXPECT_EQ(w.nLastActivity, nActivity);
  EXPECT_EQ((w.nBucketStart - nStart) % 250u, 0u);
  EXPECT_LT(GetTickCount() - w.nBucketStart, 250u);
  uint32_t nTotal = 0;
  for (uint32_t b : w.buckets)
    nTotal += b;
  EXPECT_EQ(nTotal, w.sum);
  // Counting goes on normally afterwards.
  w.Add(24);
  EXPECT_EQ(w.shown, 2u);
}

TEST(ByteRateWindow, SumMatchesBucketsWhileSliding) {
  TestClock clock(0);
  ByteRateWindow w;
  w.Reset();
  for (uint32_t i = 0; i < 40; i++) {
    w.Add(i + 1);
    AdvanceTestTickCount(130);
    uint32_t nTotal = 0;
    for (uint32_t b : w.buckets)
      nTotal += b;
    ASSERT_EQ(nTotal, w.sum) << "step " << i;
  }
}

TEST(MovingSum, FillAddMeanAndEmpty) {
  MovingSum m(10);
  m.Fill(0);
  m.Add(100);
  EXPECT_EQ(m.sum, 100u);
  EXPECT_EQ(m.Mean(), 10u);
  // The eleventh sample replaces the first.
  for (int i = 0; i < 10; i++)
    m.Add(7);
  EXPECT_EQ(m.sum, 70u);
  EXPECT_EQ(m.Mean(), 7u);

  MovingSum none;
  none.Add(5);
  none.Fill(5);
  EXPECT_EQ(none.sum, 0u);
  EXPECT_EQ(none.Mean(), 0u);
  EXPECT_TRUE(none.Allocate(4, 3));
  EXPECT_EQ(none.sum, 12u);
  EXPECT_FALSE(none.Allocate(4, 3));
  none.Free();
  EXPECT_EQ(none.nCount, 0u);
  EXPECT_FALSE(none.Allocate(0, 3));
}

} // namespace
