// The one-line text form of status records: writing, reading and round trips.
#include "comms/UnitStatus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "comms/PanelInfo.h"
#include "tests/comms/CommsTestSupport.h"

namespace {

const ADateTime Base(16000, 43200000); // a fixed day, noon

ADateTime At(uint64_t nMs) {
  return ADateTime(Base.GetTotalMilliseconds() + nMs);
}

UnitStatus Default(uint8_t nKind, const ADateTime& Time = Base) {
  return UnitStatus(nKind, nullptr, Time, UnitStatus::DefaultPayload(nKind),
                    UnitStatus::PayloadLength(nKind));
}

void SetText(UnitStatus& Status, size_t nAt, const char* pszText) {
  std::memcpy(&Status.payload[nAt], pszText, std::strlen(pszText));
}

// A device whose every field differs from the default payload.
UnitStatus FullDevice() {
  UnitStatus S = Default(UnitStatus::KindDevice, At(2500));
  const uint8_t a[15] = {7, 0x10, 0x0A, 0xBC, 0xDE, 0x08, 0x86, 4,
                         9, 0xFD, 0x12, 0x80, 33,   0x19, 0x01};
  std::memcpy(S.payload, a, sizeof(a));
  SetText(S, 15, "Back \"door\" \\ hall\nsecond line");
  return S;
}

UnitStatus FullKeyfob() {
  UnitStatus S = Default(UnitStatus::KindKeyfob, At(4000));
  const uint8_t a[18] = {55, 0x73, 0x01, 0x23, 0x45, 0x12, 0x34, 6,    25,
                         3,  5,    17,   0xF0, 0x01, 0x7F, 2,    0x03, 0x41};
  std::memcpy(S.payload, a, sizeof(a));
  SetText(S, 18, "Pocket12"); // fills all 8 bytes: no NUL
  return S;
}

UnitStatus FullSystem() {
  UnitStatus S = Default(UnitStatus::KindSystem, At(100));
  const uint8_t a[17] = {0x21, 0x22, 5,  30, 0,    0,    1,    0x80, 0x00,
                         0x00, 0x05, 45, 2,  0x00, 0x01, 0x00, 0x01};
  std::memcpy(S.payload, a, sizeof(a));
  SetText(S, 17, "Main 'panel'");
  return S;
}

void ExpectSamePayload(const UnitStatus& Got, const UnitStatus& Want) {
  ASSERT_EQ(Got.kind, Want.kind);
  for (size_t n = 0; n < UnitStatus::PayloadSize; n++) {
    EXPECT_EQ(Got.payload[n], Want.payload[n]) << "payload byte " << n;
  }
}

class UnitStatusTextTest : public testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(commstest::LoadShippedDeviceTypes()); }

  // The line from Previous to New, read back on top of Previous.
  static std::unique_ptr<UnitStatus> RoundTrip(const UnitStatus& Previous, const UnitStatus& New,
                                               AString* pLine = nullptr) {
    ADateTime Clock = Base;
    const AString Line = UnitStatus::FormatLine(Clock, &Previous, New);
    if (pLine != nullptr) {
      *pLine = Line;
    }
    return std::unique_ptr<UnitStatus>(UnitStatus::ParseLine(&Previous, &Info, New.time, Line));
  }

  static PanelInfo Info;
};
PanelInfo UnitStatusTextTest::Info;

TEST_F(UnitStatusTextTest, EveryKindRoundTrips) {
  const UnitStatus aRecords[] = {FullDevice(), FullKeyfob(), FullSystem()};
  for (const UnitStatus& New : aRecords) {
    SCOPED_TRACE(int(New.kind));
    AString Line;
    // From the kind's default, as a recording's first line of a unit is.
    const std::unique_ptr<UnitStatus> pBack = RoundTrip(Default(New.kind), New, &Line);
    SCOPED_TRACE(Line.pText);
    EXPECT_LT(Line.FindChar('\n'), 0);
    ExpectSamePayload(*pBack, New);
    EXPECT_EQ(pBack->time, New.time);
    EXPECT_EQ(pBack->pPanelInfo, &Info);
    EXPECT_EQ(pBack->pStateMachine, nullptr);

    // And on to a record that differs from it in every field it carries.
    UnitStatus Other = New;
    Other.time = At(9000);
    for (size_t n = 1; n < UnitStatus::PayloadLength(New.kind); n++) {
      Other.payload[n] = static_cast<uint8_t>(~Other.payload[n]);
    }
    if (New.kind == UnitStatus::KindDevice) {
      Other.payload[1] = 0x12; // a type whose masks cover the changed bits
      Other.payload[13] = 0x02;
      Other.payload[14] = 0x06;
      Other.payload[12] = 3;
    } else if (New.kind == UnitStatus::KindKeyfob) {
      Other.payload[1] = 0x72; // still a keyfob type
      Other.payload[8] = 200;
    } else {
      Other.payload[4] = Other.payload[5] = 0; // carried bytes are not written
      Other.payload[6] = 0;                    // the broadcast flag is 0 or 1
      Other.payload[11] = 7;
    }
    // Texts end at their first NUL: clear the whole field but for a new text.
    const size_t nText = New.kind == UnitStatus::KindDevice   ? 15
                         : New.kind == UnitStatus::KindKeyfob ? 18
                                                              : 17;
    std::memset(&Other.payload[nText], 0, UnitStatus::PayloadLength(New.kind) - nText);
    SetText(Other, nText, "other");
    const std::unique_ptr<UnitStatus> pAgain = RoundTrip(New, Other);
    ExpectSamePayload(*pAgain, Other);
  }
}

TEST_F(UnitStatusTextTest, WrittenLines) {
  struct Case {
    const char* pszName;
    UnitStatus Previous;
    UnitStatus New;
    const char* pszWant;
  };
  UnitStatus Device = FullDevice();
  UnitStatus Later = Device;
  Later.time = At(4000);
  UnitStatus StatusChange = Later;
  StatusChange.payload[13] = 0x08;
  UnitStatus Tamper = Device;
  Tamper.payload[13] = 0x01;
  UnitStatus Unmasked = Device;
  Unmasked.payload[13] = 0x1D; // bit 2 is not a status item of this type
  UnitStatus Fob = FullKeyfob();
  UnitStatus FobIdle = Fob;
  FobIdle.payload[8] = 0;
  UnitStatus System = FullSystem();
  UnitStatus Pending = System;
  Pending.payload[10] = 0x05;
  Pending.payload[7] = 0;
  UnitStatus Secure = System;
  UnitStatus Cleared = System;
  Cleared.payload[12] = 0;
  Cleared.payload[14] = 0;
  Cleared.payload[16] = 0;
  const Case aCases[] = {
      {"no change, 1.5 s later", Device, Later, "1.500 7"},
      {"status set and cleared", Tamper, StatusChange, "1.500 7 status-set 0x08 status-clr 0x01"},
      {"status bit outside the mask", Device, Unmasked, "0.000 7"},
      {"keyfob timer", FobIdle, Fob, "1.500 55 timer 2.5"},
      {"broadcast pending", System, Pending, "0.000 0 bcpending \"1 3\" security 2 \"1 17\""},
      {"security while it stands", System, Secure, "0.000 0 security 2 \"1 17\""},
      {"security back to 0", System, Cleared, "0.000 0 security 0 \"\""},
      {"device after a keyfob", Fob, Later,
       "1.500 7 serno 703710 devtype 0x10 status-set 0x19 data-set 0x01 mode 134 attrs 8 "
       "polltime 16.5 hops 4 9 rssi -75.5 -65.0 -138.0 "
       "text \"Back \\\"door\\\" \\\\ hall\\nsecond line\""},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    ADateTime Clock = At(2500);
    EXPECT_EQ(UnitStatus::FormatLine(Clock, &c.Previous, c.New), c.pszWant);
    EXPECT_EQ(Clock, c.New.time);
  }

  // The clock never runs backwards into a huge number; an invalid record writes nothing.
  ADateTime Clock = At(60000);
  EXPECT_EQ(UnitStatus::FormatLine(Clock, &Device, Device).Left(6), "0.000 ");
  UnitStatus Invalid = Device;
  Invalid.kind = 4;
  EXPECT_EQ(UnitStatus::FormatLine(Clock, nullptr, Invalid), "");
}

TEST_F(UnitStatusTextTest, ReadLines) {
  struct Case {
    const char* pszName;
    uint8_t nBaseKind;
    const char* pszLine;
    uint8_t nKind;
    size_t nByte;
    uint8_t nWant;
  } const aCases[] = {
      {"rssi levels", 0, "0 5 rssi -74 -73.5 -138", 0, 9, 0},
      {"rssi levels", 0, "0 5 rssi -74 -73.5 -138", 0, 10, 1},
      {"rssi levels", 0, "0 5 rssi -74 -73.5 -138", 0, 11, 0x80},
      {"index", 0, "0 5", 0, 0, 5},
      {"hex and decimal", 0, "0 5 status 0x1b data 3", 0, 13, 0x1B},
      {"set bits", 0, "0 5 data 0x10 data-set 0x03 data-clr 0x10", 0, 14, 0x03},
      {"poll time", 0, "0 5 polltime 12.5", 0, 12, 25},
      {"unlearn a device", 0, "0 5 unlearn", 0, 1, 0xFF},
      {"unlearn a keyfob", 1, "0 50 unlearn", 1, 1, 0x70},
      {"unlearn clears the serial", 1, "0 50 unlearn", 1, 4, 0xFF},
      {"devtype 0 is the system", 0, "0 5 devtype 0 network 9", 2, 2, 9},
      {"a keyfob type", 0, "0 50 devtype 0x71 button 4", 1, 15, 4},
      {"session id", 1, "0 50 sessionid 4660", 1, 5, 0x12},
      {"session id", 1, "0 50 sessionid 4660", 1, 6, 0x34},
      {"walk-test timer reads back what was written", 2, "0 0 walktesttimer 22.5", 2, 11, 45},
      {"broadcast", 2, "0 0 broadcast 7", 2, 6, 1},
      {"pending list", 2, "0 0 bcpending \"1 3 40 0\"", 2, 10, 0x05},
      {"security list", 2, "0 0 security 3 \"32 9\"", 2, 13, 0x80},
      {"security list", 2, "0 0 security 3 \"32 9\"", 2, 15, 0x01},
      {"security value", 2, "0 0 security 3 \"32 9\"", 2, 12, 3},
      {"unknown words are skipped", 0, "0 5 wibble mode 4", 0, 6, 4},
      {"missing value reads 0", 0, "0 5 attrs", 0, 5, 0},
      {"text cut to the field", 1, "0 50 text \"ABCDEFGHIJ\"", 1, 25, 'H'},
      {"text cut to the field", 1, "0 50 text \"ABCDEFGHIJ\"", 1, 26, 0},
      // Values past what the wire carries leave the base's field alone.
      {"byte out of range", 0, "0 5 mode 300", 0, 6, 0x86},
      {"negative byte", 0, "0 5 attrs -1", 0, 5, 0x08},
      {"index out of range", 0, "0 40", 0, 0, 7},
      {"keyfob index out of range", 1, "0 40", 1, 0, 55},
      // On a plain panel a keyfob reports from a device slot.
      {"keyfob in a device slot", 1, "0 11", 1, 0, 11},
      {"keyfob type in a device slot", 0, "0 11 serno 4097 devtype 0x70", 1, 0, 11},
      {"serial out of range", 0, "0 5 serno 16777216", 0, 4, 0xDE},
      {"poll time out of range", 0, "0 5 polltime 200", 0, 12, 33},
      {"session out of range", 1, "0 50 sessionid 65536", 1, 5, 0x12},
      {"hops out of range", 0, "0 5 hops 999 2", 0, 7, 4},
      {"hops out of range", 0, "0 5 hops 999 2", 0, 8, 2},
  };
  const UnitStatus aBases[] = {FullDevice(), FullKeyfob(), FullSystem()};
  for (const Case& c : aCases) {
    SCOPED_TRACE(std::string(c.pszName) + ": " + c.pszLine);
    const std::unique_ptr<UnitStatus> pGot(
        UnitStatus::ParseLine(&aBases[c.nBaseKind], &Info, Base, AString(c.pszLine)));
    ASSERT_EQ(pGot->kind, c.nKind);
    EXPECT_EQ(pGot->payload[c.nByte], c.nWant);
  }

  // A base of another kind than the line's gives that kind's default payload.
  const std::unique_ptr<UnitStatus> pSystem(
      UnitStatus::ParseLine(&aBases[0], &Info, Base, AString("0 5 devtype 0")));
  ExpectSamePayload(*pSystem, Default(UnitStatus::KindSystem));
  // Without a base, or with an invalid one, a device line starts from the default device.
  UnitStatus Invalid = FullDevice();
  Invalid.kind = 8;
  const std::unique_ptr<UnitStatus> pDevice(
      UnitStatus::ParseLine(&Invalid, &Info, Base, AString("0 3 mode 2")));
  EXPECT_EQ(pDevice->kind, UnitStatus::KindDevice);
  EXPECT_EQ(pDevice->payload[0], 3);
  EXPECT_EQ(pDevice->payload[1], 0xFF);
  EXPECT_EQ(pDevice->payload[12], 40);
  const std::unique_ptr<UnitStatus> pNoBase(
      UnitStatus::ParseLine(nullptr, nullptr, Base, AString("0 4")));
  EXPECT_EQ(pNoBase->payload[0], 4);
}

TEST_F(UnitStatusTextTest, BitsReadBackAsShownAcrossAChangeOfType) {
  // Each record shows only the status and data bits under its own type's masks; the raw
  // bytes may carry more.  The line read on the previous record shows what the new one did.
  struct Case {
    const char* pszName;
    uint8_t nOldType, nOldStatus, nOldData;
    uint8_t nNewType, nNewStatus, nNewData;
  } const aCases[] = {
      {"hidden status bit under the unknown type", 0xFF, 0x05, 0x00, 0x10, 0x00, 0x00},
      {"hidden data bits under the unknown type", 0xFF, 0x00, 0x03, 0x10, 0x04, 0x00},
      {"hidden bits kept by the new record", 0xFF, 0x05, 0x03, 0x10, 0x05, 0x01},
      {"data bits the old type hid", 0x10, 0x19, 0x06, 0x40, 0x19, 0x00},
      {"back to the unknown type", 0x40, 0x3F, 0x03, 0xFF, 0x3F, 0x03},
      {"same type keeps its hidden bits", 0x10, 0x05, 0x02, 0x10, 0x04, 0x02},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    UnitStatus Old = FullDevice();
    Old.payload[1] = c.nOldType;
    Old.payload[13] = c.nOldStatus;
    Old.payload[14] = c.nOldData;
    UnitStatus New = Old;
    New.payload[1] = c.nNewType;
    New.payload[13] = c.nNewStatus;
    New.payload[14] = c.nNewData;
    AString Line;
    const std::unique_ptr<UnitStatus> pBack = RoundTrip(Old, New, &Line);
    SCOPED_TRACE(Line.pText);
    EXPECT_EQ(pBack->payload[1], c.nNewType);
    EXPECT_EQ(pBack->GetStatusBits(), New.GetStatusBits());
    EXPECT_EQ(pBack->GetDataBits(), New.GetDataBits());
  }
}

// A line of 400 KB: long unit lists, many unknown words and the "devtype" near its end.  It
// is read in time linear in its length; splitting it again for every word would keep this
// test busy for many minutes.
TEST_F(UnitStatusTextTest, AVeryLongLineIsReadInOnePass) {
  std::string sList;
  for (int n = 0; n < 40000; n++)
    sList += std::to_string(n % 40) + " ";
  std::string sLine = "0 0 bcpending \"" + sList + "\" security 3 \"" + sList + "\"";
  for (int n = 0; n < 20000; n++)
    sLine += " wibble";
  sLine += " devtype 0 network 9";
  const AString Line(sLine.c_str());
  EXPECT_EQ(DeviceTypeTable::FindTypeToken(Line, 1), 2);
  const UnitStatus Device = FullDevice();
  const std::unique_ptr<UnitStatus> pGot(UnitStatus::ParseLine(&Device, &Info, Base, Line));
  ASSERT_EQ(pGot->kind, UnitStatus::KindSystem);
  EXPECT_EQ(pGot->payload[2], 9);
  EXPECT_EQ(pGot->payload[12], 3);
  for (size_t n : {7u, 8u, 9u, 10u, 13u, 14u, 15u, 16u})
    EXPECT_EQ(pGot->payload[n], 0xFF) << "payload byte " << n; // units 1 to 32, all listed
}

TEST_F(UnitStatusTextTest, TextsCannotBreakTheLine) {
  UnitStatus Device = FullDevice();
  std::memset(&Device.payload[15], 0, 32);
  // A text from the panel that would close the quotes and add keys, or a line of its own.
  SetText(Device, 15, "x\" mode 1 \"\n0.0 9 devtype 0");
  AString Line;
  const std::unique_ptr<UnitStatus> pBack =
      RoundTrip(Default(UnitStatus::KindDevice), Device, &Line);
  EXPECT_LT(Line.FindChar('\n'), 0);
  EXPECT_EQ(DeviceTypeTable::FindTypeToken(Line, 0), 0);
  ExpectSamePayload(*pBack, Device);
  EXPECT_EQ(pBack->GetText(), "x\" mode 1 \"\n0.0 9 devtype 0");
}

} // namespace
