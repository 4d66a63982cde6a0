#pragma once
// An in-memory byte channel for the fuzz targets: it hands out a fixed input in pieces of
// varying size, as a pipe or socket would, answers "nothing now" between the pieces, and
// once the input is used up either stays open and empty or fails like a dropped peer.
// What is written to it is counted and thrown away.

#include <cstdint>
#include <cstring>

#include "lib/StdData.h"

class FuzzChannel : public AStdData {
public:
  FuzzChannel(const uint8_t* pData, size_t nSize, uint8_t nPattern, bool bFailAtEnd)
      : pNext(pData), pEnd(pData + nSize), nSeed(nPattern | 1u), bFail(bFailAtEnd) {}

  int Close() override {
    bOpen = false;
    return 0;
  }
  bool IsOpen() const override { return bOpen; }
  int BytesAvailable() override {
    if (!bOpen)
      return -1;
    if (nPiece == 0)
      NextPiece();
    if (nPiece == 0 && pNext >= pEnd && bFail)
      return -1;
    return int(nPiece);
  }
  int BytesPending() override { return bOpen ? 0 : -1; }
  int ReadRaw(void* pBuffer, uint32_t nBytes) override {
    const int nAvailable = BytesAvailable();
    if (nAvailable <= 0)
      return nAvailable;
    const uint32_t n = nBytes < uint32_t(nAvailable) ? nBytes : uint32_t(nAvailable);
    memcpy(pBuffer, pNext, n);
    pNext += n;
    nPiece -= n;
    return int(n);
  }
  int WriteRaw(const void*, uint32_t nBytes) override {
    if (!bOpen)
      return -1;
    nWritten += nBytes;
    return int(nBytes);
  }
  bool Exhausted() const { return pNext >= pEnd; }
  uint64_t Written() const { return nWritten; }

private:
  // Pieces of 1 to 64 bytes, with an empty one now and then, in an order fixed by the seed.
  void NextPiece() {
    nSeed = nSeed * 1103515245u + 12345u;
    const uint32_t nRoll = (nSeed >> 16) & 127u;
    const size_t nLeft = size_t(pEnd - pNext);
    if (nRoll >= 96 || nLeft == 0) {
      nPiece = 0;
      return;
    }
    const size_t nWant = size_t(nRoll % 64u) + 1u;
    nPiece = uint32_t(nWant < nLeft ? nWant : nLeft);
  }

  const uint8_t* pNext;
  const uint8_t* pEnd;
  uint32_t nSeed;
  uint32_t nPiece{0};
  uint64_t nWritten{0};
  bool bOpen{true};
  bool bFail;
};
