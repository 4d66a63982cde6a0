#pragma once
// The wireless units: the model of one radio unit of the system (the expander, a device or a
// keyfob) with its short status history, its condition, its painters and its mouse handling.
//
// Ownership: a unit owns the records of its history.  A record handed to AddStatus becomes the
// unit's; one that leaves the history by trimming, ClearHistory or the unit's destruction is
// deleted (its state-machine count dropped first).  RemoveStatus takes a record out without
// deleting it: the caller owns it afterwards.  A WirelessDevice owns its buttons and sliders;
// its control collection and its listener event own nothing.
//
// An operation that reads the newest record and finds the history empty answers 0, false or an
// empty text and draws nothing, unless its comment says otherwise.  GUI thread only.

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>

#include "lib/DataList.h"
#include "lib/DateTime.h"
#include "toolkit/BaseControl.h"
#include "toolkit/Messages.h"
#include "toolkit/Resource.h"

class wxDC;
class AString;
class CommsReceiver;
class SliderControl;
class UnitStatus;
class WirelessDeviceDrawingInstance;

// What a drawing instance hands to its unit's left-button operations.
struct UnitMouseEvent {
  // The instance's presentation: 0 icon, 1 box, 2 information box, 3 panel.
  int nDisplayKind{0};
  // The instance's screen rectangle and the mouse point, window coordinates.
  wxRect rect{0, 0, 0, 0};
  wxPoint point{0, 0};
  WirelessDeviceDrawingInstance* pInstance{nullptr};

  // The nValue a unit's click message carries for an instance: both the unit (when it fires)
  // and the instance (when it asks whether a click is its own) take it from here, so they
  // always agree.  It is the instance's address cut to the message's 32-bit field.
  static int InstanceValue(const WirelessDeviceDrawingInstance* pInstance);
};

class WirelessUnit {
public:
  static constexpr int MaxHistory = 4;

  WirelessUnit();
  WirelessUnit(const WirelessUnit&) = delete;
  WirelessUnit& operator=(const WirelessUnit&) = delete;
  virtual ~WirelessUnit();

  // Stores n and stamps nLastChangeTick when it differs from the number held.
  virtual void SetUnitNumber(int n);
  // Appends the record (ownership passes to the unit), stamps nLastChangeTick when it is the
  // first record or differs visibly from the previous newest, and trims the history to
  // MaxHistory by deleting the oldest.  A null record, or one already in the history, is
  // ignored.
  virtual void AddStatus(UnitStatus* pStatus);
  // Takes the record out of the history without deleting it; nothing when it is not there.
  virtual void RemoveStatus(UnitStatus* pStatus);
  // Deletes every record.
  virtual void ClearHistory();
  // The device-image variant that shows the unit's condition: 0 normal, 3 fault, 4 tamper,
  // 5 poll error; 0 whenever nSuppress is not 0, and 0 without a record.
  virtual int GetConditionIcon(int nSuppress) const;
  // Draws the unit into Area.  The unit's own body draws nothing; the two flags (show the
  // radio path, flash phase) are used by devices only.
  virtual void Paint(CommsReceiver* pOwner, wxDC& Dc, const wxRect& Area,
                     const wxColour& TextColour, int nPresentation, bool bShowSignals = false,
                     bool bFlashPhase = false);
  // True when Paint reads nothing but its arguments, the newest record with its panel
  // information, and the fixed pictures, style and texts: the same record then paints the
  // same picture.
  virtual bool PaintReadsOnlyTheRecord() const { return false; }
  // The unit icon (when the unit has one to show) with its image overlay and number badge at At.
  virtual void DrawIconAndNumber(wxDC& Dc, const wxPoint& At, int nVariant);
  // The newest record's time is at or after When.
  virtual bool HasStatusSince(const ADateTime& When) const;
  virtual void AddListener(MessageEvent::Callback pCallback, void* pContext) = 0;
  virtual void RemoveListener(MessageEvent::Callback pCallback, void* pContext) = 0;
  // The device image of the newest record's type (type 255 without a record) in the variant.
  virtual wxBitmap GetIconBitmap(int nVariant) const;
  // "Unlearnt Device" / "Unlearnt Tallyfob" (translated) for an unlearnt unit, the record's
  // label for a learnt one, empty for a system record or no record.
  virtual wxString GetDisplayName() const;
  // The unit's icon centred in a box of the default device-image size at At.
  virtual void DrawIconCentred(wxDC& Dc, const wxPoint& At, int nVariant);
  // The unit should flash; false for units other than devices.
  virtual bool HasAlarmFlags() const;
  // Left button down / up over the unit (see the device's own for its controls).
  virtual void OnLeftDown(IBaseControl* pOwner, const UnitMouseEvent& Event);
  virtual void OnLeftUp(IBaseControl* pOwner, const UnitMouseEvent& Event);
  // The point is relative to the unit's panel; the unit's body ignores it.
  virtual void OnMotion(IBaseControl* pOwner, const wxPoint& LocalPoint);
  virtual void OnControlEvent(IBaseControl* pOwner, const AMessageType& Message);
  virtual bool ReservedQueryA() const;
  virtual bool ReservedQueryB() const;
  // An image and a text in one row at At, whose y then moves down by the style's rowStep.
  // Answers the image's rectangle.
  virtual wxRect DrawIconRow(wxDC& Dc, wxPoint& At, uint32_t nImage, const wxString& Text,
                             int nRowHeight);
  // One level row: an LED lit by the value's test against nItemValue, partly filled in
  // proportion to nValue / nMaximum for an at-least item, and Format filled with
  // (nValue, nMaximum).  At's y moves down by rowStep.  Answers the first image's rectangle.
  virtual wxRect DrawLevelRow(wxDC& Dc, wxPoint& At, uint32_t nOffImage, uint32_t nOnImage,
                              const wxString& Format, uint32_t nValue, uint32_t nItemValue,
                              uint32_t nMaximum, int nRowHeight);

  // The newest record: a system record, a learnt device, or a learnt keyfob with its timer
  // running.
  bool IsActive() const;
  // The newest record, or null.
  UnitStatus* GetNewest() const;
  int GetHistoryCount() const { return history.Count(); }
  // Record nIndex from the oldest (0), or null.
  UnitStatus* GetHistoryAt(int nIndex) const;

  // UnitStatus pointers, oldest first; owned (see the file comment).
  ADataList history;
  uint32_t nLastChangeTick{0};
  int nUnitNumber{0};
  int nClickMessageId{0};
  uint8_t bPressed{0};
  uint8_t bForwardDown{0};
  uint8_t bButtonDown{0};

protected:
  // Deletes every record without the device's extra clearing.
  void DeleteHistory();
};

// Unit 0: the panel's wireless expander or the stand-alone receiver.
class WirelessExpander : public WirelessUnit {
public:
  WirelessExpander() = default;
  ~WirelessExpander() override;

  // The icon with its condition (presentation 0 only) and, in the small font beside it, the
  // type's description (presentation 3) or the last word of the record's label.  Only Area's
  // top-left corner is used.
  void Paint(CommsReceiver* pOwner, wxDC& Dc, const wxRect& Area, const wxColour& TextColour,
             int nPresentation, bool bShowSignals = false, bool bFlashPhase = false) override;
  bool PaintReadsOnlyTheRecord() const override { return true; }
  void AddListener(MessageEvent::Callback pCallback, void* pContext) override;
  void RemoveListener(MessageEvent::Callback pCallback, void* pContext) override;
  void OnLeftDown(IBaseControl* pOwner, const UnitMouseEvent& Event) override;
  void OnLeftUp(IBaseControl* pOwner, const UnitMouseEvent& Event) override;
};

// A device (units 1-32) or keyfob (49-64), with the buttons and sliders of its expanded panel.
class WirelessDevice : public WirelessUnit, public IBaseControl {
public:
  enum : int {
    AutoButtonId = 1,
    AlwaysAwakeButtonId = 2,
    V2NodeButtonId = 3,
    LedButtonId = 4,
    AuxButtonId = 5,
    AttributesSetButtonId = 6
  };
  static constexpr int SliderCount = 8;

  // Reads "allowv2nodeattribute" and "allowmodecontrol" from the global settings once.
  WirelessDevice();
  ~WirelessDevice() override;

  // Builds the unit drawing style from the skin and images (start-up; again in tests).
  static void InitDrawingStyle();

  // Besides the unit's work: brings the attribute buttons that suit the record into the
  // controls, drops pending choices when the device type changes, and sets the buttons from
  // the record's attributes (or the pending choice) unless they are unchanged.
  void AddStatus(UnitStatus* pStatus) override;

private:
  // The steps of AddStatus.  Off an extended panel and for device and keyfob records the
  // attribute buttons of the record's kind are shown, brought in when the type changed.
  void HideAttributeButtons();
  void ShowAttributeButtons(bool bKeyfob, bool bTypeChanged);
  // The buttons from the pending choice, else the record's attributes, unless neither the
  // type nor the attributes changed.
  void ShowKeyfobAttributes(bool bTypeChanged, uint8_t nKeyfobAttributes,
                            uint8_t nPreviousKeyfobAttributes);
  void ShowDeviceAttributes(bool bTypeChanged, uint8_t nDeviceAttributes,
                            uint8_t nPreviousDeviceAttributes);

public:
  // Besides deleting the records: drops the pending choices and resets the sliders.
  void ClearHistory() override;
  // The device panel (DevicePanelPainter.cpp).
  void Paint(CommsReceiver* pOwner, wxDC& Dc, const wxRect& Area, const wxColour& TextColour,
             int nPresentation, bool bShowSignals = false, bool bFlashPhase = false) override;
  void AddListener(MessageEvent::Callback pCallback, void* pContext) override;
  void RemoveListener(MessageEvent::Callback pCallback, void* pContext) override;
  // A keyfob whose status byte has any of 0x01, 0x04, 0x10, 0x20.
  bool HasAlarmFlags() const override;
  // The controls see the point relative to Event.rect's origin; a press off the controls
  // and inside the rectangle counts as a press on the body, and a release on the body after
  // such a press reports nClickMessageId to the listeners.
  void OnLeftDown(IBaseControl* pOwner, const UnitMouseEvent& Event) override;
  void OnLeftUp(IBaseControl* pOwner, const UnitMouseEvent& Event) override;
  void OnMotion(IBaseControl* pOwner, const wxPoint& LocalPoint) override;
  // The buttons' messages.
  void OnControlEvent(IBaseControl* pOwner, const AMessageType& Message) override;

  void RequestRepaint() override {}
  void Notify() override {}
  // The sliders' messages (AWirelessDeviceControlMessageType; others are ignored).
  virtual void OnMessage(IBaseControl* pOwner, const AMessageType& Message);
  // The signal of each radio link on the unit's path, one bar per link, bottom-up.
  virtual void DrawHopSignals(CommsReceiver* pOwner, wxDC& Dc, const wxRect& Area);
  // The radio path (when asked and the unit is active), the type's description, the short
  // label and the two rules at the bottom of the panel.
  virtual void DrawFooter(CommsReceiver* pOwner, wxDC& Dc, const wxRect& Panel,
                          const wxPoint& Origin, const wxColour& TextColour, bool bWithHops);

  // The newest keyfob record's request and outputs, translated; "Unknown" otherwise.
  wxString GetKeyfobRequestName() const;
  wxString GetKeyfobOutputsText() const;

  SliderControl& GetSlider(int nIndex) { return *apSliders[nIndex & 7]; }
  const SliderControl& GetSlider(int nIndex) const { return *apSliders[nIndex & 7]; }

  int nAutoMessageId{0};
  int nAlwaysAwakeMessageId{0};
  int nV2NodeMessageId{0};
  int nAuxMessageId{0};
  int nLedMessageId{0};
  int nAttributesSetMessageId{0};

  ButtonControl AutoButton;
  ButtonControl AlwaysAwakeButton;
  ButtonControl V2NodeButton;
  ButtonControl LedButton;
  ButtonControl AuxButton;
  ButtonControl AttributesSetButton;

  uint8_t bAttributeButtonsShown{1};
  int nEnabledSliders{0};
  uint8_t bChasePhase{0};
  int nChaseStep{0};
  uint8_t bAttributesPending{0};
  uint8_t bModePending{0};
  uint8_t nPendingAttributes{0};
  uint8_t nPendingMode{0};
  uint8_t bAllowV2NodeAttribute{0};
  uint8_t bAllowModeControl{0};

  ResourceCollection controls;
  MessageEvent listeners{this};

private:
  static void ControlEventForwarder(IBaseControl* pOwner, const AMessageType& Message,
                                    void* pContext);
  static void SliderMessageForwarder(IBaseControl* pOwner, const AMessageType& Message,
                                     void* pContext);
  void ClearPending();
  void ResetSliders();
  // Paint helpers (DevicePanelPainter.cpp).
  struct PanelLayout;
  void PaintDeviceLeds(wxDC& Dc, const PanelLayout& Layout, const UnitStatus& Status);
  void PaintAttributeBox(wxDC& Dc, const PanelLayout& Layout, const UnitStatus& Status);
  void PaintDeviceRows(CommsReceiver* pOwner, wxDC& Dc, PanelLayout& Layout,
                       const UnitStatus& Status, bool bShowSignals);
  void PaintKeyfobLeds(wxDC& Dc, const PanelLayout& Layout, const UnitStatus& Status,
                       bool bFlashPhase);
  void PaintKeyfobModeBox(wxDC& Dc, const PanelLayout& Layout, const UnitStatus& Status);
  void PaintKeyfobRows(wxDC& Dc, PanelLayout& Layout, const UnitStatus& Status, bool bFlashPhase);
  void PaintSliderRows(wxDC& Dc, PanelLayout& Layout, const UnitStatus& Status);
  // Draws controls; the Set button only while the attribute buttons it sends are shown.
  void DrawControls(wxDC& Dc);

  std::unique_ptr<SliderControl> apSliders[SliderCount];
};
