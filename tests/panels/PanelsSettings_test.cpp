/*
 * Runs the shared settings-table check over the panels' own table and row count.
 */
#include "panels/PanelsSettings.h"

#include <gtest/gtest.h>

#include "tests/SettingsTableCheck.h"

namespace {

TEST(PanelsSettings, EveryRowHoldsItsDefaultAndEveryReadGoesThroughARow) {
  CheckSettingsTable(PanelsSettings::All, PanelsSettings::Count, "panels");
}

} // namespace
