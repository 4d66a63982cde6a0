#include "app/WindowPlacement.h"

#include <algorithm>
#include <cstdint>

namespace {

// The area the two rectangles share.  The saved one comes from a file anyone can edit: its
// edges and the area are taken in 64 bits, so that no value it holds overflows.
int64_t SharedArea(const ScreenRect& a, const ScreenRect& b) {
  const int64_t nLeft = std::max<int64_t>(a.nLeft, b.nLeft);
  const int64_t nTop = std::max<int64_t>(a.nTop, b.nTop);
  const int64_t nRight =
      std::min<int64_t>(int64_t{a.nLeft} + a.nWidth, int64_t{b.nLeft} + b.nWidth);
  const int64_t nBottom =
      std::min<int64_t>(int64_t{a.nTop} + a.nHeight, int64_t{b.nTop} + b.nHeight);
  if (nRight <= nLeft || nBottom <= nTop)
    return 0;
  return (nRight - nLeft) * (nBottom - nTop);
}

// nSize within the room, never below nMinimum unless the room itself is smaller.
int FitLength(int nSize, int nMinimum, int nRoom) {
  return std::clamp(nSize, std::min(nMinimum, nRoom), nRoom);
}

// The start of a stretch nLength long moved the least that puts it inside [nStart, nStart+nRoom).
int FitStart(int nPos, int nLength, int nStart, int nRoom) {
  return std::clamp(nPos, nStart, nStart + nRoom - nLength);
}

} // namespace

ScreenRect FitWindowRect(const ScreenRect& Saved, const std::vector<ScreenRect>& WorkAreas,
                         int nPrimary) {
  if (WorkAreas.empty())
    return Saved;
  const size_t nCount = WorkAreas.size();
  size_t nBest =
      nPrimary >= 0 && static_cast<size_t>(nPrimary) < nCount ? static_cast<size_t>(nPrimary) : 0;
  int64_t nBestArea = 0;
  for (size_t i = 0; i < nCount; i++) {
    const int64_t nArea = SharedArea(Saved, WorkAreas[i]);
    if (nArea <= nBestArea)
      continue;
    nBest = i;
    nBestArea = nArea;
  }

  const ScreenRect& Area = WorkAreas[nBest];
  // A display that reports no room of its own leaves nothing to fit into.
  if (Area.nWidth <= 0 || Area.nHeight <= 0)
    return Saved;
  ScreenRect Fitted;
  Fitted.nWidth = FitLength(Saved.nWidth, MinWindowWidth, Area.nWidth);
  Fitted.nHeight = FitLength(Saved.nHeight, MinWindowHeight, Area.nHeight);
  Fitted.nLeft = FitStart(Saved.nLeft, Fitted.nWidth, Area.nLeft, Area.nWidth);
  Fitted.nTop = FitStart(Saved.nTop, Fitted.nHeight, Area.nTop, Area.nHeight);
  return Fitted;
}
