// The serial port list's outside input: the kernel's table of terminal drivers, which says
// which devices are serial ports, and the names of a folder of stable port names, which are
// filtered and put in their order.  Input: a control byte, then the table up to a line that
// is "--" alone, then one name a line, the first of them the folder of stable names.

#include <sys/sysmacros.h>

#include <cstring>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "lib/SerialDevices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  FuzzInput In(pData, nSize);
  const uint8_t nControl = In.Byte();

  const uint8_t* pTable = pData + (nSize > 0 ? 1 : 0);
  size_t nTable = 0;
  while (pTable + nTable < pData + nSize) {
    const uint8_t* pLine = pTable + nTable;
    const size_t nLeft = size_t(pData + nSize - pLine);
    if (nLeft >= 3 && memcmp(pLine, "--\n", 3) == 0)
      break;
    const void* pFeed = memchr(pLine, '\n', nLeft);
    nTable += pFeed != nullptr ? size_t(static_cast<const uint8_t*>(pFeed) - pLine) + 1 : nLeft;
  }
  const std::vector<TtyDriverRange> Ranges =
      ParseTtyDrivers(reinterpret_cast<const char*>(pTable), nTable);
  FUZZ_CHECK(Ranges.size() <= MaxTtyDriverLines);
  for (const TtyDriverRange& Range : Ranges) {
    FUZZ_CHECK(Range.nFirst <= Range.nLast);
    FUZZ_CHECK(IsSerialDeviceNumber(makedev(Range.nMajor, Range.nFirst), Ranges));
    FUZZ_CHECK(IsSerialDeviceNumber(makedev(Range.nMajor, Range.nLast), Ranges));
  }
  (void)IsSerialDeviceNumber(makedev(nControl, nControl * 3u), Ranges);

  FuzzInput Names(pTable + nTable, size_t(pData + nSize - (pTable + nTable)));
  Names.Line(); // the "--"
  const AString Folder = Names.Line();
  std::vector<AString> Paths;
  while (!Names.Empty() && Paths.size() < 64) {
    const AString Name = Names.Line();
    if (IsStableNameShowable(Name.pText)) {
      for (int i = 0; i < Name.nLength; i++)
        FUZZ_CHECK(static_cast<unsigned char>(Name.pText[i]) >= 0x20 && Name.pText[i] != 0x7F);
      Paths.push_back((nControl & 1) != 0 ? Folder + "/" + Name : Name);
    } else {
      Paths.push_back(Name);
    }
  }
  // The order is a strict weak order: no path before itself, never both ways, and passed on.
  for (const AString& a : Paths) {
    FUZZ_CHECK(!SerialPathBefore(a, a, Folder));
    const int nGroup = SerialPathGroup(a, Folder);
    FUZZ_CHECK(nGroup >= 0 && nGroup <= 4);
    for (const AString& b : Paths) {
      const bool bAB = SerialPathBefore(a, b, Folder);
      FUZZ_CHECK(!(bAB && SerialPathBefore(b, a, Folder)));
      if (Paths.size() > 16)
        continue;
      for (const AString& c : Paths)
        if (bAB && SerialPathBefore(b, c, Folder))
          FUZZ_CHECK(SerialPathBefore(a, c, Folder));
    }
  }
  return 0;
}
