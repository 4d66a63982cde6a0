#include "comms/LinkMatrix.h"

#include <cstdlib>
#include <cstring>

#include "comms/UnitStatus.h"

namespace {

uint32_t Bit(uint32_t i) {
  return 1u << i;
}

} // namespace

LinkMatrix::LinkMatrix() {
  Reset(true);
  bChanged = false;
}

LinkMatrix::~LinkMatrix() {
  FreeCells();
}

void LinkMatrix::Reset(bool bClearCells) {
  nPresentMask = 0;
  memset(seenCounts, 0, sizeof(seenCounts));
  memset(neighbourMasks, 0, sizeof(neighbourMasks));
  memset(reachSets, 0, sizeof(reachSets));
  memset(hopLevels, 0, sizeof(hopLevels));
  memset(pathCounts, 0, sizeof(pathCounts));
  if (bClearCells && pCells != nullptr)
    memset(pCells, 0, sizeof(Cell) * CellNodes * CellNodes);
  changeTime.Now();
  nLinkQuality = 0;
  nNodes = 0;
  Recompute();
}

void LinkMatrix::EnableCells(bool bEnable) {
  if (!bEnable) {
    FreeCells();
    return;
  }
  if (pCells == nullptr)
    pCells = static_cast<Cell*>(calloc(CellNodes * CellNodes, sizeof(Cell)));
}

void LinkMatrix::FreeCells() {
  free(pCells);
  pCells = nullptr;
}

const LinkMatrix::Cell* LinkMatrix::GetCell(uint32_t a, uint32_t b) const {
  if (pCells == nullptr || a >= CellNodes || b >= CellNodes)
    return nullptr;
  return &pCells[a * CellNodes + b];
}

void LinkMatrix::AddSample(uint32_t a, uint32_t b, int8_t nSignal) {
  if (pCells == nullptr || a >= CellNodes || b >= CellNodes)
    return;
  Cell& c = pCells[a * CellNodes + b];
  // The ring slot of the sample count: once the ring is full it holds the oldest sample,
  // which leaves the sum as the new one takes its place.
  const uint32_t nSlot = c.nCount % SamplesPerCell;
  if (c.nCount >= SamplesPerCell)
    c.nSum -= c.samples[nSlot];
  c.samples[nSlot] = nSignal;
  c.nSum += nSignal;
  c.nCount++;
}

bool LinkMatrix::GetLinkSignal(uint32_t a, uint32_t b, double* pLevel) const {
  if (pLevel != nullptr)
    *pLevel = NoSignalDbm;
  const Cell* pCell = GetCell(a, b);
  if (pCell == nullptr || pCell->nCount == 0)
    return false;
  const uint32_t nSamples = pCell->nCount < SamplesPerCell ? pCell->nCount : SamplesPerCell;
  if (pLevel != nullptr)
    *pLevel = DbmFromSignalSum(pCell->nSum, nSamples);
  return true;
}

double LinkMatrix::GetLinkDbm(uint32_t a, uint32_t b) const {
  double dLevel = NoSignalDbm;
  GetLinkSignal(a, b, &dLevel);
  return dLevel;
}

// A neighbour report, bytes 12 to 16 of a system record:
//
//   0     node (device number 1 to 32)
//   1-4   the devices the node hears, big-endian; bit m-1 = device m
void LinkMatrix::UpdateNeighbours(const uint8_t aReport[5]) {
  const uint32_t nNode = aReport[0];
  if (nNode == 0 || nNode > MaxDevices)
    return;
  const uint32_t i = nNode - 1;
  const bool bWasSeenEnough = seenCounts[i] >= MaxSeenCount;
  if (!bWasSeenEnough)
    seenCounts[i]++;
  const uint32_t nMask = (uint32_t(aReport[1]) << 24) | (uint32_t(aReport[2]) << 16) |
                         (uint32_t(aReport[3]) << 8) | uint32_t(aReport[4]);
  if (nMask == neighbourMasks[i] && bWasSeenEnough)
    return;
  neighbourMasks[i] = nMask;
  Recompute();
}

bool LinkMatrix::Listed(uint32_t i, uint32_t j) const {
  return (neighbourMasks[i] & Bit(j)) != 0 || (neighbourMasks[j] & Bit(i)) != 0;
}

void LinkMatrix::MarkChanged() {
  bChanged = true;
  changeTime.Now();
}

int LinkMatrix::FindDirectVia(uint32_t j, uint32_t l, uint32_t R) const {
  for (uint32_t m = 0; m < MaxDevices; m++) {
    if (m == j || m == l || (nPresentMask & Bit(m)) == 0 || !Listed(l, m))
      continue;
    if (hopLevels[m] == 1 && (R & Bit(m)) == 0)
      return int(m);
  }
  return -1;
}

void LinkMatrix::Recompute() {
  uint32_t nPresent = 0;
  uint32_t nSeen = 0;
  for (uint32_t i = 0; i < MaxDevices; i++) {
    if ((nPresentMask & Bit(i)) == 0)
      continue;
    nPresent++;
    nSeen += seenCounts[i];
  }
  // Every present device is expected to send two neighbour reports.
  const uint32_t nQuality = nPresent == 0 ? 100u : nSeen * 100u / (nPresent * MaxSeenCount);
  if (nPresent != nNodes || nQuality != nLinkQuality) {
    nNodes = nPresent;
    nLinkQuality = nQuality;
    MarkChanged();
  }

  // Paths of each device towards the panel: one per neighbour that reaches the panel
  // directly, and one per neighbour at hop level 2 through a direct device of its own.  R
  // holds the direct devices already used, so two paths through the same direct device
  // count once; lower numbers win ties.
  for (uint32_t j = 0; j < MaxDevices; j++) {
    uint32_t R = 0;
    uint32_t nPaths = 0;
    if (hopLevels[j] != 0 && (nPresentMask & Bit(j)) != 0) {
      for (uint32_t l = 0; l < MaxDevices; l++) {
        if (l == j || (nPresentMask & Bit(l)) == 0 || !Listed(j, l) || (R & Bit(l)) != 0)
          continue;
        if (hopLevels[l] == 1) {
          R |= Bit(l);
          nPaths++;
        } else if (hopLevels[l] == 2) {
          const int m = FindDirectVia(j, l, R);
          if (m >= 0) {
            R |= Bit(uint32_t(m));
            nPaths++;
          }
        }
      }
    }
    if (R != reachSets[j]) {
      reachSets[j] = R;
      MarkChanged();
    }
    if (nPaths != pathCounts[j]) {
      pathCounts[j] = nPaths;
      MarkChanged();
    }
  }
}

void LinkMatrix::ForgetDevice(uint32_t i) {
  if (hopLevels[i] == 0 && (nPresentMask & Bit(i)) == 0 && seenCounts[i] == 0 &&
      neighbourMasks[i] == 0)
    return;
  hopLevels[i] = 0;
  nPresentMask &= ~Bit(i);
  seenCounts[i] = 0;
  neighbourMasks[i] = 0;
  for (uint32_t k = 0; k < MaxDevices; k++)
    neighbourMasks[k] &= nPresentMask;
  Recompute();
}

void LinkMatrix::UpdateFromStatus(const UnitStatus& Status) {
  if (Status.IsSystem()) {
    if ((Status.payload[SystemFlagsByte] & NetworkInfoFlag) != 0)
      UpdateNeighbours(&Status.payload[SystemNeighbourReportByte]);
    else
      Reset(false);
    return;
  }
  if (!Status.IsDevice())
    return;
  const uint32_t nIndex = Status.GetIndex();
  if (nIndex == 0 || nIndex > MaxDevices)
    return;
  const uint32_t i = nIndex - 1;

  if (!Status.IsLearnt()) {
    ForgetDevice(i);
  } else {
    const uint32_t nHop = Status.GetHopLevel();
    if (nHop != hopLevels[i] || (nPresentMask & Bit(i)) == 0) {
      hopLevels[i] = nHop;
      nPresentMask |= Bit(i);
      Recompute();
    }
  }
  AddRouteSamples(Status);
}

// The three signal bytes of a device record belong to the hops of its route, the last one
// being the hop into the panel (node 0):
//
//   two repeaters   i -s0-> f -s1-> l -s2-> 0
//   one repeater    i -s0-> l -s2-> 0
//   direct          i -s2-> 0
//
// Repeater numbers come from the radio: AddSample ignores any above 32.
void LinkMatrix::AddRouteSamples(const UnitStatus& Status) {
  if (pCells == nullptr)
    return;
  const UnitRoute Route = Status.GetRoute();
  const int8_t* pSignal = Status.GetRssiBytes();
  const uint32_t i = Route[0], f = Route[1], l = Route[2];
  if (f != 0) {
    AddSample(l, 0, pSignal[2]);
    AddSample(f, l, pSignal[1]);
    AddSample(i, f, pSignal[0]);
  } else if (l != 0) {
    AddSample(l, 0, pSignal[2]);
    AddSample(i, l, pSignal[0]);
  } else {
    AddSample(i, 0, pSignal[2]);
  }
}

bool LinkMatrix::AreNeighbours(uint32_t i, uint32_t j) const {
  if (i >= MaxDevices || j >= MaxDevices)
    return false;
  return (nPresentMask & Bit(i)) != 0 && (nPresentMask & Bit(j)) != 0 && Listed(i, j);
}

bool LinkMatrix::IsLinked(uint32_t a, uint32_t b) const {
  if (a == 0 || b == 0)
    return false;
  return AreNeighbours(a - 1, b - 1);
}

bool LinkMatrix::IsGoodLink(uint32_t a, uint32_t b) const {
  return IsLinked(a, b) && hopLevels[b - 1] < 3;
}

uint32_t LinkMatrix::MaxPathCount() const {
  uint32_t nMax = 0;
  for (uint32_t nCount : pathCounts) {
    if (nCount > nMax)
      nMax = nCount;
  }
  return nMax;
}

bool LinkMatrix::IsPresent(uint32_t nDevice) const {
  return nDevice >= 1 && nDevice <= MaxDevices && (nPresentMask & Bit(nDevice - 1)) != 0;
}

uint32_t LinkMatrix::GetHopLevel(uint32_t nDevice) const {
  return nDevice >= 1 && nDevice <= MaxDevices ? hopLevels[nDevice - 1] : 0;
}

uint32_t LinkMatrix::GetPathCount(uint32_t nDevice) const {
  return nDevice >= 1 && nDevice <= MaxDevices ? pathCounts[nDevice - 1] : 0;
}

uint32_t LinkMatrix::GetReachSet(uint32_t nDevice) const {
  return nDevice >= 1 && nDevice <= MaxDevices ? reachSets[nDevice - 1] : 0;
}

uint32_t LinkMatrix::GetNeighbourMask(uint32_t nDevice) const {
  return nDevice >= 1 && nDevice <= MaxDevices ? neighbourMasks[nDevice - 1] : 0;
}

uint32_t LinkMatrix::GetSeenCount(uint32_t nDevice) const {
  return nDevice >= 1 && nDevice <= MaxDevices ? seenCounts[nDevice - 1] : 0;
}
