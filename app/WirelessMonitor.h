#pragma once
// WirelessMonitor: the program's one top-level window and the owner of everything that makes
// up a running system: the comms engine, the remote-control input, the network layout, the two
// timers, the units and their drawing instances, the information panels, the link matrix, the
// cameras, the toolbar state and the gestures table.
//
// Nothing paints outside OnPaint.  An operation that changes what is shown raises one of three
// flags: bFullRedraw (the cached background layer must be rebuilt), bRefresh (repaint over the
// cache) or bLayoutDirty (run the network fan-out again).  The main timer turns them into at
// most one repaint request per tick; the paint clears them.  Where things go is settled before
// the paint: the layout step (UpdateLayout, at a size event and at a tick that asks for a full
// redraw) places every rectangle into the one WindowLayout the window holds, and the paint, the
// mouse handling and the toolbar only read it.
//
// The class is spread over several files by area; each area keeps its declarations in its own
// bannered section below:
//   WirelessMonitor.cpp          construction, event table, teardown, the small interface
//                                operations
//   WirelessMonitorTimers.cpp    the main timer, the flash timer and what they call
//   WirelessMonitorComms.cpp     comms events
//   WirelessMonitorCommands.cpp  commands, modes, toolbar actions, panel messages
//   WirelessMonitorScript.cpp    script commands and gestures
//   WirelessMonitorWindow.cpp    window state, dated recording, help
//   WirelessMonitorViews.cpp     views, cameras, mouse input
//   WirelessMonitorLayout.cpp    the layout step (LayOutWindow, app/WindowLayout.h)
//   WirelessMonitorPaint.cpp     painting, which only reads what the layout step left
//
// The information panels are built on the heap by the constructor and held by reference, so
// this header needs none of their declarations; the destructor deletes them.
//
// Everything runs on the GUI thread; the comms and remote-control callbacks arrive from inside
// the main-timer tick or from the window's own calls into the engine.

#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/font.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>
#include <wx/graphics.h>
#include <wx/string.h>
#include <wx/timer.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "app/DrawingInstance.h"
#include "app/NetworkLayout.h"
#include "app/Toolbar.h"
#include "app/WindowLayout.h"
#include "app/WirelessUnit.h"
#include "comms/CommsEngine.h"
#include "comms/CommsReceiver.h"
#include "comms/LinkMatrix.h"
#include "comms/PanelInfo.h"
#include "comms/RemoteControl.h"
#include "lib/DataList.h"
#include "lib/DateTime.h"
#include "lib/Hash.h"
#include "lib/Matrix.h"
#include "lib/strsup.h"
#include "toolkit/BaseControl.h"
#include "toolkit/Event.h"
#include "toolkit/Messages.h"
#include "toolkit/TextControls.h"

class AddDeviceInfo;
class BroadcastProgressBox;
class DeleteDeviceInfo;
class DeviceAttributes;
class ExpanderInfo;
class ExpanderSelector;
class InputWatch;
class SignalSecurityView;
class WalkTestTimer;
class wxDC;
class wxMemoryDC;

// Gesture name -> command list (AString values owned by the table); keys ignore letter case.
typedef AStringHash GestureTable;

class WirelessMonitor : public wxFrame,
                        public IBaseControl,
                        public CommsReceiver,
                        public RemoteControlReceiver,
                        public NetworkLayoutOwner {
public:
  typedef Event<IBaseControl, wxPoint const&> PointEvent;

  static constexpr int DeviceUnitCount = 48; // 0-31 devices 1-32, 32-47 keyfobs 49-64
  static constexpr int MatrixRows = WindowLayout::MatrixRows;
  static constexpr int MatrixColumns = WindowLayout::MatrixColumns;
  static constexpr int CameraCount = 6;
  static constexpr int WorkingCamera = 5;
  // The zoom of the 3D and building views, as the mouse wheel keeps it and as it is read back.
  static constexpr double MinZoom = 0.1;
  static constexpr double MaxZoom = 10.0;

  // argv as the toolkit's application holds it (element 0 is the program).
  WirelessMonitor(int argc, wxChar** argv);

private:
  // The construction steps, in their order.
  // The frame at the saved rectangle fitted onto the screens, and the canvas that fills it.
  void CreateFrame();
  // The canvas takes the window's paints, pointer and keys.  The toolkit hands a top-level
  // window's paint the whole client area whatever part was asked for; a child window gets the
  // part, so a small change repaints only itself.
  void CreateCanvas();
  // uri from the first argument that is not empty once unquoted.
  void TakeUriFromCommandLine(int argc, wxChar** argv);
  // The timer rate, the flash interval, the animation factor and the screensaver settings.
  void ReadSettings();
  // The link matrix cleared, with its signal cells as "rssi" says; the units numbered.
  void SetUpUnits();
  // uri from the user settings, else the global ones, while the command line gave none.
  void TakeStoredUri();
  void LoadCustomerLogo();
  // The cameras with their saved angles and zoom, and the screensaver's spin per tick.
  void SetUpCameras();
  // The easing rates raised to the animation factor.
  void SetUpAnimationRates();
  // The saved view and 3D choice, shown at once without a blend.
  void RestoreView();
  // The panels' subscriptions to the window's point and flash events, and their action values.
  void WirePanels();
  // Hidden until a playback script shows it.
  void SetUpScriptButton();
  // The expander's and the 32 devices' instances (a unit without a record gets none).
  void CreateUnitInstances();

public:
  ~WirelessMonitor() override;

  WirelessMonitor(const WirelessMonitor&) = delete;
  WirelessMonitor& operator=(const WirelessMonitor&) = delete;

  // ==== Construction, interfaces and small operations (WirelessMonitor.cpp) ====
  // Sets bFullRedraw.
  void RequestRepaint() override;
  void Notify() override {}
  // Removes every instance of the unit (walks the list without skipping).
  virtual void RemoveUnitInstances(WirelessUnit* pUnit);
  // 0 the expander, 1-32 devices, 49-64 keyfobs (extended panel only); else null.
  WirelessUnit* GetUnit(int n) override;
  ADataList& GetInstances() override;
  void OnOrientation(double azimuth, double pitch, double roll) override;
  // The newest record of GetUnit(n), or null. Serves the comms engine and the network layout.
  UnitStatus* GetNewestStatus(unsigned nUnit) override;
  UnitStatus* GetNewestStatus(int n) override;
  void OnTReply(CommsEngine* pEngine) override;
  void OnWalkTestReply(CommsEngine* pEngine) override;
  void OnDeviceListChanged(CommsEngine* pEngine) override;
  void OnExpanderSelected(CommsEngine* pEngine, unsigned nExpander) override;
  void OnReadyChanged(CommsEngine* pEngine, bool bSettingUp) override;
  // A connect that went on in the background: made, the window enters the connected state;
  // failed, the connect-failure box says why.
  void OnConnectFinished(CommsEngine* pEngine, bool bMade) override;
  // Learn and Delete shown unless locked or extended; Device Attributes when not extended.
  void ShowDeviceCommands();
  // The device-commands lock and the toolbar of a closed connection.
  void ShowDisconnectedToolbar();
  bool NoInstanceAwaitsReply() const;
  // Event callback for every panel, the script button and each drawing instance; the context
  // is the window.
  static void OnPanelMessageForwarder(IBaseControl* pOwner, AMessageType const& Message,
                                      void* pContext);
  void OnEraseBackground(wxEraseEvent& Event);
  void OnKeyDown(wxKeyEvent& Event);
  void OnKeyUp(wxKeyEvent& Event);
  // A repaint of the window, or of a part of it, is a repaint of the canvas that shows it.
  void Refresh(bool bEraseBackground = true, const wxRect* pRect = nullptr) override;
  void Update() override;
  // The child window that the window paints on and takes its input through.
  wxWindow* GetCanvas() const { return pCanvas; }

private:
  // Sets a toolbar button's image; raises bFullRedraw when it changes.
  void SetToolbarImage(ToolbarButton Button, int nImage);

public:
  // ==== end of Construction ====

  // ==== Main loop (WirelessMonitorTimers.cpp) ====
  void StartTimers();
  void OnMainTimer(wxTimerEvent& Event);

private:
  // The steps of one main tick, in their order.  The tick's two findings are passed along by
  // reference: bEased (an eased value moved, so the window cannot rest yet) and bChanged
  // (something shown moved, so the window is repainted over its cache).
  // A single shot that ended a rest takes the timers back up on their beats.
  void ResumeBeat();
  void PollSockets();
  // The screensaver starts after nScreensaverTimeout ms without mouse activity and ends at the
  // first tick after some.
  void CheckScreensaver();
  // The engine's tick, then the disconnected picture when a playback closed itself.
  void TickEngine();
  void PollRemoteControl();
  // Runs the network fan-out when bLayoutDirty asks for it, unless it reads just what a run
  // that changed nothing read; true when the run added or removed an instance or hung one
  // below another parent.
  bool LayoutNetwork(const wxRect& Area);
  // Each instance of the list, in order, with the instance it hangs below in the fan-out.
  struct FanOutLink {
    const WirelessDeviceDrawingInstance* pInstance;
    const WirelessDeviceDrawingInstance* pParent;
    bool operator==(const FanOutLink& Other) const {
      return pInstance == Other.pInstance && pParent == Other.pParent;
    }
    bool operator!=(const FanOutLink& Other) const { return !(*this == Other); }
  };
  std::vector<FanOutLink> FanOutLinks() const;
  // The working camera follows the target camera, or spins while the screensaver runs; true
  // when its screen centre has not yet reached the target camera's, which the drawing-area
  // layout centres.
  bool AnimateCamera(bool& bEased);
  void FollowTargetCamera(bool& bEased);
  // bCameraMoving while the working camera turns; the camera settings are saved once a turn
  // has come to rest, never during a mouse rotation.
  void SettleCamera();
  // The working camera turned by spinRates from where it stood before this tick's follow.
  void SpinScreensaver(const AVector3& SavedAngles, double dSavedPerspective, double dSavedScale);
  // A full redraw for a new panel layout; the box splits and the matrix scale eased.  True when
  // a split moved by a whole pixel or the scale moved.
  bool EaseMatrix(bool& bEased);
  // The view blend weights eased; true when the settled view changed.
  bool BlendViews(bool& bEased);
  // The instances sorted into drawing order and projected through the working camera; a list
  // in order with the same keys is not sorted again, and a settled instance in an unchanged
  // frame keeps its place.  An instance that a newer record alone made dirty is painted again
  // at once: when it shows what it showed it asks for nothing, when only its picture changed
  // it adds its place to changedUnitsArea.
  void ProjectInstances(bool& bChanged);
  // Whether the units show their signal strengths.
  bool ShowsRssi();
  // The side bar's overflow and scroll eased; a full redraw when either moves by a whole pixel.
  void AnimateSideBar(bool& bEased);
  // The lit segments of the receive and transmit meters; bMetersChanged when they change.
  void UpdateMeters();
  // bLive: the engine is connected or plays a file back.
  void UpdateWalkTestAndBroadcast(bool bLive);
  // The recording caption blinks in steps of 500 ms.
  void BlinkRecordingCaption(bool& bChanged);
  // At most one repaint request, a full redraw or a refresh over the cache, counted for the
  // statistics; the banner's time-out is tested on the way and repainted by the next tick.
  void DecideRepaint(bool bChanged);
  void ExpireBanner();
  // Every 5 s the repaint counts, written to the diagnostics while bLive, start again.
  void ReportStatistics(bool bLive);
  // The user settings written once due, and storage failures told on the banner.
  void WriteSettings();

public:
  void OnFlashTimer(wxTimerEvent& Event);

private:
  int GetPanelMask() const;

public:
  // The cameras centred on the layout's drawing area, and the matrix cells' units placed where
  // the layout puts them around the working camera's centre.
  void LayoutDrawingArea();

private:
  void CentreCameras(const wxRect& Area);

  // The number of the frame the instances are projected in this tick: a new one whenever the
  // working camera, the view blend or the animation rate differs from the last tick's.
  unsigned ProjectionFrame();

public:
  void SortInstances();
  // The bubble-sort key of two neighbours: positive when a must come after b.
  static int DrawOrderKey(const WirelessDeviceDrawingInstance& a,
                          const WirelessDeviceDrawingInstance& b);

private:
  // What DrawOrderKey reads of one instance.
  struct DrawOrderInput {
    const WirelessDeviceDrawingInstance* pInstance{nullptr};
    double dDepth{0.0};
    int nUnitIndex{0};
    bool bDragged{false};
    bool bExpanded{false};
    bool bHighlighted{false};
    bool operator==(const DrawOrderInput& Other) const;
  };
  // The list as the sort reads it: the instances in order, with their keys.
  static DrawOrderInput ReadDrawOrderOf(const WirelessDeviceDrawingInstance* pInstance);
  void ReadDrawOrder(std::vector<DrawOrderInput>& Inputs) const;
  // Whether the list reads as sortedOrder, read an instance at a time up to the first that
  // differs.
  bool ReadsAsSorted() const;
  // The list as the last sort left it in order, when it did; empty when it did not.  A list
  // that reads the same needs no sort.
  std::vector<DrawOrderInput> sortedOrder;
  std::vector<DrawOrderInput> drawOrderScratch;
  // The input of the last network fan-out, and whether that run left it as it found it.
  NetworkLayout::Input settledNetworkInput;
  NetworkLayout::Input networkInputScratch;
  bool bNetworkLayoutSettled{false};
  // The camera, view blend and rate of the last projection, and its frame number.
  AProjection3D projectedCamera;
  ViewBlend projectedBlend;
  double dProjectedRate{-1.0};
  unsigned nProjectionFrame{0};

public:
  // Resting: once a tick finds that no later tick could change anything (nothing moves,
  // flashes, blinks or waits to be painted, and an open channel's engine has nothing to do
  // until a time it names), both timers stop.  Any event from outside, bytes on a channel, or
  // the next timed change (screensaver, banner time-out, settings write, the engine's next
  // work, a meter's next step, the repaint counts), starts them again on the beats they would
  // have kept, so every tick that could change something still comes when it would have.
  class RestWaker;
  bool IsAtRest(bool bTickChanged) const;

private:
  // The same, with the descriptors a rest would wait on (WaitableInput) when it answers true.
  bool IsAtRest(bool bTickChanged, std::vector<int>& Descriptors) const;
  // Whether a repaint the ticks asked for is still to come (of all, a part or the meters).
  bool IsPaintAsked() const { return bFullRedraw || bRefresh || bMetersChanged; }
  // The descriptors whose bytes would end a rest (the sockets' and the engine channel's); false
  // when what can bring data in can't be waited for that way, or a connected engine's next
  // tick has work.
  bool WaitableInput(uint32_t nNow, std::vector<int>& Descriptors) const;
  // The time from nNow to the next change that time alone brings; false when there is none.
  bool NextTimedChange(uint32_t nNow, uint32_t& nInMs) const;
  // Rests from tick nNow, waiting on Descriptors as well as on the next timed change.
  void Rest(uint32_t nNow, std::vector<int> Descriptors);
  void EndRest();
  // After a paint: wakes a resting window it left something to do, or rests one that only
  // waited for it.
  void FollowPaint();
  void ResumeFlashTimer(uint32_t nNow);

public:
  // ==== end of Main loop ====

  // ==== Comms events (WirelessMonitorComms.cpp) ====
  enum ReplyKind { ModeReply = 0, AttributesReply = 1 };
  bool OnStatus(CommsEngine* pEngine, UnitStatus* pStatus) override;

private:
  // The steps of OnStatus.
  // Every other keyfob in the device slots that is still active gets an idle record.
  void EndOtherKeyfobActivity(const UnitStatus* pStatus);
  // The walk-test button, the device-commands lock, the view's commands, the expander's LEDs
  // and numbers, and the broadcast progress from a system record.
  void ApplySystemRecord(const UnitStatus* pStatus, const UnitStatus* pPrevious);
  // A change of the lock ends every device command under way.
  void FollowCommandLock(const UnitStatus* pStatus);
  void ShowExpanderState(const UnitStatus* pStatus);
  // The radio LED: a learnt device whose poll is overdue.
  void ShowOverduePolls();
  // The record's device answered: its instances wait no more, and an attribute broadcast
  // whose every answer has come ends.
  void EndReplyWait(const UnitStatus* pStatus);

public:
  void OnPlaybackEnded(CommsEngine* pEngine) override;
  void OnConnectionLost(CommsEngine* pEngine) override;
  void OnModeReply(CommsEngine* pEngine, unsigned nUnit) override;
  void OnAttributesReply(CommsEngine* pEngine, unsigned nUnit) override;
  void OnPanelInfo(CommsEngine* pEngine, const PanelInfo* pInfo) override;

private:
  void ApplyUnitReply(unsigned nUnit, ReplyKind nKind);
  void ClearModel();
  // Once per timer tick: a recording that could not be started or stopped at a failed write,
  // and user settings that could not be written, are told on the banner, each once.
  void TellStorageFailures();

public:
  // Counts the units (CountUnits), eases the box splits toward the counts' targets in the
  // matrix areas as they are laid out now, and places the units in the drawing area.
  void RecountUnits();

private:
  // The matrix view's cells, counts and rows: learnt units first, then the free slots; nothing
  // while no connection or playback runs.
  void CountUnits();
  // One part of the matrix: the primary instances of devices[nFirst] to devices[nEnd - 1],
  // learnt ones first, nColumns to a row from column nFirstColumn; answers its rows and sets
  // nLearnt to the learnt units placed.
  MatrixRowCounts CountMatrixPart(int nFirst, int nEnd, int nFirstColumn, int nColumns,
                                  int& nLearnt);

public:
  // Shows the lost-connection error box; null (the default) shows a modal message dialog.
  // Tests set their own so that nothing waits on a modal loop.
  typedef void (*ErrorBoxFunction)(wxWindow* pParent, const wxString& Text,
                                   const wxString& Caption);
  static void SetErrorBoxFunction(ErrorBoxFunction pFunction);

private:
  static ErrorBoxFunction pShowConnectionLostBox;

public:
  // The first primary instance of the unit in list order, or null.
  WirelessDeviceDrawingInstance* PrimaryInstanceOf(const WirelessUnit* pUnit);

public:
  // ==== end of Comms events ====

  // ==== Commands and modes (WirelessMonitorCommands.cpp) ====
  void SetMode(FrameMode nMode);
  void OnPanelMessage(IBaseControl* pOwner, AMessageType const& Message);

private:
  // Sends the settings of the listed instance that is pOwner; nothing for any other owner.
  void SendSettingsOfOwner(IBaseControl* pOwner);
  // The delete panel moves on, and the delete candidate's device or keyfob is deleted.
  void ConfirmDelete();

  void DisableDeviceCommands();
  // The device commands of the toolbar for the view shown, whichever way the view changed:
  // the matrix view shows them (ShowDeviceCommands), the other views hide them
  // (DisableDeviceCommands) and end a learn, delete or attribute mode whose button goes.
  // SetView applies it while connected or playing back; a disconnected window shows none.
  void ShowViewCommands();
  void CloseDeviceBoxes();
  void ClearSelection();

public:
  // False after the connect-failure box.  True when connected or playing, and while a
  // connection is still being made (the information line says so); the window enters the
  // connected state only once it has been made.  A connect still being made is given up first.
  bool Connect(const AString& Uri);
  void Disconnect();

private:
  // What a connection, or a playback, that has been made starts with: the rules, the toolbar
  // of a connected window, the recording's caption and a fresh matrix.
  void EnterConnectedState();
  // The connect-failure box for Uri, with the reason the engine gave.
  void ShowConnectFailure(const AString& Uri);
  void ShowConnectionDialog();

public:
  void ConnectAtStartup();
  void StartLearn(unsigned nUnitIndex);

private:
  // The walk-test panel's tick: the walk test asked for with the "walktesttime" setting, or
  // refused on the banner when the connection takes no command.
  void ConfirmWalkTest();
  void ApplyAttributes(int nValue, bool bBroadcast);
  void SendDeviceSettings(WirelessDeviceDrawingInstance* pInstance);

public:
  void SelectExpander(unsigned nIndex);
  void UpdateWalkTest(unsigned nTime, uint32_t nRemaining);
  WirelessDeviceDrawingInstance* FindInstanceAt(const wxPoint& Point);
  WirelessDeviceDrawingInstance* CreateInstance(WirelessUnit* pUnit, bool bPrimary) override;
  void RemoveInstance(WirelessDeviceDrawingInstance* pInstance) override;
  // The action of a toolbar button released where it was pressed.
  void RunToolbarAction(ToolbarButton nButton);

private:
  // The toolbar's learn, delete and walk-test buttons.
  void ToggleLearnMode();
  void ToggleDeleteMode();
  // Hidden -> asks to confirm -> hidden; a running walk test is ended.  The mode toggles.
  void StepWalkTest();

public:
  // The banner: text, kind (1 warning, 2 error, else information), time-out in ms (0 never).
  void SetBanner(const wxString& Text, int nKind, unsigned nTimeout);

private:
  // Whether the engine has a connection open or plays a file back.
  bool IsConnectedOrPlaying() const;
  // Whether the units, their links and the side-bar panels are drawn: while connected or
  // playing back, and after a playback ended, on the picture it ended with.
  bool ShowsUnits() const;

  // When set, these run in place of the modal connection dialog (answering its result) and of
  // the modal connect-failure box; null runs the real ones.  For tests and scripted runs.
  static int (*pRunConnectionDialog)(class ConnectionHelper& Dialog);
  static void (*pShowErrorBox)(const wxString& Text, const wxString& Caption);

  // The modal error box with the caption "Error" (or pShowErrorBox when set).
  void ShowErrorBox(const wxString& Text);
  // A playback whose last line the engine's own tick read closes without a report: the window
  // then ends it as it does when the end is reported.  Called by the main timer after the
  // engine's tick.
  void FollowEngineStop();
  // The model back to the fresh panel of a disconnected window.
  void ClearPanelModel();
  // The next connection's picture starts from the fresh panel, not from a playback's last one.
  void ForgetPlaybackPicture();

public:
  // The end of a playback: the engine closes and the toolbar is a disconnected window's, but
  // the units stay as the playback left them, with "Playback finished" on the information
  // line, until the user connects again.
  void EndPlayback();
  // What ends a connection or a playback alike: the recording, the mode, the meters and panels
  // of a live window, and its toolbar.
  void LeaveConnectedState();
  // The banner's word that a playback came to the end of its file (and so closed).
  void TellPlaybackFinished();
  // ==== end of Commands and modes ====

  // ==== Script and gestures (WirelessMonitorScript.cpp) ====
  int OnScriptCommand(CommsEngine* pEngine, const AString& Line) override;
  void OnButton(const AString& Name) override { OnGesture(Name); }
  void OnGesture(const AString& Name);
  void OnTilt(const TiltReading& Tilt) override;
  // Fills gestures from the gestures file.  Only a regular file is read; past MaxGestures
  // gestures, and for a line longer than MaxGestureLineLength or of more than
  // MaxGestureCommands commands, the file is said to be wrong and the rest (or the line) left
  // out, so that no file can hold start-up or a button press.
  void LoadGestures(const char* pszFileName);
  static constexpr int MaxGestures = 1000;
  static constexpr int MaxGestureLineLength = 4096;
  static constexpr int MaxGestureCommands = 16;
  // ==== end of Script and gestures ====

  // ==== Window state and recording (WirelessMonitorWindow.cpp) ====
  void RestoreWindowState();

private:
  void SaveWindowState();

public:
  // The saved or default rectangle; reads only the settings, so the constructor may ask it
  // before the members exist.
  static wxRect GetDefaultWindowRect();

private:
  // The saved or default rectangle fitted onto the displays' work areas as they are now
  // (FitWindowRect): where the window opens, and where it returns from full screen. The
  // settings keep the saved values.
  static wxRect GetPlacedWindowRect();
  // Maximises the window when RestoreWindowState left that to be done, and marks the saved
  // state restored.
  void ApplyPendingMaximize();
  // The window has been placed on the screen: a maximise that waited for it follows.
  void MarkPlaced();
  // Opens the error boxes held until the window was placed.
  void ShowHeldErrorBoxes();
  // Marks the window placed once it is shown at the size it asked for.
  void MarkPlacedAtRequestedSize();
  void OnMaximize(wxMaximizeEvent& Event);

public:
  void OnMove(wxMoveEvent& Event);
  void OnSize(wxSizeEvent& Event);
  void OnShow(wxShowEvent& Event);
  void StartSystemRecording();

private:
  bool OpenHelp();
  // The help document's "file://" address under the current directory (the application
  // directory once start-up has run), its characters escaped as an address needs them.
  static wxString GetHelpAddress();

  // When set, this runs in place of the default browser with the help address and answers
  // whether a viewer took it; null starts the browser.  For tests.
  static bool (*pLaunchHelp)(const wxString& Address);

public:
  // ==== end of Window state and recording ====

  // ==== Views and mouse (WirelessMonitorViews.cpp) ====
  // The view numbered as the "view" setting and the script's "view" line number them; a number
  // that names no view is ignored.
  void SetView(unsigned nNewView);
  void SetView(WindowView NewView);
  // The camera of a view, flat (0 matrix, 1 network, 2 building).
  static int ViewCamera(WindowView View);
  void Set3DView(bool bOn);
  void SaveCameraSettings();
  void UpdatePointer(const wxPoint& Point);
  void OnLeftDown(wxMouseEvent& Event);
  void OnLeftUp(wxMouseEvent& Event);
  void OnLeftDClick(wxMouseEvent& Event);
  void OnRightDown(wxMouseEvent& Event);

private:
  void OnRightUp(wxMouseEvent& Event);

public:
  void OnMotion(wxMouseEvent& Event);
  void OnMouseWheel(wxMouseEvent& Event);

private:
  // The pointer left the window: nothing in it stays hovered, unless a press goes on.
  void OnLeaveWindow(wxMouseEvent& Event);
  // The pointer (re)entered the window: the hover follows its new place.
  void OnEnterWindow(wxMouseEvent& Event);
  // A press, drag or camera turn holds the mouse: the hover stays as it is.
  bool IsMouseHeld() const;
  // The pointer position and the time of the last mouse activity from a mouse event.
  void RecordPointer(const wxMouseEvent& Event);
  // The instance the pointer hovers: none while dragging, turning or pressing the toolbar.
  WirelessDeviceDrawingInstance* HoverCandidate();

public:
  // Moves the hover highlight to the candidate (the expander is never highlighted).
  void SetHoveredInstance(WirelessDeviceDrawingInstance* pCandidate);

private:
  void UpdateHover();

public:
  // The background cache's height in window coordinates (0 while there is none); on a scaled
  // desktop the cache holds more pixels than that.
  int BackgroundCacheHeight() const;
  // Makes the background cache for a client area of this size at this pixel density, unless
  // the cache already fits both; true when it was made.
  bool MakeBackgroundCache(const wxSize& Client, double Scale);

private:
  // The world point under the pointer for the pressed instance, kept at its grab offset and
  // depth, through the working camera.
  AVector3 DragWorldPoint(const wxPoint& Point) const;
  // The release of a press that did not start on the toolbar, by the interaction mode.
  void ReleaseInstance(WirelessDeviceDrawingInstance* pReleased);

  // The release on the pressed device or keyfob in the learn and delete modes, and the drop
  // of a dragged one in the matrix view: onto the free box deletes, onto the system box learns.
  void ReleaseForLearn(const UnitStatus* pStatus);
  void ReleaseForDelete(WirelessDeviceDrawingInstance* pPressed, const UnitStatus* pStatus);
  void DropInstance(WirelessDeviceDrawingInstance* pPressed, const UnitStatus* pStatus);

  void TakeMouse();
  void ReleaseMouseIfHeld();

public:
  // The expander's information panel, for the layout report, which paints it apart.
  ExpanderInfo& GetExpanderInfo() { return expanderInfo; }

private:
  bool bCaptureLostBound{false};

public:
  // ==== end of Views and mouse ====

  // ==== Layout (WirelessMonitorLayout.cpp) ====
  // What the window's layout depends on now, for a client area of this size.
  WindowLayoutInput LayoutInput(const wxSize& Client) const;
  // How far the matrix places are moved: to the device picture's centre, relative to the
  // working camera's screen centre.
  wxPoint2DDouble MatrixOffset() const;
  // The layout step: lays the window out for the client size and places the units; a new size
  // first puts the box splits where the count of units has them.  Raises bFullRedraw.
  void UpdateLayout(const wxSize& Client);

private:
  // The matrix rows as counted, with whether anything runs and the view they are counted for.
  void PutCounts(WindowLayoutInput& In) const;
  // The layout made again from the input it was last made from, as changed since (the matrix
  // rows, the signal security strip, the working camera's centre); the panels take their
  // places from it.
  void Relayout();
  // Once per main-timer tick: lays the window out again when a full redraw is asked for, the
  // size changed or a box split slides, and shows or hides the signal security view; true
  // when anything moved.
  bool FollowLayout();
  // The signal security view, shown in the settled network view while the network information
  // is present, at the bottom of the devices box; true when it changed.
  bool LayOutSignalSecurityView();
  // Whether the expander selector, with its title line, takes the panels' shared place.
  bool IsSelectorInPlace() const;
  // Selects a bitmap of the window's pixel density, to measure text on.
  void SelectMeasuringBitmap(wxMemoryDC& Dc);
  // The height and descent of "0" in the small and banner fonts, measured once.
  void MeasureFonts(wxDC& Dc);
  // The devices box's captions measured as the background draws them, for the recording
  // caption's place between them.
  void MeasureDevicesCaption(wxDC& Dc, WindowLayoutInput& In);

public:
  enum MatrixBox { MatrixBoxDevices, MatrixBoxFreeDevices, MatrixBoxKeyfobs, MatrixBoxFreeKeyfobs };
  // A matrix box's title and count, untranslated, with the count's number.
  struct BoxCaption {
    const char* pszTitle;
    const char* pszCount;
    unsigned nCount;
  };

private:
  BoxCaption MatrixBoxCaption(MatrixBox nBox) const;
  // The learn panel counts down with the expander's learn timer, and leaves its counting state
  // when the timer has run out.
  void FollowLearnCountdown();

public:
  // ==== end of Layout ====

private:
  // ==== Painting (WirelessMonitorPaint.cpp) ====
  void OnPaint(wxPaintEvent& Event);
  // Everything that a paint shows, drawn into Dc, whose clipping is Box; of the parts with a
  // place of their own that lies wholly outside a Box that is not the whole window, nothing is
  // drawn.  A paint of only a part leaves a repaint of the whole window asked for, when one was.
  void PaintFrame(wxDC& Dc, const wxRect& Box);
  // The part Box of the background cache, drawn at its place.
  void DrawBackgroundPart(wxDC& Dc, const wxRect& Box);
  // What is made from a picture, kept while it is the same picture: one loaded again, or drawn
  // on, is another, and what was made from the old one goes.
  template <typename Made> class MadeFromPicture {
  public:
    Made& For(const wxBitmap& Picture) {
      if (!source.IsSameAs(Picture)) {
        source = Picture;
        made = Made();
      }
      return made;
    }
    // Lets go of the picture, so that drawing on it needs no copy of it first.
    void Drop() {
      source = wxBitmap();
      made = Made();
    }

  private:
    wxBitmap source;
    Made made;
  };
  // Where each unit is placed, and whether its picture is to be made again.
  struct UnitPlace {
    wxRect hit;
    wxPoint draw;
    bool bRemake{false};
    bool operator==(const UnitPlace& o) const {
      return hit == o.hit && draw == o.draw && bRemake == o.bRemake;
    }
    bool operator!=(const UnitPlace& o) const { return !(*this == o); }
  };
  std::vector<UnitPlace> UnitPlaces() const;
  // The place that the two activity meters take in the window, lit or not.
  wxRect MetersArea() const;

public:
  // Draws the side bar, the unpressed toolbar and the matrix boxes into the background cache.
  void PaintBackground();

private:
  void PaintSideBar(wxDC& Dc);
  void PaintMatrixBoxes(wxDC& Dc);
  void PaintMatrixBox(wxDC& Dc, const wxRect& Box, int nImage, const BoxCaption& Caption,
                      int nZeroHeight);
  // Over the cache (after the toolbar's own): the units and their links, the information
  // line, the activity meters, the panels and the recording caption.
  // Box is the part painted: what lies wholly outside it is not drawn.
  void PaintUnits(wxDC& Dc, const wxRect& Box);
  void PaintInformationLine(wxDC& Dc);
  void PaintMeters(wxDC& Dc);
  // The piece of the meters' picture Meters at Piece, cut once while it is the same picture.
  const wxBitmap& MeterPieceOf(const wxBitmap& Meters, const wxRect& Piece);
  void PaintPanels(wxDC& Dc);
  void PaintRecordingCaption(wxDC& Dc);

public:
  // The blinking caption of a running recording, naming its file.
  wxString RecordingCaption() const;

private:
  // The links of the mesh and the units on the screen, then the hover of what lies under the
  // pointer.
  void DrawNetworkLinks(wxDC& Dc, const wxRect& Box);
  // A unit whose instance shows in the settled view, and so its links.
  bool IsLinkEligible(const WirelessDeviceDrawingInstance* pInstance) const;
  void DrawUnitsAndStackedLinks(wxDC& Dc, const wxRect& Box);

public:
  // The side bar's information line and its colour, first match: the expander cell under the
  // pointer with its zones, the banner, the hovered toolbar button's label, the mode prompt,
  // the hovered unit's name, and otherwise StatusLine (which may be empty).
  wxString InformationLine(wxColour& Colour) const;
  // What the window is doing, when nothing else takes the information line: offline, with the
  // button that connects; or a playback that has played all it will (held on a "wait" line).
  // Empty while a connection or a playback runs.
  wxString StatusLine() const;
  // ==== end of Painting ====

private:
  // ---- Members, in construction order ----
  AString uri;
  CommsEngine engine;
  CommsRemoteControl remoteControl;
  NetworkLayout networkLayout;
  wxTimer mainTimer;
  wxTimer flashTimer;
  wxFont smallFont;
  int nSmallFontHeight{0};
  int nSmallFontDescent{0};
  // The small font's height in pixels as the toolkit gives it, once asked.
  int nSmallFontPixelHeight{0};
  wxFont bannerFont;
  int nBannerFontHeight{0};
  int nBannerFontDescent{0};
  wxPoint mousePoint{0, 0};
  wxBitmap* pSideBarImage{nullptr};
  wxBitmap customerLogo;
  wxBitmap backgroundCache;
  // The background as the graphics context draws it, made once from the cache: a paint of a
  // part draws it clipped, where drawing the cache converted all of it each time.
  MadeFromPicture<wxGraphicsBitmap> backgroundGraphic;
  // The canvas, a child of the frame that fills its client area, and the picture a paint is
  // put together in before it goes to the screen, kept from one paint to the next.
  wxWindow* pCanvas{nullptr};
  wxBitmap paintBuffer;
  // The pieces of the meters' picture that paints have drawn: a meter shows one of a few
  // lengths, and cutting its piece again for each paint copied the picture's pixels each time.
  MadeFromPicture<std::vector<std::pair<wxRect, wxBitmap>>> meterPieces;
  // The client size the layout was last made for, and a bitmap to measure text on.
  wxSize laidOutClient{0, 0};
  wxBitmap measuringBitmap;
  // The layout the window paints and hit-tests with, and what it was made from.
  WindowLayoutInput layoutInput;
  WindowLayout layout;
  Toolbar toolbar{layout};
  wxString bannerText;
  unsigned nBannerStartTick{0};
  unsigned nBannerTimeout{0};
  int nBannerKind{0};
  wxString modeHintText;
  unsigned nStatsStartTick{0};
  unsigned nRefreshes{0};
  unsigned nNonRefreshes{0};
  unsigned nRedraws{0};
  int nTimerRate{50};
  unsigned nLastActivityTick{0};
  unsigned nScreensaverTimeout{300000};
  unsigned nRxLitSegments{0};
  unsigned nTxLitSegments{0};
  // The meters show other figures than the screen has: a repaint of their place is asked for,
  // and the next paint that covers it takes the flag down.
  bool bMetersChanged{false};
  // Where units that changed their pictures but not their places stand, when nothing else of
  // the window changed in this tick: the repaint asked for covers only it.
  wxRect changedUnitsArea;
  // WirelessDeviceDrawingInstance pointers in drawing order; owns them.
  ADataList instances;
  ViewBlend viewBlend;
  AProjection3D cameras[CameraCount];
  AProjection3D* pTargetCamera{nullptr};
  AProjection3D rotateStartCamera;
  double spinRates[3]{0.0, 0.0, 0.0};
  wxPoint rotateOrigin{0, 0};
  int nRotateCamera{4};
  double interpFactor{1.0};
  double generalRate{0.25};
  double followRate{0.1};
  double followTarget{0.1};
  double rotatingFollowTarget{0.3};
  double normalFollowTarget{0.1};
  PanelInfo panelInfo;
  WirelessExpander expander;
  WirelessDevice devices[DeviceUnitCount];
  WirelessDeviceDrawingInstance* matrixCells[MatrixRows][MatrixColumns]{};
  WirelessDeviceDrawingInstance* pHoveredInstance{nullptr};
  WirelessDeviceDrawingInstance* pPressedInstance{nullptr};
  WirelessDeviceDrawingInstance* pDeleteCandidate{nullptr};
  double pressScreenPos[2]{0.0, 0.0};
  double pressDepth{0.0};
  wxPoint pressPoint{0, 0};
  wxPoint grabOffset{0, 0};
  bool bRecordOnConnect{false};
  // The URI of a connection still being made, as it was given; empty when none is.
  AString connectingUri;
  ADateTime recordingStartTime;
  AString recordingFileName;
  unsigned nRecordStartTick{0};
  unsigned nRecordElapsed{0};
  int nLearntDeviceRows{0};
  int nDeviceRows{0};
  int nLearntDevices{0};
  double devicesSplit{0.0};
  int nLearntKeyfobRows{0};
  int nKeyfobRows{0};
  int nLearntKeyfobs{0};
  double keyfobSplit{0.0};
  double matrixScale{1.0};
  double matrixScaleTarget{1.0};
  double sideBarScroll{0.0};
  double sideBarScrollTarget{0.0};
  double sideBarOverflow{0.0};
  FrameMode mode{FrameMode::None};
  bool bFullRedraw{false};
  bool bRefresh{false};
  bool b3D{false};
  bool bLayoutDirty{true};
  bool bCameraMoving{false};
  bool bRotateShift{false};
  bool bInTimer{false};
  // The banner has said that the user settings can't be written; cleared by the next save.
  bool bSettingsUnsavedTold{false};
  bool bScreensaverEnabled{false};
  bool bScreensaverActive{false};
  bool bWindowStateRestored{false};
  // The saved state asks for a maximised window, and the window waits to be placed before it
  // maximises (RestoreWindowState).
  bool bMaximizePending{false};
  // The toolkit has reported the window shown.
  bool bShown{false};
  // The window is on the screen at its own size, so that a maximise keeps that size to go
  // back to.
  bool bPlaced{false};
  // The size the window asked for when it was made: under a window manager it passes
  // through other sizes on its way to the screen, and is placed once it has this one.
  wxSize requestedSize;
  // Marks the window placed when the window manager gives it a size of its own instead.
  wxTimer placeTimer;
  static constexpr int PlaceTimeoutMs = 2000;
  // Error boxes asked for before the window was placed (a connect given on the command line
  // fails at once): opened then, the window manager would put them at the screen's corner,
  // away from the window.  They open over the window once it has been placed.
  std::vector<wxString> heldErrorBoxes;
  bool bKeyfobInstances{false};
  // Whether the engine was connected or playing back at the last system record.
  bool bConnectedOrPlaying{false};
  ExpanderInfo& expanderInfo;
  ExpanderSelector& expanderSelector;
  WalkTestTimer& walkTestTimer;
  DeviceAttributes& deviceAttributes;
  LinkMatrix linkMatrix;
  SignalSecurityView& signalSecurityView;
  AddDeviceInfo& addDeviceInfo;
  DeleteDeviceInfo& deleteDeviceInfo;
  BroadcastProgressBox& broadcastProgress;
  TextButtonControl scriptButton;
  bool bScriptButtonShown{false};
  // The playback reached a "wait" line, which holds its last picture for good.
  bool bPlaybackHeld{false};
  // The open connection is a playback file.
  bool bPlayingBack{false};
  // A playback ended and its last picture is still shown.
  bool bPlaybackPictureKept{false};
  int nFlashInterval{200};
  bool bFlashPhase{false};
  bool bDeviceCommandsDisabled{true};
  PointEvent panelMotionEvent{this};
  PointEvent panelLeftDownEvent{this};
  PointEvent panelLeftUpEvent{this};
  PointEvent instanceMotionEvent{this};
  PointEvent instanceLeftDownEvent{this};
  PointEvent instanceLeftUpEvent{this};
  Event<IBaseControl, bool const&> flashEvent{this};
  Event<IBaseControl, int> keyEvent{this};
  Event<IBaseControl, unsigned int> unitSelectedEvent{this};
  GestureTable gestures;
  // Resting, started with the timers.  While resting both timers are stopped, except for a
  // single shot at the next timed change; a single shot also takes each back up on its beat.
  std::unique_ptr<wxEventFilter> pRestWaker;
  std::unique_ptr<InputWatch> pInputWatch;
  bool bResting{false};
  bool bMainTimerOnce{false};
  bool bFlashTimerOnce{false};
  uint32_t nRestTick{0};
  // The last tick changed nothing but asked for a paint (the meters'), and found no rest.
  bool bQuietTickAwaitsPaint{false};
  uint32_t nLastFlashTick{0};
  // The start-up's heap tuning has been ended (lib/StartupHeap.h), after the first paint.
  bool bStartupHeapReleased{false};

  // The tests reach the window through this one class of theirs.
  friend class WirelessMonitorTestDriver;
  wxDECLARE_EVENT_TABLE();
};
