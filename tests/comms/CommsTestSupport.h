#pragma once

// Helpers shared by the comms tests: the shipped device type table, and scratch files.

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

} // namespace commstest
