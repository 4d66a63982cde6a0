// The one-line text form of a status record: what changed in a unit since its previous
// record.  Recordings and the status trace are made of these lines, and playback rebuilds the
// records from them on top of each unit's newest record.
//
//   <seconds since the previous line> <unit index> [<key> <values>...]...
//
// Only keys whose value differs from the previous record are written.  Numbers are read as
// number literals, so decimal, "0x" hexadecimal and fractions all work wherever a number
// stands; texts stand escaped in double quotes.
#include "comms/UnitStatus.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "comms/DeviceTypeTable.h"
#include "lib/TextWords.h"
#include "lib/misc.h"

namespace {

// Words of a status line: single and double quotes and backslash escapes.
constexpr unsigned WordFlags = 1 | 2 | 8;

void PutBigEndian32(uint8_t* p, uint32_t n) {
  p[0] = static_cast<uint8_t>(n >> 24);
  p[1] = static_cast<uint8_t>(n >> 16);
  p[2] = static_cast<uint8_t>(n >> 8);
  p[3] = static_cast<uint8_t>(n);
}

// The units 1 to 32 whose bit n - 1 is set, ascending, separated by blanks.
AString UnitList(uint32_t nMask) {
  AString List;
  for (uint32_t n = 1; n <= 32; n++) {
    if ((nMask & (1u << (n - 1))) == 0) {
      continue;
    }
    List.AppendF(List.nLength == 0 ? "%u" : " %u", n);
  }
  return List;
}

// ---------------------------------------------------------------------------
// Reading

// The words of a line with the values of its keys.  A value that is missing reads as 0.
class LineWords {
public:
  // One pass over the line: playback parses every status line of a recording.  The key
  // readers take the words by reference, so each is made once here.
  explicit LineWords(const AString& Line) {
    const ATextWords Split(Line, WordFlags);
    Words.reserve(size_t(Split.Count()));
    for (int n = 0; n < Split.Count(); n++)
      Words.push_back(Split.Word(n));
  }

  int Count() const { return static_cast<int>(Words.size()); }
  const AString& Word(int n) const { return n >= 0 && n < Count() ? Words[size_t(n)] : Empty; }

private:
  std::vector<AString> Words;
  const AString Empty;
};

// A whole number within [nMin, nMax]; false (the field keeps its value) otherwise.  Outside
// input gets the same limits as the bytes the wire can carry.
bool ReadRange(const AString& Word, int64_t nMin, int64_t nMax, uint32_t& nOut) {
  const int64_t n = Word.ToInt64();
  if (n < nMin || n > nMax) {
    return false;
  }
  nOut = static_cast<uint32_t>(n);
  return true;
}

bool ReadByte(const AString& Word, uint8_t& nByte) {
  uint32_t n = 0;
  if (!ReadRange(Word, 0, 255, n)) {
    return false;
  }
  nByte = static_cast<uint8_t>(n);
  return true;
}

// x * nScale + 0.5 truncated into a byte; false when it does not fit.
bool ReadScaledByte(const AString& Word, double dScale, uint8_t& nByte) {
  const double d = Word.ToDouble() * dScale + 0.5;
  if (!(d >= 0.0 && d < 256.0)) {
    return false;
  }
  nByte = static_cast<uint8_t>(d);
  return true;
}

// A quoted list of unit numbers as a 32-bit mask; numbers other than 1 to 32 are ignored.
uint32_t ReadUnitList(const AString& Word) {
  // Split once: a list of any length costs its length.
  const ATextWords List(Word.DeQuotify(), 0);
  uint32_t nMask = 0;
  for (int n = 0; n < List.Count(); n++) {
    const int64_t nUnit = List.Word(n).ToInt64();
    if (nUnit >= 1 && nUnit <= 32) {
      nMask |= 1u << (nUnit - 1);
    }
  }
  return nMask;
}

// De-quoted and unescaped, then at most nSize bytes into the cleared field (no NUL when the
// text fills it).
void ReadText(const AString& Word, uint8_t* pField, size_t nSize) {
  const AString Text = Word.DeQuotify().Unescape();
  std::memset(pField, 0, nSize);
  const size_t nCopy = static_cast<size_t>(Text.nLength) < nSize ? size_t(Text.nLength) : nSize;
  std::memcpy(pField, Text.pText, nCopy);
}

// The set, clear and plain forms of a bit key on one byte.  Answers whether Key was one.
bool ReadBits(const AString& Key, const char* pszName, const AString& Value, uint8_t& nByte) {
  const size_t nName = std::strlen(pszName);
  if (std::strncmp(Key.pText, pszName, nName) != 0) {
    return false;
  }
  const char* pszForm = Key.pText + nName;
  uint8_t nBits = 0;
  if (std::strcmp(pszForm, "-set") == 0) {
    if (ReadByte(Value, nBits)) {
      nByte |= nBits;
    }
    return true;
  }
  if (std::strcmp(pszForm, "-clr") == 0) {
    if (ReadByte(Value, nBits)) {
      nByte = static_cast<uint8_t>(nByte & ~nBits);
    }
    return true;
  }
  if (*pszForm == '\0') {
    ReadByte(Value, nByte);
    return true;
  }
  return false;
}

void ReadSerial(const AString& Value, uint8_t* p) {
  uint32_t nSerial = 0;
  if (!ReadRange(Value, 0, 0xFFFFFF, nSerial)) {
    return;
  }
  p[DeviceSerialByte] = static_cast<uint8_t>(nSerial >> 16);
  p[DeviceSerialByte + 1] = static_cast<uint8_t>(nSerial >> 8);
  p[DeviceSerialByte + 2] = static_cast<uint8_t>(nSerial);
}

void Unlearn(uint8_t* p, uint8_t nType) {
  p[DeviceTypeByte] = nType;
  p[DeviceSerialByte] = p[DeviceSerialByte + 1] = p[DeviceSerialByte + 2] = 0xFF;
}

void ReadHops(const LineWords& W, int n, uint8_t* p, size_t nFirst) {
  ReadByte(W.Word(n), p[nFirst]);
  ReadByte(W.Word(n + 1), p[nFirst + 1]);
}

void ReadRssi(const LineWords& W, int n, uint8_t* p, size_t nFirst) {
  for (int k = 0; k < 3; k++) {
    p[nFirst + size_t(k)] = static_cast<uint8_t>(SignalByteFromDbm(W.Word(n + k).ToDouble()));
  }
}

// The index word: kept from the base when it is no unit slot.  A device stands in a device
// slot; a keyfob in a keyfob slot or, on a plain panel, in a device slot.
void ReadIndex(const LineWords& W, uint8_t* p, bool bKeyfobSlots) {
  uint32_t nIndex = 0;
  if (ReadRange(W.Word(1), 1, 32, nIndex) ||
      (bKeyfobSlots && ReadRange(W.Word(1), 49, 64, nIndex))) {
    p[DeviceIndexByte] = static_cast<uint8_t>(nIndex);
  }
}

// Applies the keys of a device line to p and answers how many words the key at n took.
int ReadDeviceKey(const LineWords& W, int n, uint8_t* p) {
  const AString& Key = W.Word(n);
  const AString& Value = W.Word(n + 1);
  if (Key == "unlearn") {
    Unlearn(p, DeviceTypeTable::UnlearntType);
    return 1;
  }
  if (Key == "serno") {
    ReadSerial(Value, p);
  } else if (Key == "devtype") {
    ReadByte(Value, p[DeviceTypeByte]);
  } else if (ReadBits(Key, "status", Value, p[DeviceStatusByte]) ||
             ReadBits(Key, "data", Value, p[DeviceDataByte])) {
  } else if (Key == "mode") {
    ReadByte(Value, p[DeviceModeByte]);
  } else if (Key == "attrs") {
    ReadByte(Value, p[DeviceAttributesByte]);
  } else if (Key == "polltime") {
    ReadScaledByte(Value, 2.0, p[DevicePollTimerByte]);
  } else if (Key == "hops") {
    ReadHops(W, n + 1, p, DeviceFirstRepeaterByte);
    return 3;
  } else if (Key == "rssi") {
    ReadRssi(W, n + 1, p, DeviceSignalByte);
    return 4;
  } else if (Key == "text") {
    ReadText(Value, &p[DeviceTextByte], DeviceTextLength);
  } else {
    return 1;
  }
  return 2;
}

int ReadKeyfobKey(const LineWords& W, int n, uint8_t* p) {
  const AString& Key = W.Word(n);
  const AString& Value = W.Word(n + 1);
  if (Key == "unlearn") {
    Unlearn(p, 0x70);
    return 1;
  }
  uint32_t nSession = 0;
  if (Key == "serno") {
    ReadSerial(Value, p);
  } else if (Key == "devtype") {
    ReadByte(Value, p[KeyfobTypeByte]);
  } else if (ReadBits(Key, "status", Value, p[KeyfobStatusByte]) ||
             ReadBits(Key, "devicestatus", Value, p[KeyfobDeviceStatusByte])) {
  } else if (Key == "sessionid") {
    if (ReadRange(Value, 0, 0xFFFF, nSession)) {
      p[KeyfobSessionByte] = static_cast<uint8_t>(nSession >> 8);
      p[KeyfobSessionByte + 1] = static_cast<uint8_t>(nSession);
    }
  } else if (Key == "timer") {
    ReadScaledByte(Value, 10.0, p[KeyfobTimerByte]);
  } else if (Key == "button") {
    ReadByte(Value, p[KeyfobButtonByte]);
  } else if (Key == "attrs") {
    ReadByte(Value, p[KeyfobAttributesByte]);
  } else if (Key == "replycmd") {
    ReadByte(Value, p[KeyfobReplyByte]);
  } else if (Key == "hops") {
    ReadHops(W, n + 1, p, KeyfobFirstRepeaterByte);
    return 3;
  } else if (Key == "rssi") {
    ReadRssi(W, n + 1, p, KeyfobSignalByte);
    return 4;
  } else if (Key == "text") {
    ReadText(Value, &p[KeyfobTextByte], KeyfobTextLength);
  } else {
    return 1;
  }
  return 2;
}

int ReadSystemKey(const LineWords& W, int n, uint8_t* p) {
  const AString& Key = W.Word(n);
  const AString& Value = W.Word(n + 1);
  uint8_t nByte = 0;
  if (ReadBits(Key, "options", Value, p[SystemOptionsByte]) ||
      ReadBits(Key, "flags", Value, p[SystemFlagsByte])) {
  } else if (Key == "network") {
    ReadByte(Value, p[SystemNetworkByte]);
  } else if (Key == "learntimer") {
    ReadByte(Value, p[SystemLearnTimerByte]);
  } else if (Key == "walktesttimer") {
    // Written as half the byte, so it is doubled back.
    ReadScaledByte(Value, 2.0, p[SystemWalkTestByte]);
  } else if (Key == "broadcast") {
    p[SystemBroadcastActiveByte] = Value.ToInt64() != 0 ? 1 : 0;
  } else if (Key == "bcpending") {
    PutBigEndian32(&p[SystemBroadcastPendingByte], ReadUnitList(Value));
  } else if (Key == "security") {
    if (ReadByte(Value, nByte)) {
      p[SystemSecurityByte] = nByte;
    }
    PutBigEndian32(&p[SystemSecurityMaskByte], ReadUnitList(W.Word(n + 2)));
    return 3;
  } else if (Key == "text") {
    ReadText(Value, &p[SystemTextByte], SystemTextLength);
  } else {
    return 1;
  }
  return 2;
}

typedef int (*KeyReader)(const LineWords& W, int n, uint8_t* p);

// The index and the keys of a line on top of a copy of the base payload.
void ReadLine(uint8_t nKind, KeyReader pReader, const LineWords& W, const uint8_t* pBase,
              uint8_t* p) {
  std::memcpy(p, pBase, UnitStatus::PayloadLength(nKind));
  if (nKind != UnitStatus::KindSystem) {
    ReadIndex(W, p, nKind == UnitStatus::KindKeyfob);
  }
  for (int n = 2; n < W.Count();) {
    n += pReader(W, n, p);
  }
}

UnitStatus* BuildFromLine(uint8_t nKind, KeyReader pReader, const PanelInfo* pInfo,
                          const uint8_t* pBasePayload, const ADateTime& Time, const AString& Line) {
  const uint8_t* pBase = pBasePayload != nullptr ? pBasePayload : UnitStatus::DefaultPayload(nKind);
  const LineWords W(Line);
  uint8_t aPayload[UnitStatus::PayloadSize] = {};
  ReadLine(nKind, pReader, W, pBase, aPayload);
  if (nKind == UnitStatus::KindDevice && aPayload[1] != pBase[1]) {
    // The writer gives the status and data bits that changed as each record's type shows
    // them, so bits that the base's type hid would reappear under the new type as bits that
    // were never shown: read the line again on a base that holds only what its type shows.
    uint8_t aShown[UnitStatus::PayloadSize] = {};
    std::memcpy(aShown, pBase, UnitStatus::PayloadLength(nKind));
    const DeviceTypeEntry& BaseType = DeviceTypeTable::Get(pBase[1]);
    aShown[13] &= BaseType.statusItems.nMask;
    aShown[14] &= BaseType.dataItems.nMask;
    ReadLine(nKind, pReader, W, aShown, aPayload);
  }
  return new UnitStatus(nKind, pInfo, Time, aPayload, UnitStatus::PayloadLength(nKind));
}

} // namespace

// ---------------------------------------------------------------------------
// Change writers

void AppendChangedUnsigned(AString& Text, const char* pszKey, uint32_t nOld, uint32_t nNew) {
  if (nOld != nNew) {
    Text.AppendF(" %s %u", pszKey, nNew);
  }
}

void AppendChangedShort(AString& Text, const char* pszKey, uint16_t nOld, uint16_t nNew) {
  if (nOld != nNew) {
    Text.AppendF(" %s %u", pszKey, unsigned(nNew));
  }
}

void AppendChangedByte(AString& Text, const char* pszKey, uint8_t nOld, uint8_t nNew, bool bHex) {
  if (nOld == nNew) {
    return;
  }
  if (bHex) {
    Text.AppendF(" %s 0x%02x", pszKey, unsigned(nNew));
  } else {
    Text.AppendF(" %s %u", pszKey, unsigned(nNew));
  }
}

void AppendChangedFloat(AString& Text, const char* pszKey, double dOld, double dNew) {
  if (dOld != dNew) {
    Text.AppendF(" %s %0.1f", pszKey, dNew);
  }
}

void AppendSetClear(AString& Text, const char* pszKey, uint8_t nOld, uint8_t nNew) {
  const unsigned nSet = nNew & ~nOld & 0xFFu;
  const unsigned nClear = nOld & ~nNew & 0xFFu;
  if (nSet != 0) {
    Text.AppendF(" %s-set 0x%02x", pszKey, nSet);
  }
  if (nClear != 0) {
    Text.AppendF(" %s-clr 0x%02x", pszKey, nClear);
  }
}

void AppendChangedText(AString& Text, const char* pszKey, const AString& Old, const AString& New) {
  if (Old != New) {
    // Escaped, so a quote, backslash or line feed from the panel stays inside the value.
    Text.AppendF(" %s \"%s\"", pszKey, New.Escape().pText);
  }
}

// ---------------------------------------------------------------------------
// Writing

AString UnitStatus::FormatLine(ADateTime& Clock, const UnitStatus* pPrevious,
                               const UnitStatus& New) {
  if (!New.IsValid()) {
    return AString();
  }
  if (pPrevious == nullptr || pPrevious->kind != New.kind) {
    const UnitStatus Default(New.kind, New.pPanelInfo, ADateTime(), DefaultPayload(New.kind),
                             PayloadLength(New.kind));
    return FormatLine(Clock, &Default, New);
  }
  const UnitStatus& Old = *pPrevious;
  const uint8_t* o = Old.payload;
  const uint8_t* p = New.payload;

  const uint64_t nNow = New.time.GetTotalMilliseconds();
  const uint64_t nThen = Clock.GetTotalMilliseconds();
  const uint64_t nElapsed = nNow > nThen ? nNow - nThen : 0;
  AString Text;
  Text.Printf("%0.3lf %u", static_cast<double>(nElapsed) / 1000.0, unsigned(New.GetIndex()));
  Clock = New.time;

  if (Old.GetSerialNumber() != New.GetSerialNumber()) {
    Text.AppendF(" serno %lu", static_cast<unsigned long>(New.GetSerialNumber()));
  }

  switch (New.kind) {
  case KindDevice:
    AppendChangedByte(Text, "devtype", o[DeviceTypeByte], p[DeviceTypeByte], true);
    AppendSetClear(Text, "status", Old.GetStatusBits(), New.GetStatusBits());
    AppendSetClear(Text, "data", Old.GetDataBits(), New.GetDataBits());
    AppendChangedByte(Text, "mode", o[DeviceModeByte], p[DeviceModeByte]);
    AppendChangedByte(Text, "attrs", o[DeviceAttributesByte], p[DeviceAttributesByte]);
    AppendChangedFloat(Text, "polltime", o[DevicePollTimerByte] * 0.5,
                       p[DevicePollTimerByte] * 0.5);
    break;
  case KindKeyfob:
    AppendChangedByte(Text, "devtype", o[KeyfobTypeByte], p[KeyfobTypeByte], true);
    AppendSetClear(Text, "status", o[KeyfobStatusByte], p[KeyfobStatusByte]);
    AppendSetClear(Text, "devicestatus", o[KeyfobDeviceStatusByte], p[KeyfobDeviceStatusByte]);
    AppendChangedShort(
        Text, "sessionid",
        static_cast<uint16_t>((o[KeyfobSessionByte] << 8) | o[KeyfobSessionByte + 1]),
        static_cast<uint16_t>((p[KeyfobSessionByte] << 8) | p[KeyfobSessionByte + 1]));
    AppendChangedFloat(Text, "timer", o[KeyfobTimerByte] / 10.0, p[KeyfobTimerByte] / 10.0);
    AppendChangedByte(Text, "button", o[KeyfobButtonByte], p[KeyfobButtonByte]);
    AppendChangedByte(Text, "attrs", o[KeyfobAttributesByte], p[KeyfobAttributesByte]);
    AppendChangedByte(Text, "replycmd", o[KeyfobReplyByte], p[KeyfobReplyByte]);
    break;
  case KindSystem: {
    AppendSetClear(Text, "options", o[SystemOptionsByte], p[SystemOptionsByte]);
    AppendSetClear(Text, "flags", o[SystemFlagsByte], p[SystemFlagsByte]);
    AppendChangedByte(Text, "network", o[SystemNetworkByte], p[SystemNetworkByte]);
    AppendChangedByte(Text, "learntimer", o[SystemLearnTimerByte], p[SystemLearnTimerByte]);
    AppendChangedFloat(Text, "walktesttimer", o[SystemWalkTestByte] * 0.5,
                       p[SystemWalkTestByte] * 0.5);
    AppendChangedUnsigned(Text, "broadcast", o[SystemBroadcastActiveByte] != 0,
                          p[SystemBroadcastActiveByte] != 0);
    if (std::memcmp(&o[SystemBroadcastPendingByte], &p[SystemBroadcastPendingByte], 4) != 0) {
      Text.AppendF(" bcpending \"%s\"",
                   UnitList(LoadBigEndian32(&p[SystemBroadcastPendingByte])).pText);
    }
    // While a security value stands it is repeated on every line; a change, also back to 0,
    // is always written.
    if (p[SystemSecurityByte] != 0 || o[SystemSecurityByte] != p[SystemSecurityByte] ||
        std::memcmp(&o[SystemSecurityMaskByte], &p[SystemSecurityMaskByte], 4) != 0) {
      Text.AppendF(" security %u \"%s\"", unsigned(p[SystemSecurityByte]),
                   UnitList(LoadBigEndian32(&p[SystemSecurityMaskByte])).pText);
    }
    break;
  }
  }

  if (New.kind != KindSystem) {
    const uint8_t* pOldHops = Old.GetHopBytes();
    const uint8_t* pNewHops = New.GetHopBytes();
    if (std::memcmp(pOldHops, pNewHops, 2) != 0) {
      Text.AppendF(" hops %u %u", unsigned(pNewHops[0]), unsigned(pNewHops[1]));
    }
  }
  const int8_t* pOldRssi = Old.GetRssiBytes();
  const int8_t* pNewRssi = New.GetRssiBytes();
  if (std::memcmp(pOldRssi, pNewRssi, 3) != 0) {
    Text.AppendF(" rssi %0.1f %0.1f %0.1f", DbmFromSignalByte(pNewRssi[0]),
                 DbmFromSignalByte(pNewRssi[1]), DbmFromSignalByte(pNewRssi[2]));
  }
  AppendChangedText(Text, "text", Old.GetText(), New.GetText());
  return Text;
}

UnitStatus* UnitStatus::ParseLine(const UnitStatus* pBase, const PanelInfo* pInfo,
                                  const ADateTime& Time, const AString& Line) {
  const uint8_t nBaseKind = pBase != nullptr ? pBase->kind : uint8_t(KindDevice);
  uint8_t nKind = DeviceTypeTable::FindTypeToken(Line, nBaseKind);
  if (nKind > KindSystem) {
    nKind = KindDevice;
  }
  const uint8_t* pPayload =
      pBase != nullptr && pBase->kind == nKind ? pBase->payload : DefaultPayload(nKind);
  switch (nKind) {
  case KindKeyfob:
    return ParseKeyfobLine(pInfo, pPayload, Time, Line);
  case KindSystem:
    return ParseSystemLine(pInfo, pPayload, Time, Line);
  }
  return ParseDeviceLine(pInfo, pPayload, Time, Line);
}

UnitStatus* UnitStatus::ParseDeviceLine(const PanelInfo* pInfo, const uint8_t* pBasePayload,
                                        const ADateTime& Time, const AString& Line) {
  return BuildFromLine(KindDevice, ReadDeviceKey, pInfo, pBasePayload, Time, Line);
}

UnitStatus* UnitStatus::ParseKeyfobLine(const PanelInfo* pInfo, const uint8_t* pBasePayload,
                                        const ADateTime& Time, const AString& Line) {
  return BuildFromLine(KindKeyfob, ReadKeyfobKey, pInfo, pBasePayload, Time, Line);
}

UnitStatus* UnitStatus::ParseSystemLine(const PanelInfo* pInfo, const uint8_t* pBasePayload,
                                        const ADateTime& Time, const AString& Line) {
  return BuildFromLine(KindSystem, ReadSystemKey, pInfo, pBasePayload, Time, Line);
}
