#include "lib/StdSerial.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "lib/ListNode.h"
#include "lib/strsup.h"

#include "tests/SerialPortTestSupport.h"
#include "tests/lib/TestSupport.h"

namespace {

class StdSerialPty : public PtyPairTest {
protected:
  void OpenPort(AStdSerial& Port, uint32_t nBaud = 19200, bool bFlow = false, int nMode = 0) {
    ASSERT_TRUE(Port.Open(sPath.c_str(), nBaud, bFlow, nMode));
  }

  void MasterWrite(const char* psz) {
    ASSERT_EQ(write(nMaster, psz, strlen(psz)), static_cast<ssize_t>(strlen(psz)));
  }

  // Waits (at most 5 s) until the channel reports at least nWant bytes.
  static int WaitAvailable(AStdSerial& Port, int nWant) {
    const uint64_t nDeadline = GetMonotonicMs() + 5000;
    int n = Port.BytesAvailable();
    while (n >= 0 && n < nWant && GetMonotonicMs() < nDeadline) {
      pollfd Wait{Port.GetHandle(), POLLIN, 0};
      poll(&Wait, 1, 20);
      n = Port.BytesAvailable();
    }
    return n;
  }

  // Reads what the master side receives until nWant bytes came or 5 s passed.
  std::string MasterRead(size_t nWant) {
    std::string s;
    const uint64_t nDeadline = GetMonotonicMs() + 5000;
    while (s.size() < nWant && GetMonotonicMs() < nDeadline) {
      pollfd Wait{nMaster, POLLIN, 0};
      if (poll(&Wait, 1, 50) <= 0)
        continue;
      char aBuf[256];
      const ssize_t n = read(nMaster, aBuf, sizeof(aBuf));
      if (n <= 0)
        break;
      s.append(aBuf, static_cast<size_t>(n));
    }
    return s;
  }
};

TEST(StdSerialNames, DevicePath) {
  struct Case {
    const char* pszName;
    const char* pszWant;
  } const aCases[] = {
      {"COM1", "/dev/ttyS0"},
      {"com12", "/dev/ttyS11"}, // any case, two digits
      {"Com3", "/dev/ttyS2"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"}, // absolute paths stand as they are
      {"COM0", ""},                     // numbering starts at 1
      {"COM", ""},
      {"COM1x", ""},
      {"ttyUSB0", ""}, // neither form
      {"", ""},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    EXPECT_STREQ(AStdSerial::DevicePath(c.pszName).pText, c.pszWant);
  }
  EXPECT_STREQ(AStdSerial::DevicePath(nullptr).pText, "");
}

TEST(StdSerialNames, OpenFailures) {
  struct Case {
    const char* pszName;
    const char* pszLog;
    int nError;
  } const aCases[] = {
      {"/dev/no-such-serial-port", "can't be opened: No such file or directory", ENOENT},
      {"/dev/null", "is not a serial port", ENOTTY},   // a character device, but no terminal
      {"/etc/passwd", "is not a serial port", ENOTTY}, // a file is not even opened
      {"/dev", "is not a serial port", ENOTTY},
      {"ttyS0", "neither COMn nor a device path", EINVAL},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    AStdSerial Port;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Port.Open(c.pszName, 9600, false, 0));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.pszLog), std::string::npos);
    EXPECT_EQ(Port.GetOpenError(), c.nError);
    EXPECT_FALSE(Port.IsOpen());
    EXPECT_EQ(Port.GetHandle(), -1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(AStdSerial::CheckPort(c.pszName), c.nError);
    testing::internal::GetCapturedStderr();
  }
}

TEST(StdSerialNames, ClosedChannelFails) {
  AStdSerial Port;
  char aBuf[4];
  EXPECT_EQ(Port.BytesAvailable(), -1);
  EXPECT_EQ(Port.BytesPending(), -1);
  EXPECT_EQ(Port.ReadRaw(aBuf, 4), -1);
  EXPECT_EQ(Port.WriteRaw("ab", 2), -1);
  EXPECT_EQ(Port.Flush(), -1);
  EXPECT_EQ(Port.Close(), 0);
  EXPECT_TRUE(Port.IsType(AStdSerial::nTypeId));
  EXPECT_TRUE(Port.IsType(AStdData::nTypeId));
  EXPECT_TRUE(Port.IsType(ANodeType::nTypeId));
}

TEST(StdSerialNames, ListPorts) {
  AList List;
  List.Append(new AString("stale"));
  EXPECT_EQ(AStdSerial::ListPorts(List, 1), 0);
  EXPECT_EQ(List.GetCount(), 0u);
}

TEST_F(StdSerialPty, LineSettingsReadBack) {
  const bool bParity = PtyKeepsParity();
  struct Case {
    int nMode;
    bool bFlow;
    uint32_t nBaud;
    tcflag_t nWant; // of CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS
    speed_t nSpeed;
  } const aCases[] = {
      {0, false, 9600, CS8, B9600},
      {1, false, 19200, CS8 | PARENB, B19200},
      {2, false, 19200, CS8 | PARENB | PARODD, B19200},
      {3, false, 115200, CS8 | CSTOPB, B115200},
      {4, true, 4800, CS8 | PARENB | CSTOPB | CRTSCTS, B4800},
      {5, false, 38400, CS8 | PARENB | PARODD | CSTOPB, B38400},
      {7, true, 57600, CS8 | CRTSCTS, B57600}, // unknown modes are 8N1
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.nMode);
    AStdSerial Port;
    testing::internal::CaptureStderr();
    OpenPort(Port, c.nBaud, c.bFlow, c.nMode);
    const std::string sLog = testing::internal::GetCapturedStderr();
    termios t{};
    ASSERT_EQ(tcgetattr(Port.GetHandle(), &t), 0);

    // Where pseudo-terminals drop the parity bit, the rest is still checked.
    tcflag_t nMask = CSIZE | PARODD | CSTOPB | CRTSCTS;
    if (bParity)
      nMask |= PARENB;
    EXPECT_EQ(t.c_cflag & nMask, c.nWant & nMask);
    if (bParity) {
      EXPECT_EQ(sLog, "");
    }
    EXPECT_EQ(cfgetospeed(&t), c.nSpeed);
    EXPECT_EQ(cfgetispeed(&t), c.nSpeed);
    // Raw: no line editing, echo, translation or software flow control,
    // and reads never wait.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON | IXOFF), 0u);
    // A byte with a parity error reaches the reader as it came, never as 0x00.
    EXPECT_EQ(t.c_iflag & (INPCK | PARMRK), 0u);
    EXPECT_NE(t.c_cflag & CREAD, 0u);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
  }
}

TEST_F(StdSerialPty, UnsupportedBaudIsReportedAndPortStaysOpen) {
  AStdSerial Port;
  testing::internal::CaptureStderr();
  OpenPort(Port, 12345, false, 0);
  const std::string sLog = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(Port.IsOpen());
  EXPECT_NE(sLog.find("baud rate 12345 is not supported"), std::string::npos) << sLog;
}

TEST_F(StdSerialPty, ReadsTakeOnlyWhatHasArrived) {
  AStdSerial Port;
  OpenPort(Port);
  char aBuf[16] = {};
  EXPECT_EQ(Port.BytesAvailable(), 0);
  EXPECT_EQ(Port.ReadRaw(aBuf, 10), 0); // nothing there: answers at once

  MasterWrite("abc");
  ASSERT_EQ(WaitAvailable(Port, 3), 3);
  EXPECT_EQ(Port.ReadRaw(aBuf, 0), 0);
  EXPECT_EQ(Port.ReadRaw(aBuf, 10), 3);
  EXPECT_EQ(std::string(aBuf, 3), "abc");
  EXPECT_EQ(Port.BytesAvailable(), 0);
  EXPECT_EQ(Port.ReadRaw(aBuf, 10), 0);

  // Two-byte items: the exact count keeps the odd byte for later.
  MasterWrite("\x01\x02\x03");
  ASSERT_EQ(WaitAvailable(Port, 3), 3);
  uint16_t aItems[4] = {};
  EXPECT_EQ(Port.ReadArrayBE(aItems, 4), 1);
  EXPECT_EQ(aItems[0], 0x0102);
  EXPECT_EQ(Port.BytesAvailable(), 1);
  EXPECT_EQ(Port.GetC(), 3);
}

TEST_F(StdSerialPty, FlushDiscardsQueuedInput) {
  AStdSerial Port;
  OpenPort(Port);
  MasterWrite("queued");
  ASSERT_EQ(WaitAvailable(Port, 6), 6);
  EXPECT_EQ(Port.Flush(), 0);
  EXPECT_EQ(Port.BytesAvailable(), 0);
  EXPECT_GE(Port.BytesPending(), 0);
}

TEST_F(StdSerialPty, WritesReachThePeer) {
  AStdSerial Port;
  OpenPort(Port);
  EXPECT_EQ(Port.WriteRaw("V\r\n", 3), 3);
  EXPECT_EQ(Port.Printf("%c%02X", 'S', 0x1f), 3);
  EXPECT_EQ(MasterRead(6), "V\r\nS1F"); // no translation on the way
}

TEST_F(StdSerialPty, WriteToAPortThatTakesNothingGivesUp) {
  AStdSerial Port;
  OpenPort(Port);
  Port.SetWriteTimeout(20);
  // The master never reads: the terminal's buffer fills and stays full.
  std::vector<char> Big(4 << 20, 'x');
  testing::internal::CaptureStderr();
  const int nFirst = Port.WriteRaw(Big.data(), static_cast<uint32_t>(Big.size()));
  // The kernel moves a pseudo-terminal's output on to the master side in the background, so
  // a little room may still open up after the first time-out; once it is all taken, a write
  // that cannot place a single byte fails.
  int nLater = 0;
  for (int i = 0; i < 5000 && nLater != -1; i++)
    nLater = Port.WriteRaw(Big.data(), 4096);
  const std::string sLog = testing::internal::GetCapturedStderr();
  EXPECT_GT(nFirst, 0);
  EXPECT_LT(nFirst, static_cast<int>(Big.size()));
  EXPECT_EQ(nLater, -1);
  EXPECT_NE(sLog.find("write timed out"), std::string::npos) << sLog;
  EXPECT_TRUE(Port.IsOpen());
}

TEST_F(StdSerialPty, PeerHangingUpFailsEveryOperation) {
  AStdSerial Port;
  OpenPort(Port);
  close(nMaster);
  nMaster = -1;
  char aBuf[4];
  EXPECT_EQ(Port.BytesAvailable(), -1);
  EXPECT_EQ(Port.ReadRaw(aBuf, 4), -1);
  EXPECT_EQ(Port.WriteRaw("a", 1), -1);
  EXPECT_TRUE(Port.IsOpen()); // until the owner closes it
  EXPECT_EQ(Port.Close(), 0);
  EXPECT_FALSE(Port.IsOpen());
}

TEST_F(StdSerialPty, PortIsHeldExclusively) {
  AStdSerial First;
  OpenPort(First);
  EXPECT_EQ(First.GetOpenError(), 0);
  EXPECT_FALSE(First.Open(sPath.c_str(), 9600, false, 0)); // already open: refused, kept
  EXPECT_TRUE(First.IsOpen());

  AStdSerial Second;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Second.Open(sPath.c_str(), 9600, false, 0));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("in use"), std::string::npos);
  EXPECT_EQ(Second.GetOpenError(), EBUSY);

  First.Close();
  EXPECT_TRUE(Second.Open(sPath.c_str(), 9600, false, 0));
  EXPECT_EQ(Second.GetOpenError(), 0);
}

// Another program holding the port is told from a port that is free, whether it locked the
// port or only set its exclusive mode (which a privileged user could otherwise open past).
TEST_F(StdSerialPty, APortHeldByAnotherProgramIsInUse) {
  for (const bool bLock : {true, false}) {
    SCOPED_TRACE(bLock ? "locked" : "exclusive mode only");
    {
      const SerialPortHolder Holder(sPath, bLock);
      ASSERT_TRUE(Holder.IsHolding());
      testing::internal::CaptureStderr();
      EXPECT_EQ(AStdSerial::CheckPort(sPath.c_str()), EBUSY);
      AStdSerial Port;
      EXPECT_FALSE(Port.Open(sPath.c_str(), 19200, false, 0));
      EXPECT_EQ(Port.GetOpenError(), EBUSY);
      EXPECT_NE(testing::internal::GetCapturedStderr().find("in use"), std::string::npos);
    }
    EXPECT_EQ(AStdSerial::CheckPort(sPath.c_str()), 0);
  }
}

// The check opens the port and lets it go: its line settings stay as they were and the port
// is free for the real open afterwards.
TEST_F(StdSerialPty, CheckingAPortLeavesItAsItWas) {
  termios Before{};
  ASSERT_EQ(tcgetattr(nSlave, &Before), 0);
  EXPECT_EQ(AStdSerial::CheckPort(sPath.c_str()), 0);
  termios After{};
  ASSERT_EQ(tcgetattr(nSlave, &After), 0);
  EXPECT_EQ(After.c_cflag, Before.c_cflag);
  EXPECT_EQ(After.c_lflag, Before.c_lflag);
  EXPECT_EQ(cfgetospeed(&After), cfgetospeed(&Before));
  AStdSerial Port;
  OpenPort(Port);
}

// A user who may not open the device is told so, not that it is missing.
TEST_F(StdSerialPty, AUserWhoMayNotOpenThePortIsRefused) {
  std::string sWhy;
  if (!ShutOutUnprivileged(sPath, sWhy))
    GTEST_SKIP() << sWhy;
  const int nCheck = RunUnprivileged([this] { return AStdSerial::CheckPort(sPath.c_str()); }, sWhy);
  if (nCheck < 0)
    GTEST_SKIP() << sWhy;
  EXPECT_EQ(nCheck, EACCES);
  const int nOpen = RunUnprivileged(
      [this] {
        AStdSerial Port;
        return Port.Open(sPath.c_str(), 19200, false, 0) ? 0 : Port.GetOpenError();
      },
      sWhy);
  EXPECT_EQ(nOpen, EACCES);
}

} // namespace
