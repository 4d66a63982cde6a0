#include "panels/DeleteDeviceInfo.h"

#include <wx/dc.h>

#include "toolkit/Translation.h"

DeleteDeviceInfo::DeleteDeviceInfo()
    : InfoBoxPrompt("deviceattributes", "walktesttoptext", ShowsButtons) {}

DeleteDeviceInfo::~DeleteDeviceInfo() = default;

bool DeleteDeviceInfo::ShowsButtons(int nState) {
  return nState == StateConfirmAndStay || nState == StateConfirmAndClose;
}

wxString DeleteDeviceInfo::TextForState() const {
  switch (state.GetState()) {
  case StateSelectDevice:
    return Translate("Select Device to Delete");
  case StateConfirmAndStay:
  case StateConfirmAndClose:
    return Translate("Are you sure?");
  case StateNotLearned:
    return Translate("Device Not Learned");
  default:
    // A state without a text of its own keeps the last one.
    return GetStateText();
  }
}

void DeleteDeviceInfo::Paint(wxDC& Dc, bool& bToken) {
  PaintPrompt(Dc, bToken, [this] { return TextForState(); });
}
