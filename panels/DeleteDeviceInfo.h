#pragma once
// DeleteDeviceInfo: the side-bar panel of the delete mode. It asks the user to choose the
// device to delete, asks for confirmation with a tick and a cross button, and says when the
// chosen slot holds no device.
//
// The main window owns the panel, gives it its rectangle, sets its states, paints it with the
// shared paint token (panels/InfoBox.h) and acts on its two actions: the confirm action for a
// click on the tick, the cancel action for a click on the cross. States 3 and 5 look the same;
// only the owner's answer to the actions tells them apart. GUI thread only.

#include <wx/string.h>

#include "panels/InfoBox.h"

class wxDC;

class DeleteDeviceInfo : public InfoBoxPrompt {
public:
  enum : int {
    StateHidden = 0,
    StateSelectDevice = 1,   // "Select Device to Delete"
    StateConfirmAndStay = 3, // "Are you sure?"; the delete mode goes on afterwards
    StateNotLearned = 4,     // "Device Not Learned"
    StateConfirmAndClose = 5 // "Are you sure?"; the panel closes afterwards
  };

  // Reads the "deviceattributes" border, the "infobox" font and the "walktesttoptext" text
  // position from the skin, takes the button faces from the image store (load the images
  // first), and starts hidden.
  DeleteDeviceInfo();
  virtual ~DeleteDeviceInfo();

  // Draws the panel when it is shown and the token is still true, taking the token; the
  // buttons are drawn, and take clicks, in states 3 and 5 only. The panel's font stays
  // selected in the dc.
  void Paint(wxDC& Dc, bool& bToken);

private:
  static bool ShowsButtons(int nState);
  wxString TextForState() const;
};
