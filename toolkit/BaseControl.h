#pragma once
// IBaseControl: what every owner of an Event implements, and what a drawn
// control is handed by its mouse operations so that it can ask for a repaint.
//
// Both operations do nothing by default; implementers override what they need.
// Nothing deletes an object through this interface, so its destructor is
// protected rather than virtual.
class IBaseControl {
public:
  // A control that this object holds has changed its look; this object
  // decides whether and when to repaint.
  virtual void RequestRepaint() {}
  // A second hook, free for implementers; the toolkit never calls it.
  virtual void Notify() {}

protected:
  IBaseControl() = default;
  IBaseControl(const IBaseControl&) = default;
  IBaseControl& operator=(const IBaseControl&) = default;
  ~IBaseControl() = default;
};
