/*
 * Turns a textual description of a panel into a filled SimSetup and holds the built-in
 * descriptions. Each line is split into words, and its first word picks a statement parser, which
 * writes settings straight into the payload bytes of the unit concerned. The parsers share one
 * reader per line that keeps the first fault, so they can carry on after an error and leave the
 * check to the main loop. Order matters: the panel line comes first because its kind decides how
 * keyfobs are numbered and stored, and an expander line redirects the lines after it.
 */
#include "tests/sim/SimSetup.h"

#include "tests/sim/SimFrame.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A slot is free if either marker is present, type 0xFF or serial 0xFFFFFF, so a unit needs both a
// real type and a real serial to count as learnt. The type is read at the device offset whatever
// the kind.
bool SimUnit::IsLearnt() const {
  return aPayload[SimDev::Type] != 0xFF && Serial() != 0xFFFFFF;
}

// The three bytes are stored high byte first: 0x10, 0x01, 0x0A read as 0x10010A.
uint32_t SimUnit::Serial() const {
  const uint8_t* p = aPayload + SimDev::Serial; // same offset for devices and keyfobs
  return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

// Keeps the low 24 bits; the top byte of nSerial is dropped.
void SimUnit::SetSerial(uint32_t nSerial) {
  aPayload[SimDev::Serial] = uint8_t(nSerial >> 16);
  aPayload[SimDev::Serial + 1] = uint8_t(nSerial >> 8);
  aPayload[SimDev::Serial + 2] = uint8_t(nSerial);
}

// The kind selects the offset and length of the text field, so it must be set before the text is
// written. Any kind other than device or keyfob uses the system layout.
void SimUnit::SetText(const std::string& sText) {
  size_t nOffset = SimSys::Text, nLength = SimSys::TextLength;
  if (kind == SimUnitKind::Device) {
    nOffset = SimDev::Text;
    nLength = SimDev::TextLength;
  } else if (kind == SimUnitKind::Keyfob) {
    nOffset = SimFob::Text;
    nLength = SimFob::TextLength;
  }
  // Clearing the whole field first removes the tail of a longer earlier text. A text that fills
  // the field or exceeds it is cut at nLength and has no terminating zero.
  memset(aPayload + nOffset, 0, nLength);
  memcpy(aPayload + nOffset, sText.data(), sText.size() < nLength ? sText.size() : nLength);
}

// Starts with every slot free but already numbered, so setup text only needs to mention the slots
// it fills. Device slots keep the default kind of SimUnit; only the system unit and the keyfobs
// have theirs set here.
SimExpander::SimExpander() {
  system.kind = SimUnitKind::System;
  for (unsigned i = 0; i < 32; i++) {
    SimUnit& u = aDevices[i];
    u.aPayload[SimDev::Index] = uint8_t(i + 1);
    u.aPayload[SimDev::Type] = 0xFF;
    u.SetSerial(0xFFFFFF);
    u.aPayload[SimDev::PollTimer] = 40;
  }
  for (unsigned i = 0; i < 16; i++) {
    SimUnit& u = aKeyfobs[i];
    u.kind = SimUnitKind::Keyfob;
    // Keyfob numbers follow on from the device range with a gap: array slot 0 is unit 49 and slot
    // 15 is unit 64.
    u.aPayload[SimFob::Index] = uint8_t(49 + i);
    u.aPayload[SimFob::Type] = 0xFF;
    u.SetSerial(0xFFFFFF);
  }
}

namespace {

// Splits a line into words; a double-quoted word keeps its blanks, and '#'
// outside quotes ends the line.
bool SplitWords(const std::string& sLine, std::vector<std::string>* pWords) {
  size_t i = 0;
  while (i < sLine.size()) {
    char c = sLine[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      i++;
      continue;
    }
    if (c == '#') {
      break;
    }
    // The closing quote ends the word at once, and the quotes themselves are dropped. An empty
    // pair gives an empty word, which still counts as a value.
    if (c == '"') {
      size_t nEnd = sLine.find('"', i + 1);
      if (nEnd == std::string::npos) {
        return false;
      }
      pWords->push_back(sLine.substr(i + 1, nEnd - i - 1));
      i = nEnd + 1;
      continue;
    }
    // Only blanks end a bare word, so a '#' or a quote inside it is kept as an ordinary character.
    size_t nStart = i;
    while (i < sLine.size() && sLine[i] != ' ' && sLine[i] != '\t' && sLine[i] != '\r') {
      i++;
    }
    pWords->push_back(sLine.substr(nStart, i - nStart));
  }
  return true;
}

// The whole word must be a number, in decimal, 0x hexadecimal or leading-zero octal. *pValue stays
// untouched on failure, which is why Number returns 0 for a bad word.
bool ReadNumber(const std::string& sWord, long nMin, long nMax, long* pValue) {
  if (sWord.empty()) {
    return false;
  }
  errno = 0;
  char* pEnd = nullptr;
  long n = strtol(sWord.c_str(), &pEnd, 0);
  if (errno != 0 || *pEnd != 0 || n < nMin || n > nMax) {
    return false;
  }
  *pValue = n;
  return true;
}

// The accepted range is wider than a signal byte can express, which runs from -138 to -10.5 dBm;
// levels beyond that pass here and are clamped by SimSignalByte.
bool ReadDbm(const std::string& sWord, double* pValue) {
  errno = 0;
  char* pEnd = nullptr;
  double d = strtod(sWord.c_str(), &pEnd);
  if (sWord.empty() || errno != 0 || *pEnd != 0 || d < -200.0 || d > 50.0) {
    return false;
  }
  *pValue = d;
  return true;
}

// Reads the words of one statement in turn and remembers the first fault.
class WordReader {
public:
  // Keeps a reference, not a copy, so the word list must outlive the reader.
  explicit WordReader(const std::vector<std::string>& words) : m_words(words) {}

  bool More() const { return m_nNext < m_words.size(); }
  // Does no bounds check: call it only after More() has returned true.
  const std::string& Next() { return m_words[m_nNext++]; }
  bool Failed() const { return !m_sError.empty(); }
  const std::string& Error() const { return m_sError; }
  // Later faults are ignored because they tend to follow from the first one, and the first is what
  // the user should see.
  void Fail(const std::string& sWhat) {
    if (m_sError.empty()) {
      m_sError = sWhat;
    }
  }

  // Returns 0 on a fault even if 0 is below nMin. Storing that value does no lasting harm since
  // the setup is discarded, but a caller that uses it as an index must check Failed() first.
  long Number(const char* pszWhat, long nMin, long nMax) {
    long n = 0;
    if (!More()) {
      Fail(std::string("missing ") + pszWhat);
      return 0;
    }
    const std::string& sWord = Next();
    if (!ReadNumber(sWord, nMin, nMax, &n)) {
      Fail(std::string("bad ") + pszWhat + " '" + sWord + "'");
    }
    return n;
  }

  int8_t Signal() {
    double d = 0;
    if (!More()) {
      Fail("missing signal level");
      return 0;
    }
    const std::string& sWord = Next();
    if (sWord == "-") {
      // Byte 0 is also what -74 dBm encodes to, so the two can't be told apart afterwards.
      return 0; // a hop the route doesn't use
    }
    if (!ReadDbm(sWord, &d)) {
      Fail("bad signal level '" + sWord + "'");
    }
    return SimSignalByte(d);
  }

  std::string Text() {
    if (!More()) {
      Fail("missing text");
      return std::string();
    }
    return Next();
  }

private:
  const std::vector<std::string>& m_words;
  size_t m_nNext{0};
  std::string m_sError;
};

// Unit n sets bit n - 1, so "2,3,6" gives 0x26. Repeated units change nothing, and the order is
// free.
bool ReadUnitList(const std::string& sWord, uint32_t* pMask) {
  uint32_t nMask = 0;
  size_t i = 0;
  // The <= makes an empty list or a trailing comma produce one more, empty item, which ReadNumber
  // refuses.
  while (i <= sWord.size()) {
    size_t nComma = sWord.find(',', i);
    if (nComma == std::string::npos) {
      nComma = sWord.size();
    }
    long n = 0;
    if (!ReadNumber(sWord.substr(i, nComma - i), 1, 32, &n)) {
      return false;
    }
    nMask |= 1u << (n - 1);
    i = nComma + 1;
  }
  *pMask = nMask;
  return true;
}

// The kind must be the first word; the settings follow as name and value in any order, and a
// repeated one overwrites the earlier. Settings that aren't named keep their values in c. The loop
// stops at the first fault.
void ParsePanel(WordReader& r, SimPanelConfig& c) {
  std::string sKind = r.Text();
  if (sKind == "plain") {
    c.kind = SimPanelKind::Plain;
  } else if (sKind == "extended") {
    c.kind = SimPanelKind::Extended;
  } else if (sKind == "receiver") {
    c.kind = SimPanelKind::Standalone;
  } else {
    r.Fail("unknown panel kind '" + sKind + "'");
  }
  while (r.More() && !r.Failed()) {
    std::string sKey = r.Next();
    if (sKey == "version") {
      std::string sVersion = r.Text();
      unsigned a = 0, b = 0, d = 0;
      char cEnd = 0;
      // The extra %c detects trailing characters: "1.4.2" converts three fields and passes,
      // "1.4.2x" converts four and "1.4" only two, and both of those are refused.
      if (sscanf(sVersion.c_str(), "%u.%u.%u%c", &a, &b, &d, &cEnd) != 3 || a > 255 || b > 255 ||
          d > 255) {
        r.Fail("bad version '" + sVersion + "'");
      }
      c.nMajor = uint8_t(a);
      c.nMinor = uint8_t(b);
      c.nBuild = uint8_t(d);
    } else if (sKey == "slots") {
      // The limits handed to Number double as the guard for the narrowing cast, here and in the
      // settings below, so widening one means checking its field's type.
      c.nDeviceSlots = uint8_t(r.Number("slot count", 1, 32));
    } else if (sKey == "freq") {
      c.nFrequency = uint8_t(r.Number("frequency code", 0, 255));
    } else if (sKey == "extword") {
      c.nExtendedWord = uint16_t(r.Number("extended word", 0, 0xFFFF));
    } else if (sKey == "neighbours") {
      std::string s = r.Text();
      if (s != "on" && s != "off") {
        r.Fail("neighbours takes on or off");
      }
      c.bNeighbourReports = s == "on";
    } else if (sKey == "neighbourcycle") {
      c.nNeighbourCycleMs = uint32_t(r.Number("time", 1, 3600000));
    } else if (sKey == "replydelay") {
      c.nReplyDelayMs = uint32_t(r.Number("time", 0, 60000));
    } else if (sKey == "expanderready") {
      c.nExpanderReadyMs = uint32_t(r.Number("time", 0, 600000));
    } else if (sKey == "broadcaststep") {
      c.nBroadcastStepMs = uint32_t(r.Number("time", 0, 600000));
    } else if (sKey == "broadcasttimeout") {
      c.nBroadcastTimeoutMs = uint32_t(r.Number("time", 1, 3600000));
    } else if (sKey == "walkunit") {
      c.nWalkTestUnitMs = uint32_t(r.Number("time", 1, 600000));
    } else if (sKey == "learndelay") {
      c.nLearnDelayMs = uint32_t(r.Number("time", 0, 600000));
    } else {
      r.Fail("unknown panel setting '" + sKey + "'");
    }
  }
}

// Writes into the system unit of the current expander; bytes for settings that aren't named stay
// as they were.
void ParseSystem(WordReader& r, SimUnit& u) {
  while (r.More() && !r.Failed()) {
    std::string sKey = r.Next();
    if (sKey == "options") {
      u.aPayload[SimSys::Options] = uint8_t(r.Number("options", 0, 255));
    } else if (sKey == "flags") {
      u.aPayload[SimSys::Flags] = uint8_t(r.Number("flags", 0, 255));
    } else if (sKey == "network") {
      u.aPayload[SimSys::Network] = uint8_t(r.Number("network", 0, 255));
    } else if (sKey == "security") {
      u.aPayload[SimSys::Security] = uint8_t(r.Number("security value", 0, 255));
      uint32_t nMask = uint32_t(r.Number("security mask", 0, 0xFFFFFFFFL));
      // Stores the mask high byte first: 0x12345678 becomes 0x12, 0x34, 0x56, 0x78, by shifts of
      // 24, 16, 8 and 0.
      for (int i = 0; i < 4; i++) {
        u.aPayload[SimSys::SecurityMask + i] = uint8_t(nMask >> (24 - 8 * i));
      }
    } else if (sKey == "text") {
      u.SetText(r.Text());
    } else {
      r.Fail("unknown system setting '" + sKey + "'");
    }
  }
}

// The settings that devices and keyfobs share, at their own offsets.
bool ParseCommonUnitKey(WordReader& r, const std::string& sKey, SimUnit& u, uint8_t nAttrs,
                        uint8_t nHop1, uint8_t nRssi) {
  // The result says whether the key was recognised, not whether its values were good. False means
  // no word has been consumed, so the caller can try its own keys; true with a fault recorded
  // stops the caller's loop.
  if (sKey == "type") {
    u.aPayload[SimDev::Type] = uint8_t(r.Number("type", 0, 255));
    // Type and serial are read as one setting because a slot with only one of them would still
    // count as free.
    if (!r.More() || r.Next() != "serial") {
      r.Fail("type needs serial");
      return true;
    }
    u.SetSerial(uint32_t(r.Number("serial", 0, 0xFFFFFF)));
  } else if (sKey == "attrs") {
    u.aPayload[nAttrs] = uint8_t(r.Number("attributes", 0, 255));
  } else if (sKey == "route") {
    // Zero stands for no repeater, so "6 0" is a route through one and "0 6" is refused.
    u.aPayload[nHop1] = uint8_t(r.Number("repeater", 0, 32));
    u.aPayload[nHop1 + 1] = uint8_t(r.Number("repeater", 0, 32));
    if (u.aPayload[nHop1] == 0 && u.aPayload[nHop1 + 1] != 0) {
      r.Fail("a second repeater needs a first");
    }
  } else if (sKey == "rssi") {
    for (int i = 0; i < 3; i++) {
      // The signed byte is stored as its bit pattern: -97 dBm encodes to -46, which is kept as
      // 0xD2.
      u.aPayload[nRssi + i] = uint8_t(r.Signal());
    }
  } else if (sKey == "text") {
    u.SetText(r.Text());
  } else {
    return false;
  }
  return true;
}

// Shared settings are tried first, with the device offsets passed in; what they don't recognise is
// matched against the device's own names.
void ParseDevice(WordReader& r, SimUnit& u) {
  while (r.More() && !r.Failed()) {
    std::string sKey = r.Next();
    if (ParseCommonUnitKey(r, sKey, u, SimDev::Attrs, SimDev::Hop1, SimDev::Rssi)) {
      continue;
    }
    if (sKey == "mode") {
      u.aPayload[SimDev::Mode] = uint8_t(r.Number("mode", 0, 255));
    } else if (sKey == "status") {
      u.aPayload[SimDev::Status] = uint8_t(r.Number("status", 0, 255));
    } else if (sKey == "data") {
      u.aPayload[SimDev::Data] = uint8_t(r.Number("data", 0, 255));
    } else if (sKey == "neighbours") {
      std::string sList = r.Text();
      if (!ReadUnitList(sList, &u.nNeighbourMask)) {
        r.Fail("bad neighbour list '" + sList + "'");
      }
    } else if (sKey == "checkin") {
      // The upper limit is 24 hours in milliseconds.
      u.nCheckInMs = uint32_t(r.Number("check-in time", 0, 86400000L));
    } else if (sKey == "silent") {
      // This setting and missesbroadcast are bare words: they take no value, so the next word is
      // already another setting.
      u.bSilent = true;
    } else if (sKey == "missesbroadcast") {
      u.bMissesBroadcast = true;
    } else if (sKey == "candidate") {
      // Describes a device that waits to be learnt without filling the slot itself. The ranges
      // stop one short of 0xFF and 0xFFFFFF, since those values mark a free slot.
      u.bHasCandidate = true;
      u.nCandidateType = uint8_t(r.Number("candidate type", 0, 254));
      u.nCandidateSerial = uint32_t(r.Number("candidate serial", 0, 0xFFFFFE));
    } else {
      r.Fail("unknown device setting '" + sKey + "'");
    }
  }
}

// Same pattern as ParseDevice but with the keyfob offsets. The unit must already have the keyfob
// kind, or its text would land in another layout's field.
void ParseKeyfob(WordReader& r, SimUnit& u) {
  while (r.More() && !r.Failed()) {
    std::string sKey = r.Next();
    if (ParseCommonUnitKey(r, sKey, u, SimFob::Attrs, SimFob::Hop1, SimFob::Rssi)) {
      continue;
    }
    if (sKey == "session") {
      uint16_t n = uint16_t(r.Number("session id", 0, 0xFFFF));
      // The session id is stored high byte first, so 0x1234 becomes 0x12, 0x34.
      u.aPayload[SimFob::Session] = uint8_t(n >> 8);
      u.aPayload[SimFob::Session + 1] = uint8_t(n);
    } else if (sKey == "devstatus") {
      u.aPayload[SimFob::DevStatus] = uint8_t(r.Number("device status", 0, 255));
    } else if (sKey == "status") {
      u.aPayload[SimFob::Status] = uint8_t(r.Number("status", 0, 255));
    } else {
      r.Fail("unknown keyfob setting '" + sKey + "'");
    }
  }
}

// A keyfob in a plain panel's device slot keeps the keyfob layout.
void MakeKeyfob(SimUnit& u, uint8_t nIndex) {
  // Replaces the whole unit, so nothing from an earlier line for this slot survives, and then
  // marks it free again until a type and serial are read.
  u = SimUnit();
  u.kind = SimUnitKind::Keyfob;
  u.aPayload[SimFob::Index] = nIndex;
  u.aPayload[SimFob::Type] = 0xFF;
  u.SetSerial(0xFFFFFF);
}

} // namespace

// Fills a local setup and copies it out only after the last check, so on any fault *pSetup keeps
// its former content.
bool ParseSimSetup(const std::string& sText, SimSetup* pSetup, std::string* pError) {
  SimSetup setup;
  // The expander that system, device and keyfob lines write to, until an expander line picks
  // another.
  size_t nExpander = 0;
  bool bPanelSeen = false;
  size_t nPos = 0;
  for (unsigned nLine = 1; nPos <= sText.size(); nLine++) {
    size_t nEnd = sText.find('\n', nPos);
    if (nEnd == std::string::npos) {
      nEnd = sText.size();
    }
    std::string sLine = sText.substr(nPos, nEnd - nPos);
    nPos = nEnd + 1;

    std::vector<std::string> words;
    std::string sError;
    if (!SplitWords(sLine, &words)) {
      sError = "unclosed quote";
    } else if (!words.empty()) {
      WordReader r(words);
      std::string sWhat = r.Next();
      if (sWhat == "panel") {
        ParsePanel(r, setup.config);
        bPanelSeen = true;
      } else if (sWhat == "expander") {
        nExpander = size_t(r.Number("expander number", 0, 15));
        // The list only grows, so going back to an earlier expander adds to what it has. Naming
        // number 3 first also creates those below it, with default content.
        if (setup.expanders.size() <= nExpander) {
          setup.expanders.resize(nExpander + 1);
        }
        if (r.More() && r.Next() == "zones") {
          setup.expanders[nExpander].nFirstZone = uint16_t(r.Number("zone", 0, 0xFFFF));
          setup.expanders[nExpander].nLastZone = uint16_t(r.Number("zone", 0, 0xFFFF));
        } else if (!r.Failed() && words.size() > 2) {
          r.Fail("expander takes only zones");
        }
      } else if (sWhat == "system") {
        ParseSystem(r, setup.expanders[nExpander].system);
      } else if (sWhat == "device") {
        long n = r.Number("device number", 1, 32);
        // After a fault n is 0, and n - 1 would index before the array.
        if (!r.Failed()) {
          ParseDevice(r, setup.expanders[nExpander].aDevices[n - 1]);
        }
      } else if (sWhat == "keyfob") {
        // An extended panel keeps keyfobs in their own array, where number 49 is element 0. Other
        // kinds put them in the ordinary device slots 1 to 32, which have to be converted to the
        // keyfob layout before any setting is written.
        bool bExtended = setup.config.kind == SimPanelKind::Extended;
        long n = bExtended ? r.Number("keyfob number", 49, 64) : r.Number("keyfob slot", 1, 32);
        if (!r.Failed()) {
          SimExpander& e = setup.expanders[nExpander];
          SimUnit& u = bExtended ? e.aKeyfobs[n - 49] : e.aDevices[n - 1];
          if (!bExtended) {
            MakeKeyfob(u, uint8_t(n));
          }
          ParseKeyfob(r, u);
        }
      } else {
        r.Fail("unknown statement '" + sWhat + "'");
      }
      // Checked after the statement has been parsed, so a fault within the statement is reported
      // in preference to the missing panel line.
      if (!bPanelSeen && !r.Failed() && sWhat != "panel") {
        r.Fail("the panel line comes first");
      }
      sError = r.Error();
    }
    if (!sError.empty()) {
      if (pError) {
        *pError = "line " + std::to_string(nLine) + ": " + sError;
      }
      return false;
    }
  }
  // Reached without a panel line when the text holds nothing but blank lines and comments.
  if (!bPanelSeen) {
    if (pError) {
      *pError = "no panel line";
    }
    return false;
  }
  // Tested at the end, when the kind and the highest expander number are both final. The list size
  // is that number plus one, so a lone "expander 1" on a plain panel is refused too.
  if (setup.config.kind != SimPanelKind::Extended && setup.expanders.size() > 1) {
    if (pError) {
      *pError = "only an extended panel has several expanders";
    }
    return false;
  }
  *pSetup = setup;
  return true;
}

namespace {

// A detached house on a plain panel: door contacts, movement detectors, a
// smoke and a flood detector, a sounder that doubles as a repeater, a
// landing repeater that the far rooms reach the panel through, one unit at
// the edge of range and one free slot with a contact waiting to be learnt.
const char kHouse[] = R"(panel plain version 1.4.2 slots 32 freq 1 neighbours on
system options 0x21 network 7
device 1 type 0x21 serial 0x100101 rssi - - -58 text "Front door" neighbours 2,3,6
device 2 type 0x21 serial 0x100102 rssi - - -63 text "Back door" neighbours 1,4,5
device 3 type 0x1E serial 0x100103 rssi - - -55 text "Hall PIR" neighbours 1,4,6
device 4 type 0x1E serial 0x100104 rssi - - -60 text "Lounge PIR" neighbours 2,3,10
device 5 type 0x30 serial 0x100105 rssi - - -66 text "Kitchen smoke" neighbours 2,11
device 6 type 0x50 serial 0x100106 attrs 0x08 rssi - - -52 text "Landing repeater" neighbours 1,3,7,8,12
device 7 type 0x1E serial 0x100107 route 6 0 rssi -71 - -52 text "Bedroom PIR" neighbours 6,8
device 8 type 0x21 serial 0x100108 route 6 0 rssi -74 - -52 text "Bedroom window" neighbours 6,7
device 9 type 0x1E serial 0x100109 rssi - - -97 text "Garden room PIR" neighbours 10
device 10 type 0x22 serial 0x10010A rssi - - -69 text "Patio glass" neighbours 4,9
device 11 type 0x60 serial 0x10010B attrs 0x08 rssi - - -62 text "External sounder" neighbours 5,13
device 12 type 0x31 serial 0x10010C route 6 0 rssi -77 - -52 text "Bathroom flood" neighbours 6
device 13 type 0x1E serial 0x10010D route 11 6 rssi -80 -70 -52 text "Garage PIR" neighbours 11
device 14 candidate 0x21 0x10010E
)";

// An extended panel with two expanders: the main building and an annexe,
// each with its own devices and keyfobs.
const char kExtended[] =
    R"(panel extended version 2.3.1 slots 32 freq 2 extword 0x0101 neighbours on
expander 0 zones 0 31
system options 0x21 network 3 text "Main building"
device 1 type 0x21 serial 0x200101 rssi - - -57 text "Entrance" neighbours 2,3
device 2 type 0x1E serial 0x200102 rssi - - -61 text "Reception PIR" neighbours 1,4
device 3 type 0x1E serial 0x200103 rssi - - -64 text "Office PIR" neighbours 1,5
device 4 type 0x50 serial 0x200104 attrs 0x08 rssi - - -50 text "Corridor repeater" neighbours 2,6,7
device 5 type 0x30 serial 0x200105 rssi - - -68 text "Kitchen smoke" neighbours 3
device 6 type 0x21 serial 0x200106 route 4 0 rssi -72 - -50 text "Fire exit" neighbours 4
device 7 type 0x1E serial 0x200107 route 4 0 rssi -79 - -50 text "Store PIR" neighbours 4
device 8 type 0x60 serial 0x200108 attrs 0x08 rssi - - -59 text "Sounder"
keyfob 49 type 0x70 serial 0x300001 rssi - - -65 text "Manager"
keyfob 50 type 0x71 serial 0x300002 rssi - - -70 text "Cleaner"
keyfob 51 type 0x70 serial 0x300003 rssi - - -88 text "Guard"
expander 1 zones 32 63
system options 0x22 network 4 text "Annexe"
device 1 type 0x21 serial 0x210101 rssi - - -60 text "Annexe door" neighbours 2
device 2 type 0x1E serial 0x210102 rssi - - -66 text "Workshop PIR" neighbours 1,3
device 3 type 0x50 serial 0x210103 attrs 0x08 rssi - - -54 text "Yard repeater" neighbours 2,4
device 4 type 0x21 serial 0x210104 route 3 0 rssi -83 - -54 text "Yard gate" neighbours 3
device 5 type 0x31 serial 0x210105 rssi - - -67 text "Boiler flood"
keyfob 49 type 0x70 serial 0x310001 rssi - - -62 text "Foreman"
)";

// Has no expander line, so everything belongs to expander 0. No device has a route, which is why
// the first two signal levels are "-" throughout.
const char kReceiver[] = R"(panel receiver version 1.2.0 slots 16 freq 0
system options 0x20 network 9
device 1 type 0x21 serial 0x400101 rssi - - -59 text "Door"
device 2 type 0x1E serial 0x400102 rssi - - -62 text "PIR"
device 3 type 0x30 serial 0x400103 rssi - - -70 text "Smoke"
device 4 type 0x21 serial 0x400104 rssi - - -90 text "Window"
)";

} // namespace

// Returns the raw text, which still has to go through ParseSimSetup. The null for an unknown name
// is what the scenario parser uses to refuse a population line.
const char* BuiltinSimPopulation(const std::string& sName) {
  if (sName == "house") {
    return kHouse;
  }
  if (sName == "extended") {
    return kExtended;
  }
  if (sName == "receiver") {
    return kReceiver;
  }
  return nullptr;
}
