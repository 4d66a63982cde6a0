#include "panels/SerialPortList.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/frame.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "panels/SerialPortBox.h"
#include "tests/ScratchHome.h"
#include "tests/SerialPortTestSupport.h"
#include "toolkit/ShownText.h"

namespace {

std::vector<std::string> Paths(const std::vector<SerialPortChoice>& Ports) {
  std::vector<std::string> Out;
  for (const SerialPortChoice& Port : Ports)
    Out.push_back(Port.path.pText);
  return Out;
}

TEST(SerialPortList, OrderPutsAdaptersFirstAndNumbersInTheirOrder) {
  std::vector<SerialPortChoice> Ports;
  for (const char* psz : {"/dev/ttyS10", "/dev/rfcomm0", "/dev/ttyACM0", "/dev/ttyS2",
                          "/dev/ttyUSB10", "/ids/usb-Maker_B-if00", "/dev/ttyUSB2",
                          "/ids/usb-Maker_A-if00", "/dev/ttyAMA0", "/idsx/usb-Other"})
    Ports.push_back({AString(psz), AString()});
  SortSerialPorts(Ports, AString("/ids"));
  const std::vector<std::string> Want = {"/dev/ttyUSB2",
                                         "/dev/ttyUSB10", // USB adapters, by number
                                         "/dev/ttyACM0",  // then modems
                                         "/ids/usb-Maker_A-if00",
                                         "/ids/usb-Maker_B-if00", // their stable names
                                         "/dev/ttyS2",
                                         "/dev/ttyS10", // built-in ports
                                         "/dev/rfcomm0",
                                         "/dev/ttyAMA0",
                                         "/idsx/usb-Other"}; // the rest, by name
  EXPECT_EQ(Paths(Ports), Want);

  struct Case {
    const char* pszPath;
    bool bUsb;
  } const aCases[] = {
      {"/dev/ttyUSB0", true},          {"/dev/ttyACM3", true},
      {"/ids/usb-Maker_A-if00", true}, {"/ids/", true},
      {"/idsx/usb-Other", false},      {"/dev/ttyS0", false},
      {"/dev/rfcomm0", false},         {"", false},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszPath);
    EXPECT_EQ(IsUsbSerialPath(AString(c.pszPath), AString("/ids/")), c.bUsb);
  }
  // No folder of stable names: nothing is taken for one.
  EXPECT_FALSE(IsUsbSerialPath(AString("/ids/usb-Maker_A-if00"), AString("")));
}

// The stable names are links to the devices: each that leads to a character device is offered
// under its own name, described by the device it names; links to nothing are left out.
TEST(SerialPortList, StableNamesOfTheFolderAreOffered) {
  UseScratchSettings();
  SettingsScope Settings;
  ScratchFolder Ids;
  const PseudoTerminal First;
  const PseudoTerminal Second;
  ASSERT_FALSE(First.sPath.empty());
  ASSERT_FALSE(Second.sPath.empty());
  namespace fs = std::filesystem;
  fs::create_symlink(Second.sPath, Ids.File("usb-Maker_Adapter_B-if00-port0"));
  fs::create_symlink(First.sPath, Ids.File("usb-Maker_Adapter_A-if00-port0"));
  fs::create_symlink("/nonexistent/ttyUSB9", Ids.File("usb-Gone-if00-port0"));
  fs::create_symlink(First.sPath, Ids.File(".hidden"));
  // Character devices and terminals that are no serial port.
  fs::create_symlink("/dev/null", Ids.File("usb-Null-if00"));
  fs::create_symlink("/dev/zero", Ids.File("usb-Zero-if00"));
  fs::create_symlink("/dev/tty", Ids.File("usb-Terminal-if00"));
  fs::create_symlink("/dev/console", Ids.File("usb-Console-if00"));
  Settings.Global("serialidfolder", Ids.Path().c_str());

  const std::vector<SerialPortChoice> Ports = ListSerialPorts();
  std::vector<SerialPortChoice> Stable;
  for (const SerialPortChoice& Port : Ports)
    if (Port.path.Left(static_cast<int>(Ids.Path().size())) == AString(Ids.Path().c_str()))
      Stable.push_back(Port);
  ASSERT_EQ(Stable.size(), 2u);
  EXPECT_EQ(std::string(Stable[0].path.pText), Ids.File("usb-Maker_Adapter_A-if00-port0"));
  EXPECT_EQ(std::string(Stable[0].description.pText), First.sPath);
  EXPECT_EQ(std::string(Stable[1].path.pText), Ids.File("usb-Maker_Adapter_B-if00-port0"));
  EXPECT_EQ(std::string(Stable[1].description.pText), Second.sPath);

  // Whatever else this system has comes in the offered order.
  std::vector<SerialPortChoice> Sorted = Ports;
  SortSerialPorts(Sorted, AString(Ids.Path().c_str()));
  EXPECT_EQ(Paths(Sorted), Paths(Ports));

  // A folder that does not exist, as on a system with no adapter, adds nothing.
  Settings.Global("serialidfolder", "/nonexistent/by-id");
  for (const SerialPortChoice& Port : ListSerialPorts())
    EXPECT_NE(std::string(Port.path.pText).rfind("/nonexistent", 0), 0u) << Port.path.pText;
  Ids.Remove();
}

std::vector<std::string> StableNames(const std::vector<SerialPortChoice>& Ports,
                                     const std::string& sFolder) {
  std::vector<std::string> Names;
  for (const SerialPortChoice& Port : Ports)
    if (std::string(Port.path.pText).rfind(sFolder + "/", 0) == 0)
      Names.push_back(Port.path.pText + sFolder.size() + 1);
  return Names;
}

// A folder of stable names that the settings name, each made to lead to one pseudo-terminal.
class StableNameFolder : public testing::Test {
protected:
  void SetUp() override {
    UseScratchSettings();
    ASSERT_FALSE(Pty.sPath.empty());
    Settings.Global("serialidfolder", Ids.Path().c_str());
  }
  void TearDown() override { Ids.Remove(); }

  SettingsScope Settings;
  ScratchFolder Ids;
  const PseudoTerminal Pty;
};

// A folder of 50,000 stable names is looked at only up to the bound, and offers no more names
// than a list can usefully hold.
TEST_F(StableNameFolder, LargeFolderIsBounded) {
  for (int i = 0; i < 50000; i++)
    ASSERT_EQ(symlink(Pty.sPath.c_str(), Ids.File("usb-Maker-" + std::to_string(i)).c_str()), 0);
  const std::vector<std::string> Names = StableNames(ListSerialPorts(), Ids.Path());
  EXPECT_EQ(Names.size(), MaxStableNames);
}

// Names that would show as something else are left out, or cut as outside texts are: a name
// with a line feed is no stable name, a long one is cut in its middle so that its end shows and
// the list stays narrow, and a name with a direction control shows as the cut shows it.
TEST_F(StableNameFolder, OddNamesShowAsTheCutShowsThem) {
  const std::string sLong = "usb-" + std::string(240, 'L') + "-if00-port0";
  const std::string sTurned = "usb-report-\xE2\x80\xAEgpj.exe";
  for (const std::string& sName : {sLong, sTurned, std::string("usb-A\nusb-B"),
                                   std::string("usb-\x1B[2Jclear"), std::string("usb-Plain")})
    ASSERT_EQ(symlink(Pty.sPath.c_str(), Ids.File(sName).c_str()), 0) << sName;
  ASSERT_EQ(mkfifo(Ids.File("usb-Fifo").c_str(), 0600), 0);

  wxFrame Frame(nullptr, wxID_ANY, "ports");
  SerialPortBox Box(&Frame, wxID_ANY, "1", wxDefaultPosition, wxSize(200, 30), wxCB_DROPDOWN);
  ASSERT_TRUE(Box.WaitForPorts(10000));
  std::vector<std::string> Names = StableNames(Box.GetPorts(), Ids.Path());
  std::sort(Names.begin(), Names.end());
  EXPECT_EQ(Names, (std::vector<std::string>{sLong, "usb-Plain", sTurned}));
  for (size_t i = 0; i < Box.GetPorts().size(); i++) {
    const std::string sPath = Box.GetPorts()[i].path.pText;
    SCOPED_TRACE(sPath);
    // Picking an entry puts its whole path in the entry.
    EXPECT_EQ(Box.GetString(static_cast<unsigned>(i)).utf8_string(), sPath);
    EXPECT_EQ(Box.GetShownPath(i), ShownText(Box.GetPorts()[i].path, ShownCut::InMiddle));
    EXPECT_LE(Box.GetShownPath(i).length(), MaxShownCharacters);
  }
  const int nLong = Box.FindString(wxString::FromUTF8(Ids.File(sLong)));
  ASSERT_NE(nLong, wxNOT_FOUND);
  EXPECT_TRUE(Box.GetShownPath(static_cast<size_t>(nLong)).EndsWith("LLL-if00-port0"));
  // As wide as the cut text of 80 characters, not as the name of 300.
  EXPECT_LT(Box.GetListWidth(), Frame.GetTextExtent(wxString(wxUniChar('L'), 120)).GetWidth());
}

// Each reason names the device and says what to do; a port the user may not open names the
// group the device really belongs to, or says that no group helps.
TEST(SerialPortList, ProblemsSayWhatToDo) {
  const PseudoTerminal Pty;
  ASSERT_FALSE(Pty.sPath.empty());
  const std::string sPty = Pty.sPath;
  struct Case {
    int nError;
    std::string sWant;
  } const aCases[] = {
      {ENOENT, "There is no serial device " + sPty + ". Is the adapter plugged in?"},
      {ENXIO, "There is no serial device " + sPty + ". Is the adapter plugged in?"},
      {EBUSY, sPty + " is in use by another program. Close that program, or end its "
                     "connection, and try again."},
      {ENOTTY, sPty + " is not a serial device."},
      {EINVAL, sPty + " names no serial port: give a port number or a device path such as "
                      "/dev/ttyUSB0."},
      {ENOSPC, "The serial port " + sPty + " cannot be opened: No space left on device"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.nError);
    EXPECT_EQ(SerialPortProblem(AString(sPty.c_str()), c.nError).utf8_string(), c.sWant);
  }

  // Kept from everyone but its owner: no group to join.
  ASSERT_EQ(chmod(sPty.c_str(), 0600), 0);
  const std::string sAlone = SerialPortProblem(AString(sPty.c_str()), EACCES).utf8_string();
  EXPECT_EQ(sAlone, "You may not open " + sPty +
                        ". Ask the administrator of this computer to let you use it.");

  // Open to a group this user is not in: only root can give the device to one.
  if (geteuid() != 0)
    GTEST_SKIP() << "naming the device's group needs root, to give the device to a group this "
                    "user is not in";
  std::string sWhy;
  if (!ShutOutUnprivileged(sPty, sWhy))
    GTEST_SKIP() << sWhy;
  struct stat Info {};
  ASSERT_EQ(stat(sPty.c_str(), &Info), 0);
  const group* pGroup = getgrgid(Info.st_gid);
  ASSERT_NE(pGroup, nullptr);
  const std::string sGroup = pGroup->gr_name;
  const passwd* pUser = getpwuid(getuid());
  ASSERT_NE(pUser, nullptr);
  const std::string sText = SerialPortProblem(AString(sPty.c_str()), EACCES).utf8_string();
  EXPECT_EQ(sText.rfind("You may not open " + sPty + ". It is open to the members of the group " +
                            sGroup + ".",
                        0),
            0u)
      << sText;
  EXPECT_NE(sText.find("sudo usermod -a -G " + sGroup + " " + pUser->pw_name), std::string::npos)
      << sText;
  EXPECT_NE(sText.find("log out and log in again"), std::string::npos) << sText;
}

} // namespace
