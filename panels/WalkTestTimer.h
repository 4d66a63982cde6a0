#pragma once
// WalkTestTimer: the side-bar panel of the walk test. It asks the user to confirm entering the
// walk test (tick and cross buttons), says that the walk test is being entered or left, and
// while the walk test runs shows a countdown: a number in the middle of a drawn timer, ringed
// by 26 light segments that go out as the walk-test time runs down.
//
// The ring is drawn from two pictures: "Walk Test LED's OFF" (the timer, all segments dark)
// and "Walk Test LED's ON", from which four strips (top, right, bottom, left) are copied over
// the timer, each as long as its lit segments. The segments light clockwise from the top-left
// corner, so with the time running down they go out in the reverse order. The strips live in
// the process-wide WalkTestSegments: start-up sets its constants, the panel's constructor its
// strip rectangles, and each recount its lengths.
//
// The main window owns one panel, gives it its rectangle, feeds it the walk-test time on every
// main-timer tick, sets its states, paints it with the shared paint token (panels/InfoBox.h)
// and forwards mouse points to it. GUI thread only.

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <cstdint>

#include "panels/InfoBox.h"

class wxDC;

// A strip: a rectangle of "Walk Test LED's ON" whose x and y also place it inside the timer.
// Its thickness is the height of the top and bottom strips and the width of the side strips;
// its length (the other side) is replaced at every recount.
struct WalkTestStrip {
  int x;
  int y;
  int nWidth;
  int nHeight;
};

struct WalkTestSegmentRecord {
  uint32_t nTopCount;   // segments in the top strip, and in the bottom one
  uint32_t nSideCount;  // segments in each side strip
  uint32_t nTotal;      // segments in the ring
  uint32_t nTopLength;  // pixels per segment along the top and bottom strips
  uint32_t nSideLength; // pixels per segment along the side strips
  uint32_t nFullTime;   // the walk-test time at which every segment is lit
  uint32_t nLitCount;   // segments lit at the last recount
  WalkTestStrip Top;
  WalkTestStrip Right;
  WalkTestStrip Bottom;
  WalkTestStrip Left;
  int nBottomShift; // added to x where the bottom strip is drawn
  int nLeftShift;   // added to y where the left strip is drawn
};

// One for the program. It holds its constants and the default strips from the start, so a
// panel made before start-up's call still counts sensibly.
extern WalkTestSegmentRecord WalkTestSegments;

// Start-up: sets the constants (10 top, 3 per side, 26 in all, 10 pixels a segment, full time
// 120) and the lit count to 0.
void LoadWalkTestSegmentSettings();

class WalkTestTimer : public InfoBoxPanel {
public:
  enum class State : int {
    Hidden = 0,
    Confirm = 1,  // "Enter Walk Test?" with the tick and cross buttons
    Entering = 3, // "Entering Walktest"
    Leaving = 4,  // "Leaving Walktest"
    Enabled = 5   // "Walk Test Enabled" with the countdown
  };

  // Reads the skin ("infobox" border and font, "walktest" timer source, "walktesttimer" timer
  // place, "walktesttoptext" text position, and the strips "walktesttimertop", "...right",
  // "...bottom" and "...left"), writes the strip rectangles into WalkTestSegments, takes the
  // button faces from the image store (load the images first), and starts hidden. The panel
  // takes mouse points only while it is shown and had the token at its last paint.
  WalkTestTimer();
  virtual ~WalkTestTimer();

  // Makes the state current at once and recomputes bShown; true when it changed.
  bool SetState(State nState) { return ApplyState(static_cast<int>(nState)); }
  State GetState() const { return static_cast<State>(InfoBoxPanel::GetState()); }
  // While the panel asks for confirmation the owner paints it before the other panels.
  bool IsConfirming() const { return GetState() == State::Confirm; }

  // The walk-test time from the expander's status (write nRemaining first). Hidden and given a
  // time, the panel shows itself enabled; leaving and given 0, it hides; enabled, it recounts
  // the lit segments. True when the panel changed and must be repainted.
  bool SetTime(uint32_t nTimeIn);

  // Draws the face of the current state when the panel is shown and the token is still true,
  // taking the token.
  void Paint(wxDC& Dc, bool& bToken);

  // The buttons' subscriber (context: the panel): in state 1 only, the tick sends the confirm
  // action and the cross the cancel action.
  static void OnButton(IBaseControl* pOwner, const AMessageType& Message, void* pContext);

  // The first line drawn in the current state, and the "Devices Remaining" line of state 3.
  const wxString& GetStateText() const { return stateText; }
  const wxString& GetSecondLine() const { return secondLine; }
  // The number the countdown shows: half the time, rounded up.
  uint32_t GetCountdown() const { return nTime / 2 + (nTime & 1); }
  const wxRect& GetTimerRect() const { return timerRect; }

private:
  void ApplyRequestedState();
  void UpdateTexts();
  void DrawStrips(wxDC& Dc, const wxPoint& Timer);
  void DrawCountdown(wxDC& Dc);

public:
  // The last time given to SetTime.
  uint32_t nTime{0};
  // Devices still to be walked, written by the owner before each SetTime.
  uint32_t nRemaining{0};

private:
  wxRect timerSource;
  wxRect timerRect;
  wxPoint textPosition;
  wxString stateText;
  wxString secondLine;
  wxFont font;
  wxColour colour;
};
