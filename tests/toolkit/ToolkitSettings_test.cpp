#include "toolkit/ToolkitSettings.h"

#include <gtest/gtest.h>

#include "tests/SettingsTableCheck.h"

namespace {

// The skin reads keys it makes from its table's prefixes, with its callers' defaults.
TEST(ToolkitSettings, EveryRowHoldsItsDefaultAndEveryReadGoesThroughARow) {
  CheckSettingsTable(ToolkitSettings::All, ToolkitSettings::Count, "toolkit", "Skin.cpp");
}

} // namespace
