#pragma once
// Where the program's top-level windows go on the screen, with a window manager or without.
//
// Under a window manager that reports the size of its frames, the toolkit shows a new top-level
// window in two steps: it creates the window on the display at once, asks the manager for the
// frame's size, and maps the window only when the answer comes. The window is created at the
// display's origin, and the position the program gave it is not passed on before the map, so
// the manager finds it at (0, 0), marked as placed by the program, and leaves it there.
// HoldRequestedPosition passes the position on while the map waits; the window manager then
// places the window by its own rules, which honour a position the program chose unless the
// user configured otherwise.
//
// A dialog drawn without a caption bar (DialogPlacement) opens centred on its parent, keeps
// to the parent's centre while the parent is still settling on the screen (placed by the window
// manager, maximised at start-up), and can be moved by a drag of its own inside; once the user
// has moved it, it stays where it was put.
//
// GUI thread only.

#include <wx/gdicmn.h>

class wxMoveEvent;
class wxSizeEvent;
class wxTopLevelWindow;
class wxWindow;

// After Window.Show(true): while the toolkit has yet to map the window, moves it on the display
// to the position Window.GetPosition() reports. A window that is hidden or already mapped, and
// a toolkit with no such step, are left alone.
void HoldRequestedPosition(wxTopLevelWindow& Window);

// Owned by the dialog it places, which it must not outlive. Builds with the dialog already
// created; a dialog without a parent is centred on the screen and follows nothing.
class DialogPlacement {
public:
  explicit DialogPlacement(wxTopLevelWindow& Dialog);
  ~DialogPlacement();
  DialogPlacement(const DialogPlacement&) = delete;
  DialogPlacement& operator=(const DialogPlacement&) = delete;

  // Call after the dialog's Show(true) (HoldRequestedPosition for the dialog).
  void Shown();

  // A drag of the dialog by its inside, with the pointer's screen position: BeginDrag at the
  // press, FollowDrag at each motion, EndDrag at the release or when the mouse is lost. The
  // caller holds the mouse meanwhile. A drag that moves the dialog ends its following of the
  // parent.
  void BeginDrag(const wxPoint& Pointer);
  void FollowDrag(const wxPoint& Pointer);
  void EndDrag();
  bool IsDragging() const { return bDragging; }

  // Whether the dialog still keeps to its parent's centre.
  bool IsFollowingParent() const { return bFollowing; }

private:
  void OnParentMove(wxMoveEvent& Event);
  void OnParentSize(wxSizeEvent& Event);
  void OnOwnSize(wxSizeEvent& Event);
  void OnOwnMove(wxMoveEvent& Event);
  void CentreAgain();

  wxTopLevelWindow& dialog;
  wxWindow* pParent{nullptr};
  wxSize builtSize;
  bool bFollowing{false};
  // A centring waits for the dialog to have its size.
  bool bCentrePending{false};
  bool bDragging{false};
  // Where the last drag put the dialog, until the window system has placed it there once.
  bool bDragSettling{false};
  wxPoint dragTarget;
  wxPoint windowAtStart;
  wxPoint pointerAtStart;
};
