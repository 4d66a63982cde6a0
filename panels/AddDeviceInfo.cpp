#include "panels/AddDeviceInfo.h"

#include <wx/dc.h>

#include "toolkit/Translation.h"

AddDeviceInfo::AddDeviceInfo() : InfoBoxPrompt("infobox", "infoboxtoptext", ShowsButtons) {}

AddDeviceInfo::~AddDeviceInfo() = default;

bool AddDeviceInfo::ShowsButtons(int /*nState*/) {
  return false;
}

wxString AddDeviceInfo::TextForState() const {
  switch (GetState()) {
  case State::SelectDevice:
    return Translate("Select Device to Learn");
  case State::Learning:
    return TranslateWithNumbers("Learning: %us left", {nSecondsLeft});
  case State::DeviceLearned:
    return Translate("Device Already Learned");
  case State::KeyfobLearned:
    return Translate("Keyfob already learned");
  case State::AlreadyLearning:
    return Translate("Already Learning");
  default:
    // A state without a text of its own keeps the last one.
    return GetStateText();
  }
}

void AddDeviceInfo::Paint(wxDC& Dc, bool& bToken) {
  // This panel leaves no font selected in the dc.
  if (PaintPrompt(Dc, bToken, [this] { return TextForState(); }))
    Dc.SetFont(wxNullFont);
}
