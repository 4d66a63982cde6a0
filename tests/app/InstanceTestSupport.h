#pragma once
// A world for the drawing-instance, layout and signal-view tests: a scratch application
// directory (so no real settings file is read or written), the shipped device types and
// images, the skin defaults and the unit drawing style; and builders for status records.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/WirelessUnit.h"
#include "comms/DeviceTypeTable.h"
#include "comms/PanelInfo.h"
#include "comms/UnitStatus.h"
#include "lib/SettingsFile.h"
#include "tests/ScratchHome.h"
#include "toolkit/ImageStore.h"
#include "toolkit/Skin.h"

// Loads what the painters need, once; again when another test has reset the image store.
inline void EnsureInstanceWorld() {
  UseScratchSettings();
  if (GetImage(0).IsOk() && DeviceTypeTable::Get(0x20).bDefined &&
      GetDeviceImage(DeviceTypeTable::UnlearntType, DeviceImagePlain)->IsOk())
    return;
  const std::string sData = QM_SHIPPED_DATA_DIR;
  ASSERT_TRUE(DeviceTypeTable::LoadFiles(
      AString((sData + "/devices.txt;" + sData + "/user-devices.txt").c_str())));
  SkinSettings();
  char szCwd[4096];
  ASSERT_NE(getcwd(szCwd, sizeof(szCwd)), nullptr);
  ASSERT_EQ(chdir(sData.c_str()), 0);
  testing::internal::CaptureStderr();
  const bool bLoaded = LoadAllImages();
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(chdir(szCwd), 0);
  ASSERT_TRUE(bLoaded);
  WirelessDevice::InitDrawingStyle();
}

// Device types the tests use (shipped table).
constexpr uint8_t DoorContact = 0x20;   // data bit 0 is alarm data ("Open")
constexpr uint8_t SmokeDetector = 0x40; // status items T, DF, PF
constexpr uint8_t FourButtonKeyfob = 0x70;

// A learnt device record of unit n reaching the receiver through repeaters: none (both 0),
// one (First), or First next to the unit and then Second next to the receiver.
inline UnitStatus* DeviceRecord(const PanelInfo* pPanel, uint8_t n, uint8_t nType = DoorContact,
                                uint8_t nFirst = 0, uint8_t nSecond = 0) {
  uint8_t aPayload[UnitStatus::DevicePayloadLength];
  memcpy(aPayload, UnitStatus::DefaultDevicePayload(), sizeof(aPayload));
  aPayload[0] = n;
  aPayload[1] = nType;
  aPayload[2] = 0x00;
  aPayload[3] = 0x10;
  aPayload[4] = n;
  aPayload[7] = nFirst;
  aPayload[8] = nSecond;
  return new UnitStatus(UnitStatus::KindDevice, pPanel, ADateTime(), aPayload, sizeof(aPayload));
}

// The record of an empty device slot.
inline UnitStatus* UnlearntRecord(const PanelInfo* pPanel, uint8_t n) {
  uint8_t aPayload[UnitStatus::DevicePayloadLength];
  memcpy(aPayload, UnitStatus::DefaultDevicePayload(), sizeof(aPayload));
  aPayload[0] = n;
  return new UnitStatus(UnitStatus::KindDevice, pPanel, ADateTime(), aPayload, sizeof(aPayload));
}

// A learnt keyfob of unit n (49-64) whose timer byte is nTimer (0: not active).
inline UnitStatus* KeyfobRecord(const PanelInfo* pPanel, uint8_t n, uint8_t nTimer) {
  uint8_t aPayload[UnitStatus::KeyfobPayloadLength];
  memcpy(aPayload, UnitStatus::DefaultKeyfobPayload(), sizeof(aPayload));
  aPayload[0] = n;
  aPayload[1] = FourButtonKeyfob;
  aPayload[2] = 0x00;
  aPayload[3] = 0x20;
  aPayload[4] = n;
  aPayload[8] = nTimer;
  return new UnitStatus(UnitStatus::KindKeyfob, pPanel, ADateTime(), aPayload, sizeof(aPayload));
}

inline UnitStatus* SystemRecord(const PanelInfo* pPanel) {
  return new UnitStatus(UnitStatus::KindSystem, pPanel, ADateTime(),
                        UnitStatus::DefaultSystemPayload(), UnitStatus::SystemPayloadLength);
}
