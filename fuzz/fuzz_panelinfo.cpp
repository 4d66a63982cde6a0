// Panel-information lines ("version", "pladus", "zonelist"): every field stays within what
// the wire can carry, and the three lines the record writes read back to the same record.

#include "comms/PanelInfo.h"
#include "fuzz/FuzzInput.h"
#include "lib/DateTime.h"

namespace {

bool SameInfo(const PanelInfo& A, const PanelInfo& B) {
  if (A.nVersionMajor != B.nVersionMajor || A.nVersionMinor != B.nVersionMinor ||
      A.nVersionBuild != B.nVersionBuild || A.nDeviceSlots != B.nDeviceSlots ||
      A.nFrequency != B.nFrequency || A.bExtended != B.bExtended || A.nExpanders != B.nExpanders ||
      A.nExtendedWord != B.nExtendedWord || A.nSelectedExpander != B.nSelectedExpander)
    return false;
  for (uint32_t i = 0; i < PanelInfo::ZoneWords; i++)
    if (A.zoneRanges[i] != B.zoneRanges[i])
      return false;
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  FuzzInput In(pData, nSize);
  PanelInfo Info((In.Byte() & 1) != 0);
  for (int nLines = 0; !In.Empty() && nLines < 64; nLines++) {
    const AString Line = In.Line();
    Info.ParseLine(Line);
    FUZZ_CHECK(Info.nFrequency <= PanelInfo::MaxFrequency);
    FUZZ_CHECK(Info.nDeviceSlots <= PanelInfo::MaxDeviceSlots);
    Info.GetSelectedZoneStart();
  }

  AString Text;
  ADateTime Clock(1u, 0u);
  Info.Format(Text, Clock);
  PanelInfo Back;
  for (FuzzInput Lines(reinterpret_cast<const uint8_t*>(Text.pText), size_t(Text.nLength));
       !Lines.Empty();) {
    AString Line = Lines.Line();
    // Written lines start with their time word, which a reader removes first.
    const int nBlank = Line.FindChar(' ');
    FUZZ_CHECK(nBlank > 0);
    FUZZ_CHECK(Back.ParseLine(Line.Mid(nBlank + 1)));
  }
  FUZZ_CHECK(SameInfo(Info, Back));
  return 0;
}
