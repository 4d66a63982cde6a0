#pragma once

#include <cstdint>

#include "comms/UnitStatus.h"
#include "lib/DateTime.h"

// A learnt door contact in slot n, polled recently, in mode 1, with the given data byte: the
// devices the rules benchmarks evaluate their rules over.  The caller owns the record.
inline UnitStatus* NewBenchDevice(unsigned n, uint8_t nData = 0) {
  uint8_t aPayload[UnitStatus::DevicePayloadLength] = {};
  aPayload[0] = uint8_t(n);
  aPayload[1] = 0x20;
  aPayload[4] = uint8_t(n);
  aPayload[6] = 1;
  aPayload[12] = 40;
  aPayload[14] = nData;
  return new UnitStatus(UnitStatus::KindDevice, nullptr, ADateTime(), aPayload, sizeof(aPayload));
}
