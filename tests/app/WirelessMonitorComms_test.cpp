// The main window as the comms engine's receiver: records filed into units, keyfob activity,
// system records (lock, walk test, expander values), the radio LED, replies, panel
// information, the lost connection and the matrix grid.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <wx/app.h>

#include "MainWindowTestSupport.h"
#include "app/ExpanderInfo.h"
#include "app/UnitPainters.h"
#include "comms/LinkMatrix.h"
#include "comms/UnitStatus.h"
#include "lib/SettingsFile.h"
#include "panels/AddDeviceInfo.h"
#include "panels/BroadcastProgress.h"
#include "panels/DeviceAttributes.h"
#include "toolkit/Skin.h"

namespace {

// A type the shipped device table knows, for learnt device records.
constexpr uint8_t KnownDeviceType = 0x10;
constexpr uint8_t KeyfobType = 0x70;

struct ErrorBoxCapture {
  static int nCalls;
  static wxString text;
  static wxString caption;
  static void Show(wxWindow*, const wxString& Text, const wxString& Caption) {
    nCalls++;
    text = Text;
    caption = Caption;
  }
};
int ErrorBoxCapture::nCalls = 0;
wxString ErrorBoxCapture::text;
wxString ErrorBoxCapture::caption;

class WirelessMonitorCommsTest : public MainWindowTest {
protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    WirelessMonitor::SetErrorBoxFunction(&ErrorBoxCapture::Show);
    ErrorBoxCapture::nCalls = 0;
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    WirelessMonitor::SetErrorBoxFunction(nullptr);
    if (!playbackPath.empty())
      std::remove(playbackPath.c_str());
  }

  UnitStatus* Device(uint8_t nIndex, bool bLearnt, uint8_t nPoll = 40, uint8_t nMode = 0) {
    uint8_t Payload[UnitStatus::DevicePayloadLength];
    for (size_t b = 0; b < sizeof(Payload); b++)
      Payload[b] = UnitStatus::DefaultDevicePayload()[b];
    Payload[0] = nIndex;
    if (bLearnt) {
      Payload[1] = KnownDeviceType;
      Payload[2] = 0x01;
      Payload[3] = 0x02;
      Payload[4] = nIndex;
    }
    Payload[6] = nMode;
    Payload[12] = nPoll;
    return new UnitStatus(UnitStatus::KindDevice, &Drive().Engine().panelInfo, ADateTime(), Payload,
                          sizeof(Payload));
  }

  UnitStatus* Keyfob(uint8_t nIndex, uint8_t nTimer) {
    uint8_t Payload[UnitStatus::KeyfobPayloadLength] = {};
    Payload[0] = nIndex;
    Payload[1] = KeyfobType;
    Payload[2] = 0x0A;
    Payload[3] = 0x0B;
    Payload[4] = nIndex;
    Payload[8] = nTimer;
    return new UnitStatus(UnitStatus::KindKeyfob, &Drive().Engine().panelInfo, ADateTime(), Payload,
                          sizeof(Payload));
  }

  UnitStatus* System(uint8_t nOptions, uint8_t nFlags = 0, uint8_t nNetwork = 0,
                     uint8_t nWalkTest = 0) {
    uint8_t Payload[UnitStatus::SystemPayloadLength] = {};
    Payload[0] = nOptions;
    Payload[1] = nFlags;
    Payload[2] = nNetwork;
    Payload[11] = nWalkTest;
    return new UnitStatus(UnitStatus::KindSystem, &Drive().Engine().panelInfo, ADateTime(), Payload,
                          sizeof(Payload));
  }

  // Files the record as the engine does: a refused record is the caller's to delete.
  bool Report(UnitStatus* pRecord) {
    const bool bKept = window->OnStatus(&Drive().Engine(), pRecord);
    if (!bKept)
      delete pRecord;
    return bKept;
  }

  // The engine reports a new panel information, as after a version reply.
  void ReportPanel(bool bExtended, unsigned nSlots = 32) {
    Drive().Engine().panelInfo.bExtended = bExtended;
    Drive().Engine().panelInfo.nDeviceSlots = nSlots;
    window->OnPanelInfo(&Drive().Engine(), &Drive().Engine().panelInfo);
  }

  // Opens a playback file, empty or holding sText, so that the engine counts as playing back.
  void StartPlayback(const std::string& sText = std::string()) {
    char szPath[] = "/tmp/qm-comms-playback-XXXXXX";
    const int fd = mkstemp(szPath);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, sText.data(), sText.size()), static_cast<ssize_t>(sText.size()));
    close(fd);
    playbackPath = szPath;
    ASSERT_TRUE(Drive().Engine().Connect(AString(szPath)));
    ASSERT_TRUE(Drive().Engine().IsPlaying());
  }

  WirelessDeviceDrawingInstance* PrimaryOf(int nSlot) {
    return window->PrimaryInstanceOf(&Drive().Device(nSlot));
  }

  std::string playbackPath;
};

TEST_F(WirelessMonitorCommsTest, RecordsGoToTheUnitTheyNameOrAreRefused) {
  Build();
  Drive().Engine().SetDeviceSlots(8);
  struct Case {
    uint8_t nIndex;
    bool bExtended;
    bool bKept;
    int nSlot; // -1: the expander
  } Cases[] = {
      {3, false, true, 2},   {8, false, true, 7},  {9, false, false, 0},
      {50, false, false, 0}, {50, true, true, 33}, {65, true, false, 0},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(testing::Message() << "index " << int(c.nIndex) << " extended " << c.bExtended);
    Drive().Engine().panelInfo.bExtended = c.bExtended;
    Drive().Panel().bExtended = c.bExtended;
    UnitStatus* pRecord = c.nIndex >= 49 ? Keyfob(c.nIndex, 5) : Device(c.nIndex, true);
    UnitStatus* Before[WirelessMonitor::DeviceUnitCount];
    for (int k = 0; k < WirelessMonitor::DeviceUnitCount; k++)
      Before[k] = Drive().Device(k).GetNewest();
    EXPECT_EQ(Report(pRecord), c.bKept);
    for (int k = 0; k < WirelessMonitor::DeviceUnitCount; k++) {
      if (c.bKept && k == c.nSlot)
        EXPECT_EQ(Drive().Device(k).GetNewest(), pRecord);
      else
        EXPECT_EQ(Drive().Device(k).GetNewest(), Before[k]) << "slot " << k;
    }
  }
  UnitStatus* pSystem = System(0);
  EXPECT_TRUE(Report(pSystem));
  EXPECT_EQ(Drive().Expander().GetNewest(), pSystem);
}

TEST_F(WirelessMonitorCommsTest, OnlyOneKeyfobInTheDeviceSlotsStaysActive) {
  Build();
  ASSERT_TRUE(Report(Keyfob(8, 30))); // slot 7 active
  UnitStatus* pSlot3 = Keyfob(4, 20);
  ASSERT_TRUE(Report(pSlot3));

  EXPECT_EQ(Drive().Device(3).GetNewest(), pSlot3);
  const UnitStatus* pIdle = Drive().Device(7).GetNewest();
  ASSERT_TRUE(pIdle->IsKeyfob());
  EXPECT_EQ(pIdle->GetIndex(), 8);
  EXPECT_EQ(pIdle->GetDeviceType(), KeyfobType);
  EXPECT_EQ(pIdle->GetSerialNumber(), 0x0A0B08u);
  EXPECT_EQ(pIdle->payload[8], 0);
  EXPECT_EQ(pIdle->pPanelInfo, &Drive().Panel());
}

TEST_F(WirelessMonitorCommsTest, AlreadyActiveKeyfobRecordChangesNoOtherSlot) {
  Build();
  ASSERT_TRUE(Report(Keyfob(4, 20)));
  // A keyfob that is active already in slot 7 is left as it is while slot 3 goes on being
  // active: plant slot 7's record directly, as an older report would have left it.
  UnitStatus* pSlot7 = Keyfob(8, 30);
  Drive().Device(7).AddStatus(pSlot7);
  ASSERT_TRUE(Report(Keyfob(4, 15)));
  EXPECT_EQ(Drive().Device(7).GetNewest(), pSlot7);
}

TEST_F(WirelessMonitorCommsTest, OptionsBitUnlocksTheDeviceCommandsAndLockingClosesPanels) {
  Build();
  ASSERT_TRUE(Drive().AreDeviceCommandsLocked());
  ASSERT_TRUE(Report(System(0x20)));
  EXPECT_FALSE(Drive().AreDeviceCommandsLocked());
  EXPECT_EQ(Drive().ToolbarImage(ToolbarButton::Learn), 98);
  EXPECT_EQ(Drive().ToolbarImage(ToolbarButton::Delete), 65);

  WirelessDeviceDrawingInstance* pInstance = PrimaryOf(4);
  ASSERT_NE(pInstance, nullptr);
  pInstance->SetSelected(true);
  pInstance->SetFlashing(true);
  Drive().LearnPanel().SetState(AddDeviceInfo::State::SelectDevice);
  Drive().SetModeOnly(FrameMode::Learn);
  Drive().SetPressedToolbarButton(ToolbarButton::Learn);
  ASSERT_TRUE(Report(System(0x00)));
  EXPECT_TRUE(Drive().AreDeviceCommandsLocked());
  EXPECT_EQ(Drive().LearnPanel().GetState(), AddDeviceInfo::State::Hidden);
  EXPECT_FALSE(pInstance->bSelected);
  EXPECT_FALSE(pInstance->bForcedFlashing);
  EXPECT_EQ(Drive().Mode(), FrameMode::None);
  EXPECT_EQ(Drive().PressedToolbarButton(), std::nullopt);
  EXPECT_EQ(Drive().ToolbarImage(ToolbarButton::Learn), 158);
  EXPECT_EQ(Drive().ToolbarImage(ToolbarButton::Delete), 158);

  // The same lock again changes nothing.
  Drive().SetPressedToolbarButton(ToolbarButton::Help);
  ASSERT_TRUE(Report(System(0x00)));
  EXPECT_EQ(Drive().PressedToolbarButton(), ToolbarButton::Help);
}

TEST_F(WirelessMonitorCommsTest, WalkTestStartDropsAToolbarPressOnlyInWalkTestMode) {
  struct Case {
    FrameMode nMode;
    uint8_t nBefore, nAfter;
    std::optional<ToolbarButton> nPressedAfter;
  } Cases[] = {
      {FrameMode::WalkTest, 0, 5, std::nullopt},
      {FrameMode::WalkTest, 5, 0, std::nullopt},
      {FrameMode::WalkTest, 5, 3, ToolbarButton::WalkTest},
      {FrameMode::None, 0, 5, ToolbarButton::WalkTest},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(testing::Message()
                 << "mode " << c.nMode << " " << int(c.nBefore) << "->" << int(c.nAfter));
    Build();
    ASSERT_TRUE(Report(System(0, 0, 0, c.nBefore)));
    Drive().SetModeOnly(c.nMode);
    Drive().SetPressedToolbarButton(ToolbarButton::WalkTest);
    ASSERT_TRUE(Report(System(0, 0, 0, c.nAfter)));
    EXPECT_EQ(Drive().PressedToolbarButton(), c.nPressedAfter);
  }
}

TEST_F(WirelessMonitorCommsTest, SystemRecordSetsTheExpanderValues) {
  WirelessMonitor& w = Build();
  const unsigned PanelNumbers[16] = {1, 1, 2, 3, 3, 4, 5, 6, 4, 5, 6, 7, 7, 8, 91, 91};
  for (unsigned n = 0; n < 16; n++) {
    SCOPED_TRACE(testing::Message() << "options nibble " << n);
    ASSERT_TRUE(Report(System(static_cast<uint8_t>(n))));
    EXPECT_EQ(Drive().ExpanderPanel().nPanelNumber, PanelNumbers[n]);
  }

  struct Case {
    uint8_t nFlags, nNetwork;
    bool bJamming, bTamper, bCommission;
  } Cases[] = {
      {0x02, 7, true, false, false}, {0x80, 7, false, true, false},  {0x20, 9, false, false, true},
      {0xA2, 0, true, true, true},   {0x00, 0, false, false, false},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(testing::Message() << "flags " << int(c.nFlags));
    Drive().ClearFullRedraw();
    ASSERT_TRUE(Report(System(0, c.nFlags, c.nNetwork)));
    EXPECT_EQ(Drive().ExpanderPanel().bJammingLed, c.bJamming);
    EXPECT_EQ(Drive().ExpanderPanel().bTamperLed, c.bTamper);
    EXPECT_EQ(Drive().ExpanderPanel().bCommission, c.bCommission);
    EXPECT_EQ(NetworkInfoPresent(w.GetNewestStatus(0u)), c.bCommission);
    EXPECT_EQ(Drive().ExpanderPanel().nNetworkNumber, c.nNetwork);
    EXPECT_TRUE(Drive().IsFullRedrawAsked());
    // The same values again ask for no rebuild.
    Drive().ClearFullRedraw();
    ASSERT_TRUE(Report(System(0, c.nFlags, c.nNetwork)));
    EXPECT_FALSE(Drive().IsFullRedrawAsked());
  }
}

TEST_F(WirelessMonitorCommsTest, RadioLedShowsALearntDeviceWithAnOverduePoll) {
  Build();
  const unsigned nPollTime = DeviceTypeTable::Get(KnownDeviceType).nPollTime;
  ASSERT_LE(nPollTime, 40u);
  struct Case {
    uint8_t nPoll;
    bool bLearnt;
    bool bLed;
  } Cases[] = {
      {40, true, nPollTime == 0},
      {0, true, true},
      {static_cast<uint8_t>(40 - nPollTime), true, true},
      {static_cast<uint8_t>(40 - nPollTime + 1), true, nPollTime <= 1},
      {0, false, false},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(testing::Message() << "poll " << int(c.nPoll) << " learnt " << c.bLearnt);
    ASSERT_TRUE(Report(Device(6, c.bLearnt, c.nPoll)));
    EXPECT_EQ(Drive().ExpanderPanel().bRadioLed, c.bLed);
  }
}

TEST_F(WirelessMonitorCommsTest, RepliesEndTheWaitOnlyWhenBothCommandsAreAnswered) {
  WirelessMonitor& w = Build();
  ASSERT_TRUE(Report(Device(5, true)));
  WirelessDeviceDrawingInstance* pInstance = PrimaryOf(4);
  ASSERT_NE(pInstance, nullptr);
  auto& Unit = Drive().Device(4);
  pInstance->bReplyPending = true;
  pInstance->SetFlashing(true);
  pInstance->SetSelected(true);
  Unit.bAttributesPending = 1;
  Unit.bModePending = 1;
  Drive().AttributesPanel().SetState(DeviceAttributes::State::Updating);

  // A reply for a device that no instance shows changes nothing.
  w.OnAttributesReply(&Drive().Engine(), 9);
  EXPECT_EQ(Unit.bAttributesPending, 1);
  EXPECT_TRUE(pInstance->bReplyPending);

  w.OnAttributesReply(&Drive().Engine(), 5);
  EXPECT_EQ(Unit.bAttributesPending, 0);
  EXPECT_EQ(Unit.bModePending, 1);
  EXPECT_TRUE(pInstance->bReplyPending);
  EXPECT_TRUE(pInstance->bForcedFlashing);
  EXPECT_EQ(Drive().AttributesPanel().GetState(), DeviceAttributes::State::Updating);

  Drive().ClearFullRedraw();
  w.OnModeReply(&Drive().Engine(), 5);
  EXPECT_EQ(Unit.bModePending, 0);
  EXPECT_FALSE(pInstance->bReplyPending);
  EXPECT_FALSE(pInstance->bForcedFlashing);
  EXPECT_FALSE(pInstance->bSelected);
  EXPECT_TRUE(Drive().IsFullRedrawAsked());

  // With no instance waiting, an attributes reply ends the update.
  w.OnAttributesReply(&Drive().Engine(), 5);
  EXPECT_EQ(Drive().AttributesPanel().GetState(), DeviceAttributes::State::Hidden);
}

TEST_F(WirelessMonitorCommsTest, LearntDeviceRecordEndsTheWaitAndTheUpdate) {
  Build();
  ASSERT_TRUE(Report(Device(5, true)));
  WirelessDeviceDrawingInstance* pInstance = PrimaryOf(4);
  ASSERT_NE(pInstance, nullptr);
  pInstance->bReplyPending = true;
  Drive().AttributesPanel().SetState(DeviceAttributes::State::Updating);
  Drive().SetModeOnly(FrameMode::DeviceAttributes);

  // A record of another device leaves the wait.
  ASSERT_TRUE(Report(Device(6, true)));
  EXPECT_TRUE(pInstance->bReplyPending);
  EXPECT_EQ(Drive().AttributesPanel().GetState(), DeviceAttributes::State::Updating);

  Drive().ClearRefresh();
  ASSERT_TRUE(Report(Device(5, true)));
  EXPECT_FALSE(pInstance->bReplyPending);
  EXPECT_EQ(Drive().AttributesPanel().GetState(), DeviceAttributes::State::Hidden);
  EXPECT_EQ(Drive().Mode(), FrameMode::None);
  EXPECT_TRUE(Drive().IsRefreshAsked());
}

TEST_F(WirelessMonitorCommsTest, LinkMatrixChangeAsksForARepaintOnlyWhileItsViewShows) {
  Build();
  ASSERT_TRUE(Report(Device(5, true)));
  for (const bool bShown : {false, true}) {
    SCOPED_TRACE(bShown ? "shown" : "hidden");
    Drive().SignalView().bShown = bShown;
    Drive().Links().Reset(false);
    ASSERT_TRUE(Drive().Links().bChanged);
    Drive().ClearRefresh();
    ASSERT_TRUE(Report(Device(5, true)));
    EXPECT_EQ(Drive().IsRefreshAsked(), bShown);
  }
}

TEST_F(WirelessMonitorCommsTest, PanelInfoRebuildsTheModelAndFollowsTheExtendedFlag) {
  Build();
  const int nPlainInstances = Drive().InstanceCount();
  ASSERT_TRUE(Report(Device(3, true)));

  testing::internal::CaptureStderr();
  Drive().Engine().panelInfo.nVersionMajor = 2;
  Drive().Engine().panelInfo.nVersionMinor = 1;
  Drive().Engine().panelInfo.nVersionBuild = 7;
  Drive().Engine().panelInfo.nFrequency = 1;
  Drive().Engine().panelInfo.nExpanders = 3;
  Drive().Engine().panelInfo.nSelectedExpander = 1;
  ReportPanel(true, 24);
  const std::string Line = testing::internal::GetCapturedStderr();
  EXPECT_NE(Line.find("Expander 1/3 Version 2.1.7 supporting 24 devices at freq 433\n"),
            std::string::npos)
      << Line;

  EXPECT_TRUE(Drive().Panel().bExtended);
  EXPECT_TRUE(Drive().ExpanderPanel().panelInfo.bExtended);
  EXPECT_EQ(Drive().ExpanderPanel().panelInfo.nDeviceSlots, 24u);
  EXPECT_EQ(Drive().BroadcastPanel().nDeviceSlots, 24u);
  EXPECT_FALSE(Drive().Device(2).GetNewest()->IsLearnt());
  for (int k = 0; k < WirelessMonitor::DeviceUnitCount; k++) {
    SCOPED_TRACE(k);
    ASSERT_EQ(Drive().Device(k).GetHistoryCount(), 1);
    EXPECT_EQ(Drive().Device(k).GetNewest()->GetIndex(), Drive().Device(k).nUnitNumber);
    EXPECT_EQ(Drive().Device(k).GetNewest()->pPanelInfo, &Drive().Panel());
  }
  EXPECT_TRUE(Drive().Expander().GetNewest()->IsSystem());
  EXPECT_EQ(Drive().InstanceCount(), nPlainInstances + 16);
  EXPECT_TRUE(Drive().HasKeyfobInstances());
  for (ToolbarButton b : {ToolbarButton::DeviceAttributes, ToolbarButton::Learn,
                          ToolbarButton::Delete, ToolbarButton::WalkTest})
    EXPECT_EQ(Drive().ToolbarImage(b), 158) << b;
  EXPECT_TRUE(Drive().IsFullRedrawAsked() && Drive().IsRefreshAsked() && Drive().IsLayoutDirty());

  // Keyfob records are filed now; a plain panel again takes the keyfob instances away.
  EXPECT_TRUE(Report(Keyfob(50, 5)));
  ReportPanel(false);
  EXPECT_EQ(Drive().InstanceCount(), nPlainInstances);
  EXPECT_FALSE(Drive().HasKeyfobInstances());
}

TEST_F(WirelessMonitorCommsTest, ClosingReportsAFreshPanelAndNamesItInTheDiagnostic) {
  Build();
  testing::internal::CaptureStderr();
  Drive().Engine().Close();
  const std::string Line = testing::internal::GetCapturedStderr();
  EXPECT_NE(Line.find("Expander 0/0 Version 0.0.0 supporting 32 devices at freq 868\n"),
            std::string::npos)
      << Line;
}

TEST_F(WirelessMonitorCommsTest, LostConnectionShowsTheErrorBox) {
  WirelessMonitor& w = Build();
  w.OnConnectionLost(&Drive().Engine());
  ASSERT_EQ(ErrorBoxCapture::nCalls, 1);
  EXPECT_EQ(ErrorBoxCapture::caption, wxString("Error"));
  const wxString Name = wxString::From8BitData(DeviceTypeTable::Get(0).names[0].pText,
                                               DeviceTypeTable::Get(0).names[0].nLength);
  EXPECT_EQ(ErrorBoxCapture::text,
            Name +
                " not responding!\n\nPlease check connection settings\nand physical connections.");
  EXPECT_TRUE(Drive().AreDeviceCommandsLocked());
}

// The box runs its own loop inside the main timer, whose next tick cannot come until the box
// is closed: the window must already have been painted disconnected when the box appears.
TEST_F(WirelessMonitorCommsTest, TheLostConnectionBoxShowsOverTheWindowRepaintedDisconnected) {
  WirelessMonitor& w = Build();
  ASSERT_TRUE(ShowOnScreen(w));
  wxTheApp->Yield(true);
  static int nPaints;
  static int nPaintsAtBox;
  nPaints = 0;
  nPaintsAtBox = -1;
  Drive().Canvas().Bind(wxEVT_PAINT, [](wxPaintEvent& Event) {
    nPaints++;
    Event.Skip();
  });
  WirelessMonitor::SetErrorBoxFunction(
      [](wxWindow*, const wxString&, const wxString&) { nPaintsAtBox = nPaints; });
  w.OnConnectionLost(&Drive().Engine());
  EXPECT_GT(nPaintsAtBox, 0);
}

TEST_F(WirelessMonitorCommsTest, RecountFillsTheGridLearntFirstAndSetsTheSplits) {
  struct Case {
    int nLearnt;
    int nLearntRows, nRows;
  } Cases[] = {{0, 1, 9}, {5, 2, 9}, {32, 8, 9}};
  for (const Case& c : Cases) {
    SCOPED_TRACE(testing::Message() << c.nLearnt << " learnt");
    WirelessMonitor& w = Build();
    StartPlayback();
    for (int n = 1; n <= c.nLearnt; n++)
      ASSERT_TRUE(Report(Device(static_cast<uint8_t>(n), true)));
    Drive().SetBlendView(0);
    Drive().LayOut(wxSize(1000, 700));
    const wxRect Left = Drive().Layout().leftArea, Right = Drive().Layout().rightArea;
    w.RecountUnits();
    EXPECT_EQ(Drive().LearntDevices(), c.nLearnt);
    EXPECT_EQ(Drive().LearntDeviceRows(), c.nLearntRows);
    EXPECT_EQ(Drive().DeviceRows(), c.nRows);
    // Learnt devices in slot order from the first row, then the free ones after them.
    int nCell = 0;
    for (int s = 0; s < 32; s++) {
      const bool bLearnt = s < c.nLearnt;
      const int nIndex = bLearnt ? s : (c.nLearntRows * 4 + (s - c.nLearnt));
      EXPECT_EQ(Drive().MatrixCell(nIndex / 4, nIndex % 4), PrimaryOf(s)) << "slot " << s;
      nCell++;
    }
    const int TB = g_PanelBorder.nTop + g_PanelBorder.nBottom;
    const double Expected =
        c.nLearntRows < c.nRows
            ? Left.y + TB + double(c.nLearntRows) / double(c.nRows) * (Left.height - 2 * TB)
            : Left.GetBottom() + 1.0;
    EXPECT_DOUBLE_EQ(Drive().DevicesSplitTarget(), Expected);
    // No keyfob columns on a plain panel.
    EXPECT_EQ(Drive().KeyfobRows(), 0);
    EXPECT_DOUBLE_EQ(Drive().KeyfobSplitTarget(), Right.y);
    for (int r = 0; r < WirelessMonitor::MatrixRows; r++)
      EXPECT_EQ(Drive().MatrixCell(r, 4), nullptr);

    Drive().SetBlendView(1);
    w.RecountUnits();
    EXPECT_DOUBLE_EQ(Drive().DevicesSplitTarget(), Left.y + Left.height);
    EXPECT_DOUBLE_EQ(Drive().KeyfobSplitTarget(), Right.y + Right.height);
  }
}

TEST_F(WirelessMonitorCommsTest, RecountPlacesKeyfobsOfAnExtendedPanelTwoToARow) {
  WirelessMonitor& w = Build();
  StartPlayback();
  ReportPanel(true, 8);
  for (uint8_t n : {50, 52, 60})
    ASSERT_TRUE(Report(Keyfob(n, 5)));
  w.RecountUnits();
  EXPECT_EQ(Drive().LearntKeyfobs(), 3);
  EXPECT_EQ(Drive().LearntKeyfobRows(), 2);
  EXPECT_EQ(Drive().KeyfobRows(), 9); // 13 free keyfobs fill 7 more rows
  EXPECT_EQ(Drive().MatrixCell(0, 4), PrimaryOf(33));
  EXPECT_EQ(Drive().MatrixCell(0, 5), PrimaryOf(35));
  EXPECT_EQ(Drive().MatrixCell(1, 4), PrimaryOf(43));
  EXPECT_EQ(Drive().MatrixCell(1, 5), nullptr);
  EXPECT_EQ(Drive().MatrixCell(2, 4), PrimaryOf(32));
  EXPECT_EQ(Drive().MatrixCell(2, 5), PrimaryOf(34));
  // Only the eight device slots of this panel are placed.
  EXPECT_EQ(Drive().DeviceRows(), 3);
  EXPECT_EQ(Drive().MatrixCell(1, 0), PrimaryOf(0));
  EXPECT_EQ(Drive().MatrixCell(2, 3), PrimaryOf(7));
  EXPECT_EQ(Drive().MatrixCell(3, 0), nullptr);
}

TEST_F(WirelessMonitorCommsTest, RecountEmptiesTheGridWhileNothingIsConnected) {
  WirelessMonitor& w = Build();
  StartPlayback();
  w.RecountUnits();
  ASSERT_NE(Drive().MatrixCell(1, 0), nullptr);
  Drive().Engine().Close();
  Drive().LayOut(wxSize(1000, 700));
  w.RecountUnits();
  for (int r = 0; r < WirelessMonitor::MatrixRows; r++)
    for (int c = 0; c < WirelessMonitor::MatrixColumns; c++)
      EXPECT_EQ(Drive().MatrixCell(r, c), nullptr);
  EXPECT_EQ(Drive().LearntDeviceRows() + Drive().DeviceRows() + Drive().LearntDevices(), 0);
  EXPECT_DOUBLE_EQ(Drive().DevicesSplitTarget(), 0.0);
  EXPECT_DOUBLE_EQ(Drive().KeyfobSplitTarget(), 0.0);
}

TEST_F(WirelessMonitorCommsTest, BecomingLearntRecountsButAFurtherLearntRecordDoesNot) {
  Build();
  StartPlayback();
  ASSERT_TRUE(Report(Device(4, true)));
  EXPECT_EQ(Drive().LearntDevices(), 1);
  EXPECT_EQ(Drive().MatrixCell(0, 0), PrimaryOf(3));
  Drive().SetLearntDevices(99); // a recount would put it right
  ASSERT_TRUE(Report(Device(4, true)));
  EXPECT_EQ(Drive().LearntDevices(), 99);
  EXPECT_TRUE(Drive().IsLayoutDirty());
  ASSERT_TRUE(Report(Device(4, false)));
  EXPECT_EQ(Drive().LearntDevices(), 0);
}

} // namespace

// A recording that fails and settings that can't be written are said on the banner, each once:
// the settings are tried again every minute, which must not bring the banner back each time.
TEST_F(WirelessMonitorCommsTest, StorageFailuresAreToldOnTheBannerOnce) {
  Build();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Drive().Engine().StartRecording(AString("/dev/full")));
  Tick();
  EXPECT_EQ(Drive().Banner(), wxString("Recording failed"));
  EXPECT_EQ(Drive().BannerKind(), 2);
  Drive().ClearBanner();
  Tick();
  EXPECT_TRUE(Drive().Banner().empty()) << Drive().Banner();

  // A folder where the settings file should be makes every save fail.
  SettingsFile& User = GetUserSettings();
  const std::string sPath = User.GetPath().pText;
  const std::string sKept = sPath + ".kept";
  const bool bHadFile = std::rename(sPath.c_str(), sKept.c_str()) == 0;
  ASSERT_EQ(mkdir(sPath.c_str(), 0700), 0) << strerror(errno);
  Settings.User("storagefailuretest", "1");
  EXPECT_FALSE(User.Save());
  for (int n = 0; n < 3; n++) {
    Tick(SettingsFile::MaxUnsavedMs);
    EXPECT_EQ(Drive().Banner(), n == 0 ? wxString("Settings not saved") : wxString()) << n;
    Drive().ClearBanner();
  }
  EXPECT_TRUE(User.HasWriteFailed());
  rmdir(sPath.c_str());
  if (bHadFile)
    std::rename(sKept.c_str(), sPath.c_str());
  EXPECT_TRUE(User.Save());
  Tick();
  EXPECT_FALSE(Drive().IsSettingsUnsavedTold());
  testing::internal::GetCapturedStderr();
}

// ---- The canvas and the paint of a part ----

namespace {

// Whether two pictures hold the same pixels inside Box.
bool SamePixels(const wxBitmap& a, const wxBitmap& b, const wxRect& Box) {
  const wxImage A = a.ConvertToImage(), B = b.ConvertToImage();
  for (int y = Box.y; y < Box.GetBottom() + 1; y++)
    for (int x = Box.x; x < Box.GetRight() + 1; x++)
      if (A.GetRed(x, y) != B.GetRed(x, y) || A.GetGreen(x, y) != B.GetGreen(x, y) ||
          A.GetBlue(x, y) != B.GetBlue(x, y))
        return false;
  return true;
}

wxBitmap Filled(const wxSize& Size, const wxColour& Colour) {
  wxBitmap Picture(Size.GetWidth(), Size.GetHeight());
  wxMemoryDC Dc(Picture);
  Dc.SetBackground(wxBrush(Colour));
  Dc.Clear();
  Dc.SelectObject(wxNullBitmap);
  return Picture;
}

} // namespace

class CanvasTest : public WirelessMonitorCommsTest {
protected:
  // A shown window playing back, with learnt devices placed and painted once; a lasting
  // playback goes on for an hour.
  WirelessMonitor& BuildShownWithUnits(bool bLasting = false) {
    WirelessMonitor& w = Build();
    EXPECT_TRUE(ShowOnScreen(w));
    StartPlayback(bLasting ? "3600.0 pladus 0 0 0 0\n" : "");
    for (uint8_t n = 1; n <= 6; n++)
      EXPECT_TRUE(Report(Device(n, true)));
    for (int i = 0; i < 20; i++)
      Tick();
    wxBitmap Settle = Filled(Client(), *wxBLACK);
    Drive().PaintInto(Settle, wxRect(Client()));
    return w;
  }
  wxSize Client() { return Drive().Canvas().GetClientSize(); }
  // Ticks until the units have glided to their places and nothing asks for a repaint.
  void SettleUnits() {
    for (int nQuiet = 0, i = 0; nQuiet < 10 && i < 1000; i++) {
      Drive().ResetRefreshesAndRedraws();
      Tick();
      nQuiet = Drive().Refreshes() + Drive().Redraws() == 0 ? nQuiet + 1 : 0;
    }
  }
  // The part of the canvas each paint was handed, from the next paint on.
  void WatchPaints() {
    painted.clear();
    paintedRegions.clear();
    Drive().Canvas().Bind(wxEVT_PAINT, [this](wxPaintEvent& Event) {
      painted.push_back(Drive().Canvas().GetUpdateRegion().GetBox());
      paintedRegions.push_back(Drive().Canvas().GetUpdateRegion());
      Event.Skip();
    });
  }
  // Lets the paints already asked for arrive: until none has come for 100 ms, at most 3 s, as a
  // loaded machine may be slow to hand them over.
  void YieldUntilPaintsStop() {
    size_t nSeen = painted.size();
    for (int nQuiet = 0, i = 0; nQuiet < 20 && i < 600; i++) {
      wxTheApp->Yield(true);
      wxMilliSleep(5);
      nQuiet = painted.size() == nSeen ? nQuiet + 1 : 0;
      nSeen = painted.size();
    }
  }
  void YieldUntilPainted() {
    for (int i = 0; i < 200 && painted.empty(); i++) {
      wxTheApp->Yield(true);
      wxMilliSleep(5);
    }
  }
  std::vector<wxRect> painted;
  // The same paints' regions whole, for where a box would take in what lies between two parts.
  std::vector<wxRegion> paintedRegions;
};

// The canvas fills the client area at every size and takes the window's pointer, keys and
// paints; a repaint of the window is one of the canvas.
TEST_F(CanvasTest, TheCanvasFillsTheWindowAndTakesItsEvents) {
  WirelessMonitor& w = BuildShownWithUnits();
  wxWindow& Canvas = Drive().Canvas();
  EXPECT_EQ(Canvas.GetParent(), &w);
  for (const wxSize& Size : {wxSize(900, 640), wxSize(1100, 760)}) {
    w.SetClientSize(Size);
    for (int i = 0; i < 100 && Canvas.GetSize() != w.GetClientSize(); i++) {
      wxTheApp->Yield(true);
      wxMilliSleep(5);
    }
    EXPECT_EQ(Canvas.GetPosition(), wxPoint(0, 0));
    EXPECT_EQ(Canvas.GetSize(), w.GetClientSize());
  }

  // The keyboard focus that the window is given goes on to the canvas.
  w.SetFocus();
  for (int i = 0; i < 100 && wxWindow::FindFocus() != &Canvas; i++) {
    wxTheApp->Yield(true);
    wxMilliSleep(5);
  }
  EXPECT_EQ(wxWindow::FindFocus(), &Canvas);

  // A key and a press that reach the canvas reach the window's handlers.
  static int nKey;
  nKey = 0;
  const auto OnKey = [](IBaseControl*, int nCode, void*) { nKey = nCode; };
  Drive().KeyEvent().Subscribe(OnKey, nullptr);
  wxKeyEvent Key(wxEVT_KEY_DOWN);
  Key.m_keyCode = 'Q';
  Canvas.GetEventHandler()->ProcessEvent(Key);
  EXPECT_EQ(nKey, 'Q');
  Drive().KeyEvent().Unsubscribe(OnKey, nullptr);
  const wxPoint On =
      Drive().ToolbarButtonRect(ToolbarButton::NetworkView).GetPosition() + wxPoint(5, 5);
  wxMouseEvent Motion(wxEVT_MOTION);
  Motion.m_x = On.x;
  Motion.m_y = On.y;
  Canvas.GetEventHandler()->ProcessEvent(Motion);
  EXPECT_EQ(Drive().Pointer(), On);

  WatchPaints();
  w.Refresh(false);
  YieldUntilPainted();
  ASSERT_FALSE(painted.empty());
  EXPECT_EQ(painted.front(), wxRect(Canvas.GetClientSize()));
}

// Meters that alone change ask for a repaint of their own place, which the paint is handed
// alone; anything else that changes with them asks for the whole window.
TEST_F(CanvasTest, MetersThatAloneChangeRepaintOnlyTheirPlace) {
  BuildShownWithUnits();
  const wxRect Meters = Drive().MetersArea();
  ASSERT_FALSE(Meters.IsEmpty());
  EXPECT_TRUE(wxRect(Client()).Contains(Meters));
  // The playback brings nothing in: the meters fall to nothing.  On a display the other tests
  // share, another window may uncover part of this one at that moment, and the paint then
  // takes that part in as well: the step is taken again.
  WatchPaints();
  bool bOwnPlace = false;
  for (int nTry = 0; nTry < 3 && !bOwnPlace; nTry++) {
    YieldUntilPaintsStop();
    Drive().SetRepaintFlags(false, false);
    painted.clear();
    Drive().SetLitSegments(3, 2);
    Drive().UpdateMetersAndDecideRepaint(false);
    EXPECT_TRUE(Drive().AreMetersChanged());
    EXPECT_FALSE(Drive().IsRefreshAsked());
    EXPECT_FALSE(Drive().IsFullRedrawAsked());
    YieldUntilPainted();
    ASSERT_FALSE(painted.empty());
    bOwnPlace = Meters.Contains(painted.front());
  }
  EXPECT_TRUE(bOwnPlace) << "the first paint was handed only the meters";
  EXPECT_FALSE(Drive().AreMetersChanged());

  painted.clear();
  Drive().SetLitSegments(3, 2);
  Drive().UpdateMetersAndDecideRepaint(true);
  YieldUntilPainted();
  ASSERT_FALSE(painted.empty());
  EXPECT_EQ(painted.front(), wxRect(Client()));
}

// Whatever part of the window a paint is handed, the pixels there are those of a paint of all
// of it; and a paint of a part leaves a repaint of the whole window asked for.
TEST_F(CanvasTest, APaintOfAPartGivesThereWhatAWholePaintGives) {
  BuildShownWithUnits();
  const wxSize Size = Client();
  const WindowLayout& L = Drive().Layout();
  WirelessDeviceDrawingInstance* pUnit = PrimaryOf(2);
  ASSERT_NE(pUnit, nullptr);
  const wxRect OverUnit = wxRect(pUnit->hitRect).Inflate(3);
  const struct {
    const char* pszName;
    wxRect box;
  } Cases[] = {
      {"meters", Drive().MetersArea()},
      {"information line", L.informationLine},
      {"over a unit", OverUnit},
      {"across the side bar's edge", wxRect(L.sideBar.x - 20, L.sideBar.y + 40, 40, 300)},
      {"a corner", wxRect(0, 0, 7, 7)},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.pszName);
    ASSERT_FALSE(c.box.IsEmpty());
    for (const unsigned nLit : {0u, 4u}) {
      Drive().SetLitSegments(nLit, nLit / 2);
      wxBitmap Whole = Filled(Size, *wxBLACK);
      Drive().PaintInto(Whole, wxRect(Size));
      wxBitmap Part = Filled(Size, wxColour(255, 0, 255));
      Drive().SetRepaintFlags(true, true);
      Drive().PaintInto(Part, c.box);
      EXPECT_TRUE(Drive().IsRefreshAsked());
      EXPECT_TRUE(SamePixels(Whole, Part, c.box)) << nLit << " lit";
      Drive().PaintInto(Part, wxRect(Size));
      EXPECT_FALSE(Drive().IsFullRedrawAsked());
      EXPECT_FALSE(Drive().IsRefreshAsked());
    }
  }

  // The meters' place holds all that they show, whichever way they run.
  const unsigned nDirection = g_MeterDirection;
  for (const unsigned nRun : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(testing::Message() << "meters run " << nRun);
    g_MeterDirection = nRun;
    const wxRect Meters = Drive().MetersArea();
    ASSERT_FALSE(Meters.IsEmpty());
    Drive().SetLitSegments(0, 0);
    wxBitmap Unlit = Filled(Size, *wxBLACK);
    Drive().PaintInto(Unlit, wxRect(Size));
    for (const unsigned nLit : {1u, 3u, g_MeterSegments}) {
      Drive().SetLitSegments(nLit, nLit);
      wxBitmap Whole = Filled(Size, *wxBLACK);
      Drive().PaintInto(Whole, wxRect(Size));
      wxBitmap Part = Unlit.GetSubBitmap(wxRect(Size));
      Drive().PaintInto(Part, Meters);
      EXPECT_TRUE(SamePixels(Whole, Part, wxRect(Size))) << nLit << " lit";
    }
  }
  g_MeterDirection = nDirection;

  // A unit whose picture a paint of the meters makes again shows it only in a paint of all.
  pUnit->SetSelected(!pUnit->bSelected);
  wxBitmap Part = Filled(Size, *wxBLACK);
  Drive().PaintInto(Part, Drive().MetersArea());
  EXPECT_TRUE(Drive().IsRefreshAsked());
}

// A paint of a part shows the background and the meters' picture as they are now, not as a
// paint before it found them: a background handed to the window or made again by it, a meters
// picture loaded again.
TEST_F(CanvasTest, APaintOfAPartShowsTheBackgroundAndTheMetersAsTheyAreNow) {
  BuildShownWithUnits();
  const wxSize Size = Client();
  const wxRect Corner(0, 0, 7, 7);
  wxBitmap Part = Filled(Size, *wxBLACK);
  Drive().PaintInto(Part, Corner);
  for (const bool bHanded : {true, false}) {
    SCOPED_TRACE(bHanded ? "a background handed over" : "a background made again");
    if (bHanded)
      Drive().UseBackgroundCache(Filled(Size, wxColour(0, 0, 200)));
    else
      Drive().SetRepaintFlags(true, true);
    Part = Filled(Size, *wxBLACK);
    Drive().PaintInto(Part, Corner);
    wxBitmap Whole = Filled(Size, *wxBLACK);
    Drive().PaintInto(Whole, wxRect(Size));
    EXPECT_TRUE(SamePixels(Whole, Part, Corner));
  }

  // All lit, a meter shows all of its piece of the picture.
  const wxRect Meters = Drive().MetersArea();
  ASSERT_FALSE(Meters.IsEmpty());
  const wxPoint InRx(Meters.x + Meters.width / 2, Meters.y + g_MeterRxRect.height / 2);
  Drive().SetLitSegments(g_MeterSegments, g_MeterSegments);
  Drive().PaintInto(Part, Meters);
  wxBitmap& Picture = GetImage(ImageMeters);
  const wxBitmap Kept = Picture;
  const wxColour Green(0, 200, 0);
  Picture = Filled(Picture.GetSize(), Green);
  Drive().PaintInto(Part, Meters);
  Picture = Kept;
  const wxImage Shown = Part.ConvertToImage();
  EXPECT_EQ(wxColour(Shown.GetRed(InRx.x, InRx.y), Shown.GetGreen(InRx.x, InRx.y),
                     Shown.GetBlue(InRx.x, InRx.y)),
            Green);
}

// In the network view, which draws links, and over a blinking unit, a paint of a part still
// gives there what a paint of all gives: what it leaves out crosses none of the part.  The
// link looked at runs straight up or down: where a part cuts a slanting line, its smoothing can
// differ from that of the whole by a few levels, left out or not.
TEST_F(CanvasTest, APaintOfAPartLeavesOutOnlyWhatMissesIt) {
  WirelessMonitor& w = BuildShownWithUnits(true);
  const wxSize Size = Client();
  w.SetView(WindowView::Network);
  SettleUnits();
  // The units take their places in the view as they are painted.
  wxBitmap Settle = Filled(Size, *wxBLACK);
  Drive().PaintInto(Settle, wxRect(Size));

  const auto Centre = [](const WirelessDeviceDrawingInstance& p) {
    return p.drawPos + g_BoxIconOffset + g_DeviceCentre;
  };
  WirelessDeviceDrawingInstance* pUnit = nullptr;
  for (int n = 0; n < 6 && pUnit == nullptr; n++) {
    WirelessDeviceDrawingInstance* p = PrimaryOf(n);
    if (p != nullptr && p->pParent != nullptr && Centre(*p).x == Centre(*p->pParent).x)
      pUnit = p;
  }
  ASSERT_NE(pUnit, nullptr) << "a unit straight above or below the expander";
  const wxPoint Top = Centre(*pUnit->pParent), Bottom = Centre(*pUnit);
  const int y = (Top.y + Bottom.y) / 2;
  const wxRect Image(pUnit->drawPos, pUnit->image.GetLogicalSize());
  const struct {
    const char* pszName;
    wxRect box;
    bool bBlink;
  } Cases[] = {
      {"across the link", wxRect(Top.x - 4, y, 8, 8), false},
      {"the link's edge only", wxRect(Top.x + 2, y, 2, 8), false},
      {"over the unit", wxRect(Image).Deflate(4), false},
      {"the unit's left column", wxRect(Image.x, Image.y, 1, Image.height), false},
      {"the unit's bottom row", wxRect(Image.x, Image.GetBottom(), Image.width, 1), false},
      {"over the blinking unit", wxRect(Image).Inflate(6), true},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.pszName);
    pUnit->bChangeBlink = c.bBlink;
    wxBitmap Whole = Filled(Size, *wxBLACK);
    Drive().PaintInto(Whole, wxRect(Size));
    wxBitmap Part = Filled(Size, wxColour(255, 0, 255));
    Drive().PaintInto(Part, c.box);
    EXPECT_TRUE(SamePixels(Whole, Part, wxRect(c.box).Intersect(wxRect(Size))));
  }
  pUnit->bChangeBlink = false;
}

// A newer record repaints only what it changes on the screen: nothing for a unit that looks as
// it did (the poll timer ticked down), the unit's own place when its picture changed there,
// and the whole window when more than its picture changed (the radio lamp in the side bar, a
// selection).  The tick that takes the record asks for the repaint, and what the screen then
// holds is what a paint of all of it gives.
TEST_F(CanvasTest, ANewRecordRepaintsOnlyWhatItChangesOnTheScreen) {
  BuildShownWithUnits(true);
  const wxSize Size = Client();
  const struct {
    const char* pszName;
    uint8_t nDevice, nPoll;
    bool bSelect;
    int nPainted; // 0 nothing, 1 the unit's place, 2 the whole window
  } Cases[] = {
      {"the poll timer ticks down", 4, 39, false, 0},
      {"a poll runs out: the radio lamp lights", 4, 0, false, 2},
      {"another poll runs out", 5, 0, false, 1},
      {"that poll comes back", 5, 40, false, 1},
      {"the same record again", 5, 40, false, 0},
      {"the last overdue poll comes back: the lamp goes out", 4, 40, false, 2},
      {"a record and a selection", 4, 38, true, 2},
  };
  SettleUnits();
  WatchPaints();
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.pszName);
    WirelessDeviceDrawingInstance* pUnit = PrimaryOf(c.nDevice - 1);
    ASSERT_NE(pUnit, nullptr);
    // The window at rest, the change blink of the record before over, and the screen as a whole
    // paint leaves it.
    for (int k = 0; k < 32; k++)
      Drive().Device(k).nLastChangeTick = GetTickCount() - 60000;
    for (int i = 0; i < 3; i++)
      Tick();
    // The change blink that a changed record starts shows first in the second half of its
    // period; the tick that takes the record falls in the first.
    while ((GetTickCount() + 100) / 200 % 2 != 0)
      Tick();
    for (int i = 0; i < 40; i++) {
      wxTheApp->Yield(true);
      wxMilliSleep(2);
    }
    wxBitmap Screen = Filled(Size, *wxBLACK);
    Drive().PaintInto(Screen, wxRect(Size));
    Tick();
    ASSERT_FALSE(pUnit->bDirty);
    Drive().SetRepaintFlags(false, false);
    Drive().ResetRefreshesAndRedraws();
    painted.clear();
    paintedRegions.clear();

    ASSERT_TRUE(Drive().Engine().IsPlaying());
    ASSERT_TRUE(Report(Device(c.nDevice, true, c.nPoll)));
    if (c.bSelect)
      pUnit->SetSelected(!pUnit->bSelected);
    Tick();
    EXPECT_EQ(Drive().Refreshes() + Drive().Redraws(), c.nPainted > 0 ? 1u : 0u);
    if (c.nPainted == 0) {
      EXPECT_FALSE(pUnit->bDirty);
      continue;
    }
    const wxRect Place = pUnit->ShownRect();
    YieldUntilPainted();
    ASSERT_FALSE(painted.empty());
    if (c.nPainted == 2) {
      EXPECT_EQ(painted.front(), wxRect(Size));
      continue;
    }
    // The record's bytes may light the activity meters in the same tick, which then repaint
    // their own place too; nothing else is painted.
    wxRegion Outside = paintedRegions.front();
    Outside.Subtract(Place);
    Outside.Subtract(Drive().MetersArea());
    EXPECT_TRUE(Outside.IsEmpty())
        << "painted beyond the unit: " << Outside.GetBox().x << "," << Outside.GetBox().y << " "
        << Outside.GetBox().width << "x" << Outside.GetBox().height;
    // The part painted over the picture before gives what a paint of all of it gives, and asks
    // for nothing more.
    wxBitmap Whole = Filled(Size, *wxBLACK);
    Drive().PaintInto(Whole, wxRect(Size));
    EXPECT_FALSE(SamePixels(Whole, Screen, wxRect(Size))) << "the unit looks as it did";
    Drive().SetRepaintFlags(false, false);
    Drive().PaintInto(Screen, Place);
    EXPECT_FALSE(Drive().IsRefreshAsked());
    EXPECT_TRUE(SamePixels(Whole, Screen, wxRect(Size)));
  }
}

// A unit that this view does not draw (here the expander's instance that only the network
// views show) moves with no paint, and a record for it then cannot be checked in its old
// place.  The tick makes it at once, where it now stands, and asks for no paint: left for a
// later paint, it would keep the window from resting until something else was painted.
TEST_F(CanvasTest, AUnitThisViewDoesNotDrawIsMadeWithItsRecord) {
  BuildShownWithUnits(true);
  ASSERT_EQ(Drive().SettledView(), static_cast<int>(WindowView::Matrix));
  ASSERT_TRUE(Report(System(0x20)));
  SettleUnits();
  wxBitmap Screen = Filled(Client(), *wxBLACK);
  Drive().PaintInto(Screen, wxRect(Client()));
  WirelessDeviceDrawingInstance* pHidden = nullptr;
  for (int i = 0; i < Drive().InstanceCount(); i++)
    if (Drive().Instance(i)->pUnit == &Drive().Expander() &&
        !Drive().Instance(i)->IsSelectable(WindowView::Matrix))
      pHidden = Drive().Instance(i);
  ASSERT_NE(pHidden, nullptr);
  ASSERT_FALSE(pHidden->NeedsRender());

  pHidden->matrixPos.x += 3;
  pHidden->matrixTarget.x += 3;
  const wxPoint Before = pHidden->drawPos;
  Tick();
  Drive().SetRepaintFlags(false, false);
  Drive().ResetRefreshesAndRedraws();
  ASSERT_TRUE(Report(System(0x20)));
  Tick();
  EXPECT_FALSE(pHidden->NeedsRender());
  EXPECT_TRUE(pHidden->IsAtRest(GetTickCount()));
  EXPECT_NE(pHidden->drawPos, Before) << "made where it now stands";
  EXPECT_EQ(Drive().Refreshes() + Drive().Redraws(), 0u);
  EXPECT_FALSE(Drive().IsRefreshAsked());
  EXPECT_FALSE(Drive().IsFullRedrawAsked());
}

// The expander's record is painted at once like any unit's: the same record again asks for
// nothing and leaves nothing for a later paint of a part to make, and one that changes its
// picture is painted.  One that turns the network report on makes every unit show its signal
// strengths, and the whole window is painted with every unit made again.
TEST_F(CanvasTest, TheExpandersRecordRepaintsWhatItChanges) {
  BuildShownWithUnits(true);
  WirelessDeviceDrawingInstance* pExpander = nullptr;
  for (int i = 0; i < Drive().InstanceCount(); i++)
    if (Drive().Instance(i)->pUnit == &Drive().Expander())
      pExpander = Drive().Instance(i);
  ASSERT_NE(pExpander, nullptr);
  ASSERT_TRUE(Report(System(0x20)));
  SettleUnits();
  wxBitmap Screen = Filled(Client(), *wxBLACK);
  Drive().PaintInto(Screen, wxRect(Client()));

  Drive().ResetRefreshesAndRedraws();
  const wxBitmap Painted = pExpander->image;
  ASSERT_TRUE(Report(System(0x20)));
  Tick();
  EXPECT_EQ(Drive().Refreshes() + Drive().Redraws(), 0u);
  EXPECT_FALSE(pExpander->bDirty);
  // Its picture reads only the record, which is as it was: it is not even painted again.
  EXPECT_TRUE(pExpander->image.IsSameAs(Painted));

  // A tamper, and the end of it, are painted.
  ASSERT_TRUE(Report(System(0x20, 0x80)));
  Tick();
  const wxBitmap Tampered = pExpander->image;
  EXPECT_FALSE(Tampered.IsSameAs(Painted));
  ASSERT_TRUE(Report(System(0x20)));
  Tick();
  EXPECT_FALSE(pExpander->image.IsSameAs(Tampered));
  Drive().ResetRefreshesAndRedraws();

  ASSERT_TRUE(Report(System(0x20, LinkMatrix::NetworkInfoFlag)));
  for (int i = 0; i < Drive().InstanceCount(); i++)
    EXPECT_TRUE(Drive().Instance(i)->bDirty) << i;
  Tick();
  EXPECT_EQ(Drive().Redraws(), 1u);

  // A quiet panel's records take the nodes' neighbour reports in turn. Once the link matrix
  // has them all, the next report in turn is not painted again either.
  const auto Reporting = [this](uint8_t nNode, uint8_t nMask) {
    UnitStatus* pRecord = System(0x20, LinkMatrix::NetworkInfoFlag);
    pRecord->payload[SystemNeighbourReportByte] = nNode;
    pRecord->payload[SystemNeighbourReportByte + SystemNeighbourReportLength - 1] = nMask;
    return pRecord;
  };
  for (int nRound = 0; nRound < 3; nRound++) {
    ASSERT_TRUE(Report(Reporting(1, 0x02)));
    ASSERT_TRUE(Report(Reporting(2, 0x01)));
    Tick();
  }
  SettleUnits();
  Drive().PaintInto(Screen, wxRect(Client()));
  const wxBitmap Reported = pExpander->image;
  Drive().ResetRefreshesAndRedraws();
  ASSERT_TRUE(Report(Reporting(1, 0x02)));
  Tick();
  EXPECT_EQ(Drive().Refreshes() + Drive().Redraws(), 0u);
  EXPECT_TRUE(pExpander->image.IsSameAs(Reported));
}
