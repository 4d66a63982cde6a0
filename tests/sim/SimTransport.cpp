/*
 * Moves bytes between a PanelSim and a peer on a socket or pseudo-terminal without blocking. Pump
 * in the base class advances the simulated time, asks Service whether the channel still lives,
 * reads until nothing is waiting and writes from a queue of answers. The derived classes make the
 * system calls and reduce their results to bytes moved, nothing now, or peer gone. A descriptor of
 * -1 marks a closed end, so Pump returns false until Listen or Open has succeeded.
 */
#include "tests/sim/SimTransport.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

bool SetNonBlocking(int nFd) {
  int nFlags = fcntl(nFd, F_GETFL);
  return nFlags >= 0 && fcntl(nFd, F_SETFL, nFlags | O_NONBLOCK) == 0;
}

// Resets the caller's descriptor to -1, so a second call does nothing and the checks for >= 0 see
// the end as closed.
void CloseFd(int& nFd) {
  if (nFd >= 0) {
    close(nFd);
    nFd = -1;
  }
}

} // namespace

bool SimTransport::Pump(uint32_t nElapsedMs) {
  // Time passes on the panel before the peer is looked at, so it runs on with nobody connected.
  // Bytes from Step are queued ahead of the replies from Feed.
  std::vector<uint8_t> out = m_sim.Step(nElapsedMs);
  if (!Service()) {
    return false;
  }
  if (!IsPeerConnected()) {
    return true; // nobody listens: what the panel says is lost
  }
  m_pending.insert(m_pending.end(), out.begin(), out.end());

  uint8_t buffer[4096];
  for (;;) {
    long n = ReadPeer(buffer, sizeof(buffer));
    if (n < 0) {
      PeerGone();
      return true;
    }
    if (n == 0) {
      break;
    }
    m_nBytesIn += uint64_t(n);
    std::vector<uint8_t> reply = m_sim.Feed(buffer, size_t(n));
    m_pending.insert(m_pending.end(), reply.begin(), reply.end());
  }

  if (!m_pending.empty()) {
    long n = WritePeer(m_pending.data(), m_pending.size());
    if (n < 0) {
      PeerGone();
      return true;
    }
    m_nBytesOut += uint64_t(n);
    // A short write leaves the tail for the next Pump: with 100 bytes queued and 60 taken, the
    // last 40 move to the front.
    m_pending.erase(m_pending.begin(), m_pending.begin() + n);
  }

  // Tested after the write, so answers already queued get one attempt to go out; PeerGone drops
  // the rest.
  if (m_sim.TakeDisconnectRequest()) {
    HangUp();
    PeerGone();
  }
  return true;
}

// Drops the unsent bytes, so the next caller doesn't receive the tail of an old conversation. It
// closes no descriptor itself.
void SimTransport::PeerGone() {
  m_pending.clear();
  m_sim.OnConnectionClosed();
}

// ---------------------------------------------------------------------------
// TCP

SimTcpTransport::~SimTcpTransport() {
  CloseFd(m_nPeer);
  CloseFd(m_nListen);
}

bool SimTcpTransport::Listen(uint16_t nPort) {
  CloseFd(m_nListen);
  m_nListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_nListen < 0) {
    return false;
  }
  int nOn = 1;
  setsockopt(m_nListen, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof(nOn));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(nPort);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t nLength = sizeof(addr);
  // getsockname overwrites addr with the bound address, which is how a request for port 0 yields
  // the real port.
  if (bind(m_nListen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      listen(m_nListen, 4) != 0 || !SetNonBlocking(m_nListen) ||
      getsockname(m_nListen, reinterpret_cast<sockaddr*>(&addr), &nLength) != 0) {
    int nError = errno;
    CloseFd(m_nListen);
    errno = nError;
    return false;
  }
  m_nPort = ntohs(addr.sin_port);
  return true;
}

std::vector<int> SimTcpTransport::PollFds() const {
  std::vector<int> fds;
  if (m_nListen >= 0) {
    fds.push_back(m_nListen);
  }
  if (m_nPeer >= 0) {
    fds.push_back(m_nPeer);
  }
  return fds;
}

bool SimTcpTransport::Service() {
  if (m_nListen < 0) {
    return false;
  }
  // Empties the accept queue, so extra callers are closed in this same Pump instead of waiting
  // behind the first.
  for (;;) {
    int nFd = accept4(m_nListen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (nFd < 0) {
      break;
    }
    if (m_nPeer >= 0) {
      close(nFd); // the panel has one port: a second caller is turned away
      continue;
    }
    m_nPeer = nFd;
    m_nConnections++;
  }
  return true;
}

long SimTcpTransport::ReadPeer(uint8_t* pBuffer, size_t nSize) {
  ssize_t n = recv(m_nPeer, pBuffer, nSize, 0);
  if (n > 0) {
    return long(n);
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    return 0;
  }
  CloseFd(m_nPeer); // orderly close or reset
  return -1;
}

long SimTcpTransport::WritePeer(const uint8_t* pBytes, size_t nCount) {
  // MSG_NOSIGNAL makes a write to a closed connection fail with EPIPE instead of raising SIGPIPE,
  // which by default ends the process.
  ssize_t n = send(m_nPeer, pBytes, nCount, MSG_NOSIGNAL);
  if (n >= 0) {
    return long(n);
  }
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
    return 0;
  }
  CloseFd(m_nPeer);
  return -1;
}

void SimTcpTransport::HangUp() {
  CloseFd(m_nPeer);
}

// ---------------------------------------------------------------------------
// Pseudo-terminal

SimPtyTransport::~SimPtyTransport() {
  HangUp();
}

bool SimPtyTransport::Open() {
  HangUp();
  char szName[256] = {};
  if (openpty(&m_nMaster, &m_nSlave, szName, nullptr, nullptr) != 0) {
    m_nMaster = m_nSlave = -1;
    return false;
  }
  // Raw on both ends, so no byte of the protocol is taken for a line edit.
  termios t{};
  if (tcgetattr(m_nSlave, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(m_nSlave, TCSANOW, &t);
  }
  fcntl(m_nMaster, F_SETFD, FD_CLOEXEC);
  fcntl(m_nSlave, F_SETFD, FD_CLOEXEC);
  if (!SetNonBlocking(m_nMaster)) {
    // HangUp may change errno through close, so the cause is kept for the caller to report.
    int nError = errno;
    HangUp();
    errno = nError;
    return false;
  }
  m_sSlavePath = szName;
  return true;
}

std::vector<int> SimPtyTransport::PollFds() const {
  if (m_nMaster < 0) {
    return {};
  }
  return {m_nMaster};
}

long SimPtyTransport::ReadPeer(uint8_t* pBuffer, size_t nSize) {
  ssize_t n = read(m_nMaster, pBuffer, nSize);
  if (n > 0) {
    return long(n);
  }
  if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == EIO) {
    return 0; // EIO: no slave open right now; the line itself stays
  }
  return -1;
}

long SimPtyTransport::WritePeer(const uint8_t* pBytes, size_t nCount) {
  ssize_t n = write(m_nMaster, pBytes, nCount);
  if (n >= 0) {
    return long(n);
  }
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
    return 0;
  }
  return -1;
}

void SimPtyTransport::HangUp() {
  CloseFd(m_nMaster);
  CloseFd(m_nSlave);
}
