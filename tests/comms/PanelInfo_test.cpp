/*
 * Pins down the text form and the value rules of the panel information record. The tests cover
 * copying and comparing, reading the "version", "pladus" and "zonelist" lines, and writing all
 * three and reading them back. ParseLine gets a line without its leading time word, while Format
 * writes one, so the round trip has to cut it off. Format also measures from a clock passed in by
 * the caller and moves that clock on, which is why its test runs on a frozen calendar time.
 */
#include "comms/PanelInfo.h"

#include <gtest/gtest.h>

#include "lib/DateTime.h"
#include "lib/misc.h"
#include "lib/strsup.h"

namespace {

// Declare it before the first ADateTime of a test. The destructor gives the real clock back even
// when a test returns early, so later tests are not left on the frozen time.
struct FrozenClock {
  FrozenClock() { SetTestCalendarTime(INT64_C(1765800000000)); }
  ~FrozenClock() { ClearTestCalendarTime(); }
};

TEST(PanelInfo, ConstructionAndCopy) {
  PanelInfo Info;
  EXPECT_EQ(Info.nDeviceSlots, 32u);
  EXPECT_FALSE(Info.bExtended);
  EXPECT_TRUE(PanelInfo(true).bExtended);

  PanelInfo Source(true);
  Source.nVersionMajor = 3;
  Source.nExpanders = 2;
  Source.nSelectedExpander = 1;
  Source.zoneRanges[31] = 99;
  PanelInfo Copy;
  // Set beforehand, so the false expected below must come from Copy itself.
  Copy.bChanged = true;
  EXPECT_EQ(&Copy.Copy(Source), &Copy);
  EXPECT_FALSE(Copy.bChanged);
  EXPECT_TRUE(Copy.bExtended);
  EXPECT_EQ(Copy.nVersionMajor, 3u);
  EXPECT_EQ(Copy.nSelectedExpander, 1u);
  EXPECT_EQ(Copy.zoneRanges[31], 99u);
}

// A copy holds the same as its source, whatever bChanged says; each field told apart alone.
TEST(PanelInfo, SameAsComparesWhatCopyCopies) {
  PanelInfo Source(true);
  Source.nVersionMinor = 4;
  Source.zoneRanges[7] = 12;
  PanelInfo Copy;
  Copy.Copy(Source);
  // Changed after the copy, so the two records differ in this flag alone and must still compare as
  // the same.
  Source.bChanged = true;
  EXPECT_TRUE(Copy.SameAs(Source));
  // Each row changes one field through a lambda without captures, which converts to a plain
  // function pointer. A field newly added to Copy and SameAs needs a row here, or a comparison
  // that leaves it out goes unnoticed.
  const struct {
    const char* pszField;
    void (*Change)(PanelInfo&);
  } Fields[] = {
      {"major", [](PanelInfo& p) { p.nVersionMajor++; }},
      {"minor", [](PanelInfo& p) { p.nVersionMinor++; }},
      {"build", [](PanelInfo& p) { p.nVersionBuild++; }},
      {"slots", [](PanelInfo& p) { p.nDeviceSlots--; }},
      {"frequency", [](PanelInfo& p) { p.nFrequency++; }},
      {"extended", [](PanelInfo& p) { p.bExtended = !p.bExtended; }},
      {"expanders", [](PanelInfo& p) { p.nExpanders++; }},
      {"extended word", [](PanelInfo& p) { p.nExtendedWord++; }},
      {"selected expander", [](PanelInfo& p) { p.nSelectedExpander++; }},
      {"last zone word", [](PanelInfo& p) { p.zoneRanges[PanelInfo::ZoneWords - 1]++; }},
  };
  for (const auto& f : Fields) {
    SCOPED_TRACE(f.pszField);
    // A fresh copy for each row, so that only this row's field can make the difference.
    PanelInfo Other;
    Other.Copy(Source);
    f.Change(Other);
    EXPECT_FALSE(Other.SameAs(Source));
    EXPECT_FALSE(Source.SameAs(Other));
  }
}

TEST(PanelInfo, ParseVersionAndPladus) {
  struct Case {
    const char* pszLine;
    bool bTaken;
    uint32_t aWant[5]; // major, minor, build, slots, frequency
  } const aCases[] = {
      {"version 1 2 3 16 1", true, {1, 2, 3, 16, 1}},
      {"version 1 2 3", true, {1, 2, 3, 0, 0}},        // slots not carried over
      {"version 4 x 9 9 9", true, {4, 0, 0, 0, 0}},    // reading stops at the first non-number
      {"version 1 2 3 40 1", true, {1, 2, 3, 32, 1}},  // at most 32 device slots
      {"version 1 2 3 16 3", true, {1, 2, 3, 16, 0}},  // frequency code 0 to 2
      {"version 1 2 3 16 -1", true, {1, 2, 3, 16, 0}}, // wraps as %u does, then refused
      {"Version 1 2 3 16 1", false, {7, 7, 7, 7, 2}},  // keywords are case-sensitive
      {"unknown 1 2 3", false, {7, 7, 7, 7, 2}},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszLine);
    PanelInfo Info;
    // Values that no accepted row expects in these places, so a field left alone (7, frequency 2)
    // can be told from one set to 0. "version 1 2 3" must turn the slots from 7 to 0, and a
    // refused line must leave all five as they are.
    Info.nVersionMajor = Info.nVersionMinor = Info.nVersionBuild = Info.nDeviceSlots = 7;
    Info.nFrequency = 2;
    EXPECT_EQ(Info.ParseLine(AString(c.pszLine)), c.bTaken);
    EXPECT_EQ(Info.bChanged, c.bTaken);
    const uint32_t aGot[5] = {Info.nVersionMajor, Info.nVersionMinor, Info.nVersionBuild,
                              Info.nDeviceSlots, Info.nFrequency};
    for (int n = 0; n < 5; n++) {
      EXPECT_EQ(aGot[n], c.aWant[n]) << "field " << n;
    }
  }

  // The first number only counts as zero or not: 5 and 1 both give an extended panel, 0 does not.
  // Missing numbers read as 0.
  struct PladusCase {
    const char* pszLine;
    bool bExtended;
    uint32_t nExpanders, nWord, nSelected;
  } const aPladus[] = {
      {"pladus 5 3 0 1", true, 3, 0, 1},    {"pladus 0 2 4660 1", false, 2, 4660, 1},
      {"pladus 1 3 0 3", true, 3, 0, 0},    // selection must be below the count
      {"pladus 1 20 0 16", true, 20, 0, 0}, // and index one of the 16 zone pairs
      {"pladus 1", true, 0, 0, 0},
  };
  for (const PladusCase& c : aPladus) {
    SCOPED_TRACE(c.pszLine);
    PanelInfo Info;
    // Outside what any row expects, so each row shows that the line sets the selection, even when
    // it names none.
    Info.nSelectedExpander = 9;
    EXPECT_TRUE(Info.ParseLine(AString(c.pszLine)));
    EXPECT_EQ(Info.bExtended, c.bExtended);
    EXPECT_EQ(Info.nExpanders, c.nExpanders);
    EXPECT_EQ(Info.nExtendedWord, c.nWord);
    EXPECT_EQ(Info.nSelectedExpander, c.nSelected);
  }
}

TEST(PanelInfo, ParseZoneList) {
  PanelInfo Info;
  // Filled first, to show that a bare keyword clears the whole list rather than leaving the old
  // ranges.
  for (uint32_t& n : Info.zoneRanges) {
    n = 5;
  }
  EXPECT_TRUE(Info.ParseLine(AString("zonelist")));
  for (uint32_t n : Info.zoneRanges) {
    EXPECT_EQ(n, 0u);
  }

  // Zones counted from 0, as a panel sends them.
  AString Line("zonelist \"0 31\" '32 63' 64");
  // Adds 17 pairs to the three above, 20 in all, four more than are read. Pair n, counted from 0,
  // goes to words 2n and 2n + 1, so n = 15 puts 115 and 215 into words 30 and 31.
  for (int n = 3; n < 20; n++) {
    Line.AppendF(" \"%d %d\"", 100 + n, 200 + n);
  }
  EXPECT_TRUE(Info.ParseLine(Line));
  EXPECT_EQ(Info.zoneRanges[0], 0u);
  EXPECT_EQ(Info.zoneRanges[1], 31u);
  EXPECT_EQ(Info.zoneRanges[2], 32u);
  EXPECT_EQ(Info.zoneRanges[3], 63u);
  EXPECT_EQ(Info.zoneRanges[4], 64u); // one number leaves the second word 0
  EXPECT_EQ(Info.zoneRanges[5], 0u);
  EXPECT_EQ(Info.zoneRanges[30], 115u); // pair 16 is the last one read
  EXPECT_EQ(Info.zoneRanges[31], 215u);
}

TEST(PanelInfo, FormatAndReadBack) {
  FrozenClock Frozen;
  ADateTime Clock;
  AString Text;
  PanelInfo().Format(Text, Clock);
  EXPECT_STREQ(Text.pText, "0.0 version 0 0 0 32 0\n"
                           "0.0 pladus 0 0 0 0\n"
                           "0.0 zonelist \"0 0\" \"0 0\" \"0 0\" \"0 0\" \"0 0\" \"0 0\" \"0 0\" "
                           "\"0 0\" \"0 0\" \"0 0\" \"0 0\" \"0 0\" \"0 0\" \"0 0\" \"0 0\" "
                           "\"0 0\"\n");

  // The first line carries the time since the clock, which then moves to now.
  AdvanceTestCalendarTime(2500);
  // Differs from a default record in each field, so a value that gets lost on the way through the
  // text shows up below.
  PanelInfo Info(true);
  Info.nVersionMajor = 2;
  Info.nVersionMinor = 10;
  Info.nVersionBuild = 7;
  Info.nDeviceSlots = 24;
  Info.nFrequency = 1;
  Info.nExpanders = 2;
  Info.nExtendedWord = 0xBEEF;
  Info.nSelectedExpander = 1;
  Info.zoneRanges[0] = 0;
  Info.zoneRanges[1] = 31;
  Info.zoneRanges[2] = 32;
  Info.zoneRanges[3] = 63;
  Text.Clear();
  Info.Format(Text, Clock);
  // 29 characters are the whole first line with its newline (24) and the first five of the second,
  // whose time is 0.0 because the clock has already moved.
  EXPECT_EQ(Text.Left(29), AString("2.5 version 2 10 7 24 1\n0.0 p"));
  EXPECT_EQ(Clock.GetTotalMilliseconds(), ADateTime().GetTotalMilliseconds());

  // Each line, less its time word, reads back into the same record.
  PanelInfo Back;
  int nStart = 0;
  // Cuts out one line at a time, drops everything up to its first space, which is the time word,
  // and goes on behind the newline.
  for (int nLine = 0; nLine < 3; nLine++) {
    const int nEnd = Text.FindChar('\n', nStart);
    const AString Line = Text.Mid(nStart, nEnd - nStart);
    EXPECT_TRUE(Back.ParseLine(Line.Mid(Line.FindChar(' ') + 1)));
    nStart = nEnd + 1;
  }
  EXPECT_EQ(Back.nVersionMajor, 2u);
  EXPECT_EQ(Back.nVersionMinor, 10u);
  EXPECT_EQ(Back.nVersionBuild, 7u);
  EXPECT_EQ(Back.nDeviceSlots, 24u);
  EXPECT_EQ(Back.nFrequency, 1u);
  EXPECT_TRUE(Back.bExtended);
  EXPECT_EQ(Back.nExpanders, 2u);
  EXPECT_EQ(Back.nExtendedWord, 0xBEEFu);
  EXPECT_EQ(Back.nSelectedExpander, 1u);
  for (uint32_t n = 0; n < PanelInfo::ZoneWords; n++) {
    EXPECT_EQ(Back.zoneRanges[n], Info.zoneRanges[n]) << "zone word " << n;
  }
  // Expander 1 owns the second pair, words 2 and 3, so its zones start at 32.
  EXPECT_EQ(Back.GetSelectedZoneStart(), 32u);

  // A clock later than now gives 0.0, not a huge number.
  ADateTime Later;
  // One minute ahead of the frozen time, which makes the elapsed time negative.
  Later.AddMilliseconds(60000);
  Text.Clear();
  Info.Format(Text, Later);
  EXPECT_EQ(Text.Left(12), AString("0.0 version "));
}

} // namespace
