// The window's remembered rectangle and flags, the name of a dated recording and the help
// document's address.

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/filesys.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
  // A window saved maximised at 640 x 480, its saved state restored before it is shown.
  WirelessMonitor& BuildSavedMaximized() {
    Settings.User("windowmaximized", "1");
    Settings.User("windowwidth", "640");
    Settings.User("windowheight", "480");
    WirelessMonitor& W = Build();
    W.RestoreWindowState();
    return W;
  }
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
  Drive().ForgetWindowStateRestored();
  Settings.User("windowmaximized", nullptr);
  Settings.User("windowfullscreen", nullptr);
  W.SetSize(100, 110, 640, 480);
  wxSizeEvent Size(W.GetSize());
  Drive().ClearFullRedraw();
  W.OnSize(Size);
  EXPECT_TRUE(Drive().IsFullRedrawAsked());
  EXPECT_EQ(User("windowwidth"), AString::Formatify("%d", W.GetSize().x));
  EXPECT_EQ(User("windowheight"), AString::Formatify("%d", W.GetSize().y));
  EXPECT_EQ(User("windowleft"), AString::Formatify("%d", W.GetPosition().x));
  EXPECT_EQ(User("windowmaximized"), AString("unset"));
  EXPECT_EQ(User("windowfullscreen"), AString("unset"));

  W.RestoreWindowState();
  EXPECT_TRUE(Drive().IsWindowStateRestored());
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
  EXPECT_TRUE(Drive().IsWindowStateRestored());
}

// Whatever was saved, the window opens whole on the display, and the saved values stay.
TEST_F(WindowStateTest, OpensWholeOnTheDisplay) {
  const wxRect Screen = wxDisplay(0u).GetClientArea();
  struct Case {
    const char* pszName;
    const char *pszLeft, *pszTop, *pszWidth, *pszHeight;
  } const Cases[] = {
      {"the default", nullptr, nullptr, nullptr, nullptr},
      {"off to the right", "5000", "50", "1000", "700"},
      {"above and left", "-800", "-600", "1000", "700"},
      {"larger than the screen", "0", "0", "9000", "9000"},
      {"too small", "10", "10", "20", "20"},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.pszName);
    Settings.User("windowleft", c.pszLeft);
    Settings.User("windowtop", c.pszTop);
    Settings.User("windowwidth", c.pszWidth);
    Settings.User("windowheight", c.pszHeight);
    const wxRect Saved = WirelessMonitor::GetDefaultWindowRect();
    const wxRect Opened = Build().GetRect();
    EXPECT_TRUE(Screen.Contains(Opened))
        << Opened.x << "," << Opened.y << " " << Opened.width << "x" << Opened.height;
    EXPECT_GE(Opened.width, 200);
    EXPECT_GE(Opened.height, 400);
    EXPECT_EQ(WirelessMonitor::GetDefaultWindowRect(), Saved);
  }
}

// Maximised at start-up, the window waits until it has been shown on the screen, so that the
// window manager knows the normal rectangle to go back to; until then the saved values stay.
TEST_F(WindowStateTest, MaximizeWaitsForTheWindowToBeShown) {
  Settings.User("windowmaximized", "1");
  Settings.User("windowwidth", "640");
  WirelessMonitor& W = Build();
  W.RestoreWindowState();
  wxSizeEvent Size(W.GetSize());
  W.OnSize(Size);
  wxTheApp->ProcessPendingEvents();
  EXPECT_TRUE(Drive().IsMaximizePending());
  EXPECT_FALSE(Drive().IsWindowStateRestored());
  EXPECT_EQ(User("windowwidth"), AString("640"));
  EXPECT_EQ(User("windowmaximized"), AString("1"));

  // With no window manager on the test display, the window is on the screen once shown.
  W.Show(true);
  wxTheApp->ProcessPendingEvents();
  EXPECT_FALSE(Drive().IsMaximizePending());
  EXPECT_TRUE(Drive().IsWindowStateRestored());
}

// Under a window manager the show is reported before the window has its size on the screen, and
// the window then passes through the toolkit's smallest size and its own minimum size. A
// maximise at one of those would leave the window nothing but that size to go back to, and the
// saved rectangle would be overwritten with it; the window waits for the size it asked for.
TEST_F(WindowStateTest, MaximizeWaitsForTheSizeTheWindowAskedFor) {
  WirelessMonitor& W = BuildSavedMaximized();
  const auto Pass = [&W](const wxSize& Size) {
    W.SetSize(Size);
    wxSizeEvent Event(W.GetSize());
    W.OnSize(Event);
    wxTheApp->ProcessPendingEvents();
  };
  W.SetSize(wxSize(200, 400));
  wxShowEvent Shown(W.GetId(), true);
  W.OnShow(Shown);
  Pass(wxSize(200, 400));
  EXPECT_FALSE(Drive().IsPlaced());
  EXPECT_TRUE(Drive().IsMaximizePending());
  EXPECT_EQ(User("windowwidth"), AString("640"));
  EXPECT_EQ(User("windowheight"), AString("480"));

  Pass(wxSize(640, 480));
  EXPECT_TRUE(Drive().IsPlaced());
  EXPECT_FALSE(Drive().IsMaximizePending());
  EXPECT_TRUE(Drive().IsWindowStateRestored());
  EXPECT_FALSE(Drive().PlaceTimer().IsRunning());
}

// A window manager that gives the window another size of its own leaves the placing to a
// time-out, so that the maximise and the saving of the window's state are not held for ever.
TEST_F(WindowStateTest, AnotherSizeFromTheWindowManagerPlacesTheWindowAfterATimeOut) {
  WirelessMonitor& W = BuildSavedMaximized();
  W.SetSize(wxSize(700, 500));
  wxShowEvent Shown(W.GetId(), true);
  W.OnShow(Shown);
  EXPECT_FALSE(Drive().IsPlaced());
  ASSERT_TRUE(Drive().PlaceTimer().IsRunning());
  Drive().PlaceTimer().Stop();
  Drive().PlaceTimer().Notify();
  wxTheApp->ProcessPendingEvents();
  EXPECT_TRUE(Drive().IsPlaced());
  EXPECT_FALSE(Drive().IsMaximizePending());
  EXPECT_TRUE(Drive().IsWindowStateRestored());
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
    Drive().Engine().StopRecording();
    Drive().Panel().nVersionMajor = c.nMajor;
    Drive().Panel().nVersionMinor = c.nMinor;
    Drive().Panel().nVersionBuild = c.nBuild;
    Drive().Panel().nDeviceSlots = c.nSlots;
    Drive().Panel().nFrequency = c.nFrequency;
    W.StartSystemRecording();
    const std::string sName = Drive().RecordingFileName().pText;
    const std::string sTime = Drive().RecordingStartTime().Format("%Y-%M-%D-%h-%m-%s").pText;
    EXPECT_EQ(sName, std::string(c.pszPrefix) + sTime + ".txt");
    EXPECT_EQ(sTime.size(), 19u);
    EXPECT_EQ(Drive().RecordingStartTick(), GetTickCount());
    EXPECT_TRUE(Drive().Engine().IsRecording());
  }
  // A second start while recording changes nothing.
  const AString Before = Drive().RecordingFileName();
  Drive().Panel().nVersionMajor = 9;
  AdvanceTestTickCount(5000);
  AdvanceTestCalendarTime(5000);
  W.StartSystemRecording();
  EXPECT_EQ(Drive().RecordingFileName(), Before);
  EXPECT_NE(Drive().RecordingStartTick(), GetTickCount());
  Drive().Engine().StopRecording();
}

// Runs the window's Help button with the current directory at each folder and records the
// addresses it hands to the browser, and the error boxes it shows.
class HelpTest : public MainWindowTest {
protected:
  static bool Record(const wxString& Address) {
    Launched().push_back(Address);
    return !bNoViewer;
  }
  static void RecordErrorBox(const wxString& Text, const wxString& Caption) {
    ErrorBoxes().push_back(Caption + "|" + Text);
  }
  static std::vector<wxString>& Launched() {
    static std::vector<wxString> Addresses;
    return Addresses;
  }
  static std::vector<wxString>& ErrorBoxes() {
    static std::vector<wxString> Boxes;
    return Boxes;
  }
  std::vector<wxString> PressHelpIn(const std::string& sFolder) {
    Launched().clear();
    ErrorBoxes().clear();
    char szCwd[4096];
    EXPECT_NE(getcwd(szCwd, sizeof(szCwd)), nullptr);
    EXPECT_EQ(chdir(sFolder.c_str()), 0) << sFolder;
    WirelessMonitorTestDriver::UseHelpLauncher(Record);
    WirelessMonitorTestDriver::UseErrorBox(RecordErrorBox);
    window->RunToolbarAction(ToolbarButton::Help);
    WirelessMonitorTestDriver::UseHelpLauncher(nullptr);
    WirelessMonitorTestDriver::UseErrorBox(nullptr);
    EXPECT_EQ(chdir(szCwd), 0);
    return Launched();
  }
  void TearDown() override {
    bNoViewer = false;
    MainWindowTest::TearDown();
  }
  static inline bool bNoViewer = false;
};

std::string ReadWhole(const wxString& Path) {
  std::ifstream File(Path.utf8_str().data(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

TEST_F(HelpTest, HelpButtonOpensTheShippedGuide) {
  Build();
  const std::vector<wxString> Addresses = PressHelpIn(QM_RUNTIME_DIR);
  ASSERT_EQ(Addresses.size(), 1u);
  const wxString& Address = Addresses[0];
  EXPECT_TRUE(Address.StartsWith("file:///")) << Address;
  EXPECT_EQ(Address.Find(' '), wxNOT_FOUND) << "spaces are escaped: " << Address;
  const wxString Path = wxFileSystem::URLToFileName(Address).GetFullPath();
  EXPECT_EQ(Path, wxString(QM_RUNTIME_DIR) + "/helpfiles/KRV208-2 Quillmar Monitor Help Files.pdf");
  const std::string Document = ReadWhole(Path);
  ASSERT_GT(Document.size(), 1000u) << Path;
  EXPECT_EQ(Document.compare(0, 5, "%PDF-"), 0);
  EXPECT_NE(Document.find("%%EOF", Document.size() - 64), std::string::npos);
  EXPECT_TRUE(ErrorBoxes().empty());
}

// A machine without a viewer for the document: the user is told so, with the document's path,
// and the window goes on.
TEST_F(HelpTest, NoViewerIsReportedWithTheDocumentsPath) {
  Build();
  bNoViewer = true;
  ASSERT_EQ(PressHelpIn(QM_RUNTIME_DIR).size(), 1u);
  ASSERT_EQ(ErrorBoxes().size(), 1u);
  const wxString& Box = ErrorBoxes()[0];
  EXPECT_TRUE(Box.StartsWith("Error|No program to show the help document was found.")) << Box;
  // Whole, however long the folder: a path cut short leads nowhere.  It may be broken into
  // lines after a '/'.
  wxString Shown = Box.AfterLast(':');
  Shown.Replace("\n", "");
  EXPECT_EQ(Shown, wxString(QM_RUNTIME_DIR) + "/helpfiles/KRV208-2 Quillmar Monitor Help Files.pdf")
      << Box;
  EXPECT_EQ(Drive().Mode(), FrameMode::None);
}

TEST_F(HelpTest, AddressSurvivesAFolderNameThatAnAddressWouldMisread) {
  Build();
  char szTemplate[] = "/tmp/qm-help-XXXXXX";
  ASSERT_NE(mkdtemp(szTemplate), nullptr);
  const std::string sFolder = std::string(szTemplate) + "/Quillmar #2 100%";
  ASSERT_EQ(system(("mkdir -p '" + sFolder +
                    "/helpfiles' && ln -s '" QM_RUNTIME_DIR
                    "/helpfiles/KRV208-2 Quillmar Monitor Help Files.pdf' '" +
                    sFolder + "/helpfiles/'")
                       .c_str()),
            0);
  const std::vector<wxString> Addresses = PressHelpIn(sFolder);
  ASSERT_EQ(Addresses.size(), 1u);
  EXPECT_EQ(wxFileSystem::URLToFileName(Addresses[0]).GetFullPath(),
            wxString(sFolder) + "/helpfiles/KRV208-2 Quillmar Monitor Help Files.pdf");

  // A folder without the document starts no browser, and says where the document should be.
  EXPECT_TRUE(PressHelpIn(szTemplate).empty());
  ASSERT_EQ(ErrorBoxes().size(), 1u);
  EXPECT_EQ(ErrorBoxes()[0], wxString("Error|The help document is missing:\n") + szTemplate +
                                 "/helpfiles/KRV208-2 Quillmar Monitor Help Files.pdf");
  EXPECT_EQ(system(("rm -rf '" + std::string(szTemplate) + "'").c_str()), 0);
}

} // namespace
