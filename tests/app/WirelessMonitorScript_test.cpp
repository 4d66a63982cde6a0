// The window's script lines, gestures file and remote tilts, on the real window.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "app/WirelessMonitor.h"
#include "panels/DeleteDeviceInfo.h"
#include "tests/app/MainWindowTestSupport.h"

namespace {

class ScriptTest : public MainWindowTest {
protected:
  std::string WriteGestures(const char* pszText) {
    const std::string sPath = std::string(home.Path()) + "/gestures-test.txt";
    FILE* pFile = fopen(sPath.c_str(), "wb");
    EXPECT_NE(pFile, nullptr);
    if (pFile != nullptr) {
      fputs(pszText, pFile);
      fclose(pFile);
    }
    return sPath;
  }
};

TEST_F(ScriptTest, ScriptLinesAnswerAndAct) {
  WirelessMonitor& W = Build();
  struct Case {
    const char* pszLine;
    int nResult;
  };
  const Case Cases[] = {
      {"wait", CommsReceiver::ScriptKeepLine},
      {"BUTTON \"x\"", CommsReceiver::ScriptNotHandled},
      {"fullscreen", CommsReceiver::ScriptHandled},
      {"Walktest 1", CommsReceiver::ScriptNotHandled},
      {"", CommsReceiver::ScriptNotHandled},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.pszLine);
    EXPECT_EQ(Drive().RunScriptLine(AString(c.pszLine)), c.nResult);
    EXPECT_FALSE(Drive().IsScriptButtonShown());
  }
  // Full screen stays off while the global setting forbids it.
  EXPECT_FALSE(W.IsFullScreen());
  EXPECT_EQ(GetUserSettings().Get("windowfullscreen", "none"), AString("none"));
}

TEST_F(ScriptTest, ButtonLineShowsCaptionOnceAndHoldsTheLine) {
  Build();
  Drive().ClearRefresh();
  EXPECT_EQ(Drive().RunScriptLine(AString("button \"Press to go on\" extra")),
            CommsReceiver::ScriptKeepLine);
  EXPECT_TRUE(Drive().IsScriptButtonShown());
  EXPECT_TRUE(Drive().IsRefreshAsked());
  EXPECT_EQ(Drive().ScriptButton().Label.GetText(), wxString("Press to go on"));
  // The held line comes again on the next tick: the caption stays as it is.
  Drive().ScriptButton().SetLabel("changed elsewhere");
  EXPECT_EQ(Drive().RunScriptLine(AString("button \"Other\"")), CommsReceiver::ScriptKeepLine);
  EXPECT_EQ(Drive().ScriptButton().Label.GetText(), wxString("changed elsewhere"));
}

TEST_F(ScriptTest, GesturesFileFillsTheTableCaseBlind) {
  WirelessMonitor& W = Build();
  W.LoadGestures(WriteGestures("# comment = skipped\n"
                               "; also = skipped\n"
                               "no equals sign\n"
                               " A.pressed = viewmatrix , toggle3d \n"
                               "a.PRESSED=3dOn\n"
                               "b.released = x=y\n")
                     .c_str());
  EXPECT_EQ(Drive().Gestures().GetBucketCount(), 100u);
  EXPECT_EQ(Drive().Gestures().GetCount(), 2u);
  EXPECT_FALSE(Drive().Gestures().Exists("# comment "));
  ASSERT_TRUE(Drive().Gestures().Exists("a.pressed"));
  EXPECT_EQ(*reinterpret_cast<AString*>(Drive().Gestures().Read("A.Pressed")), AString("3dOn"));
  EXPECT_EQ(*reinterpret_cast<AString*>(Drive().Gestures().Read("b.released")), AString("x=y"));

  W.LoadGestures((std::string(home.Path()) + "/missing.txt").c_str());
  EXPECT_EQ(Drive().Gestures().GetBucketCount(), 0u);
  W.OnGesture(AString("a.pressed")); // nothing to find, nothing happens
}

// A gestures file far beyond any real one is cut short with a message: the table has a fixed
// number of chains, and a button press runs every command of its gesture.  A FIFO is not
// waited on.
TEST_F(ScriptTest, GesturesFileIsBounded) {
  WirelessMonitor& W = Build();
  std::string sText = "long = " + std::string(WirelessMonitor::MaxGestureLineLength, 'x') + "\n";
  std::string sMany = "many = toggle3d";
  for (int n = 0; n < WirelessMonitor::MaxGestureCommands; n++)
    sMany += ",toggle3d";
  sText += sMany + "\n";
  for (int n = 0; n < WirelessMonitor::MaxGestures + 500; n++)
    sText += "g" + std::to_string(n) + " = toggle3d\n";
  testing::internal::CaptureStderr();
  W.LoadGestures(WriteGestures(sText.c_str()).c_str());
  const std::string sLog = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Drive().Gestures().GetCount(), uint32_t(WirelessMonitor::MaxGestures));
  EXPECT_FALSE(Drive().Gestures().Exists("long"));
  EXPECT_FALSE(Drive().Gestures().Exists("many"));
  EXPECT_NE(sLog.find(":2: a gesture of more than 16 commands"), std::string::npos) << sLog;
  EXPECT_TRUE(Drive().Gestures().Exists("g999"));
  EXPECT_FALSE(Drive().Gestures().Exists("g1000"));
  EXPECT_NE(sLog.find(":1: a gesture line of 4103 bytes is too long"), std::string::npos) << sLog;
  EXPECT_NE(sLog.find(":1003: more than 1000 gestures"), std::string::npos) << sLog;

  const std::string sFifo = std::string(home.Path()) + "/gestures-fifo.txt";
  ASSERT_EQ(mkfifo(sFifo.c_str(), 0600), 0);
  W.LoadGestures(sFifo.c_str());
  EXPECT_EQ(Drive().Gestures().GetBucketCount(), 0u);
}

TEST_F(ScriptTest, TiltTurnsOnlyTheSettled3DNetworkView) {
  WirelessMonitor& W = Build();
  struct Case {
    const char* pszName;
    int nView;
    bool b3D;
    double magnitude;
    bool bTurns;
  };
  const Case Cases[] = {
      {"3D network", 1, true, 1.0, true},     {"lower bound", 1, true, 0.9090909090909091, true},
      {"too strong", 1, true, 1.2, false},    {"too weak", 1, true, 0.9, false},
      {"flat network", 1, false, 1.0, false}, {"matrix", 0, true, 1.0, false},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.pszName);
    Drive().SettleOnView(c.nView, c.b3D);
    AVector3& Angles = Drive().Camera(4).outer.angles;
    Angles = AVector3{7.0, 0.0, 0.0};
    TiltReading Tilt;
    Tilt.magnitude = c.magnitude;
    Tilt.angleY = 40.0;
    Tilt.angleX = 10.0;
    W.OnTilt(Tilt);
    EXPECT_DOUBLE_EQ(Angles.x, c.bTurns ? 0.0 : 7.0);
    EXPECT_DOUBLE_EQ(Angles.y, c.bTurns ? 20.0 : 0.0);
    EXPECT_DOUBLE_EQ(Angles.z, c.bTurns ? 40.0 : 0.0);
  }
  // The turn goes the short way round: from yz -170 to (45 - 0) * 4 = 180 is -10, not +350.
  Drive().SettleOnView(1, true);
  Drive().Camera(4).outer.angles = AVector3{0.0, -170.0, 0.0};
  TiltReading Flat;
  Flat.magnitude = 1.0;
  W.OnTilt(Flat);
  EXPECT_DOUBLE_EQ(Drive().Camera(4).outer.angles.y, -180.0);
}

// The matrix view's device commands follow the view however it changes: a demonstration's
// view line and a remote's gesture hide them as the Network View button does, and end a
// delete mode that would otherwise act on the next unit clicked in the network view.
TEST_F(ScriptTest, ScriptAndGestureViewChangesFollowTheToolbarRule) {
  WirelessMonitor& W = Build();
  W.LoadGestures(WriteGestures("net.pressed = viewnetwork\nmatrix.pressed = viewmatrix\n").c_str());
  const std::string sPlayback = std::string(home.Path()) + "/playback.txt";
  FILE* pPlayback = fopen(sPlayback.c_str(), "wb");
  ASSERT_NE(pPlayback, nullptr);
  fclose(pPlayback);
  ASSERT_TRUE(W.Connect(AString(sPlayback.c_str())));
  ASSERT_TRUE(Drive().Engine().IsPlaying());
  Drive().UnlockDeviceCommands();
  struct Case {
    const char* pszName;
    const char* pszLine;    // a script line, or
    const char* pszGesture; // a gesture
  } const aCases[] = {
      {"script", "view 1", nullptr},
      {"script, building view", "view 2", nullptr},
      {"gesture", nullptr, "net.pressed"},
  };
  const ToolbarButton DeviceCommands[] = {ToolbarButton::Learn, ToolbarButton::Delete,
                                          ToolbarButton::DeviceAttributes};
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    W.RunToolbarAction(ToolbarButton::MatrixView);
    W.RunToolbarAction(ToolbarButton::Delete);
    ASSERT_EQ(Drive().Mode(), FrameMode::Delete);
    for (const ToolbarButton b : DeviceCommands)
      ASSERT_NE(Drive().ToolbarImage(b), 158) << b;
    if (c.pszLine != nullptr)
      EXPECT_EQ(Drive().RunScriptLine(AString(c.pszLine)), CommsReceiver::ScriptHandled);
    else
      W.OnGesture(AString(c.pszGesture));
    EXPECT_NE(Drive().View(), 0);
    for (const ToolbarButton b : DeviceCommands)
      EXPECT_EQ(Drive().ToolbarImage(b), 158) << b;
    EXPECT_EQ(Drive().Mode(), FrameMode::None);
    EXPECT_EQ(Drive().DeletePanel().GetState(), DeleteDeviceInfo::State::Hidden);
  }
  // And back: the matrix view shows them again.
  W.OnGesture(AString("matrix.pressed"));
  EXPECT_EQ(Drive().ToolbarImage(ToolbarButton::Learn), 98);
  EXPECT_EQ(Drive().ToolbarImage(ToolbarButton::Delete), 65);
  EXPECT_EQ(Drive().ToolbarImage(ToolbarButton::DeviceAttributes), 91);
}

} // namespace
