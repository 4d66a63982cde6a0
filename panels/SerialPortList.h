#pragma once

// The serial ports the connection dialog offers, and what the user is told about a port that
// does not open.
//
// The ports are the ones the system reports (through libserialport, used for the list alone:
// the channel opens its port itself), with the stable names of the adapters among them: the
// links in the folder the global setting "serialidfolder" names (default
// "/dev/serial/by-id"), which keep naming the same adapter whichever socket it is plugged
// into.  They are offered in this order:
//   1. USB adapters, /dev/ttyUSB* and then /dev/ttyACM*
//   2. the stable names, by name
//   3. the built-in ports, /dev/ttyS*
//   4. any other port the system reports (Bluetooth, on-board UARTs)
// Names that differ in their number alone come in the order of the number (ttyUSB2 before
// ttyUSB10).  A system without serial ports gives an empty list.
//
// GUI thread only (descriptions are translated).

#include <wx/string.h>

#include <vector>

#include "lib/strsup.h"

struct SerialPortChoice {
  AString path;        // the device path to connect to
  AString description; // what the port is, as the user reads it; empty when unknown
};

// The folder of stable adapter names: the global setting "serialidfolder".
AString SerialIdFolder();

// The ports of this system, in the order above.
std::vector<SerialPortChoice> ListSerialPorts();

// The order above for ports already found; the stable names are those in IdFolder.
void SortSerialPorts(std::vector<SerialPortChoice>& Ports, const AString& IdFolder);

// Whether the path names a USB adapter: /dev/ttyUSB*, /dev/ttyACM*, or a stable name in
// IdFolder.
bool IsUsbSerialPath(const AString& Path, const AString& IdFolder);

// What the user is told when the serial port at Path did not open for the reason nError (an
// AStdSerial::GetOpenError number), translated, one or more sentences naming the path:
//   no such device   that there is none, and to plug the adapter in
//   access denied    that the user may not open it; when a group of users may, which group
//                    (the device's own, read from the system) and the command that joins it
//   in use           that another program holds it
//   not serial       that it is no serial device
// and for any other number the system's own words for it.
wxString SerialPortProblem(const AString& Path, int nError);
