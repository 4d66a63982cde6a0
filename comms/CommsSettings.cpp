/*
 * Defines the setting rows that the communications code reads by name, each tying a key to its
 * store and a value text. Numeric rows for time-outs, the rules interval and the multiplier also
 * carry limits taken from CommsEngine, so the table and the engine share one set of bounds. The
 * rows are then gathered by address in one array, whose length is derived from it.
 */
#include "comms/CommsSettings.h"

#include "comms/CommsEngine.h"

namespace CommsSettings {

constexpr SettingStore Global = SettingStore::Global;
constexpr SettingStore User = SettingStore::User;

// A const at namespace scope would be private to this file; the extern declarations in the header
// make these rows visible to others.
const SettingKey SerialTimeout{Global, "serialtimeout", "10000", CommsEngine::MinTimeoutMs,
                               CommsEngine::MaxTimeoutMs};
const SettingKey TcpTimeout{Global, "tcptimeout", "10000", CommsEngine::MinTimeoutMs,
                            CommsEngine::MaxTimeoutMs};
const SettingKey RulesUpdateRate{Global, "devicerulesupdaterate", "500",
                                 CommsEngine::MinRulesIntervalMs, CommsEngine::MaxRulesIntervalMs};
const SettingKey TimeoutMultiplier{Global, "pladus_timeout_multiplier", "2",
                                   CommsEngine::MinMultiplier, CommsEngine::MaxMultiplier};
const SettingKey SerialBaud{User, "serialbaud", "19200"};
const SettingKey DebugIo{User, "debugio", "0"};
const SettingKey DebugStatus{User, "debugstatus", "0"};
const SettingKey DebugBroadcasts{User, "debugbroadcasts", "0"};
// The same key name exists in both stores, so these are two separate rows.
const SettingKey StandaloneGlobal{Global, "standalonereceiver", "0"};
const SettingKey StandaloneUser{User, "standalonereceiver", "0"};
const SettingKey RecordingFile{User, "recfile", ""};
const SettingKey RemoteUri{User, "remoteuri", ""};
const SettingKey StateMachinesFile{Global, "statemachinesfile", "state-machines.txt"};
const SettingKey DeviceFile{Global, "devicefile", "devices.txt"};
const SettingKey UserDeviceFile{Global, "userdevicefile", "user-devices.txt"};

// A new row must be added here by hand.
const SettingKey* const All[] = {
    &SerialTimeout, &TcpTimeout,  &RulesUpdateRate,   &TimeoutMultiplier, &SerialBaud,
    &DebugIo,       &DebugStatus, &DebugBroadcasts,   &StandaloneGlobal,  &StandaloneUser,
    &RecordingFile, &RemoteUri,   &StateMachinesFile, &DeviceFile,        &UserDeviceFile};
const size_t Count = sizeof(All) / sizeof(All[0]);

} // namespace CommsSettings
