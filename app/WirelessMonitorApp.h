#pragma once
// The application object: the program's entry into the toolkit.

#include <wx/app.h>

class WirelessMonitorApp : public wxApp {
public:
  bool OnInit() override;
  int OnExit() override;
};
