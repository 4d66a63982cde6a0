#include "app/NetworkLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/DrawingInstance.h"
#include "app/WirelessUnit.h"
#include "lib/DataList.h"
#include "tests/app/InstanceTestSupport.h"

namespace {

// The main window's side of the layout: the expander, 32 devices and 16 keyfobs, one
// non-primary instance for the expander and one primary instance per device.
class TestNetwork : public NetworkLayoutOwner {
public:
  explicit TestNetwork(bool bExtended = false) : panel(bExtended) {
    expander.SetUnitNumber(0);
    expander.AddStatus(SystemRecord(&panel));
    for (int i = 0; i < 48; i++) {
      devices[i] = std::make_unique<WirelessDevice>();
      const int n = i < 32 ? i + 1 : i + 17;
      devices[i]->SetUnitNumber(n);
      devices[i]->AddStatus(i < 32 ? UnlearntRecord(&panel, static_cast<uint8_t>(n))
                                   : KeyfobRecord(&panel, static_cast<uint8_t>(n), 0));
    }
    pExpanderInstance = Add(&expander, false);
    for (int n = 1; n <= 32; n++)
      Add(devices[n - 1].get(), true);
  }

  ~TestNetwork() {
    while (instances.Count() > 0)
      delete static_cast<WirelessDeviceDrawingInstance*>(instances.PopBack());
  }

  WirelessDeviceDrawingInstance* CreateInstance(WirelessUnit* pUnit, bool bPrimary) override {
    if (bRefuseCreate)
      return nullptr;
    nCreated++;
    return Add(pUnit, bPrimary);
  }
  void RemoveInstance(WirelessDeviceDrawingInstance* pInstance) override {
    instances.Remove(pInstance);
    delete pInstance;
    nRemoved++;
  }
  WirelessUnit* GetUnit(int n) override {
    if (n == 0)
      return &expander;
    if (n >= 1 && n <= 32)
      return devices[n - 1].get();
    if (n >= 49 && n <= 64 && panel.bExtended)
      return devices[n - 17].get();
    return nullptr;
  }
  UnitStatus* GetNewestStatus(int n) override {
    WirelessUnit* pUnit = GetUnit(n);
    return pUnit != nullptr ? pUnit->GetNewest() : nullptr;
  }
  ADataList& GetInstances() override { return instances; }

  WirelessDevice& Unit(int n) { return *devices[n <= 32 ? n - 1 : n - 17]; }
  // Device n learnt, reaching the receiver directly, through First, or through First and
  // then Second.
  void Learn(int n, uint8_t nFirst = 0, uint8_t nSecond = 0) {
    Unit(n).AddStatus(DeviceRecord(&panel, static_cast<uint8_t>(n), DoorContact, nFirst, nSecond));
  }
  void Forget(int n) { Unit(n).AddStatus(UnlearntRecord(&panel, static_cast<uint8_t>(n))); }

  WirelessDeviceDrawingInstance* Primary(int n) {
    for (int i = 0; i < instances.Count(); i++) {
      auto* pInstance = At(i);
      if (pInstance->pUnit == &Unit(n) && pInstance->bPrimary)
        return pInstance;
    }
    return nullptr;
  }
  std::vector<WirelessDeviceDrawingInstance*> InstancesOf(int n) {
    std::vector<WirelessDeviceDrawingInstance*> Found;
    for (int i = 0; i < instances.Count(); i++)
      if (At(i)->pUnit == &Unit(n))
        Found.push_back(At(i));
    return Found;
  }
  WirelessDeviceDrawingInstance* At(int i) {
    return static_cast<WirelessDeviceDrawingInstance*>(instances[static_cast<unsigned>(i)]);
  }

  PanelInfo panel;
  WirelessExpander expander;
  std::unique_ptr<WirelessDevice> devices[48];
  ADataList instances;
  WirelessDeviceDrawingInstance* pExpanderInstance{nullptr};
  int nCreated{0};
  int nRemoved{0};
  bool bRefuseCreate{false};

private:
  WirelessDeviceDrawingInstance* Add(WirelessUnit* pUnit, bool bPrimary) {
    auto* pInstance = new WirelessDeviceDrawingInstance(pUnit, bPrimary);
    instances.Append(pInstance);
    return pInstance;
  }
};

class NetworkLayoutTest : public testing::Test {
protected:
  void SetUp() override { EnsureInstanceWorld(); }
};

constexpr double Near = 1e-6;

void ExpectTarget(const WirelessDeviceDrawingInstance* pInstance, double r, double az, double el) {
  ASSERT_NE(pInstance, nullptr);
  EXPECT_NEAR(pInstance->networkTarget.x, r, 1e-3);
  EXPECT_NEAR(pInstance->networkTarget.y, az, 1e-3);
  EXPECT_NEAR(pInstance->networkTarget.z, el, 1e-3);
}

TEST_F(NetworkLayoutTest, DirectUnitsStandOnTheFirstRing) {
  struct Case {
    int nUnits;
    int nArea;
    double dRing;
  } const aCases[] = {
      {3, 200, 60.0},                  // radius 200/2 - 40 wins over 3 x 40 / 2 pi
      {20, 100, 20 * 40 / (2 * M_PI)}, // the ring grows so neighbours stand 40 apart
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.nUnits);
    TestNetwork Net;
    for (int n = 1; n <= c.nUnits; n++)
      Net.Learn(n);
    NetworkLayout Layout(&Net);
    Layout.Layout(wxRect(0, 0, c.nArea, c.nArea), 40, false);
    EXPECT_EQ(Layout.nMaxHops, 1u);
    EXPECT_NEAR(Layout.radius, c.nArea * 0.5 - 40, Near);
    EXPECT_EQ(Net.nCreated, 0);
    for (int n = 1; n <= c.nUnits; n++) {
      SCOPED_TRACE(n);
      ExpectTarget(Net.Primary(n), c.dRing, (n - 1) * 360.0 / c.nUnits, 0.0);
      EXPECT_EQ(Net.Primary(n)->pParent, Net.pExpanderInstance);
    }
    // The expander keeps the target it was created with: the centre.
    ExpectTarget(Net.pExpanderInstance, 0, 0, 0);
  }
}

TEST_F(NetworkLayoutTest, UnitsBehindARepeaterFanOutAroundIt) {
  // Area 400 at spacing 40: radius 160, two hop levels, first ring 80, second ring 160,
  // neighbours 40 x 360 / (2 pi 160) degrees apart (twice as far in elevation in 3D).
  const double dStep = 40 * 360 / (2 * M_PI * 160);
  for (bool b3D : {false, true}) {
    SCOPED_TRACE(b3D);
    TestNetwork Net;
    Net.Learn(1);
    for (int n = 2; n <= 4; n++)
      Net.Learn(n, 1);
    NetworkLayout Layout(&Net);
    Layout.Layout(wxRect(10, 10, 400, 400), 40, b3D);
    EXPECT_EQ(Layout.nMaxHops, 2u);
    ExpectTarget(Net.Primary(1), 80, 0, 0);
    for (int n = 2; n <= 4; n++) {
      SCOPED_TRACE(n);
      const double dOffset = (n - 3) * dStep;
      if (b3D)
        ExpectTarget(Net.Primary(n), 160, 0, 2 * dOffset);
      else
        ExpectTarget(Net.Primary(n), 160, dOffset, 0);
      EXPECT_EQ(Net.Primary(n)->pParent, Net.Primary(1));
    }
    EXPECT_EQ(Net.nCreated, 0);
  }
}

TEST_F(NetworkLayoutTest, RepeaterWithItsOwnRepeaterIsShownTwice) {
  // Device 2 reaches the receiver through 1; device 3 reaches it through 2 alone.
  TestNetwork Net;
  Net.Learn(1);
  Net.Learn(2, 1);
  Net.Learn(3, 2);
  NetworkLayout Layout(&Net);
  Layout.Layout(wxRect(0, 0, 400, 400), 40, false);

  ASSERT_EQ(Net.nCreated, 1);
  const auto Twos = Net.InstancesOf(2);
  ASSERT_EQ(Twos.size(), 2u);
  WirelessDeviceDrawingInstance* pExtra = Twos[0]->bPrimary ? Twos[1] : Twos[0];
  EXPECT_FALSE(pExtra->bPrimary);
  // The extra appearance stands on the first ring below the expander, with 3 around it;
  // the primary one stands on the second ring below 1.
  EXPECT_EQ(pExtra->pParent, Net.pExpanderInstance);
  EXPECT_NEAR(pExtra->networkTarget.x, 80, Near);
  EXPECT_EQ(Net.Primary(3)->pParent, pExtra);
  EXPECT_EQ(Net.Primary(2)->pParent, Net.Primary(1));
  EXPECT_NEAR(Net.Primary(2)->networkTarget.x, 160, Near);
  // It split off from the primary appearance instead of flying in from the origin.
  EXPECT_NEAR(pExtra->networkPos.x, Net.Primary(2)->networkTarget.x, Near);
  EXPECT_NEAR(pExtra->networkPos.y, Net.Primary(2)->networkTarget.y, Near);

  // The next layout keeps the same picture with the same instances.
  Layout.Layout(wxRect(0, 0, 400, 400), 40, false);
  EXPECT_EQ(Net.nCreated, 1);
  EXPECT_EQ(Net.InstancesOf(2), Twos);

  // Once 3 goes direct, the extra appearance goes and nothing points at it any more.
  Net.Learn(3);
  Layout.Layout(wxRect(0, 0, 400, 400), 40, false);
  EXPECT_EQ(Net.nRemoved, 1);
  EXPECT_EQ(Net.InstancesOf(2).size(), 1u);
  EXPECT_EQ(Net.Primary(3)->pParent, Net.pExpanderInstance);
  for (int i = 0; i < Net.instances.Count(); i++) {
    if (Net.At(i)->pParent != nullptr) {
      EXPECT_GE(Net.instances.Find(Net.At(i)->pParent), 0);
    }
  }
}

TEST_F(NetworkLayoutTest, WithoutActiveUnitsEveryExtraInstanceGoes) {
  TestNetwork Net;
  Net.Learn(1);
  Net.Learn(2, 1);
  Net.Learn(3, 2);
  NetworkLayout Layout(&Net);
  Layout.Layout(wxRect(0, 0, 400, 400), 40, false);
  ASSERT_EQ(Net.instances.Count(), 34);
  const AVector3 Before = Net.Primary(1)->networkTarget;
  for (int n = 1; n <= 3; n++)
    Net.Forget(n);
  testing::internal::CaptureStderr();
  Layout.Layout(wxRect(0, 0, 400, 400), 40, false);
  const std::string sLog = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Layout.nMaxHops, 0u);
  EXPECT_EQ(Net.instances.Count(), 33);
  // Primary instances stay with their old targets, and nobody complains about them.
  EXPECT_NEAR(Net.Primary(1)->networkTarget.x, Before.x, Near);
  EXPECT_EQ(sLog.find("NOT in fanout"), std::string::npos) << sLog;
}

TEST_F(NetworkLayoutTest, KeyfobKeepsItsOneAppearance) {
  // Keyfobs have no primary instance: the layout makes one and keeps it, so its hover and
  // open panel survive the layouts that every status record triggers.
  TestNetwork Net(true);
  Net.Learn(1);
  Net.Unit(49).AddStatus(KeyfobRecord(&Net.panel, 49, 5));
  NetworkLayout Layout(&Net);
  Layout.Layout(wxRect(0, 0, 200, 200), 40, false);
  ASSERT_EQ(Net.nCreated, 1);
  const auto Fobs = Net.InstancesOf(49);
  ASSERT_EQ(Fobs.size(), 1u);
  EXPECT_FALSE(Fobs[0]->bPrimary);
  ExpectTarget(Fobs[0], 60, 180, 0);
  Fobs[0]->SetOpen(true);
  ASSERT_TRUE(Fobs[0]->bOpen);

  Layout.Layout(wxRect(0, 0, 200, 200), 40, false);
  EXPECT_EQ(Net.nCreated, 1);
  EXPECT_EQ(Net.nRemoved, 0);
  ASSERT_EQ(Net.InstancesOf(49), Fobs);
  EXPECT_TRUE(Fobs[0]->bOpen);

  // A keyfob whose timer has stopped is no longer shown.
  Net.Unit(49).AddStatus(KeyfobRecord(&Net.panel, 49, 0));
  Layout.Layout(wxRect(0, 0, 200, 200), 40, false);
  EXPECT_TRUE(Net.InstancesOf(49).empty());
}

TEST_F(NetworkLayoutTest, ThirdRingIsPlacedBelowTheSecondRepeater) {
  // 3 reaches the receiver through 2 and then 1: radius 160 over three hop levels.
  TestNetwork Net;
  Net.Learn(1);
  Net.Learn(2, 1);
  Net.Learn(3, 2, 1);
  NetworkLayout Layout(&Net);
  Layout.Layout(wxRect(0, 0, 400, 400), 40, false);
  EXPECT_EQ(Layout.nMaxHops, 3u);
  const double dRing = 160.0 / 3;
  ExpectTarget(Net.Primary(1), dRing, 0, 0);
  ExpectTarget(Net.Primary(2), 2 * dRing, 0, 0);
  ExpectTarget(Net.Primary(3), 3 * dRing, 0, 0);
  EXPECT_EQ(Net.Primary(3)->pParent, Net.Primary(2));
  EXPECT_EQ(Net.nCreated, 0);
}

TEST_F(NetworkLayoutTest, CloseNeighboursArePushedOutward) {
  struct Case {
    unsigned nSpacing;
    double dRadius; // of the unit behind the repeater
  } const aCases[] = {
      {40, 68.0}, // 30 from its repeater: pushed out by (40 - 2) - 30
      {1, 99.0},  // a spacing below 2 keeps nothing apart (no wrap-round of the margin)
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.nSpacing);
    TestNetwork Net;
    Net.Learn(1);
    Net.Learn(2, 1);
    NetworkLayout Layout(&Net);
    Layout.Layout(wxRect(0, 0, 200, 200), c.nSpacing, false);
    EXPECT_NEAR(Net.Primary(2)->networkTarget.x, c.dRadius, Near);
    EXPECT_NEAR(Net.Primary(2)->networkTarget.y, 0.0, Near);
  }
}

TEST_F(NetworkLayoutTest, FailedCreationLeavesThatBranchOut) {
  TestNetwork Net;
  Net.Learn(1);
  Net.Learn(2, 1);
  Net.Learn(3, 2);
  Net.bRefuseCreate = true;
  NetworkLayout Layout(&Net);
  const AVector3 Before = Net.Primary(3)->networkTarget;
  testing::internal::CaptureStderr();
  Layout.Layout(wxRect(0, 0, 400, 400), 40, false);
  const std::string sLog = testing::internal::GetCapturedStderr();
  EXPECT_NE(sLog.find("Failed to find instance for device 2!\n"), std::string::npos) << sLog;
  EXPECT_NE(sLog.find("of device 3 NOT in fanout!\n"), std::string::npos) << sLog;
  EXPECT_NEAR(Net.Primary(3)->networkTarget.x, Before.x, Near);
  // The rest of the picture is placed.
  EXPECT_EQ(Net.Primary(2)->pParent, Net.Primary(1));
}

TEST_F(NetworkLayoutTest, FanAngles) {
  TestNetwork Net;
  NetworkLayout Layout(&Net);
  Layout.nSpacing = 40;
  struct Case {
    bool bFan;
    int n;
    double r;
    bool bDoubled;
    double dStep, dStart;
  } const aCases[] = {
      {false, 3, 60, false, 120, 0}, // the first ring is a full circle
      {false, 4, 60, true, 90, 0},   // doubling is for fans only
      {true, 1, 160, false, 0, 0},   // one child stands on its parent's line
      {true, 3, 160, false, 40 * 360 / (2 * M_PI * 160), 40 * 360 / (2 * M_PI * 160)},
      {true, 3, 160, true, 80 * 360 / (2 * M_PI * 160), 80 * 360 / (2 * M_PI * 160)},
      {true, 3, 0, false, 0, 0}, // a ring of no radius: no infinite angles
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.bFan << " " << c.n << " " << c.r << " " << c.bDoubled);
    double dStep = -1, dStart = -1;
    Layout.GetFanAngles(c.bFan, c.n, c.r, c.bDoubled, dStep, dStart);
    EXPECT_NEAR(dStep, c.dStep, Near);
    EXPECT_NEAR(dStart, c.dStart, Near);
  }
}

// The main window runs the fan-out again only when its input reads differently from that of a
// run that changed nothing: every change that moves the picture must show in the input.
TEST_F(NetworkLayoutTest, EveryChangeThatMovesThePictureShowsInItsInput) {
  typedef void (*Change)(TestNetwork&, wxRect&, unsigned&, bool&);
  struct Case {
    const char* pszName;
    Change pChange;
  };
  const Case Cases[] = {
      {"a unit learnt", [](TestNetwork& Net, wxRect&, unsigned&, bool&) { Net.Learn(5); }},
      {"a unit forgotten", [](TestNetwork& Net, wxRect&, unsigned&, bool&) { Net.Forget(4); }},
      {"a route through another repeater",
       [](TestNetwork& Net, wxRect&, unsigned&, bool&) { Net.Learn(3, 2); }},
      {"a second hop", [](TestNetwork& Net, wxRect&, unsigned&, bool&) { Net.Learn(3, 4, 2); }},
      {"another first of two hops",
       [](TestNetwork& Net, wxRect&, unsigned&, bool&) { Net.Learn(6, 4, 1); }},
      {"a keyfob active", [](TestNetwork& Net, wxRect&, unsigned&,
                             bool&) { Net.Unit(50).AddStatus(KeyfobRecord(&Net.panel, 50, 9)); }},
      {"the area", [](TestNetwork&, wxRect& Area, unsigned&, bool&) { Area.width -= 100; }},
      {"the spacing", [](TestNetwork&, wxRect&, unsigned& nSpacing, bool&) { nSpacing = 60; }},
      {"depth", [](TestNetwork&, wxRect&, unsigned&, bool& b3D) { b3D = true; }},
      {"a target moved",
       [](TestNetwork& Net, wxRect&, unsigned&, bool&) { Net.Primary(3)->networkTarget.y += 20; }},
      {"a parent lost",
       [](TestNetwork& Net, wxRect&, unsigned&, bool&) { Net.Primary(3)->pParent = nullptr; }},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.pszName);
    TestNetwork Net(true);
    Net.Learn(1);
    Net.Learn(2);
    Net.Learn(3, 1);
    Net.Learn(4, 1);
    Net.Learn(6, 3, 1);
    Net.Unit(50).AddStatus(KeyfobRecord(&Net.panel, 50, 0));
    wxRect Area(0, 0, 400, 400);
    unsigned nSpacing = 40;
    bool b3D = false;
    NetworkLayout Layout(&Net);
    Layout.Layout(Area, nSpacing, b3D);
    NetworkLayout::Input Settled, Again;
    Layout.ReadInput(Area, nSpacing, b3D, Settled);
    // A run on the input it left leaves it alone.
    Layout.Layout(Area, nSpacing, b3D);
    Layout.ReadInput(Area, nSpacing, b3D, Again);
    ASSERT_TRUE(Again == Settled);

    c.pChange(Net, Area, nSpacing, b3D);
    NetworkLayout::Input Changed, After;
    Layout.ReadInput(Area, nSpacing, b3D, Changed);
    EXPECT_TRUE(Changed != Settled);
    // The change mattered: the run moves something.
    Layout.Layout(Area, nSpacing, b3D);
    Layout.ReadInput(Area, nSpacing, b3D, After);
    EXPECT_TRUE(After != Changed || Layout.radius != 160.0);
  }
}

} // namespace
