#include "comms/LinkMatrix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "comms/UnitStatus.h"

namespace {

// Bit n-1 for each device n.
uint32_t Devices(std::initializer_list<uint32_t> Numbers) {
  uint32_t nMask = 0;
  for (uint32_t n : Numbers)
    nMask |= 1u << (n - 1);
  return nMask;
}

// A learnt device record with its repeaters (0 = none) and its three signal bytes.
UnitStatus Device(uint8_t nIndex, uint8_t nFirst = 0, uint8_t nSecond = 0, int8_t s0 = 0,
                  int8_t s1 = 0, int8_t s2 = 0) {
  uint8_t aPayload[UnitStatus::DevicePayloadLength] = {};
  aPayload[0] = nIndex;
  aPayload[1] = 0x21;
  aPayload[2] = 0x01;
  aPayload[3] = 0x02;
  aPayload[4] = nIndex;
  aPayload[7] = nFirst;
  aPayload[8] = nSecond;
  aPayload[9] = static_cast<uint8_t>(s0);
  aPayload[10] = static_cast<uint8_t>(s1);
  aPayload[11] = static_cast<uint8_t>(s2);
  aPayload[12] = UnitStatus::FullPollTimer;
  return UnitStatus(UnitStatus::KindDevice, nullptr, ADateTime(), aPayload, sizeof(aPayload));
}

UnitStatus NotLearnt(uint8_t nIndex) {
  uint8_t aPayload[UnitStatus::DevicePayloadLength];
  memcpy(aPayload, UnitStatus::DefaultDevicePayload(), sizeof(aPayload));
  aPayload[0] = nIndex;
  return UnitStatus(UnitStatus::KindDevice, nullptr, ADateTime(), aPayload, sizeof(aPayload));
}

// A system record; with bReport it carries the neighbour report (node, mask).
UnitStatus System(bool bReport, uint8_t nNode = 0, uint32_t nMask = 0) {
  uint8_t aPayload[UnitStatus::SystemPayloadLength] = {};
  aPayload[1] = bReport ? LinkMatrix::NetworkInfoFlag | 0x02 : 0x02;
  aPayload[12] = nNode;
  aPayload[13] = static_cast<uint8_t>(nMask >> 24);
  aPayload[14] = static_cast<uint8_t>(nMask >> 16);
  aPayload[15] = static_cast<uint8_t>(nMask >> 8);
  aPayload[16] = static_cast<uint8_t>(nMask);
  return UnitStatus(UnitStatus::KindSystem, nullptr, ADateTime(), aPayload, sizeof(aPayload));
}

void Feed(LinkMatrix& Matrix, std::initializer_list<UnitStatus> Records) {
  for (const UnitStatus& Status : Records)
    Matrix.UpdateFromStatus(Status);
}

TEST(LinkMatrix, NewMatrixIsEmptyAndUnchanged) {
  LinkMatrix Matrix;
  EXPECT_EQ(Matrix.nNodes, 0u);
  EXPECT_EQ(Matrix.nLinkQuality, 100u);
  EXPECT_FALSE(Matrix.bChanged);
  EXPECT_FALSE(Matrix.HasCells());
  EXPECT_EQ(Matrix.MaxPathCount(), 0u);
}

TEST(LinkMatrix, QualityCountsTwoReportsPerPresentDevice) {
  LinkMatrix Matrix;
  Feed(Matrix, {Device(4)});
  EXPECT_EQ(Matrix.nNodes, 1u);
  EXPECT_EQ(Matrix.nLinkQuality, 0u);
  EXPECT_TRUE(Matrix.bChanged);

  // Each row: one record, then the quality and whether anything derived changed.
  struct Step {
    const char* pszWhat;
    UnitStatus Status;
    uint32_t nQuality;
    bool bChanged;
  } const aSteps[] = {
      {"first report", System(true, 4, Devices({1})), 50, true},
      {"second report", System(true, 4, Devices({1})), 100, true},
      {"third report, same mask", System(true, 4, Devices({1})), 100, false},
      {"a report for a device that is not present", System(true, 9, Devices({4})), 100, false},
      {"a second present device", Device(9), 75, true},
      {"node 0 is no device", System(true, 0, ~0u), 75, false},
      {"node 33 is out of range", System(true, 33, ~0u), 75, false},
  };
  for (const Step& s : aSteps) {
    SCOPED_TRACE(s.pszWhat);
    Matrix.bChanged = false;
    Matrix.UpdateFromStatus(s.Status);
    EXPECT_EQ(Matrix.nLinkQuality, s.nQuality);
    EXPECT_EQ(Matrix.bChanged, s.bChanged);
  }
  EXPECT_EQ(Matrix.GetSeenCount(4), 2u);
  EXPECT_EQ(Matrix.GetSeenCount(9), 1u);
  EXPECT_EQ(Matrix.GetNeighbourMask(4), Devices({1}));

  // A changed mask is still taken once the count has stopped at 2.
  Matrix.UpdateFromStatus(System(true, 4, Devices({9})));
  EXPECT_EQ(Matrix.GetNeighbourMask(4), Devices({9}));
  EXPECT_EQ(Matrix.GetSeenCount(4), 2u);
}

TEST(LinkMatrix, QualityOfThreeDevicesSeenTwiceOnceAndNever) {
  LinkMatrix Matrix;
  Feed(Matrix, {Device(1), Device(2), Device(3), System(true, 1, 0), System(true, 1, 0),
                System(true, 2, 0)});
  EXPECT_EQ(Matrix.nNodes, 3u);
  EXPECT_EQ(Matrix.nLinkQuality, 50u); // 3 x 100 / 6
}

TEST(LinkMatrix, PathsRunThroughDistinctDirectDevices) {
  // Devices 7 and 9 reach the panel directly; 3 and 5 through one repeater.  5 hears 3 and
  // 7; 3 hears 9.  Worked by hand from the counting rule.
  LinkMatrix Matrix;
  Feed(Matrix, {Device(7), Device(9), Device(3, 9), Device(5, 7), System(true, 5, Devices({3, 7})),
                System(true, 3, Devices({9}))});
  struct Row {
    uint32_t nDevice, nHop, nPaths, nReach;
  } const aRows[] = {
      {5, 2, 2, Devices({7, 9})}, // direct through 7, and through 3 onto 9
      {3, 2, 2, Devices({7, 9})}, // through 5 onto 7 (the lowest direct neighbour of 5), and 9
      {7, 1, 0, 0},               // its only neighbour 5 has no other direct device
      {9, 1, 0, 0},               // likewise through 3
      {1, 0, 0, 0},               // never seen
  };
  for (const Row& r : aRows) {
    SCOPED_TRACE(r.nDevice);
    EXPECT_EQ(Matrix.GetHopLevel(r.nDevice), r.nHop);
    EXPECT_EQ(Matrix.GetPathCount(r.nDevice), r.nPaths);
    EXPECT_EQ(Matrix.GetReachSet(r.nDevice), r.nReach);
  }
  EXPECT_EQ(Matrix.MaxPathCount(), 2u);
  EXPECT_EQ(Matrix.nNodes, 4u);

  // When 3 hears only 7 as well, both of 5's routes end on 7: one path.
  Matrix.UpdateFromStatus(System(true, 3, Devices({7})));
  EXPECT_EQ(Matrix.GetPathCount(5), 1u);
  EXPECT_EQ(Matrix.GetReachSet(5), Devices({7}));

  // A device at hop level 3 is a neighbour but its route does not count.
  Matrix.UpdateFromStatus(Device(3, 9, 7));
  EXPECT_EQ(Matrix.GetHopLevel(3), 3u);
  EXPECT_EQ(Matrix.GetPathCount(5), 1u);
  EXPECT_TRUE(Matrix.IsLinked(5, 3));
  EXPECT_FALSE(Matrix.IsGoodLink(5, 3));
  EXPECT_TRUE(Matrix.IsGoodLink(3, 5));
}

TEST(LinkMatrix, UnlearntDeviceLeavesEveryMask) {
  LinkMatrix Matrix;
  Feed(Matrix, {Device(1), Device(2, 1), Device(3, 1), System(true, 2, Devices({1, 3})),
                System(true, 3, Devices({2}))});
  ASSERT_EQ(Matrix.GetPathCount(2), 1u);
  Matrix.bChanged = false;
  Matrix.UpdateFromStatus(NotLearnt(1));
  EXPECT_FALSE(Matrix.IsPresent(1));
  EXPECT_EQ(Matrix.GetHopLevel(1), 0u);
  EXPECT_EQ(Matrix.GetNeighbourMask(2), Devices({3}));
  EXPECT_EQ(Matrix.GetNeighbourMask(3), Devices({2}));
  EXPECT_EQ(Matrix.GetPathCount(2), 0u);
  EXPECT_EQ(Matrix.nNodes, 2u);
  EXPECT_TRUE(Matrix.bChanged);

  // A slot that was never used leaves everything as it is.
  Matrix.bChanged = false;
  Matrix.UpdateFromStatus(NotLearnt(20));
  EXPECT_FALSE(Matrix.bChanged);
}

TEST(LinkMatrix, RecordsThatChangeNothing) {
  LinkMatrix Matrix;
  Matrix.EnableCells(true);
  Feed(Matrix, {Device(1)});
  Matrix.bChanged = false;

  UnitStatus Keyfob;
  uint8_t aFob[UnitStatus::KeyfobPayloadLength] = {49, 0x70, 0, 0, 1};
  Keyfob.InitKeyfob(nullptr, ADateTime(), aFob);
  Feed(Matrix, {Device(0), Device(33), Device(200), Keyfob, UnitStatus()});
  EXPECT_FALSE(Matrix.bChanged);
  EXPECT_EQ(Matrix.nPresentMask, Devices({1}));
  for (uint32_t a = 0; a < LinkMatrix::CellNodes; a++)
    for (uint32_t b = 0; b < LinkMatrix::CellNodes; b++)
      EXPECT_EQ(Matrix.GetCell(a, b)->nCount, a == 1 && b == 0 ? 1u : 0u) << a << " " << b;
}

TEST(LinkMatrix, NumbersOutsideTheNetworkAreRefused) {
  LinkMatrix Matrix;
  Feed(Matrix, {Device(1), Device(32, 1), System(true, 32, Devices({1}))});
  struct Case {
    uint32_t a, b;
    bool bLinked;
  } const aLinks[] = {
      {32, 1, true}, {1, 32, true},  {1, 2, false},  {0, 1, false},
      {1, 0, false}, {33, 1, false}, {1, 33, false}, {0xFFFFFFFFu, 1, false},
  };
  for (const Case& c : aLinks) {
    SCOPED_TRACE(testing::Message() << c.a << "-" << c.b);
    EXPECT_EQ(Matrix.IsLinked(c.a, c.b), c.bLinked);
    EXPECT_EQ(Matrix.IsGoodLink(c.a, c.b), c.bLinked);
  }
  // Counted from 0: 31 and 0 are devices 32 and 1; 32 and beyond are nothing.
  EXPECT_TRUE(Matrix.AreNeighbours(31, 0));
  EXPECT_FALSE(Matrix.AreNeighbours(32, 0));
  EXPECT_FALSE(Matrix.AreNeighbours(0, 32));
  EXPECT_FALSE(Matrix.AreNeighbours(1000, 1000));
  EXPECT_EQ(Matrix.GetHopLevel(33), 0u);
  EXPECT_EQ(Matrix.GetPathCount(0), 0u);
}

TEST(LinkMatrix, SystemRecordWithoutReportResetsButKeepsSignals) {
  LinkMatrix Matrix;
  Matrix.EnableCells(true);
  Feed(Matrix, {Device(2, 0, 0, 0, 0, 20), System(true, 2, Devices({1}))});
  Matrix.bChanged = false;

  Matrix.UpdateFromStatus(System(false));
  EXPECT_EQ(Matrix.nNodes, 0u);
  EXPECT_EQ(Matrix.nPresentMask, 0u);
  EXPECT_EQ(Matrix.GetSeenCount(2), 0u);
  EXPECT_EQ(Matrix.nLinkQuality, 100u);
  EXPECT_TRUE(Matrix.bChanged);
  double dLevel = 0;
  EXPECT_TRUE(Matrix.GetLinkSignal(2, 0, &dLevel));
  EXPECT_DOUBLE_EQ(dLevel, -64.0);

  // The owner's reset with clearing empties them.
  Matrix.Reset(true);
  EXPECT_FALSE(Matrix.GetLinkSignal(2, 0, &dLevel));
  EXPECT_DOUBLE_EQ(dLevel, -120.0);
}

TEST(LinkMatrix, RoutesFeedTheCellsOfTheirHops) {
  LinkMatrix Matrix;
  // Without cells nothing is kept.
  Feed(Matrix, {Device(5, 0, 0, 1, 2, 3)});
  EXPECT_FALSE(Matrix.GetLinkSignal(5, 0));

  Matrix.EnableCells(true);
  struct Case {
    const char* pszRoute;
    UnitStatus Status;
    // Link, expected sample, for each link the record feeds.
    struct Hop {
      uint32_t a, b;
      int8_t s;
    } aHops[3];
    int nHops;
  } const aCases[] = {
      {"direct", Device(5, 0, 0, 10, 20, 30), {{5, 0, 30}}, 1},
      {"one repeater", Device(6, 4, 0, 10, 20, 30), {{4, 0, 30}, {6, 4, 10}}, 2},
      {"two repeaters", Device(7, 2, 3, 10, 20, 30), {{3, 0, 30}, {2, 3, 20}, {7, 2, 10}}, 3},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszRoute);
    Matrix.Reset(true);
    Matrix.UpdateFromStatus(c.Status);
    uint32_t nTotal = 0;
    for (uint32_t a = 0; a < LinkMatrix::CellNodes; a++)
      for (uint32_t b = 0; b < LinkMatrix::CellNodes; b++)
        nTotal += Matrix.GetCell(a, b)->nCount;
    EXPECT_EQ(nTotal, uint32_t(c.nHops));
    for (int h = 0; h < c.nHops; h++) {
      double dLevel = 0;
      EXPECT_TRUE(Matrix.GetLinkSignal(c.aHops[h].a, c.aHops[h].b, &dLevel));
      EXPECT_DOUBLE_EQ(dLevel, c.aHops[h].s * 0.5 - 74.0);
    }
  }

  // Repeater numbers from the radio beyond node 32 feed nothing and touch no memory.
  Matrix.Reset(true);
  Matrix.UpdateFromStatus(Device(8, 40, 255, 1, 2, 3));
  EXPECT_EQ(Matrix.GetCell(8, 40), nullptr);
  EXPECT_EQ(Matrix.GetHopLevel(8), 3u);
}

TEST(LinkMatrix, SignalAveragesTheLastEightSamples) {
  LinkMatrix Matrix;
  Matrix.AddSample(1, 0, 5); // no cells yet: ignored
  Matrix.EnableCells(true);
  EXPECT_FALSE(Matrix.GetLinkSignal(1, 0));
  for (int8_t s = 1; s <= 10; s++)
    Matrix.AddSample(1, 0, s);
  // The last eight are 3 to 10: sum 52, mean 6.5.
  EXPECT_EQ(Matrix.GetCell(1, 0)->nSum, 52);
  EXPECT_DOUBLE_EQ(Matrix.GetLinkDbm(1, 0), 6.5 * 0.5 - 74.0);
  // Signed bytes: below -74 dBm.
  for (int i = 0; i < 8; i++)
    Matrix.AddSample(2, 0, -20);
  EXPECT_DOUBLE_EQ(Matrix.GetLinkDbm(2, 0), -84.0);

  Matrix.AddSample(33, 0, 5);
  Matrix.AddSample(0, 33, 5);
  EXPECT_FALSE(Matrix.GetLinkSignal(33, 0));
  EXPECT_DOUBLE_EQ(Matrix.GetLinkDbm(0, 33), -120.0);

  // Enabling again keeps the samples; disabling frees them.
  Matrix.EnableCells(true);
  EXPECT_TRUE(Matrix.GetLinkSignal(1, 0));
  Matrix.EnableCells(false);
  EXPECT_FALSE(Matrix.HasCells());
  EXPECT_FALSE(Matrix.GetLinkSignal(1, 0));
}

} // namespace
