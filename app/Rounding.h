#pragma once
// Pixel rounding of the window's animated values (scroll, overflow, splits): the timers decide
// whether a value moved by a whole pixel with the same rounding the paint draws it with.

// d + 0.5 cut toward zero: the nearest integer for the values it is used for, none of which is
// below zero (below zero it comes out up to one too high).
inline int Nearest(double d) {
  return static_cast<int>(d + 0.5);
}
