// The main window: construction, event table, teardown and the small interface operations.

#include "app/WirelessMonitor.h"

#include <wx/dcclient.h>
#include <wx/filefn.h>
#include <wx/icon.h>
#include <wx/iconbndl.h>
#include <wx/image.h>

#include <cmath>

#include "app/AppSettings.h"
#include "app/ExpanderInfo.h"
#include "app/InputWatch.h"
#include "app/SignalSecurityView.h"
#include "app/WindowPlacement.h"
#include "app/WirelessMonitorAppStartup.h"
#include "comms/UnitStatus.h"
#include "lib/SettingsFile.h"
#include "lib/misc.h"
#include "panels/AddDeviceInfo.h"
#include "panels/BroadcastProgress.h"
#include "panels/DeleteDeviceInfo.h"
#include "panels/DeviceAttributes.h"
#include "panels/ExpanderSelector.h"
#include "panels/PanelAction.h"
#include "panels/WalkTestTimer.h"
#include "toolkit/ImageStore.h"
#include "toolkit/Skin.h"

// clang-format off
wxBEGIN_EVENT_TABLE(WirelessMonitor, wxFrame)
  EVT_TIMER(0, WirelessMonitor::OnMainTimer)
  EVT_TIMER(1, WirelessMonitor::OnFlashTimer)
  EVT_SIZE(WirelessMonitor::OnSize)
  EVT_MOVE(WirelessMonitor::OnMove)
  EVT_MAXIMIZE(WirelessMonitor::OnMaximize)
  EVT_SHOW(WirelessMonitor::OnShow)
wxEND_EVENT_TABLE()
    // clang-format on

    namespace {

  const char* const WindowTitle = "Quillmar Monitor - " QM_VERSION;

  void DeleteInstanceItem(void* pItem, void* pContext) {
    (void)pContext;
    delete static_cast<WirelessDeviceDrawingInstance*>(pItem);
  }

  // A stored camera: its angles in degrees, and its zoom within the range the mouse wheel keeps
  // it in.  A value that is no usable number takes the default, as a missing one does.
  constexpr double MaxStoredAngle = 1e6;
  // The screensaver's spin per tick, in degrees.
  constexpr double MaxSpin = 360.0;

  double ReadCameraValue(const SettingKey& Key, double dDefault, double dMin, double dMax) {
    return StoreOf(Key).GetNumber(AString(Key.pszKey), dDefault, dMin, dMax);
  }

  void ReadCameraSettings(const AppSettings::CameraKeys& Keys, AProjection3D& Camera) {
    Camera.outer.angles.x = ReadCameraValue(Keys.angleXY, 0.0, -MaxStoredAngle, MaxStoredAngle);
    Camera.outer.angles.y = ReadCameraValue(Keys.angleYZ, 0.0, -MaxStoredAngle, MaxStoredAngle);
    Camera.outer.angles.z = ReadCameraValue(Keys.angleXZ, 0.0, -MaxStoredAngle, MaxStoredAngle);
    Camera.outer.scale =
        ReadCameraValue(Keys.zoom, 1.0, WirelessMonitor::MinZoom, WirelessMonitor::MaxZoom);
  }

  // r raised to the power f, as exp(ln(r) * f).
  double RaiseRate(double r, double f) {
    return std::exp(std::log(r) * f);
  }

  // The application icon at the sizes a window frame, a task bar and a window switcher take from
  // the window itself, from the "Icons" folder of the application directory (the current
  // directory); a size whose file is missing or unreadable is left out, and with none the window
  // manager falls back to its own.  The launcher's larger sizes come from the icon theme the
  // install puts them in: handed to the display with the window, they would cost its start-up
  // the time to send it a quarter of a megabyte.
  wxIconBundle LoadWindowIcons() {
    wxIconBundle Icons;
    AString Unreadable;
    for (int nSize : {16, 22, 24, 32, 48, 64}) {
      const AString Path = AString::Formatify("Icons/quillmar-monitor-%d.png", nSize);
      wxImage Image;
      // Read quietly: the toolkit's own loader opens an error box of its own for a broken file.
      const PngRead Read = ReadPngFile(Path, Image);
      if (Read == PngRead::Read) {
        wxIcon Icon;
        Icon.CopyFromBitmap(wxBitmap(Image));
        Icons.AddIcon(Icon);
      } else if (Read == PngRead::Broken) {
        Unreadable += Unreadable.nLength > 0 ? ", " : "";
        Unreadable += Path;
      }
    }
    if (Unreadable.nLength > 0)
      DebugPrint("Window icons left out, not readable as PNG: %s\n", Unreadable.pText);
    return Icons;
  }

} // namespace

WirelessMonitor::WirelessMonitor(int argc, wxChar** argv)
    : wxFrame(), engine(this, 0), remoteControl(this), networkLayout(this), mainTimer(this, 0),
      flashTimer(this, 1), smallFont(MakeSkinFont(AString("small"), 9, false)),
      bannerFont(MakeSkinFont(AString("banner"), 8, false)),
      pSideBarImage(&GetImage(ImageSideMenuBar)),
      expanderInfo(*new ExpanderInfo(panelInfo, &expander)),
      expanderSelector(*new ExpanderSelector()), walkTestTimer(*new WalkTestTimer()),
      deviceAttributes(*new DeviceAttributes()),
      signalSecurityView(*new SignalSecurityView(&panelInfo, &linkMatrix)),
      addDeviceInfo(*new AddDeviceInfo()), deleteDeviceInfo(*new DeleteDeviceInfo()),
      broadcastProgress(*new BroadcastProgressBox()) {
  CreateFrame();
  TakeUriFromCommandLine(argc, argv);

  SetMinSize(wxSize(MinWindowWidth, MinWindowHeight));

  nRefreshes = nNonRefreshes = nRedraws = 0;
  nStatsStartTick = GetTickCount();

  ReadSettings();
  SetUpUnits();

  toolbar.TranslateLabels();

  SetIcons(LoadWindowIcons());

  SetBackgroundColour(g_MainWindowBackgroundColour);

  instances.SetDestructor(DeleteInstanceItem, nullptr);

  TakeStoredUri();
  LoadCustomerLogo();
  SetUpCameras();
  SetUpAnimationRates();

  viewBlend.nSettledView = WindowView::Matrix;
  viewBlend.nView = WindowView::Matrix;
  viewBlend.blend[0] = viewBlend.blend[1] = viewBlend.blend[2] = 0.0;

  ClearModel();

  RestoreView();
  WirePanels();
  SetUpScriptButton();
  CreateUnitInstances();

  // Nothing is connected yet: the device commands and the walk test would do nothing, so the
  // toolbar starts as a disconnect leaves it, and a connect brings them back.
  ShowDisconnectedToolbar();

  LoadGestures("gestures.txt");
}

void WirelessMonitor::CreateFrame() {
  // The toolkit paints no background of its own: every paint is buffered.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // The saved rectangle as it fits the screens there are now: a smaller screen, or a monitor
  // that has gone, would leave it partly or wholly out of sight.
  const wxRect WindowRect = GetPlacedWindowRect();
  Create(nullptr, wxID_ANY, wxString(WindowTitle), WindowRect.GetPosition(), WindowRect.GetSize(),
         wxDEFAULT_FRAME_STYLE, wxString("frame"));
  requestedSize = WindowRect.GetSize();
  placeTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { MarkPlaced(); });
  CreateCanvas();
}

void WirelessMonitor::CreateCanvas() {
  // Every key reaches the window's own handler, and a resize repaints all of it, as the frame
  // itself had them.
  pCanvas =
      new wxWindow(this, wxID_ANY, wxPoint(0, 0), GetClientSize(),
                   wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE, wxString("canvas"));
  pCanvas->SetBackgroundStyle(wxBG_STYLE_PAINT);
  // A window without a font of its own looks the desktop's up again for every paint.
  pCanvas->SetFont(pCanvas->GetFont());
  pCanvas->Bind(wxEVT_PAINT, &WirelessMonitor::OnPaint, this);
  pCanvas->Bind(wxEVT_ERASE_BACKGROUND, &WirelessMonitor::OnEraseBackground, this);
  pCanvas->Bind(wxEVT_LEFT_DCLICK, &WirelessMonitor::OnLeftDClick, this);
  pCanvas->Bind(wxEVT_LEFT_DOWN, &WirelessMonitor::OnLeftDown, this);
  pCanvas->Bind(wxEVT_LEFT_UP, &WirelessMonitor::OnLeftUp, this);
  pCanvas->Bind(wxEVT_RIGHT_DOWN, &WirelessMonitor::OnRightDown, this);
  pCanvas->Bind(wxEVT_RIGHT_UP, &WirelessMonitor::OnRightUp, this);
  pCanvas->Bind(wxEVT_MOTION, &WirelessMonitor::OnMotion, this);
  pCanvas->Bind(wxEVT_MOUSEWHEEL, &WirelessMonitor::OnMouseWheel, this);
  pCanvas->Bind(wxEVT_LEAVE_WINDOW, &WirelessMonitor::OnLeaveWindow, this);
  pCanvas->Bind(wxEVT_ENTER_WINDOW, &WirelessMonitor::OnEnterWindow, this);
  pCanvas->Bind(wxEVT_KEY_DOWN, &WirelessMonitor::OnKeyDown, this);
  pCanvas->Bind(wxEVT_KEY_UP, &WirelessMonitor::OnKeyUp, this);
}

void WirelessMonitor::Refresh(bool bEraseBackground, const wxRect* pRect) {
  if (pCanvas != nullptr)
    pCanvas->Refresh(bEraseBackground, pRect);
  else
    wxFrame::Refresh(bEraseBackground, pRect);
}

void WirelessMonitor::Update() {
  if (pCanvas != nullptr)
    pCanvas->Update();
  wxFrame::Update();
}

void WirelessMonitor::TakeUriFromCommandLine(int argc, wxChar** argv) {
  // The first argument that is not empty once unquoted is the connection URI; a playback
  // file in the folder the user started the program from is played from there.
  for (const AString& Arg : CommandLineArguments(argc, argv)) {
    if (uri.nLength > 0)
      break;
    uri = CommsEngine::CommandLineUri(Arg.DeQuotify(false));
  }
}

void WirelessMonitor::ReadSettings() {
  nTimerRate = ReadSettingInt(AppSettings::TimerRate);
  nScreensaverTimeout = ReadSetting(AppSettings::ScreensaverTimeout).ToUnsigned();
  // Past the bounds an animation rate diverges (below 0) or no longer moves (above).
  interpFactor = GetGlobalSettings().GetNumber(AString("interpfactor"), 1.0, 0.0, 6.0);
  bScreensaverEnabled = ReadSettingFlag(AppSettings::Screensaver);
  nFlashInterval = ReadSettingInt(AppSettings::FlashInterval);
}

void WirelessMonitor::SetUpUnits() {
  linkMatrix.Reset(true);
  linkMatrix.EnableCells(ReadSettingFlag(AppSettings::Rssi));

  for (int k = 0; k < DeviceUnitCount; k++)
    devices[k].SetUnitNumber(k < 32 ? k + 1 : 49 + (k - 32));
}

void WirelessMonitor::TakeStoredUri() {
  if (uri.nLength == 0) {
    const AString Stored = ReadSetting(AppSettings::UserUri);
    if (Stored.nLength > 0)
      uri = Stored;
  }
  if (uri.nLength == 0) {
    const AString Stored = ReadSetting(AppSettings::GlobalUri);
    if (Stored.nLength > 0)
      uri = Stored;
  }
}

void WirelessMonitor::LoadCustomerLogo() {
  const AString LogoName = ReadSetting(AppSettings::CustomerLogo);
  if (LogoName.nLength > 0)
    LoadImageFile(customerLogo, LogoName, true);
}

void WirelessMonitor::SetUpCameras() {
  for (int i = 0; i < 5; i++) {
    cameras[i].Init();
    cameras[i].outer.perspective = 1000.0;
  }
  cameras[WorkingCamera].Init();
  rotateStartCamera.Init();

  ReadCameraSettings(AppSettings::Camera3D, cameras[4]);
  ReadCameraSettings(AppSettings::CameraBuilding, cameras[2]);

  // The spin per second does not depend on the timer rate.
  const double dTimerScale = static_cast<double>(static_cast<unsigned>(nTimerRate)) / 50.0;
  const SettingsFile& User = GetUserSettings();
  spinRates[0] = User.GetNumber(AString("screensaver_xy"), .3, -MaxSpin, MaxSpin) * dTimerScale;
  spinRates[1] = User.GetNumber(AString("screensaver_yz"), -1.7, -MaxSpin, MaxSpin) * dTimerScale;
  spinRates[2] = User.GetNumber(AString("screensaver_xz"), 3.03, -MaxSpin, MaxSpin) * dTimerScale;
}

void WirelessMonitor::SetUpAnimationRates() {
  generalRate = RaiseRate(0.25, interpFactor);
  followRate = RaiseRate(0.1, interpFactor);
  followTarget = RaiseRate(0.1, interpFactor);
  rotatingFollowTarget = RaiseRate(0.3, interpFactor);
  normalFollowTarget = RaiseRate(0.1, interpFactor);
}

void WirelessMonitor::RestoreView() {
  AString ViewDefault;
  ViewDefault.Printf("%u", static_cast<unsigned>(viewBlend.nView));
  SetView(static_cast<unsigned>(ReadSetting(AppSettings::View, ViewDefault).ToInt()));
  Set3DView(ReadSettingFlag(AppSettings::View3D));
  if (pTargetCamera == nullptr)
    pTargetCamera = &cameras[ViewCamera(viewBlend.nView)];

  // Start in the saved view without a blend animation.
  viewBlend.nSettledView = viewBlend.nView;
  for (int v = 0; v < 3; v++)
    viewBlend.blend[v] = static_cast<WindowView>(v) == viewBlend.nView ? 1.0 : 0.0;
  bLayoutDirty = true;
}

void WirelessMonitor::WirePanels() {
  // Panel wiring. Each panel point event calls walkTestTimer, deviceAttributes, expanderInfo,
  // addDeviceInfo, deleteDeviceInfo and expanderSelector in that order; flashEvent calls
  // expanderSelector and deviceAttributes. Each panel takes the three point events through
  // its forwarders, with itself as context.
  const auto SubscribePanelPoints = [this](auto& Panel, PointEvent::Callback pMotion,
                                           PointEvent::Callback pLeftDown,
                                           PointEvent::Callback pLeftUp) {
    panelMotionEvent.Subscribe(pMotion, &Panel);
    panelLeftDownEvent.Subscribe(pLeftDown, &Panel);
    panelLeftUpEvent.Subscribe(pLeftUp, &Panel);
  };
  SubscribePanelPoints(walkTestTimer, WalkTestTimer::OnMotionForwarder,
                       WalkTestTimer::OnLeftDownForwarder, WalkTestTimer::OnLeftUpForwarder);
  walkTestTimer.AddListener(OnPanelMessageForwarder, this);
  walkTestTimer.nConfirmAction = PanelAction::WalkTestConfirm;
  walkTestTimer.nCancelAction = PanelAction::WalkTestCancel;

  SubscribePanelPoints(deviceAttributes, DeviceAttributes::OnMotionForwarder,
                       DeviceAttributes::OnLeftDownForwarder, DeviceAttributes::OnLeftUpForwarder);
  unitSelectedEvent.Subscribe(DeviceAttributes::OnDeviceToggledForwarder, &deviceAttributes);
  deviceAttributes.nUpdateAction = PanelAction::UpdateAttributes;
  deviceAttributes.AddListener(OnPanelMessageForwarder, this);

  // The expander information box does not blink, so it takes no flash phase.
  SubscribePanelPoints(expanderInfo, ExpanderInfo::MotionForwarder, ExpanderInfo::LeftDownForwarder,
                       ExpanderInfo::LeftUpForwarder);

  SubscribePanelPoints(addDeviceInfo, AddDeviceInfo::OnMotionForwarder,
                       AddDeviceInfo::OnLeftDownForwarder, AddDeviceInfo::OnLeftUpForwarder);
  addDeviceInfo.AddListener(OnPanelMessageForwarder, this);
  addDeviceInfo.nConfirmAction = PanelAction::LearnConfirm;
  addDeviceInfo.nCancelAction = PanelAction::LearnCancel;

  SubscribePanelPoints(deleteDeviceInfo, DeleteDeviceInfo::OnMotionForwarder,
                       DeleteDeviceInfo::OnLeftDownForwarder, DeleteDeviceInfo::OnLeftUpForwarder);
  deleteDeviceInfo.AddListener(OnPanelMessageForwarder, this);
  deleteDeviceInfo.nConfirmAction = PanelAction::DeleteConfirm;
  deleteDeviceInfo.nCancelAction = PanelAction::DeleteCancel;

  SubscribePanelPoints(expanderSelector, ExpanderSelector::OnMotionForwarder,
                       ExpanderSelector::OnLeftDownForwarder, ExpanderSelector::OnLeftUpForwarder);
  flashEvent.Subscribe(ExpanderSelector::OnFlashForwarder, &expanderSelector);
  expanderSelector.AddListener(OnPanelMessageForwarder, this);
  expanderSelector.nNotifyAction = PanelAction::SelectorNotice;
  expanderSelector.nSelectAction = PanelAction::SelectorChoice;

  flashEvent.Subscribe(DeviceAttributes::OnFlashForwarder, &deviceAttributes);

  scriptButton.Subscribe(OnPanelMessageForwarder, this);
}

void WirelessMonitor::SetUpScriptButton() {
  // The script button: hidden until a playback script shows it.
  scriptButton.nId = ActionId(PanelAction::ScriptButton);
  scriptButton.Label.SetFont(MakeSkinFont(AString("message"), 16, false));
  scriptButton.bAutosize = true;
  scriptButton.nAutosizeMarginX = 20;
  scriptButton.nAutosizeMarginY = 20;
  scriptButton.nAlignX = 0;
  scriptButton.nAlignY = 0;
  scriptButton.Anchor = wxPoint(2 * g_ScreenBorder, 2 * g_ScreenBorder);
  scriptButton.bLayoutPending = true;
}

void WirelessMonitor::CreateUnitInstances() {
  // Drawing instances: the expander and the 32 devices (keyfobs come with an extended panel).
  if (expander.GetNewest() != nullptr)
    CreateInstance(&expander, false);
  else
    DebugPrint("No drawing instance for Expander!\n");
  for (int k = 0; k < 32; k++) {
    if (devices[k].GetNewest() != nullptr)
      CreateInstance(&devices[k], true);
    else
      DebugPrint("No drawing instance for Device %u!\n",
                 static_cast<unsigned>(devices[k].nUnitNumber));
  }
}

WirelessMonitor::~WirelessMonitor() {
  if (pRestWaker != nullptr)
    wxEvtHandler::RemoveFilter(pRestWaker.get());
  // Before the channels close: a watch must not outlive its descriptors.
  pInputWatch.reset();
  mainTimer.Stop();
  flashTimer.Stop();
  // A dated recording asked for at the last connect must not start from the report that
  // closing the engine makes.
  bRecordOnConnect = false;
  engine.Close();
  GetUserSettings().Save();
  while (!instances.IsEmpty() && instances.First() != nullptr)
    RemoveInstance(static_cast<WirelessDeviceDrawingInstance*>(instances.First()));
  // Nothing the engine does while it is destroyed may reach the half-destroyed window.
  engine.SetReceiver(nullptr);
  pHoveredInstance = pPressedInstance = pDeleteCandidate = nullptr;

  // The panels, in the reverse of their construction.
  delete &broadcastProgress;
  delete &deleteDeviceInfo;
  delete &addDeviceInfo;
  delete &signalSecurityView;
  delete &deviceAttributes;
  delete &walkTestTimer;
  delete &expanderSelector;
  delete &expanderInfo;
}

void WirelessMonitor::RequestRepaint() {
  bFullRedraw = true;
}

void WirelessMonitor::RemoveUnitInstances(WirelessUnit* pUnit) {
  int i = 0;
  while (i < instances.Count()) {
    auto* pInstance = static_cast<WirelessDeviceDrawingInstance*>(instances[i]);
    if (pInstance != nullptr && pInstance->pUnit == pUnit)
      RemoveInstance(pInstance);
    else
      i++;
  }
}

WirelessUnit* WirelessMonitor::GetUnit(int n) {
  if (n == 0)
    return &expander;
  if (n >= 1 && n <= 32)
    return &devices[n - 1];
  if (n >= 49 && n <= 64 && panelInfo.bExtended)
    return &devices[32 + n - 49];
  return nullptr;
}

ADataList& WirelessMonitor::GetInstances() {
  return instances;
}

void WirelessMonitor::OnOrientation(double azimuth, double pitch, double roll) {
  (void)azimuth;
  (void)pitch;
  (void)roll;
}

UnitStatus* WirelessMonitor::GetNewestStatus(unsigned nUnit) {
  if (nUnit > 64)
    return nullptr;
  return GetNewestStatus(static_cast<int>(nUnit));
}

UnitStatus* WirelessMonitor::GetNewestStatus(int n) {
  WirelessUnit* pUnit = GetUnit(n);
  return pUnit != nullptr ? pUnit->GetNewest() : nullptr;
}

void WirelessMonitor::OnTReply(CommsEngine* pEngine) {
  (void)pEngine;
  bFullRedraw = true;
}

void WirelessMonitor::OnWalkTestReply(CommsEngine* pEngine) {
  (void)pEngine;
  bFullRedraw = true;
}

void WirelessMonitor::OnDeviceListChanged(CommsEngine* pEngine) {
  (void)pEngine;
  bRefresh = true;
}

void WirelessMonitor::OnExpanderSelected(CommsEngine* pEngine, unsigned nExpander) {
  (void)pEngine;
  (void)nExpander;
  bRefresh = true;
}

void WirelessMonitor::OnReadyChanged(CommsEngine* pEngine, bool bSettingUp) {
  (void)pEngine;
  (void)bSettingUp;
  bRefresh = true;
}

void WirelessMonitor::SetToolbarImage(ToolbarButton Button, int nImage) {
  if (toolbar.SetImage(Button, nImage))
    bFullRedraw = true;
}

void WirelessMonitor::ShowDeviceCommands() {
  const bool bHide = bDeviceCommandsDisabled || panelInfo.bExtended;
  SetToolbarImage(ToolbarButton::Learn, bHide ? HiddenImage : ImagePlusButtonOver);
  SetToolbarImage(ToolbarButton::Delete, bHide ? HiddenImage : ImageMinusButtonOver);
  if (!panelInfo.bExtended)
    SetToolbarImage(ToolbarButton::DeviceAttributes, ImageModesButtonOver);
}

void WirelessMonitor::ShowDisconnectedToolbar() {
  if (!bDeviceCommandsDisabled) {
    bDeviceCommandsDisabled = true;
    bFullRedraw = true;
  }
  SetToolbarImage(ToolbarButton::Connect, ImageConnectButtonOver);
  SetToolbarImage(ToolbarButton::DeviceAttributes, HiddenImage);
  SetToolbarImage(ToolbarButton::Learn, HiddenImage);
  SetToolbarImage(ToolbarButton::Delete, HiddenImage);
  SetToolbarImage(ToolbarButton::WalkTest, HiddenImage);
}

bool WirelessMonitor::NoInstanceAwaitsReply() const {
  for (int i = 0; i < instances.Count(); i++) {
    const auto* pInstance = static_cast<const WirelessDeviceDrawingInstance*>(instances[i]);
    if (pInstance != nullptr && pInstance->bReplyPending)
      return false;
  }
  return true;
}

void WirelessMonitor::OnPanelMessageForwarder(IBaseControl* pOwner, AMessageType const& Message,
                                              void* pContext) {
  static_cast<WirelessMonitor*>(pContext)->OnPanelMessage(pOwner, Message);
}

void WirelessMonitor::OnEraseBackground(wxEraseEvent& Event) {
  (void)Event;
}

void WirelessMonitor::OnKeyDown(wxKeyEvent& Event) {
  keyEvent.Fire(Event.GetKeyCode());
}

void WirelessMonitor::OnKeyUp(wxKeyEvent& Event) {
  (void)Event;
}
