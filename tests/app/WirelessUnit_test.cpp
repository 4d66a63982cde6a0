/*
 * Checks how wireless units turn status records into visible state, and how mouse and slider input
 * turns into pending choices and messages. Most tests build a record from {byte index, value}
 * pairs, hand it to AddStatus and read back the history, icon, name, flags or buttons, which
 * follow the newest record. The unit owns a record from then on, until RemoveStatus gives it back.
 * The mouse tests send a press and a release through OnLeftDown and OnLeftUp, and a listener logs
 * what the unit reports.
 */
#include "app/WirelessUnit.h"

#include <gtest/gtest.h>

#include <vector>

#include "comms/DeviceTypeTable.h"
#include "tests/app/UnitTestSupport.h"
#include "toolkit/SliderControl.h"

namespace {

constexpr uint8_t PirType = 0x10;     // poll 20 minutes, default status list
// The list runs upward from bit 0: the two T are 0x01 and 0x02, DF is 0x08, PF is 0x10. The values
// for byte 13 in the icon cases are built from these.
constexpr uint8_t SmokeType = 0x40;   // T, T, -, DF, PF, M on the status byte
// Bits are taken from the lowest up: M fills the low two, Siren is 0x04, Walktest is 0x08.
constexpr uint8_t SounderType = 0x50; // mode: M{2}, Siren:I1, Walktest:W
constexpr uint8_t KeyfobType = 0x70;  // Battery Low:PF, Button Stuck:DF

// A flat copy of one message, so that a test can look at it after the message itself is gone.
struct Fired {
  int nId;
  bool bClick;
  int nValue;
};

// The listener the mouse tests subscribe; pContext must point to a std::vector<Fired>, as the cast
// is unchecked.
void Record(IBaseControl*, const AMessageType& Message, void* pContext) {
  auto* pLog = static_cast<std::vector<Fired>*>(pContext);
  // The type test has to come before the cast below: only a device message carries nValue, and
  // others are logged with 0.
  const bool bClick = Message.IsType(AWirelessDeviceMessageType::nTypeId);
  pLog->push_back({Message.nId, bClick,
                   bClick ? static_cast<const AWirelessDeviceMessageType&>(Message).nValue : 0});
}

class WirelessUnitTest : public ShippedUnitsTest {};

TEST_F(WirelessUnitTest, HistoryKeepsTheNewestFourAndStampsVisibleChanges) {
  WirelessExpander Unit;
  // A tick other than 0, so that a stamp made by mistake would show in the check for 0.
  SetTestTickCount(5000);
  Unit.SetUnitNumber(0); // no change: no stamp
  EXPECT_EQ(Unit.nLastChangeTick, 0u);
  std::vector<UnitStatus*> Added;
  for (int i = 0; i < 6; i++) {
    // A new tick for each record tells which one made the stamp: record 0 at 6000, record 3 at
    // 6003, the others none.
    SetTestTickCount(6000 + i);
    // Records 0-2 are alike; 3 changes the attributes; 4 and 5 are like 3.
    UnitStatus* pStatus =
        MakeDevice(&plainPanel, 1, PirType, {{5, static_cast<uint8_t>(i >= 3 ? 3 : 0)}});
    // The pointers are kept only for comparison. After the loop Added[0] and Added[1] point to
    // deleted records and must not be followed.
    Added.push_back(pStatus);
    Unit.AddStatus(pStatus);
    SCOPED_TRACE(i);
    EXPECT_EQ(Unit.GetHistoryCount(), std::min(i + 1, 4));
    EXPECT_EQ(Unit.GetNewest(), pStatus);
    EXPECT_EQ(Unit.nLastChangeTick, i < 3 ? 6000u : 6003u);
  }
  // The two oldest were deleted (the sanitizer build checks that); the rest are in order.
  for (int i = 0; i < 4; i++)
    EXPECT_EQ(Unit.GetHistoryAt(i), Added[i + 2]);
  // Setting the number the unit already has must leave the stamp alone later on too, not just
  // while it is still 0.
  SetTestTickCount(7000);
  Unit.SetUnitNumber(0);
  EXPECT_EQ(Unit.nLastChangeTick, 6003u);
}

// Covers who frees a record: the unit for those in its history, the caller for one taken out. A
// record held twice would be deleted twice.
TEST_F(WirelessUnitTest, RemovedRecordsAreTheCallersAndRepeatsAreRefused) {
  WirelessDevice Unit;
  UnitStatus* pFirst = MakeDevice(&plainPanel, 1, PirType);
  Unit.AddStatus(pFirst);
  Unit.AddStatus(pFirst); // a second hand-over of the same record must not be kept twice
  EXPECT_EQ(Unit.GetHistoryCount(), 1);
  Unit.AddStatus(nullptr);
  EXPECT_EQ(Unit.GetHistoryCount(), 1);
  Unit.RemoveStatus(pFirst);
  EXPECT_EQ(Unit.GetHistoryCount(), 0);
  EXPECT_EQ(Unit.GetNewest(), nullptr);
  // RemoveStatus does not delete, so the test takes the record over here; without this it would
  // leak.
  std::unique_ptr<UnitStatus> Owned(pFirst);
  // No pointer is kept to this record, so ClearHistory has to be the one that frees it.
  Unit.AddStatus(MakeDevice(&plainPanel, 1, PirType));
  Unit.ClearHistory();
  EXPECT_EQ(Unit.GetHistoryCount(), 0);
}

// Byte 12 counts down from 40, so the time elapsed is 40 minus its value, and a device is overdue
// (icon 5) once that reaches its poll time. With a poll time of 20, a value of 20 gives 5, while
// 21 means 19 elapsed and gives 0.
TEST_F(WirelessUnitTest, ConditionIcon) {
  const uint8_t nPirPoll = DeviceTypeTable::Get(PirType).nPollTime;
  ASSERT_GT(nPirPoll, 1);
  // Keeps 40 - nPirPoll in the cases below from going negative and wrapping in the cast to
  // uint8_t.
  ASSERT_LE(nPirPoll, 40);
  struct Case {
    const char* pszName;
    // A std::function because some cases capture nPirPoll, which a plain function pointer cannot.
    // Each case makes its record only when it runs, since the unit takes it over.
    std::function<UnitStatus*(const PanelInfo*)> Make;
    int nSuppress;
    int nWant;
  } const aCases[] = {
      {"fresh device", [](const PanelInfo* p) { return MakeDevice(p, 1, PirType); }, 0, 0},
      {"poll timer 0",
       [](const PanelInfo* p) {
         return MakeDevice(p, 1, PirType, {{12, 0}});
       },
       0, 5},
      {"poll timer above 40 counts as none elapsed",
       [](const PanelInfo* p) {
         return MakeDevice(p, 1, PirType, {{12, 41}});
       },
       0, 0},
      {"poll time just reached",
       [nPirPoll](const PanelInfo* p) {
         return MakeDevice(p, 1, PirType, {{12, static_cast<uint8_t>(40 - nPirPoll)}});
       },
       0, 5},
      {"poll time not yet reached",
       [nPirPoll](const PanelInfo* p) {
         return MakeDevice(p, 1, PirType, {{12, static_cast<uint8_t>(41 - nPirPoll)}});
       },
       0, 0},
      {"tamper",
       [](const PanelInfo* p) {
         return MakeDevice(p, 1, SmokeType, {{13, 0x01}});
       },
       0, 4},
      {"tamper before fault",
       [](const PanelInfo* p) {
         // 0x1A is 0x02 + 0x08 + 0x10: a tamper, a device fault and a power fault at once. The
         // tamper's 4 must win over the faults' 3.
         return MakeDevice(p, 1, SmokeType, {{13, 0x1A}});
       },
       0, 4},
      {"device fault",
       [](const PanelInfo* p) {
         return MakeDevice(p, 1, SmokeType, {{13, 0x08}});
       },
       0, 3},
      {"power fault",
       [](const PanelInfo* p) {
         return MakeDevice(p, 1, SmokeType, {{13, 0x10}});
       },
       0, 3},
      {"suppressed",
       [](const PanelInfo* p) {
         // The same overdue record that gives 5 above; a nonzero nSuppress turns it into 0.
         return MakeDevice(p, 1, PirType, {{12, 0}});
       },
       1, 0},
      {"system tamper bit",
       [](const PanelInfo* p) {
         return MakeSystem(p, {{1, 0x80}});
       },
       0, 4},
      {"system plain",
       [](const PanelInfo* p) {
         return MakeSystem(p, {{1, 0x20}});
       },
       0, 0},
      {"keyfob battery low",
       [](const PanelInfo* p) {
         return MakeKeyfob(p, 49, KeyfobType, {{16, 0x01}});
       },
       0, 3},
      {"keyfob never overdue",
       [](const PanelInfo* p) {
         // The timer value that makes a device overdue has no such effect on a keyfob.
         return MakeKeyfob(p, 49, KeyfobType, {{12, 0}});
       },
       0, 0},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    WirelessDevice Unit;
    Unit.AddStatus(c.Make(&extendedPanel));
    EXPECT_EQ(Unit.GetConditionIcon(c.nSuppress), c.nWant);
  }
  // Without a record there is nothing to report, so the icon is 0.
  WirelessDevice Empty;
  EXPECT_EQ(Empty.GetConditionIcon(0), 0);
}

TEST_F(WirelessUnitTest, NamesActivityAndAlarmFlags) {
  WirelessDevice Device;
  EXPECT_TRUE(Device.GetDisplayName().empty());
  EXPECT_FALSE(Device.IsActive());
  // Only byte 0, the unit's number, is filled in; with no type learnt the unit gets a stock name
  // and counts as inactive.
  Device.AddStatus(MakeRecord(UnitStatus::KindDevice, &plainPanel, {{0, 3}}));
  EXPECT_EQ(Device.GetDisplayName(), "Unlearnt Device");
  EXPECT_FALSE(Device.IsActive());
  Device.AddStatus(MakeDevice(&plainPanel, 3, PirType));
  EXPECT_TRUE(Device.IsActive());
  EXPECT_EQ(Device.GetDisplayName().utf8_string(), std::string(Device.GetNewest()->Label().pText));

  WirelessDevice Keyfob;
  Keyfob.AddStatus(MakeRecord(UnitStatus::KindKeyfob, &extendedPanel, {{0, 49}}));
  EXPECT_EQ(Keyfob.GetDisplayName(), "Unlearnt Tallyfob");
  Keyfob.AddStatus(MakeKeyfob(&extendedPanel, 49, KeyfobType));
  EXPECT_FALSE(Keyfob.IsActive()); // timer not running
  EXPECT_FALSE(Keyfob.HasAlarmFlags());
  // Each of these bits in byte 17 must raise the alarm flag by itself. Byte 8 is set to 5 so that
  // the keyfob's timer runs and it counts as active.
  for (uint8_t nBit : {0x01, 0x04, 0x10, 0x20}) {
    Keyfob.AddStatus(MakeKeyfob(&extendedPanel, 49, KeyfobType, {{8, 5}, {17, nBit}}));
    EXPECT_TRUE(Keyfob.IsActive());
    EXPECT_TRUE(Keyfob.HasAlarmFlags()) << int(nBit);
  }
  // 0x4A is 0x40 + 0x08 + 0x02, none of the alarm bits above. The alarm records are still in the
  // history, so this also shows that only the newest counts.
  Keyfob.AddStatus(MakeKeyfob(&extendedPanel, 49, KeyfobType, {{8, 5}, {17, 0x4A}}));
  EXPECT_FALSE(Keyfob.HasAlarmFlags());

  WirelessExpander Expander;
  Expander.AddStatus(MakeSystem(&plainPanel));
  EXPECT_TRUE(Expander.IsActive());
  EXPECT_TRUE(Expander.GetDisplayName().empty());
  EXPECT_FALSE(Expander.HasAlarmFlags());
}

TEST_F(WirelessUnitTest, AttributeButtonsFollowTheRecords) {
  WirelessDevice Unit;
  // The Set button and the sliders are present from the start; the attribute buttons come and go
  // with the records.
  EXPECT_EQ(Unit.controls.Count(), 1 + WirelessDevice::SliderCount);
  // A device on a panel that is not extended: Auto and Always Awake, no V2 Node (setting 0).
  Unit.AddStatus(MakeDevice(&plainPanel, 1, PirType, {{5, 3}}));
  EXPECT_TRUE(Unit.controls.Contains(&Unit.AutoButton));
  EXPECT_TRUE(Unit.controls.Contains(&Unit.AlwaysAwakeButton));
  EXPECT_FALSE(Unit.controls.Contains(&Unit.V2NodeButton));
  EXPECT_FALSE(Unit.controls.Contains(&Unit.LedButton));
  EXPECT_FALSE(Unit.AutoButton.IsToggled());
  EXPECT_TRUE(Unit.AlwaysAwakeButton.IsToggled());

  // The user's unsent choice survives a record of the same value ...
  Unit.AutoButton.SetToggled(true);
  // Byte 5, the attributes, is still 3; only byte 12 differs, so the buttons are not set again.
  Unit.AddStatus(MakeDevice(&plainPanel, 1, PirType, {{5, 3}, {12, 30}}));
  EXPECT_TRUE(Unit.AutoButton.IsToggled());
  // ... and is overwritten by one of another value.
  Unit.AddStatus(MakeDevice(&plainPanel, 1, PirType, {{5, 0}}));
  EXPECT_TRUE(Unit.AutoButton.IsToggled());
  EXPECT_FALSE(Unit.AlwaysAwakeButton.IsToggled());

  // A pending choice stands for the record's value and is dropped by a change of type.
  Unit.bAttributesPending = 1;
  // 3 means Always Awake, while the record that follows says 0, which is Auto: the button shown
  // tells which of the two was used.
  Unit.nPendingAttributes = 3;
  Unit.AddStatus(MakeDevice(&plainPanel, 1, PirType, {{5, 0}}));
  EXPECT_TRUE(Unit.AlwaysAwakeButton.IsToggled());
  // The type goes from PirType to SmokeType, so the pending 3 is dropped and the record's own 0
  // shows as Auto.
  Unit.AddStatus(MakeDevice(&plainPanel, 1, SmokeType, {{5, 0}}));
  EXPECT_EQ(Unit.bAttributesPending, 0);
  EXPECT_TRUE(Unit.AutoButton.IsToggled());

  // A keyfob swaps in LED and Aux; an extended panel or a system record takes them all out.
  Unit.AddStatus(MakeKeyfob(&plainPanel, 49, KeyfobType, {{9, 0x02}}));
  EXPECT_FALSE(Unit.controls.Contains(&Unit.AutoButton));
  EXPECT_TRUE(Unit.controls.Contains(&Unit.LedButton));
  EXPECT_TRUE(Unit.controls.Contains(&Unit.AuxButton));
  EXPECT_FALSE(Unit.LedButton.IsToggled());
  EXPECT_TRUE(Unit.AuxButton.IsToggled());
  Unit.AddStatus(MakeKeyfob(&extendedPanel, 49, KeyfobType, {{9, 0x02}}));
  EXPECT_FALSE(Unit.controls.Contains(&Unit.LedButton));
  EXPECT_FALSE(Unit.controls.Contains(&Unit.AuxButton));
  EXPECT_EQ(Unit.bAttributeButtonsShown, 0);
  // Back to the starting count: swapping buttons in and out has left none behind and added none
  // twice.
  EXPECT_EQ(Unit.controls.Count(), 1 + WirelessDevice::SliderCount);
}

// The Set button stays in the control list throughout, so being unusable shows only in its hit
// test.
TEST_F(WirelessUnitTest, SetButtonGoesWithTheAttributeButtons) {
  WirelessDevice Unit;
  Unit.AddStatus(MakeDevice(&plainPanel, 1, PirType, {{5, 3}}));
  const wxPoint Inside = Unit.AttributesSetButton.GetRect().GetTopLeft() + wxPoint(2, 2);
  ASSERT_TRUE(Unit.AttributesSetButton.HitTest(Inside));
  // An extended panel shows no attribute buttons, so the Set button has nothing to send.
  Unit.AddStatus(MakeDevice(&extendedPanel, 1, PirType, {{5, 3}}));
  EXPECT_TRUE(Unit.controls.Contains(&Unit.AttributesSetButton));
  EXPECT_FALSE(Unit.AttributesSetButton.HitTest(Inside));
  Unit.AddStatus(MakeDevice(&plainPanel, 1, PirType, {{5, 3}}));
  EXPECT_TRUE(Unit.AttributesSetButton.HitTest(Inside));
}

// Each of the six buttons shows its word over its picture, which holds none, in the colour of
// the face it shows (Auto starts toggled, so pressed).
TEST_F(WirelessUnitTest, ButtonsShowTheirWords) {
  WirelessDevice Unit;
  ButtonControl* apButtons[] = {&Unit.AutoButton,   &Unit.AlwaysAwakeButton,
                                &Unit.V2NodeButton, &Unit.LedButton,
                                &Unit.AuxButton,    &Unit.AttributesSetButton};
  for (ButtonControl* pButton : apButtons) {
    SCOPED_TRACE(pButton->nId);
    ASSERT_NE(pButton->Word.pBox, nullptr);
    const wxRect Rect = pButton->GetRect();
    // The word's box is relative to the button, so the button's corner is added to get image
    // coordinates.
    const wxRect Box(Rect.GetTopLeft() + pButton->Word.pBox->GetTopLeft(),
                     pButton->Word.pBox->GetSize());
    // The image reaches just to the button's last pixel: GetRight and GetBottom are inclusive,
    // hence the + 1. Draw is called directly, so buttons that are not in the control list are
    // covered as well.
    const wxImage Image = RenderToImage(Rect.GetRight() + 1, Rect.GetBottom() + 1, *wxBLACK,
                                        [&](wxDC& Dc) { pButton->Draw(Dc); });
    const wxColour Ink =
        PictureWordColour(pButton->IsToggled() ? PictureFace::Pressed : PictureFace::Unpressed);
    int nInk = 0;
    for (int y = Box.y; y < Box.y + Box.height; y++)
      for (int x = Box.x; x < Box.x + Box.width; x++)
        nInk += PixelAt(Image, x, y) == Ink;
    // Only pixels of exactly the word's colour are counted, and the picture has no word of its
    // own, so a handful proves that the text was drawn.
    EXPECT_GT(nInk, 5);
  }
}

TEST_F(WirelessUnitTest, V2NodeButtonNeedsItsSetting) {
  // Set before the unit exists and gets its record; with the setting at 0 the button stays out, as
  // the test above shows. Attribute value 8 selects V2 Node.
  Setting("allowv2nodeattribute", "1");
  WirelessDevice Unit;
  Unit.AddStatus(MakeDevice(&plainPanel, 1, PirType, {{5, 8}}));
  EXPECT_TRUE(Unit.controls.Contains(&Unit.V2NodeButton));
  EXPECT_TRUE(Unit.V2NodeButton.IsToggled());
}

// The panel of a device as its drawing instance hands it over: at (100, 50), 267 x 236.
class UnitMouseTest : public ShippedUnitsTest {
protected:
  void SetUp() override {
    ShippedUnitsTest::SetUp();
    // Built once the images and the drawing style are loaded: the buttons take their places
    // from them.
    pUnit = std::make_unique<WirelessDevice>();
    // Two different ids, so that the log tells a click on the body from a press of Set.
    Unit().nClickMessageId = 14;
    Unit().nAttributesSetMessageId = 3;
    Unit().AddListener(Record, &Log);
    Unit().AddListener(Record, &Log); // a pair is subscribed once
    Unit().AddStatus(MakeDevice(&plainPanel, 1, PirType));
  }
  UnitMouseEvent At(int x, int y) const {
    UnitMouseEvent Event;
    Event.nDisplayKind = 3;
    Event.rect = wxRect(100, 50, 267, 236);
    Event.point = wxPoint(x, y);
    Event.pInstance = pInstance;
    return Event;
  }
  // A point on a button, in window coordinates.
  UnitMouseEvent OnButton(const ButtonControl& Button) const {
    // A button's rectangle is relative to the panel, so the panel's corner (100, 50) is added; the
    // point is the button's centre.
    const wxRect r = Button.GetRect();
    return At(100 + r.x + r.width / 2, 50 + r.y + r.height / 2);
  }

  WirelessDevice& Unit() { return *pUnit; }

  std::unique_ptr<WirelessDevice> pUnit;
  std::vector<Fired> Log;
  // A made-up address with no object behind it. It may be compared or turned into a number, never
  // followed.
  WirelessDeviceDrawingInstance* pInstance{
      reinterpret_cast<WirelessDeviceDrawingInstance*>(static_cast<uintptr_t>(0x5a5a0))};
};

TEST_F(UnitMouseTest, ClickOnTheBodyReportsTheInstance) {
  Unit().OnLeftDown(nullptr, At(110, 60));
  EXPECT_EQ(Unit().bButtonDown, 1);
  EXPECT_EQ(Unit().bPressed, 1);
  // Released 10 pixels away from the press in both directions: a click needs both ends on the
  // body, not the same spot.
  Unit().OnLeftUp(nullptr, At(120, 70));
  ASSERT_EQ(Log.size(), 1u);
  EXPECT_EQ(Log[0].nId, 14);
  EXPECT_TRUE(Log[0].bClick);
  EXPECT_EQ(Log[0].nValue, UnitMouseEvent::InstanceValue(pInstance));
  EXPECT_EQ(Unit().bButtonDown, 0);
  EXPECT_EQ(Unit().bPressed, 0);

  // One removal is enough although SetUp subscribed twice, because the repeated pair was kept
  // once.
  Unit().RemoveListener(Record, &Log);
  Unit().OnLeftDown(nullptr, At(110, 60));
  Unit().OnLeftUp(nullptr, At(110, 60));
  EXPECT_EQ(Log.size(), 1u);
}

// A click needs a press on the body, which sets bPressed, and a release inside the rectangle.
// bButtonDown is set by a press anywhere, even outside.
TEST_F(UnitMouseTest, PressesThatAreNotClicks) {
  struct Case {
    const char* pszName;
    bool bDownOnButton;
    wxPoint Up;
  } const aCases[] = {
      {"pressed on the body, released outside", false, wxPoint(20, 20)},
      {"pressed on a control, released on the body", true, wxPoint(110, 60)},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    Log.clear();
    Unit().OnLeftDown(nullptr, c.bDownOnButton ? OnButton(pUnit->AutoButton) : At(110, 60));
    EXPECT_EQ(Unit().bPressed, c.bDownOnButton ? 0 : 1);
    Unit().OnLeftUp(nullptr, At(c.Up.x, c.Up.y));
    EXPECT_TRUE(Log.empty());
  }
  // Pressed outside the rectangle entirely.
  Unit().OnLeftDown(nullptr, At(20, 20));
  EXPECT_EQ(Unit().bPressed, 0);
  EXPECT_EQ(Unit().bButtonDown, 1);
}

TEST_F(UnitMouseTest, AttributeButtonsRecordTheChoiceAndSetSendsIt) {
  ASSERT_TRUE(Unit().AutoButton.IsToggled());
  Unit().OnLeftDown(nullptr, OnButton(pUnit->AlwaysAwakeButton));
  Unit().OnLeftUp(nullptr, OnButton(pUnit->AlwaysAwakeButton));
  EXPECT_EQ(Unit().bAttributesPending, 1);
  EXPECT_EQ(Unit().nPendingAttributes, 3);
  EXPECT_TRUE(Unit().AlwaysAwakeButton.IsToggled());
  EXPECT_FALSE(Unit().AutoButton.IsToggled()); // the choices exclude each other
  ASSERT_EQ(Log.size(), 1u);
  EXPECT_EQ(Log[0].nId, 0); // the attribute buttons report only their choice

  Unit().OnLeftDown(nullptr, OnButton(pUnit->AttributesSetButton));
  Unit().OnLeftUp(nullptr, OnButton(pUnit->AttributesSetButton));
  ASSERT_EQ(Log.size(), 2u);
  // This 3 is nAttributesSetMessageId from SetUp; that the pending attributes are also 3 is a
  // coincidence.
  EXPECT_EQ(Log[1].nId, 3);
  EXPECT_FALSE(Log[1].bClick);
}

// LED is bit 0 and Aux is bit 1 of the pending value, which must hold the state after the click.
// From 0x02, a click on LED gives 1 + 2 = 3, and a click on Aux clears the only bit set and gives
// 0.
TEST_F(UnitMouseTest, KeyfobLedAndAuxCountTheStateTheyAreAboutToShow) {
  struct Case {
    const char* pszName;
    bool bClickLed;
    uint8_t nWant;
  } const aCases[] = {
      {"LED off, Aux on: click LED", true, 3},
      {"LED off, Aux on: click Aux", false, 0},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    // A fresh unit for each case, so that the pending choice of the first does not carry into the
    // second.
    WirelessDevice Keyfob;
    Keyfob.AddStatus(MakeKeyfob(&plainPanel, 49, KeyfobType, {{9, 0x02}}));
    ASSERT_FALSE(Keyfob.LedButton.IsToggled());
    ASSERT_TRUE(Keyfob.AuxButton.IsToggled());
    ButtonControl& Button = c.bClickLed ? Keyfob.LedButton : Keyfob.AuxButton;
    const wxRect r = Button.GetRect();
    UnitMouseEvent Event = At(100 + r.x + 1, 50 + r.y + 1);
    Keyfob.OnLeftDown(nullptr, Event);
    Keyfob.OnLeftUp(nullptr, Event);
    EXPECT_EQ(Keyfob.bAttributesPending, 1);
    EXPECT_EQ(Keyfob.nPendingAttributes, c.nWant);
    EXPECT_EQ(Keyfob.LedButton.IsToggled(), (c.nWant & 1) != 0);
    EXPECT_EQ(Keyfob.AuxButton.IsToggled(), (c.nWant & 2) != 0);
  }
}

TEST_F(WirelessUnitTest, SliderReleaseSetsThePendingModeFromTheOutputs) {
  WirelessDevice Unit;
  // A V2 node sounder in mode 0x05: auto mode field 1, siren on, walk test off.
  Unit.AddStatus(MakeDevice(&plainPanel, 1, SounderType, {{5, 8}, {6, 0x05}}));
  // Refers to a record the unit owns, so it is valid only until ClearHistory below.
  const UnitStatus& Status = *Unit.GetNewest();
  ASSERT_TRUE(Status.HasOutput(1));
  Unit.GetSlider(1).bEnabled = true;
  Unit.GetSlider(1).nValue = 0;      // siren off
  Unit.GetSlider(5).bEnabled = true; // no output 5: contributes nothing
  Unit.GetSlider(5).nValue = 1;
  // Pressing slider 1 must end the hover on slider 3 and forbid hovering on it until the release,
  // while slider 1 keeps its own.
  Unit.GetSlider(3).bHover = true;
  Unit.OnMessage(nullptr, AWirelessDeviceControlMessageType(SliderControl::PressMessageId, 1, 0));
  EXPECT_FALSE(Unit.GetSlider(3).bHover);
  EXPECT_FALSE(Unit.GetSlider(3).bHoverAllowed);
  EXPECT_TRUE(Unit.GetSlider(1).bHoverAllowed);

  Unit.OnMessage(nullptr, AMessageType(SliderControl::ReleaseMessageId)); // wrong type: ignored
  EXPECT_EQ(Unit.bModePending, 0);
  Unit.OnMessage(nullptr, AWirelessDeviceControlMessageType(SliderControl::ReleaseMessageId, 1, 0));
  EXPECT_EQ(Unit.bModePending, 1);
  // The expected mode is worked out with the record's own functions: fixed bits first, then output
  // 1 set to 0, which clears the siren bit.
  const uint8_t nWant = Status.SetModeItem(Status.ApplyFixedModeBits(0x05), 1, 0);
  EXPECT_EQ(Unit.nPendingMode, nWant);
  // Makes sure the slider really changes the mode; otherwise a release that just copied 0x05 would
  // pass.
  EXPECT_NE(nWant, 0x05);
  for (int i = 0; i < WirelessDevice::SliderCount; i++)
    EXPECT_TRUE(Unit.GetSlider(i).bHoverAllowed) << i;

  // Clearing the history also drops the pending mode and disables the sliders, since no record is
  // left for them to act on.
  Unit.ClearHistory();
  EXPECT_EQ(Unit.bModePending, 0);
  EXPECT_EQ(Unit.nPendingMode, 0);
  EXPECT_FALSE(Unit.GetSlider(1).bEnabled);
}

} // namespace
