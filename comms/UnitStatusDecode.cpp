// Reading a status record through the device type table: code tests, item decoders, mode
// writing, the condition and the labels.
#include "comms/UnitStatus.h"

#include "comms/DeviceTypeTable.h"
#include "comms/PanelInfo.h"

namespace {

// The field a bit-field selects, as a mask over the byte.
uint32_t FieldMask(const DeviceTypeItem& Item) {
  // A width of 2 at first bit 4 gives (1 << 2) - 1 = 3, shifted to the mask 0x30.
  return ((1u << Item.GetWidth()) - 1u) << Item.GetFirstBit();
}

uint32_t ItemsInUse(const ItemList& List) {
  // Capping the count at the array size keeps the indexing and loops below inside the items array,
  // whatever count a table entry holds.
  return List.nCount < ItemList::MaxItems ? List.nCount : ItemList::MaxItems;
}

} // namespace

// A null result is what makes the callers answer false or hand the mode back unchanged, so each of
// them tests it before using the entry. Devices and keyfobs can share one case because both
// layouts keep the type in byte 1.
const DeviceTypeEntry* UnitStatus::TypeEntry() const {
  switch (kind) {
  case KindDevice:
  case KindKeyfob:
    if (payload[DeviceTypeByte] == DeviceTypeTable::UnlearntType) {
      return nullptr;
    }
    return &DeviceTypeTable::Get(payload[DeviceTypeByte]);
  case KindSystem:
    return &DeviceTypeTable::Get(0);
  }
  return nullptr;
}

// The bytes the three lists are tested against: only devices carry data and mode bytes, and
// a keyfob's status is its device-status byte, unmasked.
namespace {

// Bits outside the type's data mask are dropped before any item is compared: a data byte of 0x85
// under a mask of 0x0F is tested as 0x05. Keyfobs and the system are tested as 0.
uint8_t DataSource(const UnitStatus& Status, const DeviceTypeEntry& Entry) {
  return Status.kind == UnitStatus::KindDevice
             ? Status.payload[DeviceDataByte] & Entry.dataItems.nMask
             : 0;
}

uint8_t StatusSource(const UnitStatus& Status, const DeviceTypeEntry& Entry) {
  if (Status.kind == UnitStatus::KindDevice) {
    return Status.payload[DeviceStatusByte] & Entry.statusItems.nMask;
  }
  return Status.kind == UnitStatus::KindKeyfob ? Status.payload[KeyfobDeviceStatusByte] : 0;
}

// The byte comes back whole, high bits included; DecodeModeItemValue does its own cut to the low
// nibble.
uint8_t ModeSource(const UnitStatus& Status) {
  return Status.kind == UnitStatus::KindDevice ? Status.payload[DeviceModeByte] : 0;
}

} // namespace

bool UnitStatus::HasDataCode(uint32_t nCode) const {
  const DeviceTypeEntry* pEntry = TypeEntry();
  // The range test has to come before the flag lookup, which would otherwise read past the array.
  // It also makes the later cast to a byte harmless, since a code such as 256 is refused here
  // instead of turning into 0.
  if (pEntry == nullptr || nCode >= DeviceTypeEntry::DataCodeCount ||
      pEntry->dataCodes[nCode] == 0) {
    return false;
  }
  return pEntry->dataItems.FindMatch(DataSource(*this, *pEntry), static_cast<uint8_t>(nCode));
}

bool UnitStatus::HasStatusCode(uint32_t nCode) const {
  const DeviceTypeEntry* pEntry = TypeEntry();
  if (pEntry == nullptr || nCode >= DeviceTypeEntry::StatusCodeCount ||
      pEntry->statusCodes[nCode] == 0) {
    return false;
  }
  return pEntry->statusItems.FindMatch(StatusSource(*this, *pEntry), static_cast<uint8_t>(nCode));
}

bool UnitStatus::HasModeCode(uint32_t nCode) const {
  const DeviceTypeEntry* pEntry = TypeEntry();
  if (pEntry == nullptr || nCode >= DeviceTypeEntry::ModeCodeCount ||
      pEntry->modeCodes[nCode] == 0) {
    return false;
  }
  return pEntry->modeItems.FindMatch(ModeSource(*this), static_cast<uint8_t>(nCode));
}

bool UnitStatus::HasAlarmData() const {
  const DeviceTypeEntry* pEntry = TypeEntry();
  return pEntry != nullptr && pEntry->dataItems.FindMatch(DataSource(*this, *pEntry), DataCodeA);
}

bool UnitStatus::DecodeDataItem(uint32_t nItem, AString* pText, uint32_t* pValue, uint32_t* pWidth,
                                uint32_t* pItemValue, uint8_t* pCode) const {
  const DeviceTypeEntry* pEntry = TypeEntry();
  if (pEntry == nullptr) {
    return false;
  }
  return DecodeItem(pEntry->dataItems.items, pEntry->dataItems.nCount, nItem,
                    DataSource(*this, *pEntry), pText, pValue, pWidth, pItemValue, pCode);
}

bool UnitStatus::DecodeStatusItem(uint32_t nItem, AString* pText, uint32_t* pValue,
                                  uint32_t* pWidth, uint32_t* pItemValue, uint8_t* pCode) const {
  const DeviceTypeEntry* pEntry = TypeEntry();
  if (pEntry == nullptr) {
    return false;
  }
  return DecodeItem(pEntry->statusItems.items, pEntry->statusItems.nCount, nItem,
                    StatusSource(*this, *pEntry), pText, pValue, pWidth, pItemValue, pCode);
}

bool UnitStatus::DecodeModeItem(uint32_t nItem, AString* pText, uint32_t* pValue, uint32_t* pWidth,
                                uint32_t* pItemValue, uint8_t* pCode) const {
  return DecodeModeItemValue(ModeSource(*this), nItem, pText, pValue, pWidth, pItemValue, pCode);
}

bool UnitStatus::DecodeModeItemValue(uint8_t nMode, uint32_t nItem, AString* pText,
                                     uint32_t* pValue, uint32_t* pWidth, uint32_t* pItemValue,
                                     uint8_t* pCode) const {
  const DeviceTypeEntry* pEntry = TypeEntry();
  if (pEntry == nullptr) {
    return false;
  }
  // Mode items are decoded from the low nibble only; the high bits carry the device's own
  // flags (a change still pending, for one).
  return DecodeItem(pEntry->modeItems.items, pEntry->modeItems.nCount, nItem, nMode & 0x0F, pText,
                    pValue, pWidth, pItemValue, pCode);
}

bool UnitStatus::GetModeItemText(uint32_t nItem, uint32_t nValue, AString* pText) const {
  const DeviceTypeEntry* pEntry = TypeEntry();
  if (pEntry == nullptr || nItem >= ItemsInUse(pEntry->modeItems)) {
    return false;
  }
  // The item's existence is already settled at this point, so a null pText still returns true and
  // the call can serve as a plain existence test. nValue is the value of the field itself, not a
  // mode byte the field still has to be shifted out of.
  if (pText != nullptr) {
    ItemValueText(pEntry->modeItems.items[nItem].label, nValue & 0x0Fu, *pText);
  }
  return true;
}

bool UnitStatus::HasOutput(uint32_t nItem) const {
  if (kind != KindDevice) {
    return false;
  }
  const DeviceTypeEntry* pEntry = TypeEntry();
  if (pEntry == nullptr || nItem >= ItemsInUse(pEntry->modeItems)) {
    return false;
  }
  // Only the low nibble of the attributes counts: 0x18 qualifies, 0x81 does not.
  return (payload[DeviceAttributesByte] & 0x0F) == 8 && !Panel().bExtended &&
         pEntry->modeItems.items[nItem].nCode != ModeCodeF;
}

uint8_t UnitStatus::ApplyFixedModeBits(uint8_t nMode) const {
  const DeviceTypeEntry* pEntry = TypeEntry();
  if (pEntry == nullptr) {
    return nMode;
  }
  uint32_t nValue = nMode;
  const ItemList& List = pEntry->modeItems;
  // Items are applied in list order on the running value, so where two fields overlap the later
  // item wins.
  for (uint32_t n = 0; n < ItemsInUse(List); n++) {
    const DeviceTypeItem& Item = List.items[n];
    if (Item.nCode != ModeCodeF) {
      continue;
    }
    const uint32_t nMask = FieldMask(Item);
    // The field is cleared before the new bits go in, or old ones would survive. With first bit 2,
    // width 2 and item value 1 the mask is 0x0C, and a mode of 0x0B becomes 0x03 | 0x04 = 0x07.
    nValue = (nValue & ~nMask) | ((uint32_t(Item.nValue) << Item.GetFirstBit()) & nMask);
  }
  return static_cast<uint8_t>(nValue & 0xFFu);
}

uint8_t UnitStatus::SetModeItem(uint8_t nMode, uint32_t nItem, uint32_t nValue) const {
  const DeviceTypeEntry* pEntry = TypeEntry();
  if (pEntry == nullptr || nItem >= ItemsInUse(pEntry->modeItems)) {
    return nMode;
  }
  const DeviceTypeItem& Item = pEntry->modeItems.items[nItem];
  const uint32_t nMask = FieldMask(Item);
  // Masking the shifted value keeps an oversized nValue from spilling into neighbouring fields.
  // With first bit 1 and width 2 the mask is 0x06; writing 5 into mode 0x0F keeps 0x09, cuts 0x0A
  // to 0x02 and yields 0x0B.
  const uint32_t nResult = (uint32_t(nMode) & ~nMask) | ((nValue << Item.GetFirstBit()) & nMask);
  return static_cast<uint8_t>(nResult & 0xFFu);
}

uint32_t UnitStatus::GetCondition() const {
  switch (kind) {
  case KindKeyfob:
    return IsLearnt() ? ConditionNormal : ConditionNone;
  case KindSystem:
    return ConditionNormal;
  case KindDevice:
    break;
  default:
    return ConditionNone;
  }
  if (!IsLearnt()) {
    return ConditionNone;
  }
  // No null test is needed as with TypeEntry, because IsLearnt has already ruled out type 0xFF.
  const DeviceTypeEntry& Entry = DeviceTypeTable::Get(payload[DeviceTypeByte]);
  const uint32_t nTimer = payload[DevicePollTimerByte];
  // The timer counts down, so its distance from 40 is the time since the unit was heard, in half
  // minutes. A timer of 30 gives 10, overdue for a poll time of 10 but not for 12. A byte above 40
  // counts as just heard; subtracting it would wrap the unsigned result to a huge number.
  const uint32_t nUnheard = nTimer <= FullPollTimer ? FullPollTimer - nTimer : 0;
  // This test comes first, so a silent unit shows as overdue even when its last record still
  // carries an alarm or tamper.
  if (nTimer == 0 || nUnheard >= Entry.nPollTime) {
    return ConditionOverdue;
  }
  if (HasAlarmData()) {
    return ConditionAlarm;
  }
  if (HasStatusCode(StatusCodeT)) {
    return ConditionTamper;
  }
  if (HasStatusCode(StatusCodeDF) || HasStatusCode(StatusCodePF)) {
    return ConditionFault;
  }
  return ConditionNormal;
}

AString UnitStatus::Label(AString (*pTranslate)(const AString& Description)) const {
  if (!IsValid()) {
    return AString();
  }
  const uint8_t nType = GetDeviceType();
  if (nType == DeviceTypeTable::UnlearntType) {
    return AString();
  }
  const auto Describe = [pTranslate](uint8_t nOfType) {
    const AString& Description = DeviceTypeTable::Get(nOfType).description;
    return pTranslate != nullptr ? pTranslate(Description) : Description;
  };
  const PanelInfo& Info = Panel();
  // A device or keyfob of type 0 skips this branch and gets the same caption as the system.
  if (kind != KindSystem && nType != 0) {
    // The local keeps the returned string alive while its pText is being formatted.
    const AString Description = Describe(nType);
    if (Info.bExtended) {
      // Byte 2, the top byte of the serial, counts from 0 and is shown from 1: a 0 there with
      // index 5 gives "RQ01,05".
      return AString::Formatify("%s RQ%02u,%02u", Description.pText, payload[DeviceSerialByte] + 1u,
                                unsigned(payload[DeviceIndexByte]));
    }
    return AString::Formatify("%s %07lu", Description.pText,
                              static_cast<unsigned long>(GetSerialNumber()));
  }
  const AString Description = Describe(0);
  if (Info.nDeviceSlots == 0) {
    return Description;
  }
  // With 32 slots "RQ-W" becomes "32RQ-W". The replacement runs on the translated text, so a
  // translation has to keep "RQ-W" for the count to appear.
  return Description.Replace("RQ-W", AString::Formatify("%uRQ-W", Info.nDeviceSlots).pText);
}

AString UnitStatus::DisplayLabel() const {
  if (Panel().bExtended) {
    if (kind == KindDevice) {
      return AString::Formatify("RQ%02u,%02u", payload[DeviceSerialByte] + 1u,
                                unsigned(payload[DeviceIndexByte]));
    }
    if (kind == KindKeyfob) {
      // A keyfob's two numbers both come from its serial, the top byte and the nibble below it,
      // each shown from 1: 0x012000 reads "RQ02,03". The index byte plays no part here.
      const uint32_t nSerial = Serial();
      return AString::Formatify("RQ%02u,%02u", (nSerial >> 16) + 1u, ((nSerial >> 12) & 0xFu) + 1u);
    }
  }
  // System and invalid records end up here on extended panels too.
  return SerialLabel();
}

AString UnitStatus::SerialLabel() const {
  if (!IsValid()) {
    return AString();
  }
  const uint8_t nType = GetDeviceType();
  const uint32_t nFrequency = Panel().nFrequency;
  // The frequency indexes the names array below, so it must be checked first.
  if (nType == DeviceTypeTable::UnlearntType || nFrequency > 3) {
    return AString();
  }
  // The serial is printed in decimal and padded with zeros: 0x001234 appears as 0004660. The
  // system's fixed serial 0x123456 appears as 1193046, after the name of type 0.
  return AString::Formatify("%s%07lu", DeviceTypeTable::Get(nType).names[nFrequency].pText,
                            static_cast<unsigned long>(GetSerialNumber()));
}
