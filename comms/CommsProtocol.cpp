// The wire protocol: framing, checksum and the message parser.
//
// A message is one letter byte, a body of fixed length and one checksum byte.  There is no
// start byte and no length field: the letter, the kind of panel (plain or extended) and for
// some letters the content decide the length.  Lengths count letter and checksum; numbers
// are big-endian.
//
//   letter  length            body after the letter
//   'A'     4                 unit byte, value                  attributes reply
//   'M'     4                 unit byte, value                  mode reply
//   'T'     3                 value                             'T' reply
//   'W'     3                 value                             walk-test reply
//   'C'     7 plain           device mask (4), flags            change report
//           9 extended        device mask (4), keyfob mask (2), flags
//   'S'     17 plain          device payload (15)
//           20 plain          keyfob payload (18), type 0x70-0x7F
//           28 extended       keyfob payload (26), unit 0x31-0x40
//           49 extended       device payload (47), unit 1-32
//   'Y'     19 plain          system payload (17)
//           35 extended       system payload (33)
//   'V'     10                major, minor, build, slots, frequency, expanders, word (2)
//           7                 major, minor, build, slots, frequency
//           6                 major, minor, build, slots (panels only)
//   'e'     4                 expander, state
//   'z'     66                32 zone words
//
// Checksum: CRC-8, MSB first, not reflected, initial 0xFF, no final XOR, over every byte
// before the checksum.  Polynomial 0x85 towards a panel, 0x2B towards a stand-alone
// receiver, the same in both directions.
//
// The parser walks the buffer with a read offset and moves the unread rest to the front
// once per pass, so a pass costs time linear in the bytes it looks at.

#include <cstring>
#include <new>

#include "comms/CommsEngine.h"
#include "comms/CommsReceiver.h"
#include "comms/CommsSettings.h"
#include "comms/UnitStatus.h"
#include "lib/SettingsFile.h"
#include "lib/misc.h"

namespace {

uint32_t BigEndian16(const uint8_t* p) {
  return (uint32_t(p[0]) << 8) | p[1];
}

uint32_t VersionNumber(const uint8_t* p) {
  return (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

bool IsKeyfobType(uint8_t nType) {
  return nType >= 0x70 && nType <= 0x7F;
}

// Above this a version reply is the extended form; above the second the plain 7-byte form.
constexpr uint32_t LastPlainVersion = 131071;
constexpr uint32_t LastShortVersion = 66306;

} // namespace

uint8_t CommsEngine::Crc8Update(uint8_t nCrc, uint8_t nByte) const {
  nCrc ^= nByte;
  for (int nBit = 0; nBit < 8; nBit++)
    nCrc = (nCrc & 0x80) ? uint8_t((nCrc << 1) ^ nPolynomial) : uint8_t(nCrc << 1);
  return nCrc;
}

uint8_t CommsEngine::Crc8(const uint8_t* pBytes, uint32_t n) const {
  // One table lookup per byte waits for the one before.  The register is linear in its
  // input, so the second half starts from 0 as a chain of its own, interleaved with the
  // first, and the first half's result is carried over the second half's length by the
  // shift table: crc(A B) = shift(crc(A), |B|) ^ crc0(B).
  const uint32_t nSecond = n - n / 2;
  if (n < 16 || nSecond > CrcShiftMax) {
    uint8_t nCrc = 0xFF;
    for (uint32_t i = 0; i < n; i++)
      nCrc = crcTable[nCrc ^ pBytes[i]];
    return nCrc;
  }
  const uint8_t* pSecond = pBytes + n / 2;
  uint8_t nFirst = 0xFF;
  uint8_t nRest = 0;
  for (uint32_t i = 0; i < n / 2; i++) {
    nFirst = crcTable[nFirst ^ pBytes[i]];
    nRest = crcTable[nRest ^ pSecond[i]];
  }
  if (nSecond != n / 2)
    nRest = crcTable[nRest ^ pSecond[nSecond - 1]];
  return uint8_t(crcShift[nSecond][nFirst] ^ nRest);
}

bool CommsEngine::CrcMatches(const uint8_t* p, uint32_t nLength) const {
  return Crc8(p, nLength - 1) == p[nLength - 1];
}

uint32_t CommsEngine::CheckCrc(uint32_t n) const {
  if (n == 0)
    return 1;
  const uint32_t nAvail = nParseHead < nRxCount ? nRxCount - nParseHead : 0;
  if (nAvail < n)
    return nAvail == 0 ? 0 : WaitOrDrop();
  return CrcMatches(rxBuffer + nParseHead, n) ? n : 1;
}

bool CommsEngine::WaitWindowOpen() const {
  return nParseNow - nLastDataTick <= WaitForRestMs;
}

uint32_t CommsEngine::WaitOrDrop() const {
  return WaitWindowOpen() ? 0 : 1;
}

AString CommsEngine::FormatTraffic(const char* pszWhat, const uint8_t* pBytes, uint32_t n,
                                   const char* pszTail) {
  AString Line;
  Line.Printf("%s: %s %u bytes", ADateTime().Format("%Y-%M-%D %h:%m:%s.%S").pText, pszWhat, n);
  Line += pszTail;
  Line += ":";
  for (uint32_t i = 0; i < n; i++)
    Line.AppendF(" %02x", pBytes[i]);
  Line += ":'";
  for (uint32_t i = 0; i < n; i++) {
    // Printable in the C locale: the ASCII range from blank to tilde.
    const uint8_t c = pBytes[i];
    Line += (c >= 0x20 && c < 0x7F) ? char(c) : '.';
  }
  Line += "'";
  return Line;
}

void CommsEngine::OnBytesReceived(const uint8_t* pBytes, uint32_t n) {
  if (bDebugIo)
    DebugPrint("%s\n", FormatTraffic("Received", pBytes, n, "").pText);
  rxRate.Add(n);
  nRxCount += n;
  nLastDataTick = GetTickCount();
}

uint32_t CommsEngine::ReceiveBytes(const uint8_t* pBytes, uint32_t n) {
  const uint32_t nRoom = nRxCapacity - nRxCount;
  if (n > nRoom)
    n = nRoom;
  if (n == 0)
    return 0;
  std::memcpy(rxBuffer + nRxCount, pBytes, n);
  OnBytesReceived(rxBuffer + nRxCount, n);
  ParseReceived();
  return n;
}

void CommsEngine::ParseReceived() {
  // A report may call back into the engine; a pass started from inside one would pull the
  // buffer from under the outer pass.
  if (bParsing)
    return;
  bParsing = true;
  const uint32_t nGeneration = nConnectionGeneration;
  nParseNow = GetTickCount();
  nParseHead = 0;
  while (nParseHead < nRxCount) {
    const uint8_t* p = rxBuffer + nParseHead;
    const uint32_t nAvail = nRxCount - nParseHead;
    // Asked before the message acts: its effect may clear the queue (a new handshake).
    const uint32_t nAnswers = AnswersHead(p, nAvail);
    const uint32_t n = ParseMessage(p, nAvail);
    if (ConnectionChangedSince(nGeneration)) {
      // Closed or reconnected from inside a report: the buffer was emptied with it.
      bParsing = false;
      return;
    }
    if (n == 0)
      break;
    // Only a whole reply to the request waiting for one, on a clean line, shows the peer is
    // there.  Noise carries damaged replies and frames that pass their checksum (one in 256
    // does); a dead line can carry either for ever, a live one also carries clean replies.
    if (n >= 2) {
      if (nAnswers != 0 && n >= nAnswers && !bAmidNoise)
        nLastMessageTick = nParseNow;
      bAmidNoise = false;
      MatchReply(p, n);
    } else if (WaitWindowOpen()) {
      // A byte dropped while bytes keep coming: what follows it may be a frame found in noise.
      // A partial message whose rest never came is no noise: the line fell silent after it.
      bAmidNoise = true;
    }
    nParseHead += n;
  }
  if (nParseHead == nRxCount)
    bAmidNoise = false;
  if (nParseHead > 0) {
    nRxCount -= nParseHead;
    std::memmove(rxBuffer, rxBuffer + nParseHead, nRxCount);
    nParseHead = 0;
  }
  bParsing = false;
  ReportReadyState();
}

void CommsEngine::ReportReadyState() {
  const bool bSettingUp =
      !bVersionAsked || (panelInfo.bExtended && (!bZoneListAsked || bExpanderPending));
  if (bSettingUp == bSettingUpReported)
    return;
  bSettingUpReported = bSettingUp;
  if (pReceiver != nullptr)
    pReceiver->OnReadyChanged(this, bSettingUp);
}

bool CommsEngine::IsAwaitedLetter(uint8_t cLetter) const {
  const SendQueueItem* pHead = QueueHead();
  return pHead != nullptr && pHead->bSent && pHead->nMatch > 0 && pHead->Bytes()[0] == cLetter;
}

bool CommsEngine::IsAskedFor(uint8_t cLetter, uint32_t nAvail, uint32_t nLongest) const {
  if (!IsAwaitedLetter(cLetter))
    return false;
  // A reply that noise came just before ends what the peer sent: the peer waits for the next
  // request.  Found in the middle of a stream of noise, the frame is noise too.
  return !bAmidNoise || nAvail <= nLongest;
}

uint32_t CommsEngine::AnswersHead(const uint8_t* p, uint32_t nAvail) const {
  const SendQueueItem* pHead = QueueHead();
  if (pHead == nullptr || !pHead->bSent || pHead->nMatch == 0 || pHead->nMatch > nAvail)
    return 0;
  return std::memcmp(pHead->Bytes(), p, pHead->nMatch) == 0 ? pHead->nMatch : 0;
}

void CommsEngine::MatchReply(const uint8_t* p, uint32_t n) {
  SendQueueItem* pHead = QueueHead();
  if (pHead == nullptr || !pHead->bSent)
    return;
  // Only the head is compared: a reply to a later item, or an unsolicited message with the
  // same leading bytes, acknowledges the head.
  if (pHead->nMatch > n || std::memcmp(pHead->Bytes(), p, pHead->nMatch) != 0)
    return;
  const uint32_t nReplyTime = GetTickCount() - pHead->nSendTick;
  if (nReplyTime > nRoundTripMax)
    nRoundTripMax = nReplyTime;
  roundTrip.Add(nReplyTime);
  RemoveHead();
}

uint32_t CommsEngine::ParseMessage(const uint8_t* p, uint32_t nAvail) {
  switch (p[0]) {
  case 'A':
  case 'M': {
    if (nAvail < 4)
      return WaitOrDrop();
    if (!CrcMatches(p, 4))
      return 1;
    // The unit that the answered command named; the command's unit byte counts from 0 on a
    // panel and from 1 on a stand-alone receiver.
    const unsigned nUnit = unsigned(p[1]) + 1u - nIndexOffset;
    if (pReceiver != nullptr) {
      if (p[0] == 'A')
        pReceiver->OnAttributesReply(this, nUnit);
      else
        pReceiver->OnModeReply(this, nUnit);
    }
    return 4;
  }
  case 'T':
  case 'W':
    if (nAvail < 3)
      return WaitOrDrop();
    if (!CrcMatches(p, 3))
      return 1;
    if (pReceiver != nullptr) {
      if (p[0] == 'T')
        pReceiver->OnTReply(this);
      else
        pReceiver->OnWalkTestReply(this);
    }
    return 3;
  case 'C':
    return ParseChanges(p, nAvail);
  case 'S':
    return panelInfo.bExtended ? ParseStatusExtended(p, nAvail) : ParseStatusPlain(p, nAvail);
  case 'Y': {
    const uint32_t nLength = panelInfo.bExtended ? 35 : 19;
    if (nAvail < nLength)
      return WaitOrDrop();
    if (!CrcMatches(p, nLength))
      return 1;
    TakeStatus(UnitStatus::KindSystem, p + 1, nLength - 2);
    // The next poll cycle asks 'C' at once.
    nLastPollTick = 0;
    return nLength;
  }
  // A version, expander or zone-list reply resets the model or changes the panel's kind, and
  // one frame of noise in 256 passes its checksum: each is taken only as the answer to its
  // own request.  Otherwise its letter is dropped like any foreign byte.
  case 'V':
    return IsAskedFor('V', nAvail, 10) ? ParseVersion(p, nAvail) : 1;
  case 'e':
    return IsAskedFor('e', nAvail, 4) ? ParseExpander(p, nAvail) : 1;
  case 'z': {
    if (!IsAskedFor('z', nAvail, 66))
      return 1;
    if (nAvail < 66)
      return WaitOrDrop();
    if (!CrcMatches(p, 66))
      return 1;
    for (uint32_t i = 0; i < PanelInfo::ZoneWords; i++)
      panelInfo.zoneRanges[i] = BigEndian16(p + 1 + 2 * i);
    NotifyPanelInfo();
    return 66;
  }
  default:
    return 1;
  }
}

void CommsEngine::TakeStatus(uint8_t nKind, const uint8_t* pPayload, uint32_t nLength) {
  // The record copies at most its kind's payload and zero-fills the rest.
  UnitStatus* pStatus =
      new (std::nothrow) UnitStatus(nKind, &panelInfo, engineClock, pPayload, nLength, nParseNow);
  if (pStatus != nullptr)
    HandleStatus(pStatus);
}

uint32_t CommsEngine::ParseStatusPlain(const uint8_t* p, uint32_t nAvail) {
  // On a plain panel a keyfob reports from a device slot: its unit byte is 1 to 32 too.
  if (nAvail >= 20 && p[1] >= 1 && p[1] <= 32 && CrcMatches(p, 20) && IsKeyfobType(p[2])) {
    TakeStatus(UnitStatus::KindKeyfob, p + 1, 18);
    return 20;
  }
  if (nAvail < 17)
    return WaitOrDrop();
  if (!CrcMatches(p, 17) || IsKeyfobType(p[2])) {
    // This may be the front of a 20-byte keyfob message whose last bytes are still on the
    // way: give it the same waiting time as any other partial message.
    return nAvail < 20 ? WaitOrDrop() : 1;
  }
  // The unit byte comes from the wire and selects a poll bit: only devices 1 to 32 exist.
  if (p[1] < 1 || p[1] > 32)
    return 1;
  TakeStatus(UnitStatus::KindDevice, p + 1, 15);
  return 17;
}

uint32_t CommsEngine::ParseStatusExtended(const uint8_t* p, uint32_t nAvail) {
  if (nAvail >= 28 && p[1] >= 0x31 && p[1] <= 0x40 && CrcMatches(p, 28)) {
    TakeStatus(UnitStatus::KindKeyfob, p + 1, 26);
    return 28;
  }
  if (nAvail < 49)
    return WaitOrDrop();
  if (p[1] < 1 || p[1] > 32 || !CrcMatches(p, 49))
    return 1;
  TakeStatus(UnitStatus::KindDevice, p + 1, 47);
  return 49;
}

uint32_t CommsEngine::ParseChanges(const uint8_t* p, uint32_t nAvail) {
  const bool bExtended = panelInfo.bExtended;
  const uint32_t nLength = bExtended ? 9 : 7;
  if (nAvail < nLength)
    return WaitOrDrop();
  if (!CrcMatches(p, nLength))
    return 1;
  nDevicePollMask |= LoadBigEndian32(p + 1);
  nDevicePollMask &= nValidMask;
  if (bDebugBroadcasts && nDevicePollMask != 0)
    DebugPrint("Devices changed %08lx\n", static_cast<unsigned long>(nDevicePollMask));
  if (bExtended)
    nKeyfobPollMask = uint16_t(nKeyfobPollMask | BigEndian16(p + 5));
  // A device list that changed starts everything again: only a report the engine asked for
  // may say so, never a frame found in noise.
  const uint8_t nFlags = IsAwaitedLetter('C') ? p[nLength - 2] : uint8_t(p[nLength - 2] & ~0x02);
  nSystemPoll = uint8_t(nSystemPoll | nFlags);
  if (nSystemPoll & 0x02) {
    // The device list changed: start again from the version request, on the same expander.
    const uint32_t nSelected = panelInfo.nSelectedExpander;
    const uint32_t nGeneration = nConnectionGeneration;
    if (pReceiver != nullptr)
      pReceiver->OnDeviceListChanged(this);
    if (ConnectionChangedSince(nGeneration))
      return nLength;
    Reset();
    panelInfo.nSelectedExpander = nSelected;
    // The report clears the owner's model, and the expander's handshake, which asks for
    // every keyfob, is not made again: the keyfobs are asked for here.
    if (panelInfo.bExtended)
      nKeyfobPollMask = 0xFFFF;
    NotifyPanelInfo();
  }
  nLastPollTick = GetTickCount();
  return nLength;
}

uint32_t CommsEngine::ParseExpander(const uint8_t* p, uint32_t nAvail) {
  if (nAvail < 4)
    return WaitOrDrop();
  if (!CrcMatches(p, 4))
    return 1;
  if (p[1] != panelInfo.nSelectedExpander || p[2] == 0) {
    // Another expander answered, or ours is not there: the handshake starts again from 'V'.
    bVersionAsked = bZoneListAsked = bExpanderPending = false;
    nLastPollTick = GetTickCount();
  } else if (p[2] == 1) {
    // Ready: ask 'V' and 'z' once more, then poll everything on it.
    bExpanderPending = false;
    nSystemPoll = 1;
    nKeyfobPollMask = 0xFFFF;
    bVersionAsked = bZoneListAsked = false;
  }
  // Any other state is busy: the 'e' poll repeats while the expander is pending.
  return 4;
}

uint32_t CommsEngine::ParseVersion(const uint8_t* p, uint32_t nAvail) {
  const uint32_t nShortest = bStandalone ? 7 : 6;
  if (nAvail < nShortest)
    return WaitOrDrop();
  // The forms are tried from the longest, each only when all its bytes are there.
  if (nAvail >= 10 && CrcMatches(p, 10) && VersionNumber(p) > LastPlainVersion) {
    AcceptVersion(p, 10);
    return 10;
  }
  if (nAvail >= 7 && CrcMatches(p, 7) && (bStandalone || VersionNumber(p) > LastShortVersion)) {
    AcceptVersion(p, 7);
    return 7;
  }
  if (!bStandalone && CrcMatches(p, 6)) {
    // A short reply of a newer version than the short form allows is taken and ignored.
    if (VersionNumber(p) <= LastShortVersion)
      AcceptVersion(p, 6);
    return 6;
  }
  // No form fits yet.  While the rest of a longer reply may still be on the way, wait for it
  // rather than destroying the reply by dropping its letter.
  if (nAvail < 10 && WaitWindowOpen())
    return 0;
  return 1;
}

void CommsEngine::AcceptVersion(const uint8_t* p, uint32_t nForm) {
  panelInfo.nVersionMajor = p[1];
  panelInfo.nVersionMinor = p[2];
  panelInfo.nVersionBuild = p[3];
  panelInfo.nFrequency = (nForm >= 7 && p[5] <= PanelInfo::MaxFrequency) ? p[5] : 0;
  const uint32_t nSlots = p[4] < MaxDeviceSlots ? p[4] : MaxDeviceSlots;
  panelInfo.nDeviceSlots = nSlots;

  if (nForm != 10) {
    // Keyfobs have units of their own only on an extended panel.
    nKeyfobPollMask = 0;
    panelInfo.bExtended = false;
    panelInfo.nExpanders = 0;
    panelInfo.nExtendedWord = 0;
    panelInfo.nSelectedExpander = 0;
    nTimeoutMultiplier = 1;
    NotifyPanelInfo();
    return;
  }

  panelInfo.bExtended = true;
  // The count comes from the wire and indexes the zone table: at most 16 expanders.
  panelInfo.nExpanders = p[6] < MaxExpanders ? p[6] : MaxExpanders;
  if (panelInfo.nExpanders == 0)
    panelInfo.nSelectedExpander = 0;
  else if (panelInfo.nSelectedExpander > panelInfo.nExpanders - 1)
    panelInfo.nSelectedExpander = panelInfo.nExpanders - 1;
  panelInfo.nExtendedWord = BigEndian16(p + 7);
  nTimeoutMultiplier = static_cast<uint32_t>(ReadSettingInt64(CommsSettings::TimeoutMultiplier));
  nValidMask = nDevicePollMask = nSlots >= 32 ? 0xFFFFFFFFu : (1u << nSlots) - 1u;
  nSystemPoll = 1;
  if (panelInfo.nExtendedWord == 0) {
    bVersionAsked = false;
  } else if (bJustConnected) {
    bJustConnected = false;
    SelectExpander(0);
    bZoneListAsked = false;
  }
}
