/*
 * Checks the run-time type ids of the message classes and the type tests built on them. The ids
 * must exist before a test body runs, differ from one another and survive a repeated
 * InitMessageTypeIds. IsType and NodeCast are then tried on messages seen only through their base
 * class, as a receiver would hold them.
 */
#include "toolkit/Messages.h"

#include <gtest/gtest.h>

#include <set>

TEST(Messages, TypeIdsAreTakenBeforeMainAndDistinct) {
  const int32_t aIds[] = {AMessageType::nTypeId, AWirelessDeviceMessageType::nTypeId,
                          AExpanderSelectorMessageType::nTypeId,
                          AWirelessDeviceControlMessageType::nTypeId};
  // Seeded with the root class's id, so a message class sharing that id fails as a duplicate too.
  std::set<int32_t> Seen{ANodeType::nTypeId};
  for (int32_t nId : aIds) {
    EXPECT_GE(nId, 0);
    EXPECT_TRUE(Seen.insert(nId).second) << "id " << nId << " handed out twice";
  }
  // Taken in one run, in class order.
  EXPECT_EQ(aIds[1], aIds[0] + 1);
  EXPECT_EQ(aIds[2], aIds[0] + 2);
  EXPECT_EQ(aIds[3], aIds[0] + 3);

  // A second call hands out nothing new.
  InitMessageTypeIds();
  // aIds holds copies made before the call, so renumbering would show up here as a difference.
  EXPECT_EQ(AMessageType::nTypeId, aIds[0]);
  EXPECT_EQ(AWirelessDeviceControlMessageType::nTypeId, aIds[3]);
}

TEST(Messages, IsTypeAnswersForTheClassAndEveryClassAboveIt) {
  const AMessageType Plain(5);
  const AWirelessDeviceMessageType Device(14, 3);
  const AExpanderSelectorMessageType Selector(9, 15);
  const AWirelessDeviceControlMessageType Control(17, 2, 1);

  const int32_t nNode = ANodeType::nTypeId, nMsg = AMessageType::nTypeId,
                nDev = AWirelessDeviceMessageType::nTypeId,
                nSel = AExpanderSelectorMessageType::nTypeId,
                nCtl = AWirelessDeviceControlMessageType::nTypeId;
  // Control messages are siblings of device messages, not a subclass, so the control row expects
  // false for nDev.
  struct Case {
    const char* pszName;
    const AMessageType& Message;
    int32_t nOwnType;
    bool bNode, bMsg, bDev, bSel, bCtl;
  } const aCases[] = {
      {"plain", Plain, nMsg, true, true, false, false, false},
      {"device", Device, nDev, true, true, true, false, false},
      {"selector", Selector, nSel, true, true, false, true, false},
      {"control", Control, nCtl, true, true, false, false, true},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    EXPECT_EQ(c.Message.GetType(), c.nOwnType);
    EXPECT_EQ(c.Message.IsType(nNode), c.bNode);
    EXPECT_EQ(c.Message.IsType(nMsg), c.bMsg);
    EXPECT_EQ(c.Message.IsType(nDev), c.bDev);
    EXPECT_EQ(c.Message.IsType(nSel), c.bSel);
    EXPECT_EQ(c.Message.IsType(nCtl), c.bCtl);
  }
}

TEST(Messages, ReceiverReadsSubclassFieldsThroughTheTypeTest) {
  const AWirelessDeviceControlMessageType Control(18, 6, 2);
  const AMessageType& Received = Control;
  EXPECT_EQ(Received.nId, 18);
  const auto* pControl = NodeCast<AWirelessDeviceControlMessageType>(&Received);
  // ASSERT leaves the test on null, so the dereferences below are not reached.
  ASSERT_NE(pControl, nullptr);
  EXPECT_EQ(pControl->nControl, 6);
  EXPECT_EQ(pControl->nValue, 2);
  EXPECT_EQ(NodeCast<AExpanderSelectorMessageType>(&Received), nullptr);
}
