#include "comms/PanelInfo.h"

#include <cstring>

#include "lib/DateTime.h"
#include "lib/strsup.h"

namespace {

// Words of a panel-information line: single and double quotes and backslash escapes.
constexpr unsigned WordFlags = 1 | 2 | 8;

bool IsScanSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads up to nCount unsigned decimal numbers separated by white space, as a C scanner reads
// "%u %u ...": each may carry a sign (a minus negates modulo 2^32) and stops at its first
// non-digit; reading ends at the first text that is not a number.  Values too large for 32
// bits saturate.  Fields not read are left as they are.  Answers how many were read.
uint32_t ScanUnsigned(const char* psz, uint32_t* pFields[], uint32_t nCount) {
  uint32_t nRead = 0;
  while (nRead < nCount) {
    while (IsScanSpace(*psz)) {
      psz++;
    }
    bool bNegative = false;
    if (*psz == '+' || *psz == '-') {
      bNegative = *psz == '-';
      psz++;
    }
    if (*psz < '0' || *psz > '9') {
      break;
    }
    uint64_t nValue = 0;
    for (; *psz >= '0' && *psz <= '9'; psz++) {
      nValue = nValue * 10 + static_cast<uint64_t>(*psz - '0');
      if (nValue > UINT32_MAX) {
        nValue = UINT32_MAX + uint64_t(1);
      }
    }
    uint32_t nField = nValue > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(nValue);
    *pFields[nRead++] = bNegative ? 0u - nField : nField;
  }
  return nRead;
}

} // namespace

PanelInfo& PanelInfo::Copy(const PanelInfo& Other) {
  nVersionMajor = Other.nVersionMajor;
  nVersionMinor = Other.nVersionMinor;
  nVersionBuild = Other.nVersionBuild;
  nDeviceSlots = Other.nDeviceSlots;
  nFrequency = Other.nFrequency;
  bExtended = Other.bExtended;
  nExpanders = Other.nExpanders;
  nExtendedWord = Other.nExtendedWord;
  nSelectedExpander = Other.nSelectedExpander;
  std::memcpy(zoneRanges, Other.zoneRanges, sizeof(zoneRanges));
  bChanged = false;
  return *this;
}

bool PanelInfo::SameAs(const PanelInfo& Other) const {
  return nVersionMajor == Other.nVersionMajor && nVersionMinor == Other.nVersionMinor &&
         nVersionBuild == Other.nVersionBuild && nDeviceSlots == Other.nDeviceSlots &&
         nFrequency == Other.nFrequency && bExtended == Other.bExtended &&
         nExpanders == Other.nExpanders && nExtendedWord == Other.nExtendedWord &&
         nSelectedExpander == Other.nSelectedExpander &&
         std::memcmp(zoneRanges, Other.zoneRanges, sizeof(zoneRanges)) == 0;
}

bool PanelInfo::ParseLine(const AString& Line) {
  const AString Keyword = Line.Words(0, 1, WordFlags);
  const AString Rest = Line.Words(1, AString::AllWords, WordFlags);

  if (Keyword == "version") {
    nVersionMajor = nVersionMinor = nVersionBuild = nDeviceSlots = nFrequency = 0;
    uint32_t* apFields[] = {&nVersionMajor, &nVersionMinor, &nVersionBuild, &nDeviceSlots,
                            &nFrequency};
    ScanUnsigned(Rest.pText, apFields, 5);
    // A recording is outside input: hold it to what the panel itself can report.
    if (nDeviceSlots > MaxDeviceSlots) {
      nDeviceSlots = MaxDeviceSlots;
    }
    if (nFrequency > MaxFrequency) {
      nFrequency = 0;
    }
    bChanged = true;
    return true;
  }

  if (Keyword == "pladus") {
    uint32_t nFlag = 0;
    nExpanders = nExtendedWord = nSelectedExpander = 0;
    uint32_t* apFields[] = {&nFlag, &nExpanders, &nExtendedWord, &nSelectedExpander};
    ScanUnsigned(Rest.pText, apFields, 4);
    bExtended = nFlag != 0;
    // The selection indexes the zone table: it must name an existing expander.
    if (nSelectedExpander >= nExpanders || nSelectedExpander >= ZonePairs) {
      nSelectedExpander = 0;
    }
    bChanged = true;
    return true;
  }

  if (Keyword == "zonelist") {
    std::memset(zoneRanges, 0, sizeof(zoneRanges));
    const int nWords = Line.CountWords(WordFlags);
    for (int n = 1; n < nWords && static_cast<uint32_t>(n) <= ZonePairs; n++) {
      const AString Pair = Line.Words(n, 1, WordFlags).DeQuotify();
      uint32_t* apFields[] = {&zoneRanges[2 * (n - 1)], &zoneRanges[2 * (n - 1) + 1]};
      ScanUnsigned(Pair.pText, apFields, 2);
    }
    bChanged = true;
    return true;
  }

  return false;
}

void PanelInfo::Format(AString& Out, ADateTime& Clock) const {
  const ADateTime Now;
  const uint64_t nNow = Now.GetTotalMilliseconds();
  const uint64_t nThen = Clock.GetTotalMilliseconds();
  const uint64_t nElapsed = nNow > nThen ? nNow - nThen : 0;
  Clock = Now;

  Out.AppendF("%0.1f version %u %u %u %u %u\n", static_cast<double>(nElapsed) / 1000.0,
              nVersionMajor, nVersionMinor, nVersionBuild, nDeviceSlots, nFrequency);
  Out.AppendF("%0.1f pladus %u %u %u %u\n", 0.0, bExtended ? 1u : 0u, nExpanders, nExtendedWord,
              nSelectedExpander);
  Out.AppendF("%0.1f zonelist", 0.0);
  for (uint32_t n = 0; n < ZonePairs; n++) {
    Out.AppendF(" \"%u %u\"", zoneRanges[2 * n], zoneRanges[2 * n + 1]);
  }
  Out += "\n";
}

uint32_t PanelInfo::GetSelectedZoneStart() const {
  return nSelectedExpander < ZonePairs ? zoneRanges[2 * nSelectedExpander] : 0;
}
