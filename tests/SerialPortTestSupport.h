#pragma once
// Stand-ins for what a serial adapter meets on a real desktop, for the tests of the serial
// channel, the connection dialog and the connect error: another program that holds the port,
// and a user who may not open it.  Each works on a real device path (a pseudo-terminal's
// slave), and each child process does only system calls, so that it is safe beside the
// toolkit's threads.  Every wait gives up after 5 s.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace serial_test {

// Reads one byte from the pipe within 5 s; false when none came.
inline bool ReadByteSoon(int nFd, char& c) {
  pollfd Wait{nFd, POLLIN, 0};
  return poll(&Wait, 1, 5000) == 1 && read(nFd, &c, 1) == 1;
}

} // namespace serial_test

// A pseudo-terminal pair whose slave side stands in for a serial adapter: sPath is the slave's
// device path (empty when none could be had).  Only the master side is held open.
struct PseudoTerminal {
  PseudoTerminal() {
    nMaster = posix_openpt(O_RDWR | O_NOCTTY);
    if (nMaster >= 0 && grantpt(nMaster) == 0 && unlockpt(nMaster) == 0)
      sPath = ptsname(nMaster);
  }
  ~PseudoTerminal() {
    if (nMaster >= 0)
      close(nMaster);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int nMaster{-1};
  std::string sPath;
};

// Another process that holds a serial port as a program using it does: it opens the device,
// locks it (flock) and sets its exclusive mode (TIOCEXCL), and keeps it until this object is
// destroyed.  With bLock false it only sets the exclusive mode, as programs do that take no
// lock.
class SerialPortHolder {
public:
  explicit SerialPortHolder(const std::string& sPath, bool bLock = true) {
    int aReady[2] = {-1, -1};
    int aRelease[2] = {-1, -1};
    if (pipe(aReady) != 0)
      return;
    if (pipe(aRelease) != 0) {
      close(aReady[0]);
      close(aReady[1]);
      return;
    }
    nChild = fork();
    if (nChild == 0) {
      close(aReady[0]);
      close(aRelease[1]);
      const int fd = open(sPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      const bool bHeld =
          fd >= 0 && (!bLock || flock(fd, LOCK_EX | LOCK_NB) == 0) && ioctl(fd, TIOCEXCL) == 0;
      const char cAnswer = bHeld ? '1' : '0';
      if (write(aReady[1], &cAnswer, 1) != 1)
        _exit(1);
      char cGo = 0;
      while (read(aRelease[0], &cGo, 1) < 0 && errno == EINTR) {
      }
      // The exclusive mode belongs to the device, not to this descriptor: it is cleared for
      // the test's own descriptor, which outlives this one.
      if (fd >= 0)
        ioctl(fd, TIOCNXCL);
      _exit(0);
    }
    close(aReady[1]);
    close(aRelease[0]);
    nRelease = aRelease[1];
    char c = 0;
    bHolding = nChild > 0 && serial_test::ReadByteSoon(aReady[0], c) && c == '1';
    close(aReady[0]);
  }
  ~SerialPortHolder() {
    if (nRelease >= 0)
      close(nRelease);
    if (nChild > 0)
      waitpid(nChild, nullptr, 0);
  }
  SerialPortHolder(const SerialPortHolder&) = delete;
  SerialPortHolder& operator=(const SerialPortHolder&) = delete;

  bool IsHolding() const { return bHolding; }

private:
  pid_t nChild{-1};
  int nRelease{-1};
  bool bHolding{false};
};

// Makes the device one that an unprivileged user may not open while a group of users may: as
// root, owner root and group "dialout" with read and write for both, so that "nobody" is kept
// out; as any other user, read and write for the group alone, which keeps out the owner
// himself.  False, with the reason in sWhy, when that cannot be done.
inline bool ShutOutUnprivileged(const std::string& sPath, std::string& sWhy) {
  if (geteuid() != 0) {
    if (chmod(sPath.c_str(), 0060) == 0)
      return true;
    sWhy = "cannot change the mode of " + sPath + ": " + strerror(errno);
    return false;
  }
  const group* pGroup = getgrnam("dialout");
  if (pGroup == nullptr) {
    sWhy = "this system has no group 'dialout' to give the device to";
    return false;
  }
  if (chown(sPath.c_str(), 0, pGroup->gr_gid) != 0 || chmod(sPath.c_str(), 0660) != 0) {
    sWhy = "cannot give " + sPath + " to the group dialout: " + strerror(errno);
    return false;
  }
  return true;
}

// Runs Check in a child process as a user without privileges (as "nobody", with no groups,
// when the tests run as root; as the test's own user otherwise) and answers its result, 0 to
// 255.  -1, with the reason in sWhy, when no such child can be had.  Check runs in a fork of
// this process: call it only where no other thread runs (the library tests).
inline int RunUnprivileged(const std::function<int()>& Check, std::string& sWhy) {
  uid_t nUid = geteuid();
  gid_t nGid = getegid();
  if (nUid == 0) {
    const passwd* pNobody = getpwnam("nobody");
    if (pNobody == nullptr) {
      sWhy = "this system has no user 'nobody' to run the check as";
      return -1;
    }
    nUid = pNobody->pw_uid;
    nGid = pNobody->pw_gid;
  }
  const pid_t nChild = fork();
  if (nChild < 0) {
    sWhy = std::string("fork failed: ") + strerror(errno);
    return -1;
  }
  if (nChild == 0) {
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(nGid) != 0 || setuid(nUid) != 0 || setuid(0) == 0))
      _exit(254); // still privileged
    _exit(Check() & 0xFF);
  }
  int nStatus = 0;
  if (waitpid(nChild, &nStatus, 0) != nChild || !WIFEXITED(nStatus)) {
    sWhy = "the unprivileged check did not finish";
    return -1;
  }
  if (WEXITSTATUS(nStatus) == 254) {
    sWhy = "cannot give up the privileges of root";
    return -1;
  }
  return WEXITSTATUS(nStatus);
}
