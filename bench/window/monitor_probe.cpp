// The monitor itself, start-up and all, with the window benchmarks' probe installed first.
//
//   --untuned    start without the start-up heap tuning, so that the memory benchmark can tell
//                what the tuning keeps once start-up is over

#include "WindowProbe.h"
#include "app/WirelessMonitorApp.h"
#include "app/WirelessMonitorAppStartup.h"

#include <cstring>

namespace {
bool g_bUntuned = false;
}

class MonitorProbeApp : public WirelessMonitorApp {
public:
  bool OnInit() override {
    WindowProbe::Install();
    if (g_bUntuned)
      return StartWirelessMonitor(argc, argv, nullptr);
    return WirelessMonitorApp::OnInit();
  }
};

wxIMPLEMENT_APP_NO_MAIN(MonitorProbeApp);

int main(int argc, char** argv) {
  int nOut = 1;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--untuned") == 0)
      g_bUntuned = true;
    else
      argv[nOut++] = argv[i];
  }
  argv[nOut] = nullptr;
  WindowProbe::TakeOptions(nOut, argv);
  return wxEntry(nOut, argv);
}
