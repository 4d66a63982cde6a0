/*
 * Keeps two running statistics over fixed-length rings: bytes per time bucket and the mean of
 * recent samples. Both carry a sum that must match the ring's contents, so a slot's old value is
 * subtracted before the slot is overwritten. ByteRateWindow moves on with the tick count,
 * MovingSum one slot per sample.
 */
#include "comms/TrafficMeters.h"

#include <new>

#include "lib/misc.h"

void ByteRateWindow::Add(uint32_t n) {
  const uint32_t now = GetTickCount();
  uint32_t elapsed = now - nBucketStart;
  if (elapsed >= Buckets * BucketMs) {
    // A silence of three seconds or more empties every bucket; skip the whole periods at
    // once so that an hour-long silence costs no more than a short one.
    const uint32_t nSteps = elapsed / BucketMs;
    // Whole turns of the ring bring index back to where it stands, so only the start moves: 7600
    // ms is 30 steps, 24 skipped here and 6 left to the loop.
    const uint32_t nWhole = nSteps - nSteps % Buckets;
    nBucketStart += nWhole * BucketMs;
    elapsed -= nWhole * BucketMs;
    for (uint32_t& b : buckets)
      b = 0;
    sum = 0;
  }
  while (elapsed >= BucketMs) {
    index = (index + 1) % Buckets;
    sum -= buckets[index];
    buckets[index] = 0;
    nBucketStart += BucketMs;
    elapsed -= BucketMs;
  }
  if (n > 0) {
    sum += n;
    buckets[index] += n;
    nLastActivity = now;
  }
  shown = (sum + Buckets / 2) / Buckets;
}

void ByteRateWindow::Reset() {
  *this = ByteRateWindow();
  nBucketStart = nLastActivity = GetTickCount();
}

MovingSum::MovingSum(uint32_t nSamples) {
  if (nSamples > 0)
    Allocate(nSamples, 0);
}

MovingSum::~MovingSum() {
  Free();
}

bool MovingSum::Allocate(uint32_t nSamples, uint32_t v) {
  if (pSamples != nullptr || nSamples == 0)
    return false;
  pSamples = new (std::nothrow) uint32_t[nSamples];
  if (pSamples == nullptr)
    return false;
  nCount = nSamples;
  Fill(v);
  return true;
}

void MovingSum::Free() {
  delete[] pSamples;
  pSamples = nullptr;
  sum = 0;
  nCount = 0;
  nNext = 0;
}

void MovingSum::Fill(uint32_t v) {
  if (nCount == 0)
    return;
  for (uint32_t i = 0; i < nCount; i++)
    pSamples[i] = v;
  sum = uint64_t(v) * nCount;
  nNext = 0;
}

void MovingSum::Add(uint32_t v) {
  if (nCount == 0)
    return;
  sum -= pSamples[nNext];
  sum += v;
  pSamples[nNext] = v;
  nNext = (nNext + 1) % nCount;
}

uint32_t MovingSum::Mean() const {
  if (nCount == 0)
    return 0;
  // Half the count is added to round to the nearest: 11 over 4 samples gives 13 / 4 = 3.
  return uint32_t((sum + nCount / 2) / nCount);
}
