// The program's entry point.

#include "app/WirelessMonitorApp.h"

wxIMPLEMENT_APP(WirelessMonitorApp);
