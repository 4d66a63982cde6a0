#pragma once
// Fixtures and helpers several library tests share: a scratch folder per
// test with whole-file reads and writes (over tests/ScratchHome.h), a
// pseudo-terminal pair, raw loopback peers for the socket tests, and the
// monotonic clock their bounded waits use.
// Every wait here gives up after 5 s, so a broken channel fails a test
// instead of hanging it.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "lib/SocketSet.h"
#include "lib/misc.h"
#include "tests/ScratchHome.h"

// While it lives, names are looked up by the given function instead of the system's resolver.
struct HostLookupScope {
  explicit HostLookupScope(HostLookupFunction pLookup) { SetHostLookupFunction(pLookup); }
  ~HostLookupScope() { SetHostLookupFunction(nullptr); }
  HostLookupScope(const HostLookupScope&) = delete;
  HostLookupScope& operator=(const HostLookupScope&) = delete;
};

// Finds no name, at once: a test of a name that is not found must not depend on how soon a name
// server says so, since a connect leaves a lookup slower than its wait to later polls.
inline bool FindNoName(const char*, in_addr*) {
  return false;
}

// Polls the set, nStepMs at a time, until the condition holds; false when it
// still does not after nTimeoutMs.
inline bool PollUntil(SocketSet& Set, const std::function<bool()>& Done, int nStepMs = 20,
                      int nTimeoutMs = 5000) {
  const uint64_t nDeadline = GetMonotonicMs() + static_cast<uint64_t>(nTimeoutMs);
  while (!Done()) {
    if (GetMonotonicMs() >= nDeadline)
      return false;
    Set.Poll(nStepMs);
  }
  return true;
}

// ----------------------------------------------------------------- files

inline bool PathExists(const std::string& sPath) {
  struct stat Info {};
  return stat(sPath.c_str(), &Info) == 0;
}

// A fresh folder of its own for each test, removed with everything in it
// afterwards.
class ScratchFolderTest : public testing::Test {
protected:
  void SetUp() override { ASSERT_FALSE(sDir.empty()); }
  void TearDown() override {
    const std::error_code Error = Folder.Remove();
    EXPECT_FALSE(Error) << Error.message();
  }

  std::string Path(const char* pszName) const { return Folder.File(pszName); }
  void WriteFile(const char* pszName, const std::string& sData) const {
    Folder.Write(pszName, sData);
  }
  std::string ReadFile(const char* pszName) const { return Folder.Read(pszName); }

  ScratchFolder Folder;
  std::string sDir{Folder.Path()};
};

// ------------------------------------------------------ pseudo-terminals

// A pseudo-terminal pair: the test plays the far end on the master side and
// the channel under test opens the slave device by its path.
class PtyPairTest : public testing::Test {
protected:
  void SetUp() override {
    char szName[128] = {};
    ASSERT_EQ(openpty(&nMaster, &nSlave, szName, nullptr, nullptr), 0) << strerror(errno);
    sPath = szName;
  }
  void TearDown() override {
    if (nMaster >= 0)
      close(nMaster);
    if (nSlave >= 0)
      close(nSlave);
  }

  // Whether this system's pseudo-terminals keep the parity bit at all.
  bool PtyKeepsParity() const {
    termios t{};
    tcgetattr(nSlave, &t);
    termios Want = t;
    Want.c_cflag |= PARENB;
    tcsetattr(nSlave, TCSANOW, &Want);
    termios Got{};
    tcgetattr(nSlave, &Got);
    tcsetattr(nSlave, TCSANOW, &t);
    return (Got.c_cflag & PARENB) != 0;
  }

  int nMaster{-1};
  int nSlave{-1};
  std::string sPath;
};

// -------------------------------------------------------- loopback peers

inline sockaddr_in Loopback(unsigned nPort) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(nPort));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// A loopback port of the given kind (SOCK_STREAM, SOCK_DGRAM) that nobody
// uses right now, for addresses that must name one.
inline unsigned FreePort(int nKind) {
  const int fd = socket(AF_INET, nKind, 0);
  sockaddr_in a = Loopback(0);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  socklen_t n = sizeof(a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  close(fd);
  return ntohs(a.sin_port);
}

// A plain listening socket on a port the system picks: the far end of a
// connection the code under test makes.
struct RawListener {
  int fd{-1};
  unsigned nPort{0};
  explicit RawListener(int nBacklog = 8) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A small window, inherited by accepted peers, so that a peer that does
    // not read stops taking data soon.
    const int nWindow = 8192;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &nWindow, sizeof(nWindow));
    sockaddr_in a = Loopback(0);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    listen(fd, nBacklog);
    socklen_t n = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    nPort = ntohs(a.sin_port);
  }
  ~RawListener() {
    if (fd >= 0)
      close(fd);
  }
  RawListener(const RawListener&) = delete;
  RawListener& operator=(const RawListener&) = delete;
  int Accept() const { return accept(fd, nullptr, nullptr); }
};

// A listener whose queue of connections waiting to be accepted is full, so
// that the system drops every further connection request for now: a connect
// to it is neither made nor refused until Release makes room, and then only
// when the client asks again (after a second or so).
struct FullListener {
  RawListener Listener{0};
  const int fd{Listener.fd};
  const unsigned nPort{Listener.nPort};
  std::vector<int> Waiting;

  FullListener() {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
    for (int i = 0; i < 8; i++) {
      const int c = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      sockaddr_in To = Loopback(nPort);
      connect(c, reinterpret_cast<sockaddr*>(&To), sizeof(To));
      Waiting.push_back(c);
      pollfd Wait{c, POLLOUT, 0};
      if (poll(&Wait, 1, 200) == 0)
        return; // this one is left hanging: the queue is full
    }
  }
  ~FullListener() { Release(); }
  FullListener(const FullListener&) = delete;
  FullListener& operator=(const FullListener&) = delete;

  bool IsFull() const {
    pollfd Wait{Waiting.back(), POLLOUT, 0};
    return poll(&Wait, 1, 0) == 0;
  }
  void Release() {
    for (int c : Waiting)
      close(c);
    Waiting.clear();
    for (int a; (a = accept4(fd, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;)
      close(a);
  }
  // Accepts the next connection, waiting at most 5 s; -1 when none came.
  int AcceptNext() {
    const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < End) {
      pollfd Wait{fd, POLLIN, 0};
      if (poll(&Wait, 1, 50) > 0)
        return accept(fd, nullptr, nullptr);
    }
    return -1;
  }
};

// A blocking connection to a loopback port, or -1.
inline int RawConnect(unsigned nPort) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(nPort);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads what a blocking peer socket has now (waiting at most 5 s for the
// first byte); empty at the end of the stream.
inline std::string RawRead(int fd, size_t nMax = 65536) {
  pollfd Wait{fd, POLLIN, 0};
  if (poll(&Wait, 1, 5000) <= 0)
    return "<timeout>";
  std::string s(nMax, 0);
  const ssize_t n = recv(fd, &s[0], nMax, 0);
  s.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return s;
}

// Reads until the peer closes; the byte count, or -1 when it stalls for 5 s.
inline long RawDrain(int fd) {
  long nTotal = 0;
  std::vector<char> Buf(1 << 16);
  for (;;) {
    pollfd Wait{fd, POLLIN, 0};
    if (poll(&Wait, 1, 5000) <= 0)
      return -1;
    const ssize_t n = recv(fd, Buf.data(), Buf.size(), 0);
    if (n <= 0)
      return nTotal;
    nTotal += n;
  }
}

// Reads from a peer socket until its stream ends (at most 10 s), polling the
// set between reads so that it keeps sending what it has queued for that
// peer; answers the bytes read.
inline long DrainWhilePolling(SocketSet& Set, int fd) {
  long nTotal = 0;
  std::vector<char> Buf(1 << 16);
  const uint64_t nDeadline = GetMonotonicMs() + 10000;
  while (GetMonotonicMs() < nDeadline) {
    Set.Poll(0);
    pollfd Wait{fd, POLLIN, 0};
    if (poll(&Wait, 1, 20) <= 0)
      continue;
    const ssize_t n = recv(fd, Buf.data(), Buf.size(), 0);
    if (n <= 0)
      break;
    nTotal += n;
  }
  return nTotal;
}
