#pragma once
// The action values that the information panels, the script button and the drawing instances
// carry in the nId of the messages they send to the main window, which gives each sender its
// values after building it and acts on them in its panel-message handler.  The values are
// fixed: the window's tests and its handler's table are written against them, and a message
// with any other id (a slider's, an unknown one) is ignored.

enum class PanelAction : int {
  None = 0,              // not given yet
  UpdateAttributes = 2,  // the attribute panel's update button
  UnitAttributesSet = 3, // a device's Attributes Set button, passed on by its drawing instance
  WalkTestConfirm = 4,   // the walk-test panel's tick
  WalkTestCancel = 5,    // its cross
  LearnConfirm = 6,      // the learn panel's tick (never shown)
  LearnCancel = 7,       // its cross (never shown)
  DeleteConfirm = 8,     // the delete panel's tick
  DeleteCancel = 9,      // its cross
  ScriptButton = 12,     // the script button of a playback
  Repaint = 13,          // a drawing instance asks for a repaint
  UnitClick = 14,        // a click on a device's body, passed on by its drawing instance
  SelectorNotice = 15,   // the expander selector's look changed
  SelectorChoice = 16    // an expander was chosen in the selector
};

// The value as a message carries it.
constexpr int ActionId(PanelAction Action) {
  return static_cast<int>(Action);
}
