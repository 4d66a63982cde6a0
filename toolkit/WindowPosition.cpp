#include "toolkit/WindowPosition.h"

#include <dlfcn.h>
#include <wx/event.h>
#include <wx/toplevel.h>

namespace {

// The three calls of the toolkit's own libraries that move a window it has yet to map. The
// program builds against the window toolkit alone, which does not expose them, so they are
// looked up in the libraries it has loaded; a toolkit built on something else has none of
// them, and then nothing is moved.
struct PlatformWindowCalls {
  int (*pIsMapped)(void* pWidget){nullptr};
  void* (*pNativeWindow)(void* pWidget){nullptr};
  void (*pMove)(void* pNativeWindow, int x, int y){nullptr};

  bool IsComplete() const {
    return pIsMapped != nullptr && pNativeWindow != nullptr && pMove != nullptr;
  }
};

template <typename Function> void LookUp(Function& pFunction, const char* pszName) {
  pFunction = reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, pszName));
}

const PlatformWindowCalls& WindowCalls() {
  static const PlatformWindowCalls Calls = [] {
    PlatformWindowCalls Found;
    LookUp(Found.pIsMapped, "gtk_widget_get_mapped");
    LookUp(Found.pNativeWindow, "gtk_widget_get_window");
    LookUp(Found.pMove, "gdk_window_move");
    return Found;
  }();
  return Calls;
}

// A parent smaller than its own minimum is still on its way to the screen: the window manager
// hands a new window a few passing sizes before its own.
bool HasSettled(const wxWindow& Parent) {
  if (!Parent.IsShown())
    return false;
  if (const auto* pTop = dynamic_cast<const wxTopLevelWindow*>(&Parent); pTop && pTop->IsIconized())
    return false;
  const wxSize Size = Parent.GetSize();
  const wxSize Minimum = Parent.GetMinSize();
  return Size.x >= Minimum.x && Size.y >= Minimum.y && Size.x > 0 && Size.y > 0;
}

} // namespace

void HoldRequestedPosition(wxTopLevelWindow& Window) {
  if (!Window.IsShown())
    return;
  const PlatformWindowCalls& Calls = WindowCalls();
  void* pWidget = Window.GetHandle();
  if (!Calls.IsComplete() || pWidget == nullptr || Calls.pIsMapped(pWidget) != 0)
    return;
  void* pNative = Calls.pNativeWindow(pWidget);
  if (pNative == nullptr)
    return;
  const wxPoint At = Window.GetPosition();
  Calls.pMove(pNative, At.x, At.y);
}

DialogPlacement::DialogPlacement(wxTopLevelWindow& Dialog)
    : dialog(Dialog), pParent(Dialog.GetParent()), builtSize(Dialog.GetSize()) {
  dialog.CentreOnParent(wxBOTH);
  if (pParent == nullptr)
    return;
  bFollowing = true;
  // Bound before the windows' own handlers, which go on to run: the events are skipped on.
  pParent->Bind(wxEVT_MOVE, &DialogPlacement::OnParentMove, this);
  pParent->Bind(wxEVT_SIZE, &DialogPlacement::OnParentSize, this);
  dialog.Bind(wxEVT_SIZE, &DialogPlacement::OnOwnSize, this);
  dialog.Bind(wxEVT_MOVE, &DialogPlacement::OnOwnMove, this);
}

DialogPlacement::~DialogPlacement() {
  if (pParent == nullptr)
    return;
  pParent->Unbind(wxEVT_MOVE, &DialogPlacement::OnParentMove, this);
  pParent->Unbind(wxEVT_SIZE, &DialogPlacement::OnParentSize, this);
  dialog.Unbind(wxEVT_SIZE, &DialogPlacement::OnOwnSize, this);
  dialog.Unbind(wxEVT_MOVE, &DialogPlacement::OnOwnMove, this);
}

void DialogPlacement::Shown() {
  // The parent may have moved on since the dialog was built.
  CentreAgain();
  HoldRequestedPosition(dialog);
}

void DialogPlacement::BeginDrag(const wxPoint& Pointer) {
  bDragging = true;
  windowAtStart = dialog.GetPosition();
  pointerAtStart = Pointer;
}

void DialogPlacement::FollowDrag(const wxPoint& Pointer) {
  if (!bDragging)
    return;
  // The dialog's corner keeps its distance from the pointer.
  const wxPoint To = windowAtStart + (Pointer - pointerAtStart);
  if (To == dialog.GetPosition())
    return;
  bFollowing = false;
  dragTarget = To;
  bDragSettling = true;
  dialog.Move(To);
}

void DialogPlacement::EndDrag() {
  bDragging = false;
}

void DialogPlacement::OnOwnMove(wxMoveEvent& Event) {
  Event.Skip();
  if (bDragging || !bDragSettling)
    return;
  // Moves asked for in quick succession can reach the window system out of turn, and the
  // dialog would stay one step short of the release: it is sent on to the end once more.
  bDragSettling = false;
  if (dialog.GetPosition() != dragTarget)
    dialog.Move(dragTarget);
}

void DialogPlacement::OnParentMove(wxMoveEvent& Event) {
  Event.Skip();
  CentreAgain();
}

void DialogPlacement::OnParentSize(wxSizeEvent& Event) {
  Event.Skip();
  CentreAgain();
}

void DialogPlacement::OnOwnSize(wxSizeEvent& Event) {
  Event.Skip();
  // Only a centring that waited for the dialog's size: where the window manager put the
  // dialog itself is not undone.
  if (bCentrePending)
    CentreAgain();
}

void DialogPlacement::CentreAgain() {
  if (!bFollowing || bDragging || pParent == nullptr || !HasSettled(*pParent))
    return;
  // The dialog, too, passes through sizes of the toolkit's own on its way to the screen;
  // centred at one of those, it would be off the centre at its own. It is centred when it has
  // its size.
  const wxSize Size = dialog.GetSize();
  bCentrePending = Size.x < builtSize.x || Size.y < builtSize.y;
  if (!bCentrePending)
    dialog.CentreOnParent(wxBOTH);
}
