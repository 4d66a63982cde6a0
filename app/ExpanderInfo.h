#pragma once
// ExpanderInfo: the wireless expander in the side bar.  An icon column that is always drawn
// (the expander's picture as a button and three small lights: tamper, jamming, radio) and an
// information box above it, opened and closed by a release on the picture, with the lights
// large, the mode, panel and network numbers, the radio frequency, the panel version and the
// expander's label.
//
// The owner (the main window) gives the box its rectangle, writes the status values and the
// panel information directly, forwards mouse points and paints it.  The box takes part in the
// side bar's paint token; the icon column does not.  The unit is not owned.  GUI thread only.
//
// One of the side bar's panels, it lives in app/ beside the expander unit it reads the label of.

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/gdicmn.h>

#include <cstdint>

#include "comms/PanelInfo.h"
#include "toolkit/Resource.h"
#include "toolkit/Skin.h"

class wxDC;
class IBaseControl;
class WirelessUnit;

class ExpanderInfo {
public:
  ExpanderInfo(const PanelInfo& Info, WirelessUnit* pExpanderUnit);
  ExpanderInfo(const ExpanderInfo&) = delete;
  ExpanderInfo& operator=(const ExpanderInfo&) = delete;
  virtual ~ExpanderInfo();

  void SetRect(const wxRect& Rect) { rect = Rect; }
  const wxRect& GetRect() const { return rect; }

  // Draws the icon column always, and the box when it is open and bToken is true; the box
  // then clears bToken.  A column outside the context's clipping box is left out.
  void Paint(wxDC& Dc, bool& bToken);
  // Where the column draws: its picture, the expander's button and the three lamps.
  wxRect ColumnArea() const;

  // Mouse points in window coordinates; pOwner (may be null) is asked to repaint.
  void OnMotion(IBaseControl* pOwner, const wxPoint& Point);
  void OnLeftDown(IBaseControl* pOwner, const wxPoint& Point);
  void OnLeftUp(IBaseControl* pOwner, const wxPoint& Point);
  // Forwarders of the owner's point events; the context is the panel.
  static void MotionForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext);
  static void LeftDownForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext);
  static void LeftUpForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext);

  // The radio frequency in MHz of a frequency code: 868, 433 or 866; 0 for another code.
  static unsigned FrequencyMHz(uint32_t nCode);

  const ButtonControl& GetButton() const { return expanderButton; }
  const wxBitmap& GetOverlayBitmap() const { return overlayBitmap; }

  PanelInfo panelInfo;
  WirelessUnit* pExpander{nullptr};
  bool bRadioLed{false};
  bool bTamperLed{false};
  bool bJammingLed{false};
  bool bCommission{false};
  uint8_t nNetworkNumber{0};
  uint8_t nPanelNumber{0};
  bool bActive{false};
  bool bCollapsed{true};

private:
  void DrawLight(wxDC& Dc, const wxRect& Place, bool bOn, const char* pszOnImage,
                 const char* pszSymbol) const;
  void DrawBox(wxDC& Dc);
  void DrawColumn(wxDC& Dc);
  // The column's picture's top-left corner, and its first row inside the picture's border,
  // where the button and the lamps stand.
  wxPoint ColumnTop() const;
  wxPoint ColumnOrigin() const;
  wxRect LampPlace(int nLamp) const;

  wxFont font;
  wxBitmap overlayBitmap;
  wxRect rect{0, 0, 0, 0};
  SkinBorder border;
  SkinBorder ledBorder;
  wxSize pictureSize{0, 0};
  wxSize smallLedSize{0, 0};
  wxSize bigLedSize{0, 0};
  int nSmallLedLeadGap{0};
  int nSmallLedGap{0};
  int nBigLedGap{0};
  int nLineGap{0};
  ButtonControl expanderButton;
};
