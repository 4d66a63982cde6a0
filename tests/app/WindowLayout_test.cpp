// The window's layout as a table: LayOutWindow for the shipped skin's numbers and picture
// sizes, at the default size, the smallest the window allows and a large screen.
#include <gtest/gtest.h>

#include <ostream>

#include "app/WindowLayout.h"

// Shown by the failure messages.
static std::ostream& operator<<(std::ostream& Out, const wxRect& r) {
  return Out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

namespace {

// The skin's defaults, and the shipped side bar (170 x 700), toolbar (75 x 62) and help
// (40 x 40) pictures.
WindowLayoutInput ShippedInput(int nWidth, int nHeight) {
  WindowLayoutInput In;
  In.client = wxSize(nWidth, nHeight);
  WindowSkin& S = In.skin;
  S.nScreenBorder = 6;
  S.panelBorder = SkinBorder{10, 10, 10, 26};
  S.panelInfo = wxRect(6, 54, 143, 209);
  S.expanderInfo = wxRect(6, 103, 143, 160);
  S.buttonArea = wxRect(15, 374, 126, 235);
  S.buttonSize = wxSize(75, 62);
  S.helpButton = wxPoint(109, 625);
  S.loggingTrigger = wxRect(11, 12, 32, 32);
  S.nPanelGutter = 19;
  S.textInfo = wxRect(6, 330, 158, 22);
  S.meters = wxPoint(8, 620);
  In.sideBarImage = wxSize(170, 700);
  In.toolbarButton = wxSize(75, 62);
  In.helpButton = wxSize(40, 40);
  In.nSelectorLineHeight = 14;
  In.bLive = true;
  return In;
}

// A running panel in the matrix view, every eased value at rest: 13 of 32 devices learnt
// (4 learnt rows of 9), and on an extended panel 2 of 16 keyfobs (1 learnt row of 8) in the
// keyfob half.
WindowLayoutInput Settled(int nWidth, int nHeight, bool bExtended) {
  WindowLayoutInput In = ShippedInput(nWidth, nHeight);
  In.nLearntDeviceRows = 4;
  In.nDeviceRows = 9;
  if (bExtended) {
    In.matrixScale = 2.0 / 3.0;
    In.nPanelMask = 0x20;
    In.bSelectorInPlace = true;
    In.nLearntKeyfobRows = 1;
    In.nKeyfobRows = 8;
  }
  // The splits where they ease to; then the bar where its overflow has eased to.
  const WindowLayout First = LayOutWindow(In);
  In.devicesSplit = First.devicesSplitTarget;
  In.keyfobSplit = First.keyfobSplitTarget;
  In.sideBarOverflow = First.sideBarOverflowTarget;
  return In;
}

const wxRect None(0, 0, 0, 0);

TEST(WindowLayout, PlacesTheWindowsRectangles) {
  const struct Case {
    const char* pszName;
    WindowLayoutInput In;
    double dOverflow;
    wxRect sideBar, matrixButton, walkTestButton, helpButton, confirmButton, panelPlace;
    wxRect leftArea, rightArea, devicesBox, freeDevicesBox, keyfobsBox, drawingArea;
  } aCases[] = {
      // The bar stands B in from the right edge, 12 pixels shorter than its picture.
      {"1000 x 700, plain",
       Settled(1000, 700, false),
       0.0,
       {824, 6, 170, 688},
       {839, 368, 75, 62},
       {839, 554, 75, 62},
       {933, 619, 40, 40},
       {830, 60, 75, 62},
       {830, 97, 143, 160},
       {0, 0, 824, 700},
       {824, 0, 0, 700},
       {6, 6, 812, 303},
       {6, 321, 812, 373},
       None,
       {6, 6, 812, 668}},
      // Two thirds for the devices, the keyfobs beside them with a border's gap.
      {"1000 x 700, extended",
       Settled(1000, 700, true),
       0.0,
       {824, 6, 170, 688},
       {839, 368, 75, 62},
       {839, 554, 75, 62},
       {933, 619, 40, 40},
       {830, 60, 75, 62},
       {830, 97, 143, 160},
       {0, 0, 546, 700},
       {552, 0, 272, 700},
       {6, 6, 534, 303},
       {6, 321, 534, 373},
       {558, 6, 260, 102},
       {6, 6, 812, 668}},
      // The bar's content is 91 pixels taller than the window: the bar grows past the bottom
      // edge and no box has room beside it.
      {"200 x 400, the smallest",
       Settled(200, 400, false),
       91.0,
       {24, 6, 170, 479},
       {39, 159, 75, 62},
       {39, 345, 75, 62},
       {133, 410, 40, 40},
       {30, 60, 75, 62},
       {30, -112, 143, 160},
       {0, 0, 24, 400},
       {24, 0, 0, 400},
       None,
       None,
       None,
       {6, 6, 12, 368}},
      // The bar stretches its band; the boxes take the room.
      {"1280 x 1024, extended",
       Settled(1280, 1024, true),
       0.0,
       {1104, 6, 170, 1012},
       {1119, 692, 75, 62},
       {1119, 878, 75, 62},
       {1213, 943, 40, 40},
       {1110, 60, 75, 62},
       {1110, 421, 143, 160},
       {0, 0, 733, 1024},
       {739, 0, 365, 1024},
       {6, 6, 721, 447},
       {6, 465, 721, 553},
       {745, 6, 353, 143},
       {6, 6, 1092, 992}},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    const WindowLayout L = LayOutWindow(c.In);
    EXPECT_EQ(L.sideBarOverflowTarget, c.dOverflow);
    EXPECT_EQ(L.sideBar, c.sideBar);
    EXPECT_EQ(L.toolbar[0], c.matrixButton);
    EXPECT_EQ(L.toolbar[6], c.walkTestButton);
    EXPECT_EQ(L.toolbar[WindowLayout::HelpButton], c.helpButton);
    EXPECT_EQ(L.toolbar[WindowLayout::ConfirmButton], c.confirmButton);
    EXPECT_EQ(L.panelPlace, c.panelPlace);
    EXPECT_EQ(L.leftArea, c.leftArea);
    EXPECT_EQ(L.rightArea, c.rightArea);
    EXPECT_EQ(L.devicesBox, c.devicesBox);
    EXPECT_EQ(L.freeDevicesBox, c.freeDevicesBox);
    EXPECT_EQ(L.keyfobsBox, c.keyfobsBox);
    EXPECT_EQ(L.drawingArea, c.drawingArea);
    // The buttons' two columns, cancel beside confirm, the selector's title line above the
    // shared place and the logging trigger fixed to the bar.
    EXPECT_EQ(L.toolbar[7].GetTopLeft(), L.toolbar[0].GetTopLeft() + wxPoint(75, 3 * 62));
    EXPECT_EQ(L.toolbar[WindowLayout::CancelButton].GetTopLeft(),
              L.toolbar[WindowLayout::ConfirmButton].GetTopLeft() + wxPoint(75, 0));
    EXPECT_EQ(L.selectorPlace, wxRect(L.panelPlace.x, L.panelPlace.y - 22, 143, 182));
    EXPECT_EQ(L.loggingTrigger, wxRect(L.sideBar.x + 11, L.sideBar.y + 12, 32, 32));
    // The information line and the meters below the band that stretches; the full-screen
    // strip down to the panel information's top.
    const int nBelow = L.sideBar.y + L.nStretch;
    EXPECT_EQ(L.informationLine, wxRect(L.sideBar.x + 6, nBelow + 330, 158, 22));
    EXPECT_EQ(L.meters, wxPoint(L.sideBar.x + 8, nBelow + 620));
    EXPECT_EQ(L.fullScreenStrip, wxRect(L.sideBar.x, L.sideBar.y, 170, L.sideBar.y + 54));
  }
}

TEST(WindowLayout, BoxSplitsEaseToTheLearntRowsShareInTheMatrixViewOnly) {
  const struct Case {
    const char* pszName;
    int nView;
    bool bLive;
    int nLearntRows, nRows;
    double dDevices;
  } aCases[] = {
      {"4 of 9 rows learnt", 0, true, 4, 9, 36 + 4.0 / 9.0 * 628},
      {"every row learnt", 0, true, 3, 3, 700},
      {"no rows", 0, true, 0, 0, 0},
      {"network view: the area's bottom", 1, true, 4, 9, 700},
      {"building view: the area's bottom", 2, true, 4, 9, 700},
      {"nothing running", 1, false, 4, 9, 0},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    WindowLayoutInput In = ShippedInput(1000, 700);
    In.nView = static_cast<WindowView>(c.nView);
    In.bLive = c.bLive;
    In.nLearntDeviceRows = c.nLearntRows;
    In.nDeviceRows = c.nRows;
    EXPECT_DOUBLE_EQ(LayOutWindow(In).devicesSplitTarget, c.dDevices);
  }
}

TEST(WindowLayout, SlidingBarHoldsTheLogoBackUntilItSettles) {
  const struct Case {
    const char* pszName;
    int nHeight, nPanelMask;
    double dOverflowNow, dOverflowTarget;
    bool bShown;
    wxPoint logo;
  } aCases[] = {
      // Above the shared place while a panel holds it.
      {"panel open", 1024, 0x04, 0, 0, true, {1129, 375}},
      // Filling the empty place, at the bottom of the expander information's room.
      {"no panel", 1024, 0, 0, 0, true, {1129, 541}},
      // 400 high: the bar, its picture and the logo are 137 pixels too tall.
      {"bar still sliding", 400, 0, 0, 137, false, {1129, -24}},
      {"bar within 5 pixels", 400, 0, 132, 137, true, {1129, 49}},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    WindowLayoutInput In = ShippedInput(1280, c.nHeight);
    In.logo = wxSize(120, 40);
    In.nPanelMask = c.nPanelMask;
    In.sideBarOverflow = c.dOverflowNow;
    const WindowLayout L = LayOutWindow(In);
    EXPECT_EQ(L.sideBarOverflowTarget, c.dOverflowTarget);
    EXPECT_EQ(L.bLogoShown, c.bShown);
    EXPECT_EQ(L.logo, c.logo);
  }
}

TEST(WindowLayout, MatrixSlotsCentreTheirPictureInTheirCell) {
  WindowSkin Skin = ShippedInput(1000, 700).skin;
  const wxRect Box(6, 6, 812, 303); // 804 x 279 inside, widened by the border
  const wxSize Slot(75, 64);
  const struct Case {
    int nRow, nRows, nColumn, nColumns;
    double x, y;
  } aCases[] = {
      {0, 4, 0, 4, 73.0, 10 + (279.0 / 4 - 64) / 2},
      {3, 4, 3, 4, 73.0 + 3 * 201, 10 + (279.0 / 4 - 64) / 2 + 279.0 * 3 / 4},
      {0, 1, 1, 2, 10 + 402 + (402 - 75) / 2.0, 10 + (279.0 - 64) / 2},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message()
                 << c.nRow << "/" << c.nRows << ", " << c.nColumn << "/" << c.nColumns);
    const wxPoint2DDouble At =
        MatrixSlot(Skin, Box, Slot, 0.0, 0.0, c.nRow, c.nRows, c.nColumn, c.nColumns);
    EXPECT_DOUBLE_EQ(At.m_x, c.x);
    EXPECT_DOUBLE_EQ(At.m_y, c.y);
  }
  // An offset moves every slot alike.
  const wxPoint2DDouble Moved = MatrixSlot(Skin, Box, Slot, -100.5, 20.0, 0, 4, 0, 4);
  EXPECT_DOUBLE_EQ(Moved.m_x, 73.0 - 100.5);
  EXPECT_DOUBLE_EQ(Moved.m_y, 30 + (279.0 / 4 - 64) / 2);
}

// What the layout places in the devices box: the recording caption between the box's title and
// count, and the signal security strip along its bottom, which the units make room for.
TEST(WindowLayout, PlacesTheRecordingCaptionAndTheSignalSecurityStrip) {
  const struct Case {
    const char* pszName;
    int nTitle, nCount;
    bool bSecurity;
    wxRect caption, security, drawingArea;
  } aCases[] = {
      // The devices box is (6, 6, 812, 303); its gutter is its last 19 pixels.
      {"caption between title and count",
       150,
       120,
       false,
       {178, 290, 498, 19},
       None,
       {6, 6, 812, 668}},
      {"captions that do not fit: none", 500, 400, false, None, None, {6, 6, 812, 668}},
      {"not measured: none", 0, 0, false, None, None, {6, 6, 812, 668}},
      // 60 high, inside the box's bottom border and a screen border on either side.
      {"strip shown", 150, 120, true, {178, 290, 498, 19}, {12, 223, 800, 60}, {6, 6, 812, 217}},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    WindowLayoutInput In = Settled(1000, 700, false);
    In.nDevicesTitleWidth = c.nTitle;
    In.nDevicesCountWidth = c.nCount;
    In.nCaptionSpaceWidth = 4;
    In.bSignalSecurityShown = c.bSecurity;
    In.nSignalSecurityHeight = 60;
    const WindowLayout L = LayOutWindow(In);
    EXPECT_EQ(L.recordingCaption, c.caption);
    EXPECT_EQ(L.signalSecurity, c.security);
    EXPECT_EQ(L.drawingArea, c.drawingArea);
  }
}

// Each cell of the matrix grid takes its slot in the box its row falls in: the learnt rows in
// the system box, the rows after them in the free box, the keyfob columns in the keyfob half.
TEST(WindowLayout, PlacesTheMatrixCellsInTheirBoxes) {
  const wxSize Slot(75, 64);
  const wxPoint2DDouble Offset(-100.5, 20.0);
  const struct Case {
    const char* pszName;
    bool bExtended;
    int nRow, nColumn;
    bool bPlaced;
    int nBox; // 0 devices, 1 free devices, 2 keyfobs, 3 free keyfobs
    int q, n, nColumnInBox, nColumns;
  } aCases[] = {
      {"first learnt device", false, 0, 0, true, 0, 0, 4, 0, 4},
      {"last learnt row", false, 3, 3, true, 0, 3, 4, 3, 4},
      {"first free row", false, 4, 1, true, 1, 0, 5, 1, 4},
      {"last free row", false, 8, 2, true, 1, 4, 5, 2, 4},
      {"no keyfob rows on a plain panel", false, 0, 4, false, 0, 0, 0, 0, 0},
      {"learnt keyfob", true, 0, 4, true, 2, 0, 1, 0, 2},
      {"free keyfob", true, 1, 5, true, 3, 0, 7, 1, 2},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    WindowLayoutInput In = Settled(1000, 700, c.bExtended);
    In.matrixSlot = Slot;
    In.matrixOffset = Offset;
    const WindowLayout L = LayOutWindow(In);
    ASSERT_EQ(L.matrixPlaced[c.nRow][c.nColumn], c.bPlaced);
    if (!c.bPlaced)
      continue;
    const wxRect* const apBoxes[] = {&L.devicesBox, &L.freeDevicesBox, &L.keyfobsBox,
                                     &L.freeKeyfobsBox};
    const wxPoint2DDouble Expected = MatrixSlot(In.skin, *apBoxes[c.nBox], Slot, Offset.m_x,
                                                Offset.m_y, c.q, c.n, c.nColumnInBox, c.nColumns);
    EXPECT_EQ(L.matrixPlaces[c.nRow][c.nColumn].m_x, Expected.m_x);
    EXPECT_EQ(L.matrixPlaces[c.nRow][c.nColumn].m_y, Expected.m_y);
  }
}

TEST(WindowLayout, MatrixRowsHoldTheLearntUnitsThenTheFreeSlots) {
  const struct Case {
    int nLearnt, nFree, nColumns;
    int nLearntRows, nRows;
  } aCases[] = {
      {0, 32, 4, 1, 9},  // an empty system box keeps its one row
      {13, 19, 4, 4, 9}, // a part-filled last row counts
      {32, 0, 4, 8, 9},  // no free slot: the free box still has a row
      {0, 0, 4, 1, 2},   {3, 13, 2, 2, 9}, {16, 0, 2, 8, 9},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.nLearnt << " + " << c.nFree << " in " << c.nColumns);
    const MatrixRowCounts Rows = CountMatrixRows(c.nLearnt, c.nFree, c.nColumns);
    EXPECT_EQ(Rows.nLearnt, c.nLearntRows);
    EXPECT_EQ(Rows.nAll, c.nRows);
  }
}

} // namespace
