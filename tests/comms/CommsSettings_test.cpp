/*
 * Checks the comms settings table twice over: a shared check runs across the whole table, and a
 * second test compares four rows with keys, defaults and ranges written out here as literals. A
 * deliberate change to one of those rows needs the same change here.
 */
#include "comms/CommsSettings.h"

#include <gtest/gtest.h>

#include "comms/CommsEngine.h"
#include "tests/SettingsTableCheck.h"

namespace {

TEST(CommsSettings, EveryRowHoldsItsDefaultAndEveryReadGoesThroughARow) {
  CheckSettingsTable(CommsSettings::All, CommsSettings::Count, "comms");
}

TEST(CommsSettings, RowsKeepTheKeysDefaultsAndRangesTheEngineHasAlwaysRead) {
  struct Case {
    const SettingKey& Row;
    SettingStore store;
    const char* pszKey;
    const char* pszDefault;
    int64_t nMin;
    int64_t nMax;
  } const aCases[] = {
      {CommsSettings::SerialTimeout, SettingStore::Global, "serialtimeout", "10000", 1000, 3600000},
      {CommsSettings::TcpTimeout, SettingStore::Global, "tcptimeout", "10000", 1000, 3600000},
      {CommsSettings::RulesUpdateRate, SettingStore::Global, "devicerulesupdaterate", "500", 50,
       3600000},
      {CommsSettings::TimeoutMultiplier, SettingStore::Global, "pladus_timeout_multiplier", "2", 1,
       20},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszKey);
    EXPECT_EQ(c.Row.store, c.store);
    // Keys and defaults are compared as text, since equal literals need not share an address.
    EXPECT_STREQ(c.Row.pszKey, c.pszKey);
    EXPECT_STREQ(c.Row.pszDefault, c.pszDefault);
    EXPECT_EQ(c.Row.nMin, c.nMin);
    EXPECT_EQ(c.Row.nMax, c.nMax);
  }
}

} // namespace
