// quillmar-layout: where the window program places what the scripts click on, as the program's
// own layout step has it, so that a skin or picture change moves the clicks with it.
//
//   quillmar-layout WIDTHxHEIGHT [LEARNT/SLOTS]
//
// Lays the main window out for a client area of WIDTH x HEIGHT, as a running panel with LEARNT
// of SLOTS devices learnt (default 0/32) shows it in the matrix view once everything has eased
// into place, and prints one line per place: its name, then left, top, width and height in
// the window's (or, for "dialog." names, the connection dialog's) coordinates.  The folder of
// the executable holds the settings and pictures it reads, as it does for the program; it
// needs a display, and reads (and may write) the user settings under HOME, so a script gives
// it a scratch one.  Exit status 2 for a wrong argument, 1 when the program's files do not
// load.

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/ExpanderInfo.h"
#include "app/UnitPainters.h"
#include "app/WindowLayout.h"
#include "app/WirelessMonitor.h"
#include "comms/DeviceTypeTable.h"
#include "lib/SettingsFile.h"
#include "panels/ConnectionHelper.h"
#include "panels/WalkTestTimer.h"
#include "toolkit/ImageStore.h"
#include "toolkit/Skin.h"

namespace {

void Print(const char* pszName, const wxRect& r) {
  std::printf("%s %d %d %d %d\n", pszName, r.x, r.y, r.width, r.height);
}

void Print(const char* pszName, const ConnectionHelperRect& r) {
  Print(pszName, wxRect(r.x, r.y, r.nWidth, r.nHeight));
}

// The window's layout for the client size, with the box splits and the side bar's overflow
// where they ease to.
WindowLayout SettledLayout(const WirelessMonitor& Window, const wxSize& Client, int nLearnt,
                           int nSlots) {
  WindowLayoutInput In = Window.LayoutInput(Client);
  In.bLive = true;
  const MatrixRowCounts Rows = CountMatrixRows(nLearnt, nSlots - nLearnt, 4);
  In.nLearntDeviceRows = Rows.nLearnt;
  In.nDeviceRows = Rows.nAll;
  // The places in the window's own coordinates.
  In.matrixOffset = wxPoint2DDouble(0.0, 0.0);
  for (int nRound = 0; nRound < 2; nRound++) {
    const WindowLayout L = LayOutWindow(In);
    In.devicesSplit = L.devicesSplitTarget;
    In.keyfobSplit = L.keyfobSplitTarget;
    In.sideBarOverflow = L.sideBarOverflowTarget;
  }
  return LayOutWindow(In);
}

void PrintWindow(WirelessMonitor& Window, const wxSize& Client, int nLearnt, int nSlots) {
  const WindowLayout L = SettledLayout(Window, Client, nLearnt, nSlots);
  Print("sidebar", L.sideBar);
  static const char* const apszButtons[WindowLayout::ToolbarButtons] = {
      "button.matrix", "button.network", "button.attributes", "button.connect",
      "button.learn",  "button.delete",  "button.walktest",   "button.3d",
      "button.help",   "button.confirm", "button.cancel"};
  for (int i = 0; i < WindowLayout::ToolbarButtons; i++)
    Print(apszButtons[i], L.toolbar[i]);
  Print("loggingtrigger", L.loggingTrigger);
  Print("panelplace", L.panelPlace);
  Print("devicesbox", L.devicesBox);
  Print("freedevicesbox", L.freeDevicesBox);
  Print("drawingarea", L.drawingArea);

  // The expander's picture, under the information box, where the box's own paint puts it.
  Window.GetExpanderInfo().SetRect(L.panelPlace);
  wxBitmap Canvas(std::max(Client.GetWidth(), 1), std::max(Client.GetHeight(), 1));
  wxMemoryDC Dc(Canvas);
  bool bToken = false;
  Window.GetExpanderInfo().Paint(Dc, bToken);
  Dc.SelectObject(wxNullBitmap);
  Print("expander", Window.GetExpanderInfo().GetButton().GetRect());

  // The first learnt device's picture in the matrix.
  const wxPoint2DDouble& First = L.matrixPlaces[0][0];
  Print("unit.first", wxRect(wxPoint(static_cast<int>(First.m_x), static_cast<int>(First.m_y)),
                             GetUnitDrawingStyle().matrixSlotSize));
}

void PrintDialog(WirelessMonitor& Window) {
  // Made and not shown: its places are filled when it is built.
  std::unique_ptr<ConnectionHelper> pDialog(new ConnectionHelper(&Window));
  Print("dialog.inside", wxRect(wxPoint(0, 0), pDialog->GetSize()));
  Print("dialog.connect", ConnectionHelperRects[ConnectionRectConnect]);
  Print("dialog.cancel", ConnectionHelperRects[ConnectionRectCancel]);
  Print("dialog.language", ConnectionHelperRects[ConnectionRectLanguage]);
  Print("dialog.demo", ConnectionHelperRects[ConnectionRectDemo]);
}

// What start-up loads before it makes the main window.
bool LoadTheProgramsFiles() {
  SetApplicationDirectory(GetExecutableDirectory());
  wxImage::AddHandler(new wxPNGHandler);
  SkinSettings();
  DeviceTypeTable::Load();
  if (!LoadAllImages())
    return false;
  WirelessDevice::InitDrawingStyle();
  LoadWalkTestSegmentSettings();
  return true;
}

int Report(const wxSize& Client, int nLearnt, int nSlots) {
  if (!LoadTheProgramsFiles()) {
    std::fprintf(stderr, "quillmar-layout: the program's pictures did not load\n");
    return 1;
  }
  // No connection on its command line: the window is only laid out.
  wxChar szProgram[] = wxT("quillmar-monitor");
  wxChar* apArgs[] = {szProgram, nullptr};
  WirelessMonitor* pWindow = new WirelessMonitor(1, apArgs);
  PrintWindow(*pWindow, Client, nLearnt, nSlots);
  PrintDialog(*pWindow);
  delete pWindow;
  ResetImageStore();
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  int nWidth = 0, nHeight = 0, nLearnt = 0, nSlots = 32;
  const bool bSize = argc >= 2 && std::sscanf(argv[1], "%dx%d", &nWidth, &nHeight) == 2 &&
                     nWidth > 0 && nHeight > 0;
  const bool bUnits = argc < 3 || (std::sscanf(argv[2], "%d/%d", &nLearnt, &nSlots) == 2 &&
                                   nLearnt >= 0 && nSlots >= nLearnt && nSlots <= 32);
  if (!bSize || !bUnits || argc > 3) {
    std::fprintf(stderr, "usage: quillmar-layout WIDTHxHEIGHT [LEARNT/SLOTS]\n");
    return 2;
  }
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "quillmar-layout: the window toolkit did not start (no display?)\n");
    return 1;
  }
  const int nResult = Report(wxSize(nWidth, nHeight), nLearnt, nSlots);
  // Out before anything at exit can end the process without flushing a pipe (the leak
  // checker of a sanitizer build reports the toolkit's libraries and exits on its own).
  std::fflush(stdout);
  wxEntryCleanup();
  return nResult;
}
