// Decoding status records through the shipped device type table.
#include "comms/UnitStatus.h"

#include <gtest/gtest.h>

#include <cstring>

#include "comms/DeviceTypeTable.h"
#include "comms/PanelInfo.h"
#include "tests/comms/CommsTestSupport.h"

namespace {

// Builds a device record from the default payload, replacing only the slot (byte 0), the type
// (byte 1) and the three serial bytes, highest first: 0x0004D2 is 1234. The tests then set single
// bytes through payload at the same offsets. Without a pInfo the record has no panel, which is
// enough for decoding; the label and output tests pass one.
UnitStatus Device(uint8_t nType, const PanelInfo* pInfo = nullptr) {
  uint8_t a[UnitStatus::DevicePayloadLength];
  std::memcpy(a, UnitStatus::DefaultDevicePayload(), sizeof(a));
  a[0] = 3;
  a[1] = nType;
  a[2] = 0x00;
  a[3] = 0x04;
  a[4] = 0xD2; // serial 1234
  return UnitStatus(UnitStatus::KindDevice, pInfo, ADateTime(), a, sizeof(a));
}

// Slot 50 and serial 0x021ABC, which is 137916; the Labels test expects both numbers in its texts.
UnitStatus Keyfob(uint8_t nType, const PanelInfo* pInfo = nullptr) {
  const uint8_t a[UnitStatus::KeyfobPayloadLength] = {50, nType, 0x02, 0x1A, 0xBC, 0, 0, 0, 30};
  return UnitStatus(UnitStatus::KindKeyfob, pInfo, ADateTime(), a, sizeof(a));
}

UnitStatus System(const PanelInfo* pInfo = nullptr) {
  return UnitStatus(UnitStatus::KindSystem, pInfo, ADateTime(), UnitStatus::DefaultSystemPayload(),
                    UnitStatus::SystemPayloadLength);
}

// The device type table is loaded once for the suite and shared by its tests, so a type that one
// test adds is still there for the tests after it.
class UnitStatusDecodeTest : public testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(commstest::LoadShippedDeviceTypes()); }
};

TEST_F(UnitStatusDecodeTest, EveryItemKind) {
  // Selects both the payload byte that a row fills and the decoder that reads it.
  enum List { DataList, StatusList, ModeList };
  struct Case {
    const char* pszKind;
    uint8_t nType;
    List list;
    uint8_t nByte;
    uint32_t nItem;
    bool bOk;
    const char* pszText;
    // The value is the field shifted down to bit 0 and cut to its width: type 0x30 with data byte
    // 0x04 has item 1 in bits 1 and 2, so the value is 2 and the width 2. The item value belongs
    // to the table entry, not to the record: it is 3 for the at-least field, whatever the byte
    // holds.
    uint32_t nValue, nWidth, nItemValue;
    uint8_t nCode;
  } const aCases[] = {
      {"one bit with a code", 0x10, DataList, 0x01, 0, true, "Alarm", 1, 1, 1, DataCodeA},
      {"one bit, off", 0x10, DataList, 0x00, 0, true, "Alarm", 0, 1, 1, DataCodeA},
      {"second bit", 0x12, DataList, 0x02, 1, true, "Microwave Alarm", 1, 1, 1, DataCodeI1},
      {"list label over two bits", 0x30, DataList, 0x04, 1, true, "High", 2, 2, 0, DataCodeNone},
      {"list label past its pieces", 0x42, DataList, 0x03, 0, true, "Fire", 3, 2, 0x1000,
       DataCodeNone},
      {"equality field", 0x42, DataList, 0x02, 0, true, "Hot", 2, 2, 0x1000, DataCodeNone},
      {"at-least field on the same bits", 0x42, DataList, 0x03, 1, true, "Fire", 3, 2, 3,
       DataCodeA},
      {"placeholder", 0x31, DataList, 0xFF, 1, false, "", 0, 0, 0, 0},
      {"value shown in the label", 0x31, DataList, 0x0C, 2, true, "Pulse Count %u", 3, 3, 0,
       DataCodeNone},
      {"beyond the count", 0x10, DataList, 0x01, 1, false, "", 0, 0, 0, 0},
      {"data bits outside the mask", 0x10, DataList, 0xFE, 0, true, "Alarm", 0, 1, 1, DataCodeA},
      {"default status", 0x10, StatusList, 0x08, 3, true, "Device Fault", 1, 1, 1, StatusCodeDF},
      {"own status list", 0x40, StatusList, 0x20, 5, true, "Chamber Dirty", 1, 1, 1, StatusCodeM},
      {"reserved status bit", 0x10, StatusList, 0x04, 2, false, "", 0, 0, 0, 0},
      {"default mode", 0x10, ModeList, 0x06, 0, true, "Awake", 2, 2, 0, ModeCodeM},
      {"mode high bits ignored", 0x10, ModeList, 0xF3, 0, true, "Auto Mode", 3, 2, 0, ModeCodeM},
      {"walk test", 0x10, ModeList, 0x08, 2, true, "Walktest", 1, 1, 1, ModeCodeW},
      {"sounder output", 0x50, ModeList, 0x04, 1, true, "Siren", 1, 1, 1, ModeCodeI1},
      {"fixed bits have no label", 0x51, ModeList, 0x00, 3, false, "", 0, 0, 0, 0},
      {"unlearnt type", 0xFF, DataList, 0x01, 0, false, "", 0, 0, 0, 0},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszKind);
    UnitStatus Status = Device(c.nType);
    // Byte 14 holds the data bits, byte 13 the status bits and byte 6 the mode.
    Status.payload[c.list == DataList ? 14 : c.list == StatusList ? 13 : 6] = c.nByte;
    AString Text("untouched");
    // 99 is no value, width or item value that a row expects, so an output the decoder fails to
    // write shows up as a mismatch.
    uint32_t nValue = 99, nWidth = 99, nItemValue = 99;
    uint8_t nCode = 99;
    bool bOk = false;
    switch (c.list) {
    case DataList:
      bOk = Status.DecodeDataItem(c.nItem, &Text, &nValue, &nWidth, &nItemValue, &nCode);
      break;
    case StatusList:
      bOk = Status.GetStatusItem(c.nItem, &Text, &nValue, &nWidth, &nItemValue, &nCode);
      break;
    case ModeList:
      bOk = Status.DecodeModeItem(c.nItem, &Text, &nValue, &nWidth, &nItemValue, &nCode);
      break;
    }
    ASSERT_EQ(bOk, c.bOk);
    // A refused item must leave the text alone. The numbers are not compared here, so the zeros in
    // the refused rows are only filler.
    if (!c.bOk) {
      EXPECT_EQ(Text, "untouched");
      continue;
    }
    EXPECT_EQ(Text, c.pszText);
    EXPECT_EQ(nValue, c.nValue);
    EXPECT_EQ(nWidth, c.nWidth);
    EXPECT_EQ(nItemValue, c.nItemValue);
    EXPECT_EQ(nCode, c.nCode);
  }

  // A mode button shows what it would set; outputs may be left out.
  const UnitStatus Pir = Device(0x10);
  AString Text;
  // The mode byte comes from the caller and not from the record. Mind the order of arguments:
  // GetModeItem takes the mode first and the item second, GetModeItemText the item first.
  EXPECT_TRUE(Pir.GetModeItem(0x03, 0, &Text));
  EXPECT_EQ(Text, "Auto Mode");
  EXPECT_TRUE(Pir.DecodeModeItemValue(0x01, 0, nullptr));
  // Only the low two bits of 0x12 belong to item 0; they give 2, the same choice as 0x06 in the
  // table above.
  EXPECT_TRUE(Pir.GetModeItemText(0, 0x12, &Text));
  EXPECT_EQ(Text, "Awake");
  EXPECT_FALSE(Pir.GetModeItemText(3, 0, &Text));
  // A keyfob's status is its device-status byte, unmasked; it has no data or mode items.
  UnitStatus Fob = Keyfob(0x70);
  Fob.payload[16] = 0x02;
  EXPECT_TRUE(Fob.DecodeStatusItem(1, &Text, nullptr));
  EXPECT_EQ(Text, "Button Stuck");
  EXPECT_FALSE(Fob.DecodeModeItem(0, &Text));
}

// Asks by code instead of by item number: a code is on when an item carrying it is on in the
// record. A code that no item of the type carries, or one out of range, answers false.
TEST_F(UnitStatusDecodeTest, CodeTests) {
  struct Case {
    const char* pszName;
    UnitStatus Status;
    char cList;
    uint32_t nCode;
    bool bWant;
  };
  // The rows below hold copies of these records, so every payload byte has to be set before aCases
  // is built.
  UnitStatus Pir = Device(0x10);
  Pir.payload[13] = 0x02;
  Pir.payload[6] = 0x08;
  UnitStatus Smoke = Device(0x40);
  Smoke.payload[13] = 0x20;
  UnitStatus Dual = Device(0x12);
  // Bits 1 and 2 are set and bit 0 is clear, so the microwave and anti-mask codes are on while the
  // plain alarm code is off.
  Dual.payload[14] = 0x06;
  UnitStatus Fob = Keyfob(0x70);
  Fob.payload[16] = 0x01;
  const Case aCases[] = {
      {"rear tamper", Pir, 's', StatusCodeT, true},
      {"no fault", Pir, 's', StatusCodeDF, false},
      {"no M item at all", Pir, 's', StatusCodeM, false},
      {"status code out of range", Pir, 's', 5, false},
      {"walk test mode", Pir, 'm', ModeCodeW, true},
      {"auto mode off", Pir, 'm', ModeCodeM, true}, // a value field at least 0 is always on
      {"mode code out of range", Pir, 'm', 15, false},
      {"chamber dirty", Smoke, 's', StatusCodeM, true},
      {"microwave", Dual, 'd', DataCodeI1, true},
      {"anti-mask", Dual, 'd', DataCodeSA, true},
      {"no alarm", Dual, 'd', DataCodeA, false},
      {"data code out of range", Dual, 'd', 11, false},
      {"keyfob battery", Fob, 's', StatusCodePF, true},
      {"keyfob has no data", Fob, 'd', DataCodeA, false},
      {"system has no status", System(), 's', StatusCodeT, false},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    const bool bGot = c.cList == 'd'   ? c.Status.HasDataCode(c.nCode)
                      : c.cList == 's' ? c.Status.HasStatusCode(c.nCode)
                                       : c.Status.HasModeCode(c.nCode);
    EXPECT_EQ(bGot, c.bWant);
  }
  UnitStatus Fire = Device(0x42);
  // Both values have a label in item 0, but the alarm code sits on item 1, which needs at least 3:
  // 2 is no alarm, 3 is.
  Fire.payload[14] = 0x02;
  EXPECT_FALSE(Fire.HasAlarmData());
  Fire.payload[14] = 0x03;
  EXPECT_TRUE(Fire.HasAlarmData());
}

TEST_F(UnitStatusDecodeTest, Condition) {
  // Adds a type whose poll time, the number in the fourth brackets, is 0, for the row "poll time
  // 0" below.
  ASSERT_TRUE(DeviceTypeTable::ParseLine(AString("0x15 Z (Alarm:A) () () (0) Never Polled")));
  // The rows fix the precedence: overdue, then alarm, tamper, fault and normal. The timer rows fit
  // a countdown from 40 in which a device is overdue once 40 minus the timer reaches its poll
  // time; with poll time 0 even a timer of 40 is overdue, since 40 - 40 is already 0.
  struct Case {
    const char* pszName;
    uint8_t nType;
    uint8_t nTimer, nStatus, nData;
    uint32_t nWant;
  } const aCases[] = {
      {"just heard", 0x10, 40, 0, 0, UnitStatus::ConditionNormal},
      {"timer expired", 0x10, 0, 0, 0, UnitStatus::ConditionOverdue},
      {"overdue beats alarm", 0x10, 0, 0x01, 0x01, UnitStatus::ConditionOverdue},
      {"alarm", 0x10, 40, 0, 0x01, UnitStatus::ConditionAlarm},
      {"alarm beats tamper", 0x10, 40, 0x01, 0x01, UnitStatus::ConditionAlarm},
      {"device fault", 0x10, 40, 0x08, 0, UnitStatus::ConditionFault},
      {"tamper beats fault", 0x10, 40, 0x09, 0, UnitStatus::ConditionTamper},
      {"power fault", 0x10, 40, 0x10, 0, UnitStatus::ConditionFault},
      {"unmasked status bit", 0x10, 40, 0x04, 0, UnitStatus::ConditionNormal},
      {"repeater at its poll time", 0x60, 30, 0, 0, UnitStatus::ConditionOverdue},
      {"repeater inside it", 0x60, 31, 0, 0, UnitStatus::ConditionNormal},
      {"timer above 40", 0x60, 41, 0, 0, UnitStatus::ConditionNormal},
      {"poll time 0", 0x15, 40, 0, 0, UnitStatus::ConditionOverdue},
      {"not learnt", 0xFF, 40, 0, 0, UnitStatus::ConditionNone},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    UnitStatus Status = Device(c.nType);
    Status.payload[12] = c.nTimer;
    Status.payload[13] = c.nStatus;
    Status.payload[14] = c.nData;
    EXPECT_EQ(Status.GetCondition(), c.nWant);
  }
  UnitStatus Fob = Keyfob(0x70);
  EXPECT_EQ(Fob.GetCondition(), UnitStatus::ConditionNormal);
  // A serial of all ones marks an empty slot, even though the type itself is known.
  Fob.payload[4] = 0xFF, Fob.payload[3] = 0xFF, Fob.payload[2] = 0xFF;
  EXPECT_EQ(Fob.GetCondition(), UnitStatus::ConditionNone);
  EXPECT_EQ(System().GetCondition(), UnitStatus::ConditionNormal);
  UnitStatus Invalid = Device(0x10);
  // A kind that is none of device, keyfob and system has no condition, whatever its payload says.
  Invalid.kind = 3;
  EXPECT_EQ(Invalid.GetCondition(), UnitStatus::ConditionNone);
}

// An output needs three things together: a panel that is not extended, a low nibble of 8 in
// payload byte 5, and a mode item that exists and is not a fixed field. The checks below take
// these away one at a time.
TEST_F(UnitStatusDecodeTest, ModeWriting) {
  PanelInfo Plain;
  PanelInfo Extended(true);
  UnitStatus Sounder = Device(0x50, &Plain);
  Sounder.payload[5] = 0x18; // low nibble 8: a unit with outputs
  EXPECT_TRUE(Sounder.HasOutput(1));
  EXPECT_TRUE(Sounder.HasOutput(0));
  EXPECT_FALSE(Sounder.HasOutput(3)); // beyond the mode items
  UnitStatus Strobe = Device(0x51, &Plain);
  Strobe.payload[5] = 8;
  EXPECT_TRUE(Strobe.HasOutput(1));
  EXPECT_FALSE(Strobe.HasOutput(3)); // fixed bits are never an output
  Sounder.pPanelInfo = &Extended;
  EXPECT_FALSE(Sounder.HasOutput(1));
  Sounder.pPanelInfo = &Plain;
  Sounder.payload[5] = 0x03;
  EXPECT_FALSE(Sounder.HasOutput(1));
  EXPECT_FALSE(Keyfob(0x70, &Plain).HasOutput(0));

  // The fixed field (2 bits at bit 4, value 1) is written into every mode sent.
  EXPECT_EQ(Strobe.ApplyFixedModeBits(0xFF), 0xDF);
  // The field is cleared before its value goes in: 0xFF loses bits 4 and 5, giving 0xCF, and 0x10
  // makes it 0xDF. Types without a fixed field, and unlearnt types, return the mode unchanged.
  EXPECT_EQ(Strobe.ApplyFixedModeBits(0x00), 0x10);
  EXPECT_EQ(Sounder.ApplyFixedModeBits(0xA5), 0xA5);
  EXPECT_EQ(Device(0xFF).ApplyFixedModeBits(0x42), 0x42);

  const UnitStatus Pir = Device(0x10);
  // Arguments are the old mode, the item and the new value. Only the bits of the item change: 0xF0
  // keeps its high nibble and gets 3 in the low two bits.
  EXPECT_EQ(Pir.SetModeItem(0xF0, 0, 3), 0xF3);
  EXPECT_EQ(Pir.SetModeItem(0xFF, 0, 0), 0xFC);
  EXPECT_EQ(Pir.SetModeItem(0x00, 0, 7), 0x03); // cut to the width
  EXPECT_EQ(Pir.SetModeItem(0x00, 2, 1), 0x08);
  EXPECT_EQ(Pir.SetModeItem(0x5A, 3, 1), 0x5A); // no such item
}

TEST_F(UnitStatusDecodeTest, Labels) {
  // Records refer to their panel by pointer, so a change to Plain shows in the labels of records
  // already built, and both panels must outlive them.
  PanelInfo Plain;
  PanelInfo Extended(true);
  UnitStatus Pir = Device(0x10, &Plain);
  EXPECT_EQ(Pir.Label(), "Passive Infra-Red Detector 0001234");
  EXPECT_EQ(Pir.DisplayLabel(), "PIR80001234");
  // The digit between the short type name and the seven-digit serial follows the panel frequency:
  // 0 gives 8 and 1 gives 4. A frequency with no digit, such as 4, gives an empty serial label.
  Plain.nFrequency = 1;
  EXPECT_EQ(Pir.SerialLabel(), "PIR40001234");
  Plain.nFrequency = 4;
  EXPECT_EQ(Pir.SerialLabel(), "");
  Plain.nFrequency = 0;

  // On an extended panel the position replaces the serial. Slots 3 and 50 fit groups of 24 counted
  // from 1: 50 is 2 * 24 + 2, so it is the second place of the third group.
  Pir.pPanelInfo = &Extended;
  EXPECT_EQ(Pir.Label(), "Passive Infra-Red Detector RQ01,03");
  EXPECT_EQ(Pir.DisplayLabel(), "RQ01,03");
  EXPECT_EQ(Keyfob(0x70, &Extended).DisplayLabel(), "RQ03,02");
  EXPECT_EQ(Keyfob(0x70, &Plain).Label(), "Four-Button Keyfob 0137916");

  UnitStatus Expander = System(&Plain);
  EXPECT_EQ(Expander.Label(), "Wireless Expander 32RQ-W");
  // With no device slots the label drops the number in front of the model name.
  Plain.nDeviceSlots = 0;
  EXPECT_EQ(Expander.Label(), "Wireless Expander RQ-W");
  // 1193046 is 0x123456, the serial in the default system payload; no frequency digit is put
  // before it.
  EXPECT_EQ(Expander.SerialLabel(), "RQ-W1193046");
  EXPECT_EQ(Expander.DisplayLabel(), "RQ-W1193046");
  // A device record of type 0 is labelled as the system.
  EXPECT_EQ(Device(0x00, &Plain).Label(), "Wireless Expander RQ-W");

  // An unlearnt type and an unknown kind both give empty labels instead of a partial text.
  EXPECT_EQ(Device(0xFF, &Plain).Label(), "");
  EXPECT_EQ(Device(0xFF, &Plain).SerialLabel(), "");
  UnitStatus Invalid = Device(0x10, &Plain);
  Invalid.kind = 9;
  EXPECT_EQ(Invalid.Label(), "");
  EXPECT_EQ(Invalid.DisplayLabel(), "");
}

} // namespace
