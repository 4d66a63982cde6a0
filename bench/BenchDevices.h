#pragma once

// What the benchmark programs share: a scratch folder for the settings the engine reads, and
// the unit records they play over.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "comms/UnitStatus.h"
#include "lib/DateTime.h"
#include "lib/SettingsFile.h"

// The folder the user settings and the application directory point at for the whole run,
// made on the first call; the current directory is kept.
inline const std::string& BenchScratchFolder() {
  static std::string sFolder;
  if (sFolder.empty()) {
    char szTemplate[] = "/tmp/qm-bench-XXXXXX";
    if (mkdtemp(szTemplate) == nullptr)
      std::abort();
    sFolder = szTemplate;
    char szCwd[4096];
    const bool bHaveCwd = getcwd(szCwd, sizeof(szCwd)) != nullptr;
    SetUserSettingsDirectory(AString(sFolder.c_str()));
    SetApplicationDirectory(AString(sFolder.c_str()));
    if (bHaveCwd && chdir(szCwd) != 0)
      std::fprintf(stderr, "cannot return to %s\n", szCwd);
  }
  return sFolder;
}

// A record of unit n's kind (0 the system, 1 to 32 devices, above them keyfobs) with the
// default payload: what a window holds for a slot it has heard nothing of.  The caller owns
// the record.
inline UnitStatus* NewDefaultStatus(unsigned nUnit) {
  const uint8_t nKind = nUnit == 0    ? UnitStatus::KindSystem
                        : nUnit <= 32 ? UnitStatus::KindDevice
                                      : UnitStatus::KindKeyfob;
  uint8_t aPayload[UnitStatus::PayloadSize] = {};
  std::memcpy(aPayload, UnitStatus::DefaultPayload(nKind), UnitStatus::PayloadLength(nKind));
  if (nKind != UnitStatus::KindSystem)
    aPayload[0] = uint8_t(nUnit);
  return new UnitStatus(nKind, nullptr, ADateTime(), aPayload, UnitStatus::PayloadLength(nKind));
}

// A learnt door contact in slot n, polled recently, in mode 1, with the given data byte: the
// devices the rules benchmarks evaluate their rules over.  The caller owns the record.
inline UnitStatus* NewBenchDevice(unsigned n, uint8_t nData = 0) {
  uint8_t aPayload[UnitStatus::DevicePayloadLength] = {};
  aPayload[0] = uint8_t(n);
  aPayload[1] = 0x20;
  aPayload[4] = uint8_t(n);
  aPayload[6] = 1;
  aPayload[12] = 40;
  aPayload[14] = nData;
  return new UnitStatus(UnitStatus::KindDevice, nullptr, ADateTime(), aPayload, sizeof(aPayload));
}
