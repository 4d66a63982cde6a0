#include "lib/SerialDevices.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <string>

namespace {

// The kernel's table as a desktop has it: only the serial drivers and the pseudo-terminal
// slaves lead to ports; the console, the controlling terminal and the masters do not.
TEST(SerialDevices, TableOfTerminalDriversNamesTheSerialOnes) {
  const std::string sTable = "/dev/tty             /dev/tty        5       0 system:/dev/tty\n"
                             "/dev/console         /dev/console    5       1 system:console\n"
                             "/dev/ptmx            /dev/ptmx       5       2 system\n"
                             "/dev/vc/0            /dev/vc/0       4       0 system:vtmaster\n"
                             "acm                  /dev/ttyACM   166 0-255 serial\n"
                             "usbserial            /dev/ttyUSB   188 0-511 serial\n"
                             "serial               /dev/ttyS       4 64-95 serial\n"
                             "pty_slave            /dev/pts      136 0-1048575 pty:slave\n"
                             "pty_master           /dev/ptm      128 0-1048575 pty:master\n"
                             "unknown              /dev/tty        4 1-63 console\n";
  const std::vector<TtyDriverRange> Ranges = ParseTtyDrivers(sTable.data(), sTable.size());
  ASSERT_EQ(Ranges.size(), 4u);
  struct Case {
    unsigned nMajor, nMinor;
    bool bSerial;
  } const aCases[] = {
      {188, 0, true}, {188, 511, true}, {188, 512, false}, // ttyUSB0, ttyUSB511, none
      {166, 3, true}, {4, 64, true},    {4, 95, true},     // ttyACM3, ttyS0, ttyS31
      {4, 1, false},  {4, 0, false},                       // the virtual consoles
      {5, 0, false},  {5, 1, false},    {5, 2, false},     // /dev/tty, console, ptmx
      {136, 7, true}, {128, 7, false},                     // a pty's slave, its master
      {1, 3, false},                                       // /dev/null
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(std::to_string(c.nMajor) + ":" + std::to_string(c.nMinor));
    EXPECT_EQ(IsSerialDeviceNumber(makedev(c.nMajor, c.nMinor), Ranges), c.bSerial);
  }
}

// Lines that do not read as the table's are passed over, and nothing is read past the bound.
TEST(SerialDevices, MalformedTableLinesArePassedOver) {
  for (const char* pszLine : {"serial /dev/ttyS 4 64 serial extra",   // type is not last word
                              "serial /dev/ttyS x 64 serial",         // no major
                              "serial /dev/ttyS 4 95-64 serial",      // range backwards
                              "serial /dev/ttyS 4 64- serial",        // range without its end
                              "serial /dev/ttyS 4 1234567890 serial", // too many digits
                              "/dev/ttyS 4 64 serial",                // too few words
                              "", "serial"}) {
    SCOPED_TRACE(pszLine);
    const std::string sLine = pszLine;
    EXPECT_TRUE(ParseTtyDrivers(sLine.data(), sLine.size()).empty());
  }
  // Blanks of any kind and a last line without its line feed; a NUL inside a line is no blank.
  const std::string sLoose = std::string("a\t/dev/x \t 200  0-3\tserial\r\nb /dev/y 201 0 ser") +
                             '\0' + "ial\nc /dev/z 202 9 serial";
  const std::vector<TtyDriverRange> Loose = ParseTtyDrivers(sLoose.data(), sLoose.size());
  ASSERT_EQ(Loose.size(), 2u);
  EXPECT_EQ(Loose[0].nMajor, 200u);
  EXPECT_EQ(Loose[0].nLast, 3u);
  EXPECT_EQ(Loose[1].nMajor, 202u);

  std::string sLong;
  for (size_t i = 0; i < MaxTtyDriverLines + 10; i++)
    sLong += "usbserial /dev/ttyUSB " + std::to_string(1000 + i) + " 0 serial\n";
  EXPECT_EQ(ParseTtyDrivers(sLong.data(), sLong.size()).size(), MaxTtyDriverLines);
}

// This system's own table, read through the file: its pseudo-terminals are found, its null
// device is not.
TEST(SerialDevices, SystemTableKnowsThePseudoTerminals) {
  const std::vector<TtyDriverRange> Ranges = ReadTtyDrivers();
  if (Ranges.empty())
    GTEST_SKIP() << "this system shows no table of terminal drivers";
  struct stat Null {};
  ASSERT_EQ(stat("/dev/null", &Null), 0);
  EXPECT_FALSE(IsSerialDeviceNumber(Null.st_rdev, Ranges));
  EXPECT_TRUE(IsSerialDeviceNumber(makedev(136, 0), Ranges));
}

TEST(SerialDevices, StableNamesThatShowAsOneName) {
  struct Case {
    std::string sName;
    bool bShowable;
  } const aCases[] = {
      {"usb-Maker_A_USB_UART_A50285BI-if00-port0", true},
      {"usb-J\xC3\xB6rg_Adapter-if00", true},
      {"usb-\xE2\x80\xAEgpj.exe", true}, // shown through the cut for outside texts
      {".hidden", false},
      {"", false},
      {"two\nnames", false},
      {"tab\there", false},
      {"del\x7F", false},
      {std::string(256, 'a'), false}, // longer than the system allows a name to be
      {std::string(255, 'a'), true},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.sName);
    EXPECT_EQ(IsStableNameShowable(c.sName.c_str()), c.bShowable);
  }
}

} // namespace
