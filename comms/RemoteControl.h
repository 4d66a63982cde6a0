#pragma once

// The remote-control input: a hand-held device that reports its orientation, the force
// acting on it and its button events as text lines of key=value words, read from any
// channel the URI opener understands (user setting "remoteuri").
//
//   orientation.azimuth=12.5 orientation.pitch=-3 orientation.roll=0.25
//   force.x=0.1 force.y=0.5 force.z=-0.8
//   buttons.down=menu buttons.pressed=menu|back buttons.released=
//
// A line may carry any of the three readings; they are reported in that order.  The force
// also yields a tilt (TiltReading) that turns the 3D network view.  Everything is reported
// synchronously, from inside Poll, to a RemoteControlReceiver.

#include <cstdint>

#include "lib/StdUri.h"
#include "lib/strsup.h"

// The tilt derived from one force vector.  Angles are in degrees.  The window reads
// (magnitude, angleY, angleX) as the magnitude, the first angle and the second angle.
struct TiltReading {
  enum : int32_t { FaceUp = 0, FaceDownY = 1, FaceDownX = 2 };

  // Length of the force vector.
  double magnitude{0.0};
  // Tilt taken from the y component; beyond +-90 only while face down with flip FaceDownY.
  double angleY{0.0};
  // Tilt taken from the x component; beyond +-90 only while face down with flip FaceDownX.
  double angleX{0.0};
  // Which angle carries on past 90 degrees while the remote lies face down.
  int32_t flip{FaceUp};
};

// What the remote-control input reports to.  Every operation does nothing by default.
class RemoteControlReceiver {
public:
  virtual ~RemoteControlReceiver() = default;

  virtual void OnOrientation(double azimuth, double pitch, double roll) {
    (void)azimuth;
    (void)pitch;
    (void)roll;
  }
  virtual void OnForce(double x, double y, double z) {
    (void)x;
    (void)y;
    (void)z;
  }
  virtual void OnTilt(const TiltReading& Tilt) { (void)Tilt; }
  // One call per button event: the button's name followed by ".pressed" or ".released".
  virtual void OnButton(const AString& Name) { (void)Name; }
};

// A remote control without an input of its own: it forwards every report to its receiver
// (not owned; may be null, then reports go nowhere) and holds the tilt state.
class RemoteControl : public RemoteControlReceiver {
public:
  explicit RemoteControl(RemoteControlReceiver* pTarget) : pReceiver(pTarget) {}
  RemoteControl(const RemoteControl&) = delete;
  RemoteControl& operator=(const RemoteControl&) = delete;

  void OnOrientation(double azimuth, double pitch, double roll) override;
  void OnForce(double x, double y, double z) override;
  void OnTilt(const TiltReading& Tilt) override;
  void OnButton(const AString& Name) override;

  virtual bool IsConnected() const { return false; }
  virtual void Poll() {}
  // OnButton with each name of List (split at '|', no quoting; an empty list has none, and
  // empty names between bars are skipped) followed by pszSuffix.
  virtual void SendButtonList(const AString& List, const char* pszSuffix);
  // The pressed names with ".pressed", then the released names with ".released".  The held
  // (down) list is not reported.
  virtual void SendButtons(const AString& Down, const AString& Pressed, const AString& Released);

  // Updates the tilt reading from a force vector.  Face up (z >= 0) both angles stay within
  // +-90.  Face down, the axis with the larger tilt at the moment of turning over keeps
  // turning past 90 degrees (up to 180) until the remote is face up again; a z that is not a
  // number counts as face down.
  void ComputeTilt(double x, double y, double z);
  const TiltReading& GetTilt() const { return tilt; }

protected:
  RemoteControlReceiver* pReceiver{nullptr};
  TiltReading tilt;
};

// The remote control on a channel.  Reads never wait; a read error closes the channel, which
// then stays closed for the life of the object.
class CommsRemoteControl : public RemoteControl {
public:
  static constexpr uint32_t LineBufferSize = 2048;

  // Opens the URI of the user setting "remoteuri"; an empty setting leaves the input off.
  explicit CommsRemoteControl(RemoteControlReceiver* pTarget);
  // Opens Uri; an empty one leaves the input off.
  CommsRemoteControl(RemoteControlReceiver* pTarget, const AString& Uri);
  // Closes the channel.
  ~CommsRemoteControl() override;

  bool IsConnected() const override { return channel.IsOpen(); }
  // Reads what the channel holds and reports every complete line (LF or CR LF ends a line;
  // empty lines are skipped).  A partial line waits for the next poll.  A line too long for
  // the line buffer is dropped up to its line feed, with one diagnostic.
  void Poll() override;
  // Reports the readings of one line.  At most MaxButtonsPerLine button events of a line are
  // reported: each may run a gesture on the owner's thread, so a line naming hundreds is cut
  // there, said once per connection.
  virtual void ParseLine(const AString& Line);
  static constexpr uint32_t MaxButtonsPerLine = 16;
  void OnButton(const AString& Name) override;
  // The value of Key in Line: the key must stand at the start of the line or after a blank
  // or tab and be followed by '='; only its first occurrence is looked at.  The value is the
  // word that starts right after the '=' (quotes keep blanks inside it), without its quotes;
  // a blank or the end of the line right after the '=' makes it empty.  False, Value
  // unchanged, when the key is not found.
  static bool FindValue(const AString& Line, const char* pszKey, AString& Value);
  // The value as a number (text that is no number reads as 0); false, dValue unchanged, when
  // the key is not found.
  static bool GetNumberValue(const AString& Line, const char* pszKey, double& dValue);
  static bool GetIntValue(const AString& Line, const char* pszKey, int32_t& nValue);

private:
  void Open(const AString& Uri);
  void Disconnect();
  // Hands every complete line of the buffer to ParseLine and keeps the rest.
  void TakeLines();

  AStdUri channel;
  char lineBuffer[LineBufferSize]{};
  uint32_t nBuffered{0};
  // Set while the rest of an over-long line is being skipped up to its line feed.
  bool bDroppingLine{false};
  // Button events the current line may still report, and whether a cut was said.
  uint32_t nButtonsLeft{MaxButtonsPerLine};
  bool bButtonCutSaid{false};
};
