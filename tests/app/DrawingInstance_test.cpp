#include "app/DrawingInstance.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/UnitPainters.h"
#include "app/WirelessUnit.h"
#include "comms/CommsReceiver.h"
#include "comms/DeviceStateMachine.h"
#include "comms/PanelInfo.h"
#include "lib/misc.h"
#include "tests/app/InstanceTestSupport.h"
#include "tests/toolkit/GermanLocale.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/DeviceOverlays.h"
#include "toolkit/ImageStore.h"
#include "toolkit/NineSlicePainter.h"
#include "toolkit/Skin.h"
#include "toolkit/Translation.h"

// Colours in failure messages as their hexadecimal text.
static void PrintTo(const wxColour& Colour, std::ostream* pOut) {
  *pOut << Colour.GetAsString(wxC2S_HTML_SYNTAX).utf8_string();
}

namespace {

constexpr double Near = 1e-9;

ViewBlend Settled(int nView) {
  ViewBlend Blend;
  Blend.nSettledView = static_cast<WindowView>(nView);
  Blend.nView = nView < 3 ? static_cast<WindowView>(nView) : WindowView::Matrix;
  for (int i = 0; i < 3; i++)
    Blend.blend[i] = i == nView ? 1.0 : 0.0;
  return Blend;
}

// One device or keyfob with one instance of it, on a held test clock.
class InstanceTest : public testing::Test {
protected:
  void SetUp() override {
    EnsureInstanceWorld();
    SetTestTickCount(100000);
    SetTestCalendarTime(1700000000000);
    Unit = std::make_unique<WirelessDevice>();
    Unit->SetUnitNumber(1);
    Unit->AddStatus(DeviceRecord(&Panel, 1));
    pInstance = std::make_unique<WirelessDeviceDrawingInstance>(Unit.get(), true);
  }
  void TearDown() override {
    pInstance.reset();
    Unit.reset();
    ClearTestTickCount();
    ClearTestCalendarTime();
  }

  // Replaces the unit's record and forgets the change stamp it makes.
  void Give(UnitStatus* pStatus) { Unit->AddStatus(pStatus); }

  // One main-timer tick; the calendar moves on a millisecond, so that records given
  // before it are older than the image it renders.
  bool Tick(double dRate = 1.0, const ViewBlend& Blend = Settled(0)) {
    AdvanceTestCalendarTime(1);
    return pInstance->Project(ADateTime(), Camera, Blend, dRate);
  }

  // Settles presentation and size at the fastest rate.
  void Settle(const ViewBlend& Blend = Settled(0)) {
    for (int i = 0; i < 4; i++)
      Tick(1.0, Blend);
  }

  wxImage RenderImage(const wxRect& Area = wxRect(0, 0, 600, 600)) {
    wxBitmap Screen(8, 8, 24);
    wxMemoryDC Dc(Screen);
    pInstance->Render(&Receiver, Dc, Area, false);
    Dc.SelectObject(wxNullBitmap);
    return pInstance->image.ConvertToImage();
  }

  PanelInfo Panel;
  std::unique_ptr<WirelessDevice> Unit;
  AProjection3D Camera;
  CommsReceiver Receiver;
  std::unique_ptr<WirelessDeviceDrawingInstance> pInstance;
};

TEST_F(InstanceTest, SubscribesToItsUnitWhileItLives) {
  EXPECT_TRUE(
      Unit->listeners.IsSubscribed(WirelessDeviceDrawingInstance::OnUnitMessage, pInstance.get()));
  EXPECT_TRUE(pInstance->bDirty);
  EXPECT_TRUE(pInstance->bImageStale);
  EXPECT_EQ(pInstance->nWidth, g_BoxBorder.nLeft + g_BoxBorder.nRight);
  const void* pOld = pInstance.get();
  pInstance.reset();
  EXPECT_FALSE(Unit->listeners.IsSubscribed(WirelessDeviceDrawingInstance::OnUnitMessage,
                                            const_cast<void*>(pOld)));
}

TEST_F(InstanceTest, ViewWeightsMixThePositionsBeforeTheCamera) {
  pInstance->matrixTarget = AVector3{10, 20, 0};
  pInstance->networkTarget = AVector3{50, 90, 0}; // (50, 0, 0) in world units
  Camera.screenX = 100;
  Camera.screenY = 50;
  Camera.outer.angles.x = 30;
  struct Case {
    double w0, w1, w2;
    AVector3 World;
  } const aCases[] = {
      {1, 0, 0, {10, 20, 0}},     {0, 1, 0, {50, 0, 0}},
      {0.5, 0.5, 0, {30, 10, 0}}, {2, 2, 0, {30, 10, 0}}, // weights are normalised by their sum
      {0, 0, 1, {0, 0, 0}}, // the building view pulls every instance to the origin
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.w0 << " " << c.w1 << " " << c.w2);
    ViewBlend Blend;
    Blend.blend[0] = c.w0;
    Blend.blend[1] = c.w1;
    Blend.blend[2] = c.w2;
    Tick(1.0, Blend);
    EXPECT_NEAR(pInstance->worldPos.x, c.World.x, 1e-6);
    EXPECT_NEAR(pInstance->worldPos.y, c.World.y, 1e-6);
    EXPECT_NEAR(pInstance->worldPos.z, c.World.z, 1e-6);
    const AVector3 Screen = Camera.Project(pInstance->worldPos);
    EXPECT_NEAR(pInstance->screenPoint.x, Screen.x, Near);
    EXPECT_NEAR(pInstance->screenPoint.y, Screen.y, Near);
  }
  // Identity rotation: the screen point is the world point moved to the screen centre.
  Camera.outer.angles.x = 0;
  Tick(1.0, Settled(0));
  EXPECT_NEAR(pInstance->screenPoint.x, 110, Near);
  EXPECT_NEAR(pInstance->screenPoint.y, 70, Near);
}

TEST_F(InstanceTest, ProjectReportsOnlyVisibleChanges) {
  Settle();
  RenderImage();
  EXPECT_FALSE(Tick());
  // A sub-pixel move is no change; crossing a whole pixel is.
  pInstance->matrixTarget = AVector3{0.4, 0, 0};
  EXPECT_FALSE(Tick());
  pInstance->matrixTarget = AVector3{1.2, 0, 0};
  EXPECT_TRUE(Tick());
  EXPECT_FALSE(Tick());
  // Dirty stays a change until the image is rebuilt.
  pInstance->SetSelected(true);
  EXPECT_TRUE(Tick());
  EXPECT_TRUE(Tick());
  RenderImage();
  EXPECT_FALSE(Tick());
  // A new record of the unit dirties the image.
  AdvanceTestCalendarTime(1000);
  Give(DeviceRecord(&Panel, 1));
  EXPECT_TRUE(Tick());
}

TEST_F(InstanceTest, DragIsPickedUpFasterThanPutBack) {
  pInstance->matrixTarget = AVector3{0, 0, 0};
  Unit->bPressed = 1;
  pInstance->StartDrag(AVector3{40, 0, 0});
  EXPECT_EQ(Unit->bPressed, 0);
  Tick(0.25); // picked up with the rate's square root
  EXPECT_NEAR(pInstance->dragBlend, 0.5, Near);
  EXPECT_NEAR(pInstance->worldPos.x, 20, Near);
  pInstance->SetDragTarget(AVector3{80, 0, 0});
  Tick(0.25); // the drag point follows at 0.5 whatever the rate
  EXPECT_NEAR(pInstance->dragPos.x, 60, Near);
  EXPECT_NEAR(pInstance->dragBlend, 0.75, Near);
  pInstance->bDragged = false;
  Tick(0.25); // put back with the rate itself
  EXPECT_NEAR(pInstance->dragBlend, 0.75 - 0.25 * 0.75, Near);
}

TEST_F(InstanceTest, ArrivingInTheMatrixViewTurnsTheIconIntoABox) {
  pInstance->matrixTarget = AVector3{100, 0, 0};
  Tick(0.5, Settled(1));
  EXPECT_EQ(pInstance->nViewState, 1);
  ViewBlend Moving = Settled(3);
  Moving.blend[0] = 0.5;
  Moving.blend[1] = 0.5;
  Tick(0.5, Moving);
  EXPECT_EQ(pInstance->nViewState, WirelessDeviceDrawingInstance::ViewMoving);
  EXPECT_EQ(pInstance->nDisplayKind, WirelessDeviceDrawingInstance::ShowIcon);
  int nArrived = -1;
  for (int i = 0; i < 20 && nArrived < 0; i++) {
    Tick(0.5, Settled(0));
    const double d = std::fabs(pInstance->worldPos.x - 100);
    if (pInstance->nViewState == 0) {
      nArrived = i;
      EXPECT_LE(d, 1.5);
      EXPECT_EQ(pInstance->nDisplayKind, WirelessDeviceDrawingInstance::ShowBox);
    } else {
      EXPECT_GT(d, 1.5);
      EXPECT_EQ(pInstance->nDisplayKind, WirelessDeviceDrawingInstance::ShowIcon);
    }
  }
  EXPECT_GT(nArrived, 0);
}

TEST_F(InstanceTest, HoverOpensTheInformationBoxAfterHalfASecond) {
  Settle();
  pInstance->SetHighlighted(true);
  AdvanceTestTickCount(499);
  Tick(0.25);
  EXPECT_EQ(pInstance->nDisplayKind, WirelessDeviceDrawingInstance::ShowBox);
  AdvanceTestTickCount(1);
  Tick(0.25);
  EXPECT_EQ(pInstance->nDisplayKind, WirelessDeviceDrawingInstance::ShowInfoBox);
  // The content follows only once the box has grown to within 2 pixels.
  const ASize2 Target = pInstance->targetSize;
  EXPECT_EQ(Target.width, GetUnitDrawingStyle().infoTextLeft);
  int nTicks = 0;
  while (pInstance->nShownKind != WirelessDeviceDrawingInstance::ShowInfoBox && nTicks < 50) {
    EXPECT_GE(std::fabs(Target.width - pInstance->curSize.width) +
                  std::fabs(Target.height - pInstance->curSize.height),
              2.0);
    Tick(0.25);
    nTicks++;
  }
  EXPECT_GT(nTicks, 1);
  EXPECT_LT(std::fabs(Target.width - pInstance->curSize.width), 2.0);
  // Leaving drops back at once.
  pInstance->SetHighlighted(false);
  Tick(0.25);
  EXPECT_EQ(pInstance->nDisplayKind, WirelessDeviceDrawingInstance::ShowBox);
  EXPECT_EQ(pInstance->nShownKind, WirelessDeviceDrawingInstance::ShowBox);
}

TEST_F(InstanceTest, PresentationFollowsTheRecordAndTheFlags) {
  struct Case {
    const char* pszName;
    bool bLearnt, bHover, bOpen;
    int nViewState;
    int nKind;
  } const aCases[] = {
      {"unlearnt", false, false, false, 0, 1},
      {"unlearnt hovered", false, true, false, 0, 1},
      {"unlearnt opened", false, false, true, 0, 1},
      {"learnt in the matrix", true, false, false, 0, 1},
      {"learnt elsewhere", true, false, false, 1, 0},
      {"learnt hovered", true, true, false, 1, 2},
      {"learnt open", true, true, true, 1, 3},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    Give(c.bLearnt ? DeviceRecord(&Panel, 1) : UnlearntRecord(&Panel, 1));
    pInstance->SetHighlighted(c.bHover);
    pInstance->SetOpen(c.bOpen);
    AdvanceTestTickCount(600);
    Tick(1.0, Settled(c.nViewState));
    EXPECT_EQ(pInstance->nDisplayKind, c.nKind);
    pInstance->SetOpen(false);
  }
}

TEST_F(InstanceTest, PresentationSizes) {
  const UnitDrawingStyle& Style = GetUnitDrawingStyle();
  const int nSlotW = Style.matrixSlotSize.GetWidth(), nSlotH = Style.matrixSlotSize.GetHeight();
  const int nColumn = Style.defaultDeviceImageSize.GetWidth() + 6;
  PanelInfo Extended(true);
  const int nLines = DeviceTypeTable::Get(DoorContact).nLines;
  const int nPanelH =
      g_ExpandedDeviceSize.GetHeight() + (nLines > 8 ? Style.rowStep * (nLines - 8) : 0);
  struct Case {
    bool bExtended;
    int nKind;
    int w, h;
  } const aCases[] = {
      {false, 0, nSlotW, nSlotH},
      {false, 1, nSlotW, nSlotH},
      {false, 2, Style.infoTextLeft, nSlotH},
      {true, 2, Style.infoTextLeft - nColumn, nSlotH + Style.rowStep},
      {false, 3, g_ExpandedDeviceSize.GetWidth(), nPanelH + 2},
      {true, 3, g_ExpandedDeviceSize.GetWidth() - nColumn, nPanelH + Style.rowStep},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.bExtended << " " << c.nKind);
    Give(DeviceRecord(c.bExtended ? &Extended : &Panel, 1));
    const ASize2 Size = pInstance->PresentationSize(c.nKind);
    EXPECT_EQ(Size.width, c.w);
    EXPECT_EQ(Size.height, c.h);
  }
}

TEST_F(InstanceTest, OpeningNeedsAnActiveRecord) {
  struct Case {
    const char* pszName;
    UnitStatus* (*pMake)(const PanelInfo*);
    bool bOpens;
  } const aCases[] = {
      {"device", [](const PanelInfo* p) { return DeviceRecord(p, 1); }, true},
      {"keyfob running", [](const PanelInfo* p) { return KeyfobRecord(p, 49, 3); }, true},
      {"keyfob stopped", [](const PanelInfo* p) { return KeyfobRecord(p, 49, 0); }, false},
      {"unlearnt", [](const PanelInfo* p) { return UnlearntRecord(p, 1); }, false},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    Give(c.pMake(&Panel));
    pInstance->bDirty = false;
    pInstance->SetOpen(true);
    EXPECT_EQ(pInstance->bOpen, c.bOpens);
    EXPECT_FALSE(pInstance->bDirty);
  }
}

TEST_F(InstanceTest, FlashPhaseFollowsOnlyWhenFlashing) {
  struct Case {
    const char* pszName;
    bool bForced, bAlarm, bStart, bPhase;
    bool bWant, bDirty;
  } const aCases[] = {
      {"forced on", true, false, false, true, true, true},
      {"forced off", true, false, true, false, false, true},
      {"forced same", true, false, true, true, true, false},
      {"alarm keyfob on", false, true, false, true, true, true},
      {"quiet stays unlit", false, false, false, true, false, false},
      {"quiet switched off", false, false, true, false, false, true},
  };
  PanelInfo Extended(true);
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    UnitStatus* pStatus = KeyfobRecord(&Extended, 49, 5);
    pStatus->payload[17] = c.bAlarm ? 0x10 : 0x40;
    Give(pStatus);
    pInstance->SetFlashing(c.bForced);
    pInstance->bFlashPhase = c.bStart;
    pInstance->bDirty = false;
    pInstance->SetFlashPhase(c.bPhase);
    EXPECT_EQ(pInstance->bFlashPhase, c.bWant);
    EXPECT_EQ(pInstance->bDirty, c.bDirty);
  }
}

// A keyfob's open panel on an extended panel, in the shipped German, with its areas arming and
// part arming: the longest rows it shows.  Their texts end before the panel's right frame, which
// therefore looks as it does in English, where the texts are short.
TEST_F(InstanceTest, GermanKeyfobRowsEndBeforeThePanelsFrame) {
  PanelInfo Extended(true);
  UnitStatus* pStatus = KeyfobRecord(&Extended, 50, 5);
  pStatus->payload[17] = 0x05;
  Give(pStatus);
  pInstance->bOpen = true;
  auto RenderOpen = [&] {
    pInstance->bDirty = true;
    Settle(Settled(0));
    EXPECT_EQ(pInstance->nShownKind, WirelessDeviceDrawingInstance::ShowPanel);
    return RenderImage();
  };
  const wxImage English = RenderOpen();

  wxImage German;
  {
    ShippedGermanLocale Locale;
    ASSERT_TRUE(Locale.IsInstalled());
    ASSERT_EQ(Translate("Area(s) Disarmed"), wxString::FromUTF8("Bereich(e) unscharf"));
    German = RenderOpen();
  }

  ASSERT_EQ(German.GetSize(), English.GetSize());
  int nChanged = 0;
  for (int y = 0; y < German.GetHeight(); y++)
    for (int x = German.GetWidth() - g_BoxBorder.nRight; x < German.GetWidth(); x++)
      nChanged += PixelAt(German, x, y) != PixelAt(English, x, y);
  EXPECT_EQ(nChanged, 0);
}

TEST_F(InstanceTest, ReplyWaitEndsWhenTheDeviceHasNoChangePending) {
  struct Case {
    bool bPending;
    uint8_t nMode;
    bool bEnds;
  } const aCases[] = {
      {true, 0x80, false}, // the device still holds the change
      {true, 0x03, true},
      {false, 0x03, false}, // nothing to end
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.bPending << " " << int(c.nMode));
    UnitStatus* pStatus = DeviceRecord(&Panel, 1);
    pStatus->payload[6] = c.nMode;
    Give(pStatus);
    pInstance->bReplyPending = c.bPending;
    pInstance->bForcedFlashing = pInstance->bFlashPhase = pInstance->bSelected = true;
    EXPECT_EQ(pInstance->ClearReplyPending(), c.bEnds);
    EXPECT_EQ(pInstance->bForcedFlashing, !c.bEnds);
    EXPECT_EQ(pInstance->bSelected, !c.bEnds);
    EXPECT_EQ(pInstance->bReplyPending, c.bPending && !c.bEnds);
  }
}

TEST_F(InstanceTest, SelectableByView) {
  WirelessDeviceDrawingInstance FanOut(Unit.get(), false);
  struct Case {
    WindowView nView;
    bool bPrimary, bFanOut;
  } const aCases[] = {{WindowView::Matrix, true, false},
                      {WindowView::Network, true, true},
                      {WindowView::Blending, true, true}};
  for (const Case& c : aCases) {
    SCOPED_TRACE(static_cast<int>(c.nView));
    EXPECT_EQ(pInstance->IsSelectable(c.nView), c.bPrimary);
    EXPECT_EQ(FanOut.IsSelectable(c.nView), c.bFanOut);
  }
  Give(UnlearntRecord(&Panel, 1));
  EXPECT_FALSE(pInstance->IsSelectable(WindowView::Network));
}

// Collects the ids an instance fires.
struct Heard {
  std::vector<int> ids;
  static void Listen(IBaseControl* pOwner, AMessageType const& Message, void* pContext) {
    (void)pOwner;
    static_cast<Heard*>(pContext)->ids.push_back(Message.nId);
  }
};

TEST_F(InstanceTest, ClickOnTheBodyTogglesThePanel) {
  pInstance->SetUnitClickMessageId(14);
  pInstance->SetUnitAttributesSetMessageId(3);
  EXPECT_EQ(Unit->nClickMessageId, 14);
  EXPECT_EQ(Unit->nAttributesSetMessageId, 3);
  Heard Log;
  pInstance->AddListener(Heard::Listen, &Log);
  pInstance->AddListener(Heard::Listen, &Log); // the same pair is not added twice

  // A press that the instance does not take (not hovered) reaches nothing.
  pInstance->OnLeftDown(wxPoint(10, 10));
  pInstance->OnLeftUp(wxPoint(10, 10));
  EXPECT_FALSE(pInstance->bOpen);

  pInstance->SetHighlighted(true);
  pInstance->OnLeftDown(wxPoint(10, 10));
  pInstance->OnLeftUp(wxPoint(10, 10));
  EXPECT_TRUE(pInstance->bOpen);
  EXPECT_TRUE(Log.ids.empty()); // the panel is not shown yet: nothing passes on
  AdvanceTestTickCount(600);
  Settle(Settled(1));
  ASSERT_EQ(pInstance->nDisplayKind, WirelessDeviceDrawingInstance::ShowPanel);

  // Another appearance of the same unit does not toggle on this one's click.
  WirelessDeviceDrawingInstance Other(Unit.get(), false);
  Other.SetHighlighted(true);
  Other.OnLeftDown(wxPoint(10, 10));
  Other.OnLeftUp(wxPoint(10, 10));
  EXPECT_TRUE(pInstance->bOpen);
  EXPECT_EQ(Log.ids, std::vector<int>{14}); // passed on, since this one shows its panel

  pInstance->OnLeftDown(wxPoint(10, 10));
  pInstance->OnLeftUp(wxPoint(10, 10));
  EXPECT_FALSE(pInstance->bOpen);
  EXPECT_EQ(Log.ids, (std::vector<int>{14, 14}));

  pInstance->SetRepaintMessageId(13);
  pInstance->bDirty = false;
  pInstance->RequestRepaint();
  EXPECT_TRUE(pInstance->bDirty);
  EXPECT_EQ(Log.ids.back(), 13);
}

// A state machine moves on with the clock, and the unit's panel shows where it stands: while
// the panel is open the instance is never at rest, or a resting window would leave it behind.
TEST_F(InstanceTest, AShownStateMachineKeepsTheInstanceAwake) {
  UnitStatus* pRecord = DeviceRecord(&Panel, 1);
  pRecord->SetStateMachine(new DeviceStateMachine(nullptr, 1, 1));
  Give(pRecord);
  // Past a new record's change blink, then settled and painted.
  const auto RenderAll = [this] {
    AdvanceTestTickCount(3000);
    Settle(Settled(1));
    RenderImage();
  };
  Settle(Settled(1));
  RenderAll();
  EXPECT_TRUE(pInstance->IsAtRest(GetTickCount())) << "shown as a box";

  pInstance->SetHighlighted(true);
  pInstance->OnLeftDown(wxPoint(10, 10));
  pInstance->OnLeftUp(wxPoint(10, 10));
  AdvanceTestTickCount(600);
  Settle(Settled(1));
  RenderAll();
  ASSERT_EQ(pInstance->nDisplayKind, WirelessDeviceDrawingInstance::ShowPanel);
  EXPECT_FALSE(pInstance->IsAtRest(GetTickCount()));

  // The same panel of a unit without a machine rests.
  Give(DeviceRecord(&Panel, 1));
  Settle(Settled(1));
  RenderAll();
  ASSERT_EQ(pInstance->nDisplayKind, WirelessDeviceDrawingInstance::ShowPanel);
  EXPECT_TRUE(pInstance->IsAtRest(GetTickCount()));
}

TEST_F(InstanceTest, ExtendedPanelKeepsTheUnitsIdsButStillToggles) {
  PanelInfo Extended(true);
  Give(DeviceRecord(&Extended, 1));
  pInstance->SetUnitClickMessageId(14);
  pInstance->SetUnitAttributesSetMessageId(3);
  EXPECT_EQ(Unit->nClickMessageId, 0);
  EXPECT_EQ(Unit->nAttributesSetMessageId, 0);
  pInstance->SetHighlighted(true);
  pInstance->OnLeftDown(wxPoint(10, 10));
  pInstance->OnLeftUp(wxPoint(10, 10));
  EXPECT_TRUE(pInstance->bOpen);
}

TEST_F(InstanceTest, ChangeAndAlarmBlinks) {
  // The unit's last change is stamped now (tick 100000 = 500 x 200, an even half period).
  SetTestTickCount(100000);
  UnitStatus* pStatus = DeviceRecord(&Panel, 1);
  pStatus->payload[14] = 0x01; // "Open": alarm data of a door contact
  Give(pStatus);
  ASSERT_EQ(Unit->nLastChangeTick, 100000u);
  struct Case {
    uint32_t nTick;
    bool bChange, bAlarm;
  } const aCases[] = {
      {100000, false, false},
      {100200, true, false},
      {100400, false, true},
      {100600, true, true},
      {101999, true, false},
      {102200, false, true}, // the change blink is over, the alarm blink
                             // goes on
      {103200, false, false},
  };
  bool bOldChange = false, bOldAlarm = false;
  Settle();
  RenderImage();
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.nTick);
    SetTestTickCount(c.nTick);
    const bool bChanged = Tick();
    EXPECT_EQ(pInstance->bChangeBlink, c.bChange);
    EXPECT_EQ(pInstance->bAlarmBlink, c.bAlarm);
    EXPECT_EQ(bChanged, c.bChange != bOldChange || c.bAlarm != bOldAlarm);
    bOldChange = c.bChange;
    bOldAlarm = c.bAlarm;
  }
}

// A frame drawn the way the instance draws it, on the image background.
wxImage FrameReference(const wxBitmap& Frame, int nWidth, int nHeight) {
  return RenderToImage(nWidth, nHeight, g_BackgroundColour, [&](wxDC& Dc) {
    NineSlicePainter(Dc, wxRect(0, 0, nWidth, nHeight), Frame, g_BoxBorder);
  });
}

const wxBitmap& NamedBitmap(const std::string& sName) {
  return GetImage(static_cast<uint32_t>(FindImageIndex(sName.c_str())));
}

// A pixel left of the unit's content (which starts at the icon offset) where the wanted frame
// differs from another and is not the transparent background.
bool FindDifference(const wxImage& Want, const wxImage& Other, wxPoint& At) {
  for (int y = 0; y < Want.GetHeight(); y++)
    for (int x = 0; x < g_BoxIconOffset.x; x++) {
      const wxColour Pixel = PixelAt(Want, x, y);
      if (Pixel != PixelAt(Other, x, y) && Pixel != g_BackgroundColour) {
        At = wxPoint(x, y);
        return true;
      }
    }
  return false;
}

TEST_F(InstanceTest, FrameShowsTheUnitsCondition) {
  struct Case {
    const char* pszName;
    uint8_t nType;
    bool bLearnt;
    int nByte, nValue; // one payload byte to set
    const char* pszFrame;
  } const aCases[] = {
      {"unlearnt", DoorContact, false, -1, 0, "Grey Box With Learn Arrow"},
      {"normal", DoorContact, true, -1, 0, "Green Device Box (With Icon)"},
      {"poll overdue", DoorContact, true, 12, 0, "Blue Device Box (With Icon)"},
      {"tamper", SmokeDetector, true, 13, 0x01, "Amber Device Box (With Icon)"},
      {"device fault", SmokeDetector, true, 13, 0x08, "Yellow Device Box (With Icon)"},
  };
  for (const Case& c : aCases) {
    for (bool bLit : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.pszName << (bLit ? " lit" : ""));
      UnitStatus* pStatus =
          c.bLearnt ? DeviceRecord(&Panel, 1, c.nType) : UnlearntRecord(&Panel, 1);
      if (c.nByte >= 0)
        pStatus->payload[c.nByte] = static_cast<uint8_t>(c.nValue);
      Give(pStatus);
      pInstance->SetSelected(bLit);
      Settle();
      const wxImage Image = RenderImage();
      const int w = Image.GetWidth(), h = Image.GetHeight();
      const std::string sLit = std::string(c.pszFrame) + " White Edge";
      const wxImage Want = FrameReference(NamedBitmap(bLit ? sLit : c.pszFrame), w, h);
      const wxImage Other = FrameReference(NamedBitmap(bLit ? c.pszFrame : sLit), w, h);
      const wxImage Green = FrameReference(NamedBitmap("Green Device Box (With Icon)"), w, h);
      wxPoint At;
      ASSERT_TRUE(FindDifference(Want, Other, At));
      EXPECT_EQ(PixelAt(Image, At.x, At.y), PixelAt(Want, At.x, At.y));
      if (FindDifference(Want, Green, At)) {
        EXPECT_EQ(PixelAt(Image, At.x, At.y), PixelAt(Want, At.x, At.y));
      }
    }
  }
}

TEST_F(InstanceTest, ColourRuleTintsTheBox) {
  UnitStatus* pStatus = DeviceRecord(&Panel, 1, SmokeDetector);
  pStatus->payload[14] = 0x01; // smoke: the shipped rule colours it #e02020
  Give(pStatus);
  const ColourOverlaySet* pSet = FindColourOverlay(SmokeDetector, 0x01, 0x00);
  ASSERT_NE(pSet, nullptr);
  Settle();
  const wxImage Image = RenderImage();
  const int w = Image.GetWidth(), h = Image.GetHeight();
  const wxImage Want = FrameReference(pSet->box, w, h);
  wxPoint At;
  ASSERT_TRUE(
      FindDifference(Want, FrameReference(NamedBitmap("Green Device Box (With Icon)"), w, h), At));
  EXPECT_EQ(PixelAt(Image, At.x, At.y), PixelAt(Want, At.x, At.y));
}

TEST_F(InstanceTest, PlacementKeepsTheImageInTheArea) {
  Settle(); // the box of a learnt device in the matrix view
  RenderImage();
  const UnitDrawingStyle& Style = GetUnitDrawingStyle();
  const int w = pInstance->image.GetWidth(), h = pInstance->image.GetHeight();
  const int dx =
      g_BoxIconOffset.x + Style.deviceCentre.x + (w - Style.matrixSlotSize.GetWidth()) / 2;
  const int dy =
      g_BoxIconOffset.y + Style.deviceCentre.y + (h - Style.matrixSlotSize.GetHeight()) / 2;
  struct Case {
    const char* pszName;
    AVector3 Screen;
    wxRect Area;
    wxPoint Want;
  } const aCases[] = {
      {"free", {300.7, 200.2, 0}, {0, 0, 600, 600}, {300 - dx, 200 - dy}},
      {"left and top", {0, 0, 0}, {20, 30, 600, 600}, {20, 30}},
      {"right and bottom", {900, 900, 0}, {0, 0, 600, 500}, {600 - w, 500 - h}},
      // An area smaller than the image: the right and bottom edges win.
      {"too small", {50, 50, 0}, {40, 40, 10, 10}, {50 - w, 50 - h}},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    pInstance->screenPoint = c.Screen;
    RenderImage(c.Area);
    EXPECT_EQ(pInstance->drawPos, c.Want);
    EXPECT_EQ(pInstance->hitRect, wxRect(c.Want.x, c.Want.y, w, h));
  }
}

TEST_F(InstanceTest, IconIsHitOnlyOnTheIcon) {
  Settle(Settled(1)); // a learnt device outside the matrix view is drawn as its icon
  ASSERT_EQ(pInstance->nDisplayKind, WirelessDeviceDrawingInstance::ShowIcon);
  const wxBitmap Icon = Unit->GetIconBitmap(0);
  const UnitDrawingStyle& Style = GetUnitDrawingStyle();
  pInstance->screenPoint = AVector3{300, 200, 0};
  RenderImage();
  const int x = 300 - g_BoxIconOffset.x - Style.deviceCentre.x;
  const int y = 200 - g_BoxIconOffset.y - Style.deviceCentre.y;
  EXPECT_EQ(pInstance->drawPos, wxPoint(x, y));
  EXPECT_EQ(pInstance->hitRect, wxRect(x + g_BoxIconOffset.x, y + g_BoxIconOffset.y,
                                       Icon.GetWidth(), Icon.GetHeight()));
}

TEST_F(InstanceTest, DrawCopiesTheImageThroughItsMask) {
  Settle(Settled(1)); // icon: a frameless image, mostly background
  pInstance->screenPoint = AVector3{100, 100, 0};
  RenderImage();
  const wxColour Canvas(255, 0, 255);
  const wxImage Screen = RenderToImage(300, 300, Canvas, [&](wxDC& Dc) { pInstance->Draw(Dc); });
  const wxPoint At = pInstance->drawPos;
  // The background of the image is see-through; the icon's pixels are drawn.
  EXPECT_EQ(PixelAt(Screen, At.x + 1, At.y + 1), Canvas);
  const wxImage Image = pInstance->image.ConvertToImage();
  ASSERT_TRUE(Image.HasMask());
  const wxColour Clear(Image.GetMaskRed(), Image.GetMaskGreen(), Image.GetMaskBlue());
  bool bFound = false;
  for (int y = 0; y < Image.GetHeight() && !bFound; y++)
    for (int x = 0; x < Image.GetWidth() && !bFound; x++) {
      const wxColour Pixel = PixelAt(Image, x, y);
      if (Pixel == Clear)
        continue;
      bFound = true;
      EXPECT_EQ(PixelAt(Screen, At.x + x, At.y + y), Pixel);
    }
  EXPECT_TRUE(bFound);
}

// Where the image is the same colour all around a pixel, the image for a screen of twice the
// density holds that colour at both of the pixel's places.
void ExpectSameFlatParts(const wxImage& One, const wxImage& Two) {
  ASSERT_EQ(Two.GetWidth(), 2 * One.GetWidth());
  ASSERT_EQ(Two.GetHeight(), 2 * One.GetHeight());
  int nCompared = 0;
  for (int y = 2; y + 2 < One.GetHeight(); y++)
    for (int x = 2; x + 2 < One.GetWidth(); x++) {
      bool bFlat = true;
      for (int dy = -2; dy <= 2 && bFlat; dy++)
        for (int dx = -2; dx <= 2 && bFlat; dx++)
          bFlat = PixelAt(One, x + dx, y + dy) == PixelAt(One, x, y);
      if (!bFlat)
        continue;
      nCompared++;
      EXPECT_EQ(PixelAt(Two, 2 * x, 2 * y), PixelAt(One, x, y)) << x << "," << y;
      EXPECT_EQ(PixelAt(Two, 2 * x + 1, 2 * y + 1), PixelAt(One, x, y)) << x << "," << y;
    }
  EXPECT_GT(nCompared, 0);
}

TEST_F(InstanceTest, ImageIsMadeAtTheScreensPixelDensity) {
  Settle(); // the box of a learnt device in the matrix view
  const wxImage One = RenderImage();
  const wxRect HitAtOne = pInstance->hitRect;

  wxBitmap Screen;
  Screen.CreateWithDIPSize(wxSize(8, 8), 2.0);
  {
    wxMemoryDC Dc(Screen);
    ASSERT_EQ(Dc.GetContentScaleFactor(), 2.0);
    pInstance->Render(&Receiver, Dc, wxRect(0, 0, 600, 600), false);
  }
  EXPECT_EQ(pInstance->image.GetScaleFactor(), 2.0);
  // Placed and hit in window units, as on a plain screen.
  EXPECT_EQ(pInstance->hitRect, HitAtOne);
  ExpectSameFlatParts(One, pInstance->image.ConvertToImage());
  // The sharper image is no reason to make it again at the next tick.
  Tick();
  EXPECT_FALSE(pInstance->bImageStale);

  // Back on a plain screen, the image is made for it again.
  RenderImage();
  EXPECT_EQ(pInstance->image.GetScaleFactor(), 1.0);
  EXPECT_EQ(pInstance->image.GetWidth(), One.GetWidth());
}

// An instance told that the frame (camera, view blend, rate) stays the same keeps its settled
// place, and comes out of every tick exactly as a twin that is placed afresh on every tick,
// whatever changes between the ticks.
TEST_F(InstanceTest, ASettledPlaceIsKeptOnlyWhileNothingItReadsChanged) {
  WirelessDeviceDrawingInstance Twin(Unit.get(), true);
  typedef void (*Change)(WirelessDeviceDrawingInstance&);
  struct Case {
    const char* pszName;
    Change pChange;
  };
  const Case Cases[] = {
      {"nothing", [](WirelessDeviceDrawingInstance&) {}},
      {"matrix target", [](WirelessDeviceDrawingInstance& p) { p.matrixTarget.x += 40; }},
      {"network target", [](WirelessDeviceDrawingInstance& p) { p.networkTarget.y += 30; }},
      {"picked up",
       [](WirelessDeviceDrawingInstance& p) {
         p.StartDrag(AVector3{5, 6, 0});
       }},
      {"dragged on",
       [](WirelessDeviceDrawingInstance& p) {
         p.SetDragTarget(AVector3{30, 9, 0});
       }},
      {"dropped", [](WirelessDeviceDrawingInstance& p) { p.bDragged = false; }},
      {"matrix place", [](WirelessDeviceDrawingInstance& p) { p.matrixPos.x = 2; }},
      {"network place", [](WirelessDeviceDrawingInstance& p) { p.networkPos.z = 10; }},
      {"world point", [](WirelessDeviceDrawingInstance& p) { p.worldPos.y = 3; }},
      {"screen point", [](WirelessDeviceDrawingInstance& p) { p.screenPoint.x = -7; }},
  };
  wxBitmap Screen(8, 8, 24);
  wxMemoryDC Dc(Screen);
  unsigned nFrame = 1;
  // One tick of both; the instance in frame nFrame, the twin in no frame.
  const auto TickBoth = [&](double dRate, const ViewBlend& Blend) {
    AdvanceTestCalendarTime(1);
    const ADateTime Now;
    const bool bShown = pInstance->Project(Now, Camera, Blend, dRate, nFrame);
    EXPECT_EQ(bShown, Twin.Project(Now, Camera, Blend, dRate));
    const auto ExpectSame = [](const AVector3& a, const AVector3& b) {
      EXPECT_EQ(a.x, b.x);
      EXPECT_EQ(a.y, b.y);
      EXPECT_EQ(a.z, b.z);
    };
    ExpectSame(pInstance->screenPoint, Twin.screenPoint);
    ExpectSame(pInstance->worldPos, Twin.worldPos);
    ExpectSame(pInstance->blendedPos, Twin.blendedPos);
    EXPECT_EQ(pInstance->bEasing, Twin.bEasing);
    pInstance->Render(&Receiver, Dc, wxRect(0, 0, 600, 600), false);
    Twin.Render(&Receiver, Dc, wxRect(0, 0, 600, 600), false);
  };
  Camera.outer.angles.x = 20;
  // At the full rate everything settles at once; at a rate too slow to move a value the ease
  // still reports that it moves; rate 0.25 eases over several ticks.
  for (double dRate : {1.0, 0.25, 1e-300}) {
    for (int nView : {0, 1}) {
      for (const Case& c : Cases) {
        SCOPED_TRACE(testing::Message()
                     << c.pszName << " at rate " << dRate << " in view " << nView);
        c.pChange(*pInstance);
        c.pChange(Twin);
        for (int i = 0; i < 6; i++)
          TickBoth(dRate, Settled(nView));
      }
      // A new frame for the next view.
      nFrame++;
    }
  }
  // A place that a slow ease cannot move goes on saying that it moves, also while it is kept.
  for (int i = 0; i < 4; i++)
    TickBoth(1.0, Settled(0));
  nFrame++;
  pInstance->matrixTarget.y += 50;
  Twin.matrixTarget.y += 50;
  for (int i = 0; i < 3; i++) {
    TickBoth(1e-300, Settled(0));
    EXPECT_TRUE(pInstance->bEasing);
  }
  // The same frame number again for another camera would be the caller's fault; a new number
  // places every instance anew.
  Camera.zoom = 2.0;
  nFrame++;
  TickBoth(1.0, Settled(1));
  EXPECT_EQ(pInstance->screenPoint.x, Camera.Project(pInstance->worldPos).x);
}

// An instance at rest, projected again in the same frame, is left as it is; whatever it reads
// changes, it comes out as a twin that goes through every step each tick (one in no frame).
TEST_F(InstanceTest, AnInstanceLeftAsItIsComesOutAsOneProjectedInFull) {
  WirelessDeviceDrawingInstance Twin(Unit.get(), true);
  wxBitmap Screen(8, 8, 24);
  wxMemoryDC Dc(Screen);
  // The frame changes with the view, as the window's does with every camera, blend or rate.
  unsigned nFrame = 7;
  int nView = 0;
  unsigned nLeftAsItIs = 0;
  // A record taken out of the history is the taker's; it outlives what may still point at it.
  std::unique_ptr<UnitStatus> Removed;
  // What is done to the instance from outside is done to both alike.
  const auto Both = [&](const std::function<void(WirelessDeviceDrawingInstance&)>& Do) {
    Do(*pInstance);
    Do(Twin);
  };
  const auto TickBoth = [&] {
    AdvanceTestTickCount(50);
    AdvanceTestCalendarTime(50);
    const ADateTime Now;
    const ViewBlend Blend = Settled(nView);
    const bool bWasAtRest = pInstance->IsAtRest(GetTickCount());
    const bool bShown = pInstance->Project(Now, Camera, Blend, 1.0, nFrame);
    EXPECT_EQ(bShown, Twin.Project(Now, Camera, Blend, 1.0));
    if (bWasAtRest && !bShown)
      nLeftAsItIs++;
    const auto& a = *pInstance;
    const auto& b = Twin;
    EXPECT_EQ(a.nDisplayKind, b.nDisplayKind);
    EXPECT_EQ(a.nShownKind, b.nShownKind);
    EXPECT_EQ(a.nViewState, b.nViewState);
    EXPECT_EQ(a.nWidth, b.nWidth);
    EXPECT_EQ(a.nHeight, b.nHeight);
    EXPECT_EQ(a.bDirty, b.bDirty);
    EXPECT_EQ(a.bImageStale, b.bImageStale);
    EXPECT_EQ(a.bRecordDirtOnly, b.bRecordDirtOnly);
    EXPECT_EQ(a.bChangeBlink, b.bChangeBlink);
    EXPECT_EQ(a.bAlarmBlink, b.bAlarmBlink);
    EXPECT_EQ(a.bEasing, b.bEasing);
    EXPECT_EQ(a.screenPoint.x, b.screenPoint.x);
    EXPECT_EQ(a.screenPoint.y, b.screenPoint.y);
    EXPECT_EQ(a.IsAtRest(GetTickCount()), b.IsAtRest(GetTickCount()));
    pInstance->Render(&Receiver, Dc, wxRect(0, 0, 600, 600), false);
    Twin.Render(&Receiver, Dc, wxRect(0, 0, 600, 600), false);
  };
  const struct {
    const char* pszName;
    std::function<void()> Change;
  } Cases[] = {
      {"nothing", [] {}},
      {"the same record again", [&] { Give(DeviceRecord(&Panel, 1)); }},
      {"a record that changes the unit", [&] { Give(DeviceRecord(&Panel, 1, DoorContact, 0x02)); }},
      {"that record taken away",
       [&] {
         Removed.reset(Unit->GetNewest());
         Unit->RemoveStatus(Removed.get());
       }},
      {"a new place in the matrix",
       [&] { Both([](WirelessDeviceDrawingInstance& x) { x.matrixTarget.x += 40; }); }},
      {"picked up and dropped",
       [&] {
         Both([](WirelessDeviceDrawingInstance& x) {
           x.StartDrag(AVector3{5, 6, 0});
           x.bDragged = false;
         });
       }},
      {"alarm data",
       [&] {
         UnitStatus* pAlarm = DeviceRecord(&Panel, 1);
         pAlarm->payload[14] = 0x01;
         Give(pAlarm);
       }},
      {"the alarm over", [&] { Give(DeviceRecord(&Panel, 1)); }},
      {"hovered", [&] { Both([](WirelessDeviceDrawingInstance& x) { x.SetHighlighted(true); }); }},
      {"opened", [&] { Both([](WirelessDeviceDrawingInstance& x) { x.SetOpen(true); }); }},
      {"closed and left",
       [&] {
         Both([](WirelessDeviceDrawingInstance& x) {
           x.SetOpen(false);
           x.SetHighlighted(false);
         });
       }},
      {"the network view",
       [&] {
         nView = 1;
         nFrame++;
       }},
      {"the matrix again",
       [&] {
         nView = 0;
         nFrame++;
       }},
      {"selected", [&] { Both([](WirelessDeviceDrawingInstance& x) { x.SetSelected(true); }); }},
      {"a repaint asked for",
       [&] { Both([](WirelessDeviceDrawingInstance& x) { x.RequestRepaint(); }); }},
      {"an image lost",
       [&] {
         Both([](WirelessDeviceDrawingInstance& x) {
           x.image = wxBitmap();
           x.imageSize = wxSize(-1, -1);
         });
       }},
  };
  for (int i = 0; i < 20; i++)
    TickBoth();
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.pszName);
    c.Change();
    // Long enough for a hover box to open and a change blink to end.
    for (int i = 0; i < 60; i++)
      TickBoth();
    // All but an alarm, which blinks for as long as it lasts, come to rest.
    EXPECT_EQ(pInstance->IsAtRest(GetTickCount()), std::string(c.pszName) != "alarm data");
  }
  EXPECT_GT(nLeftAsItIs, 100u) << "the case it is for came";
}

} // namespace
