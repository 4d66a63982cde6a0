#include "app/AppSettings.h"

#include <gtest/gtest.h>

#include <cstring>

#include "comms/CommsSettings.h"
#include "tests/SettingsTableCheck.h"

namespace {

TEST(AppSettings, EveryRowHoldsItsDefaultAndEveryReadGoesThroughARow) {
  CheckSettingsTable(AppSettings::All, AppSettings::Count, "app");
}

// A key the panel communications read is theirs: the window does not read it again.
TEST(AppSettings, NoKeyIsReadByTwoLayers) {
  for (size_t i = 0; i < AppSettings::Count; i++) {
    for (size_t j = 0; j < CommsSettings::Count; j++) {
      const SettingKey& App = *AppSettings::All[i];
      const SettingKey& Comms = *CommsSettings::All[j];
      EXPECT_FALSE(App.store == Comms.store && std::strcmp(App.pszKey, Comms.pszKey) == 0)
          << App.pszKey;
    }
  }
}

} // namespace
