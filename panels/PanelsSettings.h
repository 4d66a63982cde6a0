#pragma once
// The settings the panels and the connection dialog read, one row each (lib/SettingKeys.h):
// the connection the dialog offers first and where the system lists its USB adapters.

#include <cstddef>

#include "lib/SettingKeys.h"

namespace PanelsSettings {

extern const SettingKey ConnectMethod;  // user "connectmethod": 0 serial, else network
extern const SettingKey ComPort;        // user "comport"
extern const SettingKey IpHost;         // user "iphost"
extern const SettingKey IpPort;         // user "ipport"
extern const SettingKey SlowBaud;       // user "slowbaud"
extern const SettingKey SerialIdFolder; // global "serialidfolder"

// Every row above, for the tests that check the table.
extern const SettingKey* const All[];
extern const size_t Count;

} // namespace PanelsSettings
