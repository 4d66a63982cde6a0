// The yardstick of the window benchmarks: an empty wxWidgets frame of the monitor's size,
// measured by the same probe as the monitor.
//   --timers   also run two repeating timers that do nothing, at the rates of the monitor's
//              main tick (50 ms) and flash timer (200 ms): the cost of the wake-ups alone.

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <cstring>

#include "WindowProbe.h"

class EmptyFrameApp : public wxApp {
public:
  bool OnInit() override {
    WindowProbe::Install();
    auto* pFrame =
        new wxFrame(nullptr, wxID_ANY, "Empty frame", wxDefaultPosition, wxSize(1024, 768));
    pFrame->Show(true);
    SetTopWindow(pFrame);
    if (bTimers) {
      pFrame->Bind(wxEVT_TIMER, [](wxTimerEvent&) {});
      tickTimer.SetOwner(pFrame);
      flashTimer.SetOwner(pFrame);
      tickTimer.Start(50, wxTIMER_CONTINUOUS);
      flashTimer.Start(200, wxTIMER_CONTINUOUS);
    }
    return true;
  }

  static inline bool bTimers = false;

private:
  wxTimer tickTimer;
  wxTimer flashTimer;
};

wxIMPLEMENT_APP_NO_MAIN(EmptyFrameApp);

int main(int argc, char** argv) {
  WindowProbe::TakeOptions(argc, argv);
  int nOut = 1;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--timers") == 0)
      EmptyFrameApp::bTimers = true;
    else
      argv[nOut++] = argv[i];
  }
  argv[nOut] = nullptr;
  argc = nOut;
  return wxEntry(argc, argv);
}
