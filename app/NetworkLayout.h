#pragma once

// The network view's fan-out: rings of drawing instances around the expander.
//
// Units that reach the receiver directly stand on the first ring; units behind one
// repeater on the second ring, fanned out around that repeater; units behind two
// repeaters on the third ring around the second one.  A repeater is shown where its own
// route puts it and, when other units hang below it elsewhere, a second time there, so
// the layout creates and removes the extra, non-primary instances that such repeated
// appearances need.  It sets every placed instance's parent (for the links drawn between
// them) and its network target; the instances glide there in their own Project.
//
// The layout reaches units, records and instances only through its owner.  It keeps no
// state between runs but its last area, spacing and hop count: each Layout rebuilds the
// whole picture.

#include <wx/gdicmn.h>

#include <cstdint>
#include <vector>

#include "comms/UnitStatus.h"
#include "lib/Matrix.h"

class ADataList;
class WirelessDeviceDrawingInstance;
class WirelessUnit;

// What the layout needs of the main window.  Every operation has an empty default.
class NetworkLayoutOwner {
public:
  // A new instance of the unit, appended to the instance list; none by default.
  virtual WirelessDeviceDrawingInstance* CreateInstance(WirelessUnit* pUnit, bool bPrimary);
  // Takes the instance out of the list and deletes it.
  virtual void RemoveInstance(WirelessDeviceDrawingInstance* pInstance);
  // 0 the expander, 1-32 the devices, 49-64 the keyfobs (extended panels); else none.
  virtual WirelessUnit* GetUnit(int n);
  // The newest record of unit n, or none.
  virtual UnitStatus* GetNewestStatus(int n);
  // The instance list; by default one process-wide empty list.
  virtual ADataList& GetInstances();

protected:
  NetworkLayoutOwner() = default;
  ~NetworkLayoutOwner() = default;
};

class NetworkLayout {
public:
  // Route keys: three bytes matched against UnitStatus::GetRoute, 0xFF matching anything.
  typedef UnitRoute Key;

  explicit NetworkLayout(NetworkLayoutOwner* pOwnerIn) : pOwner(pOwnerIn) {}

  NetworkLayout(const NetworkLayout&) = delete;
  NetworkLayout& operator=(const NetworkLayout&) = delete;

  // The whole fan-out over the drawing area, keeping nSpacingIn world units between
  // neighbours, spread in elevation on the second ring when b3DIn is set.
  void Layout(const wxRect& Area, unsigned nSpacingIn, bool b3DIn);

  // Everything a Layout with these arguments reads: the instances in their order (each with
  // its unit, parent, primary flag and network target) and what it asks of each unit's newest
  // record.  A Layout that left its input as it found it leaves the same input alone again.
  struct Input {
    wxRect area{0, 0, 0, 0};
    unsigned nSpacing{0};
    bool b3D{false};
    std::vector<const void*> links;
    std::vector<double> targets;
    std::vector<uint32_t> records;
    bool operator==(const Input& Other) const;
    bool operator!=(const Input& Other) const { return !(*this == Other); }
  };
  void ReadInput(const wxRect& Area, unsigned nSpacingIn, bool b3DIn, Input& In) const;

  // Appends to List the units that belong below unit p on this level (an active unit
  // whose route matches the key, or a device that others route through); answers the
  // list's count.
  int CollectChildren(ADataList& List, int nLevel, int p, const Key& key) const;
  // Whether any active unit routes through unit u on this level.
  bool HasChildren(int nLevel, int u, const Key& key) const;
  // The angle between neighbours of a ring and the offset of the first one, in degrees.
  void GetFanAngles(bool bFan, int n, double r, bool bDoubled, double& dStep, double& dStart) const;

  NetworkLayoutOwner* pOwner{nullptr};
  double radius{0.0};
  wxRect rect{0, 0, 0, 0};
  unsigned nMaxHops{0};
  unsigned nSpacing{0};
  bool b3D{false};

private:
  friend void InstanceFanout(NetworkLayout& Layout, ADataList& FanOut, int nLevel, int p,
                             const AVector3& ParentPos, const NetworkLayout::Key& key,
                             int nParentIndex);
  // The largest hop level used to divide the rings; never 0.
  double HopDivisor() const { return nMaxHops > 0 ? static_cast<double>(nMaxHops) : 1.0; }
};

// Places the units of one level below one parent and recurses into the next level.
void InstanceFanout(NetworkLayout& Layout, ADataList& FanOut, int nLevel, int p,
                    const AVector3& ParentPos, const NetworkLayout::Key& key, int nParentIndex);
