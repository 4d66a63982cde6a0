#pragma once
// The one way the tests reach into the main window: events and operations they drive it
// through, and what they read back, each named for what a test wants of the window rather
// than for the member that holds it.  A later reshaping of the window changes this class, not
// the tests.

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/gdicmn.h>
#include <wx/timer.h>

#include <optional>
#include <ostream>
#include <vector>

#include "app/DrawingInstance.h"
#include "app/ExpanderInfo.h"
#include "app/InputWatch.h"
#include "app/SignalSecurityView.h"
#include "app/WirelessMonitor.h"
#include "comms/CommsEngine.h"
#include "comms/LinkMatrix.h"
#include "panels/AddDeviceInfo.h"
#include "panels/BroadcastProgress.h"
#include "panels/ConnectionHelper.h"
#include "panels/DeleteDeviceInfo.h"
#include "panels/DeviceAttributes.h"
#include "panels/ExpanderSelector.h"
#include "panels/WalkTestTimer.h"

// The window's enumerations in failure messages, by their numbers.
inline std::ostream& operator<<(std::ostream& Out, FrameMode Mode) {
  return Out << static_cast<int>(Mode);
}
inline std::ostream& operator<<(std::ostream& Out, ToolbarButton Button) {
  return Out << static_cast<int>(Button);
}
inline std::ostream& operator<<(std::ostream& Out, WindowView View) {
  return Out << static_cast<int>(View);
}

class WirelessMonitorTestDriver {
public:
  explicit WirelessMonitorTestDriver(WirelessMonitor& Window) : w(Window) {}

  // ---- Events ----
  // One tick of the main timer, on the clocks as they stand.
  void FireMainTimer() {
    wxTimerEvent Event(w.mainTimer);
    w.OnMainTimer(Event);
  }
  void FireFlashTimer() {
    wxTimerEvent Event(w.flashTimer);
    w.OnFlashTimer(Event);
  }

  // The child window that takes the window's paints, pointer and keys.
  wxWindow& Canvas() const { return *w.pCanvas; }
  // A real paint of the window, or of the part Box of it, into Picture as the screen gets it.
  void PaintInto(wxBitmap& Picture, const wxRect& Box) {
    wxMemoryDC Dc(Picture);
    Dc.SetClippingRegion(Box);
    w.PaintFrame(Dc, Box);
    Dc.DestroyClippingRegion();
    Dc.SelectObject(wxNullBitmap);
  }
  // What the window does once a paint on the screen is done.
  void FollowPaint() { w.FollowPaint(); }
  // Whether the last tick left it to its paint to say if the window rests.
  bool QuietTickAwaitsPaint() const { return w.bQuietTickAwaitsPaint; }
  wxRect MetersArea() const { return w.MetersArea(); }
  bool AreMetersChanged() const { return w.bMetersChanged; }
  // The meters' part of a tick and its repaint decision, with bOther for whether anything else
  // changed in it.
  void UpdateMetersAndDecideRepaint(bool bOther) {
    w.UpdateMeters();
    w.DecideRepaint(bOther);
  }

  // ---- Layout and painting ----
  // The layout step for a client area of this size.
  void LayOut(const wxSize& Client) { w.UpdateLayout(Client); }
  // The side bar, toolbar and matrix boxes drawn into the background cache.
  void PaintBackground() { w.PaintBackground(); }
  bool MakeBackgroundCache(const wxSize& Client, double Scale) {
    return w.MakeBackgroundCache(Client, Scale);
  }
  int BackgroundCacheHeight() const { return w.BackgroundCacheHeight(); }
  const wxBitmap& BackgroundCache() const { return w.backgroundCache; }
  // The window forgets its background cache, so that the next one is made afresh.
  void DropBackgroundCache() { w.backgroundCache = wxBitmap(); }
  void UseBackgroundCache(const wxBitmap& Cache) { w.backgroundCache = Cache; }
  // Every toolbar button shown, each with its own picture.
  void ShowToolbarImages(const int (&aImages)[ToolbarButtonCount]) {
    for (int i = 0; i < ToolbarButtonCount; i++)
      w.toolbar.SetImage(static_cast<ToolbarButton>(i), aImages[i]);
  }
  // The layout the window holds.
  const WindowLayout& Layout() const { return w.layout; }
  const wxRect& SideBar() const { return w.layout.sideBar; }
  const wxRect& ToolbarButtonRect(ToolbarButton Button) const { return w.toolbar.Rect(Button); }
  const wxRect& ToolbarButtonRect(int nButton) const {
    return ToolbarButtonRect(static_cast<ToolbarButton>(nButton));
  }
  // How far the side bar's lower part is pushed down on a tall window.
  int SideBarStretch() const { return w.layout.nStretch; }
  const wxRect& DevicesBox() const { return w.layout.devicesBox; }
  const wxRect& FreeDevicesBox() const { return w.layout.freeDevicesBox; }

  // ---- The side bar's scroll ----
  // The side bar's contents overflow it by this much now, on their way to where the layout
  // has them.
  void SetSideBarOverflow(double dNow) { w.sideBarOverflow = dNow; }
  double SideBarOverflow() const { return w.sideBarOverflow; }
  double SideBarScrollTarget() const { return w.sideBarScrollTarget; }
  void SetSideBarScrollTarget(double d) { w.sideBarScrollTarget = d; }

  // ---- The pointer ----
  void UpdatePointer(const wxPoint& Point) { w.UpdatePointer(Point); }
  // The pointer rests here, with no event to say it came: the ticks find it.
  void RestPointerAt(const wxPoint& Point) { w.mousePoint = Point; }
  WirelessDeviceDrawingInstance* HoveredInstance() const { return w.pHoveredInstance; }

  // ---- Units and links ----
  ADataList& InstanceList() const { return w.instances; }
  int InstanceCount() const { return w.instances.Count(); }
  // The drawing instance at this place in drawing order.
  WirelessDeviceDrawingInstance* Instance(int i) const {
    return static_cast<WirelessDeviceDrawingInstance*>(w.instances[static_cast<unsigned>(i)]);
  }
  SignalSecurityView& SignalView() const { return w.signalSecurityView; }
  LinkMatrix& Links() const { return w.linkMatrix; }

  // ---- Connection and start-up ----
  const AString& Uri() const { return w.uri; }
  CommsEngine& Engine() const { return w.engine; }
  bool IsMainTimerRunning() const { return w.mainTimer.IsRunning(); }
  bool IsFlashTimerRunning() const { return w.flashTimer.IsRunning(); }
  bool IsWindowStateRestored() const { return w.bWindowStateRestored; }
  // The playback reached its "wait" line and holds its last picture.
  bool IsPlaybackHeld() const { return w.bPlaybackHeld; }

  // ---- Repaint requests ----
  // Forget the full redraw, or the refresh over the cache, that the window has asked for, so
  // that a test sees the next request.
  void ClearFullRedraw() { w.bFullRedraw = false; }
  void ClearRefresh() { w.bRefresh = false; }
  void SetRefresh(bool b) { w.bRefresh = b; }
  // The window has asked for these repaints since the last paint.
  void SetRepaintFlags(bool bFullRedraw, bool bRefresh) {
    w.bFullRedraw = bFullRedraw;
    w.bRefresh = bRefresh;
  }
  bool IsFullRedrawAsked() const { return w.bFullRedraw; }
  bool IsRefreshAsked() const { return w.bRefresh; }

  // ---- Modes, views and the toolbar ----
  FrameMode Mode() const { return w.mode; }
  int ToolbarImage(ToolbarButton Button) const { return w.toolbar.Image(Button); }
  int ToolbarImage(int nButton) const { return ToolbarImage(static_cast<ToolbarButton>(nButton)); }
  // The device commands offered, as a system record that unlocks them leaves them.
  void UnlockDeviceCommands() { w.bDeviceCommandsDisabled = false; }
  // The view being shown or blended to, and the one the blend has settled on.
  int View() const { return static_cast<int>(w.viewBlend.nView); }
  int SettledView() const { return static_cast<int>(w.viewBlend.nSettledView); }
  // The window shows this view, settled, flat or in 3D.
  void SettleOnView(int nView, bool b3D) {
    w.viewBlend.nSettledView = static_cast<WindowView>(nView);
    w.b3D = b3D;
  }
  AProjection3D& Camera(int i) const { return w.cameras[i]; }
  DeleteDeviceInfo& DeletePanel() const { return w.deleteDeviceInfo; }

  // ---- Script and gestures ----
  // A line of a playback script, as the engine hands it to the window.
  int RunScriptLine(const AString& Line) { return w.OnScriptCommand(&w.engine, Line); }
  bool IsScriptButtonShown() const { return w.bScriptButtonShown; }
  TextButtonControl& ScriptButton() const { return w.scriptButton; }
  const GestureTable& Gestures() const { return w.gestures; }

  // ---- Window state and recording ----
  // The saved state is taken as not yet restored, as before the window was first shown.
  void ForgetWindowStateRestored() { w.bWindowStateRestored = false; }
  bool IsMaximizePending() const { return w.bMaximizePending; }
  bool IsPlaced() const { return w.bPlaced; }
  // The window is taken as not yet placed, as between its show and the window manager's answer.
  void ForgetPlaced() { w.bPlaced = false; }
  // The timer that marks the window placed when the window manager keeps its own size.
  wxTimer& PlaceTimer() const { return w.placeTimer; }
  // What the panel has said of itself.
  PanelInfo& Panel() const { return w.panelInfo; }
  const AString& RecordingFileName() const { return w.recordingFileName; }
  const ADateTime& RecordingStartTime() const { return w.recordingStartTime; }
  unsigned RecordingStartTick() const { return w.nRecordStartTick; }

  // ---- Units ----
  WirelessExpander& Expander() const { return w.expander; }
  // The device or keyfob unit in slot k (0-31 devices 1-32, 32-47 keyfobs 49-64).
  WirelessDevice& Device(int k) const { return w.devices[k]; }
  // The unit the pointer hovers, the one pressed, and the one the delete mode would delete,
  // as a gesture that is under way leaves them.
  void SetHoveredInstance(WirelessDeviceDrawingInstance* p) { w.pHoveredInstance = p; }
  WirelessDeviceDrawingInstance* PressedInstance() const { return w.pPressedInstance; }
  void SetPressedInstance(WirelessDeviceDrawingInstance* p) { w.pPressedInstance = p; }
  WirelessDeviceDrawingInstance* DeleteCandidate() const { return w.pDeleteCandidate; }
  void SetDeleteCandidate(WirelessDeviceDrawingInstance* p) { w.pDeleteCandidate = p; }
  ExpanderSelector& Selector() const { return w.expanderSelector; }

  // ---- The window's events to its panels and instances ----
  WirelessMonitor::PointEvent& PanelMotionEvent() const { return w.panelMotionEvent; }
  WirelessMonitor::PointEvent& PanelLeftDownEvent() const { return w.panelLeftDownEvent; }
  WirelessMonitor::PointEvent& PanelLeftUpEvent() const { return w.panelLeftUpEvent; }
  WirelessMonitor::PointEvent& InstanceMotionEvent() const { return w.instanceMotionEvent; }
  WirelessMonitor::PointEvent& InstanceLeftDownEvent() const { return w.instanceLeftDownEvent; }
  WirelessMonitor::PointEvent& InstanceLeftUpEvent() const { return w.instanceLeftUpEvent; }
  Event<IBaseControl, bool const&>& FlashEvent() const { return w.flashEvent; }
  Event<IBaseControl, int>& KeyEvent() const { return w.keyEvent; }

  // ---- Settings read at construction ----
  double GeneralRate() const { return w.generalRate; }
  double FollowRate() const { return w.followRate; }
  double RotatingFollowTarget() const { return w.rotatingFollowTarget; }
  double SpinRate(int nAxis) const { return w.spinRates[nAxis]; }
  int TimerRate() const { return w.nTimerRate; }
  int FlashInterval() const { return w.nFlashInterval; }
  bool IsScreensaverEnabled() const { return w.bScreensaverEnabled; }

  // ---- More of the toolbar, the views and the pointer ----
  const wxString& ToolbarLabel(ToolbarButton Button) const { return w.toolbar.Label(Button); }
  // A toolbar button's picture as a layout finds it, without the redraw that SetToolbarImage
  // asks for.
  void PutToolbarImage(ToolbarButton Button, int nImage) { w.toolbar.SetImage(Button, nImage); }
  std::optional<ToolbarButton> PressedToolbarButton() const { return w.toolbar.Pressed(); }
  const Toolbar& Bar() const { return w.toolbar; }
  // The toolbar drawn over the cache as a paint draws it, with the pointer where it is now.
  void PaintToolbarOver() {
    wxBitmap Canvas(1, 1);
    wxMemoryDC Dc(Canvas);
    w.toolbar.PaintOver(Dc, w.mousePoint, w.mode, w.b3D);
    Dc.SelectObject(wxNullBitmap);
  }
  bool AreDeviceCommandsLocked() const { return w.bDeviceCommandsDisabled; }
  void SetDeviceCommandsLocked(bool bLocked) { w.bDeviceCommandsDisabled = bLocked; }
  bool IsLayoutDirty() const { return w.bLayoutDirty; }
  // The network fan-out is asked for, or not.
  void SetLayoutDirty(bool b) { w.bLayoutDirty = b; }
  void AskFullRedraw() { w.bFullRedraw = true; }
  const ViewBlend& Blend() const { return w.viewBlend; }
  AProjection3D* TargetCamera() const { return w.pTargetCamera; }
  bool IsCameraMoving() const { return w.bCameraMoving; }
  void SetCameraMoving(bool b) { w.bCameraMoving = b; }
  // The camera that a right-button turn turns.
  int TurnedCamera() const { return w.nRotateCamera; }
  const wxPoint& Pointer() const { return w.mousePoint; }
  unsigned LastActivityTick() const { return w.nLastActivityTick; }
  void SetLastActivityTick(unsigned nTick) { w.nLastActivityTick = nTick; }
  void SetRecordingFileName(const AString& Name) { w.recordingFileName = Name; }

  // ---- The information panels ----
  ExpanderInfo& ExpanderPanel() const { return w.expanderInfo; }
  DeviceAttributes& AttributesPanel() const { return w.deviceAttributes; }
  AddDeviceInfo& LearnPanel() const { return w.addDeviceInfo; }
  WalkTestTimer& WalkTestPanel() const { return w.walkTestTimer; }
  BroadcastProgressBox& BroadcastPanel() const { return w.broadcastProgress; }

  // ---- The mode, without what SetMode does on the way ----
  void SetModeOnly(FrameMode nMode) { w.mode = nMode; }

  // ---- The matrix view's cells and counts ----
  WirelessDeviceDrawingInstance* MatrixCell(int nRow, int nColumn) const {
    return w.matrixCells[nRow][nColumn];
  }
  void PutInCell(int nRow, int nColumn, WirelessDeviceDrawingInstance* p) {
    w.matrixCells[nRow][nColumn] = p;
  }
  int LearntDevices() const { return w.nLearntDevices; }
  void SetLearntDevices(int n) { w.nLearntDevices = n; }
  int LearntDeviceRows() const { return w.nLearntDeviceRows; }
  int DeviceRows() const { return w.nDeviceRows; }
  int LearntKeyfobs() const { return w.nLearntKeyfobs; }
  int LearntKeyfobRows() const { return w.nLearntKeyfobRows; }
  int KeyfobRows() const { return w.nKeyfobRows; }
  double DevicesSplitTarget() const { return w.layout.devicesSplitTarget; }
  double KeyfobSplitTarget() const { return w.layout.keyfobSplitTarget; }
  bool HasKeyfobInstances() const { return w.bKeyfobInstances; }
  const wxRect& DrawingArea() const { return w.layout.drawingArea; }
  // The client size the layout was last made for.
  const wxSize& LaidOutClient() const { return w.laidOutClient; }
  int PanelMask() const { return w.layoutInput.nPanelMask; }
  std::vector<int> ToolbarImages() const {
    std::vector<int> Images;
    for (int i = 0; i < ToolbarButtonCount; i++)
      Images.push_back(w.toolbar.Image(static_cast<ToolbarButton>(i)));
    return Images;
  }

  // ---- The banner ----
  const wxString& Banner() const { return w.bannerText; }
  void ClearBanner() { w.bannerText.clear(); }
  int BannerKind() const { return w.nBannerKind; }
  unsigned BannerTimeout() const { return w.nBannerTimeout; }
  unsigned BannerStartTick() const { return w.nBannerStartTick; }
  const wxFont& BannerFont() const { return w.bannerFont; }
  bool IsSettingsUnsavedTold() const { return w.bSettingsUnsavedTold; }

  // ---- Recording and the meters ----
  bool WillRecordOnConnect() const { return w.bRecordOnConnect; }
  void SetRecordOnConnect(bool b) { w.bRecordOnConnect = b; }
  unsigned RxLitSegments() const { return w.nRxLitSegments; }
  unsigned TxLitSegments() const { return w.nTxLitSegments; }
  void SetLitSegments(unsigned nRx, unsigned nTx) {
    w.nRxLitSegments = nRx;
    w.nTxLitSegments = nTx;
  }

  // ---- The timers, the repaint statistics and resting ----
  wxTimer& MainTimer() const { return w.mainTimer; }
  wxTimer& FlashTimer() const { return w.flashTimer; }
  unsigned Refreshes() const { return w.nRefreshes; }
  unsigned NonRefreshes() const { return w.nNonRefreshes; }
  unsigned Redraws() const { return w.nRedraws; }
  void ResetRefreshesAndRedraws() { w.nRefreshes = w.nRedraws = 0; }
  unsigned StatsStartTick() const { return w.nStatsStartTick; }
  void SetStatsStartTick(unsigned nTick) { w.nStatsStartTick = nTick; }
  // Whether a main tick is under way, as the window marks it.
  bool IsInTimer() const { return w.bInTimer; }
  void SetInTimer(bool b) { w.bInTimer = b; }
  bool IsScreensaverActive() const { return w.bScreensaverActive; }
  void SetScreensaverActive(bool b) { w.bScreensaverActive = b; }
  bool IsResting() const { return w.bResting; }
  // When the rest began, and the watch it keeps on the channels.
  uint32_t RestTick() const { return w.nRestTick; }
  const InputWatch& ChannelWatch() const { return *w.pInputWatch; }
  bool FlashPhase() const { return w.bFlashPhase; }
  uint32_t LastFlashTick() const { return w.nLastFlashTick; }

  // ---- State that a gesture or a blend under way leaves ----
  // The view the blend moves to, and the one it has settled on, each alone.
  void SetBlendView(int nView) { w.viewBlend.nView = static_cast<WindowView>(nView); }
  void SetBlendWeight(int nView, double dWeight) { w.viewBlend.blend[nView] = dWeight; }
  void SetSettledView(int nView) { w.viewBlend.nSettledView = static_cast<WindowView>(nView); }
  void SetScriptButtonShown(bool b) { w.bScriptButtonShown = b; }
  void SetToolbarLabel(ToolbarButton Button, const wxString& Label) {
    w.toolbar.labels[static_cast<int>(Button)] = Label;
  }
  // The toolbar button a press went down on.
  void SetPressedToolbarButton(ToolbarButton Button) { w.toolbar.pressed = Button; }

  // ---- The window's modal boxes and the help browser, replaced for every window ----
  // null puts back the real one.
  static void UseConnectionDialog(int (*pRun)(ConnectionHelper& Dialog)) {
    WirelessMonitor::pRunConnectionDialog = pRun;
  }
  static void UseErrorBox(void (*pShow)(const wxString& Text, const wxString& Caption)) {
    WirelessMonitor::pShowErrorBox = pShow;
  }
  static void UseHelpLauncher(bool (*pLaunch)(const wxString& Address)) {
    WirelessMonitor::pLaunchHelp = pLaunch;
  }

private:
  WirelessMonitor& w;
};
