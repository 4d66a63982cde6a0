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
