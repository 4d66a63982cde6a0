/*
 * Checks how one-line device descriptions become entries of a table indexed by an 8-bit type, and
 * how the small text and bit helpers behave. The table tests feed text through the line, text or
 * file loaders and then read the entry back. The table is shared static state, so the fixture
 * resets it first and one loop resets it again for each case. Most tests are lists of cases run by
 * a single loop, with a trace naming the case that failed. The helper tests pass arguments
 * straight in and need no reset.
 */
#include "comms/DeviceTypeTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/comms/CommsTestSupport.h"

namespace {

using testing::HasSubstr;

class DeviceTypeTableTest : public testing::Test {
protected:
  // Every test starts from the reset table (and the fallback descriptions).
  void SetUp() override { DeviceTypeTable::Load(AString()); }
  static const DeviceTypeEntry& E(uint8_t nType) { return DeviceTypeTable::Get(nType); }
  // Leaves out the file name and line number, which the malformed-line test passes itself to check
  // the prefix of the message.
  static bool Parse(const char* pszLine) { return DeviceTypeTable::ParseLine(AString(pszLine)); }
};

TEST_F(DeviceTypeTableTest, LinesOfOneType) {
  struct Case {
    const char* pszLine;
    uint8_t nType;
    const char* pszName0;
    const char* pszName3;
    const char* pszDescription;
    // The sum of the base line and one line for each labelled item. A full line with one data item
    // gives 1 + 1 + 4 + 2 = 8; type 5 has no base line and gives 0 + 4 + 2 = 6.
    uint32_t nLines;
    // Counts are of items, masks are of the bits that labelled items cover. The default status
    // list has 5 items but the mask 0x1B, bits 0, 1, 3 and 4, because its third item has an empty
    // label and only holds its place.
    uint32_t nData, nDataMask, nStatus, nStatusMask, nMode, nModeMask;
    // In half minutes: the text 2.5 is stored as 5, and the default 40 stands for 20 minutes.
    uint32_t nPoll;
  } const aCases[] = {
      // Lists left out are the defaults: 1 + 4 status labels + 2 mode labels.
      {"0x10 PIR", 0x10, "PIR", "???", "", 7, 0, 0, 5, 0x1B, 3, 0x0B, 40},
      // Keyfobs have 7 base lines and no default mode items.
      {"0x70 KF", 0x70, "KF", "???", "", 11, 0, 0, 5, 0x1B, 0, 0, 40},
      // Types below 16 have no base line.
      {"5 X", 0x05, "X", "???", "", 6, 0, 0, 5, 0x1B, 3, 0x0B, 40},
      {"0x10 a,b,c,d,e (Alarm:A) (<default>) (<default>) (2.5) Hall PIR", 0x10, "a", "d",
       "Hall PIR", 8, 1, 0x01, 5, 0x1B, 3, 0x0B, 5},
      // 200 minutes are 400 half minutes: only the low byte is kept.
      {"0x10 a () () () (200)", 0x10, "a", "???", "", 1, 0, 0, 0, 0, 0, 0, 144},
      // A poll part of a comment alone means the default poll time.
      {"0x10 a () () () ([none]) Name", 0x10, "a", "???", "Name", 1, 0, 0, 0, 0, 0, 0, 40},
      // An empty status part is no items; the mode part left out is the default.
      {"0x10 a (Alarm:A) ()", 0x10, "a", "???", "", 4, 1, 0x01, 0, 0, 3, 0x0B, 40},
      // Nine items: the ninth is ignored.
      {"0x22 a (1,2,3,4,5,6,7,8,9) ()", 0x22, "a", "???", "", 11, 8, 0xFF, 0, 0, 3, 0x0B, 40},
      // Parentheses in front of the parts are taken as the data part.
      {"0x10 a Hall (PIR) detector", 0x10, "a", "???", "Hall  detector", 8, 1, 0x01, 5, 0x1B, 3,
       0x0B, 40},
      {"0x10 a () () () () \"Quoted Name\"", 0x10, "a", "???", "Quoted Name", 1, 0, 0, 0, 0, 0, 0,
       40},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszLine);
    DeviceTypeTable::Load(AString());
    ASSERT_TRUE(Parse(c.pszLine));
    const DeviceTypeEntry& Entry = E(c.nType);
    EXPECT_TRUE(Entry.bDefined);
    EXPECT_EQ(Entry.names[0], c.pszName0);
    EXPECT_EQ(Entry.names[3], c.pszName3);
    EXPECT_EQ(Entry.description, c.pszDescription);
    EXPECT_EQ(Entry.nLines, c.nLines);
    EXPECT_EQ(Entry.dataItems.nCount, c.nData);
    EXPECT_EQ(Entry.dataItems.nMask, c.nDataMask);
    EXPECT_EQ(Entry.statusItems.nCount, c.nStatus);
    EXPECT_EQ(Entry.statusItems.nMask, c.nStatusMask);
    EXPECT_EQ(Entry.modeItems.nCount, c.nMode);
    EXPECT_EQ(Entry.modeItems.nMask, c.nModeMask);
    EXPECT_EQ(Entry.nPollTime, c.nPoll);
  }
}

// A device line of 400 KB whose poll part is mostly comments is read in time linear in its
// length: taking the comments out one at a time would cost the square of it.
TEST_F(DeviceTypeTableTest, AVeryLongLineIsReadInOnePass) {
  std::string sComments;
  for (int n = 0; n < 50000; n++)
    sComments += "[c] ";
  // 50000 comments of 4 characters stand on each side of the number, so the value is found only if
  // comments both before and after it are dropped. The text 2.5 then gives 5 as usual.
  const std::string sLine = "0x10 a () () () (" + sComments + "2.5 " + sComments + ") Name";
  // Catches anything printed about the huge line and drops it, to keep it out of the test output.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Parse(sLine.c_str()));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(E(0x10).nPollTime, 5);
  EXPECT_EQ(E(0x10).description, "Name");
}

TEST_F(DeviceTypeTableTest, ItemFieldsAndCodes) {
  // Bit positions run on from item to item by width, except after an equality test. Level tests
  // bits 1-2 and leaves the position at 1, Count takes 3 bits from there and moves it to 4, Wide
  // moves it by 8 to 12, and the four items left sit at 12, 13, 14 and 15.
  ASSERT_TRUE(Parse("0x10 a (Alarm:A, Level;Lo;Hi{2:1}, Count #{3/5}, Wide{12}, Zero{0}, "
                    "a<comma>b:ZZ, [spare], Last:I9)"));
  const ItemList& Data = E(0x10).dataItems;
  struct Want {
    // The high four bits are the width and the low four the first bit: 0x31 is 3 bits from bit 1.
    uint8_t nBitField;
    // The flag 0x1000 marks a test for equality, so {2:1} is stored as 0x1001 while {3/5} is a
    // plain 5. An item without braces gets 1; braces holding a width alone give 0.
    uint16_t nValue;
    uint8_t nCode;
    const char* pszLabel;
  } const aWant[] = {
      {0x10, 1, DataCodeA, "Alarm"},               // one bit, on when set
      {0x21, 0x1001, DataCodeNone, "Level;Lo;Hi"}, // equality, the position stays at 1
      {0x31, 5, DataCodeNone, "Count %u"},         // at least 5; "#" shows the value
      {0x84, 0, DataCodeNone, "Wide"},             // widths above 8 count as 8
      {0x1C, 0, DataCodeNone, "Zero"},             // width 0 counts as 1
      {0x1D, 1, DataCodeNone, "a,b"},              // a code name not in the table is "none"
      {0x00, 0, DataCodeNone, ""},                 // a placeholder keeps its bit but is empty
      {0x1F, 1, 10, "Last"},                       // positions past the byte stay in 4 bits
  };
  EXPECT_EQ(Data.nCount, 8u);
  EXPECT_EQ(Data.nMask, 0xFFu);
  for (uint32_t n = 0; n < 8; n++) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Data.items[n].nBitField, aWant[n].nBitField);
    EXPECT_EQ(Data.items[n].nValue, aWant[n].nValue);
    EXPECT_EQ(Data.items[n].nCode, aWant[n].nCode);
    EXPECT_EQ(Data.items[n].label, aWant[n].pszLabel);
  }
  EXPECT_EQ(E(0x10).dataCodes[DataCodeA], 0x01);
  // Code flags have one bit for each item by its place in the list, not by its bit in the data
  // byte: Last is the eighth item, hence 0x80.
  EXPECT_EQ(E(0x10).dataCodes[10], 0x80);

  // The default lists and their code flags.
  const DeviceTypeEntry& Entry = E(0x10);
  EXPECT_EQ(Entry.statusCodes[StatusCodeT], 0x03);
  EXPECT_EQ(Entry.statusCodes[StatusCodeDF], 0x08);
  EXPECT_EQ(Entry.statusCodes[StatusCodePF], 0x10);
  EXPECT_EQ(Entry.statusItems.items[2].label, "");
  EXPECT_EQ(Entry.modeCodes[ModeCodeM], 0x01);
  // The third mode item, flagged 0x04 by its place, although the bit it reads is bit 3.
  EXPECT_EQ(Entry.modeCodes[ModeCodeW], 0x04);
  EXPECT_EQ(Entry.modeItems.items[0].nBitField, 0x20);
  EXPECT_EQ(Entry.modeItems.items[0].label, "Unknown;Asleep;Awake;Auto Mode");
  EXPECT_EQ(Entry.modeItems.items[2].nBitField, 0x13);
}

TEST_F(DeviceTypeTableTest, SecondLineReplacesTheFirst) {
  ASSERT_TRUE(Parse("0x20 a,b,c (Open:A) (Tamper:T) () (10) First"));
  ASSERT_TRUE(Parse("0x20 x (Input:I1, Open:A) (Fault:DF) (Siren:I1) Second"));
  const DeviceTypeEntry& Entry = E(0x20);
  EXPECT_EQ(Entry.names[0], "x");
  EXPECT_EQ(Entry.names[1], "b"); // not given again: kept
  EXPECT_EQ(Entry.description, "Second");
  // The first line's 10 minutes, stored as 20, do not survive: a line without a poll part sets the
  // default again.
  EXPECT_EQ(Entry.nPollTime, 40);
  EXPECT_EQ(Entry.dataItems.items[0].label, "Input");
  EXPECT_EQ(Entry.modeItems.nCount, 1u);
  // The code flags of both lines remain.
  EXPECT_EQ(Entry.dataCodes[DataCodeA], 0x03);
  // Left from the first line's Tamper item, though that item is no longer in the list.
  EXPECT_EQ(Entry.statusCodes[StatusCodeT], 0x01);
  EXPECT_EQ(Entry.statusCodes[StatusCodeDF], 0x01);
}

TEST_F(DeviceTypeTableTest, ResetAndFallbackDescriptions) {
  ASSERT_TRUE(Parse("0x1E a () () () Mine"));
  // Comments and blank lines count as a successful load, and loading still clears the type defined
  // just above.
  ASSERT_TRUE(DeviceTypeTable::Load(AString("# nothing\n\n;comment\n")));
  struct Case {
    uint8_t nType;
    bool bDefined;
    const char* pszDescription;
  } const aCases[] = {
      {0xFF, true, "Unknown"},
      {0x1F, false, "Unknown"},
      {0x1E, false, "Unknown PIR"},
      {0x10, false, "Unknown PIR"},
      {0x2E, false, "Unknown Magnetic Contact"},
      {0x3E, false, "Unknown Shock"},
      {0x7E, false, "Unknown Keyfob"},
      {0x7F, false, "Unknown"},
      {0x00, false, "Unknown"},
  };
  for (const Case& c : aCases) {
    // A uint8_t would be streamed as a character, so it is widened to show as a number.
    SCOPED_TRACE(int(c.nType));
    EXPECT_EQ(E(c.nType).bDefined != 0, c.bDefined);
    EXPECT_EQ(E(c.nType).description, c.pszDescription);
    EXPECT_EQ(E(c.nType).names[0], "???");
    EXPECT_EQ(E(c.nType).nPollTime, 40);
  }
}

TEST_F(DeviceTypeTableTest, MalformedLinesAreRefusedAlone) {
  // Twenty nested pairs are balanced, yet the line is refused as a bracket error because it nests
  // too deeply.
  std::string Deep = "0x10 a ";
  Deep += std::string(20, '(') + "x" + std::string(20, ')');
  struct Case {
    std::string Line;
    const char* pszDiagnostic;
  } const aCases[] = {
      {"256 a (Alarm:A)", "Illegal device type 100 in for '(Alarm:A)' in '256 a (Alarm:A)'"},
      {"-1 a", "Illegal device type"},
      {"door a (Alarm:A)", "'door' is not a number"},
      {"0x1q a", "'0x1q' is not a number"},
      {"0x10 a (Alarm:A", "brackets"},
      {"0x10 a (Alarm:A) (Tamper {1)", "brackets"},
      {Deep, "brackets"},
  };
  // No reset is needed between cases, since a refused line must leave the table as it was.
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.Line);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(DeviceTypeTable::ParseLine(AString(c.Line.c_str()), "devices.txt", 12));
    const std::string Diagnostics = testing::internal::GetCapturedStderr();
    EXPECT_THAT(Diagnostics, HasSubstr("'devices.txt' line 12: "));
    EXPECT_THAT(Diagnostics, HasSubstr(c.pszDiagnostic));
    EXPECT_EQ(std::count(Diagnostics.begin(), Diagnostics.end(), '\n'), 1);
    EXPECT_FALSE(E(0x10).bDefined);
    // 256 cut down to 8 bits would be 0, so this shows that the range is checked before the number
    // is narrowed.
    EXPECT_EQ(E(0x00).names[0], "???");
  }
}

TEST_F(DeviceTypeTableTest, LoadSkipsBadLinesAndReportsMissingFiles) {
  commstest::ScratchDir Dir;
  const std::string Good = Dir.Write("good.txt", "0x10 PIR (Alarm:A)\n"
                                                 "0x10Z broken\n"
                                                 "0x20 DC (Open:A) () () (5) Door\n");
  const std::string User = Dir.Write("user devices.txt", "0x20 FD (Open:A) Front Door\n");
  const std::string Missing = Dir.Path + "/missing.txt";
  // The list has a quoted name with a space in it, an empty entry and a missing file. The result
  // is false, but the files that can be read are still loaded.
  const AString List =
      AString::Formatify("%s;\"%s\";;%s", Good.c_str(), User.c_str(), Missing.c_str());

  testing::internal::CaptureStderr();
  EXPECT_FALSE(DeviceTypeTable::LoadFiles(List));
  const std::string Diagnostics = testing::internal::GetCapturedStderr();
  EXPECT_THAT(Diagnostics, HasSubstr("'" + Good + "' line 2: Device type '0x10Z'"));
  EXPECT_THAT(Diagnostics, HasSubstr("Failed to open devices file '" + Missing + "'\n"));
  EXPECT_THAT(Diagnostics, HasSubstr("Added device type 20: 'FD' / 'Front Door'"));
  EXPECT_EQ(E(0x10).names[0], "PIR");
  // The user file is read after the first, so its line wins.
  EXPECT_EQ(E(0x20).description, "Front Door");
  // The first file's 5 minutes would be 10; the user's line has no poll part and so brings back
  // the default.
  EXPECT_EQ(E(0x20).nPollTime, 40);

  // Lines of a text: the same rule, line numbers counted from 1.
  testing::internal::CaptureStderr();
  // The last line has no newline at its end and must still be read.
  EXPECT_FALSE(DeviceTypeTable::Load(AString("0x30 SH\n999 x\n0x31 GB")));
  EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("line 2: Illegal device type"));
  EXPECT_TRUE(E(0x30).bDefined);
  EXPECT_TRUE(E(0x31).bDefined);
}

TEST_F(DeviceTypeTableTest, ShippedFilesLoadWhole) {
  testing::internal::CaptureStderr();
  const bool bLoaded = commstest::LoadShippedDeviceTypes();
  const std::string Diagnostics = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(bLoaded) << Diagnostics;
  // Messages about a refused line carry "line " and its number, so finding none means that no
  // shipped line was refused.
  EXPECT_EQ(Diagnostics.find("line "), std::string::npos) << Diagnostics;

  const uint8_t aDefined[] = {0x00, 0x10, 0x12, 0x20, 0x21, 0x31, 0x40,
                              0x41, 0x50, 0x58, 0x60, 0x70, 0x7F};
  for (uint8_t nType : aDefined) {
    SCOPED_TRACE(int(nType));
    EXPECT_TRUE(E(nType).bDefined);
    EXPECT_NE(E(nType).description, "Unknown");
  }
  // The loading bay reports its key on bit 0 and its door on bit 1.
  const ItemList& Bay = E(0x58).dataItems;
  EXPECT_EQ(Bay.nMask, 0x03);
  EXPECT_EQ(Bay.items[0].nBitField, 0x10);
  EXPECT_EQ(Bay.items[1].nBitField, 0x11);
  EXPECT_EQ(E(0x00).names[0], "RQ-W");
  EXPECT_TRUE(E(0xFF).bDefined);
  // Other types get three default mode items; the whole keyfob range must stay without any.
  for (uint32_t nType = 0x70; nType <= 0x7F; nType++) {
    EXPECT_EQ(E(static_cast<uint8_t>(nType)).modeItems.nCount, 0u);
  }
}

TEST(DeviceTypeHelpers, ExtractBracketGroup) {
  struct Case {
    const char* pszSource;
    // Inside the group, other bracket pairs, quotes and backslashes hide a closing character, so
    // only the matching one ends it. The group is cut out of the source and both parts are
    // trimmed. A group that is never closed runs to the end and still counts as found.
    char cOpen, cClose;
    bool bFound;
    const char* pszOut;
    const char* pszRest;
  } const aCases[] = {
      {"(a, b) rest", '(', ')', true, "a, b", "rest"},
      {"front ( x ) back", '(', ')', true, "x", "front  back"},
      {"\\(not) (yes)", '(', ')', true, "yes", "\\(not)"},
      {"(a (b) [c)] {d)} \"e)\" 'f)' \\)) tail", '(', ')', true, "a (b) [c)] {d)} \"e)\" 'f)' \\)",
       "tail"},
      {"(open to the end", '(', ')', true, "open to the end", ""},
      {"Label {2/3}", '{', '}', true, "2/3", "Label"},
      {"no brackets", '(', ')', false, "unchanged", "no brackets"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszSource);
    AString Source(c.pszSource);
    // Filled beforehand to show that the output is left alone when there is no group.
    AString Out("unchanged");
    EXPECT_EQ(ExtractBracketGroup(Out, Source, c.cOpen, c.cClose), c.bFound);
    EXPECT_EQ(Out, c.pszOut);
    EXPECT_EQ(Source, c.pszRest);
  }
  // The result is the index just past the closing character: the inner pair is skipped, the match
  // is at 5, so 6 comes back. With no match it is the length of the text.
  EXPECT_EQ(ScanQuotedToken(AString("a(b)c)d"), ')', 0), 6);
  EXPECT_EQ(ScanQuotedToken(AString("abc"), ')', 0), 3);
  // The 41st closing bracket is at index 80, so the index past it is 81, the whole length.
  const std::string Deep = std::string(40, '(') + std::string(41, ')');
  EXPECT_EQ(ScanQuotedToken(AString(Deep.c_str()), ')', 0), int(Deep.size()));
}

TEST(DeviceTypeHelpers, ValuesAndFields) {
  // A label with semicolons is a list of choices picked by value from 0; one without them is
  // returned whatever the value. A choice that is empty or past the end gives a single space, not
  // an empty text.
  struct TextCase {
    const char* pszLabel;
    uint32_t nValue;
    const char* pszWant;
  } const aTexts[] = {
      {"Alarm", 7, "Alarm"}, {"Off;On", 1, "On"}, {"Off;On", 0, "Off"},
      {"Off;On", 2, " "},    {"a;;c", 1, " "},    {"a;;c", 2, "c"},
  };
  for (const TextCase& c : aTexts) {
    SCOPED_TRACE(c.pszLabel);
    AString Out;
    ItemValueText(AString(c.pszLabel), c.nValue, Out);
    EXPECT_EQ(Out, c.pszWant);
  }

  EXPECT_EQ(ExtractBitField(0xB6, 0x21), 3u); // bits 1-2 of 1011 0110
  // Width 8 from bit 4 has only four bits left in the byte: 1011 0110 shifted down by 4 is 1011,
  // and the rest read as 0.
  EXPECT_EQ(ExtractBitField(0xB6, 0x84), 0xBu);
  EXPECT_EQ(ExtractBitField(0xFF, 0xF0), 0xFFu); // wider than the byte
  EXPECT_EQ(ExtractBitField(0xFF, 0x1F), 0u);    // past the byte
  // Without the flag 0x1000 the test is "at least", so 3 passes for 2; with it only 2 itself does.
  EXPECT_TRUE(DeviceTypeItem::MatchesValue(3, 2));
  EXPECT_FALSE(DeviceTypeItem::MatchesValue(1, 2));
  EXPECT_TRUE(DeviceTypeItem::MatchesValue(2, 0x1002));
  EXPECT_FALSE(DeviceTypeItem::MatchesValue(3, 0x1002));
  EXPECT_TRUE(DeviceTypeItem::IsAtLeastTest(0x0002));
  EXPECT_FALSE(DeviceTypeItem::IsAtLeastTest(0x1002));
}

TEST(DeviceTypeHelpers, FindTypeToken) {
  struct Case {
    const char* pszLine;
    uint8_t nDefault;
    // 2 for type 0, 1 for the keyfobs 0x70 to 0x7F and 0 for the other types tried. Where a type
    // is found the default differs from the wanted result, so returning the default by mistake
    // would fail. A missing key, or a key with no value after it, gives the default.
    uint8_t nWant;
  } const aCases[] = {
      {"0.000 3 devtype 0x10", 2, 0},
      {"0.000 0 devtype 0", 0, 2},
      {"0.000 49 devtype 0x70", 0, 1},
      {"0.000 49 devtype 0x7F", 0, 1},
      {"0.000 49 devtype 0x80", 1, 0},
      {"0.000 3 mode 4", 1, 1},
      {"devtype 0x10 devtype", 2, 2}, // words 0 and 1 are no keys
      {"0.000 3 text \"devtype 0\" devtype 0x70", 0, 1},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszLine);
    EXPECT_EQ(DeviceTypeTable::FindTypeToken(AString(c.pszLine), c.nDefault), c.nWant);
  }
}

} // namespace
