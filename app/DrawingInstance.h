#pragma once

// WirelessDeviceDrawingInstance: one appearance of a wireless unit on the screen.
//
// The main window creates one instance for the expander and one primary instance for each
// of the 32 devices; the network layout adds non-primary instances for units shown more
// than once in the network view and removes them again.  An instance never owns its unit.
//
// Each main-timer tick Project advances the instance's animation (view positions, drag,
// presentation size, blinks) and answers whether anything visible changed; each paint
// calls Render, which rebuilds the cached image only while it is dirty and places it in
// the drawing area, and then Draw, which copies the cached image onto the screen.  Mouse
// input reaches the unit through the instance, which adds its geometry; the messages of
// the unit's own controls reach the instance's listeners only while the expanded panel is
// shown.
//
// Every operation reads the unit's newest status record: the main window gives each unit
// a record before any instance of it exists and keeps one there while instances live.

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>

#include <array>
#include <cstdint>

#include "app/WindowView.h"
#include "comms/PanelInfo.h"
#include "comms/UnitStatus.h"
#include "lib/DateTime.h"
#include "lib/Matrix.h"
#include "toolkit/BaseControl.h"
#include "toolkit/Event.h"
#include "toolkit/Messages.h"

class CommsReceiver;
class UnitStatus;
class WirelessUnit;
class wxDC;

// The view state that every instance projection reads: the view whose weight has reached
// 0.9 (0 matrix, 1 network, 2 building, 3 none yet), the selected view, and the weights of
// the matrix, network and building views.
struct ViewBlend {
  WindowView nSettledView{WindowView::Matrix};
  WindowView nView{WindowView::Matrix};
  double blend[3]{1.0, 0.0, 0.0};
};

// A width and height in doubles, for the animated size of an instance.
struct ASize2 {
  double width{0.0};
  double height{0.0};
};

class WirelessDeviceDrawingInstance : public IBaseControl {
public:
  typedef Event<IBaseControl, AMessageType const&> MessageEvent;
  typedef Event<IBaseControl, wxPoint const&> PointEvent;

  // Presentations: the unit without a frame, in a small framed box, in the wider hover
  // box, and as the expanded device panel.
  enum : int { ShowIcon = 0, ShowBox = 1, ShowInfoBox = 2, ShowPanel = 3 };
  // nViewState while the instance moves between views.
  static constexpr int ViewMoving = 3;

  // Subscribes OnUnitMessage to the unit's listeners with this instance as context.
  WirelessDeviceDrawingInstance(WirelessUnit* pUnitIn, bool bPrimaryIn);
  // Removes the unit subscription; the listeners and the image go with the instance.
  virtual ~WirelessDeviceDrawingInstance();

  WirelessDeviceDrawingInstance(const WirelessDeviceDrawingInstance&) = delete;
  WirelessDeviceDrawingInstance& operator=(const WirelessDeviceDrawingInstance&) = delete;

  // Called by the unit's controls: marks the image dirty and fires nRepaintMessageId to
  // every listener.
  void RequestRepaint() override;
  void Notify() override {}

  // ---- per tick and painting ----

  // One animation step with the general animation rate; true when anything visible
  // changed (integer screen movement, a dirty image, a blink edge).  nFrame names the camera,
  // view blend and rate: a caller that gives the same non-zero number again promises that they
  // are unchanged, and an instance whose place has settled is then not placed again.
  bool Project(const ADateTime& Now, const AProjection3D& Camera, const ViewBlend& Blend,
               double dRate, unsigned nFrame = 0);

private:
  // What placing the instance reads and writes: the eased positions with their targets, and
  // the blended, world and screen points made from them.
  struct Placement {
    AVector3 matrixPos, matrixTarget, networkPos, networkTarget, buildingPos, dragPos, dragTarget;
    AVector3 blendedPos, worldPos, screenPoint;
    double dragBlend{0.0};
    bool bDragged{false};
  };
  Placement CurrentPlacement() const;
  // Whether the eased values and their targets of two placements are the same.
  static bool SameEasing(const Placement& a, const Placement& b);
  // Whether the current placement is settledPlacement: its eased values and targets and the
  // points made from them, read in place.
  bool IsSettledPlacement() const;
  // Eases, blends and projects: the first steps of Project.
  void Place(const AProjection3D& Camera, const ViewBlend& Blend, double dRate, bool& bMoved);

  // The last placement that left every eased value where it was, and the frame it was made in
  // (0 for none): the same placement in the same frame comes out the same again.
  Placement settledPlacement;
  unsigned nSettledFrame{0};
  // What that placement answered for whether an eased value moved.
  bool bSettledMoved{false};
  // Whether the steps of Project, with the same frame and the settled view, would leave the
  // instance as the last one left it: nothing eases, blinks or waits, nothing is dirty, and
  // the record it then read (projectedStatus) is still the newest, with no machine to move on.
  bool StaysAsItIs(const ViewBlend& Blend, unsigned nFrame) const;
  const UnitStatus* pProjectedStatus{nullptr};

  // The steps of Project, in their order; bMoved gathers whether an eased value moved.
  // The matrix, network and building positions eased toward their targets.
  void EaseViewPositions(double dRate, bool& bMoved);
  // blendedPos: the three positions weighted by the view blend.
  void BlendViewPositions(const ViewBlend& Blend);
  // worldPos: the blended position, pulled toward the drag point while dragged.
  void EaseDrag(double dRate, bool& bMoved);
  // nViewState follows the settled view; coming back to the matrix it waits until the instance
  // has arrived at its cell.
  void FollowSettledView(const ViewBlend& Blend);
  // The presentation the instance should show, with its size eased toward it; answers it.
  int ChoosePresentation(const UnitStatus* pStatus, double dRate, bool& bMoved);
  // The presentation alone, for the record, the flags and the hover's time now.
  int PresentationKind(const UnitStatus* pStatus) const;
  // nShownKind: a larger content shows once the box has nearly grown to it.
  void ShowContentOnceGrown(int nKind);
  // nWidth and nHeight from the eased size, never below the frame's borders.
  void TakePixelSize();
  // Dirty when the image no longer fits, a newer record came, or a shown state machine moved;
  // bRecordDirtOnly when a newer record is all that made it dirty.
  void MarkStaleContent(const UnitStatus* pStatus);
  // The change and alarm blinks at this tick; true when either flipped.
  bool UpdateBlinks(const UnitStatus* pStatus);

public:
  // True when another Project, with the same camera, view and targets, would move nothing
  // and report nothing however much time passed: no easing, flash, blink or hover delay
  // under way, and nothing waiting to be painted.
  bool IsAtRest(uint32_t nNow) const;
  // Rebuilds the image when dirty or stale, then places the instance inside Area (drawPos
  // and hitRect).  Nothing is drawn on Dc; only its font and pixel density are taken.
  void Render(CommsReceiver* pOwner, wxDC& Dc, const wxRect& Area, bool bShowRssi);
  // The same with the font and the density given, for an instance that is made with no paint.
  void Render(CommsReceiver* pOwner, const wxFont& Font, double Scale, const wxRect& Area,
              bool bShowRssi);
  // Whether Render has the image to make again (dirty or stale).
  bool NeedsRender() const { return bDirty || bImageStale; }

  // What a newer record did to the picture of an instance that it alone made dirty.
  enum class RecordEffect { NotChecked, Unchanged, ChangedInPlace };
  // After a Project whose only news is a newer record (bRecordDirtOnly, nothing moved and no
  // blink flipped): paints the image again as Render would, with Font and bShowRssi at Scale,
  // and takes it when it lands where the old one is.  Unchanged when its pixels are the old
  // ones, ChangedInPlace when they differ (ShownRect holds all that changed); NotChecked, with
  // nothing done, when the image is not one Render would keep, would land elsewhere, or the
  // record differs in what the window shows beyond the picture (paintedFacts).
  RecordEffect TakeNewRecord(CommsReceiver* pOwner, const wxFont& Font, double Scale,
                             bool bShowRssi, const wxRect& Area);
  // The window part the image and the hit rectangle cover where the last Render placed them.
  wxRect ShownRect() const;

private:
  // The steps of Render: the unit painted into Target (its frame chosen from the record), and
  // drawPos and hitRect placed inside Area.
  void PaintImage(CommsReceiver* pOwner, const wxFont& Font, wxBitmap& Target,
                  const UnitStatus* pStatus, bool bShowRssi);
  void PlaceInside(const wxRect& Area);

public:
  // The image at drawPos with its mask, then the change and alarm blinks.
  void Draw(wxDC& Dc);
  // False only when Draw would leave every pixel of Box as it was.
  bool DrawsInto(const wxRect& Box) const;

  // ---- flags and settings ----

  // Marks the image dirty when the flag changes; switching on (also again) restarts the
  // hover clock.
  void SetHighlighted(bool bOn);
  void SetSelected(bool bOn);
  // Opens only while the newest record is active; anything else closes.
  void SetOpen(bool bOn);
  void SetFlashing(bool bOn) { bForcedFlashing = bOn; }
  // While forced to flash or alarm-flagged the phase follows; otherwise only the way back
  // to phase 0 is taken.
  void SetFlashPhase(bool bPhase);
  // Ends the reply wait on a record whose pending bit is clear; true when it ended.
  bool ClearReplyPending();
  void StartDrag(const AVector3& Point);
  void SetDragTarget(const AVector3& Point) { dragTarget = Point; }
  void SetRepaintMessageId(int nId) { nRepaintMessageId = nId; }
  // Stored in the unit only for a device or keyfob record of a panel that is not extended.
  void SetUnitAttributesSetMessageId(int nId);
  void SetUnitClickMessageId(int nId);
  // View 0: primary instances; views 1 to 3: instances of an active unit; else false.
  bool IsSelectable(WindowView View) const;
  void AddListener(MessageEvent::Callback pCallback, void* pContext) {
    listeners.Subscribe(pCallback, pContext);
  }
  void RemoveListener(MessageEvent::Callback pCallback, void* pContext) {
    listeners.Unsubscribe(pCallback, pContext);
  }

  // ---- mouse input (window points) ----

  void OnLeftDown(const wxPoint& Point);
  void OnLeftUp(const wxPoint& Point);
  void OnMotion(const wxPoint& Point);

  // Forwarders for the main window's point events, with the instance as context.
  static void MotionForwarder(IBaseControl* pOwner, wxPoint const& Point, void* pContext);
  static void LeftUpForwarder(IBaseControl* pOwner, wxPoint const& Point, void* pContext);
  static void LeftDownForwarder(IBaseControl* pOwner, wxPoint const& Point, void* pContext);

  // Subscribed to the unit: toggles the panel on a click sent for this instance and passes
  // the message's id on while the panel is shown.
  static void OnUnitMessage(IBaseControl* pOwner, AMessageType const& Message, void* pContext);

  // ---- helpers, public for the window and the tests ----

  // The unit's newest record (never null while the instance lives, see above).
  UnitStatus* NewestStatus() const { return NewestStatusOf(pUnit); }
  // The newest record of any unit; null for no unit or an empty history.
  static UnitStatus* NewestStatusOf(const WirelessUnit* pUnitOf);
  // The size that belongs to a presentation for the newest record.
  ASize2 PresentationSize(int nKind) const;

  WirelessUnit* pUnit{nullptr};
  WirelessDeviceDrawingInstance* pParent{nullptr};
  wxBitmap image;
  ASize2 curSize;
  ASize2 targetSize;
  int nWidth{0};
  int nHeight{0};
  wxRect hitRect;
  wxPoint drawPos;
  ADateTime now;
  ADateTime lastRender;
  AVector3 matrixPos;
  AVector3 matrixTarget;
  AVector3 networkPos;    // radius, azimuth, elevation (degrees)
  AVector3 networkTarget; // the same
  AVector3 buildingPos;
  AVector3 blendedPos;
  AVector3 worldPos;
  AVector3 screenPoint; // x, y, depth
  AVector3 dragPos;
  AVector3 dragTarget;
  double dragBlend{0.0};
  uint32_t nHoverStartTick{0};
  int nViewState{0};
  int nShownKind{ShowIcon};
  int nDisplayKind{ShowIcon};
  bool bHighlighted{false};
  bool bOpen{false};
  bool bPrimary{false};
  bool bSelected{false};
  bool bDirty{true};
  bool bImageStale{true};
  // Set by Project: a newer record is all that made the image dirty, and nothing moved on the
  // screen or blinked.
  bool bRecordDirtOnly{false};
  bool bDragged{false};
  bool bChangeBlink{false};
  bool bAlarmBlink{false};
  bool bForcedFlashing{false};
  bool bFlashPhase{false};
  bool bReplyPending{false};
  // Whether the last Project moved any eased value.
  bool bEasing{true};
  // The image's size in window units, -1 x -1 while there is none, kept beside it: every place
  // that gives the image a new bitmap sets it.
  wxSize imageSize{-1, -1};
  // What the window shows of the record last painted beyond the unit's own picture: which unit
  // it is and whether it is learnt and active (the views and the matrix count by these).
  struct RecordFacts {
    int nKind{-1};
    int nIndex{-1};
    bool bLearnt{false};
    bool bActive{false};
    bool operator==(const RecordFacts& o) const {
      return nKind == o.nKind && nIndex == o.nIndex && bLearnt == o.bLearnt && bActive == o.bActive;
    }
  };
  static RecordFacts FactsOf(const UnitStatus* pStatus);
  RecordFacts paintedFacts;
  // Everything the last painted image was made from, for a unit whose picture reads only its
  // record (WirelessUnit::PaintReadsOnlyTheRecord): a newer record that leaves all of it as it
  // was paints the same picture, which is then not painted again.
  struct PaintInputs {
    bool bKnown{false};
    uint8_t nKind{0};
    std::array<uint8_t, UnitStatus::PayloadSize> payload{};
    PanelInfo panel;
    wxFont font;
    double dScale{0.0};
    bool bShowRssi{false};
    bool bLit{false};
    bool bFlashPhase{false};
    int nShownKind{0};
    int nDisplayKind{0};
    int nWidth{0};
    int nHeight{0};
    bool operator==(const PaintInputs& o) const;
  };
  PaintInputs InputsOf(const UnitStatus* pStatus, const wxFont& Font, double Scale,
                       bool bShowRssi) const;
  PaintInputs paintedInputs;
  int nRepaintMessageId{0};
  MessageEvent listeners{this};

private:
  // Whether the change blink, and the alarm blink, run at tick t for the unit's newest record:
  // the change blink for a while after a learnt unit changes, the alarm blink for as long as it
  // reports alarm data.
  bool ChangeBlinkRuns(const UnitStatus* pStatus, uint32_t t) const;
  static bool AlarmBlinkRuns(const UnitStatus* pStatus);
  // The frame image of the current state and, for a colour rule, the text colour to use.
  const wxBitmap& ChooseFrame(const UnitStatus& Status, wxColour& TextColour) const;
  // Fires a plain message with nId to every listener.
  void FireToListeners(int nId);
};
