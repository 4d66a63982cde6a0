// The program's start-up and exit: the order of the services, the small-screen warning, the
// image failure path, and the real program started under the display with a short script.

#include "app/WirelessMonitorAppStartup.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <wx/app.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "MainWindowTestSupport.h"
#include "lib/SocketSet.h"
#include "lib/StdUri.h"

extern char** environ;

namespace {

struct Shown {
  bool bParent;
  std::string sText;
  std::string sCaption;
  long nStyle;
};

std::vector<Shown>& ShownMessages() {
  static std::vector<Shown> List;
  return List;
}

void RecordMessage(wxWindow* pParent, const wxString& Text, const wxString& Caption, long nStyle) {
  ShownMessages().push_back({pParent != nullptr, Text.utf8_string(), Caption.utf8_string(), nStyle});
}

wxSize g_Display(1280, 1024);
wxSize TestDisplay() {
  return g_Display;
}

void IgnoreImageFailure(const wxString& Text, const wxString& Caption) {
  (void)Text;
  (void)Caption;
}

class StartupTest : public MainWindowTest {
protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    Settings.User("locale", "57");
    StartupHooks Hooks;
    Hooks.pShowMessage = RecordMessage;
    Hooks.pDisplaySize = TestDisplay;
    Hooks.bKeepApplicationDirectory = true;
    SetStartupHooks(&Hooks);
    ShownMessages().clear();
    ASSERT_NE(getcwd(szCwd, sizeof(szCwd)), nullptr);
    // The device tables and the state machines are found beside the program.
    ASSERT_EQ(chdir(QM_SHIPPED_DATA_DIR), 0);
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    SetStartupHooks(nullptr);
    EXPECT_EQ(chdir(szCwd), 0);
  }

  // Runs the start-up with this command line; the window (if any) belongs to the fixture.
  bool Start(const std::vector<std::string>& Args) {
    CommandLine Line(Args);
    WirelessMonitor* pWindow = nullptr;
    const bool bStarted = StartWirelessMonitor(Line.Count(), Line.Vector(), &pWindow);
    window.reset(pWindow);
    return bStarted;
  }

  char szCwd[4096]{};
};

TEST_F(StartupTest, StartsConnectedWithTheTimersRunning) {
  ASSERT_TRUE(Start({"", "'" + ShippedFile("quillmardemo-house.txt") + "'"}));
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->IsShown());
  EXPECT_EQ(wxTheApp->GetTopWindow(), window.get());
  EXPECT_STREQ(window->uri.pText, ShippedFile("quillmardemo-house.txt").c_str());
  EXPECT_TRUE(window->engine.IsPlaying());
  EXPECT_TRUE(window->mainTimer.IsRunning());
  EXPECT_TRUE(window->flashTimer.IsRunning());
  EXPECT_TRUE(window->bWindowStateRestored);
  // The socket set is registered for the channels that need it.
  EXPECT_EQ(g_GlobalOptions.Read("socketserver"), reinterpret_cast<uintptr_t>(GetSocketSet()));
  EXPECT_EQ(GetSocketSet(), GetSocketSet());
  EXPECT_TRUE(ShownMessages().empty());
  window.reset();
  StopWirelessMonitor();
  // The user-interface images stay until the process ends; the device images are freed.
  EXPECT_TRUE(GetImage(111).IsOk());
  ASSERT_TRUE(LoadAllImages());
}

// A write to a pipe whose reader has gone fails instead of ending the program.
TEST_F(StartupTest, StartingIgnoresBrokenPipes) {
  std::signal(SIGPIPE, SIG_DFL);
  ASSERT_TRUE(Start({ShippedFile("quillmardemo-house.txt")}));
  struct sigaction Action {};
  ASSERT_EQ(sigaction(SIGPIPE, nullptr, &Action), 0);
  EXPECT_EQ(Action.sa_handler, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  window.reset();
}

TEST_F(StartupTest, SmallScreenWarnsOnce) {
  struct Case {
    int nWidth, nHeight;
    bool bWarns;
  };
  const Case Cases[] = {{799, 1080, true}, {1280, 767, true}, {800, 768, false}};
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.nWidth * 10000 + c.nHeight);
    SettingsScope Scope;
    Scope.User("shownscreenwarning", nullptr);
    g_Display = wxSize(c.nWidth, c.nHeight);
    ShownMessages().clear();
    ASSERT_TRUE(Start({ShippedFile("quillmardemo-house.txt")}));
    ASSERT_EQ(ShownMessages().size(), c.bWarns ? 1u : 0u);
    if (c.bWarns) {
      const Shown& m = ShownMessages()[0];
      EXPECT_TRUE(m.bParent);
      EXPECT_EQ(m.sCaption, "Warning");
      EXPECT_EQ(m.nStyle, wxOK);
      EXPECT_NE(m.sText.find("Quillmar Monitor has been designed"), std::string::npos);
      EXPECT_NE(m.sText.find("(" + std::to_string(c.nWidth) + "x" + std::to_string(c.nHeight) +
                             ")"),
                std::string::npos);
      EXPECT_STREQ(GetUserSettings().Get(AString("shownscreenwarning"), AString("")).pText, "1");
      // Never again once it has been shown.
      window.reset();
      ShownMessages().clear();
      ASSERT_TRUE(Start({ShippedFile("quillmardemo-house.txt")}));
      EXPECT_TRUE(ShownMessages().empty());
    }
    window.reset();
  }
  g_Display = wxSize(1280, 1024);
}

TEST_F(StartupTest, MissingImagesEndTheStartBeforeAnyWindow) {
  const std::filesystem::path Empty = std::filesystem::path(home.Path()) / "no-images";
  std::filesystem::create_directories(Empty);
  {
    SettingsScope Scope;
    Scope.Global("icondir", Empty.string().c_str());
    SetImageFailureReporter(IgnoreImageFailure);
    ResetImageStore();
    EXPECT_FALSE(Start({ShippedFile("quillmardemo-house.txt")}));
    SetImageFailureReporter(nullptr);
    EXPECT_EQ(window, nullptr);
    ASSERT_EQ(ShownMessages().size(), 1u);
    const Shown& m = ShownMessages()[0];
    EXPECT_FALSE(m.bParent);
    EXPECT_EQ(m.sCaption, "Error");
    EXPECT_EQ(m.nStyle, wxOK | wxICON_ERROR);
    EXPECT_EQ(m.sText, "Failed to load one or more images\n\nQuillmar Monitor will now exit");
  }
  ResetImageStore();
  ASSERT_TRUE(LoadAllImages());
  WirelessDevice::InitDrawingStyle();
}

// The program itself, under the same display, plays a short script that ends in "quit" and
// leaves by itself with status 0.
TEST(ProgramRunTest, PlaysAScriptAndQuitsByItself) {
  const std::string sProgram = std::string(QM_RUNTIME_DIR) + "/quillmar-monitor";
  if (access(sProgram.c_str(), X_OK) != 0)
    GTEST_SKIP() << "no program at " << sProgram;
  TestHome Home;
  {
    // The first-run questions are answered already: the language and the screen warning.
    std::ofstream Settings(Home.Path() + "/Quillmar Monitor.conf");
    Settings << "locale=57\nshownscreenwarning=1\n";
  }
  // Under the leak checker the program, like the test programs, passes over what the window
  // system's libraries keep for the life of the process.
  const std::string sSuppressions = Home.Path() + "/lsan-suppressions.txt";
  {
    std::ofstream Suppressions(sSuppressions);
    for (const char* pszLibrary :
         {"libgtk-3.so", "libgdk-3.so", "libglib-2.0.so", "libgobject-2.0.so", "libgio-2.0.so",
          "libfontconfig.so", "libpango", "libcairo.so", "libharfbuzz.so", "libatk", "libX11.so",
          "libdbus-1.so", "libwx_gtk3u_core", "libwx_baseu"})
      Suppressions << "leak:" << pszLibrary << "\n";
  }
  const char* pszOldLsan = getenv("LSAN_OPTIONS");
  const std::string sOldLsan = pszOldLsan != nullptr ? pszOldLsan : "";
  setenv("LSAN_OPTIONS", ("suppressions=" + sSuppressions).c_str(), 1);
  const std::string sScript = std::string(QM_TEST_DATA_DIR) + "/quit-script.txt";
  std::vector<std::string> Args = {"timeout", "60", sProgram, sScript};
  std::vector<char*> Argv;
  for (std::string& s : Args)
    Argv.push_back(s.data());
  Argv.push_back(nullptr);
  // Its standard error is kept: the window toolkit's complaints land there.
  const std::string sErrors = Home.Path() + "/stderr.txt";
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, sErrors.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t Pid = 0;
  const int nSpawn = posix_spawnp(&Pid, "timeout", &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (pszOldLsan != nullptr)
    setenv("LSAN_OPTIONS", sOldLsan.c_str(), 1);
  else
    unsetenv("LSAN_OPTIONS");
  ASSERT_EQ(nSpawn, 0);
  int nStatus = 0;
  ASSERT_EQ(waitpid(Pid, &nStatus, 0), Pid);
  ASSERT_TRUE(WIFEXITED(nStatus));
  EXPECT_EQ(WEXITSTATUS(nStatus), 0) << "124 means the program did not end by itself";
  std::ifstream ErrorFile(sErrors);
  const std::string sErrorText((std::istreambuf_iterator<char>(ErrorFile)),
                               std::istreambuf_iterator<char>());
  EXPECT_EQ(sErrorText.find("Gtk-CRITICAL"), std::string::npos) << sErrorText;
  EXPECT_EQ(sErrorText.find("Gtk-WARNING"), std::string::npos) << sErrorText;
}

} // namespace
