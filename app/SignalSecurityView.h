#pragma once

// The signal security view: a strip along the bottom of the system-devices box, shown in
// the network view while the expander reports network information.
//
// One column per present device charts how many independent routes the device has toward
// the receiver, in segments coloured from bad to good (all grey while the network picture
// is still incomplete, with the "collecting" text over them).  While the pointer hovers a
// device, dashed lines join it to every device it has a good radio link with, and, when
// the user setting "rssidisplay" asks for it, a small signal-strength strip stands above
// it.
//
// The view owns its fonts, brushes and pens; it reads the window's panel information and
// link matrix (neither owned) and the drawing instances it is handed.  Every setting is
// read once, in the constructor.  It takes no mouse input.
//
// An information panel, it lives in app/ beside the drawing instances and the unit painters it
// reads.

#include <wx/brush.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/pen.h>

#include <cstdint>

class ADataList;
class LinkMatrix;
class WirelessDeviceDrawingInstance;
struct PanelInfo;
class wxDC;

class SignalSecurityView {
public:
  SignalSecurityView(const PanelInfo* pPanelInfoIn, LinkMatrix* pLinkMatrixIn);

  SignalSecurityView(const SignalSecurityView&) = delete;
  SignalSecurityView& operator=(const SignalSecurityView&) = delete;

  // Stores the flag; true when it changed.
  bool SetShown(bool bOn);
  // The strip's height (SignalSecurityPlace puts it at the bottom of the devices box).
  // Measures the fonts on first use.
  int StripHeight(wxDC& Dc);
  // Places the view at the bottom of Box (an empty rectangle while hidden); true when its
  // width or height changed, a move alone is no change.
  bool Layout(wxDC& Dc, const wxRect& Box);
  // Draws the view (nothing while hidden) and clears the link matrix's changed flag in
  // every case.  nDeviceSlots bounds the charted devices; pHovered (may be null) is the
  // instance under the pointer; pInstances (may be null) the window's drawing instances, of
  // which the first nCount are looked at.
  void Paint(wxDC& Dc, uint32_t nDeviceSlots, const WirelessDeviceDrawingInstance* pHovered,
             const ADataList* pInstances, int nCount);

  const PanelInfo* pPanelInfo{nullptr};
  LinkMatrix* pLinkMatrix{nullptr};
  wxFont smallFont;
  wxFont largeFont;
  wxBrush incompleteBrush;
  wxBrush badBrush;
  wxBrush fairBrush;
  wxBrush goodBrush;
  wxBrush signalBrush;
  wxPen outlinePen;
  wxPen visibilityPen;
  wxRect rect{0, 0, 0, 0};
  int nSegmentSize{0};
  int nSegmentCount{0};
  int nSmallFontHeight{0};
  int nLargeFontDescent{0};
  bool bShown{false};
  bool bSignalDisplay{false};

private:
  // The collecting text in the size that last fitted the strip, for its text and width.
  wxFont collectingFont;
  wxString collectingFittedFor;
  int nCollectingFittedWidth{-1};

  void PaintCollectingText(wxDC& Dc);
  void PaintColumns(wxDC& Dc, uint32_t nDeviceSlots, const ADataList* pInstances, int nCount);
  void PaintVisibility(wxDC& Dc, const WirelessDeviceDrawingInstance& Hovered,
                       const ADataList& Instances, int nCount);
};
