// Status text lines, as a recording carries them: each line is read on top of the last
// record of its unit, and the line the writer makes of the new record must read back to what
// that record shows.  Input: a control byte (panel kind, a first base record), then the lines.

#include <cstring>
#include <memory>

#include "comms/DeviceTypeTable.h"
#include "comms/PanelInfo.h"
#include "comms/UnitStatus.h"
#include "fuzz/FuzzInput.h"
#include "lib/SettingsFile.h"

namespace {

// Where the kind's text field begins; it runs to the end of the payload.
size_t TextFieldStart(uint8_t nKind) {
  switch (nKind) {
  case UnitStatus::KindKeyfob:
    return 18;
  case UnitStatus::KindSystem:
    return 17;
  }
  return 15;
}

UnitStatus* ReadAs(uint8_t nKind, const PanelInfo* pInfo, const uint8_t* pBase,
                   const ADateTime& Time, const AString& Line) {
  switch (nKind) {
  case UnitStatus::KindKeyfob:
    return UnitStatus::ParseKeyfobLine(pInfo, pBase, Time, Line);
  case UnitStatus::KindSystem:
    return UnitStatus::ParseSystemLine(pInfo, pBase, Time, Line);
  }
  return UnitStatus::ParseDeviceLine(pInfo, pBase, Time, Line);
}

} // namespace

// The shipped device types, copied beside the program, give the records their masks and
// names.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  AString Path = GetExecutableDirectory();
  Path += "/devices.txt";
  if (!DeviceTypeTable::Load(AString::FromFile(Path.pText)))
    fprintf(stderr, "fuzz_status: %s did not load whole\n", Path.pText);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  FuzzInput In(pData, nSize);
  const uint8_t nControl = In.Byte();
  PanelInfo Info((nControl & 1) != 0);
  Info.nFrequency = (nControl >> 1) & 3;
  if (Info.nFrequency > PanelInfo::MaxFrequency)
    Info.nFrequency = 0;
  const ADateTime Time(17000u, 1234u);

  // As in playback, each unit index has a base record of its own: the last one read for it.
  std::unique_ptr<UnitStatus> aBases[65];
  if (nControl & 8) {
    const uint8_t nKind = (nControl >> 4) % 3;
    aBases[nKind == UnitStatus::KindSystem ? 0 : 5].reset(new UnitStatus(
        nKind, &Info, Time, UnitStatus::DefaultPayload(nKind), UnitStatus::PayloadLength(nKind)));
  }
  for (int nLines = 0; !In.Empty() && nLines < 64; nLines++) {
    const AString Line = In.Line();
    const int nIndexWord = Line.WordStartByIndex(1, 0);
    const uint32_t nIndex = uint32_t(AString(Line.pText + nIndexWord).ToUnsigned());
    std::unique_ptr<UnitStatus>& pBase = aBases[nIndex <= 64 ? nIndex : 5];
    std::unique_ptr<UnitStatus> pNew(UnitStatus::ParseLine(pBase.get(), &Info, Time, Line));
    if (pNew == nullptr)
      continue;
    if (pNew->IsValid()) {
      // Everything the record shows must be safe to ask for.
      pNew->Label();
      pNew->DisplayLabel();
      pNew->SerialLabel();
      pNew->GetCondition();
      // The line the writer makes reads back, on the same base, to what the record shows:
      // the status and data bits its type defines, and the text without blanks around it.
      ADateTime Clock(Time);
      const AString Written = UnitStatus::FormatLine(Clock, pBase.get(), *pNew);
      FUZZ_CHECK(Written.FindChar('\n') < 0 && Written.FindChar('\r') < 0);
      const uint8_t* pBasePayload = pBase != nullptr && pBase->kind == pNew->kind
                                        ? pBase->payload
                                        : UnitStatus::DefaultPayload(pNew->kind);
      std::unique_ptr<UnitStatus> pBack(ReadAs(pNew->kind, &Info, pBasePayload, Time, Written));
      FUZZ_CHECK(pBack != nullptr && pBack->kind == pNew->kind);
      uint8_t aWant[UnitStatus::PayloadSize], aGot[UnitStatus::PayloadSize];
      memcpy(aWant, pNew->payload, sizeof(aWant));
      memcpy(aGot, pBack->payload, sizeof(aGot));
      if (pNew->IsDevice()) {
        aWant[13] = aGot[13] = 0;
        aWant[14] = aGot[14] = 0;
        FUZZ_CHECK(pBack->GetStatusBits() == pNew->GetStatusBits());
        FUZZ_CHECK(pBack->GetDataBits() == pNew->GetDataBits());
      }
      FUZZ_CHECK(memcmp(aGot, aWant, TextFieldStart(pNew->kind)) == 0);
      FUZZ_CHECK(pBack->GetText() == pNew->GetText());
    }
    pBase = std::move(pNew);
  }
  return 0;
}
