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

// What a meter shows when nothing more is counted is known ahead: the moment ChangesIn names
// is the first at which an Add(0) shows another number, and NeverChanges holds for good.
// Windows filled in irregular steps, asked at every point of their last bucket.
TEST(ByteRateWindow, ShownChangesWhenItSaysAndNotBefore) {
  TestClock clock(0xFFFFF800u); // the grid crosses the wrap
  uint32_t nSeed = 7;
  const auto Next = [&](uint32_t nBound) {
    nSeed = nSeed * 1103515245u + 12345u;
    return (nSeed >> 8) % nBound;
  };
  const auto ShownAt = [](ByteRateWindow w, uint32_t nAt) {
    SetTestTickCount(nAt);
    w.Add(0);
    return w.shown;
  };
  unsigned nNever = 0, nLater = 0;
  for (int nCase = 0; nCase < 60; nCase++) {
    ByteRateWindow w;
    w.Reset();
    const int nAdds = 1 + static_cast<int>(Next(20));
    for (int i = 0; i < nAdds; i++) {
      AdvanceTestTickCount(Next(400));
      w.Add(nCase % 5 == 0 ? Next(3) : Next(60));
    }
    const uint32_t nLast = GetTickCount();
    for (uint32_t d = 0; d < 250; d += 7) {
      const uint32_t nNow = nLast + d;
      const uint32_t nIn = w.ChangesIn(nNow, [](uint32_t nShown) { return nShown; });
      SCOPED_TRACE(testing::Message() << "case " << nCase << " at +" << d << " in " << nIn);
      if (nIn == ByteRateWindow::NeverChanges) {
        nNever++;
        for (uint32_t t : {0u, 250u, 1000u, 3000u, 60000u})
          EXPECT_EQ(ShownAt(w, nNow + t), w.shown);
        continue;
      }
      nLater += nIn > 0;
      if (nIn > 0) {
        EXPECT_EQ(ShownAt(w, nNow + nIn - 1), w.shown);
      }
      EXPECT_NE(ShownAt(w, nNow + nIn), w.shown);
      SetTestTickCount(nLast);
    }
    SetTestTickCount(nLast);
  }
  EXPECT_GT(nNever, 0u);
  EXPECT_GT(nLater, 0u);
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
