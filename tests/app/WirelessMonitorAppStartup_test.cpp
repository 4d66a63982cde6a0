// The program's start-up and exit: the order of the services, the small-screen warning, the
// image failure path, and the real program started under the display with a short script.

#include "app/WirelessMonitorAppStartup.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <wx/app.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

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
  ShownMessages().push_back(
      {pParent != nullptr, Text.utf8_string(), Caption.utf8_string(), nStyle});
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
  EXPECT_STREQ(Drive().Uri().pText, ShippedFile("quillmardemo-house.txt").c_str());
  EXPECT_TRUE(Drive().Engine().IsPlaying());
  EXPECT_TRUE(Drive().IsMainTimerRunning());
  EXPECT_TRUE(Drive().IsFlashTimerRunning());
  EXPECT_TRUE(Drive().IsWindowStateRestored());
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
      EXPECT_NE(
          m.sText.find("(" + std::to_string(c.nWidth) + "x" + std::to_string(c.nHeight) + ")"),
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

// The connection argument comes from the bytes the program was started with: an option that
// the toolkit took for itself is left out, and names that the toolkit's copy dropped or would
// not give back (bytes that are not UTF-8) are kept as they were.
TEST(CommandLineBytesTest, TheToolkitsOwnOptionsAreLeftOutAndTheRestKeptAsBytes) {
  std::vector<std::string> Raw = {"quillmar-monitor",  "--display=:9", "a b.txt",
                                  "J\xC3\xB6rg's.txt", "bad \xFF.txt", "--name"};
  // The toolkit's copy: what converts in the locale, without the option it took.
  std::vector<wxWCharBuffer> Copy;
  for (size_t i = 0; i < Raw.size(); i++) {
    wxWCharBuffer Wide = wxConvLocal.cMB2WC(Raw[i].c_str());
    if (i != 1 && Wide.data() != nullptr)
      Copy.push_back(Wide);
  }
  std::vector<wxChar*> CopyPointers;
  for (wxWCharBuffer& Wide : Copy)
    CopyPointers.push_back(Wide.data());
  CopyPointers.push_back(nullptr);
  std::vector<char*> RawPointers;
  for (std::string& Arg : Raw)
    RawPointers.push_back(Arg.data());
  RawPointers.push_back(nullptr);

  KeepCommandLineBytes(static_cast<int>(Raw.size()), RawPointers.data());
  const std::vector<AString> Args =
      CommandLineArguments(static_cast<int>(Copy.size()), CopyPointers.data());
  KeepCommandLineBytes(0, nullptr);
  std::vector<std::string> Texts;
  for (const AString& Arg : Args)
    Texts.emplace_back(Arg.pText, static_cast<size_t>(Arg.nLength));
  EXPECT_EQ(Texts,
            (std::vector<std::string>{"a b.txt", "J\xC3\xB6rg's.txt", "bad \xFF.txt", "--name"}));
}

// Starts sProgram with Extra after its name, in Home and on the display DISPLAY names, its
// standard error going to Home/stderr.txt; answers its process id, or 0 when it could not be
// started.  Under the leak checker the program, like the test programs, passes over what the
// window system's libraries keep for the life of the process.
pid_t SpawnProgram(const TestHome& Home, const std::string& sProgram,
                   const std::vector<std::string>& Extra) {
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
  std::vector<std::string> Args = {sProgram};
  Args.insert(Args.end(), Extra.begin(), Extra.end());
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
  const int nSpawn = posix_spawnp(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (pszOldLsan != nullptr)
    setenv("LSAN_OPTIONS", sOldLsan.c_str(), 1);
  else
    unsetenv("LSAN_OPTIONS");
  return nSpawn == 0 ? Pid : 0;
}

// What the program started by SpawnProgram in Home wrote to its standard error so far.
std::string ProgramErrors(const TestHome& Home) {
  return ReadWholeFile(Home.Path() + "/stderr.txt");
}

std::string ProgramPath() {
  return std::string(QM_RUNTIME_DIR) + "/quillmar-monitor";
}

// The first-run questions are answered already: the language and the screen warning.
void AnswerFirstRunQuestions(const TestHome& Home) {
  std::ofstream Settings(Home.Path() + "/Quillmar Monitor.conf");
  Settings << "locale=57\nshownscreenwarning=1\n";
}

// The program itself, under the same display, plays a short script that ends in "quit" and
// leaves by itself with status 0.
TEST(ProgramRunTest, PlaysAScriptAndQuitsByItself) {
  if (access(ProgramPath().c_str(), X_OK) != 0)
    GTEST_SKIP() << "no program at " << ProgramPath();
  TestHome Home;
  AnswerFirstRunQuestions(Home);
  const std::string sScript = std::string(QM_TEST_DATA_DIR) + "/quit-script.txt";
  const pid_t Pid = SpawnProgram(Home, "timeout", {"60", ProgramPath(), sScript});
  ASSERT_NE(Pid, 0);
  int nStatus = 0;
  ASSERT_EQ(waitpid(Pid, &nStatus, 0), Pid);
  ASSERT_TRUE(WIFEXITED(nStatus));
  EXPECT_EQ(WEXITSTATUS(nStatus), 0) << "124 means the program did not end by itself";
  const std::string sErrorText = ProgramErrors(Home);
  EXPECT_EQ(sErrorText.find("Gtk-CRITICAL"), std::string::npos) << sErrorText;
  EXPECT_EQ(sErrorText.find("Gtk-WARNING"), std::string::npos) << sErrorText;
}

// A script that shows the network view and then holds the playback; the view line has played
// once the panel lines after it are written to the diagnostics.
std::string WriteNetworkViewScript(const TestHome& Home) {
  const std::string sScript = Home.Path() + "/network-view.txt";
  std::ofstream Script(sScript);
  Script << "0.0 view 1\n0.0 version 1 4 2 32 1\n0.0 pladus 0 0 0 0\n0.0 wait\n";
  return sScript;
}

bool WaitForNetworkView(const TestHome& Home) {
  for (int i = 0; i < 600; i++) {
    if (ProgramErrors(Home).find("Version 1.4.2") != std::string::npos)
      return true;
    usleep(100000);
  }
  return false;
}

// Waits up to 30 s for the program to end; false (and the program killed) when it does not.
bool WaitForEnd(pid_t Pid, int& nStatus) {
  for (int i = 0; i < 300; i++) {
    if (waitpid(Pid, &nStatus, WNOHANG) == Pid)
      return true;
    usleep(100000);
  }
  kill(Pid, SIGKILL);
  waitpid(Pid, &nStatus, 0);
  return false;
}

// The network view chosen by the script is in the settings file: it was written although the
// settings' write delay had not run out.
void ExpectNetworkViewSaved(const TestHome& Home) {
  const std::string sSettings = ReadWholeFile(Home.Path() + "/Quillmar Monitor.conf");
  EXPECT_NE(sSettings.find("\nview=1\n"), std::string::npos) << sSettings;
}

// A log-out (SIGTERM) or a closed terminal (SIGHUP) ends the program as closing its window
// does, and what the user changed a moment before is saved.
TEST(ProgramRunTest, EndingSignalsWriteTheSettings) {
  if (access(ProgramPath().c_str(), X_OK) != 0)
    GTEST_SKIP() << "no program at " << ProgramPath();
  for (int nSignal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(nSignal));
    TestHome Home;
    AnswerFirstRunQuestions(Home);
    const pid_t Pid = SpawnProgram(Home, ProgramPath(), {WriteNetworkViewScript(Home)});
    ASSERT_NE(Pid, 0);
    EXPECT_TRUE(WaitForNetworkView(Home)) << ProgramErrors(Home);
    kill(Pid, nSignal);
    int nStatus = 0;
    ASSERT_TRUE(WaitForEnd(Pid, nStatus)) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << "status " << nStatus;
    ExpectNetworkViewSaved(Home);
  }
}

// The program in a folder of its own beside the build's, so that it has global settings of its
// own: the program linked in, the files it loads copied and their folders linked.
class ProgramCopy {
public:
  ProgramCopy() {
    namespace fs = std::filesystem;
    std::string sTemplate = std::string(QM_RUNTIME_DIR) + "-copy-XXXXXX";
    if (mkdtemp(sTemplate.data()) == nullptr)
      return;
    sDir = sTemplate;
    const fs::path Runtime(QM_RUNTIME_DIR);
    std::error_code Error;
    fs::create_hard_link(Runtime / "quillmar-monitor", sDir + "/quillmar-monitor", Error);
    if (Error)
      fs::copy_file(Runtime / "quillmar-monitor", sDir + "/quillmar-monitor", Error);
    for (const auto& Entry : fs::directory_iterator(QM_SHIPPED_DATA_DIR)) {
      const fs::path Built = Runtime / Entry.path().filename();
      const fs::path Copy = fs::path(sDir) / Entry.path().filename();
      if (fs::is_directory(Built))
        fs::create_directory_symlink(Built, Copy, Error);
      else
        fs::copy_file(Built, Copy, Error);
    }
  }
  ~ProgramCopy() {
    std::error_code Error;
    if (!sDir.empty())
      std::filesystem::remove_all(sDir, Error);
  }
  ProgramCopy(const ProgramCopy&) = delete;
  ProgramCopy& operator=(const ProgramCopy&) = delete;

  // Empty when the folder could not be made.
  std::string Program() const { return sDir.empty() ? std::string() : sDir + "/quillmar-monitor"; }
  void GlobalSettings(const std::string& sText) const {
    std::ofstream(sDir + "/Quillmar Monitor.conf") << sText;
  }

private:
  std::string sDir;
};

// Timer periods of nothing or less, or no number, are held to their ranges: the program plays
// its script and a log-out still ends it at once.
TEST(ProgramRunTest, TimerPeriodsOfNothingLeaveTheSignalsServed) {
  if (access(ProgramPath().c_str(), X_OK) != 0)
    GTEST_SKIP() << "no program at " << ProgramPath();
  for (const char* pszValue : {"0", "-1", "abc"}) {
    SCOPED_TRACE(pszValue);
    const ProgramCopy Copy;
    ASSERT_FALSE(Copy.Program().empty());
    Copy.GlobalSettings(std::string("timerrate=") + pszValue + "\n");
    TestHome Home;
    AnswerFirstRunQuestions(Home);
    std::ofstream(Home.Path() + "/Quillmar Monitor.conf", std::ios::app)
        << "flashinterval=" << pszValue << "\n";
    const pid_t Pid = SpawnProgram(Home, Copy.Program(), {WriteNetworkViewScript(Home)});
    ASSERT_NE(Pid, 0);
    EXPECT_TRUE(WaitForNetworkView(Home)) << ProgramErrors(Home);
    kill(Pid, SIGTERM);
    int nStatus = 0;
    bool bEnded = false;
    for (int i = 0; i < 100 && !bEnded; i++) {
      bEnded = waitpid(Pid, &nStatus, WNOHANG) == Pid;
      if (!bEnded)
        usleep(100000);
    }
    if (!bEnded) {
      kill(Pid, SIGKILL);
      waitpid(Pid, &nStatus, 0);
    }
    EXPECT_TRUE(bEnded) << "the program did not end within 10 s of SIGTERM";
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << "status " << nStatus;
  }
}

// A virtual X display of its own, for taking it away under the program.
class OwnDisplay {
public:
  OwnDisplay() {
    int aPipe[2];
    if (pipe(aPipe) != 0)
      return;
    // The server writes its display number to the pipe's write end, which it inherits.
    std::vector<std::string> Args = {"Xvfb",      "-displayfd", std::to_string(aPipe[1]),
                                     "-screen",   "0",          "1280x1024x24",
                                     "-nolisten", "tcp"};
    std::vector<char*> Argv;
    for (std::string& s : Args)
      Argv.push_back(s.data());
    Argv.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&Pid, "Xvfb", &Actions, nullptr, Argv.data(), environ) != 0)
      Pid = 0;
    posix_spawn_file_actions_destroy(&Actions);
    close(aPipe[1]);
    std::string sNumber;
    pollfd Wait{aPipe[0], POLLIN, 0};
    char c = 0;
    while (Pid != 0 && poll(&Wait, 1, 20000) == 1 && read(aPipe[0], &c, 1) == 1 && c != '\n')
      sNumber += c;
    close(aPipe[0]);
    if (!sNumber.empty())
      sName = ":" + sNumber;
  }
  ~OwnDisplay() { Stop(); }
  OwnDisplay(const OwnDisplay&) = delete;
  OwnDisplay& operator=(const OwnDisplay&) = delete;

  // Empty when the server did not start.
  const std::string& Name() const { return sName; }
  void Stop() {
    if (Pid == 0)
      return;
    kill(Pid, SIGTERM);
    waitpid(Pid, nullptr, 0);
    Pid = 0;
  }

private:
  pid_t Pid{0};
  std::string sName;
};

// The display going away ends the program at once, without spinning, and what the user
// changed a moment before is saved.
TEST(ProgramRunTest, LostDisplayWritesTheSettings) {
  if (access(ProgramPath().c_str(), X_OK) != 0)
    GTEST_SKIP() << "no program at " << ProgramPath();
  OwnDisplay Display;
  if (Display.Name().empty())
    GTEST_SKIP() << "no Xvfb to take away";
  TestHome Home;
  AnswerFirstRunQuestions(Home);
  const std::string sOldDisplay = getenv("DISPLAY") != nullptr ? getenv("DISPLAY") : "";
  setenv("DISPLAY", Display.Name().c_str(), 1);
  const pid_t Pid = SpawnProgram(Home, ProgramPath(), {WriteNetworkViewScript(Home)});
  setenv("DISPLAY", sOldDisplay.c_str(), 1);
  ASSERT_NE(Pid, 0);
  EXPECT_TRUE(WaitForNetworkView(Home)) << ProgramErrors(Home);
  Display.Stop();
  int nStatus = 0;
  ASSERT_TRUE(WaitForEnd(Pid, nStatus)) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 1) << "status " << nStatus;
  EXPECT_NE(ProgramErrors(Home).find("display was lost"), std::string::npos);
  ExpectNetworkViewSaved(Home);
}

} // namespace
