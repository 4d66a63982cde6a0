#pragma once

// Helpers shared by the comms tests: the shipped device type table, and scratch files.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "comms/DeviceTypeTable.h"
#include "lib/strsup.h"
#include "tests/ScratchHome.h"

// Lets test failures show strings as text.
inline void PrintTo(const AString& Text, std::ostream* pStream) {
  *pStream << '"' << Text.pText << '"';
}

namespace commstest {

// The device type table as the program ships it (devices.txt, then user-devices.txt).
inline bool LoadShippedDeviceTypes() {
  return DeviceTypeTable::LoadFiles(AString(
      "\"" QM_SHIPPED_DATA_DIR "/devices.txt\";\"" QM_SHIPPED_DATA_DIR "/user-devices.txt\""));
}

// The comms tests' scratch folder, its path at hand as a member.
struct ScratchDir {
  // Writes a file in the folder and answers its path.
  std::string Write(const char* pszName, const char* pszText) const {
    return Folder.Write(pszName, pszText);
  }

  ScratchFolder Folder{"qm-comms"};
  const std::string Path{Folder.Path()};
};

// A FIFO made at sPath with a writer that holds it open and never writes, so that a read of it
// would wait for good; the writer is closed with the object.  IsOpen is false when the FIFO or
// its writer could not be made.
struct IdleFifo {
  explicit IdleFifo(const std::string& sPath) : Path(sPath) {
    if (mkfifo(Path.c_str(), 0600) == 0)
      nWriter = open(Path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  }
  ~IdleFifo() {
    if (nWriter >= 0)
      close(nWriter);
  }
  IdleFifo(const IdleFifo&) = delete;
  IdleFifo& operator=(const IdleFifo&) = delete;

  bool IsOpen() const { return nWriter >= 0; }

  const std::string Path;
  int nWriter{-1};
};

} // namespace commstest
