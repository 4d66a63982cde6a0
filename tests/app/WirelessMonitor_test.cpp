// The main window's construction, its small interface operations and its teardown, on the
// real window with the shipped images.

#include "app/WirelessMonitor.h"

#include <sys/stat.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/event.h>
#include <wx/iconbndl.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <filesystem>
#include <fstream>

#include "MainWindowTestSupport.h"
#include "app/AppSettings.h"
#include "app/CommandLine.h"
#include "comms/UnitStatus.h"
#include "panels/ExpanderSelector.h"
#include "tests/toolkit/CatalogTestSupport.h"
#include "tests/toolkit/GermanLocale.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/Skin.h"
#include "toolkit/Translation.h"

namespace {

typedef MainWindowTest WirelessMonitorTest;

TEST_F(WirelessMonitorTest, ConnectionUriComesFromTheCommandLineThenTheSettings) {
  struct Case {
    const char* pszName;
    std::vector<const char*> args;
    const char* pszUser;
    const char* pszGlobal;
    const char* pszExpected;
  };
  const Case Cases[] = {
      {"empty first argument skipped, quotes removed",
       {"", "'tcp://10.0.0.5:10001'", "other"},
       "user.txt",
       "global.txt",
       "tcp://10.0.0.5:10001"},
      {"quoted empty argument counts as empty", {"\"\"", "demo.txt"}, nullptr, nullptr, "demo.txt"},
      {"user setting over global", {}, "user.txt", "global.txt", "user.txt"},
      {"global setting last", {}, nullptr, "global.txt", "global.txt"},
      {"nothing anywhere", {""}, nullptr, nullptr, ""},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.pszName);
    SettingsScope Scope;
    Scope.User("uri", c.pszUser);
    Scope.Global("uri", c.pszGlobal);
    Build(std::vector<std::string>(c.args.begin(), c.args.end()));
    EXPECT_STREQ(Drive().Uri().pText, c.pszExpected);
    window.reset();
  }
}

// The command line's playback file is looked for in the folder the program was started from
// before the program's own folder; a URI from the settings is taken as it is.
TEST_F(WirelessMonitorTest, CommandLinePlaybackFileComesFromTheStartingFolder) {
  const std::string sStart = GetStartingDirectory().pText;
  std::string sFile = sStart + "/qm-window-start-XXXXXX";
  const int nFd = mkstemp(sFile.data());
  ASSERT_GE(nFd, 0);
  close(nFd);
  const std::string sName = sFile.substr(sStart.size() + 1);
  ASSERT_EQ(chdir(QM_SHIPPED_DATA_DIR), 0);
  Build({"'" + sName + "'"});
  EXPECT_STREQ(Drive().Uri().pText, sFile.c_str());
  SettingsScope Scope;
  Scope.User("uri", sName.c_str());
  Build();
  EXPECT_STREQ(Drive().Uri().pText, sName.c_str());
  window.reset();
  EXPECT_EQ(chdir(sStart.c_str()), 0);
  unlink(sFile.c_str());
}

TEST_F(WirelessMonitorTest, ConstructionBuildsTheModelTheInstancesAndTheToolbar) {
  WirelessMonitor& w = Build();
  // Every unit has its default record; the expander and the 32 devices have instances.
  ASSERT_NE(Drive().Expander().GetNewest(), nullptr);
  EXPECT_TRUE(Drive().Expander().GetNewest()->IsSystem());
  for (int k = 0; k < WirelessMonitor::DeviceUnitCount; k++) {
    SCOPED_TRACE(k);
    EXPECT_EQ(Drive().Device(k).nUnitNumber, k < 32 ? k + 1 : 49 + k - 32);
    ASSERT_NE(Drive().Device(k).GetNewest(), nullptr);
    EXPECT_FALSE(Drive().Device(k).GetNewest()->IsLearnt());
  }
  ASSERT_EQ(Drive().InstanceCount(), 33);
  int nPrimary = 0;
  for (int i = 0; i < Drive().InstanceCount(); i++) {
    WirelessDeviceDrawingInstance* p = InstanceAt(i);
    nPrimary += p->bPrimary ? 1 : 0;
    if (p->pUnit == &Drive().Expander()) {
      EXPECT_FALSE(p->bPrimary);
    }
    // Each instance hears the three instance point events.
    EXPECT_TRUE(Drive().InstanceMotionEvent().IsSubscribed(
        WirelessDeviceDrawingInstance::MotionForwarder, p));
  }
  EXPECT_EQ(nPrimary, 32);
  EXPECT_EQ(Drive().InstanceLeftDownEvent().Count(), 33);

  // Nothing connected yet: the views, Connect and Help; the device commands and the walk test
  // come with a connection.
  const int Expected[ToolbarButtonCount] = {58, 133, 158, 25, 158, 158, 158, 158, 52, 158, 158};
  for (int i = 0; i < ToolbarButtonCount; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Drive().ToolbarImage(i), Expected[i]);
    EXPECT_FALSE(Drive().ToolbarLabel(static_cast<ToolbarButton>(i)).IsEmpty());
  }
  EXPECT_TRUE(Drive().AreDeviceCommandsLocked());
  EXPECT_TRUE(Drive().IsLayoutDirty());
  EXPECT_EQ(Drive().Mode(), FrameMode::None);
  EXPECT_EQ(w.GetMinSize(), wxSize(200, 400));
  EXPECT_EQ(w.GetTitle(), wxString("Quillmar Monitor - ") + ProgramVersion());
  EXPECT_EQ(Drive().Engine().GetReceiver(), static_cast<CommsReceiver*>(&w));

  // The six panel subscribers of each point event, and the two of the flash event.
  EXPECT_EQ(Drive().PanelMotionEvent().Count(), 6);
  EXPECT_EQ(Drive().PanelLeftDownEvent().Count(), 6);
  EXPECT_EQ(Drive().PanelLeftUpEvent().Count(), 6);
  EXPECT_EQ(Drive().FlashEvent().Count(), 2);
  EXPECT_EQ(Drive().ScriptButton().nId, 12);
  EXPECT_FALSE(Drive().IsScriptButtonShown());
  EXPECT_EQ(Drive().ScriptButton().Anchor, wxPoint(2 * g_ScreenBorder, 2 * g_ScreenBorder));
}

// The connect button's pictures hold no word: the toolbar draws it over them, in English
// and in German, whether the button offers to connect or to disconnect.
TEST_F(WirelessMonitorTest, ToolbarConnectButtonShowsItsWord) {
  Build();
  auto WordPixels = [&](int nImage) {
    Drive().PutToolbarImage(ToolbarButton::Connect, nImage);
    Drive().UseBackgroundCache(wxBitmap(1000, 700));
    Drive().LayOut(wxSize(1000, 700));
    Drive().PaintBackground();
    const wxImage Cache = Drive().BackgroundCache().ConvertToImage();
    const wxRect Box(Drive().ToolbarButtonRect(ToolbarButton::Connect).GetTopLeft() +
                         g_ToolbarWordRect.GetTopLeft(),
                     g_ToolbarWordRect.GetSize());
    int n = 0;
    for (int y = Box.y; y < Box.y + Box.height; y++)
      for (int x = Box.x; x < Box.x + Box.width; x++)
        n += PixelAt(Cache, x, y) == g_ButtonWordColour;
    return n;
  };
  constexpr int ConnectImage = 25, DisconnectImage = 37;
  const int nConnect = WordPixels(ConnectImage);
  const int nDisconnect = WordPixels(DisconnectImage);
  EXPECT_GT(nConnect, 20);
  EXPECT_GT(nDisconnect, 20);
  ShippedGermanLocale German;
  ASSERT_TRUE(German.IsInstalled());
  // "Verbinden" and "Trennen" take other pixels than "Connect" and "Disconnect".
  EXPECT_GT(WordPixels(ConnectImage), 20);
  EXPECT_NE(WordPixels(ConnectImage), nConnect);
  EXPECT_NE(WordPixels(DisconnectImage), nDisconnect);
}

TEST_F(WirelessMonitorTest, SettingsShapeTheRatesAndCameras) {
  Settings.Global("interpfactor", "2.0");
  Settings.Global("timerrate", "25");
  Settings.User("3dview_yz", "30.5");
  Settings.User("buildingview_zoom", "2.5");
  Settings.User("screensaver", "1");
  Settings.User("flashinterval", "300");
  Build();
  EXPECT_NEAR(Drive().GeneralRate(), 0.0625, 1e-12);
  EXPECT_NEAR(Drive().FollowRate(), 0.01, 1e-12);
  EXPECT_NEAR(Drive().RotatingFollowTarget(), 0.09, 1e-12);
  // Twice as many ticks per second, so half the spin per tick.
  EXPECT_NEAR(Drive().SpinRate(0), 0.3 * 0.5, 1e-12);
  EXPECT_NEAR(Drive().SpinRate(1), -1.7 * 0.5, 1e-12);
  EXPECT_NEAR(Drive().SpinRate(2), 3.03 * 0.5, 1e-12);
  EXPECT_EQ(Drive().TimerRate(), 25);
  EXPECT_EQ(Drive().FlashInterval(), 300);
  EXPECT_TRUE(Drive().IsScreensaverEnabled());
  EXPECT_DOUBLE_EQ(Drive().Camera(4).outer.angles.y, 30.5);
  EXPECT_DOUBLE_EQ(Drive().Camera(2).outer.scale, 2.5);
  for (int i = 0; i < 5; i++)
    EXPECT_DOUBLE_EQ(Drive().Camera(i).outer.perspective, 1000.0);
}

// The two timers' periods keep to their ranges: nothing, less, no number or too much gives
// the nearest end, so that no timer fires without pause or never.
TEST_F(WirelessMonitorTest, TimerPeriodsKeepToTheirRanges) {
  using namespace AppSettings;
  struct Case {
    const char* pszValue;
    int nRate;
    int nFlash;
  } const aCases[] = {
      {"0", MinTimerRate, MinFlashInterval},
      {"-1", MinTimerRate, MinFlashInterval},
      {"", MinTimerRate, MinFlashInterval},
      {"abc", MinTimerRate, MinFlashInterval},
      {"1", MinTimerRate, MinFlashInterval},
      {"99999999", MaxTimerRate, MaxFlashInterval},
      {"-2147483648", MinTimerRate, MinFlashInterval},
      {"75", 75, 75},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszValue);
    Settings.Global("timerrate", c.pszValue);
    Settings.User("flashinterval", c.pszValue);
    Build();
    EXPECT_EQ(Drive().TimerRate(), c.nRate);
    EXPECT_EQ(Drive().FlashInterval(), c.nFlash);
  }
}

// Hand-edited settings that are no usable number leave the rates, spins and cameras as a
// missing setting does: no camera at infinity, no rate that diverges or never moves.
TEST_F(WirelessMonitorTest, UnusableNumberSettingsTakeTheDefaults) {
  for (const char* pszValue : {"nan", "inf", "-inf", "1e308", "", "junk"}) {
    SCOPED_TRACE(pszValue);
    Settings.Global("interpfactor", pszValue);
    for (const char* pszKey :
         {"3dview_xy", "3dview_yz", "3dview_xz", "3dview_zoom", "buildingview_xy",
          "buildingview_yz", "buildingview_xz", "buildingview_zoom", "screensaver_xy",
          "screensaver_yz", "screensaver_xz"})
      Settings.User(pszKey, pszValue);
    Build();
    EXPECT_DOUBLE_EQ(Drive().GeneralRate(), 0.25);
    EXPECT_DOUBLE_EQ(Drive().FollowRate(), 0.1);
    EXPECT_DOUBLE_EQ(Drive().SpinRate(0), 0.3);
    EXPECT_DOUBLE_EQ(Drive().SpinRate(1), -1.7);
    EXPECT_DOUBLE_EQ(Drive().SpinRate(2), 3.03);
    for (int nCamera : {2, 4}) {
      EXPECT_EQ(Drive().Camera(nCamera).outer.angles.x, 0.0);
      EXPECT_EQ(Drive().Camera(nCamera).outer.angles.y, 0.0);
      EXPECT_EQ(Drive().Camera(nCamera).outer.angles.z, 0.0);
      EXPECT_EQ(Drive().Camera(nCamera).outer.scale, 1.0);
    }
  }
  // Out of the ranges: a rate below 0 diverges, a zoom of 0 shows a single point.
  Settings.Global("interpfactor", "-1");
  Settings.User("3dview_zoom", "-0");
  Settings.User("buildingview_zoom", "0");
  Build();
  EXPECT_DOUBLE_EQ(Drive().GeneralRate(), 0.25);
  EXPECT_EQ(Drive().Camera(4).outer.scale, 1.0);
  EXPECT_EQ(Drive().Camera(2).outer.scale, 1.0);
}

TEST_F(WirelessMonitorTest, SavedViewStartsSettledWithoutBlend) {
  Settings.User("view", "2");
  Build();
  EXPECT_EQ(Drive().View(), 2);
  EXPECT_EQ(Drive().SettledView(), 2);
  EXPECT_DOUBLE_EQ(Drive().Blend().blend[0], 0.0);
  EXPECT_DOUBLE_EQ(Drive().Blend().blend[1], 0.0);
  EXPECT_DOUBLE_EQ(Drive().Blend().blend[2], 1.0);
  EXPECT_EQ(Drive().TargetCamera(), &Drive().Camera(2));
}

TEST_F(WirelessMonitorTest, GetUnitAndNewestStatusByNumber) {
  WirelessMonitor& w = Build();
  struct Case {
    int n;
    bool bExtended;
    WirelessUnit* pExpected;
  };
  const Case Cases[] = {
      {0, false, &Drive().Expander()},
      {1, false, &Drive().Device(0)},
      {32, false, &Drive().Device(31)},
      {33, false, nullptr},
      {49, false, nullptr},
      {49, true, &Drive().Device(32)},
      {64, true, &Drive().Device(47)},
      {65, true, nullptr},
      {-1, false, nullptr},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.n);
    Drive().Panel().bExtended = c.bExtended;
    EXPECT_EQ(w.GetUnit(c.n), c.pExpected);
    const UnitStatus* pExpected = c.pExpected != nullptr ? c.pExpected->GetNewest() : nullptr;
    EXPECT_EQ(w.GetNewestStatus(c.n), pExpected);
    if (c.n >= 0) {
      EXPECT_EQ(w.GetNewestStatus(static_cast<unsigned>(c.n)), pExpected);
      // The comms engine asks through its receiver interface.
      EXPECT_EQ(static_cast<CommsReceiver&>(w).GetUnitStatus(&Drive().Engine(),
                                                             static_cast<unsigned>(c.n)),
                pExpected);
    }
  }
  Drive().Panel().bExtended = false;
  EXPECT_EQ(w.GetNewestStatus(4000000000u), nullptr);
  EXPECT_EQ(&w.GetInstances(), &Drive().InstanceList());
}

TEST_F(WirelessMonitorTest, ReportsRaiseTheirFlags) {
  WirelessMonitor& w = Build();
  struct Case {
    const char* pszName;
    void (*pCall)(WirelessMonitor&);
    bool bFullRedraw;
    bool bRefresh;
  };
  const Case Cases[] = {
      {"t reply", [](WirelessMonitor& m) { m.OnTReply(&WirelessMonitorTestDriver(m).Engine()); },
       true, false},
      {"walk-test reply",
       [](WirelessMonitor& m) { m.OnWalkTestReply(&WirelessMonitorTestDriver(m).Engine()); }, true,
       false},
      {"device list",
       [](WirelessMonitor& m) { m.OnDeviceListChanged(&WirelessMonitorTestDriver(m).Engine()); },
       false, true},
      {"expander",
       [](WirelessMonitor& m) { m.OnExpanderSelected(&WirelessMonitorTestDriver(m).Engine(), 1); },
       false, true},
      {"ready",
       [](WirelessMonitor& m) { m.OnReadyChanged(&WirelessMonitorTestDriver(m).Engine(), true); },
       false, true},
      {"repaint", [](WirelessMonitor& m) { m.RequestRepaint(); }, true, false},
      {"orientation", [](WirelessMonitor& m) { m.OnOrientation(1, 2, 3); }, false, false},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.pszName);
    Drive().ClearFullRedraw();
    Drive().ClearRefresh();
    c.pCall(w);
    EXPECT_EQ(Drive().IsFullRedrawAsked(), c.bFullRedraw);
    EXPECT_EQ(Drive().IsRefreshAsked(), c.bRefresh);
  }
}

TEST_F(WirelessMonitorTest, DeviceCommandButtonsFollowTheLockAndThePanel) {
  WirelessMonitor& w = Build();
  struct Case {
    bool bLocked;
    bool bExtended;
    int nLearn, nDelete, nAttributes;
  };
  const Case Cases[] = {
      {true, false, 158, 158, 91},
      {false, false, 98, 65, 91},
      {false, true, 158, 158, 158},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.bLocked * 2 + c.bExtended);
    Drive().PutToolbarImage(ToolbarButton::DeviceAttributes, 158);
    Drive().SetDeviceCommandsLocked(c.bLocked);
    Drive().Panel().bExtended = c.bExtended;
    Drive().ClearFullRedraw();
    w.ShowDeviceCommands();
    EXPECT_EQ(Drive().ToolbarImage(ToolbarButton::Learn), c.nLearn);
    EXPECT_EQ(Drive().ToolbarImage(ToolbarButton::Delete), c.nDelete);
    EXPECT_EQ(Drive().ToolbarImage(ToolbarButton::DeviceAttributes), c.nAttributes);
    // Nothing changed a second time: no redraw asked.
    Drive().ClearFullRedraw();
    w.ShowDeviceCommands();
    EXPECT_FALSE(Drive().IsFullRedrawAsked());
  }
  Drive().Panel().bExtended = false;

  Drive().SetDeviceCommandsLocked(false);
  Drive().PutToolbarImage(ToolbarButton::Connect, 37);
  Drive().ClearFullRedraw();
  w.ShowDisconnectedToolbar();
  EXPECT_TRUE(Drive().AreDeviceCommandsLocked());
  EXPECT_TRUE(Drive().IsFullRedrawAsked());
  for (ToolbarButton i : {ToolbarButton::DeviceAttributes, ToolbarButton::Learn,
                          ToolbarButton::Delete, ToolbarButton::WalkTest})
    EXPECT_EQ(Drive().ToolbarImage(i), 158);
  EXPECT_EQ(Drive().ToolbarImage(ToolbarButton::Connect), 25);
  Drive().ClearFullRedraw();
  w.ShowDisconnectedToolbar();
  EXPECT_FALSE(Drive().IsFullRedrawAsked());
}

TEST_F(WirelessMonitorTest, RemoveUnitInstancesTakesNeighboursAndForgetsReferences) {
  WirelessMonitor& w = Build();
  WirelessDeviceDrawingInstance* pExtra1 = w.CreateInstance(&Drive().Device(4), false);
  WirelessDeviceDrawingInstance* pExtra2 = w.CreateInstance(&Drive().Device(4), false);
  ASSERT_EQ(Drive().InstanceCount(), 35);
  Drive().SetHoveredInstance(pExtra1);
  Drive().SetPressedInstance(pExtra2);
  Drive().SetDeleteCandidate(pExtra1);
  w.RemoveUnitInstances(&Drive().Device(4));
  EXPECT_EQ(Drive().InstanceCount(), 32);
  for (int i = 0; i < Drive().InstanceCount(); i++)
    EXPECT_NE(InstanceAt(i)->pUnit, &Drive().Device(4));
  EXPECT_EQ(Drive().HoveredInstance(), nullptr);
  EXPECT_EQ(Drive().PressedInstance(), nullptr);
  EXPECT_EQ(Drive().DeleteCandidate(), nullptr);
  EXPECT_EQ(Drive().InstanceMotionEvent().Count(), 32);
  EXPECT_EQ(Drive().InstanceLeftUpEvent().Count(), 32);
}

TEST_F(WirelessMonitorTest, ReplyWaitIsSeenOnAnyInstance) {
  WirelessMonitor& w = Build();
  EXPECT_TRUE(w.NoInstanceAwaitsReply());
  InstanceAt(7)->bReplyPending = true;
  EXPECT_FALSE(w.NoInstanceAwaitsReply());
}

void RecordKey(IBaseControl* pOwner, int nKey, void* pContext) {
  (void)pOwner;
  static_cast<std::vector<int>*>(pContext)->push_back(nKey);
}

TEST_F(WirelessMonitorTest, KeyPressesFireTheKeyEvent) {
  WirelessMonitor& w = Build();
  std::vector<int> Keys;
  Drive().KeyEvent().Subscribe(RecordKey, &Keys);
  wxKeyEvent Down(wxEVT_KEY_DOWN);
  Down.m_keyCode = 'Q';
  w.OnKeyDown(Down);
  wxKeyEvent Up(wxEVT_KEY_UP);
  Up.m_keyCode = 'Q';
  w.OnKeyUp(Up);
  EXPECT_EQ(Keys, std::vector<int>{'Q'});
  // The window is never erased before a paint, so erasing changes nothing.
  wxEraseEvent Erase;
  Drive().ClearFullRedraw();
  Drive().ClearRefresh();
  w.OnEraseBackground(Erase);
  EXPECT_FALSE(Drive().IsFullRedrawAsked() || Drive().IsRefreshAsked());
}

TEST_F(WirelessMonitorTest, TeardownClosesThePlaybackAndWritesTheUserSettings) {
  WirelessMonitor& w = Build({ShippedFile("quillmardemo-house.txt")});
  w.ConnectAtStartup();
  ASSERT_TRUE(Drive().Engine().IsPlaying());
  for (int i = 0; i < 20; i++)
    Tick();
  // The first change is written at once (nothing was written for long); the second waits for
  // the write-back delay.
  Settings.User("flashinterval", "250");
  Settings.User("flashinterval", "260");
  ASSERT_TRUE(GetUserSettings().IsDirty());
  window.reset();
  EXPECT_FALSE(GetUserSettings().IsDirty());
}

// Built in the folder that holds the program's files, the window carries the application
// icon at the sizes drawn from a window, none larger; elsewhere it carries none and still
// opens.
TEST_F(WirelessMonitorTest, WindowIconAtTheSizesDrawnFromAWindow) {
  char szCwd[4096];
  ASSERT_NE(getcwd(szCwd, sizeof(szCwd)), nullptr);
  ASSERT_EQ(chdir(QM_RUNTIME_DIR), 0);
  WirelessMonitor& w = Build();
  ASSERT_EQ(chdir(szCwd), 0);
  const wxIconBundle& Icons = w.GetIcons();
  ASSERT_EQ(Icons.GetIconCount(), 6u);
  for (int nSize : {16, 22, 24, 32, 48, 64}) {
    SCOPED_TRACE(nSize);
    const wxIcon Icon = Icons.GetIconOfExactSize(wxSize(nSize, nSize));
    ASSERT_TRUE(Icon.IsOk());
    EXPECT_EQ(Icon.GetWidth(), nSize);
  }
  EXPECT_TRUE(Build().GetIcons().IsEmpty());
}

// What the toolkit would put before the user: its warnings and errors, which a desktop
// program shows in a box of the toolkit's own.
class ToolkitLogRecorder : public wxLog {
public:
  ToolkitLogRecorder() : pPrevious(wxLog::SetActiveTarget(this)) {}
  ~ToolkitLogRecorder() override { wxLog::SetActiveTarget(pPrevious); }
  ToolkitLogRecorder(const ToolkitLogRecorder&) = delete;
  ToolkitLogRecorder& operator=(const ToolkitLogRecorder&) = delete;
  std::vector<std::string> messages;

protected:
  void DoLogRecord(wxLogLevel Level, const wxString& Message, const wxLogRecordInfo&) override {
    if (Level <= wxLOG_Warning)
      messages.push_back(Message.utf8_str().data());
  }

private:
  wxLog* pPrevious;
};

// A broken icon file is left out with a diagnostic of the program's, where the toolkit's own
// loader opened an English error box; one that is no regular file is not waited on.
TEST_F(WirelessMonitorTest, ABrokenWindowIconIsLeftOutQuietly) {
  namespace fs = std::filesystem;
  ScratchFolder Folder("qm-window-icons");
  const fs::path Icons = fs::path(Folder.Path()) / "Icons";
  fs::create_directories(Icons);
  fs::copy_file(fs::path(QM_RUNTIME_DIR) / "Icons/quillmar-monitor-32.png",
                Icons / "quillmar-monitor-32.png");
  std::ofstream(Icons / "quillmar-monitor-16.png") << "no picture";
  std::ofstream(Icons / "quillmar-monitor-48.png") << "\x89PNG\r\n\x1a\n cut short";
  ASSERT_EQ(mkfifo((Icons / "quillmar-monitor-64.png").c_str(), 0600), 0);
  char szCwd[4096];
  ASSERT_NE(getcwd(szCwd, sizeof(szCwd)), nullptr);
  ASSERT_EQ(chdir(Folder.Path().c_str()), 0);
  ToolkitLogRecorder Log;
  testing::internal::CaptureStderr();
  WirelessMonitor& w = Build();
  const std::string sLog = testing::internal::GetCapturedStderr();
  ASSERT_EQ(chdir(szCwd), 0);
  EXPECT_TRUE(Log.messages.empty()) << Log.messages.front();
  ASSERT_EQ(w.GetIcons().GetIconCount(), 1u);
  EXPECT_EQ(w.GetIcons().GetIconByIndex(0).GetWidth(), 32);
  EXPECT_NE(sLog.find("Window icons left out, not readable as PNG: Icons/quillmar-monitor-16.png, "
                      "Icons/quillmar-monitor-48.png\n"),
            std::string::npos)
      << sLog;
}

// A German catalogue whose box caption reads "...: %s" for "...: %u" ended the program at the
// first paint of the window; every format text slipped so, the window paints in English.
TEST_F(WirelessMonitorTest, ACatalogWithSlippedFormatsPaintsTheWindow) {
  namespace fs = std::filesystem;
  ScratchFolder Folder("qm-slipped-catalog");
  fs::create_directories(fs::path(Folder.Path()) / "Translation");
  CatalogEntries Slipped;
  for (const auto& Entry : ReadPoFile(QM_SHIPPED_DATA_DIR "/Translation/German.po"))
    Slipped.emplace_back(Entry.first, WithSlip(Entry.second, ConversionSlip::OtherKind));
  ASSERT_TRUE(WriteCatalog(Folder.Path() + "/Translation/German.mo", Slipped));
  Settings.User("locale", "87");
  char szCwd[4096];
  ASSERT_NE(getcwd(szCwd, sizeof(szCwd)), nullptr);
  ASSERT_EQ(chdir(Folder.Path().c_str()), 0);
  testing::internal::CaptureStderr();
  const bool bInstalled = LanguageSelection(nullptr, false);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(chdir(szCwd), 0);
  ASSERT_TRUE(bInstalled);
  ASSERT_EQ(Translate("Error"), wxString("Fehler"));

  WirelessMonitor& w = Build();
  for (const bool bExtended : {false, true}) {
    SCOPED_TRACE(bExtended);
    Drive().Panel().bExtended = bExtended;
    Drive().UseBackgroundCache(wxBitmap(1024, 768));
    Drive().LayOut(wxSize(1024, 768));
    Drive().PaintBackground();
  }
  // The hover line of an expander cell, through a real paint.
  Drive().Selector().panelInfo.bExtended = true;
  Drive().Selector().bActive = true;
  Drive().Selector().nHoverCell = 0;
  w.Show();
  for (int i = 0; i < 400 && !w.IsShownOnScreen(); i++) {
    wxTheApp->Yield(true);
    wxMilliSleep(5);
  }
  Drive().AskFullRedraw();
  w.Refresh(false);
  w.Update();
  Drive().SetRecordingFileName(AString("rec.txt"));
  EXPECT_EQ(w.RecordingCaption(), wxString("Logging to 'rec.txt'"));
  ReleaseLocale();
}

} // namespace
