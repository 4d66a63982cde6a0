#pragma once
// Toolbar: the side bar's eleven buttons, as the main window shows them: each button's
// picture (a hidden one takes no clicks), its translated label, the press under way, and
// which button the pointer hovers.  The places come from the window's layout (WindowLayout),
// which the toolbar reads and never copies.
//
// The toolbar paints itself in two layers: its buttons as they rest, into the window's
// cached background, and over the cache the button the pointer hovers (its "over" picture) or
// the pressed one while the pointer stays on it.  It remembers what it painted over the cache,
// so the mouse handling can tell whether a new pointer position shows anything else.
//
// GUI thread only.

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <optional>

#include "app/WindowLayout.h"

class wxDC;

// The main window's interaction mode.
enum class FrameMode {
  None = 0,
  DeviceAttributes = 2,
  Learn = 4,
  Delete = 5,
  WalkTest = 6,
  Help = 8,
  DragInstance = 11,
  TurnCamera = 12
};

// A side-toolbar button, in the order the layout places them.
enum class ToolbarButton {
  MatrixView,
  NetworkView,
  DeviceAttributes,
  Connect,
  Learn,
  Delete,
  WalkTest,
  View3D,
  Help,
  Confirm,
  Cancel
};
constexpr int ToolbarButtonCount = WindowLayout::ToolbarButtons;

// The button that shows the mode pressed, for the modes a button starts; none for the others.
std::optional<ToolbarButton> ModeButton(FrameMode Mode);

class Toolbar {
public:
  // Reads its places from Layout, which must outlive it.  The buttons start with their first
  // pictures: Device Attributes, Learn, Delete and Walktest shown, 3D, Confirm and Cancel
  // hidden.
  explicit Toolbar(const WindowLayout& Layout);

  Toolbar(const Toolbar&) = delete;
  Toolbar& operator=(const Toolbar&) = delete;

  // The button's picture: the index of its "over" image, HiddenImage when hidden.
  int Image(ToolbarButton Button) const;
  // True when the picture changed.
  bool SetImage(ToolbarButton Button, int nImage);
  bool IsShown(ToolbarButton Button) const;

  const wxString& Label(ToolbarButton Button) const;
  // The labels in the language in force.
  void TranslateLabels();

  const wxRect& Rect(ToolbarButton Button) const;
  // The first shown button holding the point.
  std::optional<ToolbarButton> ButtonAt(const wxPoint& Point) const;
  // The button the pointer hovers: the one it holds, unless the button already shows pressed
  // for the mode in force; none while a press is held.
  std::optional<ToolbarButton> HoveredAt(const wxPoint& Point, FrameMode Mode) const;

  // A press goes down at the point: on the button there, or on none.
  void Press(const wxPoint& Point);
  std::optional<ToolbarButton> Pressed() const;
  void EndPress();

  // The buttons as they rest: the mode's own button pressed, the others unpressed.
  void PaintButtons(wxDC& Dc, FrameMode Mode) const;
  // Over the cached buttons: the hovered button's over picture, or the pressed button's
  // pressed picture while the pointer stays on it; and the 3D button pressed while b3D.
  void PaintOver(wxDC& Dc, const wxPoint& Pointer, FrameMode Mode, bool b3D);
  // Whether a paint with the pointer here would show other pictures over the cache than the
  // last one did.
  bool LooksDifferentAt(const wxPoint& Pointer, FrameMode Mode) const;

private:
  // What PaintOver draws: the hovered button and the pressed one shown (-1: none).
  struct Look {
    int nHovered{-1};
    int nPressed{-1};
    bool operator==(const Look& Other) const {
      return nHovered == Other.nHovered && nPressed == Other.nPressed;
    }
  };
  Look LookAt(const wxPoint& Pointer, FrameMode Mode) const;

  const WindowLayout& layout;
  int images[ToolbarButtonCount];
  wxString labels[ToolbarButtonCount];
  std::optional<ToolbarButton> pressed;
  Look shown;

  // The tests reach the toolbar through the window's test driver.
  friend class WirelessMonitorTestDriver;
};
