/*
 * Checks what a status record derives from its raw payload bytes: field getters, learnt and active
 * state, zone and display numbers, route matching and change detection. Three builders each fill a
 * payload by byte offset and pass it to the constructor; the tests then copy such a record,
 * overwrite single bytes and compare the getters' answers, so the offsets used here must agree
 * with the payload layout. The fixture loads the device types for tests that depend on them, while
 * the signal conversions and default payloads are tested without it.
 */
#include "comms/UnitStatus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "comms/PanelInfo.h"
#include "tests/comms/CommsTestSupport.h"

namespace {

// A device record at index 3, type 0x10 (PIR), serial 0x001234, heard just now.
UnitStatus MakeDevice(const PanelInfo* pInfo = nullptr) {
  uint8_t a[UnitStatus::DevicePayloadLength] = {};
  // Starting from the default payload leaves the bytes not set below at their defaults, such as
  // the poll timer in byte 12, which is 40.
  std::memcpy(a, UnitStatus::DefaultDevicePayload(), sizeof(a));
  a[0] = 3;
  a[1] = 0x10;
  a[2] = 0x00;
  a[3] = 0x12;
  a[4] = 0x34;
  // The padding is deliberate: FieldsByKind expects GetText to return "Hall" without the spaces on
  // either side.
  std::memcpy(&a[15], "  Hall  ", 8);
  return UnitStatus(UnitStatus::KindDevice, pInfo, ADateTime(), a, sizeof(a));
}

// A keyfob at unit 50, type 0x70, serial 0x021ABC, active.
UnitStatus MakeKeyfob(const PanelInfo* pInfo = nullptr) {
  uint8_t a[UnitStatus::KeyfobPayloadLength] = {};
  a[0] = 50;
  a[1] = 0x70;
  a[2] = 0x02;
  a[3] = 0x1A;
  a[4] = 0xBC;
  // A timer above 0 is what makes the keyfob active; LearntAndActive clears it to show the
  // opposite.
  a[8] = 30;
  // The only repeater. With byte 11 left at 0 it takes the last slot of the route, {50, 0, 4}, and
  // gives hop level 2.
  a[10] = 4;
  std::memcpy(&a[18], "Fob", 3);
  return UnitStatus(UnitStatus::KindKeyfob, pInfo, ADateTime(), a, sizeof(a));
}

UnitStatus MakeSystem() {
  uint8_t a[UnitStatus::SystemPayloadLength] = {};
  // Bytes 7 to 10 hold the pending mask, high byte first: 00 01 00 05 reads as 0x00010005, which
  // has three bits set.
  a[7] = 0x00;
  a[8] = 0x01;
  a[9] = 0x00;
  a[10] = 0x05;
  std::memcpy(&a[17], "Receiver", 8);
  return UnitStatus(UnitStatus::KindSystem, nullptr, ADateTime(), a, sizeof(a));
}

class UnitStatusTest : public testing::Test {
protected:
  // Runs once, before the suite's first test. The status and data masks used by the HasChangedFrom
  // cases belong to a device type, so the types must be loaded by then.
  static void SetUpTestSuite() { commstest::LoadShippedDeviceTypes(); }
};

TEST_F(UnitStatusTest, FieldsByKind) {
  UnitStatus Invalid = MakeDevice();
  // The payload is still that of a good device, so the "invalid" row shows that the getters go by
  // the kind first and answer with fixed values such as index 255 and serial 0xFFFFFF.
  Invalid.kind = 5;
  struct Case {
    const char* pszName;
    UnitStatus Status;
    // The system row expects serial 0x123456 although its payload bytes 2 to 4 are 0: that number
    // is fixed for the kind and not read from the payload.
    uint32_t nIndex, nType, nSerial, nHopLevel;
    UnitRoute Route;
    const char* pszText;
    uint32_t nDisplay;
    bool bLearnt, bActive;
  } const aCases[] = {
      {"device", MakeDevice(), 3, 0x10, 0x1234, 1, {{3, 0, 0}}, "Hall", 3, true, true},
      {"keyfob", MakeKeyfob(), 50, 0x70, 0x021ABC, 2, {{50, 0, 4}}, "Fob", 50, true, true},
      {"system", MakeSystem(), 0, 0, 0x123456, 0, {{0, 0, 0}}, "Receiver", 0, false, false},
      {"invalid", Invalid, 255, 255, 0xFFFFFF, 0, {{0, 0, 0}}, "", 255, false, false},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    EXPECT_EQ(c.Status.GetIndex(), c.nIndex);
    EXPECT_EQ(c.Status.GetDeviceType(), c.nType);
    EXPECT_EQ(c.Status.GetSerialNumber(), c.nSerial);
    EXPECT_EQ(c.Status.GetHopLevel(), c.nHopLevel);
    EXPECT_EQ(c.Status.GetRoute(), c.Route);
    EXPECT_EQ(c.Status.GetText(), c.pszText);
    EXPECT_EQ(c.Status.GetDisplayNumber(), c.nDisplay);
    EXPECT_EQ(c.Status.IsLearnt(), c.bLearnt);
    EXPECT_EQ(c.Status.IsActive(), c.bActive);
    // Only rows with index 0 are really tested here: even a pattern made up of wildcards must not
    // match them.
    EXPECT_FALSE(c.Status.MatchesRoute(UnitRoute{{0xFF, 0xFF, 0xFF}}) && c.nIndex == 0);
  }
  EXPECT_EQ(MakeSystem().GetBroadcastPendingMask(), 0x00010005u);
  EXPECT_EQ(MakeSystem().CountBroadcastPending(), 3u);
  PanelInfo Extended(true);
  // The same invalid record shows 0 instead of 255 once its panel is an extended one.
  Invalid.pPanelInfo = &Extended;
  EXPECT_EQ(Invalid.GetDisplayNumber(), 0u);
}

TEST_F(UnitStatusTest, PayloadIsCopiedWithinTheKind) {
  uint8_t aWire[64];
  for (size_t n = 0; n < sizeof(aWire); n++) {
    // No byte of the buffer is 0, so a 0 found in a payload below proves that the byte was not
    // copied.
    aWire[n] = static_cast<uint8_t>('A' + n % 26);
  }
  // Only a kind's own bytes are taken, however long the buffer; the rest stays 0.
  const UnitStatus Keyfob(UnitStatus::KindKeyfob, nullptr, ADateTime(), aWire, sizeof(aWire));
  // Byte 25 is the last of a keyfob's 26 bytes, 18 of fields and 8 of text.
  EXPECT_EQ(Keyfob.payload[25], aWire[25]);
  EXPECT_EQ(Keyfob.payload[26], 0);
  // 15 bytes are a device record that stops just before its text field.
  const UnitStatus Short(UnitStatus::KindDevice, nullptr, ADateTime(), aWire, 15);
  EXPECT_EQ(Short.payload[14], aWire[14]);
  EXPECT_EQ(Short.payload[15], 0);
  EXPECT_EQ(Short.GetText(), ""); // a panel that is not extended sends no text
  const UnitStatus Bad(7, nullptr, ADateTime(), aWire, sizeof(aWire));
  EXPECT_FALSE(Bad.IsValid());
  EXPECT_EQ(Bad.payload[0], 0);

  // A text that fills its field has no NUL: it ends with the field, not past it.
  UnitStatus Device(UnitStatus::KindDevice, nullptr, ADateTime(), aWire, sizeof(aWire));
  EXPECT_EQ(Device.GetText().nLength, 32);
  UnitStatus Fob = MakeKeyfob();
  // Twelve letters run past the 8-byte field at offset 18, into bytes the keyfob kind does not
  // use; GetText must stop after the H.
  std::memcpy(&Fob.payload[18], "ABCDEFGHIJKL", 12);
  EXPECT_EQ(Fob.GetText(), "ABCDEFGH");
  UnitStatus System = MakeSystem();
  std::memcpy(&System.payload[17], "0123456789abcdefXYZ", 19);
  EXPECT_EQ(System.GetText(), "0123456789abcdef");
}

TEST(UnitStatusSignal, Conversions) {
  struct Case {
    double dDbm;
    int8_t nByte;
  } const aCases[] = {
      {-74.0, 0},  {-138.0, -128}, {-200.0, -128}, {0.0, 127},  {-74.3, 0},
      {-75.0, -2}, {-73.5, 1},     {-10.5, 127},   {-74.9, -1},
  };
  // One step is half a dB from -74: (dBm + 74) * 2, cut towards zero and held within -128 to 127.
  // So -74.9 gives -1.8 and then -1, while 0.0 gives 148 and is held at 127.
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.dDbm);
    EXPECT_EQ(SignalByteFromDbm(c.dDbm), c.nByte);
  }
  // Converting NaN to an integer is undefined in C++, and range comparisons with it are false, so
  // it needs a defined result of its own.
  EXPECT_EQ(SignalByteFromDbm(std::nan("")), 0);
  EXPECT_DOUBLE_EQ(DbmFromSignalByte(0), -74.0);
  EXPECT_DOUBLE_EQ(DbmFromSignalByte(-128), -138.0);
  EXPECT_DOUBLE_EQ(DbmFromSignalByte(127), -10.5);
  // A sum of 4 over 2 readings averages 2 steps, or 1 dB above -74. With no readings the answer is
  // a fixed -120, not a division by 0.
  EXPECT_DOUBLE_EQ(DbmFromSignalSum(4, 2), -73.0);
  EXPECT_DOUBLE_EQ(DbmFromSignalSum(0, 0), -120.0);
}

TEST_F(UnitStatusTest, ZoneAndDisplayNumbers) {
  PanelInfo Info(true);
  Info.nExpanders = 2;
  Info.nSelectedExpander = 1;
  Info.zoneRanges[2] = 17;
  const UnitStatus Device = MakeDevice(&Info);
  EXPECT_TRUE(Device.IsOnExtendedPanel());
  EXPECT_FALSE(MakeDevice().IsOnExtendedPanel()) << "no panel information: a plain panel";
  // The selected range starts at 17 and the device has index 3: 17 + 3 - 1 = 19. The display
  // number is one higher.
  EXPECT_EQ(Device.GetZoneNumber(), 19u);
  EXPECT_EQ(Device.GetDisplayNumber(), 20u);
  UnitStatus Fob = MakeKeyfob(&Info);
  EXPECT_EQ(Fob.GetDisplayNumber(), 0xABCu); // learnt: the serial's low 12 bits
  Fob.payload[2] = Fob.payload[3] = Fob.payload[4] = 0xFF;
  EXPECT_EQ(Fob.GetDisplayNumber(), 2u); // not learnt: index - 48

  // A selection outside the zone table (set by hand, not by a reader) never indexes past it.
  Info.nSelectedExpander = 40;
  // The record keeps a pointer to Info, so the new selection takes effect at once. The range start
  // now counts as 0: 0 + 3 - 1 = 2.
  EXPECT_EQ(Device.GetZoneNumber(), 2u);
  EXPECT_EQ(Device.GetDisplayNumber(), 3u);

  Info.bExtended = false;
  EXPECT_FALSE(Device.IsOnExtendedPanel());
  EXPECT_EQ(Device.GetZoneNumber(), 0u);
  EXPECT_EQ(Device.GetDisplayNumber(), 3u);
}

TEST_F(UnitStatusTest, LearntAndActive) {
  UnitStatus Device = MakeDevice();
  // For a device, type 0xFF alone means not learnt, even with a real serial number.
  Device.payload[1] = 0xFF;
  EXPECT_FALSE(Device.IsLearnt());
  // A fresh record restores the type, so that only the blank serial can make the device inactive.
  Device = MakeDevice();
  Device.payload[2] = Device.payload[3] = Device.payload[4] = 0xFF;
  EXPECT_FALSE(Device.IsActive());
  UnitStatus Fob = MakeKeyfob();
  Fob.payload[8] = 0;
  EXPECT_TRUE(Fob.IsLearnt());
  EXPECT_FALSE(Fob.IsActive());
}

TEST_F(UnitStatusTest, HasChangedFrom) {
  struct Case {
    const char* pszName;
    bool bKeyfob;
    // Edits the new record's payload in place; the previous record keeps the builder's values. The
    // poll timer thus falls from 40 to 29, and the keyfob timer starts at 30, so 31 is a rise.
    std::function<void(uint8_t*)> Change;
    bool bChanged;
  } const aCases[] = {
      {"nothing", false, [](uint8_t*) {}, false},
      {"data bit", false, [](uint8_t* p) { p[14] = 0x01; }, true},
      {"data bit outside the mask", false, [](uint8_t* p) { p[14] = 0x80; }, false},
      {"status bit", false, [](uint8_t* p) { p[13] = 0x08; }, true},
      {"status bit outside the mask", false, [](uint8_t* p) { p[13] = 0x04; }, false},
      {"attributes", false, [](uint8_t* p) { p[5] = 8; }, true},
      {"mode", false, [](uint8_t* p) { p[6] = 2; }, true},
      {"repeater", false, [](uint8_t* p) { p[7] = 9; }, true},
      {"poll timer falls", false, [](uint8_t* p) { p[12] = 29; }, false},
      {"signal", false, [](uint8_t* p) { p[11] = 20; }, false},
      {"text", false, [](uint8_t* p) { p[15] = 'X'; }, false},
      {"serial", false, [](uint8_t* p) { p[4] = 0x35; }, true},
      {"type", false, [](uint8_t* p) { p[1] = 0x11; }, true},
      {"session id", true, [](uint8_t* p) { p[6] = 1; }, true},
      {"keyfob timer falls", true, [](uint8_t* p) { p[8] = 29; }, false},
      {"keyfob timer rises", true, [](uint8_t* p) { p[8] = 31; }, true},
      {"keyfob attributes", true, [](uint8_t* p) { p[9] = 1; }, true},
      {"keyfob button", true, [](uint8_t* p) { p[15] = 2; }, true},
      {"keyfob device status", true, [](uint8_t* p) { p[16] = 1; }, true},
      {"keyfob status", true, [](uint8_t* p) { p[17] = 1; }, false},
      {"keyfob second repeater", true, [](uint8_t* p) { p[11] = 6; }, true},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    const UnitStatus Previous = c.bKeyfob ? MakeKeyfob() : MakeDevice();
    UnitStatus New = Previous;
    c.Change(New.payload);
    EXPECT_EQ(New.HasChangedFrom(Previous), c.bChanged);
  }
  // The poll timer counts down between polls: only a rise is a change.
  UnitStatus Previous = MakeDevice();
  Previous.payload[12] = 29;
  UnitStatus New = Previous;
  New.payload[12] = 40;
  // The static form takes the new record first; swapping the arguments would turn this rise into a
  // fall.
  EXPECT_TRUE(UnitStatus::HasChangedFrom(New, Previous));
  // Records of different kinds compare their missing fields as 0.
  EXPECT_TRUE(MakeKeyfob().HasChangedFrom(MakeDevice()));
}

TEST_F(UnitStatusTest, MatchesRoute) {
  UnitStatus Direct = MakeDevice();
  UnitStatus One = MakeDevice();
  One.payload[7] = 7;
  UnitStatus Two = MakeDevice();
  Two.payload[7] = 7;
  Two.payload[8] = 9;
  // A single repeater sits in the last slot and leaves the middle one 0. With two, the first moves
  // to the middle, which is why {0xFF, 7, 0xFF} matches Two but not One.
  EXPECT_EQ(One.GetRoute(), (UnitRoute{{3, 0, 7}}));
  EXPECT_EQ(Two.GetRoute(), (UnitRoute{{3, 7, 9}}));
  struct Case {
    const UnitStatus* pStatus;
    UnitRoute Pattern;
    bool bWant;
  } const aCases[] = {
      {&Direct, {{3, 0, 0}}, true},    {&Direct, {{4, 0, 0}}, false},
      {&One, {{0xFF, 0xFF, 7}}, true}, {&One, {{0xFF, 7, 0xFF}}, false},
      {&Two, {{0xFF, 7, 0xFF}}, true}, {&Two, {{0xFF, 0xFF, 7}}, false},
      {&Two, {{3, 7, 9}}, true},       {&Two, {{0xFF, 0xFF, 0xFF}}, true},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(::testing::PrintToString(c.Pattern));
    EXPECT_EQ(c.pStatus->MatchesRoute(c.Pattern), c.bWant);
  }
  EXPECT_FALSE(MakeSystem().MatchesRoute(UnitRoute{{0xFF, 0xFF, 0xFF}}));
  UnitStatus Unnumbered = MakeDevice();
  // Index 0 rules out a match for a device too, not just for the system record.
  Unnumbered.payload[0] = 0;
  EXPECT_FALSE(Unnumbered.MatchesRoute(UnitRoute{{0xFF, 0xFF, 0xFF}}));
}

TEST(UnitStatusDefaults, Payloads) {
  const uint8_t* pDevice = UnitStatus::DefaultDevicePayload();
  EXPECT_EQ(pDevice[1], 0xFF);
  EXPECT_EQ(pDevice[4], 0xFF);
  EXPECT_EQ(pDevice[12], 40);
  // Byte 46 is the last of the device payload: 15 bytes of fields and 32 of text.
  EXPECT_EQ(pDevice[46], 0);
  const uint8_t* pKeyfob = UnitStatus::DefaultKeyfobPayload();
  EXPECT_EQ(pKeyfob[1], 0xFF);
  EXPECT_EQ(pKeyfob[8], 0);
  EXPECT_EQ(UnitStatus::PayloadLength(UnitStatus::KindSystem), 33u);
  UnitStatus Placeholder;
  Placeholder.InitDevice(nullptr, ADateTime(), pDevice);
  // The default payload's type 0xFF makes a record filled from it count as not learnt.
  EXPECT_FALSE(Placeholder.IsLearnt());
  EXPECT_EQ(Placeholder.GetCondition(), UnitStatus::ConditionNone);
}

} // namespace
