#pragma once

// LinkMatrix: the monitor's picture of the radio network, accumulated from status records.
//
// Nodes are 0 for the panel and 1 to 32 for the devices; keyfobs take no part.  Per device
// the matrix keeps whether it is present, its hop level (1 reaches the panel directly, 2
// through one repeater, 3 through two), the devices it reported hearing (neighbour reports
// in system records) and how many independent paths it has towards the panel, counted
// through distinct direct (hop level 1) devices.  The link quality is the share of the two
// neighbour reports every present device is expected to send.
//
// On demand (EnableCells) it also keeps, for every link (from, to) of nodes 0 to 32, the
// signal bytes of the last eight records whose route used it.
//
// Every number that comes from a record (a unit index, a repeater, a neighbour report's
// node) is range-checked before it indexes anything: out-of-range numbers change nothing.
//
// The presentation watches bChanged and clears it once it has redrawn.

#include <cstdint>

#include "lib/DateTime.h"

class UnitStatus;

class LinkMatrix {
public:
  static constexpr uint32_t MaxDevices = 32;
  // Nodes 0 (the panel) to 32.
  static constexpr uint32_t CellNodes = 33;
  static constexpr uint32_t SamplesPerCell = 8;
  static constexpr uint32_t MaxSeenCount = 2;
  // Flags byte bit of a system record that carries a neighbour report.
  static constexpr uint8_t NetworkInfoFlag = 0x20;
  // The level of a link without samples, in dBm.
  static constexpr double NoSignalDbm = -120.0;

  // The signal statistics of one link: a ring of the last eight samples.
  struct Cell {
    int8_t samples[SamplesPerCell];
    // Sum of the samples in the ring.
    int32_t nSum;
    // Samples ever added.
    uint32_t nCount;
  };

  // Empty, no cells: no nodes, quality 100, bChanged false.
  LinkMatrix();
  ~LinkMatrix();
  LinkMatrix(const LinkMatrix&) = delete;
  LinkMatrix& operator=(const LinkMatrix&) = delete;

  // Forgets every device (and, when asked, every signal sample), then recomputes: quality
  // 100, bChanged raised.
  void Reset(bool bClearCells);
  // True allocates zeroed cells when there are none (existing ones are kept); false frees
  // them.
  void EnableCells(bool bEnable);
  void FreeCells();
  bool HasCells() const { return pCells != nullptr; }

  // Adds one signal byte to link (a, b); nothing without cells or for a node above 32.
  void AddSample(uint32_t a, uint32_t b, int8_t nSignal);
  // The mean level in dBm of the link's last (up to eight) samples.  *pLevel (may be null)
  // is -120 and the answer false without cells, for a node above 32 or a link without
  // samples.
  bool GetLinkSignal(uint32_t a, uint32_t b, double* pLevel = nullptr) const;
  double GetLinkDbm(uint32_t a, uint32_t b) const;

  // A neighbour report: node number (1 to 32, others ignored), then its neighbour mask
  // big-endian (bit m-1 = device m).
  void UpdateNeighbours(const uint8_t aReport[5]);
  // Recounts the nodes, the quality, the reach sets and the path counts.
  void Recompute();
  // Takes one status record into the matrix.
  void UpdateFromStatus(const UnitStatus& Status);

  // a and b are devices 1 to 32, both present, one lists the other as neighbour, and b's hop
  // level is below 3.  False for any other number.
  bool IsGoodLink(uint32_t a, uint32_t b) const;
  // As IsGoodLink without the hop-level condition.
  bool IsLinked(uint32_t a, uint32_t b) const;
  // As IsLinked with devices counted from 0 (0 to 31); false for any other number.
  bool AreNeighbours(uint32_t i, uint32_t j) const;
  // The largest path count of all devices.
  uint32_t MaxPathCount() const;

  // Device numbers 1 to 32; 0 for any other number.
  bool IsPresent(uint32_t nDevice) const;
  uint32_t GetHopLevel(uint32_t nDevice) const;
  uint32_t GetPathCount(uint32_t nDevice) const;
  uint32_t GetReachSet(uint32_t nDevice) const;
  uint32_t GetNeighbourMask(uint32_t nDevice) const;
  uint32_t GetSeenCount(uint32_t nDevice) const;
  // Null for a node above 32 or without cells.
  const Cell* GetCell(uint32_t a, uint32_t b) const;

  // Time of the last change of a derived value (node count, quality, reach set, path count).
  ADateTime changeTime;
  // Bit n-1: device n is present (learnt and seen).
  uint32_t nPresentMask{0};
  // Per device (counted from 0): neighbour reports received, 0 to 2.
  uint8_t seenCounts[MaxDevices]{};
  // Per device: the devices it reported hearing.
  uint32_t neighbourMasks[MaxDevices]{};
  // Per device: the direct devices its counted paths run through.
  uint32_t reachSets[MaxDevices]{};
  // Per device: 1 to 3, or 0 before it has been seen.
  uint32_t hopLevels[MaxDevices]{};
  // Per device: paths counted towards the panel.
  uint32_t pathCounts[MaxDevices]{};
  // CellNodes x CellNodes cells, row = from, column = to; null while disabled.
  Cell* pCells{nullptr};
  // Present devices.
  uint32_t nNodes{0};
  // Percent.
  uint32_t nLinkQuality{0};
  bool bChanged{false};

private:
  bool Listed(uint32_t i, uint32_t j) const;
  void MarkChanged();
  // The lowest direct device m (counted from 0) that is present, a neighbour of l, neither
  // j nor l, and not in R; -1 when there is none.
  int FindDirectVia(uint32_t j, uint32_t l, uint32_t R) const;
  void ForgetDevice(uint32_t i);
  void AddRouteSamples(const UnitStatus& Status);
};
