// The yardstick of the window benchmarks: an empty wxWidgets frame of the monitor's size,
// measured by the same probe as the monitor.

#include <wx/app.h>
#include <wx/frame.h>

#include "WindowProbe.h"

class EmptyFrameApp : public wxApp {
public:
  bool OnInit() override {
    WindowProbe::Install();
    auto* pFrame = new wxFrame(nullptr, wxID_ANY, "Empty frame", wxDefaultPosition,
                               wxSize(1024, 768));
    pFrame->Show(true);
    SetTopWindow(pFrame);
    return true;
  }
};

wxIMPLEMENT_APP_NO_MAIN(EmptyFrameApp);

int main(int argc, char** argv) {
  WindowProbe::TakeOptions(argc, argv);
  return wxEntry(argc, argv);
}
