#pragma once

// CommsReceiver: the only way the comms engine speaks to its owner.  The engine holds one
// pointer to a receiver (which may be null) and calls these operations synchronously, on the
// thread that drives it, when something happens on the panel link or in the playback file.
// Every operation has a default body, so a receiver overrides only what it needs.
//
// Ownership: a record passed to OnStatus becomes the receiver's when it answers true; on
// false the engine deletes it after its own status handling.  Records answered by
// GetUnitStatus stay the receiver's; the engine only reads them or clones them.
//
// A receiver may call the engine from inside any report, closing it among other things
// (the main window does so from OnConnectionLost); the engine checks its own state again
// after every report before it touches its channel.
//
// Unit numbers: 0 the system, 1 to 32 the devices, 49 to 64 the keyfobs.

#include "lib/strsup.h"

class CommsEngine;
class UnitStatus;
struct PanelInfo;

class CommsReceiver {
public:
  enum : int { ScriptNotHandled = 0, ScriptKeepLine = 1, ScriptHandled = 2 };

  // A playback line that is no comment, control or panel-information line, without its
  // time word.  0: read it as a status line; 1: offer the same line again at the next tick;
  // 2 (or anything else): done.
  virtual int OnScriptCommand(CommsEngine* pEngine, const AString& Line) {
    (void)pEngine;
    (void)Line;
    return ScriptNotHandled;
  }
  // A new status record; its unit's poll bit is already cleared and its state machine
  // attached.  True keeps the record.
  virtual bool OnStatus(CommsEngine* pEngine, UnitStatus* pStatus) {
    (void)pEngine;
    (void)pStatus;
    return false;
  }
  virtual void OnPlaybackEnded(CommsEngine* pEngine) { (void)pEngine; }
  // A read failed, the channel is gone, or nothing arrived for the time-out.  The engine
  // does not close itself; it reports again at every tick while the condition lasts.
  virtual void OnConnectionLost(CommsEngine* pEngine) { (void)pEngine; }
  // The unit that the answered 'M' or 'A' command named.
  virtual void OnModeReply(CommsEngine* pEngine, unsigned nUnit) {
    (void)pEngine;
    (void)nUnit;
  }
  virtual void OnAttributesReply(CommsEngine* pEngine, unsigned nUnit) {
    (void)pEngine;
    (void)nUnit;
  }
  virtual void OnTReply(CommsEngine* pEngine) { (void)pEngine; }
  virtual void OnWalkTestReply(CommsEngine* pEngine) { (void)pEngine; }
  // The engine's own record, valid while the engine lives; its changed flag is cleared.
  virtual void OnPanelInfo(CommsEngine* pEngine, const PanelInfo* pInfo) {
    (void)pEngine;
    (void)pInfo;
  }
  // Called before the engine resets its polls and handshake.
  virtual void OnDeviceListChanged(CommsEngine* pEngine) { (void)pEngine; }
  // The new expander number (from 0) is already stored; the engine reads the selection again
  // afterwards, so the receiver may change it here.
  virtual void OnExpanderSelected(CommsEngine* pEngine, unsigned nExpander) {
    (void)pEngine;
    (void)nExpander;
  }
  // The receiver's newest record of a unit, or null.  Forwards to GetNewestStatus, so a
  // receiver with one history for all engines overrides only that.
  virtual UnitStatus* GetUnitStatus(CommsEngine* pEngine, unsigned nUnit) {
    (void)pEngine;
    return GetNewestStatus(nUnit);
  }
  virtual UnitStatus* GetNewestStatus(unsigned nUnit) {
    (void)nUnit;
    return nullptr;
  }
  // True while the engine is setting up (handshake not done), false once ready; called only
  // when the value changes (it starts false).
  virtual void OnReadyChanged(CommsEngine* pEngine, bool bSettingUp) {
    (void)pEngine;
    (void)bSettingUp;
  }
  // A connection that Connect left being made (a TCP connect that takes its time) has been
  // made (bMade) or has failed; only then is the engine connected, or closed again with the
  // reason in CommsEngine::GetChannelOpenError.
  virtual void OnConnectFinished(CommsEngine* pEngine, bool bMade) {
    (void)pEngine;
    (void)bMade;
  }

  virtual ~CommsReceiver() = default;
};
