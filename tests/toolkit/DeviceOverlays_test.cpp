#include "toolkit/DeviceOverlays.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/toolkit/ImageStoreTestSupport.h"
#include "toolkit/ImageStore.h"

namespace {

// The scratch image set plus overlay pictures whose widths tell them apart, and a rule file.
class DeviceOverlaysTest : public ImageFolderTest {
protected:
  void SetUp() override {
    ImageFolderTest::SetUp();
    WriteCompleteSet();
    const std::string sUi = Folder("ui");
    WritePng(sUi, "Open", 3, 2, Rgb{1, 2, 3});
    WritePng(sUi, "Second", 5, 2, Rgb{1, 2, 3});
    WritePng(sUi, "Third", 6, 2, Rgb{1, 2, 3});
    WritePng(sUi, "Fourth", 7, 2, Rgb{1, 2, 3});
    WritePng(sUi, "Fifth", 9, 2, Rgb{1, 2, 3});
    WritePng(sUi, "LED's Pic", 11, 2, Rgb{1, 2, 3});
    sRules = sDir + "/device-overlays.txt";
  }

  // Writes the rule file and loads everything; the diagnostics go to sErrors.
  bool Load(const std::string& sText) {
    WriteText(sRules, sText);
    testing::internal::CaptureStderr();
    const bool bResult = LoadAllImages();
    sErrors = testing::internal::GetCapturedStderr();
    return bResult;
  }

  static int Width(const wxBitmap* pBitmap) { return pBitmap != nullptr ? pBitmap->GetWidth() : 0; }

  std::string sRules;
  std::string sErrors;
};

TEST_F(DeviceOverlaysTest, KindWords) {
  struct Case {
    const char* pszKind;
    uint8_t nColourFlag, nKind;
  } const aCases[] = {
      {"device", 0, 0},   {"DEVICE", 0, 0}, {"led1back", 0, 1}, {"LED2Back", 0, 2},
      {"led3back", 0, 3}, {"led1", 0, 4},   {"Led2", 0, 5},     {"led3", 0, 6},
      {"#FF0000", 1, 0},  {"lamp", 0, 0},   {"led", 0, 0},      {"led0back", 0, 0},
  };
  std::string sText;
  for (const Case& c : aCases)
    sText += std::string("0x20 0 0 0 0 ") + c.pszKind + " Open\n";
  ASSERT_TRUE(Load(sText));
  for (uint32_t i = 0; i < sizeof(aCases) / sizeof(aCases[0]); i++) {
    const Case& c = aCases[i];
    SCOPED_TRACE(c.pszKind);
    const DeviceOverlayRule* pRule = GetDeviceOverlayRule(0x20, i);
    ASSERT_NE(pRule, nullptr);
    EXPECT_EQ(pRule->nColourFlag, c.nColourFlag);
    EXPECT_EQ(pRule->nKind, c.nKind);
  }
  // An unknown kind word becomes a device-image rule, with a word about it naming the line.
  EXPECT_NE(sErrors.find(sRules + ":10: Unrecognized overlay image type 'lamp' filename 'Open'"),
            std::string::npos)
      << sErrors;
}

TEST_F(DeviceOverlaysTest, FirstMatchInFileOrderWins) {
  ASSERT_TRUE(Load("0x20 0x03 0x01 0x00 0x00 device Open\n"
                   "0x20 0x01 0x01 0x00 0x00 device Second\n"
                   "0x20 0x00 0x00 0x80 0x80 device Third\n"
                   "0x20 0x00 0x00 0x00 0x00 device Fourth\n"
                   "0x20 0x00 0x00 0x00 0x00 device Fifth\n"));
  struct Case {
    uint32_t nType;
    uint8_t nData, nStatus, nColourFlag;
    int nWidth; // 0: no rule
  } const aCases[] = {
      {0x20, 0x01, 0x00, 0, 3}, // low data bits 01
      {0x20, 0xF5, 0x7F, 0, 3}, // bits outside the masks do not count
      {0x20, 0x03, 0x00, 0, 5}, // the first rule does not match, the second does
      {0x20, 0x00, 0x80, 0, 6}, // status rule
      {0x20, 0x00, 0x00, 0, 7}, // the catch-all hides the rule after it
      {0x20, 0x01, 0x00, 1, 0}, // no colour rules
      {0x21, 0x01, 0x00, 0, 0}, // a type without rules
      {300, 0x01, 0x00, 0, 0},  // outside the type range
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.nType << " " << int(c.nData) << " "
                                    << int(c.nStatus) << " flag " << int(c.nColourFlag));
    EXPECT_EQ(Width(FindDeviceImageOverlay(c.nType, c.nData, c.nStatus, c.nColourFlag)), c.nWidth);
  }
  // Device-image rules are no LED rules.
  EXPECT_EQ(FindLedOverlay(0, 0x20, 0x01, 0x00, 0), nullptr);
}

TEST_F(DeviceOverlaysTest, ColourRulesShareOneSetPerColour) {
  ASSERT_TRUE(Load("0x40 0x01 0x01 0x00 0x00 #0000FF\n"
                   "0x40 0x02 0x02 0x00 0x00 #0000ff\n"
                   "0x21 0x00 0x00 0x00 0x00 #0000ff\n"
                   "0x40 0x04 0x04 0x00 0x00 #ff0000\n"));
  ColourOverlaySet* pBlue = FindColourOverlay(0x40, 0x01, 0x00);
  ASSERT_NE(pBlue, nullptr);
  EXPECT_EQ(FindColourOverlay(0x40, 0x02, 0x00), pBlue); // capitals or not, one set
  EXPECT_EQ(FindColourOverlay(0x21, 0x00, 0x00), pBlue);
  EXPECT_EQ(GetColourOverlaySet(AString("#0000ff")), pBlue);
  EXPECT_NE(FindColourOverlay(0x40, 0x04, 0x00), pBlue);
  EXPECT_EQ(FindColourOverlay(0x40, 0x00, 0x00), nullptr);
  EXPECT_EQ(PixelOf(pBlue->box, 0, 0), (Rgb{0, 0, 200}));
  // The rule's own picture is the type's device picture with its greys tinted.
  const wxBitmap* pTinted = FindDeviceImageOverlay(0x40, 0x01, 0x00, 1);
  ASSERT_NE(pTinted, nullptr);
  EXPECT_EQ(pTinted->GetWidth(), 40);
  EXPECT_EQ(PixelOf(*pTinted, 0, 0), (Rgb{0, 0, 100}));
  EXPECT_EQ(FindDeviceImageOverlay(0x40, 0x01, 0x00, 0), nullptr);
}

// A file of more rules than any panel needs is read up to the bound, with one message naming
// the line where it stops: each rule holds a picture, and the rules are searched at every
// paint.
TEST_F(DeviceOverlaysTest, RulesPastTheBoundAreLeftOut) {
  std::string sText = "; many rules\n";
  for (uint32_t n = 0; n < MaxDeviceOverlayRules + 200; n++)
    sText += "0x20 0xff " + std::to_string(n % 256) + " 0 0 device Open\n";
  ASSERT_TRUE(Load(sText));
  EXPECT_NE(GetDeviceOverlayRule(0x20, MaxDeviceOverlayRules - 1), nullptr);
  EXPECT_EQ(GetDeviceOverlayRule(0x20, MaxDeviceOverlayRules), nullptr);
  EXPECT_NE(sErrors.find(sRules + ":1002: more than 1000 overlay rules; the rest of the file is "
                                  "ignored"),
            std::string::npos)
      << sErrors.substr(sErrors.size() > 400 ? sErrors.size() - 400 : 0);
}

TEST_F(DeviceOverlaysTest, LedRules) {
  ASSERT_TRUE(Load("0x21 3 1 0 0 led1back LED's Pic\n"
                   "0x21 0 0 0 0 led3 Second\n"
                   "0x21 0 0 0 0 led2back \"Third\"\n"));
  struct Case {
    bool bBack;
    uint32_t nLed;
    uint8_t nData;
    int nWidth;
  } const aCases[] = {
      {true, 0, 0x01, 11}, {true, 0, 0x03, 0}, {false, 0, 0x01, 0}, {true, 1, 0x01, 6},
      {false, 2, 0x00, 5}, {true, 2, 0x00, 0}, {false, 3, 0x00, 0}, {true, 3, 0x01, 0},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message()
                 << (c.bBack ? "back " : "front ") << c.nLed << " data " << int(c.nData));
    const wxBitmap* pFound = c.bBack ? FindLedBackOverlay(c.nLed, 0x21, c.nData, 0x00, 0)
                                     : FindLedOverlay(c.nLed, 0x21, c.nData, 0x00, 0);
    EXPECT_EQ(Width(pFound), c.nWidth);
  }
}

TEST_F(DeviceOverlaysTest, CommentsAndBlankLines) {
  ASSERT_TRUE(Load("# a comment\n"
                   "   # an indented comment\n"
                   "\t; another\n"
                   "\n"
                   "   \n"
                   "  0x20   1  1  0  0   device   Open  \r\n"));
  EXPECT_EQ(Width(FindDeviceImageOverlay(0x20, 1, 0, 0)), 3);
  EXPECT_EQ(GetDeviceOverlayRule(0x20, 1), nullptr);
  EXPECT_EQ(sErrors.find(sRules + ":"), std::string::npos) << sErrors;
}

// A line that cannot be read is skipped with one word naming the file and line; nothing else
// is lost and the load goes on.
TEST_F(DeviceOverlaysTest, MalformedLinesAreSkipped) {
  struct Case {
    const char* pszLine;
    const char* pszDiagnostic;
  } const aCases[] = {
      {"0x20 1 1 0", "an overlay rule needs a type, four mask bytes and a kind"},
      {"0x20 1 1 0 0", "an overlay rule needs a type, four mask bytes and a kind"},
      {"0x20 1 x 0 0 device Open", "'x' is not a number"},
      {"0x20 1 1z 0 0 device Open", "'1z' is not a number"},
      {"300 0 0 0 0 device Open", "Device type 12c is not valid!"},
      {"0x30 0 0 0 0 device Open", "Device type 30 is not valid!"},
      {"0x20 0 0 0 0 #12345", "'#12345' is not a colour"},
      {"0x20 0 0 0 0 device", "the rule names no image"},
      {"0x20 0 0 0 0 led4back Open", "'led4back' names no LED of 1 to 3"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszLine);
    ResetImageStore();
    ASSERT_TRUE(Load(std::string("0x21 0 0 0 0 device Open\n") + c.pszLine +
                     "\n0x21 0 0 0 0 device Second\n"));
    EXPECT_NE(sErrors.find(sRules + ":2: " + c.pszDiagnostic), std::string::npos) << sErrors;
    EXPECT_EQ(GetDeviceOverlayRule(0x20, 0), nullptr);
    EXPECT_EQ(Width(&GetDeviceOverlayRule(0x21, 0)->bitmap), 3);
    ASSERT_NE(GetDeviceOverlayRule(0x21, 1), nullptr);
    EXPECT_EQ(Width(&GetDeviceOverlayRule(0x21, 1)->bitmap), 5);
    EXPECT_TRUE(RecordedImageFailures().empty());
  }
}

TEST_F(DeviceOverlaysTest, MissingRuleImageFailsTheLoad) {
  EXPECT_FALSE(Load("0x21 0 0 0 0 device Open\n"
                    "0x20 0 0 0 0 device Nowhere\n"
                    "0x40 0 0 0 0 device Second\n"));
  ASSERT_EQ(RecordedImageFailures().size(), 1u);
  EXPECT_EQ(RecordedImageFailures()[0].sText, FailureText("Nowhere"));
  EXPECT_NE(sErrors.find(sRules + ":2: Failed to load image 'Nowhere'"), std::string::npos)
      << sErrors;
  EXPECT_EQ(GetDeviceOverlayRule(0x20, 0), nullptr);
  EXPECT_NE(GetDeviceOverlayRule(0x21, 0), nullptr);
  EXPECT_NE(GetDeviceOverlayRule(0x40, 0), nullptr);
}

TEST_F(DeviceOverlaysTest, MissingRuleFileIsNoFailure) {
  testing::internal::CaptureStderr();
  EXPECT_TRUE(LoadAllImages());
  sErrors = testing::internal::GetCapturedStderr();
  EXPECT_NE(sErrors.find("Failed to open '" + sRules + "' for reading"), std::string::npos)
      << sErrors;
  EXPECT_EQ(FindDeviceImageOverlay(0x20, 0, 0, 0), nullptr);
  EXPECT_TRUE(RecordedImageFailures().empty());
}

} // namespace
