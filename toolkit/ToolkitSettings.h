#pragma once
// The settings the presentation toolkit reads, one row each (lib/SettingKeys.h): the image
// folders, the state colours the device pictures are tinted with, the overlay rules file and
// the chosen language.  The skin's keys are made from the skin table's prefixes and read by
// the skin readers (toolkit/Skin.h) with the defaults their callers give.

#include <cstddef>

#include "lib/SettingKeys.h"

namespace ToolkitSettings {

extern const SettingKey IconDir;           // global "icondir"
extern const SettingKey UserIconDir;       // global "usericondir"
extern const SettingKey UpdatingColour;    // global "deviceupdatingcolour"
extern const SettingKey ActiveColour;      // global "deviceactivecolour"
extern const SettingKey FaultColour;       // global "devicefaultcolour"
extern const SettingKey TamperColour;      // global "devicetampercolour"
extern const SettingKey PollErrorColour;   // global "devicepollerrorcolour"
extern const SettingKey DeviceOverlayFile; // global "deviceoverlayfile"
extern const SettingKey Locale;            // user "locale": the language's number, -1 none yet

// Every row above, for the tests that check the table.
extern const SettingKey* const All[];
extern const size_t Count;

} // namespace ToolkitSettings
