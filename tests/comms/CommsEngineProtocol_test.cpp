// The wire protocol: checksum, framing, the letter rules and reply matching, fed straight
// into the engine's receive buffer.

#include "tests/comms/EngineHarness.h"

using namespace enginetest;

namespace {

// Frames in these tests carry a checksum under one of the two polynomials. An engine built with
// default settings checks with P, and one built while "standalonereceiver" is "1" checks with R,
// so a frame made with the wrong one is just noise to the engine.
constexpr uint8_t P = CommsEngine::PanelPolynomial;
constexpr uint8_t R = CommsEngine::ReceiverPolynomial;

// Joins the parts in order, so that one ReceiveBytes call can carry several frames or stray bytes
// around them.
Bytes Cat(std::initializer_list<Bytes> Parts) {
  Bytes All;
  for (const Bytes& b : Parts)
    All.insert(All.end(), b.begin(), b.end());
  return All;
}

// Works on its own copy, so the caller's frame stays whole. XOR with a non-zero mask changes the
// last byte whatever it held; the input must not be empty.
Bytes Damaged(Bytes b) {
  b.back() ^= 0x5A;
  return b;
}

// The 15 body bytes of a plain panel's device status; with the letter and the checksum the message
// is 17 bytes long. Body[0] is the unit, counted from 1, and Body[1] the type, which decides
// between the device form and the keyfob form.
Bytes DevicePlain(uint8_t nUnit, uint8_t nType = 0x21) {
  Bytes Body(15, 0);
  Body[0] = nUnit;
  Body[1] = nType;
  Body[2] = 0x10;
  Body[12] = 40;
  return Body;
}

// Five body bytes, so the framed reply is 7 bytes. The short form leaves out the last of them and
// is 6.
Bytes Version(uint8_t a, uint8_t b, uint8_t c, uint8_t nSlots, uint8_t nFreq) {
  return {a, b, c, nSlots, nFreq};
}

// Eight body bytes, 10 when framed. The word goes high byte first: 0x0101 is sent as 1, 1. The
// fifth byte, which Version() lets the caller choose, is fixed at 1 here.
Bytes VersionExtended(uint8_t a, uint8_t b, uint8_t c, uint8_t nSlots, uint8_t nExpanders,
                      uint16_t nWord) {
  return {a, b, c, nSlots, 1, nExpanders, uint8_t(nWord >> 8), uint8_t(nWord)};
}

class ProtocolTest : public ::testing::Test {
protected:
  void SetUp() override { UseTestSettings(); }

  TestTick tick;
};

TEST_F(ProtocolTest, ChecksumCheckValues) {
  const Bytes Digits = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  {
    // The polynomial is settled when the engine is built. This engine therefore lives in a block
    // of its own, before the receiver setting below is put in place.
    CommsEngine Engine(nullptr, 0);
    EXPECT_EQ(Engine.GetPolynomial(), P);
    EXPECT_EQ(Engine.Crc8(Digits.data(), 9), 0xD6);
    // With no bytes the result is the starting value, 0xFF, and the null pointer is not read.
    EXPECT_EQ(Engine.Crc8(nullptr, 0), 0xFF);
    const uint8_t v = 'V';
    EXPECT_EQ(Engine.Crc8(&v, 1), 0xFC);
    // The table and the bit-by-bit update agree for every byte.
    for (unsigned b = 0; b < 256; b++) {
      const uint8_t x = uint8_t(b);
      // One byte through Crc8 equals one update from 0xFF, which also shows that nothing is
      // applied to the checksum after the last byte.
      ASSERT_EQ(Engine.Crc8(&x, 1), Engine.Crc8Update(0xFF, x)) << b;
    }
  }
  // Must come before the engine is built, since the constructor takes the polynomial, the
  // standalone flag and the index offset from it.
  ScopedSetting Standalone(true, "standalonereceiver", "1");
  CommsEngine Receiver(nullptr, 0);
  EXPECT_EQ(Receiver.GetPolynomial(), R);
  EXPECT_TRUE(Receiver.bStandalone);
  EXPECT_EQ(Receiver.nIndexOffset, 1);
  EXPECT_EQ(Receiver.Crc8(Digits.data(), 9), 0x43);
  const uint8_t v = 'V';
  EXPECT_EQ(Receiver.Crc8(&v, 1), 0x5E);
}

// Long messages are checked in two interleaved halves: every length, odd and even, on both
// polynomials, must give what the byte-by-byte update gives.
TEST_F(ProtocolTest, ChecksumOfEveryLengthMatchesTheByteByByteUpdate) {
  Bytes Data(200);
  // A fixed seed gives the same 200 bytes on every run, so a failing length can be reproduced. The
  // sequence relies on unsigned arithmetic wrapping at 32 bits.
  uint32_t nSeed = 12345;
  for (uint8_t& b : Data) {
    nSeed = nSeed * 1103515245u + 12345u;
    // Bits 16 to 23 are used because the low bits of such a generator repeat after very few steps.
    b = uint8_t(nSeed >> 16);
  }
  for (const char* pszStandalone : {"0", "1"}) {
    SCOPED_TRACE(pszStandalone);
    ScopedSetting Standalone(true, "standalonereceiver", pszStandalone);
    CommsEngine Engine(nullptr, 0);
    // Runs from 0 to 200 inclusive, each time over the first n bytes. The expected value is built
    // up again from 0xFF, so no length depends on the result of a shorter one.
    for (uint32_t n = 0; n <= Data.size(); n++) {
      uint8_t nWant = 0xFF;
      for (uint32_t i = 0; i < n; i++)
        nWant = Engine.Crc8Update(nWant, Data[i]);
      ASSERT_EQ(Engine.Crc8(Data.data(), n), nWant) << n;
    }
  }
}

// One row: bytes fed in one read on a plain panel, the reports they must produce and the
// bytes that must be left waiting.
struct ParseCase {
  const char* pszName;
  Bytes Input;
  std::vector<std::string> Events;
  // Bytes still in the receive buffer after the read. It is non-zero only where the input could
  // still grow into a whole message, as with 'A', 4, 9, which lacks its checksum.
  uint32_t nLeft;
};

// Gives each row a new receiver and engine, so that no leftover byte or reported state reaches the
// next row.
void RunParseCases(const std::vector<ParseCase>& Cases, bool bExtended) {
  for (const ParseCase& c : Cases) {
    SCOPED_TRACE(c.pszName);
    TestReceiver Receiver;
    CommsEngine Engine(&Receiver, 0);
    // Set directly rather than through a version reply, which would need a request at the head and
    // would add reports of its own.
    Engine.panelInfo.bExtended = bExtended;
    Receiver.events.clear();
    Engine.ReceiveBytes(c.Input.data(), uint32_t(c.Input.size()));
    std::vector<std::string> Events;
    // The ready state is reported along with the messages of a read. It is left out here so that
    // rows list only what their bytes produced; ReadyStateIsReportedOnChangesOnly covers it.
    for (const std::string& e : Receiver.events)
      if (e != "settingup" && e != "ready")
        Events.push_back(e);
    EXPECT_EQ(Events, c.Events) << Receiver.Log();
    EXPECT_EQ(Engine.nRxCount, c.nLeft);
  }
}

TEST_F(ProtocolTest, LetterRulesOnAPlainPanel) {
  Bytes Keyfob(18, 0);
  Keyfob[0] = 5;
  Keyfob[1] = 0x72;
  // On a plain panel the unit byte of 'A' counts from 0, so 4 is reported as unit 5, while the
  // unit byte of 'S' counts from 1. The three bytes added after some 17-byte device messages bring
  // them to 20, the length of the keyfob form. The engine can then try that form too and give it
  // up, instead of waiting for more.
  const std::vector<ParseCase> Cases = {
      {"foreign letter, then a reply", Cat({{'q'}, Frame(P, 'A', {4, 9})}), {"attr 5"}, 0},
      {"damaged 'M' resynchronises on its own bytes",
       Cat({Damaged(Frame(P, 'M', {2, 7})), Frame(P, 'T', {1})}),
       {"T"},
       0},
      {"partial 'A' waits", Bytes{'A', 4, 9}, {}, 3},
      {"'W' and 'T'", Cat({Frame(P, 'W', {120}), Frame(P, 'T', {3})}), {"W", "T"}, 0},
      {"device status", Frame(P, 'S', DevicePlain(3)), {"status 3"}, 0},
      // A 17-byte device message that names a keyfob type is no device record.
      {"keyfob type in the device form",
       Cat({Frame(P, 'S', DevicePlain(3, 0x72)), Bytes{0x01, 0x02, 0x03}}),
       {},
       0},
      {"keyfob form", Frame(P, 'S', Keyfob), {"status 5"}, 0},
      // Unit bytes outside the device slots never reach the poll mask.
      {"unit byte 0", Frame(P, 'S', DevicePlain(0)), {}, 0},
      {"unit byte 33", Cat({Frame(P, 'S', DevicePlain(33)), Bytes(3, 0)}), {}, 0},
      {"system status", Frame(P, 'Y', Bytes(17, 0)), {"status 0"}, 0},
      {"extended-length 'C' is not tried on a plain panel",
       Cat({Frame(P, 'C', {0, 0, 0, 1, 0, 0, 0})}),
       {},
       0},
  };
  RunParseCases(Cases, false);
}

// The extended panel has longer bodies: 47 bytes for a device, 26 for a keyfob and 33 for the
// system, each plus letter and checksum. The keyfob's unit byte 0x33 is reported as 51, beyond the
// 32 device slots, so the slot limit that drops device 33 does not apply to keyfobs.
TEST_F(ProtocolTest, LetterRulesOnAnExtendedPanel) {
  Bytes Device(47, 0);
  Device[0] = 7;
  Device[1] = 0x1E;
  Bytes Keyfob(26, 0);
  Keyfob[0] = 0x33;
  Keyfob[1] = 0x70;
  Bytes Foreign = Device;
  Foreign[0] = 33;
  const std::vector<ParseCase> Cases = {
      {"device status", Frame(P, 'S', Device), {"status 7"}, 0},
      {"keyfob status", Frame(P, 'S', Keyfob), {"status 51"}, 0},
      {"unit byte 33 is dropped byte by byte", Frame(P, 'S', Foreign), {}, 0},
      {"system status", Frame(P, 'Y', Bytes(33, 0)), {"status 0"}, 0},
  };
  RunParseCases(Cases, true);
}

TEST_F(ProtocolTest, VersionForms) {
  struct Case {
    const char* pszName;
    bool bStandalone;
    Bytes Input;
    bool bTaken;
    // For a refused reply these are the values of a new engine: version 0.0.0 and 32 slots.
    uint32_t nMajor, nMinor, nBuild, nSlots;
    bool bExtended;
  };
  const Case Cases[] = {
      {"extended form", false, Frame(P, 'V', VersionExtended(2, 3, 1, 32, 2, 0x101)), true, 2, 3, 1,
       32, true},
      {"10 bytes of version 1.9.9 are not the extended form", false,
       Frame(P, 'V', VersionExtended(1, 9, 9, 32, 2, 0x101)), false, 0, 0, 0, 32, false},
      {"plain form", false, Frame(P, 'V', Version(1, 4, 2, 16, 1)), true, 1, 4, 2, 16, false},
      {"plain form of 1.3.2 from a panel", false, Frame(P, 'V', Version(1, 3, 2, 16, 1)), false, 0,
       0, 0, 32, false},
      {"plain form of 1.3.2 from a receiver", true, Frame(R, 'V', Version(1, 3, 2, 16, 1)), true, 1,
       3, 2, 16, false},
      {"short form", false, Frame(P, 'V', {1, 2, 0, 24}), true, 1, 2, 0, 24, false},
      {"slot count capped at 32", false, Frame(P, 'V', Version(1, 4, 2, 200, 1)), true, 1, 4, 2, 32,
       false},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.pszName);
    ScopedSetting Standalone(true, "standalonereceiver", c.bStandalone ? "1" : "0");
    TestReceiver Receiver;
    CommsEngine Engine(&Receiver, 0);
    Receiver.events.clear();
    // Whatever follows the reply is not waited for: the reply must stand on its own.
    Bytes Input = Cat({c.Input, Frame(Engine.GetPolynomial(), 'T', {0})});
    AdvanceTestTickCount(10);
    // A version reply is taken only as the answer to a 'V' at the head of the queue, so without
    // this every row would be refused.
    AwaitReply(Engine, {'V'});
    Engine.ReceiveBytes(Input.data(), uint32_t(Input.size()));
    EXPECT_EQ(Engine.panelInfo.nVersionMajor, c.nMajor);
    EXPECT_EQ(Engine.panelInfo.nVersionMinor, c.nMinor);
    EXPECT_EQ(Engine.panelInfo.nVersionBuild, c.nBuild);
    EXPECT_EQ(Engine.panelInfo.nDeviceSlots, c.nSlots);
    EXPECT_EQ(Engine.panelInfo.bExtended, c.bExtended);
    // The 'T' must get through in the refused rows as well: the parser has to step over the
    // unwanted version bytes and find the next frame.
    EXPECT_EQ(Receiver.Count("T"), 1u);
    EXPECT_EQ(Engine.nRxCount, 0u);
    // The plain forms report the panel at once; the extended form waits for the zone list.
    EXPECT_EQ(Receiver.Count("panel"), (c.bTaken && !c.bExtended) ? 1u : 0u) << Receiver.Log();
  }
}

TEST_F(ProtocolTest, ExtendedVersionCapsExpandersAndSelectsTheFirst) {
  TestReceiver Receiver;
  CommsEngine Engine(&Receiver, 0);
  Engine.bJustConnected = true;
  // 9 is below the cap of 16 expanders, so the cap alone would leave it; the 0 expected below
  // shows that the selection itself is reset.
  Engine.panelInfo.nSelectedExpander = 9;
  const Bytes Reply = Frame(P, 'V', VersionExtended(2, 0, 0, 8, 40, 0x0101));
  AwaitReply(Engine, {'V'});
  Engine.ReceiveBytes(Reply.data(), uint32_t(Reply.size()));
  EXPECT_EQ(Engine.panelInfo.nExpanders, 16u);
  EXPECT_EQ(Engine.panelInfo.nSelectedExpander, 0u);
  EXPECT_EQ(Engine.panelInfo.nExtendedWord, 0x0101u);
  // One bit for each device slot: 8 slots give 0xFF.
  EXPECT_EQ(Engine.nValidMask, 0xFFu);
  EXPECT_EQ(Engine.nTimeoutMultiplier, 2u);
  EXPECT_FALSE(Engine.bJustConnected);
  EXPECT_EQ(Receiver.Count("expander 0"), 1u);

  // An extended word of 0 asks the version again.
  Engine.bVersionAsked = true;
  const Bytes Zero = Frame(P, 'V', VersionExtended(2, 0, 0, 8, 2, 0));
  // The second reply needs a request of its own, or it would be ignored and the flag would stay
  // set.
  AwaitReply(Engine, {'V'});
  Engine.ReceiveBytes(Zero.data(), uint32_t(Zero.size()));
  EXPECT_FALSE(Engine.bVersionAsked);
}

TEST_F(ProtocolTest, VersionReplySplitAcrossReadsIsKept) {
  const Bytes Reply = Frame(P, 'V', VersionExtended(2, 3, 1, 32, 2, 0x0101));
  // The reply is 10 bytes, so the splits run from 1 to 9. From 6 bytes on, the first part is
  // already as long as the short form, and from 7 as long as the plain form. It must neither be
  // taken for one of those nor be thrown away.
  for (size_t nSplit = 1; nSplit < Reply.size(); nSplit++) {
    SCOPED_TRACE(nSplit);
    TestReceiver Receiver;
    CommsEngine Engine(&Receiver, 0);
    AwaitReply(Engine, {'V'});
    Engine.ReceiveBytes(Reply.data(), uint32_t(nSplit));
    EXPECT_EQ(Engine.nRxCount, nSplit);
    // A gap well within the time a partial message is kept.
    AdvanceTestTickCount(30);
    Engine.ReceiveBytes(Reply.data() + nSplit, uint32_t(Reply.size() - nSplit));
    EXPECT_TRUE(Engine.panelInfo.bExtended);
    EXPECT_EQ(Engine.panelInfo.nVersionMajor, 2u);
    EXPECT_EQ(Engine.nRxCount, 0u);
  }
}

TEST_F(ProtocolTest, KeyfobReplySplitAfterTheDeviceLengthIsKept) {
  Bytes Keyfob(18, 0);
  Keyfob[0] = 5;
  Keyfob[1] = 0x72;
  const Bytes Reply = Frame(P, 'S', Keyfob);
  // The keyfob message is 20 bytes. At 16 it is one short of the device length; from 17 to 19 the
  // device form can be tried and fails, and the bytes must still wait for the longer form.
  for (size_t nSplit = 16; nSplit < Reply.size(); nSplit++) {
    SCOPED_TRACE(nSplit);
    TestReceiver Receiver;
    CommsEngine Engine(&Receiver, 0);
    Engine.ReceiveBytes(Reply.data(), uint32_t(nSplit));
    Engine.ReceiveBytes(Reply.data() + nSplit, uint32_t(Reply.size() - nSplit));
    EXPECT_EQ(Receiver.Count("status 5"), 1u) << Receiver.Log();
    // Stops the test before the lookup below, where a missing entry would be a null pointer.
    ASSERT_EQ(Receiver.newest.count(5), 1u);
    EXPECT_TRUE(Receiver.newest[5]->IsKeyfob());
  }
}

TEST_F(ProtocolTest, PartialMessageIsDroppedAfterItsWaitingTime) {
  TestReceiver Receiver;
  CommsEngine Engine(&Receiver, 0);
  // The start of a device status that never gets its remaining bytes.
  const Bytes Stray = {'S', 1, 2};
  Engine.ReceiveBytes(Stray.data(), 3);
  EXPECT_EQ(Engine.nRxCount, 3u);
  // The limit is inclusive: at 1000 ticks the three bytes are still kept, and one tick more drops
  // them. ParseReceived is called directly because no new bytes arrive to start a parse.
  AdvanceTestTickCount(1000);
  Engine.ParseReceived();
  EXPECT_EQ(Engine.nRxCount, 3u);
  AdvanceTestTickCount(1);
  Engine.ParseReceived();
  EXPECT_EQ(Engine.nRxCount, 0u);
}

TEST_F(ProtocolTest, ChangeReport) {
  TestReceiver Receiver;
  CommsEngine Engine(&Receiver, 0);
  // Eight slots make the valid mask 0xFF, which is what cuts device 9 out of the report below.
  Engine.SetDeviceSlots(8);
  Engine.nDevicePollMask = 0;
  Engine.nSystemPoll = 0;
  Engine.bVersionAsked = true;
  // The first four bytes are a device mask, high byte first: 0x00000105 has bits 0, 2 and 8, for
  // devices 1, 3 and 9. Masked with 0xFF it leaves 0x05. Bit 0x01 of the last byte asks for a
  // system poll.
  Bytes Report = Frame(P, 'C', {0x00, 0x00, 0x01, 0x05, 0x01});
  Engine.ReceiveBytes(Report.data(), uint32_t(Report.size()));
  // Devices 1 and 3 changed; device 9 lies beyond the slots.
  EXPECT_EQ(Engine.nDevicePollMask, 0x05u);
  EXPECT_EQ(Engine.nSystemPoll, 1);
  // The report counts as a poll, so the poll clock starts again from now.
  EXPECT_EQ(Engine.nLastPollTick, GetTickCount());

  // Extended: keyfob mask; device list changed restarts from 'V' and keeps the expander.
  Engine.panelInfo.bExtended = true;
  Engine.panelInfo.nExpanders = 3;
  Engine.panelInfo.nSelectedExpander = 2;
  Engine.nKeyfobPollMask = 0;
  // The extended report has two more bytes between the device mask and the flags: the keyfob mask,
  // high byte first, here 0x8001.
  Report = Frame(P, 'C', {0, 0, 0, 0, 0x80, 0x01, 0x00});
  Engine.ReceiveBytes(Report.data(), uint32_t(Report.size()));
  EXPECT_EQ(Engine.nKeyfobPollMask, 0x8001u);
  Receiver.events.clear();
  Report = Frame(P, 'C', {0, 0, 0, 0, 0, 0, 0x02});
  // The masks above were taken unasked, but a changed device list restarts the handshake and is
  // taken only as the answer to a 'C'.
  AwaitReply(Engine, {'C'});
  Engine.ReceiveBytes(Report.data(), uint32_t(Report.size()));
  EXPECT_EQ(Receiver.Count("devicelist"), 1u);
  EXPECT_EQ(Receiver.Count("panel"), 1u);
  EXPECT_FALSE(Engine.bVersionAsked);
  EXPECT_EQ(Engine.panelInfo.nSelectedExpander, 2u);
  // The panel keeps its kind while the handshake starts again; only a new version reply would
  // settle it anew.
  EXPECT_TRUE(Engine.panelInfo.bExtended);
  EXPECT_EQ(Engine.nSystemPoll, 1);
}

TEST_F(ProtocolTest, ExpanderAndZoneReplies) {
  struct Case {
    const char* pszName;
    uint8_t nExpander, nState;
    bool bVersionAsked, bPending;
    uint16_t nKeyfobs;
  };
  // Only "busy" leaves everything pending. The other three end the wait and clear bVersionAsked,
  // so the handshake goes back to the version. Only the selected expander reporting ready also
  // marks all 16 keyfobs for polling.
  const Case Cases[] = {
      {"ready", 1, 1, false, false, 0xFFFF},
      {"busy", 1, 2, true, true, 0},
      {"not there", 1, 0, false, false, 0},
      {"another expander", 0, 1, false, false, 0},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.pszName);
    CommsEngine Engine(nullptr, 0);
    Engine.panelInfo.bExtended = true;
    Engine.panelInfo.nExpanders = 2;
    Engine.panelInfo.nSelectedExpander = 1;
    // All three flags start set, so a cleared one can only come from the reply.
    Engine.bVersionAsked = Engine.bZoneListAsked = Engine.bExpanderPending = true;
    const Bytes Reply = Frame(P, 'e', {c.nExpander, c.nState});
    // Expander 1 is asked for in every row. The last row answers for expander 0 and still ends the
    // wait.
    AwaitReply(Engine, {'e', 1}, 2);
    Engine.ReceiveBytes(Reply.data(), uint32_t(Reply.size()));
    EXPECT_EQ(Engine.bVersionAsked, c.bVersionAsked);
    EXPECT_EQ(Engine.bExpanderPending, c.bPending);
    EXPECT_EQ(Engine.nKeyfobPollMask, c.nKeyfobs);
  }

  TestReceiver Receiver;
  CommsEngine Engine(&Receiver, 0);
  Bytes Zones;
  // Pair i is sent as i, then 3 * i, and read high byte first: pair 1 becomes 0x0103, and pair 31
  // has 93 as its low byte, which still fits.
  for (int i = 0; i < 32; i++) {
    Zones.push_back(uint8_t(i));
    Zones.push_back(uint8_t(i * 3));
  }
  const Bytes Reply = Frame(P, 'z', Zones);
  AwaitReply(Engine, {'z'});
  Engine.ReceiveBytes(Reply.data(), uint32_t(Reply.size()));
  EXPECT_EQ(Engine.panelInfo.zoneRanges[0], 0u);
  EXPECT_EQ(Engine.panelInfo.zoneRanges[1], 0x0103u);
  EXPECT_EQ(Engine.panelInfo.zoneRanges[31], (31u << 8) | 93u);
  EXPECT_EQ(Receiver.Count("panel"), 1u);
  EXPECT_FALSE(Receiver.lastPanel.bChanged);
}

// One frame of noise in 256 passes its checksum.  Those that would reset the model or change
// the panel's kind are taken only as the answer to their own request, and not in the middle of
// a stream of noise; after noise, as the last the peer sent, or after a whole message, they are.
TEST_F(ProtocolTest, PanelChangingFramesNeedTheirOwnRequest) {
  Bytes Zones(64, 0);
  // Byte 5 is the low byte of pair 2, so an accepted list makes zoneRanges[2] equal to 7. The
  // check below looks for that.
  Zones[5] = 7;
  struct Case {
    const char* pszName;
    Bytes Awaited; // the request at the head, none when empty
    Bytes Input;
    bool bTaken;
  };
  // This local hides the helper function Version() for the rest of the test.
  const Bytes Version = Frame(P, 'V', VersionExtended(2, 3, 1, 16, 2, 0x101));
  const Bytes ZoneList = Frame(P, 'z', Zones);
  // The state byte is 0, the "not there" answer of ExpanderAndZoneReplies. Its acceptance shows in
  // bVersionAsked being cleared.
  const Bytes Ready = Frame(P, 'e', {0, 0});
  // The plain five-byte form, since the engine here is a plain one. Bit 0x02 of the last byte is
  // the changed device list.
  const Bytes ListChanged = Frame(P, 'C', {0, 0, 0, 0, 0x02});
  const Bytes Noise = {0x13, 0x88, 0x01, 0x5A, 0xC3, 0x00, 0x42};
  const Bytes Whole = Frame(P, 'T', {1});
  const Case Cases[] = {
      {"version, unasked", {}, Version, false},
      {"version while 'Y' is awaited", {'Y'}, Version, false},
      {"version, asked", {'V'}, Version, true},
      {"version, asked, after noise", {'V'}, Cat({Noise, Version}), true},
      {"version, asked, amid noise", {'V'}, Cat({Noise, Version, Noise}), false},
      {"version, asked, after a whole message", {'V'}, Cat({Whole, Version}), true},
      {"zone list, unasked", {}, ZoneList, false},
      {"zone list, asked", {'z'}, ZoneList, true},
      {"expander, unasked", {}, Ready, false},
      {"expander, asked", {'e', 0}, Ready, true},
      {"device list changed, unasked", {}, ListChanged, false},
      {"device list changed, asked", {'C'}, ListChanged, true},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.pszName);
    TestReceiver Receiver;
    CommsEngine Engine(&Receiver, 0);
    Engine.bVersionAsked = Engine.bZoneListAsked = Engine.bExpanderPending = true;
    if (!c.Awaited.empty())
      AwaitReply(Engine, c.Awaited, uint8_t(c.Awaited.size()));
    Receiver.events.clear();
    Engine.ReceiveBytes(c.Input.data(), uint32_t(c.Input.size()));
    // Each of the four frames leaves at least one of these traces: the version sets bExtended, the
    // zone list fills zoneRanges[2], the expander reply clears bVersionAsked and the change report
    // gives "devicelist".
    const bool bChanged = Engine.panelInfo.bExtended || Engine.panelInfo.zoneRanges[2] != 0 ||
                          !Engine.bVersionAsked || Receiver.Count("devicelist") != 0;
    EXPECT_EQ(bChanged, c.bTaken) << Receiver.Log();
  }
}

// Ten megabytes of a plain panel's traffic with one message in fifty damaged: the parser walks
// through the damaged messages' bytes, where frames that pass their checksum turn up.  None of
// them may change the panel or start the handshake again; what the panel sent is taken.
TEST_F(ProtocolTest, AStreamOfDamagedTrafficNeverChangesThePanel) {
  TestReceiver Receiver;
  Receiver.bKeep = false;
  CommsEngine Engine(&Receiver, 0);
  // No request is ever queued in this test, so a cleared flag at the end would mean that a false
  // frame had restarted the handshake.
  Engine.bVersionAsked = true;
  uint32_t nSeed = 7u;
  auto Random = [&nSeed]() {
    nSeed = nSeed * 1103515245u + 12345u;
    return uint8_t(nSeed >> 16);
  };
  Bytes Chunk;
  // Messages average 18 bytes, so nWhole ends near 570,000. Multiplied by 9999 that no longer fits
  // in 32 bits, hence the 64-bit comparison at the end, which allows one loss in 10,000, or about
  // 57.
  uint32_t nSent = 0, nWhole = 0;
  while (nSent < 10u * 1024 * 1024) {
    Bytes Body(Random() % 2 == 0 ? 15 : 17);
    for (uint8_t& b : Body)
      b = Random();
    const bool bDevice = Body.size() == 15;
    // A whole device message must be one the engine reports, or the final count would fall short.
    // The unit is kept within 1 to 32, and the type below 0x40, clear of the keyfob types 0x70 and
    // 0x72.
    if (bDevice) {
      Body[0] = uint8_t(1 + Random() % 32);
      Body[1] = uint8_t(Body[1] & 0x3F);
    }
    Bytes Message = Frame(P, bDevice ? 'S' : 'Y', Body);
    // Damage never touches the letter, as the index starts at 1, and always changes a byte, as the
    // mask lies between 1 and 255.
    if (Random() % 50 == 0)
      Message[1 + Random() % (Message.size() - 1)] ^= uint8_t(1 + Random() % 255);
    else
      nWhole++;
    Chunk.insert(Chunk.end(), Message.begin(), Message.end());
    // Chunks end on a message boundary and hold at most 2066 bytes. nSent grows only when a chunk
    // is fed, so the loop ends with an empty chunk and every message counted in nWhole has reached
    // the engine.
    if (Chunk.size() >= 2048) {
      AdvanceTestTickCount(5);
      Engine.ReceiveBytes(Chunk.data(), uint32_t(Chunk.size()));
      nSent += uint32_t(Chunk.size());
      Chunk.clear();
    }
  }
  EXPECT_FALSE(Engine.panelInfo.bExtended);
  EXPECT_EQ(Receiver.Count("panel"), 0u) << Receiver.Log().substr(0, 400);
  EXPECT_EQ(Receiver.Count("devicelist"), 0u);
  EXPECT_TRUE(Engine.bVersionAsked);
  // A false frame in a damaged message's bytes can run into the message after it, as on any
  // line: a handful in the half million.
  EXPECT_GE(uint64_t(Receiver.nStatusCount) * 10000u, uint64_t(nWhole) * 9999u);
}

TEST_F(ProtocolTest, ReceiverOffsetForUnitReplies) {
  ScopedSetting Standalone(true, "standalonereceiver", "1");
  TestReceiver Receiver;
  CommsEngine Engine(&Receiver, 0);
  // A receiver counts units from 1 in these replies: 'A' with byte 1 is unit 1, where a plain
  // panel's would be unit 2.
  const Bytes Reply = Cat({Frame(R, 'M', {5, 1}), Frame(R, 'A', {1, 1})});
  Engine.ReceiveBytes(Reply.data(), uint32_t(Reply.size()));
  // The whole list is compared, so the order counts too: the messages of a read are reported
  // before the ready state.
  EXPECT_EQ(Receiver.events, (std::vector<std::string>{"mode 5", "attr 1", "settingup"}));
}

TEST_F(ProtocolTest, ReadyStateIsReportedOnChangesOnly) {
  TestReceiver Receiver;
  CommsEngine Engine(&Receiver, 0);
  // A letter that starts no message: it is dropped at once, yet the read still makes the engine
  // look at its ready state.
  const Bytes Junk = {'q'};
  // Version not asked: setting up.
  Engine.ReceiveBytes(Junk.data(), 1);
  EXPECT_EQ(Receiver.events, (std::vector<std::string>{"settingup"}));
  Engine.bVersionAsked = true;
  Engine.ReceiveBytes(Junk.data(), 1);
  Engine.ReceiveBytes(Junk.data(), 1);
  EXPECT_EQ(Receiver.events, (std::vector<std::string>{"settingup", "ready"}));
  Engine.panelInfo.bExtended = true;
  Engine.bZoneListAsked = true;
  // With the version and the zone list both asked, the pending expander is what takes an extended
  // panel back to setting up.
  Engine.bExpanderPending = true;
  Engine.ReceiveBytes(Junk.data(), 1);
  EXPECT_EQ(Receiver.Count("settingup"), 2u);
}

TEST_F(ProtocolTest, ReplyMatchingTakesOnlyTheHead) {
  SimLink Link("house");
  TestReceiver Receiver;
  CommsEngine Engine(&Receiver, 0);
  ASSERT_TRUE(Link.Connect(Engine));
  Link.bDeaf = true;
  const uint8_t aPoll[] = {'S', 3};
  Engine.QueueMessage(aPoll, 2, 2, 5);
  const uint8_t aPoll2[] = {'S', 4};
  Engine.QueueMessage(aPoll2, 2, 2, 5);
  // Not yet written: nothing acknowledges it.
  Bytes Status = Frame(P, 'S', DevicePlain(3));
  // The status fits the head's two bytes, but the poll has not been sent, so it can't be an answer
  // and both messages stay queued.
  Engine.ReceiveBytes(Status.data(), uint32_t(Status.size()));
  EXPECT_EQ(Engine.QueueCount(), 2u);
  Engine.SendNext();
  // The only time that passes between sending the poll and its answer, and so the round trip
  // expected at the end.
  AdvanceTestTickCount(35);
  Status = Frame(P, 'S', DevicePlain(4));
  // Unit 4 fits the second message in the queue, not the head. The status is still reported, but
  // it acknowledges nothing.
  Engine.ReceiveBytes(Status.data(), uint32_t(Status.size()));
  EXPECT_EQ(Engine.QueueCount(), 2u);
  EXPECT_EQ(Receiver.Count("status 4"), 1u);
  Status = Frame(P, 'S', DevicePlain(3));
  Engine.ReceiveBytes(Status.data(), uint32_t(Status.size()));
  // Stops here if the queue is not as expected, since the next line reads through the head.
  ASSERT_EQ(Engine.QueueCount(), 1u);
  EXPECT_EQ(Engine.QueueHead()->Bytes()[1], 4);
  EXPECT_EQ(Engine.GetRoundTripMax(), 35u);
  // A sum equal to the maximum means that one round trip was measured: neither the early status
  // nor the one for unit 4 added to it.
  EXPECT_EQ(Engine.roundTrip.sum, 35u);
}

} // namespace
