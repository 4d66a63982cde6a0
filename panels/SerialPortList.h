#pragma once

// The serial ports the connection dialog offers, and what the user is told about a port that
// does not open.
//
// The ports are the ones the system reports (through libserialport, used for the list alone:
// the channel opens its port itself), with the stable names of the adapters among them: the
// links in the folder the global setting "serialidfolder" names (default
// "/dev/serial/by-id"), which keep naming the same adapter whichever socket it is plugged
// into.  A stable name is offered only when it leads to a serial port (lib/SerialDevices.h).
// They are offered in this order:
//   1. USB adapters, /dev/ttyUSB* and then /dev/ttyACM*
//   2. the stable names, by name
//   3. the built-in ports, /dev/ttyS*
//   4. any other port the system reports (Bluetooth, on-board UARTs)
// Names that differ in their number alone come in the order of the number (ttyUSB2 before
// ttyUSB10).  A system without serial ports gives an empty list.
//
// The folder is outside input, and reading it can take long (a folder of thousands of links,
// one on a stalled file system): a listing looks at no more than MaxStableNameEntries of its
// entries, offers no more than MaxStableNames of them and MaxSystemPorts of the system's own,
// and stops looking at the folder after MaxListingMs.  SerialPortListing lists on a thread of
// its own, so that the dialog answers meanwhile.
//
// GUI thread only (descriptions are translated), but for the listing's own thread.

#include <wx/event.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "lib/strsup.h"

struct SerialPortChoice {
  AString path;        // the device path to connect to
  AString description; // what the port is, as the user reads it; empty when unknown
};

// The folder of stable adapter names: the global setting "serialidfolder".
AString SerialIdFolder();

constexpr size_t MaxSystemPorts = 256;
constexpr size_t MaxStableNames = 64;
constexpr size_t MaxStableNameEntries = 4096;
constexpr uint32_t MaxListingMs = 2000;

// The ports of this system, in the order above, listed on the calling thread.
std::vector<SerialPortChoice> ListSerialPorts();

// A listing on a thread of its own.  pNotify, when not null, is sent a
// wxEVT_SERIAL_PORTS_LISTED event once the ports are there; the listing must outlive it or
// be destroyed first.  Destroying a listing never waits: one still running ends by itself,
// and what it found is dropped.
class SerialPortListing {
public:
  explicit SerialPortListing(wxEvtHandler* pNotify);
  ~SerialPortListing();
  SerialPortListing(const SerialPortListing&) = delete;
  SerialPortListing& operator=(const SerialPortListing&) = delete;

  bool IsDone() const;
  // Waits up to nMs for the listing to end; whether it has.
  bool WaitDone(uint32_t nMs) const;
  // The ports found, in the order above; empty until the listing is done.
  std::vector<SerialPortChoice> Ports() const;

  struct State;

private:
  std::shared_ptr<State> pState;
};

wxDECLARE_EVENT(wxEVT_SERIAL_PORTS_LISTED, wxThreadEvent);

// For tests: a function every listing calls on its own thread before it looks at anything,
// so that a test can hold a listing up; null for none.
void SetSerialListingHook(void (*pHook)());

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
