/*
 * Supplies the delete mode's wording and the rule for when its tick and cross appear; the drawing
 * is left to InfoBoxPrompt, which gets the rule at construction and the wording as a callable at
 * each paint.
 */
#include "panels/DeleteDeviceInfo.h"

#include <wx/dc.h>

#include "toolkit/Translation.h"

DeleteDeviceInfo::DeleteDeviceInfo()
    : InfoBoxPrompt("deviceattributes", "walktesttoptext", ShowsButtons) {}

DeleteDeviceInfo::~DeleteDeviceInfo() = default;

// Static, so the base constructor can take it before this object exists.
bool DeleteDeviceInfo::ShowsButtons(int nState) {
  return nState == static_cast<int>(State::ConfirmAndStay) ||
         nState == static_cast<int>(State::ConfirmAndClose);
}

wxString DeleteDeviceInfo::TextForState() const {
  switch (GetState()) {
  case State::SelectDevice:
    return Translate("Select Device to Delete");
  case State::ConfirmAndStay:
  case State::ConfirmAndClose:
    return Translate("Are you sure?");
  case State::NotLearned:
    return Translate("Device Not Learned");
  default:
    // A state without a text of its own keeps the last one.
    return GetStateText();
  }
}

void DeleteDeviceInfo::Paint(wxDC& Dc, bool& bToken) {
  PaintPrompt(Dc, bToken, [this] { return TextForState(); });
}
