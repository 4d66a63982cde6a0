// The monitor itself, start-up and all, with the window benchmarks' probe installed first.

#include "WindowProbe.h"
#include "app/WirelessMonitorApp.h"

class MonitorProbeApp : public WirelessMonitorApp {
public:
  bool OnInit() override {
    WindowProbe::Install();
    return WirelessMonitorApp::OnInit();
  }
};

wxIMPLEMENT_APP_NO_MAIN(MonitorProbeApp);

int main(int argc, char** argv) {
  WindowProbe::TakeOptions(argc, argv);
  return wxEntry(argc, argv);
}
