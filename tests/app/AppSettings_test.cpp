/*
 * Holds the settings tables to their rules in two steps. The first test runs CheckSettingsTable
 * over the app layer's rows and the sources in its folder. The second compares the four layers'
 * tables with each other, which the first cannot do, as it sees one table at a time.
 */
#include "app/AppSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

#include "comms/CommsSettings.h"
#include "panels/PanelsSettings.h"
#include "tests/SettingsTableCheck.h"
#include "toolkit/ToolkitSettings.h"

namespace {

TEST(AppSettings, EveryRowHoldsItsDefaultAndEveryReadGoesThroughARow) {
  CheckSettingsTable(AppSettings::All, AppSettings::Count, "app");
}

// A key belongs to the layer that reads it: no other layer reads it again.
TEST(AppSettings, NoKeyIsReadByTwoLayers) {
  struct Table {
    const char* pszLayer;
    const SettingKey* const* apRows;
    size_t nRows;
  } const aTables[] = {
      {"comms", CommsSettings::All, CommsSettings::Count},
      {"toolkit", ToolkitSettings::All, ToolkitSettings::Count},
      {"panels", PanelsSettings::All, PanelsSettings::Count},
      {"app", AppSettings::All, AppSettings::Count},
  };
  for (size_t a = 0; a < std::size(aTables); a++)
    for (size_t b = 0; b < a; b++)
      for (size_t i = 0; i < aTables[a].nRows; i++)
        for (size_t j = 0; j < aTables[b].nRows; j++) {
          const SettingKey& One = *aTables[a].apRows[i];
          const SettingKey& Other = *aTables[b].apRows[j];
          // The same key text in two different stores passes: only store and key together name a
          // setting.
          EXPECT_FALSE(One.store == Other.store && std::strcmp(One.pszKey, Other.pszKey) == 0)
              << One.pszKey << " in " << aTables[a].pszLayer << " and " << aTables[b].pszLayer;
        }
}

} // namespace
