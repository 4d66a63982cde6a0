#include "app/NetworkLayout.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>

#include "app/DrawingInstance.h"
#include "lib/DataList.h"
#include "lib/misc.h"

// ---- the owner's defaults -----------------------------------------------------------------

WirelessDeviceDrawingInstance* NetworkLayoutOwner::CreateInstance(WirelessUnit* pUnit,
                                                                  bool bPrimary) {
  (void)pUnit;
  (void)bPrimary;
  return nullptr;
}

void NetworkLayoutOwner::RemoveInstance(WirelessDeviceDrawingInstance* pInstance) {
  (void)pInstance;
}

WirelessUnit* NetworkLayoutOwner::GetUnit(int n) {
  (void)n;
  return nullptr;
}

UnitStatus* NetworkLayoutOwner::GetNewestStatus(int n) {
  (void)n;
  return nullptr;
}

ADataList& NetworkLayoutOwner::GetInstances() {
  static ADataList Empty;
  return Empty;
}

// ---- helpers ------------------------------------------------------------------------------

namespace {

// Every unit number a record can belong to: the expander, the devices and the keyfobs.
constexpr int LastUnitNumber = 64;
constexpr uint8_t Any = 0xFF;
constexpr double TwoPi = 2.0 * M_PI;
// A fan-out position is pushed outward at most this many times.
constexpr int MaxCollisionPasses = 10;

WirelessDeviceDrawingInstance* InstanceAt(const ADataList& List, int i) {
  return static_cast<WirelessDeviceDrawingInstance*>(List[static_cast<unsigned>(i)]);
}

double Distance(const AVector3& a, const AVector3& b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Distance between two network positions (radius, azimuth, elevation) in world units.
double NetworkDistance(const AVector3& a, const AVector3& b) {
  return Distance(SphericalToCartesian(a), SphericalToCartesian(b));
}

// The instance of the unit whose network target lies nearest to Pos, the earlier one on
// equal distance.  With bFilter only instances not yet placed and whose primary flag equals
// bPrimary take part.
WirelessDeviceDrawingInstance* NearestInstance(const ADataList& Instances, const ADataList& FanOut,
                                               const WirelessUnit* pUnit, const AVector3& Pos,
                                               bool bFilter, bool bPrimary) {
  WirelessDeviceDrawingInstance* pBest = nullptr;
  double dBest = 0.0;
  for (int i = 0; i < Instances.Count(); i++) {
    WirelessDeviceDrawingInstance* pInstance = InstanceAt(Instances, i);
    if (pInstance == nullptr || pInstance->pUnit != pUnit)
      continue;
    if (bFilter && (pInstance->bPrimary != bPrimary || FanOut.Contains(pInstance)))
      continue;
    const double d = NetworkDistance(pInstance->networkTarget, Pos);
    if (pBest == nullptr || d < dBest) {
      pBest = pInstance;
      dBest = d;
    }
  }
  return pBest;
}

bool HasPrimaryInstance(const ADataList& Instances, const WirelessUnit* pUnit) {
  for (int i = 0; i < Instances.Count(); i++) {
    const WirelessDeviceDrawingInstance* pInstance = InstanceAt(Instances, i);
    if (pInstance != nullptr && pInstance->pUnit == pUnit && pInstance->bPrimary)
      return true;
  }
  return false;
}

// Pushes Pos outward while it stands too close to an instance placed before it.  Each pass
// compares with every placed instance in order, moving Pos at once, and the pushing stops
// after a pass without a change or after the last allowed pass.
void KeepApart(const ADataList& FanOut, unsigned nSpacing, AVector3& Pos) {
  // Computed signed: a spacing below 2 keeps nothing apart instead of wrapping round.
  const double dKeep = static_cast<double>(nSpacing) - 2.0;
  for (int nPass = 0; nPass < MaxCollisionPasses; nPass++) {
    bool bMoved = false;
    for (int i = 0; i < FanOut.Count(); i++) {
      const WirelessDeviceDrawingInstance* pPlaced = InstanceAt(FanOut, i);
      if (pPlaced == nullptr)
        continue;
      const double d = NetworkDistance(pPlaced->networkTarget, Pos);
      if (d < dKeep) {
        Pos.x += dKeep - d;
        bMoved = true;
      }
    }
    if (!bMoved)
      return;
  }
}

} // namespace

// ---- the layout ---------------------------------------------------------------------------

bool NetworkLayout::Input::operator==(const Input& Other) const {
  return area == Other.area && nSpacing == Other.nSpacing && b3D == Other.b3D &&
         links == Other.links && targets == Other.targets && records == Other.records;
}

void NetworkLayout::ReadInput(const wxRect& Area, unsigned nSpacingIn, bool b3DIn,
                              Input& In) const {
  In.area = Area;
  In.nSpacing = nSpacingIn;
  In.b3D = b3DIn;
  In.links.clear();
  In.targets.clear();
  In.records.clear();
  if (pOwner == nullptr)
    return;
  const ADataList& Instances = pOwner->GetInstances();
  for (int i = 0; i < Instances.Count(); i++) {
    const WirelessDeviceDrawingInstance* pInstance = InstanceAt(Instances, i);
    In.links.push_back(pInstance);
    if (pInstance == nullptr)
      continue;
    In.links.push_back(pInstance->pUnit);
    In.links.push_back(pInstance->pParent);
    In.targets.push_back(pInstance->bPrimary ? 1.0 : 0.0);
    In.targets.push_back(pInstance->networkTarget.x);
    In.targets.push_back(pInstance->networkTarget.y);
    In.targets.push_back(pInstance->networkTarget.z);
    // The root is found by its own record, whatever unit number the owner gives it.
    const UnitStatus* pOwn = pInstance->NewestStatus();
    In.records.push_back(pOwn != nullptr ? 0x100u | pOwn->GetIndex() : 0u);
  }
  for (int n = 0; n <= LastUnitNumber; n++) {
    WirelessUnit* pUnit = pOwner->GetUnit(n);
    const UnitStatus* pStatus = WirelessDeviceDrawingInstance::NewestStatusOf(pUnit);
    const UnitStatus* pOwnerStatus = pOwner->GetNewestStatus(n);
    In.links.push_back(pUnit);
    for (const UnitStatus* pRecord : {pStatus, pOwnerStatus}) {
      if (pRecord == nullptr) {
        In.records.push_back(0);
        continue;
      }
      const UnitRoute Route = pRecord->GetRoute();
      In.records.push_back(1u | (pRecord->IsActive() ? 2u : 0u) | (pRecord->IsSystem() ? 4u : 0u) |
                           (pRecord->IsKeyfob() ? 8u : 0u) | (pRecord->IsDevice() ? 16u : 0u) |
                           (pRecord->GetHopLevel() << 8));
      In.records.push_back(uint32_t(pRecord->GetIndex()) | uint32_t(Route[0]) << 8 |
                           uint32_t(Route[1]) << 16 | uint32_t(Route[2]) << 24);
    }
  }
}

void NetworkLayout::Layout(const wxRect& Area, unsigned nSpacingIn, bool b3DIn) {
  b3D = b3DIn;
  rect = Area;
  nSpacing = nSpacingIn;
  radius = std::min(Area.width, Area.height) * 0.5 - static_cast<double>(nSpacing);
  if (pOwner == nullptr)
    return;

  nMaxHops = 0;
  for (int n = 1; n <= LastUnitNumber; n++) {
    const WirelessUnit* pUnit = pOwner->GetUnit(n);
    const UnitStatus* pStatus = WirelessDeviceDrawingInstance::NewestStatusOf(pUnit);
    if (pStatus != nullptr && pStatus->IsActive())
      nMaxHops = std::max(nMaxHops, pStatus->GetHopLevel());
  }

  ADataList& Instances = pOwner->GetInstances();
  ADataList FanOut;
  int nRoot = -1;
  for (int i = 0; i < Instances.Count(); i++) {
    WirelessDeviceDrawingInstance* pInstance = InstanceAt(Instances, i);
    const UnitStatus* pStatus = pInstance != nullptr ? pInstance->NewestStatus() : nullptr;
    if (pStatus != nullptr && pStatus->GetIndex() == 0) {
      nRoot = FanOut.Append(pInstance);
      break;
    }
  }

  InstanceFanout(*this, FanOut, 0, 0, AVector3{radius / HopDivisor(), 0.0, 0.0}, Key{Any, 0, 0},
                 nRoot);

  // Drop the appearances this layout did not place.  Primary instances always stay.
  for (int i = 0; i < Instances.Count();) {
    WirelessDeviceDrawingInstance* pInstance = InstanceAt(Instances, i);
    if (pInstance == nullptr || FanOut.Contains(pInstance)) {
      i++;
      continue;
    }
    if (pInstance->bPrimary) {
      const UnitStatus* pStatus = pInstance->NewestStatus();
      if (pStatus != nullptr && pStatus->IsActive())
        DebugPrint("Primary instance<%08" PRIxPTR "> of device %u NOT in fanout!\n",
                   reinterpret_cast<uintptr_t>(pInstance), pStatus->GetIndex());
      i++;
      continue;
    }
    for (int j = 0; j < Instances.Count(); j++) {
      WirelessDeviceDrawingInstance* pOther = InstanceAt(Instances, j);
      if (pOther != nullptr && pOther->pParent == pInstance)
        pOther->pParent = nullptr;
    }
    pOwner->RemoveInstance(pInstance);
    // The same index holds the next instance now; an owner that kept the instance in its
    // list must not hold the walk here for ever.
    if (InstanceAt(Instances, i) == pInstance)
      i++;
  }
}

namespace {

// The instance that shows pChild at Pos on this layout: the nearest one not yet placed, else a
// new one that splits off from the nearest; null when none could be made.
WirelessDeviceDrawingInstance* InstanceForChild(const NetworkLayout& Layout,
                                                const ADataList& Instances, const ADataList& FanOut,
                                                WirelessUnit* pChild, const AVector3& Pos,
                                                bool bOnRoute, uint8_t u) {
  WirelessDeviceDrawingInstance* pInstance =
      NearestInstance(Instances, FanOut, pChild, Pos, true, bOnRoute);
  // A unit without a primary instance (a keyfob) keeps its one fan-out appearance where
  // its own route puts it, instead of a fresh instance on every layout that would lose
  // its hover and its open panel.
  if (pInstance == nullptr && bOnRoute && !HasPrimaryInstance(Instances, pChild))
    pInstance = NearestInstance(Instances, FanOut, pChild, Pos, true, false);
  if (pInstance == nullptr) {
    const WirelessDeviceDrawingInstance* pNearest =
        NearestInstance(Instances, FanOut, pChild, Pos, false, false);
    const AVector3 StartPos = pNearest != nullptr ? pNearest->networkTarget : AVector3{};
    pInstance = Layout.pOwner->CreateInstance(pChild, false);
    if (pInstance == nullptr) {
      DebugPrint("Failed to find instance for device %u!\n", u);
      return nullptr;
    }
    // The new appearance splits off from the old one instead of flying in from the
    // origin.
    if (pNearest != nullptr)
      pInstance->networkPos = StartPos;
  }
  return pInstance;
}

} // namespace

void InstanceFanout(NetworkLayout& Layout, ADataList& FanOut, int nLevel, int p,
                    const AVector3& ParentPos, const NetworkLayout::Key& key, int nParentIndex) {
  if (nLevel > 2)
    return;
  ADataList Children;
  const int n = Layout.CollectChildren(Children, nLevel, p, key);
  if (n == 0)
    return;

  const bool bVertical = Layout.b3D && (nLevel % 2) == 1;
  const double r = nLevel == 0
                       ? std::max(ParentPos.x, n * static_cast<double>(Layout.nSpacing) / TwoPi)
                       : ParentPos.x + Layout.radius / Layout.HopDivisor();
  double dStep = 0.0, dStart = 0.0;
  Layout.GetFanAngles(nLevel != 0, n, r, bVertical, dStep, dStart);
  const double dAzimuth = bVertical ? ParentPos.y : ParentPos.y - dStart;
  const double dElevation = bVertical ? ParentPos.z - dStart : ParentPos.z;

  ADataList& Instances = Layout.pOwner->GetInstances();
  for (int i = 0; i < n; i++) {
    WirelessUnit* pChild = static_cast<WirelessUnit*>(Children[static_cast<unsigned>(i)]);
    const UnitStatus* pStatus = WirelessDeviceDrawingInstance::NewestStatusOf(pChild);
    if (pStatus == nullptr)
      continue;
    AVector3 Pos = bVertical ? AVector3{r, dAzimuth, dElevation + i * dStep}
                             : AVector3{r, dAzimuth + i * dStep, dElevation};
    const uint8_t u = pStatus->GetIndex();
    const bool bOnRoute = pStatus->MatchesRoute(key);

    WirelessDeviceDrawingInstance* pInstance =
        InstanceForChild(Layout, Instances, FanOut, pChild, Pos, bOnRoute, u);
    if (pInstance == nullptr)
      continue;

    pInstance->pParent = nParentIndex >= 0 && nParentIndex < FanOut.Count()
                             ? InstanceAt(FanOut, nParentIndex)
                             : nullptr;
    if (nLevel >= 1)
      KeepApart(FanOut, Layout.nSpacing, Pos);
    pInstance->networkTarget = Pos;
    const int nIndex = FanOut.Append(pInstance);

    NetworkLayout::Key ChildKey = key;
    ChildKey[nLevel == 1 ? 1 : 2] = u;
    InstanceFanout(Layout, FanOut, nLevel + 1, u, Pos, ChildKey, nIndex);
  }
}

int NetworkLayout::CollectChildren(ADataList& List, int nLevel, int p, const Key& key) const {
  for (int n = 0; n <= LastUnitNumber; n++) {
    WirelessUnit* pUnit = pOwner->GetUnit(n);
    const UnitStatus* pStatus = WirelessDeviceDrawingInstance::NewestStatusOf(pUnit);
    if (pStatus == nullptr || pStatus->IsSystem())
      continue;
    if (pStatus->IsActive() && pStatus->GetIndex() != p && pStatus->MatchesRoute(key)) {
      List.Append(pUnit);
      continue;
    }
    // A unit that others route through is shown here too, whatever its own route.
    if (!pStatus->IsKeyfob() && HasChildren(nLevel, pStatus->GetIndex(), key))
      List.Append(pUnit);
  }
  return List.Count();
}

bool NetworkLayout::HasChildren(int nLevel, int u, const Key& key) const {
  const uint8_t nUnit = static_cast<uint8_t>(u);
  Key Pattern{Any, Any, nUnit};
  if (nLevel == 1)
    Pattern = Key{Any, nUnit, key[2]};
  else if (nLevel == 2)
    Pattern = Key{nUnit, key[1], key[2]};
  for (int n = 0; n <= LastUnitNumber; n++) {
    const UnitStatus* pStatus = pOwner->GetNewestStatus(n);
    if (pStatus != nullptr && pStatus->IsActive() && pStatus->MatchesRoute(Pattern))
      return true;
  }
  return false;
}

void NetworkLayout::GetFanAngles(bool bFan, int n, double r, bool bDoubled, double& dStep,
                                 double& dStart) const {
  if (!bFan) {
    dStep = n > 0 ? 360.0 / n : 0.0;
    dStart = 0.0;
    return;
  }
  // A ring of no radius has no angle for a spacing: its units stand together rather than
  // at infinite angles.
  dStep = n < 2 || r == 0.0 ? 0.0 : nSpacing * 360.0 / (r * TwoPi);
  if (bDoubled)
    dStep *= 2.0;
  dStart = (n - 1) * dStep * 0.5;
}
