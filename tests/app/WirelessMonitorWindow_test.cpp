// The window's remembered rectangle and flags, and the name of a dated recording.

#include <gtest/gtest.h>

#include <string>

#include "app/WirelessMonitor.h"
#include "lib/SettingsFile.h"
#include "tests/app/MainWindowTestSupport.h"

namespace {

class WindowStateTest : public MainWindowTest {
protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    for (const char* pszKey : {"windowleft", "windowtop", "windowwidth", "windowheight",
                               "windowmaximized", "windowfullscreen"})
      Settings.User(pszKey, nullptr);
    Settings.Global("fullscreen", nullptr);
  }
  static AString User(const char* pszKey) { return GetUserSettings().Get(pszKey, "unset"); }
};

TEST_F(WindowStateTest, DefaultRectangleFromSettings) {
  EXPECT_EQ(WirelessMonitor::GetDefaultWindowRect(), wxRect(20, 50, 1000, 700));
  Settings.User("windowleft", "-30");
  Settings.User("windowtop", "5000");
  Settings.User("windowwidth", "640");
  Settings.User("windowheight", "480");
  EXPECT_EQ(WirelessMonitor::GetDefaultWindowRect(), wxRect(-30, 5000, 640, 480));
}

TEST_F(WindowStateTest, FlagsAreWrittenOnlyAfterRestore) {
  WirelessMonitor& W = Build();
  W.bWindowStateRestored = false;
  Settings.User("windowmaximized", nullptr);
  Settings.User("windowfullscreen", nullptr);
  W.SetSize(100, 110, 640, 480);
  wxSizeEvent Size(W.GetSize());
  W.bFullRedraw = false;
  W.OnSize(Size);
  EXPECT_TRUE(W.bFullRedraw);
  EXPECT_EQ(User("windowwidth"), AString::Formatify("%d", W.GetSize().x));
  EXPECT_EQ(User("windowheight"), AString::Formatify("%d", W.GetSize().y));
  EXPECT_EQ(User("windowleft"), AString::Formatify("%d", W.GetPosition().x));
  EXPECT_EQ(User("windowmaximized"), AString("unset"));
  EXPECT_EQ(User("windowfullscreen"), AString("unset"));

  W.RestoreWindowState();
  EXPECT_TRUE(W.bWindowStateRestored);
  wxMoveEvent Move(W.GetPosition());
  W.OnMove(Move);
  EXPECT_EQ(User("windowmaximized"), AString("0"));
  EXPECT_EQ(User("windowfullscreen"), AString("0"));
}

TEST_F(WindowStateTest, FullScreenNeedsTheGlobalSetting) {
  Settings.User("windowfullscreen", "1");
  WirelessMonitor& W = Build();
  W.RestoreWindowState();
  EXPECT_FALSE(W.IsFullScreen());
  EXPECT_TRUE(W.bWindowStateRestored);
}

TEST_F(WindowStateTest, DatedRecordingNameAndSingleStart) {
  WirelessMonitor& W = Build();
  struct Case {
    const char* pszName;
    uint32_t nMajor, nMinor, nBuild, nSlots, nFrequency;
    const char* pszPrefix;
  };
  const Case Cases[] = {
      {"no panel yet", 0, 0, 0, 32, 0, "Quillmar-System-Unknown-32RQ-W-868MHz-"},
      {"known panel", 1, 2, 3, 32, 0, "Quillmar-System-1.2.3-32RQ-W-868MHz-"},
      {"build only", 0, 0, 7, 0, 1, "Quillmar-System-0.0.7-RQ-W-433MHz-"},
      {"third band", 2, 0, 0, 16, 2, "Quillmar-System-2.0.0-16RQ-W-866MHz-"},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.pszName);
    W.engine.StopRecording();
    W.panelInfo.nVersionMajor = c.nMajor;
    W.panelInfo.nVersionMinor = c.nMinor;
    W.panelInfo.nVersionBuild = c.nBuild;
    W.panelInfo.nDeviceSlots = c.nSlots;
    W.panelInfo.nFrequency = c.nFrequency;
    W.StartSystemRecording();
    const std::string sName = W.recordingFileName.pText;
    const std::string sTime = W.recordingStartTime.Format("%Y-%M-%D-%h-%m-%s").pText;
    EXPECT_EQ(sName, std::string(c.pszPrefix) + sTime + ".txt");
    EXPECT_EQ(sTime.size(), 19u);
    EXPECT_EQ(W.nRecordStartTick, GetTickCount());
    EXPECT_TRUE(W.engine.IsRecording());
  }
  // A second start while recording changes nothing.
  const AString Before = W.recordingFileName;
  W.panelInfo.nVersionMajor = 9;
  AdvanceTestTickCount(5000);
  AdvanceTestCalendarTime(5000);
  W.StartSystemRecording();
  EXPECT_EQ(W.recordingFileName, Before);
  EXPECT_NE(W.nRecordStartTick, GetTickCount());
  W.engine.StopRecording();
}

} // namespace
