#pragma once
// BroadcastProgressBox: the side-bar box that follows a broadcast update of the devices. While
// the panel broadcasts it shows "Updated n of m"; afterwards "Completed" or how many devices
// failed, for a short time, then it hides itself. Below the text a grid of small icons, one per
// device slot, shows which units took part, which are done and which failed.
//
// The box has the info boxes' look and paint token (panels/InfoBox.h) but no buttons, event or
// mouse handling. The main window owns one, passes it every system status record, calls its
// tick on every main-timer tick and paints it. GUI thread only.

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <cstdint>

#include "toolkit/Resource.h"
#include "toolkit/Skin.h"

class UnitStatus;
class wxDC;

class BroadcastProgressBox {
public:
  enum class State : int { Hidden = 0, Running = 1, Completed = 2, Failed = 3 };

  // How long a result stays up: a success more than this long is hidden...
  static constexpr uint32_t CompletedShowMs = 1999;
  // ... and a failure more than this long.
  static constexpr uint32_t FailedShowMs = 9999;
  // The pending masks have one bit per unit, so no more cells than this are drawn.
  static constexpr uint32_t MaxCells = 32;

  // Reads the "infobox" border and font and the "infoboxtoptext" text position from the skin
  // and cuts the four icon frames from "Broadcast Progress" (load the images first); hidden.
  BroadcastProgressBox();
  BroadcastProgressBox(const BroadcastProgressBox&) = delete;
  BroadcastProgressBox& operator=(const BroadcastProgressBox&) = delete;

  void SetRect(const wxRect& Rect) { rect = Rect; }
  const wxRect& GetRect() const { return rect; }

  // Takes one system status record; true when what the box shows changed. Records of other
  // kinds are ignored (false).
  bool Update(const UnitStatus& Record);
  // Hides a result whose time is up; true when the state changed.
  bool Tick();
  // While this is true the owner paints the box before the other panels: a broadcast is
  // running, "Completed" is up, or a failure has been up for at most 9999 ms.
  bool IsResultShown() const;

  // Draws the box when it is shown and the token is still true, taking the token.
  void Paint(wxDC& Dc, bool& bToken);

  State GetState() const { return static_cast<State>(state.GetState()); }
  // The text of the current state (empty when hidden).
  wxString GetStateText() const;
  // Where icon cell i is drawn, given frames of the size and the measured line height; the
  // grid is four cells wide and centred in the box.
  wxPoint CellPosition(uint32_t nCell, const wxSize& Frame) const;
  // Frame k (0 to 3) of the icon strip; empty when the picture is.
  const wxBitmap& GetFrame(int k) const { return frames[k & 3]; }

private:
  void ChangeState(State nState);
  // Stores the record's mask and count when they differ from the last; true when they did.
  bool TakeValues(uint32_t nMask, uint32_t nCount);
  uint32_t Elapsed() const;
  bool ResultTimeUp() const;

  wxFont font;
  wxColour textColour;
  SkinBorder border;
  wxRect rect{0, 0, 0, 0};
  wxRect textPosition;
  wxBitmap frames[4];
  StateMachine state;

public:
  // Height of the text "0" in the font; measured at the first paint.
  int nLineHeight{0};
  // The current state is not 0.
  bool bShown{false};
  // The token's value at the last paint.
  bool bActive{false};
  // Number of icon cells; the owner writes the panel's device slots (32 when disconnected).
  uint32_t nDeviceSlots{32};
  // Every unit that has waited for the current broadcast.
  uint32_t nUnitMask{0};
  // The pending mask and count of the last record, and the highest count of this broadcast.
  uint32_t nPendingMask{0};
  uint32_t nTotal{0};
  uint32_t nPending{0};
  // The broadcast flag of the last record.
  bool bBroadcasting{false};
  // Tick count of the last state change.
  uint32_t nStateTick{0};
};
