#pragma once
// AddDeviceInfo: the side-bar panel of the learn mode. It says what the learn is doing:
// waiting for the user to choose a device slot, counting down while the panel learns, or why
// a learn was refused.
//
// The main window owns the panel, gives it its rectangle, sets its states and paints it with
// the shared paint token (panels/InfoBox.h). The panel has a tick and a cross button like the
// other panels, but shows them in no state, so it never sends an action. GUI thread only.

#include <wx/string.h>

#include <cstdint>

#include "panels/InfoBox.h"

class wxDC;

class AddDeviceInfo : public InfoBoxPrompt {
public:
  enum class State : int {
    Hidden = 0,
    SelectDevice = 1,   // "Select Device to Learn"
    Learning = 2,       // "Learning: %us left"
    DeviceLearned = 3,  // "Device Already Learned"
    KeyfobLearned = 4,  // "Keyfob already learned"
    AlreadyLearning = 5 // "Already Learning"
  };

  // Reads the "infobox" border, font and "infoboxtoptext" text position from the skin, takes
  // the button faces from the image store (load the images first), and starts hidden.
  AddDeviceInfo();
  virtual ~AddDeviceInfo();

  // Makes the state current at once and recomputes bShown.
  void SetState(State nState) { InfoBoxPrompt::SetState(static_cast<int>(nState)); }
  State GetState() const { return static_cast<State>(InfoBoxPrompt::GetState()); }

  // Keeps the low 8 bits.
  void SetSecondsLeft(unsigned n) { nSecondsLeft = static_cast<uint8_t>(n); }

  // Draws the panel when it is shown and the token is still true, taking the token.
  void Paint(wxDC& Dc, bool& bToken);

private:
  static bool ShowsButtons(int nState);
  wxString TextForState() const;

public:
  // The seconds shown while learning.
  uint8_t nSecondsLeft{0};
};
