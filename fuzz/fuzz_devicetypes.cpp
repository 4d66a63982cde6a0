// The device type file: the whole input is loaded as the table's text, then every entry is
// read and a status record of each defined type is decoded through it.

#include "comms/DeviceTypeTable.h"
#include "comms/PanelInfo.h"
#include "comms/UnitStatus.h"
#include "fuzz/FuzzInput.h"

#include <cstring>

// Loads the input as the device type table, then builds one status record for each defined type
// and runs the decoders over it. The first byte sets the panel flag and the record's varying
// bytes; the rest is the table's text. Item counts are checked before decoding, but decoded
// results are not compared with anything.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  FuzzInput In(pData, nSize);
  const uint8_t nControl = In.Byte();
  const AString Text = In.Rest();
  DeviceTypeTable::Load(Text);

  PanelInfo Info((nControl & 1) != 0);
  const ADateTime Time(17000u, 0u);
  for (uint32_t nType = 0; nType < DeviceTypeTable::TypeCount; nType++) {
    const DeviceTypeEntry& Entry = DeviceTypeTable::Get(uint8_t(nType));
    if (!Entry.bDefined)
      continue;
    FUZZ_CHECK(Entry.dataItems.nCount <= ItemList::MaxItems &&
               Entry.statusItems.nCount <= ItemList::MaxItems &&
               Entry.modeItems.nCount <= ItemList::MaxItems);
    uint8_t aPayload[UnitStatus::PayloadSize];
    memcpy(aPayload, UnitStatus::DefaultDevicePayload(), sizeof(aPayload));
    aPayload[0] = 1;
    aPayload[1] = uint8_t(nType);
    aPayload[2] = 0x12;
    // Control 0x25 gives mode 0x25, status 0x7f and data 3, as 37 * 7 = 259 is cut to eight bits.
    aPayload[6] = nControl;               // mode
    aPayload[13] = nControl ^ 0x5a;       // status
    aPayload[14] = uint8_t(nControl * 7); // data
    const uint8_t nKind =
        (nType >= 0x70 && nType <= 0x7f) ? UnitStatus::KindKeyfob : UnitStatus::KindDevice;
    // Keyfob records need a unit number from the keyfob range, which starts at 49.
    if (nKind == UnitStatus::KindKeyfob)
      aPayload[0] = 49;
    UnitStatus Status(nKind, &Info, Time, aPayload, sizeof(aPayload));
    AString Item;
    // The bound is inclusive: index MaxItems lies past the end of even a full list, so the
    // decoders must cope with it.
    for (uint32_t nItem = 0; nItem <= ItemList::MaxItems; nItem++) {
      Status.DecodeDataItem(nItem, &Item);
      Status.DecodeStatusItem(nItem, &Item);
      Status.DecodeModeItem(nItem, &Item);
      Status.GetModeItemText(nItem, nControl, &Item);
      Status.SetModeItem(nControl, nItem, nControl >> 4);
    }
    Status.ApplyFixedModeBits(nControl);
    Status.GetCondition();
    Status.HasAlarmData();
    Status.Label();
    Status.DisplayLabel();
    Status.SerialLabel();
    ADateTime Clock(Time);
    UnitStatus::FormatLine(Clock, nullptr, Status);
  }
  return 0;
}
