// The main window's commands: modes and their panels, the toolbar actions, the action values
// the panels and instances send back, connecting and disconnecting, and the commands that
// reach the engine's send queue.  A loopback listener stands in for the panel: the engine's
// connection opens and queues commands, and nothing is ever read from it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wx/app.h>

#include <string>
#include <vector>

#include "MainWindowTestSupport.h"
#include "app/WirelessMonitor.h"
#include "comms/UnitStatus.h"
#include "lib/SocketSet.h"
#include "panels/AddDeviceInfo.h"
#include "panels/ConnectionHelper.h"
#include "panels/DeleteDeviceInfo.h"
#include "panels/DeviceAttributes.h"
#include "panels/WalkTestTimer.h"
#include "tests/SerialPortTestSupport.h"
#include "tests/lib/TestSupport.h"
#include "toolkit/Messages.h"
#include "tests/toolkit/GermanLocale.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/ShownText.h"
#include "toolkit/Skin.h"

namespace {

// A TCP listener on 127.0.0.1 that never accepts: a connect to it completes in the kernel.
class LoopbackListener {
public:
  LoopbackListener() {
    nFd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLength = sizeof(Address);
    if (nFd < 0 || bind(nFd, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) != 0 ||
        listen(nFd, 4) != 0 ||
        getsockname(nFd, reinterpret_cast<sockaddr*>(&Address), &nLength) != 0)
      ADD_FAILURE() << "no loopback listener";
    nPort = ntohs(Address.sin_port);
  }
  ~LoopbackListener() {
    if (nFd >= 0)
      close(nFd);
  }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;
  std::string Uri() const { return "tcp://127.0.0.1:" + std::to_string(nPort); }

private:
  int nFd{-1};
  unsigned nPort{0};
};

struct ErrorBox {
  wxString text;
  wxString caption;
  int nCount{0};
};
ErrorBox g_ErrorBox;
void RecordErrorBox(const wxString& Text, const wxString& Caption) {
  g_ErrorBox.text = Text;
  g_ErrorBox.caption = Caption;
  g_ErrorBox.nCount++;
}

// What the scripted connection dialog answers.
struct DialogScript {
  int nResult{wxID_CANCEL};
  std::string uri;
  bool bControlDown{false};
  int nRuns{0};
};
DialogScript g_Dialog;
int RunScriptedDialog(ConnectionHelper& Dialog) {
  g_Dialog.nRuns++;
  Dialog.uri = AString(g_Dialog.uri.c_str());
  Dialog.bControlDown = g_Dialog.bControlDown;
  return g_Dialog.nResult;
}

class CommandsTest : public MainWindowTest {
protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    g_ErrorBox = ErrorBox();
    g_Dialog = DialogScript();
    WirelessMonitorTestDriver::UseErrorBox(RecordErrorBox);
    WirelessMonitorTestDriver::UseConnectionDialog(RunScriptedDialog);
    Settings.User("recfile", nullptr);
    Settings.Global("devicerulesfile", nullptr);
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    WirelessMonitorTestDriver::UseErrorBox(nullptr);
    WirelessMonitorTestDriver::UseConnectionDialog(nullptr);
  }

  // The window, connected to the listener.
  WirelessMonitor& BuildConnected() {
    WirelessMonitor& w = Build();
    UseSockets(w);
    EXPECT_TRUE(w.Connect(AString(listener.Uri().c_str())));
    EXPECT_TRUE(Drive().Engine().IsConnected());
    return w;
  }

  // The queued commands from item nFrom on: letter, then the message bytes after it.
  std::vector<std::vector<uint8_t>> Queued(uint32_t nFrom = 0) {
    std::vector<std::vector<uint8_t>> Items;
    for (uint32_t i = nFrom; i < Drive().Engine().QueueCount(); i++) {
      const SendQueueItem* pItem = Drive().Engine().QueueItem(i);
      // The last byte is the checksum.
      Items.emplace_back(pItem->Bytes(), pItem->Bytes() + pItem->nLength - 1);
    }
    return Items;
  }
  std::string Letters(uint32_t nFrom = 0) {
    std::string s;
    for (const auto& Item : Queued(nFrom))
      s += static_cast<char>(Item[0]);
    return s;
  }

  WirelessDeviceDrawingInstance* PrimaryInstanceOf(WirelessUnit* pUnit) {
    for (int i = 0; i < Drive().InstanceCount(); i++)
      if (InstanceAt(i)->pUnit == pUnit && InstanceAt(i)->bPrimary)
        return InstanceAt(i);
    return nullptr;
  }

  void Send(int nId, IBaseControl* pOwner = nullptr) {
    window->OnPanelMessage(pOwner, AMessageType(nId));
  }

  // The engine's channel opens sockets through this set.
  void UseSockets(WirelessMonitor& w) {
    WirelessMonitorTestDriver(w).Engine().channel.SetOption("socketserver",
                                                            reinterpret_cast<intptr_t>(&sockets));
  }

  SocketSet sockets;
  LoopbackListener listener;
};

TEST_F(CommandsTest, ToolbarModesOpenTheirOwnPanelAndCloseTheOthers) {
  WirelessMonitor& w = Build();
  struct Step {
    const char* pszName;
    ToolbarButton nButton;
    unsigned nView;
    FrameMode nMode;
    int nLearnState;
    int nDeleteState;
    int nAttributesState;
  };
  const Step Steps[] = {
      {"learn in the network view stays at rest", ToolbarButton::Learn, 1, FrameMode::None, 0, 0,
       0},
      {"learn in the matrix view", ToolbarButton::Learn, 0, FrameMode::Learn, 1, 0, 0},
      {"learn again leaves it", ToolbarButton::Learn, 0, FrameMode::None, 0, 0, 0},
      {"delete", ToolbarButton::Delete, 0, FrameMode::Delete, 0, 1, 0},
      {"attributes close the delete panel", ToolbarButton::DeviceAttributes, 0,
       FrameMode::DeviceAttributes, 0, 0, 1},
      {"learn closes the attribute panel", ToolbarButton::Learn, 0, FrameMode::Learn, 1, 0, 0},
      {"delete closes the learn panel", ToolbarButton::Delete, 0, FrameMode::Delete, 0, 1, 0},
      {"delete again leaves it", ToolbarButton::Delete, 0, FrameMode::None, 0, 0, 0},
      {"attributes", ToolbarButton::DeviceAttributes, 0, FrameMode::DeviceAttributes, 0, 0, 1},
      {"attributes again", ToolbarButton::DeviceAttributes, 0, FrameMode::None, 0, 0, 0},
      {"help passes at once", ToolbarButton::Help, 0, FrameMode::None, 0, 0, 0},
  };
  for (const Step& s : Steps) {
    SCOPED_TRACE(s.pszName);
    Drive().SetBlendView(static_cast<int>(s.nView));
    Drive().ClearFullRedraw();
    w.RunToolbarAction(s.nButton);
    EXPECT_EQ(Drive().Mode(), s.nMode);
    EXPECT_EQ(static_cast<int>(Drive().LearnPanel().GetState()), s.nLearnState);
    EXPECT_EQ(static_cast<int>(Drive().DeletePanel().GetState()), s.nDeleteState);
    EXPECT_EQ(static_cast<int>(Drive().AttributesPanel().GetState()), s.nAttributesState);
    EXPECT_TRUE(Drive().IsFullRedrawAsked());
  }
}

TEST_F(CommandsTest, LeavingTheAttributeModeClearsTheSelection) {
  WirelessMonitor& w = Build();
  w.RunToolbarAction(ToolbarButton::DeviceAttributes);
  WirelessDeviceDrawingInstance* pInstance = PrimaryInstanceOf(&Drive().Device(4));
  ASSERT_NE(pInstance, nullptr);
  pInstance->SetSelected(true);
  pInstance->SetFlashing(true);
  w.SetMode(FrameMode::None);
  EXPECT_FALSE(pInstance->bSelected);
  EXPECT_FALSE(pInstance->bForcedFlashing);
  EXPECT_EQ(Drive().AttributesPanel().GetState(), DeviceAttributes::State::Hidden);
}

TEST_F(CommandsTest, DeletePanelButtonsReturnToTheStateTheyCameFrom) {
  WirelessMonitor& w = BuildConnected();
  w.RunToolbarAction(ToolbarButton::Delete);
  Drive().SetDeleteCandidate(PrimaryInstanceOf(&Drive().Device(5)));
  ASSERT_NE(Drive().DeleteCandidate(), nullptr);
  ASSERT_TRUE(Drive().DeleteCandidate()->NewestStatus()->IsDevice());
  struct Case {
    const char* pszName;
    int nFrom;
    int nAction;
    int nTo;
    const char* pszSent;
  };
  const Case Cases[] = {
      {"confirm after asking", 3, 8, 1, "D"}, {"confirm after a drag", 5, 8, 0, "D"},
      {"cancel after asking", 3, 9, 1, ""},   {"cancel after a drag", 5, 9, 0, ""},
      {"cancel while choosing", 1, 9, 1, ""},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.pszName);
    const uint32_t nBefore = Drive().Engine().QueueCount();
    Drive().DeletePanel().SetState(static_cast<DeleteDeviceInfo::State>(c.nFrom));
    Send(c.nAction, &Drive().DeletePanel());
    EXPECT_EQ(static_cast<int>(Drive().DeletePanel().GetState()), c.nTo);
    EXPECT_EQ(Letters(nBefore), c.pszSent);
    if (*c.pszSent != 0) {
      // The same unit the learn and delete commands address: device 6.
      const uint32_t nLearn = Drive().Engine().QueueCount();
      Drive().SetDeviceCommandsLocked(false);
      w.StartLearn(6);
      ASSERT_EQ(Letters(nLearn), "L");
      EXPECT_EQ(Queued(nBefore)[0][1], Queued(nLearn)[0][1]);
    }
  }
  // The delete mode stays on for the next device.
  EXPECT_EQ(Drive().Mode(), FrameMode::Delete);
}

TEST_F(CommandsTest, UnlistedAndInertActionValuesChangeNothing) {
  WirelessMonitor& w = BuildConnected();
  w.RunToolbarAction(ToolbarButton::Delete);
  Drive().DeletePanel().SetState(DeleteDeviceInfo::State::ConfirmAndStay);
  for (int nId : {0, 1, 6, 7, 10, 11, 14, 17, 18, 99, -3}) {
    SCOPED_TRACE(nId);
    const uint32_t nQueued = Drive().Engine().QueueCount();
    Drive().ClearRefresh();
    Drive().ClearFullRedraw();
    Send(nId);
    EXPECT_EQ(Drive().Mode(), FrameMode::Delete);
    EXPECT_EQ(Drive().DeletePanel().GetState(), DeleteDeviceInfo::State::ConfirmAndStay);
    EXPECT_EQ(Drive().Engine().QueueCount(), nQueued);
    EXPECT_FALSE(Drive().IsRefreshAsked());
    EXPECT_FALSE(Drive().IsFullRedrawAsked());
  }
  // A plain message with the selector's choice value selects nothing but repaints.
  Drive().ClearRefresh();
  Send(16);
  EXPECT_TRUE(Drive().IsRefreshAsked());
  EXPECT_EQ(Drive().Engine().QueueCount(), Queued().size());
}

TEST_F(CommandsTest, AttributeUpdateSendsToEverySelectedDeviceThenOneBroadcast) {
  WirelessMonitor& w = BuildConnected();
  w.RunToolbarAction(ToolbarButton::DeviceAttributes);
  WirelessDeviceDrawingInstance* p3 = PrimaryInstanceOf(&Drive().Device(2));
  WirelessDeviceDrawingInstance* p7 = PrimaryInstanceOf(&Drive().Device(6));
  WirelessDeviceDrawingInstance* p9 = PrimaryInstanceOf(&Drive().Device(8));
  ASSERT_TRUE(p3 && p7 && p9);
  p3->SetSelected(true);
  p7->SetSelected(true);
  p9->SetFlashing(true); // an unselected instance stops flashing
  Drive().AttributesPanel().nMode = 5;
  const uint32_t nBefore = Drive().Engine().QueueCount();
  Send(ActionId(Drive().AttributesPanel().nUpdateAction), &Drive().AttributesPanel());
  ASSERT_EQ(ActionId(Drive().AttributesPanel().nUpdateAction), 2);
  EXPECT_EQ(Letters(nBefore), "AAGY");
  const auto Items = Queued(nBefore);
  EXPECT_EQ(Items[0][2], 5);
  EXPECT_EQ(Items[1][2], 5);
  EXPECT_EQ(Items[1][1] - Items[0][1], 4);
  for (auto* p : {p3, p7}) {
    EXPECT_TRUE(p->bForcedFlashing);
    EXPECT_TRUE(p->bReplyPending);
  }
  EXPECT_FALSE(p9->bForcedFlashing);
  EXPECT_FALSE(p9->bReplyPending);
}

TEST_F(CommandsTest, DevicePanelSendsWhatTheUserChanged) {
  WirelessMonitor& w = BuildConnected();
  struct Case {
    const char* pszName;
    int nSlot;
    bool bAttributes;
    bool bMode;
    const char* pszSent;
    bool bWaits;
  };
  const Case Cases[] = {
      {"attributes alone, no broadcast", 3, true, false, "A", true},
      {"a mode, then a broadcast", 4, false, true, "MGY", true},
      {"both", 5, true, true, "AMGY", true},
      {"nothing changed", 6, false, false, "", false},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.pszName);
    // A broadcast already running queues no second 'G'; let every case start afresh (the
    // reconnect rebuilds the instances).
    Drive().Engine().ClearQueue();
    Drive().Engine().Close();
    ASSERT_TRUE(w.Connect(AString(listener.Uri().c_str())));
    WirelessDevice& Device = Drive().Device(c.nSlot);
    WirelessDeviceDrawingInstance* p = PrimaryInstanceOf(&Device);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->NewestStatus()->IsDevice());
    Device.bAttributesPending = c.bAttributes;
    Device.nPendingAttributes = 0x21;
    Device.bModePending = c.bMode;
    Device.nPendingMode = 3;
    const uint32_t nBefore = Drive().Engine().QueueCount();
    Send(3, p);
    EXPECT_EQ(Letters(nBefore), c.pszSent);
    EXPECT_EQ(p->bReplyPending, c.bWaits);
    EXPECT_EQ(p->bForcedFlashing, c.bWaits);
  }
  // A message whose sender is no listed instance sends nothing.
  Drive().Device(3).bAttributesPending = 1;
  const uint32_t nBefore = Drive().Engine().QueueCount();
  Send(3, &Drive().AttributesPanel());
  EXPECT_EQ(Drive().Engine().QueueCount(), nBefore);
}

TEST_F(CommandsTest, WalkTestRunsFromTheToolbarThroughTheCountdown) {
  WirelessMonitor& w = BuildConnected();
  // Confirm with the time setting absent, then held to the one byte the command carries.
  struct Case {
    const char* pszSetting;
    uint8_t nSent;
  };
  const Case Cases[] = {{nullptr, 120}, {"30", 30}, {"600", 255}};
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.pszSetting ? c.pszSetting : "absent");
    Settings.Global("walktesttime", c.pszSetting);
    Drive().WalkTestPanel().SetState(WalkTestTimer::State::Hidden);
    w.SetMode(FrameMode::None);
    w.RunToolbarAction(ToolbarButton::WalkTest);
    EXPECT_EQ(Drive().Mode(), FrameMode::WalkTest);
    EXPECT_EQ(Drive().WalkTestPanel().GetState(), WalkTestTimer::State::Confirm);
    const uint32_t nBefore = Drive().Engine().QueueCount();
    Send(ActionId(Drive().WalkTestPanel().nConfirmAction), &Drive().WalkTestPanel());
    ASSERT_EQ(Letters(nBefore), "W");
    EXPECT_EQ(Queued(nBefore)[0][1], c.nSent);
    EXPECT_EQ(Drive().WalkTestPanel().GetState(), WalkTestTimer::State::Entering);
    EXPECT_EQ(Drive().Mode(), FrameMode::None);
  }
  // The panel reports a running time: the countdown shows and the button is crossed out.
  w.UpdateWalkTest(90, 0x6);
  EXPECT_EQ(Drive().WalkTestPanel().GetState(), WalkTestTimer::State::Enabled);
  EXPECT_EQ(Drive().WalkTestPanel().nRemaining, 0x6u);
  EXPECT_EQ(Drive().ToolbarImage(ToolbarButton::WalkTest), 143);
  // The toolbar during the countdown ends it early with a zero time.
  const uint32_t nBefore = Drive().Engine().QueueCount();
  w.RunToolbarAction(ToolbarButton::WalkTest);
  ASSERT_EQ(Letters(nBefore), "W");
  EXPECT_EQ(Queued(nBefore)[0][1], 0);
  EXPECT_EQ(Drive().Mode(), FrameMode::WalkTest);
  // The cross returns to rest; once hidden, the button shows the walking image again.
  Send(ActionId(Drive().WalkTestPanel().nCancelAction), &Drive().WalkTestPanel());
  EXPECT_EQ(Drive().WalkTestPanel().GetState(), WalkTestTimer::State::Hidden);
  EXPECT_EQ(Drive().Mode(), FrameMode::None);
  w.UpdateWalkTest(0, 0);
  EXPECT_EQ(Drive().ToolbarImage(ToolbarButton::WalkTest), 147);
}

TEST_F(CommandsTest, WalkTestTimeEndsTheCountdown) {
  WirelessMonitor& w = BuildConnected();
  Drive().WalkTestPanel().SetState(WalkTestTimer::State::Enabled);
  w.UpdateWalkTest(0, 0);
  // The countdown is over: the panel leaves it (and may close at once).
  EXPECT_NE(Drive().WalkTestPanel().GetState(), WalkTestTimer::State::Enabled);
  // An extended panel takes only the remaining mask.
  Drive().WalkTestPanel().SetState(WalkTestTimer::State::Entering);
  Drive().Panel().bExtended = true;
  w.UpdateWalkTest(50, 0x10);
  EXPECT_EQ(Drive().WalkTestPanel().nRemaining, 0x10u);
  EXPECT_EQ(Drive().WalkTestPanel().GetState(), WalkTestTimer::State::Entering);
}

TEST_F(CommandsTest, LearnIsRefusedWhileTheDeviceCommandsAreLockedOrWhenItCannotGoOut) {
  WirelessMonitor& w = BuildConnected();
  struct Case {
    bool bLocked;
    unsigned nUnit;
    const char* pszBanner;
    const char* pszSent;
  };
  const Case Cases[] = {
      {true, 9, "Cannot Learn Device", ""},
      {false, 9, "Power-Up Device", "L"},
      {false, 0, "Cannot Learn Device", ""},  // no device slot: nothing is queued
      {false, 33, "Cannot Learn Device", ""}, // beyond the panel's slots
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(testing::Message() << c.pszBanner << ", unit " << c.nUnit);
    Drive().SetDeviceCommandsLocked(c.bLocked);
    const uint32_t nBefore = Drive().Engine().QueueCount();
    w.StartLearn(c.nUnit);
    EXPECT_EQ(Drive().Banner(), wxString(c.pszBanner));
    EXPECT_EQ(Drive().BannerTimeout(), 5000u);
    EXPECT_EQ(Drive().BannerKind(), 0);
    EXPECT_EQ(Drive().BannerStartTick(), GetTickCount());
    EXPECT_EQ(Letters(nBefore), c.pszSent);
  }
}

TEST_F(CommandsTest, ConnectAndDisconnectDriveTheToolbar) {
  WirelessMonitor& w = BuildConnected();
  EXPECT_EQ(Drive().ToolbarImage(ToolbarButton::Connect), 37);
  EXPECT_EQ(Drive().ToolbarImage(ToolbarButton::DeviceAttributes), 91);
  // Still locked: learn and delete wait for the first unlocking system record.
  EXPECT_EQ(Drive().ToolbarImage(ToolbarButton::Learn), 158);
  EXPECT_EQ(Drive().ToolbarImage(ToolbarButton::Delete), 158);
  w.RunToolbarAction(ToolbarButton::DeviceAttributes);
  Drive().SetScriptButtonShown(true);
  Drive().SetRecordOnConnect(true);
  Drive().SetLitSegments(4, 4);
  w.RunToolbarAction(ToolbarButton::Connect); // shows 37: disconnects
  EXPECT_FALSE(Drive().Engine().IsConnected());
  EXPECT_EQ(Drive().Mode(), FrameMode::None);
  EXPECT_EQ(Drive().AttributesPanel().GetState(), DeviceAttributes::State::Hidden);
  EXPECT_FALSE(Drive().IsScriptButtonShown());
  EXPECT_FALSE(Drive().WillRecordOnConnect());
  EXPECT_TRUE(Drive().AreDeviceCommandsLocked());
  EXPECT_EQ(Drive().RxLitSegments() + Drive().TxLitSegments(), 0u);
  EXPECT_EQ(Drive().PressedToolbarButton(), std::nullopt);
  EXPECT_EQ(Drive().ToolbarImage(ToolbarButton::Connect), 25);
  for (ToolbarButton b : {ToolbarButton::DeviceAttributes, ToolbarButton::Learn,
                          ToolbarButton::Delete, ToolbarButton::WalkTest})
    EXPECT_EQ(Drive().ToolbarImage(b), 158) << b;
  // In the network view a connect keeps the device commands hidden.
  Drive().SetBlendView(1);
  ASSERT_TRUE(w.Connect(AString(listener.Uri().c_str())));
  EXPECT_EQ(Drive().ToolbarImage(ToolbarButton::DeviceAttributes), 158);
  w.RunToolbarAction(ToolbarButton::MatrixView);
  EXPECT_EQ(Drive().ToolbarImage(ToolbarButton::DeviceAttributes), 91);
}

// A window that has never been connected offers what one that has been disconnected offers, in
// either view it starts in: the Device Attributes and Walktest Mode places take no press, where
// a press would only have lit the button; a connect brings them back.
TEST_F(CommandsTest, StartUpShowsTheToolbarThatADisconnectLeaves) {
  for (const char* pszView : {"0", "1"}) {
    SCOPED_TRACE(std::string("view ") + pszView);
    Settings.User("view", pszView);
    WirelessMonitor& w = BuildConnected();
    w.Disconnect();
    const std::vector<int> Disconnected = Drive().ToolbarImages();

    WirelessMonitor& Fresh = Build();
    EXPECT_EQ(Drive().ToolbarImages(), Disconnected);
    const wxSize Size(1000, 700);
    Fresh.MakeBackgroundCache(Size, 1.0);
    Fresh.UpdateLayout(Size);
    Fresh.PaintBackground();
    for (ToolbarButton b : {ToolbarButton::DeviceAttributes, ToolbarButton::WalkTest}) {
      SCOPED_TRACE(b);
      const wxRect Place = Drive().ToolbarButtonRect(b);
      ASSERT_FALSE(Place.IsEmpty());
      const wxPoint Centre(Place.x + Place.width / 2, Place.y + Place.height / 2);
      EXPECT_EQ(Drive().Bar().ButtonAt(Centre), std::nullopt);
      wxMouseEvent Down(wxEVT_LEFT_DOWN), Up(wxEVT_LEFT_UP);
      Down.m_x = Up.m_x = Centre.x;
      Down.m_y = Up.m_y = Centre.y;
      Fresh.OnLeftDown(Down);
      Fresh.OnLeftUp(Up);
      EXPECT_EQ(Drive().Mode(), FrameMode::None);
      EXPECT_EQ(Drive().WalkTestPanel().GetState(), WalkTestTimer::State::Hidden);
    }
  }
  // In the matrix view a connect shows Device Attributes at once and Walktest Mode at the next
  // tick, as it does after a disconnect.
  Settings.User("view", "0");
  BuildConnected();
  EXPECT_EQ(Drive().ToolbarImage(ToolbarButton::DeviceAttributes), 91);
  Tick();
  EXPECT_EQ(Drive().ToolbarImage(ToolbarButton::WalkTest), 147);
}

// Before any connection, and after one, the drawing area is an empty field: the side bar's
// information line says that the window is offline and which button connects, unless the
// pointer or a message has something to say.
TEST_F(CommandsTest, TheSideBarSaysWhenNothingIsConnected) {
  WirelessMonitor& w = Build();
  const wxString Offline("Offline: press Connect");
  wxColour Colour;
  EXPECT_EQ(w.InformationLine(Colour), Offline);
  EXPECT_EQ(Colour, g_BannerTextInfoColour);
  // The pointer on the Connect button.
  Drive().LayOut(wxSize(1000, 700));
  const wxRect Connect = Drive().ToolbarButtonRect(ToolbarButton::Connect);
  w.UpdatePointer(Connect.GetPosition() + wxPoint(Connect.width / 2, Connect.height / 2));
  EXPECT_EQ(w.InformationLine(Colour), wxString("Connect/Disconnect"));
  w.UpdatePointer(wxPoint(-1, -1));
  w.SetBanner("Settings not saved", 2, 5000);
  EXPECT_EQ(w.InformationLine(Colour), wxString("Settings not saved"));
  EXPECT_EQ(Colour, g_BannerTextErrorColour);
  Drive().ClearBanner();

  // A failed connect leaves it offline; a connection has nothing to add; a disconnect is
  // offline again.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(w.Connect(AString("/nonexistent/quillmar-no-such-recording.txt")));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(w.InformationLine(Colour), Offline);
  UseSockets(w);
  ASSERT_TRUE(w.Connect(AString(listener.Uri().c_str())));
  EXPECT_EQ(w.InformationLine(Colour), wxString());
  w.Disconnect();
  EXPECT_EQ(w.InformationLine(Colour), Offline);
}

// What the window says of itself fits the information line in English and in the shipped
// German, at the banner font, so that no word of it is cut off.
TEST_F(CommandsTest, TheWindowsOwnWordsFitTheInformationLine) {
  const std::string sDemo = ShippedFile("quillmardemo-house.txt");
  auto Texts = [&] {
    std::vector<wxString> All;
    WirelessMonitor& Offline = Build();
    All.push_back(Offline.StatusLine());
    // The toolbar's labels under the pointer, and the banner's own messages.
    for (int i = 0; i < ToolbarButtonCount; i++)
      All.push_back(Drive().ToolbarLabel(static_cast<ToolbarButton>(i)));
    for (const char* pszBanner :
         {"Cannot Learn Device", "Power-Up Device", "Recording failed", "Settings not saved"})
      All.push_back(Translate(pszBanner));
    WirelessMonitor& w = Build({sDemo});
    w.ConnectAtStartup();
    EXPECT_TRUE(Drive().Engine().IsPlaying());
    w.OnScriptCommand(&Drive().Engine(), AString("wait"));
    All.push_back(w.StatusLine()); // held on its last picture
    w.Disconnect();
    w.TellPlaybackFinished();
    All.push_back(Drive().Banner()); // played to the end of its file
    return All;
  };
  auto ExpectFits = [&](const std::vector<wxString>& All) {
    wxBitmap Bitmap(10, 10);
    wxMemoryDC Dc(Bitmap);
    Dc.SetFont(Drive().BannerFont());
    for (const wxString& Text : All) {
      SCOPED_TRACE(Text.utf8_string());
      EXPECT_FALSE(Text.empty());
      EXPECT_LE(Dc.GetTextExtent(Text).GetWidth(), g_TextInfoRect.width);
    }
  };
  const std::vector<wxString> English = Texts();
  ExpectFits(English);

  std::vector<wxString> German;
  {
    ShippedGermanLocale Locale;
    ASSERT_TRUE(Locale.IsInstalled());
    German = Texts();
  }
  for (size_t i = 0; i < German.size(); i++)
    EXPECT_NE(German[i], English[i]) << "untranslated: " << English[i].utf8_string();
  ExpectFits(German);
}

TEST_F(CommandsTest, AFailedConnectReportsAndChangesNothing) {
  WirelessMonitor& w = Build();
  const int Images[ToolbarButtonCount] = {
      Drive().ToolbarImage(0), Drive().ToolbarImage(1), Drive().ToolbarImage(2),
      Drive().ToolbarImage(3), Drive().ToolbarImage(4), Drive().ToolbarImage(5),
      Drive().ToolbarImage(6), Drive().ToolbarImage(7), Drive().ToolbarImage(8),
      Drive().ToolbarImage(9), Drive().ToolbarImage(10)};
  // A playback file that can't be played, or a serial port that does not open, is named with
  // what is wrong with it below the connect error; a channel that fails otherwise has the
  // connect error alone.
  const PseudoTerminal Held;
  ASSERT_FALSE(Held.sPath.empty());
  const SerialPortHolder Holder(Held.sPath);
  ASSERT_TRUE(Holder.IsHolding());
  struct Case {
    std::string sUri;
    std::string sEnd;
  } const aCases[] = {
      {"/nonexistent/quillmar-no-such-recording.txt",
       "and physical connections.\n\n"
       "The playback file /nonexistent/quillmar-no-such-recording.txt was not found."},
      {"log:///tmp", "and physical connections.\n\nThe playback file /tmp cannot be read."},
      {"serial:///nonexistent/ttyQM0:baud19200",
       "and physical connections.\n\n"
       "There is no serial device /nonexistent/ttyQM0. Is the adapter plugged in?"},
      {"serial://" + Held.sPath + ":baud19200",
       "and physical connections.\n\n" + Held.sPath +
           " is in use by another program. Close that program, or end its connection, and try "
           "again."},
      {"serial:///dev/null:baud9600",
       "and physical connections.\n\n/dev/null is not a serial device."},
      {"serial://ttyQM0:baud9600",
       "and physical connections.\n\nttyQM0 names no serial port: give a port number or a "
       "device path such as /dev/ttyUSB0."},
      {"tcp://127.0.0.1:0", "and physical connections."},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.sUri);
    g_ErrorBox = ErrorBox();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(w.Connect(AString(c.sUri.c_str())));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_ErrorBox.nCount, 1);
    EXPECT_EQ(g_ErrorBox.caption, wxString("Error"));
    EXPECT_TRUE(g_ErrorBox.text.StartsWith("Unable to connect to ")) << g_ErrorBox.text;
    EXPECT_FALSE(g_ErrorBox.text.Contains("%s")) << g_ErrorBox.text;
    EXPECT_TRUE(g_ErrorBox.text.EndsWith(wxString::FromUTF8(c.sEnd))) << g_ErrorBox.text;
    for (int i = 0; i < ToolbarButtonCount; i++)
      EXPECT_EQ(Drive().ToolbarImage(i), Images[i]) << i;
    EXPECT_TRUE(Drive().AreDeviceCommandsLocked());
  }
}

// A TCP connect that is not made within the socket set's short wait is no connection: the
// toolbar stays that of a disconnected window, no recording opens and the information line
// says the connection is being made.  When it fails, the connect-failure box says why, and
// nothing else has changed; when it is made, the window is connected.
TEST_F(CommandsTest, AConnectStillBeingMadeChangesNothingUntilItEnds) {
  const std::string sRecording = std::string(home.Path()) + "/waiting-recording.txt";
  Settings.User("recfile", sRecording.c_str());
  WirelessMonitor& w = Build();
  UseSockets(w);
  sockets.SetConnectTimeout(1500);
  int aImages[ToolbarButtonCount];
  for (int i = 0; i < ToolbarButtonCount; i++)
    aImages[i] = Drive().ToolbarImage(i);
  auto ExpectUnchanged = [&]() {
    for (int i = 0; i < ToolbarButtonCount; i++)
      EXPECT_EQ(Drive().ToolbarImage(i), aImages[i]) << i;
    EXPECT_FALSE(Drive().Engine().IsRecording());
    EXPECT_NE(access(sRecording.c_str(), F_OK), 0);
  };
  auto RunUntilMadeOrFailed = [&]() {
    for (int n = 0; n < 600 && Drive().Engine().IsConnecting(); n++) {
      sockets.Poll(5);
      Drive().FireMainTimer();
    }
  };
  for (bool bMade : {false, true}) {
    SCOPED_TRACE(bMade ? "made" : "failed");
    FullListener Peer;
    ASSERT_TRUE(Peer.IsFull());
    const std::string sAddress = "127.0.0.1:" + std::to_string(Peer.nPort);
    g_ErrorBox = ErrorBox();
    EXPECT_TRUE(w.Connect(AString(("tcp://" + sAddress).c_str())));
    ASSERT_TRUE(Drive().Engine().IsConnecting());
    EXPECT_EQ(w.StatusLine(), wxString("Connecting..."));
    Drive().FireMainTimer();
    ExpectUnchanged();
    if (bMade) {
      Peer.Release();
      const int nPeer = Peer.AcceptNext();
      RunUntilMadeOrFailed();
      EXPECT_TRUE(Drive().Engine().IsConnected());
      EXPECT_EQ(Drive().ToolbarImage(ToolbarButton::Connect), 37);
      EXPECT_TRUE(Drive().Engine().IsRecording());
      EXPECT_EQ(g_ErrorBox.nCount, 0);
      close(nPeer);
      break;
    }
    RunUntilMadeOrFailed();
    EXPECT_FALSE(Drive().Engine().IsConnecting());
    EXPECT_EQ(g_ErrorBox.nCount, 1);
    EXPECT_TRUE(g_ErrorBox.text.StartsWith("Unable to connect to ")) << g_ErrorBox.text;
    EXPECT_TRUE(g_ErrorBox.text.EndsWith(
        wxString("and physical connections.\n\n" + sAddress + " did not answer within 2 seconds.")))
        << g_ErrorBox.text;
    EXPECT_EQ(w.StatusLine(), wxString("Offline: press Connect"));
    ExpectUnchanged();
  }
}

// A connect given on the command line runs before the window manager has placed the window: a
// box opened then would stand at the screen's corner.  It opens once the window is placed.
TEST_F(CommandsTest, AConnectFailureBeforeTheWindowIsPlacedWaitsForIt) {
  WirelessMonitor& w = Build();
  w.Show(true);
  wxTheApp->ProcessPendingEvents();
  Drive().ForgetPlaced();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(w.Connect(AString("/nonexistent/quillmar-no-such-recording.txt")));
  testing::internal::GetCapturedStderr();
  wxTheApp->ProcessPendingEvents();
  EXPECT_EQ(g_ErrorBox.nCount, 0);
  // Placed by the window manager's answer, or by the time-out that stands in for one.
  Drive().PlaceTimer().Notify();
  wxTheApp->ProcessPendingEvents();
  EXPECT_TRUE(Drive().IsPlaced());
  EXPECT_EQ(g_ErrorBox.nCount, 1);
  EXPECT_TRUE(g_ErrorBox.text.StartsWith("Unable to connect to ")) << g_ErrorBox.text;
  w.Show(false);
}

// Each way a TCP connect fails at once is named on a line of its own, with the address as the
// user gave it.
TEST_F(CommandsTest, ATcpConnectThatFailsSaysWhyAndToWhat) {
  WirelessMonitor& w = Build();
  UseSockets(w);
  SetHostLookupFunction([](const char*, in_addr*) { return false; });
  const std::string sClosed = "127.0.0.1:" + std::to_string(FreePort(SOCK_STREAM));
  const struct {
    std::string sAddress;
    std::string sReason;
  } aCases[] = {
      {sClosed, sClosed + " refused the connection."},
      {"panel.nowhere:10001", "The host name of panel.nowhere:10001 was not found."},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.sAddress);
    g_ErrorBox = ErrorBox();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(w.Connect(AString(("tcp://" + c.sAddress).c_str())));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_ErrorBox.nCount, 1);
    EXPECT_TRUE(
        g_ErrorBox.text.EndsWith(wxString::FromUTF8("and physical connections.\n\n" + c.sReason)))
        << g_ErrorBox.text;
  }
  SetHostLookupFunction(nullptr);
}

// A name from the device tables and a file name from the command line reach the boxes cut to a
// readable length: whole, a 64 KB name made a box 32,767 pixels wide, and megabytes kept the
// window from the user for minutes.  The path keeps its start and its file name.
TEST_F(CommandsTest, OutsideTextsReachTheBoxesCut) {
  WirelessMonitor& w = Build();
  AString& Name = DeviceTypeTable::GetMutable(0).names[0];
  const AString Kept = Name;
  Name = AString((std::string(64 * 1024, 'N') + "RQ-W").c_str());
  const std::string sFile = "/nonexistent/" + std::string(128 * 1024, 'f') + "-end.txt";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(w.Connect(AString(sFile.c_str())));
  testing::internal::GetCapturedStderr();
  const wxString Connect = g_ErrorBox.text;
  static wxString s_LostText;
  WirelessMonitor::SetErrorBoxFunction(
      [](wxWindow*, const wxString& Text, const wxString&) { s_LostText = Text; });
  w.OnConnectionLost(&Drive().Engine());
  WirelessMonitor::SetErrorBoxFunction(nullptr);
  Name = Kept;

  const wxString CutName = wxString('N', MaxShownCharacters - 1) + ShownEllipsis;
  EXPECT_TRUE(Connect.StartsWith("Unable to connect to " + CutName + "!\n")) << Connect;
  const wxString CutPath =
      "/nonexistent/" + wxString('f', 27) + ShownEllipsis + wxString('f', 31) + "-end.txt";
  EXPECT_TRUE(Connect.Contains("\n\nThe playback file " + CutPath + " ")) << Connect;
  EXPECT_LT(Connect.length(), 400u);
  EXPECT_TRUE(s_LostText.StartsWith(CutName + " not responding!")) << s_LostText;
  EXPECT_LT(s_LostText.length(), 250u);
}

// The engine records into the "recfile" setting's file by itself at each connect: the
// blinking caption names that file, not an empty name.
TEST_F(CommandsTest, ARecordingFromTheSettingsIsNamedInTheCaption) {
  const std::string sFile = std::string(home.Path()) + "/settings-recording.txt";
  Settings.User("recfile", sFile.c_str());
  WirelessMonitor& w = BuildConnected();
  ASSERT_TRUE(Drive().Engine().IsRecording());
  EXPECT_EQ(w.RecordingCaption(), wxString("Logging to 'settings-recording.txt'"));
  EXPECT_EQ(Drive().RecordingStartTick(), GetTickCount());
}

TEST_F(CommandsTest, TheConnectionDialogConnectsOnlyWhenConfirmed) {
  WirelessMonitor& w = Build();
  UseSockets(w);
  Drive().SetToolbarLabel(ToolbarButton::Help, "stale");
  // Cancelled: stays disconnected, but the labels are renewed.
  g_Dialog.nResult = wxID_CANCEL;
  g_Dialog.uri = listener.Uri();
  w.RunToolbarAction(ToolbarButton::Connect);
  EXPECT_EQ(g_Dialog.nRuns, 1);
  EXPECT_FALSE(Drive().Engine().IsConnected());
  EXPECT_EQ(Drive().ToolbarLabel(ToolbarButton::Help), wxString("Help"));
  // Confirmed with Ctrl held: connects and asks for a dated recording.
  g_Dialog.nResult = wxID_OK;
  g_Dialog.bControlDown = true;
  w.RunToolbarAction(ToolbarButton::Connect);
  EXPECT_EQ(g_Dialog.nRuns, 2);
  EXPECT_TRUE(Drive().Engine().IsConnected());
  EXPECT_TRUE(Drive().WillRecordOnConnect());
  EXPECT_EQ(Drive().ToolbarImage(ToolbarButton::Connect), 37);
}

TEST_F(CommandsTest, StartUpConnectsToTheGivenUriOrAsks) {
  {
    WirelessMonitor& w = Build({listener.Uri()});
    UseSockets(w);
    w.ConnectAtStartup();
    EXPECT_TRUE(Drive().Engine().IsConnected());
    EXPECT_EQ(g_Dialog.nRuns, 0);
  }
  WirelessMonitor& w = Build();
  w.ConnectAtStartup();
  EXPECT_EQ(g_Dialog.nRuns, 1);
  EXPECT_FALSE(Drive().Engine().IsConnected());
}

TEST_F(CommandsTest, FindInstanceAtPrefersAnOpenPanelThenTheNearestCentreThenTheLater) {
  WirelessMonitor& w = Build();
  WirelessDeviceDrawingInstance* pA = PrimaryInstanceOf(&Drive().Device(0));
  WirelessDeviceDrawingInstance* pB = PrimaryInstanceOf(&Drive().Device(1));
  ASSERT_TRUE(pA && pB);
  UseSockets(w);
  // Only while connected.
  EXPECT_EQ(w.FindInstanceAt(wxPoint(0, 0)), nullptr);
  ASSERT_TRUE(w.Connect(AString(listener.Uri().c_str())));
  ASSERT_TRUE(Drive().Engine().IsValidUnit(1) && Drive().Engine().IsValidUnit(2));
  Drive().SetSettledView(0);
  for (int i = 0; i < Drive().InstanceCount(); i++)
    InstanceAt(i)->hitRect = wxRect();
  const int nA = Drive().InstanceList().Find(pA), nB = Drive().InstanceList().Find(pB);
  WirelessDeviceDrawingInstance* pLater = nA > nB ? pA : pB;
  WirelessDeviceDrawingInstance* pEarlier = nA > nB ? pB : pA;
  for (auto* p : {pA, pB}) {
    p->hitRect = wxRect(100, 100, 100, 100);
    p->nDisplayKind = WirelessDeviceDrawingInstance::ShowIcon;
  }
  const wxPoint Point(150, 150);
  // Equal distances: the later one in the list.
  pA->screenPoint.x = 140, pA->screenPoint.y = 150;
  pB->screenPoint.x = 160, pB->screenPoint.y = 150;
  EXPECT_EQ(w.FindInstanceAt(Point), pLater);
  // The nearer centre.
  pEarlier->screenPoint.x = 151;
  EXPECT_EQ(w.FindInstanceAt(Point), pEarlier);
  // An open panel wins over a nearer centre.
  pLater->nDisplayKind = WirelessDeviceDrawingInstance::ShowPanel;
  EXPECT_EQ(w.FindInstanceAt(Point), pLater);
  // Outside every hit rectangle: none.
  EXPECT_EQ(w.FindInstanceAt(wxPoint(10, 10)), nullptr);
}

TEST_F(CommandsTest, RemovingAnInstanceLeavesNothingReferringToIt) {
  WirelessMonitor& w = Build();
  WirelessDeviceDrawingInstance* p = w.CreateInstance(&Drive().Device(3), false);
  ASSERT_GE(Drive().InstanceList().Find(p), 0);
  EXPECT_EQ(p->nRepaintMessageId, 13);
  EXPECT_TRUE(Drive().InstanceMotionEvent().IsSubscribed(
      WirelessDeviceDrawingInstance::MotionForwarder, p));
  EXPECT_TRUE(p->listeners.IsSubscribed(WirelessMonitor::OnPanelMessageForwarder, &w));
  // The repaint value of the new instance reaches the window.
  Drive().ClearRefresh();
  p->RequestRepaint();
  EXPECT_TRUE(Drive().IsRefreshAsked());
  Drive().SetHoveredInstance(p);
  Drive().SetPressedInstance(p);
  Drive().SetDeleteCandidate(p);
  Drive().PutInCell(0, 0, p);
  w.RemoveInstance(p);
  EXPECT_LT(Drive().InstanceList().Find(p), 0);
  EXPECT_EQ(Drive().HoveredInstance(), nullptr);
  EXPECT_EQ(Drive().PressedInstance(), nullptr);
  EXPECT_EQ(Drive().DeleteCandidate(), nullptr);
  EXPECT_EQ(Drive().MatrixCell(0, 0), nullptr);
  EXPECT_FALSE(Drive().InstanceMotionEvent().IsSubscribed(
      WirelessDeviceDrawingInstance::MotionForwarder, p));
}

} // namespace
