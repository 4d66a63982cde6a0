#include "toolkit/ImageStore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "comms/DeviceTypeTable.h"
#include "tests/toolkit/ImageStoreTestSupport.h"
#include "toolkit/DeviceOverlays.h"

namespace {

class ImageStoreTest : public ImageFolderTest {};

// Loads every image the way the program does, from the folder it runs in, with the
// user-interface images begun ahead as start-up begins them, or not; what the loading wrote
// to the diagnostics lands in sErrors.
bool LoadAllImagesIn(const std::string& sFolder, std::string& sErrors, bool bAhead = false) {
  char szCwd[4096];
  if (getcwd(szCwd, sizeof(szCwd)) == nullptr || chdir(sFolder.c_str()) != 0)
    return false;
  testing::internal::CaptureStderr();
  std::optional<ImageDecodingAhead> Ahead;
  if (bAhead)
    Ahead.emplace();
  const bool bLoaded = LoadAllImages();
  sErrors = testing::internal::GetCapturedStderr();
  return chdir(szCwd) == 0 && bLoaded;
}

TEST_F(ImageStoreTest, NameTableHasButtonTriplesInOrder) {
  // A control that names its "Over" image finds "Pressed" and "Unpressed" at the next two
  // indexes.  (The tick and cross buttons come in large and small forms that interleave in
  // name order; they are taken by name.)
  const uint32_t aOverImages[] = {1,  10, 25, 37, 52, 58,  62,  65,  70,  73,  76,
                                  79, 82, 91, 94, 98, 117, 120, 133, 137, 143, 147};
  for (uint32_t i : aOverImages) {
    std::string sName = ImageNames[i];
    SCOPED_TRACE(sName);
    const size_t nAt = sName.find(" Over");
    ASSERT_NE(nAt, std::string::npos);
    std::string sPressed = sName, sUnpressed = sName;
    sPressed.replace(nAt, 5, " Pressed");
    sUnpressed.replace(nAt, 5, " Unpressed");
    EXPECT_EQ(ImageNames[i + 1], sPressed);
    EXPECT_EQ(ImageNames[i + 2], sUnpressed);
  }
  EXPECT_EQ(FindImageIndex("Menu Bar Button Unpressed"), 64);
  EXPECT_EQ(FindImageIndex("Yellow LED Small"), 157);
  EXPECT_EQ(FindImageIndex("menu bar button unpressed"), -1);
  EXPECT_EQ(FindImageIndex(nullptr), -1);
}

TEST_F(ImageStoreTest, NamedIndexesTakeTheImagesTheyAreNamedFor) {
  struct Case {
    uint32_t nIndex;
    const char* pszName;
  } const aCases[] = {
      {Image3DButtonOver, "3D Button Over"},
      {ImageColouredDeviceBoxWhiteEdge, "Coloured Device Box (With Icon) White Edge"},
      {ImageColouredDeviceBox, "Coloured Device Box (With Icon)"},
      {ImageConnectButtonOver, "Connect Button Over"},
      {ImageDisconnectButtonOver, "Disconnect Button Over"},
      {ImageGreenLedLarge, "Green LED Large"},
      {ImageHelpButtonOver, "Help Button Over"},
      {ImageDarkBox, "Large Dark Grey Background"},
      {ImageLightBox, "Large Light Grey Background"},
      {ImageMatrixButtonOver, "Matrix Button Over"},
      {ImageMenuBarButtonOver, "Menu Bar Button Over"},
      {ImageMenuBarButtonPressed, "Menu Bar Button Pressed"},
      {ImageMenuBarButtonUnpressed, "Menu Bar Button Unpressed"},
      {ImageMinusButtonOver, "Minus Button Over"},
      {ImageModesButtonOver, "Modes Button Over"},
      {ImagePlusButtonOver, "Plus Button Over"},
      {ImageMeters, "RX-TX LED's"},
      {ImageSideMenuBar, "Side Menu Bar"},
      {ImageTopologyButtonOver, "Topology Button Over"},
      {ImageUnknown, "Unknown"},
      {ImageWalkingButtonCrossedOutOver, "Walking Button Crossed Out Over"},
      {ImageWalkingButtonOver, "Walking Button Over"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    EXPECT_EQ(FindImageIndex(c.pszName), static_cast<int>(c.nIndex));
  }
  // The hidden button's index is the first past the table, so it takes the empty bitmap.
  EXPECT_EQ(HiddenImage, ImageCount);
}

TEST_F(ImageStoreTest, LoadsEveryImageFromTheFolders) {
  WriteCompleteSet();
  ASSERT_TRUE(LoadAllImages());
  EXPECT_TRUE(RecordedImageFailures().empty());
  for (uint32_t i = 0; i < ImageCount; i++) {
    SCOPED_TRACE(ImageNames[i]);
    ASSERT_TRUE(GetImage(i).IsOk());
    EXPECT_EQ(GetImage(i).GetWidth(), 8);
  }
  // The hidden-button index and any other index share one empty bitmap.
  EXPECT_FALSE(GetImage(HiddenImage).IsOk());
  EXPECT_EQ(&GetImage(HiddenImage), &GetImage(500));
  // Loading a second time starts afresh (the sanitizer build checks that nothing leaks).
  ASSERT_TRUE(LoadAllImages());
  EXPECT_EQ(GetDeviceImage(0x20, DeviceImagePlain)->GetWidth(), 20);
}

TEST_F(ImageStoreTest, MissingRequiredImageFailsWithOneBox) {
  WriteUserImages(FindImageIndex("Help Button Pressed"));
  WriteDeviceImages();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(LoadAllImages());
  // Later failures in the same run show no further box.
  wxBitmap Other;
  EXPECT_FALSE(LoadImageFile(Other, AString("No Such Picture"), true));
  const std::string sErrors = testing::internal::GetCapturedStderr();
  ASSERT_EQ(RecordedImageFailures().size(), 1u);
  EXPECT_EQ(RecordedImageFailures()[0].sText, FailureText("Help Button Pressed"));
  EXPECT_EQ(RecordedImageFailures()[0].sCaption, "Error");
  EXPECT_NE(sErrors.find("Help Button Pressed"), std::string::npos);
  EXPECT_FALSE(Other.IsOk());
  // The images after the failing one were not loaded.
  EXPECT_FALSE(GetImage(FindImageIndex("Help Button Unpressed")).IsOk());
}

TEST_F(ImageStoreTest, MissingDeviceImageFailsAndActiveImageIsOptional) {
  WriteUserImages();
  const std::string sDevices = Folder("devices");
  WritePng(sDevices, "Door Contact", 20, 4, Rgb{100, 100, 100});
  WritePng(sDevices, "Door Contact Active", 22, 4, Rgb{100, 100, 100});
  WritePng(sDevices, "Window Contact", 21, 4, Rgb{100, 100, 100});
  EXPECT_FALSE(LoadAllImages());
  ASSERT_EQ(RecordedImageFailures().size(), 1u);
  EXPECT_EQ(RecordedImageFailures()[0].sText, FailureText("Smoke Detector"));
  // The types before the failure keep their images; the optional active picture is taken.
  EXPECT_EQ(GetDeviceImage(0x20, DeviceImageActivePicture)->GetWidth(), 22);
  EXPECT_TRUE(HasActiveImage(0x20));
  EXPECT_FALSE(HasActiveImage(0x21));
}

TEST_F(ImageStoreTest, SearchPathOrderQuotesAndBrokenFiles) {
  // A name present in B and C loads from B; a broken file in A is passed over.
  const std::string sA = Folder("a"), sB = Folder("b"), sC = Folder("c");
  WritePng(sB, "Pic", 2, 1, Rgb{1, 2, 3});
  WritePng(sC, "Pic", 3, 1, Rgb{1, 2, 3});
  WritePng(sC, "Only C", 4, 1, Rgb{1, 2, 3});
  WriteText(sA + "/Pic.png", "this is no picture");
  Setting("icondir", ("\"" + sA + "\";;'" + sB + "'").c_str());
  Setting("usericondir", sC.c_str());
  testing::internal::CaptureStderr();
  wxBitmap Pic, OnlyC, None;
  EXPECT_TRUE(LoadImageFile(Pic, AString("Pic"), true));
  EXPECT_TRUE(LoadImageFile(OnlyC, AString("Only C"), true));
  EXPECT_FALSE(LoadImageFile(None, AString("Missing"), false));
  const std::string sErrors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Pic.GetWidth(), 2);
  EXPECT_EQ(OnlyC.GetWidth(), 4);
  EXPECT_FALSE(None.IsOk());
  EXPECT_NE(sErrors.find(sA + "/Pic.png"), std::string::npos) << sErrors;
  EXPECT_TRUE(RecordedImageFailures().empty());

  // The path is built once per run: a changed setting takes effect after a reset.
  Setting("icondir", sC.c_str());
  wxBitmap Again;
  EXPECT_TRUE(LoadImageFile(Again, AString("Pic"), false));
  EXPECT_EQ(Again.GetWidth(), 2);
  ResetImageStore();
  EXPECT_TRUE(LoadImageFile(Again, AString("Pic"), false));
  EXPECT_EQ(Again.GetWidth(), 3);
}

// A picture whose header gives a side past the bound is passed over before it is decoded,
// as a broken file is; one at the bound loads.
TEST_F(ImageStoreTest, AnOversizedPictureIsPassedOver) {
  const std::string sA = Folder("a"), sB = Folder("b");
  WritePng(sA, "Wide", MaxImageSide + 1, 1, Rgb{1, 2, 3});
  WritePng(sA, "Tall", 1, MaxImageSide + 1, Rgb{1, 2, 3});
  WritePng(sA, "Edge", MaxImageSide, 1, Rgb{1, 2, 3});
  WritePng(sB, "Wide", 5, 1, Rgb{1, 2, 3});
  Setting("icondir", ("\"" + sA + "\";\"" + sB + "\"").c_str());
  testing::internal::CaptureStderr();
  wxBitmap Wide, Tall, Edge;
  EXPECT_TRUE(LoadImageFile(Wide, AString("Wide"), false));
  EXPECT_FALSE(LoadImageFile(Tall, AString("Tall"), false));
  EXPECT_TRUE(LoadImageFile(Edge, AString("Edge"), false));
  const std::string sErrors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Wide.GetWidth(), 5);
  EXPECT_FALSE(Tall.IsOk());
  EXPECT_EQ(Edge.GetWidth(), int(MaxImageSide));
  for (const char* pszName : {"/Wide.png", "/Tall.png"})
    EXPECT_NE(sErrors.find(sA + pszName + "' is not a readable PNG image"), std::string::npos)
        << sErrors;
}

// The whole load decodes its files side by side, the user-interface images perhaps begun
// ahead, yet says what it says in the order of a load one file after another, and stops where
// that load stops.
TEST_F(ImageStoreTest, FullLoadReportsInLoadOrder) {
  for (const bool bAhead : {false, true}) {
    SCOPED_TRACE(bAhead ? "decoded ahead" : "decoded by the load");
    ResetImageStore();
    RecordedImageFailures().clear();
    WriteCompleteSet();
    const std::string sUi = Folder("ui"), sDevices = Folder("devices");
    // Broken files that the search passes over on its way to a good one in the next folder...
    WriteText(sUi + "/Smoke Detector.png", "no picture");
    WriteText(sUi + "/Alarm Icon.png", "no picture");
    WritePng(sDevices, "Alarm Icon", 8, 6, Rgb{10, 200, 30});
    WriteText(sUi + "/Blank.png", "no picture");
    WritePng(sDevices, "Blank", 8, 6, Rgb{10, 200, 30});
    std::string sErrors;
    ASSERT_TRUE(LoadAllImagesIn(sDir, sErrors, bAhead)) << sErrors;
    const std::string sWant = "Image file '" + sUi +
                              "/Alarm Icon.png' is not a readable PNG image; it is passed over\n"
                              "Image file '" +
                              sUi +
                              "/Blank.png' is not a readable PNG image; it is passed over\n"
                              "Image file '" +
                              sUi +
                              "/Smoke Detector.png' is not a readable PNG image; it is passed "
                              "over\n";
    EXPECT_NE(sErrors.find(sWant), std::string::npos) << sErrors;
    EXPECT_TRUE(RecordedImageFailures().empty());
    EXPECT_EQ(GetImage(static_cast<uint32_t>(FindImageIndex("Alarm Icon"))).GetWidth(), 8);

    // ... and with a required image missing, nothing is said about the files after it.
    ResetImageStore();
    std::filesystem::remove(sUi + "/Minus Button Over.png");
    WriteText(sUi + "/Tamper Icon.png", "no picture");
    EXPECT_FALSE(LoadAllImagesIn(sDir, sErrors, bAhead));
    EXPECT_NE(sErrors.find("/Alarm Icon.png' is not"), std::string::npos) << sErrors;
    EXPECT_NE(sErrors.find("Failed to load image 'Minus Button Over'"), std::string::npos);
    EXPECT_EQ(sErrors.find("Tamper Icon"), std::string::npos) << sErrors;
    EXPECT_EQ(sErrors.find("Smoke Detector"), std::string::npos) << sErrors;
    ASSERT_EQ(RecordedImageFailures().size(), 1u);
    EXPECT_EQ(RecordedImageFailures()[0].sText, FailureText("Minus Button Over"));
    std::filesystem::remove_all(sUi);
    std::filesystem::remove_all(sDevices);
  }
}

// Decoding begun ahead is taken only by a load along the same search path, and stops without
// a load at all.
TEST_F(ImageStoreTest, DecodingAheadIsTakenOnlyAlongItsOwnPath) {
  WriteCompleteSet();
  const uint32_t nBlank = static_cast<uint32_t>(FindImageIndex("Blank"));
  const std::string sOther = Folder("other");
  WritePng(sOther, "Blank", 5, 4, Rgb{10, 200, 30});
  const std::string sPath = "\"" + sOther + "\";" + Folder("ui") + ";" + Folder("devices");
  // Begun and never taken, it stops as it goes.
  { ImageDecodingAhead Unused; }
  {
    ImageDecodingAhead Ahead;
    // The path changes before the load: what was begun along the old one is not taken.
    ResetImageStore();
    Setting("icondir", sPath.c_str());
    ASSERT_TRUE(LoadAllImages());
  }
  EXPECT_EQ(GetImage(nBlank).GetWidth(), 5);
}

// A picture is made into a bitmap when first asked for; one already handed out is replaced
// at once by a second load, so whoever keeps the slot sees the new picture.
TEST_F(ImageStoreTest, ImagesHandedOutFollowALoadMadeAgain) {
  WriteCompleteSet();
  ASSERT_TRUE(LoadAllImages());
  const uint32_t nSideBar = static_cast<uint32_t>(FindImageIndex("Side Menu Bar"));
  const wxBitmap& Kept = GetImage(nSideBar);
  EXPECT_EQ(Kept.GetWidth(), 8);
  WritePng(Folder("ui"), "Side Menu Bar", 12, 6, Rgb{10, 200, 30});
  WritePng(Folder("ui"), "Side Menu Bar Expander Box", 13, 6, Rgb{10, 200, 30});
  ASSERT_TRUE(LoadAllImages());
  EXPECT_EQ(Kept.GetWidth(), 12);
  EXPECT_EQ(
      GetImage(static_cast<uint32_t>(FindImageIndex("Side Menu Bar Expander Box"))).GetWidth(), 13);
}

TEST_F(ImageStoreTest, TheFailureNamesTheFoldersSearched) {
  // Relative folders are named under the current directory, where the program runs.
  Setting("icondir", ("Device Images;;\"" + sDir + "/quoted\"").c_str());
  Setting("usericondir", "/nowhere/mine");
  char szCwd[4096];
  ASSERT_NE(getcwd(szCwd, sizeof(szCwd)), nullptr);
  ASSERT_EQ(chdir(sDir.c_str()), 0);
  testing::internal::CaptureStderr();
  wxBitmap None;
  EXPECT_FALSE(LoadImageFile(None, AString("Front Door Contact"), true));
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(chdir(szCwd), 0);
  ASSERT_EQ(RecordedImageFailures().size(), 1u);
  EXPECT_EQ(RecordedImageFailures()[0].sText,
            "Failed to load image 'Front Door Contact'\nFolders searched:\n" + sDir +
                "/Device Images\n" + sDir + "/quoted\n/nowhere/mine");
}

TEST_F(ImageStoreTest, DeviceImageFallbacks) {
  ASSERT_TRUE(DeviceTypeTable::Load(AString("0x20 DC Door Contact\n0x05 XX Odd Box\n")));
  WriteUserImages();
  const std::string sDevices = Folder("devices");
  WritePng(sDevices, "Door Contact", 20, 4, Rgb{100, 100, 100});
  WritePng(sDevices, "Odd Box", 5, 4, Rgb{100, 100, 100});
  ASSERT_TRUE(LoadAllImages());
  // The width of the answer tells whose image it is: 8 is "Unknown", type 255's base.
  struct Case {
    uint32_t nType, nVariant;
    int nWidth;
  } const aCases[] = {
      {0x20, DeviceImagePlain, 20},       {0x20, DeviceImageFault, 20},
      {0x25, DeviceImageFault, 20},                                            // family 0x20
      {0x2F, DeviceImagePlain, 20},       {0x25, DeviceImageActivePicture, 8}, // none
      {0x05, DeviceImagePlain, 5},        {0x06, DeviceImagePlain, 8},         // no family below 16
      {0x31, DeviceImageTamper, 8},       {0xFF, DeviceImagePlain, 8},
      {0xFF, DeviceImageFault, 8}, // type 255 has only its base image
      {0x20, DeviceImageVariantCount, 8}, {256, DeviceImagePlain, 8},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.nType << " variant " << c.nVariant);
    EXPECT_EQ(GetDeviceImage(c.nType, c.nVariant)->GetWidth(), c.nWidth);
  }
  EXPECT_EQ(GetDeviceImage(0xFF, DeviceImageFault), GetDeviceImage(0xFF, DeviceImagePlain));

  // Without the type 255 image there is only the shared empty bitmap.
  ResetImageStore();
  ASSERT_NE(GetDeviceImage(0x20, DeviceImagePlain), nullptr);
  EXPECT_FALSE(GetDeviceImage(0x20, DeviceImagePlain)->IsOk());
  EXPECT_EQ(GetDeviceImage(0x20, DeviceImagePlain), &GetImage(HiddenImage));
}

TEST_F(ImageStoreTest, HasActiveImageFallsBackToTheFamily) {
  ASSERT_TRUE(DeviceTypeTable::Load(AString("0x20 DC Door Contact\n0x21 WC Window Contact\n")));
  WriteUserImages();
  const std::string sDevices = Folder("devices");
  WritePng(sDevices, "Door Contact", 20, 4, Rgb{100, 100, 100});
  WritePng(sDevices, "Door Contact Active", 22, 4, Rgb{100, 100, 100});
  WritePng(sDevices, "Window Contact", 21, 4, Rgb{100, 100, 100});
  ASSERT_TRUE(LoadAllImages());
  EXPECT_TRUE(HasActiveImage(0x20));
  EXPECT_FALSE(HasActiveImage(0x21)); // has its own base image: no family look-up
  EXPECT_TRUE(HasActiveImage(0x2A));  // no image of its own: family 0x20
  EXPECT_FALSE(HasActiveImage(0xFF));
}

TEST_F(ImageStoreTest, TintsChangeOnlyTheirKeyedPixels) {
  struct Case {
    const char* pszName;
    bool bGreenKeyed;
    Rgb In;
    const char* pszColour;
    Rgb Want;
  } const aCases[] = {
      {"grey takes the colour", false, {100, 100, 100}, "#ff0000", {100, 0, 0}},
      {"grey scales each part", false, {200, 200, 200}, "#7ac142", {95, 151, 51}},
      {"near-grey stays", false, {100, 101, 100}, "#ff0000", {100, 101, 100}},
      {"black stays", false, {0, 0, 0}, "#ff0000", {0, 0, 0}},
      {"green takes the colour", true, {10, 200, 30}, "#0000ff", {0, 0, 200}},
      {"green not above red stays", true, {200, 200, 30}, "#0000ff", {200, 200, 30}},
      {"green not above blue stays", true, {10, 200, 200}, "#0000ff", {10, 200, 200}},
      {"grey is not green-keyed", true, {100, 100, 100}, "#0000ff", {100, 100, 100}},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    wxImage Image(2, 1);
    Image.SetRGB(wxRect(0, 0, 2, 1), c.In.r, c.In.g, c.In.b);
    Image.InitAlpha();
    Image.SetAlpha(1, 0, 77);
    const wxBitmap Source(Image);
    wxBitmap Target;
    if (c.bGreenKeyed)
      TintImageGreenKeyed(Target, Source, wxColour(c.pszColour));
    else
      TintImageGrey(Target, Source, wxColour(c.pszColour));
    ASSERT_TRUE(Target.IsOk());
    const wxImage Out = Target.ConvertToImage();
    EXPECT_EQ((Rgb{Out.GetRed(0, 0), Out.GetGreen(0, 0), Out.GetBlue(0, 0)}), c.Want);
    ASSERT_TRUE(Out.HasAlpha());
    EXPECT_EQ(Out.GetAlpha(1, 0), 77);
    // The source is not changed.
    EXPECT_EQ(PixelOf(Source, 0, 0), c.In);
  }
  // Nothing to tint, or no colour: an empty result and a plain copy, without a toolkit check.
  wxBitmap Target;
  TintImageGrey(Target, wxBitmap(), wxColour(255, 0, 0));
  EXPECT_FALSE(Target.IsOk());
  wxImage Grey(1, 1);
  Grey.SetRGB(0, 0, 100, 100, 100);
  TintImageGrey(Target, wxBitmap(Grey), wxColour());
  EXPECT_EQ(PixelOf(Target, 0, 0), (Rgb{100, 100, 100}));
}

TEST_F(ImageStoreTest, DeviceVariantsTakeTheStateColours) {
  Setting("devicefaultcolour", "#0000ff");
  Setting("devicetampercolour", "not a colour");
  WriteCompleteSet();
  testing::internal::CaptureStderr();
  ASSERT_TRUE(LoadAllImages());
  const std::string sErrors = testing::internal::GetCapturedStderr();
  struct Case {
    uint32_t nVariant;
    Rgb Want;
  } const aCases[] = {
      {DeviceImagePlain, {100, 100, 100}},  {DeviceImageUpdating, {47, 75, 25}}, // #7ac142
      {DeviceImageActive, {100, 0, 0}},                                          // #ff0000
      {DeviceImageFault, {0, 0, 100}},                                           // the setting
      {DeviceImageTamper, {90, 62, 10}},    // the default #e69f1c: the setting is no colour
      {DeviceImagePollError, {0, 64, 100}}, // #00a5ff
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.nVariant);
    EXPECT_EQ(PixelOf(*GetDeviceImage(0x40, c.nVariant), 0, 0), c.Want);
  }
  EXPECT_NE(sErrors.find("devicetampercolour"), std::string::npos) << sErrors;
}

TEST_F(ImageStoreTest, ColourOverlaySetsAreMadeOncePerText) {
  WriteCompleteSet();
  ASSERT_TRUE(LoadAllImages());
  ColourOverlaySet* pBlue = GetColourOverlaySet(AString("#0000ff"));
  ASSERT_NE(pBlue, nullptr);
  EXPECT_EQ(GetColourOverlaySet(AString("#0000ff")), pBlue);
  EXPECT_NE(GetColourOverlaySet(AString("#ff0000")), pBlue);
  EXPECT_EQ(pBlue->colour, wxColour(0, 0, 255));
  for (const wxBitmap* pBitmap : {&pBlue->box, &pBlue->boxWithEdge, &pBlue->led})
    EXPECT_EQ(PixelOf(*pBitmap, 0, 0), (Rgb{0, 0, 200}));
  EXPECT_EQ(GetColourOverlaySet(AString("#12345")), nullptr);
  EXPECT_EQ(GetColourOverlaySet(AString("")), nullptr);
}

// The example line in the header of the shipped user-devices.txt works as written: the
// renamed type finds the picture shipped under its new description.
TEST_F(ImageStoreTest, TheUserDevicesExampleWorksAsWritten) {
  const std::string sData = QM_SHIPPED_DATA_DIR;
  std::ifstream In(sData + "/user-devices.txt");
  std::string sLine, sExample;
  while (std::getline(In, sLine))
    if (sLine.rfind("#   0x", 0) == 0)
      sExample = sLine.substr(4);
  ASSERT_FALSE(sExample.empty());
  const std::string sUser = sDir + "/user-devices.txt";
  std::ofstream(sUser) << sExample << "\n";
  ASSERT_TRUE(DeviceTypeTable::LoadFiles(AString((sData + "/devices.txt;" + sUser).c_str())));
  const DeviceTypeEntry& Renamed = DeviceTypeTable::Get(0x20);
  ASSERT_STREQ(Renamed.description.pText, "Front Door Contact");

  Setting("icondir", nullptr);
  Setting("deviceoverlayfile", nullptr);
  std::string sErrors;
  EXPECT_TRUE(LoadAllImagesIn(sData, sErrors)) << sErrors;
  EXPECT_TRUE(RecordedImageFailures().empty());
  EXPECT_NE(GetDeviceImage(0x20, DeviceImagePlain),
            GetDeviceImage(DeviceTypeTable::UnlearntType, DeviceImagePlain));
}

// Everything the program ships loads, with the folder names and file names it uses by default.
TEST_F(ImageStoreTest, ShippedImagesAndOverlaysAllLoad) {
  const std::string sData = QM_SHIPPED_DATA_DIR;
  Setting("icondir", nullptr);
  Setting("deviceoverlayfile", nullptr);
  ASSERT_TRUE(DeviceTypeTable::LoadFiles(
      AString((sData + "/devices.txt;" + sData + "/user-devices.txt").c_str())));
  std::string sErrors;
  EXPECT_TRUE(LoadAllImagesIn(sData, sErrors));
  EXPECT_TRUE(RecordedImageFailures().empty());
  for (const char* pszBad : {"Failed", "not valid", "ignored", "Unrecognized", "not a readable"})
    EXPECT_EQ(sErrors.find(pszBad), std::string::npos) << sErrors;
  for (uint32_t i = 0; i < ImageCount; i++) {
    SCOPED_TRACE(ImageNames[i]);
    EXPECT_TRUE(GetImage(i).IsOk());
  }
  // Every defined type has a picture of its own.
  const wxBitmap* pDefault = GetDeviceImage(DeviceTypeTable::UnlearntType, DeviceImagePlain);
  ASSERT_TRUE(pDefault->IsOk());
  for (uint32_t nType = 0; nType < DeviceTypeTable::UnlearntType; nType++) {
    if (!DeviceTypeTable::Get(static_cast<uint8_t>(nType)).bDefined)
      continue;
    SCOPED_TRACE(DeviceTypeTable::Get(static_cast<uint8_t>(nType)).description.pText);
    EXPECT_NE(GetDeviceImage(nType, DeviceImagePlain), pDefault);
    EXPECT_TRUE(GetDeviceImage(nType, DeviceImageFault)->IsOk());
  }
  // The whole load gives every picture exactly as loading it alone does, and the state
  // variants exactly as tinting the loaded picture does.
  const auto ExpectSamePixels = [](const wxBitmap& Got, const wxBitmap& Want) {
    const wxImage a = Got.ConvertToImage(), b = Want.ConvertToImage();
    ASSERT_EQ(a.GetSize(), b.GetSize());
    const size_t nPixels = static_cast<size_t>(b.GetWidth()) * b.GetHeight();
    EXPECT_EQ(memcmp(a.GetData(), b.GetData(), 3 * nPixels), 0);
    ASSERT_EQ(a.HasAlpha(), b.HasAlpha());
    if (b.HasAlpha()) {
      EXPECT_EQ(memcmp(a.GetAlpha(), b.GetAlpha(), nPixels), 0);
    }
  };
  char szCwd[4096];
  ASSERT_NE(getcwd(szCwd, sizeof(szCwd)), nullptr);
  ASSERT_EQ(chdir(sData.c_str()), 0);
  for (uint32_t i = 0; i < ImageCount; i++) {
    SCOPED_TRACE(ImageNames[i]);
    wxBitmap Alone;
    ASSERT_TRUE(LoadImageFile(Alone, AString(ImageNames[i]), false));
    ExpectSamePixels(GetImage(i), Alone);
  }
  ASSERT_EQ(chdir(szCwd), 0);
  const char* const apszTints[] = {"#7ac142", "#ff0000", "#ffe703", "#e69f1c", "#00a5ff"};
  for (uint32_t nType = 0; nType < DeviceTypeTable::UnlearntType; nType++) {
    if (!DeviceTypeTable::Get(static_cast<uint8_t>(nType)).bDefined)
      continue;
    SCOPED_TRACE(DeviceTypeTable::Get(static_cast<uint8_t>(nType)).description.pText);
    for (uint32_t v = 0; v < 5; v++) {
      wxBitmap Want;
      TintImageGrey(Want, *GetDeviceImage(nType, DeviceImagePlain), wxColour(apszTints[v]));
      ExpectSamePixels(*GetDeviceImage(nType, DeviceImageUpdating + v), Want);
    }
  }
  // The shipped rules are in force: an open door contact shows its open picture.
  EXPECT_NE(FindDeviceImageOverlay(0x20, 0x01, 0x00, 0), nullptr);
  EXPECT_EQ(FindDeviceImageOverlay(0x20, 0x00, 0x00, 0), nullptr);
  EXPECT_NE(FindColourOverlay(0x40, 0x01, 0x00), nullptr);
}

} // namespace
