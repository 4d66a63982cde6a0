/*
 * Drives a simulated panel the way a monitor would and checks the bytes that come back. Framed
 * requests go in through Feed and simulated milliseconds through Step; both return what the panel
 * sends, so timers and delays can be checked exactly. Small helpers frame the requests and take
 * the replies apart. The tests build on one another, from checksums through replies, commands and
 * injected faults to populations and scenarios read from text. The last ones put the same
 * simulator behind a TCP socket and a pseudo-terminal, which the test pumps from its own thread.
 */
#include "tests/sim/PanelSim.h"
#include "tests/sim/SimScenario.h"
#include "tests/sim/SimTransport.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Uses EXPECT because ASSERT needs a function that returns void. A text that does not parse
// therefore fails the test with the parser's message, and the test goes on with the setup as it
// stands.
SimSetup SetupFrom(const std::string& sText) {
  SimSetup setup;
  std::string sError;
  EXPECT_TRUE(ParseSimSetup(sText, &setup, &sError)) << sError;
  return setup;
}

// Only for names that exist: the lookup gives null for an unknown one, and a std::string must not
// be built from null.
SimSetup Builtin(const char* pszName) {
  return SetupFrom(BuiltinSimPopulation(pszName));
}

// Takes the polynomial from the simulator, so the same helper frames requests for panels with
// either checksum.
Bytes Request(const PanelSim& sim, uint8_t nLetter, const Bytes& body = {}) {
  return SimFrame(sim.Polynomial(), nLetter, body);
}

// Returns only what the panel sends at once. An empty result means no reply, or one that a fault
// is holding back until a later Step.
Bytes Ask(PanelSim& sim, uint8_t nLetter, const Bytes& body = {}) {
  return sim.Feed(Request(sim, nLetter, body));
}

// The checksum is the last byte and covers everything before it, the letter included.
bool ChecksumOk(const PanelSim& sim, const Bytes& message) {
  return message.size() >= 2 &&
         SimCrc8(message.data(), message.size() - 1, sim.Polynomial()) == message.back();
}

// The body of a reply between its letter and its checksum.
Bytes Body(const Bytes& message) {
  // A plain panel's 7-byte 'C' reply leaves five bytes: the 32-bit unit mask at 0 to 3 and the
  // flags at 4. Payload offsets such as SimDev::Data fit this body directly, but need 1 added on a
  // whole message.
  return message.size() < 2 ? Bytes() : Bytes(message.begin() + 1, message.end() - 1);
}

// High byte first. The casts come before the shifts because a uint8_t would be promoted to int,
// and a first byte of 0x80 or more would then be shifted into the sign bit.
uint32_t Big32(const Bytes& b, size_t i) {
  return (uint32_t(b[i]) << 24) | (uint32_t(b[i + 1]) << 16) | (uint32_t(b[i + 2]) << 8) | b[i + 3];
}

// Lets time pass in small steps and gathers what the panel sends meanwhile.
Bytes RunFor(PanelSim& sim, uint32_t nMs, uint32_t nStepMs = 50) {
  // Time is rounded up to whole steps: 120 ms in steps of 50 lets 150 ms pass.
  Bytes out;
  for (uint32_t t = 0; t < nMs; t += nStepMs) {
    Bytes b = sim.Step(nStepMs);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

} // namespace

// ---------------------------------------------------------------------------
// Framing

TEST(PanelSimFrame, ChecksumMatchesTheCheckValues) {
  // The digits 1 to 9 are the customary check input for a CRC. The empty input further down gives
  // the start value, 0xFF.
  const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(SimCrc8(digits, sizeof(digits), kSimPanelPolynomial), 0xD6);
  EXPECT_EQ(SimCrc8(digits, sizeof(digits), kSimReceiverPolynomial), 0x43);
  EXPECT_EQ(SimCrc8(nullptr, 0, kSimPanelPolynomial), 0xFF);
  EXPECT_EQ(SimFrame(kSimPanelPolynomial, 'V'), (Bytes{0x56, 0xFC}));
  EXPECT_EQ(SimFrame(kSimReceiverPolynomial, 'V'), (Bytes{0x56, 0x5E}));
}

TEST(PanelSimFrame, SignalBytes) {
  // The byte counts half decibels from -74 dBm: -60 is 14 dB above, so 28. The -0.6 of -74.3 dBm
  // is cut to 0, not rounded to -1. Levels outside the range of a signed byte are clamped: -200
  // would be -252 and becomes -128, and 0 dBm would be 148 and becomes 127.
  struct Case {
    double dDbm;
    int8_t nByte;
  } const aCases[] = {
      {-74.0, 0}, {-74.3, 0}, {-75.0, -2}, {-200.0, -128}, {0.0, 127}, {-60.0, 28},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.dDbm);
    EXPECT_EQ(SimSignalByte(c.dDbm), c.nByte);
  }
  EXPECT_EQ(SimSignalDbm(-128), -138.0);
}

// ---------------------------------------------------------------------------
// Requests in

TEST(PanelSimInput, VersionReplyByKindAndFirmware) {
  // The body is major, minor, build, slots and frequency code, and the plain 1.3.2 panel leaves
  // the frequency out. An extended panel adds its expander count and the extended word, high byte
  // first. Its count here is 3 because the "expander 2" line counts from 0.
  struct Case {
    const char* pszPanel;
    uint8_t nPolynomial;
    Bytes body;
  } const aCases[] = {
      {"panel plain version 1.4.2 slots 32 freq 1", 0x85, {1, 4, 2, 32, 1}},
      {"panel plain version 1.3.2 slots 16 freq 1", 0x85, {1, 3, 2, 16}}, // short form
      {"panel receiver version 1.2.0 slots 16 freq 2", 0x2B, {1, 2, 0, 16, 2}},
      {"panel extended version 2.3.1 slots 32 freq 2 extword 0x0102\nexpander 2",
       0x85,
       {2, 3, 1, 32, 2, 3, 0x01, 0x02}},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszPanel);
    PanelSim sim(SetupFrom(c.pszPanel));
    EXPECT_EQ(sim.Polynomial(), c.nPolynomial);
    EXPECT_EQ(Ask(sim, 'V'), SimFrame(c.nPolynomial, 'V', c.body));
  }
}

TEST(PanelSimInput, ResynchronisesOnDamagedAndForeignBytes) {
  PanelSim sim(Builtin("house"));
  Bytes version = Request(sim, 'V');
  Bytes badV = version;
  // One flipped bit turns the checksum 0xFC into 0xFD, so the letter is right but the message is
  // not.
  badV[1] ^= 1;

  // After a failed checksum the panel gives up one byte, not the whole message. In the last row it
  // tries 'M' 56 FC 56, fails once, and then finds 56 FC twice. Bytes that are no request letter
  // are skipped without counting as a bad checksum.
  struct Case {
    const char* pszWhat;
    Bytes input;
    unsigned nReplies; // 'V' replies expected
    uint32_t nBadChecksums;
  } const aCases[] = {
      {"foreign bytes before", {0x00, 0xFF, 'q'}, 1, 0},
      {"damaged request before", badV, 1, 1},
      // 'M' takes four bytes: its checksum fails, and both 'V' behind it are found.
      {"letter with a short body", {'M', 0x56, 0xFC}, 2, 1},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszWhat);
    PanelSim s(Builtin("house"));
    Bytes in = c.input;
    in.insert(in.end(), version.begin(), version.end());
    Bytes out = s.Feed(in);
    // A version reply of this panel has 7 bytes, so the length of the output gives the number of
    // replies.
    EXPECT_EQ(out.size(), 7u * c.nReplies);
    EXPECT_EQ(s.Stats().nBadChecksums, c.nBadChecksums);
    EXPECT_EQ(s.CountRequests('V'), c.nReplies);
  }
}

TEST(PanelSimInput, SplitRequestWaitsAndAStalledOneIsDropped) {
  PanelSim sim(Builtin("house"));
  Bytes poll = Request(sim, 'S', {1});
  EXPECT_TRUE(sim.Feed(poll.data(), 1).empty());
  // Half a second is less than the quiet time that drops a started request, so the two bytes that
  // follow still complete it.
  EXPECT_TRUE(sim.Step(500).empty());
  EXPECT_EQ(sim.Feed(poll.data() + 1, 2).size(), 17u);

  // A lone letter that never completes is given up after a second of quiet,
  // so the next request is read from its own first byte.
  sim.Feed(Bytes{'S'});
  sim.Step(1100);
  EXPECT_EQ(Ask(sim, 'V').size(), 7u);
}

// ---------------------------------------------------------------------------
// Replies out

TEST(PanelSimReplies, LengthsOnEachKindOfPanel) {
  // Lengths include the letter and the checksum. Units beyond the slots get no reply: 33 on the
  // house panel, 17 on the receiver. The extended panel also answers keyfobs from 49 to 64, in a
  // shorter form than its devices.
  struct Case {
    const char* pszPopulation;
    uint8_t nLetter;
    Bytes body;
    size_t nLength; // 0: no reply
  } const aCases[] = {
      {"house", 'S', {1}, 17},    {"house", 'Y', {}, 19},      {"house", 'C', {}, 7},
      {"house", 'z', {}, 66},     {"house", 'e', {1}, 4},      {"house", 'S', {33}, 0},
      {"house", 'S', {49}, 0},    {"house", 'S', {14}, 17}, // an empty slot answers too
      {"extended", 'S', {1}, 49}, {"extended", 'S', {49}, 28}, {"extended", 'S', {64}, 28},
      {"extended", 'Y', {}, 35},  {"extended", 'C', {}, 9},    {"extended", 'z', {}, 66},
      {"extended", 'e', {0}, 4},  {"receiver", 'S', {16}, 17}, {"receiver", 'S', {17}, 0},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(std::string(c.pszPopulation) + " " + char(c.nLetter));
    PanelSim sim(Builtin(c.pszPopulation));
    Bytes out = Ask(sim, c.nLetter, c.body);
    // Stops here on a wrong length, before the first byte is looked at.
    ASSERT_EQ(out.size(), c.nLength);
    if (c.nLength != 0) {
      EXPECT_EQ(out[0], c.nLetter);
      EXPECT_TRUE(ChecksumOk(sim, out));
    }
  }
}

TEST(PanelSimReplies, StatusCarriesThePopulation) {
  PanelSim sim(Builtin("house"));
  Bytes s = Ask(sim, 'S', {13}); // the garage unit, behind two repeaters
  ASSERT_EQ(s.size(), 17u);
  // Message byte n + 1 is payload byte n, because the letter comes first. The plain numbers below
  // are message positions.
  EXPECT_EQ(Body(s), sim.UnitPayload(13));
  EXPECT_EQ(s[1], 13);                          // unit index
  EXPECT_EQ(s[2], 0x1E);                        // type
  // Starts at the type byte and masks it off: 1E 10 01 0D becomes 0x10010D.
  EXPECT_EQ(Big32(s, 2) & 0xFFFFFF, 0x10010Du); // serial
  EXPECT_EQ(s[8], 11);                          // first repeater
  EXPECT_EQ(s[9], 6);                           // second repeater
  EXPECT_EQ(int8_t(s[10]), SimSignalByte(-80));
  EXPECT_EQ(int8_t(s[12]), SimSignalByte(-52));
  EXPECT_EQ(s[13], 40); // poll timer: just heard

  PanelSim ext(Builtin("extended"));
  Bytes k = Ask(ext, 'S', {50});
  ASSERT_EQ(k.size(), 28u);
  EXPECT_EQ(k[1], 0x32);
  EXPECT_EQ(k[2], 0x71);
  // Reads the text up to its first zero byte, so the payload has to end the name with one.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&k[1 + SimFob::Text])), "Cleaner");
}

TEST(PanelSimReplies, ChangeReportFollowsUnitChanges) {
  PanelSim sim(Builtin("house"));
  EXPECT_EQ(Body(Ask(sim, 'C')), (Bytes{0, 0, 0, 0, 0}));

  ASSERT_TRUE(sim.SetData(1, 0x01)); // the front door opens
  ASSERT_TRUE(sim.SetData(9, 0x01));
  Bytes c = Body(Ask(sim, 'C'));
  // Unit n is bit n - 1: units 1 and 9 give 0x001 + 0x100.
  EXPECT_EQ(Big32(c, 0), 0x101u);
  // The report repeats until the unit has been read.
  EXPECT_EQ(Big32(Body(Ask(sim, 'C')), 0), 0x101u);
  Bytes s = Ask(sim, 'S', {1});
  EXPECT_EQ(s[1 + SimDev::Data], 0x01);
  // Reading unit 1 takes away only its own bit; unit 9 is still waiting to be read.
  EXPECT_EQ(Big32(Body(Ask(sim, 'C')), 0), 0x100u);

  // A system change asks for 'Y'; the 'Y' reply clears it.
  sim.SetUnitByte(0, SimSys::Flags, 0x80);
  EXPECT_EQ(Body(Ask(sim, 'C'))[4], kSimChangeSystem);
  Ask(sim, 'Y');
  EXPECT_EQ(Body(Ask(sim, 'C'))[4], 0);

  // Units beyond the panel's slots are never reported.
  PanelSim small(SetupFrom("panel plain slots 4\ndevice 6 type 0x21 serial 1"));
  // Unit 6 exists in the setup but the panel has only four slots, so its change must stay out of
  // the report.
  small.SetData(6, 1);
  EXPECT_EQ(Big32(Body(Ask(small, 'C')), 0), 0u);
}

TEST(PanelSimReplies, ExpanderSelectionAndZoneList) {
  PanelSim sim(Builtin("extended"));
  Bytes z = Body(Ask(sim, 'z'));
  ASSERT_EQ(z.size(), 64u);
  // Counted from 0, as a panel counts them: the monitor shows 1 - 32 and 33 - 64.
  EXPECT_EQ((Bytes(z.begin(), z.begin() + 8)), (Bytes{0, 0, 0, 31, 0, 32, 0, 63}));
  EXPECT_EQ(z[8], 0);

  // The reply repeats the expander number and adds a state: 2 is busy, 1 is ready, 0 is no such
  // expander.
  EXPECT_EQ(Body(Ask(sim, 'e', {0})), (Bytes{0, 2})); // busy after the connection
  sim.Step(400);
  // Asking again while busy does not start the wait anew: 400 ms and the 100 ms below together
  // make the half second.
  EXPECT_EQ(Body(Ask(sim, 'e', {0})), (Bytes{0, 2}));
  sim.Step(100);
  EXPECT_EQ(Body(Ask(sim, 'e', {0})), (Bytes{0, 1}));

  EXPECT_EQ(Body(Ask(sim, 'e', {1})), (Bytes{1, 2}));
  // The selection holds from the request on, while the panel still answers busy.
  EXPECT_EQ(sim.SelectedExpander(), 1u);
  sim.Step(500);
  EXPECT_EQ(Body(Ask(sim, 'e', {1})), (Bytes{1, 1}));
  // The same unit number now reads a device of expander 1, told by its serial. Unit requests go to
  // the selected expander.
  EXPECT_EQ(Big32(Ask(sim, 'S', {1}), 2) & 0xFFFFFF, 0x210101u);
  EXPECT_EQ(Body(Ask(sim, 'e', {2})), (Bytes{2, 0})); // there is no third
  EXPECT_EQ(sim.SelectedExpander(), 1u);

  // Changes on the other expander wait until it is selected again.
  sim.SetData(3, 1, 0);
  EXPECT_EQ(Big32(Body(Ask(sim, 'C')), 0), 0u);
  Ask(sim, 'e', {0});
  EXPECT_EQ(Big32(Body(Ask(sim, 'C')), 0), 0x4u);

  // A reconnection starts from expander 0 and answers busy again.
  sim.OnConnectionClosed();
  // A monitor that reconnects has to select its expander again, since the panel does not keep the
  // old choice.
  EXPECT_EQ(sim.SelectedExpander(), 0u);
  EXPECT_EQ(Body(Ask(sim, 'e', {0})), (Bytes{0, 2}));
}

TEST(PanelSimReplies, KeyfobPressAndItsTimer) {
  PanelSim sim(Builtin("extended"));
  ASSERT_TRUE(sim.PressButton(49, 3, 10));
  Bytes c = Body(Ask(sim, 'C'));
  // An extended panel reports its keyfobs in 16 bits behind the device mask; keyfob 49 is bit 0.
  EXPECT_EQ((c[4] << 8) | c[5], 0x0001);
  Bytes k = Ask(sim, 'S', {49});
  EXPECT_EQ(k[1 + SimFob::Button], 3);
  EXPECT_EQ(k[1 + SimFob::Timer], 10);
  EXPECT_EQ(k[1 + SimFob::Session + 1], 1);
  // 3 x 330 ms are 990 ms: nine tenths have gone and 1 of 10 is left. The 90 ms over must be
  // carried, or the 10 ms step below would not complete the last tenth.
  for (int i = 0; i < 3; i++) {
    sim.Step(330); // uneven steps keep the count of tenths exact
  }
  EXPECT_EQ(Ask(sim, 'S', {49})[1 + SimFob::Timer], 1);
  sim.Step(10); // the tenth tenth: the keyfob goes idle, which is a change too
  c = Body(Ask(sim, 'C'));
  EXPECT_EQ((c[4] << 8) | c[5], 0x0001);
  EXPECT_EQ(Ask(sim, 'S', {49})[1 + SimFob::Timer], 0);
  EXPECT_FALSE(sim.PressButton(60, 1)); // not learnt

  // On a plain panel a keyfob in a device slot answers in the keyfob form.
  PanelSim plain(SetupFrom("panel plain\nkeyfob 5 type 0x72 serial 0x500"));
  Bytes p = Ask(plain, 'S', {5});
  // 20 bytes, against 17 for a device on this kind of panel and 28 for a keyfob on an extended
  // one.
  ASSERT_EQ(p.size(), 20u);
  EXPECT_EQ(p[2], 0x72);
}

TEST(PanelSimReplies, NeighbourReportsCycleThroughLearntDevices) {
  PanelSim sim(Builtin("house"));
  Bytes y = Body(Ask(sim, 'Y'));
  EXPECT_EQ(y[SimSys::Flags] & kSimSysFlagNeighbours, kSimSysFlagNeighbours);
  EXPECT_EQ(y[SimSys::Security], 1);
  EXPECT_EQ(Big32(y, SimSys::SecurityMask), 0x26u); // front door hears 2, 3 and 6
  // The reports move on with time, one device every two seconds, and the change report announces
  // each new one.
  sim.Step(2000);
  EXPECT_EQ(Body(Ask(sim, 'C'))[4] & kSimChangeSystem, kSimChangeSystem);
  EXPECT_EQ(Body(Ask(sim, 'Y'))[SimSys::Security], 2);
  // From device 2, eleven steps lead to device 13 and the twelfth goes back to device 1.
  RunFor(sim, 2000 * 12); // past the last learnt device (13) and round again
  EXPECT_EQ(Body(Ask(sim, 'Y'))[SimSys::Security], 1);
}

TEST(PanelSimReplies, PollTimerFollowsCheckIns) {
  PanelSim sim(SetupFrom("panel plain\ndevice 1 type 0x21 serial 1 checkin 60000\n"
                         "device 2 type 0x21 serial 2"));
  // The timer starts at 40 and loses one every 30 seconds, so 45 seconds leave 39. The next 15
  // reach the check-in at 60 seconds, which sets it back to 40.
  sim.Step(45000);
  EXPECT_EQ(Ask(sim, 'S', {1})[1 + SimDev::PollTimer], 39);
  sim.Step(15000); // it checks in: the timer rises, and that is reported
  EXPECT_EQ(Big32(Body(Ask(sim, 'C')), 0), 0x1u);
  EXPECT_EQ(Ask(sim, 'S', {1})[1 + SimDev::PollTimer], 40);

  sim.SetSilent(2, true);
  // One period more than the timer can hold, to show that it stops at 0 instead of wrapping.
  sim.Step(30000 * 41);
  EXPECT_EQ(Ask(sim, 'S', {2})[1 + SimDev::PollTimer], 0);
}

// ---------------------------------------------------------------------------
// Commands

TEST(PanelSimCommands, UnitByteOffsetByKind) {
  // The house panel counts units from 0 in a command, so byte 2 is unit 3 and byte 32 is beyond
  // its 32 slots. The receiver takes the unit number itself, which makes 0 invalid and 16 the
  // last.
  struct Case {
    const char* pszPopulation;
    uint8_t nUnitByte;
    unsigned nUnit; // 0: refused
  } const aCases[] = {
      {"house", 2, 3},    {"house", 0, 1},      {"house", 32, 0},    {"receiver", 3, 3},
      {"receiver", 0, 0}, {"receiver", 16, 16}, {"receiver", 17, 0},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(std::string(c.pszPopulation) + " " + std::to_string(c.nUnitByte));
    PanelSim sim(Builtin(c.pszPopulation));
    Bytes a = Ask(sim, 'A', {c.nUnitByte, 0x08});
    if (c.nUnit == 0) {
      EXPECT_TRUE(a.empty());
      EXPECT_EQ(sim.Stats().nUnanswered, 1u);
      continue;
    }
    // An accepted command comes back unchanged as its own confirmation, and the changed unit turns
    // up in the next report.
    EXPECT_EQ(a, SimFrame(sim.Polynomial(), 'A', {c.nUnitByte, 0x08}));
    EXPECT_EQ(sim.Unit(c.nUnit)->aPayload[SimDev::Attrs], 0x08);
    EXPECT_EQ(Big32(Body(Ask(sim, 'C')), 0), 1u << (c.nUnit - 1));
  }
}

TEST(PanelSimCommands, ModesGoOutByBroadcast) {
  // One device takes its pending mode every 500 ms, and the whole broadcast is given up after 5000
  // ms. Device 3 is set to miss it, so both ways of ending can be seen.
  PanelSim sim(SetupFrom("panel plain broadcaststep 500 broadcasttimeout 5000\n"
                         "device 1 type 0x21 serial 1\ndevice 2 type 0x21 serial 2\n"
                         "device 3 type 0x21 serial 3 missesbroadcast"));
  // With nothing pending a broadcast is over at once.
  Ask(sim, 'G');
  EXPECT_EQ(Body(Ask(sim, 'Y'))[SimSys::Broadcast], 0);

  // Units are counted from 0 here too, so these are devices 1 to 3, each given mode 7.
  for (uint8_t n : {0, 1, 2}) {
    EXPECT_EQ(Ask(sim, 'M', {n, 7}), SimFrame(0x85, 'M', {n, 7}));
  }
  EXPECT_EQ(sim.Unit(1)->aPayload[SimDev::Mode], 0); // held until the broadcast

  EXPECT_TRUE(Ask(sim, 'G').empty());
  Bytes y = Body(Ask(sim, 'Y'));
  EXPECT_EQ(y[SimSys::Broadcast], 1);
  EXPECT_EQ(Big32(y, SimSys::Pending), 0x7u);

  sim.Step(500);
  // The pending mask loses a bit as each device takes its mode: 0x7, then 0x6, then 0x4.
  EXPECT_EQ(Big32(Body(Ask(sim, 'Y')), SimSys::Pending), 0x6u);
  EXPECT_EQ(sim.Unit(1)->aPayload[SimDev::Mode], 7);
  sim.Step(500);
  Bytes c = Body(Ask(sim, 'C'));
  EXPECT_EQ(Big32(c, 0), 0x3u);
  EXPECT_EQ(c[4] & kSimChangeSystem, kSimChangeSystem);
  EXPECT_EQ(Big32(Body(Ask(sim, 'Y')), SimSys::Pending), 0x4u);

  // Device 3 never takes it: the broadcast ends at its time-out, still pending.
  RunFor(sim, 3900);
  EXPECT_EQ(Body(Ask(sim, 'Y'))[SimSys::Broadcast], 1);
  RunFor(sim, 100);
  y = Body(Ask(sim, 'Y'));
  EXPECT_EQ(y[SimSys::Broadcast], 0);
  EXPECT_EQ(Big32(y, SimSys::Pending), 0x4u);
  EXPECT_EQ(sim.Unit(3)->aPayload[SimDev::Mode], 0);

  // Its mode stays pending: the next broadcast tries it again.
  Ask(sim, 'G');
  EXPECT_EQ(Big32(Body(Ask(sim, 'Y')), SimSys::Pending), 0x4u);
}

TEST(PanelSimCommands, LearnAndDelete) {
  PanelSim sim(Builtin("house"));
  // 'L' gets no reply. Its effect shows only in the learn timer, which starts at 60 seconds, and
  // in the unit itself.
  EXPECT_TRUE(Ask(sim, 'L', {13}).empty()); // slot 14 holds a candidate
  EXPECT_EQ(Body(Ask(sim, 'Y'))[SimSys::LearnTimer], 60);
  sim.Step(2000);
  EXPECT_EQ(Body(Ask(sim, 'Y'))[SimSys::LearnTimer], 58);
  EXPECT_FALSE(sim.Unit(14)->IsLearnt());
  // The candidate joins three seconds after the request, which also closes the window before its
  // 60 seconds are over.
  sim.Step(1000);
  EXPECT_TRUE(sim.Unit(14)->IsLearnt());
  EXPECT_EQ(sim.Unit(14)->Serial(), 0x10010Eu);
  Bytes c = Body(Ask(sim, 'C'));
  EXPECT_EQ(c[4] & kSimChangeDeviceList, kSimChangeDeviceList);
  EXPECT_EQ(Big32(c, 0) & (1u << 13), 1u << 13);
  // This flag goes with the report that carries it, unlike a unit's bit, which stays until the
  // unit is read.
  EXPECT_EQ(Body(Ask(sim, 'C'))[4] & kSimChangeDeviceList, 0); // reported once
  EXPECT_EQ(Body(Ask(sim, 'Y'))[SimSys::LearnTimer], 0);

  // A learn window on an empty slot without a candidate just runs out.
  Ask(sim, 'L', {19});
  sim.Step(61000);
  EXPECT_EQ(Body(Ask(sim, 'Y'))[SimSys::LearnTimer], 0);
  EXPECT_FALSE(sim.Unit(20)->IsLearnt());

  // Without a learn delay the candidate joins at once; a slot without one
  // keeps its window open.
  PanelSim quick(SetupFrom("panel plain learndelay 0\ndevice 2 candidate 0x21 5"));
  Ask(quick, 'L', {0});
  EXPECT_EQ(Body(Ask(quick, 'Y'))[SimSys::LearnTimer], 60);
  // A second 'L' takes the place of the window still open on slot 1.
  Ask(quick, 'L', {1});
  EXPECT_TRUE(quick.Unit(2)->IsLearnt());
  EXPECT_EQ(Body(Ask(quick, 'Y'))[SimSys::LearnTimer], 0);

  EXPECT_TRUE(Ask(sim, 'D', {0}).empty());
  EXPECT_FALSE(sim.Unit(1)->IsLearnt());
  EXPECT_EQ(Body(Ask(sim, 'C'))[4] & kSimChangeDeviceList, kSimChangeDeviceList);
  // A deleted slot still answers, with type 0xFF, a serial of all ones and a full poll timer.
  Bytes s = Ask(sim, 'S', {1});
  EXPECT_EQ(s[2], 0xFF);
  EXPECT_EQ(Big32(s, 2) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(s[1 + SimDev::PollTimer], 40);
}

TEST(PanelSimCommands, WalkTestAndT) {
  // Two devices at 100 ms each make a 200 ms broadcast, and one unit of the walk timer lasts 500
  // ms. The timer stays 0 until the broadcast is over, then starts at 4 and has 2 left a second
  // later.
  PanelSim sim(SetupFrom("panel plain broadcaststep 100 walkunit 500\n"
                         "device 1 type 0x21 serial 1\ndevice 2 type 0x1E serial 2"));
  EXPECT_EQ(Ask(sim, 'W', {4}), SimFrame(0x85, 'W', {4}));
  Bytes y = Body(Ask(sim, 'Y'));
  EXPECT_EQ(y[SimSys::Broadcast], 1); // entering: the devices are told first
  EXPECT_EQ(Big32(y, SimSys::Pending), 0x3u);
  EXPECT_EQ(y[SimSys::WalkTimer], 0);
  sim.Step(200);
  y = Body(Ask(sim, 'Y'));
  EXPECT_EQ(y[SimSys::Broadcast], 0);
  EXPECT_EQ(y[SimSys::WalkTimer], 4);
  sim.Step(1000);
  EXPECT_EQ(Body(Ask(sim, 'Y'))[SimSys::WalkTimer], 2);
  // A value of 0 ends the walk test at once.
  EXPECT_EQ(Ask(sim, 'W', {0}).size(), 3u);
  EXPECT_EQ(Body(Ask(sim, 'Y'))[SimSys::WalkTimer], 0);

  EXPECT_EQ(Ask(sim, 'T', {0x42}), SimFrame(0x85, 'T', {0x42}));
  EXPECT_EQ(sim.LastTValue(), 0x42);
}

// ---------------------------------------------------------------------------
// Faults

TEST(PanelSimFaults, EachKindOnTheNextReply) {
  // A reply without faults, from a simulator of its own, to build the expected bytes of each row
  // from.
  PanelSim ref(Builtin("house"));
  const Bytes v = Ask(ref, 'V'); // 7 bytes

  auto Make = [](SimFaultKind kind) {
    SimFault f;
    f.kind = kind;
    return f;
  };
  // The first three bytes come at once and the other four after 200 ms, well within the second
  // that is stepped below.
  SimFault split = Make(SimFaultKind::Split);
  split.nAt = 3;
  split.nDelayMs = 200;
  SimFault truncate = Make(SimFaultKind::Truncate);
  truncate.nAt = 5;
  SimFault garbage = Make(SimFaultKind::Garbage);
  garbage.bytes = {0x00, 'S', 0x99};
  SimFault stray = Make(SimFaultKind::StrayLetter);
  stray.cByte = 'z';
  SimFault disconnect = Make(SimFaultKind::Disconnect);
  disconnect.nAt = 2;
  Bytes badCrc = v;
  // The row compares whole messages, so it also fixes which checksum bits the fault flips.
  badCrc.back() ^= 0x5A;

  struct Case {
    const char* pszWhat;
    SimFault fault;
    Bytes now, later; // from Feed, and from the next second of Step
    bool bDisconnect;
  } const aCases[] = {
      {"split", split, Bytes(v.begin(), v.begin() + 3), Bytes(v.begin() + 3, v.end()), false},
      {"truncate", truncate, Bytes(v.begin(), v.begin() + 5), {}, false},
      {"garbage", garbage, {0x00, 'S', 0x99, v[0], v[1], v[2], v[3], v[4], v[5], v[6]}, {}, false},
      {"bad checksum", Make(SimFaultKind::BadChecksum), badCrc, {}, false},
      {"stray letter", stray, {'z', v[0], v[1], v[2], v[3], v[4], v[5], v[6]}, {}, false},
      {"drop", Make(SimFaultKind::Drop), {}, {}, false},
      {"disconnect", disconnect, Bytes(v.begin(), v.begin() + 2), {}, true},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszWhat);
    // A new simulator for each row, so no fault or disconnect request is left over from the row
    // before.
    PanelSim sim(Builtin("house"));
    sim.InjectFault(c.fault);
    EXPECT_EQ(Ask(sim, 'V'), c.now);
    EXPECT_EQ(RunFor(sim, 1000), c.later);
    EXPECT_EQ(sim.TakeDisconnectRequest(), c.bDisconnect);
    EXPECT_EQ(Ask(sim, 'V'), v); // one message only
  }
}

TEST(PanelSimFaults, LetterFilterCountAndSilence) {
  PanelSim sim(Builtin("house"));
  SimFault f;
  f.kind = SimFaultKind::Drop;
  // The fault waits for replies to this letter, and others do not use up its count. The 'V' below
  // comes through, then two 'S' replies are lost and the third arrives.
  f.cLetter = 'S';
  f.nCount = 2;
  sim.InjectFault(f);
  EXPECT_EQ(Ask(sim, 'V').size(), 7u); // not an 'S': untouched
  EXPECT_TRUE(Ask(sim, 'S', {1}).empty());
  EXPECT_TRUE(Ask(sim, 'S', {1}).empty());
  EXPECT_EQ(Ask(sim, 'S', {1}).size(), 17u);

  // A split holds back what follows it: the line keeps its order.
  SimFault split;
  split.kind = SimFaultKind::Split;
  split.nAt = 1;
  split.nDelayMs = 100;
  sim.InjectFault(split);
  Bytes first = Ask(sim, 'V');
  EXPECT_EQ(first.size(), 1u);
  EXPECT_TRUE(Ask(sim, 'Y').empty());
  // The six bytes left of the 'V' reply come first, then the whole 'Y' reply that had to wait
  // behind them.
  EXPECT_EQ(sim.Step(100).size(), 6u + 19u);

  SimFault silence;
  silence.kind = SimFaultKind::Silence;
  silence.nDelayMs = 3000;
  sim.InjectFault(silence);
  EXPECT_TRUE(Ask(sim, 'V').empty());
  sim.Step(2900);
  EXPECT_TRUE(Ask(sim, 'V').empty());
  // Completes the 3000 ms of silence, so the next request is answered again.
  sim.Step(100);
  EXPECT_EQ(Ask(sim, 'V').size(), 7u);
  // The two dropped 'S' replies are not in this count, or it would be at least 2.
  EXPECT_EQ(sim.Stats().nUnanswered, 1u);
}

TEST(PanelSimFaults, RandomFaultsRepeatWithTheSeed) {
  // Gathers everything sent during 32 polls, also what comes in the 100 ms after each, so that
  // delayed parts are compared as well.
  auto Play = [](uint32_t nSeed) {
    PanelSim sim(Builtin("house"));
    sim.SetRandomFaults(nSeed, 300);
    Bytes all;
    for (uint8_t n = 1; n <= 32; n++) {
      Bytes b = Ask(sim, 'S', {n});
      all.insert(all.end(), b.begin(), b.end());
      b = sim.Step(100);
      all.insert(all.end(), b.begin(), b.end());
    }
    // Two runs without any fault would be equal too and prove nothing about the seed.
    EXPECT_GT(sim.Stats().nFaultsApplied, 0u);
    return all;
  };
  Bytes a = Play(7);
  EXPECT_EQ(a, Play(7));
  EXPECT_NE(a, Play(8));
}

// ---------------------------------------------------------------------------
// Populations and scenarios

TEST(PanelSimSetup, BuiltinPopulations) {
  SimSetup house = Builtin("house");
  EXPECT_EQ(house.config.kind, SimPanelKind::Plain);
  unsigned nLearnt = 0, nRepeated = 0, nWeak = 0;
  // The flags add up as 0 or 1. The signal byte has to be read as signed, or a level below -74 dBm
  // would look strong. The limits below are minimums, which leaves room to add devices.
  for (const SimUnit& u : house.expanders[0].aDevices) {
    nLearnt += u.IsLearnt();
    nRepeated += u.aPayload[SimDev::Hop1] != 0;
    nWeak += u.IsLearnt() && SimSignalDbm(int8_t(u.aPayload[SimDev::Rssi + 2])) < -90;
  }
  EXPECT_GE(nLearnt, 12u);
  EXPECT_GE(nRepeated, 1u);
  EXPECT_GE(nWeak, 1u);

  SimSetup ext = Builtin("extended");
  EXPECT_EQ(ext.config.kind, SimPanelKind::Extended);
  ASSERT_EQ(ext.expanders.size(), 2u);
  EXPECT_TRUE(ext.expanders[0].aKeyfobs[0].IsLearnt());
  EXPECT_TRUE(ext.expanders[1].aKeyfobs[0].IsLearnt());
  EXPECT_EQ(Builtin("receiver").config.kind, SimPanelKind::Standalone);
  EXPECT_EQ(BuiltinSimPopulation("castle"), nullptr);
}

TEST(PanelSimSetup, ErrorsNameTheLineAndChangeNothing) {
  // Line numbers count from 1. The missing panel line and the surplus expander concern the text as
  // a whole, so their messages name no line.
  struct Case {
    const char* pszText;
    const char* pszError;
  } const aCases[] = {
      {"", "no panel line"},
      {"device 1 type 1 serial 2", "line 1: the panel line comes first"},
      {"panel round", "line 1: unknown panel kind 'round'"},
      {"panel plain slots 33", "line 1: bad slot count '33'"},
      {"panel plain\ndevice 0 type 1 serial 1", "line 2: bad device number '0'"},
      {"panel plain\ndevice 1 type 1", "line 2: type needs serial"},
      {"panel plain\ndevice 1 rssi -60 x -60", "line 2: bad signal level 'x'"},
      {"panel plain\ndevice 1 route 0 3", "line 2: a second repeater needs a first"},
      {"panel plain\ndevice 1 text \"open", "line 2: unclosed quote"},
      {"panel plain\ndevice 1 neighbours 2,40", "line 2: bad neighbour list '2,40'"},
      {"panel plain\nexpander 1", "only an extended panel has several expanders"},
      {"panel extended\nkeyfob 48 type 0x70 serial 1", "line 2: bad keyfob number '48'"},
      {"panel plain\nsystem colour 3", "line 2: unknown system setting 'colour'"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    SimSetup setup;
    // A mark: a failed parse must leave the caller's setup untouched, even when earlier lines were
    // good.
    setup.config.nDeviceSlots = 7;
    std::string sError;
    EXPECT_FALSE(ParseSimSetup(c.pszText, &setup, &sError));
    EXPECT_EQ(sError, c.pszError);
    EXPECT_EQ(setup.config.nDeviceSlots, 7);
  }
}

TEST(PanelSimScenario, BuiltinsParseAndPlay) {
  for (const char* pszName : {"house-demo", "extended-demo"}) {
    SCOPED_TRACE(pszName);
    SimScenario scenario;
    std::string sError;
    ASSERT_TRUE(ParseSimScenario(BuiltinSimScenario(pszName), &scenario, &sError)) << sError;
    // The scenario names the population it was written for; its steps need the units found there.
    PanelSim sim(Builtin(scenario.sPopulation.c_str()));
    for (const SimScenarioStep& step : scenario.steps) {
      EXPECT_TRUE(SimScenarioPlayer::Apply(sim, step)) << step.nAtMs;
    }
  }

  // A time is in milliseconds, or in seconds with an "s" behind it. A "-" leaves that signal level
  // as it is. The step at 90 s lies past the end at 2 s: it is kept in the list, but the player is
  // done without reaching it.
  SimScenario scenario;
  std::string sError;
  ASSERT_TRUE(ParseSimScenario("population house\n1s data 1 1\n1500 signal 9 - - -100\n"
                               "90s walktest 6\n2s end\n",
                               &scenario, &sError))
      << sError;
  EXPECT_EQ(scenario.nEndMs, 2000u);
  ASSERT_EQ(scenario.steps.size(), 3u);
  PanelSim sim(Builtin("house"));
  SimScenarioPlayer player(scenario);
  // One millisecond short of the first step; the single one after it makes the step due.
  player.Advance(sim, 999);
  EXPECT_EQ(sim.Unit(1)->aPayload[SimDev::Data], 0);
  player.Advance(sim, 1);
  EXPECT_EQ(sim.Unit(1)->aPayload[SimDev::Data], 1);
  player.Advance(sim, 500);
  EXPECT_EQ(int8_t(sim.Unit(9)->aPayload[SimDev::Rssi + 2]), SimSignalByte(-100));
  // The first level was given as "-" and still has the value it had before.
  EXPECT_EQ(sim.Unit(9)->aPayload[SimDev::Rssi], 0);
  EXPECT_FALSE(player.IsDone());
  player.Advance(sim, 500);
  EXPECT_TRUE(player.IsDone());

  struct Case {
    const char* pszText;
    const char* pszError;
  } const aBad[] = {
      {"population moon", "line 1: population takes a built-in name"},
      {"1s jump 3", "line 1: unknown action 'jump'"},
      {"soon data 1 1", "line 1: bad time 'soon'"},
      {"1s data 1", "line 1: 'data' takes 2 values"},
      {"1s silent 2 maybe", "line 1: silent takes on or off"},
  };
  for (const Case& c : aBad) {
    SCOPED_TRACE(c.pszText);
    EXPECT_FALSE(ParseSimScenario(c.pszText, &scenario, &sError));
    EXPECT_EQ(sError, c.pszError);
  }
}

namespace {

// A minimal monitor-side poller for a plain panel: it asks, scans whatever
// arrives for the reply it expects, and asks again after a second without
// one, as the monitor's send queue does.
class TestPoller {
public:
  // Keeps a reference, so the simulator must outlive the poller.
  explicit TestPoller(PanelSim& sim) : m_sim(sim) {}

  // Asks up to five times and waits one simulated second for each, looking at the buffer every 50
  // ms. nLength is the whole message with letter and checksum. The buffer is emptied once for each
  // call, not for each try, so a reply that comes late still counts in the next try. An empty
  // result means that all tries failed.
  Bytes Transact(uint8_t nLetter, const Bytes& body, size_t nLength) {
    m_buffer.clear();
    for (int nTry = 0; nTry < 5; nTry++) {
      Take(m_sim.Feed(Request(m_sim, nLetter, body)));
      for (uint32_t t = 0; t < 1000; t += 50) {
        Bytes reply;
        if (Find(nLetter, body, nLength, &reply)) {
          return reply;
        }
        Take(m_sim.Step(50));
      }
    }
    return {};
  }

  void ReadUnit(unsigned nUnit) {
    Bytes r = nUnit == 0 ? Transact('Y', {}, 19) : Transact('S', {uint8_t(nUnit)}, 17);
    ASSERT_FALSE(r.empty()) << "unit " << nUnit;
    // The first reading only fills the model. Later ones count when the data byte differs from the
    // one held, so a repeated reading of the same state adds nothing.
    if (nUnit == 1 && !model[1].empty() && model[1][SimDev::Data] != Body(r)[SimDev::Data]) {
      nFrontDoorChanges++;
    }
    model[nUnit] = Body(r);
  }

  // One poll cycle: the change report, then whatever it names.
  void Cycle() {
    Bytes c = Transact('C', {}, 7);
    ASSERT_FALSE(c.empty());
    // These are positions in the whole message: the mask is behind the letter at 1 to 4, the flags
    // at 5.
    uint32_t nMask = Big32(c, 1);
    uint8_t nFlags = c[5];
    // A changed device list can concern any slot, so all 32 are read again.
    if (nFlags & kSimChangeDeviceList) {
      nMask = 0xFFFFFFFF;
    }
    // Any flag leads to a 'Y' request, whose reply clears the system flag in the panel.
    if (nFlags) {
      ReadUnit(0);
    }
    for (unsigned n = 1; n <= 32; n++) {
      if (nMask & (1u << (n - 1))) {
        ReadUnit(n);
      }
    }
  }

  // Reply bodies without letter and checksum: 0 is the system record, 1 to 32 are the units.
  Bytes model[33];
  unsigned nFrontDoorChanges{0};

private:
  void Take(const Bytes& b) { m_buffer.insert(m_buffer.end(), b.begin(), b.end()); }

  // Slides over the buffer byte by byte, because foreign bytes or a broken message may lie before
  // the reply. A match needs the letter, the checksum and, for 'S', the unit asked for, so a reply
  // about another unit is passed over.
  bool Find(uint8_t nLetter, const Bytes& body, size_t nLength, Bytes* pReply) {
    for (size_t i = 0; i + nLength <= m_buffer.size(); i++) {
      Bytes candidate(m_buffer.begin() + long(i), m_buffer.begin() + long(i + nLength));
      if (candidate[0] != nLetter || !ChecksumOk(m_sim, candidate) ||
          (nLetter == 'S' && candidate[1] != body[0])) {
        continue;
      }
      // Removes what was in front of the reply too.
      m_buffer.erase(m_buffer.begin(), m_buffer.begin() + long(i + nLength));
      *pReply = candidate;
      return true;
    }
    return false;
  }

  PanelSim& m_sim;
  Bytes m_buffer;
};

} // namespace

// Whatever the faults, a poller that follows the change reports ends up with
// exactly the panel's population: no change is ever lost.
TEST(PanelSimScenario, ChangeReportsLoseNothingUnderFaults) {
  SimScenario scenario;
  ASSERT_TRUE(ParseSimScenario(BuiltinSimScenario("house-demo"), &scenario, nullptr));
  PanelSim sim(Builtin("house"));
  sim.SetRandomFaults(11, 250);
  SimScenarioPlayer player(scenario);
  TestPoller poller(sim);
  // Fills the model before the scenario starts, so every later difference is a reported change.
  for (unsigned n = 0; n <= 32; n++) {
    poller.ReadUnit(n);
  }
  uint64_t nPlayed = sim.NowMs();
  player.Advance(sim, uint32_t(nPlayed));
  while (!player.IsDone()) {
    sim.Step(250);
    // Polling steps the simulator as well, and more so when replies are lost. The player therefore
    // gets all the time since its last call, not just the 250 ms above.
    player.Advance(sim, uint32_t(sim.NowMs() - nPlayed));
    nPlayed = sim.NowMs();
    poller.Cycle();
  }
  // One last cycle without faults reads the units that are still marked as changed.
  sim.ClearFaults();
  poller.Cycle();
  // Makes sure the run was really disturbed, or the comparison below would say little.
  EXPECT_GT(sim.Stats().nFaultsApplied, 100u);
  EXPECT_EQ(poller.nFrontDoorChanges, 2u); // opened and closed
  for (unsigned n = 0; n <= 32; n++) {
    SCOPED_TRACE(n);
    EXPECT_EQ(poller.model[n], sim.UnitPayload(n));
  }
}

// ---------------------------------------------------------------------------
// Transports

namespace {

// Reads what the transport has written, pumping it meanwhile; poll() bounds
// each wait so a missing reply fails the test instead of hanging it.
Bytes ReadReply(SimTransport& t, int nFd, size_t nWant) {
  Bytes got;
  // At most 200 waits of 10 ms, about two seconds. The transport runs in this same thread, so it
  // must be pumped each time or the request would not be read at all.
  for (int nTry = 0; nTry < 200 && got.size() < nWant; nTry++) {
    t.Pump(0);
    pollfd p{nFd, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) {
      continue;
    }
    uint8_t buffer[256];
    ssize_t n = read(nFd, buffer, sizeof(buffer));
    // 0 means that the other end has closed. What came before it is returned, which is how the
    // tests see a reply cut short.
    if (n <= 0) {
      break;
    }
    got.insert(got.end(), buffer, buffer + n);
  }
  return got;
}

// Succeeds before the transport has accepted anyone, since the system completes connections for a
// listening socket by itself. The caller closes the descriptor; -1 means that it is closed
// already.
int ConnectLoopback(uint16_t nPort) {
  int nFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(nPort);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(nFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    close(nFd);
    return -1;
  }
  return nFd;
}

// Takes a plain function pointer, so the lambdas passed in cannot capture. The empty poll is a
// pause of one millisecond between tries.
bool PumpUntil(SimTransport& t, bool (*pDone)(SimTransport&)) {
  for (int nTry = 0; nTry < 200; nTry++) {
    t.Pump(0);
    if (pDone(t)) {
      return true;
    }
    poll(nullptr, 0, 1);
  }
  return false;
}

} // namespace

TEST(PanelSimTransport, TcpServesOnePeerAndSurvivesAHangUp) {
  PanelSim sim(Builtin("house"));
  SimTcpTransport tcp(sim);
  // Port 0 lets the system choose a free one, so tests running side by side do not collide. Port()
  // tells which it was.
  ASSERT_TRUE(tcp.Listen(0)) << strerror(errno);
  ASSERT_NE(tcp.Port(), 0);

  int nFd = ConnectLoopback(tcp.Port());
  ASSERT_GE(nFd, 0);
  ASSERT_TRUE(PumpUntil(tcp, [](SimTransport& t) { return t.IsPeerConnected(); }));
  int nSecond = ConnectLoopback(tcp.Port()); // turned away
  ASSERT_GE(nSecond, 0);

  Bytes v = Request(sim, 'V');
  ASSERT_EQ(write(nFd, v.data(), v.size()), ssize_t(v.size()));
  EXPECT_EQ(ReadReply(tcp, nFd, 7).size(), 7u);
  EXPECT_TRUE(ReadReply(tcp, nSecond, 1).empty()); // closed: read gives 0
  close(nSecond);
  // The caller that was turned away does not count as a connection.
  EXPECT_EQ(tcp.Connections(), 1u);

  // A Disconnect fault hangs up after two bytes; the next caller is served.
  SimFault f;
  f.kind = SimFaultKind::Disconnect;
  f.nAt = 2;
  sim.InjectFault(f);
  ASSERT_EQ(write(nFd, v.data(), v.size()), ssize_t(v.size()));
  // Asks for 7 bytes to show that no more than 2 arrive before the line closes.
  EXPECT_EQ(ReadReply(tcp, nFd, 7).size(), 2u);
  EXPECT_FALSE(tcp.IsPeerConnected());
  close(nFd);

  nFd = ConnectLoopback(tcp.Port());
  ASSERT_GE(nFd, 0);
  ASSERT_TRUE(PumpUntil(tcp, [](SimTransport& t) { return t.IsPeerConnected(); }));
  Bytes s = Request(sim, 'S', {1});
  ASSERT_EQ(write(nFd, s.data(), s.size()), ssize_t(s.size()));
  EXPECT_EQ(ReadReply(tcp, nFd, 17).size(), 17u);
  close(nFd);
  // The transport notices the hang-up only while it is pumped.
  EXPECT_TRUE(PumpUntil(tcp, [](SimTransport& t) { return !t.IsPeerConnected(); }));
  EXPECT_EQ(tcp.Connections(), 2u);
}

TEST(PanelSimTransport, PseudoTerminalCarriesEveryByteValue) {
  PanelSim sim(Builtin("receiver"));
  SimPtyTransport pty(sim);
  ASSERT_TRUE(pty.Open()) << strerror(errno);
  ASSERT_FALSE(pty.SlavePath().empty());
  // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test process.
  int nFd = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(nFd, 0) << strerror(errno);
  termios t{};
  ASSERT_EQ(tcgetattr(nFd, &t), 0);
  // Raw mode, or the terminal would translate carriage returns, take 0x03 as an interrupt and
  // swallow 0x11 and 0x13 as flow control.
  cfmakeraw(&t);
  tcsetattr(nFd, TCSANOW, &t);

  // The walk-test reply echoes any byte: line-discipline bytes too.
  for (uint8_t n : {0x0D, 0x0A, 0x03, 0x11, 0x13, 0x7F, 0xFF}) {
    SCOPED_TRACE(int(n));
    Bytes w = Request(sim, 'W', {n});
    ASSERT_EQ(write(nFd, w.data(), w.size()), ssize_t(w.size()));
    // The reply to 'W' has the same bytes as the request, checksum included, so the two can be
    // compared directly.
    EXPECT_EQ(ReadReply(pty, nFd, 3), w);
  }

  SimFault f;
  f.kind = SimFaultKind::Disconnect;
  // Hangs up before the first byte of the reply.
  f.nAt = 0;
  sim.InjectFault(f);
  Bytes v = Request(sim, 'V');
  ASSERT_EQ(write(nFd, v.data(), v.size()), ssize_t(v.size()));
  EXPECT_TRUE(PumpUntil(pty, [](SimTransport& tr) { return !tr.IsPeerConnected(); }));
  // With the line gone, Pump reports that there is nothing left to serve.
  EXPECT_FALSE(pty.Pump(0));
  uint8_t b = 0;
  EXPECT_LE(read(nFd, &b, 1), 0); // the line is gone under the monitor
  close(nFd);
}
