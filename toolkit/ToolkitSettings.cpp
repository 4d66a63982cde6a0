/*
 * Defines the toolkit's setting rows, each with its store, key and default text, and lists their
 * addresses in one table.
 */
#include "toolkit/ToolkitSettings.h"

namespace ToolkitSettings {

constexpr SettingStore Global = SettingStore::Global;

const SettingKey IconDir{Global, "icondir", "User Images;Device Images;Wireless Images"};
const SettingKey UserIconDir{Global, "usericondir", ""};
const SettingKey UpdatingColour{Global, "deviceupdatingcolour", "#7ac142"};
const SettingKey ActiveColour{Global, "deviceactivecolour", "#ff0000"};
const SettingKey FaultColour{Global, "devicefaultcolour", "#ffe703"};
const SettingKey TamperColour{Global, "devicetampercolour", "#e69f1c"};
const SettingKey PollErrorColour{Global, "devicepollerrorcolour", "#00a5ff"};
const SettingKey DeviceOverlayFile{Global, "deviceoverlayfile", "device-overlays.txt"};
// The default -1 makes LanguageSelection ask for a language; 0 would select the system's own.
const SettingKey Locale{SettingStore::User, "locale", "-1"};

// A new row must be added here by hand, or loops over the table miss it.
const SettingKey* const All[] = {&IconDir,         &UserIconDir,       &UpdatingColour,
                                 &ActiveColour,    &FaultColour,       &TamperColour,
                                 &PollErrorColour, &DeviceOverlayFile, &Locale};
// Computed here because the header's All[] has no size for sizeof.
const size_t Count = sizeof(All) / sizeof(All[0]);

} // namespace ToolkitSettings
