#pragma once
// Transports that put a PanelSim on a real channel: a TCP listener on the
// loopback address, or the master side of a pseudo-terminal whose slave the
// monitor opens as its serial port. Neither has a thread: the test loop (or
// the panel-sim tool) calls Pump, which never blocks.
//
//   PanelSim sim(setup);
//   SimTcpTransport tcp(sim);
//   tcp.Listen(0);                       // the system picks the port
//   ... connect to "tcp://127.0.0.1:" + std::to_string(tcp.Port()) ...
//   for (each tick) { advance the test clock by 10 ms; engine.Tick(); tcp.Pump(10); }
//
// Pump lets the elapsed time pass on the panel, takes what the peer sent,
// writes what the panel answers, and carries out a Disconnect fault.

#include "tests/sim/PanelSim.h"

#include <cstdint>
#include <string>
#include <vector>

class SimTransport {
public:
  explicit SimTransport(PanelSim& sim) : m_sim(sim) {}
  virtual ~SimTransport() = default;
  SimTransport(const SimTransport&) = delete;
  SimTransport& operator=(const SimTransport&) = delete;

  // False once the transport is closed for good.
  bool Pump(uint32_t nElapsedMs = 0);
  // A peer is there to talk to.
  virtual bool IsPeerConnected() const = 0;
  // Descriptors worth waiting on with poll(), for a loop that may sleep.
  virtual std::vector<int> PollFds() const = 0;
  PanelSim& Sim() { return m_sim; }
  uint64_t BytesIn() const { return m_nBytesIn; }
  uint64_t BytesOut() const { return m_nBytesOut; }

protected:
  // Accepts a waiting peer; false when the transport is closed for good.
  virtual bool Service() = 0;
  // Reads what is there: > 0 bytes, 0 nothing now, < 0 the peer went away.
  virtual long ReadPeer(uint8_t* pBuffer, size_t nSize) = 0;
  // Writes what it can: >= 0 bytes taken, < 0 the peer went away.
  virtual long WritePeer(const uint8_t* pBytes, size_t nCount) = 0;
  virtual void HangUp() = 0;
  void PeerGone();

private:
  PanelSim& m_sim;
  std::vector<uint8_t> m_pending; // answered but not yet taken by the peer
  uint64_t m_nBytesIn{0};
  uint64_t m_nBytesOut{0};
};

// Listens on 127.0.0.1 and serves one peer at a time; a second caller is
// closed at once. After the peer hangs up (or a Disconnect fault) the next
// caller is served with the panel's state intact.
class SimTcpTransport : public SimTransport {
public:
  explicit SimTcpTransport(PanelSim& sim) : SimTransport(sim) {}
  ~SimTcpTransport() override;

  // Port 0 lets the system choose; false with errno kept on failure.
  bool Listen(uint16_t nPort = 0);
  uint16_t Port() const { return m_nPort; }
  unsigned Connections() const { return m_nConnections; }
  bool IsPeerConnected() const override { return m_nPeer >= 0; }
  std::vector<int> PollFds() const override;

protected:
  bool Service() override;
  long ReadPeer(uint8_t* pBuffer, size_t nSize) override;
  long WritePeer(const uint8_t* pBytes, size_t nCount) override;
  void HangUp() override;

private:
  int m_nListen{-1};
  int m_nPeer{-1};
  uint16_t m_nPort{0};
  unsigned m_nConnections{0};
};

// Opens a pseudo-terminal in raw mode and plays the panel on its master side.
// The slave stays open here as well, so the line exists before the monitor
// opens it and survives the monitor closing it. A Disconnect fault closes
// both sides: the monitor's reads then fail, and the transport is done.
class SimPtyTransport : public SimTransport {
public:
  explicit SimPtyTransport(PanelSim& sim) : SimTransport(sim) {}
  ~SimPtyTransport() override;

  bool Open(); // false with errno kept on failure
  const std::string& SlavePath() const { return m_sSlavePath; }
  bool IsPeerConnected() const override { return m_nMaster >= 0; }
  std::vector<int> PollFds() const override;

protected:
  bool Service() override { return m_nMaster >= 0; }
  long ReadPeer(uint8_t* pBuffer, size_t nSize) override;
  long WritePeer(const uint8_t* pBytes, size_t nCount) override;
  void HangUp() override;

private:
  int m_nMaster{-1};
  int m_nSlave{-1};
  std::string m_sSlavePath;
};
