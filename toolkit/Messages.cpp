#include "toolkit/Messages.h"

namespace {
// -1 until the ids are taken: the counter never hands out a negative id, so a
// message built too early matches nothing but ANodeType.
int32_t g_nMessageTypeId = -1;
int32_t g_nWirelessDeviceMessageTypeId = -1;
int32_t g_nExpanderSelectorMessageTypeId = -1;
int32_t g_nWirelessDeviceControlMessageTypeId = -1;
bool g_bMessageTypeIdsTaken = false;
} // namespace

void InitMessageTypeIds() {
  if (g_bMessageTypeIdsTaken)
    return;
  g_bMessageTypeIdsTaken = true;
  g_nMessageTypeId = NewTypeId("AMessageType");
  g_nWirelessDeviceMessageTypeId = NewTypeId("AWirelessDeviceMessageType");
  g_nExpanderSelectorMessageTypeId = NewTypeId("AExpanderSelectorMessageType");
  g_nWirelessDeviceControlMessageTypeId = NewTypeId("AWirelessDeviceControlMessageType");
}

namespace {
// The registration lives in the file that defines the classes' virtual
// operations, so any program that builds a message also runs it.
const bool g_bMessageTypeIdsReady = (InitMessageTypeIds(), true);
} // namespace

const int32_t& AMessageType::nTypeId = g_nMessageTypeId;
const int32_t& AWirelessDeviceMessageType::nTypeId = g_nWirelessDeviceMessageTypeId;
const int32_t& AExpanderSelectorMessageType::nTypeId = g_nExpanderSelectorMessageTypeId;
const int32_t& AWirelessDeviceControlMessageType::nTypeId = g_nWirelessDeviceControlMessageTypeId;

int32_t AMessageType::GetType() const {
  return nTypeId;
}

bool AMessageType::IsType(int32_t nType) const {
  return nType == nTypeId || ANodeType::IsType(nType);
}

int32_t AWirelessDeviceMessageType::GetType() const {
  return nTypeId;
}

bool AWirelessDeviceMessageType::IsType(int32_t nType) const {
  return nType == nTypeId || AMessageType::IsType(nType);
}

int32_t AExpanderSelectorMessageType::GetType() const {
  return nTypeId;
}

bool AExpanderSelectorMessageType::IsType(int32_t nType) const {
  return nType == nTypeId || AMessageType::IsType(nType);
}

int32_t AWirelessDeviceControlMessageType::GetType() const {
  return nTypeId;
}

bool AWirelessDeviceControlMessageType::IsType(int32_t nType) const {
  return nType == nTypeId || AMessageType::IsType(nType);
}
