#pragma once
// DeviceAttributes: the side-bar panel of the device-attribute mode.
//
// The owner tells the panel which units the user picks and unpicks in the
// main view (OnDeviceToggled); the panel counts them, offers the two operating
// modes as a pair of picture buttons ("Auto" and "Always Awake", exactly one
// selected at a time) and an "Update Devices" button whose click sends one
// AMessageType with nId = nUpdateAction to the listeners. The owner then sends
// nMode to the devices it has selected.
//
// States: 0 hidden (the picked units are forgotten; the chosen mode is kept),
// 1 "Select Devices", 2 "%u Device(s) Selected" with the three buttons,
// 3 "Updating Devices...". Picks move the panel between 1 and 2 (showing a
// hidden panel too); the update button moves it to 3.
//
// The panel shares its place in the side bar with the other information
// panels: Paint records the owner's paint token in bActive and draws only a
// shown panel that receives it true, then takes it. Mouse input reaches the
// buttons only while the panel is shown, was offered the token at its last
// paint, and is in state 2. GUI thread only.

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <cstdint>

#include "toolkit/BaseControl.h"
#include "panels/PanelAction.h"
#include "toolkit/Resource.h"
#include "toolkit/Skin.h"
#include "toolkit/TextControls.h"

class wxDC;

class DeviceAttributes : public IBaseControl {
public:
  enum class State : int { Hidden = 0, Select = 1, Selected = 2, Updating = 3 };
  enum : int { AlwaysAwakeButtonId = 1, AutoButtonId = 2, UpdateButtonId = 4 };
  static constexpr uint8_t ModeAuto = 0;
  static constexpr uint8_t ModeAlwaysAwake = 3;
  // Units 0 to 32 can be picked; other numbers are ignored.
  static constexpr unsigned MaxUnit = 32;

  // Reads its skin values and takes its pictures from the image store, so the
  // images must be loaded first. Starts hidden with Auto selected.
  DeviceAttributes();
  virtual ~DeviceAttributes();

  DeviceAttributes(const DeviceAttributes&) = delete;
  DeviceAttributes& operator=(const DeviceAttributes&) = delete;

  // Both do nothing: the buttons ask the owner passed to the mouse operations
  // for repaints.
  void RequestRepaint() override {}
  void Notify() override {}

  void SetRect(const wxRect& Rect) { rect = Rect; }
  const wxRect& GetRect() const { return rect; }

  // Requests and applies the state; true when the current state changed.
  // State 0 forgets every picked unit.
  bool SetState(State nState);
  State GetState() const { return static_cast<State>(state.GetState()); }

  // The pair is subscribed at most once.
  void AddListener(MessageEvent::Callback pCallback, void* pContext) {
    Messages.Subscribe(pCallback, pContext);
  }

  // Draws a shown panel that receives the token true, and takes the token.
  void Paint(wxDC& Dc, bool& bToken);

  // Picks an unpicked unit or unpicks a picked one, then shows state 1 when
  // none is left picked, else state 2. A unit above MaxUnit changes nothing.
  void OnDeviceToggled(IBaseControl* pOwner, unsigned nUnit);
  bool IsSelected(unsigned nUnit) const { return nUnit <= MaxUnit && abSelected[nUnit]; }

  // The owner's point events, in window coordinates.
  void OnMotion(IBaseControl* pOwner, const wxPoint& Point);
  void OnLeftDown(IBaseControl* pOwner, const wxPoint& Point);
  void OnLeftUp(IBaseControl* pOwner, const wxPoint& Point);
  // The owner's flash phase; the panel has nothing that flashes.
  void OnFlash(IBaseControl* /*pOwner*/, bool /*bPhase*/) {}

  // Forwarders of the event-callback form; the context is the panel.
  static void OnDeviceToggledForwarder(IBaseControl* pOwner, unsigned int nUnit, void* pContext);
  static void OnMotionForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext);
  static void OnLeftDownForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext);
  static void OnLeftUpForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext);
  static void OnFlashForwarder(IBaseControl* pOwner, const bool& bPhase, void* pContext);

  // The buttons' message callback; the context is the panel. Only the update
  // button's click of a shown, active panel in state 2 does anything.
  static void OnButton(IBaseControl* pOwner, const AMessageType& Message, void* pContext);

  // The text of the last drawn state.
  const wxString& GetStateText() const { return stateText; }
  const ButtonControl& GetAutoButton() const { return autoButton; }
  const ButtonControl& GetAlwaysAwakeButton() const { return alwaysAwakeButton; }
  const TextButtonControl& GetUpdateButton() const { return updateButton; }

private:
  // Makes the requested state current and brings the flags in line with it.
  bool ApplyState();
  bool TakesMouse() const;
  void SelectMode(uint8_t nNewMode);
  // The background and the state text.
  void DrawBase(wxDC& Dc);

  StateMachine state;
  wxRect rect{0, 0, 0, 0};
  SkinBorder border;
  wxFont font;
  wxColour textColour{0xff, 0xff, 0xff};
  wxRect textPosition;
  wxString stateText;
  bool abSelected[MaxUnit + 1]{};

public:
  uint32_t nSelected{0};

private:
  TextButtonControl updateButton;
  wxRect updatePlace;

public:
  PanelAction nUpdateAction{PanelAction::None};
  bool bShown{false};
  bool bActive{false};

private:
  ButtonControl autoButton;
  ButtonControl alwaysAwakeButton;
  wxRect autoPlace;
  wxRect alwaysAwakePlace;

public:
  uint8_t nMode{ModeAuto};

private:
  ResourceCollection buttons;
  MessageEvent Messages{this};
};
