/*
 * Turns the kernel's table of terminal drivers into ranges of device numbers, checks single device
 * numbers against them, and orders port paths for a list. ReadTtyDrivers loads the table and hands
 * its bytes to ParseTtyDrivers, whose vector the caller keeps and passes to IsSerialDeviceNumber.
 * Ordering is independent of the table: SerialPathBefore compares the groups first and looks at
 * the names only within one group.
 */
#include "lib/SerialDevices.h"

#include <sys/sysmacros.h>

#include <cstring>
#include <string>

#include "lib/StdFile.h"

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// A decimal number of at most nine digits, the whole of [pFrom, pTo).
bool ReadNumber(const char* pFrom, const char* pTo, uint32_t& nValue) {
  // Nine digits reach at most 999999999, which fits in 32 bits, so the sum below cannot wrap.
  // Refusing an empty range also rejects minors such as "5-" or "-5".
  if (pFrom == pTo || pTo - pFrom > 9)
    return false;
  // A failure further on leaves a partial value here ("12a" leaves 12), so callers must go by the
  // result.
  nValue = 0;
  for (const char* p = pFrom; p < pTo; p++) {
    if (*p < '0' || *p > '9')
      return false;
    nValue = nValue * 10 + static_cast<uint32_t>(*p - '0');
  }
  return true;
}

// A view into the caller's text with no terminating zero, so it is valid only while that text is.
struct Word {
  const char* pFrom;
  const char* pTo;
  bool Is(const char* psz) const {
    const size_t n = strlen(psz);
    return static_cast<size_t>(pTo - pFrom) == n && memcmp(pFrom, psz, n) == 0;
  }
};

// One line: the range of a serial or pseudo-terminal-slave driver.
bool ParseLine(const char* pFrom, const char* pTo, TtyDriverRange& Range) {
  // The last three words are what is read: a driver's name could hold a blank.
  Word aLast[3]{};
  size_t nWords = 0;
  const char* p = pFrom;
  while (p < pTo) {
    while (p < pTo && IsBlank(*p))
      p++;
    if (p == pTo)
      break;
    const char* pStart = p;
    while (p < pTo && !IsBlank(*p))
      p++;
    // The window slides by one word: "serial /dev/ttyS 4 64-95 serial" ends as "4", "64-95",
    // "serial".
    aLast[0] = aLast[1];
    aLast[1] = aLast[2];
    aLast[2] = Word{pStart, p};
    nWords++;
  }
  // Five words also guarantee that all three slots are filled, so no null pointer is read below.
  if (nWords < 5 || !(aLast[2].Is("serial") || aLast[2].Is("pty:slave")))
    return false;
  if (!ReadNumber(aLast[0].pFrom, aLast[0].pTo, Range.nMajor))
    return false;
  const Word& Minors = aLast[1];
  const char* pDash = static_cast<const char*>(
      memchr(Minors.pFrom, '-', static_cast<size_t>(Minors.pTo - Minors.pFrom)));
  if (pDash == nullptr) {
    if (!ReadNumber(Minors.pFrom, Minors.pTo, Range.nFirst))
      return false;
    Range.nLast = Range.nFirst;
  } else if (!ReadNumber(Minors.pFrom, pDash, Range.nFirst) ||
             !ReadNumber(pDash + 1, Minors.pTo, Range.nLast)) {
    return false;
  }
  // A reversed range such as "95-64" is refused. Range may be partly filled when the answer is
  // false.
  return Range.nFirst <= Range.nLast;
}

// The length is tested first so that memcmp stays inside the text.
bool StartsWith(const AString& Text, const char* pszStart, size_t nStart) {
  return static_cast<size_t>(Text.nLength) >= nStart && memcmp(Text.pText, pszStart, nStart) == 0;
}

// The folder with a '/' at its end, so that "/dev/serial/by-id" does not take in
// "/dev/serial/by-idx/...".
bool InFolder(const AString& Path, const AString& Folder) {
  // Without this, the index nFolder - 1 below would fall before the text.
  if (Folder.nLength <= 0)
    return false;
  const size_t nFolder = static_cast<size_t>(Folder.nLength);
  if (!StartsWith(Path, Folder.pText, nFolder))
    return false;
  return Folder.pText[nFolder - 1] == '/' ||
         (static_cast<size_t>(Path.nLength) > nFolder && Path.pText[nFolder] == '/');
}

// A path split for the order: the name without the digits at its end, and those digits as a
// number (-1 when there are none, or too many to be a port's number).
struct OrderKey {
  explicit OrderKey(const AString& Path) {
    const size_t nLength = static_cast<size_t>(Path.nLength);
    nStem = nLength;
    while (nStem > 0 && Path.pText[nStem - 1] >= '0' && Path.pText[nStem - 1] <= '9')
      nStem--;
    uint32_t nValue = 0;
    // "/dev/ttyUSB10" gives the stem "/dev/ttyUSB" and 10; ten or more digits leave -1, which
    // sorts ahead of the numbered names with that stem.
    if (ReadNumber(Path.pText + nStem, Path.pText + nLength, nValue))
      nNumber = nValue;
  }
  size_t nStem{0};
  int64_t nNumber{-1};
};

// Compares bytes over the shared length; on a tie the shorter text comes first.
int Compare(const char* a, size_t na, const char* b, size_t nb) {
  const int n = memcmp(a, b, na < nb ? na : nb);
  if (n != 0)
    return n;
  return na < nb ? -1 : na > nb ? 1 : 0;
}

} // namespace

std::vector<TtyDriverRange> ParseTtyDrivers(const char* pText, size_t nBytes) {
  std::vector<TtyDriverRange> Ranges;
  if (pText == nullptr)
    return Ranges;
  const char* p = pText;
  const char* const pEnd = pText + nBytes;
  // Rejected lines count towards the limit too.
  for (size_t nLine = 0; p < pEnd && nLine < MaxTtyDriverLines; nLine++) {
    const char* pLineEnd = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(pEnd - p)));
    if (pLineEnd == nullptr)
      pLineEnd = pEnd;
    TtyDriverRange Range{};
    if (ParseLine(p, pLineEnd, Range))
      Ranges.push_back(Range);
    p = pLineEnd < pEnd ? pLineEnd + 1 : pEnd;
  }
  return Ranges;
}

std::vector<TtyDriverRange> ReadTtyDrivers() {
  std::vector<unsigned char> Bytes;
  if (ReadRegularFile("/proc/tty/drivers", Bytes, MaxTtyDriverBytes) != WholeFileRead::Read)
    return {};
  return ParseTtyDrivers(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
}

// Empty ranges match nothing, so an unreadable table means no device counts as serial.
bool IsSerialDeviceNumber(dev_t nDevice, const std::vector<TtyDriverRange>& Ranges) {
  const uint32_t nMajor = major(nDevice);
  const uint32_t nMinor = minor(nDevice);
  for (const TtyDriverRange& Range : Ranges)
    if (Range.nMajor == nMajor && nMinor >= Range.nFirst && nMinor <= Range.nLast)
      return true;
  return false;
}

bool IsStableNameShowable(const char* pszName) {
  if (pszName == nullptr || pszName[0] == 0 || pszName[0] == '.')
    return false;
  size_t n = 0;
  for (; pszName[n] != 0; n++) {
    // Unsigned, so that the bytes of UTF-8 letters are not negative and taken for control
    // characters.
    const unsigned char c = static_cast<unsigned char>(pszName[n]);
    // n is the index of a byte that is present, so 255 bytes pass and a 256th is refused.
    if (c < 0x20 || c == 0x7F || n >= 255)
      return false;
  }
  return true;
}

int SerialPathGroup(const AString& Path, const AString& IdFolder) {
  if (StartsWith(Path, "/dev/ttyUSB", 11))
    return 0;
  if (StartsWith(Path, "/dev/ttyACM", 11))
    return 1;
  if (InFolder(Path, IdFolder))
    return 2;
  if (StartsWith(Path, "/dev/ttyS", 9))
    return 3;
  return 4;
}

bool SerialPathBefore(const AString& a, const AString& b, const AString& IdFolder) {
  const int nGroupA = SerialPathGroup(a, IdFolder);
  const int nGroupB = SerialPathGroup(b, IdFolder);
  if (nGroupA != nGroupB)
    return nGroupA < nGroupB;
  const OrderKey KeyA(a);
  const OrderKey KeyB(b);
  const int nStem = Compare(a.pText, KeyA.nStem, b.pText, KeyB.nStem);
  if (nStem != 0)
    return nStem < 0;
  if (KeyA.nNumber != KeyB.nNumber)
    return KeyA.nNumber < KeyB.nNumber;
  // Separates names with equal numbers: "ttyUSB01" comes before "ttyUSB1". Identical paths answer
  // false, as a strict order needs.
  return Compare(a.pText, static_cast<size_t>(a.nLength), b.pText, static_cast<size_t>(b.nLength)) <
         0;
}
