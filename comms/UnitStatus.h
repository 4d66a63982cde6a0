#pragma once

// UnitStatus: one status report of one radio unit, a detector or other device (units 1 to
// 32), a keyfob (49 to 64, extended panels only) or the system itself (unit 0: the panel's
// wireless expander or the stand-alone receiver).
//
// A plain record: the message bytes from the unit index on, the time and tick of the report,
// the kind and two pointers.  Every interpretation is an accessor that switches on the kind;
// the decoding through the device type table is in UnitStatusDecode.cpp, the one-line text
// form in UnitStatusText.cpp.
//
// Payload layouts (bytes the message did not carry are 0):
//
//   device (kind 0)            keyfob (kind 1)              system (kind 2)
//   0     unit index 1-32      0     unit index 49-64       0     options
//   1     device type          1     device type 0x70-0x7F  1     flags (0x20: neighbours)
//   2-4   serial, big-endian   2-4   serial, big-endian     2     network
//   5     attributes           5-6   session id, BE         3     learn timer
//   6     mode                 7     reply command          4-5   carried
//   7     first repeater       8     timer, 1/10 s          6     broadcast active
//   8     second repeater      9     attributes             7-10  broadcast pending, BE
//   9-11  signal bytes         10    first repeater         11    walk-test timer
//   12    poll timer           11    second repeater        12    security value / node
//   13    status               12-14 signal bytes           13-16 security mask, BE
//   14    data                 15    button                 17-32 text (16 bytes)
//   15-46 text (32 bytes)      16    device status
//                              17    status
//                              18-25 text (8 bytes)
//
// A serial number of all ones (0xFFFFFF) or a type of 0xFF marks a unit that is not learnt.
// Signal bytes are signed: b stands for b * 0.5 - 74 dBm.  The poll timer counts down from 40
// (half minutes) to 0 (expired).
//
// State machine references: a record that points to a machine holds one count of it.  Copies
// add a count; the destructor, assignment, the Init operations and SetStateMachine release the
// old one, and the last release removes the machine from its registry.

#include <array>
#include <cstddef>
#include <cstdint>

#include "lib/DateTime.h"
#include "lib/strsup.h"

// Payload offsets, as the table above lays them out.  Multi-byte fields name their first byte.
// Device record.
constexpr size_t DeviceIndexByte = 0;
constexpr size_t DeviceTypeByte = 1;
constexpr size_t DeviceSerialByte = 2;
constexpr size_t DeviceAttributesByte = 5;
constexpr size_t DeviceModeByte = 6;
constexpr size_t DeviceFirstRepeaterByte = 7;
constexpr size_t DeviceSecondRepeaterByte = 8;
constexpr size_t DeviceSignalByte = 9;
constexpr size_t DevicePollTimerByte = 12;
constexpr size_t DeviceStatusByte = 13;
constexpr size_t DeviceDataByte = 14;
constexpr size_t DeviceTextByte = 15;
constexpr size_t DeviceTextLength = 32;
// Keyfob record.
constexpr size_t KeyfobIndexByte = 0;
constexpr size_t KeyfobTypeByte = 1;
constexpr size_t KeyfobSerialByte = 2;
constexpr size_t KeyfobSessionByte = 5;
constexpr size_t KeyfobReplyByte = 7;
constexpr size_t KeyfobTimerByte = 8;
constexpr size_t KeyfobAttributesByte = 9;
constexpr size_t KeyfobFirstRepeaterByte = 10;
constexpr size_t KeyfobSecondRepeaterByte = 11;
constexpr size_t KeyfobSignalByte = 12;
constexpr size_t KeyfobButtonByte = 15;
constexpr size_t KeyfobDeviceStatusByte = 16;
constexpr size_t KeyfobStatusByte = 17;
constexpr size_t KeyfobTextByte = 18;
constexpr size_t KeyfobTextLength = 8;
// System record.
constexpr size_t SystemOptionsByte = 0;
constexpr size_t SystemFlagsByte = 1;
constexpr size_t SystemNetworkByte = 2;
constexpr size_t SystemLearnTimerByte = 3;
constexpr size_t SystemBroadcastActiveByte = 6;
constexpr size_t SystemBroadcastPendingByte = 7;
constexpr size_t SystemWalkTestByte = 11;
constexpr size_t SystemSecurityByte = 12;
constexpr size_t SystemSecurityMaskByte = 13;
// With flags bit 0x20 the security bytes carry a neighbour report: the node, then its mask.
constexpr size_t SystemNeighbourReportByte = 12;
constexpr size_t SystemNeighbourReportLength = 5;
constexpr size_t SystemTextByte = 17;
constexpr size_t SystemTextLength = 16;

struct PanelInfo;
class DeviceStateMachine;
struct DeviceTypeEntry;

// Unit index, then the first repeater when there are two (else 0), then the last repeater
// (else 0).
typedef std::array<uint8_t, 3> UnitRoute;

// Signal bytes and levels in dBm.
// (dBm + 74) * 2 truncated toward zero, clamped to -128..127.
int8_t SignalByteFromDbm(double dDbm);
double DbmFromSignalByte(int8_t nSignal);
// The mean level of nSamples signal bytes whose sum is nSum; -120 (an empty link) for none.
double DbmFromSignalSum(int32_t nSum, uint32_t nSamples);

// The change writers of the text form: each appends " key value" when the two values differ
// and nothing otherwise.  Bytes are written "%u", or "0x%02x" with bHex; floating values
// "%0.1f"; texts escaped in double quotes.  AppendSetClear writes " key-set 0x%02x" with the
// bits New sets and " key-clr 0x%02x" with those it clears, each only when there are some.
void AppendChangedUnsigned(AString& Text, const char* pszKey, uint32_t nOld, uint32_t nNew);
void AppendChangedShort(AString& Text, const char* pszKey, uint16_t nOld, uint16_t nNew);
void AppendChangedByte(AString& Text, const char* pszKey, uint8_t nOld, uint8_t nNew,
                       bool bHex = false);
void AppendChangedFloat(AString& Text, const char* pszKey, double dOld, double dNew);
void AppendSetClear(AString& Text, const char* pszKey, uint8_t nOld, uint8_t nNew);
void AppendChangedText(AString& Text, const char* pszKey, const AString& Old, const AString& New);

class UnitStatus {
public:
  enum : uint8_t { KindDevice = 0, KindKeyfob = 1, KindSystem = 2, KindInvalid = 0xFF };

  static constexpr size_t PayloadSize = 47;
  static constexpr size_t DevicePayloadLength = 47;
  static constexpr size_t KeyfobPayloadLength = 26;
  static constexpr size_t SystemPayloadLength = 33;
  static constexpr uint32_t NotLearntSerial = 0xFFFFFF;
  static constexpr uint32_t SystemSerial = 0x123456;
  static constexpr uint8_t FullPollTimer = 40;

  // An invalid record: no panel, no machine, the current time and tick, zero payload.
  UnitStatus();
  // The record of a message: kind, the engine's panel information (not owned, may be null),
  // the time of arrival and the message bytes from the unit index on.  At most the kind's
  // payload length (47, 26 or 33 bytes) is copied from pPayload, however long nLength is;
  // the rest stays 0.  nTick becomes the current tick count.  A kind other than 0, 1 and 2
  // makes an invalid record whose payload stays 0.
  UnitStatus(uint8_t nKind, const PanelInfo* pInfo, const ADateTime& Time, const uint8_t* pPayload,
             size_t nLength);
  // The same with the tick count of arrival given: the parser reads the clock once per pass
  // over the received bytes, not once per record.
  UnitStatus(uint8_t nKind, const PanelInfo* pInfo, const ADateTime& Time, const uint8_t* pPayload,
             size_t nLength, uint32_t nArrivalTick);
  // Copies every field; the machine, if any, gains one count.
  UnitStatus(const UnitStatus& Other);
  // Releases this record's machine, then copies as the copy constructor does.
  UnitStatus& operator=(const UnitStatus& Other);
  UnitStatus& Copy(const UnitStatus& Other) { return *this = Other; }
  ~UnitStatus();

  // Release the machine, then fill the record as the message constructor does; nLength
  // defaults to the kind's full length.
  void InitDevice(const PanelInfo* pInfo, const ADateTime& Time, const uint8_t* pPayload,
                  size_t nLength = DevicePayloadLength);
  void InitKeyfob(const PanelInfo* pInfo, const ADateTime& Time, const uint8_t* pPayload,
                  size_t nLength = KeyfobPayloadLength);
  void InitSystem(const PanelInfo* pInfo, const ADateTime& Time, const uint8_t* pPayload,
                  size_t nLength = SystemPayloadLength);
  // A new heap copy (one more count on the machine); the caller owns it.
  UnitStatus* Clone() const;

  // Drops this record's count on its machine; the last count removes the machine from its
  // registry, which deletes it.  Nothing without a machine.
  void ReleaseStateMachine();
  // Releases the current machine, stores pMachine (may be null), and when there is one adds a
  // count and lets it process this record.
  void SetStateMachine(DeviceStateMachine* pMachine);

  // The default payloads (47, 26 and 33 bytes): device and keyfob with type 0xFF and serial
  // all ones, the device's poll timer full (40); the system all 0.
  static const uint8_t* DefaultDevicePayload();
  static const uint8_t* DefaultKeyfobPayload();
  static const uint8_t* DefaultSystemPayload();
  // The default payload of a kind; the device's for an invalid kind.
  static const uint8_t* DefaultPayload(uint8_t nKind);
  // The payload length of a kind; 0 for an invalid kind.
  static size_t PayloadLength(uint8_t nKind);

  bool IsValid() const { return kind <= KindSystem; }
  bool IsDevice() const { return kind == KindDevice; }
  bool IsKeyfob() const { return kind == KindKeyfob; }
  bool IsSystem() const { return kind == KindSystem; }

  // Fields by kind; a field a kind does not have reads as stated.
  // Device and keyfob: byte 0; system 0; invalid 255.
  uint8_t GetIndex() const;
  // Device and keyfob: byte 1; system 0; invalid 255.
  uint8_t GetDeviceType() const;
  // Device and keyfob: bytes 2-4; system 0x123456; invalid all ones.
  uint32_t GetSerialNumber() const;
  // Device: the data byte masked by its type's data mask; others 0.
  uint8_t GetDataBits() const;
  // Device: the status byte masked by its type's status mask; keyfob: the device-status byte
  // as it is; others 0.
  uint8_t GetStatusBits() const;
  // The two repeater bytes and the three signal bytes, read-only, inside the record (or
  // constant zero bytes for the system and invalid records).
  const uint8_t* GetHopBytes() const;
  const int8_t* GetRssiBytes() const;
  // Device and keyfob: 3 with a second repeater, 2 with a first, else 1; others 0.
  uint32_t GetHopLevel() const;
  // The text field up to its first NUL (never past the field), from its first to its last
  // word; empty for an invalid record.
  AString GetText() const;
  UnitRoute GetRoute() const;
  // Payload bytes 7-10 big-endian, whatever the kind; and the number of its set bits.
  uint32_t GetBroadcastPendingMask() const;
  uint32_t CountBroadcastPending() const;
  // Extended panels: the selected expander's first zone + index - 1; otherwise 0.
  uint32_t GetZoneNumber() const;
  // The number shown on the unit (zone-based on an extended panel, else the index).
  uint32_t GetDisplayNumber() const;
  // The record comes from a panel that reports the extended protocol.
  bool IsOnExtendedPanel() const;
  // A device or keyfob of a type other than 0xFF whose serial is not all ones.
  bool IsLearnt() const;
  // Learnt, and for a keyfob also a running timer.
  bool IsActive() const;
  // Whether the presentation must show this record as a change from Previous (its fields are
  // compared in a fixed order; a field a kind lacks counts as 0).
  bool HasChangedFrom(const UnitStatus& Previous) const;
  static bool HasChangedFrom(const UnitStatus& New, const UnitStatus& Previous) {
    return New.HasChangedFrom(Previous);
  }
  // False for records other than devices and keyfobs and for index 0; else each pattern
  // byte, 0xFF matching anything, equals the byte of GetRoute.
  bool MatchesRoute(const UnitRoute& Pattern) const;

  // ---- Decoding through the device type table (UnitStatusDecode.cpp) ----
  // Device and keyfob records read the entry of their type (0xFF: nothing), the system the
  // entry of type 0, invalid records nothing: then tests answer false, decoders false and
  // writers the value unchanged.

  // True when the entry's flag byte for the code is set and an item with the code is on.
  // Codes out of range (data 0-10, status 0-4, mode 0-14) answer false.
  bool HasDataCode(uint32_t nCode) const;
  bool HasStatusCode(uint32_t nCode) const;
  bool HasModeCode(uint32_t nCode) const;
  // A data item with code A is on (the flag bytes are not looked at).
  bool HasAlarmData() const;

  // Item nItem of a list decoded against the record: false when it is not below the list's
  // count or has no label; otherwise each output given (may be null) gets the value text, the
  // field value, the width, the compare value and the code.
  bool DecodeDataItem(uint32_t nItem, AString* pText, uint32_t* pValue = nullptr,
                      uint32_t* pWidth = nullptr, uint32_t* pItemValue = nullptr,
                      uint8_t* pCode = nullptr) const;
  bool DecodeStatusItem(uint32_t nItem, AString* pText, uint32_t* pValue = nullptr,
                        uint32_t* pWidth = nullptr, uint32_t* pItemValue = nullptr,
                        uint8_t* pCode = nullptr) const;
  // Against the low 4 bits of the record's mode byte.
  bool DecodeModeItem(uint32_t nItem, AString* pText, uint32_t* pValue = nullptr,
                      uint32_t* pWidth = nullptr, uint32_t* pItemValue = nullptr,
                      uint8_t* pCode = nullptr) const;
  // Against the low 4 bits of nMode: what a mode button would set.
  bool DecodeModeItemValue(uint8_t nMode, uint32_t nItem, AString* pText,
                           uint32_t* pValue = nullptr, uint32_t* pWidth = nullptr,
                           uint32_t* pItemValue = nullptr, uint8_t* pCode = nullptr) const;
  // The window's names for the same decoders.
  bool GetDataItem(uint32_t nItem, AString* pText, uint32_t* pValue = nullptr,
                   uint32_t* pWidth = nullptr, uint32_t* pItemValue = nullptr,
                   uint8_t* pCode = nullptr) const {
    return DecodeDataItem(nItem, pText, pValue, pWidth, pItemValue, pCode);
  }
  bool GetStatusItem(uint32_t nItem, AString* pText, uint32_t* pValue = nullptr,
                     uint32_t* pWidth = nullptr, uint32_t* pItemValue = nullptr,
                     uint8_t* pCode = nullptr) const {
    return DecodeStatusItem(nItem, pText, pValue, pWidth, pItemValue, pCode);
  }
  bool GetModeItem(uint8_t nMode, uint32_t nItem, AString* pText, uint32_t* pValue = nullptr,
                   uint32_t* pWidth = nullptr, uint32_t* pItemValue = nullptr,
                   uint8_t* pCode = nullptr) const {
    return DecodeModeItemValue(nMode, nItem, pText, pValue, pWidth, pItemValue, pCode);
  }
  // The label text of mode item nItem for nValue (low 4 bits); false when there is no such
  // item.
  bool GetModeItemText(uint32_t nItem, uint32_t nValue, AString* pText) const;

  // A switchable output: a device of known type with attributes of low nibble 8 on a panel
  // that is not extended, and a mode item nItem whose code is not F.
  bool HasOutput(uint32_t nItem) const;
  // nMode with the field of every mode item of code F set to that item's value.
  uint8_t ApplyFixedModeBits(uint8_t nMode) const;
  // nMode with the field of mode item nItem replaced by nValue (cut to the width); unchanged
  // when there is no such item.
  uint8_t SetModeItem(uint8_t nMode, uint32_t nItem, uint32_t nValue) const;

  enum : uint32_t {
    ConditionNone = 0,
    ConditionNormal = 1,
    ConditionFault = 2,
    ConditionTamper = 3,
    ConditionAlarm = 4,
    ConditionOverdue = 5
  };
  // The record summed up, in this order: not learnt or invalid (0), overdue (5), alarm (4),
  // tamper (3), fault (2), normal (1).  Keyfobs are 1 when learnt, the system always 1.
  uint32_t GetCondition() const;

  // The unit's caption: the type's description and " RQxx,yy" (extended) or the seven-digit
  // serial; for the system, the description of type 0 with "RQ-W" preceded by the device
  // slots.  Empty for type 0xFF and invalid records.
  AString Label() const { return Label(nullptr); }
  // Label with the description passed through pTranslate first (the presentation's
  // translation into the user's language); null keeps it as the table has it.
  AString Label(AString (*pTranslate)(const AString& Description)) const;
  // "RQxx,yy" on an extended panel, else SerialLabel.
  AString DisplayLabel() const;
  // The type's name for the panel's frequency and the seven-digit serial; empty for type
  // 0xFF, a frequency code above 3 or an invalid record.
  AString SerialLabel() const;

  // ---- One-line text form (UnitStatusText.cpp) ----
  // "<seconds since Clock> <index>" and the keys whose values differ from Previous (null, or
  // a record of another kind: the new kind's default payload).  Texts are written escaped in
  // double quotes, so no text from the panel can end the line or add one.  Clock becomes
  // New's time.  Empty for an invalid New.
  static AString FormatLine(ADateTime& Clock, const UnitStatus* pPrevious, const UnitStatus& New);
  // A new heap record (owned by the caller, no machine) built on pBase's payload (null, or of
  // another kind than the line's "devtype" implies: that kind's default payload) with the
  // line's keys applied.  Unknown words are skipped; a value out of its field's range leaves
  // the field as the base has it.
  static UnitStatus* ParseLine(const UnitStatus* pBase, const PanelInfo* pInfo,
                               const ADateTime& Time, const AString& Line);
  static UnitStatus* ParseDeviceLine(const PanelInfo* pInfo, const uint8_t* pBasePayload,
                                     const ADateTime& Time, const AString& Line);
  static UnitStatus* ParseKeyfobLine(const PanelInfo* pInfo, const uint8_t* pBasePayload,
                                     const ADateTime& Time, const AString& Line);
  static UnitStatus* ParseSystemLine(const PanelInfo* pInfo, const uint8_t* pBasePayload,
                                     const ADateTime& Time, const AString& Line);

  // The engine's panel information; not owned, may be null (then a panel that is not
  // extended, with 32 device slots and frequency 0).
  const PanelInfo* pPanelInfo{nullptr};
  DeviceStateMachine* pStateMachine{nullptr};
  // Set by every constructor; starting from day 0 spares the message records a look at the
  // clock whose result their constructor overwrites at once.
  ADateTime time{0u, 0u};
  uint32_t nTick{0};
  uint8_t payload[PayloadSize]{};
  uint8_t kind{KindInvalid};

private:
  void Init(uint8_t nKind, const PanelInfo* pInfo, const ADateTime& Time, const uint8_t* pPayload,
            size_t nLength);
  void Fill(uint8_t nKind, const PanelInfo* pInfo, const ADateTime& Time, const uint8_t* pPayload,
            size_t nLength, uint32_t nArrivalTick);
  // The panel information, or a default one.
  const PanelInfo& Panel() const;
  // The type entry the decoders read, or null.
  const DeviceTypeEntry* TypeEntry() const;
  uint32_t Serial() const;
};
