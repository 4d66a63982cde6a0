#pragma once
// A scratch world for the image store tests: image folders in a fresh temporary folder, the
// global settings the store reads pointed at them (and put back afterwards), a small device
// type table, and a recorder in place of the failure box so that no test waits on a dialog.

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/bitmap.h>
#include <wx/image.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "comms/DeviceTypeTable.h"
#include "lib/SettingsFile.h"
#include "tests/ScratchHome.h"
#include "toolkit/ImageStore.h"

struct ImageFailure {
  std::string sText;
  std::string sCaption;
};

inline std::vector<ImageFailure>& RecordedImageFailures() {
  static std::vector<ImageFailure> Failures;
  return Failures;
}

inline void RecordImageFailure(const wxString& Text, const wxString& Caption) {
  RecordedImageFailures().push_back({Text.utf8_string(), Caption.utf8_string()});
}

struct Rgb {
  unsigned char r, g, b;
};

// The device types of the scratch table: the unlearnt type 255 ("Unknown") comes with it.
constexpr const char* ScratchDeviceTypes = "0x20 DC Door Contact\n"
                                           "0x21 WC Window Contact\n"
                                           "0x40 SM Smoke Detector\n";

class ImageFolderTest : public testing::Test {
protected:
  void SetUp() override {
    UseScratchSettings();
    ASSERT_FALSE(sDir.empty());
    ResetImageStore();
    RecordedImageFailures().clear();
    SetImageFailureReporter(RecordImageFailure);
    Setting("icondir", (sDir + "/ui;" + sDir + "/devices").c_str());
    Setting("usericondir", "");
    Setting("deviceoverlayfile", (sDir + "/device-overlays.txt").c_str());
    ASSERT_TRUE(DeviceTypeTable::Load(AString(ScratchDeviceTypes)));
  }

  void TearDown() override {
    ResetImageStore();
    SetImageFailureReporter(nullptr);
    DeviceTypeTable::Load(AString(""));
    Settings.Restore();
    Scratch.Remove();
  }

  // Sets a global setting for this test; null removes it.
  void Setting(const char* pszKey, const char* pszValue) { Settings.Global(pszKey, pszValue); }

#ifdef QM_SHIPPED_DATA_DIR
  // Reads the shipped pictures and their overlay table in place of the scratch folders.
  void UseShippedImages() {
    const std::string sData = QM_SHIPPED_DATA_DIR;
    Setting(
        "icondir",
        (sData + "/User Images;" + sData + "/Device Images;" + sData + "/Wireless Images").c_str());
    Setting("deviceoverlayfile", (sData + "/device-overlays.txt").c_str());
  }
#endif

  // The failure box's text for a picture found in none of the scratch folders.
  std::string FailureText(const std::string& sName) const {
    return "Failed to load image '" + sName + "'\nFolders searched:\n" + sDir + "/ui\n" + sDir +
           "/devices";
  }
  std::string Folder(const char* pszName) const {
    const std::string sPath = sDir + "/" + pszName;
    std::filesystem::create_directories(sPath);
    return sPath;
  }

  // A PNG of one colour, with an alpha channel when nAlpha is below 255.
  static void WritePng(const std::string& sFolder, const std::string& sName, int nWidth,
                       int nHeight, Rgb Colour, unsigned char nAlpha = 255) {
    wxImage Image(nWidth, nHeight);
    Image.SetRGB(wxRect(0, 0, nWidth, nHeight), Colour.r, Colour.g, Colour.b);
    if (nAlpha != 255) {
      Image.InitAlpha();
      memset(Image.GetAlpha(), nAlpha, static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight));
    }
    std::filesystem::create_directories(sFolder);
    ASSERT_TRUE(
        Image.SaveFile(wxString::FromUTF8(sFolder + "/" + sName + ".png"), wxBITMAP_TYPE_PNG));
  }

  static void WriteText(const std::string& sPath, const std::string& sText) {
    FILE* pFile = fopen(sPath.c_str(), "wb");
    ASSERT_NE(pFile, nullptr);
    fwrite(sText.data(), 1, sText.size(), pFile);
    fclose(pFile);
  }

  // Every user-interface image as an 8 x 6 picture in a green that the green-keyed tint takes;
  // image Skip is left out.
  void WriteUserImages(int nSkip = -1) const {
    const std::string sFolder = Folder("ui");
    for (uint32_t i = 0; i < ImageCount; i++)
      if (static_cast<int>(i) != nSkip)
        WritePng(sFolder, ImageNames[i], 8, 6, Rgb{10, 200, 30});
  }

  // A grey picture for each type of the scratch table, its width telling the types apart.
  void WriteDeviceImages() const {
    const std::string sFolder = Folder("devices");
    WritePng(sFolder, "Door Contact", 20, 4, Rgb{100, 100, 100});
    WritePng(sFolder, "Window Contact", 21, 4, Rgb{100, 100, 100});
    WritePng(sFolder, "Smoke Detector", 40, 4, Rgb{100, 100, 100});
  }

  // Everything a load needs, so that LoadAllImages succeeds.
  void WriteCompleteSet() const {
    WriteUserImages();
    WriteDeviceImages();
  }

  ScratchFolder Scratch{"qm-images"};
  std::string sDir{Scratch.Path()};

private:
  SettingsScope Settings;
};

inline Rgb PixelOf(const wxBitmap& Bitmap, int x, int y) {
  const wxImage Image = Bitmap.ConvertToImage();
  return Rgb{Image.GetRed(x, y), Image.GetGreen(x, y), Image.GetBlue(x, y)};
}

inline bool operator==(const Rgb& a, const Rgb& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

inline std::ostream& operator<<(std::ostream& Out, const Rgb& c) {
  return Out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}
