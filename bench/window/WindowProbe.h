#pragma once
// What the window benchmarks measure inside a program, the same way for the monitor and for
// the empty frame: an event filter that sees every paint of a top-level window, or of the
// child window that fills one and paints it (see PaintedWindow).
//
//   --first-paint      print "first-paint <CLOCK_MONOTONIC ns>" as soon as the first paint of
//                      a top-level window has been handled, then exit (so that whatever a
//                      program does after its first paint, such as a timer's next tick, is
//                      not counted)
//   --idle SECONDS     after a settling time (--settle SECONDS, default 5) count the paints
//                      of top-level windows and the process's CPU time for SECONDS, print
//                      "paints <n> cpu_ms <ms> wall_ms <ms>", then exit
//
// The options are taken out of the command line before the toolkit sees it; the rest goes
// to the program.  The probe ends the process with _Exit: only the figures matter.

#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

class WindowProbe : public wxEventFilter, public wxEvtHandler {
public:
  // Takes the probe's options out of argc/argv (argv keeps its program name).
  static void TakeOptions(int& argc, char** argv) {
    int nOut = 1;
    for (int i = 1; i < argc; i++) {
      if (std::strcmp(argv[i], "--first-paint") == 0) {
        Options().bFirstPaint = true;
      } else if (std::strcmp(argv[i], "--idle") == 0 && i + 1 < argc) {
        Options().dIdleSeconds = std::atof(argv[++i]);
      } else if (std::strcmp(argv[i], "--settle") == 0 && i + 1 < argc) {
        Options().dSettleSeconds = std::atof(argv[++i]);
      } else {
        argv[nOut++] = argv[i];
      }
    }
    argv[nOut] = nullptr;
    argc = nOut;
  }

  // Call from OnInit, before the windows are made.
  static void Install() {
    static WindowProbe Probe;
    wxEvtHandler::AddFilter(&Probe);
    if (Options().dIdleSeconds > 0.0)
      Probe.StartIdleMeasurement();
  }

  int FilterEvent(wxEvent& Event) override {
    auto* pWindow = Event.GetEventType() == wxEVT_PAINT ? PaintedWindow(Event) : nullptr;
    if (pWindow == nullptr)
      return Event_Skip;
    nPaints++;
    if (!Options().bFirstPaint || bInFirstPaint)
      return Event_Skip;
    // The window's own handlers paint it here, inside its paint; then the time is taken.
    bInFirstPaint = true;
    pWindow->GetEventHandler()->ProcessEvent(Event);
    std::printf("first-paint %lld\n", static_cast<long long>(ClockNs(CLOCK_MONOTONIC)));
    std::fflush(stdout);
    std::_Exit(0);
  }

private:
  // The window whose paint shows a top-level window: the window itself, or a child that fills
  // its client area and paints it.  The toolkit hands such a top-level window a paint of its
  // own under each of the child's, which shows nothing: it is not counted.
  static wxWindow* PaintedWindow(wxEvent& Event) {
    auto* pWindow = wxDynamicCast(Event.GetEventObject(), wxWindow);
    if (pWindow == nullptr)
      return nullptr;
    if (pWindow->IsTopLevel())
      return FillingChild(*pWindow) == nullptr ? pWindow : nullptr;
    wxWindow* pParent = pWindow->GetParent();
    return pParent != nullptr && pParent->IsTopLevel() && FillingChild(*pParent) == pWindow
               ? pWindow
               : nullptr;
  }
  static wxWindow* FillingChild(const wxWindow& TopLevel) {
    for (wxWindow* pChild : TopLevel.GetChildren())
      if (!pChild->IsTopLevel() && pChild->IsShown() && pChild->GetPosition() == wxPoint(0, 0) &&
          pChild->GetSize() == TopLevel.GetClientSize())
        return pChild;
    return nullptr;
  }

  struct Settings {
    bool bFirstPaint{false};
    double dIdleSeconds{0.0};
    double dSettleSeconds{5.0};
  };
  static Settings& Options() {
    static Settings s;
    return s;
  }

  static long long ClockNs(clockid_t Clock) {
    timespec t{};
    clock_gettime(Clock, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
  }

  void StartIdleMeasurement() {
    timer.SetOwner(this);
    Bind(wxEVT_TIMER, &WindowProbe::OnTimer, this);
    timer.StartOnce(static_cast<int>(Options().dSettleSeconds * 1000.0));
  }

  void OnTimer(wxTimerEvent&) {
    if (!bMeasuring) {
      bMeasuring = true;
      nPaintsAtStart = nPaints;
      nCpuAtStart = ClockNs(CLOCK_PROCESS_CPUTIME_ID);
      nWallAtStart = ClockNs(CLOCK_MONOTONIC);
      timer.StartOnce(static_cast<int>(Options().dIdleSeconds * 1000.0));
      return;
    }
    std::printf("paints %u cpu_ms %.3f wall_ms %.3f\n", nPaints - nPaintsAtStart,
                (ClockNs(CLOCK_PROCESS_CPUTIME_ID) - nCpuAtStart) / 1e6,
                (ClockNs(CLOCK_MONOTONIC) - nWallAtStart) / 1e6);
    std::fflush(stdout);
    std::_Exit(0);
  }

  wxTimer timer;
  bool bInFirstPaint{false};
  bool bMeasuring{false};
  unsigned nPaints{0};
  unsigned nPaintsAtStart{0};
  long long nCpuAtStart{0};
  long long nWallAtStart{0};
};
