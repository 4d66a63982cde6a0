#pragma once

// The comms engine's traffic meters: bytes written and received over the last three seconds
// (ByteRateWindow, twelve 250 ms buckets) and the reply times of the last N acknowledged
// messages (MovingSum).  Plain records with no virtual operations; the engine reads and
// drives their fields directly.
//
// Every tick is the system's wrapping 32-bit millisecond count; differences are unsigned.

#include <cstdint>

struct ByteRateWindow {
  static constexpr uint32_t Buckets = 12;
  static constexpr uint32_t BucketMs = 250;

  // Advances the buckets to now (each 250 ms that passed empties the oldest bucket; the
  // bucket start stays on its 250 ms grid), then counts n bytes in the current bucket
  // (n 0 only advances).  The catch-up after a long silence costs at most one pass over the
  // buckets, however long the silence was.
  void Add(uint32_t n);
  // Every word 0, then the bucket start and the last activity = now.
  void Reset();
  // The time from nNow to the first moment at which Add(0) would change what Show makes of
  // shown (a meter's lit segments, say), when no byte is counted meanwhile: 0 when a call now
  // would, NeverChanges when none ever would.
  static constexpr uint32_t NeverChanges = 0xFFFFFFFFu;
  template <typename ShowFn> uint32_t ChangesIn(uint32_t nNow, ShowFn Show) const {
    // The k-th bucket to empty is the one after the current, k - 1 further on, at the k-th
    // step of the grid; once all twelve have, the sum is 0.
    const auto Shown = Show(shown);
    uint32_t nSum = sum;
    for (uint32_t k = 1; k <= Buckets; k++) {
      nSum -= buckets[(index + k) % Buckets];
      if (Show((nSum + Buckets / 2) / Buckets) != Shown) {
        const uint32_t nAhead = nBucketStart + k * BucketMs - nNow;
        // A step in the past (a difference that wraps round) is due now.
        return nAhead > Buckets * BucketMs ? 0 : nAhead;
      }
    }
    return NeverChanges;
  }

  // Bytes in the twelve buckets together.
  uint32_t sum{0};
  uint32_t buckets[Buckets]{};
  // The current bucket, 0 to 11.
  uint32_t index{0};
  uint32_t nBucketStart{0};
  // (sum + 6) / 12: the mean bytes per bucket to the nearest whole number.
  uint32_t shown{0};
  // Tick of the last call that counted bytes.
  uint32_t nLastActivity{0};
};

// A window of the last N samples with a running 64-bit sum.  Owns its sample array.
class MovingSum {
public:
  MovingSum() = default;
  // N samples, all 0; an allocation failure leaves N 0.
  explicit MovingSum(uint32_t nSamples);
  ~MovingSum();
  MovingSum(const MovingSum&) = delete;
  MovingSum& operator=(const MovingSum&) = delete;

  // Only when no samples exist and nSamples > 0: nSamples samples of value v.  False when
  // samples exist, nSamples is 0 or the allocation fails.
  bool Allocate(uint32_t nSamples, uint32_t v);
  // Frees the samples; every field 0.
  void Free();
  // Every sample = v, next index 0.  Nothing with N 0.
  void Fill(uint32_t v);
  // Replaces the oldest sample by v.  Nothing with N 0.
  void Add(uint32_t v);
  // (sum + N / 2) / N; 0 with N 0 (the window then shows nothing).
  uint32_t Mean() const;

  uint64_t sum{0};
  uint32_t nCount{0};
  uint32_t nNext{0};
  uint32_t* pSamples{nullptr};
};
