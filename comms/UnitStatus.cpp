/*
 * Turns the raw payload of a device, keyfob or system message into a record that can be queried
 * and compared. Init, its per-kind variants and the payload constructors all end in Fill, which
 * settles the kind and copies the bytes; accessors such as GetIndex then pick their answer by
 * kind. The panel record is only pointed to, so zone and display numbers follow its current
 * contents. State machines are shared between copies by reference count, and the record that drops
 * the last count has the registry discard the machine.
 */
#include "comms/UnitStatus.h"

#include <cmath>
#include <cstring>

#include "comms/DeviceStateMachine.h"
#include "comms/DeviceTypeTable.h"
#include "comms/PanelInfo.h"
#include "lib/misc.h"

namespace {

constexpr uint8_t ZeroBytes[3] = {0, 0, 0};

// Where each kind keeps its fields.
struct Layout {
  size_t nHops;     // first of the two repeater bytes
  size_t nRssi;     // first of the three signal bytes
  size_t nText;     // text field
  size_t nTextSize; // its length
};
constexpr Layout DeviceLayout = {DeviceFirstRepeaterByte, DeviceSignalByte, DeviceTextByte,
                                 DeviceTextLength};
constexpr Layout KeyfobLayout = {KeyfobFirstRepeaterByte, KeyfobSignalByte, KeyfobTextByte,
                                 KeyfobTextLength};
// The zero hop and signal offsets are not used: GetHopBytes and GetRssiBytes test the kind before
// they take a layout.
constexpr Layout SystemLayout = {0, 0, SystemTextByte, SystemTextLength};

// Devices and keyfobs keep their index, type and serial in the same place, so the accessors
// read them without looking at which of the two a record is.
static_assert(DeviceIndexByte == KeyfobIndexByte && DeviceTypeByte == KeyfobTypeByte &&
                  DeviceSerialByte == KeyfobSerialByte,
              "devices and keyfobs share their leading fields");

const Layout* LayoutOf(uint8_t nKind) {
  switch (nKind) {
  case UnitStatus::KindDevice:
    return &DeviceLayout;
  case UnitStatus::KindKeyfob:
    return &KeyfobLayout;
  case UnitStatus::KindSystem:
    return &SystemLayout;
  }
  return nullptr;
}

// The byte of a field of one kind; 0 when the record is of another kind.
uint8_t DeviceByte(const UnitStatus& Status, size_t n) {
  return Status.kind == UnitStatus::KindDevice ? Status.payload[n] : 0;
}
uint8_t KeyfobByte(const UnitStatus& Status, size_t n) {
  return Status.kind == UnitStatus::KindKeyfob ? Status.payload[n] : 0;
}

uint32_t BigEndian24(const uint8_t* p) {
  return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
}

bool IsWordBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

const PanelInfo DefaultPanel;

} // namespace

// One step is half a dBm and 0 means -74 dBm, so -60.3 gives 27.4, cut to 27. Results outside a
// signed byte are clamped: -140 gives -132 and becomes -128.
int8_t SignalByteFromDbm(double dDbm) {
  const double x = (dDbm + 74.0) * 2.0;
  // NaN fails both range comparisons below and would reach the cast, where converting it to an
  // integer is undefined.
  if (std::isnan(x)) {
    return 0;
  }
  if (x < -128.0) {
    return -128;
  }
  if (x > 127.0) {
    return 127;
  }
  return static_cast<int8_t>(std::trunc(x));
}

double DbmFromSignalByte(int8_t nSignal) {
  return nSignal * 0.5 - 74.0;
}

// The sum is of signal bytes, not of dBm values: 56 over 2 samples gives 56 / 4 - 74 = -60.
// Without samples a fixed -120 avoids the division by zero.
double DbmFromSignalSum(int32_t nSum, uint32_t nSamples) {
  if (nSamples == 0) {
    return -120.0;
  }
  return static_cast<double>(nSum) / (2.0 * static_cast<double>(nSamples)) - 74.0;
}

UnitStatus::UnitStatus() : nTick(GetTickCount()) {
  time.Now(false);
}

UnitStatus::UnitStatus(uint8_t nKind, const PanelInfo* pInfo, const ADateTime& Time,
                       const uint8_t* pPayload, size_t nLength) {
  Init(nKind, pInfo, Time, pPayload, nLength);
}

UnitStatus::UnitStatus(uint8_t nKind, const PanelInfo* pInfo, const ADateTime& Time,
                       const uint8_t* pPayload, size_t nLength, uint32_t nArrivalTick) {
  Fill(nKind, pInfo, Time, pPayload, nLength, nArrivalTick);
}

// The copy shares the state machine and adds its own count, which its destructor gives back.
// ProcessStatus is not run for it.
UnitStatus::UnitStatus(const UnitStatus& Other)
    : pPanelInfo(Other.pPanelInfo), pStateMachine(Other.pStateMachine), time(Other.time),
      nTick(Other.nTick), kind(Other.kind) {
  std::memcpy(payload, Other.payload, sizeof(payload));
  if (pStateMachine != nullptr) {
    pStateMachine->nRefCount++;
  }
}

UnitStatus& UnitStatus::operator=(const UnitStatus& Other) {
  if (this == &Other) {
    return *this;
  }
  // Count the new machine first: when both records share it, releasing ours must not let
  // the count reach zero on the way.
  if (Other.pStateMachine != nullptr) {
    Other.pStateMachine->nRefCount++;
  }
  ReleaseStateMachine();
  pPanelInfo = Other.pPanelInfo;
  pStateMachine = Other.pStateMachine;
  time = Other.time;
  nTick = Other.nTick;
  std::memcpy(payload, Other.payload, sizeof(payload));
  kind = Other.kind;
  return *this;
}

UnitStatus::~UnitStatus() {
  ReleaseStateMachine();
}

void UnitStatus::Init(uint8_t nKind, const PanelInfo* pInfo, const ADateTime& Time,
                      const uint8_t* pPayload, size_t nLength) {
  Fill(nKind, pInfo, Time, pPayload, nLength, GetTickCount());
}

// Drops the state machine, so one has to be attached again with SetStateMachine afterwards.
// pPayload must not point into this record's own payload, which is cleared before the copy.
void UnitStatus::Fill(uint8_t nKind, const PanelInfo* pInfo, const ADateTime& Time,
                      const uint8_t* pPayload, size_t nLength, uint32_t nArrivalTick) {
  ReleaseStateMachine();
  pPanelInfo = pInfo;
  time = Time;
  nTick = nArrivalTick;
  kind = LayoutOf(nKind) != nullptr ? nKind : uint8_t(KindInvalid);
  std::memset(payload, 0, sizeof(payload));
  // A short payload leaves the remaining bytes 0 and a long one is cut. For KindInvalid the length
  // is 0, so nothing is copied.
  const size_t nCopy = nLength < PayloadLength(kind) ? nLength : PayloadLength(kind);
  if (pPayload != nullptr && nCopy > 0) {
    std::memcpy(payload, pPayload, nCopy);
  }
}

void UnitStatus::InitDevice(const PanelInfo* pInfo, const ADateTime& Time, const uint8_t* pPayload,
                            size_t nLength) {
  Init(KindDevice, pInfo, Time, pPayload, nLength);
}

void UnitStatus::InitKeyfob(const PanelInfo* pInfo, const ADateTime& Time, const uint8_t* pPayload,
                            size_t nLength) {
  Init(KindKeyfob, pInfo, Time, pPayload, nLength);
}

void UnitStatus::InitSystem(const PanelInfo* pInfo, const ADateTime& Time, const uint8_t* pPayload,
                            size_t nLength) {
  Init(KindSystem, pInfo, Time, pPayload, nLength);
}

UnitStatus* UnitStatus::Clone() const {
  return new UnitStatus(*this);
}

// The pointer is cleared before the count drops, so this record no longer refers to the machine
// when Discard runs, and a second call does nothing.
void UnitStatus::ReleaseStateMachine() {
  DeviceStateMachine* pMachine = pStateMachine;
  if (pMachine == nullptr) {
    return;
  }
  pStateMachine = nullptr;
  QM_ASSERT(pMachine->nRefCount > 0);
  if (--pMachine->nRefCount == 0) {
    StateMachineRegistry::Discard(pMachine);
  }
}

void UnitStatus::SetStateMachine(DeviceStateMachine* pMachine) {
  if (pMachine != nullptr) {
    pMachine->nRefCount++; // before the release, in case it is the machine we already hold
  }
  ReleaseStateMachine();
  // The machine is stored before ProcessStatus runs, so it is handed a record that already refers
  // to it. Setting the machine already held processes the status again; null only releases.
  pStateMachine = pMachine;
  if (pMachine != nullptr) {
    pMachine->ProcessStatus(*this);
  }
}

const uint8_t* UnitStatus::DefaultDevicePayload() {
  static const uint8_t aPayload[DevicePayloadLength] = {0, 0xFF, 0xFF, 0xFF, 0xFF,         0, 0, 0,
                                                        0, 0,    0,    0,    FullPollTimer};
  return aPayload;
}

const uint8_t* UnitStatus::DefaultKeyfobPayload() {
  static const uint8_t aPayload[KeyfobPayloadLength] = {0, 0xFF, 0xFF, 0xFF, 0xFF};
  return aPayload;
}

const uint8_t* UnitStatus::DefaultSystemPayload() {
  static const uint8_t aPayload[SystemPayloadLength] = {};
  return aPayload;
}

const uint8_t* UnitStatus::DefaultPayload(uint8_t nKind) {
  switch (nKind) {
  case KindKeyfob:
    return DefaultKeyfobPayload();
  case KindSystem:
    return DefaultSystemPayload();
  }
  return DefaultDevicePayload();
}

size_t UnitStatus::PayloadLength(uint8_t nKind) {
  switch (nKind) {
  case KindDevice:
    return DevicePayloadLength;
  case KindKeyfob:
    return KeyfobPayloadLength;
  case KindSystem:
    return SystemPayloadLength;
  }
  return 0;
}

const PanelInfo& UnitStatus::Panel() const {
  return pPanelInfo != nullptr ? *pPanelInfo : DefaultPanel;
}

bool UnitStatus::IsOnExtendedPanel() const {
  return Panel().bExtended;
}

uint32_t UnitStatus::Serial() const {
  return BigEndian24(&payload[DeviceSerialByte]);
}

uint8_t UnitStatus::GetIndex() const {
  switch (kind) {
  case KindDevice:
  case KindKeyfob:
    return payload[DeviceIndexByte];
  case KindSystem:
    return 0;
  }
  return 255;
}

uint8_t UnitStatus::GetDeviceType() const {
  switch (kind) {
  case KindDevice:
  case KindKeyfob:
    return payload[DeviceTypeByte];
  case KindSystem:
    return 0;
  }
  return 255;
}

uint32_t UnitStatus::GetSerialNumber() const {
  switch (kind) {
  case KindDevice:
  case KindKeyfob:
    return Serial();
  case KindSystem:
    return SystemSerial;
  }
  return NotLearntSerial;
}

// The type's mask removes bits that the device type does not define, so they cannot count as a
// change in HasChangedFrom. With mask 0x05, data 0x07 reads as 0x05.
uint8_t UnitStatus::GetDataBits() const {
  if (kind != KindDevice) {
    return 0;
  }
  return payload[DeviceDataByte] & DeviceTypeTable::Get(payload[DeviceTypeByte]).dataItems.nMask;
}

uint8_t UnitStatus::GetStatusBits() const {
  if (kind == KindDevice) {
    return payload[DeviceStatusByte] &
           DeviceTypeTable::Get(payload[DeviceTypeByte]).statusItems.nMask;
  }
  return kind == KindKeyfob ? payload[KeyfobDeviceStatusByte] : 0;
}

const uint8_t* UnitStatus::GetHopBytes() const {
  if (kind == KindDevice || kind == KindKeyfob) {
    return &payload[LayoutOf(kind)->nHops];
  }
  return ZeroBytes;
}

// Points into this record's payload for a device or keyfob, so it must not outlive the record. The
// bytes are viewed as signed, the form DbmFromSignalByte takes: 0xE4 reads as -28, or -88 dBm.
const int8_t* UnitStatus::GetRssiBytes() const {
  if (kind == KindDevice || kind == KindKeyfob) {
    return reinterpret_cast<const int8_t*>(&payload[LayoutOf(kind)->nRssi]);
  }
  return reinterpret_cast<const int8_t*>(ZeroBytes);
}

// 1 means no repeater, 2 that only the first repeater byte is set, and 3 that the second is set,
// even if the first is 0. 0 is left for records without a route.
uint32_t UnitStatus::GetHopLevel() const {
  if (kind != KindDevice && kind != KindKeyfob) {
    return 0;
  }
  const uint8_t* pHops = GetHopBytes();
  return pHops[1] != 0 ? 3 : pHops[0] != 0 ? 2 : 1;
}

AString UnitStatus::GetText() const {
  const Layout* pLayout = LayoutOf(kind);
  if (pLayout == nullptr) {
    return AString();
  }
  // The field need not hold a NUL: never read past its end.
  const char* pField = reinterpret_cast<const char*>(&payload[pLayout->nText]);
  int nEnd = 0;
  while (static_cast<size_t>(nEnd) < pLayout->nTextSize && pField[nEnd] != '\0') {
    nEnd++;
  }
  // Trimming stays within the bounds found above, so a field of blanks ends with nStart equal to
  // nEnd and gives an empty string.
  int nStart = 0;
  while (nStart < nEnd && IsWordBlank(pField[nStart])) {
    nStart++;
  }
  while (nEnd > nStart && IsWordBlank(pField[nEnd - 1])) {
    nEnd--;
  }
  return AString(pField + nStart, nEnd - nStart);
}

// Slot 0 is the unit's index and a single repeater goes in slot 2, not slot 1: index 5 with hops
// 7, 0 gives {5, 0, 7}, and with hops 7, 9 gives {5, 7, 9}.
UnitRoute UnitStatus::GetRoute() const {
  if (kind != KindDevice && kind != KindKeyfob) {
    return UnitRoute{{0, 0, 0}};
  }
  const uint8_t* pHops = GetHopBytes();
  if (pHops[1] != 0) {
    return UnitRoute{{payload[DeviceIndexByte], pHops[0], pHops[1]}};
  }
  return UnitRoute{{payload[DeviceIndexByte], 0, pHops[0]}};
}

uint32_t UnitStatus::GetBroadcastPendingMask() const {
  return LoadBigEndian32(&payload[SystemBroadcastPendingByte]);
}

uint32_t UnitStatus::CountBroadcastPending() const {
  uint32_t nCount = 0;
  // Each pass clears the lowest set bit, so the loop runs once per pending bit: 0x28 becomes 0x20,
  // then 0, for a count of 2.
  for (uint32_t nMask = GetBroadcastPendingMask(); nMask != 0; nMask &= nMask - 1) {
    nCount++;
  }
  return nCount;
}

uint32_t UnitStatus::GetZoneNumber() const {
  const PanelInfo& Info = Panel();
  if (!Info.bExtended) {
    return 0;
  }
  // A selected start of 17 and index 3 give zone 19, one below the 20 that GetDisplayNumber gives
  // a device.
  const uint32_t nSum = Info.GetSelectedZoneStart() + GetIndex();
  return nSum != 0 ? nSum - 1 : 0; // index 0 of zone 0 must not wrap
}

uint32_t UnitStatus::GetDisplayNumber() const {
  const PanelInfo& Info = Panel();
  if (Info.bExtended) {
    switch (kind) {
    case KindDevice:
      return payload[DeviceIndexByte] + Info.GetSelectedZoneStart();
    case KindKeyfob:
      // A learnt keyfob shows the low 12 bits of its serial, 0x012345 giving 0x345 or 837; an
      // unlearnt one counts from index 48, so index 50 gives 2.
      return IsLearnt() ? (Serial() & 0xFFFu) : payload[KeyfobIndexByte] - 48u;
    }
    return 0;
  }
  switch (kind) {
  case KindDevice:
  case KindKeyfob:
    return payload[DeviceIndexByte];
  case KindSystem:
    return 0;
  }
  return 255;
}

bool UnitStatus::IsLearnt() const {
  if (kind != KindDevice && kind != KindKeyfob) {
    return false;
  }
  return payload[DeviceTypeByte] != DeviceTypeTable::UnlearntType && Serial() != NotLearntSerial;
}

// A learnt device is active whatever its poll timer holds; a learnt keyfob only while its timer
// byte is not 0.
bool UnitStatus::IsActive() const {
  if (!IsLearnt()) {
    return false;
  }
  return kind != KindKeyfob || payload[KeyfobTimerByte] != 0;
}

// Signal bytes, text, index, time and tick are left out, so records that differ only in these
// count as unchanged. The byte helpers read 0 for a field of another kind, which lets records of
// different kinds be compared. Two system records compare as unchanged whatever their payloads
// hold.
bool UnitStatus::HasChangedFrom(const UnitStatus& Previous) const {
  const UnitStatus& New = *this;
  if (New.GetDataBits() != Previous.GetDataBits() ||
      New.GetStatusBits() != Previous.GetStatusBits() ||
      DeviceByte(New, DeviceAttributesByte) != DeviceByte(Previous, DeviceAttributesByte) ||
      DeviceByte(New, DeviceModeByte) != DeviceByte(Previous, DeviceModeByte)) {
    return true;
  }
  const UnitRoute NewRoute = New.GetRoute();
  const UnitRoute OldRoute = Previous.GetRoute();
  if (NewRoute[2] != OldRoute[2] || NewRoute[1] != OldRoute[1]) {
    return true;
  }
  // A poll timer that counts down is no change; one that rises means the unit was heard.
  if (DeviceByte(Previous, DevicePollTimerByte) < DeviceByte(New, DevicePollTimerByte)) {
    return true;
  }
  // The keyfob timer follows the poll timer's rule: going from 10 to 9 is no change, from 9 to 10
  // is one.
  if (KeyfobByte(New, KeyfobSessionByte) != KeyfobByte(Previous, KeyfobSessionByte) ||
      KeyfobByte(New, KeyfobSessionByte + 1) != KeyfobByte(Previous, KeyfobSessionByte + 1) ||
      KeyfobByte(Previous, KeyfobTimerByte) < KeyfobByte(New, KeyfobTimerByte) ||
      KeyfobByte(New, KeyfobAttributesByte) != KeyfobByte(Previous, KeyfobAttributesByte) ||
      KeyfobByte(New, KeyfobButtonByte) != KeyfobByte(Previous, KeyfobButtonByte)) {
    return true;
  }
  // The hop level separates cases that the route cannot: hops 0, 9 and hops 9, 0 both fill the
  // last two slots with 0, 9 but have levels 3 and 2.
  return New.GetHopLevel() != Previous.GetHopLevel() ||
         New.GetSerialNumber() != Previous.GetSerialNumber() ||
         New.GetDeviceType() != Previous.GetDeviceType();
}

// 0xFF in the pattern accepts any value in that slot: {5, 0xFF, 9} matches {5, 7, 9} but not {5,
// 7, 8}. A unit with index 0 never matches, not even a pattern of three 0xFF.
bool UnitStatus::MatchesRoute(const UnitRoute& Pattern) const {
  if ((kind != KindDevice && kind != KindKeyfob) || payload[DeviceIndexByte] == 0) {
    return false;
  }
  const UnitRoute Route = GetRoute();
  for (size_t n = 0; n < Route.size(); n++) {
    if (Pattern[n] != 0xFF && Pattern[n] != Route[n]) {
      return false;
    }
  }
  return true;
}
