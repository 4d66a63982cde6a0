#pragma once
// ExpanderSelector: the side-bar box titled "Expanders:" in which the user
// chooses which wireless expander of an extended panel the program shows.
//
// A grid of 4 x 4 numbered cells, one per possible expander; the cells of the
// expanders that exist (below the panel information's expander count) can be
// hovered, pressed and chosen. A press and a release on the same existing cell
// sends a selection; the chosen cell then blinks with the owner's flash phase
// until the next panel information (SetPanelInfo) confirms the switch.
//
// The selector shares its place in the side bar with the other information
// panels: Paint takes the owner's paint token, draws only when it receives it
// true and the panel information is extended, and then takes it. The mouse
// operations do nothing unless the last paint was offered the token.
//
// Everything it sends goes through one message event, whose owner is the
// selector:
//  - a notice, an AMessageType with nId = nNotifyAction, whenever its look
//    changed (hover, press, blink) and when new panel information arrived;
//  - a selection, an AExpanderSelectorMessageType with nId = nSelectAction
//    and nIndex = the chosen cell (0 to 15);
//  - once, at its first paint, an AExpanderSelectorMessageType with
//    nId = nNotifyAction and nIndex = nHoverCell, when nLineHeight is known.
// GUI thread only.

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <cstdint>

#include "comms/PanelInfo.h"
#include "panels/PanelAction.h"
#include "toolkit/BaseControl.h"
#include "toolkit/Resource.h"
#include "toolkit/Skin.h"

class wxDC;

class ExpanderSelector : public IBaseControl {
public:
  static constexpr int GridColumns = 4;
  static constexpr int GridRows = 4;
  static constexpr int CellCount = GridColumns * GridRows;
  // A chosen cell stays highlighted this long before it starts to blink.
  static constexpr uint32_t SteadyHighlightMs = 499;

  ExpanderSelector();
  virtual ~ExpanderSelector();

  ExpanderSelector(const ExpanderSelector&) = delete;
  ExpanderSelector& operator=(const ExpanderSelector&) = delete;

  // Both do nothing: the selector asks its owner for repaints through notices.
  void RequestRepaint() override {}
  void Notify() override {}

  // The place in window coordinates; the grid follows at the next paint.
  void SetRect(const wxRect& Rect) { rect = Rect; }
  const wxRect& GetRect() const { return rect; }

  // Takes a copy of the panel information, forgets the pressed cell, ends a
  // pending blink and sends a notice. A hovered cell that is no longer below
  // the expander count is forgotten too.
  void SetPanelInfo(const PanelInfo& Info);

  // The pair is subscribed at most once.
  void AddListener(MessageEvent::Callback pCallback, void* pContext) {
    Messages.Subscribe(pCallback, pContext);
  }

  // The cell (0 to 15) of an existing expander under the point, from the grid
  // of the last drawn paint; -1 off the grid, before the grid was first laid
  // out, or on a cell at or beyond the expander count.
  int CellAt(const wxPoint& Point) const;

  // The owner's point events (window coordinates) and flash phase.
  void OnMotion(IBaseControl* pOwner, const wxPoint& Point);
  void OnLeftDown(IBaseControl* pOwner, const wxPoint& Point);
  void OnLeftUp(IBaseControl* pOwner, const wxPoint& Point);
  void OnFlash(IBaseControl* pOwner, bool bPhase);

  // Forwarders of the event-callback form; the context is the selector.
  static void OnMotionForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext);
  static void OnLeftDownForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext);
  static void OnLeftUpForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext);
  static void OnFlashForwarder(IBaseControl* pOwner, const bool& bPhase, void* pContext);

  // Records the token in bActive; draws and clears the token only when it is
  // true and the panel information is extended. Leaves the null pen and the
  // null font selected after drawing.
  void Paint(wxDC& Dc, bool& bToken);

  // The grid of the last drawn paint (all 0 before it).
  int GetGridLeft() const { return nGridLeft; }
  int GetGridTop() const { return nGridTop; }
  int GetCellWidth() const { return nCellWidth; }
  int GetCellHeight() const { return nCellHeight; }

  PanelInfo panelInfo;

private:
  void SendNotice();
  // The cell is drawn with the "down" face.
  bool IsHighlighted(int nCell) const;
  bool SteadyPeriodOver() const;
  // The mouse reaches only a selector that was offered the token and whose
  // grid stands for the panel information in force.
  bool TakesMouse() const;

  wxFont font;
  // The cells' numbers and their extents in the selector's font, measured at the first
  // drawn paint: the font never changes, so neither do they.
  struct CellLabel {
    wxString text;
    wxCoord nWidth{0};
    wxCoord nHeight{0};
  };
  CellLabel labels[CellCount];
  bool bLabelsMeasured{false};
  wxColour textColour{0xff, 0xff, 0xff};
  wxColour greyColour{0x60, 0x60, 0x60};
  wxRect rect{0, 0, 0, 0};
  int nGridLeft{0};
  int nGridTop{0};
  int nCellWidth{0};
  int nCellHeight{0};
  SkinBorder border;

public:
  PanelAction nNotifyAction{PanelAction::None};
  PanelAction nSelectAction{PanelAction::None};
  int nHoverCell{-1};
  int nPressedCell{-1};
  // Height of the text "0" in the selector's font; the owner's layout reads
  // it. 0 until the first paint.
  int nLineHeight{0};
  uint32_t nSelectTick{0};
  bool bActive{false};
  bool bBlinking{false};
  bool bFlashPhase{false};

private:
  MessageEvent Messages{this};
};
