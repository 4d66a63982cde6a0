#pragma once
// Which devices of the system are serial ports, and the order in which they are offered.
//
// The stable names of the adapters (links in a folder such as "/dev/serial/by-id") come from
// outside the program: anything can be linked there.  A name is offered only when it leads to
// a terminal device whose driver the kernel's table of terminal drivers (/proc/tty/drivers)
// calls a serial driver, or to a pseudo-terminal's slave side, which is what the bridges that
// make virtual serial ports hand out.  /dev/null, the console, the controlling terminal and
// every other character device are left out.  Nothing here opens a device.
//
// Any thread.

#include <sys/types.h>

#include <cstdint>
#include <vector>

#include "lib/strsup.h"

// One line of the table of terminal drivers: the devices from nFirst to nLast of nMajor.
struct TtyDriverRange {
  uint32_t nMajor;
  uint32_t nFirst;
  uint32_t nLast;
};

// The most lines of the table that are read, and the most bytes.
constexpr size_t MaxTtyDriverLines = 512;
constexpr size_t MaxTtyDriverBytes = 65536;

// The serial and pseudo-terminal-slave lines of a table of terminal drivers: each line is
// "<driver> <node> <major> <minor or first-last> <type>", words separated by blanks.  Lines of
// any other type, and lines that do not read so, are passed over.  At most MaxTtyDriverLines
// lines are looked at.
std::vector<TtyDriverRange> ParseTtyDrivers(const char* pText, size_t nBytes);

// The system's table, read as a regular file of at most MaxTtyDriverBytes bytes; empty when it
// cannot be read.
std::vector<TtyDriverRange> ReadTtyDrivers();

// Whether the device number falls in one of the ranges.
bool IsSerialDeviceNumber(dev_t nDevice, const std::vector<TtyDriverRange>& Ranges);

// Whether a name in the folder of stable names can be offered as one: not hidden, not empty,
// at most 255 bytes, and with no control character (a real stable name has none, and one with
// a line feed would show as two names).
bool IsStableNameShowable(const char* pszName);

// The group of a port path in the offered order: 0 /dev/ttyUSB*, 1 /dev/ttyACM*, 2 a stable
// name (a path in IdFolder), 3 /dev/ttyS*, 4 anything else.  No IdFolder: no stable names.
int SerialPathGroup(const AString& Path, const AString& IdFolder);

// Whether the port at a comes before the one at b: by group, then by name, a number at the
// name's end taken as a number (ttyUSB2 before ttyUSB10).  A strict weak order.
bool SerialPathBefore(const AString& a, const AString& b, const AString& IdFolder);
