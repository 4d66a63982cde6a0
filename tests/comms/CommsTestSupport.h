#pragma once

// Helpers shared by the comms tests: the shipped device type table, and scratch files.

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "comms/DeviceTypeTable.h"
#include "lib/strsup.h"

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

// A directory of its own under the system's temporary folder, removed with its files.
class ScratchDir {
public:
  ScratchDir() {
    char szTemplate[] = "/tmp/qm-comms-XXXXXX";
    const char* pszDir = mkdtemp(szTemplate);
    Path = pszDir != nullptr ? pszDir : "/tmp";
  }
  ~ScratchDir() {
    const std::string Command = "rm -rf '" + Path + "'";
    if (std::system(Command.c_str()) != 0) {
      std::fprintf(stderr, "could not remove %s\n", Path.c_str());
    }
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // Writes a file in the directory and answers its path.
  std::string Write(const char* pszName, const char* pszText) const {
    const std::string File = Path + "/" + pszName;
    if (FILE* pFile = std::fopen(File.c_str(), "w")) {
      std::fputs(pszText, pFile);
      std::fclose(pFile);
    }
    return File;
  }

  std::string Path;
};

} // namespace commstest
