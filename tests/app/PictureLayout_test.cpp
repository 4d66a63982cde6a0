// The shipped pictures against the layouts that cut and place them: every picture has the size
// of scripts/image-sizes.txt, and with those sizes every fixed layout keeps its pieces inside
// their pictures and its controls inside their panel, the side bar or the dialog.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/UnitPainters.h"
#include "app/WirelessMonitor.h"
#include "app/WirelessUnit.h"
#include "panels/BroadcastProgress.h"
#include "panels/ConnectionHelper.h"
#include "panels/SerialPortBox.h"
#include "panels/DeviceAttributes.h"
#include "panels/ExpanderSelector.h"
#include "panels/InfoBox.h"
#include "panels/WalkTestTimer.h"
#include "tests/app/MainWindowTestSupport.h"
#include "toolkit/ImageStore.h"
#include "toolkit/PictureWords.h"
#include "toolkit/Skin.h"

namespace {

// "folder/name" -> size, from the table beside the picture generator.
std::map<std::string, wxSize> ReadSizeTable() {
  std::map<std::string, wxSize> Sizes;
  std::ifstream In(std::string(QM_SHIPPED_DATA_DIR) + "/../scripts/image-sizes.txt");
  EXPECT_TRUE(In.good()) << "scripts/image-sizes.txt";
  std::string Line;
  while (std::getline(In, Line)) {
    if (Line.empty() || Line[0] == '#')
      continue;
    std::istringstream Fields(Line);
    std::string Name, Width, Height;
    std::getline(Fields, Name, '\t');
    std::getline(Fields, Width, '\t');
    std::getline(Fields, Height, '\t');
    Sizes[Name] = wxSize(std::stoi(Width), std::stoi(Height));
  }
  return Sizes;
}

bool Holds(const wxRect& Outer, const wxRect& Inner) {
  return Inner.width >= 0 && Inner.height >= 0 && Inner.x >= Outer.x && Inner.y >= Outer.y &&
         Inner.x + Inner.width <= Outer.x + Outer.width &&
         Inner.y + Inner.height <= Outer.y + Outer.height;
}

#define EXPECT_HOLDS(Outer, Inner)                                                                 \
  EXPECT_TRUE(Holds(Outer, Inner))                                                                 \
      << #Inner << " (" << (Inner).x << ", " << (Inner).y << ", " << (Inner).width << ", "         \
      << (Inner).height << ") not inside " << #Outer << " (" << (Outer).x << ", " << (Outer).y     \
      << ", " << (Outer).width << ", " << (Outer).height << ")"

const wxBitmap& Named(const char* pszName) {
  const int nIndex = FindImageIndex(pszName);
  EXPECT_GE(nIndex, 0) << pszName;
  return GetImage(static_cast<uint32_t>(nIndex));
}

wxSize SizeOf(const char* pszName) {
  return Named(pszName).GetSize();
}

wxRect Place(const wxPoint& At, const wxSize& Size) {
  return wxRect(At, Size);
}

// The side bar's shared place for the panels, relative to the bar.
const wxRect& SharedPlace() {
  return g_ExpanderInfoRect;
}

// Paints a panel once with the token so that it lays itself out.
template <class TPanel> void PaintOnce(TPanel& Panel) {
  wxBitmap Target(400, 400);
  wxMemoryDC Dc(Target);
  bool bToken = true;
  Panel.Paint(Dc, bToken);
  Dc.SelectObject(wxNullBitmap);
}

} // namespace

class PictureLayoutTest : public MainWindowTest {};

TEST_F(PictureLayoutTest, EveryShippedPictureHasTheSizeOfTheTable) {
  const std::map<std::string, wxSize> Sizes = ReadSizeTable();
  int nPictures = 0;
  for (const char* pszFolder : {"User Images", "Device Images", "Wireless Images"}) {
    const std::filesystem::path Folder = std::filesystem::path(QM_SHIPPED_DATA_DIR) / pszFolder;
    for (const auto& Entry : std::filesystem::directory_iterator(Folder)) {
      if (Entry.path().extension() != ".png")
        continue;
      const std::string Stem = Entry.path().stem().string();
      const std::string Key = std::string(pszFolder) + "/" + Stem;
      SCOPED_TRACE(Key);
      auto It = Sizes.find(Key);
      if (It == Sizes.end())
        It = Sizes.find(std::string(pszFolder) + "/*");
      ASSERT_NE(It, Sizes.end()) << "no size in the table";
      wxBitmap Picture;
      ASSERT_TRUE(LoadImageFile(Picture, AString(Stem.c_str()), false));
      EXPECT_EQ(Picture.GetSize(), It->second);
      ++nPictures;
    }
  }
  EXPECT_GT(nPictures, static_cast<int>(ImageCount));
  // Every named picture has a line of its own, and the store hands out that size.
  for (uint32_t i = 0; i < ImageCount; i++) {
    SCOPED_TRACE(ImageNames[i]);
    const auto It = Sizes.find(std::string("User Images/") + ImageNames[i]);
    ASSERT_NE(It, Sizes.end());
    EXPECT_EQ(GetImage(i).GetSize(), It->second);
  }
  // A line of its own names a shipped picture.
  for (const auto& Row : Sizes) {
    if (Row.first.back() == '*')
      continue;
    SCOPED_TRACE(Row.first);
    EXPECT_TRUE(
        std::filesystem::exists(std::filesystem::path(QM_SHIPPED_DATA_DIR) / (Row.first + ".png")));
  }
}

TEST_F(PictureLayoutTest, ConnectionDialogHoldsItsAreasButtonsAndFields) {
  ConnectionHelper Dialog(nullptr);
  const wxSize Background = SizeOf("Connection Background");
  EXPECT_EQ(SizeOf("Connection Background (Selected)"), Background);
  EXPECT_EQ(Dialog.GetClientSize(), Background + wxSize(2, 2));
  const wxRect Picture(wxPoint(0, 0), Background);
  // The areas, buttons and frames are cut from the pictures, so they lie inside them; the
  // "9600" label's rectangle runs on, but its left-aligned text stays in the dialog.
  for (int i = 0; i < ConnectionHelperRectCount; i++) {
    SCOPED_TRACE(i);
    const ConnectionHelperRect& r = ConnectionHelperRects[i];
    wxRect Rect(r.x, r.y, r.nWidth, r.nHeight);
    if (i == ConnectionRectSlowBaudLabel) {
      wxMemoryDC Dc;
      Dc.SetFont(wxFont(wxFontInfo(2 * GetSkinFontSize(AString("connectionhelper"), 18) / 3)));
      Rect.width = Dc.GetTextExtent(wxT("9600")).GetWidth();
    }
    EXPECT_HOLDS(Picture, Rect);
  }
  EXPECT_EQ(wxSize(ConnectionHelperRects[ConnectionRectSlowBaud].nWidth,
                   ConnectionHelperRects[ConnectionRectSlowBaud].nHeight),
            SizeOf("Button Unpressed SMALL"));
  for (int nId : {ConnectionRectComPortField, ConnectionRectHostField, ConnectionRectPortField}) {
    SCOPED_TRACE(nId);
    const ConnectionHelperRect& r = ConnectionHelperRects[nId];
    // The comport field's entry sits inside its port box, which is what the frame holds.
    const wxWindow* pField = nId == ConnectionRectComPortField
                                 ? static_cast<const wxWindow*>(Dialog.GetComPortBox())
                                 : Dialog.GetField(nId);
    ASSERT_NE(pField, nullptr);
    EXPECT_HOLDS(wxRect(r.x, r.y, r.nWidth, r.nHeight), pField->GetRect());
  }
}

// A button that shows a word leaves its box for it: the box lies inside each of the button's
// pictures and holds nothing in the colour the word takes on that face, so neither the symbol
// nor a word drawn into the picture stands where the word goes.
TEST_F(PictureLayoutTest, WordBoxesLieClearOnTheirPictures) {
  auto Near = [](const wxColour& a, const wxColour& b) {
    return std::abs(a.Red() - b.Red()) <= 40 && std::abs(a.Green() - b.Green()) <= 40 &&
           std::abs(a.Blue() - b.Blue()) <= 40;
  };
  int nWorded = 0;
  for (uint32_t i = 0; i < ImageCount; i++) {
    const PictureWord Word = FindPictureWord(i);
    if (Word.pszText == nullptr)
      continue;
    SCOPED_TRACE(ImageNames[i]);
    nWorded++;
    const wxImage Picture = GetImage(i).ConvertToImage();
    EXPECT_HOLDS(wxRect(wxPoint(0, 0), Picture.GetSize()), *Word.pBox);
    const wxColour Ink = PictureWordColour(FaceOfImage(i));
    const wxRect Box = Word.pBox->Intersect(wxRect(wxPoint(0, 0), Picture.GetSize()));
    int nInk = 0;
    for (int y = Box.y; y < Box.y + Box.height; y++)
      for (int x = Box.x; x < Box.x + Box.width; x++)
        nInk += Near(wxColour(Picture.GetRed(x, y), Picture.GetGreen(x, y), Picture.GetBlue(x, y)),
                     Ink);
    EXPECT_EQ(nInk, 0);
  }
  EXPECT_EQ(nWorded, 30);
}

TEST_F(PictureLayoutTest, SideBarHoldsTheToolbarHelpButtonAndMeters) {
  const struct Case { int nWidth, nHeight; } aCases[] = {{1000, 700}, {1024, 768}, {1280, 1024}};
  WirelessMonitorTestDriver D = Drive(Build());
  // Every button shown: the 3D toggle, the confirm and cancel places as well.
  const int aImages[ToolbarButtonCount] = {58, 133, 91, 37, 98, 65, 143, 1, 52, 128, 31};
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.nWidth << " x " << c.nHeight);
    D.ShowToolbarImages(aImages);
    D.UseBackgroundCache(wxBitmap(c.nWidth, c.nHeight));
    D.LayOut(wxSize(c.nWidth, c.nHeight));
    D.PaintBackground();
    const wxRect& SB = D.SideBar();
    EXPECT_HOLDS(wxRect(0, 0, c.nWidth, c.nHeight), SB);
    for (int i = 0; i < ToolbarButtonCount; i++) {
      SCOPED_TRACE(i);
      EXPECT_HOLDS(SB, D.ToolbarButtonRect(i));
      // Over, pressed and unpressed faces all fill the button's rectangle and no more.
      for (int k = 0; k < 3; k++)
        EXPECT_HOLDS(D.ToolbarButtonRect(i),
                     Place(D.ToolbarButtonRect(i).GetTopLeft(),
                           GetImage(static_cast<uint32_t>(aImages[i] + k)).GetSize()));
      for (int j = 0; j < i; j++)
        EXPECT_FALSE(D.ToolbarButtonRect(i).Intersects(D.ToolbarButtonRect(j))) << "with " << j;
    }
    // The meters at every lit count: the piece inside the picture, and on the bar clear of the
    // help button.
    const wxSize Meters = GetImage(ImageMeters).GetSize();
    const int minX = std::min(g_MeterRxRect.x, g_MeterTxRect.x);
    const int minY = std::min(g_MeterRxRect.y, g_MeterTxRect.y);
    for (const wxRect& m : {g_MeterRxRect, g_MeterTxRect}) {
      for (unsigned n = 1; n <= g_MeterSegments; n++) {
        SCOPED_TRACE(n);
        ASSERT_EQ(g_MeterDirection, 2u);
        const wxRect Piece(m.x - minX, m.y - minY, static_cast<int>(n) * g_MeterSegmentSize,
                           m.height);
        EXPECT_HOLDS(wxRect(wxPoint(0, 0), Meters), Piece);
        const wxRect OnBar(SB.x + minX + Piece.x, SB.y + D.SideBarStretch() + minY + Piece.y,
                           Piece.width, Piece.height);
        EXPECT_HOLDS(SB, OnBar);
        EXPECT_FALSE(OnBar.Intersects(D.ToolbarButtonRect(ToolbarButton::Help)));
      }
    }
    // The panels' shared place with the expander's icon column under it, and the line of
    // information below that.
    const wxRect EI(SB.x + SharedPlace().x, SB.y + SharedPlace().y + D.SideBarStretch(),
                    SharedPlace().width, SharedPlace().height);
    EXPECT_HOLDS(SB, EI);
    const wxRect Column(wxPoint(EI.x, EI.y + EI.height + 7), SizeOf("Side Menu Bar Expander Box"));
    EXPECT_HOLDS(SB, Column);
    const wxRect Info(SB.x + g_TextInfoRect.x, SB.y + D.SideBarStretch() + g_TextInfoRect.y,
                      g_TextInfoRect.width, g_TextInfoRect.height);
    EXPECT_HOLDS(SB, Info);
    EXPECT_FALSE(Info.Intersects(Column));
    EXPECT_FALSE(Info.Intersects(D.ToolbarButtonRect(0)));
  }
}

TEST_F(PictureLayoutTest, ExpanderColumnHoldsThePictureAndItsThreeLamps) {
  // The column's picture frames the expander picture and its three small lamps with the
  // panel's border of 7 all round.
  const wxSize Box = SizeOf("Side Menu Bar Expander Box");
  const wxSize Picture = GetDeviceImage(0, 0)->GetSize();
  const int nLampWidth = GetSkinInt(AString("expanderledwid"), 16);
  const int nLastLamp = 7 + Picture.GetWidth() + 3 + GetSkinInt(AString("expanderledigap"), 7) +
                        2 * (nLampWidth + GetSkinInt(AString("expanderledgap"), 10));
  EXPECT_LE(nLastLamp + nLampWidth + 7, Box.GetWidth());
  EXPECT_EQ(7 + Picture.GetHeight() + 7, Box.GetHeight());
  EXPECT_EQ(SizeOf("Side Menu Bar Expander Box White Edge"), Box);
}

TEST_F(PictureLayoutTest, WalkTestRingLightsInsideItsPictureAndPanel) {
  // The segment record is the program's one and keeps the last count and shifts of a panel
  // made before (by another test, or by this one run again): this panel starts from the record
  // a fresh program has, as the program's only panel does.
  WalkTestSegments = WalkTestSegmentRecord{};
  LoadWalkTestSegmentSettings();
  WalkTestTimer Panel;
  const wxRect Rect(wxPoint(0, 0), SharedPlace().GetSize());
  Panel.SetRect(Rect);
  const wxSize Ring = SizeOf("Walk Test LED's ON");
  EXPECT_EQ(SizeOf("Walk Test LED's OFF"), Ring);
  EXPECT_HOLDS(Rect, Place(Panel.GetTimerRect().GetTopLeft(), Ring));
  // The question's buttons stand inside the panel, clear of the timer.
  Panel.SetState(WalkTestTimer::State::Confirm);
  PaintOnce(Panel);
  for (const ButtonControl* pButton : {&Panel.GetTickButton(), &Panel.GetCrossButton()}) {
    EXPECT_HOLDS(Rect, pButton->GetRect());
    EXPECT_FALSE(pButton->GetRect().Intersects(Place(Panel.GetTimerRect().GetTopLeft(), Ring)));
  }
  Panel.SetState(WalkTestTimer::State::Hidden);
  const wxRect Picture(wxPoint(0, 0), Ring);
  for (int nTime = 120; nTime >= 0; nTime--) {
    Panel.SetTime(static_cast<uint32_t>(nTime));
    if (Panel.GetState() != WalkTestTimer::State::Enabled)
      continue;
    SCOPED_TRACE(nTime);
    const WalkTestSegmentRecord& s = WalkTestSegments;
    const struct {
      const WalkTestStrip& Strip;
      wxPoint Shift;
    } aStrips[] = {{s.Top, {0, 0}},
                   {s.Right, {0, 0}},
                   {s.Bottom, {s.nBottomShift, 0}},
                   {s.Left, {0, s.nLeftShift}}};
    for (const auto& p : aStrips) {
      const wxRect Source(p.Strip.x, p.Strip.y, p.Strip.nWidth, p.Strip.nHeight);
      if (Source.width == 0 || Source.height == 0)
        continue;
      EXPECT_HOLDS(Picture, Source);
      EXPECT_HOLDS(Picture, Place(Source.GetTopLeft() + p.Shift, Source.GetSize()));
    }
  }
}

TEST_F(PictureLayoutTest, BroadcastGridOfThirtyTwoSlotsFitsThePanel) {
  BroadcastProgressBox Box;
  const wxRect Rect(wxPoint(0, 0), SharedPlace().GetSize());
  Box.SetRect(Rect);
  wxMemoryDC Dc;
  Dc.SetFont(MakeInfoBoxFont());
  Box.nLineHeight = Dc.GetTextExtent(wxT("0")).GetHeight();
  const wxSize Frame = Box.GetFrame(0).GetSize();
  EXPECT_EQ(Frame.GetWidth() * 4, SizeOf("Broadcast Progress").GetWidth());
  for (uint32_t i = 0; i < 32; i++) {
    SCOPED_TRACE(i);
    EXPECT_HOLDS(Rect, Place(Box.CellPosition(i, Frame), Frame));
  }
}

TEST_F(PictureLayoutTest, SelectorCellsHoldTheirButtonsForOneToSixteenExpanders) {
  const wxSize Face = SizeOf("RQ Button Unavailable");
  for (const char* pszName : {"RQ Button Available", "RQ Button Down", "RQ Button Hover"})
    EXPECT_EQ(SizeOf(pszName), Face) << pszName;
  for (uint32_t nExpanders = 1; nExpanders <= 16; nExpanders++) {
    SCOPED_TRACE(nExpanders);
    ExpanderSelector Selector;
    PanelInfo Info(true);
    Info.nExpanders = nExpanders;
    Selector.SetPanelInfo(Info);
    PaintOnce(Selector); // measures the line height
    const int g = Selector.nLineHeight + 8;
    const wxRect Rect(0, 0, SharedPlace().width, SharedPlace().height + g);
    Selector.SetRect(Rect);
    PaintOnce(Selector);
    const int cw = Selector.GetCellWidth(), ch = Selector.GetCellHeight();
    for (int i = 0; i < ExpanderSelector::CellCount; i++) {
      const wxRect Cell(Selector.GetGridLeft() + (i % 4) * cw, Selector.GetGridTop() + (i / 4) * ch,
                        cw, ch);
      EXPECT_HOLDS(Rect, Cell);
      EXPECT_HOLDS(Cell, Place(Cell.GetTopLeft() +
                                   wxPoint((cw - Face.GetWidth()) / 2, (ch - Face.GetHeight()) / 2),
                               Face));
    }
  }
}

TEST_F(PictureLayoutTest, AttributePanelButtonsStandApartInsideThePanel) {
  DeviceAttributes Panel;
  const wxRect Rect(wxPoint(0, 0), SharedPlace().GetSize());
  Panel.SetRect(Rect);
  Panel.OnDeviceToggled(nullptr, 1);
  PaintOnce(Panel);
  const wxRect Auto = Panel.GetAutoButton().GetRect();
  const wxRect Awake = Panel.GetAlwaysAwakeButton().GetRect();
  const wxRect Update = GetSkinRect(AString("attributeupdatenowbutton"), 15, 90, 110, 50);
  for (const wxRect& r : {Auto, Awake, Update})
    EXPECT_HOLDS(wxRect(7, 7, Rect.width - 14, Rect.height - 14), r);
  EXPECT_FALSE(Auto.Intersects(Awake));
  EXPECT_FALSE(Auto.Intersects(Update));
  EXPECT_FALSE(Awake.Intersects(Update));
}

TEST_F(PictureLayoutTest, DevicePanelHoldsItsButtonsBesideTheLedRow) {
  WirelessDevice Unit;
  const UnitDrawingStyle& Style = GetUnitDrawingStyle();
  // The expanded panel without its right and bottom edge, and the LED row across its top.
  const wxRect Panel(0, 0, g_ExpandedDeviceSize.GetWidth() - g_BoxBorder.nRight,
                     g_ExpandedDeviceSize.GetHeight() - g_BoxBorder.nBottom);
  const wxSize Led = SizeOf("Red LED Large");
  const int nLedX = g_BoxIconOffset.x + g_BoxBorder.nLeft + Style.interledgap - g_BoxIconOffset.x;
  const wxRect LedRow(nLedX, g_BoxIconOffset.y + Style.innerbevel / 2,
                      3 * Led.GetWidth() + 2 * Style.interledgap, Led.GetHeight());
  EXPECT_HOLDS(Panel, LedRow);
  const ButtonControl* apButtons[] = {&Unit.AutoButton,   &Unit.AlwaysAwakeButton,
                                      &Unit.V2NodeButton, &Unit.LedButton,
                                      &Unit.AuxButton,    &Unit.AttributesSetButton};
  // The link bars of the footer stand under the third LED, centred on its width.
  const int nBar = SizeOf("Signal Strength Bar EMPTY").GetWidth();
  const int nBarsRight =
      nLedX + 2 * (Led.GetWidth() + Style.interledgap) + (Led.GetWidth() - nBar) / 2 + nBar;
  for (const ButtonControl* pButton : apButtons) {
    SCOPED_TRACE(pButton->nId);
    EXPECT_HOLDS(Panel, pButton->GetRect());
    EXPECT_FALSE(pButton->GetRect().Intersects(LedRow));
    EXPECT_GE(pButton->GetRect().x, nBarsRight);
  }
  // The small box of the matrix holds the device picture at the icon offset.
  const wxSize Box = SizeOf("Grey Box With Learn Arrow");
  EXPECT_HOLDS(
      wxRect(0, 0, Box.GetWidth() - g_BoxBorder.nRight, Box.GetHeight() - g_BoxBorder.nBottom),
      Place(g_BoxIconOffset, Style.defaultDeviceImageSize));
}
