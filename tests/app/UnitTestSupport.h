#pragma once
// The world the unit tests paint in: the shipped device types, pictures and overlay rules,
// the skin at its defaults and the unit drawing style, in a scratch application directory;
// record builders; and a pixel check against the picture a pixel was copied from.

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/bitmap.h>
#include <wx/image.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/UnitPainters.h"
#include "app/WirelessUnit.h"
#include "comms/DeviceTypeTable.h"
#include "comms/PanelInfo.h"
#include "comms/UnitStatus.h"
#include "lib/misc.h"
#include "tests/toolkit/ImageStoreTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/ImageStore.h"
#include "toolkit/Skin.h"

class ShippedUnitsTest : public ImageFolderTest {
protected:
  void SetUp() override {
    ImageFolderTest::SetUp();
    const std::string sData = QM_SHIPPED_DATA_DIR;
    Setting("icondir", nullptr);
    Setting("deviceoverlayfile", nullptr);
    ASSERT_TRUE(DeviceTypeTable::LoadFiles(
        AString((sData + "/devices.txt;" + sData + "/user-devices.txt").c_str())));
    char szCwd[4096];
    ASSERT_NE(getcwd(szCwd, sizeof(szCwd)), nullptr);
    ASSERT_EQ(chdir(sData.c_str()), 0);
    const bool bLoaded = LoadAllImages();
    ASSERT_EQ(chdir(szCwd), 0);
    ASSERT_TRUE(bLoaded);
    SkinSettings();
    WirelessDevice::InitDrawingStyle();
    SetTestTickCount(1000);
  }

  void TearDown() override {
    ClearTestTickCount();
    ImageFolderTest::TearDown();
  }

  static const wxBitmap& Named(const char* pszName) { return GetImage(UnitImageId(pszName)); }

  PanelInfo plainPanel;
  PanelInfo extendedPanel{true};
};

// A record of a kind from its default payload with some bytes changed.
struct PayloadByte {
  unsigned nIndex;
  uint8_t nValue;
};

inline UnitStatus* MakeRecord(uint8_t nKind, const PanelInfo* pInfo,
                              std::initializer_list<PayloadByte> Bytes) {
  uint8_t aPayload[UnitStatus::PayloadSize] = {};
  memcpy(aPayload, UnitStatus::DefaultPayload(nKind), UnitStatus::PayloadLength(nKind));
  for (const PayloadByte& b : Bytes)
    aPayload[b.nIndex] = b.nValue;
  return new UnitStatus(nKind, pInfo, ADateTime(), aPayload, UnitStatus::PayloadLength(nKind));
}

// A learnt device of a type: index, type, a serial number, full poll timer, then the changes.
inline UnitStatus* MakeDevice(const PanelInfo* pInfo, uint8_t nIndex, uint8_t nType,
                              std::initializer_list<PayloadByte> Bytes = {}) {
  UnitStatus* pStatus = MakeRecord(UnitStatus::KindDevice, pInfo,
                                   {{0, nIndex}, {1, nType}, {2, 0x01}, {3, 0x02}, {4, 0x03}});
  for (const PayloadByte& b : Bytes)
    pStatus->payload[b.nIndex] = b.nValue;
  return pStatus;
}

inline UnitStatus* MakeKeyfob(const PanelInfo* pInfo, uint8_t nIndex, uint8_t nType,
                              std::initializer_list<PayloadByte> Bytes = {}) {
  UnitStatus* pStatus = MakeRecord(UnitStatus::KindKeyfob, pInfo,
                                   {{0, nIndex}, {1, nType}, {2, 0x01}, {3, 0x02}, {4, 0x03}});
  for (const PayloadByte& b : Bytes)
    pStatus->payload[b.nIndex] = b.nValue;
  return pStatus;
}

inline UnitStatus* MakeSystem(const PanelInfo* pInfo,
                              std::initializer_list<PayloadByte> Bytes = {}) {
  return MakeRecord(UnitStatus::KindSystem, pInfo, Bytes);
}

// The colour a pixel of Source shows when drawn over black with its alpha.
inline wxColour SourceOverBlack(const wxBitmap& Source, int x, int y) {
  const wxImage Image = Source.ConvertToImage();
  const unsigned a = Image.HasAlpha() ? Image.GetAlpha(x, y) : 255;
  return wxColour(static_cast<unsigned char>(Image.GetRed(x, y) * a / 255),
                  static_cast<unsigned char>(Image.GetGreen(x, y) * a / 255),
                  static_cast<unsigned char>(Image.GetBlue(x, y) * a / 255));
}

inline bool NearColour(const wxColour& a, const wxColour& b) {
  return std::abs(a.Red() - b.Red()) <= 3 && std::abs(a.Green() - b.Green()) <= 3 &&
         std::abs(a.Blue() - b.Blue()) <= 3;
}

inline std::string ColourText(const wxColour& c) {
  return std::to_string(c.Red()) + "," + std::to_string(c.Green()) + "," + std::to_string(c.Blue());
}

#define EXPECT_PIXEL_FROM(image, x, y, source, sx, sy)                                             \
  do {                                                                                             \
    const wxColour Got_ = PixelAt(image, x, y);                                                    \
    const wxColour Want_ = SourceOverBlack(source, sx, sy);                                        \
    EXPECT_TRUE(NearColour(Got_, Want_))                                                           \
        << "got " << ColourText(Got_) << " want " << ColourText(Want_);                            \
  } while (0)
