#pragma once
// The settings the panel communications read, one row each (lib/SettingKeys.h): the engine's
// time-outs, baud rate, rules interval, traces and receiver kind when it is made, the multiplier
// of a panel's resend delays when its information arrives, the recording file, the
// remote-control URI, and the state-machines and device type files.

#include <cstddef>

#include "lib/SettingKeys.h"

namespace CommsSettings {

extern const SettingKey SerialTimeout;     // global "serialtimeout", ms
extern const SettingKey TcpTimeout;        // global "tcptimeout", ms
extern const SettingKey RulesUpdateRate;   // global "devicerulesupdaterate", ms
extern const SettingKey TimeoutMultiplier; // global "pladus_timeout_multiplier"
extern const SettingKey SerialBaud;        // user "serialbaud"
extern const SettingKey DebugIo;           // user "debugio"
extern const SettingKey DebugStatus;       // user "debugstatus"
extern const SettingKey DebugBroadcasts;   // user "debugbroadcasts"
extern const SettingKey StandaloneGlobal;  // global "standalonereceiver"
extern const SettingKey StandaloneUser;    // user "standalonereceiver"
extern const SettingKey RecordingFile;     // user "recfile"
extern const SettingKey RemoteUri;         // user "remoteuri"
extern const SettingKey StateMachinesFile; // global "statemachinesfile"
extern const SettingKey DeviceFile;        // global "devicefile"
extern const SettingKey UserDeviceFile;    // global "userdevicefile"

// Every row above, for the tests that check the table.
extern const SettingKey* const All[];
extern const size_t Count;

} // namespace CommsSettings
