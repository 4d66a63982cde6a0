/*
 * Checks how a row describing a setting turns into a value: the row names a store, a key, a
 * default text and optionally a range, and the readers return the result as text, wide or narrow
 * number, or flag. The fixture's tests write values through Scope and read them back through the
 * row; the range check on defaults needs only the row itself.
 */
#include "lib/SettingKeys.h"

#include <gtest/gtest.h>

#include "lib/SettingsFile.h"
#include "tests/ScratchHome.h"

namespace {

class SettingKeysTest : public testing::Test {
protected:
  // GoogleTest constructs the fixture, Scope included, before it calls SetUp, so Scope already
  // exists when the scratch settings are chosen.
  void SetUp() override { UseScratchSettings(); }
  SettingsScope Scope;
};

TEST_F(SettingKeysTest, ReadersTakeTheValueOrTheDefaultAndHoldNumbersToTheRange) {
  const SettingKey Key{SettingStore::User, "settingkeystest", "7", -5, 300};
  struct Case {
    const char* pszValue; // null: the key is missing
    const char* pszText;
    int64_t nWant64;
    int32_t nWant;
    bool bFlag;
  } const aCases[] = {
      {nullptr, "7", 7, 7, true},                   // the row's default
      {"42", "42", 42, 42, true},                   // inside the range
      {"0", "0", 0, 0, false},                      // a flag that is off
      {"-9", "-9", -5, -5, true},                   // held to the bottom
      {"4294967596", "4294967596", 300, 300, true}, // held to the top; ToInt's low bits are 300
      {"4294967297", "4294967297", 300, 1, true},   // wide: held; narrow: the low bits
      {"abc", "abc", 0, 0, false},                  // no number
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszValue != nullptr ? c.pszValue : "(missing)");
    Scope.User(Key.pszKey, c.pszValue);
    // The range binds numbers only: "-9" comes back unchanged as text although both number readers
    // give -5.
    EXPECT_EQ(ReadSetting(Key), AString(c.pszText));
    EXPECT_EQ(ReadSettingInt64(Key), c.nWant64);
    // The cut to 32 bits comes before the range: 4294967297 is 2^32 + 1, so 1 is left, which lies
    // within -5 to 300.
    EXPECT_EQ(ReadSettingInt(Key), c.nWant);
    EXPECT_EQ(ReadSettingFlag(Key), c.bFlag);
  }
}

TEST_F(SettingKeysTest, EachRowReadsItsOwnStoreAndACallersDefaultStandsInForTheRows) {
  const SettingKey Global{SettingStore::Global, "settingkeysstore", "g"};
  const SettingKey User{SettingStore::User, "settingkeysstore", "u"};
  // Both rows share one key name, so a value set only in the global store must leave the user row
  // at its default "u".
  Scope.Global("settingkeysstore", "global value");
  EXPECT_EQ(ReadSetting(Global), AString("global value"));
  EXPECT_EQ(ReadSetting(User), AString("u"));
  EXPECT_EQ(ReadSetting(User, AString("worked out")), AString("worked out"));
  EXPECT_EQ(&StoreOf(Global), &GetGlobalSettings());
  EXPECT_EQ(&StoreOf(User), &GetUserSettings());
}

TEST(SettingKeys, DefaultIsInRange) {
  struct Case {
    SettingKey key;
    bool bWant;
  } const aCases[] = {
      {{SettingStore::Global, "k", "10", 1, 20}, true},
      {{SettingStore::Global, "k", "1", 1, 20}, true},
      {{SettingStore::Global, "k", "0", 1, 20}, false},
      {{SettingStore::Global, "k", "21", 1, 20}, false},
      {{SettingStore::Global, "k", ""}, true}, // a text: no range to leave
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.key.pszDefault);
    // Both bounds belong to the range: 1 passes for 1 to 20, while 0 and 21 fail.
    EXPECT_EQ(DefaultIsInRange(c.key), c.bWant);
  }
}

} // namespace
