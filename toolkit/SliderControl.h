#pragma once
// SliderControl: a drawn horizontal slider over the positions 0 to nMaximum.
//
// Idle, it draws only a hover highlight (the thumb image over the hit rect).
// A press in the hit rect starts a drag: the slider fires an
// AWirelessDeviceControlMessageType with nId PressMessageId and the value from
// before the drag, follows the pointer along the track while the button is
// held, draws the track and the thumb cell of its value, and on the release
// (anywhere) fires nId ReleaseMessageId with the value it ended on. Both
// messages carry nControlIndex as nControl.
//
// The owner writes the public fields directly: the rectangles, the control
// index, the maximum, the enabled flag, the hover-allowed flag and, while no
// drag is under way, the value. A disabled slider draws nothing and ignores
// the mouse.

#include <wx/gdicmn.h>

#include <cstdint>

#include "toolkit/BaseControl.h"
#include "toolkit/Resource.h"
#include "toolkit/Skin.h"

class wxDC;

class SliderControl : public Resource, public IBaseControl {
public:
  enum : int { PressMessageId = 17, ReleaseMessageId = 18 };

  SliderControl() = default;

  // The track and thumb images (indexes in the image store) with one set of
  // nine-slice borders, used for both.
  void SetImages(uint32_t nTrackImageIn, uint32_t nThumbImageIn, int nLeft, int nTop, int nRight,
                 int nBottom);

  void Subscribe(MessageEvent::Callback pCallback, void* pContext) {
    Messages.Subscribe(pCallback, pContext);
  }
  void Unsubscribe(MessageEvent::Callback pCallback, void* pContext) {
    Messages.Unsubscribe(pCallback, pContext);
  }

  // Ends a drag wherever the point is.
  void OnLeftUp(IBaseControl* pOwner, const wxPoint& Point) override;
  // While dragging, the value becomes the position nearest to the point along
  // the track (an exact half goes up) and the owner is told on every motion;
  // otherwise only the hover follows the point.
  void OnMotion(IBaseControl* pOwner, const wxPoint& Point) override;
  void OnLeftDown(IBaseControl* pOwner, const wxPoint& Point) override;
  void Draw(wxDC& Dc) override;
  // False when disabled; true anywhere while dragging; else whether the point
  // lies in the hit rect (left and top edges inside, right and bottom outside).
  bool HitTest(const wxPoint& Point) const override;

  // The start and width of the thumb cell drawn for the value: the track
  // width divided into nMaximum + 1 cells. A value outside 0 to nMaximum is
  // shown in the nearest end cell; a negative maximum counts as 0.
  void ThumbCell(int& nStart, int& nWidth) const;

  wxRect HitRect{0, 0, 0, 0};
  wxRect TrackRect{0, 0, 0, 0};
  int nControlIndex{0};
  int nMaximum{0};
  int nValue{0};
  bool bEnabled{false};
  bool bDragging{false};
  bool bHoverAllowed{true};
  bool bHover{false};

  uint32_t GetTrackImage() const { return nTrackImage; }
  uint32_t GetThumbImage() const { return nThumbImage; }
  const SkinBorder& GetTrackBorder() const { return TrackBorder; }
  const SkinBorder& GetThumbBorder() const { return ThumbBorder; }

private:
  void Report(int nMessageId);

  uint32_t nTrackImage{0};
  SkinBorder TrackBorder;
  uint32_t nThumbImage{0};
  SkinBorder ThumbBorder;
  MessageEvent Messages{this};
};
