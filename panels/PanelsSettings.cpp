/*
 * Defines the settings rows with their store, key and default text, and a table of their
 * addresses. Count follows the table's size, but a new row must be added to the table by hand.
 */
#include "panels/PanelsSettings.h"

namespace PanelsSettings {

constexpr SettingStore User = SettingStore::User;

const SettingKey ConnectMethod{User, "connectmethod", "0"};
const SettingKey ComPort{User, "comport", ""};
const SettingKey IpHost{User, "iphost", ""};
const SettingKey IpPort{User, "ipport", "10001"};
const SettingKey SlowBaud{User, "slowbaud", "0"};
const SettingKey SerialIdFolder{SettingStore::Global, "serialidfolder", "/dev/serial/by-id"};

const SettingKey* const All[] = {&ConnectMethod, &ComPort,  &IpHost,
                                 &IpPort,        &SlowBaud, &SerialIdFolder};
const size_t Count = sizeof(All) / sizeof(All[0]);

} // namespace PanelsSettings
