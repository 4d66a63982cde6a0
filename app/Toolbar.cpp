/*
 * Keeps the state of the side bar's buttons and draws it. The tables, the stored pictures and
 * labels and the layout's rectangles are all indexed by a button's position in ToolbarButton, so
 * their orders must agree. ButtonAt does the hit test; Press stores its result, and HoveredAt
 * filters it by the press under way and the mode. LookAt turns both into what should be visible,
 * PaintOver draws and remembers that, and LooksDifferentAt compares it with a new pointer
 * position.
 */
#include "app/Toolbar.h"

#include <wx/dc.h>
#include <wx/translation.h>

#include <cstdint>

#include "toolkit/ImageStore.h"
#include "toolkit/PictureWords.h"
#include "toolkit/Translation.h"

namespace {

constexpr int Index(ToolbarButton Button) {
  return static_cast<int>(Button);
}

// Entries go by position: index 7 is View3D, 9 Confirm and 10 Cancel, the three that start hidden.
// Adding or moving a ToolbarButton means changing this table and Labels alike.
const int InitialImages[ToolbarButtonCount] = {ImageMatrixButtonOver,
                                               ImageTopologyButtonOver,
                                               ImageModesButtonOver,
                                               ImageConnectButtonOver,
                                               ImagePlusButtonOver,
                                               ImageMinusButtonOver,
                                               ImageWalkingButtonOver,
                                               HiddenImage,
                                               ImageHelpButtonOver,
                                               HiddenImage,
                                               HiddenImage};

const char* const Labels[ToolbarButtonCount] = {wxTRANSLATE("Matrix View"),
                                                wxTRANSLATE("Network View"),
                                                wxTRANSLATE("Device Attributes"),
                                                wxTRANSLATE("Connect/Disconnect"),
                                                wxTRANSLATE("Learn Devices"),
                                                wxTRANSLATE("Delete Devices"),
                                                wxTRANSLATE("Walktest Mode"),
                                                wxTRANSLATE("Toggle 3D View"),
                                                wxTRANSLATE("Help"),
                                                wxTRANSLATE("Confirm Action"),
                                                wxTRANSLATE("Cancel Action")};

// A toolbar picture, with the word it leaves room for.
void DrawImage(wxDC& Dc, int nIndex, const wxPoint& At) {
  // A negative index would turn into a huge unsigned one in the cast below.
  if (nIndex < 0)
    return;
  DrawImageWithWord(Dc, static_cast<uint32_t>(nIndex), At);
}

} // namespace

std::optional<ToolbarButton> ModeButton(FrameMode Mode) {
  switch (Mode) {
  case FrameMode::DeviceAttributes:
    return ToolbarButton::DeviceAttributes;
  case FrameMode::Learn:
    return ToolbarButton::Learn;
  case FrameMode::Delete:
    return ToolbarButton::Delete;
  case FrameMode::WalkTest:
    return ToolbarButton::WalkTest;
  case FrameMode::Help:
    return ToolbarButton::Help;
  case FrameMode::None:
  case FrameMode::DragInstance:
  case FrameMode::TurnCamera:
    break;
  }
  // The modes no button starts end up here, and callers compare against the empty result without a
  // special case.
  return std::nullopt;
}

Toolbar::Toolbar(const WindowLayout& Layout) : layout(Layout) {
  for (int i = 0; i < ToolbarButtonCount; i++)
    images[i] = InitialImages[i];
}

int Toolbar::Image(ToolbarButton Button) const {
  return images[Index(Button)];
}

bool Toolbar::SetImage(ToolbarButton Button, int nImage) {
  int& Image = images[Index(Button)];
  if (Image == nImage)
    return false;
  Image = nImage;
  return true;
}

bool Toolbar::IsShown(ToolbarButton Button) const {
  return images[Index(Button)] != static_cast<int>(HiddenImage);
}

const wxString& Toolbar::Label(ToolbarButton Button) const {
  return labels[Index(Button)];
}

void Toolbar::TranslateLabels() {
  // Translates from the fixed source texts, not from the current labels, so it can run again after
  // a language change. Until the first call the labels are empty.
  for (int i = 0; i < ToolbarButtonCount; i++)
    labels[i] = Translate(wxString(Labels[i]));
}

const wxRect& Toolbar::Rect(ToolbarButton Button) const {
  return layout.toolbar[Index(Button)];
}

std::optional<ToolbarButton> Toolbar::ButtonAt(const wxPoint& Point) const {
  for (int i = 0; i < ToolbarButtonCount; i++) {
    const auto Button = static_cast<ToolbarButton>(i);
    // Hidden buttons still have a rectangle, so they are skipped here rather than found and
    // rejected later; where rectangles overlap, the lower index wins.
    if (IsShown(Button) && Rect(Button).Contains(Point))
      return Button;
  }
  return std::nullopt;
}

std::optional<ToolbarButton> Toolbar::HoveredAt(const wxPoint& Point, FrameMode Mode) const {
  if (pressed)
    return std::nullopt;
  const std::optional<ToolbarButton> Button = ButtonAt(Point);
  // In Learn mode, for instance, the Learn button gives none, since it already rests pressed,
  // while the others still hover.
  if (Button && Button == ModeButton(Mode))
    return std::nullopt;
  return Button;
}

void Toolbar::Press(const wxPoint& Point) {
  // A press beside the buttons leaves this empty, so hovering goes on as if nothing were held.
  pressed = ButtonAt(Point);
}

std::optional<ToolbarButton> Toolbar::Pressed() const {
  return pressed;
}

void Toolbar::EndPress() {
  pressed.reset();
}

void Toolbar::PaintButtons(wxDC& Dc, FrameMode Mode) const {
  const std::optional<ToolbarButton> Active = ModeButton(Mode);
  for (int i = 0; i < ToolbarButtonCount; i++) {
    const auto Button = static_cast<ToolbarButton>(i);
    if (!IsShown(Button))
      continue;
    // An image's pressed picture follows it, its unpressed one after that.
    DrawImage(Dc, images[i] + (Button == Active ? 1 : 2), Rect(Button).GetTopLeft());
  }
}

// At most one of the two fields is set, because HoveredAt answers none while a press is held. The
// pressed button's visibility is tested again, as SetImage can hide it in the middle of a press.
Toolbar::Look Toolbar::LookAt(const wxPoint& Pointer, FrameMode Mode) const {
  Look L;
  if (const std::optional<ToolbarButton> Hovered = HoveredAt(Pointer, Mode))
    L.nHovered = Index(*Hovered);
  if (pressed && IsShown(*pressed) && Rect(*pressed).Contains(Pointer))
    L.nPressed = Index(*pressed);
  return L;
}

void Toolbar::PaintOver(wxDC& Dc, const wxPoint& Pointer, FrameMode Mode, bool b3D) {
  // Stored before drawing, as the reference for LooksDifferentAt. The 3D picture is not part of
  // it, so that method answers for hover and press alone.
  shown = LookAt(Pointer, Mode);
  if (shown.nHovered >= 0)
    DrawImage(Dc, images[shown.nHovered], layout.toolbar[shown.nHovered].GetTopLeft());
  if (shown.nPressed >= 0)
    DrawImage(Dc, images[shown.nPressed] + 1, layout.toolbar[shown.nPressed].GetTopLeft());
  if (b3D && IsShown(ToolbarButton::View3D))
    DrawImage(Dc, Image(ToolbarButton::View3D) + 1, Rect(ToolbarButton::View3D).GetTopLeft());
}

bool Toolbar::LooksDifferentAt(const wxPoint& Pointer, FrameMode Mode) const {
  return !(LookAt(Pointer, Mode) == shown);
}
