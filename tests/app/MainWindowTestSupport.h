#pragma once
// A scratch world for the main-window tests: a scratch application directory and user
// settings folder (so that no real settings file is read or written), a scratch HOME, the
// shipped images and device tables loaded once per suite, the unit drawing style and the
// walk-test segments set up as start-up does, and helpers that build the real window with a
// command line and drive its timers with the test clocks.

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/string.h>
#include <wx/utils.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MainWindowDriver.h"
#include "app/WirelessMonitor.h"
#include "app/WirelessUnit.h"
#include "comms/DeviceTypeTable.h"
#include "lib/SettingsFile.h"
#include "lib/misc.h"
#include "panels/WalkTestTimer.h"
#include "tests/ScratchHome.h"
#include "toolkit/ImageStore.h"
#include "toolkit/Skin.h"

// A command line in the toolkit's form: element 0 is the program.
class CommandLine {
public:
  explicit CommandLine(const std::vector<std::string>& Args) {
    texts.push_back(wxString("quillmar-monitor"));
    for (const std::string& Arg : Args)
      texts.push_back(wxString::FromUTF8(Arg.c_str()));
    for (wxString& Text : texts)
      buffers.push_back(Text.wc_str());
    for (wxWCharBuffer& Buffer : buffers)
      pointers.push_back(Buffer.data());
    pointers.push_back(nullptr);
  }
  int Count() const { return static_cast<int>(texts.size()); }
  wxChar** Vector() { return pointers.data(); }

private:
  std::vector<wxString> texts;
  std::vector<wxWCharBuffer> buffers;
  std::vector<wxChar*> pointers;
};

class MainWindowTest : public testing::Test {
protected:
  static void SetUpTestSuite() {
    UseScratchSettings();
    KeepDocumentsForTheProgram();
    const std::string sData = QM_SHIPPED_DATA_DIR;
    SettingsFile& Global = GetGlobalSettings();
    Global.Set(AString("icondir"), AString((sData + "/User Images;" + sData + "/Device Images;" +
                                            sData + "/Wireless Images")
                                               .c_str()));
    Global.Set(AString("usericondir"), AString(""));
    Global.Set(AString("deviceoverlayfile"), AString((sData + "/device-overlays.txt").c_str()));
    ASSERT_TRUE(DeviceTypeTable::LoadFiles(
        AString((sData + "/devices.txt;" + sData + "/user-devices.txt").c_str())));
    ResetImageStore();
    SkinSettings();
    ASSERT_TRUE(LoadAllImages());
    WirelessDevice::InitDrawingStyle();
    LoadWalkTestSegmentSettings();
  }

  static void TearDownTestSuite() {
    ResetImageStore();
    SettingsFile& Global = GetGlobalSettings();
    for (const char* pszKey : {"icondir", "usericondir", "deviceoverlayfile"})
      Global.Remove(AString(pszKey));
  }

  void SetUp() override {
    SetTestTickCount(1000000);
    SetTestCalendarTime(1700000000000LL);
    // The window must not restore a view or camera that another test left behind.
    for (const char* pszKey : {"view", "3dview", "uri", "shownscreenwarning"})
      Settings.User(pszKey, nullptr);
    Settings.Global("uri", nullptr);
  }

  void TearDown() override {
    window.reset();
    ClearTestTickCount();
    ClearTestCalendarTime();
  }

  // Builds the window with this command line.
  WirelessMonitor& Build(const std::vector<std::string>& Args = {}) {
    window.reset();
    CommandLine Line(Args);
    window.reset(new WirelessMonitor(Line.Count(), Line.Vector()));
    return *window;
  }

  // One main-timer tick after nMs of both clocks.
  void Tick(uint32_t nMs = 50) {
    AdvanceTestTickCount(nMs);
    AdvanceTestCalendarTime(nMs);
    Drive().FireMainTimer();
  }

  void Flash() { Drive().FireFlashTimer(); }

  // Shows the window and waits, within a bound, until it is on the screen.
  static bool ShowOnScreen(WirelessMonitor& w) {
    w.Show();
    for (int i = 0; i < 400 && !w.IsShownOnScreen(); i++) {
      wxTheApp->Yield(true);
      wxMilliSleep(5);
    }
    return w.IsShownOnScreen();
  }

  // The test's way into the window built last.
  WirelessMonitorTestDriver Drive() { return WirelessMonitorTestDriver(*window); }
  static WirelessMonitorTestDriver Drive(WirelessMonitor& Window) {
    return WirelessMonitorTestDriver(Window);
  }

  WirelessDeviceDrawingInstance* InstanceAt(int i) { return Drive().Instance(i); }

  static std::string ShippedFile(const char* pszName) {
    return std::string(QM_SHIPPED_DATA_DIR) + "/" + pszName;
  }

  // The documents folder, where recordings go, is looked for once and then kept for the life
  // of the process.  Looked for under the scratch settings folder, which lasts as long as the
  // test program, it still exists for every test, whichever ran first and took its own home
  // away with it.
  static void KeepDocumentsForTheProgram() {
    if (GetUserSettingsDirectory().nLength == 0)
      return;
    const char* pszHome = getenv("HOME");
    const std::string sHome = pszHome != nullptr ? pszHome : "";
    setenv("HOME", GetUserSettingsDirectory().pText, 1);
    GetUserDocumentsDirectory();
    if (pszHome != nullptr)
      setenv("HOME", sHome.c_str(), 1);
    else
      unsetenv("HOME");
  }

  struct WindowDeleter {
    void operator()(WirelessMonitor* p) const { delete p; }
  };

  TestHome home;
  SettingsScope Settings;
  std::unique_ptr<WirelessMonitor, WindowDeleter> window;
};
