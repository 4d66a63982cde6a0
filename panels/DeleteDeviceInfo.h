#pragma once
// DeleteDeviceInfo: the side-bar panel of the delete mode. It asks the user to choose the
// device to delete, asks for confirmation with a tick and a cross button, and says when the
// chosen slot holds no device.
//
// The main window owns the panel, gives it its rectangle, sets its states, paints it with the
// shared paint token (panels/InfoBox.h) and acts on its two actions: the confirm action for a
// click on the tick, the cancel action for a click on the cross. The two confirming states look the
// same; only the owner's answer to the actions tells them apart. GUI thread only.

#include <wx/string.h>

#include "panels/InfoBox.h"

class wxDC;

class DeleteDeviceInfo : public InfoBoxPrompt {
public:
  enum class State : int {
    Hidden = 0,
    SelectDevice = 1,   // "Select Device to Delete"
    ConfirmAndStay = 3, // "Are you sure?"; the delete mode goes on afterwards
    NotLearned = 4,     // "Device Not Learned"
    ConfirmAndClose = 5 // "Are you sure?"; the panel closes afterwards
  };

  // Reads the "deviceattributes" border, the "infobox" font and the "walktesttoptext" text
  // position from the skin, takes the button faces from the image store (load the images
  // first), and starts hidden.
  DeleteDeviceInfo();
  virtual ~DeleteDeviceInfo();

  // Makes the state current at once and recomputes bShown.
  void SetState(State nState) { InfoBoxPrompt::SetState(static_cast<int>(nState)); }
  State GetState() const { return static_cast<State>(InfoBoxPrompt::GetState()); }

  // Draws the panel when it is shown and the token is still true, taking the token; the
  // buttons are drawn, and take clicks, in the two confirming states only. The panel's font stays
  // selected in the dc.
  void Paint(wxDC& Dc, bool& bToken);

private:
  static bool ShowsButtons(int nState);
  wxString TextForState() const;
};
