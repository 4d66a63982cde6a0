// The expander selector against the shipped pictures: what a paint draws in
// each cell, which points choose which cell, and what the mouse and the flash
// phase send.
#include "panels/ExpanderSelector.h"

#include <gtest/gtest.h>
#include <wx/dc.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lib/misc.h"
#include "tests/toolkit/ImageStoreTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/ImageStore.h"
#include "toolkit/Messages.h"

namespace {

// The ids are kept as plain ints so they can be compared directly with the nId that RecordMessage
// copies out of each message.
constexpr int NotifyAction = ActionId(PanelAction::SelectorNotice);
constexpr int SelectAction = ActionId(PanelAction::SelectorChoice);
// Tests treat any pixel that differs from this magenta as drawn by the selector, so the colour
// must not occur where they look for its output.
const wxColour Background(255, 0, 255);

// What the selector fired, in order.
struct SentMessage {
  int nId;
  bool bIndexed; // an AExpanderSelectorMessageType
  int nIndex;
};

// Copies a fired message into the vector passed as context. The type is checked before the cast
// because the selector also sends messages without an index. Those keep nIndex at -1, and since an
// indexed message can carry -1 too, bIndexed is what tells the two apart.
void RecordMessage(IBaseControl* /*pOwner*/, const AMessageType& Message, void* pContext) {
  SentMessage Sent{Message.nId, false, -1};
  if (Message.IsType(AExpanderSelectorMessageType::nTypeId)) {
    Sent.bIndexed = true;
    Sent.nIndex = static_cast<const AExpanderSelectorMessageType&>(Message).nIndex;
  }
  static_cast<std::vector<SentMessage>*>(pContext)->push_back(Sent);
}

// Builds the information of a panel that has expanders. nSelected counts from zero, so Extended(3,
// 0) selects the first cell.
PanelInfo Extended(uint32_t nExpanders, uint32_t nSelected = 0) {
  PanelInfo Info(true);
  Info.nExpanders = nExpanders;
  Info.nSelectedExpander = nSelected;
  return Info;
}

// Gives each test a new selector wired to a message log, the shipped pictures and device tables,
// and a fixed clock. The grid is computed during a paint, so a test calls Show or Paint before it
// uses CellCentre, Click or FaceOf.
class ExpanderSelectorTest : public ImageFolderTest {
protected:
  void SetUp() override {
    ImageFolderTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so its failure has to
    // be tested here to stop this one as well.
    ASSERT_FALSE(HasFatalFailure());
    const std::string sData = QM_SHIPPED_DATA_DIR;
    UseShippedImages();
    ASSERT_TRUE(DeviceTypeTable::LoadFiles(
        AString((sData + "/devices.txt;" + sData + "/user-devices.txt").c_str())));
    ASSERT_TRUE(LoadAllImages());
    // With the clock held at 100000, time passes only when a test sets another tick count, which
    // makes the blink tests exact.
    SetTestTickCount(100000);
    pSelector = std::make_unique<ExpanderSelector>();
    pSelector->nNotifyAction = PanelAction::SelectorNotice;
    pSelector->nSelectAction = PanelAction::SelectorChoice;
    pSelector->AddListener(RecordMessage, &Sent);
    // The box ends at x 300 and y 210, inside the 320 x 230 bitmap that Paint renders.
    pSelector->SetRect(wxRect(10, 10, 290, 200));
  }

  void TearDown() override {
    // The selector holds the address of Sent as its listener context, and members are destroyed in
    // reverse order, Sent before pSelector. Resetting it here ends the selector while the log, the
    // pictures and the test clock still exist.
    pSelector.reset();
    ClearTestTickCount();
    ImageFolderTest::TearDown();
  }

  // Shows the panel information, paints with a fresh token and forgets what
  // was sent so far.
  wxImage Show(const PanelInfo& Info, bool bToken = true) {
    pSelector->SetPanelInfo(Info);
    bool bPaintToken = bToken;
    wxImage Image = Paint(bPaintToken);
    // The first paint sends a notice about the line height. Dropping it here lets tests count only
    // what their own actions send.
    Sent.clear();
    return Image;
  }

  // The token goes in and comes out by reference: a paint that draws sets it to false. A caller
  // that paints again needs to set it anew.
  wxImage Paint(bool& bToken) {
    return RenderToImage(320, 230, Background, [&](wxDC& Dc) { pSelector->Paint(Dc, bToken); });
  }
  wxImage PaintOnce(bool bTokenIn) {
    bool bToken = bTokenIn;
    return Paint(bToken);
  }

  // Works from the grid of the last paint and does not check the expander count, so it can also
  // aim at an unavailable cell. With the grid at (5, 25) and cells of 33 x 37, cell 6 is column 2,
  // row 1, and its centre is (5 + 66 + 16, 25 + 37 + 18) = (87, 80).
  wxPoint CellCentre(int nCell) const {
    const ExpanderSelector& s = *pSelector;
    return wxPoint(s.GetGridLeft() + (nCell % 4) * s.GetCellWidth() + s.GetCellWidth() / 2,
                   s.GetGridTop() + (nCell / 4) * s.GetCellHeight() + s.GetCellHeight() / 2);
  }

  // Calls the handlers directly with no motion first, so any hover seen after a click was set by
  // the press or the release.
  void Click(int nCell) {
    pSelector->OnLeftDown(nullptr, CellCentre(nCell));
    pSelector->OnLeftUp(nullptr, CellCentre(nCell));
  }

  // The name of the cell picture drawn in the cell: each face has its own
  // colour six pixels inside its left edge, half way down.
  std::string FaceOf(const wxImage& Image, int nCell) const {
    static const char* const Faces[] = {"RQ Button Available", "RQ Button Down", "RQ Button Hover",
                                        "RQ Button Unavailable"};
    // The size of this one picture places the sample point for all four faces, so the faces need
    // to share a size.
    const wxBitmap& Unavailable = GetImage(FindImageIndex("RQ Button Unavailable"));
    const ExpanderSelector& s = *pSelector;
    const int x = s.GetGridLeft() + (nCell % 4) * s.GetCellWidth() +
                  (s.GetCellWidth() - Unavailable.GetWidth()) / 2 + 6;
    const int y = s.GetGridTop() + (nCell / 4) * s.GetCellHeight() +
                  (s.GetCellHeight() - Unavailable.GetHeight()) / 2 + Unavailable.GetHeight() / 2;
    const wxColour Drawn = PixelAt(Image, x, y);
    for (const char* pszFace : Faces) {
      const wxImage Face = GetImage(FindImageIndex(pszFace)).ConvertToImage();
      // The first face with an equal colour wins. The comparison is exact, so a scaled or blended
      // picture would end in "none".
      if (PixelAt(Face, 6, Face.GetHeight() / 2) == Drawn)
        return pszFace;
    }
    return "none";
  }

  // Whether a pixel of exactly the colour lies in the cell's middle, where its
  // number is drawn.
  bool LabelHasColour(const wxImage& Image, int nCell, const wxColour& Colour) const {
    // Searches a square of 17 x 17 pixels around the centre. Only an exact match counts, so the
    // smoothed edges of a digit do not, and one solid pixel is enough.
    const wxPoint Centre = CellCentre(nCell);
    for (int y = Centre.y - 8; y <= Centre.y + 8; y++)
      for (int x = Centre.x - 8; x <= Centre.x + 8; x++)
        if (PixelAt(Image, x, y) == Colour)
          return true;
    return false;
  }

  // Counts only choices, leaving out the notices that presses, releases and motion also send.
  int CountSelections() const {
    int n = 0;
    for (const SentMessage& m : Sent)
      n += m.nId == SelectAction ? 1 : 0;
    return n;
  }

  std::unique_ptr<ExpanderSelector> pSelector;
  std::vector<SentMessage> Sent;
};

TEST_F(ExpanderSelectorTest, GridFollowsTheRectangleAndTheLineHeight) {
  // The expected tops are fixed numbers, which a height measured from the machine's font could
  // shift.
  pSelector->nLineHeight = 12;
  struct Case {
    wxRect Rect;
    // The expected sizes agree with (width - 10) / 4 and (height - 30) / 4. For 143 x 180 that is
    // 133 / 4 = 33 and 150 / 4 = 37, for 9 x 29 both are -1 / 4 = 0, and for 2 x 10 they are -8 /
    // 4 = -2 and -20 / 4 = -5.
    int nLeft, nTop, nWidth, nHeight;
  } const aCases[] = {
      {wxRect(0, 0, 143, 180), 5, 25, 33, 37},
      {wxRect(6, 91, 143, 180), 11, 116, 33, 37},
      {wxRect(0, 0, 9, 29), 5, 25, 0, 0},   // too small for a cell
      {wxRect(0, 0, 2, 10), 5, 25, -2, -5}, // divisions truncate toward zero
  };
  pSelector->SetPanelInfo(Extended(16));
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.Rect.width << "x" << c.Rect.height);
    pSelector->SetRect(c.Rect);
    // A paint that draws uses up the token, so each round starts with a new one.
    bool bToken = true;
    Paint(bToken);
    EXPECT_EQ(pSelector->GetGridLeft(), c.nLeft);
    EXPECT_EQ(pSelector->GetGridTop(), c.nTop);
    EXPECT_EQ(pSelector->GetCellWidth(), c.nWidth);
    EXPECT_EQ(pSelector->GetCellHeight(), c.nHeight);
  }
}

TEST_F(ExpanderSelectorTest, CellAtMapsPointsToExistingCells) {
  pSelector->nLineHeight = 12;
  pSelector->SetRect(wxRect(0, 0, 143, 180)); // grid at (5, 25), cells 33 x 37
  struct Case {
    uint32_t nExpanders;
    // Cell 0 covers x 5 to 37 and y 25 to 61, so 38 and 62 begin the next column and row. Cell 15
    // starts at 5 + 3 * 33 = 104 and 25 + 3 * 37 = 136, and the grid ends before 137 and 173. With
    // 40 expanders the last cell is still 15.
    int x, y, nWant;
  } const aCases[] = {
      {16, 5, 25, 0},     {16, 37, 61, 0},   // first cell, both inner corners
      {16, 38, 25, 1},    {16, 5, 62, 4},    // the next column and row
      {16, 104, 136, 15}, {16, 137, 25, -1}, // last cell; a fifth column is no cell
      {16, 5, 173, -1},   {16, 4, 30, -1},   {16, 10, 24, -1}, // beyond the grid
      {3, 71, 25, 2},     {3, 104, 25, -1},  {3, 5, 62, -1},   // only existing expanders
      {40, 104, 136, 15}, {0, 5, 25, -1},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.nExpanders << " at " << c.x << "," << c.y);
    pSelector->SetPanelInfo(Extended(c.nExpanders));
    bool bToken = true;
    Paint(bToken);
    EXPECT_EQ(pSelector->CellAt(wxPoint(c.x, c.y)), c.nWant);
  }
}

// SetUp has already given the selector its rectangle, and (50, 50) lies inside it. The answer is
// -1 because no paint has computed the grid yet.
TEST_F(ExpanderSelectorTest, NoCellBeforeTheGridIsLaidOut) {
  pSelector->SetPanelInfo(Extended(16));
  EXPECT_EQ(pSelector->CellAt(wxPoint(0, 0)), -1);
  EXPECT_EQ(pSelector->CellAt(wxPoint(50, 50)), -1);
}

TEST_F(ExpanderSelectorTest, FirstPaintReportsTheLineHeightOnce) {
  // A false token shows that the line height is measured and reported even by a paint that may not
  // draw.
  bool bToken = false;
  Paint(bToken);
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_EQ(Sent[0].nId, NotifyAction);
  EXPECT_TRUE(Sent[0].bIndexed);
  // An indexed message with -1 names no cell, unlike the notices of the mouse handlers, which
  // carry no index at all.
  EXPECT_EQ(Sent[0].nIndex, -1);
  EXPECT_GT(pSelector->nLineHeight, 0);
  Sent.clear();
  Paint(bToken);
  bToken = true;
  Paint(bToken);
  EXPECT_TRUE(Sent.empty());
}

TEST_F(ExpanderSelectorTest, TokenDecidesWhetherItDraws) {
  struct Case {
    const char* pszName;
    bool bExtended;
    bool bToken;
    bool bDrawn;
  } const aCases[] = {
      {"extended, token", true, true, true},
      {"extended, token taken", true, false, false},
      {"not extended, token", false, true, false},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    PanelInfo Info = Extended(3);
    Info.bExtended = c.bExtended;
    pSelector->SetPanelInfo(Info);
    bool bToken = c.bToken;
    const wxImage Image = Paint(bToken);
    // bActive records that the token was offered, not that anything was drawn: the panel that is
    // not extended becomes active, yet leaves the token true for the next one.
    EXPECT_EQ(pSelector->bActive, c.bToken);
    EXPECT_EQ(bToken, c.bToken && !c.bDrawn);
    // The box's centre is untouched background unless the selector drew.
    EXPECT_EQ(PixelAt(Image, 155, 110) != Background, c.bDrawn);
  }
}

TEST_F(ExpanderSelectorTest, ThreeExpandersOfSixteenCells) {
  const wxImage Image = Show(Extended(3, 0));
  const wxColour White(255, 255, 255);
  const wxColour Grey(0x60, 0x60, 0x60);
  for (int i = 0; i < 16; i++) {
    SCOPED_TRACE(i);
    const char* pszWant = i == 0  ? "RQ Button Down" // the selected expander
                          : i < 3 ? "RQ Button Available"
                                  : "RQ Button Unavailable";
    EXPECT_EQ(FaceOf(Image, i), pszWant);
    EXPECT_EQ(LabelHasColour(Image, i, White), i < 3);
    EXPECT_EQ(LabelHasColour(Image, i, Grey), i >= 3);
  }
  // The title stands above the grid, in white.
  bool bTitle = false;
  for (int y = 19; y < 19 + pSelector->nLineHeight; y++)
    for (int x = 17; x < 90; x++)
      bTitle = bTitle || PixelAt(Image, x, y) == White;
  EXPECT_TRUE(bTitle);

  // Cell 5 is drawn but has no expander behind it, so the press must not even mark it as pressed.
  Click(5);
  EXPECT_EQ(CountSelections(), 0);
  EXPECT_EQ(pSelector->nPressedCell, -1);
}

// What the selector measures once and keeps must not show: through a run of state changes,
// each paint of the long-lived selector matches, pixel for pixel, a new selector's first
// paint of the same state.
TEST_F(ExpanderSelectorTest, RepeatedPaintsDrawWhatAFreshSelectorDraws) {
  const struct {
    const char* pszStep;
    PanelInfo info;
    int nHover;
    int nPressed;
    wxRect rect;
  } Steps[] = {
      {"first", Extended(3, 0), -1, -1, wxRect(10, 10, 290, 200)},
      {"again", Extended(3, 0), -1, -1, wxRect(10, 10, 290, 200)},
      {"hover", Extended(3, 0), 2, -1, wxRect(10, 10, 290, 200)},
      {"pressed", Extended(3, 0), 1, 1, wxRect(10, 10, 290, 200)},
      {"more expanders", Extended(12, 7), 9, -1, wxRect(10, 10, 290, 200)},
      {"moved and smaller", Extended(12, 7), -1, -1, wxRect(20, 4, 200, 170)},
      {"all sixteen", Extended(16, 15), -1, -1, wxRect(20, 4, 200, 170)},
  };
  for (const auto& Step : Steps) {
    SCOPED_TRACE(Step.pszStep);
    pSelector->SetRect(Step.rect);
    pSelector->SetPanelInfo(Step.info);
    // Set after SetPanelInfo, which can clear the pressed cell and a hover beyond the count.
    // Writing the fields directly also avoids the mouse handlers, so no blink starts.
    pSelector->nHoverCell = Step.nHover;
    pSelector->nPressedCell = Step.nPressed;
    const wxImage Kept = PaintOnce(true);

    ExpanderSelector Fresh;
    Fresh.SetRect(Step.rect);
    Fresh.SetPanelInfo(Step.info);
    Fresh.nHoverCell = Step.nHover;
    Fresh.nPressedCell = Step.nPressed;
    bool bToken = true;
    const wxImage Want =
        RenderToImage(320, 230, Background, [&](wxDC& Dc) { Fresh.Paint(Dc, bToken); });
    ASSERT_EQ(Kept.GetWidth(), Want.GetWidth());
    ASSERT_EQ(Kept.GetHeight(), Want.GetHeight());
    // wxImage stores three bytes for each pixel: red, green and blue.
    const size_t nBytes = static_cast<size_t>(Want.GetWidth()) * Want.GetHeight() * 3;
    EXPECT_EQ(std::memcmp(Kept.GetData(), Want.GetData(), nBytes), 0);
  }
}

TEST_F(ExpanderSelectorTest, MoreThanSixteenExpandersMakeEveryCellAvailable) {
  // Expander 19 is selected but has no cell, so no cell shows the down face.
  const wxImage Image = Show(Extended(20, 19));
  for (int i = 0; i < 16; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(FaceOf(Image, i), "RQ Button Available");
  }
  Click(15);
  ASSERT_EQ(CountSelections(), 1);
  EXPECT_EQ(Sent.back().nIndex, 15);
}

TEST_F(ExpanderSelectorTest, ClickSendsOneSelectionAndTheCellBlinksUntilConfirmed) {
  Show(Extended(4, 0));
  Click(1);
  ASSERT_EQ(Sent.size(), 2u); // the press's notice, then the selection
  EXPECT_EQ(Sent[0].nId, NotifyAction);
  EXPECT_FALSE(Sent[0].bIndexed);
  EXPECT_EQ(Sent[1].nId, SelectAction);
  EXPECT_TRUE(Sent[1].bIndexed);
  EXPECT_EQ(Sent[1].nIndex, 1);
  EXPECT_TRUE(pSelector->bBlinking);
  // Unlike a release elsewhere, a completed click keeps its cell pressed, and the blink goes on
  // drawing it until new panel information arrives.
  EXPECT_EQ(pSelector->nPressedCell, 1);
  EXPECT_EQ(pSelector->nHoverCell, 1);

  // For the first 500 ms the cell stays down and OnFlash sends nothing. From then on each flash
  // call sends a notice, and the phase picks the face: hover when true, down when false.
  struct Step {
    uint32_t nAfterMs;
    bool bPhase;
    bool bNotice; // OnFlash asks for a repaint
    const char* pszFace;
  } const aSteps[] = {
      {0, true, false, "RQ Button Down"},    {499, true, false, "RQ Button Down"},
      {500, true, true, "RQ Button Hover"},  {500, false, true, "RQ Button Down"},
      {2000, true, true, "RQ Button Hover"},
  };
  // The clock has not moved since the click, so this is also the tick at which the blink began.
  const uint32_t nClickTick = GetTickCount();
  for (const Step& s : aSteps) {
    SCOPED_TRACE(testing::Message() << s.nAfterMs << " ms, phase " << s.bPhase);
    SetTestTickCount(nClickTick + s.nAfterMs);
    Sent.clear();
    pSelector->OnFlash(nullptr, s.bPhase);
    EXPECT_EQ(Sent.size(), s.bNotice ? 1u : 0u);
    EXPECT_EQ(FaceOf(PaintOnce(true), 1), s.pszFace);
  }

  // The new panel information ends the blink: its own selection decides.
  pSelector->SetPanelInfo(Extended(4, 1));
  EXPECT_FALSE(pSelector->bBlinking);
  EXPECT_EQ(pSelector->nPressedCell, -1);
  const wxImage Image = PaintOnce(true);
  EXPECT_EQ(FaceOf(Image, 1), "RQ Button Down");
  EXPECT_EQ(FaceOf(Image, 0), "RQ Button Available");
  Sent.clear();
  pSelector->OnFlash(nullptr, true);
  EXPECT_TRUE(Sent.empty());
}

TEST_F(ExpanderSelectorTest, BlinkTimingSurvivesTheTickWrap) {
  Show(Extended(4));
  // From here to 0x100 the unsigned difference is 0x100 - 0xFFFFFF00 = 0x200, or 512 ms. Comparing
  // the two ticks directly would put the later one first.
  SetTestTickCount(0xFFFFFF00u);
  Click(2);
  SetTestTickCount(0x100u); // 512 ms later
  // The time is past 500 ms, but the face changes only once OnFlash has also set the phase.
  EXPECT_EQ(FaceOf(PaintOnce(true), 2), "RQ Button Down");
  pSelector->OnFlash(nullptr, true);
  EXPECT_EQ(FaceOf(PaintOnce(true), 2), "RQ Button Hover");
  // The phase is still true, so only the elapsed time, 0x1F0 or 496 ms, brings the down face back.
  SetTestTickCount(0xF0u); // 496 ms after the click
  EXPECT_EQ(FaceOf(PaintOnce(true), 2), "RQ Button Down");
}

TEST_F(ExpanderSelectorTest, ReleaseElsewhereChoosesNothing) {
  struct Case {
    const char* pszName;
    int nPress; // cell, or -1 for a point off the grid
    int nRelease;
  } const aCases[] = {
      {"press 1, release 2", 1, 2},
      {"press off the grid, release 1", -1, 1},
      {"press 1, release off the grid", 1, -1},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    // New panel information and a paint begin each case without a press or blink from the one
    // before.
    Show(Extended(4));
    const wxPoint Off(2, 2);
    pSelector->OnLeftDown(nullptr, c.nPress < 0 ? Off : CellCentre(c.nPress));
    EXPECT_EQ(pSelector->nPressedCell, c.nPress);
    // The press sends its own notice. Clearing it leaves just the message of the release to be
    // counted.
    Sent.clear();
    pSelector->OnLeftUp(nullptr, c.nRelease < 0 ? Off : CellCentre(c.nRelease));
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0].nId, NotifyAction);
    EXPECT_EQ(pSelector->nPressedCell, -1);
    EXPECT_FALSE(pSelector->bBlinking);
    EXPECT_EQ(pSelector->nHoverCell, c.nRelease);
  }
}

// A press replaces the waiting choice at once, without new panel information: cell 1 stops
// blinking and cell 3 becomes the pressed one.
TEST_F(ExpanderSelectorTest, PressEndsAPendingBlink) {
  Show(Extended(4));
  Click(1);
  pSelector->OnLeftDown(nullptr, CellCentre(3));
  EXPECT_FALSE(pSelector->bBlinking);
  EXPECT_EQ(pSelector->nPressedCell, 3);
}

TEST_F(ExpanderSelectorTest, MotionNoticesOnlyCellChanges) {
  Show(Extended(4));
  const wxPoint InCell1 = CellCentre(1);
  struct Step {
    wxPoint Point;
    int nHover;
    // A notice is due only when the hover cell changes. Going from cell 2 to cell 6, which has no
    // expander, changes it from 2 to -1 and sends one; moving on to (2, 2) keeps -1 and sends
    // none.
    size_t nNotices;
  } const aSteps[] = {
      {InCell1, 1, 1},        {InCell1 + wxPoint(3, 2), 1, 0}, // still cell 1
      {CellCentre(2), 2, 1},  {CellCentre(6), -1, 1},          // beyond the expander count
      {wxPoint(2, 2), -1, 0},                                  // off the grid, still none
  };
  for (const Step& s : aSteps) {
    SCOPED_TRACE(testing::Message() << s.Point.x << "," << s.Point.y);
    Sent.clear();
    pSelector->OnMotion(nullptr, s.Point);
    EXPECT_EQ(pSelector->nHoverCell, s.nHover);
    EXPECT_EQ(Sent.size(), s.nNotices);
  }
  pSelector->OnMotion(nullptr, CellCentre(3));
  EXPECT_EQ(FaceOf(PaintOnce(true), 3), "RQ Button Hover");
}

TEST_F(ExpanderSelectorTest, MouseIsIgnoredWhileAnotherPanelHoldsThePlace) {
  // This paint lays out the grid, so the points below do hit cells and only the lost token can
  // explain the silence.
  Show(Extended(4));
  PaintOnce(false); // an earlier panel took the token
  EXPECT_FALSE(pSelector->bActive);
  pSelector->OnMotion(nullptr, CellCentre(1));
  Click(1);
  EXPECT_TRUE(Sent.empty());
  EXPECT_EQ(pSelector->nHoverCell, -1);
  EXPECT_EQ(pSelector->nPressedCell, -1);
  EXPECT_FALSE(pSelector->bBlinking);
}

// A panel without expanders is offered the token but never drawn; the grid
// left over from an extended panel must not turn clicks into selections.
TEST_F(ExpanderSelectorTest, UndrawnSelectorOfAPlainPanelChoosesNothing) {
  Show(Extended(4));
  PanelInfo Plain(false);
  // The count stays at 4 so that it cannot be the reason the clicks are dropped; only the missing
  // extended flag differs.
  Plain.nExpanders = 4;
  Show(Plain);
  // The selector is active although it drew nothing, so bActive alone is not enough to decide
  // whether mouse points count.
  EXPECT_TRUE(pSelector->bActive);
  pSelector->OnMotion(nullptr, CellCentre(1));
  Click(1);
  EXPECT_TRUE(Sent.empty());
  EXPECT_EQ(pSelector->nHoverCell, -1);
}

// New information keeps a hover whose expander still exists: 6 is below 8 and stays, but it is not
// below 3 and becomes -1.
TEST_F(ExpanderSelectorTest, NewPanelInformationDropsAHoverBeyondTheCount) {
  Show(Extended(8));
  pSelector->OnMotion(nullptr, CellCentre(6));
  ASSERT_EQ(pSelector->nHoverCell, 6);
  pSelector->SetPanelInfo(Extended(8));
  EXPECT_EQ(pSelector->nHoverCell, 6);
  pSelector->SetPanelInfo(Extended(3));
  EXPECT_EQ(pSelector->nHoverCell, -1);
  EXPECT_EQ(FaceOf(PaintOnce(true), 6), "RQ Button Unavailable");
}

// The static forwarders take the selector as their last argument, an untyped context like the one
// RecordMessage receives. Each call is checked by a change in the selector's state or log, and a
// null owner is enough here.
TEST_F(ExpanderSelectorTest, ForwardersReachTheSelector) {
  Show(Extended(4));
  IBaseControl* pOwner = nullptr;
  ExpanderSelector::OnMotionForwarder(pOwner, CellCentre(2), pSelector.get());
  EXPECT_EQ(pSelector->nHoverCell, 2);
  ExpanderSelector::OnLeftDownForwarder(pOwner, CellCentre(2), pSelector.get());
  ExpanderSelector::OnLeftUpForwarder(pOwner, CellCentre(2), pSelector.get());
  EXPECT_EQ(CountSelections(), 1);
  ExpanderSelector::OnFlashForwarder(pOwner, true, pSelector.get());
  // The phase is stored even though the click was 0 ms ago, too early for OnFlash to send a
  // notice.
  EXPECT_TRUE(pSelector->bFlashPhase);
}

} // namespace
