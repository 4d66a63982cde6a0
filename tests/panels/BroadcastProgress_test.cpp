/*
 * Feeds status records and clock ticks to a BroadcastProgressBox and checks its state, text and
 * icon grid. A system record carries a broadcast flag and a mask of pending units; the box
 * collects the units it has seen and works out from them how many are finished or, once the flag
 * falls, failed. A result stays for a time measured on a test clock, and the next Tick or Update
 * after that hides the box. The grid tests check where cells lie, then paint the box with a strip
 * of known colours and read single pixels.
 */
#include "panels/BroadcastProgress.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "comms/UnitStatus.h"
#include "lib/misc.h"
#include "tests/panels/InfoBoxTestSupport.h"

namespace {

// Byte 6 holds the flag and bytes 7 to 10 the mask, highest byte first, so unit 0 is the lowest
// bit of byte 10. The rest of the payload stays zero.
UnitStatus SystemRecord(bool bBroadcasting, uint32_t nPendingMask) {
  uint8_t aPayload[UnitStatus::SystemPayloadLength] = {};
  aPayload[6] = bBroadcasting ? 1 : 0;
  aPayload[7] = static_cast<uint8_t>(nPendingMask >> 24);
  aPayload[8] = static_cast<uint8_t>(nPendingMask >> 16);
  aPayload[9] = static_cast<uint8_t>(nPendingMask >> 8);
  aPayload[10] = static_cast<uint8_t>(nPendingMask);
  UnitStatus Record;
  Record.InitSystem(nullptr, ADateTime(), aPayload);
  return Record;
}

class BroadcastProgressTest : public PanelTest {
protected:
  void SetUp() override {
    PanelTest::SetUp();
    // Time stands still unless a test advances it, so waits of 10 seconds cost nothing and limits
    // can be checked to the millisecond.
    SetTestTickCount(50000);
  }
  void TearDown() override {
    // Without this, later tests in the same process would keep the test clock.
    ClearTestTickCount();
    PanelTest::TearDown();
  }
};

// One step of a scenario: a record, a wait, or a tick; then what the box must show.
struct Step {
  enum Kind { Record, Wait, Tick } kind;
  bool bFlag;     // Record: the broadcast flag
  uint32_t nMask; // Record: the pending mask; Wait: milliseconds
  bool bReturns;  // what Update or Tick answers (Wait: not checked)
  int nState;
  const char* pszText;
  // Can be false while nState is still 3: the time is up, but no Tick or Update has hidden the box
  // yet.
  bool bResultShown;
};

// The total counts every unit pending at some time in the broadcast; those no longer pending are
// finished. 0x1F gives five units and 0x07 leaves three, so "2 of 5"; 0x7F then brings the total
// to seven, all pending. A unit that becomes pending again counts as unfinished, as in "3 of 4"
// followed by "2 of 4".
TEST_F(BroadcastProgressTest, FollowsTheBroadcastThroughItsRecords) {
  struct Scenario {
    const char* pszName;
    std::vector<Step> aSteps;
  } const aScenarios[] = {
      {"progress, then completed and hidden after more than 1999 ms",
       {
           {Step::Record, true, 0x1F, true, 1, "Updated 0 of 5", true},
           {Step::Record, true, 0x07, true, 1, "Updated 2 of 5", true},
           {Step::Record, true, 0x07, false, 1, "Updated 2 of 5", true}, // nothing new
           {Step::Record, true, 0x7F, true, 1, "Updated 0 of 7", true},  // more units joined
           {Step::Record, false, 0, true, 2, "Completed", true},
           {Step::Wait, false, 1999, false, 2, "Completed", true},
           {Step::Tick, false, 0, false, 2, "Completed", true}, // not at exactly 1999
           {Step::Wait, false, 1, false, 2, "Completed", true},
           {Step::Tick, false, 0, true, 0, "", false},
       }},
      {"one unit failed: singular text, result shown up to 9999 ms",
       {
           {Step::Record, true, 0x03, true, 1, "Updated 0 of 2", true},
           {Step::Record, false, 0x02, true, 3, "1 device failed", true},
           {Step::Wait, false, 9999, false, 3, "1 device failed", true},
           {Step::Tick, false, 0, false, 3, "1 device failed", true},
           {Step::Wait, false, 1, false, 3, "1 device failed", false}, // before the tick hides it
           {Step::Tick, false, 0, true, 0, "", false},
       }},
      {"two failed: plural; a later record hides it once the time is up",
       {
           {Step::Record, true, 0x0C, true, 1, "Updated 0 of 2", true},
           {Step::Record, false, 0x0C, true, 3, "2 devices failed", true},
           {Step::Wait, false, 10000, false, 3, "2 devices failed", false},
           {Step::Record, false, 0x0C, true, 0, "", false},
       }},
      {"failed units that come through later show completed",
       {
           {Step::Record, true, 0x01, true, 1, "Updated 0 of 1", true},
           {Step::Record, false, 0x01, true, 3, "1 device failed", true},
           {Step::Record, false, 0x00, true, 2, "Completed", true},
       }},
      {"a flag that stays up never restarts the counts",
       {
           {Step::Record, true, 0x0F, true, 1, "Updated 0 of 4", true},
           {Step::Record, true, 0x01, true, 1, "Updated 3 of 4", true},
           {Step::Record, true, 0x03, true, 1, "Updated 2 of 4", true},
           {Step::Record, true, 0x03, false, 1, "Updated 2 of 4", true},
       }},
      {"a new broadcast after a result starts afresh",
       {
           {Step::Record, true, 0xFF, true, 1, "Updated 0 of 8", true},
           {Step::Record, false, 0x01, true, 3, "1 device failed", true},
           {Step::Record, true, 0x30, true, 1, "Updated 0 of 2", true},
       }},
      {"a broadcast that ends with nothing pending at all",
       {
           {Step::Record, true, 0x00, true, 1, "Updated 0 of 0", true},
           {Step::Record, false, 0x00, true, 2, "Completed", true},
       }},
      {"records without a broadcast keep the box hidden",
       {
           {Step::Record, false, 0x00, false, 0, "", false},
           {Step::Tick, false, 0, false, 0, "", false},
       }},
  };
  for (const Scenario& s : aScenarios) {
    SCOPED_TRACE(s.pszName);
    // Each scenario gets the same start time and a new box, so no counts or waits carry over.
    SetTestTickCount(50000);
    BroadcastProgressBox Box;
    int nStep = 0;
    for (const Step& st : s.aSteps) {
      SCOPED_TRACE(testing::Message() << "step " << nStep++);
      switch (st.kind) {
      case Step::Record:
        // The answer tells whether the record changed anything: a repeated mask gives false.
        EXPECT_EQ(Box.Update(SystemRecord(st.bFlag, st.nMask)), st.bReturns);
        break;
      case Step::Wait:
        AdvanceTestTickCount(st.nMask);
        break;
      case Step::Tick:
        EXPECT_EQ(Box.Tick(), st.bReturns);
        break;
      }
      // Checked after waits too, which shows that time alone changes IsResultShown but not the
      // state or the text.
      EXPECT_EQ(static_cast<int>(Box.GetState()), st.nState);
      EXPECT_EQ(Box.bShown, st.nState != 0);
      EXPECT_EQ(Box.GetStateText(), wxString(st.pszText));
      EXPECT_EQ(Box.IsResultShown(), st.bResultShown);
    }
  }
}

TEST_F(BroadcastProgressTest, IgnoresRecordsOtherThanTheSystems) {
  BroadcastProgressBox Box;
  uint8_t aPayload[UnitStatus::DevicePayloadLength];
  memcpy(aPayload, UnitStatus::DefaultDevicePayload(), sizeof(aPayload));
  // In a system record these bytes would mean a running broadcast with eight units pending, so
  // only the kind of record can keep the box hidden.
  aPayload[6] = 1; // a device's mode byte
  aPayload[10] = 0xFF;
  UnitStatus Device;
  Device.InitDevice(nullptr, ADateTime(), aPayload);
  EXPECT_FALSE(Box.Update(Device));
  EXPECT_EQ(Box.GetState(), BroadcastProgressBox::State::Hidden);
  EXPECT_EQ(Box.nUnitMask, 0u);
}

// Cell n is in column n % 4 and row n / 4, with gaps of 18 across and 2 down. With 16 x 16 frames
// cell 31 is in column 3, row 7: 18 + 3 * 34 = 120 and 51 + 7 * 18 = 177.
TEST_F(BroadcastProgressTest, GridIsFourCellsWideAndCentred) {
  struct Case {
    const char* pszName;
    wxBitmap Strip;
    int nRectWidth;
    wxSize Frame;
    // Cells 0, 1, 4 and 31.
    wxPoint aWant[4];
  } const aCases[] = {
      // 4 x 16 + 54 = 118 wide: left = 6 + (143 - 118) / 2; top = 20 + 9 + 12 + 10.
      {"64 x 16 strip",
       wxBitmap(64, 16, 24),
       143,
       wxSize(16, 16),
       {{18, 51}, {52, 51}, {18, 69}, {120, 177}}},
      // The shipped strip: 12 x 12 frames, 102 wide: left = 6 + (143 - 102) / 2; rows 14 apart.
      {"shipped strip",
       InfoBoxImage("Broadcast Progress"),
       143,
       wxSize(12, 12),
       {{26, 51}, {56, 51}, {26, 65}, {116, 149}}},
      // No picture: the grid is still laid out, 18 apart across and 2 down.
      {"no picture", wxBitmap(), 143, wxSize(0, 0), {{50, 51}, {68, 51}, {50, 53}, {104, 65}}},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    ReplaceImage("Broadcast Progress", c.Strip);
    BroadcastProgressBox Box;
    Box.SetRect(wxRect(6, 20, c.nRectWidth, 200));
    // Nothing is painted in this test, so the line height that goes into the top of the grid is
    // set by hand.
    Box.nLineHeight = 12;
    EXPECT_EQ(Box.GetFrame(0).IsOk() ? Box.GetFrame(0).GetSize() : wxSize(0, 0), c.Frame);
    const uint32_t aCells[] = {0, 1, 4, 31};
    for (int i = 0; i < 4; i++)
      EXPECT_EQ(Box.CellPosition(aCells[i], c.Frame), c.aWant[i]) << "cell " << aCells[i];
  }
}

// A strip of four 16 x 16 frames: 0 grey, 1 blue, and 2 green and 3 red on their left half only
// (the right half clear), so a frame drawn over frame 1 leaves its right half blue.
wxBitmap TestStrip() {
  wxImage Strip(64, 16);
  // The alpha channel must exist before SetAlpha can write to it.
  Strip.InitAlpha();
  const unsigned char aColours[4][3] = {{60, 60, 60}, {0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
  for (int x = 0; x < 64; x++) {
    const int k = x / 16;
    for (int y = 0; y < 16; y++) {
      Strip.SetRGB(x, y, aColours[k][0], aColours[k][1], aColours[k][2]);
      // Frames 2 and 3 are clear from their ninth column on: x = 40 is in frame 2 at offset 8.
      Strip.SetAlpha(x, y, (k >= 2 && x % 16 >= 8) ? 0 : 255);
    }
  }
  return wxBitmap(Strip, 32);
}

TEST_F(BroadcastProgressTest, IconsShowWhichUnitsTookPartFinishedOrFailed) {
  ReplaceImage("Broadcast Progress", TestStrip());
  const wxColour Grey(60, 60, 60), Blue(0, 0, 255), Green(0, 255, 0), Red(255, 0, 0);
  struct Cell {
    uint32_t nCell;
    wxColour Left, Right; // at (4, 8) and (12, 8) inside the cell
  };
  struct Case {
    const char* pszName;
    bool bEnded; // the flag fell with unit 1 still pending
    std::vector<Cell> aCells;
  } const aCases[] = {
      {"running",
       false,
       {{0, Green, Blue}, {1, Blue, Blue}, {2, Green, Blue}, {3, Grey, Grey}, {9, Grey, Grey}}},
      {"failed", true, {{0, Green, Blue}, {1, Red, Blue}, {2, Green, Blue}, {3, Grey, Grey}}},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    BroadcastProgressBox Box;
    Box.SetRect(wxRect(6, 20, 143, 200));
    Box.nDeviceSlots = 10;
    // Units 0 to 2 take part; the next record leaves only unit 1 pending, so 0 and 2 turn green.
    // If the flag then falls with unit 1 still pending, that one turns red.
    Box.Update(SystemRecord(true, 0x07));
    Box.Update(SystemRecord(true, 0x02));
    if (c.bEnded)
      Box.Update(SystemRecord(false, 0x02));
    const wxImage Image = PaintPanel(Box);
    // CellPosition depends on the line height, so the cells can be looked up only after the paint
    // has set it.
    ASSERT_GT(Box.nLineHeight, 0);
    for (const Cell& Want : c.aCells) {
      SCOPED_TRACE(testing::Message() << "cell " << Want.nCell);
      const wxPoint At = Box.CellPosition(Want.nCell, wxSize(16, 16));
      EXPECT_EQ(PixelAt(Image, At.x + 4, At.y + 8), Want.Left);
      EXPECT_EQ(PixelAt(Image, At.x + 12, At.y + 8), Want.Right);
    }
    // Ten slots: two full rows and a third of two; nothing where cell 10 would be.
    const wxPoint Eleventh = Box.CellPosition(10, wxSize(16, 16));
    EXPECT_NE(PixelAt(Image, Eleventh.x + 4, Eleventh.y + 8), Grey);
  }
}

TEST_F(BroadcastProgressTest, NoMoreCellsThanTheMaskHasBits) {
  ReplaceImage("Broadcast Progress", TestStrip());
  BroadcastProgressBox Box;
  // High enough for a ninth row, which would end at 179 plus the line height, so a missing cell 32
  // is not just cut off.
  Box.SetRect(wxRect(6, 0, 143, 240));
  Box.nDeviceSlots = 40;
  // All 32 units are pending, so the last real cell must be blue.
  Box.Update(SystemRecord(true, 0xFFFFFFFF));
  const wxImage Image = PaintPanel(Box);
  const wxPoint Last = Box.CellPosition(31, wxSize(16, 16));
  const wxPoint Beyond = Box.CellPosition(32, wxSize(16, 16));
  EXPECT_EQ(PixelAt(Image, Last.x + 12, Last.y + 8), wxColour(0, 0, 255));
  // Cell 32 may be neither blue nor grey: 40 slots are asked for, but the mask has bits for cells
  // 0 to 31 only.
  EXPECT_NE(PixelAt(Image, Beyond.x + 12, Beyond.y + 8), wxColour(0, 0, 255));
  EXPECT_NE(PixelAt(Image, Beyond.x + 12, Beyond.y + 8), wxColour(60, 60, 60));
}

} // namespace
