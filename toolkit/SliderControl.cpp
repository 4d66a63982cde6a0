#include "toolkit/SliderControl.h"

#include <wx/dc.h>

#include <algorithm>

#include "toolkit/ImageStore.h"
#include "toolkit/NineSlicePainter.h"

void SliderControl::SetImages(uint32_t nTrackImageIn, uint32_t nThumbImageIn, int nLeft, int nTop,
                              int nRight, int nBottom) {
  nTrackImage = nTrackImageIn;
  nThumbImage = nThumbImageIn;
  TrackBorder = SkinBorder{nLeft, nTop, nRight, nBottom};
  ThumbBorder = TrackBorder;
}

bool SliderControl::HitTest(const wxPoint& Point) const {
  if (!bEnabled)
    return false;
  if (bDragging)
    return true;
  return HitRect.Contains(Point);
}

void SliderControl::Report(int nMessageId) {
  const AWirelessDeviceControlMessageType Message(nMessageId, nControlIndex, nValue);
  Messages.Fire(Message);
}

void SliderControl::OnLeftDown(IBaseControl* pOwner, const wxPoint& Point) {
  if (!bEnabled || bDragging || !HitRect.Contains(Point))
    return;
  bDragging = true;
  // The press reports the value the drag starts from, not the press point.
  Report(PressMessageId);
  if (pOwner != nullptr)
    pOwner->RequestRepaint();
}

void SliderControl::OnMotion(IBaseControl* pOwner, const wxPoint& Point) {
  if (!bEnabled)
    return;
  if (!bDragging) {
    const bool bNewHover = bHoverAllowed && HitTest(Point);
    if (bNewHover == bHover)
      return;
    bHover = bNewHover;
    if (pOwner != nullptr)
      pOwner->RequestRepaint();
    return;
  }
  const int64_t nWidth = TrackRect.width;
  if (nWidth <= 0)
    return;
  const int64_t nDistance = std::clamp<int64_t>(int64_t(Point.x) - TrackRect.x, 0, nWidth);
  // A negative maximum would give negative positions: such a slider has only position 0.
  const int64_t nTop = std::max(nMaximum, 0);
  nValue = static_cast<int>((nDistance * nTop + nWidth / 2) / nWidth);
  if (pOwner != nullptr)
    pOwner->RequestRepaint();
}

void SliderControl::OnLeftUp(IBaseControl* pOwner, const wxPoint& /*Point*/) {
  if (!bEnabled || !bDragging)
    return;
  // The subscribers still see the drag under way.
  Report(ReleaseMessageId);
  if (pOwner != nullptr)
    pOwner->RequestRepaint();
  bDragging = false;
}

void SliderControl::ThumbCell(int& nStart, int& nWidth) const {
  const uint64_t nTrack = static_cast<uint64_t>(std::max(TrackRect.width, 0));
  // The owner writes the maximum and the value directly: keep the cell count
  // above 0 and the value inside the track, so the cell never divides by 0
  // and never lands outside the track.
  const uint64_t nCells = static_cast<uint64_t>(std::max(nMaximum, 0)) + 1;
  const uint64_t nCell = static_cast<uint64_t>(std::clamp<int64_t>(nValue, 0, nCells - 1));
  const uint64_t nFrom = nCell * nTrack / nCells;
  const uint64_t nTo = (nCell + 1) * nTrack / nCells;
  nStart = static_cast<int>(nFrom);
  nWidth = static_cast<int>(nTo - nFrom);
}

void SliderControl::Draw(wxDC& Dc) {
  if (!bEnabled)
    return;
  if (!bDragging) {
    if (bHover)
      NineSlicePainter(Dc, HitRect, GetImage(nThumbImage), ThumbBorder);
    return;
  }
  NineSlicePainter(Dc, TrackRect, GetImage(nTrackImage), TrackBorder);
  int nStart = 0, nWidth = 0;
  ThumbCell(nStart, nWidth);
  // A cell no wider than the thumb's own side borders has no room for a thumb.
  if (nWidth <= ThumbBorder.nLeft + ThumbBorder.nRight)
    return;
  const wxRect Thumb(TrackRect.x + nStart, TrackRect.y, nWidth, TrackRect.height);
  NineSlicePainter(Dc, Thumb, GetImage(nThumbImage), ThumbBorder);
}
