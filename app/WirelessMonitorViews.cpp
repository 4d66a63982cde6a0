// The main window's views, cameras and mouse input: switching between the matrix, network and
// building views, turning and zooming the 3D cameras, and the mouse handlers that hover, press
// and release the toolbar, pick, click and drag drawing instances and scroll the side bar.
//
// The handlers never paint: they change state and raise bRefresh or bFullRedraw, and the main
// timer repaints.  The rectangles they test against are those of the layout the window holds,
// which the paint draws too.

#include <wx/event.h>

#include <cmath>

#include "app/AppSettings.h"
#include "app/WirelessMonitor.h"
#include "comms/UnitStatus.h"
#include "lib/SettingsFile.h"
#include "lib/misc.h"
#include "panels/AddDeviceInfo.h"
#include "panels/DeleteDeviceInfo.h"
#include "toolkit/ImageStore.h"
#include "toolkit/Skin.h"

namespace {

// 600 pixels of pointer travel turn a camera once round.
constexpr double kTurnPixels = 600.0;
// A press turns into a drag once the pointer has travelled this far.
constexpr double kDragDistance = 3.0;

void WriteAngles(const AppSettings::CameraKeys& Keys, const AProjection3D& Camera) {
  WriteSetting(Keys.angleXY, AString::Formatify("%0.8lf", Camera.outer.angles.x));
  WriteSetting(Keys.angleYZ, AString::Formatify("%0.8lf", Camera.outer.angles.y));
  WriteSetting(Keys.angleXZ, AString::Formatify("%0.8lf", Camera.outer.angles.z));
}

// Each angle moved by whole turns to within 180 degrees of the target's.
void KeepWithinHalfATurn(AVector3& Angles, const AVector3& Target) {
  for (auto Member : {&AVector3::x, &AVector3::y, &AVector3::z}) {
    double dGap = Angles.*Member - Target.*Member;
    if (std::fabs(dGap) <= 180.0)
      continue;
    WrapAngle180(dGap);
    Angles.*Member = Target.*Member + dGap;
  }
}

bool IsDeviceOrKeyfob(const UnitStatus* pStatus) {
  return pStatus != nullptr && (pStatus->IsDevice() || pStatus->IsKeyfob());
}

} // namespace

// ---- Views and cameras ----

void WirelessMonitor::SetView(unsigned nNewView) {
  if (nNewView > static_cast<unsigned>(WindowView::Building))
    return;
  SetView(static_cast<WindowView>(nNewView));
}

int WirelessMonitor::ViewCamera(WindowView View) {
  return View == WindowView::Network ? 1 : View == WindowView::Building ? 2 : 0;
}

void WirelessMonitor::SetView(WindowView NewView) {
  viewBlend.nView = NewView;
  SaveCameraSettings();

  // A stored text that is no usable number (not finite, or past a whole turn) must not leave
  // the working camera at infinity, NaN or an arbitrary angle for the rest of the run.
  const double Spin = GetUserSettings().GetNumber(AString("switchspin"), 0.0, -360.0, 360.0);
  AProjection3D& Working = cameras[WorkingCamera];
  if (NewView == WindowView::Matrix)
    Working.outer.angles.z += Spin;
  else if (NewView == WindowView::Network)
    Working.outer.angles.z -= Spin;

  pTargetCamera =
      (NewView == WindowView::Network && b3D) ? &cameras[4] : &cameras[ViewCamera(NewView)];
  WriteSettingInt(AppSettings::View, static_cast<int>(NewView));
  RecountUnits();
  // A script line, a gesture and the toolbar change the view alike.  Disconnected, the
  // toolbar has no device commands to show.
  if (IsConnectedOrPlaying())
    ShowViewCommands();
  bFullRedraw = true;
}

void WirelessMonitor::Set3DView(bool bOn) {
  b3D = bOn;
  SaveCameraSettings();
  WriteSettingFlag(AppSettings::View3D, b3D);
  SetView(viewBlend.nView);
  bLayoutDirty = true;
}

void WirelessMonitor::SaveCameraSettings() {
  for (int n : {WorkingCamera, 4, 2}) {
    WrapAngles3(cameras[n].outer.angles);
    WrapAngles3(cameras[n].inner.angles);
  }
  // The working camera eases toward its target without wrapping, so it must stay within half
  // a turn of the wrapped target: a turn that ended near 180 would otherwise go the long way
  // round to -180 after the user let go.
  if (pTargetCamera != nullptr) {
    AProjection3D& Working = cameras[WorkingCamera];
    KeepWithinHalfATurn(Working.outer.angles, pTargetCamera->outer.angles);
    KeepWithinHalfATurn(Working.inner.angles, pTargetCamera->inner.angles);
  }
  WriteAngles(AppSettings::Camera3D, cameras[4]);
  WriteAngles(AppSettings::CameraBuilding, cameras[2]);
}

// ---- Pointer helpers ----

void WirelessMonitor::RecordPointer(const wxMouseEvent& Event) {
  mousePoint = Event.GetPosition();
  nLastActivityTick = GetTickCount();
}

WirelessDeviceDrawingInstance* WirelessMonitor::HoverCandidate() {
  if (mode == FrameMode::DragInstance || mode == FrameMode::TurnCamera || toolbar.Pressed())
    return nullptr;
  return FindInstanceAt(mousePoint);
}

void WirelessMonitor::SetHoveredInstance(WirelessDeviceDrawingInstance* pCandidate) {
  if (pCandidate == pHoveredInstance)
    return;
  if (pHoveredInstance != nullptr)
    pHoveredInstance->SetHighlighted(false);
  pHoveredInstance = pCandidate;
  if (pCandidate != nullptr) {
    const UnitStatus* pStatus = pCandidate->NewestStatus();
    if (pStatus == nullptr || !pStatus->IsSystem())
      pCandidate->SetHighlighted(true);
  }
  bRefresh = true;
}

void WirelessMonitor::UpdateHover() {
  SetHoveredInstance(HoverCandidate());
}

AVector3 WirelessMonitor::DragWorldPoint(const wxPoint& Point) const {
  const AProjection3D& Working = cameras[WorkingCamera];
  const AVector3 Screen{grabOffset.x + Point.x - Working.screenX,
                        grabOffset.y + Point.y - Working.screenY, pressDepth};
  return AProjection3D::Unproject(Screen, Working);
}

void WirelessMonitor::TakeMouse() {
  if (!bCaptureLostBound) {
    // The toolkit insists that a window holding the mouse handles losing it; a press whose
    // release never arrives simply ends there.
    pCanvas->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { bRefresh = true; });
    bCaptureLostBound = true;
  }
  // The canvas takes the pointer's events: it holds the mouse.
  if (!pCanvas->HasCapture() && pCanvas->IsShownOnScreen())
    pCanvas->CaptureMouse();
}

void WirelessMonitor::ReleaseMouseIfHeld() {
  if (pCanvas->HasCapture())
    pCanvas->ReleaseMouse();
}

// ---- The pointer worker ----

void WirelessMonitor::UpdatePointer(const wxPoint& Point) {
  mousePoint = Point;
  panelMotionEvent.Fire(Point);
  if (mode == FrameMode::None)
    instanceMotionEvent.Fire(Point);

  // Moving down the side bar scrolls a bar that is taller than the window.
  if (Point.x >= layout.sideBar.x) {
    const int nHeight = BackgroundCacheHeight();
    double Target = nHeight > 0 ? Point.y / static_cast<double>(nHeight) * sideBarOverflow : 0.0;
    if (Target > layout.sideBarOverflowTarget)
      Target = layout.sideBarOverflowTarget;
    if (Target < 0.0)
      Target = 0.0;
    sideBarScrollTarget = Target;
  }

  if (pPressedInstance != nullptr && mode == FrameMode::None && !bDeviceCommandsDisabled &&
      pPressedInstance->pUnit != nullptr && pPressedInstance->pUnit->bPressed != 0 &&
      std::hypot(static_cast<double>(Point.x - pressPoint.x),
                 static_cast<double>(Point.y - pressPoint.y)) >= kDragDistance) {
    if (pHoveredInstance != nullptr)
      pHoveredInstance->SetHighlighted(false);
    pHoveredInstance = nullptr;
    bRefresh = true;
    if (viewBlend.nView == WindowView::Matrix || viewBlend.nView == WindowView::Building) {
      pPressedInstance->StartDrag(DragWorldPoint(Point));
      SetMode(FrameMode::DragInstance);
      bRefresh = true;
    }
  }

  WirelessDeviceDrawingInstance* pCandidate = HoverCandidate();
  if (pCandidate == pHoveredInstance) {
    if (bRefresh)
      return;
    // Nothing to repaint while the toolbar would show what the last paint drew over it.
    if (!toolbar.LooksDifferentAt(Point, mode))
      return;
  }
  SetHoveredInstance(pCandidate);
  bRefresh = true;
}

// ---- Mouse handlers ----

void WirelessMonitor::OnMotion(wxMouseEvent& Event) {
  RecordPointer(Event);
  UpdatePointer(mousePoint);
  nLastActivityTick = GetTickCount();

  if (mode == FrameMode::DragInstance) {
    if (pPressedInstance != nullptr)
      pPressedInstance->SetDragTarget(DragWorldPoint(mousePoint));
    bRefresh = true;
  } else if (mode == FrameMode::TurnCamera) {
    AProjection3D& Turned = cameras[nRotateCamera];
    const bool bShift = Event.ShiftDown();
    if (bShift != bRotateShift) {
      // Restart the turn from here so that the other axis takes over without a jump.
      AProjection3D::Copy(rotateStartCamera, Turned);
      rotateOrigin = mousePoint;
      bRotateShift = bShift;
    }
    const double dx = (mousePoint.x - rotateOrigin.x) / kTurnPixels * 360.0;
    const double dy = (mousePoint.y - rotateOrigin.y) / kTurnPixels * 360.0;
    Turned.outer.angles.z = rotateStartCamera.outer.angles.z + dx;
    if (bShift)
      Turned.outer.angles.x = rotateStartCamera.outer.angles.x + dy;
    else
      Turned.outer.angles.y = rotateStartCamera.outer.angles.y + dy;
    bRefresh = true;
  }
}

// A press, drag or turn keeps the mouse and goes on outside the window.
bool WirelessMonitor::IsMouseHeld() const {
  return pCanvas->HasCapture() || mode == FrameMode::DragInstance || mode == FrameMode::TurnCamera;
}

void WirelessMonitor::OnLeaveWindow(wxMouseEvent& Event) {
  if (IsMouseHeld() || Event.ButtonIsDown(wxMOUSE_BTN_ANY))
    return;
  // Otherwise the last point inside would keep a toolbar button lit, its label on the
  // information line and a unit highlighted after the pointer has gone: the pointer is now
  // nowhere over the window.
  UpdatePointer(wxPoint(-1, -1));
  UpdateHover();
  bRefresh = true;
}

// The pointer comes back without moving when a dialog or box that stood over the window
// closes: what it hovers is taken from where it is now, not from where it was before.
void WirelessMonitor::OnEnterWindow(wxMouseEvent& Event) {
  if (IsMouseHeld())
    return;
  RecordPointer(Event);
  UpdatePointer(mousePoint);
  UpdateHover();
  bRefresh = true;
}

void WirelessMonitor::OnLeftDown(wxMouseEvent& Event) {
  TakeMouse();
  toolbar.EndPress();
  RecordPointer(Event);

  panelLeftDownEvent.Fire(mousePoint);
  if (mode == FrameMode::None)
    instanceLeftDownEvent.Fire(mousePoint);

  UpdateHover();
  pPressedInstance = pHoveredInstance;
  pressPoint = mousePoint;

  if (pPressedInstance != nullptr) {
    const AProjection3D& Working = cameras[WorkingCamera];
    const AVector3& Screen = pPressedInstance->screenPoint;
    pressScreenPos[0] = Screen.x;
    pressScreenPos[1] = Screen.y;
    pressDepth = Screen.z;
    grabOffset = wxPoint(static_cast<int>(Screen.x + Working.screenX) - mousePoint.x,
                         static_cast<int>(Screen.y + Working.screenY) - mousePoint.y);
  } else {
    toolbar.Press(mousePoint);
    if (!toolbar.Pressed() && mode == FrameMode::None) {
      int nCamera = -1;
      if (viewBlend.nView == WindowView::Network && b3D)
        nCamera = 4;
      else if (viewBlend.nView == WindowView::Building)
        nCamera = 2;
      if (nCamera >= 0) {
        nRotateCamera = nCamera;
        AProjection3D::Copy(rotateStartCamera, cameras[nCamera]);
        rotateOrigin = mousePoint;
        bRotateShift = Event.ShiftDown();
        SetMode(FrameMode::TurnCamera);
      }
    }
  }

  if (bScriptButtonShown)
    scriptButton.OnLeftDown(this, mousePoint);
  bRefresh = true;
}

void WirelessMonitor::OnLeftUp(wxMouseEvent& Event) {
  ReleaseMouseIfHeld();
  RecordPointer(Event);
  WirelessDeviceDrawingInstance* pReleased = FindInstanceAt(mousePoint);

  panelLeftUpEvent.Fire(mousePoint);
  if (mode == FrameMode::None)
    instanceLeftUpEvent.Fire(mousePoint);

  if (const std::optional<ToolbarButton> Pressed = toolbar.Pressed()) {
    if (toolbar.Rect(*Pressed).Contains(mousePoint))
      RunToolbarAction(*Pressed);
  } else {
    ReleaseInstance(pReleased);
    bFullRedraw = true;
  }

  toolbar.EndPress();
  UpdateHover();
  if (bScriptButtonShown)
    scriptButton.OnLeftUp(this, mousePoint);
  bRefresh = true;
  pPressedInstance = nullptr;
}

void WirelessMonitor::ReleaseInstance(WirelessDeviceDrawingInstance* pReleased) {
  WirelessDeviceDrawingInstance* pPressed = pPressedInstance;
  const UnitStatus* pStatus = pPressed != nullptr ? pPressed->NewestStatus() : nullptr;
  const bool bOnPressed = pPressed != nullptr && pReleased == pPressed;

  switch (mode) {
  case FrameMode::None:
    if (bOnPressed && IsDeviceOrKeyfob(pStatus) && !pStatus->IsLearnt())
      StartLearn(pStatus->GetIndex());
    break;

  case FrameMode::DeviceAttributes:
    if (pStatus != nullptr && pStatus->IsLearnt() && !pStatus->IsKeyfob()) {
      pPressed->SetSelected(!pPressed->bSelected);
      unitSelectedEvent.Fire(static_cast<unsigned>(pPressed->pUnit->nUnitNumber));
    }
    break;

  case FrameMode::Learn:
    if (bOnPressed && IsDeviceOrKeyfob(pStatus))
      ReleaseForLearn(pStatus);
    break;

  case FrameMode::Delete:
    if (bOnPressed && IsDeviceOrKeyfob(pStatus))
      ReleaseForDelete(pPressed, pStatus);
    break;

  case FrameMode::DragInstance:
    SetMode(FrameMode::None);
    if (pPressed != nullptr) {
      if (viewBlend.nView == WindowView::Matrix && IsDeviceOrKeyfob(pStatus))
        DropInstance(pPressed, pStatus);
      pPressed->bDragged = false;
    }
    break;

  case FrameMode::TurnCamera:
    WriteAngles(AppSettings::Camera3D, cameras[4]);
    WriteAngles(AppSettings::CameraBuilding, cameras[2]);
    SetMode(FrameMode::None);
    break;

  default:
    break;
  }
}

void WirelessMonitor::ReleaseForLearn(const UnitStatus* pStatus) {
  const UnitStatus* pSystem = expander.GetNewest();
  if (pSystem != nullptr && pSystem->IsSystem() && pSystem->payload[SystemLearnTimerByte] != 0)
    addDeviceInfo.SetState(AddDeviceInfo::State::AlreadyLearning);
  else if (pStatus->IsLearnt())
    addDeviceInfo.SetState(pStatus->IsKeyfob() ? AddDeviceInfo::State::KeyfobLearned
                                               : AddDeviceInfo::State::DeviceLearned);
  else
    StartLearn(pStatus->GetIndex());
}

void WirelessMonitor::ReleaseForDelete(WirelessDeviceDrawingInstance* pPressed,
                                       const UnitStatus* pStatus) {
  if (pStatus->IsLearnt()) {
    pDeleteCandidate = pPressed;
    deleteDeviceInfo.SetState(DeleteDeviceInfo::State::ConfirmAndStay);
  } else {
    SetMode(FrameMode::Delete);
    deleteDeviceInfo.SetState(DeleteDeviceInfo::State::NotLearned);
  }
}

void WirelessMonitor::DropInstance(WirelessDeviceDrawingInstance* pPressed,
                                   const UnitStatus* pStatus) {
  const wxRect& Hit = pPressed->hitRect;
  const bool bInSystem = Hit.Intersects(layout.devicesBox);
  const bool bInFree = Hit.Intersects(layout.freeDevicesBox);
  if (pStatus->IsLearnt() && !bInSystem && bInFree) {
    pDeleteCandidate = pPressed;
    if (!bDeviceCommandsDisabled)
      deleteDeviceInfo.SetState(DeleteDeviceInfo::State::ConfirmAndClose);
  } else if (!pStatus->IsLearnt() && bInSystem && !bInFree) {
    StartLearn(pStatus->GetIndex());
  }
}

void WirelessMonitor::OnLeftDClick(wxMouseEvent& Event) {
  RecordPointer(Event);
  UpdateHover();

  if (layout.loggingTrigger.Contains(mousePoint)) {
    if (engine.IsRecording())
      engine.StopRecording();
    else
      StartSystemRecording();
    bRefresh = true;
    return;
  }

  if (!FullScreenAllowed())
    return;
  if (!layout.fullScreenStrip.Contains(mousePoint))
    return;
  const bool bFullScreen = !IsFullScreen();
  if (!bFullScreen)
    SetSize(GetPlacedWindowRect(), wxSIZE_AUTO);
  ShowFullScreen(bFullScreen, wxFULLSCREEN_ALL);
  WriteSettingFlag(AppSettings::WindowFullScreen, bFullScreen);
  if (!IsFullScreen())
    SetSize(GetPlacedWindowRect(), wxSIZE_AUTO);
}

void WirelessMonitor::OnRightDown(wxMouseEvent& Event) {
  TakeMouse();
  RecordPointer(Event);
  UpdateHover();
}

void WirelessMonitor::OnRightUp(wxMouseEvent& Event) {
  RecordPointer(Event);
  UpdateHover();
  ReleaseMouseIfHeld();
}

void WirelessMonitor::OnMouseWheel(wxMouseEvent& Event) {
  RecordPointer(Event);
  UpdateHover();
  if (!layout.leftArea.Contains(mousePoint))
    return;

  AProjection3D* pCamera = nullptr;
  const SettingKey* pZoomKey = nullptr;
  if (viewBlend.nView == WindowView::Network && b3D) {
    pCamera = &cameras[4];
    pZoomKey = &AppSettings::Camera3D.zoom;
  } else if (viewBlend.nView == WindowView::Building) {
    pCamera = &cameras[2];
    pZoomKey = &AppSettings::CameraBuilding.zoom;
  } else {
    return;
  }
  const double Factor = std::pow(2.0, Event.GetWheelRotation() * 0.1 / 120.0);
  double Zoom = Factor * pCamera->outer.scale;
  // Written so that a zoom that is no number ends inside the range too.
  if (!(Zoom >= MinZoom))
    Zoom = MinZoom;
  if (Zoom > MaxZoom)
    Zoom = MaxZoom;
  pCamera->outer.scale = Zoom;
  WriteSetting(*pZoomKey, AString::Formatify("%0.8le", Zoom));
}
