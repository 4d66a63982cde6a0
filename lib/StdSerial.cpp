#include "lib/StdSerial.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "lib/ListNode.h"
#include "lib/misc.h"
#include "lib/strsup.h"

const int32_t AStdSerial::nTypeId = NewTypeId("AStdSerial");

namespace {

// The most received input held on our side of the driver, the size the
// driver's own receive queue is asked to have elsewhere.
constexpr uint32_t kMaxInput = 262144;
constexpr uint32_t kFirstInput = 4096;

struct BaudEntry {
  uint32_t nBaud;
  speed_t nSpeed;
};

const BaudEntry BaudTable[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool FindSpeed(uint32_t nBaud, speed_t& nSpeed) {
  for (const BaudEntry& e : BaudTable) {
    if (e.nBaud != nBaud)
      continue;
    nSpeed = e.nSpeed;
    return true;
  }
  return false;
}

// The termios control bits that the line mode and flow choice decide.
tcflag_t LineBits(bool bFlow, int nMode) {
  tcflag_t nBits = CS8;
  switch (nMode) {
  case AStdSerial::Mode8E1:
    nBits |= PARENB;
    break;
  case AStdSerial::Mode8O1:
    nBits |= PARENB | PARODD;
    break;
  case AStdSerial::Mode8N2:
    nBits |= CSTOPB;
    break;
  case AStdSerial::Mode8E2:
    nBits |= PARENB | CSTOPB;
    break;
  case AStdSerial::Mode8O2:
    nBits |= PARENB | PARODD | CSTOPB;
    break;
  default:
    break; // 8N1, also for modes we do not know
  }
  if (bFlow)
    nBits |= CRTSCTS;
  return nBits;
}

constexpr tcflag_t kLineMask = CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS;

} // namespace

AStdSerial::~AStdSerial() {
  Close();
}

int AStdSerial::Close() {
  if (nHandle >= 0) {
    ioctl(nHandle, TIOCNXCL);
    close(nHandle); // also releases the flock
    nHandle = -1;
  }
  ReleaseInput();
  DropPendingTail();
  return 0;
}

void AStdSerial::ReleaseInput() {
  free(pInput);
  pInput = nullptr;
  nInput = 0;
  nInputCapacity = 0;
}

AString AStdSerial::DevicePath(const char* pszPortName) {
  if (pszPortName == nullptr || pszPortName[0] == 0)
    return AString();
  if (pszPortName[0] == '/')
    return AString(pszPortName);
  if (AsciiCompareNoCaseN(pszPortName, "COM", 3) != 0)
    return AString();

  // COMn counts from 1; anything but plain digits after "COM" is refused.
  const char* p = pszPortName + 3;
  uint32_t n = 0;
  if (*p == 0)
    return AString();
  for (; *p != 0; p++) {
    if (*p < '0' || *p > '9')
      return AString();
    n = n * 10 + static_cast<uint32_t>(*p - '0');
    if (n > 100000)
      return AString();
  }
  if (n == 0)
    return AString();
  return AString::Formatify("/dev/ttyS%u", n - 1);
}

int AStdSerial::OpenLocked(const char* pszPath, int& nError) {
  // Only a character device is opened: opening a file or a FIFO of that name
  // for writing could have effects of its own.
  struct stat Info {};
  if (stat(pszPath, &Info) != 0) {
    nError = errno;
    DebugPrint("Serial port %s can't be opened: %s\n", pszPath, strerror(nError));
    return -1;
  }
  if (!S_ISCHR(Info.st_mode)) {
    nError = ENOTTY;
    DebugPrint("%s is not a serial port\n", pszPath);
    return -1;
  }
  const int fd = open(pszPath, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // The reason tells a missing adapter from a port the user may not open;
    // a port another program opened exclusively answers EBUSY.
    nError = errno;
    DebugPrint("Serial port %s can't be opened: %s\n", pszPath, strerror(nError));
    return -1;
  }
  if (!isatty(fd)) {
    nError = ENOTTY;
    DebugPrint("%s is not a serial port\n", pszPath);
    close(fd);
    return -1;
  }
  // Another program holding the port shows as a held lock, or, for a program
  // that does not lock, as the exclusive mode it set: the system lets a
  // privileged user open such a port all the same.
  int nExclusive = 0;
  const bool bExclusive = ioctl(fd, TIOCGEXCL, &nExclusive) == 0 && nExclusive != 0;
  if (bExclusive || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    nError = EBUSY;
    DebugPrint("Serial port %s is in use\n", pszPath);
    close(fd);
    return -1;
  }
  termios Settings{};
  if (tcgetattr(fd, &Settings) != 0) {
    nError = errno == EIO ? EIO : ENOTTY;
    DebugPrint("%s is not a serial port: %s\n", pszPath, strerror(errno));
    close(fd); // also releases the flock
    return -1;
  }
  nError = 0;
  return fd;
}

bool AStdSerial::Open(const char* pszPortName, uint32_t nBaud, bool bFlow, int nMode) {
  if (IsOpen())
    return false;
  const AString Path = DevicePath(pszPortName);
  if (Path.nLength == 0) {
    DebugPrint("Serial port name '%s' is neither COMn nor a device path\n",
               pszPortName != nullptr ? pszPortName : "");
    nOpenError = EINVAL;
    return false;
  }

  const int fd = OpenLocked(Path.pText, nOpenError);
  if (fd < 0)
    return false;
  ioctl(fd, TIOCEXCL);
  nHandle = fd;

  if (!Configure(Path.pText, nBaud, bFlow, nMode)) {
    Close();
    nOpenError = ENOTTY;
    return false;
  }
  return true;
}

int AStdSerial::CheckPort(const char* pszPortName) {
  const AString Path = DevicePath(pszPortName);
  if (Path.nLength == 0)
    return EINVAL;
  int nError = 0;
  const int fd = OpenLocked(Path.pText, nError);
  if (fd >= 0)
    close(fd);
  return nError;
}

bool AStdSerial::Configure(const char* pszPath, uint32_t nBaud, bool bFlow, int nMode) {
  termios Old{};
  if (tcgetattr(nHandle, &Old) != 0) {
    DebugPrint("%s is not a serial port: %s\n", pszPath, strerror(errno));
    return false;
  }

  termios Want = Old;
  cfmakeraw(&Want);
  Want.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
  Want.c_cflag &= ~kLineMask;
  // Parity is generated and expected, but not checked on input: with INPCK the
  // line discipline would hand a byte that fails its parity to the reader as
  // 0x00.  The byte goes through as the port received it, and the wire
  // parser's checksum judges the message it belongs to.
  Want.c_cflag |= LineBits(bFlow, nMode) | CREAD | CLOCAL;
  Want.c_cc[VMIN] = 0;
  Want.c_cc[VTIME] = 0;

  speed_t nSpeed = 0;
  const bool bKnownBaud = FindSpeed(nBaud, nSpeed);
  if (bKnownBaud) {
    cfsetispeed(&Want, nSpeed);
    cfsetospeed(&Want, nSpeed);
  } else {
    DebugPrint("Serial port %s: baud rate %u is not supported; the port keeps its rate\n", pszPath,
               nBaud);
  }

  if (tcsetattr(nHandle, TCSANOW, &Want) != 0)
    DebugPrint("Serial port %s refused its settings: %s\n", pszPath, strerror(errno));

  // tcsetattr succeeds when any one change was taken, so read back what the
  // driver actually kept and say which part it did not.
  termios Got{};
  if (tcgetattr(nHandle, &Got) == 0) {
    if ((Got.c_cflag & kLineMask) != (Want.c_cflag & kLineMask))
      DebugPrint("Serial port %s did not keep the line mode %d%s (control flags %#o, wanted %#o)\n",
                 pszPath, nMode, bFlow ? " with RTS/CTS" : "",
                 static_cast<unsigned>(Got.c_cflag & kLineMask),
                 static_cast<unsigned>(Want.c_cflag & kLineMask));
    if (bKnownBaud && (cfgetospeed(&Got) != nSpeed || cfgetispeed(&Got) != nSpeed))
      DebugPrint("Serial port %s did not keep the baud rate %u\n", pszPath, nBaud);
  }

  // Modem lines are raised where the device has them; a pseudo-terminal
  // has none, which is not a fault.
  int nLines = TIOCM_DTR | TIOCM_RTS;
  ioctl(nHandle, TIOCMBIS, &nLines);
  tcflush(nHandle, TCIOFLUSH);
  return true;
}

bool AStdSerial::DrainDriver() {
  // A device that has gone (unplugged, or the far end of a pseudo-terminal
  // closed) fails every query from then on; its reads just answer 0.
  int nQueued = 0;
  if (ioctl(nHandle, FIONREAD, &nQueued) != 0)
    return false;

  for (;;) {
    if (nInput == nInputCapacity) {
      if (nInputCapacity >= kMaxInput)
        return true; // the rest waits in the driver
      const uint32_t nNew = nInputCapacity == 0 ? kFirstInput : nInputCapacity * 2;
      uint8_t* pNew = static_cast<uint8_t*>(realloc(pInput, nNew));
      if (pNew == nullptr)
        return true;
      pInput = pNew;
      nInputCapacity = nNew;
    }
    const ssize_t n = read(nHandle, pInput + nInput, nInputCapacity - nInput);
    if (n > 0) {
      nInput += static_cast<uint32_t>(n);
      continue;
    }
    if (n == 0)
      return true;
    if (errno == EINTR)
      continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

int AStdSerial::BytesAvailable() {
  if (!IsOpen())
    return -1;
  if (!DrainDriver() && nInput == 0)
    return -1;
  return static_cast<int>(nInput);
}

int AStdSerial::BytesPending() {
  if (!IsOpen())
    return -1;
  int nQueued = 0;
  if (ioctl(nHandle, TIOCOUTQ, &nQueued) != 0)
    return -1;
  return nQueued;
}

int AStdSerial::Flush() {
  if (!IsOpen())
    return -1;
  nInput = 0;
  return tcflush(nHandle, TCIOFLUSH) == 0 ? 0 : -1;
}

int AStdSerial::ReadRaw(void* pBuffer, uint32_t nBytes) {
  const int nAvailable = BytesAvailable();
  if (nAvailable < 0)
    return -1;
  if (nBytes == 0 || nAvailable == 0)
    return 0;
  const uint32_t n = nBytes < nInput ? nBytes : nInput;
  memcpy(pBuffer, pInput, n);
  nInput -= n;
  memmove(pInput, pInput + n, nInput);
  return static_cast<int>(n);
}

int AStdSerial::WriteRaw(const void* pBuffer, uint32_t nBytes) {
  if (!IsOpen())
    return -1;
  if (nBytes == 0)
    return 0;
  const uint8_t* pBytes = static_cast<const uint8_t*>(pBuffer);
  const uint64_t nDeadline = GetMonotonicMs() + nWriteTimeoutMs;
  uint32_t nDone = 0;

  while (nDone < nBytes) {
    const ssize_t n = write(nHandle, pBytes + nDone, nBytes - nDone);
    if (n > 0) {
      nDone += static_cast<uint32_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
      break;

    // The port is not taking bytes: wait for it, but only until the deadline.
    const uint64_t nNow = GetMonotonicMs();
    if (nNow >= nDeadline) {
      DebugPrint("Serial port write timed out: %u of %u bytes taken\n", nDone, nBytes);
      break;
    }
    pollfd Wait{nHandle, POLLOUT, 0};
    const int nReady = poll(&Wait, 1, static_cast<int>(nDeadline - nNow));
    if (nReady < 0 && errno != EINTR)
      break;
    if (nReady > 0 && (Wait.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
      break;
  }
  return nDone > 0 ? static_cast<int>(nDone) : -1;
}

int AStdSerial::ListPorts(AList& List, int nCount) {
  List.DeleteAll();
  for (int n = 1; n < nCount; n++) {
    const AString Path = AString::Formatify("/dev/ttyS%d", n - 1);
    struct stat Info {};
    if (stat(Path.pText, &Info) != 0 || !S_ISCHR(Info.st_mode))
      continue;
    List.Append(new AString(AString::Formatify("COM%d", n)));
  }
  return static_cast<int>(List.GetCount());
}
